#include "table/shape_sheet_section.h"

#include "core/cell.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/rect_functions.h"
#include "platform/text/win_format.h"

#include <algorithm>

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
    return type >= Cell && type <= Text && type != Label;
}

ShapeSheetCell& CShapeSheetRow::Append()
{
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
    return index < m_Entries.size() ? m_Entries[index].get() : nullptr;
}

ShapeSheetCell* CShapeSheetRow::GetEntry(std::size_t index)
{
    return index < m_Entries.size() ? m_Entries[index].get() : nullptr;
}

bool CShapeSheetRow::IsEditableAt(int index) const
{
    return m_Entries[static_cast<std::size_t>(index)]->IsEditable();
}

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

CShapeSheetSection::CShapeSheetSection(int columns, int rows)
    : m_nColumns(columns), m_nRows(rows), m_nRowHeight(GetSystemMetrics(SM_CYCAPTION))
{
}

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
    m_rcCaption = RECT{x, y, x + kColumnWidth * m_nColumns, y + m_nRowHeight};
    const int top = m_rcCaption.bottom;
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
    UnionRect(&bounds, &m_rcCaption, &m_rcCells);
    return bounds;
}

RECT CShapeSheetSection::GetCellRect(int row, int column) const
{
    const int left = m_rcCells.left + kColumnWidth * column;
    const int top = m_rcCells.top + row * m_nRowHeight;
    return RECT{left, top, left + kColumnWidth, top + m_nRowHeight};
}

// ---- Entries

ShapeSheetCell* CShapeSheetSection::GetEntry(int row, int column) const
{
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
