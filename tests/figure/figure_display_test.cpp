/*
 * Checks how a figure behaves on the screen: the rectangle it takes up, the area it marks for
 * redrawing, whether it draws at all, and the outline shown when it is selected. The fixture joins
 * a recording test surface to the drawing context of the shared figure tree, and AddPlacedFigure
 * puts one box under the root. The tests then change flags, layers, tracking or cells and compare
 * rectangles in page units, or recorded line calls in pixels.
 */
#include "figure_fixtures.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A box whose drawn shape is a small square around its centre, so that its bounds are smaller
/// than its box; it gives access to its handle records and tracked size.
class CSmallShapeFigure : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    // Hands the base class a 10 x 10 square already written to min and max. As the square differs
    // from the box, a test can tell which of the two a rectangle was built from.
    int GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                         int flag) override
    {
        // For a 100 x 50 box the local centre is (50, 25), which lands at page (250, 175), so the
        // square runs from (245, 170) to (255, 180).
        const CDPoint centre =
            LocalToParent(transform, CDPoint(Width.GetValue() / 2, Height.GetValue() / 2));
        min = CDPoint(centre.x - 5, centre.y - 5);
        max = CDPoint(centre.x + 5, centre.y + 5);
        return CFigure::GetRotatedBounds(transform, min, max, flag);
    }

    using CFigure::SetHandleGlued;
    void SetTrackSize(CDPoint size) { Track().size = size; }
};

class FigureDisplayTest : public FigureTreeTest {
protected:
    FigureDisplayTest() { m_Context.SetDC(&m_Surface.GetDC()); }
    // The surface is a member of this class and is destroyed before the base's context, so the
    // context has to let go of the DC here.
    ~FigureDisplayTest() override { m_Context.SetDC(nullptr); }

    /// A 100 x 50 box with its corner (0, 0) at page (200, 150).
    CSmallShapeFigure& AddPlacedFigure()
    {
        // Only the owning pointer moves into the root, so the reference taken beforehand stays
        // valid while the root keeps the figure.
        auto figure = std::make_unique<CSmallShapeFigure>(&Root(), CDPoint());
        CSmallShapeFigure& added = *figure;
        Root().AddChild(std::move(figure));
        Place(added, {.width = 100, .height = 50, .originX = 200, .originY = 150});
        // Place writes cells only, so the handle records and bounds are refreshed after it. With
        // track mode -1 the outline follows the figure's own cells.
        added.ResetHandleRecords();
        added.UpdateBounds();
        added.SetTrackMode(-1);
        return added;
    }

    // Keeps just the path calls, so that pen changes and other recorded calls do not disturb the
    // comparison.
    std::vector<std::string> LineCalls()
    {
        return m_Surface.GetDC().GetCallTexts({"MoveTo", "LineTo"});
    }

    CTestSurface m_Surface{200, 150, RGB(255, 255, 255)};
};

TEST_F(FigureDisplayTest, DisplayRectangleIsTheBoundsGrownOrTheBoxWithHandles)
{
    CSmallShapeFigure& figure = AddPlacedFigure();
    figure.SetMiscFlags(0);
    figure.GetDisplayRect();
    // The shape's bounds around the centre (250, 175), grown by 2.0.
    EXPECT_EQ(figure.GetDisplayRectValue(), CDRect(243, 168, 257, 182));

    // With handles shown the box counts instead of the shape: (200, 150) to (300, 200), grown by 2
    // on each side.
    figure.SetMiscFlags(MiscFlag::ObjHandles);
    figure.GetDisplayRect();
    EXPECT_EQ(figure.GetDisplayRectValue(), CDRect(198, 148, 302, 202));
}

TEST_F(FigureDisplayTest, GluedHandlesFollowThePositionFormulas)
{
    CSmallShapeFigure& figure = AddPlacedFigure();
    // Clears all eight flags first, so that nothing is left over from an earlier round.
    const auto glue = [&figure](std::initializer_list<int> handles) {
        for (int i = 0; i < 8; ++i)
            figure.SetHandleGlued(i, false);
        for (const int i : handles)
            figure.SetHandleGlued(i, true);
    };
    const auto glued = [&figure] {
        std::vector<int> handles;
        for (int i = 0; i < 8; ++i) {
            if (figure.GetHandles()[static_cast<std::size_t>(i)].Glued)
                handles.push_back(i);
        }
        return handles;
    };

    glue({0, 1, 5, 6, 7});
    figure.GetDisplayRect();
    EXPECT_TRUE(glued().empty()); // neither position cell holds a formula

    figure.OriginY.MakeScaled(&figure.Height, 3.0); // a built formula: OriginY = Height * 3
    // The flags are set again because the previous call cleared them. With a formula in OriginY
    // alone, handles 0, 6 and 7 on the local edge y = 0 stay glued, while 1 and 5 at half the
    // height do not.
    glue({0, 1, 5, 6, 7});
    figure.GetDisplayRect();
    EXPECT_EQ(glued(), (std::vector<int>{0, 6, 7}));
}

TEST_F(FigureDisplayTest, InvalidateAddsTheDisplayAreaAndConnectionPoints)
{
    CSmallShapeFigure& figure = AddPlacedFigure();
    figure.SetMiscFlags(0);
    auto point = std::make_unique<CConnectRow>();
    point->X.SetValue(300); // 200 units right of the box corner: outside the box
    point->Y.SetValue(0);
    figure.AppendConnectionPoint(std::move(point));

    m_Context.SetChangeRect(CDRect());
    // The connection point lies at page (500, 150) and adds one unit around itself, (499, 149) to
    // (501, 151). Joined with the shape's (243, 168) to (257, 182), this gives the expected
    // rectangle.
    figure.Invalidate();
    EXPECT_EQ(m_Context.GetChangeRect(), CDRect(243, 149, 501, 182));

    // A figure never placed is never invalidated, connection points or not.
    auto unplaced = std::make_unique<CSmallShapeFigure>();
    unplaced->SetContext(&m_Context);
    unplaced->AppendConnectionPoint(std::make_unique<CConnectRow>());
    m_Context.SetChangeRect(CDRect());
    unplaced->Invalidate();
    EXPECT_TRUE(m_Context.GetChangeRect().IsEmpty());
}

TEST_F(FigureDisplayTest, DrawAnswersWhetherTheFigureMeetsThePendingArea)
{
    CSmallShapeFigure& figure = AddPlacedFigure();
    figure.GetDisplayRect();
    struct Case {
        const char* what;
        CDRect pending;
        bool nonPrinting;
        int exportFlag;
        bool hiddenLayer;
        int expected;
    };
    // The first area ends at x = 210, short of the shape's grown edge at 243, so it is met only
    // through the wider rectangle of the box with handles, which starts at 198.
    const Case cases[] = {
        {"meets", CDRect(0, 0, 210, 160), false, 0, false, 1},
        {"elsewhere", CDRect(400, 400, 500, 500), false, 0, false, 0},
        {"nothing pending", CDRect(), false, 0, false, 0},
        {"non-printing on screen", CDRect(0, 0, 1000, 1000), true, 0, false, 1},
        {"non-printing in an export", CDRect(0, 0, 1000, 1000), true, 1, false, 0},
        {"hidden layer", CDRect(0, 0, 1000, 1000), false, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Context.SetChangeRect(c.pending);
        m_Context.SetExportFlag(c.exportFlag);
        figure.SetMiscFlags(MiscFlag::Default | (c.nonPrinting ? MiscFlag::NonPrinting : 0));
        // Each round rewrites every setting, so a hidden layer or an export flag does not carry
        // over into the next case.
        Drawing().GetLayer(0).bVisible = c.hiddenLayer ? 0 : 1;
        figure.SetLayer(c.hiddenLayer ? 0 : -1);
        EXPECT_EQ(figure.Draw(), c.expected);
    }
}

TEST_F(FigureDisplayTest, NonPrintingFiguresAreLeftOutWhilePrinting)
{
    CSmallShapeFigure& figure = AddPlacedFigure();
    figure.SetMiscFlags(MiscFlag::Default | MiscFlag::NonPrinting);
    figure.GetDisplayRect();
    m_Context.SetChangeRect(CDRect(0, 0, 1000, 1000));
    m_Surface.GetDC().m_bPrinting = TRUE;
    EXPECT_EQ(figure.Draw(), 0);
    // The root answers 0 as well, since its one child is left out.
    EXPECT_EQ(Root().Draw(), 0);
    m_Surface.GetDC().m_bPrinting = FALSE;
    EXPECT_EQ(figure.Draw(), 1);
}

TEST_F(FigureDisplayTest, SelectionOutlineShrinksToALineForThinBoxes)
{
    CSmallShapeFigure& figure = AddPlacedFigure();
    struct Case {
        const char* what;
        double width;
        double height;
        std::vector<std::string> calls;
    };
    // At zoom 1 a unit is 0.4 pixels: the corner (200, 150) lies at pixel (80, 60).
    const Case cases[] = {
        {"box",
         100,
         50,
         {"MoveTo(80, 60)", "LineTo(80, 80)", "LineTo(120, 80)", "LineTo(120, 60)",
          "LineTo(80, 60)"}},
        {"narrow", 1, 50, {"MoveTo(80, 60)", "LineTo(80, 80)"}},
        {"flat", 100, 1, {"MoveTo(80, 60)", "LineTo(120, 60)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A side of 1 unit is 0.4 pixels, too thin for a rectangle, so one line along the longer
        // side is expected.
        figure.Width.SetValue(c.width);
        figure.Height.SetValue(c.height);
        m_Surface.GetDC().ClearCalls();
        figure.DrawSelection(1);
        EXPECT_EQ(LineCalls(), c.calls);
    }
}

TEST_F(FigureDisplayTest, SelectionFollowsTheTrackedBoxAndTheLayer)
{
    CSmallShapeFigure& figure = AddPlacedFigure();
    figure.SetTrackMode(6);
    // The tracked box is given in page units: (300, 200) becomes pixel (120, 80), and 50 x 25
    // units become 20 x 10 pixels.
    figure.SetTrackOrigin(CDPoint(300, 200));
    figure.SetTrackSize(CDPoint(50, 25));
    m_Surface.GetDC().ClearCalls();
    figure.DrawSelection(1);
    EXPECT_EQ(LineCalls(),
              (std::vector<std::string>{"MoveTo(120, 80)", "LineTo(120, 90)", "LineTo(140, 90)",
                                        "LineTo(140, 80)", "LineTo(120, 80)"}));

    // Tracking is switched off again, so the box itself would be outlined; the hidden layer alone
    // accounts for the empty result.
    figure.SetTrackMode(-1);
    Drawing().GetLayer(2).bVisible = 0;
    figure.SetLayer(2);
    m_Surface.GetDC().ClearCalls();
    figure.DrawSelection(1);
    EXPECT_TRUE(LineCalls().empty());
}

TEST_F(FigureDisplayTest, DottedSelectionIsGreyAndPutsThePenBack)
{
    CSmallShapeFigure& figure = AddPlacedFigure();
    CGdiSurface* surface = m_Context.GetSurface();
    const CPen* before = m_Surface.GetDC().GetCurrentPen();
    figure.DrawSelection(3);
    // The outline is 40 x 20 pixels, about 120 around, so a solid line would reach the upper
    // limit.
    EXPECT_GT(m_Surface.CountPixels(RGB(150, 150, 150)), 20);
    EXPECT_LT(m_Surface.CountPixels(RGB(150, 150, 150)), 120); // dotted, not solid
    EXPECT_EQ(m_Surface.GetDC().GetCurrentPen(), before);
    EXPECT_EQ(surface->SetLineStyle(1), 1);
}

TEST_F(FigureDisplayTest, ToolMarksCoverThePinControlsAndEnds)
{
    CSmallShapeFigure& figure = AddPlacedFigure();
    auto control = std::make_unique<CControlRow>();
    control->X.SetValue(100);
    control->Y.SetValue(100);
    figure.AppendControl(std::move(control));
    CDRect rect;
    // The control at local (100, 100) lies at page (300, 250); each mark adds half a unit on every
    // side.
    figure.AddToolMarksToRect(rect, 1); // rotate: the pin at (200, 150) and the control
    EXPECT_EQ(rect, CDRect(199.5, 149.5, 300.5, 250.5));

    figure.Set2DFlag(FALSE);
    figure.SetMiscFlags(0);
    figure.BeginX().SetValue(10);
    figure.BeginY().SetValue(20);
    figure.EndX().SetValue(30);
    figure.EndY().SetValue(40);
    CDRect ends;
    // The pin and the control stay out this time: the rectangle spans just the two ends, (10, 20)
    // and (30, 40), with half a unit around them.
    figure.AddToolMarksToRect(ends, 0);
    EXPECT_EQ(ends, CDRect(9.5, 19.5, 30.5, 40.5));
}

} // namespace
