#pragma once

#include "core/cell.h"
#include "platform/win_types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

/// The rows of one of a figure's rarely used sections (controls, variables, actions): the list
/// is made when the first row comes, so that the many figures without such rows keep one
/// pointer instead of an empty vector.
template <class Row>
class COptionalRowList {
public:
    using Rows = std::vector<std::unique_ptr<Row>>;

    /// The rows; an empty list while none was ever made.
    const Rows& GetRows() const { return m_pRows ? *m_pRows : Empty(); }
    /// The rows to change, made empty when the figure has none yet.
    Rows& MakeRows()
    {
        if (!m_pRows)
            m_pRows = std::make_unique<Rows>();
        return *m_pRows;
    }

    std::size_t size() const { return m_pRows ? m_pRows->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::unique_ptr<Row>& operator[](std::size_t index) const { return (*m_pRows)[index]; }
    const std::unique_ptr<Row>& back() const { return m_pRows->back(); }
    const std::unique_ptr<Row>* begin() const { return GetRows().data(); }
    const std::unique_ptr<Row>* end() const { return GetRows().data() + size(); }
    void push_back(std::unique_ptr<Row> row) { MakeRows().push_back(std::move(row)); }
    /// Deletes the rows and the list.
    void clear() { m_pRows.reset(); }

private:
    static const Rows& Empty()
    {
        static const Rows empty;
        return empty;
    }

    std::unique_ptr<Rows> m_pRows;
};

// The rows of a figure's own sections. A figure owns its rows; a copy of a row carries the
// values and formula texts of its cells, not their compiled formulas.

/// A row of the "Connect" section: a connection point in the figure's local units.
class CConnectRow {
public:
    CDoubleCell X;
    CDoubleCell Y;

    /// Rows come from the row pool: a figure's points lie together, with no allocator header
    /// before each. A row keeps its address for its life, as cells are referred to by address.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size) noexcept;

    [[nodiscard]] std::unique_ptr<CConnectRow> Copy() const;
};

/// A row of the "Controls" section: a control handle with its dynamic point and behaviours.
class CControlRow {
public:
    CDoubleCell X;
    CDoubleCell Y;
    CDoubleCell XDyn;
    CDoubleCell YDyn;
    CByteCell XBehaviour;
    CByteCell YBehaviour;
    BYTE m_Flag = 0;       // copied and stored with the row
    BYTE m_ShowHandle = 1; // 0: the control gets no handle mark
    std::string m_Comment;

    [[nodiscard]] std::unique_ptr<CControlRow> Copy() const;
};

/// A row of the "Variables" section: two user cells.
class CVariableRow {
public:
    CDoubleCell X;
    CDoubleCell Y;

    /// From the row pool, as connection points.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size) noexcept;

    [[nodiscard]] std::unique_ptr<CVariableRow> Copy() const;
};

/// A row of the "Actions" section: a formula run for its effect and the menu entry that runs it.
class CActionRow {
public:
    CDoubleCell Action;
    CStringCell Menu;
    CStringCell Prompt;
    CBoolCell Checked;
    CBoolCell Disabled;

    [[nodiscard]] std::unique_ptr<CActionRow> Copy() const;
};
