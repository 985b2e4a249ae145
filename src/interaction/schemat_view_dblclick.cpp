// The drawing view's double click: what a figure's double-click code does, page jumps and the
// figure's next action.

#include "document/cntr_item.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/ole_figure.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "platform/framework/wnd.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <array>
#include <optional>

namespace {

constexpr UINT IDS_WARNING = 33004;
constexpr UINT IDS_PAGE_GONE = 33111;

/// The double-click codes the view acts on.
namespace DblClick {
inline constexpr int EditText = 2;
inline constexpr int GroupWindow = 3;
inline constexpr int ShapeTable = 4;
inline constexpr int Hyperlink = 5;
inline constexpr int OleObject = 6;
inline constexpr int GoToPage = 9;
inline constexpr int NextAction = 10;
} // namespace DblClick

// A row can run only when both of its cells evaluate to exactly 0.0. A nonzero value in either
// one, for example Disabled = 1, makes RunNextAction pass over the row.
bool IsEnabledActionRow(const CActionRow& row)
{
    return row.Action.GetValue() == 0.0 && row.Disabled.GetValue() == 0.0;
}

} // namespace

void CSchematView::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // OnDoubleClick uses m_pContext without testing it, so this check has to come before the call.
    if (m_dRulerStepX == 0.0 || !m_pContext)
        return;
    OnDoubleClick(nFlags, CDPoint(point.x, point.y));
}

void CSchematView::OnDoubleClick(UINT nFlags, CDPoint devicePoint)
{
    // This comes before the tool check, so a keyboard action ends even when the double click is
    // then ignored.
    EndKeyboardAction(0, 0, 0);
    if (GetTool() == ToolScrollHand || !m_pShownFigure)
        return;
    // The double click acts where it happened (the first click's press lies within the
    // system's double-click distance of it).
    CDC* dc = GetDC();
    // The context only borrows this device context. From here to the ReleaseDC call the loop
    // leaves by break or continue alone; a return in between would leak the DC and leave the
    // context pointing at it.
    m_pContext->SetDC(dc);
    OnPrepareDC(dc);
    CDPoint point = devicePoint;
    // The point is converted in place, so m_ptCurrent holds document coordinates, which the hit
    // tests below are given.
    m_pContext->DeviceToDocPoint(point);
    m_ptCurrent = point;

    // The member that acts and what it does, found first: acting may end the hit tests' device
    // context (an action) or this view (a page jump in another window).
    CFigure* acting = nullptr;
    CFigure* linked = nullptr;
    CFigure* editedText = nullptr;
    const auto members = m_pShownFigure->GetChildren();
    // Children are walked from last to first, and the walk ends at the first one that yields an
    // action or a link. A member whose code needs a selection it does not have leaves both
    // pointers null, so the search goes on to the figure beneath it.
    for (auto it = members.rbegin(); it != members.rend() && !acting && !linked; ++it) {
        CFigure* member = it->get();
        if (!member)
            continue;
        const bool selected = FindSelectionIndex(member) >= 0;
        CFigure* active = nullptr;
        // Read before SetActiveMember is called below with the member itself, because the text
        // case still needs to know which inner figure was active until now.
        if (selected)
            active = GetActiveFigure(member);
        CFigure* hit = member->HitTest(m_ptCurrent, 1);
        if (!hit) {
            // A point that misses the figure but lies on its selection frame still counts as a hit
            // on the member as a whole.
            if (!HitSelectionFrame(member, m_ptCurrent))
                continue;
            hit = member;
        }
        // A linked figure inside the member follows its own link.
        CFigure* link = CFigure::FindLinkedAncestor(hit, m_pShownFigure);
        // When the link found is the member's own, the switch below handles it. A link deeper
        // inside wins whether or not the member is selected, and leaves the active member
        // unchanged.
        if (link && link != member && link->GetDblClick() == DblClick::Hyperlink) {
            linked = link;
            break;
        }
        if (selected)
            SetActiveMember(member, member);
        switch (member->GetDblClick()) {
        case DblClick::EditText:
            if (selected) {
                acting = member;
                // With no active inner figure, or with the member itself active, the member's text
                // is edited; otherwise the text of the active figure's parent is. That parent can
                // be null, in which case the call to BeginTextEdit falls back to the member.
                editedText = !active || active == member ? member : active->GetParent();
            }
            break;
        case DblClick::GroupWindow:
            if (selected && member->GetType() == FigureType::Group)
                acting = member;
            break;
        case DblClick::OleObject:
            if (selected)
                acting = member;
            break;
        case DblClick::ShapeTable:
        case DblClick::Hyperlink:
        case DblClick::GoToPage:
        case DblClick::NextAction: acting = member; break;
        default: break; // no action: the next figure beneath is tried
        }
    }
    ReleaseDC(dc);
    m_pContext->SetDC(nullptr);

    // At most one of linked and acting is set, since finding either ends the loop.
    if (linked) {
        OpenHyperlink(linked);
        return;
    }
    if (!acting)
        return;
    switch (acting->GetDblClick()) {
    case DblClick::EditText:
        BeginTextEdit(editedText ? editedText : acting, nullptr, TRUE, TRUE);
        break;
    case DblClick::GroupWindow: OpenGroupWindow(acting); break;
    case DblClick::ShapeTable: ShowShapeTable(acting); break;
    case DblClick::Hyperlink: OpenHyperlink(acting); break;
    case DblClick::OleObject:
        if (auto* ole = dynamic_cast<COleFigure*>(acting); ole && ole->GetClientItem()) {
            // Ctrl opens the object in its own window; otherwise its primary verb runs.
            const int verb = (nFlags & MK_CONTROL) != 0 ? -2 : 0;
            ole->GetClientItem()->DoVerb(verb, this);
        }
        break;
    case DblClick::GoToPage: DoubleClickLink(acting, 1); break;
    case DblClick::NextAction: RunNextAction(acting); break;
    default: break;
    }
}

// Opens a window on a group and returns its frame, or null when there is no document, no group to
// open or no view resulted. A null page means the page this view currently shows.
CFrameWnd* CSchematView::OpenGroupWindow(CFigure* figure, CPage* page)
{
    if (!figure) {
        // Without a figure (the Edit Group command): the first selected group.
        for (const SelectionEntry* entry : m_Selection) {
            if (entry && entry->pFigure && entry->pFigure->GetType() == FigureType::Group) {
                figure = entry->pFigure;
                break;
            }
        }
    }
    if (!m_pDoc || !figure || figure->GetType() != FigureType::Group)
        return nullptr;
    if (!page)
        page = m_pDoc->GetDrawing().GetPage(m_nPageIndex);
    // The new window snaps as this one does.
    const std::array<int, 7> snapOptions = {m_bSnapToRuler,  m_bSnapToGrid,     m_bSnapToGeometry,
                                            m_bSnapToGuides, m_bSnapToHandles, m_bSnapToVertices,
                                            m_bSnapToConnectionPoints};
    CSchematView* view = m_pDoc->OpenEditGroupWindow(static_cast<CGroupFigure*>(figure), m_bSnap,
                                                     snapOptions.data(), page);
    return view ? view->GetParentFrame() : nullptr;
}

// Mode 1 takes the page number stored in the figure; other modes follow the figure's hyperlink to
// a page. Both reduce to a zero-based index, and -1 means that no such page was found.
void CSchematView::DoubleClickLink(CFigure* figure, int mode)
{
    if (!figure || !m_pDoc)
        return;
    CDrawing& drawing = m_pDoc->GetDrawing();
    int index = -1;
    if (mode == 1) {
        const int page = figure->GetDblClickPage();
        // The stored number may refer to a page that is no longer there. In a drawing of three
        // pages, 0 to 2 are accepted, while 3 leaves the index at -1 and leads to the message.
        if (page >= 0 && page < drawing.GetPageCount())
            index = page;
    } else if (const CHyperlink* link = figure->GetHyperlink()) {
        // The link holds the page's root figure rather than a number, so its index is looked up at
        // the time of the jump.
        if (const CFigure* root = link->GetTargetPage())
            index = drawing.FindPageIndexByRoot(root);
    }
    if (index < 0) {
        MessageBox(LoadString(IDS_PAGE_GONE), LoadString(IDS_WARNING), MB_ICONSTOP);
        return;
    }
    // A group window shows its pages in the first window that shows a page.
    CSchematView* view = this;
    // A shown figure that has a parent marks a group window. If no window showing a whole page is
    // found, the jump happens in this view after all.
    if (m_pShownFigure && m_pShownFigure->GetParent()) {
        for (CDrawingViewLink* link : m_pDoc->GetDrawingViews()) {
            auto* other = dynamic_cast<CSchematView*>(link);
            if (other && other->GetShownFigure() && !other->GetShownFigure()->GetParent()) {
                view = other;
                break;
            }
        }
    }
    view->DeselectByLayer(-1);
    // The page is already on show, so only the scroll position is reset: scrolling by the negated
    // position takes (120, 40) back to (0, 0).
    if (view->m_nPageIndex == index && view->m_pShownFigure && !view->m_pShownFigure->GetParent()) {
        view->ScrollBy(-view->GetScrollPosition(0), -view->GetScrollPosition(1));
        view->RedrawRulers(TRUE, TRUE);
        view->CommitChange();
    } else {
        view->GoToPage(index);
        view->SelectPageTab(index);
        view->Invalidate(FALSE);
    }
    if (view != this) {
        if (CFrameWnd* frame = view->GetParentFrameWnd())
            frame->BringWindowToTop();
    }
}

// Runs one enabled action row per call, cycling through the rows from the stored starting point.
// If no row is enabled, nothing runs and the stored position stays as it was.
void CSchematView::RunNextAction(CFigure* figure)
{
    if (!figure || !m_pDoc)
        return;
    const auto rows = figure->GetActions();
    const int count = static_cast<int>(rows.size());
    int start = figure->GetNextAction();
    // The stored index can be out of range if the number of rows has changed. With no rows at all
    // the loop below does not run, so the modulo never divides by zero.
    if (start < 0 || start >= count)
        start = 0;
    int row = -1;
    for (int i = 0; i < count; ++i) {
        // The search wraps past the end. With four rows, a start of 2 and rows 2 and 3 disabled,
        // the candidates are 2, 3 and 0, so row 0 runs and 1 is stored next.
        const int candidate = (start + i) % count;
        if (rows[static_cast<std::size_t>(candidate)] &&
            IsEnabledActionRow(*rows[static_cast<std::size_t>(candidate)])) {
            row = candidate;
            break;
        }
    }
    if (row < 0)
        return;
    RunActionRow(figure, row);
    // The stored row need not be enabled, since the next call's search skips disabled ones. After
    // the last row it returns to 0.
    figure->SetNextAction(row + 1 < count ? row + 1 : 0);
}
