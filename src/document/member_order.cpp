#include "document/member_order.h"

#include <algorithm>
#include <utility>

CMemberOrder::CMemberOrder(std::span<const std::unique_ptr<CFigure>> members)
{
    m_Nodes.reserve(members.size());
    // A tree whose in-order walk is the list, each parent of a higher priority than its
    // children, built in one pass along the list's right spine.
    std::vector<int> spine;
    for (const auto& member : members) {
        const int node = AddNode(member.get(), false);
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
        stack.emplace_back(node, true);
        for (const int child : {m_Nodes[node].left, m_Nodes[node].right}) {
            if (child >= 0)
                stack.emplace_back(child, false);
        }
    }
    m_Nodes[m_Root].parent = -1;
    m_nUnindexed = m_Nodes.size();
}

std::size_t CMemberOrder::GetSize() const
{
    return static_cast<std::size_t>(SizeOf(m_Root));
}

int CMemberOrder::IndexOf(const CFigure* figure) const
{
    IndexFirstMembers();
    const int* found = figure ? m_NodeOf.Find(figure) : nullptr;
    if (!found)
        return -1;
    int node = *found;
    int index = SizeOf(m_Nodes[node].left);
    for (int up = m_Nodes[node].parent; up >= 0; node = up, up = m_Nodes[up].parent) {
        if (m_Nodes[up].right == node)
            index += SizeOf(m_Nodes[up].left) + 1;
    }
    return index;
}

bool CMemberOrder::Move(const CFigure* figure, std::size_t index)
{
    const int at = IndexOf(figure);
    if (at < 0)
        return false;
    int before = -1;
    int rest = -1;
    int moved = -1;
    int after = -1;
    Split(m_Root, at, before, rest);
    Split(rest, 1, moved, after);
    m_Root = Merge(before, after);
    if (m_Root >= 0)
        m_Nodes[m_Root].parent = -1;
    Place(moved, index);
    return true;
}

void CMemberOrder::Insert(CFigure* figure, std::size_t index)
{
    Place(AddNode(figure), index);
}

std::vector<CFigure*> CMemberOrder::GetOrder() const
{
    std::vector<CFigure*> order;
    order.reserve(GetSize());
    std::vector<int> stack;
    for (int node = m_Root; node >= 0 || !stack.empty();) {
        if (node >= 0) {
            stack.push_back(node);
            node = m_Nodes[node].left;
            continue;
        }
        node = stack.back();
        stack.pop_back();
        order.push_back(m_Nodes[node].figure);
        node = m_Nodes[node].right;
    }
    return order;
}

void CMemberOrder::Update(int node)
{
    Node& each = m_Nodes[node];
    each.size = 1 + SizeOf(each.left) + SizeOf(each.right);
    if (each.left >= 0)
        m_Nodes[each.left].parent = node;
    if (each.right >= 0)
        m_Nodes[each.right].parent = node;
}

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
    if (count <= left) {
        int inner = -1;
        Split(m_Nodes[node].left, count, first, inner);
        m_Nodes[node].left = inner;
        Update(node);
        rest = node;
    } else {
        int inner = -1;
        Split(m_Nodes[node].right, count - left - 1, inner, rest);
        m_Nodes[node].right = inner;
        Update(node);
        first = node;
    }
    if (first >= 0)
        m_Nodes[first].parent = -1;
    if (rest >= 0)
        m_Nodes[rest].parent = -1;
}

int CMemberOrder::AddNode(CFigure* figure, bool indexed)
{
    const int node = static_cast<int>(m_Nodes.size());
    Node added;
    added.figure = figure;
    added.priority = NextPriority();
    m_Nodes.push_back(added);
    if (indexed)
        *m_NodeOf.Insert(figure).first = node;
    return node;
}

void CMemberOrder::IndexFirstMembers() const
{
    // A figure added since under the same address keeps its own, later node, as it would
    // have had the members been entered first. The table takes them all at once, not growing
    // step by step through a long list.
    if (m_nUnindexed > 0)
        m_NodeOf.Reserve(m_NodeOf.GetCount() + m_nUnindexed);
    for (std::size_t i = 0; i < m_nUnindexed; ++i) {
        const auto [entry, added] = m_NodeOf.Insert(m_Nodes[i].figure);
        if (added || *entry < static_cast<int>(m_nUnindexed))
            *entry = static_cast<int>(i);
    }
    m_nUnindexed = 0;
}

void CMemberOrder::Place(int node, std::size_t index)
{
    m_Nodes[node].left = m_Nodes[node].right = m_Nodes[node].parent = -1;
    m_Nodes[node].size = 1;
    const int count = static_cast<int>(std::min(index, GetSize()));
    int before = -1;
    int after = -1;
    Split(m_Root, count, before, after);
    m_Root = Merge(Merge(before, node), after);
    m_Nodes[m_Root].parent = -1;
}

std::uint32_t CMemberOrder::NextPriority()
{
    // xorshift32
    m_Seed ^= m_Seed << 13;
    m_Seed ^= m_Seed >> 17;
    m_Seed ^= m_Seed << 5;
    return m_Seed;
}
