// The HTML export: the page files line by line, the file names and their list, the image-map
// areas against the figures' pixels, the Back and Next chain, the picture formats, the command
// with its dialogs and the browser, and a page file that cannot be written.

#include "app/app_settings.h"
#include "app/hyperlink.h"
#include "document/drawing.h"
#include "document/page.h"
#include "export/export_fixture.h"
#include "export/html_export.h"
#include "platform/dialogs/export_dlgs.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/files/file_access.h"
#include "platform/shell/shell_launcher.h"
#include "resources/command_ids.h"
#include "support/eps_checks.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Pixels hold red, green and blue from the high byte down: 0xDC0000 is red at 220 and 0x0000C8 is
// blue at 200. The tests compare them exactly with the pixels read from GIF and PNG files.
constexpr DWORD kWhitePixel = 0xFFFFFF;
constexpr DWORD kRedPixel = 0xDC0000;
constexpr DWORD kBluePixel = 0x0000C8;

// Kept with its line end, because the page is compared byte for byte and its lines end in CR LF.
const char* const kGenerator = "<META NAME=\"GENERATOR\" CONTENT=\"Schemograph 1.7\">\r\n";

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". An empty search text would be found at each position, giving the length plus
// one.
int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The figure takes over the link, so each call needs a new one.
void LinkTo(CFigure& figure, const std::string& address)
{
    auto link = std::make_unique<CHyperlink>();
    link->SetKind(CHyperlink::Address);
    link->SetTarget(address);
    figure.SetHyperlink(std::move(link));
}

// The order matters: the default formulas must be in place before EvaluateTextCells turns them
// into values, and Refresh comes last so that it works with the text set and shown.
void GiveText(CGeometryFigure& figure, const std::string& text)
{
    figure.GetTextBlock()->SetDefaultFormulas();
    figure.EvaluateTextCells();
    figure.GetTextBlock()->UpdateNegPin();
    figure.GetTextBlock()->SetText(text);
    figure.SetShowText(TRUE);
    figure.Refresh();
}

/// The coordinates of every AREA of an HTML file as Python's html.parser reads them.
std::vector<std::vector<int>> ParsedAreas(const std::string& path)
{
    // The commas become spaces so that each line can be read as plain numbers. Latin-1 accepts
    // every byte, so reading cannot fail on a character. The path stands in single quotes: spaces
    // in it are fine, a single quote would break the command.
    const std::string output = RunCommandOutput(
        "/usr/bin/python3 -c \"import sys\nfrom html.parser import HTMLParser\n"
        "class P(HTMLParser):\n def handle_starttag(self, tag, attrs):\n"
        "  if tag == 'area': print(dict(attrs)['coords'].replace(',', ' '))\n"
        "P().feed(open(sys.argv[1], encoding='latin-1').read())\" '" +
        path + "'");
    std::vector<std::vector<int>> areas;
    std::istringstream lines(output);
    // One printed line is one area. No output gives an empty list, so callers assert the count
    // before they index.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream numbers(line);
        std::vector<int> values;
        for (int value = 0; numbers >> value;)
            values.push_back(value);
        areas.push_back(values);
    }
    return areas;
}

class HtmlExportTest : public ::testing::Test {
protected:
    HtmlExportTest()
    {
        // The settings and the launcher's list of requests are shared with other tests. Both are
        // handled again in the destructor, so that neither an option nor a browser start leaks
        // from one test into the next.
        m_Settings = GetAppSettings();
        CShellLauncher::Get().ClearRequests();
    }
    ~HtmlExportTest() override
    {
        GetAppSettings() = m_Settings;
        CShellLauncher::Get().ClearRequests();
    }

    /// Adds a page holding a red rectangle of 20 x 10 pixels at (40, 20).
    CPage& AddPage(const std::string& name = {})
    {
        CDrawing& drawing = m_Window.document.GetDrawing();
        auto page = std::make_unique<CPage>();
        // The root group has to be there before the page is added, as the figure below is hung
        // into it.
        page->SetRoot(std::make_unique<CGroupFigure>());
        page->SetName(name);
        page->SetId(drawing.GetPageCount()); // as the program numbers new pages
        CPage& added = drawing.AddPage(std::move(page));
        m_Window.document.RenumberPages();
        // The drawing owns the page from here on, so the code goes on with the reference that
        // AddPage returned and not with the moved pointer.
        CGroupFigure& root = *added.GetRoot();
        auto figure = std::make_unique<CProbeGeometryFigure>(&root, CDPoint());
        // Taken before the pointer is moved into the root, after which `figure` is null while the
        // object lives on as the root's child.
        CProbeGeometryFigure& box = *figure;
        root.AddChild(std::move(figure));
        // Sections the figure already has are removed first, so the rectangle added below is its
        // only outline.
        box.ClearSections();
        // Sizes are thought of in pixels at 100 % and converted to the drawing's units, which
        // makes the expected pixel counts in the tests easy to derive.
        const CDPoint size(ExportWindow::Units(20), ExportWindow::Units(10));
        Place(box, {.width = size.x, .height = size.y, .originX = ExportWindow::Units(40),
                    .originY = ExportWindow::Units(20)});
        box.SetParentTransform(root.GetChildTransform());
        box.SetTrackMode(-1);
        // The mask has all its bits set, so no state flag survives.
        box.ClearStateFlags(~DWORD{0});
        // The context is borrowed from the test window, which also holds the document that owns
        // this figure.
        box.SetContext(&m_Window.Context());
        box.AddRectangle(0, 0, size.x, size.y);
        box.SetFillPattern(1);
        box.SetFillForegnd(display_colors::kRed);
        box.Refresh();
        return added;
    }

    /// Exports the pages as "site.html" in the scratch folder; the options start from the
    /// defaults with the figures' range at 100 %.
    BOOL Export(std::vector<int> pages, HtmlExportOptions& options)
    {
        // The options hold a bare pointer to the page numbers, so the list is kept in the fixture,
        // where it outlives the call. The next export replaces it, and the options of an earlier
        // one must not be used for exporting again.
        m_Pages = std::move(pages);
        options.m_Pages = m_Pages.data();
        options.m_PageCount = static_cast<int>(m_Pages.size());
        m_Path = m_Folder.File("site.html");
        // The path is kept in the fixture so that a test can check afterwards that it still names
        // the first page. The options are also an output: the names of the written files are found
        // in m_Files.
        return m_Window.document.ExportHtml(m_Path, "site.html", options);
    }

    // The text is read unchanged, so the expected strings have to contain the CR LF line ends.
    std::string Page(const std::string& name) { return ReadWholeFile(m_Folder.File(name)); }

    ExportWindow m_Window;
    CScratchFolder m_Folder;
    CAppSettings m_Settings;
    std::vector<int> m_Pages;
    std::string m_Path;
};

// The whole page is compared, so a change in a tag, a space or the order of lines fails here
// first. The other tests look at fragments only.
TEST_F(HtmlExportTest, OnePageIsAPageFileAndItsPictureWrittenExactly)
{
    m_Window.document.SetPathName(m_Folder.File("report.sgd"));
    HtmlExportOptions options;
    ASSERT_TRUE(Export({0}, options));
    // The page file comes before its picture, and both are full paths.
    EXPECT_EQ(options.m_Files,
              (std::vector<std::string>{m_Folder.File("site.html"), m_Folder.File("site.gif")}));
    EXPECT_EQ(m_Path, m_Folder.File("site.html"));
    // No title property: the document's name without its extension; no link: ALT and no MAP.
    EXPECT_EQ(Page("site.html"), std::string("<HTML>\r\n<HEAD>\r\n<TITLE>report</TITLE>\r\n") +
                                     kGenerator +
                                     "<META NAME=\"Keywords\" content=\"report\">\r\n"
                                     "</HEAD>\r\n"
                                     "<BODY BGCOLOR=\"#FFFFFF\" LEFTMARGIN=0 TOPMARGIN=0>\r\n"
                                     "<CENTER>\r\n"
                                     "<IMG SRC=\"site.gif\" vspace =10 ALT=\"report\" BORDER=\"0\">\r\n"
                                     "</CENTER>\r\n"
                                     "</BODY>\r\n"
                                     "</HTML>\r\n");
    // The picture is 100 x 50 pixels plus one each way; "P" is Pillow's name for a palette image.
    EXPECT_EQ(PillowDescription(m_Folder.File("site.gif")).substr(0, 13), "GIF P 101 51 ");
    // A single page has no neighbours, so no button pictures are written even though the options
    // leave the buttons on.
    EXPECT_EQ(m_Folder.List().size(), 2u);
}

// The zoom has to reach the picture and the map alike. The areas are therefore checked twice: by
// their numbers and by the colour of the pixels they enclose.
TEST_F(HtmlExportTest, ALinkedFigureGetsItsAreaInAMapWithThePicturesPixels)
{
    m_Window.document.GetDrawing().SetTitle("T");
    LinkTo(*m_Window.m_pRed, "http://example.com/a?b=1&c=2");
    HtmlExportOptions options;
    options.m_Range = ExportRangePage;
    options.m_Zoom = 2.0;
    ASSERT_TRUE(Export({0}, options));
    const std::string page = Page("site.html");
    // One fragment runs from the picture to the first area, so it fixes the order of the tags too.
    // The picture refers to the map by name and its ALT text is empty.
    EXPECT_NE(page.find("<IMG SRC=\"site.gif\" vspace =10 USEMAP=\"#SchemographMap\" ALT=\"\" "
                        "BORDER=\"0\">\r\n</CENTER>\r\n<MAP NAME=\"SchemographMap\">\r\n<AREA "),
              std::string::npos)
        << page;
    // The ampersand of the address is escaped in the attribute, while the other characters stay as
    // they are.
    EXPECT_NE(page.find("HREF=\"http://example.com/a?b=1&amp;c=2\">\r\n</MAP>\r\n</BODY>"),
              std::string::npos)
        << page;
    // The rectangle spans 0 to 20 and 0 to 10 pixels at 100 %, twice that at 200 %.
    const std::vector<std::vector<int>> areas = ParsedAreas(m_Folder.File("site.html"));
    ASSERT_EQ(areas.size(), 1u);
    // Ten numbers are five points, one more than the rectangle has corners.
    ASSERT_EQ(areas[0].size(), 10u);
    // The numbers come as x, y pairs. Each x must be 0 or about 40 and each y 0 or about 20, with
    // one pixel allowed for rounding.
    for (std::size_t i = 0; i < areas[0].size(); i += 2) {
        EXPECT_TRUE(areas[0][i] == 0 || std::abs(areas[0][i] - 40) <= 1) << areas[0][i];
        EXPECT_TRUE(areas[0][i + 1] == 0 || std::abs(areas[0][i + 1] - 20) <= 1)
            << areas[0][i + 1];
    }
    // The red rectangle lies where the area says.
    const std::vector<DWORD> pixels = PillowPixels(m_Folder.File("site.gif"));
    // At 200 % the picture is 2 x 100 + 1 by 2 x 50 + 1 pixels, and the pixels are stored row by
    // row. Index 5 * 201 + 5 is the point (5, 5) inside the rectangle; row 30 lies below its lower
    // edge at 20.
    ASSERT_EQ(pixels.size(), 201u * 101u);
    EXPECT_EQ(pixels[5 * 201 + 5], kRedPixel);
    EXPECT_EQ(pixels[30 * 201 + 5], kWhitePixel);
}

// The description lists the texts from the top figure down, so A comes before B. Only the blue
// figure is linked: its outline and its text box make the two areas, and the red one adds none.
TEST_F(HtmlExportTest, TextsMakeTheDescriptionAndALinkedTextedRectangleTwoAreas)
{
    m_Window.document.GetDrawing().SetTitle("T");
    GiveText(*m_Window.m_pRed, "B");
    GiveText(*m_Window.m_pBlue, "A"); // added later: on top
    LinkTo(*m_Window.m_pBlue, "http://example.com/");
    HtmlExportOptions options;
    ASSERT_TRUE(Export({0}, options));
    const std::string page = Page("site.html");
    EXPECT_NE(page.find("<META NAME=\"Description\" content=\"\r\nA\r\nB\">\r\n</HEAD>"),
              std::string::npos)
        << page;
    const std::vector<std::vector<int>> areas = ParsedAreas(m_Folder.File("site.html"));
    ASSERT_EQ(areas.size(), 2u) << page;
    EXPECT_EQ(areas[0].size(), 10u); // the outline, then the text box
    EXPECT_EQ(CountOf(page, "HREF=\"http://example.com/\""), 2);
}

// The pages are an unnamed first one, "Pumps" and another unnamed one, so the test covers the
// start, the middle and the end of the chain as well as both ways of naming a page.
TEST_F(HtmlExportTest, ThreePagesWithButtonsChainBackAndNext)
{
    m_Window.document.GetDrawing().SetTitle("T");
    AddPage("Pumps");
    AddPage();
    HtmlExportOptions options;
    ASSERT_TRUE(Export({0, 1, 2}, options));
    const std::vector<std::string> names = {"site.html", "site.gif",  "site2.html", "site2.gif",
                                            "site3.html", "site3.gif", "back.gif",   "next.gif"};
    // The first six names are listed with their folder, the two button pictures without it.
    // BuildHtmlFileList later puts the folder before such bare names.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        expected.push_back(i < 6 ? m_Folder.File(names[i]) : names[i]);
    EXPECT_EQ(options.m_Files, expected);
    // Three pages with a picture each, and two buttons shared by all pages: 3 x 2 + 2.
    EXPECT_EQ(m_Folder.List().size(), 8u);
    EXPECT_EQ(PillowDescription(m_Folder.File("back.gif")).substr(0, 10), "GIF P 32 3");

    const std::string first = Page("site.html");
    const std::string second = Page("site2.html");
    const std::string third = Page("site3.html");
    // On the first page the line break comes before the centred links, on the later pages after
    // them. The fragments run on to the end of the body, so an extra link would be noticed.
    EXPECT_NE(first.find("</CENTER>\r\n<P>\r\n<HR>\r\n<BR>\r\n<CENTER>\r\n"
                         "<A HREF=\"site2.html\"><IMG SRC=\"next.gif\" ALT=\"[Next]\"BORDER=\"0\">"
                         "</A>\r\n</CENTER>\r\n</BODY>"),
              std::string::npos)
        << first;
    // The first page has nothing before it, just as the last one has nothing after it, so the
    // chain does not run in a circle.
    EXPECT_EQ(first.find("[Back]"), std::string::npos);
    EXPECT_NE(second.find("<P>\r\n<HR>\r\n<CENTER>\r\n"
                          "<A HREF=\"site.html\"><IMG SRC=\"back.gif\" ALT=\"[Back]\"BORDER=\"0\">"
                          "</A>\r\n"
                          "<A HREF=\"site3.html\"><IMG SRC=\"next.gif\" ALT=\"[Next]\"BORDER=\"0\">"
                          "</A>\r\n</CENTER>\r\n<BR>\r\n</BODY>"),
              std::string::npos)
        << second;
    EXPECT_NE(third.find("<P>\r\n<HR>\r\n<CENTER>\r\n"
                         "<A HREF=\"site2.html\"><IMG SRC=\"back.gif\" ALT=\"[Back]\"BORDER=\"0\">"
                         "</A>\r\n</CENTER>\r\n<BR>\r\n</BODY>"),
              std::string::npos)
        << third;
    EXPECT_EQ(third.find("[Next]"), std::string::npos);
    // Titles name the page; keywords only a page's own name.
    EXPECT_NE(second.find("<TITLE>T:Pumps</TITLE>\r\n"), std::string::npos);
    // "Pumps" is a name the page was given, so it is a keyword. "Page-3" is made up from the
    // position and appears in the title and the ALT text alone.
    EXPECT_NE(second.find("<META NAME=\"Keywords\" content=\"T, Pumps\">\r\n"), std::string::npos);
    EXPECT_NE(third.find("<TITLE>T:Page-3</TITLE>\r\n"), std::string::npos);
    EXPECT_NE(third.find("<META NAME=\"Keywords\" content=\"T\">\r\n"), std::string::npos);
    EXPECT_NE(third.find("<IMG SRC=\"site3.gif\" vspace =10 ALT=\"T:Page-3\" BORDER=\"0\">"),
              std::string::npos);
}

// The second export goes into the same folder and overwrites the pages of the first. Its button
// pictures are still lying there, which is why the list of files is counted and not the folder.
TEST_F(HtmlExportTest, TwoPagesLinkTheSecondBackToTheFirstAndNoButtonsMeansNoLinks)
{
    m_Window.document.GetDrawing().SetTitle("T");
    AddPage();
    HtmlExportOptions options;
    ASSERT_TRUE(Export({0, 1}, options));
    const std::string second = Page("site2.html");
    EXPECT_NE(second.find("<TITLE>T:Page-2</TITLE>\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("<A HREF=\"site.html\"><IMG SRC=\"back.gif\" ALT=\"[Back]\"BORDER=\"0\">"
                          "</A>\r\n</CENTER>\r\n<BR>\r\n</BODY>"),
              std::string::npos)
        << second;

    HtmlExportOptions plain;
    plain.m_Buttons = 0;
    // The pages are handed over in reverse. File names follow the position in this list, so
    // site.html now shows the drawing's second page.
    ASSERT_TRUE(Export({1, 0}, plain));
    EXPECT_EQ(plain.m_Files.size(), 4u);
    EXPECT_EQ(Page("site.html").find("<HR>"), std::string::npos);
    EXPECT_EQ(Page("site2.html").find("<HR>"), std::string::npos);
    EXPECT_NE(Page("site.html").find("T:Page-2"), std::string::npos); // the list's order
}

// The upper end of the progress range depends on the format, the number of pages and the buttons.
// It is what the drawn bar is measured against, so it is checked for each combination in the
// table.
TEST_F(HtmlExportTest, TheProgressWindowCountsThePicturesOfEachFormat)
{
    AddPage();
    AddPage();
    struct Case {
        int format;
        std::vector<int> pages;
        int buttons;
        int upper;
    };
    // As GIF, three pages without buttons count to 3 x 10 + 1 = 31, and the buttons add ten more
    // to make 41. The same three pages as PNG with buttons count to 4 only.
    const Case cases[] = {
        {HtmlImageGif, {0}, 1, 12},          {HtmlImageJpeg, {0}, 1, 3},
        {HtmlImageGif, {0, 1, 2}, 1, 41},    {HtmlImageGif, {0, 1, 2}, 0, 31},
        {HtmlImagePng, {0, 1, 2}, 1, 4},
    };
    for (const Case& c : cases) {
        std::vector<CProgressRecord> records;
        // The recorder points to a vector that lives for one round, so it must be taken away
        // before the round ends. That is why the export is checked with EXPECT: leaving the test
        // early would keep a pointer to a dead vector.
        CProgressDlg::SetRecorder(&records);
        HtmlExportOptions options;
        options.m_ImageFormat = c.format;
        options.m_Buttons = c.buttons;
        EXPECT_TRUE(Export(c.pages, options));
        CProgressDlg::SetRecorder(nullptr);
        // One record means that a single progress window served the whole export, pages and
        // buttons together.
        ASSERT_EQ(records.size(), 1u) << c.upper;
        EXPECT_EQ(records[0].text, "Converting, please wait...");
        EXPECT_EQ(records[0].lower, 0);
        EXPECT_EQ(records[0].upper, c.upper);
        EXPECT_TRUE(records[0].shown);
        EXPECT_TRUE(records[0].destroyed);
    }
}

// The chosen format applies to the page pictures and to the buttons, and the links have to carry
// the matching extension.
TEST_F(HtmlExportTest, JpegAndPngPicturesAndButtons)
{
    AddPage();
    struct Case {
        int format;
        const char* ext;
        const char* pillow;
    };
    const Case cases[] = {
        {HtmlImageJpeg, "jpg", "JPEG RGB "},
        {HtmlImagePng, "png", "PNG RGB "},
    };
    for (const Case& c : cases) {
        HtmlExportOptions options;
        options.m_ImageFormat = c.format;
        ASSERT_TRUE(Export({0, 1}, options));
        // The stems end in a dot, so the extension from the table can simply be added.
        for (const char* stem : {"site.", "site2.", "back.", "next."}) {
            const std::string file = m_Folder.File(stem + std::string(c.ext));
            EXPECT_EQ(PillowDescription(file).substr(0, std::strlen(c.pillow)), c.pillow) << file;
        }
        // The format and colour mode are skipped by their length; the next five characters are the
        // width and height.
        EXPECT_EQ(PillowDescription(m_Folder.File(std::string("next.") + c.ext)).substr(
                      std::strlen(c.pillow), 5),
                  "32 32");
        EXPECT_NE(Page("site.html").find(std::string("IMG SRC=\"next.") + c.ext + "\""),
                  std::string::npos);
        // The temporary bitmap must be gone when the export returns.
        EXPECT_FALSE(FileExists(m_Folder.File("~temp.bmp").c_str()));
    }
}

// The selection exists on the first page only. The second page is still exported, with the same
// cut, but nothing of its own red rectangle may be drawn.
TEST_F(HtmlExportTest, SelectionModeDrawsOnlyTheSelectionOnEveryPage)
{
    AddPage();
    m_Window.view.SelectFigure(m_Window.m_pBlue);
    HtmlExportOptions options;
    options.m_Range = ExportRangeSelection;
    options.m_ImageFormat = HtmlImagePng;
    ASSERT_TRUE(Export({0, 1}, options));
    const std::vector<DWORD> first = PillowPixels(m_Folder.File("site.png"));
    const std::vector<DWORD> second = PillowPixels(m_Folder.File("site2.png"));
    // Both pictures are cut to the selection: 20 x 10 pixels and one on each side.
    EXPECT_EQ(PillowDescription(m_Folder.File("site.png")).substr(0, 14), "PNG RGB 21 11 ");
    EXPECT_EQ(PillowDescription(m_Folder.File("site2.png")).substr(0, 14), "PNG RGB 21 11 ");
    EXPECT_EQ(std::count(first.begin(), first.end(), kRedPixel), 0);
    // The figure covers about 20 x 10 = 200 pixels. Asking for more than 150 proves that it is
    // filled and leaves room for its outline.
    EXPECT_GT(std::count(first.begin(), first.end(), kBluePixel), 150);
    // Each pixel of the second picture must be white, so the page's own figure was left out.
    EXPECT_EQ(std::count(second.begin(), second.end(), kWhitePixel),
              static_cast<std::ptrdiff_t>(second.size()));
}

// The expected text also fixes the order of escaping: the ampersand has to be replaced first, or
// the "&quot;" made from the quotation mark would turn into "&amp;quot;". Title, ALT text and
// description are all checked.
TEST_F(HtmlExportTest, TextsGoIntoTheHtmlEscaped)
{
    m_Window.document.GetDrawing().SetTitle("a\"b<c>&d");
    GiveText(*m_Window.m_pRed, "x<y");
    HtmlExportOptions options;
    ASSERT_TRUE(Export({0}, options));
    const std::string page = Page("site.html");
    EXPECT_NE(page.find("<TITLE>a&quot;b&lt;c&gt;&amp;d</TITLE>"), std::string::npos) << page;
    EXPECT_NE(page.find("ALT=\"a&quot;b&lt;c&gt;&amp;d\""), std::string::npos) << page;
    EXPECT_NE(page.find("content=\"\r\nx&lt;y\">"), std::string::npos) << page;
}

TEST_F(HtmlExportTest, TidyFindsNoErrorInThePages)
{
    // A missing tool fails the test instead of skipping it, because the loop below would otherwise
    // have nothing to judge.
    ASSERT_FALSE(RunCommandOutput("command -v tidy").empty()) << "tidy (scripts/deps) is missing";
    m_Window.document.GetDrawing().SetTitle("T");
    AddPage();
    AddPage();
    GiveText(*m_Window.m_pRed, "Red");
    LinkTo(*m_Window.m_pRed, "http://example.com/");
    HtmlExportOptions options;
    ASSERT_TRUE(Export({0, 1, 2}, options));
    for (const char* name : {"site.html", "site2.html", "site3.html"}) {
        // The error stream is joined to the output so that tidy's messages can be searched and
        // shown.
        const CCommandResult result =
            RunCommand("tidy -e -q '" + m_Folder.File(name) + "' 2>&1");
        // 0: clean, 1: warnings only, 2: errors.
        EXPECT_LT(result.status, 2) << name << "\n" << result.output;
        EXPECT_EQ(result.output.find("Error:"), std::string::npos) << result.output;
    }
}

// A folder with the name of the second page makes opening that file fail whatever rights the test
// runs with.
TEST_F(HtmlExportTest, APageFileThatCannotBeMadeStopsTheExportWithAMessage)
{
    AddPage();
    AddPage();
    std::filesystem::create_directory(m_Folder.File("site2.html"));
    CMessageBoxScript boxes;
    boxes.Answer(IDOK);
    HtmlExportOptions options;
    // The first page succeeds and the second fails, so the result is false although files have
    // been written.
    EXPECT_FALSE(Export({0, 1, 2}, options));
    ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
    EXPECT_NE(boxes.GetAnsweredBoxes()[0].request.text.find("Cannot open the file"),
              std::string::npos);
    EXPECT_NE(boxes.GetAnsweredBoxes()[0].request.text.find("site2.html"), std::string::npos);
    // The list holds what was made up to the failure: the first page, its picture and the picture
    // of the second page. The page file that failed is not in it, and the files already written
    // are not taken back.
    EXPECT_EQ(options.m_Files,
              (std::vector<std::string>{m_Folder.File("site.html"), m_Folder.File("site.gif"),
                                        m_Folder.File("site2.gif")}));
    EXPECT_FALSE(FileExists(m_Folder.File("site3.html").c_str()));
}

// Only ".htm" and ".html" are cut, in either case, and only at the end of the file name. The
// folder "x.html-site" keeps its name, and "notes.txt" is returned whole.
TEST(HtmlExportNamesTest, TheBaseCutsOnlyTheFileNamesExtension)
{
    struct Case {
        const char* path;
        const char* base;
    };
    const Case cases[] = {
        {"/home/me/site.html", "/home/me/site"},
        {"/home/me/site.htm", "/home/me/site"},
        {"/home/me/site.HTML", "/home/me/site"},
        {"/home/me/x.html-site/page.html", "/home/me/x.html-site/page"},
        {"/home/me/x.html-site/page", "/home/me/x.html-site/page"},
        {"site.html", "site"},
        {"a.b.html", "a.b"},
        {"notes.txt", "notes.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlBaseOfPath(c.path), c.base) << c.path;
    // A name without a folder gets the given one, while full paths are kept. The lines are joined
    // by CR LF with none after the last, and spaces in a path are not quoted.
    EXPECT_EQ(BuildHtmlFileList({"/my site/a.html", "/my site/a.gif", "back.gif"}, "/my site"),
              "/my site/a.html\r\n/my site/a.gif\r\n/my site/back.gif");
}

// Both the folder and the browser have a space in their path, so the test also shows that a path
// is not split on its way into the file list or the browser's arguments.
TEST_F(HtmlExportTest, TheCommandAsksOptionsListsTheFilesAndStartsTheBrowserWithThePage)
{
    const std::string folder = m_Folder.File("my site");
    std::filesystem::create_directory(folder);
    const std::string browser = m_Folder.File("my browser");
    // An empty file is enough, because the test checks the recorded request and not a running
    // browser.
    m_Folder.WriteFile("my browser", "");
    GetAppSettings().SetBrowserPath(browser);
    AddPage("Second");
    m_Window.document.SetPathName(m_Folder.File("Drawing.sgd"));

    CFileDialogHook::Get().BeginScript();
    CFileDialogAnswer answer;
    answer.paths.push_back(folder + "/the site.html");
    CFileDialogHook::Get().ScriptAnswer(std::move(answer));
    CDialogScript dialogs;
    std::vector<std::string> pageNames;
    // The options dialog comes first and the list of files after the export, so the answers are
    // scripted in that order. The lambda checks the defaults before it changes anything.
    dialogs.Answer("CHTMLProp", [&](CWnd& dialog) {
        auto& prop = static_cast<CHTMLProp&>(dialog);
        pageNames = prop.m_PageNames;
        EXPECT_EQ(prop.m_Range, 1);
        EXPECT_EQ(prop.m_Background, RGB(255, 255, 255));
        // The page numbers are written into the dialog's own array, and the count tells how many
        // of them are valid.
        prop.m_pPages[0] = 0;
        prop.m_pPages[1] = 1;
        prop.m_PageCount = 2;
        prop.m_ImageFormat = HtmlImagePng;
        return IDOK;
    });
    std::string listed;
    dialogs.Answer("CHTMLResultDlg", [&](CWnd& dialog) {
        listed = static_cast<CHTMLResultDlg&>(dialog).m_Text;
        return IDOK;
    });
    EXPECT_TRUE(m_Window.document.OnCmdMsg(ID_EXPORT_HTML));
    // Copied before Reset, since the checks below still need what was asked.
    const auto asked = CFileDialogHook::Get().GetAskedDialogs();
    CFileDialogHook::Get().Reset();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "HTML Documents (*.html)|*.html||");
    EXPECT_EQ(asked[0].defaultExtension, "HTML");

    EXPECT_EQ(pageNames, (std::vector<std::string>{m_Window.document.GetPageName(0), "Second"}));
    // Pages and pictures come in pairs in page order, then the two buttons. The base name "the
    // site" is kept with its space, and the page number is added directly to it.
    EXPECT_EQ(listed, folder + "/the site.html\r\n" + folder + "/the site.png\r\n" + folder +
                          "/the site2.html\r\n" + folder + "/the site2.png\r\n" + folder +
                          "/back.png\r\n" + folder + "/next.png");
    for (const char* name : {"the site.html", "the site2.png", "back.png", "next.png"})
        EXPECT_TRUE(FileExists((folder + "/" + name).c_str())) << name;
    // The format was chosen in the dialog only, so finding it in the settings shows that the
    // choices are kept after OK.
    EXPECT_EQ(GetAppSettings().m_HtmlImageFormat, HtmlImagePng);
    ASSERT_EQ(CShellLauncher::Get().GetRequests().size(), 1u);
    const CShellRequest& request = CShellLauncher::Get().GetRequests()[0];
    EXPECT_EQ(request.kind, CShellRequest::Kind::StartProgram);
    EXPECT_EQ(request.target, browser);
    // The first page's path arrives as one argument, although it contains spaces.
    EXPECT_EQ(request.arguments, (std::vector<std::string>{folder + "/the site.html"}));
}

} // namespace
