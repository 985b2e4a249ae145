// The shape-table sections that every figure builds, and the removal of section rows with
// undo: the Delete operations hand a removed row to an edit record, whose runner puts it back.

#include "document/edit_record.h"
#include "figure/figure.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {

// What DeleteSelectedRows is asked to remove.
constexpr int kMarkedConnectionPoints = 8;
constexpr int kMarkedControls = 9;
// A mark is three ints; the third is the row index.
constexpr std::size_t kMarkSize = 3;
// Marks the comment entry in BuildControlsSection; the other values of a control row are cells and
// are passed by address.
constexpr int kControlCommentKind = 109;

// The caption is the first column title, so the column count includes it: Connect asks for 3
// columns and then adds only X and Y. The row count is only announced here; the rows come from
// AddRow, and each builder adds as many as it announced.
std::unique_ptr<CShapeSheetSection> MakeSection(int columns, int rows, const char* caption,
                                                DWORD kind)
{
    auto section = std::make_unique<CShapeSheetSection>(columns, rows);
    section->AddColumnTitle(caption);
    section->SetKind(kind);
    return section;
}

// The section owns the new row, so the returned reference is good only while the section lives.
CShapeSheetRow& AddRow(CShapeSheetSection& section)
{
    return section.AddRow(std::make_unique<CShapeSheetRow>());
}

// Shown row numbers count from 1 while indexes count from 0: index 0 gives "1".
std::string RowNumber(std::size_t index)
{
    return FormatWin("%d", static_cast<int>(index) + 1);
}

// The CellsOf overloads tell the removal code which cells of a row to unlink; a cell left out
// would keep its links when the row goes. The pointers lead into the row object, which stays at
// its address while the unique_ptr that owns it is moved.
std::vector<CCell*> CellsOf(CConnectRow& row)
{
    return {&row.X, &row.Y};
}

// The comment and the two flags are not cells and have no links to release; they simply travel
// with the row object.
std::vector<CCell*> CellsOf(CControlRow& row)
{
    return {&row.X, &row.Y, &row.XDyn, &row.YDyn, &row.XBehaviour, &row.YBehaviour};
}

std::vector<CCell*> CellsOf(CVariableRow& row)
{
    return {&row.X, &row.Y};
}

// The order matters here: BuildActionsSection fills its columns from this list, so it must match
// the titles Action, Menu, Prompt, Checked, Disabled.
std::vector<CCell*> CellsOf(CActionRow& row)
{
    return {&row.Action, &row.Menu, &row.Prompt, &row.Checked, &row.Disabled};
}

template <class Row>
bool IsRowIndex(const std::vector<std::unique_ptr<Row>>& rows, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < rows.size();
}

// Unlike IsRowIndex, this accepts an index equal to the size, which appends: with 3 rows, 0 to 3
// are valid here but only 0 to 2 there. On FALSE nothing has been moved from the row, so it still
// belongs to the caller.
template <class Row>
BOOL InsertRow(std::vector<std::unique_ptr<Row>>& rows, std::unique_ptr<Row>&& row, int index)
{
    if (!row || index < 0 || static_cast<std::size_t>(index) > rows.size())
        return FALSE;
    rows.insert(rows.begin() + index, std::move(row));
    return TRUE;
}

template <class Row>
std::unique_ptr<Row> TakeRow(std::vector<std::unique_ptr<Row>>& rows, int index)
{
    if (!IsRowIndex(rows, index))
        return nullptr;
    // The pointer is moved out first, as erase would otherwise delete the row with its slot. Rows
    // behind it then move down by one.
    std::unique_ptr<Row> row = std::move(rows[static_cast<std::size_t>(index)]);
    rows.erase(rows.begin() + index);
    return row;
}

// The row indexes that the marks name, each once, from the highest down.
std::vector<int> MarkedRows(std::span<const int> marks)
{
    std::vector<int> rows;
    // Starts at the third int of the first mark and steps by three, so an incomplete mark at the
    // end is ignored. Marks {5, 0, 2, 5, 0, 0, 5, 0, 2} give 2, 0, 2.
    for (std::size_t i = kMarkSize - 1; i < marks.size(); i += kMarkSize)
        rows.push_back(marks[i]);
    // unique drops only equal neighbours, so the sort must come first: 2, 0, 2 becomes 2, 2, 0 and
    // then 2, 0. A repeated index left in the list would remove the next row as well, once that
    // had moved into the gap.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The cells of a row leaving the figure leave the page's links, as readers and as cells that
// other formulas read (those formulas keep their values as plain values, with undo while a
// step records): a row kept by a record or deleted must leave no registration behind.
void ReleaseRowCells(CFigure& figure, const std::vector<CCell*>& cells)
{
    // Two passes: the formulas of the whole row stop reading before references to its cells are
    // replaced, so a cell that reads another cell of the same row is no longer a reader by then.
    for (CCell* cell : cells)
        figure.ReleaseCellLinks(cell);
    if (CDrawContext* context = figure.GetContext()) {
        for (CCell* cell : cells)
            context->RemoveReferences(cell, TRUE);
    }
}

// A row put back into the figure: scaled cells are based on the figure's size again, the
// others compiled in its scope (a formula that no longer compiles is dropped).
void RebindRowCells(CFigure& figure, std::initializer_list<std::pair<CCell*, CCell*>> scaled,
                    const std::vector<CCell*>& others)
{
    // A cell in the scaled list that is not scaled at the moment is compiled like the others, and
    // its base goes unused.
    for (const auto& [cell, base] : scaled) {
        if (cell->IsScaled()) {
            figure.MakeCellProportional(cell, base);
            continue;
        }
        if (!cell->Compile(&figure))
            cell->ClearFormula();
    }
    for (CCell* cell : others) {
        if (!cell->Compile(&figure))
            cell->ClearFormula();
    }
}

} // namespace

// ---- Builders

std::unique_ptr<CShapeSheetSection> CFigure::BuildTransformSection()
{
    // The only builder without a test of its own, so it always returns a section. The last of its
    // five rows holds one pair instead of two.
    auto section = MakeSection(4, 5, "Transform", SectionKind::Transform);
    CShapeSheetRow& first = AddRow(*section);
    first.AddLabel("Width");
    first.AddCellRow(&Width);
    first.AddLabel("FlipX");
    first.AddCellRow(&FlipX);
    CShapeSheetRow& second = AddRow(*section);
    second.AddLabel("Height");
    second.AddCellRow(&Height);
    second.AddLabel("FlipY");
    second.AddCellRow(&FlipY);
    CShapeSheetRow& third = AddRow(*section);
    third.AddLabel("Angle");
    third.AddCellRow(&Angle);
    third.AddLabel("LocPinX");
    // The text names the size that the pin goes with, Width for X and Height for Y; connection
    // points and control handles are shown with the same pairing.
    third.AddCellWithRef(&LocPinX, "Width*");
    CShapeSheetRow& fourth = AddRow(*section);
    fourth.AddLabel("OriginX");
    fourth.AddCellRow(&OriginX);
    fourth.AddLabel("LocPinY");
    fourth.AddCellWithRef(&LocPinY, "Height*");
    CShapeSheetRow& fifth = AddRow(*section);
    fifth.AddLabel("OriginY");
    fifth.AddCellRow(&OriginY);
    return section;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildLineSection()
{
    // Null means that the figure shows no such section, so a caller must test the result of every
    // builder below the transform one.
    if (!HasLineSection())
        return nullptr;
    auto section = MakeSection(4, 3, "Line Properties", SectionKind::Line);
    CShapeSheetRow& first = AddRow(*section);
    first.AddLabel("LineStyle");
    // Line properties are plain members, not cells, so the entry gets a number and a property id
    // instead of a cell address. SetLineStyle records its old value under the same id.
    first.AddIntEntry(m_Line.LineStyle, FigurePropertyId::LineStyle);
    first.AddLabel("BeginArrow");
    first.AddIntEntry(m_Line.BeginArrow, FigurePropertyId::BeginArrow);
    CShapeSheetRow& second = AddRow(*section);
    second.AddLabel("LineWidth");
    second.AddIntEntry(m_Line.LineWidth, FigurePropertyId::LineWidth);
    second.AddLabel("EndArrow");
    second.AddIntEntry(m_Line.EndArrow, FigurePropertyId::EndArrow);
    CShapeSheetRow& third = AddRow(*section);
    third.AddLabel("LineColor");
    third.AddIntEntry(m_Line.LineColor, FigurePropertyId::LineColor);
    third.AddLabel("ArrowSize");
    third.AddIntEntry(m_Line.ArrowSize, FigurePropertyId::ArrowSize);
    return section;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildFillSection()
{
    if (!HasFillSection())
        return nullptr;
    auto section = MakeSection(4, 3, "Fill Format", SectionKind::Fill);
    CShapeSheetRow& first = AddRow(*section);
    first.AddLabel("FillPattern");
    first.AddIntEntry(m_Fill.FillPattern, FigurePropertyId::FillPattern);
    first.AddLabel("ShadowPattern");
    first.AddIntEntry(m_Fill.ShadowPattern, FigurePropertyId::ShadowPattern);
    CShapeSheetRow& second = AddRow(*section);
    second.AddLabel("FillForegnd");
    // The one fill property here that is held in a cell; ChangeFillForegnd therefore has to deal
    // with a guard and a formula, which the other fill runners do not.
    second.AddCellRow(&m_Fill.FillForegnd);
    second.AddLabel("ShadowForegnd");
    second.AddIntEntry(m_Fill.ShadowForegnd, FigurePropertyId::ShadowForegnd);
    CShapeSheetRow& third = AddRow(*section);
    third.AddLabel("FillBackgnd");
    third.AddIntEntry(m_Fill.FillBackgnd, FigurePropertyId::FillBackgnd);
    third.AddLabel("ShadowBackgnd");
    third.AddIntEntry(m_Fill.ShadowBackgnd, FigurePropertyId::ShadowBackgnd);
    return section;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildProtectionSection()
{
    if (!HasProtectionSection())
        return nullptr;
    struct Entry {
        const char* name;
        DWORD bit;
        int kind;
    };
    // Two entries a row; the last row holds one.
    const Entry entries[] = {
        {"LockWidth", LockFlag::Width, FigurePropertyId::LockWidth},
        {"LockRotate", LockFlag::Rotate, FigurePropertyId::LockRotate},
        {"LockHeight", LockFlag::Height, FigurePropertyId::LockHeight},
        {"LockDelete", LockFlag::Delete, FigurePropertyId::LockDelete},
        {"LockMoveX", LockFlag::MoveX, FigurePropertyId::LockMoveX},
        {"LockBegin", LockFlag::Begin, FigurePropertyId::LockBegin},
        {"LockMoveY", LockFlag::MoveY, FigurePropertyId::LockMoveY},
        {"LockEnd", LockFlag::End, FigurePropertyId::LockEnd},
        {"LockAspect", LockFlag::Aspect, FigurePropertyId::LockAspect},
        {"LockVertex", LockFlag::Vertex, FigurePropertyId::LockVertex},
        {"LockCalcWH", LockFlag::CalcWH, FigurePropertyId::LockCalcWH},
    };
    // Eleven entries at two a row need six rows; a longer or shorter table needs this number
    // checked.
    auto section = MakeSection(4, 6, "Protection", SectionKind::Protection);
    CShapeSheetRow* row = nullptr;
    // Even entries open a row and odd ones join it: entries 0 and 1 share the first row, and entry
    // 10 stands alone in the sixth. Entry 0 sets the row pointer, so it is never null when used.
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        if (i % 2 == 0)
            row = &AddRow(*section);
        row->AddLabel(entries[i].name);
        row->AddBoolEntry((m_LockFlags & entries[i].bit) != 0, entries[i].kind);
    }
    return section;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildMiscSection()
{
    if (!HasMiscSection())
        return nullptr;
    auto section = MakeSection(4, 3, "Miscellaneous", SectionKind::Misc);
    CShapeSheetRow& first = AddRow(*section);
    first.AddLabel("ObjHandles");
    first.AddBoolEntry(GetObjHandles(), FigurePropertyId::ObjHandles);
    first.AddLabel("ResizeBehaviour");
    first.AddIntEntry(m_ResizeBehaviour, FigurePropertyId::ResizeBehaviour);
    CShapeSheetRow& second = AddRow(*section);
    second.AddLabel("AlignBox");
    second.AddBoolEntry(GetAlignBox(), FigurePropertyId::AlignBox);
    second.AddLabel("CtrlHandles");
    second.AddBoolEntry(GetCtrlHandles(), FigurePropertyId::CtrlHandles);
    CShapeSheetRow& third = AddRow(*section);
    third.AddLabel("NonPrinting");
    third.AddBoolEntry(GetNonPrinting(), FigurePropertyId::NonPrinting);
    return section;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildConnectSection()
{
    // An empty list also gives null, so no table is built that would have titles but no rows.
    if (!HasConnectSection() || m_ConnectionPoints.empty())
        return nullptr;
    const int rows = static_cast<int>(m_ConnectionPoints.size());
    auto section = MakeSection(3, rows, "Connect", SectionKind::Connect);
    section->AddColumnTitle("X");
    section->AddColumnTitle("Y");
    for (std::size_t i = 0; i < m_ConnectionPoints.size(); ++i) {
        CConnectRow& point = *m_ConnectionPoints[i];
        CShapeSheetRow& row = AddRow(*section);
        row.AddLabel(RowNumber(i));
        // Width for X and Height for Y are also the bases that InsertConnectionPoint passes to
        // RebindRowCells; the two places must agree.
        row.AddCellWithRef(&point.X, "Width*");
        row.AddCellWithRef(&point.Y, "Height*");
    }
    return section;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildVariablesSection()
{
    if (!HasVariablesSection() || m_UserCells.empty())
        return nullptr;
    const int rows = static_cast<int>(m_UserCells.size());
    auto section = MakeSection(3, rows, "Variables", SectionKind::Variables);
    section->AddColumnTitle("X");
    section->AddColumnTitle("Y");
    for (std::size_t i = 0; i < m_UserCells.size(); ++i) {
        CVariableRow& variable = *m_UserCells[i];
        CShapeSheetRow& row = AddRow(*section);
        row.AddLabel(RowNumber(i));
        // User cells are tied to no size: they are shown without a reference text, and
        // InsertVariableRow compiles them without a base.
        row.AddCellRow(&variable.X);
        row.AddCellRow(&variable.Y);
    }
    return section;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildControlsSection()
{
    if (!HasControlsSection() || m_Controls.empty())
        return nullptr;
    const int rows = static_cast<int>(m_Controls.size());
    // Eight columns are the caption plus the seven titles below. The loop must add its entries in
    // the order of those titles, with the comment last.
    auto section = MakeSection(8, rows, "Controls", SectionKind::Controls);
    for (const char* title : {"X", "Y", "XDyn", "YDyn", "X Behaviour", "Y Behaviour", "Comment"})
        section->AddColumnTitle(title);
    for (std::size_t i = 0; i < m_Controls.size(); ++i) {
        CControlRow& control = *m_Controls[i];
        CShapeSheetRow& row = AddRow(*section);
        row.AddLabel(RowNumber(i));
        row.AddCellWithRef(&control.X, "Width*");
        row.AddCellWithRef(&control.Y, "Height*");
        row.AddCellRow(&control.XDyn);
        row.AddCellRow(&control.YDyn);
        row.AddCellRow(&control.XBehaviour);
        row.AddCellRow(&control.YBehaviour);
        row.AddTextEntry(control.m_Comment, kControlCommentKind);
    }
    return section;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildActionsSection()
{
    if (!HasActionsSection() || m_Actions.empty())
        return nullptr;
    const int rows = static_cast<int>(m_Actions.size());
    auto section = MakeSection(6, rows, "Actions", SectionKind::Actions);
    for (const char* title : {"Action", "Menu", "Prompt", "Checked", "Disabled"})
        section->AddColumnTitle(title);
    for (std::size_t i = 0; i < m_Actions.size(); ++i) {
        CActionRow& action = *m_Actions[i];
        CShapeSheetRow& row = AddRow(*section);
        row.AddLabel(RowNumber(i));
        for (CCell* cell : CellsOf(action))
            row.AddCellRow(cell);
    }
    return section;
}

// ---- Removing rows with undo

BOOL CFigure::DeleteSelectedRows(std::span<const int> marks, int what)
{
    // An unknown request is refused before anything is invalidated, so below this line "not
    // points" can only mean controls.
    if (what != kMarkedConnectionPoints && what != kMarkedControls)
        return FALSE;
    const std::vector<int> marked = MarkedRows(marks);
    if (marked.empty())
        return FALSE;
    Invalidate();

    const bool points = what == kMarkedConnectionPoints;
    // Taken once, before any removal. It stays a valid bound because the indexes fall and never
    // repeat: with 4 rows and marks on 3 and 1, row 1 is still in its place after row 3 has gone.
    const int count = static_cast<int>(points ? m_ConnectionPoints.size() : m_Controls.size());
    // From the last row down, so that the indexes still to come stay where they are.
    for (const int index : marked) {
        if (index < 0 || index >= count)
            continue; // a mark of a row that is gone

        const std::vector<CCell*> cells =
            points ? CellsOf(*m_ConnectionPoints[static_cast<std::size_t>(index)])
                   : CellsOf(*m_Controls[static_cast<std::size_t>(index)]);
        // Done while the row is still in the list and its cells are still linked: the change has
        // to reach the readers before ReleaseRowCells cuts them off, and the detaching goes by an
        // index that names this row only until TakeRow.
        if (m_pContext) {
            for (CCell* cell : cells)
                m_pContext->CellChanged(cell, this);
            if (points)
                m_pContext->DetachFromConnectionPoint(this, index);
        }
        ReleaseRowCells(*this, cells);
        if (points) {
            // The payload takes over the row together with the index it had at this moment. Rows 3
            // and 1 are recorded in that order, so they must be put back in reverse, 1 and then 3,
            // for each to reach its old place. When nothing records, the row is deleted at the end
            // of this pass.
            std::unique_ptr<CConnectRow> row = TakeRow(m_ConnectionPoints, index);
            if (IsRecordingUndo())
                AddUndoRecord(std::make_unique<CEditRecord>(
                    EditKind::InsertConnectionRow, this,
                    std::make_unique<ConnectRowPayload>(std::move(row), index)));
            continue;
        }
        // MakeRows is needed for a list that can be changed; the index check above has already
        // shown that the list exists.
        std::unique_ptr<CControlRow> row = TakeRow(m_Controls.MakeRows(), index);
        if (IsRecordingUndo())
            AddUndoRecord(std::make_unique<CEditRecord>(
                EditKind::InsertControlRow, this,
                std::make_unique<ControlRowPayload>(std::move(row), index)));
    }
    // Rows have moved, so an old handle index could name a different handle. TRUE is returned even
    // when each mark named a row that was already gone.
    m_ActiveHandle = -1;
    return TRUE;
}

namespace {

// Takes one row out of a figure's row list into a record that puts it back.
template <class Row>
BOOL DeleteRow(CFigure& figure, std::vector<std::unique_ptr<Row>>& rows, int index, int kind)
{
    // Checked before Invalidate, so that a refused call leaves the figure untouched.
    if (!IsRowIndex(rows, index))
        return FALSE;
    figure.Invalidate();
    const std::vector<CCell*> cells = CellsOf(*rows[static_cast<std::size_t>(index)]);
    // The record kind also tells which row type this is: only connection points have something to
    // detach, and the index must still name the row when that happens.
    if (kind == EditKind::InsertConnectionRow && figure.GetContext())
        figure.GetContext()->DetachFromConnectionPoint(&figure, index);
    ReleaseRowCells(figure, cells);
    std::unique_ptr<Row> row = TakeRow(rows, index);
    // Handed over whether or not a step records: the history keeps it only then.
    figure.AddUndoRecord(std::make_unique<CEditRecord>(
        kind, &figure, std::make_unique<RowPayload<Row>>(std::move(row), index)));
    return TRUE;
}

} // namespace

// With no controls, MakeRows makes an empty list, which refuses every index, so the result is
// FALSE. RemoveVariable and RemoveAction behave the same way.
BOOL CFigure::RemoveControl(int index)
{
    return DeleteRow(*this, m_Controls.MakeRows(), index, EditKind::InsertControlRow);
}

// The connection points are a plain vector, not an optional list, and are passed on directly.
BOOL CFigure::RemoveConnectionPoint(int index)
{
    return DeleteRow(*this, m_ConnectionPoints, index, EditKind::InsertConnectionRow);
}

BOOL CFigure::RemoveVariable(int index)
{
    return DeleteRow(*this, m_UserCells.MakeRows(), index, EditKind::InsertVariableRow);
}

BOOL CFigure::RemoveAction(int index)
{
    return DeleteRow(*this, m_Actions.MakeRows(), index, EditKind::InsertActionRow);
}

// ---- Runners of the row records

BOOL CFigure::InsertConnectionPoint(std::unique_ptr<CConnectRow>&& row, int index)
{
    // The address is kept because row is empty once InsertRow has moved it. It is used only after
    // a success, so a null row is refused before anything reads through it.
    CConnectRow* inserted = row.get();
    if (!InsertRow(m_ConnectionPoints, std::move(row), index))
        return FALSE;
    RebindRowCells(*this, {{&inserted->X, &Width}, {&inserted->Y, &Height}}, {});
    m_ActiveHandle = -1;
    Invalidate();
    return TRUE;
}

// The counterpart of InsertConnectionPoint: it makes no undo record itself but gives the row to
// the caller, or null for an index out of range.
std::unique_ptr<CConnectRow> CFigure::RemoveConnectionRow(int index)
{
    if (!IsRowIndex(m_ConnectionPoints, index))
        return nullptr;
    Invalidate();
    // The links must go while the row is still at hand, since the caller may keep the returned row
    // or delete it.
    ReleaseRowCells(*this, CellsOf(*m_ConnectionPoints[static_cast<std::size_t>(index)]));
    std::unique_ptr<CConnectRow> row = TakeRow(m_ConnectionPoints, index);
    m_ActiveHandle = -1;
    return row;
}

BOOL CFigure::InsertControlRow(std::unique_ptr<CControlRow>&& row, int index)
{
    CControlRow* inserted = row.get();
    if (!InsertRow(m_Controls.MakeRows(), std::move(row), index))
        return FALSE;
    // All four coordinates have a size as base, X and XDyn the width, Y and YDyn the height. The
    // behaviours have none and are only compiled.
    RebindRowCells(*this,
                   {{&inserted->X, &Width},
                    {&inserted->Y, &Height},
                    {&inserted->XDyn, &Width},
                    {&inserted->YDyn, &Height}},
                   {&inserted->XBehaviour, &inserted->YBehaviour});
    return TRUE;
}

std::unique_ptr<CControlRow> CFigure::RemoveControlRow(int index)
{
    // GetRows checks the index without making a list, so a figure without controls allocates
    // nothing here; MakeRows is reached only when a list exists.
    if (!IsRowIndex(m_Controls.GetRows(), index))
        return nullptr;
    ReleaseRowCells(*this, CellsOf(*m_Controls[static_cast<std::size_t>(index)]));
    return TakeRow(m_Controls.MakeRows(), index);
}

BOOL CFigure::InsertVariableRow(std::unique_ptr<CVariableRow>&& row, int index)
{
    CVariableRow* inserted = row.get();
    if (!InsertRow(m_UserCells.MakeRows(), std::move(row), index))
        return FALSE;
    RebindRowCells(*this, {}, {&inserted->X, &inserted->Y});
    return TRUE;
}

std::unique_ptr<CVariableRow> CFigure::RemoveVariableRow(int index)
{
    if (!IsRowIndex(m_UserCells.GetRows(), index))
        return nullptr;
    ReleaseRowCells(*this, CellsOf(*m_UserCells[static_cast<std::size_t>(index)]));
    return TakeRow(m_UserCells.MakeRows(), index);
}

BOOL CFigure::InsertActionRow(std::unique_ptr<CActionRow>&& row, int index)
{
    CActionRow* inserted = row.get();
    if (!InsertRow(m_Actions.MakeRows(), std::move(row), index))
        return FALSE;
    // Uses the same cell list as the release on removal, so a cell added to CellsOf is both
    // unlinked and compiled again.
    RebindRowCells(*this, {}, CellsOf(*inserted));
    return TRUE;
}

std::unique_ptr<CActionRow> CFigure::RemoveActionRow(int index)
{
    if (!IsRowIndex(m_Actions.GetRows(), index))
        return nullptr;
    ReleaseRowCells(*this, CellsOf(*m_Actions[static_cast<std::size_t>(index)]));
    return TakeRow(m_Actions.MakeRows(), index);
}
