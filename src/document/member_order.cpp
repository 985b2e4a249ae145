/*
 * Tracks where movers end up in a list of members without touching that list. The constructor
 * builds either a plain list of entries or a tree whose in-order walk gives the order and whose
 * subtree sizes give the positions. In the tree, Move cuts the mover's node out with two calls of
 * Split, joins the remainder with Merge and has Place insert the node again. The map from figure
 * to node or slot is filled once and stays valid, because nodes keep their index in m_Nodes.
 */
#include "document/member_order.h"

#include <algorithm>
#include <utility>

CMemberOrder::CMemberOrder(std::span<const std::unique_ptr<CFigure>> members,
                           std::span<CFigure* const> movers, Reach reach)
{
    m_NodeOf.Reserve(movers.size());
    for (CFigure* mover : movers) {
        if (mover)
            *m_NodeOf.Insert(mover).first = -1;
    }
    if (reach == Reach::Near) {
        m_bListed = true;
        const std::size_t count = members.size();
        m_Listed.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            int* slot = m_NodeOf.IsEmpty() ? nullptr : m_NodeOf.Find(members[i].get());
            if (!slot) {
                m_Listed[i] = i;
                continue;
            }
            *slot = static_cast<int>(m_MoverFirst.size());
            // Members A, B, C, D with C as the only mover give the entries 0, 1, 4, 3, and
            // m_MoverFirst[0] is 2.
            m_Listed[i] = count + m_MoverFirst.size();
            m_MoverFirst.push_back(i);
            m_MoverAt.push_back(i);
        }
        return;
    }
    // The nodes in list order: each mover, and each run of members between movers. Splits
    // add at most one node for each move.
    m_Nodes.reserve(3 * m_NodeOf.GetCount() + 1);
    std::vector<int> sequence;
    sequence.reserve(2 * m_NodeOf.GetCount() + 1);
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        int* mover = m_NodeOf.IsEmpty() ? nullptr : m_NodeOf.Find(members[i].get());
        if (!mover)
            continue;
        // Five members with the third as mover give a run of 2 from 0, the mover at 2 and a run of
        // 2 from 3; adjacent movers get no empty run between them.
        if (runStart < i)
            sequence.push_back(AddNode(runStart, static_cast<int>(i - runStart), NextPriority()));
        *mover = AddNode(i, 1, NextPriority());
        sequence.push_back(*mover);
        runStart = i + 1;
    }
    if (runStart < members.size()) {
        sequence.push_back(
            AddNode(runStart, static_cast<int>(members.size() - runStart), NextPriority()));
    }
    // A tree whose in-order walk is the sequence, each parent of a higher priority than its
    // children, built in one pass along the tree's right spine.
    std::vector<int> spine;
    // The spine runs from the root down the right children. Nodes of lower priority than the new
    // one leave it, and the topmost of these becomes the new node's left child, since they all
    // come earlier in the order.
    for (const int node : sequence) {
        int last = -1;
        while (!spine.empty() && m_Nodes[spine.back()].priority < m_Nodes[node].priority) {
            last = spine.back();
            spine.pop_back();
        }
        m_Nodes[node].left = last;
        if (!spine.empty())
            m_Nodes[spine.back()].right = node;
        spine.push_back(node);
    }
    if (spine.empty())
        return;
    m_Root = spine.front();
    // The sizes and parents, children before their parents.
    std::vector<std::pair<int, bool>> stack{{m_Root, false}};
    while (!stack.empty()) {
        auto [node, visited] = stack.back();
        stack.pop_back();
        if (visited) {
            Update(node);
            continue;
        }
        // Goes under its children on the stack, so it comes up again once their sizes are final.
        stack.emplace_back(node, true);
        for (const int child : {m_Nodes[node].left, m_Nodes[node].right}) {
            if (child >= 0)
                stack.emplace_back(child, false);
        }
    }
    m_Nodes[m_Root].parent = -1;
}

std::size_t CMemberOrder::GetSize() const
{
    return m_bListed ? m_Listed.size() : static_cast<std::size_t>(SizeOf(m_Root));
}

int CMemberOrder::IndexOf(const CFigure* figure) const
{
    const int* found = figure ? m_NodeOf.Find(figure) : nullptr;
    if (!found || *found < 0)
        return -1;
    if (m_bListed)
        return static_cast<int>(m_MoverAt[static_cast<std::size_t>(*found)]);
    int node = *found;
    // Counts what lies before the mover: its left subtree, then, for each ancestor reached from
    // its right side, that ancestor's left subtree and own members. With 1 member to the mover's
    // left and a parent run of 3 that has 2 to its left, the index is 1 + 2 + 3 = 6.
    int index = SizeOf(m_Nodes[node].left);
    for (int up = m_Nodes[node].parent; up >= 0; node = up, up = m_Nodes[up].parent) {
        if (m_Nodes[up].right == node)
            index += SizeOf(m_Nodes[up].left) + m_Nodes[up].count;
    }
    return index;
}

bool CMemberOrder::Move(const CFigure* figure, std::size_t index)
{
    if (m_bListed) {
        const int* slot = figure ? m_NodeOf.Find(figure) : nullptr;
        if (!slot || *slot < 0)
            return false;
        MoveListed(*slot, index);
        return true;
    }
    const int at = IndexOf(figure);
    if (at < 0)
        return false;
    int before = -1;
    int rest = -1;
    int moved = -1;
    int after = -1;
    Split(m_Root, at, before, rest);
    Split(rest, 1, moved, after); // a mover's node holds it alone
    m_Root = Merge(before, after);
    if (m_Root >= 0)
        m_Nodes[m_Root].parent = -1;
    Place(moved, index);
    return true;
}

void CMemberOrder::MoveListed(int slot, std::size_t index)
{
    const std::size_t mover = static_cast<std::size_t>(slot);
    const std::size_t count = m_Listed.size();
    const std::size_t at = m_MoverAt[mover];
    // Taken out, the list has count - 1 entries: an index past them puts the mover last.
    const std::size_t target = std::min(index, count - 1);
    // Moves an entry one place and updates m_MoverAt if it is another mover. For a move from 1 to
    // 3, the entries at 2 and 3 go to 1 and 2 in that order, so none is overwritten before it is
    // read.
    const auto shift = [&](std::size_t from, std::size_t to) {
        const std::size_t entry = m_Listed[from];
        m_Listed[to] = entry;
        if (entry >= count)
            m_MoverAt[entry - count] = to;
    };
    if (at < target) {
        for (std::size_t i = at; i < target; ++i)
            shift(i + 1, i);
    } else {
        for (std::size_t i = at; i > target; --i)
            shift(i - 1, i);
    }
    m_Listed[target] = count + mover;
    m_MoverAt[mover] = target;
}

std::vector<std::size_t> CMemberOrder::GetOrder() const
{
    std::vector<std::size_t> order;
    order.reserve(GetSize());
    if (m_bListed) {
        const std::size_t count = m_Listed.size();
        for (const std::size_t entry : m_Listed)
            order.push_back(entry < count ? entry : m_MoverFirst[entry - count]);
        return order;
    }
    // The stack holds the nodes whose left subtree is being listed; each is listed itself when it
    // is popped, before its right subtree.
    std::vector<int> stack;
    for (int node = m_Root; node >= 0 || !stack.empty();) {
        if (node >= 0) {
            stack.push_back(node);
            node = m_Nodes[node].left;
            continue;
        }
        node = stack.back();
        stack.pop_back();
        const Node& each = m_Nodes[node];
        for (std::size_t i = 0; i < static_cast<std::size_t>(each.count); ++i)
            order.push_back(each.first + i);
        node = each.right;
    }
    return order;
}

// Needs the sizes of both children to be right, so callers work from the bottom up. It leaves the
// node's own parent alone: a new root must have that set to -1, where IndexOf stops climbing.
void CMemberOrder::Update(int node)
{
    Node& each = m_Nodes[node];
    each.size = each.count + SizeOf(each.left) + SizeOf(each.right);
    if (each.left >= 0)
        m_Nodes[each.left].parent = node;
    if (each.right >= 0)
        m_Nodes[each.right].parent = node;
}

// Expects the members of first to come before those of second. The root of higher priority stays
// on top and the other tree is merged into its facing side, which keeps the order.
int CMemberOrder::Merge(int first, int second)
{
    if (first < 0)
        return second;
    if (second < 0)
        return first;
    if (m_Nodes[first].priority > m_Nodes[second].priority) {
        m_Nodes[first].right = Merge(m_Nodes[first].right, second);
        Update(first);
        return first;
    }
    m_Nodes[second].left = Merge(first, m_Nodes[second].left);
    Update(second);
    return second;
}

void CMemberOrder::Split(int node, int count, int& first, int& rest)
{
    if (node < 0) {
        first = rest = -1;
        return;
    }
    const int left = SizeOf(m_Nodes[node].left);
    const int own = m_Nodes[node].count;
    if (count <= left) {
        // A local rather than a reference to the node's link, since AddNode deeper in the
        // recursion may reallocate m_Nodes.
        int inner = -1;
        Split(m_Nodes[node].left, count, first, inner);
        m_Nodes[node].left = inner;
        Update(node);
        rest = node;
    } else if (count >= left + own) {
        int inner = -1;
        Split(m_Nodes[node].right, count - left - own, inner, rest);
        m_Nodes[node].right = inner;
        Update(node);
        first = node;
    } else {
        // The cut falls inside this run: its tail becomes a node of its own, in the place of
        // this one over the right subtree (the same priority keeps the tree's order).
        const int cut = count - left;
        // With 2 members to the left, a run of 5 from 3 and a count of 4, cut is 2: this node
        // keeps 3 and 4, and the tail gets 3 members from 5. A mover's single member cannot
        // straddle a cut.
        const int tail = AddNode(m_Nodes[node].first + static_cast<std::size_t>(cut), own - cut,
                                 m_Nodes[node].priority);
        m_Nodes[tail].right = m_Nodes[node].right;
        m_Nodes[node].right = -1;
        m_Nodes[node].count = cut;
        Update(node);
        Update(tail);
        first = node;
        rest = tail;
    }
    if (first >= 0)
        m_Nodes[first].parent = -1;
    if (rest >= 0)
        m_Nodes[rest].parent = -1;
}

int CMemberOrder::AddNode(std::size_t first, int count, std::uint32_t priority)
{
    const int node = static_cast<int>(m_Nodes.size());
    Node added;
    added.first = first;
    added.count = count;
    added.size = count;
    added.priority = priority;
    m_Nodes.push_back(added);
    return node;
}

void CMemberOrder::Place(int node, std::size_t index)
{
    m_Nodes[node].left = m_Nodes[node].right = m_Nodes[node].parent = -1;
    m_Nodes[node].size = m_Nodes[node].count;
    // The mover is out of the tree by now, so GetSize counts the order without it.
    const int count = static_cast<int>(std::min(index, GetSize()));
    int before = -1;
    int after = -1;
    Split(m_Root, count, before, after);
    m_Root = Merge(Merge(before, node), after);
    m_Nodes[m_Root].parent = -1;
}

// The state must not be zero, as the shifts and xors would then give zero for good; from a nonzero
// seed they never reach it.
std::uint32_t CMemberOrder::NextPriority()
{
    // xorshift32
    m_Seed ^= m_Seed << 13;
    m_Seed ^= m_Seed >> 17;
    m_Seed ^= m_Seed << 5;
    return m_Seed;
}
