// The drawing view's display: every repaint draws the page's layers (background, page, grid,
// figures) into the off-screen picture, copies the repainted rectangle to the window and then
// draws the selection handles straight onto the window.

#include "app/app_settings.h"
#include "core/numeric_conversion.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rgn.h"
#include "render/gdi_surface.h"
#include "view/draw_context.h"
#include "text/editing/text_edit_ctrl.h"
#include "view/schemat_view.h"
#include "view/view_display.h"

#include <span>
#include <unordered_map>

namespace {

/// How deep CommitChange is in telling the views of a change (see InvalidateChangeRect).
int g_nCommitDepth = 0;

constexpr COLORREF kFirstHandleColor = RGB(0, 200, 0);
constexpr COLORREF kOtherHandleColor = RGB(14, 173, 201);
constexpr COLORREF kMarkColor = RGB(255, 0, 255);
/// From this many selected figures on, only the small marks are drawn.
constexpr std::size_t kMaxFullHandles = 25;
/// A repaint covers the change rectangle grown by this many pixels, a copy back from the
/// picture (which erases handles) by one less.
constexpr int kRepaintMargin = 9;
constexpr int kRestoreMargin = 8;
/// The handle state of an entry whose connection points are being edited.
constexpr int kConnectionPointState = 8;
/// The size of a cell of the handle glyph sheet.
constexpr int kGlyphCell = 16;

bool IsEmpty(const RECT& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    const RECT overlap{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    return IsEmpty(overlap) ? RECT{} : overlap;
}

RECT Inflate(RECT rect, int by)
{
    rect.left -= by;
    rect.top -= by;
    rect.right += by;
    rect.bottom += by;
    return rect;
}

/// The figure whose handles an entry shows other than the selected figure itself, or none.
CFigure* ActiveMember(const SelectionEntry& entry)
{
    return entry.pActive && entry.pActive != entry.pFigure ? entry.pActive : nullptr;
}

/// The marked handles of an entry as the handle drawing takes them: three ints a mark
/// (section, row, index), laid out as SelectedHandle is.
std::span<const int> MarksOf(const SelectionEntry& entry)
{
    static_assert(sizeof(SelectedHandle) == 3 * sizeof(int), "a mark is three ints");
    if (entry.handles.empty())
        return {};
    return {&entry.handles.front().section, entry.handles.size() * 3};
}

} // namespace

// ---- Sizes and settings.

COLORREF CSchematView::GetAppColor()
{
    return GetAppSettings().m_AppColor;
}

RECT CSchematView::GetPageRect() const
{
    return view_display::GetPageRect(*m_pContext);
}

// ComputeGridSteps: snap_search.cpp.

// ---- Painting.

void CSchematView::OnDraw(CDC* dc)
{
    if (!m_pDoc || !dc || m_pDoc->IsDrawingLocked())
        return;
    OnPrepareDC(dc);
    OnPrepareDC(&m_OffscreenDC);
    m_bSkipScroll = 0;
    m_pContext->IncludeFigure(m_pShownFigure);

    if (dc->IsPrinting()) {
        // Straight onto the printer: the picture is not touched.
        m_pContext->SetDC(dc);
        if (m_pDoc->IsGridShown())
            DrawGrid(m_pContext->GetSurface(), nullptr);
        DrawPageFigures();
        if (*m_pDoc->GetPageBreaksFlag())
            DrawPageBreaks(m_pContext->GetSurface());
        m_pContext->SetDC(nullptr);
        return;
    }

    CGdiSurface window(dc);
    CGdiSurface picture(&m_OffscreenDC);
    m_pDoc->SetDrawingLock(TRUE);
    RECT client;
    GetClientRect(&client);
    // Outside a mouse action the context's client rectangle is empty: it holds the client
    // area for the length of the paint.
    const bool ownClientRect = IsEmpty(m_pContext->GetClientRect());
    if (ownClientRect)
        m_pContext->SetClientRect(client);
    m_pContext->SetChangeRect(m_pContext->DeviceToDocRect(client));
    m_pContext->SetDC(&m_OffscreenDC);
    DrawScreen(&window, &picture, client, nullptr);
    m_OldTargetFrame = RECT{};
    DrawConnectTargetFrames(&window);
    m_pContext->SetDC(nullptr);
    m_pContext->SetChangeRect(CDRect());
    if (ownClientRect)
        m_pContext->SetClientRect(RECT{});
    m_pDoc->SetDrawingLock(FALSE);
}

void CSchematView::DrawScreen(CGdiSurface* window, CGdiSurface* offscreen, const RECT& rect,
                              CRgn* clip)
{
    if (!m_pShownFigure || !window || !offscreen)
        return;
    CRgn ownClip;
    if (!clip) {
        ownClip.CreateRectRgnIndirect(&rect);
        clip = &ownClip;
    }
    offscreen->SelectClipRgn(clip);

    const RECT page = GetPageRect();
    if (!view_display::MeetsPage(rect, page)) {
        offscreen->FillSolidRect(&rect, GetAppColor());
    } else {
        view_display::PaintBackground(*offscreen, rect, page, m_pDoc->GetPageColor(),
                                      GetAppColor());
        if (m_pDoc->IsGridShown())
            DrawGrid(offscreen, nullptr);
        view_display::DrawPageBorder(*offscreen, page, rect);
    }
    DrawPageFigures();
    if (*m_pDoc->GetPageBreaksFlag())
        DrawPageBreaks(offscreen);

    // The copy leaves the in-place editor's window alone.
    const bool editorShown =
        m_pTextFigure && !IsEditorHidden() && m_pTextEditor && m_pTextEditor->IsWindow();
    if (editorShown) {
        RECT editor;
        m_pTextEditor->GetWindowRect(&editor);
        CRgn area;
        area.CreateRectRgnIndirect(&rect);
        CRgn hole;
        hole.CreateRectRgnIndirect(&editor);
        area.CombineRgn(&area, &hole, RGN_DIFF);
        window->SelectClipRgn(&area);
    }
    window->BitBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, offscreen,
                   rect.left, rect.top, SRCCOPY);
    if (editorShown)
        window->SelectClipRgn(nullptr);

    m_pContext->SetDC(window->GetDC());
    DrawSelectionHandles(window, FALSE);
    if (m_pTextFigure && IsEditorHidden()) {
        // Hidden for a zoom: opened again at the new zoom; hidden for the repaint: shown.
        CTextEditCtrl* editor = m_pTextEditor.get();
        if (editor && (editor->GetStyleFlags() & CTextEditCtrl::kRebuildAfterZoom) != 0) {
            CHARRANGE selection{};
            editor->GetSel(selection);
            ReopenTextEditAfterZoom(selection);
        } else {
            ShowEditor();
        }
    }
}

void CSchematView::BindShownFigure()
{
    CGroupFigure* group = m_pShownFigure;
    if (!group)
        return;
    // A figure takes the context of the group it is put into, and a group binds its whole
    // tree, so a member already bound to this context has its own members bound too: only the
    // members another view bound are bound again. On a page of many figures this saves a walk
    // over the whole tree at every repaint.
    CDrawContext* context = m_pContext.get();
    const BindingMark current{group, context, CGroupFigure::GetMemberListEpoch(),
                              CFigure::GetContextEpoch()};
    if (current == m_BoundMark && group->GetContext() == context)
        return; // nothing has been bound elsewhere since: every member is still ours
    group->CFigure::SetContext(context);
    for (const auto& child : group->GetChildren()) {
        if (child->GetContext() != context)
            child->SetContext(context);
    }
    m_BoundMark = {group, context, CGroupFigure::GetMemberListEpoch(), CFigure::GetContextEpoch()};
}

void CSchematView::DrawPageFigures()
{
    CGroupFigure* group = m_pShownFigure;
    if (!group)
        return;
    m_pContext->IncludeFigure(group);
    BindShownFigure();
    if (DrawMembersMeetingChange(*group))
        return;
    // The members draw themselves: the shown group draws no frame of its own.
    view_display::DrawFigures(group->GetChildren());
}

void CSchematView::DrawGrid(CGdiSurface* surface, const RECT* area)
{
    if (!surface || !m_pDoc)
        return;
    // The steps follow the zoom (ApplyZoom) and the rulers; a view that never computed them
    // does so here, before its first grid.
    if (m_dGridStepX == 0.0 || m_dGridStepY == 0.0)
        ComputeGridSteps();
    RECT target{};
    if (area) {
        target = *area;
    } else {
        RECT client;
        GetClientRect(&client);
        target = Intersect(client, GetPageRect());
    }
    const view_display::GridSteps steps{m_dGridStepX, m_dGridStepY, m_bVariableGrid,
                                        m_ptGridOrigin};
    view_display::DrawGrid(*surface, *m_pContext, target, steps, m_pDoc->GetGridColor());
}

// ---- Handles.

void CSchematView::DrawSelectionHandles(CGdiSurface* surface, BOOL restoreFirst)
{
    if (!surface || !surface->GetDC() || !m_pDoc)
        return;
    CDC glyphs;
    glyphs.CreateCompatibleDC(surface->GetDC());
    m_pContext->SetDC(surface->GetDC());
    OnPrepareDC(&glyphs);
    CBitmap* previousBitmap = glyphs.SelectObject(&m_pDoc->GetHandleBitmap());
    m_pContext->SetGlyphSurfaceDC(&glyphs);
    static_assert(kGlyphCell == 16, "the glyph sheet holds 16 x 16-pixel cells");

    if (restoreFirst)
        RestoreFromOffscreen(1, surface);
    DrawConnectionPoints(surface);

    const int previousMode = surface->SetBkMode(TRANSPARENT);
    CPen* previousPen = nullptr;
    if (m_Selection.size() > kMaxFullHandles && !m_bHandleKindsShown) {
        CPen marks(PS_DOT, 1, kMarkColor);
        previousPen = surface->SelectPen(&marks);
        for (auto it = m_Selection.rbegin(); it != m_Selection.rend(); ++it) {
            const SelectionEntry& entry = **it;
            if (CFigure* member = ActiveMember(entry))
                member->DrawSelectionIfIdle(3);
            else if (entry.pFigure)
                entry.pFigure->DrawSelectionIfIdle(1);
        }
        surface->SelectPen(previousPen);
    } else if (!m_Selection.empty()) {
        CPen others(PS_DOT, 1, kOtherHandleColor);
        previousPen = surface->SelectPen(&others);
        for (std::size_t i = m_Selection.size() - 1; i >= 1; --i) {
            const SelectionEntry& entry = *m_Selection[i];
            if (CFigure* member = ActiveMember(entry))
                member->DrawMarks(MarksOf(entry), 3, -1);
            else if (entry.pFigure)
                entry.pFigure->DrawMarks(MarksOf(entry), 2, entry.nHandleKind);
        }
        CPen first(PS_DOT, 1, kFirstHandleColor);
        surface->SelectPen(&first);
        const SelectionEntry& entry = *m_Selection.front();
        if (CFigure* member = ActiveMember(entry))
            member->DrawMarks(MarksOf(entry), 3, -1);
        else if (entry.pFigure)
            entry.pFigure->DrawMarks(MarksOf(entry), 1, entry.nHandleKind);
        surface->SelectPen(previousPen);
    }
    surface->SetBkMode(previousMode);
    m_pContext->SetChangeRect(CDRect());
    m_pContext->SetGlyphSurfaceDC(nullptr);
    glyphs.SelectObject(previousBitmap);
}

void CSchematView::DrawConnectionPoints(CGdiSurface* /*surface*/)
{
    const CDrawing* drawing = m_pContext->GetDrawing();
    CGroupFigure* group = m_pShownFigure;
    if (!drawing || !group || !drawing->GetShowConnectionPoints())
        return;
    // Only members with connection points, and groups, draw any: on a large page the member
    // index knows which they are.
    const auto members = group->GetChildren();
    const std::vector<std::uint32_t>* showing = nullptr;
    const bool indexed = MembersShowingPoints(*group, showing);
    const auto forEachMember = [&](auto&& action) {
        if (!indexed) {
            for (const auto& member : members)
                action(member.get());
            return;
        }
        for (const std::uint32_t index : *showing)
            action(members[index].get());
    };
    if (drawing->GetConnectionPointsInGroups()) {
        forEachMember([](CFigure* member) { member->DrawConnectionPointsOf(3, member); });
    } else {
        for (const SelectionEntry* entry : m_Selection) {
            if (CFigure* member = ActiveMember(*entry))
                member->DrawConnectionPoints(3, {});
        }
    }
    // One look-up per member: the selection is small, the page may be large.
    std::unordered_map<const CFigure*, const SelectionEntry*> selected;
    for (const SelectionEntry* entry : m_Selection)
        selected.emplace(entry->pFigure, entry);
    const CFigure* firstSelected = m_Selection.empty() ? nullptr : m_Selection.front()->pFigure;
    forEachMember([&](CFigure* member) {
        const auto found = selected.find(member);
        const bool marked =
            found != selected.end() && found->second->nHandleKind == kConnectionPointState;
        member->DrawConnectionPoints(member == firstSelected ? 4 : 1,
                                     marked ? MarksOf(*found->second) : std::span<const int>());
    });
}

void CSchematView::ComputeHandleBounds()
{
    m_HandleBounds = CDRect();
    const int tool = m_pContext->GetToolCode();
    for (const SelectionEntry* entry : m_Selection) {
        if (entry->pActive)
            entry->pActive->AddToolMarksToRect(m_HandleBounds, tool);
    }
}

// ---- Repainting a change.

void CSchematView::RestoreFromOffscreen(int mode, CGdiSurface* surface)
{
    if (mode == 0) {
        ShiftPicture();
        return;
    }
    if (!surface || m_pContext->GetChangeRect().IsEmpty())
        return;
    RECT client;
    GetClientRect(&client);
    CDRect change = m_pContext->GetChangeRect();
    change.NormalizeRect();
    const RECT area =
        Intersect(Inflate(m_pContext->DocToDeviceRect(change), kRestoreMargin), client);
    m_pContext->SetChangeRect(m_pContext->DeviceToDocRect(area));
    CGdiSurface picture(&m_OffscreenDC);
    surface->BitBlt(area.left, area.top, area.right - area.left, area.bottom - area.top, &picture,
                    area.left, area.top, SRCCOPY);
}

void CSchematView::InvalidateChangeRect()
{
    if (m_pContext->GetChangeRect().IsEmpty())
        return;
    m_pContext->IncludeFigure(m_pShownFigure);
    // Old and new handles are both repainted.
    m_pContext->AddChangeRect(m_HandleBounds);
    m_HandleBounds = CDRect();
    CDRect change = m_pContext->GetChangeRect();
    const int tool = m_pContext->GetToolCode();
    for (const SelectionEntry* entry : m_Selection) {
        if (entry->pActive)
            entry->pActive->AddToolMarksToRect(change, tool);
    }
    if (!IsWindow() || !m_pDoc) {
        m_pContext->SetChangeRect(CDRect());
        return;
    }

    CDC* dc = GetDC();
    OnPrepareDC(dc);
    OnPrepareDC(&m_OffscreenDC);
    CGdiSurface window(dc);
    CGdiSurface picture(&m_OffscreenDC);
    m_pContext->SetDC(&m_OffscreenDC);
    RECT client;
    GetClientRect(&client);
    RECT area = client;
    if (m_bFullRepaint) {
        m_bFullRepaint = 0;
    } else {
        change.NormalizeRect();
        m_pContext->SetClientRect(client);
        area = Intersect(Inflate(m_pContext->DocToDeviceRect(change), kRepaintMargin), client);
    }
    // During a commit, a paint already due over the area draws it from the same figures:
    // drawing it now as well would paint it twice (after a command on many figures, most of the
    // window). Other callers (a refresh with a hint) want the pixels at once.
    if (!IsEmpty(area) && !(g_nCommitDepth > 0 && IsPaintDueOver(area))) {
        m_pContext->SetChangeRect(m_pContext->DeviceToDocRect(area));
        DrawScreen(&window, &picture, area, nullptr);
    }
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);
    m_pContext->SetChangeRect(CDRect());
}

BOOL CSchematView::IsPaintDueOver(const RECT& area) const
{
    RECT due{};
    return GetUpdateRect(&due) && Intersect(due, area) == area ? TRUE : FALSE;
}

void CSchematView::CommitChange()
{
    if (m_pDoc) {
        ++g_nCommitDepth;
        m_pDoc->UpdateViewsOfFigure(m_pContext->GetPageRoot(), m_pContext->GetChangeRect());
        --g_nCommitDepth;
    }
    m_pContext->SetChangeRect(CDRect());
    BindShownFigure();
    UpdateStatusBar();
    if (m_pTextFigure && m_pTextEditor && m_pTextEditor->IsWindow())
        m_pTextEditor->RedrawWindow(nullptr,
                                    RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

void CSchematView::Redraw()
{
    Invalidate(FALSE); // the paint covers the whole client area, so nothing is erased
    UpdateStatusBar();
    if (m_pTextFigure && !IsEditorHidden() && m_pTextEditor && m_pTextEditor->IsWindow())
        m_pTextEditor->RedrawWindow(nullptr,
                                    RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

// ---- Scrolling: the picture follows the window.

void CSchematView::ShiftPicture()
{
    const CDPoint& origin = m_pContext->GetOrigin();
    const int dx = TruncateToInt(origin.x - m_PictureOrigin.x);
    const int dy = TruncateToInt(origin.y - m_PictureOrigin.y);
    if ((dx == 0 && dy == 0) || !IsWindow() || !m_pDoc)
        return;
    CDC* dc = GetDC();
    OnPrepareDC(dc);
    RECT client;
    GetClientRect(&client);
    RECT moved{};
    ScrollDC(dc, dx, dy, &client, &client, nullptr, &moved);
    const RECT uncovered = Inflate(moved, kRestoreMargin);
    m_OffscreenDC.SelectClipRgn(nullptr);
    RECT ignored{};
    ScrollDC(&m_OffscreenDC, dx, dy, &client, &client, nullptr, &ignored);
    m_UncoveredRect = uncovered;
    CRgn clip;
    clip.CreateRectRgnIndirect(&uncovered);
    m_OffscreenDC.SelectClipRgn(&clip);

    CGdiSurface window(dc);
    CGdiSurface picture(&m_OffscreenDC);
    const RECT page = GetPageRect();
    if (!view_display::MeetsPage(uncovered, page)) {
        picture.FillSolidRect(&uncovered, GetAppColor());
    } else {
        view_display::PaintBackground(picture, uncovered, page, m_pDoc->GetPageColor(),
                                      GetAppColor());
        // The grid of the whole page, limited to the band: the same lines a full paint draws.
        if (m_pDoc->IsGridShown()) {
            const RECT band = Intersect(uncovered, page);
            DrawGrid(&picture, &band);
        }
        // The border as a full paint draws it, so that scrolling leaves the same pixels.
        view_display::DrawPageBorder(picture, page, uncovered);
    }
    CDRect change = m_pContext->DeviceToDocRect(uncovered);
    if (change.IsEmpty())
        change =
            CDRect(change.left - 1.0, change.top - 1.0, change.right + 1.0, change.bottom + 1.0);
    m_pContext->SetChangeRect(change);
    m_pContext->SetDC(&m_OffscreenDC);
    DrawPageFigures();
    m_pContext->SetChangeRect(CDRect());
    if (*m_pDoc->GetPageBreaksFlag())
        DrawPageBreaks(&picture);
    window.BitBlt(uncovered.left, uncovered.top, uncovered.right - uncovered.left,
                  uncovered.bottom - uncovered.top, &picture, uncovered.left, uncovered.top,
                  SRCCOPY);
    m_pContext->SetDC(dc);
    DrawSelectionHandles(&window, FALSE);
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);
    m_PictureOrigin = origin;
}

// ---- What the document asks of the view.

RECT CSchematView::GetClientArea()
{
    RECT client{};
    if (IsWindow())
        GetClientRect(&client);
    return client;
}

BOOL CSchematView::IsViewVisible()
{
    return IsWindow() && IsWindowVisible();
}

void CSchematView::RelayoutFromClientSize()
{
    if (!IsWindow())
        return;
    RECT client;
    GetClientRect(&client);
    // The resize handling recomputes the page offset and the scroll extent and scrolls back to
    // the position the view had.
    OnSize(SIZE_RESTORED, client.right, client.bottom);
    RedrawRulers(TRUE, TRUE);
    Redraw();
}
