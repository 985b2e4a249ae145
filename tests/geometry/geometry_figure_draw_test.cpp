/*
 * Checks what drawing a geometry figure puts on a device, from finished pictures down to single
 * device calls. The fixtures set up the colour table and shadow offset, Dress gives a figure its
 * formats, Map chooses the screen or printer scale, and DrawFigure recalculates and draws. Tests
 * attach a recording surface to the shared context, draw, detach it and then look at pixels or at
 * the list of calls. One test swaps the context's surface for a PostScript one and examines the
 * page that Ghostscript renders from it. Hand-worked positions rely on 0.4 pixels per unit on the
 * screen and 2.4 on the printer.
 */
#include "document/drawing.h"
#include "figure_draw_fixtures.h"
#include "golden_image.h"
#include "platform/gdi/pen.h"
#include "render/gdi_surface.h"
#include "render/postscript_surface.h"
#include "support/eps_checks.h"
#include "support/gdi_test_surface.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kYellow = RGB(250, 220, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// Colour indexes of the drawing's table, set by the fixture.
constexpr BYTE kBlackIndex = 1;
constexpr BYTE kRedIndex = 2;
constexpr BYTE kBlueIndex = 3;
constexpr BYTE kYellowIndex = 4;
constexpr BYTE kGreenIndex = 5;
constexpr BYTE kGreyIndex = 6;
constexpr BYTE kWhiteIndex = 7;

// Base of all drawing tests here. It changes the drawing and the context that the inherited
// fixture provides, so tests can name colours by index and expect shadows 10 units right and down.
class GeometryDrawTest : public DrawnFigureTest {
protected:
    GeometryDrawTest()
    {
        // The order has to match the index constants: entry i goes to table index i + 1, so kRed
        // at position 1 becomes kRedIndex, 2.
        const COLORREF colours[] = {kBlack, kRed, kBlue, kYellow, kGreen, kGrey, kWhite};
        for (BYTE i = 0; i < 7; ++i)
            Drawing().SetColor(static_cast<BYTE>(i + 1), colours[i]);
        Drawing().SetShadowOffsetX(10);
        Drawing().SetShadowOffsetY(10);
    }
    ~GeometryDrawTest() override
    {
        // A failed ASSERT leaves a test before its own SetDC(nullptr), so the context is detached
        // and its shift cleared here as well.
        m_Context.SetDC(nullptr);
        m_Context.SetDocumentShift(0, 0);
    }

    // Formats of a figure, with defaults for a thin black outline, no fill and no shadow. Tests
    // name just the fields that matter to them; designated initializers must follow the order of
    // declaration, so moving a field breaks the lists that use it. Colours are indexes into the
    // drawing's table, not RGB values.
    struct Look {
        int lineStyle = 1;
        int lineWidth = 0;
        BYTE lineColor = kBlackIndex;
        int fillPattern = 0;
        BYTE fillForeground = kWhiteIndex;
        BYTE fillBackground = kWhiteIndex;
        int shadowPattern = 0;
        BYTE shadowForeground = kGreyIndex;
        BYTE shadowBackground = kWhiteIndex;
        int beginArrow = 0;
        int endArrow = 0;
    };

    // Writes every field, so a figure depends on the Look alone and not on the formats it was
    // created with.
    static void Dress(CGeometryFigure& figure, const Look& look)
    {
        figure.SetLineStyle(look.lineStyle);
        figure.SetLineWidth(look.lineWidth);
        figure.SetLineColor(look.lineColor);
        figure.SetFillPattern(look.fillPattern);
        figure.SetFillForegnd(look.fillForeground);
        figure.SetFillBackgnd(look.fillBackground);
        figure.SetShadowPattern(look.shadowPattern);
        figure.SetShadowForegnd(look.shadowForeground);
        figure.SetShadowBackgnd(look.shadowBackground);
        figure.SetBeginArrow(look.beginArrow);
        figure.SetEndArrow(look.endArrow);
    }

    /// Recalculates the figure and draws it into everything the context shows.
    int DrawFigure(CProbeGeometryFigure& figure)
    {
        // The figure must be recalculated before it is drawn. The wide change rectangle then keeps
        // Draw from refusing it as lying outside the area to repaint. The result is 1 for a drawn
        // figure and 0 for one that was refused or failed.
        figure.Refresh();
        figure.GetDisplayRect();
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        return figure.Draw();
    }

    /// Maps document units to the device at the zoom (screen) or as a 600-dpi printer does.
    void Map(double zoom, bool printer)
    {
        // At zoom 1 the screen maps 10 units to 4 pixels and the printer maps them to 24. The zoom
        // multiplies either of them.
        const double perUnit = printer ? CDrawContext::PixelsPerUnitFor(600) : 0.4;
        m_Context.SetPixelsPerUnitX(perUnit);
        m_Context.SetPixelsPerUnitY(perUnit);
        m_Context.SetZoom(zoom);
        m_Context.SetPrintScale(printer ? 6 : 1);
        // Has to follow the setters above, so that the conversion to device pixels is worked out
        // from the new factors.
        m_Context.RecalcScale();
        m_Context.GetSurface()->SetDeviceKind(printer ? SurfaceKind::Printer : SurfaceKind::Screen);
    }

    /// The figures of the golden pictures, in cells of 140 x 140 units, four to a row.
    void BuildScene()
    {
        const Look dashedArrows{.lineStyle = 2,
                                .lineWidth = 4,
                                .lineColor = kBlueIndex,
                                .fillPattern = 1,
                                .fillForeground = kYellowIndex,
                                .beginArrow = 4,
                                .endArrow = 2};
        const Look hatch{
            .fillPattern = 8, .fillForeground = kRedIndex, .fillBackground = kWhiteIndex};
        const Look filledShadow{
            .lineWidth = 2, .fillPattern = 1, .fillForeground = kGreenIndex, .shadowPattern = 1};
        const Look lineShadow{.lineWidth = 3, .shadowPattern = 1};
        const Look gradientShadow{.fillPattern = 1,
                                  .fillForeground = kYellowIndex,
                                  .fillBackground = kBlueIndex,
                                  .shadowPattern = 51};
        const Look fillOnly{.lineStyle = 0, .fillPattern = 1, .fillForeground = kRedIndex};
        const Look nested{.lineWidth = 1, .fillPattern = 1, .fillForeground = kBlueIndex};
        const Look hairline{.lineWidth = 0};

        // Places a figure by cell number: cell 6 is column 2 of row 1, so its origin is 20 + 2 *
        // 140 = 300 and 20 + 1 * 140 = 160. The 20 units leave room for shadows and arrowheads,
        // and m_Scene keeps the order in which the figures are drawn.
        auto add = [this](int cell, const Look& look) -> CProbeGeometryFigure& {
            CProbeGeometryFigure& figure =
                AddGeometry({100, 80, 20.0 + (cell % 4) * 140, 20.0 + (cell / 4) * 140});
            Dress(figure, look);
            m_Scene.push_back(&figure);
            return figure;
        };
        CProbeGeometryFigure& combined = add(0, dashedArrows);
        combined.AddRectangle(0, 0, 100, 55);
        combined.AddPath({{0, 72}, {100, 72}});
        add(1, hatch).AddRectangle(0, 0, 100, 80);
        // Patterns 50 to 53 take cells 2 to 5. The triangle repeats its first point to close, and
        // must be marked as filled by hand because AddPath makes an unfilled section.
        for (int pattern = 50; pattern <= 53; ++pattern) {
            Look gradient{.lineStyle = 0,
                          .fillPattern = pattern,
                          .fillForeground = kBlueIndex,
                          .fillBackground = kYellowIndex};
            add(pattern - 48, gradient)
                .AddPath({{0, 80}, {50, 0}, {100, 80}, {0, 80}})
                .m_Filled.SetValue(1);
        }
        add(6, filledShadow).AddRectangle(0, 0, 100, 70);
        add(7, lineShadow).AddPath({{0, 80}, {30, 0}, {60, 80}, {100, 0}});
        add(8, gradientShadow).AddRectangle(0, 0, 100, 70);
        add(9, fillOnly).AddRectangle(0, 0, 100, 80);
        // Two rectangles, one inside the other, belong to the same figure, so the picture also
        // fixes how overlapping filled sections combine.
        CProbeGeometryFigure& rings = add(10, nested);
        rings.AddRectangle(0, 0, 100, 80);
        rings.AddRectangle(25, 20, 75, 60);
        CProbeGeometryFigure& thin = add(11, hairline);
        thin.AddRectangle(0, 0, 100, 80, false);
        thin.AddPath({{0, 0}, {100, 80}});
    }

    // Plain pointers to the figures of BuildScene, drawn again for every view.
    std::vector<CProbeGeometryFigure*> m_Scene;
};

// ---- Golden pictures

struct GoldenView {
    const char* file;
    double zoom;
    bool printer;
};

TEST_F(GeometryDrawTest, TheSceneMatchesItsGoldenPictures)
{
    BuildScene();
    const GoldenView views[] = {
        {"figures_zoom_50.png", 0.5, false},
        {"figures_zoom_100.png", 1.0, false},
        {"figures_zoom_200.png", 2.0, false},
        {"figures_printer.png", 0.5, true},
    };
    // The same figures serve all views. DrawFigure recalculates them each time, so nothing from
    // the previous scale is kept.
    for (const GoldenView& view : views) {
        SCOPED_TRACE(view.file);
        Map(view.zoom, view.printer);
        const double perUnit = m_Context.GetDocToDeviceX();
        // The scene is 20 + 4 * 140 = 580 units wide and 20 + 3 * 140 = 440 high. Rounding up
        // keeps a last partly covered pixel on the sheet.
        CTestSurface sheet(static_cast<int>(std::ceil(580 * perUnit)),
                           static_cast<int>(std::ceil(440 * perUnit)), kWhite,
                           view.printer ? RecordedDevice::Printer : RecordedDevice::Screen);
        // Map sets the device kind on the context's surface while the sheet has its own; if the
        // two disagreed, the picture would be of neither device.
        ASSERT_EQ(sheet.GetDC().IsPrinting() != 0, view.printer);
        m_Context.SetDC(&sheet.GetDC());
        for (CProbeGeometryFigure* figure : m_Scene)
            EXPECT_EQ(DrawFigure(*figure), 1);
        m_Context.SetDC(nullptr);
        golden::ExpectMatchesGolden(sheet, view.file);
    }
}

TEST_F(GeometryDrawTest, AHatchMovesWithItsFigure)
{
    // Moved by 3 pixels (7.5 units at 100 %), the figure and its hatch show the same picture
    // 3 pixels further right.
    std::vector<COLORREF> pictures[2];
    for (int moved = 0; moved < 2; ++moved) {
        CProbeGeometryFigure& figure = AddGeometry({100, 80, 20 + 7.5 * moved, 20});
        Dress(figure, {.fillPattern = 8, .fillForeground = kRedIndex});
        figure.AddRectangle(0, 0, 100, 80);
        CTestSurface sheet(60, 50, kWhite);
        m_Context.SetDC(&sheet.GetDC());
        DrawFigure(figure);
        m_Context.SetDC(nullptr);
        pictures[moved] = sheet.GetPixels();
    }
    int compared = 0;
    // The unmoved box covers pixels 8 to 48 across and 8 to 40 down. Starting at 9 and stopping
    // before the far edges leaves the outline out and compares 39 * 31 = 1209 interior pixels. The
    // shift of 3 still ends inside the 60 pixel row.
    for (int y = 9; y < 40; ++y) {
        for (int x = 9; x < 48; ++x) {
            ASSERT_EQ(pictures[1][static_cast<std::size_t>(y * 60 + x + 3)],
                      pictures[0][static_cast<std::size_t>(y * 60 + x)])
                << x << ", " << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
    // Without this, two pictures in which no hatch was drawn at all would agree and pass.
    EXPECT_GT(std::count(pictures[0].begin(), pictures[0].end(), kRed), 100);
}

TEST_F(GeometryDrawTest, ShadowsFollowTheFillOrTheOutline)
{
    auto isGrey = [](COLORREF c) { return c == kGrey; };
    auto isWhite = [](COLORREF c) { return c == kWhite; };
    auto isYellowish = [](COLORREF c) { return GetRValue(c) > 200 && GetBValue(c) < 60; };
    struct Case {
        const char* name;
        int fillPattern;
        int shadowPattern;
        CDPoint at; // a point in units
        // Each lambda has a type of its own; std::function lets them share one field.
        std::function<bool(COLORREF)> expected;
    };
    // The figure covers (0, 0)-(100, 60); its shadow lies 10 units right and down.
    const Case cases[] = {
        // A filled figure's shadow is its fill shape in the shadow colour.
        {"filled", 1, 1, {105, 65}, isGrey},
        // An unfilled figure's shadow is its outline: inside the shifted box nothing.
        {"unfilled, inside", 0, 1, {60, 40}, isWhite},
        {"unfilled, outline", 0, 1, {110, 40}, isGrey},
        // A gradient shadow uses the figure's fill colours: yellow at the left.
        {"gradient", 1, 50, {11, 65}, isYellowish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProbeGeometryFigure& figure = AddGeometry({100, 60, 0, 0});
        Dress(figure, {.lineWidth = 2,
                       .fillPattern = c.fillPattern,
                       .fillForeground = kYellowIndex,
                       .fillBackground = kBlueIndex,
                       .shadowPattern = c.shadowPattern});
        figure.AddRectangle(0, 0, 100, 60, c.fillPattern != 0);
        CTestSurface sheet(60, 40, kWhite);
        m_Context.SetDC(&sheet.GetDC());
        DrawFigure(figure);
        m_Context.SetDC(nullptr);
        // Converted after drawing, so it relies on the shadow pass having taken its shift back; a
        // leftover shift would move the sampled point too.
        const POINT p = m_Context.DocToDevicePoint(c.at);
        const COLORREF pixel = sheet.GetPixel(p.x, p.y);
        EXPECT_TRUE(c.expected(pixel)) << p.x << ", " << p.y << ": " << std::hex << pixel;
        EXPECT_EQ(m_Context.GetDocumentShift().x, 0.0); // put back after the shadow
    }
}

TEST_F(GeometryDrawTest, AHairlineIsOnePixelOnScreenAndTheDeviceScaleOnAPrinter)
{
    for (const bool printer : {false, true}) {
        SCOPED_TRACE(printer ? "printer" : "screen");
        Map(1.0, printer);
        CProbeGeometryFigure& figure = AddGeometry({100, 80, 0, 0});
        Dress(figure, {.lineWidth = 0});
        figure.AddRectangle(0, 0, 100, 80, false);
        // The sheet can be far smaller than the figure, because the test reads the recorded pen
        // selections and no pixels.
        CTestSurface sheet(10, 10, kWhite,
                           printer ? RecordedDevice::Printer : RecordedDevice::Screen);
        m_Context.SetDC(&sheet.GetDC());
        DrawFigure(figure);
        m_Context.SetDC(nullptr);
        // The pen must appear among the selections, not necessarily as the first or last, since
        // other pens may be selected around it.
        const std::vector<std::string> pens = sheet.GetDC().GetCallTexts({"SelectObject"});
        const std::string expected =
            printer ? "pen(PS_SOLID, 3, RGB(0, 0, 0))" : "pen(PS_SOLID, 0, RGB(0, 0, 0))";
        EXPECT_TRUE(std::any_of(pens.begin(), pens.end(), [&](const std::string& call) {
            return call.find(expected) != std::string::npos;
        })) << testing::PrintToString(pens);
    }
}

// ---- The calls of the fill

class GeometryFillCallsTest : public GeometryDrawTest {
protected:
    std::vector<std::string> Calls(std::initializer_list<std::string_view> names)
    {
        return Sheet().GetDC().GetCallTexts(names);
    }
    CTestSurface& Sheet() { return *m_Target; }
    int Count(std::string_view name) { return static_cast<int>(Calls({name}).size()); }

    CTestSurface m_Screen{300, 200, kWhite};
    // Starts at the screen sheet. A test that redirects it to a local surface must not use the
    // helpers once that surface is gone.
    CTestSurface* m_Target = &m_Screen;
};

TEST_F(GeometryFillCallsTest, AMetafileGetsEveryFilledSectionInOnePolyPolygon)
{
    CTestSurface metafile(300, 200, kWhite, RecordedDevice::Metafile);
    m_Target = &metafile;
    m_Context.GetSurface()->SetDeviceKind(SurfaceKind::Metafile);
    for (const int pattern : {1, 8, 50}) {
        SCOPED_TRACE(pattern);
        CProbeGeometryFigure& figure = AddGeometry({200, 100, 10, 10});
        Dress(figure, {.fillPattern = pattern, .fillForeground = kRedIndex});
        figure.AddRectangle(0, 0, 200, 100);
        figure.AddRectangle(50, 25, 150, 75);
        figure.AddPath({{0, 0}, {200, 100}}); // not filled
        m_Context.SetDC(&Sheet().GetDC());
        Sheet().GetDC().ClearCalls();
        DrawFigure(figure);
        m_Context.SetDC(nullptr);
        EXPECT_EQ(Count("FillPath"), 0);
        // The solid and the hatched pattern send both boxes in a single call, hence the 2; the
        // open path is not counted. Pattern 50 takes the gradient route and is recognised by its
        // many small fills.
        if (pattern < 50) {
            EXPECT_EQ(Calls({"PolyPolygon"}), std::vector<std::string>{"PolyPolygon(2)"});
        } else {
            EXPECT_EQ(Count("PolyPolygon"), 0); // a gradient fills the region instead
            EXPECT_GT(Count("FillRect") + Count("PatBlt"), 0);
        }
    }
}

TEST_F(GeometryFillCallsTest, PrinterTilesCoverTheClipBoxAndTheClipComesBack)
{
    CTestSurface printer(300, 200, kWhite, RecordedDevice::Printer);
    m_Target = &printer;
    Map(1.0, true);
    // Comes after Map, which sets a print scale of 6 for printers. With a scale of 2 an 8 pixel
    // pattern becomes a tile of 16.
    m_Context.SetPrintScale(2);
    CProbeGeometryFigure& figure = AddGeometry({40, 30, 10, 10});
    Dress(figure, {.lineStyle = 0, .fillPattern = 8, .fillForeground = kRedIndex});
    figure.AddRectangle(0, 0, 40, 30);
    m_Context.SetDC(&Sheet().GetDC());
    // Remembered to prove that the clip set up for the tiles is gone after drawing.
    RECT before{};
    Sheet().GetDC().GetClipBox(&before);
    Sheet().GetDC().ClearCalls();
    DrawFigure(figure);
    m_Context.SetDC(nullptr);

    // The path (24, 24)-(120, 96) is the clip; tiles of 16 pixels step from its corner.
    std::vector<std::string> expected;
    // At 2.4 pixels per unit the box from (10, 10) to (50, 40) gives the corners 24, 24, 120 and
    // 96. That takes 6 tiles across and 5 down; the last row starts at 88 and would reach 104, so
    // the clip cuts it at 96.
    for (int y = 24; y < 96; y += 16) {
        for (int x = 24; x < 120; x += 16)
            expected.push_back("BitBlt(" + std::to_string(x) + ", " + std::to_string(y) +
                               ", 16, 16, 0, 0, 13369376)");
    }
    EXPECT_EQ(Calls({"BitBlt"}), expected);
    EXPECT_EQ(Count("FillPath"), 0);
    RECT after{};
    Sheet().GetDC().GetClipBox(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    // The tiles hold the pattern in the printer's scale: pattern pixels of 2 x 2.
    EXPECT_EQ(Sheet().GetPixel(30, 30), Sheet().GetPixel(31, 31));
    EXPECT_EQ(Sheet().GetPixel(10, 10), kWhite);
}

TEST_F(GeometryFillCallsTest, ASectionWhoseLastRowHasNoPointIsLeftOutOfTheFill)
{
    CProbeGeometryFigure& figure = AddGeometry({200, 100, 0, 0});
    Dress(figure, {.lineStyle = 0, .fillPattern = 1, .fillForeground = kRedIndex});
    figure.AddRectangle(0, 0, 100, 100);
    CGeometrySection& broken = figure.AddRectangle(120, 0, 200, 100);
    figure.Refresh();
    figure.GetDisplayRect();
    // Done after the recalculation and followed by Draw itself. DrawFigure would recalculate the
    // figure first and so undo the state under test.
    broken.m_Rows.back()->ClearPoints();
    m_Context.SetDC(&Sheet().GetDC());
    m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
    Sheet().GetDC().ClearCalls();
    EXPECT_EQ(figure.Draw(), 1);
    m_Context.SetDC(nullptr);
    // Just the first box appears, 100 units being 40 pixels. The second would begin with a MoveTo
    // at x = 48. Line style 0 keeps the outline from adding moves and lines of its own.
    const std::vector<std::string> expected{"BeginPath()",    "MoveTo(0, 0)",  "LineTo(40, 0)",
                                            "LineTo(40, 40)", "LineTo(0, 40)", "LineTo(0, 0)",
                                            "EndPath()",      "FillPath()"};
    EXPECT_EQ(Calls({"BeginPath", "EndPath", "MoveTo", "LineTo", "FillPath"}), expected);
}

TEST_F(GeometryFillCallsTest, PatternsWithoutABrushFillNothingAndTheOutlineStillDraws)
{
    for (const int pattern : {39, 44, 49, 54, 60, 255, -1}) {
        SCOPED_TRACE(pattern);
        CProbeGeometryFigure& figure = AddGeometry({100, 50, 0, 0});
        Dress(figure, {.lineWidth = 1, .fillPattern = pattern, .fillForeground = kRedIndex});
        figure.AddRectangle(0, 0, 100, 50);
        m_Context.SetDC(&Sheet().GetDC());
        Sheet().GetDC().ClearCalls();
        EXPECT_EQ(DrawFigure(figure), 1);
        m_Context.SetDC(nullptr);
        EXPECT_EQ(Count("FillPath") + Count("PolyPolygon") + Count("BitBlt"), 0);
        // Four lines are the outline's four sides. A fill that had started its path would have
        // added four more, so the exact count also shows that none was begun.
        EXPECT_EQ(Count("LineTo"), 4);
    }
}

TEST_F(GeometryFillCallsTest, ThePatternOriginIsTheFiguresLocalOriginInEightPixelSteps)
{
    CProbeGeometryFigure& figure = AddGeometry({100, 50, 52.5, 95});
    Dress(figure, {.fillPattern = 8, .fillForeground = kRedIndex});
    figure.AddRectangle(0, 0, 100, 50);
    m_Context.SetDC(&Sheet().GetDC());
    Sheet().GetDC().ClearCalls();
    DrawFigure(figure);
    m_Context.SetDC(nullptr);
    // Local (0, 0) lies at device (21, 38).
    EXPECT_EQ(Calls({"SetBrushOrg"}), std::vector<std::string>{"SetBrushOrg(5, 6)"});
}

// ---- Values a formula made infinite or undefined

TEST_F(GeometryFillCallsTest, InfiniteAndUndefinedRowValuesNeverReachTheDevice)
{
    for (const SurfaceKind kind : {SurfaceKind::Screen, SurfaceKind::Metafile}) {
        for (const int pattern : {1, 8, 50}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(kind) << ", " << pattern);
            m_Context.GetSurface()->SetDeviceKind(kind);
            CProbeGeometryFigure& figure = AddGeometry({100, 50, 0, 0});
            Dress(figure, {.lineWidth = 2,
                           .fillPattern = pattern,
                           .fillForeground = kRedIndex,
                           .shadowPattern = 1,
                           .beginArrow = 4,
                           .endArrow = 4});
            CGeometrySection& closed = figure.AddRectangle(0, 0, 100, 50);
            CGeometrySection& open = figure.AddPath({{0, 0}, {50, 25}, {100, 0}});
            CGeometryRow& huge = *closed.GetRow(2);
            // Width is 100, so the product passes the largest double and becomes infinite. The
            // formula further down subtracts two such infinities, which gives NaN. Each one is
            // compiled and recalculated at once, and asserted, so that the test cannot pass on
            // ordinary values.
            huge.X.SetFormula("Width*1E300*1E300");
            ASSERT_TRUE(huge.X.Compile(&figure));
            huge.X.ForceRecalc();
            ASSERT_TRUE(std::isinf(huge.X.GetValue()));
            CGeometryRow& undefined = *open.GetRow(1);
            undefined.Y.SetFormula("Width*1E300*1E300-Width*1E300*1E300");
            ASSERT_TRUE(undefined.Y.Compile(&figure));
            undefined.Y.ForceRecalc();
            ASSERT_TRUE(std::isnan(undefined.Y.GetValue()));

            m_Context.SetDC(&Sheet().GetDC());
            Sheet().GetDC().ClearCalls();
            DrawFigure(figure);
            m_Context.SetDC(nullptr);
            // Looks through all recorded calls, whatever drew them: fill, shadow, outline or
            // arrowheads.
            for (const CDCCall& call : Sheet().GetDC().GetCalls()) {
                for (const long long arg : call.args) {
                    // Arguments of these calls are not all coordinates. The tile test above shows
                    // a last BitBlt argument of 13369376, which would break the limit without
                    // being a position.
                    if (call.name == "BitBlt" || call.name == "SelectObject")
                        continue;
                    EXPECT_LE(std::llabs(arg), 32000) << call.ToString();
                }
            }
            // The filled rectangle is computed from the same rows without drawing, so it needs the
            // limit on its own account.
            const RECT rect = figure.GetFilledDeviceRect();
            EXPECT_LE(rect.right, 32000);
            EXPECT_GE(rect.left, -32000);
        }
    }
}

TEST_F(GeometryFillCallsTest, DrawingCanBeRefusedAndAnswersZero)
{
    CProbeGeometryFigure& figure = AddGeometry({100, 50, 0, 0});
    figure.AddRectangle(0, 0, 100, 50);
    // The steps of DrawFigure are written out because it would replace the change rectangle with
    // one that covers everything.
    figure.Refresh();
    figure.GetDisplayRect();
    m_Context.SetDC(&Sheet().GetDC());
    m_Context.SetChangeRect(CDRect()); // nothing to repaint
    EXPECT_EQ(figure.Draw(), 0);
    m_Context.SetChangeRect(CDRect(5000, 5000, 6000, 6000)); // elsewhere
    EXPECT_EQ(figure.Draw(), 0);
    m_Context.SetDC(nullptr);
}

/// A row whose drawing fails.
class CFailingRow : public CPathRow {
public:
    using CPathRow::CPathRow;
    void DrawRow(CDPoint, int, CDPoint, int) override { throw std::runtime_error("row"); }
};

TEST_F(GeometryFillCallsTest, AFailureWhileDrawingAnswersZeroAndPutsTheSurfaceBack)
{
    CProbeGeometryFigure& figure = AddGeometry({100, 50, 0, 0});
    Dress(figure, {.lineStyle = 3, .lineWidth = 2, .fillPattern = 1});
    CGeometrySection& section = figure.AddPath({{0, 0}, {100, 50}});
    // Appended after two ordinary rows, so the failure comes when drawing is under way and the
    // figure's own formats have been applied. The section takes ownership of the row.
    figure.AppendRowAt(
        section, std::make_unique<CFailingRow>(&figure, 2, &section, 0, RowKind::LineTo), {0, 50});
    CGdiSurface& surface = *m_Context.GetSurface();
    m_Context.SetDC(&Sheet().GetDC());
    // Background mode, line style and pen get known values that differ from what the figure draws
    // with, such as style 1 against its 3. A state left behind by the failed drawing is then
    // visible.
    surface.SetBkMode(OPAQUE);
    surface.SetLineStyle(1);
    CPen pen(PS_SOLID, 0, kGreen);
    surface.SetPen(&pen);
    // The exception must not leave Draw; the caller just sees 0.
    EXPECT_EQ(DrawFigure(figure), 0);
    EXPECT_EQ(surface.GetBkMode(), OPAQUE);
    // SetLineStyle answers the style it replaces, so this call reads the restored value.
    EXPECT_EQ(surface.SetLineStyle(1), 1);
    const std::vector<std::string> selections = Calls({"SelectObject"});
    ASSERT_FALSE(selections.empty());
    // The last pen selected has to be the green one from before the drawing, not a pen of the
    // figure.
    EXPECT_EQ(selections.back(), "SelectObject(pen(PS_SOLID, 0, RGB(0, 160, 0)))");
    m_Context.SetDC(nullptr);
}

// ---- PostScript

TEST_F(GeometryDrawTest, GradientsStayInsideTheirPathInPostScript)
{
    ASSERT_TRUE(HasGhostscript()) << "Ghostscript (gs) is needed to render the EPS file";
    CScratchFolder folder;
    const std::string eps = folder.File("gradient.eps");
    CDC screen;
    screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    // Gives the same 2.4 device units per unit as the 600 dpi printer, which the positions further
    // down are built on.
    m_Context.SetPixelsPerUnitX(2.4);
    m_Context.SetPixelsPerUnitY(2.4);
    m_Context.RecalcScale();
    // Keeps the fixture's own surface alive while the PostScript one stands in for it; it has to
    // go back into the context before the test ends.
    std::unique_ptr<CGdiSurface> previous;
    {
        auto surface = std::make_unique<CPostScriptSurface>(eps);
        surface->SetDC(&screen);
        surface->WriteHeader(0, 0, 2400, 1200, "Gradient");
        CPage page;
        surface->BeginPage(1.0f, -1.0f, 1200, page, 0);
        previous = m_Context.SetSurface(std::move(surface));
    }
    for (int pattern = 50; pattern <= 53; ++pattern) {
        // The figures stand 250 units apart and are 200 wide, which leaves a white gap of 50 units
        // between neighbours.
        CProbeGeometryFigure& figure = AddGeometry({200, 400, 50.0 + (pattern - 50) * 250, 50});
        Dress(figure, {.lineStyle = 0,
                       .fillPattern = pattern,
                       .fillForeground = kBlueIndex,
                       .fillBackground = kRedIndex});
        figure.AddPath({{0, 400}, {100, 0}, {200, 400}, {0, 400}}).m_Filled.SetValue(1);
        EXPECT_EQ(DrawFigure(figure), 1);
    }
    // SetSurface hands back the surface it replaces, which is the PostScript surface put in above,
    // so the cast to that class holds.
    std::unique_ptr<CGdiSurface> used = m_Context.SetSurface(std::move(previous));
    auto& postScript = static_cast<CPostScriptSurface&>(*used);
    postScript.ShowPage();
    // The file must be complete and closed before Ghostscript reads it.
    ASSERT_TRUE(postScript.Close());

    const std::string picture = folder.File("gradient.ppm");
    const CCommandResult render = RunGhostscript(eps, "ppmraw", picture, 72);
    ASSERT_EQ(render.status, 0) << render.output;
    const CPixmap pixmap = ReadPpm(picture);
    // 2400 by 1200 device units at 600 to the inch, rendered at 72, give 2400 * 0.12 = 288 and
    // 1200 * 0.12 = 144 pixels.
    ASSERT_EQ(pixmap.width, 288);
    ASSERT_EQ(pixmap.height, 144);
    // Device units are 0.12 pixels; figure k's triangle spans x 120 + 600 k to 600 + 600 k.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // For k = 0 the box starts at 120 * 0.12 = 14.4, cut to 14. Its top lies at 50 * 2.4 *
        // 0.12 = 14.4 as well, so row 17 is just below the tip, where the triangle is still narrow
        // and both corners must be bare. Row 100 is well inside it.
        const int left = static_cast<int>((120 + 600 * k) * 0.12);
        const int right = static_cast<int>((600 + 600 * k) * 0.12);
        // The corners of the triangle's box stay white; its middle is painted.
        EXPECT_EQ(pixmap.At(left + 2, 17), kWhite);
        EXPECT_EQ(pixmap.At(right - 2, 17), kWhite);
        EXPECT_NE(pixmap.At((left + right) / 2, 100), kWhite);
    }
}

} // namespace

namespace {

// Adds nothing to the drawing fixture but a suite name of its own.
class GeometryTextPassTest : public GeometryDrawTest {};

// The text goes out after the outline in its own colours; an unfilled figure's shadow also
// draws it first, in the shadow colour, and a filled one's shadow does not.
TEST_F(GeometryTextPassTest, TextDrawsInTheMainPassAndInAnUnfilledFiguresShadow)
{
    struct Case {
        const char* name;
        int fillPattern;
        int shadowPattern;
        bool shadowText;
    };
    const Case cases[] = {
        {"no shadow", 0, 0, false},
        {"unfilled with shadow", 0, 1, true},
        {"filled with shadow", 1, 1, false},
    };
    const std::string grey = "RGB(128, 128, 128)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProbeGeometryFigure& figure = AddGeometry({100, 60, 0, 0});
        Dress(figure, {.fillPattern = c.fillPattern, .shadowPattern = c.shadowPattern});
        // The section's fill flag follows the pattern, so that the unfilled cases are unfilled in
        // both the format and the path.
        figure.AddRectangle(0, 0, 100, 60, c.fillPattern != 0);
        figure.m_TextBlock->SetText("Label");
        CTestSurface sheet(60, 40, kWhite);
        m_Context.SetDC(&sheet.GetDC());
        DrawFigure(figure);
        m_Context.SetDC(nullptr);
        // The text colour in effect at every TextOut.
        std::vector<std::string> colours;
        std::string colour;
        // Replays the calls in order: every SetTextColor replaces the current colour, and every
        // TextOut records the one then in force. Setting a colour without writing text therefore
        // leaves no entry.
        for (const CDCCall& call : sheet.GetDC().GetCalls()) {
            if (call.name == "SetTextColor")
                colour = call.text;
            else if (call.name == "TextOut")
                colours.push_back(colour);
        }
        ASSERT_FALSE(colours.empty());
        const auto greys = std::count(colours.begin(), colours.end(), grey);
        if (c.shadowText) {
            // The shadow pass draws every piece once in grey, before the main pass.
            ASSERT_EQ(colours.size() % 2, 0u);
            // Label may go out in several pieces, so the test does not fix their number. Half of
            // them being grey, with a grey one first and another colour last, shows one shadow
            // pass and one main pass.
            EXPECT_EQ(static_cast<size_t>(greys), colours.size() / 2);
            EXPECT_EQ(colours.front(), grey);
            EXPECT_NE(colours.back(), grey);
        } else {
            // Covers both the figure without a shadow and the filled one, whose shadow consists of
            // its fill shape without the text.
            EXPECT_EQ(greys, 0);
        }
    }
}

} // namespace
