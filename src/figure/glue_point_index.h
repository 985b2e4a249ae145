#pragma once

#include "core/geometric_types.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

class CFigure;
class CGroupFigure;
class CLinkRegistry;

/// The kinds of glue point a 1-D end is searched for when its figure is bound by position.
enum class GluePointKind {
    /// The figures' connection points.
    Connection,
    /// The middles of the figures' box sides (handle records 1, 3, 5 and 7).
    SideMiddle,
};

/// Which figures a search asks: the figures themselves (a group's own connection points
/// count), or what a deep search through the tree asks (the members of groups, not the groups).
enum class GlueSearch {
    Members,
    Deep,
};

/// Where the connection points and side middles of every figure of one page tree lie on the
/// page, so that re-gluing the 1-D figures of the page by position asks only the figures with
/// a glue point near each end instead of every figure of the page.
///
/// The answer is a superset, in the tree's pre-order (which is also the members' order within
/// each group): every figure of the tree with a glue point of the kind within a small distance
/// of the point, and every figure whose points cannot be placed by position (an OLE object,
/// whose frame ignores its parent's turn on the way back; a figure with a point that is not
/// finite). The figures still make their own test. A figure whose position, size, points,
/// placement in its parent or dimension change must be filed again (Refile) before the next
/// query.
///
/// The 2-D and the 1-D figures are filed apart, as the searches ask all 2-D figures before any
/// 1-D one: where many lines end on one point of a box, the box is found without listing the
/// lines.
class CGluePointIndex {
public:
    /// Takes in every figure of the tree under `root`; each kind's points are filed from the
    /// figures' positions at the kind's first query. A refiled figure is also reported to
    /// `partners`, whose kept dynamic partners then take its bounds anew.
    explicit CGluePointIndex(CGroupFigure& root, CLinkRegistry* partners = nullptr);
    CGluePointIndex(const CGluePointIndex&) = delete;
    CGluePointIndex& operator=(const CGluePointIndex&) = delete;
    ~CGluePointIndex();

    CGroupFigure& GetRoot() const { return m_Root; }

    /// Files the figure and every figure inside it again from their current positions (and
    /// reports them moved to the partners' registry). A figure that was not in the tree when
    /// the index was built is ignored.
    void Refile(CFigure& figure);

    /// The 2-D (or the 1-D) figures that may have a glue point of the kind at the page point,
    /// in tree order; with GlueSearch::Deep without the groups, whose deep searches only ask
    /// their members.
    void FindNear(CDPoint page, GluePointKind kind, GlueSearch search, bool want2D,
                  std::vector<CFigure*>& out);

private:
    struct Node {
        CFigure* figure = nullptr;
        bool container = false;       // a group: the deep searches pass to its members
        std::uint32_t subtreeEnd = 0; // one past the last node inside it, in pre-order
    };
    /// A grid cell. Only points within kLargestFiled of the origin are filed, so its
    /// coordinates fit in 32 bits, far from the least number, which marks an unused slot.
    struct CellKey {
        std::int32_t x = 0;
        std::int32_t y = 0;
        friend bool operator==(const CellKey&, const CellKey&) = default;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    static constexpr std::int32_t kUnusedX = INT32_MIN;
    /// A cell of the grid that has held a point: its key and the first of its entries. A slot
    /// that holds no cell has kUnusedX as its key's x. Twelve bytes: a large page's table
    /// holds about a slot per point.
    struct Slot {
        CellKey key{kUnusedX, 0};
        std::uint32_t head = kNone;
        bool Used() const { return key.x != kUnusedX; }
    };
    /// A figure filed in a cell; the cell's entries form a list, linked both ways so that a
    /// figure leaves a cell of many figures at once.
    struct Entry {
        std::uint32_t rank = 0;
        std::uint32_t next = kNone;
        std::uint32_t previous = kNone; // none for the cell's first entry
    };
    /// One kind's filing of the 2-D or of the 1-D figures: the grid cells (open addressing; a
    /// cell, once made, stays), their entries, and the nodes asked for every point, ascending.
    struct Layer {
        std::vector<Slot> slots; // a power of two in size
        std::size_t used = 0;
        std::vector<Entry> entries;
        std::uint32_t freeEntry = kNone; // a list through `next` of entries to reuse
        std::vector<std::uint32_t> always;
    };

    void AddNodes(CFigure& figure);
    /// The node of the figure, kNone when it is not in the tree.
    std::uint32_t RankOf(const CFigure& figure);
    /// Files every node in the kind's layer, once.
    void BuildLayer(GluePointKind kind);
    void File(std::uint32_t rank, GluePointKind kind);
    /// Files the node in the cells ReachedCells has just found for it (`placed`: what it
    /// answered), or in the always list, among the figures of its dimension.
    void FileReached(std::uint32_t rank, GluePointKind kind, bool placed);
    void Unfile(std::uint32_t rank, GluePointKind kind);
    /// The page positions of the node's glue points of the kind; FALSE when they cannot be
    /// placed by position and the node is to be asked for every point.
    bool GluePoints(const Node& node, GluePointKind kind, std::vector<CDPoint>& out) const;
    /// The grid cell of a page point; FALSE for a point too far out (or not finite) to file.
    static bool ToCell(CDPoint page, CellKey& key);
    static int LayerIndex(GluePointKind kind) { return kind == GluePointKind::Connection ? 0 : 1; }
    static int DimensionIndex(bool is2D) { return is2D ? 0 : 1; }
    Layer& LayerOf(GluePointKind kind, int dimension)
    {
        return m_Layers[LayerIndex(kind)][dimension];
    }
    static std::size_t Hash(const CellKey& key);
    /// The slot of the cell, made when `make` and it has none yet; null when not made.
    static Slot* FindSlot(Layer& layer, const CellKey& key, bool make);
    static const Slot* FindSlot(const Layer& layer, const CellKey& key);
    static void Grow(Layer& layer);
    /// Makes an empty layer's tables ready for about `cells` filed cells.
    static void Reserve(Layer& layer, std::size_t cells);
    /// The cells the points of the node reach, sorted; FALSE when a point cannot be filed.
    bool ReachedCells(std::uint32_t rank, GluePointKind kind);

    CGroupFigure& m_Root;
    CLinkRegistry* m_pPartners;
    std::vector<Node> m_Nodes; // pre-order
    // Every node by figure, sorted; made at the first figure not found by the guesses below.
    std::vector<std::pair<const CFigure*, std::uint32_t>> m_RankOf;
    // A bind refiles the figures in tree order, each once or twice in a row: the node after
    // the last one refiled and the last one itself are asked before the table.
    std::uint32_t m_NextRank = 1;
    std::uint32_t m_LastRank = 0;
    // Per node and kind: where it is filed, as a run of m_FiledKeys (a refiled node takes a
    // new run; the old one is left unused), or in the always list, and among which figures.
    struct Filing {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        bool always = false;
        std::uint8_t dimension = 0;
    };
    std::vector<Filing> m_Filings[2];
    std::vector<CellKey> m_FiledKeys;
    std::vector<std::uint32_t> m_FiledEntries; // the entry of each filed key
    Layer m_Layers[2][2]; // by kind, then 2-D and 1-D figures
    bool m_Built[2] = {false, false}; // each kind filed at its first query
    std::vector<CDPoint> m_Points;  // scratch of File
    std::vector<CellKey> m_Reached; // scratch of File
    std::vector<std::uint32_t> m_Ranks; // scratch of FindNear
};
