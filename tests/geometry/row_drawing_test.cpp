/*
 * Draws geometry rows into a surface that records its GDI calls, and compares those calls, not
 * pixels, with expected ones. The fixture puts the surface and glyph sheet into the inherited
 * m_Context; a drawing test then builds a path, clears the record, draws, and reads lines through
 * LineCalls and handles through Glyphs. Expected coordinates are path coordinates times 0.4, so
 * (100, 50) appears as (40, 20). Hit tests, handle drags and angles are checked through the values
 * the rows give back.
 */
#include "figure/figure_tool_codes.h"
#include "figure/handle_glyphs.h"
#include "geometry_fixtures.h"
#include "platform/gdi/bitmap.h"
#include "resources/handle_glyph_sheet.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// One glyph drawn from the sheet: its centre, colour column and sheet row.
struct Glyph {
    long long x;
    long long y;
    long long column;
    long long row;

    friend bool operator==(const Glyph&, const Glyph&) = default;
};

std::ostream& operator<<(std::ostream& out, const Glyph& g)
{
    return out << "glyph(" << g.x << ", " << g.y << ", column " << g.column << ", row " << g.row
               << ")";
}

/// Rows drawn through a context at 0.4 pixels per unit (96 dpi, zoom 1) into a recording
/// surface, with the glyph sheet on the glyph surface.
class RowDrawingTest : public GeometryTest {
protected:
    RowDrawingTest()
    {
        m_Sheet.Attach(CreateHandleGlyphSheet());
        m_SheetDC.CreateCompatibleDC(nullptr);
        m_PreviousSheet = m_SheetDC.SelectObject(&m_Sheet);
        m_Context.SetGlyphSurfaceDC(&m_SheetDC);
        m_Context.SetDC(&m_Surface.GetDC());
    }
    ~RowDrawingTest() override
    {
        // m_Context is inherited and outlives the members declared here, so both pointers are
        // taken out before m_Surface and m_SheetDC are destroyed.
        m_Context.SetDC(nullptr);
        m_Context.SetGlyphSurfaceDC(nullptr);
        // GDI can't delete a bitmap that is still selected into a device context, so the sheet is
        // swapped out before its destructor runs.
        m_SheetDC.SelectObject(m_PreviousSheet);
    }

    std::vector<std::string> LineCalls()
    {
        return m_Surface.GetDC().GetCallTexts({"MoveTo", "LineTo"});
    }

    /// The glyphs drawn since the last clear: the image pass of each masked blit.
    std::vector<Glyph> Glyphs()
    {
        std::vector<Glyph> glyphs;
        for (const CDCCall& call : m_Surface.GetDC().GetCalls()) {
            // Counting just the SRCPAINT pass makes each glyph appear once. The size check comes
            // first because args[6] must exist before it is read.
            if (call.name != "BitBlt" || call.args.size() < 7 || call.args[6] != SRCPAINT)
                continue;
            // Turns the top left corner into the centre of a 16 pixel glyph and the source x into
            // a column number. The source y stays in pixels: a blit to (32, 12) from (48, 48)
            // gives centre (40, 20), column 3, row 48.
            glyphs.push_back({call.args[0] + 8, call.args[1] + 8, call.args[4] / 16, call.args[5]});
        }
        return glyphs;
    }

    CTestSurface m_Surface{200, 150, RGB(255, 255, 255)};
    CBitmap m_Sheet;
    CDC m_SheetDC;
    CBitmap* m_PreviousSheet = nullptr;
};

TEST_F(RowDrawingTest, SectionDrawsItsRangeWithTheCuts)
{
    CSectionBoxFigure& figure = AddFigure({.width = 200, .height = 100});
    CGeometrySection& section =
        figure.AddPath({{0, 0}, {100, 0}, {100, 100}, {200, 100}, {200, 0}});
    struct Case {
        const char* what;
        int first;
        int last;
        int cut;
        CDPoint beginPoint;
        CDPoint endPoint;
        std::vector<std::string> expected;
    };
    // MoveTo(0, 0) is the path's start and comes first even when a cut follows. In the third case
    // the begin cut (25, 0) becomes (10, 0), and row 4 stops at the end cut (200, 75), which is
    // (80, 30). The last case has the same cut points, but a cut of -1 ignores them and row 4 runs
    // on to (80, 0).
    const Case cases[] = {
        {"first row after the last draws only the move", 3, 2, 0, {}, {}, {"MoveTo(0, 0)"}},
        {"one row with both cuts",
         2,
         2,
         0,
         {100, 25},
         {100, 75},
         {"MoveTo(0, 0)", "MoveTo(40, 10)", "LineTo(40, 30)"}},
        {"first, middle and last rows",
         1,
         4,
         0,
         {25, 0},
         {200, 75},
         {"MoveTo(0, 0)", "MoveTo(10, 0)", "LineTo(40, 0)", "LineTo(40, 40)", "LineTo(80, 40)",
          "LineTo(80, 30)"}},
        {"no cuts",
         1,
         4,
         -1,
         {25, 0},
         {200, 75},
         {"MoveTo(0, 0)", "LineTo(40, 0)", "LineTo(40, 40)", "LineTo(80, 40)", "LineTo(80, 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        section.m_FirstRow = c.first;
        section.m_LastRow = c.last;
        section.m_BeginCut = c.cut;
        section.m_EndCut = c.cut;
        section.GetLineEnds().beginCutPoint = c.beginPoint;
        section.GetLineEnds().endCutPoint = c.endPoint;
        m_Surface.GetDC().ClearCalls();
        section.DrawPath();
        EXPECT_EQ(LineCalls(), c.expected);
    }
}

TEST_F(RowDrawingTest, ControlPointsShowOnlyWithTheSectorAndArcTools)
{
    CSectionBoxFigure& figure = AddFigure({.width = 200, .height = 100});
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 50}});
    CGeometryRow& row = *section.GetRow(1);
    const Glyph end{40, 20, 3, 48};
    const Glyph control{20, 10, 3, 96};
    struct Case {
        int tool;
        std::vector<Glyph> expected;
    };
    const Case cases[] = {
        {FigureToolCode::Select, {end}},
        {FigureToolCode::Line, {end}},
        {FigureToolCode::Sector, {control, end}},
        {FigureToolCode::Arc, {control, end}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        m_Context.SetToolCode(c.tool);
        m_Surface.GetDC().ClearCalls();
        row.DrawHandles(0, GlyphColumn::Grey);
        EXPECT_EQ(Glyphs(), c.expected);

        HandleHit hit;
        const bool controlHit = row.HitTestVertex({50, 25}, hit, FALSE) != 0;
        // Picking has to agree with drawing: the control point can be hit just with the tools that
        // draw it, the cases with two glyphs.
        EXPECT_EQ(controlHit, c.expected.size() == 2);
        if (controlHit) {
            EXPECT_EQ(hit.kind, RowHandleKind::ControlPoint);
            EXPECT_EQ(hit.index, 1);
            ExpectNear(hit.point, {50, 25});
        }
    }
}

TEST_F(RowDrawingTest, EndPointWinsOverTheControlPointInOneBox)
{
    CSectionBoxFigure& figure = AddFigure({.width = 200, .height = 100});
    CGeometrySection& section = figure.AddPath({{0, 0}, {8, 8}});
    m_Context.SetToolCode(FigureToolCode::Sector);
    HandleHit hit;
    // The control point is at (4, 4), so (6, 6) is 2 units from it and from the end point (8, 8)
    // in both x and y. Both boxes hold the point, and the end point must win.
    ASSERT_TRUE(section.GetRow(1)->HitTestVertex({6, 6}, hit, FALSE));
    EXPECT_EQ(hit.kind, RowHandleKind::EndPoint);
    EXPECT_EQ(hit.index, 0);
    // The box reaches 10 units each way, 4 pixels at this scale, and its edge counts: 10 still
    // hits and 10.5 misses.
    ASSERT_TRUE(section.GetRow(0)->HitTestVertex({10, -10}, hit, FALSE)); // the box's edge
    EXPECT_FALSE(section.GetRow(0)->HitTestVertex({10.5, 0}, hit, FALSE));

    figure.SetLockFlags(LockFlag::Vertex);
    EXPECT_FALSE(section.GetRow(1)->HitTestVertex({8, 8}, hit, FALSE));
    EXPECT_FALSE(section.GetRow(0)->HitTestVertex({0, 0}, hit, FALSE));
}

TEST_F(RowDrawingTest, LockedFiguresShowTheLockExceptOnSelectedParts)
{
    CSectionBoxFigure& figure = AddFigure({.width = 200, .height = 100});
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 50}}, RowKind::ArcTo);
    figure.SetLockFlags(LockFlag::Vertex);
    m_Context.SetToolCode(FigureToolCode::Arc);
    auto& row = static_cast<CPathRow&>(*section.GetRow(1));
    row.A.SetDouble(50);
    row.B.SetDouble(0);
    const Glyph lockAtControl{20, 0, 1, 128};
    const Glyph lockAtEnd{40, 20, 1, 128};
    struct Case {
        int selection;
        std::vector<Glyph> expected;
    };
    // Selection 1 is the control point, 10 the end point and 0 neither. A selected part gets its
    // own glyph in column 5, while the other keeps the lock from sheet row 128.
    const Case cases[] = {
        {0, {lockAtControl, lockAtEnd}},
        {1, {{20, 0, 5, 80}, lockAtEnd}},
        {10, {lockAtControl, {40, 20, 5, 48}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        m_Surface.GetDC().ClearCalls();
        row.DrawHandles(c.selection, GlyphColumn::Grey);
        EXPECT_EQ(Glyphs(), c.expected);
    }
    // A Start row shows the lock even when selected.
    m_Surface.GetDC().ClearCalls();
    section.GetRow(0)->DrawHandles(10, GlyphColumn::Grey);
    EXPECT_EQ(Glyphs(), std::vector<Glyph>{Glyph({0, 0, 1, 128})});
}

TEST_F(RowDrawingTest, EllipseAxisHandlesAreCappedAndJoinedByAGreyLine)
{
    CSectionBoxFigure& figure = AddFigure({.width = 200, .height = 100});
    CGeometrySection& section = figure.AddPath({{0, 0}});
    auto added = std::make_unique<CTestPathRow>(&figure, 1, &section, 0, RowKind::EllipseTo);
    // Taken before the pointer is moved: the move passes ownership on but leaves the row where it
    // is, so the reference stays valid.
    CTestPathRow& row = *added;
    section.AppendRow(std::move(added));
    row.X.SetDouble(100);
    row.Y.SetDouble(0);
    row.A.SetDouble(50);
    row.B.SetDouble(50);
    row.C().SetDouble(5); // sqrt(|5| - 1) = 2: handles 100 from the control point
    row.D().SetDouble(0);
    m_Context.SetToolCode(FigureToolCode::Sector);

    // The chord's middle (50, 0) is 50 away from the control point (50, 50). That distance times 2
    // is the 100, and the angle 0 in D lays the handles out along x.
    CDPoint h2;
    CDPoint h3;
    row.GetAxisHandles(h2, h3);
    ExpectNear(h2, {150, 50});
    ExpectNear(h3, {-50, 50});

    m_Surface.GetDC().ClearCalls();
    row.DrawHandles(2, GlyphColumn::Grey);
    // Selection 2 marks the first axis handle, hence column 5 for (60, 20) alone. The order is
    // control point, both axis handles, end point.
    const std::vector<Glyph> expected{
        {20, 20, 3, 80}, {60, 20, 5, 96}, {-20, 20, 3, 96}, {40, 0, 3, 48}};
    EXPECT_EQ(Glyphs(), expected);
    EXPECT_EQ(LineCalls(), (std::vector<std::string>{"MoveTo(60, 20)", "LineTo(-20, 20)"}));
    const std::vector<std::string> pens = m_Surface.GetDC().GetCallTexts({"SelectObject"});
    ASSERT_FALSE(pens.empty());
    EXPECT_NE(pens.front().find("pen(PS_SOLID, 1, RGB(150, 150, 150))"), std::string::npos)
        << pens.front();

    // A huge aspect puts the handles at most 6400 device units away.
    row.C().SetDouble(1e12);
    row.GetAxisHandles(h2, h3);
    // Without the limit the handle would be about 5e7 units away; 6400 device units are 16000
    // units at this scale.
    EXPECT_NEAR(h2.x - 50, m_Context.DeviceToDocX(6400), 1e-6);

    // Without a sweep neither the axis handles nor the line show.
    row.m_Sweep = 0;
    m_Surface.GetDC().ClearCalls();
    row.DrawHandles(0, GlyphColumn::Grey);
    EXPECT_EQ(Glyphs().size(), 2u);
    EXPECT_TRUE(LineCalls().empty());
}

TEST_F(RowDrawingTest, AxisHandleDragsSetAspectAndAngle)
{
    CSectionBoxFigure& figure = AddFigure({.width = 200, .height = 100});
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 0}}, RowKind::EllipseTo);
    auto& row = static_cast<CPathRow&>(*section.GetRow(1));
    row.A.SetDouble(50);
    row.B.SetDouble(20); // 20 from the chord's middle
    row.SetHandleStart({50, 20});
    // The offset counts from the handle start, so the handle lands at (50, 60). Its distance 40,
    // divided by the 20 between control point and chord, gives 2, and C becomes 2 * 2 + 1 = 5, the
    // inverse of the sqrt(|C| - 1) that places the handles.
    row.OffsetPart({0, 40}, 2); // the handle 40 below the control point
    EXPECT_DOUBLE_EQ(row.C().GetValue(), 5);
    EXPECT_NEAR(row.D().GetValue(), 1.5707963267948966, 1e-12);
    const double part2 = row.D().GetValue();
    row.OffsetPart({0, 40}, 3);
    EXPECT_NEAR(row.D().GetValue(), part2 - 3.1415926535, 1e-9); // pi apart, brought back
    row.SetHandleStart({50, 20});
    // Part 3 lies opposite part 2, so half a turn is added to its direction. Direction 0 gives pi,
    // which is kept, while pi/2 in the drag before came back as -pi/2.
    row.OffsetPart({30, 0}, 3);
    EXPECT_NEAR(row.D().GetValue(), 3.1415926535, 1e-12);

    // With the control point on the chord's middle the aspect is undefined: C and D stay.
    row.B.SetDouble(0);
    row.C().SetDouble(2);
    row.D().SetDouble(0.5);
    row.OffsetPart({5, 5}, 2);
    EXPECT_DOUBLE_EQ(row.C().GetValue(), 2);
    EXPECT_DOUBLE_EQ(row.D().GetValue(), 0.5);
    row.OffsetPart({5, 5}, 4); // parts above 3 do nothing
    EXPECT_DOUBLE_EQ(row.C().GetValue(), 2);
}

TEST_F(RowDrawingTest, AddFigureAngleWrapsIntoOneTurn)
{
    CSectionBoxFigure& source = AddFigure();
    CSectionBoxFigure& figure = AddFigure();
    CGeometrySection& section = figure.AddPath({{0, 0}, {10, 0}}, RowKind::EllipseTo);
    auto& row = static_cast<CPathRow&>(*section.GetRow(1));
    struct Case {
        const char* what;
        double d;
        double angle;
        bool flipX;
        double expected;
    };
    // The expected values need this shortened constant: the full 2 pi is about 1.8e-10 larger, far
    // beyond the 1e-12 tolerance below.
    const double twoPi = 6.283185307;
    // With one flip the result is the figure's angle minus D: 2.0 - 0.5 = 1.5. The first case sums
    // to 1e-7 short of a turn and still becomes 0.
    const Case cases[] = {
        {"just under a turn gives 0", 1.0, twoPi - 1e-7 - 1.0, false, 0},
        {"sum", 0.5, 1.0, false, 1.5},
        {"one flip subtracts", 0.5, 2.0, true, 1.5},
        {"a negative sum gains a turn", -1.0, -1.0, false, twoPi - 2.0},
        {"zero wraps to a whole turn, which is 0", 0.0, 0.0, false, 0},
        {"beyond a turn", 7.0, 0.0, false, 7.0 - twoPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.Angle.SetValue(c.angle);
        source.FlipX.SetValue(c.flipX ? 1 : 0);
        // AddFigureAngle writes its result back to D, so each case has to set D anew.
        row.D().SetDouble(c.d);
        row.AddFigureAngle(source);
        EXPECT_NEAR(row.D().GetValue(), c.expected, 1e-12);
    }
}

} // namespace
