#include "figure/glue_point_index.h"

#include "figure/figure.h"
#include "figure/link_registry.h"
#include "figures/group_figure.h"

#include <algorithm>
#include <cmath>

namespace {

// The side of a grid cell, in page units. The searches accept a point within 1e-4 of the end
// on each axis in the figure's own units; its frame is only moved, turned and mirrored, so on
// the page the point lies within 1.5e-4 of the end. A query takes in every cell within
// kReach, which leaves room for the rounding of the two conversions.
constexpr double kCellSize = 1.0;
// The cells' edges lie off the round coordinates that points are usually placed on, so such a
// point lies inside one cell, not on the corner of four.
constexpr double kCellOffset = 0.318309886;
constexpr double kReach = 1e-3;
// Beyond this a coordinate's rounding could exceed the reach: such a figure is always asked.
constexpr double kLargestFiled = 1e9;
constexpr int kSideMiddles[] = {1, 3, 5, 7};
constexpr std::size_t kHandleCount = 8;

// Kinds whose frames place their points with the figure's own transforms, so that a point's
// page position found one way is the one the figure's own test finds the other way.
bool IsPlacedByFrame(CFigure& figure)
{
    switch (figure.GetType()) {
    case FigureType::None:
    case FigureType::Group:
    case FigureType::Geometry:
    case FigureType::Picture:
    case FigureType::Connector:
    case FigureType::Metafile: return true;
    case FigureType::Guide:
    case FigureType::OleObject: return false;
    }
    return false;
}

} // namespace

std::size_t CGluePointIndex::Hash(const CellKey& key)
{
    std::uint64_t h = static_cast<std::uint64_t>(std::int64_t{key.x}) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(std::int64_t{key.y}) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

const CGluePointIndex::Slot* CGluePointIndex::FindSlot(const Layer& layer, const CellKey& key)
{
    if (layer.slots.empty())
        return nullptr;
    const std::size_t mask = layer.slots.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        const Slot& slot = layer.slots[i];
        if (!slot.Used())
            return nullptr;
        if (slot.key == key)
            return &slot;
    }
}

CGluePointIndex::Slot* CGluePointIndex::FindSlot(Layer& layer, const CellKey& key, bool make)
{
    if (make && (layer.used + 1) * 2 > layer.slots.size())
        Grow(layer);
    if (layer.slots.empty())
        return nullptr;
    const std::size_t mask = layer.slots.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        Slot& slot = layer.slots[i];
        if (slot.Used() && slot.key == key)
            return &slot;
        if (slot.Used())
            continue;
        if (!make)
            return nullptr;
        slot = {key, kNone};
        ++layer.used;
        return &slot;
    }
}

void CGluePointIndex::Grow(Layer& layer)
{
    std::vector<Slot> old = std::move(layer.slots);
    layer.slots.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    const std::size_t mask = layer.slots.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.Used())
            continue;
        std::size_t i = Hash(slot.key) & mask;
        while (layer.slots[i].Used())
            i = (i + 1) & mask;
        layer.slots[i] = slot;
    }
}

void CGluePointIndex::Reserve(Layer& layer, std::size_t cells)
{
    std::size_t size = 64;
    while (size < cells * 2)
        size *= 2;
    if (size > layer.slots.size() && layer.used == 0)
        layer.slots.assign(size, Slot{});
    layer.entries.reserve(cells);
}

CGluePointIndex::CGluePointIndex(CGroupFigure& root, CLinkRegistry* partners)
    : m_Root(root), m_pPartners(partners)
{
    AddNodes(root);
}

// A kind's layer is filed at its first query, from the figures' positions at that moment: the
// same filing as one made at the start and refiled after every move since. A page whose ends
// all glue to connection points never files the side middles of its figures.
void CGluePointIndex::BuildLayer(GluePointKind kind)
{
    bool& built = m_Built[LayerIndex(kind)];
    if (built)
        return;
    built = true;
    m_Filings[LayerIndex(kind)].resize(m_Nodes.size());
    // The tables are made at their final size at once: a point usually reaches one cell.
    std::size_t cells[2] = {0, 0};
    for (const Node& node : m_Nodes) {
        cells[DimensionIndex(node.figure->Is2D() != FALSE)] +=
            kind == GluePointKind::Connection ? node.figure->GetConnectionPoints().size()
                                              : std::size(kSideMiddles);
    }
    for (const int dimension : {0, 1})
        Reserve(LayerOf(kind, dimension), cells[dimension]);
    m_FiledKeys.reserve(m_FiledKeys.size() + cells[0] + cells[1]);
    m_FiledEntries.reserve(m_FiledKeys.capacity());
    for (std::uint32_t rank = 0; rank < m_Nodes.size(); ++rank)
        File(rank, kind);
}

CGluePointIndex::~CGluePointIndex() = default;

void CGluePointIndex::AddNodes(CFigure& figure)
{
    const auto rank = static_cast<std::uint32_t>(m_Nodes.size());
    auto* group = dynamic_cast<CGroupFigure*>(&figure);
    m_Nodes.push_back({&figure, group != nullptr, 0});
    if (group) {
        for (const auto& child : group->GetChildren())
            AddNodes(*child);
    }
    m_Nodes[rank].subtreeEnd = static_cast<std::uint32_t>(m_Nodes.size());
}

std::uint32_t CGluePointIndex::RankOf(const CFigure& figure)
{
    // A figure is in the tree once, so a node holding it is its node.
    std::uint32_t rank = kNone;
    for (const std::uint32_t guess : {m_NextRank, m_LastRank}) {
        if (guess < m_Nodes.size() && m_Nodes[guess].figure == &figure) {
            rank = guess;
            break;
        }
    }
    if (rank == kNone) {
        if (m_RankOf.empty()) {
            m_RankOf.reserve(m_Nodes.size());
            for (std::uint32_t node = 0; node < m_Nodes.size(); ++node)
                m_RankOf.emplace_back(m_Nodes[node].figure, node);
            std::sort(m_RankOf.begin(), m_RankOf.end());
        }
        const auto found = std::lower_bound(
            m_RankOf.begin(), m_RankOf.end(), std::make_pair(&figure, 0u),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        if (found == m_RankOf.end() || found->first != &figure)
            return kNone;
        rank = found->second;
    }
    m_LastRank = rank;
    m_NextRank = m_Nodes[rank].subtreeEnd;
    return rank;
}

void CGluePointIndex::Refile(CFigure& figure)
{
    const std::uint32_t first = RankOf(figure);
    if (first == kNone)
        return;
    for (std::uint32_t rank = first; rank < m_Nodes[first].subtreeEnd; ++rank) {
        if (m_pPartners)
            m_pPartners->PartnerMoved(m_Nodes[rank].figure);
        const auto dimension =
            static_cast<std::uint8_t>(DimensionIndex(m_Nodes[rank].figure->Is2D() != FALSE));
        for (const GluePointKind kind : {GluePointKind::Connection, GluePointKind::SideMiddle}) {
            if (!m_Built[LayerIndex(kind)])
                continue;
            const bool placed = ReachedCells(rank, kind);
            const Filing& filing = m_Filings[LayerIndex(kind)][rank];
            const bool unchanged =
                filing.dimension == dimension &&
                (placed ? !filing.always && filing.count == m_Reached.size() &&
                              std::equal(m_Reached.begin(), m_Reached.end(),
                                         m_FiledKeys.begin() + filing.first)
                        : filing.always);
            if (unchanged)
                continue; // most figures: their points have not moved
            Unfile(rank, kind);
            FileReached(rank, kind, placed);
        }
    }
}

bool CGluePointIndex::ToCell(CDPoint page, CellKey& key)
{
    if (!(std::fabs(page.x) <= kLargestFiled) || !(std::fabs(page.y) <= kLargestFiled))
        return false; // also for NaN
    // The floor of a value of at most about 1e9, without a call; it fits in 32 bits.
    static_assert(kLargestFiled / kCellSize + kCellOffset + 2 < INT32_MAX);
    const auto floorOf = [](double value) {
        const auto truncated = static_cast<std::int32_t>(value);
        return static_cast<double>(truncated) > value ? truncated - 1 : truncated;
    };
    key = {floorOf(page.x / kCellSize + kCellOffset), floorOf(page.y / kCellSize + kCellOffset)};
    return true;
}

bool CGluePointIndex::GluePoints(const Node& node, GluePointKind kind,
                                 std::vector<CDPoint>& out) const
{
    CFigure& figure = *node.figure;
    out.clear();
    if (!IsPlacedByFrame(figure))
        return false;
    if (kind == GluePointKind::Connection) {
        for (const auto& row : figure.GetConnectionPoints())
            out.push_back(figure.LocalToPage({row->X.GetValue(), row->Y.GetValue()}));
        return true;
    }
    if (figure.GetHandles().size() < kHandleCount)
        return true; // the side-middle searches refuse such a figure
    for (const int i : kSideMiddles)
        out.push_back(figure.LocalToPage(figure.HandleRecordPoint(i)));
    return true;
}

bool CGluePointIndex::ReachedCells(std::uint32_t rank, GluePointKind kind)
{
    // A point near a cell's edge is filed in the neighbouring cells it reaches as well, so a
    // query looks in one cell only.
    m_Reached.clear();
    if (!GluePoints(m_Nodes[rank], kind, m_Points))
        return false;
    for (const CDPoint point : m_Points) {
        CellKey low;
        CellKey high;
        if (!ToCell({point.x - kReach, point.y - kReach}, low) ||
            !ToCell({point.x + kReach, point.y + kReach}, high))
            return false;
        for (std::int32_t x = low.x; x <= high.x; ++x) {
            for (std::int32_t y = low.y; y <= high.y; ++y)
                m_Reached.push_back({x, y});
        }
    }
    std::sort(m_Reached.begin(), m_Reached.end(), [](const CellKey& a, const CellKey& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    m_Reached.erase(std::unique(m_Reached.begin(), m_Reached.end()), m_Reached.end());
    return true;
}

void CGluePointIndex::File(std::uint32_t rank, GluePointKind kind)
{
    FileReached(rank, kind, ReachedCells(rank, kind));
}

void CGluePointIndex::FileReached(std::uint32_t rank, GluePointKind kind, bool placed)
{
    Filing& filing = m_Filings[LayerIndex(kind)][rank];
    const auto dimension =
        static_cast<std::uint8_t>(DimensionIndex(m_Nodes[rank].figure->Is2D() != FALSE));
    Layer& layer = LayerOf(kind, dimension);
    if (!placed) {
        layer.always.insert(std::lower_bound(layer.always.begin(), layer.always.end(), rank), rank);
        filing = {0, 0, true, dimension};
        return;
    }
    filing = {static_cast<std::uint32_t>(m_FiledKeys.size()),
              static_cast<std::uint32_t>(m_Reached.size()), false, dimension};
    for (const CellKey& key : m_Reached) {
        std::uint32_t entry = layer.freeEntry;
        if (entry != kNone) {
            layer.freeEntry = layer.entries[entry].next;
        } else {
            entry = static_cast<std::uint32_t>(layer.entries.size());
            layer.entries.push_back({});
        }
        Slot& slot = *FindSlot(layer, key, true);
        layer.entries[entry] = {rank, slot.head, kNone};
        if (slot.head != kNone)
            layer.entries[slot.head].previous = entry;
        slot.head = entry;
        m_FiledKeys.push_back(key);
        m_FiledEntries.push_back(entry);
    }
}

void CGluePointIndex::Unfile(std::uint32_t rank, GluePointKind kind)
{
    Filing& filing = m_Filings[LayerIndex(kind)][rank];
    Layer& layer = LayerOf(kind, filing.dimension);
    if (filing.always) {
        const auto at = std::lower_bound(layer.always.begin(), layer.always.end(), rank);
        if (at != layer.always.end() && *at == rank)
            layer.always.erase(at);
    }
    for (std::uint32_t i = 0; i < filing.count; ++i) {
        const std::uint32_t taken = m_FiledEntries[filing.first + i];
        Entry& entry = layer.entries[taken];
        if (entry.previous != kNone) {
            layer.entries[entry.previous].next = entry.next;
        } else if (Slot* slot = FindSlot(layer, m_FiledKeys[filing.first + i], false)) {
            slot->head = entry.next;
        }
        if (entry.next != kNone)
            layer.entries[entry.next].previous = entry.previous;
        entry = {rank, layer.freeEntry, kNone};
        layer.freeEntry = taken;
    }
    filing = {};
}

void CGluePointIndex::FindNear(CDPoint page, GluePointKind kind, GlueSearch search, bool want2D,
                               std::vector<CFigure*>& out)
{
    out.clear();
    BuildLayer(kind);
    const int dimension = DimensionIndex(want2D);
    const Layer& layer = LayerOf(kind, dimension);
    std::vector<std::uint32_t>& ranks = m_Ranks;
    ranks.assign(layer.always.begin(), layer.always.end());
    CellKey key;
    if (!ToCell(page, key)) {
        // No grid cell holds such a point: every figure of the dimension is asked.
        ranks.clear();
        const std::vector<Filing>& filings = m_Filings[LayerIndex(kind)];
        for (std::uint32_t rank = 0; rank < m_Nodes.size(); ++rank) {
            if (filings[rank].dimension == dimension)
                ranks.push_back(rank);
        }
    } else if (const Slot* slot = FindSlot(layer, key)) {
        const std::size_t always = ranks.size();
        for (std::uint32_t entry = slot->head; entry != kNone; entry = layer.entries[entry].next)
            ranks.push_back(layer.entries[entry].rank);
        // A cell lists its figures newest first.
        std::sort(ranks.begin() + static_cast<std::ptrdiff_t>(always), ranks.end());
        std::inplace_merge(ranks.begin(), ranks.begin() + static_cast<std::ptrdiff_t>(always),
                           ranks.end());
        ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    }
    for (const std::uint32_t rank : ranks) {
        const Node& node = m_Nodes[rank];
        if (search == GlueSearch::Deep && node.container)
            continue;
        out.push_back(node.figure);
    }
}
