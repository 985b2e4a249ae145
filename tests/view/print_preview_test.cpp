#include "app/app_settings.h"
#include "document/page.h"
#include "figures/group_figure.h"
#include "support/message_box_script.h"
#include "view/auto_scroll_wnd.h"
#include "view/pr_view.h"
#include "view/preview_bar.h"
#include "view/print_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// How far (per channel) a printed pixel may lie outside the colours the preview shows around
/// it: the two rasterisers round their averages of a pixel's dots apart by a few levels.
constexpr int kShrinkTolerance = 8;

/// The preview over a plain window standing in for the main window's client area.
class PrintPreviewTest : public PrintFixture {
protected:
    ~PrintPreviewTest() override
    {
        if (CPrView* preview = CPrView::GetActive())
            preview->ClosePreview();
        GetAppSettings().m_AppColor = m_SavedAppColor;
    }

    CPrView* StartPreview()
    {
        EXPECT_TRUE(View().DoPrintPreview(CPrView::kToolbarId, &View()));
        return CPrView::GetActive();
    }

    void AddPage()
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        Document().GetDrawing().AddPage(std::move(page));
    }

    COLORREF m_SavedAppColor = GetAppSettings().m_AppColor;
};

std::vector<COLORREF> PixelsOf(const CBitmap& bitmap, int& width, int& height)
{
    BITMAP info{};
    bitmap.GetBitmap(&info);
    width = info.bmWidth;
    height = info.bmHeight;
    std::vector<DWORD> bits(static_cast<std::size_t>(width) * height);
    bitmap.GetBitmapBits(static_cast<LONG>(bits.size() * sizeof(DWORD)), bits.data());
    std::vector<COLORREF> pixels;
    pixels.reserve(bits.size());
    for (const DWORD pixel : bits)
        pixels.push_back(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
    return pixels;
}

} // namespace

TEST_F(PrintPreviewTest, OpensAtTheFirstSheetOfThePageTheViewShows)
{
    Open(1912, 1000); // every page takes two sheets, the second stepping by 896
    for (int i = 0; i < 4; ++i)
        AddPage();
    View().GoToPage(2);
    CPrView* preview = StartPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetSheetCount(), 10u);
    EXPECT_EQ(preview->GetCurrentSheet(), 5u); // sheets 1 to 4 are pages 1 and 2
    preview->ClosePreview();
    EXPECT_EQ(CPrView::GetActive(), nullptr);
    EXPECT_TRUE(Document().GetPrintTiles().empty()); // closing ends printing
}

TEST_F(PrintPreviewTest, PreviewSheetsEqualThePrintedSheets)
{
    Open(1912, 1000);
    AddMark({0, 0}, display_colors::kRed);
    AddMark({960, 500}, display_colors::kBlue);
    AddMark({1500, 900}, display_colors::kGreen);
    Document().SetPrintPlacement(2);
    // The red mark lies in the first sheet's border: the user is asked and goes on.
    CMessageBoxScript boxes;
    boxes.Answer(IDYES, 33268);
    const std::vector<CRasterPage> printed = PrintToFile();
    ASSERT_EQ(printed.size(), 2u);

    CPrView* preview = StartPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->GetSheetCount(), 2u);
    for (UINT sheet = 1; sheet <= 2; ++sheet) {
        SCOPED_TRACE(sheet);
        CBitmap image;
        ASSERT_TRUE(preview->RenderSheet(sheet, image));
        int width = 0;
        int height = 0;
        const std::vector<COLORREF> shown = PixelsOf(image, width, height);
        const CRasterPage& page = printed[sheet - 1];
        ASSERT_EQ(width, page.width);
        ASSERT_EQ(height, page.height);
        // The rasteriser may place the sheet's image a fraction of a pixel off and blend its
        // edges: a printed pixel matches when it lies within the colours of the preview's
        // pixel and its neighbours.
        std::size_t differing = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const COLORREF onPaper = page.At(x, y);
                bool outside = false;
                for (int channel = 0; channel < 3 && !outside; ++channel) {
                    int low = 255;
                    int high = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = std::clamp(x + dx, 0, width - 1);
                            const int ny = std::clamp(y + dy, 0, height - 1);
                            const COLORREF c = shown[static_cast<std::size_t>(ny) * width + nx];
                            const int value = (c >> (8 * channel)) & 0xFF;
                            low = std::min(low, value);
                            high = std::max(high, value);
                        }
                    }
                    const int value = (onPaper >> (8 * channel)) & 0xFF;
                    outside = value < low - 8 || value > high + 8;
                }
                differing += outside ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(PrintPreviewTest, TheMiddleButtonPansAZoomedPreviewButNotWithCtrl)
{
    Open(600, 500);
    AddMark({0, 0});
    CPrView* preview = StartPreview();
    ASSERT_NE(preview, nullptr);
    preview->MoveWindow(0, 0, 200, 150);
    preview->SetZoomState(CPrView::kMaxZoom);
    ASSERT_NE(preview->GetStyle() & WS_VSCROLL, 0u);

    preview->OnMButtonDown(MK_MBUTTON | MK_CONTROL, CPoint(50, 50));
    EXPECT_EQ(CAutoScrollWnd::GetActive(), nullptr);

    preview->OnMButtonDown(MK_MBUTTON, CPoint(50, 50));
    CAutoScrollWnd* panning = CAutoScrollWnd::GetActive();
    ASSERT_NE(panning, nullptr);
    EXPECT_EQ(panning->GetOwner(), preview);
    EXPECT_TRUE(panning->ScrollOwner(30, 40));
    EXPECT_EQ(preview->GetScrollPosition().x, 30);
    EXPECT_EQ(preview->GetScrollPosition().y, 40);
    panning->OnMButtonUp(0, CPoint(50, 50));
    FrameworkDriver::ProcessEvents();

    // The wheel scrolls, but not with Shift or Ctrl held.
    EXPECT_FALSE(preview->OnMouseWheel(MK_SHIFT, -120, CPoint(0, 0)));
    EXPECT_FALSE(preview->OnMouseWheel(MK_CONTROL, -120, CPoint(0, 0)));
    EXPECT_EQ(preview->GetScrollPosition().y, 40);
    EXPECT_TRUE(preview->OnMouseWheel(0, -120, CPoint(0, 0)));
    EXPECT_GT(preview->GetScrollPosition().y, 40);
}

TEST_F(PrintPreviewTest, TheBackgroundFollowsTheAppColorSetting)
{
    Open(600, 500);
    CPrView* preview = StartPreview();
    ASSERT_NE(preview, nullptr);
    for (const COLORREF color : {RGB(10, 120, 30), RGB(200, 180, 0)}) {
        SCOPED_TRACE(color);
        GetAppSettings().m_AppColor = color;
        preview->Invalidate();
        preview->UpdateWindow();
        EXPECT_EQ(preview->GetWindowPixel(1, 1), color);
        const RECT sheet = preview->GetSheetRect();
        ASSERT_LT(sheet.left, sheet.right);
        EXPECT_EQ(preview->GetWindowPixel((sheet.left + sheet.right) / 2, sheet.top + 2),
                  RGB(255, 255, 255)); // the paper
    }
}

TEST_F(PrintPreviewTest, APreviewWithoutPrinterClosesWithoutAMessage)
{
    Open(600, 500);
    GetPrinterSetup() = CPrinterSetup{};
    EXPECT_TRUE(View().DoPrintPreview(CPrView::kToolbarId, &View()));
    EXPECT_EQ(CPrView::GetActive(), nullptr);
    EXPECT_TRUE(Document().GetPrintTiles().empty());
}

// The bar of buttons sits above the preview; each button sends its command, and a button whose
// command cannot run (no sheet before the first, no zoom beyond the largest) is disabled.
TEST_F(PrintPreviewTest, TheBarsButtonsTurnSheetsZoomAndClose)
{
    Open(1912, 1000); // two sheets
    CPrView* preview = StartPreview();
    ASSERT_NE(preview, nullptr);
    CPreviewBar* bar = preview->GetToolBar();
    ASSERT_NE(bar, nullptr);
    RECT barRect;
    RECT previewRect;
    bar->GetWindowRect(&barRect);
    preview->GetWindowRect(&previewRect);
    EXPECT_EQ(barRect.bottom - barRect.top, CPreviewBar::kHeight);
    EXPECT_EQ(previewRect.top, barRect.bottom) << "the preview lies below the bar";

    std::vector<std::string> texts;
    for (const CPreviewBar::Button& button : bar->GetButtons())
        texts.push_back(button.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"&Print...", "&Next Page", "Pre&v Page", "Zoom &In",
                                               "Zoom &Out", "&Close"}));

    const auto click = [&](UINT id) {
        for (const CPreviewBar::Button& button : bar->GetButtons()) {
            if (button.id != id)
                continue;
            const CPoint centre((button.rect.left + button.rect.right) / 2,
                                (button.rect.top + button.rect.bottom) / 2);
            bar->OnLButtonDown(MK_LBUTTON, centre);
            bar->OnLButtonUp(0, centre);
        }
    };
    const auto enabled = [&](UINT id) {
        for (const CPreviewBar::Button& button : bar->GetButtons()) {
            if (button.id == id)
                return button.enabled;
        }
        return false;
    };

    struct Step {
        UINT click;
        UINT sheet;
        int zoom;
        bool next, previous, zoomIn, zoomOut;
    };
    const Step steps[] = {
        {0, 1, 0, true, false, true, false},
        {CPrView::kPreviousCommand, 1, 0, true, false, true, false}, // disabled: nothing
        {CPrView::kNextCommand, 2, 0, false, true, true, false},
        {CPrView::kNextCommand, 2, 0, false, true, true, false}, // the last sheet
        {CPrView::kZoomInCommand, 2, 1, false, true, true, true},
        {CPrView::kZoomInCommand, 2, 2, false, true, false, true},
        {CPrView::kZoomInCommand, 2, 2, false, true, false, true},
        {CPrView::kZoomOutCommand, 2, 1, false, true, true, true},
        {CPrView::kPreviousCommand, 1, 1, true, false, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "after " << step.click << " on sheet " << step.sheet);
        if (step.click != 0)
            click(step.click);
        EXPECT_EQ(preview->GetCurrentSheet(), step.sheet);
        EXPECT_EQ(preview->GetZoomState(), step.zoom);
        EXPECT_EQ(enabled(CPrView::kNextCommand), step.next);
        EXPECT_EQ(enabled(CPrView::kPreviousCommand), step.previous);
        EXPECT_EQ(enabled(CPrView::kZoomInCommand), step.zoomIn);
        EXPECT_EQ(enabled(CPrView::kZoomOutCommand), step.zoomOut);
    }

    // A press that leaves its button before the release does nothing.
    for (const CPreviewBar::Button& button : bar->GetButtons()) {
        if (button.id == CPrView::kNextCommand) {
            bar->OnLButtonDown(MK_LBUTTON, CPoint(button.rect.left + 2, button.rect.top + 2));
            bar->OnLButtonUp(0, CPoint(button.rect.left - 10, button.rect.top + 2));
        }
    }
    EXPECT_EQ(preview->GetCurrentSheet(), 1u);

    click(CPrView::kCloseCommand);
    EXPECT_EQ(CPrView::GetActive(), nullptr);
    EXPECT_FALSE(bar->IsWindow()) << "the bar goes with the preview";
    EXPECT_TRUE(Document().GetPrintTiles().empty());
}

// The preview shows the sheet as it prints: at every zoom its pixels are those of the printed
// PDF page shown at the same size, thin lines and the edges of boxes included (a shrunken sheet
// that kept one printer dot in five lost lines narrower than five dots).
TEST_F(PrintPreviewTest, TheShownSheetIsThePrintedPageAtTheSameSize)
{
    Open(600, 500);
    const BYTE colors[] = {display_colors::kRed, display_colors::kBlue, display_colors::kGreen,
                           display_colors::kYellow};
    for (int i = 0; i < 8; ++i) // bars 2 to 9 dots wide: thinner than a shown pixel at most zooms
        m_Window->AddRectangle({40.0 + 60 * i, 60}, {2.0 + i, 380}, colors[i % 4]);
    m_Window->AddRectangle({100, 300}, {300, 150}, display_colors::kYellow); // its edges
    m_Window->Root().UpdateBounds();
    PrintToFile();

    CPrView* preview = StartPreview();
    ASSERT_NE(preview, nullptr);
    preview->MoveWindow(0, 0, 420, 520); // the whole sheet shows at its real size
    for (int zoom = 0; zoom <= 1; ++zoom) {
        SCOPED_TRACE(zoom);
        preview->SetZoomState(zoom);
        preview->UpdateWindow();
        const RECT sheet = preview->GetSheetRect();
        const int width = sheet.right - sheet.left;
        const int height = sheet.bottom - sheet.top;
        ASSERT_GT(width, 100);
        const CRasterPage printed = RasterisePdfPage(OutputPath(), width, height);
        ASSERT_EQ(printed.width, width);
        const long unmatched = CountUnmatchedPixels(
            printed,
            [&](int x, int y) { return preview->GetWindowPixel(sheet.left + x, sheet.top + y); },
            kShrinkTolerance);
        EXPECT_EQ(unmatched, 0);
    }
}

// The bar of buttons paints itself: its buttons' edges and texts show where they answer.
TEST_F(PrintPreviewTest, TheBarShowsItsButtons)
{
    Open(600, 500);
    CPrView* preview = StartPreview();
    ASSERT_NE(preview, nullptr);
    CPreviewBar* bar = preview->GetToolBar();
    ASSERT_NE(bar, nullptr);
    bar->UpdateWindow();
    for (const CPreviewBar::Button& button : bar->GetButtons()) {
        SCOPED_TRACE(button.text);
        // The raised edge: white on the top-left, black on the bottom-right.
        EXPECT_EQ(bar->GetWindowPixel(button.rect.left, button.rect.top + 5), RGB(255, 255, 255));
        EXPECT_EQ(bar->GetWindowPixel(button.rect.right - 1, button.rect.top + 5), RGB(0, 0, 0));
        long ink = 0; // the text between the edges
        for (int y = button.rect.top + 2; y < button.rect.bottom - 2; ++y) {
            for (int x = button.rect.left + 2; x < button.rect.right - 2; ++x) {
                const COLORREF pixel = bar->GetWindowPixel(x, y);
                ink += pixel != CLR_INVALID && GetRValue(pixel) + GetGValue(pixel) < 300 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 10);
    }
}

TEST_F(PrintPreviewTest, EscapeClosesThePreview)
{
    Open(600, 500);
    CPrView* preview = StartPreview();
    ASSERT_NE(preview, nullptr);
    preview->SendMessage(WM_KEYDOWN, 'A');
    FrameworkDriver::ProcessEvents();
    EXPECT_EQ(CPrView::GetActive(), preview) << "another key leaves it open";
    preview->SendMessage(WM_KEYDOWN, VK_ESCAPE);
    FrameworkDriver::ProcessEvents();
    EXPECT_EQ(CPrView::GetActive(), nullptr);
    EXPECT_TRUE(Document().GetPrintTiles().empty()) << "closing ended printing";
}

// Without a printer the PDF printer stands in: Print asks for the PDF file and writes the
// drawing into it on the locale's paper, and the preview shows that sheet.
TEST_F(PrintPreviewTest, WithoutAPrinterPrintGoesIntoAPdfFileAndThePreviewShowsIt)
{
    Open(600, 500);
    AddMark({100, 100});
    GetPrinterSetup() = MakePdfPrinter();
    {
        CDialogScript script;
        script.Answer("CPrintDialog", [](CWnd&) { return IDOK; }); // the printer as it is
        CFileDialogHook::Get().BeginScript();
        CFileDialogHook::Get().ScriptAnswer(OutputPath());
        EXPECT_TRUE(View().RunPrintLoop(FALSE));
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u) << "the file was asked";
    }
    EXPECT_EQ(ReadPdfInfo(OutputPath(), "Pages"), "1");
    const std::string size = ReadPdfInfo(OutputPath(), "Page size");
    EXPECT_TRUE(size.find("(A4)") != std::string::npos ||
                size.find("(letter)") != std::string::npos)
        << size;

    CPrView* preview = StartPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetSheetCount(), 1u);
    CBitmap image;
    EXPECT_TRUE(preview->RenderSheet(1, image));
}
