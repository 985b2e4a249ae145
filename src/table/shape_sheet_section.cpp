#include "table/shape_sheet_section.h"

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
    entry.value = value;
    entry.type = ShapeSheetCell::Integer;
    entry.editKind = editKind;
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
    entry.text = text;
    entry.type = ShapeSheetCell::Text;
    entry.editKind = editKind;
    return entry;
}

const ShapeSheetCell* CShapeSheetRow::GetEntry(std::size_t index) const
{
    return index < m_Entries.size() ? m_Entries[index].get() : nullptr;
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
