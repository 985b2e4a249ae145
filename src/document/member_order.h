#pragma once

#include "figure/pointer_map.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CFigure;

/// The order of a group's members while a run of undo records moves some of them, each taken
/// out of the list and put back at an index. A move, and the lookup of a mover's index, each
/// cost about the logarithm of the number of movers (a tree ordered by position, balanced by
/// random priorities). The members that never move stay in runs between the movers, one node
/// of the tree for each run, so the tree holds about twice as many nodes as there are movers
/// however long the list is: a run of k records over n members costs one pass over the list
/// and about k log k, rather than the k n of moving the list's entries for each record. The
/// group's list itself is rewritten once, from GetOrder, when the run is over.
///
/// When every move is known to be short (a step past a neighbour), the order is kept as a plain
/// list of the members instead: a move then shifts only the entries it passes, and a mover's
/// index is read, not counted, so a run of k steps costs one pass over the list and about k.
class CMemberOrder {
public:
    /// How far the moves are expected to take the movers.
    enum class Reach {
        Far,  // anywhere: the tree
        Near, // a few places: the plain list (a far move costs the entries it passes)
    };
    /// The members in their present order; `movers` names the figures that Move and IndexOf
    /// may be asked about (a figure that is no member is left out).
    CMemberOrder(std::span<const std::unique_ptr<CFigure>> members,
                 std::span<CFigure* const> movers, Reach reach = Reach::Far);
    CMemberOrder(const CMemberOrder&) = delete;
    CMemberOrder& operator=(const CMemberOrder&) = delete;
    ~CMemberOrder() = default;

    std::size_t GetSize() const;
    /// The mover's index in the order; -1 when it is no member or was not named a mover.
    int IndexOf(const CFigure* figure) const;
    /// Takes the mover out and puts it at the index of the order without it (clamped to the
    /// end), as taking a member out of a list and inserting it again does. FALSE, changing
    /// nothing, when the figure is no member or was not named a mover.
    bool Move(const CFigure* figure, std::size_t index);
    /// The members, first to last, each as its index in the list the order was made from.
    std::vector<std::size_t> GetOrder() const;

private:
    /// A mover, or a run of members that do not move: `count` members from `first` on, as
    /// they lay in the starting list.
    struct Node {
        std::size_t first = 0;
        int count = 1;
        int left = -1;
        int right = -1;
        int parent = -1;
        int size = 1; // the members of the subtree
        std::uint32_t priority = 0;
    };

    int SizeOf(int node) const { return node < 0 ? 0 : m_Nodes[node].size; }
    void Update(int node);
    int Merge(int first, int second);
    /// Splits the tree into its first `count` members and the rest; a run of members that
    /// straddles the cut is cut in two.
    void Split(int node, int count, int& first, int& rest);
    int AddNode(std::size_t first, int count, std::uint32_t priority);
    /// Puts a node that is in no tree at the index.
    void Place(int node, std::size_t index);
    std::uint32_t NextPriority();
    /// The plain list's Move.
    void MoveListed(int slot, std::size_t index);

    std::vector<Node> m_Nodes;
    // The movers' nodes (in the plain list: their slots); -1 for a mover that is no member.
    CPointerMap<CFigure, int> m_NodeOf;
    // The plain list (Reach::Near): an entry below the member count is a member that does not
    // move, by its starting index; mover s is entry count + s, its starting index and present
    // index at m_MoverFirst[s] and m_MoverAt[s].
    bool m_bListed = false;
    std::vector<std::size_t> m_Listed;
    std::vector<std::size_t> m_MoverFirst;
    std::vector<std::size_t> m_MoverAt;
    int m_Root = -1;
    std::uint32_t m_Seed = 0x9E3779B9u; // a fixed seed: the same runs build the same trees
};
