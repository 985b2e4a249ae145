#pragma once

#include "core/geometric_types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class CFigure;

/// What a spatial index answers for.
enum class SpatialIndexUse {
    /// Repaints: the members whose display rectangles meet a rectangle.
    Drawing,
    /// Hit tests: the members that a hit test at a point of a rectangle may answer. A member
    /// is filed by its display rectangle (which holds its bounds) joined with its box on the
    /// page (the selection frame's hit area), so the query rectangle is the point grown by the
    /// hit tolerance.
    Hits,
};

/// Which members of a group a repaint of a rectangle has to ask to draw, without looking at
/// every member: a uniform grid over the members' display rectangles.
///
/// The grid is built from the member list and rebuilt when the list changes (the groups'
/// member-list epoch moves on). A member whose display rectangle changes is re-filed at once:
/// CFigure reports every change of its display rectangle through NoteDisplayRectChanged.
/// Members whose drawing does not stop at their display rectangle (groups, guides, kinds not
/// known here) and rectangles that are not finite are answered for every query.
///
/// The answer is a superset: every member whose display rectangle meets the query rectangle,
/// touching edges included, in drawing order. The members still make their own test.
class CFigureSpatialIndex {
public:
    explicit CFigureSpatialIndex(SpatialIndexUse use = SpatialIndexUse::Drawing);
    ~CFigureSpatialIndex();
    CFigureSpatialIndex(const CFigureSpatialIndex&) = delete;
    CFigureSpatialIndex& operator=(const CFigureSpatialIndex&) = delete;

    /// The indexes into `members` of the members to ask for `area`, ascending. Rebuilds the
    /// grid when the group or the epoch is not the one it was built for. FALSE (and nothing in
    /// `out`) when the area covers the whole grid: then every member is to be asked anyway.
    bool Query(const CFigure* group, std::span<const std::unique_ptr<CFigure>> members,
               std::uint64_t epoch, CDRect area, std::vector<std::uint32_t>& out);

    /// The indexes into `members`, ascending, of the members that may show connection points:
    /// those with connection points of their own and those of kinds not filed in the grid
    /// (groups show their members' points). Rebuilds the grid like Query.
    const std::vector<std::uint32_t>&
    MembersShowingPoints(const CFigure* group, std::span<const std::unique_ptr<CFigure>> members,
                         std::uint64_t epoch);

    /// Re-files a figure whose display rectangle changed, in every index holding its parent.
    static void NoteDisplayRectChanged(const CFigure& figure);
    /// Re-files a figure whose display rectangle was computed anew and came out unchanged, in
    /// every hit index holding its parent: its box may have changed all the same.
    static void NoteDisplayRectComputed(const CFigure& figure);

    /// The index of `member` among `members`, or -1 when it is none of them. Rebuilds the grid
    /// like Query.
    long FindMember(const CFigure* group, std::span<const std::unique_ptr<CFigure>> members,
                    std::uint64_t epoch, const CFigure* member);

    /// The number of members filed in grid cells (not answered for every query); for tests.
    std::size_t GetFiledCount() const;
    /// Whether the cells hold exactly the filed members, each in every cell of its range at
    /// the place it records there; for tests.
    bool IsConsistent() const;

private:
    struct Entry {
        CDRect rect;                  // normalised, as filed
        bool filed = false;           // in grid cells; else in the list asked every time
        bool indexed = false;         // a kind whose drawing stops at its display rectangle
        bool points = false;          // has connection points of its own
        std::uint32_t alwaysSlot = 0; // its place in m_Always while not filed
        // While filed: the cell range it is filed in, and where m_Slots holds its place in
        // each of those cells' lists (row by row), so that taking it out searches no list.
        int cellLeft = 0;
        int cellTop = 0;
        int cellRight = -1;
        int cellBottom = -1;
        std::uint32_t slotBase = 0;
        std::uint32_t slotCount = 0; // the room reserved at slotBase
    };

    void Build(const CFigure* group, std::span<const std::unique_ptr<CFigure>> members,
               std::uint64_t epoch);
    void Refile(const CFigure& figure);
    /// The rectangle a member is filed by, normalised.
    CDRect RectOf(const CFigure& figure) const;
    bool IsCurrent(const CFigure* group, std::size_t count, std::uint64_t epoch) const;
    void File(std::uint32_t index);
    void Unfile(std::uint32_t index);
    /// Where m_Slots holds the place of a filed entry in the list of cell (x, y).
    static std::size_t SlotIndex(const Entry& entry, int x, int y);
    std::uint32_t& SlotOf(const Entry& entry, int x, int y)
    {
        return m_Slots[SlotIndex(entry, x, y)];
    }
    /// Reserves room in m_Slots for `count` places of the entry, reusing its old room when
    /// it is large enough.
    void ReserveSlots(Entry& entry, std::uint32_t count);
    /// Moves the room of the filed entries together, dropping what is left over.
    void CompactSlots();
    /// The cell range a rectangle covers, clamped to the grid.
    void CellRange(const CDRect& rect, int& x0, int& y0, int& x1, int& y1) const;

    SpatialIndexUse m_Use = SpatialIndexUse::Drawing;
    const CFigure* m_pGroup = nullptr;
    std::uint64_t m_Epoch = 0;
    bool m_Built = false;
    std::vector<Entry> m_Entries;
    std::unordered_map<const CFigure*, std::uint32_t> m_IndexOf;
    std::vector<std::uint32_t> m_Always; // asked for every query
    std::vector<std::vector<std::uint32_t>> m_Cells;
    std::vector<std::uint32_t> m_Slots; // per filed entry: its place in each of its cells
    std::size_t m_SlotsInUse = 0;       // the room the entries hold; the rest is left over
    CDRect m_Bounds;                    // the grid's extent, fixed from the build on
    CDRect m_Extent;                    // every filed rectangle since the build
    int m_Columns = 0;
    int m_Rows = 0;
    double m_CellWidth = 1.0;
    double m_CellHeight = 1.0;
    std::vector<std::uint32_t> m_Seen;          // per member: the query serial that last took it
    std::vector<std::uint32_t> m_ShowingPoints; // see MembersShowingPoints; sorted on demand
    bool m_ShowingPointsSorted = true;
    std::uint32_t m_QuerySerial = 0;
};
