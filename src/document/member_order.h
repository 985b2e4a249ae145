#pragma once

#include "figure/pointer_map.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CFigure;

/// The order of a group's members while a run of undo records moves members and puts figures
/// back among them. A move or an insertion at an index, and the lookup of a member's index,
/// each cost about the logarithm of the list's length (a tree of the members ordered by
/// position, balanced by random priorities), so a run of k records over n members costs about
/// n + k log n rather than the k n of moving the list's entries for each record. The group's
/// list itself is rewritten once, from GetOrder, when the run is over.
class CMemberOrder {
public:
    explicit CMemberOrder(std::span<const std::unique_ptr<CFigure>> members);
    CMemberOrder(const CMemberOrder&) = delete;
    CMemberOrder& operator=(const CMemberOrder&) = delete;
    ~CMemberOrder() = default;

    std::size_t GetSize() const;
    /// The figure's index in the order; -1 when it is not in it.
    int IndexOf(const CFigure* figure) const;
    /// Takes the member out and puts it at the index of the order without it (clamped to the
    /// end), as taking a member out of a list and inserting it again does. FALSE, changing
    /// nothing, when the figure is not a member.
    bool Move(const CFigure* figure, std::size_t index);
    /// Puts a figure that is not yet a member at the index (clamped to the end).
    void Insert(CFigure* figure, std::size_t index);
    /// The members, first to last.
    std::vector<CFigure*> GetOrder() const;

private:
    struct Node {
        CFigure* figure = nullptr;
        int left = -1;
        int right = -1;
        int parent = -1;
        int size = 1;
        std::uint32_t priority = 0;
    };

    int SizeOf(int node) const { return node < 0 ? 0 : m_Nodes[node].size; }
    void Update(int node);
    int Merge(int first, int second);
    /// Splits the tree into its first `count` members and the rest.
    void Split(int node, int count, int& first, int& rest);
    /// A node for the figure, entered in the table of nodes by figure unless `indexed` is
    /// false (the members the order starts with are entered when first looked up).
    int AddNode(CFigure* figure, bool indexed = true);
    /// Enters the members the order started with in the table of nodes by figure.
    void IndexFirstMembers() const;
    /// Puts a node that is in no tree at the index.
    void Place(int node, std::size_t index);
    std::uint32_t NextPriority();

    std::vector<Node> m_Nodes;
    // Built when a member is first looked up: a run that only puts figures back never needs
    // the starting members' entries, which on a long list cost more than the run.
    mutable CPointerMap<CFigure, int> m_NodeOf;
    mutable std::size_t m_nUnindexed = 0; // the first nodes not yet in m_NodeOf
    int m_Root = -1;
    std::uint32_t m_Seed = 0x9E3779B9u; // a fixed seed: the same runs build the same trees
};
