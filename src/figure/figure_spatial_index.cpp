/*
 * Answers which members of one group a rectangle may concern, by looking only at the grid cells it
 * covers. Every query first compares the group, epoch and member count with those of the last
 * build and rebuilds on a difference; between builds, the static Note functions pass a changed
 * figure to Refile in each live index built for its parent. An entry sits either in the lists of
 * the cells it covers or in m_Always. m_Slots records its place in each of those lists, and File,
 * Unfile and CompactSlots must keep these records in step with the lists.
 */
#include "figure/figure_spatial_index.h"

#include "figure/figure.h"

#include <algorithm>
#include <cmath>

namespace {

/// The indexes alive, so that a figure's change reaches the ones holding its group. There
/// are few: one per drawing view.
std::vector<CFigureSpatialIndex*>& LiveIndexes()
{
    // Being local to the function, the list is built on first use, so it exists before the first
    // index registers, even one constructed during static initialisation.
    static std::vector<CFigureSpatialIndex*> live;
    return live;
}

/// A rectangle over more cells than this is asked every time instead of filed in each.
constexpr long kMaxCellsPerEntry = 64;
/// About this many members share a cell on an even page.
constexpr double kMembersPerCell = 2.0;
// The cap limits the grid to 1024 * 1024 cells and takes hold from 2 * 1024 * 1024 members on.
constexpr int kMaxGridSide = 1024;

// CellRange depends on this test: a NaN passes through std::clamp unchanged, and converting it to
// int is undefined. File and Query both check before they call it.
bool IsFinite(const CDRect& rect)
{
    return std::isfinite(rect.left) && std::isfinite(rect.right) && std::isfinite(rect.top) &&
           std::isfinite(rect.bottom);
}

// Meets and Contains compare edges by name and give wrong answers if left and right or top and
// bottom are swapped.
CDRect Normalized(CDRect rect)
{
    rect.NormalizeRect();
    return rect;
}

/// Closed intervals: touching edges meet.
bool Meets(const CDRect& a, const CDRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Contains(const CDRect& outer, const CDRect& inner)
{
    return outer.left <= inner.left && outer.right >= inner.right && outer.top <= inner.top &&
           outer.bottom >= inner.bottom;
}

/// Kinds whose Draw returns at once when their display rectangle misses the change rectangle,
/// and whose hit tests answer nothing outside their bounds and their box.
bool DrawsOnlyInDisplayRect(CFigure& figure)
{
    switch (figure.GetType()) {
    case FigureType::Geometry:
    case FigureType::Connector:
    case FigureType::Picture:
    case FigureType::Metafile: return true;
    // An unlisted kind goes to m_Always, which costs a little time in each query but cannot make a
    // query miss it.
    default: return false;
    }
}

} // namespace

CFigureSpatialIndex::CFigureSpatialIndex(SpatialIndexUse use) : m_Use(use)
{
    LiveIndexes().push_back(this);
}

// The Note functions walk raw pointers, so an index has to leave the list before it dies.
CFigureSpatialIndex::~CFigureSpatialIndex()
{
    auto& live = LiveIndexes();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// An index that is not built, or is built for another group, needs no update: its next query for
// this parent builds from the members as they are then.
void CFigureSpatialIndex::NoteDisplayRectChanged(const CFigure& figure)
{
    const CFigure* parent = figure.GetParent();
    if (!parent)
        return;
    for (CFigureSpatialIndex* index : LiveIndexes()) {
        if (index->m_Built && index->m_pGroup == parent)
            index->Refile(figure);
    }
}

// A drawing index files by the display rectangle alone, so an unchanged one gives it nothing to
// do.
void CFigureSpatialIndex::NoteDisplayRectComputed(const CFigure& figure)
{
    const CFigure* parent = figure.GetParent();
    if (!parent)
        return;
    for (CFigureSpatialIndex* index : LiveIndexes()) {
        if (index->m_Use == SpatialIndexUse::Hits && index->m_Built && index->m_pGroup == parent)
            index->Refile(figure);
    }
}

// The count is compared as well because callers use the results as positions in their member list,
// and m_Entries has to match it one to one.
bool CFigureSpatialIndex::IsCurrent(const CFigure* group, std::size_t count,
                                    std::uint64_t epoch) const
{
    return m_Built && group == m_pGroup && epoch == m_Epoch && count == m_Entries.size();
}

CDRect CFigureSpatialIndex::RectOf(const CFigure& figure) const
{
    CDRect rect = Normalized(figure.GetDisplayRectValue());
    if (m_Use != SpatialIndexUse::Hits)
        return rect;
    // The selection frame is hit near the box, which may reach past the drawn shape.
    auto& placed = const_cast<CFigure&>(figure); // placing a point only caches its angles
    const double w = figure.Width.GetValue();
    const double h = figure.Height.GetValue();
    // All four corners are needed: once the box is rotated, any of them may be the outermost on a
    // given side.
    for (const CDPoint corner : {CDPoint(0, 0), CDPoint(w, 0), CDPoint(0, h), CDPoint(w, h)}) {
        const CDPoint p = placed.LocalToPage(corner);
        rect.left = std::min(rect.left, p.x);
        rect.top = std::min(rect.top, p.y);
        rect.right = std::max(rect.right, p.x);
        rect.bottom = std::max(rect.bottom, p.y);
    }
    return rect;
}

long CFigureSpatialIndex::FindMember(const CFigure* group,
                                     std::span<const std::unique_ptr<CFigure>> members,
                                     std::uint64_t epoch, const CFigure* member)
{
    if (!IsCurrent(group, members.size(), epoch))
        Build(group, members, epoch);
    const auto found = m_IndexOf.find(member);
    return found == m_IndexOf.end() ? -1 : static_cast<long>(found->second);
}

std::size_t CFigureSpatialIndex::GetFiledCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_Entries.begin(), m_Entries.end(), [](const Entry& e) { return e.filed; }));
}

// The first pass proves that each filed entry is listed where its slots say. The second compares
// the total list length with the places counted, which exposes strays: 10 places against 11 listed
// means one index was left behind in some cell.
bool CFigureSpatialIndex::IsConsistent() const
{
    std::size_t places = 0;
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        const Entry& entry = m_Entries[i];
        if (!entry.filed)
            continue;
        for (int y = entry.cellTop; y <= entry.cellBottom; ++y) {
            for (int x = entry.cellLeft; x <= entry.cellRight; ++x) {
                const auto& list =
                    m_Cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Columns) +
                            static_cast<std::size_t>(x)];
                const std::size_t slot = SlotIndex(entry, x, y);
                if (slot >= m_Slots.size() || m_Slots[slot] >= list.size() ||
                    list[m_Slots[slot]] != i)
                    return false;
                ++places;
            }
        }
    }
    std::size_t listed = 0;
    for (const auto& list : m_Cells)
        listed += list.size();
    return listed == places;
}

// Runs in two passes, because CellRange needs the final bounds and cell sizes before the first
// member can be filed. An entry's index equals its member's position in the list.
void CFigureSpatialIndex::Build(const CFigure* group,
                                std::span<const std::unique_ptr<CFigure>> members,
                                std::uint64_t epoch)
{
    m_pGroup = group;
    m_Epoch = epoch;
    m_Built = true;
    m_Entries.assign(members.size(), Entry{});
    m_IndexOf.clear();
    m_IndexOf.reserve(members.size());
    m_Always.clear();
    // Marks and serial restart together; the first query then uses serial 1, which no mark equals.
    m_Seen.assign(members.size(), 0);
    m_QuerySerial = 0;
    m_ShowingPoints.clear();
    m_ShowingPointsSorted = true;

    // The grid spans the finite display rectangles of the members it files.
    bool any = false;
    CDRect bounds;
    for (std::size_t i = 0; i < members.size(); ++i) {
        CFigure& member = *members[i];
        m_IndexOf.emplace(&member, static_cast<std::uint32_t>(i));
        Entry& entry = m_Entries[i];
        entry.indexed = DrawsOnlyInDisplayRect(member);
        entry.rect = RectOf(member);
        entry.points = !member.GetConnectionPoints().empty();
        // Members of kinds not indexed are listed here whether or not they have points, so Refile
        // never has to add or remove them.
        if (entry.points || !entry.indexed)
            m_ShowingPoints.push_back(static_cast<std::uint32_t>(i));
        if (!entry.indexed || !IsFinite(entry.rect))
            continue;
        // The first finite rectangle seeds the bounds, so the default rectangle's own coordinates
        // do not stretch the grid.
        if (!any) {
            bounds = entry.rect;
            any = true;
        } else {
            bounds.left = std::min(bounds.left, entry.rect.left);
            bounds.top = std::min(bounds.top, entry.rect.top);
            bounds.right = std::max(bounds.right, entry.rect.right);
            bounds.bottom = std::max(bounds.bottom, entry.rect.bottom);
        }
    }
    m_Bounds = bounds;
    m_Extent = bounds;
    // For 200 members, sqrt(200 / 2) = 10 gives a 10 by 10 grid with two members per cell on
    // average. The lower limit keeps one cell even for an empty group.
    const double side = std::clamp(std::sqrt(static_cast<double>(members.size()) / kMembersPerCell),
                                   1.0, static_cast<double>(kMaxGridSide));
    m_Columns = static_cast<int>(side);
    m_Rows = static_cast<int>(side);
    // The minimum keeps CellRange from dividing by zero when the filed members share one x or one
    // y.
    m_CellWidth = std::max((bounds.right - bounds.left) / m_Columns, 1e-9);
    m_CellHeight = std::max((bounds.bottom - bounds.top) / m_Rows, 1e-9);
    m_Cells.assign(static_cast<std::size_t>(m_Columns) * static_cast<std::size_t>(m_Rows), {});
    m_Slots.clear();
    m_SlotsInUse = 0;
    for (std::size_t i = 0; i < members.size(); ++i)
        File(static_cast<std::uint32_t>(i));
}

// With left 0 and ten columns of width 10, x = 25 falls in column 2, -5 in column 0 and 130 in
// column 9. Members and query areas outside the grid are clamped alike, so rectangles that meet
// still share a cell. Clamping comes before the cast because an out-of-range double has no defined
// int value.
void CFigureSpatialIndex::CellRange(const CDRect& rect, int& x0, int& y0, int& x1, int& y1) const
{
    const auto column = [this](double x) {
        const double cell = std::floor((x - m_Bounds.left) / m_CellWidth);
        return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(m_Columns - 1)));
    };
    const auto row = [this](double y) {
        const double cell = std::floor((y - m_Bounds.top) / m_CellHeight);
        return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(m_Rows - 1)));
    };
    x0 = column(rect.left);
    x1 = column(rect.right);
    y0 = row(rect.top);
    y1 = row(rect.bottom);
}

// The entry must be in no list when this is called; Build starts with empty lists and Refile calls
// Unfile first.
void CFigureSpatialIndex::File(std::uint32_t index)
{
    Entry& entry = m_Entries[index];
    // The flag stays false until the slots are written, so a CompactSlots run from ReserveSlots
    // skips this entry instead of copying places by its old range.
    entry.filed = false;
    if (entry.indexed && IsFinite(entry.rect)) {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        CellRange(entry.rect, x0, y0, x1, y1);
        const long cells = static_cast<long>(x1 - x0 + 1) * static_cast<long>(y1 - y0 + 1);
        // A range of 8 by 8 cells is still filed; one of 9 by 8, 72 cells, goes to m_Always.
        if (cells <= kMaxCellsPerEntry) {
            ReserveSlots(entry, static_cast<std::uint32_t>(cells));
            // The range must be stored before the loop, since SlotOf computes its position from
            // it.
            entry.cellLeft = x0;
            entry.cellTop = y0;
            entry.cellRight = x1;
            entry.cellBottom = y1;
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    auto& list =
                        m_Cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Columns) +
                                static_cast<std::size_t>(x)];
                    // The list size before the push is the place the index is about to take.
                    SlotOf(entry, x, y) = static_cast<std::uint32_t>(list.size());
                    list.push_back(index);
                }
            }
            entry.filed = true;
            return;
        }
    }
    entry.alwaysSlot = static_cast<std::uint32_t>(m_Always.size());
    m_Always.push_back(index);
}

// Relies on the range and slots of the last File, so it must run before File replaces them. It
// leaves the filed flag alone; File resets it.
void CFigureSpatialIndex::Unfile(std::uint32_t index)
{
    const Entry& entry = m_Entries[index];
    if (!entry.filed) {
        // Many members may be asked every time (the figures of a move while it is tracked):
        // each knows its place in the list, so taking one out does not search the list.
        const std::uint32_t slot = entry.alwaysSlot;
        if (slot >= m_Always.size() || m_Always[slot] != index)
            return;
        const std::uint32_t last = m_Always.back();
        m_Always[slot] = last;
        m_Entries[last].alwaysSlot = slot;
        m_Always.pop_back();
        return;
    }
    // Each cell's list gives up the entry's place to its last member, whose place in that
    // cell is then updated: no list is searched.
    for (int y = entry.cellTop; y <= entry.cellBottom; ++y) {
        for (int x = entry.cellLeft; x <= entry.cellRight; ++x) {
            auto& list = m_Cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Columns) +
                                 static_cast<std::size_t>(x)];
            const std::uint32_t slot = SlotOf(entry, x, y);
            if (slot >= list.size() || list[slot] != index)
                continue;
            // Taking 4 out of the list 4, 7, 9 moves 9 to place 0, leaves 9, 7 and sets the slot
            // of 9 for this cell to 0.
            const std::uint32_t last = list.back();
            list[slot] = last;
            if (last != index)
                SlotOf(m_Entries[last], x, y) = slot;
            list.pop_back();
        }
    }
}

// For columns 2 to 4 and rows 1 to 2, cell (3, 2) lies at slotBase + 1 * 3 + 1 = slotBase + 4.
std::size_t CFigureSpatialIndex::SlotIndex(const Entry& entry, int x, int y)
{
    const auto width = static_cast<std::size_t>(entry.cellRight - entry.cellLeft + 1);
    return entry.slotBase + static_cast<std::size_t>(y - entry.cellTop) * width +
           static_cast<std::size_t>(x - entry.cellLeft);
}

// The old contents are not carried over to new room, as File writes every slot afterwards.
void CFigureSpatialIndex::ReserveSlots(Entry& entry, std::uint32_t count)
{
    if (count <= entry.slotCount)
        return;
    m_SlotsInUse -= entry.slotCount;
    entry.slotCount = 0;
    // Room outgrown by re-filed entries is left behind; it is dropped once it outweighs the
    // room in use, so a long drag keeps the memory bounded.
    if (m_Slots.size() > 2 * m_SlotsInUse + 4096)
        CompactSlots();
    entry.slotBase = static_cast<std::uint32_t>(m_Slots.size());
    entry.slotCount = count;
    m_Slots.resize(m_Slots.size() + count);
    m_SlotsInUse += count;
}

// Only slotBase and slotCount change; the places themselves stay valid because no cell list is
// touched.
void CFigureSpatialIndex::CompactSlots()
{
    std::vector<std::uint32_t> slots;
    slots.reserve(m_SlotsInUse);
    for (Entry& entry : m_Entries) {
        if (!entry.filed) {
            entry.slotCount = 0; // unfiled: its room is not kept
            continue;
        }
        // The count comes from the current range, not slotCount, so spare room kept from an
        // earlier, larger range is dropped too.
        const std::uint32_t count = static_cast<std::uint32_t>(
            (entry.cellRight - entry.cellLeft + 1) * (entry.cellBottom - entry.cellTop + 1));
        const auto base = static_cast<std::uint32_t>(slots.size());
        slots.insert(slots.end(), m_Slots.begin() + entry.slotBase,
                     m_Slots.begin() + entry.slotBase + count);
        entry.slotBase = base;
        entry.slotCount = count;
    }
    m_Slots = std::move(slots);
    m_SlotsInUse = m_Slots.size();
}

void CFigureSpatialIndex::Refile(const CFigure& figure)
{
    const auto found = m_IndexOf.find(&figure);
    if (found == m_IndexOf.end())
        return; // not a member when the grid was built: the next query rebuilds anyway
    const std::uint32_t index = found->second;
    Entry& entry = m_Entries[index];
    const bool points = !figure.GetConnectionPoints().empty();
    if (!entry.indexed) {
        entry.points = points; // asked for every query wherever it lies
        return;
    }
    const CDRect rect = RectOf(figure);
    if (points != entry.points) {
        if (points) {
            // Appending may break the ascending order, so the next MembersShowingPoints sorts.
            // Erasing below keeps the order and needs no flag.
            m_ShowingPoints.push_back(index);
            m_ShowingPointsSorted = false;
        } else {
            const auto it = std::find(m_ShowingPoints.begin(), m_ShowingPoints.end(), index);
            if (it != m_ShowingPoints.end())
                m_ShowingPoints.erase(it);
        }
    }
    entry.points = points;
    if (entry.rect == rect)
        return;
    Unfile(index);
    entry.rect = rect;
    // m_Bounds stays as built, since moving it would invalidate the cell ranges of all the other
    // entries. m_Extent only grows until the next build.
    if (IsFinite(rect)) {
        // The "whole grid covered" answer must keep holding every filed rectangle.
        m_Extent.left = std::min(m_Extent.left, rect.left);
        m_Extent.top = std::min(m_Extent.top, rect.top);
        m_Extent.right = std::max(m_Extent.right, rect.right);
        m_Extent.bottom = std::max(m_Extent.bottom, rect.bottom);
    }
    File(index);
}

// An area that is not finite also returns false, and the caller then has to ask every member.
// Members in m_Always are returned without a test against the area.
bool CFigureSpatialIndex::Query(const CFigure* group,
                                std::span<const std::unique_ptr<CFigure>> members,
                                std::uint64_t epoch, CDRect area, std::vector<std::uint32_t>& out)
{
    out.clear();
    if (!IsCurrent(group, members.size(), epoch))
        Build(group, members, epoch);
    area.NormalizeRect();
    if (!IsFinite(area) || Contains(area, m_Extent))
        return false;

    // Raising the serial makes all earlier marks stale at once, so m_Seen need not be cleared for
    // each query.
    if (++m_QuerySerial == 0) { // wrapped: no member may look taken
        std::fill(m_Seen.begin(), m_Seen.end(), 0);
        m_QuerySerial = 1;
    }
    // A member filed in several cells is met several times but must be returned once.
    const auto take = [this, &out](std::uint32_t index) {
        if (m_Seen[index] == m_QuerySerial)
            return;
        m_Seen[index] = m_QuerySerial;
        out.push_back(index);
    };
    for (const std::uint32_t index : m_Always)
        take(index);
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    CellRange(area, x0, y0, x1, y1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            for (const std::uint32_t index :
                 m_Cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Columns) +
                         static_cast<std::size_t>(x)]) {
                // Sharing a cell is not enough: a cell is coarser than its members, and an edge
                // cell may hold some that lie far outside the grid.
                if (Meets(m_Entries[index].rect, area))
                    take(index);
            }
        }
    }
    // With 1600 members, more than 100 hits take the pass over the marks, while up to 100 are
    // sorted. Below 16 members the limit is 0, so a single hit takes the pass.
    if (out.size() > members.size() / 16) {
        // Many members: their order comes from one pass over the marks, not from a sort.
        out.clear();
        for (std::size_t i = 0; i < m_Seen.size(); ++i) {
            if (m_Seen[i] == m_QuerySerial)
                out.push_back(static_cast<std::uint32_t>(i));
        }
    } else {
        std::sort(out.begin(), out.end());
    }
    return true;
}

// Returns the index's own list, which a later rebuild or Refile can change, so callers should not
// hold the reference across figure changes.
const std::vector<std::uint32_t>& CFigureSpatialIndex::MembersShowingPoints(
    const CFigure* group, std::span<const std::unique_ptr<CFigure>> members, std::uint64_t epoch)
{
    if (!IsCurrent(group, members.size(), epoch))
        Build(group, members, epoch);
    if (!m_ShowingPointsSorted) {
        std::sort(m_ShowingPoints.begin(), m_ShowingPoints.end());
        m_ShowingPointsSorted = true;
    }
    return m_ShowingPoints;
}
