#pragma once

#include "core/font_table.h"

#include "platform/win_types.h"

#include <string_view>
#include <vector>

class CDrawContext;
class CFigure;
class CGroupFigure;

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

    // ---- Display and view updates: what the document asks after a change of the model. A
    // view that does not show a figure is left out of every one of them.

    /// The group the view shows (a page's root group or the group of a group window); none
    /// until a page is shown.
    virtual CFigure* GetShownFigureOfView() { return nullptr; }
    /// Repaints the drawing context's change rectangle at once and empties it.
    virtual void InvalidateChangeRect() {}
    /// Recomputes the area covered by the selection handles.
    virtual void ComputeHandleBounds() {}
    /// Drops the marks of the selection that the figure (every selected figure for none) no
    /// longer has.
    virtual void RevalidateSelection(CFigure* /*figure*/) {}
    /// A geometry row of the figure was deleted: marks of the kind drop that row's mark and
    /// move the higher rows' marks down by one.
    virtual void ShiftSelectionMarks(int /*row*/, CFigure* /*figure*/, int /*markKind*/) {}
    /// The drawing scale changed: the zoom is set again for it.
    virtual void ResetZoomAfterScaleChange() {}
    /// Lays the view out again from its client size, keeping its view position.
    virtual void RelayoutFromClientSize() {}
    /// Recomputes the scroll ranges from the page extent.
    virtual void UpdateScrollRanges() {}
    /// Recomputes where the printer sheets fall.
    virtual void RecomputePageBreaks() {}
    /// Rebuilds the view's copy of the selected figures (the smart-selection option).
    virtual void RefreshSmartSelection() {}
    /// The client area in pixels.
    virtual RECT GetClientArea() { return RECT{}; }
    /// Whether the view's window is visible (its frame's title is renewed).
    virtual BOOL IsViewVisible() { return FALSE; }
    /// Lets the view's frame renew its title, with the document's name when asked.
    virtual void UpdateFrameTitle(BOOL /*addDocumentName*/) {}
};
