// What a workspace file keeps of a shape table window: its frame's placement and the frame's
// place in the main window's stacking order.

#include "platform/framework/app.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/mdi.h"
#include "table/grid_view.h"

#include <algorithm>

BOOL CGridView::GetFramePlacement(WINDOWPLACEMENT& placement) const
{
    const CFrameWnd* frame = GetParentFrame();
    return frame ? frame->GetWindowPlacement(&placement) : FALSE;
}

int CGridView::GetFrameZOrder() const
{
    const CWinApp* app = AfxGetApp();
    const auto* main = dynamic_cast<const CMDIFrameWnd*>(app ? app->m_pMainWnd : nullptr);
    if (!main)
        return 0;
    const std::vector<CMDIChildWnd*>& children = main->GetChildrenInZOrder();
    const CFrameWnd* frame = GetParentFrame();
    const auto found = std::find(children.begin(), children.end(), frame);
    return static_cast<int>(found - children.begin()); // the list's length when not found
}
