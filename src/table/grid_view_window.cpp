// The shape table view in its window: the main frame's bars while it is active, the context
// menu, the wheel, panning with the middle button, and copying an entry's text.

#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "app/status_panes.h"
#include "app/toolbar.h"
#include "app/toolbar_calc_edit.h"
#include "core/clipboard_text.h"
#include "document/schemat_doc.h"
#include "library/library_bar.h"
#include "platform/controls/edit.h"
#include "platform/framework/menu.h"
#include "platform/framework/popup_window.h"
#include "platform/gdi/font.h"
#include "table/grid_view.h"
#include "view/auto_scroll_wnd.h"

#include <algorithm>

namespace {

constexpr UINT kContextMenu = 108;

/// Shows or hides a bar of the main frame; nothing without the bar or the frame.
void ShowBar(CControlBar* bar, BOOL show)
{
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (bar && frame && bar->IsWindow())
        frame->ShowControlBar(bar, show, FALSE);
}

} // namespace

// ---- The bars

void CGridView::OnInitialUpdate()
{
    AttachDocument(dynamic_cast<CSchematDoc*>(GetDocument()));
    if (const CSchematApp* app = GetSchematApp()) {
        ShowBar(app->GetFormulaBar(), TRUE);
        ShowBar(app->GetFormatToolBar(), FALSE);
        ShowBar(app->GetTextToolBar(), FALSE);
        if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd()); main && !m_pFormulaEdit)
            SetFormulaEdit(main->GetFormulaEdit());
    }
    LayoutSections();
    CView::OnInitialUpdate();
}

void CGridView::OnActivateView(BOOL activate, CView* activeView, CView* oldView)
{
    if (const CSchematApp* app = GetSchematApp()) {
        ShowBar(app->GetFormulaBar(), activate);
        ShowBar(app->GetFormatToolBar(), TRUE);
        ShowBar(app->GetTextToolBar(), !activate);
    }
    CView::OnActivateView(activate, activeView, oldView);
    if (activate) {
        // The box shows this table's entry now, not that of the window active before.
        if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
            SetFormulaEdit(main->GetFormulaEdit());
            if (CIndicatorStatusBar* status = main->GetStatusBar())
                status->ClearPositionPanes();
        }
        LoadCellIntoEditBox();
    }
}

void CGridView::OnDestroy()
{
    m_TipWnd.DestroyWindow();
    CView::OnDestroy();
}

// ---- Context menu, wheel and middle button

void CGridView::OnContextMenu(CWnd* /*window*/, CPoint point)
{
    CMenu resource;
    if (!resource.LoadMenu(kContextMenu))
        return;
    if (CMenu* menu = resource.GetSubMenu(0))
        menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y,
                             GetTopLevelParent());
}

BOOL CGridView::CanScrollVertically() const
{
    const RECT visible = GetVisibleTableRect();
    return m_TotalSize.cy > visible.bottom - visible.top;
}

BOOL CGridView::CanScrollHorizontally() const
{
    const RECT visible = GetVisibleTableRect();
    return m_TotalSize.cx > visible.right - visible.left;
}

BOOL CGridView::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    if ((flags & (MK_SHIFT | MK_CONTROL)) != 0)
        return FALSE;
    if (const CSchematApp* app = GetSchematApp()) {
        POINT cursor{};
        if (CLibraryBar* libraries = app->GetLibraryBar();
            libraries && GetCursorPos(&cursor) && libraries->HitTestScreenPoint(cursor))
            return libraries->OnWheelScroll(flags, delta, point);
    }
    // Lines of a hundredth of the table's height, as a scrolling view's default line.
    const int line = std::max(1, static_cast<int>(m_TotalSize.cy / 100));
    const int notches = MulDiv(-delta, static_cast<int>(GetMouseScrollLines()), 120);
    if (notches == 0)
        return FALSE;
    ScrollBy(0, notches * line);
    return TRUE;
}

void CGridView::OnMButtonDown(UINT flags, CPoint point)
{
    const BOOL vertical = CanScrollVertically();
    const BOOL horizontal = CanScrollHorizontally();
    if (flags == MK_MBUTTON && GetKeyState(VK_CONTROL) >= 0 && (vertical || horizontal) &&
        CAutoScrollWnd::StartAutoScroll(this, vertical, horizontal))
        return;
    CView::OnMButtonDown(flags, point);
}

// ---- Copy

void CGridView::OnEditCopy()
{
    const CShapeSheetSection* current = GetCurrentSection();
    if (!current)
        return;
    int column = -1;
    int row = -1;
    current->GetSelection(column, row);
    if (column < 0 || row < 0)
        return;
    const std::string text = current->GetCopyText(row, column);
    if (text.empty())
        return;
    if (m_pFormulaEdit && CWnd::GetFocus() == m_pFormulaEdit) {
        m_pFormulaEdit->SendMessage(WM_COPY);
        return;
    }
    // A clipboard that cannot be opened stays as it was.
    SetClipboardText(0, text, nullptr);
}
