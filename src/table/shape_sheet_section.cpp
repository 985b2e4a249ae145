#include "table/shape_sheet_section.h"

#include "core/cell.h"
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

CShapeSheetRow& CShapeSheetSection::AddRow(std::unique_ptr<CShapeSheetRow> row)
{
    m_RowList.push_back(std::move(row));
    return *m_RowList.back();
}

const CShapeSheetRow* CShapeSheetSection::GetRow(std::size_t index) const
{
    return index < m_RowList.size() ? m_RowList[index].get() : nullptr;
}
