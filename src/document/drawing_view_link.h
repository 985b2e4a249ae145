#pragma once

#include "core/font_table.h"
#include "platform/win_types.h"

#include "platform/win_types.h"

#include <span>
#include <string_view>
#include <vector>

class CDrawContext;
class CFigure;
class CGroupFigure;
struct CharFormatChange;
struct ParaFormatChange;
struct TextRangeChange;
struct CSavedViewState;
struct WINDOWPLACEMENT;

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

    // ---- What edit records and their undo ask of the view. A text record names the view
    // whose in-place editor made it as the CDrawingViewLink* of that view, carried as void*.

    /// The page root or group the view shows; none before it shows one.
    virtual CGroupFigure* GetShownFigure() const = 0;
    /// The index of the page the view shows in the drawing's page list.
    virtual int GetCurrentPageIndex() const = 0;
    /// Whether the figure has an entry in the view's selection.
    virtual BOOL IsFigureSelected(const CFigure* figure) const = 0;
    /// Adds the figure to the selection (it is a member of the shown figure).
    virtual void SelectFigure(CFigure* figure) = 0;
    /// Adds many figures to the selection, leaving it as SelectFigure does for each in turn.
    virtual void SelectFigures(std::span<CFigure* const> figures)
    {
        for (CFigure* figure : figures)
            SelectFigure(figure);
    }
    /// Drops the figure's entry from the selection; nothing when it has none.
    virtual void DeselectFigure(CFigure* figure) = 0;
    /// Drops the entries of many figures, as DeselectFigure does for each in turn.
    virtual void DeselectFigures(std::span<CFigure* const> figures)
    {
        for (CFigure* figure : figures)
            DeselectFigure(figure);
    }
    /// Marks a point of a selected figure; the three ints are one mark as the view keeps it.
    virtual void MarkFigurePoint(CFigure* figure, int kind, int section, int row) = 0;
    /// Empties the copy of the selection that the view keeps while a drag runs.
    virtual void ClearSelectionCopy() = 0;
    /// Removes the page tab at the index; renames the tab at the index. A frame without page
    /// tabs does nothing.
    virtual void RemovePageTab(int index) = 0;
    virtual void RenamePageTab(int index, std::string_view name) = 0;
    /// Asks the frame that holds the view to close (WM_CLOSE): the figure it shows has left the
    /// model.
    virtual void CloseFrame() = 0;
    /// The in-place text editor: while frozen it neither repaints nor shows its selection.
    virtual void SuspendTextEditor() = 0;
    /// Brings the in-place editor up to date with the figure's text and selects start to end
    /// (with applyFormats and end < 0 the caret at -end; with applyFormats the character runs
    /// in the range are applied to it again); with the editor closed, activates the view's
    /// window and, when it still shows the page at pageIndex, opens the editor on the figure.
    virtual void RestoreTextSelection(CFigure* figure, int start, int end, BOOL applyFormats,
                                      int pageIndex) = 0;
    /// An open in-place editor repeats a change that undo or redo made to its figure's text.
    virtual void MirrorCharFormat(const CharFormatChange& change) = 0;
    virtual void MirrorParagraphFormat(int kind, const ParaFormatChange& change) = 0;
    virtual void MirrorTextBlockFormat(int kind, double value) = 0;
    virtual void ReplayTextReplace(const TextRangeChange& change) = 0;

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
    // ---- in-place text editing
    /// An open in-place editor with changes writes them into its text block as a step of
    /// their own (before a command's step or an undo).
    virtual void CommitOpenTextEdit() {}
    // ---- workspace records
    /// The placement of the view's frame; FALSE when it cannot be read.
    virtual BOOL GetFramePlacement(WINDOWPLACEMENT& /*placement*/) const { return FALSE; }
    /// Gives the view's frame the placement.
    virtual void SetFramePlacement(const WINDOWPLACEMENT& /*placement*/) {}
    /// The frame's position among the main window's child windows in their stacking order;
    /// the number of child windows when it is not among them.
    virtual int GetFrameZOrder() const { return 0; }
};
