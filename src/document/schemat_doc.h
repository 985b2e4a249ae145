#pragma once

#include "document/drawing.h"
#include "document/print_setup.h"
#include "platform/framework/document.h"

#include <memory>
#include <vector>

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

    // ---- What the views show.

    /// Lets every drawing view recompute its scroll ranges from the page extent.
    /// FIXME: nothing to do until the drawing views (CSchematView) exist.
    virtual void UpdateScrollRanges() {}
    /// Lets every drawing view re-check the marks of its selection against the figures.
    /// FIXME: nothing to do until the drawing views (CSchematView) exist.
    virtual void RevalidateSelections() {}

    // ---- Print page setup, measured against the application's printer record.

    /// The print orientation: 1 portrait, 2 landscape.
    BYTE GetOrientation() const { return m_pageSetup.nOrientation; }
    void SetPrintOrientation(BYTE orientation) { m_pageSetup.nOrientation = orientation; }
    short GetPrintScale() const { return m_pageSetup.nPrintScale; }
    void SetPrintScale(short scale) { m_pageSetup.nPrintScale = scale; }
    BYTE GetPrintOrder() const { return m_pageSetup.nPrintOrder; }
    void SetPrintOrder(BYTE order) { m_pageSetup.nPrintOrder = order; }
    BYTE GetPrintPlacement() const { return m_pageSetup.nPrintPlacement; }
    void SetPrintPlacement(BYTE placement) { m_pageSetup.nPrintPlacement = placement; }
    /// Recomputes the fit-to-sheets scale of every page.
    void UpdateAllFitScales();
    /// The printer's margins, sheet size, offsets and overlap in document units, scaled by the
    /// application's print scale against the document's. With apply the sheet is turned to
    /// the document's orientation and every value divided by the zoom. Null outputs are
    /// skipped; without a printer every value is 0.
    void GetPrinterPageMetrics(RECT* margins, SIZE* sheet, POINT* offsets, int* overlap, BOOL apply,
                               double zoom) const;
    /// The sheets across and down of the fit-to-sheets mode.
    void GetPrintSheets(int& across, int& down) const;
    /// The orientation that needs fewer sheets for the page: the drawing's own in the
    /// fit-to-sheets mode, 1 without a printer.
    int ChoosePrintOrientation() const;
    /// Appends the sheets of the page (1-based number) at the zoom to the print tiles; sheets
    /// step by the printable size and overlap by the margins, and no sheet starts on the far
    /// edge of the area.
    void LayoutPrintPages(int pageNumber, double zoom);
    std::vector<PrintTile>& GetPrintTiles() { return m_printTiles; }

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
    PageSetup m_pageSetup;
    std::vector<PrintTile> m_printTiles;
};
