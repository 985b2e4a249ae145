// The application's printer record: margins and sizes truncated toward zero from the printer's
// dots, and the orientation and scale written into the printer settings.

#include "app/document_windows_fixture.h"
#include "app/schemat_app.h"
#include "document/print_setup.h"
#include "platform/gdi/printer_setup.h"

#include <gtest/gtest.h>

// Checks how a printer's dots become the application's printer record, and how orientation and
// scale travel back into the printer setup. The measuring is first tested on its own with fixed
// capabilities. The other tests work on two globals, the setup and the record measured from it: a
// test that replaces the setup calls UpdatePrinterMetrics before it relies on the record. Both
// globals are saved and restored around these tests, and the last one also watches whether the
// main window is asked to repaint.
TEST(PrinterMetrics, MarginsAndSizesAreTruncatedAndThePrintableSizeBeforeTruncating)
{
    struct Case {
        const char* name;
        CSchematApp::PrinterCaps caps;
        int left, top, right, bottom, printableWidth, sheetWidth, overlap;
    };
    // The capabilities are dots per inch, sheet size, offset and printable size, each across then
    // down. In the first case the right margin is 5100 - 100 - 4900 = 100 dots, and the sheet is
    // 5100 / 600 x 254 = 2159 wide. The last case has 0 dots per inch, which must give zeros
    // although its sizes are filled in.
    const Case cases[] = {
        // 100 / 600 x 254 = 42.33.
        {"offset 100", {600, 600, 5100, 6600, 100, 100, 4900, 6400}, 42, 42, 42, 42, 2074, 2159, 42},
        // Right margin 99 dots = 41.91; the printable width 4999 dots less 41.91 is 2074.33,
        // where subtracting the truncated margin would give 2075.
        {"offset 101", {600, 600, 5100, 6600, 101, 100, 4900, 6400}, 42, 42, 41, 42, 2074, 2159, 42},
        {"no margins", {300, 300, 2480, 3508, 0, 0, 2480, 3508}, 0, 0, 0, 0, 2099, 2099, 0},
        {"no printer", {0, 0, 5100, 6600, 100, 100, 4900, 6400}, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrinterRecord record = CSchematApp::MeasurePrinterRecord(c.caps);
        EXPECT_EQ(record.marginLeft, c.left);
        EXPECT_EQ(record.marginTop, c.top);
        EXPECT_EQ(record.marginRight, c.right);
        EXPECT_EQ(record.marginBottom, c.bottom);
        EXPECT_EQ(record.printableWidth, c.printableWidth);
        EXPECT_EQ(record.sheetWidth, c.sheetWidth);
        EXPECT_EQ(record.overlap, c.overlap);
    }
}

// Keeps copies of the global setup and record, since a test changes both and later tests in the
// same process would see the changes.
class PrinterSettingsTest : public ::testing::Test {
protected:
    PrinterSettingsTest() : m_KeptSetup(GetPrinterSetup()), m_KeptRecord(GetAppPrinterRecord()) {}
    ~PrinterSettingsTest() override
    {
        GetPrinterSetup() = m_KeptSetup;
        GetAppPrinterRecord() = m_KeptRecord;
    }

    CPrinterSetup m_KeptSetup;
    PrinterRecord m_KeptRecord;
};

TEST_F(PrinterSettingsTest, OrientationAndScaleReachThePrinterUnlessTheyAreTheCurrentOnes)
{
    GetPrinterSetup() = MakePdfPrinter();
    CSchematApp::UpdatePrinterMetrics();
    const PrinterRecord portrait = GetAppPrinterRecord();
    ASSERT_GT(portrait.sheetWidth, 0);
    ASSERT_EQ(portrait.orientation, 1);

    // Landscape with scale 0: the printer takes 100 and the record follows.
    CSchematApp::SetPrinterOrientationAndScale(2, 0);
    EXPECT_EQ(GetPrinterSetup().orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(GetPrinterSetup().scale, 100);
    EXPECT_EQ(GetAppPrinterRecord().orientation, 2);
    // Landscape turns the sheet, so its width is now what the height was in portrait.
    EXPECT_EQ(GetAppPrinterRecord().sheetWidth, portrait.sheetHeight);

    // The current values change nothing: the record is not measured again.
    PrinterRecord marked = GetAppPrinterRecord();
    // No measuring gives this margin here, so if it is still there after the call, the record was
    // not measured again.
    marked.marginLeft = 777;
    GetAppPrinterRecord() = marked;
    CSchematApp::SetPrinterOrientationAndScale(marked.orientation, marked.printScale);
    EXPECT_EQ(GetAppPrinterRecord(), marked);

    // A printer that does not scale is given no scale.
    GetPrinterSetup().scale = 0;
    // Scale 0 in the setup means the printer cannot scale: the 50 is dropped, but the orientation
    // is still applied.
    CSchematApp::SetPrinterOrientationAndScale(1, 50);
    EXPECT_EQ(GetPrinterSetup().orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(GetPrinterSetup().scale, 0);
}

TEST_F(PrinterSettingsTest, WithoutAPrinterEverySizeIsZeroAndOrientationAndScaleStay)
{
    GetPrinterSetup() = MakePdfPrinter();
    GetPrinterSetup().orientation = DMORIENT_LANDSCAPE;
    GetPrinterSetup().scale = 80;
    CSchematApp::UpdatePrinterMetrics();
    // Landscape and 80 differ from the usual portrait and 100, so the checks below can tell kept
    // values from defaults.
    ASSERT_EQ(GetAppPrinterRecord().orientation, 2);

    GetPrinterSetup() = CPrinterSetup{}; // no printer
    CSchematApp::UpdatePrinterMetrics();
    const PrinterRecord& record = GetAppPrinterRecord();
    EXPECT_EQ(record.sheetWidth, 0);
    EXPECT_EQ(record.printableWidth, 0);
    EXPECT_EQ(record.marginLeft, 0);
    EXPECT_EQ(record.overlap, 0);
    EXPECT_EQ(record.orientation, 2);
    EXPECT_EQ(record.printScale, 80);
    // Nothing is written to a missing printer.
    CSchematApp::SetPrinterOrientationAndScale(1, 100);
    // The whole setup is compared with an empty one, so a write to any compared field would show.
    EXPECT_EQ(GetPrinterSetup(), CPrinterSetup{});
}

class PrinterRepaintTest : public DocumentWindowsTest {
protected:
    PrinterRepaintTest() : m_KeptSetup(GetPrinterSetup()), m_KeptRecord(GetAppPrinterRecord()) {}
    ~PrinterRepaintTest() override
    {
        // Runs before the base destructor, so the globals are back before the base fixture is torn
        // down.
        GetPrinterSetup() = m_KeptSetup;
        GetAppPrinterRecord() = m_KeptRecord;
    }

    CPrinterSetup m_KeptSetup;
    PrinterRecord m_KeptRecord;
};

TEST_F(PrinterRepaintTest, OnlyANewOrientationOrScaleRepaintsTheMainWindow)
{
    StartEmpty();
    GetPrinterSetup() = MakePdfPrinter();
    CSchematApp::UpdatePrinterMetrics();
    const PrinterRecord current = GetAppPrinterRecord();
    CWnd& main = Main();
    RECT client;
    main.GetClientRect(&client);
    // An empty client area could never hold an update region, and the check for no repaint would
    // then pass without proving anything.
    ASSERT_GT(client.right, 0);
    ASSERT_GT(client.bottom, 0);

    // Clears what start-up left to be painted; from here on, a pending update region comes from
    // the calls under test.
    main.ValidateRect(nullptr);
    CSchematApp::SetPrinterOrientationAndScale(current.orientation, current.printScale);
    EXPECT_FALSE(main.GetUpdateRect(nullptr)) << "the current values repainted the window";
    EXPECT_EQ(GetAppPrinterRecord(), current);

    // Takes whichever orientation is not current and keeps the scale, so the orientation alone
    // must cause the repaint.
    CSchematApp::SetPrinterOrientationAndScale(current.orientation == 2 ? 1 : 2,
                                               current.printScale);
    EXPECT_TRUE(main.GetUpdateRect(nullptr)) << "a new orientation left the window as it was";
    EXPECT_NE(GetAppPrinterRecord().orientation, current.orientation);
}
