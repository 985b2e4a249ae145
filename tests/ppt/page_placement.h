#pragma once

// Where a figure of a page lies, from its cells and its parents' alone: an imported page has no
// view yet, whose pass would hand each figure its parents' placement and refresh the negated
// local pin it keeps beside its cells.

#include "figure/figure.h"

#include <vector>

namespace page_placement {

/// The placement the figure's parent hands it: the page root's own placement composed with
/// every group's between.
inline FigureTransform ParentPlacement(CFigure& figure)
{
    CFigure* parent = figure.GetParent();
    if (parent != nullptr)
        parent->UpdateNegLocPin();
    if (parent == nullptr)
        return FigureTransform();
    if (parent->GetParent() == nullptr)
        return parent->GetChildTransform();
    return parent->GetChildTransformIn(ParentPlacement(*parent));
}

/// The corners of the figure's box on the page, from its local (0, 0) round to (0, Height).
inline std::vector<CDPoint> PageCorners(CFigure& figure)
{
    const FigureTransform placement = ParentPlacement(figure);
    figure.UpdateNegLocPin();
    const double w = figure.Width.GetValue();
    const double h = figure.Height.GetValue();
    return {figure.LocalToParent(placement, CDPoint(0, 0)),
            figure.LocalToParent(placement, CDPoint(w, 0)),
            figure.LocalToParent(placement, CDPoint(w, h)),
            figure.LocalToParent(placement, CDPoint(0, h))};
}

/// The figure's bounds on the page (its outline turned, or its box), as min and max.
inline void PageBounds(CFigure& figure, CDPoint& min, CDPoint& max)
{
    figure.UpdateNegLocPin();
    figure.GetRotatedBounds(ParentPlacement(figure), min, max, 0);
}

} // namespace page_placement
