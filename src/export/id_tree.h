#pragma once

#include <memory>
#include <vector>

class CFigure;

/// A tree of figures that does not own them: the outline import lays its figures out along it,
/// the text-data writer and builder follow the glue of a page with it. Deleting the tree deletes
/// its nodes, never the figures. Every walk over the tree is iterative, so a tree as deep as
/// its number of nodes is handled without deep recursion.
class CIdTree {
public:
    class Node {
    public:
        Node(CFigure* figure, Node* parent) : m_pFigure(figure), m_pParent(parent) {}
        ~Node() { DeleteChildren(); }
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        /// Appends a child node for the figure; its index among the children.
        int AddChild(CFigure* figure);
        /// The number of nodes of this subtree, this node included.
        int CountNodes() const;
        /// Deletes every child subtree.
        void DeleteChildren();

        CFigure* GetFigure() const { return m_pFigure; }
        Node* GetParent() const { return m_pParent; }
        const std::vector<std::unique_ptr<Node>>& GetChildren() const { return m_Children; }
        Node* GetChild(std::size_t index) const { return m_Children[index].get(); }
        std::size_t GetChildCount() const { return m_Children.size(); }
        Node* GetLastChild() const { return m_Children.empty() ? nullptr : m_Children.back().get(); }

    private:
        std::vector<std::unique_ptr<Node>> m_Children;
        CFigure* m_pFigure;
        Node* m_pParent;
    };

    explicit CIdTree(CFigure* root) : m_Root(root, nullptr) {}
    virtual ~CIdTree() = default;
    CIdTree(const CIdTree&) = delete;
    CIdTree& operator=(const CIdTree&) = delete;

    Node& GetRoot() { return m_Root; }
    const Node& GetRoot() const { return m_Root; }

    /// The nodes of the subtree in depth-first pre-order (a node before its children, children
    /// in order).
    static std::vector<Node*> PreOrder(Node& start);

private:
    Node m_Root;
};
