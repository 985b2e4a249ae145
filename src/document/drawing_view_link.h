#pragma once

#include "core/font_table.h"

#include <string_view>
#include <vector>

class CDrawContext;
class CGroupFigure;
struct CSavedViewState;

/// What the document asks of a drawing window that shows it: of the drawing view and, through
/// it, of the frame that holds the view. The drawing view implements it and registers with its
/// document (CSchematDoc::AddDrawingView) for as long as it exists.
class CDrawingViewLink {
public:
    virtual ~CDrawingViewLink() = default;

    /// The view's drawing context.
    virtual CDrawContext* GetDrawContext() = 0;
    /// Binds the view's drawing context to the document's drawing and takes over the view
    /// state saved with the document, when there is one.
    virtual void BindToDrawing() = 0;
    /// Makes the page at the index the view's page, with its zoom and scale.
    virtual void SetActivePage(int index) = 0;
    /// Saves the current page's view state, clears the selection and shows the page, laying it
    /// out on its first visit (CSchematDoc::BindPageToContext).
    virtual void GoToPage(int index) = 0;
    /// Makes the page root or group the figure the view shows.
    virtual void SetShownFigure(CGroupFigure* figure) = 0;
    /// The page root or group the view shows; none while it shows nothing.
    virtual CGroupFigure* GetShownFigure() const { return nullptr; }
    /// Writes the view's grid, snap and glue settings into the state that the document's file
    /// keeps; a view without them leaves the defaults.
    virtual void SaveViewState(CSavedViewState& /*state*/) const {}

    /// Drops selection entries: -1 all, a layer index those of the layer, -2 the guides, -3
    /// the marks of connection points.
    virtual void DeselectByLayer(int what) = 0;
    /// The view's tool code (0 the pointer, 13 the connection-point tool).
    virtual int GetTool() const = 0;
    virtual void SetTool(int tool) = 0;
    /// Repaints the whole view.
    virtual void Redraw() = 0;

    /// The run-time class name of the frame that holds the view ("CChildFrame" for a drawing
    /// window).
    virtual std::string_view GetFrameClassName() const = 0;
    /// The page tabs of the view's frame: adds a tab with the name at the index.
    virtual void AddPageTab(std::string_view name, int index) = 0;
    virtual void SelectPageTab(int index) = 0;
    /// The fonts of the font-name combo box of the view's frame, in combo order: each entry's
    /// name and the charset of its item data. Empty without a combo box.
    virtual std::vector<FontDescription> GetFontComboEntries() = 0;
};
