// The figures a move or a turn of the selection acts on, for quick look-ups of glue targets.
#pragma once

#include "figure/figure.h"

#include <unordered_set>

/// Answers whether a figure takes part in the move or turn (itself or through an ancestor), and
/// whether a glued connector acts on its own or follows its targets.
class CActingFigures {
public:
    explicit CActingFigures(const CFigureList& figures) : m_Figures(figures.begin(), figures.end())
    {
    }

    bool HoldsOrContains(const CFigure* target) const
    {
        for (const CFigure* f = target; f; f = f->GetParent())
            if (m_Figures.count(f) != 0)
                return true;
        return false;
    }

    /// A 1-D figure glued at both ends, one of them to a figure that acts, follows its targets
    /// instead of moving itself.
    bool IsFree(CFigure& figure) const
    {
        if (figure.Is2D() || !figure.GetBeginConnect() || !figure.GetEndConnect())
            return true;
        return !HoldsOrContains(figure.GetBeginConnect()) &&
               !HoldsOrContains(figure.GetEndConnect());
    }

private:
    std::unordered_set<const CFigure*> m_Figures;
};
