#pragma once

#include "platform/win_types.h"

class CFigure;
struct WINDOWPLACEMENT;

/// What the document asks of a shape table window that shows one of its figures. The table
/// view implements it and registers with its document (CSchematDoc::AddTableView) for as long
/// as it exists.
class CTableViewLink {
public:
    virtual ~CTableViewLink() = default;

    /// Whether the figure is the one the table shows or contains it.
    virtual BOOL ShowsFigure(const CFigure* figure) const = 0;
    /// Brings the table in step with the figure after a change made anywhere.
    virtual void SyncWithFigure() = 0;
    /// Builds the whole table again from the figure.
    virtual void BuildSections() = 0;
    /// The figure has left the model: the table forgets it and closes its window.
    virtual void CloseFrame() = 0;
    /// Paints the whole table again (the drawing's units or scale changed).
    virtual void RepaintTable() = 0;

    // What a workspace file keeps of the table's window.

    /// The figure whose cells the table shows; none once it has left the model.
    virtual CFigure* GetTableFigure() const = 0;
    /// The placement of the table's frame; FALSE when it has none.
    virtual BOOL GetFramePlacement(WINDOWPLACEMENT& /*placement*/) const { return FALSE; }
    /// The frame's place among the main window's child windows (0 on top).
    virtual int GetFrameZOrder() const { return 0; }
};
