// The group's part of the updates that follow a change of its placement.

#include "figures/group_figure.h"

#include <cstddef>
#include <utility>
#include <vector>

// Members in order, a nested group walked where it stands; iterative, so that deeply nested
// groups cannot exhaust the stack.
void CGroupFigure::UpdateChildrenRecursive()
{
    std::vector<std::pair<CGroupFigure*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [group, next] = stack.back();
        if (next >= group->m_Children.size()) {
            stack.pop_back();
            continue;
        }
        CFigure* child = group->m_Children[next++].get();
        if (child->GetType() == FigureType::Group)
            stack.emplace_back(static_cast<CGroupFigure*>(child), 0); // `group` is not used again
        else
            child->RecalcGeometry();
    }
}
