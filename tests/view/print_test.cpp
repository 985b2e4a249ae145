#include "platform/dialogs/print_status_dlg.h"
#include "platform/framework/app.h"
#include "platform/framework/command_line.h"
#include "support/message_box_script.h"
#include "view/print_fixture.h"
#include "view/schemat_view_print.h"

#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kGreen = RGB(0, 160, 0);

RECT Intersect(const RECT& a, const RECT& b)
{
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.left < r.right && r.top < r.bottom ? r : RECT{};
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectRect(const RECT& actual, const RECT& expected)
{
    EXPECT_NEAR(actual.left, expected.left, 1);
    EXPECT_NEAR(actual.top, expected.top, 1);
    EXPECT_NEAR(actual.right, expected.right, 1);
    EXPECT_NEAR(actual.bottom, expected.bottom, 1);
}

} // namespace

using PrintTest = PrintFixture;

TEST_F(PrintTest, APageSmallerThanThePaperIsPlacedOnThePhysicalSheet)
{
    struct Case {
        BYTE placement;
        POINT pageCorner; // where the page's corner lands on the sheet
    };
    // The page is 600 x 500 on a sheet of 1016 x 1270.
    const Case cases[] = {
        {2, {208, 385}}, // centred on the sheet, not on its printable area
        {3, {416, 770}}, // the sheet's bottom-right corner
        {1, {0, 0}},     // the sheet's top-left corner: the border cuts the page's edge off
        {7, {0, 0}},
    };
    const POINT marks[] = {{0, 0}, {560, 0}, {0, 460}, {560, 460}, {280, 230}};
    const RECT printable{50, 60, 1016 - 70, 1270 - 80};
    Open(600, 500);
    for (const POINT& mark : marks)
        AddMark(CDPoint(mark.x, mark.y));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.placement));
        Document().SetPrintPlacement(c.placement);
        // Where the sheet's border cuts marks off, the user is asked first and goes on.
        CMessageBoxScript boxes;
        if (c.placement != 2)
            boxes.Answer(IDYES, 33268);
        const std::vector<CRasterPage> sheets = PrintToFile();
        ASSERT_EQ(sheets.size(), 1u);
        RECT expected{100000, 100000, -1, -1};
        for (const POINT& mark : marks) {
            const RECT onSheet{c.pageCorner.x + mark.x, c.pageCorner.y + mark.y,
                               c.pageCorner.x + mark.x + 40, c.pageCorner.y + mark.y + 40};
            const RECT shown = Intersect(onSheet, printable);
            if (shown.right == 0)
                continue;
            expected = RECT{std::min(expected.left, shown.left), std::min(expected.top, shown.top),
                            std::max(expected.right, shown.right),
                            std::max(expected.bottom, shown.bottom)};
        }
        ExpectRect(sheets[0].InkBounds(), expected);
        // The centre mark is whole wherever the page goes.
        const int cx = c.pageCorner.x + 300;
        const int cy = c.pageCorner.y + 250;
        EXPECT_TRUE(IsNearColor(sheets[0].At(cx, cy), kRed));
    }
}

TEST_F(PrintTest, APageTwoOverlappingSheetsWidePrintsOnTwoSheetsFromTheirCorners)
{
    Open(1912, 1000); // the second sheet steps by the printable width: 896 + 1016

    AddMark({100, 100}, display_colors::kRed);
    AddMark({1000, 100}, display_colors::kBlue);
    const std::vector<CRasterPage> sheets = PrintToFile();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(ReadPdfInfo(OutputPath(), "Pages"), "2");
    // The first tile starts at the page's corner; the second steps by the printable width
    // (896), and each tile's corner is the sheet's corner.
    ExpectRect(sheets[0].ColorBounds(kRed), RECT{100, 100, 140, 140});
    ExpectRect(sheets[1].ColorBounds(kBlue), RECT{1000 - 896, 100, 1040 - 896, 140});
    EXPECT_EQ(sheets[0].ColorBounds(kBlue).right, 0);
}

TEST_F(PrintTest, ARangeChosenBackwardsPrintsInItsOwnOrder)
{
    // Four sheets, stepping by 896.
    Open(3000, 1000);
    AddMark({100, 100}, display_colors::kRed);    // the first sheet's
    AddMark({1300, 100}, display_colors::kBlue);  // the second's
    AddMark({2200, 100}, display_colors::kGreen); // the third's
    const std::vector<CRasterPage> sheets = PrintToFile([](CPrintDialog& dialog) {
        dialog.m_pd.Flags |= PD_PAGENUMS;
        dialog.m_pd.nFromPage = 3;
        dialog.m_pd.nToPage = 2;
    });
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_NE(sheets[0].ColorBounds(kGreen).right, 0);
    EXPECT_EQ(sheets[0].ColorBounds(kBlue).right, 0);
    EXPECT_NE(sheets[1].ColorBounds(kBlue).right, 0);
    EXPECT_EQ(sheets[1].ColorBounds(kRed).right, 0);
}

TEST_F(PrintTest, AnotherPaperInTheDialogPrintsEveryTileOfTheNewLayout)
{
    // Two sheets of 1016 (printable 896); sheets of 508 (printable 388) need four.
    Open(1600, 1000);
    AddMark({100, 100});
    const std::vector<CRasterPage> sheets = PrintToFile([](CPrintDialog& dialog) {
        dialog.m_pd.Flags |= PD_PAGENUMS;
        dialog.m_pd.nFromPage = 2;
        dialog.m_pd.nToPage = 2;
        dialog.m_Setup.paperWidth = 508; // four sheets across now
    });
    EXPECT_EQ(sheets.size(), 4u);
    EXPECT_EQ(ReadPdfInfo(OutputPath(), "Pages"), "4");
    ASSERT_FALSE(sheets.empty());
    EXPECT_EQ(sheets[0].width, 508);
}

TEST_F(PrintTest, FitToFourSheetsCentresTheFiguresInTheirArea)
{
    CPrinterSetup printer = PrintTestPrinter();
    printer.margins = RECT{60, 60, 60, 60};
    GetPrinterSetup() = printer;
    Open(2000, 2000);
    for (const CDPoint corner :
         {CDPoint(100, 100), CDPoint(1460, 100), CDPoint(100, 1160), CDPoint(1460, 1160)})
        AddMark(corner); // the figures' box: 100 to 1500 across, 100 to 1200 down
    Document().GetDrawing().SetPrintFitMode(1);
    Document().GetDrawing().SetPrintSheets(2); // four sheets: two across, two down
    Document().SetPrintPlacement(2);
    const std::vector<CRasterPage> sheets = PrintToFile();
    ASSERT_EQ(sheets.size(), 4u);
    // Down first, then across: top-left, bottom-left, top-right, bottom-right.
    const RECT topLeft = sheets[0].InkBounds();
    const RECT bottomLeft = sheets[1].InkBounds();
    const RECT topRight = sheets[2].InkBounds();
    ASSERT_NE(topLeft.right, 0);
    ASSERT_NE(bottomLeft.right, 0);
    ASSERT_NE(topRight.right, 0);
    const int leftGap = topLeft.left;
    const int rightGap = 1016 - topRight.right;
    const int topGap = topLeft.top;
    const int bottomGap = 1270 - bottomLeft.bottom;
    EXPECT_NEAR(leftGap, rightGap, 2);
    EXPECT_NEAR(topGap, bottomGap, 2);
    EXPECT_GT(leftGap, 60); // within the printable area
}

TEST_F(PrintTest, CancelledDialogsPrintNothing)
{
    Open(600, 500);
    AddMark({0, 0});
    {
        SCOPED_TRACE("print dialog");
        CDialogScript script;
        script.Answer("CPrintDialog", [](CWnd&) { return IDCANCEL; });
        EXPECT_FALSE(View().RunPrintLoop(FALSE));
    }
    {
        SCOPED_TRACE("file dialog");
        CDialogScript script;
        script.Answer("CPrintDialog", [](CWnd& window) {
            dynamic_cast<CPrintDialog&>(window).m_pd.Flags |= PD_PRINTTOFILE;
            return IDOK;
        });
        CFileDialogHook::Get().BeginScript();
        CFileDialogHook::Get().ScriptAnswer(std::nullopt);
        EXPECT_FALSE(View().RunPrintLoop(FALSE));
    }
    EXPECT_TRUE(m_Folder.List().empty());
    EXPECT_TRUE(Document().GetPrintTiles().empty());
}

TEST_F(PrintTest, AJobThatCannotStartIsReportedAndUndone)
{
    Open(600, 500);
    AddMark({0, 0});
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, 61702);
    CDialogScript script;
    script.Answer("CPrintDialog", [](CWnd& window) {
        dynamic_cast<CPrintDialog&>(window).m_pd.Flags |= PD_PRINTTOFILE;
        return IDOK;
    });
    CFileDialogHook::Get().BeginScript();
    CFileDialogHook::Get().ScriptAnswer(m_Folder.File("missing/drawing.pdf"));
    EXPECT_FALSE(View().RunPrintLoop(FALSE));
    EXPECT_TRUE(Document().GetPrintTiles().empty());
    EXPECT_EQ(View().GetContext()->GetPrintScale(), 1);
    EXPECT_EQ(CPrintStatusDlg::GetActive(), nullptr);
}

TEST_F(PrintTest, CancelInTheStatusWindowAbortsAndKeepsTheOlderFile)
{
    Open(1912, 1000); // two sheets
    AddMark({100, 100});
    {
        std::ofstream older(OutputPath(), std::ios::binary);
        older << "older";
    }
    // The abort procedure lets pending events run after each sheet: the user's Cancel.
    bool pressed = false;
    QTimer::singleShot(0, [&pressed] {
        if (CPrintStatusDlg* status = CPrintStatusDlg::GetActive()) {
            pressed = true;
            status->OnCancel();
        }
    });
    CDialogScript script;
    script.Answer("CPrintDialog", [](CWnd& window) {
        dynamic_cast<CPrintDialog&>(window).m_pd.Flags |= PD_PRINTTOFILE;
        return IDOK;
    });
    CFileDialogHook::Get().BeginScript();
    CFileDialogHook::Get().ScriptAnswer(OutputPath());
    EXPECT_FALSE(View().RunPrintLoop(FALSE));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(ReadAll(OutputPath()), "older");
    EXPECT_EQ(m_Folder.List(), std::vector<std::string>{"drawing.pdf"});
    EXPECT_TRUE(Document().GetPrintTiles().empty());
    SetPrintUserAbort(FALSE);
}

TEST_F(PrintTest, TheJobIsNamedAfterTheDocumentCutOnACharacter)
{
    Open(600, 500);
    AddMark({0, 0});
    // 29 letters and then "é" (two bytes): 31 bytes would split it.
    const std::string title = std::string(29, 'a') + "\xC3\xA9" + "tail";
    Document().SetTitle(title);
    PrintToFile();
    EXPECT_EQ(ReadPdfInfo(OutputPath(), "Title"), std::string(29, 'a') + "\xC3\xA9");
}

TEST(PrintJobNameTest, CutsToThirtyOneBytesOnACharacterBoundary)
{
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"Short", "Short"},
        {std::string(31, 'x'), std::string(31, 'x')},
        {std::string(40, 'x'), std::string(31, 'x')},
        {std::string(30, 'x') + "\xC3\xA9", std::string(30, 'x')},           // é would be split
        {std::string(29, 'x') + "\xE2\x82\xAC" + "y", std::string(29, 'x')}, // so would €
        {std::string(28, 'x') + "\xE2\x82\xAC" + "y", std::string(28, 'x') + "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakePrintJobName(c.name), c.expected);
    }
}

// "Print To" from the command line names its printer: when no printer has that name nothing is
// printed, and the printer settings stay those of the application.
TEST_F(PrintTest, PrintToAnUnknownPrinterPrintsNothingAndKeepsTheSettings)
{
    Open(1000, 1000);
    CWinApp app("Schemograph");
    CCommandLineInfo command;
    command.m_nShellCommand = CCommandLineInfo::FilePrintTo;
    command.m_strPrinterName = "No printer of this name";
    app.m_pCmdInfo = &command;
    const CPrinterSetup before = GetPrinterSetup();
    CMessageBoxScript boxes; // a job started on the application's printer would report
    EXPECT_FALSE(View().RunPrintLoop(TRUE));
    EXPECT_TRUE(boxes.GetAnsweredBoxes().empty()) << "no job was started on another printer";
    EXPECT_TRUE(GetPrinterSetup() == before);
    EXPECT_TRUE(Document().GetPrintTiles().empty());
    app.m_pCmdInfo = nullptr;
}
