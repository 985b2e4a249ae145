#pragma once

#include "platform/win_types.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCell;

/// One entry of a shape-table row: a figure's cell, a copy of a value or a text, with the
/// edit kind that a change of the entry in the table records. A new entry is a cell entry
/// without a cell, edit kind 104.
struct ShapeSheetCell {
    /// What the entry shows.
    enum Type : int {
        Cell = 0,    // a figure's cell: its value, or its formula in formula mode
        Integer = 1, // the value with "%d"
        Real = 2,    // the value with "%lf"
        Label = 3,   // the display text; names the entry beside it
        Boolean = 4, // "TRUE" or "FALSE"
        Text = 5,
    };
    static constexpr int kCellEditKind = 104;

    /// Makes the entry refer to the cell (type Cell).
    void SetCell(CCell* target)
    {
        cell = target;
        type = Cell;
    }
    void SetLabel(const std::string& label)
    {
        displayText = label;
        type = Label;
    }
    void SetInt(int number)
    {
        value = number;
        type = Integer;
    }
    void SetReal(double number)
    {
        real = number;
        type = Real;
    }
    void SetText(const std::string& string)
    {
        text = string;
        type = Text;
    }
    /// The name that prefixes a scaled cell's formula text ("Width*").
    void SetRefName(const std::string& name) { text = name; }
    void SetType(int entryType) { type = entryType; }
    void SetEditKind(int kind) { editKind = kind; }

    int GetType() const { return type; }
    const std::string& GetRefName() const { return text; }
    /// The text the table shows for the entry, in values or formulas mode (which only cell
    /// entries tell apart); it is also kept as the display text.
    std::string GetText(BOOL formulas);
    /// Whether the table lets the entry be edited: every type but labels (and unknown types).
    BOOL IsEditable(int /*unused*/ = 0) const;

    CCell* cell = nullptr; // type Cell; the figure owns it
    int value = 0;         // types Integer and Boolean: a copy taken when the section was built
    double real = 0.0;     // type Real
    std::string text;      // type Cell: the reference name; type Text: the text
    int type = Cell;
    int editKind = kCellEditKind;
    std::string displayText;
};

/// One row of a shape-table section: its entries from left to right, the first normally the
/// row's label.
class CShapeSheetRow {
public:
    CShapeSheetRow() = default;
    CShapeSheetRow(const CShapeSheetRow&) = delete;
    CShapeSheetRow& operator=(const CShapeSheetRow&) = delete;
    virtual ~CShapeSheetRow() = default;

    ShapeSheetCell& AddLabel(const std::string& text);
    /// A cell entry whose scaled formula is shown after the reference name.
    ShapeSheetCell& AddCellWithRef(CCell* cell, const std::string& referenceName);
    /// A cell entry without a reference name.
    ShapeSheetCell& AddCell(CCell* cell) { return AddCellRow(cell); }
    ShapeSheetCell& AddCellRow(CCell* cell);
    ShapeSheetCell& AddIntEntry(int value, int editKind);
    /// An integer entry shown as "TRUE" or "FALSE".
    ShapeSheetCell& AddBoolEntry(BOOL value, int editKind);
    ShapeSheetCell& AddTextEntry(const std::string& text, int editKind);

    std::size_t GetEntryCount() const { return m_Entries.size(); }
    /// The entry at the index; none outside the row.
    const ShapeSheetCell* GetEntry(std::size_t index) const;
    ShapeSheetCell* GetEntry(std::size_t index);

    /// The first editable entry after the index; -1 for index -1, the last entry or none.
    int FindNextEditable(int index, int unused = 0) const;
    /// The nearest editable entry before the index, down to entry 1 (the label's entry 0 is
    /// never answered); -1 for an index of at most 1 or none.
    int FindPrevEditable(int index, int unused = 0) const;
    /// The first editable entry; -1 when none.
    int FindFirstEditable(int unused = 0) const;
    /// The last editable entry; -1 when none.
    int FindLastEditable(int unused = 0) const;

private:
    ShapeSheetCell& Append();
    bool IsEditableAt(int index) const;

    std::vector<std::unique_ptr<ShapeSheetCell>> m_Entries;
};

/// One section of the shape table window as a figure builds it: a caption, column titles and
/// rows of entries, tagged with its SectionKind.
class CShapeSheetSection {
public:
    CShapeSheetSection(int columns, int rows) : m_Columns(columns), m_Rows(rows) {}
    CShapeSheetSection(const CShapeSheetSection&) = delete;
    CShapeSheetSection& operator=(const CShapeSheetSection&) = delete;
    virtual ~CShapeSheetSection() = default;

    /// Appends a title; the first is the section's caption, the others title the columns.
    void AddColumnTitle(const std::string& title) { m_Titles.push_back(title); }
    /// Appends a row, which the section then owns.
    CShapeSheetRow& AddRow(std::unique_ptr<CShapeSheetRow> row);
    void SetKind(DWORD kind) { m_Kind = kind; }

    DWORD GetKind() const { return m_Kind; }
    int GetColumnCount() const { return m_Columns; }
    /// The row count the section was made for.
    int GetRowCount() const { return m_Rows; }
    /// The caption; empty before a title was added.
    std::string GetCaption() const { return m_Titles.empty() ? std::string() : m_Titles[0]; }
    const std::vector<std::string>& GetTitles() const { return m_Titles; }
    std::size_t GetRowsAdded() const { return m_RowList.size(); }
    /// The row at the index; none outside the section.
    const CShapeSheetRow* GetRow(std::size_t index) const;
    CShapeSheetRow* GetRow(std::size_t index)
    {
        return const_cast<CShapeSheetRow*>(std::as_const(*this).GetRow(index));
    }

private:
    int m_Columns = 0;
    int m_Rows = 0;
    DWORD m_Kind = 0;
    std::vector<std::string> m_Titles;
    std::vector<std::unique_ptr<CShapeSheetRow>> m_RowList;
};
