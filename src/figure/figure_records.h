#pragma once

#include "core/cell.h"
#include "core/format_groups.h"
#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <cstddef>
#include <string>

class CFigure;

/// What a double-click on a figure does. The figure keeps the name and prompt texts that go
/// with it apart (CFigure::GetDblClickName, GetDblClickPrompt): few figures have them.
struct DoubleClickSettings {
    int action = 1; // 1 nothing, 2 edit text, 3 open group, 4 shape table, 5 hyperlink,
                    // 6 open OLE object, 9 go to page, 10 next action row
    int page = -1;  // target page index of action 9; -1 none

    friend bool operator==(const DoubleClickSettings&, const DoubleClickSettings&) = default;
};

/// One of the eight selection handles of a figure, in the figure's local units. Even indexes
/// are the corners, odd ones the side middles.
struct HandlePoint {
    double x = 0.0;
    double y = 0.0;
    int InUse = 1; // the handle drawing stops at the first record not in use
    int Glued = 0; // the handle lies on a line a glue formula holds: drawn red

    friend bool operator==(const HandlePoint&, const HandlePoint&) = default;
};

/// The selection handle records of a figure: none before the figure is placed, else eight, at
/// the corners and side middles of the size they were placed for. A record is made when it is
/// read (by value): most figures never show their handles, so a figure keeps the size and two
/// bytes of flags rather than the records.
class HandleRecords {
public:
    static constexpr std::size_t kCount = 8;

    class Iterator {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = HandlePoint;

        Iterator() = default;
        Iterator(const HandleRecords* records, std::size_t index)
            : m_pRecords(records), m_Index(index)
        {
        }
        HandlePoint operator*() const { return (*m_pRecords)[m_Index]; }
        Iterator& operator++()
        {
            ++m_Index;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_Index;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b)
        {
            return a.m_Index == b.m_Index;
        }

    private:
        const HandleRecords* m_pRecords = nullptr;
        std::size_t m_Index = 0;
    };

    HandleRecords() = default;
    /// `count` 0 or kCount; bit i of `off`: record i not in use; of `glued`: record i glued.
    HandleRecords(CDPoint size, std::size_t count, BYTE off, BYTE glued)
        : m_Size(size), m_Count(count < kCount ? 0 : kCount), m_Off(off), m_Glued(glued)
    {
    }

    std::size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    /// Record `index` (below size()).
    HandlePoint operator[](std::size_t index) const
    {
        // The same arithmetic the records were once placed by, so the same doubles.
        const double w = m_Size.x;
        const double h = m_Size.y;
        const CDPoint places[kCount] = {{0, 0}, {0, h / 2}, {0, h}, {w / 2, h},
                                        {w, h}, {w, h / 2}, {w, 0}, {w / 2, 0}};
        HandlePoint record;
        record.x = places[index].x;
        record.y = places[index].y;
        record.InUse = (m_Off >> index) & 1u ? 0 : 1;
        record.Glued = (m_Glued >> index) & 1u ? 1 : 0;
        return record;
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, m_Count}; }

private:
    CDPoint m_Size;
    std::size_t m_Count = 0;
    BYTE m_Off = 0;
    BYTE m_Glued = 0;
};

/// What GetHandleAt found under a point: the mark's index and kind (HandleHitKind), and for an
/// end of a 1-D figure its page position.
struct HandleHit {
    int index = -1;
    int kind = -1;
    CDPoint point;
};

/// The kinds of mark GetHandleAt reports.
struct HandleHitKind {
    static constexpr int Rotation = 0; // a box corner or a 1-D end under the rotate tool
    static constexpr int Pin = 1;
    static constexpr int Size = 6; // a box handle, or a thickness handle of a 1-D figure
    static constexpr int End = 14; // an end of a 1-D figure
    static constexpr int Control = 15;
};

/// A figure's placement formulas and glue, taken when a live drag begins and put back when it
/// ends. A 2-D figure fills only the figure and the origin entries; a 1-D figure everything but
/// the origin entries.
struct PlacementSnapshot {
    CFigure* figure = nullptr;
    CFigure* beginTarget = nullptr;
    CFigure* endTarget = nullptr;
    int beginKind = 0;
    int endKind = 0;
    std::string beginX, beginY, endX, endY;
    std::string originX, originY;
    BYTE beginXKind = 0, beginYKind = 0, endXKind = 0, endYKind = 0;
    BYTE originXKind = 0, originYKind = 0;
    CCell* beginXRef = nullptr;
    CCell* beginYRef = nullptr;
    CCell* endXRef = nullptr;
    CCell* endYRef = nullptr;
};
