#pragma once

#include "document/drawing.h"
#include "platform/framework/document.h"

#include <memory>

class CEditRecord;

/// The document of an open drawing, shared by every window that shows it. It owns the drawing
/// with its pages and figures.
///
/// FIXME: so far the drawing, the numbering of pages and the edit steps with undo and redo of
/// the figure edits; opening, saving, views, OLE serving and the document commands come with
/// the document's own code.
class CSchematDoc : public CDocument {
public:
    CSchematDoc();
    ~CSchematDoc() override;

    CDrawing& GetDrawing() { return m_drawing; }
    const CDrawing& GetDrawing() const { return m_drawing; }

    /// Gives every page its running number from 0 and its root group the page placement: no
    /// parent, origin and pin at (0, 0), the identity transform.
    virtual void RenumberPages();

    // ---- Edit steps and undo.

    /// Opens an edit step; a step still open is discarded with its records.
    void BeginEdit();
    /// Hands a record to the open step (none is kept without one).
    void RecordEdit(std::unique_ptr<CEditRecord> record);
    /// Closes the step and stores it; TRUE, and the document is modified, when it was stored.
    BOOL EndEdit();
    void CancelEdit();
    BOOL CanUndo() const { return m_drawing.GetUndoHistory().CanUndo(); }
    BOOL CanRedo() const { return m_drawing.GetUndoHistory().CanRedo(); }
    /// Runs the newest step's records back and keeps their inverses in their place for Redo.
    void Undo();
    void Redo();
    /// Applies one record to the model. FALSE, changing nothing, for a kind that is not run
    /// here, a value out of the kind's range or an index outside the figure's rows. The
    /// executor records nothing itself; the figure operations it calls record while a step
    /// records.
    BOOL RunEditRecord(CEditRecord& record, BOOL reselect);
    /// The record that takes the model back to its present state from what the record is
    /// about to change; none for kinds without an inverse.
    [[nodiscard]] std::unique_ptr<CEditRecord> MakeInverseRecord(const CEditRecord& record);

private:
    void RunStep(CEditStep& step);

    CDrawing m_drawing;
};
