// Editing the selected entry through the formula edit box: loading its text, and committing a
// typed value, formula, number or text as one undoable change of the figure.

#include "core/cell.h"
#include "core/formula_names.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "platform/controls/edit.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/gdi/rect_functions.h"
#include "table/grid_view.h"
#include "view/draw_context.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr UINT IDS_ERROR_CAPTION = 33005;
constexpr UINT IDS_FORMULA_NOT_VALID = 33113;
constexpr UINT IDS_VALUE_NOT_VALID = 33114;
constexpr double kPointsFactor = 3.52777777777778;

// Whether the number at the position is a length or an angle, and so takes a unit.
bool TakesUnits(DWORD kind, int row, int column)
{
    // Rows and columns count from 0 within a section. The answer decides whether CommitCellEntry
    // multiplies by a unit factor; where it is false, a typed unit is accepted but the number is
    // stored unscaled.
    switch (kind) {
    case SectionKind::Transform: return column == 1 || (column == 3 && (row == 2 || row == 3));
    case SectionKind::Controls: return column >= 1 && column <= 4;
    // Row 0 is excluded, and so is column 5, which lies between the unit columns 1 to 4 and column
    // 6.
    case SectionKind::Geometry: return row >= 1 && ((column >= 1 && column <= 4) || column == 6);
    case SectionKind::Connect:
    case SectionKind::Variables:
    case SectionKind::Endpoints: return column != 0;
    case SectionKind::Character: return column == 2;
    case SectionKind::Paragraph: return column >= 1 && column <= 3;
    case SectionKind::TextBlock: return row >= 1 && (column == 1 || column == 3);
    case SectionKind::TextTransform: return column == 1 || column == 3;
    default: return false;
    }
}

// The angles: degrees when a value is typed without a unit.
bool IsAnglePosition(DWORD kind, int row, int column)
{
    // The Geometry test has no row check, so row 0 matches too. That has no effect on the number,
    // since TakesUnits rejects row 0 and no factor is applied.
    return (kind == SectionKind::Transform && column == 1 && row == 2) ||
           (kind == SectionKind::TextTransform && column == 3 && row == 0) ||
           (kind == SectionKind::Geometry && column == 6);
}

// A character run's size, kept in points whatever unit it is typed in.
bool IsSizePosition(DWORD kind, int column)
{
    return kind == SectionKind::Character && column == 2;
}

// Units are numbered from 1 here because 0 means no unit: unit 3 reads UnitTable[2]. Callers must
// rule out 0 and -1 first, as either would wrap to a huge index.
double UnitFactor(int unit)
{
    return UnitTable[static_cast<std::size_t>(unit - 1)].factor;
}

} // namespace

// ---- The edit box

void CGridView::SetEditText(const std::string& text)
{
    if (m_pFormulaEdit)
        m_pFormulaEdit->SetEditText(text);
}

// Replaces whatever is in the box with the selected cell's text, so callers that must keep
// unfinished typing check m_bEditPending first. Without a section or a selection, box and flag
// stay as they are.
void CGridView::LoadCellIntoEditBox()
{
    const CShapeSheetSection* current = GetCurrentSection();
    if (!current)
        return;
    int column = 0;
    int row = 0;
    current->GetSelection(column, row);
    if (column < 0 || row < 0)
        return;
    SetEditText(GetCellText(m_nCurrentSection, row, column));
    // Cleared after the text is set, so that a change notification raised by setting it can't
    // leave the edit marked as pending.
    m_bEditPending = FALSE;
}

void CGridView::ClearEditBox()
{
    SetEditText({});
    m_bEditPending = FALSE;
}

void CGridView::InsertIntoEditBox(const std::string& text)
{
    if (!m_pFormulaEdit)
        return;
    m_pFormulaEdit->ReplaceSel(text); // the caret follows the inserted text
    m_pFormulaEdit->SetFocus();
}

// The flag set here is what keeps OnViewValues and OnViewFormulas from reloading the box over
// typed text.
void CGridView::OnEditChange()
{
    m_bEditPending = TRUE;
}

void CGridView::OnCancelChanges()
{
    LoadCellIntoEditBox();
}

// Typing on the table starts an edit: the box takes the focus, its old text is selected, and the
// character is handed on, so the first key replaces the text and later ones go straight to the
// box.
void CGridView::OnChar(UINT ch, UINT repeat, UINT flags)
{
    const CShapeSheetSection* current = GetCurrentSection();
    if (!current || !current->GetSelectedEntry() || !m_pFormulaEdit)
        return;
    // Must be read before SetFocus, after which the box would seem to have had the focus already
    // and its old text would not be selected.
    const bool hadFocus = CWnd::GetFocus() == m_pFormulaEdit;
    m_pFormulaEdit->SetFocus();
    if (!hadFocus)
        m_pFormulaEdit->SetSel(0, -1);
    // Packs the parameters back into the message's form, with the repeat count in the low word and
    // the flags in the high word: repeat 1 and flags 0x1E give 0x001E0001.
    m_pFormulaEdit->SendMessage(WM_CHAR, ch, MAKELONG(static_cast<WORD>(repeat), static_cast<WORD>(flags)));
}

void CGridView::OnAcceptChanges()
{
    m_bEditPending = FALSE;
    CShapeSheetSection* current = GetCurrentSection();
    if (!current)
        return;
    int column = 0;
    int row = 0;
    current->GetSelection(column, row);
    if (column < 0 || row < 0)
        return;
    const std::string text = m_pFormulaEdit ? m_pFormulaEdit->GetWindowText() : std::string();
    // An empty box is not an error: the cell keeps its content and no message appears.
    if (text.empty())
        return;
    // Used only if the commit fails, to choose between the formula message and the value message.
    const bool cellEntry = current->IsCellEntry(row, column) != FALSE;
    if (!CommitCellText(text)) {
        ::MessageBox(LoadString(cellEntry ? IDS_FORMULA_NOT_VALID : IDS_VALUE_NOT_VALID),
                     LoadString(IDS_ERROR_CAPTION), MB_ICONERROR);
        // Back to the box with the rejected text still in it, ready to be corrected.
        if (m_pFormulaEdit)
            m_pFormulaEdit->SetFocus();
        return;
    }
    // The table takes the keyboard back, so the left and right arrows walk the cells again instead
    // of moving the caret.
    SetFocus();
    // The committed cell is painted again with its selection frame (and the frame's margin).
    if (const CShapeSheetSection* shown = GetCurrentSection()) {
        RECT cell = shown->GetCellRect(row, column);
        InflateRect(&cell, 4, 4);
        InvalidateRect(&cell, TRUE);
    }
}

// ---- Commits

BOOL CGridView::CommitCellText(const std::string& typed)
{
    // Resolves the selected entry and hands the text to the commit that fits its type. FALSE makes
    // OnAcceptChanges show an error, so it covers missing objects as well as bad input.
    CShapeSheetSection* section = GetCurrentSection();
    if (!section || !m_pFigure || !m_pDoc)
        return FALSE;
    std::string text = typed;
    // Only the exact upper-case words are mapped. Without this, CommitNumberEntry would reject
    // them, as strtol finds no digits. It happens before the type is known, so a text entry also
    // stores 1 or 0.
    if (text == "TRUE")
        text = "1";
    else if (text == "FALSE")
        text = "0";
    int column = 0;
    int row = 0;
    section->GetSelection(column, row);
    ShapeSheetCell* entry = section->GetEntry(row, column);
    if (!entry)
        return FALSE;

    // Done before the commit, while the figure still has its old shape, so that the area it may
    // leave is repainted too.
    m_pDoc->UpdateSelectionFrames();
    m_pFigure->Invalidate();

    BOOL done = FALSE;
    switch (entry->GetType()) {
    case ShapeSheetCell::Cell: done = CommitCellEntry(*section, *entry, row, column, text); break;
    case ShapeSheetCell::Integer:
    case ShapeSheetCell::Boolean: done = CommitNumberEntry(*entry, text); break;
    case ShapeSheetCell::Text: done = CommitTextEntry(*entry, row, text); break;
    default: break;
    }
    if (done) {
        // The rectangle is read after the commit, once the change on the context has been closed.
        // Without a context an empty one is passed.
        CDrawContext* context = m_pFigure->GetContext();
        m_pDoc->UpdateViewsOfFigure(m_pFigure, context ? context->GetChangeRect() : CDRect());
    }
    return done;
}

// Works out the value, then builds two payloads: the cell's present state, kept for undo, and the
// new state, which is run at once. Nothing is changed until RunEditRecord, so the early returns
// leave the cell untouched.
BOOL CGridView::CommitCellEntry(CShapeSheetSection& section, ShapeSheetCell& entry, int row,
                                int column, const std::string& text)
{
    CCell* cell = entry.cell;
    if (!cell)
        return FALSE;
    const DWORD kind = section.GetKind();

    // A number, optionally followed by a unit; any other text is a formula.
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod stops at the first character it can't use. "25" ends at the terminator and gives unit
    // 0. "Width*0.5" yields no number, so the whole text goes to FindUnitSuffix, and -1 marks it
    // as a formula.
    double number = std::strtod(begin, &end);
    int unit = *end == '\0' ? 0 : FindUnitSuffix(end);
    const bool formula = unit == -1;
    if (formula) {
        number = 0.0;
    } else {
        // Infinities would reach the figure's geometry as they are: only finite numbers count.
        if (!std::isfinite(number))
            return FALSE;
        const bool takesUnits = TakesUnits(kind, row, column);
        // With values shown, a bare number is taken in the unit the user sees: degrees for angles,
        // the drawing's unit for the rest. With formulas shown it is stored as typed. A size
        // without a unit stays unscaled in both views.
        if (!m_bShowFormulas && unit == 0) {
            if (IsAnglePosition(kind, row, column))
                unit = kUnitDegrees + 1;
            else if (!IsSizePosition(kind, column)) {
                const int display = m_pDoc->GetDrawing().GetUnits();
                // The drawing's unit counts from 0, so 1 is added: unit 2 becomes 3, and
                // UnitFactor reads entry 2 again. An invalid one gives 0, meaning no scaling.
                unit = IsValidUnit(display) ? display + 1 : 0;
            }
        }
        if (takesUnits && unit != 0)
            number *= UnitFactor(unit);
        // A size has already been multiplied by its unit's factor above, and this division brings
        // it to points. A unit whose factor equals kPointsFactor would therefore leave 12 at about
        // 12.
        if (IsSizePosition(kind, column) && unit != 0)
            number /= kPointsFactor;
        // Checked again because scaling can overflow: 1e308 is finite, but ten times that is not.
        if (!std::isfinite(number))
            return FALSE;
    }

    // The cell as it is, for undo. A generated ellipse formula in a geometry row's C or D
    // keeps only its marker.
    std::unique_ptr<CellEditPayload> before = MakeCellEditPayload(*cell);
    if (kind == SectionKind::Geometry && (column == 5 || column == 6) &&
        (before->kind & CellKind::EllipseFormula))
        before->kind = CellKind::EllipseFormula;
    const std::string& reference = entry.GetRefName();
    // The flag tells the two references apart, 1 for Height* and 0 for Width*. It is set on the
    // old state and copied to the new one below, so undo and redo agree on it.
    if (reference == "Width*" || reference == "Height*")
        before->relativeToHeight = reference == "Height*" ? 1 : 0;

    auto after = std::make_unique<CellEditPayload>();
    after->cell = cell;
    after->formula = text;
    after->value = number;
    after->kind = formula ? CellKind::Formula : CellKind::PlainValue;
    // A string cell keeps a typed number as the text typed; number cells ignore the text.
    if (!formula)
        after->text = text;
    after->relativeToHeight = before->relativeToHeight;
    // This record only applies the new state and ends with the function. The one kept by the
    // document is built from the old state.
    CEditRecord record(EditKind::CellEdit, m_pFigure, std::move(after));

    CDrawContext* context = m_pFigure->GetContext();
    // The begin and end calls bracket the run so that the context can report the changed area,
    // which CommitCellText reads afterwards. EndChange is called even if the run fails.
    if (context)
        context->BeginChange();
    m_pDoc->BeginEdit();
    const BOOL ran = m_pDoc->RunEditRecord(record, TRUE);
    if (context)
        context->EndChange();
    // A failed run records nothing, yet EndEdit still follows to match BeginEdit.
    if (ran)
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::CellEdit, m_pFigure, std::move(before)));
    m_pDoc->EndEdit();
    return ran;
}

// Uses a single record for both directions: it runs with the new value, then is given the old one
// and stored for undo.
BOOL CGridView::CommitNumberEntry(ShapeSheetCell& entry, const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno only on failure, so a leftover ERANGE would make a good number look out of
    // range.
    errno = 0;
    const long number = std::strtol(begin, &end, 10);
    // The whole text must be one decimal integer: "12" passes, "12a" and "" do not. 3000000000
    // fails either way, by ERANGE where long has 32 bits and by the INT_MAX test where it has 64.
    if (end == begin || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return FALSE;
    const int value = static_cast<int>(number);

    auto record = std::make_unique<CEditRecord>(entry.editKind, m_pFigure, value);
    CDrawContext* context = m_pFigure->GetContext();
    if (context)
        context->BeginChange();
    const BOOL ran = m_pDoc->RunEditRecord(*record, TRUE);
    if (context)
        context->EndChange();
    if (!ran)
        return FALSE;
    // The order matters. If the entry held 3 and 7 was typed, the record takes 3 and then the
    // entry becomes 7; swapped, undo would restore 7.
    record->SetValue(entry.value);
    entry.value = value;
    m_pDoc->BeginEdit();
    m_pDoc->RecordEdit(std::move(record));
    m_pDoc->EndEdit();
    return TRUE;
}

// The same exchange as in CommitNumberEntry, with the text in a payload that also carries the row.
// There is no format check, so only a failed run refuses the text.
BOOL CGridView::CommitTextEntry(ShapeSheetCell& entry, int row, const std::string& text)
{
    auto record = std::make_unique<CEditRecord>(entry.editKind, m_pFigure,
                                                std::make_unique<ControlValuePayload>(row, 0, text));
    if (!m_pDoc->RunEditRecord(*record, TRUE))
        return FALSE;
    // The old text goes into the record before the entry is overwritten, or undo would have
    // nothing to return to.
    record->GetPayloadAs<ControlValuePayload>()->text = entry.text;
    entry.text = text;
    m_pDoc->BeginEdit();
    m_pDoc->RecordEdit(std::move(record));
    m_pDoc->EndEdit();
    return TRUE;
}
