/*
 * Lets a caller drive a document by method name: GetAutomationDispatchId turns the name into a
 * number, and InvokeAutomation checks the number and the argument count before running the method.
 * The two methods that act reach the window through the frame of the document's first view. One
 * shows that window, the other draws a box into the group its active view shows.
 */
#include "document/automation.h"

#include "document/drawing_view_link.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/view.h"
#include "view/draw_context.h"

#include <cctype>
#include <cmath>
#include <memory>

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, which a plain char above 127 may have.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

CFrameWnd* FirstViewFrame(const CSchematDoc& document)
{
    const std::vector<CView*>& views = document.GetViews();
    return views.empty() ? nullptr : views.front()->GetParentFrame();
}

} // namespace

int GetAutomationDispatchId(std::string_view name)
{
    for (std::size_t i = 0; i < kAutomationMethods.size(); ++i) {
        // The number is the table position plus 1, so reordering kAutomationMethods would detach
        // the names from the cases in InvokeAutomation.
        if (EqualNoCase(kAutomationMethods[i].name, name))
            return static_cast<int>(i) + 1;
    }
    return -1;
}

std::optional<LONG> InvokeAutomation(CSchematDoc& document, int dispatchId,
                                     std::span<const double> arguments)
{
    if (dispatchId < 1 || dispatchId > static_cast<int>(kAutomationMethods.size()))
        return std::nullopt;
    const AutomationMethod& method = kAutomationMethods[static_cast<std::size_t>(dispatchId - 1)];
    // Must precede the switch, since case 2 reads two arguments without checking the span.
    if (static_cast<int>(arguments.size()) != method.argumentCount)
        return std::nullopt;
    switch (dispatchId) {
    case 1: AutomationShowWindow(document); return 0;
    case 2: return AutomationCreateBox(document, arguments[0], arguments[1]);
    default: return 0; // the other methods answer 0 and change nothing
    }
}

void AutomationShowWindow(CSchematDoc& document)
{
    CFrameWnd* frame = FirstViewFrame(document);
    if (!frame)
        return;
    frame->ShowWindow(SW_SHOW);
    if (CFrameWnd* above = frame->GetParentFrame())
        above->ShowWindow(SW_SHOW);
}

// A width of 3 and a height of 2 add lines to (0, 2), (3, 2), (3, 0) and (0, 0). Zero and negative
// sizes are accepted.
LONG AutomationCreateBox(CSchematDoc& document, double width, double height)
{
    CFrameWnd* frame = FirstViewFrame(document);
    auto* view = dynamic_cast<CDrawingViewLink*>(frame ? frame->GetActiveView() : nullptr);
    CGroupFigure* group = view ? view->GetShownFigure() : nullptr;
    CDrawContext* context = view ? view->GetDrawContext() : nullptr;
    // Every refusal comes before BeginChange, so a failed call inserts nothing and leaves no
    // change open.
    if (!group || !context || !std::isfinite(width) || !std::isfinite(height))
        return -1;

    context->BeginChange();
    auto made = std::make_unique<CGeometryFigure>(group, CDPoint(0.0, 0.0));
    // The reference is taken while made still owns the figure; after the move below, made can no
    // longer reach it.
    CGeometryFigure& box = *made;
    box.SetLayer(document.GetDrawing().GetCurrentLayer());
    document.InsertFigure(std::move(made), *group, -1);
    // The outline runs from the page point (0, 0) round the box and back.
    for (const CDPoint corner :
         {CDPoint(0.0, height), CDPoint(width, height), CDPoint(width, 0.0), CDPoint(0.0, 0.0)})
        box.AddDrawnRow(corner, RowKind::LineTo, CDPoint());
    box.FitToContents();
    box.ResetHandleRecords();
    box.RecalcGeometry();
    box.UpdateBounds();
    box.Invalidate();
    context->EndChange();
    return box.GetId();
}
