// The document's own windows: another drawing window on a page, the group editing window, and
// closing the windows of the document.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/framework/app.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/string_table.h"
#include "view/area_draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Opens, numbers and closes the frames that show this document. Frames are reached through the
// document's views and told apart by runtime class name. Both opening methods number the frames
// already there before they create a new one, give it the next number, and answer null if no
// drawing view comes of it. They differ in the context: a page window keeps the one its view has,
// while a group window gets a new one cut to the group's box. Closing works from a list gathered
// beforehand.
constexpr UINT IDR_EDITGROUP = 237;
constexpr std::string_view kDrawingFrameClass = "CChildFrame";
constexpr std::string_view kEditFrameClass = "CEditFrame";
constexpr std::string_view kGridFrameClass = "CGridFrame";

// A null frame gives an empty name, which equals none of the three class names above.
std::string_view FrameClassOf(const CFrameWnd* frame)
{
    return frame ? std::string_view(frame->GetRuntimeClassName()) : std::string_view();
}

/// The distinct frames of the document's views, in view order; with `visibleOnly` only those
/// of visible views.
std::vector<CFrameWnd*> CollectFrames(const CDocument& document, bool visibleOnly)
{
    // Several views can share one frame, hence the search before each insertion; the first view
    // decides the frame's place.
    std::vector<CFrameWnd*> frames;
    for (CView* view : document.GetViews()) {
        if (visibleOnly && !view->IsWindowVisible())
            continue;
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    return frames;
}

/// Numbers the frames 1, 2, 3 in order and answers the number the next one takes; a frame
/// alone among its kind keeps no number.
int NumberFrames(const std::vector<CFrameWnd*>& frames)
{
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i]->m_nWindow = static_cast<int>(i + 1);
    // With two frames the answer is 3, with none it is 1.
    return static_cast<int>(frames.size()) + 1;
}

/// The application's document template whose document name (the string's second field) is
/// that of the resource's string; none when no template has it.
CDocTemplate* FindTemplateByDocName(UINT resourceId)
{
    // The first template with an equal name wins. The application keeps ownership, so the caller
    // must not delete the result.
    std::string wanted;
    if (!AfxExtractSubString(wanted, LoadString(resourceId), CDocTemplate::docName))
        return nullptr;
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    for (const auto& docTemplate : app->GetDocTemplates()) {
        std::string name;
        if (docTemplate->GetDocString(name, CDocTemplate::docName) && name == wanted)
            return docTemplate.get();
    }
    return nullptr;
}

/// The drawing view of a new frame; the frame is closed again when it has none.
CSchematView* TakeDrawingView(CFrameWnd* frame)
{
    // After a null answer the frame has been destroyed, so callers must return without touching
    // it.
    auto* view = dynamic_cast<CSchematView*>(frame->GetActiveView());
    if (!view)
        frame->DestroyWindow();
    return view;
}

} // namespace

CDocTemplate* CSchematDoc::FindDocTemplate(UINT resourceId)
{
    return FindTemplateByDocName(resourceId);
}

// Shows the given figure, or the page's root when figure is null.
CSchematView* CSchematDoc::OpenPageWindow(CGroupFigure* figure, int pageIndex)
{
    CDocTemplate* docTemplate = GetDocTemplate();
    CPage* page = m_drawing.GetPage(pageIndex);
    if (!docTemplate || !page)
        return nullptr;

    std::vector<CFrameWnd*> drawingFrames;
    for (CFrameWnd* frame : CollectFrames(*this, true)) {
        if (FrameClassOf(frame) == kDrawingFrameClass)
            drawingFrames.push_back(frame);
    }
    // Done before the new frame exists, so that it is not counted itself: two open windows become
    // 1 and 2 and the new one gets 3. A first window gets 1 here, which UpdateFrameCounts sets
    // back to 0 through NumberDrawingWindows when it is the only visible one.
    const int number = NumberFrames(drawingFrames);

    CFrameWnd* frame = docTemplate->CreateNewFrame(this, nullptr);
    if (!frame)
        return nullptr;
    frame->m_nWindow = number;
    CSchematView* view = TakeDrawingView(frame);
    if (!view)
        return nullptr;
    docTemplate->InitialUpdateFrame(frame, this, TRUE);
    view->GetContext()->SetPage(page);
    view->SetShownFigure(figure ? figure : page->GetRoot());
    view->GoToPage(pageIndex);
    frame->SetActiveView(view);

    // Runs from the last tab down, so that a removal does not shift the indexes still to come. The
    // tabs are then added again in page order, and only after that can one be selected.
    for (int i = m_drawing.GetPageCount() - 1; i >= 0; --i)
        view->RemovePageTab(i);
    for (int i = 0; i < m_drawing.GetPageCount(); ++i)
        view->AddPageTab(GetPageName(i), i);
    view->SelectPageTab(pageIndex);

    SetTitle(GetTitle());
    UpdateFrameCounts();
    return view;
}

// An open window on the same group is not reused; another one is added. If record is given it must
// hold at least seven values, of which index 3 is not read.
CSchematView* CSchematDoc::OpenEditGroupWindow(CGroupFigure* group, int value, const int* record,
                                               CPage* page)
{
    if (!group)
        return nullptr;
    std::vector<CFrameWnd*> groupFrames;
    for (CView* shown : GetViews()) {
        auto* drawingView = dynamic_cast<CSchematView*>(shown);
        if (!drawingView || !drawingView->IsWindowVisible() ||
            drawingView->GetShownFigure() != group)
            continue;
        CFrameWnd* frame = drawingView->GetParentFrame();
        if (FrameClassOf(frame) == kEditFrameClass &&
            std::find(groupFrames.begin(), groupFrames.end(), frame) == groupFrames.end())
            groupFrames.push_back(frame);
    }
    // The first window on a group has number 0. If one is already open it becomes 1 and the new
    // one gets 2.
    const int number = groupFrames.empty() ? 0 : NumberFrames(groupFrames);

    CDocTemplate* docTemplate = FindTemplateByDocName(IDR_EDITGROUP);
    if (!docTemplate)
        return nullptr;
    CFrameWnd* frame = docTemplate->CreateNewFrame(this, nullptr);
    if (!frame)
        return nullptr;
    frame->m_nWindow = number;
    CSchematView* view = TakeDrawingView(frame);
    if (!view)
        return nullptr;
    frame->SetActiveView(view);

    // The group's box on the page.
    const double width = group->Width.GetValue();
    const double height = group->Height.GetValue();
    // All four corners are mapped, because under a rotation any of them can become the outermost.
    // The box starts as a point at the first corner and grows to take in the others.
    const CDPoint corners[] = {
        group->LocalToPage(CDPoint(0.0, 0.0)), group->LocalToPage(CDPoint(0.0, height)),
        group->LocalToPage(CDPoint(width, height)), group->LocalToPage(CDPoint(width, 0.0))};
    CDRect box(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (const CDPoint& corner : corners) {
        box.left = std::min(box.left, corner.x);
        box.top = std::min(box.top, corner.y);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::max(box.bottom, corner.y);
    }

    auto context = std::make_unique<CAreaDrawContext>();
    context->Init();
    context->SetDrawing(&m_drawing);
    context->SetAreaOrigin(CDPoint(box.left, box.top));
    // Zero, negative and NaN scales become 1, which keeps the divisions below valid. With a scale
    // of 0.5, a box 200 wide gives a page width of 400.
    double scale = context->GetDrawingScale();
    if (!(scale > 0.0))
        scale = 1.0;
    context->SetPageWidth((box.right - box.left) / scale);
    context->SetPageHeight((box.bottom - box.top) / scale);
    // The view takes ownership and the local pointer is empty from here on, so later steps go
    // through view->GetContext().
    view->ReplaceContext(std::move(context));
    // Index 3 stands for guides, which stay off in a group window; the copy loop below leaves it
    // out for the same reason.
    view->m_EditGroupRecord[3] = 0;

    docTemplate->InitialUpdateFrame(frame, this, TRUE);
    // A tenth is added on each side: a box from 0 to 100 is zoomed as -10 to 110.
    const double growX = (box.right - box.left) * 0.1;
    const double growY = (box.bottom - box.top) * 0.1;
    const CDRect zoomBox(box.left - growX, box.top - growY, box.right + growX, box.bottom + growY);
    view->SetShownFigure(group);
    frame->OnUpdateFrameTitle(TRUE);
    view->ZoomAtPoint(zoomBox, TRUE);
    view->Invalidate(FALSE);
    view->GetContext()->SetPage(page);

    view->m_nEditGroupValue = value;
    view->m_bSnap = value != 0 ? TRUE : FALSE;
    // Without a record the seven options keep the values the new view already has.
    if (record) {
        for (int i : {0, 1, 2, 4, 5, 6})
            view->m_EditGroupRecord[static_cast<std::size_t>(i)] = record[i];
        // The seven snap options in view order; a group window does not snap to guides.
        const auto on = [record](int i) { return record[i] != 0 ? TRUE : FALSE; };
        view->m_bSnapToRuler = on(0);
        view->m_bSnapToGrid = on(1);
        view->m_bSnapToGeometry = on(2);
        view->m_bSnapToGuides = FALSE;
        view->m_bSnapToHandles = on(4);
        view->m_bSnapToVertices = on(5);
        view->m_bSnapToConnectionPoints = on(6);
    }
    return view;
}

// Hidden frames are closed too, since the visible-only filter is off.
void CSchematDoc::CloseGridAndEditFrames()
{
    // Closing a frame takes its view out of the list: collect first.
    std::vector<CFrameWnd*> frames;
    for (CFrameWnd* frame : CollectFrames(*this, false)) {
        const std::string_view name = FrameClassOf(frame);
        if (name == kGridFrameClass || name == kEditFrameClass)
            frames.push_back(frame);
    }
    for (CFrameWnd* frame : frames)
        frame->SendMessage(WM_CLOSE);
}

// The list is built once, before the first close, so the loop does not depend on the views' list
// as it shrinks.
void CSchematDoc::CloseAllFrames()
{
    for (CFrameWnd* frame : CollectFrames(*this, false))
        frame->SendMessage(WM_CLOSE);
}

// A single visible drawing window gets 0, two get 1 and 2. Hidden frames are not counted and keep
// the number they had.
void CSchematDoc::NumberDrawingWindows()
{
    std::vector<CFrameWnd*> drawingFrames;
    for (CFrameWnd* frame : CollectFrames(*this, true)) {
        if (FrameClassOf(frame) == kDrawingFrameClass)
            drawingFrames.push_back(frame);
    }
    if (drawingFrames.size() == 1)
        drawingFrames.front()->m_nWindow = 0;
    else
        NumberFrames(drawingFrames);
}
