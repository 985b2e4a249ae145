// Renders EPS files of the PostScript surface with Ghostscript, when it is installed, and
// checks that they are read without error, that Ghostscript's bounding box agrees with the
// file's and that the shapes show where they were drawn.

#include "document/page.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/settings/profile.h"
#include "render/postscript_surface.h"
#include "support/eps_checks.h"
#include "support/gdi_test_surface.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The page: 2400 x 1200 device units, 288 x 144 points; rendered at 72 dots per inch one
// point is one pixel, so a device unit is 0.12 pixels.
constexpr int kPageWidth = 2400;
constexpr int kPageHeight = 1200;
constexpr COLORREF kGrey = RGB(200, 200, 200);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

/// Draws a page of shapes through the surface as figures would: a grey background over the
/// whole page, a red filled and outlined rectangle, a blue triangle, a gradient, a pattern, a
/// text and a bitmap.
class GhostscriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasGhostscript())
            GTEST_SKIP() << "Ghostscript (gs) is not installed";
        SetSettingsFilePath(m_Folder.File("settings.ini"));
        m_Screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    }
    void TearDown() override { SetSettingsFilePath({}); }

    std::string Eps() const { return m_Folder.File("page.eps"); }

    void RectanglePath(CPostScriptSurface& surface, int left, int top, int right, int bottom)
    {
        surface.BeginPath();
        surface.MoveTo(left, top);
        surface.LineTo(right, top);
        surface.LineTo(right, bottom);
        surface.LineTo(left, bottom);
        surface.LineTo(left, top);
        surface.EndPath();
    }

    void WritePage(const std::string& title, const std::string& text)
    {
        CPostScriptSurface surface(Eps());
        surface.SetDC(&m_Screen);
        surface.WriteHeader(0, 0, kPageWidth, kPageHeight, title);
        CPage page;
        surface.BeginPage(1.0f, -1.0f, kPageHeight, page, 0);

        CPen nullPen(PS_NULL, 0, 0);
        surface.SelectPen(&nullPen);
        CBrush grey(kGrey);
        surface.SelectBrush(&grey);
        const POINT whole[] = {
            {0, 0}, {kPageWidth, 0}, {kPageWidth, kPageHeight}, {0, kPageHeight}};
        surface.Polygon(whole, 4);

        CBrush red(kRed);
        surface.SelectBrush(&red);
        CPen black(PS_SOLID, 20, RGB(0, 0, 0));
        surface.SelectPen(&black);
        RectanglePath(surface, 200, 200, 1000, 700);
        surface.SetFillPattern(1);
        surface.FillPath();
        surface.StrokePath();

        CBrush blue(kBlue);
        surface.SelectBrush(&blue);
        const POINT triangle[] = {{1400, 200}, {2200, 200}, {1800, 1000}};
        surface.Polygon(triangle, 3);

        RectanglePath(surface, 200, 800, 1000, 1100);
        RECT band{200, 800, 1000, 1100};
        surface.GradientFill(&band, RGB(0, 0, 0), kWhite, 1);

        surface.SetTextColor(kBlue);
        surface.SetBkColor(kYellow);
        RectanglePath(surface, 1100, 800, 1300, 1100);
        surface.SetFillPattern(11); // a checkerboard
        surface.FillPath();

        CFont font;
        LOGFONT logFont{};
        logFont.lfHeight = -150;
        logFont.lfWeight = 700;
        std::strcpy(logFont.lfFaceName, "Arial");
        font.CreateFontIndirect(&logFont);
        surface.SelectFont(&font);
        surface.SetTextColor(RGB(0, 0, 0));
        surface.TextOut(1100, 20, text);

        CTestSurface image(2, 2, kRed);
        image.GetDC().SetPixel(1, 0, kGreen);
        image.GetDC().SetPixel(0, 1, kBlue);
        image.GetDC().SetPixel(1, 1, kWhite);
        surface.DrawBitmap(2000, 900, 0.0, 0, 300, 200, &image.GetDC());

        surface.ShowPage();
        ASSERT_TRUE(surface.Close());
    }

    CCommandResult Ghostscript(const std::string& device, const std::string& output)
    {
        return RunGhostscript(Eps(), device, output, 72);
    }

    CScratchFolder m_Folder;
    CDC m_Screen;
};

TEST_F(GhostscriptTest, BoundingBoxOfTheMarksIsTheFilesBoundingBox)
{
    WritePage("Plant (east) \\ wing\nshowpage", "P(1)\\% \x80\xE9\x96");
    const std::string text = ReadWholeFile(Eps());
    EXPECT_EQ(FindEpsProblems(text), std::vector<std::string>{});
    ASSERT_EQ(ReadBoundingBox(text), (std::vector<int>{0, 0, 288, 144}));

    // Without -dEPSCrop the page is larger than the file's box, so marks outside the box would
    // widen the device's box. The device widens fills by half a device pixel; at 720 dots per
    // inch that is 0.05 points.
    const CCommandResult bbox =
        RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -r720 -sDEVICE=bbox " + Eps());
    ASSERT_EQ(bbox.status, 0) << bbox.output;
    EXPECT_EQ(bbox.output.find("Error"), std::string::npos) << bbox.output;
    const std::vector<double> marks = ReadHiResBoundingBox(bbox.output);
    const std::vector<double> ours = ReadHiResBoundingBox(text);
    ASSERT_EQ(marks.size(), 4u) << bbox.output;
    ASSERT_EQ(ours, (std::vector<double>{0, 0, 288, 144}));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(marks[i], ours[i], 0.06) << bbox.output;
}

TEST_F(GhostscriptTest, RenderedPixelsShowTheShapesWhereTheyWereDrawn)
{
    WritePage("Plant", "Pump");
    const std::string picture = m_Folder.File("page.ppm");
    const CCommandResult render = Ghostscript("ppmraw", picture);
    ASSERT_EQ(render.status, 0) << render.output;
    EXPECT_EQ(render.output.find("Error"), std::string::npos) << render.output;
    const CPixmap pixmap = ReadPpm(picture);
    ASSERT_EQ(pixmap.width, 288);
    ASSERT_EQ(pixmap.height, 144);

    // Device (x, y) shows at pixel (0.12 x, 0.12 y) from the top left.
    EXPECT_EQ(pixmap.At(2, 2), kGrey);
    EXPECT_EQ(pixmap.At(285, 141), kGrey);
    EXPECT_EQ(pixmap.Count(28, 28, 116, 80, kRed), 88 * 52);    // inside the outline
    EXPECT_GT(pixmap.Count(22, 22, 26, 86, RGB(0, 0, 0)), 100); // the left outline
    EXPECT_EQ(pixmap.At(20, 50), kGrey);                        // left of it
    EXPECT_EQ(pixmap.At(216, 40), kBlue);                       // the triangle
    EXPECT_EQ(pixmap.At(170, 100), kGrey);                      // beside its tip
    // The gradient runs from black on the left to white on the right.
    EXPECT_EQ(pixmap.At(24, 115), RGB(0, 0, 0));
    EXPECT_EQ(pixmap.At(26, 115), RGB(7, 7, 7));
    EXPECT_EQ(pixmap.At(119, 115), kWhite);
    // The pattern shows both of its colours.
    EXPECT_GT(pixmap.Count(133, 97, 155, 131, kBlue), 200);
    EXPECT_GT(pixmap.Count(133, 97, 155, 131, kYellow), 200);
    // The text lies in its cell below the top edge.
    EXPECT_GT(pixmap.Count(132, 2, 200, 22, RGB(0, 0, 0)), 30);
    // The bitmap's four pixels, each a quarter of 36 x 24 pixels.
    EXPECT_EQ(pixmap.At(245, 112), kRed);
    EXPECT_EQ(pixmap.At(270, 112), kGreen);
    EXPECT_EQ(pixmap.At(245, 128), kBlue);
    EXPECT_EQ(pixmap.At(270, 128), kWhite);
}

} // namespace
