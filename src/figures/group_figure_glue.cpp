// The searches for glue points through a group's children.

#include "figures/group_figure.h"

// Asks the members in list order and stops at the first index other than -1, as the other three
// searches here do. An earlier member therefore wins even when a later one lies nearer. A nested
// group answers through the same call, and an empty group gives -1.
int CGroupFigure::FindConnectionPointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D)
{
    for (const auto& child : m_Children) {
        const int index = child->FindConnectionPointDeep(pagePoint, found, want2D);
        if (index != -1)
            return index;
    }
    return -1;
}

int CGroupFigure::FindEdgeMidpointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D)
{
    for (const auto& child : m_Children) {
        const int index = child->FindEdgeMidpointDeep(pagePoint, found, want2D);
        if (index != -1)
            return index;
    }
    return -1;
}

// `point` goes by reference to one member after another, so a member that answers -1 must leave it
// unchanged for the next.
int CGroupFigure::SnapToConnectionPoint(CDPoint& point, CFigure*& found, BOOL want2D)
{
    for (const auto& child : m_Children) {
        const int index = child->SnapToConnectionPoint(point, found, want2D);
        if (index != -1)
            return index;
    }
    return -1;
}

int CGroupFigure::SnapToGluePoint(CDPoint& point, CFigure*& found, BOOL add, BOOL want2D)
{
    for (const auto& child : m_Children) {
        const int index = child->SnapToGluePoint(point, found, add, want2D);
        if (index != -1)
            return index;
    }
    return -1;
}
