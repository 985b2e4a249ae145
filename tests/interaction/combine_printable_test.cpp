// The question before Print and Print Preview when figures reach where the printer cannot
// print.

#include "document/page.h"
#include "document/print_setup.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "support/message_box_script.h"
#include "view/pr_view.h"
#include "view/print_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Checks which rectangle of the page the printer can reach, and when figures outside it make the
// view ask before printing or previewing. The area tests set the application's printer record, the
// page size and the placement, then compare the rectangle the view reports. The question tests put
// figures outside that rectangle and answer the message box through a script tied to this id. The
// script has to exist before the call that raises the box.
constexpr UINT IDS_NON_PRINTABLE_AREA = 33268;

/// A printer record set by the test: a sheet of 1000 x 1500 with margins 50, 60, 70, 80, so
/// that the printable size is 880 x 1360.
PrinterRecord ScriptedPrinter()
{
    PrinterRecord printer;
    printer.marginLeft = 50;
    printer.marginTop = 60;
    printer.marginRight = 70;
    printer.marginBottom = 80;
    printer.sheetWidth = 1000;
    printer.sheetHeight = 1500;
    printer.orientation = 1;
    printer.printScale = 100;
    return printer;
}

class PrintableAreaTest : public PrintFixture {
protected:
    // Sets page size and placement, then asks the view for the area. An empty optional stands for
    // the view's refusal, so a caller can tell "no area" from a rectangle.
    std::optional<CDRect> AreaFor(double pageWidth, double pageHeight, BYTE placement)
    {
        Document().GetDrawing().SetPageWidth(pageWidth);
        Document().GetDrawing().SetPageHeight(pageHeight);
        Document().SetPrintPlacement(placement);
        CDRect area;
        if (!View().GetPrintableArea(area))
            return std::nullopt;
        return area;
    }

    void AddPage()
    {
        auto page = std::make_unique<CPage>();
        // The page gets its root group before the drawing takes ownership of it; the last page's
        // root is used below to hold a figure.
        page->SetRoot(std::make_unique<CGroupFigure>());
        Document().GetDrawing().AddPage(std::move(page));
    }
};

TEST_F(PrintableAreaTest, TheRectangleFollowsThePlacementAndTheSheets)
{
    Open(1000, 1500);
    GetAppPrinterRecord() = ScriptedPrinter();
    // Left and top are the margins less the page's shift on the sheet; right and bottom add 880
    // and 1360 per sheet. Centring 600 x 800 shifts by (1000 - 600) / 2 = 200 and (1500 - 800) / 2
    // = 350, giving -150 and -290. Bottom right shifts by the full 400 and 700. A height of 3000
    // is two whole sheets but needs three printable heights: 60 + 3 * 1360 = 4140.
    const struct {
        const char* name;
        double width;
        double height;
        BYTE placement;
        double scale;
        CDRect area;
    } cases[] = {
        {"exactly one sheet, centred", 1000, 1500, 2, 1, CDRect(50, 60, 930, 1420)},
        {"small page, centred", 600, 800, 2, 1, CDRect(-150, -290, 730, 1070)},
        {"small page, bottom right", 600, 800, 3, 1, CDRect(-350, -640, 530, 720)},
        {"small page, top left", 600, 800, 1, 1, CDRect(50, 60, 930, 1420)},
        {"small page, another placement", 600, 800, 7, 1, CDRect(50, 60, 930, 1420)},
        {"2 units beyond one sheet", 1002, 1502, 1, 1, CDRect(50, 60, 930, 1420)},
        {"2.1 units beyond one sheet", 1002.1, 1500, 1, 1, CDRect(50, 60, 1810, 1420)},
        {"several sheets", 2500, 3000, 2, 1, CDRect(50, 60, 2690, 4140)},
        {"at drawing scale 2", 600, 800, 3, 2, CDRect(-700, -1280, 1060, 1440)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scale multiplies the finished rectangle: the bottom-right case at scale 2 is (-350,
        // -640, 530, 720) doubled.
        Document().GetDrawing().SetScaleFactor(c.scale);
        const std::optional<CDRect> area = AreaFor(c.width, c.height, c.placement);
        ASSERT_TRUE(area.has_value());
        EXPECT_DOUBLE_EQ(area->left, c.area.left);
        EXPECT_DOUBLE_EQ(area->top, c.area.top);
        EXPECT_DOUBLE_EQ(area->right, c.area.right);
        EXPECT_DOUBLE_EQ(area->bottom, c.area.bottom);
    }
}

TEST_F(PrintableAreaTest, NothingIsAskedWithoutAPrintableSheet)
{
    Open(3000, 3000);
    AddMark({-500, -500}); // far outside any sheet
    const struct {
        const char* name;
        PrinterRecord printer;
        BYTE fitMode;
    } cases[] = {
        {"fitted onto sheets", ScriptedPrinter(), 1},
        {"no printer", PrinterRecord{}, 0},
        {"margins that leave nothing",
         [] {
             PrinterRecord printer = ScriptedPrinter();
             // The side margins now add up to the sheet width, 1000 - 500 - 500 = 0, so no
             // printable width remains.
             printer.marginLeft = 500;
             printer.marginRight = 500;
             return printer;
         }(),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GetAppPrinterRecord() = c.printer;
        Document().GetDrawing().SetPrintFitMode(c.fitMode);
        CDRect area;
        EXPECT_FALSE(View().GetPrintableArea(area));
        EXPECT_TRUE(View().CheckPrintableArea()); // no box: an unscripted one fails the test
    }
}

// The area here is (50, 60, 930, 1420). Each exempt figure lies beyond a different edge, so it
// would raise the question if its exemption were lost.
TEST_F(PrintableAreaTest, OnlyPrintableFiguresBeyondTheAreaRaiseTheQuestion)
{
    Open(1000, 1500);
    GetAppPrinterRecord() = ScriptedPrinter();
    Document().SetPrintPlacement(1);
    CDrawing& drawing = Document().GetDrawing();
    drawing.GetLayer(0).bVisible = 0;
    AddMark({100, 100}); // inside
    // Spans x from -30 to 10, left of the limit at 50; only the non-printing flag excuses it.
    CProbeGeometryFigure& nonPrinting = m_Window->AddRectangle({-30, 100}, {40, 40}, 2);
    nonPrinting.SetNonPrinting(TRUE);
    // Starts at x = 960, past the right limit of 930, but sits on the layer hidden above.
    CProbeGeometryFigure& hidden = m_Window->AddRectangle({960, 100}, {40, 40}, 2);
    hidden.SetLayer(0);
    // A horizontal guide at y = 10, above the top limit of 60.
    auto guide = std::make_unique<CGuideFigure>(&m_Window->Root(), CDPoint(0, 10), TRUE);
    CGuideFigure& added = *guide;
    m_Window->Root().AddChild(std::move(guide));
    added.SetContext(&m_Window->Context());
    m_Window->Root().UpdateBounds();
    EXPECT_TRUE(View().CheckPrintableArea()); // no box

    // A plain figure beyond the area on the last page.
    AddPage();
    AddPage();
    // The third page, with an empty one before it, so the check has to go past the first page and
    // past a page without figures.
    CPage& last = *drawing.GetPage(2);
    auto figure = std::make_unique<CProbeGeometryFigure>(last.GetRoot(), CDPoint());
    CProbeGeometryFigure& outside = *figure;
    last.GetRoot()->AddChild(std::move(figure));
    outside.ClearSections();
    // Covers y from 1450 to 1490, wholly below the limit of 1420.
    Place(outside, {.width = 40, .height = 40, .originX = 100, .originY = 1450});
    outside.AddRectangle(0, 0, 40, 40);
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        CMessageBoxScript script;
        script.Answer(answer, IDS_NON_PRINTABLE_AREA);
        EXPECT_EQ(View().CheckPrintableArea(), answer == IDYES ? TRUE : FALSE);
        // One box for the whole check, whichever answer is given.
        ASSERT_EQ(script.GetAnsweredBoxes().size(), 1u);
        EXPECT_EQ(script.GetAnsweredBoxes()[0].request.type & MB_YESNO, UINT{MB_YESNO});
    }
}

TEST_F(PrintableAreaTest, NoCancelsPrintAndPreviewAndYesGoesOn)
{
    Open(600, 500);
    AddMark({0, 0}); // in the sheet's unprintable border (top-left placement)
    Document().SetPrintPlacement(1);
    {
        // Each attempt has its own script in its own block, since the question comes up again
        // every time. The refusals run first, so the null preview below is seen before any preview
        // has been opened.
        CMessageBoxScript script;
        script.Answer(IDNO, IDS_NON_PRINTABLE_AREA);
        EXPECT_FALSE(View().RunPrintLoop(FALSE)); // no print dialog: an unscripted one fails
    }
    {
        CMessageBoxScript script;
        script.Answer(IDNO, IDS_NON_PRINTABLE_AREA);
        View().OnFilePrintPreview();
        EXPECT_EQ(CPrView::GetActive(), nullptr);
    }
    {
        CMessageBoxScript script;
        script.Answer(IDYES, IDS_NON_PRINTABLE_AREA);
        EXPECT_EQ(PrintToFile().size(), 1u);
    }
    {
        CMessageBoxScript script;
        script.Answer(IDYES, IDS_NON_PRINTABLE_AREA);
        View().OnFilePrintPreview();
        CPrView* preview = CPrView::GetActive();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->GetSheetCount(), 1u);
        // Closes the preview that this test opened, so it does not stay active after the test.
        preview->ClosePreview();
    }
}

} // namespace
