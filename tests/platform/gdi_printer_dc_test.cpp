/*
 * Checks the printer device context from setup to finished output: the measurements it reports,
 * the drawing modes it accepts, the PDF a job writes and the sheet bitmap used for preview. A job
 * runs StartDoc, then StartPage, drawing and EndPage for each sheet, then EndDoc or AbortDoc,
 * while some cases draw a page without starting a document. The PDF is turned back into pixels at
 * the printer's own resolution, so positions can be compared dot for dot. The last case covers the
 * status dialog and the abort flag it shares with the abort procedure.
 */
#include "platform/dialogs/print_status_dlg.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/printer_dc.h"
#include "support/pdf_raster.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// 254 dots per inch: one dot per 0.1 mm, so sheet positions read straight in 0.1 mm. The paper
// (4 x 5 inches) is a whole number of points, as a PDF page's size is.
CPrinterSetup TestPrinter(int orientation = DMORIENT_PORTRAIT, int dotsPerInch = 254)
{
    CPrinterSetup setup;
    setup.deviceName = "Test printer";
    setup.portName = "LPT1:";
    setup.paperWidth = 1016;
    setup.paperHeight = 1270;
    // Left, top, right and bottom all differ, so a mixed-up side shows in the results. The
    // printable area is 1016 - 50 - 70 = 896 by 1270 - 60 - 80 = 1130.
    setup.margins = RECT{50, 60, 70, 80};
    setup.orientation = orientation;
    setup.dotsPerInch = dotsPerInch;
    return setup;
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One setup with the values the context should report for it, in dots. A single logPixels stands
// for both axes.
struct CapsCase {
    const char* what;
    CPrinterSetup setup;
    int logPixels, physicalWidth, physicalHeight, offsetX, offsetY, horzRes, vertRes;
};

} // namespace

TEST(PrinterDCTest, ReportsTheSheetAndItsPrintableAreaInDots)
{
    CPrinterSetup halfScale = TestPrinter();
    halfScale.scale = 50; // the printer halves what is drawn: twice the dots fit the sheet
    // At 127 dpi each length is half of that at 254, so 1270 becomes 635 and the offset 50 becomes
    // 25. Half scale doubles the dots, 1016 * 100 / 50 = 2032, but leaves the reported dots per
    // inch at 254. An empty setup reports zero for every measurement.
    const CapsCase cases[] = {
        {"portrait", TestPrinter(), 254, 1016, 1270, 50, 60, 896, 1130},
        // Turned: the left border is the upright sheet's top one, and so on round.
        {"landscape", TestPrinter(DMORIENT_LANDSCAPE), 254, 1270, 1016, 60, 50, 1130, 896},
        {"127 dpi", TestPrinter(DMORIENT_PORTRAIT, 127), 127, 508, 635, 25, 30, 448, 565},
        {"half scale", halfScale, 254, 2032, 2540, 100, 120, 1792, 2260},
        {"no printer", CPrinterSetup{}, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const CapsCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPrinterDC dc(c.setup);
        // Holds for the empty setup too: the context counts as a printer even when it has no sheet
        // to measure.
        EXPECT_TRUE(dc.IsPrinting());
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), c.logPixels);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), c.logPixels);
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), c.physicalWidth);
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), c.physicalHeight);
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), c.offsetX);
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETY), c.offsetY);
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), c.horzRes);
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), c.vertRes);
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    }
}

TEST(PrinterDCTest, WithoutPrinterNothingStarts)
{
    CScratchFolder folder;
    CPrinterDC dc{CPrinterSetup{}};
    EXPECT_EQ(dc.StartDoc(DOCINFO{"Drawing", folder.File("out.pdf")}), SP_ERROR);
    EXPECT_EQ(dc.StartPage(), SP_ERROR);
    // A failed start must not leave an empty output or working file behind.
    EXPECT_TRUE(folder.List().empty());
}

TEST(PrinterDCTest, MixesOnlyByCopying)
{
    CPrinterDC dc(TestPrinter());
    // No document has been started: a page can be drawn and read back without a job.
    ASSERT_GT(dc.StartPage(), 0);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 200));
    dc.SelectObject(&pen);
    // Any mode other than copy would leave another colour on white paper. XOR with RGB(0, 0, 200)
    // gives RGB(255, 255, 55) after one pass and white again after the second.
    const int modes[] = {R2_XORPEN, R2_NOTXORPEN, R2_NOT, R2_COPYPEN};
    int y = 10;
    for (const int mode : modes) {
        SCOPED_TRACE(mode);
        dc.SetROP2(mode);
        dc.MoveTo(10, y);
        dc.LineTo(20, y);
        dc.MoveTo(10, y); // a second pass would erase an XOR line
        dc.LineTo(20, y);
        EXPECT_EQ(dc.GetPixel(15, y), RGB(0, 0, 200)); // drawn as a copy, twice
        // Each mode draws on a row of its own, so no line is laid over that of an earlier mode.
        y += 5;
    }
    dc.SetROP2(R2_COPYPEN);
    // Blits that invert the paper are refused and leave it white; a copy blit is done.
    CBrush brush(RGB(200, 0, 0));
    dc.SelectObject(&brush);
    EXPECT_FALSE(dc.PatBlt(40, 40, 10, 10, PATINVERT));
    EXPECT_FALSE(dc.PatBlt(40, 40, 10, 10, DSTINVERT));
    EXPECT_EQ(dc.GetPixel(45, 45), RGB(255, 255, 255));
    EXPECT_TRUE(dc.PatBlt(40, 40, 10, 10, PATCOPY));
    EXPECT_EQ(dc.GetPixel(45, 45), RGB(200, 0, 0));
    EXPECT_GT(dc.EndPage(), 0);
}

TEST(PrinterDCTest, PrintsPagesIntoAPdfAtTheirPlaceOnTheSheet)
{
    CScratchFolder folder;
    const std::string path = folder.File("job.pdf");
    CPrinterDC dc(TestPrinter());
    ASSERT_GT(dc.StartDoc(DOCINFO{"Two sheets", path}), 0);
    // Each page has its own colour, so a swapped or repeated page would fail the search for its
    // ink.
    const COLORREF colors[] = {RGB(200, 0, 0), RGB(0, 0, 200)};
    for (const COLORREF color : colors) {
        ASSERT_GT(dc.StartPage(), 0);
        dc.FillSolidRect(0, 0, 100, 50, color);               // the printable area's corner
        // This fill covers 866 to 896 across and 1110 to 1130 down. Together with the first corner
        // it makes the bounds of the ink span the whole printable area.
        dc.FillSolidRect(896 - 30, 1130 - 20, 30, 20, color); // its far corner
        ASSERT_GT(dc.EndPage(), 0);
    }
    ASSERT_GT(dc.EndDoc(), 0);
    EXPECT_EQ(folder.List(), std::vector<std::string>{"job.pdf"}); // nothing left beside it

    EXPECT_EQ(ReadPdfInfo(path, "Pages"), "2");
    EXPECT_EQ(ReadPdfInfo(path, "Title"), "Two sheets");
    // Rasterising at the printer's 254 dots per inch makes one pixel of the page equal one dot.
    const std::vector<CRasterPage> pages = RasterisePdf(path, 254);
    ASSERT_EQ(pages.size(), 2u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].width, 1016);
        EXPECT_EQ(pages[i].height, 1270);
        // The printable area starts at the printer's offsets (50, 60) on the sheet.
        const RECT ink = pages[i].ColorBounds(colors[i]);
        // One pixel of tolerance allows for rounding on the way through the PDF and back.
        EXPECT_NEAR(ink.left, 50, 1);
        EXPECT_NEAR(ink.top, 60, 1);
        EXPECT_NEAR(ink.right, 50 + 896, 1);
        EXPECT_NEAR(ink.bottom, 60 + 1130, 1);
    }
}

TEST(PrinterDCTest, AnAbortedJobLeavesTheOlderFileAsItWas)
{
    CScratchFolder folder;
    const std::string path = folder.File("drawing.pdf");
    {
        // The inner block closes the stream before the job starts, so the text is on disk by then.
        std::ofstream older(path, std::ios::binary);
        older << "the older file";
    }
    CPrinterDC dc(TestPrinter());
    ASSERT_GT(dc.StartDoc(DOCINFO{"Aborted", path}), 0);
    ASSERT_GT(dc.StartPage(), 0);
    dc.FillSolidRect(0, 0, 100, 100, RGB(0, 0, 0));
    ASSERT_GT(dc.EndPage(), 0);
    // The job is aborted after a complete page, so there is output to discard. The old text must
    // remain and no working file may stay in the folder.
    EXPECT_GT(dc.AbortDoc(), 0);
    EXPECT_EQ(ReadAll(path), "the older file");
    EXPECT_EQ(folder.List(), std::vector<std::string>{"drawing.pdf"});
}

TEST(PrinterDCTest, AFileThatCannotBeMadeFailsTheStart)
{
    CScratchFolder folder;
    CPrinterDC dc(TestPrinter());
    // The folder "missing" does not exist, so the file cannot be created. The failure shows at the
    // start of the job rather than at its end, and EndDoc then has no job to finish.
    EXPECT_EQ(dc.StartDoc(DOCINFO{"Nowhere", folder.File("missing/out.pdf")}), SP_ERROR);
    EXPECT_EQ(dc.EndDoc(), SP_ERROR);
}

TEST(PrinterDCTest, ThePreviewSheetIsThePaperWithThePageAtItsOffsets)
{
    CPrinterDC dc(TestPrinter(DMORIENT_PORTRAIT, 127));
    CBitmap sheet;
    EXPECT_FALSE(dc.GetSheet(sheet)); // nothing drawn yet
    ASSERT_GT(dc.StartPage(), 0);
    dc.FillSolidRect(0, 0, 4, 4, RGB(0, 0, 0));
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_TRUE(dc.GetSheet(sheet));
    BITMAP info{};
    sheet.GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 508);
    EXPECT_EQ(info.bmHeight, 635);
    // One DWORD per pixel with rows from the top, so the pixel at column x and row y is bits[y *
    // 508 + x]. The page's corner is at 30 * 508 + 25 = 15265. The mask below drops the top byte,
    // which is not part of the colour.
    std::vector<DWORD> bits(508 * 635);
    sheet.GetBitmapBits(static_cast<LONG>(bits.size() * 4), bits.data());
    EXPECT_EQ(bits[30 * 508 + 25] & 0xFFFFFF, 0u);        // the page's corner at (25, 30)
    EXPECT_EQ(bits[29 * 508 + 24] & 0xFFFFFF, 0xFFFFFFu); // paper outside it
}

TEST(PrintStatusDlgTest, CancelSetsTheUserAbortAndTheAbortProcedureReportsIt)
{
    CPrintStatusDlg status;
    // The flag is raised first so that its clearing by Create can be seen.
    SetPrintUserAbort(TRUE);
    ASSERT_TRUE(status.Create(nullptr, "Schemograph"));
    EXPECT_FALSE(IsPrintUserAbort()); // creating the window clears the flag
    EXPECT_EQ(CPrintStatusDlg::GetActive(), &status);
    status.SetDlgItemText(AFX_IDC_PRINT_PAGENUM, "Page 1");
    EXPECT_EQ(status.GetDlgItemText(AFX_IDC_PRINT_PAGENUM), "Page 1");
    EXPECT_TRUE(PrintAbortProc());
    // Cancelling raises the flag, destroys the window and leaves no active dialog. The abort
    // procedure then returns false, which tells the printing code to stop.
    status.OnCancel();
    EXPECT_TRUE(IsPrintUserAbort());
    EXPECT_FALSE(status.IsWindow());
    EXPECT_EQ(CPrintStatusDlg::GetActive(), nullptr);
    EXPECT_FALSE(PrintAbortProc());
    // The flag outlives the dialog, so it is lowered again for whatever runs next in this process.
    SetPrintUserAbort(FALSE);
}
