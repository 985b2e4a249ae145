// The figure tree of the outline import, the text-data builder and the outline writer.

#include "export/id_tree.h"

int CIdTree::Node::AddChild(CFigure* figure)
{
    m_Children.push_back(std::make_unique<Node>(figure, this));
    return static_cast<int>(m_Children.size()) - 1;
}

int CIdTree::Node::CountNodes() const
{
    int count = 0;
    std::vector<const Node*> pending{this};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        ++count;
        for (const auto& child : node->m_Children)
            pending.push_back(child.get());
    }
    return count;
}

void CIdTree::Node::DeleteChildren()
{
    // The subtrees are taken apart from the leaves up: a node whose children were all moved
    // out is deleted without recursing further.
    std::vector<std::unique_ptr<Node>> pending;
    pending.swap(m_Children);
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_Children)
            pending.push_back(std::move(child));
        node->m_Children.clear();
    }
}

std::vector<CIdTree::Node*> CIdTree::PreOrder(Node& start)
{
    std::vector<Node*> order;
    std::vector<Node*> pending{&start};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        order.push_back(node);
        const auto& children = node->GetChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(child->get());
    }
    return order;
}
