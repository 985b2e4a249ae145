/*
 * Checks how a document turns the application's printer record into page metrics, sheet counts, an
 * orientation, print tiles and a fit scale, and how a page flushes its pending updates. The
 * printer record is global, so a test that needs a printer sets it first and builds the document
 * afterwards. The test then changes the page and print settings and asks for a layout or a scale.
 * Tiles collect in a list owned by the document, which the tests empty before laying out again.
 * Most expected numbers follow from two rules: sheets step by their size less the margins, and a
 * rest of up to 2 units gets no sheet.
 */
#include "document/page.h"
#include "document/print_setup.h"
#include "document/schemat_doc.h"
#include "figure/figure_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

/// A document that counts what its pages ask of its views.
class CCountingDoc : public CSchematDoc {
public:
    void UpdateScrollRanges() override { ++m_ScrollRangeUpdates; }
    void RevalidateSelections() override { ++m_SelectionChecks; }

    int m_ScrollRangeUpdates = 0;
    int m_SelectionChecks = 0;
};

/// One page shown through a context, with the application's printer record set by the test
/// and put back to "no printer" afterwards.
class PrintSetupTest : public ::testing::Test {
protected:
    // The record outlives a test, so it is reset on both sides: a printer left by one test would
    // change the orientation and metrics of the next.
    PrintSetupTest() { GetAppPrinterRecord() = PrinterRecord{}; }
    ~PrintSetupTest() override { GetAppPrinterRecord() = PrinterRecord{}; }

    /// Builds the document: its print orientation is chosen against the printer record.
    CCountingDoc& MakeDocument()
    {
        // Replaces the document of an earlier call, so m_Page and references to the old document
        // end here. A test that loops over printers calls this once per case, after setting the
        // record.
        m_Document = std::make_unique<CCountingDoc>();
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Page = &Drawing().AddPage(std::move(page));
        m_Document->RenumberPages();
        // The context needs the drawing and the page before it recalculates its scale, and the
        // root figure gets the context last, once that scale is set.
        m_Context.SetDrawing(&Drawing());
        m_Context.SetPage(m_Page);
        m_Context.RecalcScale();
        m_Page->GetRoot()->SetContext(&m_Context);
        return *m_Document;
    }

    CDrawing& Drawing() { return m_Document->GetDrawing(); }

    /// A box covering the rectangle, with the root's bounds brought up to date.
    void AddBox(double left, double top, double right, double bottom)
    {
        CGroupFigure& root = *m_Page->GetRoot();
        // The box is made with the root as its parent, and a reference is taken before the move
        // because the pointer is empty afterwards.
        auto box = std::make_unique<CBoxFigure>(&root, CDPoint{});
        CBoxFigure& added = *box;
        root.AddChild(std::move(box));
        // Place takes width and height first and the origin second: the corners 100, 100, 101, 400
        // become a box 1 wide and 300 high at 100, 100.
        Place(added, {right - left, bottom - top, left, top});
        root.UpdateBounds();
    }

    static PrinterRecord A4Portrait()
    {
        PrinterRecord printer;
        // No two values are equal, so a swapped margin, offset or side shows in the result. 81 and
        // 11 are odd, so halving them shows that metrics are cut and not rounded: 40 and 5.
        printer.marginLeft = 50;
        printer.marginTop = 60;
        printer.marginRight = 70;
        printer.marginBottom = 81;
        printer.sheetWidth = 2100;
        printer.sheetHeight = 2970;
        printer.offsetX = 40;
        printer.offsetY = 30;
        printer.overlap = 11;
        printer.orientation = 1;
        printer.printScale = 100;
        return printer;
    }

    /// A square sheet without margins, so that tiles are easy to follow.
    static PrinterRecord SquareSheet(int side)
    {
        PrinterRecord printer;
        printer.sheetWidth = side;
        printer.sheetHeight = side;
        printer.orientation = 1;
        printer.printScale = 100;
        return printer;
    }

    std::unique_ptr<CCountingDoc> m_Document;
    CDrawContext m_Context;
    // Not owned: it points into the drawing of m_Document and changes with each MakeDocument.
    CPage* m_Page = nullptr;
};

struct Metrics {
    RECT margins;
    SIZE sheet;
    POINT offsets;
    int overlap;
};

Metrics MetricsOf(const CSchematDoc& document, BOOL apply, double zoom)
{
    // Starts at -1 throughout, so an output that the call fails to write cannot pass for a real
    // zero.
    Metrics m{{-1, -1, -1, -1}, {-1, -1}, {-1, -1}, -1};
    document.GetPrinterPageMetrics(&m.margins, &m.sheet, &m.offsets, &m.overlap, apply, zoom);
    return m;
}

void ExpectMetrics(const Metrics& m, RECT margins, SIZE sheet, POINT offsets, int overlap)
{
    EXPECT_EQ(m.margins, margins);
    EXPECT_EQ(m.sheet, sheet);
    EXPECT_EQ(m.offsets, offsets);
    EXPECT_EQ(m.overlap, overlap);
}

std::vector<CDRect> RectsOf(const std::vector<PrintTile>& tiles)
{
    std::vector<CDRect> rects;
    for (const PrintTile& tile : tiles)
        rects.push_back(tile.rect);
    return rects;
}

TEST_F(PrintSetupTest, WithoutAPrinterEveryMetricIsZero)
{
    CCountingDoc& document = MakeDocument();
    ExpectMetrics(MetricsOf(document, TRUE, 2.0), {0, 0, 0, 0}, {0, 0}, {0, 0}, 0);
    EXPECT_EQ(document.GetOrientation(), 1);
    EXPECT_EQ(document.ChoosePrintOrientation(), 1);
    EXPECT_EQ(document.GetPrintScale(), 100);

    // Fit mode with a figure 3000 wide would normally give a scale above 1; without a sheet size
    // there is nothing to divide by and the scale stays 1.
    Drawing().SetPrintFitMode(1);
    AddBox(0, 0, 3000, 1000);
    document.UpdateAllFitScales();
    EXPECT_DOUBLE_EQ(m_Page->GetScale(), 1.0);
    document.LayoutPrintPages(1, 1.0);
    EXPECT_TRUE(document.GetPrintTiles().empty()); // no sheet to lay out
    // Each output pointer may be null. There is no expectation here: the call passes by returning.
    document.GetPrinterPageMetrics(nullptr, nullptr, nullptr, nullptr, TRUE, 1.0);
}

TEST_F(PrintSetupTest, DocumentPrintScaleAgainstTheApplicationsScalesEveryMetric)
{
    GetAppPrinterRecord() = A4Portrait();
    CCountingDoc& document = MakeDocument();
    ExpectMetrics(MetricsOf(document, FALSE, 1.0), {50, 60, 70, 81}, {2100, 2970}, {40, 30}, 11);

    // The factor is the printer's scale over the document's, 100 / 200 = 0.5. The bottom margin 81
    // gives 40.5 and becomes 40, the overlap 11 gives 5.5 and becomes 5.
    document.SetPrintScale(200);
    ExpectMetrics(MetricsOf(document, FALSE, 1.0), {25, 30, 35, 40}, {1050, 1485}, {20, 15}, 5);
    // Without apply the zoom is not divided out.
    ExpectMetrics(MetricsOf(document, FALSE, 4.0), {25, 30, 35, 40}, {1050, 1485}, {20, 15}, 5);

    document.SetPrintScale(0); // no scale of its own: the printer's values stand
    ExpectMetrics(MetricsOf(document, FALSE, 1.0), {50, 60, 70, 81}, {2100, 2970}, {40, 30}, 11);
}

TEST_F(PrintSetupTest, ApplyTurnsTheSheetToTheDocumentsOrientationAndDividesByTheZoom)
{
    GetAppPrinterRecord() = A4Portrait();
    CCountingDoc& document = MakeDocument();
    // The printer record says 1, so orientation 2 differs from it and the sheet has to be turned.
    document.SetPrintOrientation(2);
    // Margins left, top, right, bottom take the printer's top, left, bottom, right; the
    // overlap is never turned.
    ExpectMetrics(MetricsOf(document, TRUE, 1.0), {60, 50, 81, 70}, {2970, 2100}, {30, 40}, 11);
    // Turning comes first, then the division by 2: the turned right-hand place holds 81, which
    // becomes 40.
    ExpectMetrics(MetricsOf(document, TRUE, 2.0), {30, 25, 40, 35}, {1485, 1050}, {15, 20}, 5);
    // Without apply neither the turn nor the zoom takes effect, although the document's
    // orientation still differs from the printer's.
    ExpectMetrics(MetricsOf(document, FALSE, 2.0), {50, 60, 70, 81}, {2100, 2970}, {40, 30}, 11);
    // A zoom that would divide by zero leaves the values undivided.
    ExpectMetrics(MetricsOf(document, TRUE, 0.0), {60, 50, 81, 70}, {2970, 2100}, {30, 40}, 11);
}

TEST_F(PrintSetupTest, SheetsOfTheFitModeFollowTheOrientation)
{
    struct Case {
        BYTE sheets;
        BYTE orientation;
        int across;
        int down;
    };
    // Codes 0 to 4 stand for 1, 2, 4, 8 and 16 sheets; 5 and 255 fall back to one. Only 2 and 8
    // sheets make an uneven grid, so these swap with the orientation: code 3 is 4 across and 2
    // down in orientation 1, and 2 across and 4 down in orientation 2.
    const Case cases[] = {
        {0, 1, 1, 1}, {1, 1, 2, 1}, {1, 2, 1, 2}, {2, 2, 2, 2},   {3, 1, 4, 2},
        {3, 2, 2, 4}, {4, 1, 4, 4}, {5, 1, 1, 1}, {255, 2, 1, 1},
    };
    CCountingDoc& document = MakeDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.sheets} << " sheets code, orientation " << int{c.orientation});
        Drawing().SetPrintSheets(c.sheets);
        document.SetPrintOrientation(c.orientation);
        int across = 0;
        int down = 0;
        document.GetPrintSheets(across, down);
        EXPECT_EQ(across, c.across);
        EXPECT_EQ(down, c.down);
    }
}

TEST_F(PrintSetupTest, OrientationNeedingFewerSheetsIsChosen)
{
    PrinterRecord printer = A4Portrait();
    GetAppPrinterRecord() = printer;
    CCountingDoc& document = MakeDocument();
    EXPECT_EQ(document.ChoosePrintOrientation(), 1); // a portrait page on a portrait sheet

    // The page is now 2970 wide on a sheet 2100 wide: 870 units are left over, so the unturned
    // sheet needs two. Turned, the sheet is 2970 x 2100 and one is enough.
    Drawing().SetPageWidth(2970);
    Drawing().SetPageHeight(2100);
    EXPECT_EQ(document.ChoosePrintOrientation(), 2); // two sheets as is, one turned

    GetAppPrinterRecord().orientation = 2; // the printer already turned: keep it
    Drawing().SetPageWidth(2100);
    Drawing().SetPageHeight(2970);
    EXPECT_EQ(document.ChoosePrintOrientation(), 2);

    // Fit mode overrules the printer record, which still says 2 at this point.
    Drawing().SetPrintFitMode(1); // fit mode: the drawing's orientation
    Drawing().SetOrientation(1);
    EXPECT_EQ(document.ChoosePrintOrientation(), 1);

    GetAppPrinterRecord() = printer;
    Drawing().SetPrintFitMode(0);
    Drawing().SetPageWidth(2970);
    Drawing().SetPageHeight(2100);
    // The landscape size was set on the fixture's drawing only. A new document has a drawing of
    // its own and chooses its orientation while it is built.
    EXPECT_EQ(CCountingDoc().GetOrientation(), 1); // the new document's page is portrait
}

TEST_F(PrintSetupTest, TilesStepByThePrintableSizeAndSkipSlivers)
{
    PrinterRecord printer = SquareSheet(1000);
    // The margins take 30 from the sheet, so columns step by 970 while each tile stays 1000 wide.
    // Neighbouring tiles therefore overlap by 30 units.
    printer.marginLeft = 10;
    printer.marginRight = 20;
    GetAppPrinterRecord() = printer;
    CCountingDoc& document = MakeDocument();
    Drawing().SetPageWidth(2001); // two sheets reach 1970: a third column prints the rest
    Drawing().SetPageHeight(1500);

    // The page is given by number, counted from 1, while a tile stores an index, so the tiles of
    // page 1 carry 0.
    document.LayoutPrintPages(1, 1.0);
    // Columns first: each column top to bottom; each column steps back by the margins.
    const std::vector<CDRect> columnsFirst = {
        CDRect(0, 0, 1000, 1000),      CDRect(0, 1000, 1000, 2000), CDRect(970, 0, 1970, 1000),
        CDRect(970, 1000, 1970, 2000), CDRect(1940, 0, 2940, 1000), CDRect(1940, 1000, 2940, 2000),
    };
    EXPECT_EQ(RectsOf(document.GetPrintTiles()), columnsFirst);
    for (const PrintTile& tile : document.GetPrintTiles())
        EXPECT_EQ(tile.page, 0);

    document.GetPrintTiles().clear();
    document.SetPrintOrder(0);
    document.LayoutPrintPages(1, 1.0);
    // Print order 0 walks the same six tiles row by row: the even entries of the column list are
    // the top row, the odd ones the bottom row.
    const std::vector<CDRect> rowsFirst = {columnsFirst[0], columnsFirst[2], columnsFirst[4],
                                           columnsFirst[1], columnsFirst[3], columnsFirst[5]};
    EXPECT_EQ(RectsOf(document.GetPrintTiles()), rowsFirst);

    // Two sheets reach 1970: a page 2 units longer gets no sliver sheet, 3 units longer does.
    for (const auto& [width, columns] : {std::pair{1972.0, 2u}, std::pair{1973.0, 3u}}) {
        SCOPED_TRACE(width);
        document.GetPrintTiles().clear();
        Drawing().SetPageWidth(width);
        // One sheet covers a height of 1000, so the number of tiles is the number of columns.
        Drawing().SetPageHeight(1000);
        document.LayoutPrintPages(1, 1.0);
        EXPECT_EQ(document.GetPrintTiles().size(), columns);
    }
}

TEST_F(PrintSetupTest, EveryPartOfThePageLandsOnASheet)
{
    // A page 2000 wide on sheets 1000 wide with 60 units of margin on each side: two sheets end
    // at 1880, the third prints the rest.
    const struct {
        double pageWidth;
        int margin; // left and right
        // Zoom shrinks sheet and margins together: at 2 a sheet shows 500 units and each margin
        // takes 30, which leaves a step of 440.
        double zoom;
        std::vector<double> lefts;
    } cases[] = {
        {2000, 60, 1.0, {0, 880, 1760}},
        {2000, 0, 1.0, {0, 1000}},
        {1000, 60, 1.0, {0}},
        {1002, 60, 1.0, {0}}, // 2 units beyond one sheet: no sliver
        {1003, 60, 1.0, {0, 880}},
        {1000, 60, 2.0, {0, 440, 880}}, // at zoom 2 a sheet shows 500 units of the page
        {2000, 500, 1.0, {0, 1000}},    // margins that leave no strip: whole sheets side by side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pageWidth << " wide, margins " << c.margin << ", zoom " << c.zoom);
        PrinterRecord printer = SquareSheet(1000);
        printer.marginLeft = c.margin;
        printer.marginRight = c.margin;
        // Must come before MakeDocument, which reads the record while it builds the document.
        GetAppPrinterRecord() = printer;
        CCountingDoc& document = MakeDocument();
        Drawing().SetPageWidth(c.pageWidth);
        // A height of 500 fits on one sheet even at zoom 2, so the list is a single row and its
        // left edges are the column starts.
        Drawing().SetPageHeight(500);
        document.LayoutPrintPages(1, c.zoom);
        std::vector<double> lefts;
        for (const PrintTile& tile : document.GetPrintTiles())
            lefts.push_back(tile.rect.left);
        EXPECT_EQ(lefts, c.lefts);
        ASSERT_FALSE(document.GetPrintTiles().empty());
        // In a single row the last tile is the rightmost. The 2 units added are the rest that may
        // go without a sheet: a page 1002 wide ends at 1000 + 2.
        EXPECT_GE(document.GetPrintTiles().back().rect.right + 2.0, c.pageWidth);
    }
}

TEST(PrintSheetCount, CountsSheetsSteppingByThePrintableLength)
{
    // Worked example: 2000 on 1000 less 60 and 60 steps by 880, so sheets end at 1000, 1880 and
    // 2760, which makes three. The limit is sharp, as 1002 needs one sheet and 1002.1 needs two.
    // Margins that use up the sheet are ignored, a zero sheet or a NaN length counts as one, and a
    // huge length stops at 1000 sheets.
    const struct {
        double length;
        double sheet;
        double low;
        double high;
        int count;
    } cases[] = {
        {1000, 1000, 0, 0, 1},     {1002, 1000, 0, 0, 1},         {1002.1, 1000, 0, 0, 2},
        {2000, 1000, 0, 0, 2},     {2000, 1000, 60, 60, 3},       {500, 1000, 60, 60, 1},
        {0, 1000, 0, 0, 1},        {2000, 1000, 500, 500, 2},     {2000, 0, 0, 0, 1},
        {1e300, 1000, 0, 0, 1000}, {std::nan(""), 1000, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.length << " on " << c.sheet << " less " << c.low << " and " << c.high);
        EXPECT_EQ(CountPrintSheets(c.length, c.sheet, c.low, c.high), c.count);
    }
}

TEST_F(PrintSetupTest, SmallPageGetsOneSheetAtTheDrawingScale)
{
    GetAppPrinterRecord() = SquareSheet(1000);
    CCountingDoc& document = MakeDocument();
    Drawing().SetPageWidth(500);
    Drawing().SetPageHeight(500);
    // The tile is the sheet times the drawing's scale over the zoom: 1000 x 2 / 1 = 2000 here, and
    // 1000 x 2 / 2 = 1000 below.
    Drawing().SetScaleFactor(2);
    document.LayoutPrintPages(1, 1.0);
    ASSERT_EQ(document.GetPrintTiles().size(), 1u);
    EXPECT_EQ(document.GetPrintTiles()[0].rect, CDRect(0, 0, 2000, 2000));

    document.GetPrintTiles().clear();
    document.LayoutPrintPages(1, 2.0); // at zoom 2 the page covers the sheet
    ASSERT_EQ(document.GetPrintTiles().size(), 1u);
    EXPECT_EQ(document.GetPrintTiles()[0].rect, CDRect(0, 0, 1000, 1000));
    // The list still holds the tile of the layout before; a page number out of range adds nothing
    // and removes nothing.
    document.LayoutPrintPages(2, 1.0); // no such page
    EXPECT_EQ(document.GetPrintTiles().size(), 1u);
}

TEST_F(PrintSetupTest, FitModeTilesTheFiguresOntoTheSheets)
{
    GetAppPrinterRecord() = SquareSheet(1000);
    CCountingDoc& document = MakeDocument();
    Drawing().SetPrintFitMode(1);
    Drawing().SetPrintSheets(1); // two sheets: 2 across in portrait
    AddBox(0, 0, 3000, 1000);
    // AddBox only refreshes the bounds; the fit scale is computed here. The width asks for 3004 /
    // 2000 = 1.502 and the height for 1004 / 1000 = 1.004, and the larger one wins so that both
    // fit.
    m_Page->UpdatePageExtent();
    // Bounds grown by 2 on each side: 3004 x 1004 onto 2000 x 1000.
    EXPECT_DOUBLE_EQ(m_Page->GetScale(), 1.502);

    document.LayoutPrintPages(1, 1.0);
    // A sheet covers 1000 x 1.502 = 1502 units, and the first starts at the grown corner -2, -2.
    // Two of them end at -2 + 3004 = 3002, the right edge of the grown bounds.
    const std::vector<CDRect> tiles = {CDRect(-2, -2, 1500, 1500), CDRect(1500, -2, 3002, 1500)};
    const std::vector<CDRect> laid = RectsOf(document.GetPrintTiles());
    ASSERT_EQ(laid.size(), tiles.size());
    // The edges are products and sums with 1.502, which has no exact binary form, hence a
    // tolerance in place of equality.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(laid[i].left, tiles[i].left, 1e-9);
        EXPECT_NEAR(laid[i].top, tiles[i].top, 1e-9);
        EXPECT_NEAR(laid[i].right, tiles[i].right, 1e-9);
        EXPECT_NEAR(laid[i].bottom, tiles[i].bottom, 1e-9);
    }
}

TEST_F(PrintSetupTest, FitModeWithTinyFiguresTilesThePageAsWithoutIt)
{
    GetAppPrinterRecord() = SquareSheet(1000);
    CCountingDoc& document = MakeDocument();
    AddBox(100, 100, 101, 400); // one unit wide: not above 2 x the scale
    document.LayoutPrintPages(1, 1.0);
    const std::vector<CDRect> plain = RectsOf(document.GetPrintTiles());
    // 2100 needs three columns and 2970 three rows, hence nine tiles.
    ASSERT_EQ(plain.size(), 9u); // 2100 x 2970 on 1000 x 1000 sheets

    document.GetPrintTiles().clear();
    Drawing().SetPrintFitMode(1);
    document.UpdateAllFitScales();
    EXPECT_DOUBLE_EQ(m_Page->GetScale(), 1.0);
    document.LayoutPrintPages(1, 1.0);
    EXPECT_EQ(RectsOf(document.GetPrintTiles()), plain);
}

TEST_F(PrintSetupTest, FitScaleIsOneOutsideTheFitMode)
{
    GetAppPrinterRecord() = SquareSheet(1000);
    CCountingDoc& document = MakeDocument();
    AddBox(0, 0, 3000, 1000);
    for (const BYTE mode : {BYTE{0}, BYTE{1}, BYTE{2}}) {
        SCOPED_TRACE(int{mode});
        Drawing().SetPrintFitMode(mode);
        document.UpdateAllFitScales();
        // Modes 1 and 2 fit alike. The sheets code is left alone and one sheet is used, so the
        // width decides: 3004 / 1000.
        EXPECT_DOUBLE_EQ(m_Page->GetScale(), mode == 0 ? 1.0 : 3.004);
    }
}

TEST_F(PrintSetupTest, HeldUpdatesStayPendingUntilAFlushWithoutTheHold)
{
    GetAppPrinterRecord() = SquareSheet(1000);
    CCountingDoc& document = MakeDocument();
    Drawing().SetPrintFitMode(1);
    AddBox(0, 0, 3000, 1000);
    m_Page->SetUpdatesHeld(TRUE);
    m_Page->SetExtentPending(TRUE);
    m_Page->SetRepaintPending(TRUE);
    m_Page->FlushUpdates();
    EXPECT_TRUE(m_Page->IsExtentPending());
    EXPECT_TRUE(m_Page->IsRepaintPending());
    // Still zero, so neither building the page nor the held flush asked anything of the views.
    EXPECT_EQ(document.m_ScrollRangeUpdates, 0);
    EXPECT_EQ(document.m_SelectionChecks, 0);
    EXPECT_DOUBLE_EQ(m_Page->GetScale(), 1.0);

    m_Page->SetUpdatesHeld(FALSE);
    m_Page->FlushUpdates();
    EXPECT_FALSE(m_Page->IsExtentPending());
    EXPECT_FALSE(m_Page->IsRepaintPending());
    // The two pending flags together lead to one scroll range update and one selection check.
    EXPECT_EQ(document.m_ScrollRangeUpdates, 1);
    EXPECT_EQ(document.m_SelectionChecks, 1);
    EXPECT_DOUBLE_EQ(m_Page->GetScale(), 3.004); // the extent update ran

    m_Page->FlushUpdates(); // nothing pending: nothing asked
    EXPECT_EQ(document.m_ScrollRangeUpdates, 1);
    EXPECT_EQ(document.m_SelectionChecks, 1);
}

TEST(PageFlushTest, PageWithoutADocumentClearsItsFlags)
{
    // With no document there are no views to ask, yet the flags must not stay set.
    CPage page;
    page.SetRoot(std::make_unique<CGroupFigure>());
    page.SetExtentPending(TRUE);
    page.SetRepaintPending(TRUE);
    page.FlushUpdates();
    EXPECT_FALSE(page.IsExtentPending());
    EXPECT_FALSE(page.IsRepaintPending());
    EXPECT_DOUBLE_EQ(page.GetScale(), 1.0);
}

} // namespace
