// The drawing view's page commands: add, delete, reorder, name and go to a page, and page
// breaks on or off. Adding and deleting are undoable; reordering and naming change view
// settings without a step. Every window of the document keeps its page tabs in step.

#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/dialogs/page_dlgs.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr UINT ID_PAGE_ADD = 32846;
constexpr UINT ID_PAGE_DELETE = 32842;
constexpr UINT ID_PAGE_REORDER = 32844;
constexpr UINT ID_PAGE_PROPERTIES = 32840;
constexpr UINT ID_PAGE_GO_TO = 104;
constexpr UINT ID_PAGE_BREAKS_ON_OFF = 32923;
// Only the update handler for this id is added here; its command is added in
// AddNavigationCommands, which uses the same number, 33213, under another name.
constexpr UINT ID_DELETE_THE_SHOWN_PAGE = 33213;
constexpr UINT IDS_PAGE_WORD = 33192;

/// Sets the document's title again so that every frame builds its title with the page names
/// of now (the frames add the page part, " - ...", themselves).
void RetitleFrames(CSchematDoc& document)
{
    // When the title holds no " - ", find returns npos and substr keeps the whole title. With
    // "Plan - Page-2" the title set is "Plan", and the frames append the current page part again.
    const std::string& title = document.GetTitle();
    document.SetTitle(title.substr(0, title.find(" - ")));
    document.UpdateFrameCounts();
}

} // namespace

void CSchematView::AddPageCommands()
{
    AddCommand(ID_PAGE_ADD, [this] { OnPageAdd(); });
    AddCommand(ID_PAGE_DELETE, [this] { OnPageDelete(); });
    AddCommand(ID_PAGE_REORDER, [this] { OnPageReorder(); });
    AddCommand(ID_PAGE_PROPERTIES, [this] { OnPageProperties(); });
    AddCommand(ID_PAGE_GO_TO, [this] { OnGoToPage(); });
    AddCommand(ID_PAGE_BREAKS_ON_OFF, [this] { OnPageBreaks(); });
    // Enabling alone does not guard the deletion: DeletePageWithLinks checks the page count again
    // before it removes anything.
    for (UINT id : {ID_PAGE_DELETE, ID_PAGE_REORDER, ID_DELETE_THE_SHOWN_PAGE})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateNeedTwoPages(ui); });
    for (UINT id : {ID_PAGE_ADD, ID_PAGE_GO_TO})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateNoTextEdit(ui); });
}

void CSchematView::OnUpdateNeedTwoPages(CCmdUI& ui)
{
    ui.Enable(m_pDoc && m_pDoc->GetDrawing().GetPageCount() > 1 && !IsEditingText() ? TRUE
                                                                                    : FALSE);
}

void CSchematView::OnUpdateNoTextEdit(CCmdUI& ui)
{
    ui.Enable(m_pDoc && !IsEditingText() ? TRUE : FALSE);
}

// Position i in the result is page index i. The dialogs receive a bare pointer to these strings,
// so a caller must keep the vector alive and unchanged until DoModal returns.
std::vector<std::string> CSchematView::GetPageNames() const
{
    std::vector<std::string> names;
    if (!m_pDoc)
        return names;
    for (int i = 0; i < m_pDoc->GetDrawing().GetPageCount(); ++i)
        names.push_back(m_pDoc->GetPageName(i));
    return names;
}

// Starts from the page count and goes past the highest page id, so the number is not taken by a
// page already there, short of the upper limit. Ids count from 0 and the text from 1: pages with
// ids 0, 1 and 4 give nameNumber 5 and a name ending in "-6". The caller must have checked m_pDoc.
// The sum is done in long long because an id of INT_MAX plus 1 would overflow an int.
std::string CSchematView::ProposePageName(int& nameNumber) const
{
    const CDrawing& drawing = m_pDoc->GetDrawing();
    long long next = drawing.GetPageCount();
    for (int i = 0; i < drawing.GetPageCount(); ++i)
        next = std::max(next, static_cast<long long>(drawing.GetPage(i)->GetId()) + 1);
    // A number read from a file may be the largest int: the proposal stays in range.
    next = std::min<long long>(next, INT_MAX - 1);
    nameNumber = static_cast<int>(next);
    return LoadString(IDS_PAGE_WORD) + "-" + std::to_string(next + 1);
}

// Renames the tabs this view already has, one per page; it adds and removes none.
void CSchematView::RefreshPageTabs()
{
    if (!m_pDoc)
        return;
    const std::vector<std::string> names = GetPageNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        RenamePageTab(static_cast<int>(i), names[i]);
    SelectPageTab(m_nPageIndex);
    RetitleFrames(*m_pDoc);
}

// ---- Add

void CSchematView::OnPageAdd()
{
    if (!m_pDoc || IsEditingText())
        return;
    int nameNumber = 0;
    const std::string proposal = ProposePageName(nameNumber);
    CPagePropertyDlg dialog(GetParentFrameWnd());
    dialog.m_strName = proposal;
    if (dialog.DoModal() != IDOK)
        return;

    CDrawing& drawing = m_pDoc->GetDrawing();
    auto page = std::make_unique<CPage>();
    page->SetRoot(std::make_unique<CGroupFigure>());
    // The proposal accepted leaves the name empty: the page follows its name number.
    if (dialog.m_strName != proposal)
        page->SetName(dialog.m_strName);
    // The id carries the number behind the default name, while the page number below comes from
    // the drawing's own counter, which moves on with each page added here.
    page->SetId(nameNumber);
    page->SetNumber(drawing.GetNextPageNumber());
    drawing.SetNextPageNumber(drawing.GetNextPageNumber() + 1);

    // Taken before the page joins, the count is the index the new page will have: with three
    // pages, 0 to 2, it is 3.
    const int index = drawing.GetPageCount();
    m_pDoc->BeginEdit();
    // The step holds the opposite of the edit: undoing the addition removes the page at this
    // index, and leaves the other pages' numbers alone.
    auto removal = std::make_unique<PageRemovePayload>();
    removal->index = index;
    removal->renumber = FALSE;
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::RemovePage, nullptr,
                                                     std::move(removal)));
    m_pDoc->EndEdit();

    drawing.AddPage(std::move(page));
    // The name can be asked for only now, since the document looks it up by the index of a page
    // already in the drawing.
    const std::string name = m_pDoc->GetPageName(index);
    // Every window gets the tab, but only this view moves to the new page; the others select the
    // tab of the page they were on.
    for (CDrawingViewLink* view : m_pDoc->GetDrawingViews()) {
        view->AddPageTab(name, index);
        if (view != this)
            view->SelectPageTab(view->GetCurrentPageIndex());
    }
    GoToPage(index);
    SelectPageTab(index);
    Redraw();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// ---- Delete

void CSchematView::OnPageDelete()
{
    if (!m_pDoc)
        return;
    const std::vector<std::string> names = GetPageNames();
    CDeletePagesDlg dialog(GetParentFrameWnd());
    dialog.m_nPages = static_cast<int>(names.size());
    dialog.m_pPageNames = names.data();
    dialog.m_nPage = m_nPageIndex;
    dialog.m_bRenumber = TRUE;
    // A negative page means none was chosen. Up to here nothing has changed; the question about
    // links and the undo step are left to DeletePageWithLinks.
    if (dialog.DoModal() != IDOK || dialog.m_nPage < 0)
        return;
    DeletePageWithLinks(dialog.m_nPage, dialog.m_bRenumber);
}

// ---- Reorder

void CSchematView::OnPageReorder()
{
    if (!m_pDoc)
        return;
    const std::vector<std::string> names = GetPageNames();
    // The dialog rearranges this array in place. Entry i is the old index of the page that goes to
    // position i, so the starting order changes nothing.
    std::vector<int> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    CReorderPageDlg dialog(GetParentFrameWnd());
    dialog.m_nPages = static_cast<int>(names.size());
    dialog.m_pPageNames = names.data();
    dialog.m_pOrder = order.data();
    dialog.m_bRenumber = TRUE;
    dialog.m_nCurPage = m_nPageIndex;
    if (dialog.DoModal() != IDOK)
        return;
    ReorderPages(order, dialog.m_bRenumber);
}

// The order is checked in full before any page is taken out, so a refused order leaves the drawing
// as it was. With the right size, every entry in range and none repeated, each page occurs exactly
// once and none can be lost.
BOOL CSchematView::ReorderPages(const std::vector<int>& order, BOOL renumber)
{
    if (!m_pDoc)
        return FALSE;
    CDrawing& drawing = m_pDoc->GetDrawing();
    const int count = drawing.GetPageCount();
    if (static_cast<int>(order.size()) != count)
        return FALSE;
    std::vector<bool> seen(order.size(), false);
    for (int from : order) {
        if (from < 0 || from >= count || seen[static_cast<std::size_t>(from)])
            return FALSE;
        seen[static_cast<std::size_t>(from)] = true;
    }

    // Only this view follows its page; the other windows keep their index and show the page
    // that is there now.
    std::vector<std::unique_ptr<CPage>> pages;
    // Taking from the end keeps the lower indexes valid; the reversal then puts old page k at
    // pages[k].
    for (int i = count; i-- > 0;)
        pages.push_back(drawing.TakePage(i));
    std::reverse(pages.begin(), pages.end());
    int shown = m_nPageIndex;
    for (int i = 0; i < count; ++i) {
        // With order {2, 0, 1}, pages A, B, C become C, A, B; a view showing A, index 0, finds it
        // at i = 1.
        const int from = order[static_cast<std::size_t>(i)];
        if (from == m_nPageIndex)
            shown = i;
        drawing.AddPage(std::move(pages[static_cast<std::size_t>(from)]));
    }
    // Ids follow the new positions, so pages without a name of their own change their default
    // names too. This must come before the tabs are renamed below.
    if (renumber) {
        for (int i = 0; i < count; ++i)
            drawing.GetPage(i)->SetId(i);
    }
    // Set before the loop, which sends each view to the page at its current index.
    m_nPageIndex = shown;
    for (CDrawingViewLink* view : m_pDoc->GetDrawingViews()) {
        const std::vector<std::string> names = GetPageNames();
        for (std::size_t i = 0; i < names.size(); ++i)
            view->RenamePageTab(static_cast<int>(i), names[i]);
        // The page at each window's index may be another one now.
        view->GoToPage(view->GetCurrentPageIndex());
        view->SelectPageTab(view->GetCurrentPageIndex());
    }
    UpdateBars();
    m_pDoc->SetModifiedFlag(TRUE);
    Redraw();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
    return TRUE;
}

// ---- Properties, Go To and Page Breaks

void CSchematView::OnPageProperties()
{
    if (!m_pDoc)
        return;
    CPage* page = m_pDoc->GetDrawing().GetPage(m_nPageIndex);
    if (!page)
        return;
    CPagePropertyDlg dialog(GetParentFrameWnd());
    dialog.m_strName = m_pDoc->GetPageName(m_nPageIndex);
    if (dialog.DoModal() != IDOK)
        return;
    // The name shown is stored even when it is the default one.
    page->SetName(dialog.m_strName);
    // Tabs are addressed by page index, so this view's index names the same page in every window,
    // whatever page that window shows.
    for (CDrawingViewLink* view : m_pDoc->GetDrawingViews())
        view->RenamePageTab(m_nPageIndex, dialog.m_strName);
    RetitleFrames(*m_pDoc);
    m_pDoc->SetModifiedFlag(TRUE);
    m_pDoc->RefreshAllViews(nullptr, FALSE);
    UpdateBars();
}

void CSchematView::OnGoToPage()
{
    if (!m_pDoc)
        return;
    const std::vector<std::string> names = GetPageNames();
    CGoToPage dialog(GetParentFrameWnd());
    dialog.m_nPages = static_cast<int>(names.size());
    dialog.m_pPageNames = names.data();
    dialog.m_nCurPage = m_nPageIndex;
    if (dialog.DoModal() != IDOK)
        return;
    // Choosing the page already shown, or an index outside the list, moves nothing.
    if (dialog.m_nPage >= 0 && dialog.m_nPage < static_cast<int>(names.size()) &&
        dialog.m_nPage != m_nPageIndex) {
        GoToPage(dialog.m_nPage);
        SelectPageTab(dialog.m_nPage);
        Redraw();
    }
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

void CSchematView::OnPageBreaks()
{
    if (!m_pDoc)
        return;
    // The pointer leads to the document's own flag, so the switch applies to all its windows and
    // each must be redrawn.
    BOOL* shown = m_pDoc->GetPageBreaksFlag();
    *shown = *shown ? FALSE : TRUE;
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}
