/*
 * Holds and draws one section of the shape table: a section owns its rows, a row owns its entries,
 * and an entry is a typed value that produces its text on request. SetOrigin derives the caption
 * and cell rectangles that painting and hit testing both read, so it has to run again whenever
 * position, size or collapsed state changes. HitTest turns a point into a row and column, and
 * painting goes the other way through GetCellRect. The section's searches take a row and column by
 * reference and change them only on success, so a caller can carry the same pair on to another
 * section.
 */
#include "table/shape_sheet_section.h"

#include "core/cell.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rect_functions.h"
#include "platform/text/win_format.h"

#include <algorithm>
#include <cstdlib>

// displayText is rewritten on each call, except for a label, where it is the stored text itself
// and must be left alone. The formulas flag matters only for entries that point at a cell; one
// without a cell yields an empty text.
std::string ShapeSheetCell::GetText(BOOL formulas)
{
    switch (type) {
    case Cell:
        if (!cell)
            displayText.clear();
        else
            displayText = formulas ? cell->GetFormulaText(text) : cell->GetValueText();
        break;
    case Integer: displayText = FormatWin("%d", value); break;
    case Real: displayText = FormatWin("%lf", real); break;
    case Label: break;
    case Boolean: displayText = value != 0 ? "TRUE" : "FALSE"; break;
    case Text: displayText = text; break;
    default: displayText.clear(); break;
    }
    return displayText;
}

BOOL ShapeSheetCell::IsEditable(int /*unused*/) const
{
    // The range test relies on the order of the type values, with Cell lowest and Text highest. A
    // new type placed outside that range would not be editable.
    return type >= Cell && type <= Text && type != Label;
}

ShapeSheetCell& CShapeSheetRow::Append()
{
    // Entries are held by pointer, so the returned reference stays valid when later entries make
    // the vector grow.
    m_Entries.push_back(std::make_unique<ShapeSheetCell>());
    return *m_Entries.back();
}

ShapeSheetCell& CShapeSheetRow::AddLabel(const std::string& text)
{
    ShapeSheetCell& entry = Append();
    entry.SetLabel(text);
    return entry;
}

ShapeSheetCell& CShapeSheetRow::AddCellWithRef(CCell* cell, const std::string& referenceName)
{
    ShapeSheetCell& entry = AddCellRow(cell);
    entry.SetRefName(referenceName);
    return entry;
}

ShapeSheetCell& CShapeSheetRow::AddCellRow(CCell* cell)
{
    ShapeSheetCell& entry = Append();
    entry.SetCell(cell);
    entry.editKind = ShapeSheetCell::kCellEditKind;
    return entry;
}

ShapeSheetCell& CShapeSheetRow::AddIntEntry(int value, int editKind)
{
    ShapeSheetCell& entry = Append();
    entry.SetInt(value);
    entry.SetEditKind(editKind);
    return entry;
}

ShapeSheetCell& CShapeSheetRow::AddBoolEntry(BOOL value, int editKind)
{
    // Any nonzero BOOL is stored as 1, so 5 becomes 1. The type is switched afterwards, which
    // makes GetText answer TRUE or FALSE instead of a number.
    ShapeSheetCell& entry = AddIntEntry(value ? 1 : 0, editKind);
    entry.SetType(ShapeSheetCell::Boolean);
    return entry;
}

ShapeSheetCell& CShapeSheetRow::AddTextEntry(const std::string& text, int editKind)
{
    ShapeSheetCell& entry = Append();
    entry.SetText(text);
    entry.SetEditKind(editKind);
    return entry;
}

const ShapeSheetCell* CShapeSheetRow::GetEntry(std::size_t index) const
{
    // A negative index converted to size_t becomes huge and ends up here as null too.
    return index < m_Entries.size() ? m_Entries[index].get() : nullptr;
}

ShapeSheetCell* CShapeSheetRow::GetEntry(std::size_t index)
{
    return index < m_Entries.size() ? m_Entries[index].get() : nullptr;
}

// Does not check the index; the searches below keep their loops inside the row.
bool CShapeSheetRow::IsEditableAt(int index) const
{
    return m_Entries[static_cast<std::size_t>(index)]->IsEditable();
}

// Searches strictly to the right of the index. A negative index finds nothing rather than starting
// at entry 0; FindFirstEditable does that.
int CShapeSheetRow::FindNextEditable(int index, int /*unused*/) const
{
    const int count = static_cast<int>(m_Entries.size());
    if (index < 0)
        return -1;
    for (int i = index + 1; i < count; ++i) {
        if (IsEditableAt(i))
            return i;
    }
    return -1;
}

int CShapeSheetRow::FindPrevEditable(int index, int /*unused*/) const
{
    const int count = static_cast<int>(m_Entries.size());
    // An index past the end is pulled back to the row's length: 9 in a row of 4 starts at entry 3.
    // The search stops at entry 1, so entry 0 is never returned.
    for (int i = std::min(index, count) - 1; i >= 1; --i) {
        if (IsEditableAt(i))
            return i;
    }
    return -1;
}

int CShapeSheetRow::FindFirstEditable(int /*unused*/) const
{
    const int count = static_cast<int>(m_Entries.size());
    for (int i = 0; i < count; ++i) {
        if (IsEditableAt(i))
            return i;
    }
    return -1;
}

int CShapeSheetRow::FindLastEditable(int /*unused*/) const
{
    for (int i = static_cast<int>(m_Entries.size()) - 1; i >= 0; --i) {
        if (IsEditableAt(i))
            return i;
    }
    return -1;
}

// The row count given here sets the height of the cell area and the number of lines written as
// text. It is kept apart from the rows actually added with AddRow, so the two have to agree for a
// section to be drawn in full.
CShapeSheetSection::CShapeSheetSection(int columns, int rows)
    : m_nColumns(columns), m_nRows(rows), m_nRowHeight(GetSystemMetrics(SM_CYCAPTION))
{
}

// The row must not be null, since it is dereferenced at once. Adding it does not change the
// declared row count.
CShapeSheetRow& CShapeSheetSection::AddRow(std::unique_ptr<CShapeSheetRow> row)
{
    m_Rows.push_back(std::move(row));
    return *m_Rows.back();
}

const CShapeSheetRow* CShapeSheetSection::GetRow(std::size_t index) const
{
    return index < m_Rows.size() ? m_Rows[index].get() : nullptr;
}

// ---- Place in the table

void CShapeSheetSection::SetOrigin(int x, int y)
{
    m_ptOrigin = POINT{x, y};
    // The caption takes one row height and the cells follow directly below. At y = 100 with a
    // height of 20 and 4 rows, the caption spans 100 to 120 and the cells 120 to 200.
    m_rcCaption = RECT{x, y, x + kColumnWidth * m_nColumns, y + m_nRowHeight};
    const int top = m_rcCaption.bottom;
    // A collapsed section gets an empty cell rectangle at the caption's bottom edge, so it takes
    // up no height below the caption.
    if (m_bCollapsed)
        m_rcCells = RECT{x, top, x, top};
    else
        m_rcCells = RECT{x, top, m_rcCaption.right, top + m_nRows * m_nRowHeight};
    NormalizeRect(&m_rcCaption);
    NormalizeRect(&m_rcCells);
}

RECT CShapeSheetSection::GetBounds() const
{
    RECT bounds{};
    // UnionRect ignores an empty rectangle, so a collapsed section is bounded by its caption
    // alone.
    UnionRect(&bounds, &m_rcCaption, &m_rcCells);
    return bounds;
}

// Pure arithmetic from the cell area's corner; it does not check that the row or column exists.
RECT CShapeSheetSection::GetCellRect(int row, int column) const
{
    const int left = m_rcCells.left + kColumnWidth * column;
    const int top = m_rcCells.top + row * m_nRowHeight;
    return RECT{left, top, left + kColumnWidth, top + m_nRowHeight};
}

// ---- Entries

ShapeSheetCell* CShapeSheetSection::GetEntry(int row, int column) const
{
    // Negative numbers are refused before the casts. A null result covers a missing row as well as
    // a row that is too short, which is normal because rows may differ in length.
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= m_Rows.size())
        return nullptr;
    return m_Rows[static_cast<std::size_t>(row)]->GetEntry(static_cast<std::size_t>(column));
}

BOOL CShapeSheetSection::IsUnusable(int row, int column) const
{
    const ShapeSheetCell* entry = GetEntry(row, column);
    return !entry || entry->GetType() == ShapeSheetCell::Label;
}

BOOL CShapeSheetSection::IsCellEntry(int row, int column) const
{
    const ShapeSheetCell* entry = GetEntry(row, column);
    return entry && entry->GetType() == ShapeSheetCell::Cell;
}

// ---- Hits

namespace {

// Unlike PtInRect this counts the right and bottom edges as inside. The edge shared by caption and
// cells therefore lies in both, and HitTest gives it to the caption by testing that first.
bool Inside(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top &&
           point.y <= rect.bottom;
}

} // namespace

int CShapeSheetSection::HitTest(POINT point, int& row, int& column) const
{
    row = -1;
    column = -1;
    if (Inside(m_rcCaption, point)) {
        // With column titles only the first column's width acts as the caption; the rest of the
        // strip reports a title hit. The first title is not counted, as PaintCaption also draws
        // titles from index 1 on.
        const bool hasTitles = m_Titles.size() > 1;
        if (!hasTitles || point.x < m_rcCaption.left + kColumnWidth)
            return m_bCollapsed ? HitCollapsedCaption : HitOpenCaption;
        return HitColumnTitle;
    }
    // The height test also guards the division below.
    if (m_bCollapsed || m_nRowHeight <= 0 || !Inside(m_rcCells, point))
        return HitNothing;
    const int hitColumn = (point.x - m_rcCells.left) / kColumnWidth;
    const int hitRow = std::abs(point.y - m_rcCells.top) / m_nRowHeight;
    const ShapeSheetCell* entry = GetEntry(hitRow, hitColumn);
    // A point exactly on the right edge gives a column one past the last, and short rows leave
    // gaps. Both end here, with row and column still -1.
    if (!entry)
        return HitNothing;
    row = hitRow;
    column = hitColumn;
    return entry->GetType() == ShapeSheetCell::Label ? HitLabel : HitEntry;
}

// ---- Painting

namespace {

constexpr int kTextInset = 8;
constexpr COLORREF kLabelText = RGB(255, 0, 0);
constexpr COLORREF kCellText = RGB(0, 0, 128);
constexpr COLORREF kOtherText = RGB(0, 111, 0);
constexpr COLORREF kOtherCaption = RGB(230, 230, 230);
constexpr COLORREF kSelectionFrame = RGB(0, 0, 255);

/// Outlines the rectangle with the selected pen, leaving its inside alone.
void Outline(CDC* dc, const RECT& rect)
{
    CGdiObject* brush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&rect);
    dc->SelectObject(brush);
}

} // namespace

void CShapeSheetSection::PaintCaption(CDC* dc, BOOL active)
{
    const COLORREF fill = active ? GetSysColor(COLOR_ACTIVECAPTION) : kOtherCaption;
    const COLORREF ink = active ? GetSysColor(COLOR_CAPTIONTEXT) : GetSysColor(COLOR_MENUTEXT);
    const std::string caption = GetCaption();
    const UINT lineFormat = DT_SINGLELINE | DT_VCENTER;
    if (m_Titles.size() <= 1) {
        dc->FillSolidRect(&m_rcCaption, fill);
        dc->SetTextColor(ink);
        RECT text = m_rcCaption;
        text.left += kTextInset;
        dc->DrawText(caption, &text, lineFormat | DT_NOCLIP);
    } else {
        // With titles, the caption's fill and text stay within the first column. Title i is
        // centred over column i, so title 2 starts two column widths from the left.
        const int split = m_rcCaption.left + kColumnWidth;
        RECT box{m_rcCaption.left, m_rcCaption.top, split, m_rcCaption.bottom};
        dc->FillSolidRect(&box, fill);
        dc->MoveTo(split, m_rcCaption.top);
        dc->LineTo(split, m_rcCaption.bottom);
        dc->SetTextColor(ink);
        RECT text = box;
        text.left += kTextInset;
        dc->DrawText(caption, &text, lineFormat);
        dc->SetTextColor(GetSysColor(COLOR_MENUTEXT));
        for (std::size_t i = 1; i < m_Titles.size(); ++i) {
            const int left = m_rcCaption.left + kColumnWidth * static_cast<int>(i);
            RECT title{left, m_rcCaption.top, left + kColumnWidth, m_rcCaption.bottom};
            dc->DrawText(m_Titles[i], &title, lineFormat | DT_CENTER | DT_NOCLIP);
            dc->MoveTo(title.right, title.top);
            dc->LineTo(title.right, title.bottom);
        }
    }
    Outline(dc, m_rcCaption);
}

// With "on" false it draws the same frame in the window colour, which wipes the earlier one. It
// reads the stored selection, so the old frame has to be cleared before the selection changes.
void CShapeSheetSection::PaintSelectionFrame(CDC* dc, BOOL on)
{
    if (m_bCollapsed || m_nSelRow < 0 || m_nSelCol < 0)
        return;
    RECT frame = GetCellRect(m_nSelRow, m_nSelCol);
    // The frame lies 2 pixels outside the cell and so reaches into its neighbours.
    InflateRect(&frame, 2, 2);
    CPen pen(PS_SOLID, 0, on ? kSelectionFrame : GetSysColor(COLOR_WINDOW));
    CPen* previous = dc->SelectObject(&pen);
    Outline(dc, frame);
    // The pen is a local object and has to leave the device context before it is destroyed.
    dc->SelectObject(previous);
}

void CShapeSheetSection::PaintCell(CDC* dc, int row, int column)
{
    if (m_bCollapsed)
        return;
    const ShapeSheetCell* entry = GetEntry(row, column);
    if (!entry)
        return;
    RECT cell = GetCellRect(row, column);
    // Only labels fill their own background; other entries count on Paint having filled the grid
    // first.
    if (entry->GetType() == ShapeSheetCell::Label) {
        dc->FillSolidRect(&cell, GetSysColor(COLOR_BTNFACE));
        dc->SetTextColor(kLabelText);
    } else {
        dc->SetTextColor(entry->GetType() == ShapeSheetCell::Cell ? kCellText : kOtherText);
    }
    if (row == m_nSelRow && column == m_nSelCol)
        PaintSelectionFrame(dc, TRUE);
    RECT text = cell;
    text.left += kTextInset;
    dc->DrawText(GetDisplayText(row, column), &text, DT_SINGLELINE | DT_VCENTER);
}

// Returns the area the section occupies, empty when it is hidden and the caption alone when
// collapsed. The text colour found on entry is put back on both drawing paths.
RECT CShapeSheetSection::Paint(CDC* dc, BOOL active)
{
    if (!m_bVisible)
        return RECT{};
    dc->SetBkMode(TRANSPARENT);
    const COLORREF ink = dc->GetTextColor();
    PaintCaption(dc, active);
    if (m_bCollapsed) {
        dc->SetTextColor(ink);
        return m_rcCaption;
    }
    RECT grid = m_rcCells;
    NormalizeRect(&grid);
    // Only the rows the clip box meets are painted: a long geometry costs one screen's rows.
    std::size_t first = 0;
    std::size_t last = m_Rows.size();
    RECT clip{};
    RECT fill = grid;
    if (dc->GetClipBox(&clip) != NULLREGION && !IsRectEmpty(&clip) && m_nRowHeight > 0) {
        NormalizeRect(&clip);
        // One spare row is kept on each side, and "below" adds one more because the end is
        // exclusive. With the grid at 100, a height of 20 and a clip from 300 to 400, above is 10
        // - 1 = 9 and below is 15 + 2 = 17, so rows 9 to 16 are painted.
        const long above = (static_cast<long>(clip.top) - grid.top) / m_nRowHeight - 1;
        const long below = (static_cast<long>(clip.bottom) - grid.top) / m_nRowHeight + 2;
        first = static_cast<std::size_t>(std::clamp<long>(above, 0, static_cast<long>(last)));
        // Using first as the lower limit keeps the range valid when the clip lies wholly below the
        // grid; the loops then run zero times.
        last = static_cast<std::size_t>(std::clamp<long>(below, static_cast<long>(first),
                                                         static_cast<long>(last)));
        fill.top = std::max(grid.top, clip.top - 1);
        fill.bottom = std::min(grid.bottom, clip.bottom + 1);
    }
    if (fill.bottom > fill.top)
        dc->FillSolidRect(&fill, GetSysColor(COLOR_WINDOW));
    for (std::size_t r = first; r < last; ++r) {
        for (std::size_t c = 0; c < m_Rows[r]->GetEntryCount(); ++c)
            PaintCell(dc, static_cast<int>(r), static_cast<int>(c));
    }
    // Borders are drawn in a second pass so that they lie over the label backgrounds and over a
    // selection frame that crosses neighbouring cells.
    for (std::size_t r = first; r < last; ++r) {
        for (std::size_t c = 0; c < m_Rows[r]->GetEntryCount(); ++c)
            Outline(dc, GetCellRect(static_cast<int>(r), static_cast<int>(c)));
    }
    Outline(dc, grid);
    dc->SetTextColor(ink);
    RECT painted{};
    UnionRect(&painted, &grid, &m_rcCaption);
    return painted;
}

// ---- Searches

bool CShapeSheetSection::IsSelectable(int row, int column) const
{
    return !IsUnusable(row, column);
}

bool CShapeSheetSection::HasColumn(int row, int column) const
{
    // A negative row is cast before it is tested, which is harmless because GetRow answers null
    // for the huge index.
    const CShapeSheetRow* line = GetRow(static_cast<std::size_t>(row));
    return row >= 0 && column >= 0 && line && static_cast<int>(line->GetEntryCount()) > column;
}

int CShapeSheetSection::FirstRowWithColumn(int column) const
{
    for (int r = 0; r < static_cast<int>(m_Rows.size()); ++r) {
        if (HasColumn(r, column))
            return r;
    }
    // Falls back to 0, not -1. FindDown tests HasColumn for each row anyway, so it just finds
    // nothing in that column and moves on.
    return 0;
}

int CShapeSheetSection::LastRowWithColumn(int column) const
{
    for (int r = static_cast<int>(m_Rows.size()) - 1; r >= 0; --r) {
        if (HasColumn(r, column))
            return r;
    }
    // The -1 makes FindUp's inner loop run zero times, and it goes on to the column before.
    return -1;
}

// Goes through the rest of the row, then takes the first editable entry of the rows below.
// Starting from row -1 therefore searches the whole section from the top.
BOOL CShapeSheetSection::FindRight(int& row, int& column) const
{
    const int rows = static_cast<int>(m_Rows.size());
    if (row >= 0 && row < rows) {
        const int next = m_Rows[static_cast<std::size_t>(row)]->FindNextEditable(column);
        if (next >= 0) {
            column = next;
            return TRUE;
        }
    }
    for (int r = std::max(row + 1, 0); r < rows; ++r) {
        const int first = m_Rows[static_cast<std::size_t>(r)]->FindFirstEditable();
        if (first >= 0) {
            row = r;
            column = first;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CShapeSheetSection::FindLeft(int& row, int& column) const
{
    const int rows = static_cast<int>(m_Rows.size());
    if (row >= 0 && row < rows) {
        // Walks the row itself instead of calling FindPrevEditable, because that one never returns
        // entry 0. A column beyond the row's end starts at its last entry, and a row beyond the
        // section's end leads to the last row below.
        for (int c = std::min(column, static_cast<int>(m_Rows[static_cast<std::size_t>(row)]->GetEntryCount())) - 1;
             c >= 0; --c) {
            if (IsSelectable(row, c)) {
                column = c;
                return TRUE;
            }
        }
    }
    for (int r = std::min(row, rows) - 1; r >= 0; --r) {
        const int last = m_Rows[static_cast<std::size_t>(r)]->FindLastEditable();
        if (last >= 0) {
            row = r;
            column = last;
            return TRUE;
        }
    }
    return FALSE;
}

// Moves column by column: down the current one, then on from the top of the next. In a section of
// 3 rows, a search from row 2, column 0 continues in column 1 at the first row that has it. Labels
// and rows too short for the column are passed over.
BOOL CShapeSheetSection::FindDown(int& row, int& column) const
{
    const int rows = static_cast<int>(m_Rows.size());
    if (rows == 0)
        return FALSE;
    if (row == rows - 1 &&
        column == static_cast<int>(m_Rows[static_cast<std::size_t>(rows - 1)]->GetEntryCount()))
        return FALSE;
    int c = column;
    int start = row + 1;
    if (start >= rows) {
        ++c;
        start = FirstRowWithColumn(c);
    }
    while (c >= 0 && c < m_nColumns) {
        for (int r = std::max(start, 0); r < rows; ++r) {
            if (HasColumn(r, c) && IsSelectable(r, c)) {
                row = r;
                column = c;
                return TRUE;
            }
        }
        ++c;
        start = FirstRowWithColumn(c);
    }
    return FALSE;
}

BOOL CShapeSheetSection::FindUp(int& row, int& column) const
{
    if (row == 0 && column == 0)
        return FALSE;
    int c = column;
    int start = row - 1;
    // From the top row the search goes on at the bottom of the previous column: row 0, column 2
    // continues in column 1 at its last row. Row 0, column 0 has nothing before it and was refused
    // above.
    if (row <= 0) {
        --c;
        start = LastRowWithColumn(c);
    }
    const int rows = static_cast<int>(m_Rows.size());
    while (c >= 0) {
        for (int r = std::min(start, rows - 1); r >= 0; --r) {
            if (HasColumn(r, c) && IsSelectable(r, c)) {
                row = r;
                column = c;
                return TRUE;
            }
        }
        if (c == 0)
            return FALSE;
        --c;
        start = LastRowWithColumn(c);
    }
    return FALSE;
}

// FindFirst and FindLast go row by row, as FindRight and FindLeft do, not down the columns like
// FindDown and FindUp.
BOOL CShapeSheetSection::FindFirst(int& row, int& column) const
{
    for (int r = 0; r < static_cast<int>(m_Rows.size()); ++r) {
        const int first = m_Rows[static_cast<std::size_t>(r)]->FindFirstEditable();
        if (first >= 0) {
            row = r;
            column = first;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CShapeSheetSection::FindLast(int& row, int& column) const
{
    for (int r = static_cast<int>(m_Rows.size()) - 1; r >= 0; --r) {
        const int last = m_Rows[static_cast<std::size_t>(r)]->FindLastEditable();
        if (last >= 0) {
            row = r;
            column = last;
            return TRUE;
        }
    }
    return FALSE;
}

// ---- Text

void CShapeSheetSection::WriteText(std::string& out) const
{
    out += FormatWin("\n%s\n", GetCaption().c_str());
    // Counts the declared rows, so a row that was never added still gives an empty line.
    for (int r = 0; r < m_nRows; ++r) {
        if (const CShapeSheetRow* row = GetRow(static_cast<std::size_t>(r))) {
            for (std::size_t c = 0; c < row->GetEntryCount(); ++c) {
                // GetText writes into the entry, so it is called on a copy to leave the section
                // unchanged.
                ShapeSheetCell entry = *row->GetEntry(c);
                // Formulas are written rather than values, left-aligned in a field of 20
                // characters and followed by two spaces. A longer text is not cut and pushes the
                // following entries to the right.
                out += FormatWin("%-20s  ", entry.GetText(TRUE).c_str());
            }
        }
        out += '\n';
    }
}
