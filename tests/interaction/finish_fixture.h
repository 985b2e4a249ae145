#pragma once

#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/undo_history.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

/// The cells that place a figure, to compare a figure before an edit and after its undo.
struct FigureCells {
    double originX, originY, width, height, angle, beginX, beginY, endX, endY, pinX, pinY;

    static FigureCells Of(const CFigure& f)
    {
        return {f.OriginX.GetValue(),  f.OriginY.GetValue(), f.Width.GetValue(),
                f.Height.GetValue(),   f.Angle.GetValue(),   f.BeginX().GetValue(),
                f.BeginY().GetValue(), f.EndX().GetValue(),  f.EndY().GetValue(),
                f.LocPinX.GetValue(),  f.LocPinY.GetValue()};
    }
};

/// The kinds of a step without the cell records (104) that clearing formulas adds.
inline std::vector<int> WithoutCells(const std::vector<int>& kinds)
{
    std::vector<int> out;
    for (int kind : kinds)
        if (kind != EditKind::CellEdit)
            out.push_back(kind);
    return out;
}

/// The centre of a figure's turned box on the page.
inline CDPoint BoxCentre(CFigure& figure)
{
    CDPoint min;
    CDPoint max;
    figure.GetRotatedBounds(figure.GetParentTransform(), min, max, 0);
    return CDPoint((min.x + max.x) / 2, (min.y + max.y) / 2);
}

inline void ExpectSameCells(const FigureCells& a, const FigureCells& b, const char* what)
{
    const double* x = &a.originX;
    const double* y = &b.originX;
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(x[i], y[i], 1e-6) << what << " cell " << i;
}

/// A drawing view with rectangles, an edit step opened as a press opens it, and access to the
/// records of the step.
struct FinishWindow : DisplayWindow {
    FinishWindow() : DisplayWindow(400, 300, 2000, 1500) {}

    void Select(std::initializer_list<CFigure*> figures)
    {
        view.DeselectByLayer(-1);
        for (CFigure* f : figures)
            view.SelectFigure(f, FALSE);
    }
    /// Opens a step as the press does.
    void Press() { document.BeginEdit(); }
    /// Closes the step as the release does; TRUE when a step was stored.
    BOOL Release() { return document.EndEdit(); }
    /// The kinds of the records of the open step, in the order they were made.
    std::vector<int> OpenKinds()
    {
        std::vector<int> kinds;
        CEditStep* step = document.GetDrawing().GetUndoHistory().GetRecordingStep();
        if (!step)
            return kinds;
        // The step keeps its newest record first.
        for (std::size_t i = step->GetSize(); i-- > 0;)
            kinds.push_back(step->GetAt(i)->GetKind());
        return kinds;
    }
    /// The same kinds without the cell records (104) that clearing formulas adds.
    std::vector<int> OpenKindsWithoutCells() { return WithoutCells(OpenKinds()); }
};
