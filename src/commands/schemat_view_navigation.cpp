// The drawing view's keys that move through the figures and the document: Tab and Shift+Tab
// walk the members of the group the user works in, four keys scroll the window, Ctrl+PageDown
// and Ctrl+PageUp show the next and previous page. Also the page-tab menu's Delete, which
// takes the shown page out in one undo step after clearing the other pages' links to it.

#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "text/editing/text_edit_ctrl.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <memory>
#include <new>
#include <vector>

namespace {

constexpr UINT ID_NEXT_FIGURE = 33169;
constexpr UINT ID_PREVIOUS_FIGURE = 33204;
constexpr UINT ID_SCROLL_HOME = 1201;
constexpr UINT ID_SCROLL_END = 1202;
constexpr UINT ID_SCROLL_PAGE_UP = 1203;
constexpr UINT ID_SCROLL_PAGE_DOWN = 1204;
constexpr UINT ID_KEY_NEXT_PAGE = 1205;
constexpr UINT ID_KEY_PREVIOUS_PAGE = 1206;
constexpr UINT ID_DELETE_CURRENT_PAGE = 33213;
constexpr UINT IDS_LINKS_TO_DELETED_PAGE = 33265;
constexpr UINT IDS_OUT_OF_MEMORY = 33197;
/// OnScroll's codes: no horizontal scroll (0xFF) and a vertical page up or down.
constexpr UINT kVerticalPageUp = 0x2FF;
constexpr UINT kVerticalPageDown = 0x3FF;
constexpr int kJumpToPageAction = 9;

/// Adds the figure and, for a group, every member at any depth to the list when its hyperlink
/// leads to the page with the root group or its double-click jumps to the page index.
void CollectLinksToPage(CFigure& figure, const CFigure* pageRoot, int pageIndex,
                        std::vector<CFigure*>& figures)
{
    const CHyperlink* link = figure.GetHyperlink();
    const bool linked = link && link->GetKind() == CHyperlink::Page && pageRoot &&
                        link->GetTargetPage() == pageRoot;
    const DoubleClickSettings& click = figure.GetDblClickSettings();
    if (linked || (click.action == kJumpToPageAction && click.page == pageIndex))
        figures.push_back(&figure);
    if (const auto* group = dynamic_cast<const CGroupFigure*>(&figure)) {
        for (const auto& member : group->GetChildren())
            CollectLinksToPage(*member, pageRoot, pageIndex, figures);
    }
}

} // namespace

void CSchematView::AddNavigationCommands()
{
    AddCommand(ID_NEXT_FIGURE, [this] { OnNextFigure(); });
    AddCommand(ID_PREVIOUS_FIGURE, [this] { OnPreviousFigure(); });
    AddCommand(ID_SCROLL_HOME, [this] { OnScrollHome(); });
    AddCommand(ID_SCROLL_END, [this] { OnScrollEnd(); });
    AddCommand(ID_SCROLL_PAGE_UP, [this] { OnScrollPageUp(); });
    AddCommand(ID_SCROLL_PAGE_DOWN, [this] { OnScrollPageDown(); });
    AddCommand(ID_KEY_NEXT_PAGE, [this] { OnKeyNextPage(); });
    AddCommand(ID_KEY_PREVIOUS_PAGE, [this] { OnKeyPreviousPage(); });
    AddCommand(ID_DELETE_CURRENT_PAGE, [this] { OnDeleteCurrentPage(); });
    AddUpdate(ID_DELETE_CURRENT_PAGE, [this](CCmdUI& ui) { OnUpdateDeleteCurrentPage(ui); });
}

BOOL CSchematView::TranslateNavigationKeys(const MSG* message)
{
    if (!message || message->message != WM_KEYDOWN || GetKeyState(VK_MENU) < 0)
        return FALSE;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    UINT command = 0;
    switch (message->wParam) {
    case VK_TAB:
        // The editor takes Tab as a character; Ctrl+Tab belongs to the frame.
        if (!control && !IsEditingText())
            command = shift ? ID_PREVIOUS_FIGURE : ID_NEXT_FIGURE;
        break;
    case VK_HOME: command = control && !shift ? ID_SCROLL_HOME : 0; break;
    case VK_END: command = control && !shift ? ID_SCROLL_END : 0; break;
    case VK_PRIOR:
        if (!shift)
            command = control ? ID_KEY_PREVIOUS_PAGE : ID_SCROLL_PAGE_UP;
        break;
    case VK_NEXT:
        if (!shift)
            command = control ? ID_KEY_NEXT_PAGE : ID_SCROLL_PAGE_DOWN;
        break;
    default: break;
    }
    if (command == 0)
        return FALSE;
    SendMessage(WM_COMMAND, command, 0);
    return TRUE;
}

// ---- Tab and Shift+Tab

void CSchematView::OnNextFigure()
{
    SelectNeighbourFigure(TRUE);
}

void CSchematView::OnPreviousFigure()
{
    SelectNeighbourFigure(FALSE);
}

void CSchematView::SelectNeighbourFigure(BOOL forward)
{
    if (!m_pShownFigure || m_pContext->GetDragAction() != 0 ||
        m_pShownFigure->GetChildCount() == 0)
        return;
    const auto neighbour = [forward](CGroupFigure& group, int index) {
        return forward ? group.NextMember(index) : group.PreviousMember(index);
    };
    CFigure* next = nullptr;
    if (m_Selection.empty()) {
        // From the end the forward search starts at the first member, and backwards at the
        // last.
        const int count = static_cast<int>(m_pShownFigure->GetChildCount());
        next = neighbour(*m_pShownFigure, forward ? count - 1 : 0);
        if (!next)
            return;
        SelectFigure(next, TRUE);
    } else {
        const SelectionEntry& entry = *m_Selection.front();
        CFigure* current = entry.pFigure;
        CGroupFigure* search = m_pShownFigure;
        // A member active inside a selected group: the walk goes through that member's group.
        if (entry.pActive && entry.pActive != entry.pFigure) {
            current = entry.pActive;
            search = dynamic_cast<CGroupFigure*>(current->GetParent());
        }
        const int index = search && current ? search->IndexOf(current) : -1;
        if (index < 0)
            return;
        next = neighbour(*search, index);
        if (!next)
            return;
        if (search != m_pShownFigure) {
            current->Invalidate();
            next->Invalidate();
            CFigure* top = search;
            while (top->GetParent() && top->GetParent() != m_pShownFigure)
                top = top->GetParent();
            SetActiveMember(top, next);
        } else {
            DeselectByLayer(-1);
            SelectFigure(next, TRUE);
        }
    }
    ScrollFigureIntoView(next);
    Redraw();
}

// ---- The scroll keys

void CSchematView::OnScrollHome()
{
    ScrollToCorner(FALSE);
}

void CSchematView::OnScrollEnd()
{
    ScrollToCorner(TRUE);
}

void CSchematView::ScrollToCorner(BOOL end)
{
    const BOOL editing = IsEditingText() && m_pTextEditor ? TRUE : FALSE;
    if (editing)
        HideEditor();
    const BYTE freeScroll = m_bFreeScroll;
    m_bFreeScroll = 0;

    const int horizontal = GetScrollPosition(SB_HORZ);
    const int vertical = GetScrollPosition(SB_VERT);
    int dy = -vertical;
    if (end) {
        // The page's bottom edge on the window's bottom row.
        RECT client{};
        GetClientRect(&client);
        const int bottom = RoundToInt(GetPageHeight() * m_pContext->GetZoom() *
                                      m_pContext->GetPixelsPerUnitY()) +
                           1 - client.bottom;
        dy = bottom - vertical;
    }
    if (ScrollBy(-horizontal, dy)) {
        if (editing) {
            // Showing the editor again must not lose what the user had selected in it.
            CHARRANGE selection{};
            m_pTextEditor->GetSel(selection);
            ShowEditor();
            m_pTextEditor->SetSel(selection);
        }
        m_PictureOrigin = m_pContext->GetOrigin();
        Invalidate(TRUE);
        RedrawRulers(TRUE, TRUE);
    } else if (editing) {
        ShowEditor();
    }
    m_bFreeScroll = freeScroll;
    UpdateScrollRanges();
}

void CSchematView::OnScrollPageUp()
{
    OnScroll(kVerticalPageUp, 0);
    UpdateScrollRanges();
}

void CSchematView::OnScrollPageDown()
{
    OnScroll(kVerticalPageDown, 0);
    UpdateScrollRanges();
}

// ---- The page keys

void CSchematView::OnKeyNextPage()
{
    ShowNeighbourPage(1);
}

void CSchematView::OnKeyPreviousPage()
{
    ShowNeighbourPage(-1);
}

void CSchematView::ShowNeighbourPage(int step)
{
    if (!m_pDoc)
        return;
    const int index = m_nPageIndex + step;
    if (index < 0 || index >= m_pDoc->GetDrawing().GetPageCount())
        return;
    GoToPage(index);
    SelectPageTab(index);
    Redraw();
}

// ---- Deleting the shown page

void CSchematView::OnDeleteCurrentPage()
{
    DeletePageWithLinks(m_nPageIndex, TRUE);
}

void CSchematView::OnUpdateDeleteCurrentPage(CCmdUI& ui)
{
    ui.Enable(m_pDoc && m_pDoc->GetDrawing().GetPageCount() > 1 && !IsEditingText() ? TRUE
                                                                                    : FALSE);
}

BOOL CSchematView::DeletePageWithLinks(int index, BOOL renumber)
{
    if (!m_pDoc)
        return FALSE;
    CDrawing& drawing = m_pDoc->GetDrawing();
    const CPage* page = drawing.GetPage(index);
    // A drawing keeps at least one page.
    if (!page || drawing.GetPageCount() < 2)
        return FALSE;
    const CFigure* root = page->GetRoot();
    std::vector<CFigure*> linked;
    for (int i = 0; i < drawing.GetPageCount(); ++i) {
        if (CGroupFigure* other = drawing.GetPage(i)->GetRoot(); other && i != index)
            CollectLinksToPage(*other, root, index, linked);
    }
    if (!linked.empty() && AfxMessageBox(IDS_LINKS_TO_DELETED_PAGE, MB_YESNO) != IDYES)
        return FALSE;

    if (index == m_nPageIndex)
        DeselectByLayer(-1);
    m_pDoc->BeginEdit();
    try {
        ClearLinksToPage(root, index, linked);
        auto removal = std::make_unique<PageRemovePayload>();
        removal->index = index;
        removal->renumber = renumber;
        CEditRecord record(EditKind::RemovePage, nullptr, std::move(removal));
        m_pDoc->ApplyEditRecord(record, FALSE);
    } catch (const std::bad_alloc&) {
        // The links cleared so far come back before the step is dropped.
        CUndoHistory& history = drawing.GetUndoHistory();
        if (CEditStep* step = history.GetRecordingStep()) {
            const BOOL recording = history.IsRecording();
            history.SetRecording(FALSE);
            for (std::size_t i = 0; i < step->GetSize(); ++i)
                m_pDoc->RunEditRecord(*step->GetAt(i), FALSE);
            history.SetRecording(recording);
        }
        m_pDoc->CancelEdit();
        AfxMessageBox(IDS_OUT_OF_MEMORY, MB_OK);
        return FALSE;
    }
    m_pDoc->EndEdit();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
    return TRUE;
}

void CSchematView::ClearLinksToPage(const CFigure* pageRoot, int pageIndex,
                                    const std::vector<CFigure*>& figures)
{
    for (CFigure* figure : figures) {
        if (const CHyperlink* link = figure->GetHyperlink();
            link && link->GetKind() == CHyperlink::Page && pageRoot &&
            link->GetTargetPage() == pageRoot) {
            // No link any more; its text and flag stay for the user to see.
            auto cleared = std::make_unique<CHyperlink>();
            cleared->SetKind(CHyperlink::None);
            cleared->SetTarget(link->GetTarget());
            cleared->SetFlag(link->GetFlag());
            std::unique_ptr<CHyperlink> previous = figure->TakeHyperlink();
            figure->SetHyperlink(std::move(cleared));
            figure->SetHyperlinkPage(nullptr);
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
                EditKind::EditHyperlink, figure,
                std::make_unique<HyperlinkPayload>(std::move(previous))));
        }
        if (figure->GetDblClick() == kJumpToPageAction &&
            figure->GetDblClickPage() == pageIndex) {
            auto before = std::make_unique<DblClickPayload>();
            before->action = figure->GetDblClickSettings().action;
            before->targetPage = figure->GetDblClickSettings().page;
            m_pDoc->RecordEdit(
                std::make_unique<CEditRecord>(EditKind::DblClickAction, figure, std::move(before)));
            figure->InitDblClick();
        }
    }
}
