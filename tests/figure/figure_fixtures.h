/*
 * Supplies the common ground for figure tests: a document with one page and a root group, a simple
 * box figure to put into it, and helpers to place figures and compare points. FigureTreeTest wires
 * document, page and context together, and AddBox and AddGroup hang new figures under a parent
 * that owns them. CBoxFigure counts and records the calls it receives, and its two hooks let a
 * test act in the middle of a change batch.
 */
#pragma once

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

/// A plain box: the least figure kind, whose outline is its box. It records what the change
/// batch tells it, and can be told to refuse cloning or to stand in for a guide.
class CBoxFigure : public CFigure {
public:
    CBoxFigure() = default;
    CBoxFigure(CFigure* parent, CDPoint pagePoint) : CFigure(parent, pagePoint) {}

    std::unique_ptr<CFigure> Clone() override
    {
        // A null result lets a test see how callers cope with a figure that cannot be copied.
        if (m_FailClone)
            return nullptr;
        auto copy = std::make_unique<CBoxFigure>();
        copy->CopyFrom(*this);
        // The type is a member of this class, so it is copied separately. Counters, recorded cells
        // and hooks start fresh in the copy.
        copy->m_Type = m_Type;
        return copy;
    }

    int GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                         int flag) override
    {
        // The corners must be in min and max before the base class receives them.
        GetBoxCornerBounds(transform, min, max);
        return CFigure::GetRotatedBounds(transform, min, max, flag);
    }

    FigureType GetType() override { return m_Type; }

    BOOL OnCellChanged(CCell* cell) override
    {
        // Cells are kept in the order of the calls, repeats included, as pointers the figure does
        // not own.
        m_ChangedCells.push_back(cell);
        return TRUE;
    }

    int ProcessChangeFlags() override
    {
        // The count goes up before the hook runs, so the hook can tell which pass it is in.
        // Changes the hook makes are in place when the base class processes the flags.
        ++m_Processed;
        if (m_OnProcess)
            m_OnProcess(*this);
        return CFigure::ProcessChangeFlags();
    }

    void GlueEndsToTargets() override
    {
        // The base class is not called, so a reglue is counted and passed to the hook but moves no
        // ends here.
        ++m_Reglued;
        if (m_OnReglue)
            m_OnReglue(*this);
    }

    void SetTrackOrigin(CDPoint origin) { Track().origin = origin; }

    bool m_FailClone = false;
    FigureType m_Type = FigureType::Geometry;
    std::vector<CCell*> m_ChangedCells;
    int m_Processed = 0;
    int m_Reglued = 0;
    std::function<void(CBoxFigure&)> m_OnProcess;
    std::function<void(CBoxFigure&)> m_OnReglue;
};

/// Places a figure with plain cells: size, pin in the parent, angle in degrees, flips and the
/// local pin.
struct Placement {
    // The origin is where the local pin lands in the parent. With the pin at (0, 0) it is the box
    // corner; origin (250, 175) with pin (50, 25) puts the corner of a 100 x 50 box at (200, 150).
    double width = 100;
    double height = 50;
    double originX = 0;
    double originY = 0;
    double angleDegrees = 0;
    bool flipX = false;
    bool flipY = false;
    double pinX = 0;
    double pinY = 0;
};

inline void Place(CFigure& figure, const Placement& p)
{
    constexpr double kPi = 3.14159265358979323846;
    // Formulas are dropped before any value is written, so the cells hold plain numbers. The casts
    // give the list one element type.
    for (CCell* cell : {static_cast<CCell*>(&figure.Width), static_cast<CCell*>(&figure.Height),
                        static_cast<CCell*>(&figure.Angle), static_cast<CCell*>(&figure.OriginX),
                        static_cast<CCell*>(&figure.OriginY), static_cast<CCell*>(&figure.FlipX),
                        static_cast<CCell*>(&figure.FlipY), static_cast<CCell*>(&figure.LocPinX),
                        static_cast<CCell*>(&figure.LocPinY)})
        cell->ClearFormula();
    figure.Width.SetValue(p.width);
    figure.Height.SetValue(p.height);
    figure.OriginX.SetValue(p.originX);
    figure.OriginY.SetValue(p.originY);
    // The cell holds radians: 90 degrees are stored as about 1.5708.
    figure.Angle.SetValue(p.angleDegrees * kPi / 180);
    figure.FlipX.SetValue(p.flipX ? 1 : 0);
    figure.FlipY.SetValue(p.flipY ? 1 : 0);
    figure.LocPinX.SetValue(p.pinX);
    figure.LocPinY.SetValue(p.pinY);
    // Depends on the local pin, so it comes after both pin cells are set.
    figure.UpdateNegLocPin();
}

inline void ExpectNear(CDPoint actual, CDPoint expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

/// A document with one page shown through a drawing context, its root group placed as the
/// document numbers its pages.
class FigureTreeTest : public ::testing::Test {
protected:
    FigureTreeTest()
    {
        // The page gets its root before it moves into the drawing. The scale is worked out once
        // the context knows drawing and page, and Root() can be used only after m_Page is set.
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Page = &m_Document.GetDrawing().AddPage(std::move(page));
        m_Document.RenumberPages();
        m_Context.SetDrawing(&m_Document.GetDrawing());
        m_Context.SetPage(m_Page);
        m_Context.RecalcScale();
        Root().SetContext(&m_Context);
    }

    CGroupFigure& Root() { return *m_Page->GetRoot(); }
    CDrawing& Drawing() { return m_Document.GetDrawing(); }

    CBoxFigure& AddBox(CGroupFigure& parent, CDPoint pagePoint = {})
    {
        auto box = std::make_unique<CBoxFigure>(&parent, pagePoint);
        CBoxFigure& added = *box;
        parent.AddChild(std::move(box));
        return added;
    }

    CGroupFigure& AddGroup(CGroupFigure& parent, CDPoint pagePoint = {})
    {
        auto group = std::make_unique<CGroupFigure>(&parent, pagePoint);
        CGroupFigure& added = *group;
        parent.AddChild(std::move(group));
        return added;
    }

    CSchematDoc m_Document;
    // Declared after the document, so it is destroyed first, while the drawing and page it refers
    // to still exist.
    CDrawContext m_Context;
    CPage* m_Page = nullptr;
};
