#pragma once

#include "platform/win_types.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCell;
class CDC;

/// Where a point of the table falls in a section.
enum HitCode : int {
    HitNothing = 0,         // outside, below the last row or right of the end of a row
    HitLabel = 1,           // a label entry
    HitCollapsedCaption = 2, // the caption of a collapsed section
    HitOpenCaption = 3,     // the caption of an open section
    HitEntry = 4,           // an entry that is not a label
    HitColumnTitle = 7,     // a column title
};

/// One entry of a shape-table row: a figure's cell, a copy of a value or a text, with the
/// edit kind that a change of the entry in the table records. A new entry is a cell entry
/// without a cell, edit kind 104.
struct ShapeSheetCell {
    /// What the entry shows.
    enum EntryType : int {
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

class CDrawing;

/// One section of the shape table window as a figure builds it: a caption, column titles and
/// rows of entries, tagged with its SectionKind, and where the table stacks it. Every column is
/// 100 pixels wide; the caption and every row are one row height high.
class CShapeSheetSection {
public:
    static constexpr int kColumnWidth = 100;

    /// A section of the given size; the row height is the system's caption height.
    CShapeSheetSection(int columns, int rows);
    CShapeSheetSection(const CShapeSheetSection&) = delete;
    CShapeSheetSection& operator=(const CShapeSheetSection&) = delete;
    virtual ~CShapeSheetSection() = default;

    /// Appends a title; the first is the section's caption, the others title the columns.
    void AddColumnTitle(const std::string& title) { m_Titles.push_back(title); }
    /// Appends a row, which the section then owns.
    CShapeSheetRow& AddRow(std::unique_ptr<CShapeSheetRow> row);
    void SetKind(DWORD kind) { m_nKind = kind; }

    DWORD GetKind() const { return m_nKind; }
    int GetColumnCount() const { return m_nColumns; }
    /// The row count the section was made for.
    int GetRowCount() const { return m_nRows; }
    /// The caption; empty before a title was added.
    std::string GetCaption() const { return m_Titles.empty() ? std::string() : m_Titles[0]; }
    const std::vector<std::string>& GetTitles() const { return m_Titles; }
    std::size_t GetRowsAdded() const { return m_Rows.size(); }
    /// The row at the index; none outside the section.
    const CShapeSheetRow* GetRow(std::size_t index) const;
    CShapeSheetRow* GetRow(std::size_t index)
    {
        return const_cast<CShapeSheetRow*>(std::as_const(*this).GetRow(index));
    }

    // ---- Place in the table (pixels).

    /// Puts the section's top-left corner at (x, y): the caption line there, the cells under
    /// it, or no cells when the section is collapsed.
    void SetOrigin(int x, int y);
    POINT GetOrigin() const { return m_ptOrigin; }
    /// The caption line and the cells together.
    RECT GetBounds() const;
    const RECT& GetCaptionRect() const { return m_rcCaption; }
    const RECT& GetCellsRect() const { return m_rcCells; }
    /// The rectangle of the cell at the row and column.
    RECT GetCellRect(int row, int column) const;
    int GetRowHeight() const { return m_nRowHeight; }

    // ---- Entries and the selection.

    /// The entry at the row and column; none outside the section or past the end of the row.
    ShapeSheetCell* GetEntry(int row, int column) const;
    /// What the point (table pixels, every edge of a rectangle inside) falls on; the row and
    /// column of the entry for codes 1 and 4, else -1.
    int HitTest(POINT point, int& row, int& column) const;

    // ---- Searches for a selectable entry (one that exists and is not a label). Each takes a
    // row and column and gives the found one back; FALSE, and both unchanged, when none.

    /// The next in the row, else the first of the following rows.
    BOOL FindRight(int& row, int& column) const;
    /// The previous in the row, else the last of the preceding rows, going up.
    BOOL FindLeft(int& row, int& column) const;
    /// Down the column, then from the top of the following columns.
    BOOL FindDown(int& row, int& column) const;
    /// Up the column, then from the bottom of the preceding columns.
    BOOL FindUp(int& row, int& column) const;
    /// The first entry of the first row that has one.
    BOOL FindFirst(int& row, int& column) const;
    /// The last entry of the last row that has one.
    BOOL FindLast(int& row, int& column) const;
    /// The first row holding the column; 0 when none.
    int FirstRowWithColumn(int column) const;
    /// The last row holding the column; -1 when none.
    int LastRowWithColumn(int column) const;

    /// Appends the section as text: "\n<caption>\n", then per row its entries' formula texts,
    /// each left-aligned in 20 characters and followed by two spaces, and a newline.
    void WriteText(std::string& out) const;

    // ---- Painting (table pixels; the caller selects the font and a black pen).

    /// Paints the caption and, when open, the cells; answers what it painted, empty for a
    /// hidden section.
    RECT Paint(CDC* dc, BOOL active);
    /// The caption line in the colours of the current section or of the others, and the
    /// column titles.
    void PaintCaption(CDC* dc, BOOL active);
    /// The entry's cell: its background, the selection frame when selected, its text.
    void PaintCell(CDC* dc, int row, int column);
    /// Draws (on) or erases (off) the frame around the selected cell.
    void PaintSelectionFrame(CDC* dc, BOOL on);

    /// The selected entry; none without a selection.
    ShapeSheetCell* GetSelectedEntry() const { return GetEntry(m_nSelRow, m_nSelCol); }
    /// The selection as column and row; -1 where there is none.
    void GetSelection(int& column, int& row) const
    {
        column = m_nSelCol;
        row = m_nSelRow;
    }
    void SetSelection(int column, int row)
    {
        m_nSelCol = column;
        m_nSelRow = row;
    }
    /// TRUE where nothing can be selected: outside the rows, at or past the end of the row,
    /// or on a label.
    BOOL IsUnusable(int row, int column) const;
    /// TRUE for an entry that is a cell of the figure.
    BOOL IsCellEntry(int row, int column) const;

    // ---- State.

    void SetCollapsed(BOOL collapsed) { m_bCollapsed = collapsed; }
    BOOL IsCollapsed() const { return m_bCollapsed; }
    void SetVisible(BOOL visible) { m_bVisible = visible; }
    BOOL IsVisible() const { return m_bVisible; }
    void SetShowFormulas(BOOL formulas) { m_bShowFormulas = formulas; }
    BOOL IsShowingFormulas() const { return m_bShowFormulas; }
    /// The drawing whose display units lengths are shown in.
    void SetDrawing(const CDrawing* drawing) { m_pDrawing = drawing; }
    const CDrawing* GetDrawing() const { return m_pDrawing; }

    // ---- Texts.

    /// The text the table paints for the entry: the formula text in formulas mode, else the
    /// value text, or a length, angle or size form where the position holds one.
    std::string GetDisplayText(int row, int column) const;
    /// The entry's formula text when the section shows formulas, else its value text.
    std::string GetEntryText(int row, int column) const;
    /// The text Copy puts on the clipboard: as displayed, but lengths in the display unit
    /// itself (the feet-and-inches forms kept) and the text and geometry columns unfolded.
    std::string GetCopyText(int row, int column) const;

private:
    /// TRUE for an existing entry that is not a label.
    bool IsSelectable(int row, int column) const;
    bool HasColumn(int row, int column) const;

    int m_nColumns = 0;
    int m_nRows = 0;
    RECT m_rcCells{};
    RECT m_rcCaption{};
    BOOL m_bCollapsed = FALSE;
    BOOL m_bShowFormulas = FALSE;
    BOOL m_bVisible = TRUE;
    int m_nSelRow = -1;
    int m_nSelCol = -1;
    POINT m_ptOrigin{};
    int m_nRowHeight = 0;
    DWORD m_nKind = 0;
    const CDrawing* m_pDrawing = nullptr;
    std::vector<std::string> m_Titles;
    std::vector<std::unique_ptr<CShapeSheetRow>> m_Rows;
};
