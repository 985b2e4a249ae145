// The imported-vector model and the building of figures from its items.

#include "exchange/vector_importer.h"

#include "commands/commands_fixture.h"
#include "figures/picture_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/golden_image.h"
#include "geometry/geometry_section.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/framework/string_table.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the list of imported vector items and the step that turns that list into figures. The
// model tests add items to a CVectorImporter and read them back from m_items. The builder tests
// fill an importer, hand it to BuildFigures with a group on a view's page, and inspect the group's
// children. Most items matter by their order: a style comes before the outline it colours, and
// lines lie between a path begin and a path end to become a figure. BuildFigures is expected to
// return 0 when it succeeds and 1 when an item fails.
constexpr double kPiVector = 3.1415926535;

CVectorLine Line(double x1, double y1, double x2, double y2)
{
    return CVectorLine(CDPoint(x1, y1), CDPoint(x2, y2));
}

// The fill is red and the fill background blue, two clearly different colours, so a test can tell
// whether a negative pattern has exchanged them. Only the pattern, line width and line style vary
// between callers.
CVectorStyle Style(int pattern, int width = 1, int lineStyle = 1)
{
    CVectorStyle style;
    style.m_fillColor = RGB(220, 0, 0);
    style.m_fillBackColor = RGB(0, 0, 200);
    style.m_lineColor = 0;
    style.m_fillPattern = pattern;
    style.m_lineWidth = width;
    style.m_lineStyle = lineStyle;
    return style;
}

/// A group on the page of a view whose items' figures are built into it.
struct BuildWindow : CommandsWindow {
    BuildWindow()
    {
        // The raw pointer is taken before the group is moved into the root, which owns it from
        // then on. It stays usable only as long as the root keeps that child. Context, parent and
        // parent transform are set before the group is added.
        auto made = std::make_unique<CGroupFigure>();
        group = made.get();
        group->SetContext(&Context());
        group->SetParent(&Root());
        group->SetParentTransform(Root().GetChildTransform());
        Root().AddChild(std::move(made));
    }

    int Build(CVectorImporter& importer) { return importer.BuildFigures(group, &view); }
    // Gives null both for an index past the last child and for a child that is no CGeometryFigure,
    // so one null check in a test covers a missing figure and one of the wrong type.
    CGeometryFigure* Figure(std::size_t i)
    {
        return i < group->GetChildCount() ? dynamic_cast<CGeometryFigure*>(group->GetChild(i))
                                          : nullptr;
    }

    CGroupFigure* group = nullptr;
};

/// A bitmap item whose header describes no bitmap: building its figure fails.
CVectorBitmap FailingBitmap()
{
    CVectorBitmap bitmap;
    bitmap.m_corner2 = CDPoint(10, 10);
    // One row of four bytes is supplied, so the item does carry data. What describes no bitmap is
    // the negative width together with 7 bits per pixel.
    bitmap.m_pBits.assign(4, 0);
    bitmap.m_rowBytes = 4;
    bitmap.m_width = -3;
    bitmap.m_height = 1;
    bitmap.m_bitsPerPixel = 7;
    return bitmap;
}

} // namespace

// ---- The model

TEST(VectorImporterTest, AddersOffsetThenScalePointsOnly)
{
    CVectorImporter importer(2.0);
    // The offset must be set before items are added, because the adders apply it as each item
    // enters the list, not when figures are built.
    importer.m_offset = CDPoint(10, -5);
    importer.AddLine(Line(0, 0, 1, 1));
    CVectorArc arc;
    arc.m_corner1 = CDPoint(0, 0);
    arc.m_corner2 = CDPoint(4, 2);
    arc.m_startAngle = 0;
    arc.m_endAngle = kPiVector;
    importer.AddArc(arc);
    CVectorText text;
    text.m_size = 14;
    text.m_height = 3.5;
    text.SetText("abc", 3);
    importer.AddText(text);

    // The cast is unchecked, so the indices here must follow the order of the Add calls above:
    // line, arc, text.
    const auto& line = static_cast<const CVectorLine&>(*importer.m_items[0]);
    // Offset first, then scale: the start (0, 0) gives (0 + 10) * 2 = 20 and (0 - 5) * 2 = -10,
    // and the end (1, 1) gives 22 and -8. Scaling first would give 10 and -5 for the start.
    EXPECT_DOUBLE_EQ(line.m_start.x, 20);
    EXPECT_DOUBLE_EQ(line.m_start.y, -10);
    EXPECT_DOUBLE_EQ(line.m_end.x, 22);
    EXPECT_DOUBLE_EQ(line.m_end.y, -8);
    const auto& kept = static_cast<const CVectorArc&>(*importer.m_items[1]);
    // Angles, text size and text height are not positions and must come through unchanged, while
    // the arc's corner moves like a line's end: (4 + 10) * 2 = 28.
    EXPECT_DOUBLE_EQ(kept.m_startAngle, 0);
    EXPECT_DOUBLE_EQ(kept.m_endAngle, kPiVector);
    EXPECT_DOUBLE_EQ(kept.m_corner2.x, 28);
    const auto& moved = static_cast<const CVectorText&>(*importer.m_items[2]);
    EXPECT_EQ(moved.m_size, 14);
    EXPECT_DOUBLE_EQ(moved.m_height, 3.5);
    EXPECT_STREQ(moved.GetText(), "abc");
    EXPECT_EQ(text.GetText(), nullptr); // moved, so it is freed once, by the list's item
}

TEST(VectorImporterTest, BitmapBlocksMoveIntoTheList)
{
    CVectorImporter importer(1.0);
    CVectorBitmap bitmap;
    bitmap.m_pBits.assign(16, 0xAB);
    bitmap.m_pColorTable.assign(16, 0);
    importer.AddBitmap(bitmap);
    // The adder empties the caller's pixel block instead of copying it, so a bitmap object cannot
    // be added a second time with its data.
    EXPECT_TRUE(bitmap.m_pBits.empty());
    const auto& item = static_cast<const CVectorBitmap&>(*importer.m_items[0]);
    EXPECT_EQ(item.m_pBits.size(), 16u);
    EXPECT_EQ(item.m_pColorTable.size(), 16u);
}

TEST(VectorImporterTest, TextSettersCopyAndConvert)
{
    CVectorText text;
    // The length decides how much is taken, not the terminating null: 3 of the 6 characters are
    // kept.
    text.SetText("abcdef", 3);
    EXPECT_STREQ(text.GetText(), "abc");
    // A length of 0 clears the text to a null pointer, not to an empty string, so readers of
    // GetText have to allow for null.
    text.SetText("x", 0);
    EXPECT_EQ(text.GetText(), nullptr);
    // Each accented letter is one UTF-16 unit here and must become the single byte E9, not a
    // two-byte UTF-8 sequence. In the expected literal the hex escape ends at the t, which is no
    // hex digit.
    const char16_t wide[] = u"\u00e9t\u00e9";
    text.SetTextWide(wide, 3);
    EXPECT_STREQ(text.GetText(), "\xE9t\xE9");
}

TEST(VectorImporterTest, TextBoxFollowsTheAlignmentCode)
{
    struct Case {
        int align;
        CDRect box;
    };
    const CDPoint p(100, 50);
    // For a 40 by 20 box at (100, 50), codes 6 to 8 start at x 100, 9 to 11 are centred on it (80
    // to 120) and 12 to 14 end at it (60 to 100). Within each three, the y range ends at 50, is
    // centred on it, or starts there. Codes 0 to 5 all span y 30 to 50 and differ only in x. The
    // codes -1 and 20 give the same box as 8.
    const Case cases[] = {
        {-1, {100, 50, 140, 70}}, {0, {100, 30, 140, 50}}, {1, {80, 30, 120, 50}},
        {2, {60, 30, 100, 50}},   {3, {100, 30, 140, 50}}, {4, {80, 30, 120, 50}},
        {5, {100, 30, 140, 50}},  {6, {100, 30, 140, 50}}, {7, {100, 40, 140, 60}},
        {8, {100, 50, 140, 70}},  {9, {80, 30, 120, 50}},  {10, {80, 40, 120, 60}},
        {11, {80, 50, 120, 70}},  {12, {60, 30, 100, 50}}, {13, {60, 40, 100, 60}},
        {14, {60, 50, 100, 70}},  {20, {100, 50, 140, 70}},
    };
    for (const Case& c : cases) {
        const CDRect box = TextBoxForAlignment(p, 40, 20, c.align);
        EXPECT_DOUBLE_EQ(box.left, c.box.left) << c.align;
        EXPECT_DOUBLE_EQ(box.top, c.box.top) << c.align;
        EXPECT_DOUBLE_EQ(box.right, c.box.right) << c.align;
        EXPECT_DOUBLE_EQ(box.bottom, c.box.bottom) << c.align;
    }
}

// ---- Building figures

TEST(VectorBuilderTest, ItemListsBecomeFigures)
{
    // fill puts items into an empty importer and check looks at the group after a build that
    // should have returned 0. A new case needs only a name and these two functions.
    struct Case {
        const char* name;
        std::function<void(CVectorImporter&)> fill;
        std::function<void(BuildWindow&)> check;
    };
    const Case cases[] = {
        {"two lines there and back close one section",
         [](CVectorImporter& in) {
             in.AddStyle(Style(1));
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 0));
             in.AddLine(Line(10, 0, 0, 0));
             in.AddPathEnd(CVectorPathEnd(1));
         },
         [](BuildWindow& w) {
             CGeometryFigure* figure = w.Figure(0);
             ASSERT_NE(figure, nullptr);
             ASSERT_EQ(figure->GetGeometrySectionCount(), 1);
             const CGeometrySection& section = *figure->GetGeometrySection(0);
             // Two lines make three rows: one for the starting point and one for each line's end.
             ASSERT_EQ(section.m_Rows.size(), 3u);
             // The outline is closed by formulas that refer to the first row's cells, not by a
             // repeat of its coordinates as numbers.
             EXPECT_EQ(section.m_Rows.back()->X.GetFormula(), "Geometry1.X1");
             EXPECT_EQ(section.m_Rows.back()->Y.GetFormula(), "Geometry1.Y1");
             EXPECT_EQ(section.m_Filled.GetByte(), 1);
         }},
        {"a line ending on its start is no figure",
         [](CVectorImporter& in) {
             in.AddPathBegin({});
             in.AddLine(Line(5, 5, 5, 5));
             in.AddPathEnd(CVectorPathEnd(0));
         },
         [](BuildWindow& w) { EXPECT_EQ(w.group->GetChildCount(), 0u); }},
        {"a joint 0.00002 apart starts a second section",
         [](CVectorImporter& in) {
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 0));
             // With this case and the next, the tolerance for joining lines is held between
             // 0.000005 and 0.00002 units: a gap above it opens a new section, one below it goes
             // on with the current one.
             in.AddLine(Line(10.00002, 0, 10, 10));
             in.AddPathEnd(CVectorPathEnd(0));
         },
         [](BuildWindow& w) { EXPECT_EQ(w.Figure(0)->GetGeometrySectionCount(), 2); }},
        {"a joint 0.000005 apart continues the section",
         [](CVectorImporter& in) {
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 0));
             in.AddLine(Line(10.000005, 0, 10, 10));
             in.AddPathEnd(CVectorPathEnd(0));
         },
         [](BuildWindow& w) { EXPECT_EQ(w.Figure(0)->GetGeometrySectionCount(), 1); }},
        {"no fill pattern on a closed outline keeps it filled",
         [](CVectorImporter& in) {
             in.AddStyle(Style(0));
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 0));
             in.AddLine(Line(10, 0, 10, 10));
             in.AddLine(Line(10, 10, 0, 0));
             in.AddPathEnd(CVectorPathEnd(1));
         },
         [](BuildWindow& w) {
             // Closedness and pattern are kept apart: the section still counts as filled, and the
             // absence of a fill is carried by pattern 0 in the figure's format.
             EXPECT_EQ(w.Figure(0)->GetGeometrySection(0)->m_Filled.GetByte(), 1);
             EXPECT_EQ(w.Figure(0)->GetFillFormat().FillPattern, 0);
         }},
        {"no fill pattern on an open outline",
         [](CVectorImporter& in) {
             in.AddStyle(Style(0));
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 0));
             in.AddLine(Line(10, 0, 10, 10));
             // The same path end as in the closed case, but the last line stops at (10, 10)
             // instead of returning to (0, 0), so the section is not marked as filled.
             in.AddPathEnd(CVectorPathEnd(1));
         },
         [](BuildWindow& w) {
             EXPECT_EQ(w.Figure(0)->GetGeometrySection(0)->m_Filled.GetByte(), 0);
         }},
        {"an arc twice as wide as high",
         [](CVectorImporter& in) {
             CVectorArc arc;
             arc.m_corner1 = CDPoint(0, 0);
             arc.m_corner2 = CDPoint(40, 20);
             arc.m_endAngle = kPiVector;
             in.AddPathBegin({});
             in.AddArc(arc);
             in.AddPathEnd(CVectorPathEnd(0));
         },
         [](BuildWindow& w) {
             const CGeometryRow& row = *w.Figure(0)->GetGeometrySection(0)->m_Rows.back();
             EXPECT_EQ(row.GetKind(), RowKind::EllipseTo);
             // Cell C holds the ratio of the axes, 40 / 20 = 2, and cell D the direction of the
             // long axis, which is 0 for a wide ellipse.
             EXPECT_NEAR(const_cast<CGeometryRow&>(row).GetCell(RowPart::C)->GetValue(), 2, 1e-9);
             EXPECT_NEAR(const_cast<CGeometryRow&>(row).GetCell(RowPart::D)->GetValue(), 0, 1e-9);
         }},
        {"an arc twice as high as wide",
         [](CVectorImporter& in) {
             CVectorArc arc;
             arc.m_corner1 = CDPoint(0, 0);
             arc.m_corner2 = CDPoint(20, 40);
             arc.m_endAngle = kPiVector;
             in.AddPathBegin({});
             in.AddArc(arc);
             in.AddPathEnd(CVectorPathEnd(0));
         },
         [](BuildWindow& w) {
             CGeometryRow& row = *w.Figure(0)->GetGeometrySection(0)->m_Rows.back();
             // The ratio is again 40 / 20 = 2, long axis over short one and not width over height,
             // which would be 0.5. The upright shape shows only in cell D, a quarter turn. The
             // shortened pi above is off by less than 1e-10, well inside the tolerance.
             EXPECT_NEAR(row.GetCell(RowPart::C)->GetValue(), 2, 1e-9);
             EXPECT_NEAR(row.GetCell(RowPart::D)->GetValue(), kPiVector / 2, 1e-9);
         }},
        {"line width 0 draws no line",
         [](CVectorImporter& in) {
             in.AddStyle(Style(1, 0, 3));
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 10));
             in.AddPathEnd(CVectorPathEnd(0));
         },
         [](BuildWindow& w) {
             // The line is hidden by style 0, which replaces the requested style 3, while the
             // width becomes 1. The next case is the opposite: width -1 is stored as 0 and style 3
             // is kept.
             EXPECT_EQ(w.Figure(0)->GetLineFormat().LineWidth, 1);
             EXPECT_EQ(w.Figure(0)->GetLineFormat().LineStyle, 0);
         }},
        {"line width -1 is width 0",
         [](CVectorImporter& in) {
             in.AddStyle(Style(1, -1, 3));
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 10));
             in.AddPathEnd(CVectorPathEnd(0));
         },
         [](BuildWindow& w) {
             EXPECT_EQ(w.Figure(0)->GetLineFormat().LineWidth, 0);
             EXPECT_EQ(w.Figure(0)->GetLineFormat().LineStyle, 3);
         }},
        {"a negative pattern exchanges the colours",
         [](CVectorImporter& in) {
             in.AddStyle(Style(-5));
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 0));
             in.AddLine(Line(10, 0, 10, 10));
             in.AddLine(Line(10, 10, 0, 0));
             in.AddPathEnd(CVectorPathEnd(1));
         },
         [](BuildWindow& w) {
             const CDrawing& drawing = w.document.GetDrawing();
             const FillFormat& fill = w.Figure(0)->GetFillFormat();
             EXPECT_EQ(fill.FillPattern, 5);
             // The pattern keeps its absolute value, 5, and the style's background blue becomes
             // the foreground. Formats hold the drawing's colour numbers, so the expected values
             // go through FindColor too.
             EXPECT_EQ(fill.FillForegnd.GetByte(), drawing.FindColor(RGB(0, 0, 200)));
             EXPECT_EQ(fill.FillBackgnd, drawing.FindColor(RGB(220, 0, 0)));
         }},
        {"a figure narrower than a unit is a unit wide",
         [](CVectorImporter& in) {
             in.AddPathBegin({});
             // A vertical line has no width of its own. The figure gets one unit, the drawing's
             // scale factor, while its height stays 30.
             in.AddLine(Line(5, 0, 5, 30));
             in.AddPathEnd(CVectorPathEnd(0));
         },
         [](BuildWindow& w) {
             EXPECT_DOUBLE_EQ(w.Figure(0)->Width.GetValue(),
                              w.document.GetDrawing().GetScaleFactor());
             EXPECT_NEAR(w.Figure(0)->Height.GetValue(), 30, 1e-9);
         }},
        {"lines after a path end are dropped",
         [](CVectorImporter& in) {
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 0));
             in.AddPathEnd(CVectorPathEnd(0));
             in.AddLine(Line(0, 20, 10, 20));
             in.AddLine(Line(10, 20, 10, 30));
         },
         [](BuildWindow& w) { EXPECT_EQ(w.group->GetChildCount(), 1u); }},
        {"a figure open at a path begin or the end never reaches the group",
         [](CVectorImporter& in) {
             in.AddPathBegin({});
             in.AddLine(Line(0, 0, 10, 0));
             // The second begin discards the figure still open from the first, and the list then
             // ends before the second one is closed. Only a path end hands a figure to the group.
             in.AddPathBegin({});
             in.AddLine(Line(0, 20, 10, 20));
         },
         [](BuildWindow& w) { EXPECT_EQ(w.group->GetChildCount(), 0u); }},
        {"a Bezier segment becomes a spline start and a knot",
         [](CVectorImporter& in) {
             CVectorBezier bezier;
             // The four points of the one segment end up as three rows: the starting point, the
             // spline start and a single knot.
             bezier.m_points = {CDPoint(0, 0), CDPoint(10, 20), CDPoint(30, 20), CDPoint(40, 0)};
             in.AddPathBegin({});
             in.AddBezier(bezier);
             in.AddPathEnd(CVectorPathEnd(0));
         },
         [](BuildWindow& w) {
             const CGeometrySection& section = *w.Figure(0)->GetGeometrySection(0);
             ASSERT_EQ(section.m_Rows.size(), 3u);
             EXPECT_EQ(section.m_Rows[1]->GetKind(), RowKind::SplineStart);
             EXPECT_EQ(section.m_Rows[2]->GetKind(), RowKind::SplineKnot);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new window and importer, so child 0 is always the first figure of that
        // case. With scale 1, the coordinates in the cases can be compared directly with figure
        // sizes.
        BuildWindow window;
        CVectorImporter importer(1.0);
        c.fill(importer);
        EXPECT_EQ(window.Build(importer), 0);
        c.check(window);
    }
}

TEST(VectorBuilderTest, EveryOutlineTakesTheNearestColoursOfItsOwnStyle)
{
    // Colours repeat, alternate and change from one outline to the next: each outline's fill,
    // background and line colours are the drawing's nearest to its own style's, whatever the
    // outlines before it asked for.
    BuildWindow window;
    CVectorImporter importer(1.0);
    std::vector<CVectorStyle> styles;
    // A fixed seed makes the colours the same on each run, and the unsigned arithmetic wraps
    // around by definition.
    std::uint32_t seed = 7;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1664525u + 1013904223u;
        CVectorStyle style = Style(1);
        // Every third outline repeats the red fill and the others take the upper 24 bits of the
        // seed. The background is the lower 24 bits on every fifth outline and blue otherwise, and
        // the line colour runs through seven greys, from 0 to 0xD8D8D8. The different periods keep
        // the three colours from changing in step.
        style.m_fillColor = i % 3 == 0 ? RGB(220, 0, 0) : (seed >> 8) & 0xFFFFFF;
        style.m_fillBackColor = i % 5 == 0 ? seed & 0xFFFFFF : RGB(0, 0, 200);
        style.m_lineColor = static_cast<COLORREF>(i % 7) * 0x242424;
        importer.AddStyle(style);
        importer.AddPathBegin({});
        importer.AddLine(Line(0, i, 10, i));
        importer.AddLine(Line(10, i, 5, i + 5));
        // The third line returns to (0, i), which closes the triangle, so each style yields one
        // closed outline.
        importer.AddLine(Line(5, i + 5, 0, i));
        importer.AddPathEnd(CVectorPathEnd(1));
        styles.push_back(style);
    }
    ASSERT_EQ(window.Build(importer), 0);
    // One figure for each style is what lets the loop below pair figure i with style i, so a
    // mismatch has to stop the test here.
    ASSERT_EQ(window.group->GetChildCount(), styles.size());
    const CDrawing& drawing = window.document.GetDrawing();
    for (std::size_t i = 0; i < styles.size(); ++i) {
        SCOPED_TRACE(i);
        const CGeometryFigure* figure = window.Figure(i);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->GetFillFormat().FillForegnd.GetByte(),
                  drawing.FindColor(styles[i].m_fillColor));
        EXPECT_EQ(figure->GetFillFormat().FillBackgnd, drawing.FindColor(styles[i].m_fillBackColor));
        EXPECT_EQ(figure->GetLineColor(), drawing.FindColor(styles[i].m_lineColor));
    }
}

TEST(VectorBuilderTest, FailingBitmapKeepsTheEarlierFigures)
{
    BuildWindow window;
    CVectorImporter importer(1.0);
    importer.AddPathBegin({});
    importer.AddLine(Line(0, 0, 10, 10));
    importer.AddPathEnd(CVectorPathEnd(0));
    CVectorBitmap bitmap = FailingBitmap();
    importer.AddBitmap(bitmap);
    // This outline stands behind the failing bitmap. If it were built as well and the picture
    // stayed, the group would hold three children, which the upper bound below rules out.
    importer.AddPathBegin({});
    importer.AddLine(Line(0, 0, 20, 20));
    importer.AddPathEnd(CVectorPathEnd(0));
    EXPECT_EQ(window.Build(importer), 1);
    EXPECT_EQ(importer.m_bFailed, 1);
    ASSERT_GE(window.group->GetChildCount(), 1u);
    EXPECT_NE(window.Figure(0), nullptr);
    EXPECT_LE(window.group->GetChildCount(), 2u); // the picture that failed may stay
}

TEST(VectorBuilderTest, TheProgressWindowRunsThroughEveryItemAndCloses)
{
    // Lists shorter and longer than the hundred steps the bar shows; the last figure fails in
    // the last case, which closes the window all the same.
    struct Case {
        int lines;
        bool failingBitmap;
    };
    // With 7 lines there are fewer items than steps, with 333 there are more. The last case has
    // 120 lines and the bitmap, 121 items in all.
    const Case cases[] = {{1, false}, {7, false}, {333, false}, {120, true}};
    for (const Case& c : cases) {
        BuildWindow window;
        CVectorImporter importer(1.0);
        for (int i = 0; i < c.lines; ++i)
            importer.AddLine(Line(i, 0, i, 10));
        if (c.failingBitmap) {
            CVectorBitmap bitmap = FailingBitmap();
            importer.AddBitmap(bitmap);
        }
        // The lines are added without a path begin, as the bar's range follows the number of items
        // in the list, not the number of figures that come of them.
        const int items = static_cast<int>(importer.GetItems().size());
        std::vector<CProgressRecord> records;
        CProgressDlg::SetRecorder(&records);
        const int result = window.Build(importer);
        // The recorder points to a vector local to this loop pass. It is taken away before the
        // first ASSERT, which could leave the test early and let later windows write to a
        // destroyed vector.
        CProgressDlg::SetRecorder(nullptr);
        EXPECT_EQ(result, c.failingBitmap ? 1 : 0) << c.lines;
        ASSERT_EQ(records.size(), 1u) << c.lines;
        const CProgressRecord& progress = records[0];
        EXPECT_TRUE(progress.created && progress.shown && progress.destroyed) << c.lines;
        EXPECT_EQ(progress.text, LoadString(33289)) << c.lines;
        EXPECT_EQ(progress.lower, 0) << c.lines;
        EXPECT_EQ(progress.upper, items) << c.lines;
        EXPECT_EQ(progress.position, items) << c.lines; // the bar reached the failing item
    }
}

TEST(VectorBuilderTest, TextsAreTurnedByTheirAlignment)
{
    BuildWindow window;
    CVectorImporter importer(1.0);
    CVectorText aligned;
    aligned.SetFaceName("Arial");
    aligned.m_position = CDPoint(100, 100);
    aligned.m_angle = 30;
    // Code 8 places the box with its corner on the position, so that corner is the point that
    // should stay put when the text is turned. The second text sets no alignment and serves as the
    // contrast.
    aligned.m_align = 8;
    aligned.SetText("Turned", 6);
    importer.AddText(aligned);
    CVectorText plain;
    plain.SetFaceName("Arial");
    plain.m_position = CDPoint(100, 300);
    plain.m_angle = 30;
    plain.SetText("Plain", 5);
    importer.AddText(plain);
    ASSERT_EQ(window.Build(importer), 0);
    ASSERT_EQ(window.group->GetChildCount(), 2u);
    CGeometryFigure& turned = *window.Figure(0);
    CGeometryFigure& unturned = *window.Figure(1);
    // The item's angle is in degrees and the figure's in radians: 30 * pi / 180 is about 0.5236.
    // For the aligned text only the amount is checked, while the unaligned one must also have a
    // positive sign.
    EXPECT_NEAR(std::fabs(turned.Angle.GetValue()), 30 * kPiVector / 180, 1e-6);
    // Turned about its position, its box's corner stays there.
    const CDPoint corner = turned.LocalToPage(CDPoint(0, 0));
    // Both ends of the box's left side are tried, so the check does not depend on which way the
    // figure's local y axis runs. Half a unit of deviation is allowed.
    const CDPoint cornerHigh = turned.LocalToPage(CDPoint(0, turned.Height.GetValue()));
    const bool atPosition = std::hypot(corner.x - 100, corner.y - 100) < 0.5 ||
                            std::hypot(cornerHigh.x - 100, cornerHigh.y - 100) < 0.5;
    EXPECT_TRUE(atPosition);
    EXPECT_NEAR(unturned.Angle.GetValue(), 30 * kPiVector / 180, 1e-9);
    EXPECT_EQ(unturned.GetText(), "Plain");
}

TEST(VectorBuilderTest, WantedHeightGrowsTheSizeByWholePoints)
{
    struct Case {
        double height;
        bool grows;
    };
    // A height of 0 asks for nothing and leaves the size at 10. A height of 8 needs a larger size,
    // and 1e12 cannot be reached, so it shows that the growth stops at the limit of 1638.
    for (const Case c : {Case{0.0, false}, Case{8.0, true}, Case{1e12, true}}) {
        BuildWindow window;
        CVectorImporter importer(1.0);
        CVectorText text;
        text.SetFaceName("Arial");
        text.m_size = 10;
        text.m_height = c.height;
        text.SetText("Tall", 4);
        importer.AddText(text);
        ASSERT_EQ(window.Build(importer), 0);
        const CharRun* run = window.Figure(0)->GetTextBlock()->GetCharRun(0);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->Size.GetInt() > 10, c.grows) << c.height;
        EXPECT_LE(run->Size.GetInt(), 1638) << c.height;
    }
}

TEST(VectorBuilderTest, TextsOfEveryAlignmentMatchTheirGoldenImage)
{
    // One text per alignment code in a cell of its own, with a cross on its position; the
    // texts turned by 20 degrees turn about the position, the unaligned one about its box.
    DisplayWindow window(800, 600, 2000, 1500);
    // The grid is switched off so that only the crosses and texts appear in the compared picture.
    window.document.SetGridShown(FALSE);
    CVectorImporter importer(1.0);
    const int codes[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    for (int i = 0; i < 16; ++i) {
        // Four cells to a row, using integer division: i = 6 falls in column 2 of row 1, so p is
        // (1100, 490). The text's own position is 100 further in x and 80 further in y.
        const CDPoint p(100 + (i % 4) * 500, 120 + (i / 4) * 370);
        importer.AddPathBegin({});
        importer.AddLine(Line(p.x - 20, p.y, p.x + 20, p.y));
        importer.AddPathEnd(CVectorPathEnd(0));
        importer.AddPathBegin({});
        importer.AddLine(Line(p.x, p.y - 20, p.x, p.y + 20));
        importer.AddPathEnd(CVectorPathEnd(0));
        CVectorText text;
        text.SetFaceName("Arial");
        text.m_position = CDPoint(p.x + 100, p.y + 80);
        // Codes are i - 1, so the odd i turn the even codes 0 to 14, while -1 and the odd codes
        // stay level.
        text.m_angle = i % 2 ? 20 : 0;
        text.m_align = codes[i];
        const std::string label = "Code " + std::to_string(codes[i]);
        text.SetText(label.c_str(), static_cast<int>(label.size()));
        importer.AddText(text);
        importer.AddPathBegin({});
        importer.AddLine(Line(p.x + 90, p.y + 80, p.x + 110, p.y + 80));
        // This line does not start where the previous one ended, so the small cross is one figure
        // with two sections, unlike the larger cross above, which is made of two figures.
        importer.AddLine(Line(p.x + 100, p.y + 70, p.x + 100, p.y + 90));
        importer.AddPathEnd(CVectorPathEnd(0));
    }
    // The group is set up as in BuildWindow, but by hand, since this test needs a window of a
    // given size that can be painted.
    auto made = std::make_unique<CGroupFigure>();
    CGroupFigure* group = made.get();
    group->SetContext(&window.Context());
    group->SetParent(&window.Root());
    group->SetParentTransform(window.Root().GetChildTransform());
    window.Root().AddChild(std::move(made));
    ASSERT_EQ(importer.BuildFigures(group, &window.view), 0);
    // The bounds are updated once the figures are in the group and before the window is painted.
    group->UpdateBounds();
    window.Paint();
    golden::ExpectMatchesGolden(*window.Picture(), "../exchange/text_alignments.png");
}
