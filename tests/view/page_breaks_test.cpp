#include "document/print_setup.h"
#include "platform/gdi/printer_dc.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr COLORREF kBreakGrey = RGB(235, 235, 235);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kWidth = 900;
constexpr int kHeight = 800;
constexpr int kCorner = 300;

/// A printer of a 1000 x 1000 sheet with a border of 50 all round (the overlap of tiled sheets).
PrinterRecord TestPrinter()
{
    PrinterRecord printer;
    printer.marginLeft = printer.marginTop = printer.marginRight = printer.marginBottom = 50;
    printer.sheetWidth = 1000;
    printer.sheetHeight = 1000;
    printer.offsetX = printer.offsetY = 50;
    printer.overlap = 50;
    printer.orientation = 1;
    printer.printScale = 100;
    return printer;
}

/// A drawing view showing page breaks on a page of the given size (0.1 mm, 0.4 pixels each at
/// zoom 1), the page's corner at (300, 300) of the window.
class PageBreaksTest : public ::testing::Test {
protected:
    PageBreaksTest() { GetAppPrinterRecord() = TestPrinter(); }
    ~PageBreaksTest() override { GetAppPrinterRecord() = PrinterRecord{}; }

    void Open(double pageWidth, double pageHeight)
    {
        m_Window = std::make_unique<DisplayWindow>(kWidth, kHeight, pageWidth, pageHeight);
        *m_Window->document.GetPageBreaksFlag() = TRUE;
        m_Window->document.SetGridShown(FALSE); // only the breaks change the picture
        m_Window->SetGrid(0, 0, FALSE);
        Show(1.0);
    }

    void Show(double zoom)
    {
        CDrawContext& context = m_Window->Context();
        context.SetZoom(zoom);
        context.RecalcScale();
        context.GetScrollOffset() = CDPoint(kCorner, kCorner);
        context.GetOrigin() = CDPoint(0, 0);
        m_Window->Paint();
    }

    CSchematDoc& Document() { return m_Window->document; }

    /// Which pixels of the window the breaks change at the zoom: a paint without them, then
    /// one with them. (They show light grey on the white page and other shades elsewhere.)
    std::vector<bool> BreakPixels(double zoom)
    {
        *Document().GetPageBreaksFlag() = FALSE;
        Show(zoom);
        const std::vector<COLORREF> plain = m_Window->Picture()->GetPixels();
        *Document().GetPageBreaksFlag() = TRUE;
        Show(zoom);
        const std::vector<COLORREF> marked = m_Window->Picture()->GetPixels();
        std::vector<bool> changed(plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i)
            changed[i] = plain[i] != marked[i];
        return changed;
    }

    /// The smallest rectangle holding every pixel the breaks change.
    RECT BreakBounds(double zoom = 1.0)
    {
        const std::vector<bool> changed = BreakPixels(zoom);
        RECT bounds{100000, 100000, -1, -1};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (!changed[static_cast<std::size_t>(y) * kWidth + x])
                    continue;
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
        }
        return bounds.right < 0 ? RECT{} : bounds;
    }

    /// The runs of changed pixels along a row: the centre of each.
    std::vector<int> BreakRunCentresAlongRow(double zoom, int y)
    {
        const std::vector<bool> changed = BreakPixels(zoom);
        std::vector<int> centres;
        int start = -1;
        for (int x = 0; x <= kWidth; ++x) {
            const bool marked = x < kWidth && changed[static_cast<std::size_t>(y) * kWidth + x];
            if (marked && start < 0)
                start = x;
            if (!marked && start >= 0) {
                centres.push_back((start + x - 1) / 2);
                start = -1;
            }
        }
        return centres;
    }

    std::unique_ptr<DisplayWindow> m_Window;
};

} // namespace

TEST_F(PageBreaksTest, ASingleSheetFrameIsPlacedOnThePageByThePlacement)
{
    // A 600 x 500 page needs one sheet of 1000 x 1000: 400 x 400 pixels of frame, its band
    // 20 pixels wide, on a page of 240 x 200 pixels whose corner is at (300, 300).
    struct Case {
        BYTE placement;
        RECT expected;
    };
    constexpr int c = kCorner;
    const Case cases[] = {
        {2,
         {c + (240 - 400) / 2, c + (200 - 400) / 2, c + (240 + 400) / 2,
          c + (200 + 400) / 2}},                               // centred on the page
        {3, {c + 240 - 400, c + 200 - 400, c + 240, c + 200}}, // bottom-right corners meet
        {1, {c, c, c + 400, c + 400}},                         // top-left corners meet
        {0, {c, c, c + 400, c + 400}},
    };
    Open(600, 500);
    for (const Case& row : cases) {
        SCOPED_TRACE(static_cast<int>(row.placement));
        Document().SetPrintPlacement(row.placement);
        const RECT grey = BreakBounds();
        EXPECT_NEAR(grey.left, row.expected.left, 1);
        EXPECT_NEAR(grey.top, row.expected.top, 1);
        EXPECT_NEAR(grey.right, row.expected.right, 1);
        EXPECT_NEAR(grey.bottom, row.expected.bottom, 1);
    }
    // On the white page the frame's band is light grey.
    Document().SetPrintPlacement(1);
    BreakBounds();
    EXPECT_EQ(m_Window->view.GetWindowPixel(kCorner + 5, kCorner + 100), kBreakGrey);
}

TEST_F(PageBreaksTest, BreakLinesSplitTheFrameIntoEqualParts)
{
    // 2700 units across: sheets step by 900, so three sheets across and one down; at zoom 0.5.
    Open(2700, 1000);
    Document().SetPrintPlacement(1);
    const RECT grey = BreakBounds(0.5);
    ASSERT_LT(grey.left, grey.right);
    const int band = 10; // the frame pen: the overlap of 50 at 0.2 pixels
    const int frameLeft = grey.left + band / 2;
    const int frameRight = grey.right - band / 2;
    // Along a row through the middle: the frame's two sides and two break lines at the thirds
    // of the frame (integer division), not at the sheets' own edges.
    const std::vector<int> centres = BreakRunCentresAlongRow(0.5, (grey.top + grey.bottom) / 2);
    ASSERT_EQ(centres.size(), 4u);
    const int width = frameRight - frameLeft;
    EXPECT_NEAR(centres[1], frameLeft + width / 3, 1);
    EXPECT_NEAR(centres[2], frameLeft + width / 3 * 2, 1);
    EXPECT_NEAR(centres[0], grey.left + band / 2, 1);
}

TEST_F(PageBreaksTest, FitModeWithTinyFiguresIsDrawnAsTheTiledPage)
{
    Open(2700, 1000);
    Document().SetPrintPlacement(1);
    m_Window->AddRectangle({100, 100}, {1, 1}, display_colors::kBlue); // not above 2 units
    ASSERT_NE(BreakBounds().right, 0);
    const std::vector<COLORREF> tiled = m_Window->Pixels();
    Document().GetDrawing().SetPrintFitMode(1);
    Document().GetDrawing().SetPrintSheets(2); // four sheets, were the figures large enough
    Show(1.0);
    EXPECT_EQ(m_Window->Pixels(), tiled);
}

TEST_F(PageBreaksTest, InViewZoomModeTheFrameKeepsItsSizeOnScreen)
{
    Open(400, 400);
    Document().SetPrintPlacement(1);
    Document().GetDrawing().SetPrintFitMode(2);
    for (const double zoom : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        const RECT grey = BreakBounds(zoom);
        EXPECT_NEAR(grey.right - grey.left, 400, 1); // the sheet, 1000 units at 0.4 pixels
        EXPECT_NEAR(grey.bottom - grey.top, 400, 1);
        EXPECT_NEAR(grey.left, kCorner, 1);
    }
}

TEST_F(PageBreaksTest, NoBreaksInAGroupWindowOnAPrinterOrWithoutPrinter)
{
    Open(600, 500);
    const std::vector<COLORREF> plain = [&] {
        *Document().GetPageBreaksFlag() = FALSE;
        Show(1.0);
        return m_Window->Pixels();
    }();
    *Document().GetPageBreaksFlag() = TRUE;
    Show(1.0);
    ASSERT_NE(m_Window->Pixels(), plain); // the breaks show

    {
        SCOPED_TRACE("no printer");
        GetAppPrinterRecord() = PrinterRecord{};
        Show(1.0);
        EXPECT_EQ(m_Window->Pixels(), plain);
        GetAppPrinterRecord() = TestPrinter();
    }
    {
        SCOPED_TRACE("printer surface");
        CPrinterDC printer;
        CBitmap page;
        page.CreateBitmap(100, 100, 1, 32, nullptr);
        CBitmap* previous = printer.SelectObject(&page);
        printer.FillSolidRect(0, 0, 100, 100, kWhite);
        CGdiSurface surface(&printer);
        m_Window->view.DrawPageBreaks(&surface);
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 100; x += 7)
                ASSERT_EQ(printer.GetPixel(x, y), kWhite);
        printer.SelectObject(previous);
    }
    {
        SCOPED_TRACE("group window");
        auto group = std::make_unique<CGroupFigure>();
        group->SetId(7); // a group's own id: not a page root
        CGroupFigure* shown = m_Window->view.GetShownFigure();
        m_Window->view.m_pShownFigure = group.get();
        CTestSurface picture(300, 300, kWhite);
        CGdiSurface surface(&picture.GetDC());
        m_Window->view.DrawPageBreaks(&surface);
        EXPECT_TRUE(picture.IsFilledWith(kWhite));
        m_Window->view.m_pShownFigure = shown;
    }
}

TEST_F(PageBreaksTest, DrawingTheBreaksTwiceRestoresThePicture)
{
    Open(2700, 1000);
    m_Window->AddRectangle({100, 100}, {300, 200}, display_colors::kRed);
    *Document().GetPageBreaksFlag() = FALSE;
    Show(1.0);
    const std::vector<COLORREF> before = m_Window->Pixels();
    CDC* dc = m_Window->view.GetDC();
    CGdiSurface surface(dc);
    m_Window->view.DrawPageBreaks(&surface);
    EXPECT_NE(m_Window->Pixels(), before);
    m_Window->view.DrawPageBreaks(&surface);
    EXPECT_EQ(m_Window->Pixels(), before);
    m_Window->view.ReleaseDC(dc);
}

// Where the sheets fall follows the page's extent when printing fits the drawing onto sheets:
// a new extent makes the next repaint cover the whole window, else breaks drawn at the old
// places would stay outside the change.
TEST_F(PageBreaksTest, NewScrollRangesWithFittedPrintingRepaintTheWholeWindow)
{
    Open(2500, 1500);
    struct Case {
        BYTE fitMode;
        BOOL breaksShown;
        int fullRepaint;
    };
    for (const Case& c : {Case{1, TRUE, TRUE}, Case{2, TRUE, TRUE}, Case{0, TRUE, FALSE},
                          Case{1, FALSE, FALSE}}) {
        m_Window->view.m_bFullRepaint = FALSE;
        Document().GetDrawing().SetPrintFitMode(c.fitMode);
        *Document().GetPageBreaksFlag() = c.breaksShown;
        Document().UpdateScrollRanges();
        EXPECT_EQ(m_Window->view.m_bFullRepaint, c.fullRepaint) << int{c.fitMode};
    }
}
