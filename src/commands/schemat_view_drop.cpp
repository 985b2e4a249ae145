// The drawing view as a drop target: data dragged over it is shown as the figures a drop would
// insert, their outlines following the pointer in XOR (one rectangle above five figures of own
// data); the view scrolls while the pointer rests near an edge and shows a rendered image of
// the figures after a short rest. A drop inserts the figures as one undo step, selects them and
// joins them to the selection in a connection mode. The two timers of a drag call their
// procedures on the user-interface thread, between messages, and act on the view the drag
// entered last; a tick after the drag left or dropped does nothing.

#include "app/app_settings.h"
#include "commands/drag_timer_procs.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/framework/multimedia_timer.h"
#include "platform/gdi/pen.h"
#include "platform/ole/data_object.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

namespace {

constexpr int kMaxDropOutlines = 5;
constexpr int kTrackWhole = 3;
constexpr int kTrackNone = -1;
constexpr int kDropEdgeBand = 10;
constexpr UINT kDropScrollDelay = 150;
constexpr UINT kDropScrollResolution = 5;
constexpr UINT kDropHoverDelay = 250;
constexpr UINT kCopyCursor = 264;
constexpr UINT kMoveCursor = 379;
constexpr DROPEFFECT kOwnDataCopied = 16;
constexpr DROPEFFECT kOwnDataMoved = 32;
constexpr DROPEFFECT kLibraryObjectCopied = 64;
constexpr int kConnectorTool = 12;
constexpr int kDirectConnectorTool = 18;
constexpr int kDirectConnection = 2;

/// The view a drag entered last, while it lives.
CSchematView* DropView()
{
    return static_cast<CSchematView*>(const_cast<void*>(GetDragRecord().currentView));
}

bool IsOwnData(int kind)
{
    return kind == CSchematView::DropOwnFigures || kind == CSchematView::DropLibraryObject;
}

} // namespace

void DragScrollTimerProc(UINT /*id*/, UINT /*message*/, DWORD_PTR /*user*/, DWORD_PTR /*r1*/,
                         DWORD_PTR /*r2*/)
{
    if (CSchematView* view = DropView())
        view->OnDragScrollTimer();
}

void DragHoverTimerProc(UINT /*id*/, UINT /*message*/, DWORD_PTR /*user*/, DWORD_PTR /*r1*/,
                        DWORD_PTR /*r2*/)
{
    if (CSchematView* view = DropView())
        view->OnDragHoverTimer(TRUE);
}

// ---- The feedback

BOOL CSchematView::UpdateDropFeedback(BOOL erase, CDPoint move, BOOL draw)
{
    if (!m_pDoc || !m_pContext || m_pDoc->IsDrawingLocked())
        return FALSE;
    m_pDoc->SetDrawingLock(TRUE);
    CDC* dc = IsWindow() ? GetDC() : nullptr;
    if (dc)
        OnPrepareDC(dc);
    m_pContext->SetDC(dc);
    CGdiSurface* surface = m_pContext->GetSurface();
    CPen pen;
    CPen* oldPen = nullptr;
    int oldRop = 0;
    if (dc) {
        pen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        oldPen = surface->SelectPen(&pen);
        oldRop = surface->SetROP2(R2_XORPEN);
    }
    const bool moving = move.x != 0.0 || move.y != 0.0;
    const bool onScreen = m_bPreviewDrawn != FALSE;
    const bool outlines = m_nPreviewCount <= kMaxDropOutlines;
    if (moving)
        m_pContext->BeginChange();
    for (CFigure* figure : m_PreviewFigures) {
        if (figure->GetTrackMode() == kTrackNone)
            figure->SetTrackMode(kTrackWhole); // its outline is not on the screen yet
        else if (erase && onScreen && outlines && dc)
            figure->DrawTracking(nullptr);
        if (moving)
            figure->MoveBy(move);
    }
    if (moving)
        m_pContext->EndChange();
    if (outlines) {
        for (CFigure* figure : m_PreviewFigures) {
            if (moving) {
                figure->RecalcGeometry();
                figure->UpdateBounds();
            }
            if (draw && dc)
                figure->DrawTracking(nullptr);
        }
    } else {
        if (erase && onScreen && dc)
            DrawRubberBand();
        m_RubberBand = CDRect(m_RubberBand.left + move.x, m_RubberBand.top + move.y,
                              m_RubberBand.right + move.x, m_RubberBand.bottom + move.y);
        if (draw && dc)
            DrawRubberBand();
    }
    if (dc) {
        surface->SetROP2(oldRop);
        surface->SelectPen(oldPen);
        ReleaseDC(dc);
    }
    m_pContext->SetDC(nullptr);
    m_pDoc->SetDrawingLock(FALSE);
    if (draw)
        m_bPreviewDrawn = TRUE;
    else if (erase)
        m_bPreviewDrawn = FALSE;
    return TRUE;
}

// ---- Drag positions

void CSchematView::TrackDropPointer(CPoint point)
{
    m_ptPrevMouseDevice = m_ptMouseDevice;
    m_ptPrevRaw = m_ptCurrentRaw;
    m_ptMouseDevice = POINT{point.x, point.y};
    CDPoint document(point.x, point.y);
    m_ptCurrentRaw = m_pContext->DeviceToDocPoint(document);
}

CDPoint CSchematView::GetSnappedDragOffset()
{
    // The snap of a drop measures the box of a large preview, as a move of as many figures
    // measures its box.
    const int boxCount = m_nBoxCount;
    const CDRect box = m_rcDragBox;
    m_nBoxCount = m_nPreviewCount > kMaxDropOutlines ? m_nPreviewCount : 0;
    m_rcDragBox = m_RubberBand;
    const CDPoint step = SnapDropStep(m_PreviewFigures);
    m_nBoxCount = boxCount;
    m_rcDragBox = box;
    return step;
}

// ---- The effect

DROPEFFECT CSchematView::ComputeDropEffect(DWORD keyState)
{
    const bool control = (keyState & MK_CONTROL) != 0;
    const bool shift = (keyState & MK_SHIFT) != 0;
    DROPEFFECT effect = DROPEFFECT_NONE;
    UINT cursor = 0;
    switch (m_nDropKind) {
    case DropNothing: return DROPEFFECT_NONE;
    case DropOwnFigures:
        effect = control ? kOwnDataCopied : kOwnDataMoved;
        cursor = control ? kCopyCursor : kMoveCursor;
        break;
    case DropLibraryObject:
        effect = kLibraryObjectCopied;
        cursor = kMoveCursor;
        break;
    default:
        if (control && shift)
            effect = DROPEFFECT_LINK;
        else if (shift)
            effect = DROPEFFECT_MOVE;
        else
            effect = DROPEFFECT_COPY;
        break;
    }
    if (cursor != 0)
        ShowViewClassCursor(cursor);
    m_dwLastDropEffect = effect;
    return effect;
}

// ---- The drag events

DROPEFFECT CSchematView::OnDragEnter(COleDataObject* data, DWORD /*keyState*/, CPoint point)
{
    DeletePreviewFigures();
    m_nPreviewCount = 0;
    m_nDropKind = DropNothing;
    if (!m_pContext)
        return DROPEFFECT_NONE;
    std::vector<CFigure*>& dragList = m_pContext->GetDragList();
    for (const SelectionEntry* entry : m_Selection) {
        if (entry && entry->pActive && entry->pActive != entry->pFigure)
            dragList.push_back(entry->pActive);
    }
    CDragRecord& record = GetDragRecord();
    record.currentView = this;
    record.currentFigure = m_pShownFigure;
    // Back over the view and group it started from: the source goes on with a move here.
    if (record.startView == this && record.startFigure == m_pShownFigure)
        return DROPEFFECT_NONE;
    if (!data || !m_pDoc || !m_pShownFigure)
        return DROPEFFECT_NONE;
    if (PrepareDropPreview(data, point.x, point.y) == DropNothing)
        return DROPEFFECT_NONE;
    // No object of another program can be embedded here, so the enter reports no effect; the
    // preview stays and the first drag-over reports the effect of the kind.
    return DROPEFFECT_NONE;
}

DROPEFFECT CSchematView::OnDragOver(COleDataObject* /*data*/, DWORD keyState, CPoint point)
{
    if (m_PreviewFigures.empty())
        return DROPEFFECT_NONE;
    if (point.x == m_ptMouseDevice.x && point.y == m_ptMouseDevice.y && m_bFeedbackCurrent)
        return ComputeDropEffect(keyState);
    if (m_bHoverImageShown) {
        m_bHoverImageShown = FALSE;
        ShowHoverImage(FALSE);
    }
    if (m_nScrollTimer != 0)
        timeKillEvent(m_nScrollTimer);
    if (m_nHoverTimer != 0)
        timeKillEvent(m_nHoverTimer);
    m_nScrollTimer = 0;
    m_nHoverTimer = 0;

    TrackDropPointer(point);
    const CDPoint move = GetSnappedDragOffset();
    if ((move.x != 0.0 || move.y != 0.0) && UpdateDropFeedback(TRUE, move, TRUE))
        m_ptPrevious = m_ptCurrent; // the last drawn position

    RECT client{};
    GetClientRect(&client);
    const bool inBand = (point.x > 0 && point.x < kDropEdgeBand) ||
                        (point.y > 0 && point.y < kDropEdgeBand) ||
                        (point.x > client.right - kDropEdgeBand && point.x < client.right) ||
                        (point.y > client.bottom - kDropEdgeBand && point.y < client.bottom);
    // The setting that lets drags scroll at the window's edge holds for drops too.
    if (inBand && HasScrollBar() && GetAppSettings().m_nAutoScrolling != 0) {
        m_scrollPoint = POINT{point.x, point.y};
        m_nScrollTimer = timeSetEvent(kDropScrollDelay, kDropScrollResolution, DragScrollTimerProc,
                                      0, TIME_PERIODIC);
    } else if (m_nDropKind != DropOleObject) {
        m_nHoverTimer = timeSetEvent(kDropHoverDelay, 0, DragHoverTimerProc, 0, TIME_ONESHOT);
    }
    m_bFeedbackCurrent = TRUE;
    return ComputeDropEffect(keyState);
}

void CSchematView::DragScrollStep()
{
    // A tick after the drag left or dropped finds no timer of its own.
    if (m_nScrollTimer == 0 || m_PreviewFigures.empty())
        return;
    if (m_bPreviewDrawn)
        UpdateDropFeedback(TRUE, CDPoint(), FALSE);
    RECT client{};
    GetClientRect(&client);
    UINT horizontal = 0xFF;
    UINT vertical = 0xFF;
    if (m_scrollPoint.x < kDropEdgeBand)
        horizontal = SB_LINELEFT;
    else if (m_scrollPoint.x > client.right - kDropEdgeBand)
        horizontal = SB_LINERIGHT;
    if (m_scrollPoint.y < kDropEdgeBand)
        vertical = SB_LINEUP;
    else if (m_scrollPoint.y > client.bottom - kDropEdgeBand)
        vertical = SB_LINEDOWN;
    if (horizontal == 0xFF && vertical == 0xFF)
        return;
    OnScroll(horizontal | (vertical << 8), 0);
    // The pointer stands over another point of the page now: the next drag-over moves the
    // figures there even when the pointer has not moved.
    m_bFeedbackCurrent = FALSE;
}

void CSchematView::EndDropPreview(BOOL releaseIds)
{
    if (m_nScrollTimer != 0)
        timeKillEvent(m_nScrollTimer);
    if (m_nHoverTimer != 0)
        timeKillEvent(m_nHoverTimer);
    m_nScrollTimer = 0;
    m_nHoverTimer = 0;
    if (releaseIds) {
        if (m_bHoverImageShown) {
            m_bHoverImageShown = FALSE;
            ShowHoverImage(FALSE);
        }
    } else if (m_bHoverImageShown) {
        // The drop repaints every view, which takes the image away; the outlines it replaced
        // are off the screen.
        m_bHoverImageShown = FALSE;
        m_bPreviewDrawn = FALSE;
    }
    m_pHoverImage.reset();
    m_bHoverImageEnabled = TRUE;
    m_dwLastDropEffect = DROPEFFECT_NONE;
}

void CSchematView::OnDragLeave()
{
    EndDropPreview(TRUE);
    if (m_bPreviewDrawn)
        UpdateDropFeedback(TRUE, CDPoint(), FALSE);
    // Own figures give their ids back; each leaves the link registry as it is deleted.
    if (IsOwnData(m_nDropKind)) {
        for (CFigure* figure : m_PreviewFigures)
            figure->ReleaseId();
    }
    DeletePreviewFigures();
    m_nPreviewCount = 0;
    m_bPreviewDrawn = FALSE;
    m_bFeedbackCurrent = FALSE;
    m_nDropKind = DropNothing;
    if (m_pContext)
        m_pContext->GetDragList().clear();
}

BOOL CSchematView::OnDrop(COleDataObject* data, DROPEFFECT /*effect*/, CPoint point)
{
    EndDropPreview(FALSE);
    if (m_pParentFrame)
        m_pParentFrame->BringWindowToTop();
    const BOOL dropped = DropPreviewFigures(data, point);
    if (m_pContext)
        m_pContext->GetDragList().clear();
    if (dropped && m_pDoc)
        m_pDoc->RefreshAllViews(nullptr, FALSE);
    if (m_pContext)
        UpdateCursor(m_ptCurrent);
    return dropped;
}

// ---- The drop

BOOL CSchematView::DropPreviewFigures(COleDataObject* /*data*/, CPoint point)
{
    if (m_PreviewFigures.empty() || !m_pDoc || !m_pShownFigure || !m_pContext)
        return FALSE;
    CDrawContext& context = *m_pContext;
    // 1-2: the figures come to the pointer; their feedback goes.
    TrackDropPointer(point);
    const CDPoint move = GetSnappedDragOffset();
    if (move.x != 0.0 || move.y != 0.0 || m_bPreviewDrawn)
        UpdateDropFeedback(TRUE, move, FALSE);
    m_bPreviewDrawn = FALSE;

    // 3-4: into the shown group, in the step of a drag from this document or in their own.
    const BOOL ownStep = !IsDragFromThisDocument();
    if (ownStep)
        m_pDoc->BeginEdit();
    const bool own = IsOwnData(m_nDropKind);
    for (CFigure* figure : m_PreviewFigures) {
        figure->SetTrackMode(kTrackNone);
        m_pShownFigure->AddChild(std::unique_ptr<CFigure>(figure));
        if (!own)
            figure->AssignNewId();
        figure->MakeYRelativeToParent();
        figure->MakeXRelativeToParent();
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
            EditKind::RemoveFigure, figure, std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    }
    std::vector<CFigure*> dropped;
    dropped.swap(m_PreviewFigures); // the shown group owns them now

    // 5: what a connection mode or a connector tool joins them to.
    const int mode = context.GetConnectionMode();
    const int tool = context.GetToolCode();
    CFigure* target = nullptr;
    if (mode != 0 || tool == kConnectorTool || tool == kDirectConnectorTool) {
        for (const SelectionEntry* entry : m_Selection) {
            CFigure* figure = entry ? entry->pFigure : nullptr;
            if (figure && figure->GetType() != FigureType::Guide && !figure->IsRouted()) {
                target = figure;
                break;
            }
        }
    }

    // 6-7: the dropped figures become the selection.
    DeselectByLayer(-1);
    std::vector<CFigure*> list = dropped;
    for (CFigure* figure : dropped) {
        figure->AttachToContext(&context, &list);
        if (figure->GetType() == FigureType::Group)
            static_cast<CGroupFigure*>(figure)->UpdateChildrenRecursive();
        figure->RecalcGeometry();
        figure->UpdateBounds();
        figure->GetDisplayRect();
        SelectFigure(figure, TRUE);
    }

    // 8: joined to the target, guides and routed connectors left out.
    if (target) {
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i]->GetType() == FigureType::Guide || list[i]->IsRouted())
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        list.insert(list.begin(), target);
        const BOOL direct = mode == 0 ? tool == kDirectConnectorTool : mode == kDirectConnection;
        if (list.size() > 1)
            ConnectFigures(list, direct, TRUE);
    }

    // 9-11.
    CPage* page = context.GetPage();
    if (page)
        page->FlushUpdates();
    m_nPreviewCount = 0;
    m_nDropKind = DropNothing;
    m_bFeedbackCurrent = FALSE;
    if (ownStep)
        m_pDoc->EndEdit();
    if (page) {
        page->SetExtentPending(TRUE);
        page->FlushUpdates();
    }
    m_pDoc->UpdateScrollRanges();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
    return TRUE;
}
