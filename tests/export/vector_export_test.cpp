// The metafile and EPS exports: the metafile's header and records, its picture played back
// against the raster rendering, the EPS pages, their matrices and bounding boxes, and failures
// that leave no file.

#include "export/export_fixture.h"
#include "figures/guide_figure.h"
#include "platform/dialogs/export_dlgs.h"
#include "platform/files/file_access.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/dc.h"
#include "platform/memory/global_memory.h"
#include "platform/metafile/enh_metafile.h"
#include "resources/command_ids.h"
#include "support/eps_checks.h"
#include "support/framework_driver.h"
#include "support/golden_bytes.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that is missing or cannot be opened gives an empty vector, not an error, so callers
// notice it through an assertion on emptiness or through FindEmfProblems, which calls it shorter
// than a header.
std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Assembles the value from little-endian bytes, whatever the host's byte order: 20 45 4D 46
// becomes 0x464D4520. Each byte is widened before its shift, and at() throws when the four bytes
// run past the end.
DWORD Dword(const std::vector<BYTE>& bytes, std::size_t at)
{
    return DWORD{bytes.at(at)} | (DWORD{bytes.at(at + 1)} << 8) |
           (DWORD{bytes.at(at + 2)} << 16) | (DWORD{bytes.at(at + 3)} << 24);
}

// The same four bytes read as signed, as the header's rectangles and sizes are: FF FF FF FF gives
// -1.
std::int32_t Long(const std::vector<BYTE>& bytes, std::size_t at)
{
    return static_cast<std::int32_t>(Dword(bytes, at));
}

/// What is wrong with the bytes as an enhanced metafile: a header record first with the
/// signature and the file's size, every record a multiple of 4 bytes within the file, the EOF
/// record last. Empty when nothing is.
std::vector<std::string> FindEmfProblems(const std::vector<BYTE>& bytes)
{
    std::vector<std::string> problems;
    // 88 bytes is the basic enhanced metafile header. Leaving here keeps the fixed offsets read
    // below, up to byte 55, inside the vector.
    if (bytes.size() < 88)
        return {"shorter than a header"};
    if (Dword(bytes, 0) != 1)
        problems.push_back("the first record is not EMR_HEADER");
    if (Dword(bytes, 40) != 0x464D4520)
        problems.push_back("no \" EMF\" signature");
    if (Dword(bytes, 48) != bytes.size())
        problems.push_back("nBytes is not the file's size");
    // Walks from record to record by the size each one states. Unlike the header checks, which
    // collect their findings and go on, a bad size ends the walk, because the place of the next
    // record is then unknown.
    std::size_t at = 0;
    DWORD last = 0;
    DWORD records = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return problems.push_back("a record header is cut"), problems;
        const DWORD size = Dword(bytes, at + 4);
        // The lower limit of 8 covers the type and size fields and also guarantees progress, since
        // a size of 0 would loop forever. Comparing with the bytes that remain, instead of adding
        // to the position, keeps a huge size from overflowing.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at)
            return problems.push_back("a record size of " + std::to_string(size)), problems;
        last = Dword(bytes, at);
        at += size;
        ++records;
    }
    // Reached only when the records fill the file exactly, so the type kept from the last step
    // really is that of the final record and the count below is complete.
    if (last != 14)
        problems.push_back("the last record is not EMR_EOF");
    if (Dword(bytes, 52) != records)
        problems.push_back("nRecords is not the record count");
    return problems;
}

// Reads a device capability of the screen through an information context, so the tests work out
// their expected sizes from the resolution of the machine they run on instead of assuming 96 dpi.
int ScreenDpi(int index)
{
    CDC display;
    EXPECT_TRUE(display.CreateIC("DISPLAY", nullptr, nullptr, nullptr));
    return display.GetDeviceCaps(index);
}

/// Whether every pixel of one picture has its colour in the other within one pixel.
int PixelsWithoutNeighbour(const BitmapPicture& a, const BitmapPicture& b)
{
    // Counts the pixels of a whose exact colour is nowhere in the 3 x 3 block around the same
    // place in b. The test is one-sided: something drawn only in b can go unnoticed, so callers
    // compare in both directions.
    int misses = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    // The range checks come before At, so neighbours beyond the edge of b are
                    // skipped and pictures of different sizes can be compared. Pixels of a that
                    // lie well outside b count as misses.
                    found = nx >= 0 && ny >= 0 && nx < b.width && ny < b.height &&
                            b.At(nx, ny) == a.At(x, y);
                }
            }
            misses += found ? 0 : 1;
        }
    }
    return misses;
}

// Gives each test its own window with a drawing, a scratch folder for the output and a copy of the
// application settings. The settings are global and the export commands write to them, so the copy
// is put back afterwards to keep tests independent of their order.
class VectorExportTest : public ::testing::Test {
protected:
    // The window member is constructed before this body runs, so the copy includes whatever its
    // construction did to the settings.
    VectorExportTest() { m_Settings = GetAppSettings(); }
    ~VectorExportTest() override
    {
        // Ends scripted allocation failures even when a test stops early; otherwise the next test
        // could inherit them.
        ScriptGlobalAllocFailures(0);
        GetAppSettings() = m_Settings;
    }

    /// Adds a page with a red rectangle of 20 x 10 pixels at (40, 20).
    CPage& AddPageWithRectangle()
    {
        // Builds the page from the outside in: the page gets its root group before it joins the
        // drawing, and the box joins the root before it is placed and given its context.
        // References are taken before ownership moves, because the unique_ptr is empty after the
        // move.
        CDrawing& drawing = m_Window.document.GetDrawing();
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        CPage& added = drawing.AddPage(std::move(page));
        m_Window.document.RenumberPages();
        CGroupFigure& root = *added.GetRoot();
        auto figure = std::make_unique<CProbeGeometryFigure>(&root, CDPoint());
        CProbeGeometryFigure& box = *figure;
        root.AddChild(std::move(figure));
        // Drops the sections the figure may already have, so that the rectangle added below is its
        // whole outline.
        box.ClearSections();
        const CDPoint size(ExportWindow::Units(20), ExportWindow::Units(10));
        Place(box, {.width = size.x, .height = size.y, .originX = ExportWindow::Units(40),
                    .originY = ExportWindow::Units(20)});
        box.SetParentTransform(root.GetChildTransform());
        box.SetTrackMode(-1);
        box.ClearStateFlags(~DWORD{0});
        box.SetContext(&m_Window.Context());
        box.AddRectangle(0, 0, size.x, size.y);
        box.SetFillPattern(1);
        box.SetFillForegnd(display_colors::kRed);
        box.Refresh();
        return added;
    }

    /// Exports the pages as EPS and gives the file's text.
    std::string ExportEps(std::vector<int> pages, int range, int useZoom, int width = 200,
                          int height = 200)
    {
        EpsExportOptions options;
        options.m_Range = range;
        options.m_UseZoom = useZoom;
        options.m_Width = width;
        options.m_Height = height;
        options.m_Zoom = 1.0;
        // The options hold a bare pointer into the vector. It stays valid because pages is a
        // by-value parameter that lives until this method returns, after the export and the read.
        options.m_Pages = pages.data();
        options.m_PageCount = static_cast<int>(pages.size());
        // Each call uses the same name, so a later export replaces the earlier one. The
        // Ghostscript test relies on the name too, as it hands this file to gs after the call.
        const std::string path = m_Folder.File("out.eps");
        m_Window.document.ExportEps(path, "out.eps", options);
        return ReadWholeFile(path);
    }

    ExportWindow m_Window;
    CScratchFolder m_Folder;
    CAppSettings m_Settings;
};

/// The matrices of the "%%Page" sections, in order: xs x 0.12, ys x 0.12 and ty x 0.12.
std::vector<std::array<double, 3>> PageMatrices(const std::string& eps)
{
    std::vector<std::array<double, 3>> matrices;
    // The fifth number must be a literal 0, so a matrix with a horizontal shift is not collected
    // and shows up as a missing entry. For example, "[0.12 0 0 -0.12 0 6.12] concat" gives 0.12,
    // -0.12 and 6.12.
    const std::regex concat(R"(\[([-0-9.]+) 0 0 ([-0-9.]+) 0 ([-0-9.]+)\] concat)");
    for (std::sregex_iterator it(eps.begin(), eps.end(), concat), end; it != end; ++it)
        matrices.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    return matrices;
}

// The search resumes one character after each hit, so overlapping occurrences count as well.
int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST_F(VectorExportTest, AnEmfFromTheGraphicFileCommandHasTheDrawingsFrameAndAWellFormedBody)
{
    // The dialog is answered with OK and left unchanged, so these settings decide what is
    // exported: the page at its zoom.
    GetAppSettings().m_ExportRange = ExportRangePage;
    GetAppSettings().m_ExportUseZoom = 1;
    m_Window.document.SetTitle("Pumps");
    CDialogScript dialogs;
    dialogs.Answer("CImagePrompt", [](CWnd&) { return IDOK; });
    m_Window.document.ExportGraphicFile(m_Folder.File("page.emf").c_str());
    const std::vector<BYTE> bytes = ReadBytes(m_Folder.File("page.emf"));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(FindEmfProblems(bytes), std::vector<std::string>{});

    // The page is 101 x 51 pixels at 100 %.
    const int dpiX = ScreenDpi(LOGPIXELSX);
    const int dpiY = ScreenDpi(LOGPIXELSY);
    // Bytes 24 to 39 hold the frame in hundredths of a millimetre, relative to the picture's
    // origin.
    EXPECT_EQ(Long(bytes, 24), 0);
    EXPECT_EQ(Long(bytes, 28), 0);
    // Integer division cuts the fraction off: at 96 dpi, 101 * 2540 / 96 gives 2672, or 26.72 mm,
    // and 51 pixels give 1349.
    EXPECT_EQ(Long(bytes, 32), 101 * 2540 / dpiX);
    EXPECT_EQ(Long(bytes, 36), 51 * 2540 / dpiY);
    // The reference size in millimetres is its pixel size at the screen's resolution.
    EXPECT_EQ(Long(bytes, 80), static_cast<std::int32_t>(Long(bytes, 72) / (dpiX / 25.4)));
    // The cast cuts off instead of rounding: 1000 pixels at 96 dpi are 264.58 mm and must be
    // stored as 264.
    EXPECT_EQ(Long(bytes, 84), static_cast<std::int32_t>(Long(bytes, 76) / (dpiY / 25.4)));
    // Loading the bytes back through the metafile API shows that the file is usable as a metafile,
    // beyond the layout checks above. The handle belongs to the test and must be deleted.
    const HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(metafile, 0u);
    EXPECT_EQ(GetEnhMetaFileDescription(metafile).substr(0, 11), "Schemograph");
    EXPECT_NE(GetEnhMetaFileDescription(metafile).find("Pumps"), std::string::npos);
    DeleteEnhMetaFile(metafile);
}

TEST_F(VectorExportTest, TheMetafilePlayedAtItsSizeGivesTheRenderedPicture)
{
    // The shell prints the tool's path, or nothing when it is not installed, so a missing tool
    // fails the test here with a clear message instead of at the first conversion.
    const std::string svgTool = RunCommandOutput("command -v emf2svg-conv");
    ASSERT_FALSE(svgTool.empty()) << "emf2svg-conv (scripts/deps: emf2svg) is missing";
    for (int range : {ExportRangePage, ExportRangeFigures}) {
        for (int useZoom : {1, 0}) {
            ImageExportRequest request = m_Window.Request(range, useZoom, 150, 90);
            const std::string path = m_Folder.File("picture.emf");
            ASSERT_TRUE(m_Window.document.ExportEmf(path, MakeEmfDescription("t"), request));
            const std::vector<BYTE> bytes = ReadBytes(path);
            ASSERT_EQ(FindEmfProblems(bytes), std::vector<std::string>{}) << range << useZoom;
            // Another program reads every export.
            const std::string svg = m_Folder.File("picture.svg");
            // The quotes keep a path with spaces in one piece, and the tool's own output is
            // discarded since only its exit status matters. The search for "<svg" then makes sure
            // that a successful exit also produced a picture.
            EXPECT_EQ(std::system(("emf2svg-conv -i '" + path + "' -o '" + svg + "' >/dev/null 2>&1").c_str()),
                      0);
            EXPECT_NE(ReadWholeFile(svg).find("<svg"), std::string::npos);

            // A fresh request with the same arguments, so that nothing the metafile export may
            // have changed in the first one reaches the rendering it is compared with.
            ImageExportRequest rendered = m_Window.Request(range, useZoom, 150, 90);
            std::unique_ptr<CBitmap> bitmap = m_Window.document.RenderToDib(rendered, nullptr);
            ASSERT_TRUE(bitmap);
            const BitmapPicture expected = ReadPicture(*bitmap);

            const HENHMETAFILE metafile =
                SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
            ASSERT_NE(metafile, 0u);
            CClientDC screen(nullptr);
            CDC memory;
            ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
            CBitmap played;
            ASSERT_TRUE(played.CreateCompatibleBitmap(&screen, expected.width, expected.height));
            CBitmap* old = memory.SelectObject(&played);
            // A new bitmap has no defined background, and the metafile need not paint its whole
            // area. White is what the rendering is expected to show there.
            memory.FillSolidRect(0, 0, expected.width, expected.height, RGB(255, 255, 255));
            EXPECT_TRUE(PlayEnhMetaFileAt(&memory, metafile, POINT{0, 0}));
            // Takes the bitmap out of the DC before it is read. It is also declared after the DC
            // and so destroyed first, and GDI does not delete a bitmap that is still selected.
            memory.SelectObject(old);
            DeleteEnhMetaFile(metafile);
            const BitmapPicture picture = ReadPicture(played);
            // Both directions are needed: the first finds pixels that only the playback drew, the
            // second those it left out. One pixel of play allows for rounding between the two ways
            // of drawing.
            EXPECT_EQ(PixelsWithoutNeighbour(picture, expected), 0) << range << useZoom;
            EXPECT_EQ(PixelsWithoutNeighbour(expected, picture), 0) << range << useZoom;
            // Two blank pictures would also match each other, so the red rectangle, 220 0 0, must
            // be present.
            EXPECT_TRUE(picture.Colors().contains(0xDC0000)) << range << useZoom;
        }
    }
}

TEST_F(VectorExportTest, APageMetafileLeavesOutGuides)
{
    CGroupFigure& root = m_Window.Root();
    // Placed 25 pixels down a page 51 pixels high, so the guide lies within the exported area and
    // its absence is not just clipping.
    auto guide = std::make_unique<CGuideFigure>(&root, CDPoint(0, ExportWindow::Units(25)), TRUE);
    CGuideFigure* added = guide.get();
    root.AddChild(std::move(guide));
    added->SetContext(&m_Window.Context());
    ImageExportRequest request = m_Window.Request(ExportRangePage, 1);
    const std::string path = m_Folder.File("guides.emf");
    ASSERT_TRUE(m_Window.document.ExportEmf(path, MakeEmfDescription("t"), request));
    const std::vector<BYTE> bytes = ReadBytes(path);
    const HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(metafile, 0u);
    CClientDC screen(nullptr);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    CBitmap played;
    ASSERT_TRUE(played.CreateCompatibleBitmap(&screen, 101, 51));
    CBitmap* old = memory.SelectObject(&played);
    memory.FillSolidRect(0, 0, 101, 51, RGB(255, 255, 255));
    PlayEnhMetaFileAt(&memory, metafile, POINT{0, 0});
    memory.SelectObject(old);
    DeleteEnhMetaFile(metafile);
    const BitmapPicture picture = ReadPicture(played);
    EXPECT_FALSE(picture.Colors().contains(Rgb(CGuideFigure::kGuideColor)));
    // Proves that the page was drawn at all; on an empty picture the check for the guide's colour
    // would pass for the wrong reason.
    EXPECT_TRUE(picture.Colors().contains(0xDC0000));
}

// A page of figures drawn in turn with the same and with changing pens and brushes (solid,
// hatched, patterned and gradient fills, no fill, dashed, wide and no outlines, turned and
// flipped boxes, open and closed paths) keeps the bytes its metafile had before the recorder
// and the figures' metafile drawing were made faster (tests/data/export/emf/).
TEST_F(VectorExportTest, AVariedPageKeepsTheBytesOfItsMetafile)
{
    using namespace display_colors;
    struct Look {
        int fill;
        int lineStyle;
        int lineWidth; // pixels at 100 %
        BYTE lineColor;
        double angle;
        bool flip;
    };
    // The order matters, since what is recorded for a figure can depend on the pen and brush of
    // the one before. Adding, removing or swapping rows changes the bytes that are compared at the
    // end.
    const Look looks[] = {
        {1, 1, 0, kBlue, 0, false},   {1, 1, 0, kBlue, 0, false},  {1, 1, 0, kRed, 0, false},
        {8, 1, 0, kBlue, 0, false},   {8, 1, 0, kBlue, 30, false}, {20, 2, 0, kGreen, 0, false},
        {51, 1, 0, kBlue, 0, false},  {0, 1, 0, kBlue, 0, false},  {1, 0, 0, kBlue, 0, true},
        {1, 1, 3, kYellow, 0, false}, {13, 3, 0, kRed, 45, true}, {1, 1, 0, kBlue, 0, false},
    };
    int index = 0;
    for (const Look& look : looks) {
        // Six figures to a row, 16 pixels apart: index 7 lands at x = 4 + 1 * 16 = 20 and y = 14 +
        // 1 * 16 = 30. The last one ends at 94 x 38, inside the page of 101 x 51.
        const double x = ExportWindow::Units(4 + (index % 6) * 16);
        const double y = ExportWindow::Units(14 + (index / 6) * 16);
        CProbeGeometryFigure& figure = m_Window.AddRectangle(
            {x, y}, {ExportWindow::Units(10), ExportWindow::Units(8)}, kRed);
        if (look.angle != 0 || look.flip) {
            Place(figure, {.width = ExportWindow::Units(10), .height = ExportWindow::Units(8),
                           .originX = x, .originY = y, .angleDegrees = look.angle,
                           .flipX = look.flip});
        }
        if (index == 5) {
            // An open path closed by the fill, and a second section drawn as a line.
            figure.ClearSections();
            figure.AddPath({{0, 0}, {ExportWindow::Units(10), 0}, {0, ExportWindow::Units(8)}})
                .m_Filled.SetValue(1);
            figure.AddPath({{0, 0}, {ExportWindow::Units(10), ExportWindow::Units(8)}});
        }
        figure.SetFillPattern(look.fill);
        // The foreground alternates even where two neighbouring looks are equal, so the first two
        // figures share their pen but not their fill colour.
        figure.SetFillForegnd(index % 2 ? kRed : kGreen);
        figure.SetFillBackgnd(kYellow);
        figure.SetLineStyle(look.lineStyle);
        figure.SetLineWidth(static_cast<int>(ExportWindow::Units(look.lineWidth)));
        figure.SetLineColor(look.lineColor);
        figure.Refresh();
        figure.GetDisplayRect();
        ++index;
    }
    ImageExportRequest request = m_Window.Request(ExportRangePage, 1);
    const std::string path = m_Folder.File("varied.emf");
    ASSERT_TRUE(m_Window.document.ExportEmf(path, MakeEmfDescription("Varied"), request));
    const std::vector<BYTE> bytes = ReadBytes(path);
    // Checked before the comparison, so that a malformed file can be told from a well-formed one
    // whose bytes merely differ.
    EXPECT_EQ(FindEmfProblems(bytes), std::vector<std::string>{});
    ExpectSameBytesAsKept(bytes, "varied_page.emf", "export/emf");
}

TEST_F(VectorExportTest, APageOfManyFiguresIsWrittenWhole)
{
    // Megabytes of records: the header, patched apart from them, and every record reach the
    // file in order.
    constexpr int kFigures = 12000;
    // 120 figures to a row make 100 rows, and the remainder by 80 puts rows 80 to 99 over rows 0
    // to 19. The overlap does no harm, as the number of records matters here and not the picture.
    for (int i = 0; i < kFigures; ++i) {
        const double x = ExportWindow::Units(2 + (i % 120));
        const double y = ExportWindow::Units(12 + (i / 120) % 80);
        CProbeGeometryFigure& figure =
            m_Window.AddRectangle({x, y}, {ExportWindow::Units(3), ExportWindow::Units(2)},
                                  i % 2 ? display_colors::kRed : display_colors::kBlue);
        // Seven line colours against two fill colours make both pen and brush change from one
        // figure to the next, so the records cannot shrink to one shared setup.
        figure.SetLineColor(static_cast<BYTE>(i % 7));
    }
    ImageExportRequest request = m_Window.Request(ExportRangePage, 1);
    const std::string path = m_Folder.File("many.emf");
    ASSERT_TRUE(m_Window.document.ExportEmf(path, MakeEmfDescription("Many"), request));
    const std::vector<BYTE> bytes = ReadBytes(path);
    // More than 1 MiB, about 88 bytes for each figure, so the test would fail if the output became
    // too small to exercise a large write.
    EXPECT_GT(bytes.size(), std::size_t{1} << 20);
    EXPECT_EQ(FindEmfProblems(bytes), std::vector<std::string>{});
    const int dpiX = ScreenDpi(LOGPIXELSX);
    const int dpiY = ScreenDpi(LOGPIXELSY);
    EXPECT_EQ(Long(bytes, 80), static_cast<std::int32_t>(Long(bytes, 72) / (dpiX / 25.4)));
    EXPECT_EQ(Long(bytes, 84), static_cast<std::int32_t>(Long(bytes, 76) / (dpiY / 25.4)));
    const HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(metafile, 0u);
    EXPECT_EQ(GetEnhMetaFileDescription(metafile).substr(0, 11), "Schemograph");
    DeleteEnhMetaFile(metafile);
}

TEST_F(VectorExportTest, AMetafileThatCannotBeWrittenShowsWhyAndLeavesNoFile)
{
    struct Case {
        const char* what;
        std::string path;
        int allocationFailures;
        UINT message;
    };
    const Case cases[] = {
        {"no folder", m_Folder.File("missing/a.emf"), 0, 33140},
        {"no memory", m_Folder.File("a.emf"), 1, 33197},
    };
    for (const Case& c : cases) {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK);
        // Set right before the export and cleared right after it, so the failure hits the export
        // and not the checks, which load strings and list the folder.
        ScriptGlobalAllocFailures(c.allocationFailures);
        ImageExportRequest request = m_Window.Request(ExportRangeFigures, 1);
        // The call returns true although no file is written; the failure reaches the user through
        // the message box alone.
        EXPECT_TRUE(m_Window.document.ExportEmf(c.path, MakeEmfDescription("t"), request));
        ScriptGlobalAllocFailures(0);
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u) << c.what;
        EXPECT_NE(boxes.GetAnsweredBoxes()[0].request.text.find(LoadString(c.message)),
                  std::string::npos)
            << c.what;
        // The whole folder is listed, not just the target's name, so a leftover under another name
        // would be found too.
        EXPECT_TRUE(m_Folder.List().empty()) << c.what;
    }
}

TEST_F(VectorExportTest, ThreePagesMakeOnePrologueAndThreePostScriptPages)
{
    AddPageWithRectangle();
    AddPageWithRectangle();
    const std::string eps = ExportEps({0, 1, 2}, ExportRangePage, 1);
    EXPECT_EQ(FindEpsProblems(eps), std::vector<std::string>{});
    EXPECT_EQ(CountOf(eps, "%!PS-Adobe"), 1);
    EXPECT_EQ(CountOf(eps, "%%BoundingBox:"), 1);
    EXPECT_EQ(CountOf(eps, "%%Page: "), 3);
    // The leading newline counts the operator only at the start of a line, and "%%Page: " with its
    // colon does not match a "%%Pages:" comment.
    EXPECT_EQ(CountOf(eps, "\nshowpage"), 3);
    EXPECT_EQ(CountOf(eps, "%%EOF"), 1);
    // The page is 101 x 51 pixels at 100 %: x kept, y turned up from the top edge.
    const auto matrices = PageMatrices(eps);
    ASSERT_EQ(matrices.size(), 3u);
    for (const auto& matrix : matrices) {
        EXPECT_DOUBLE_EQ(matrix[0], 0.12);
        EXPECT_DOUBLE_EQ(matrix[1], -0.12);
        // With a negative y scale, the shift of 6.12 puts pixel row 0 at the top of the page and
        // row 51 at 0, as PostScript counts upwards.
        EXPECT_NEAR(matrix[2], 51 * 0.12, 1e-4);
    }
    EXPECT_EQ(ReadBoundingBox(eps), (std::vector<int>{0, 0, 13, 7})); // 12.12 x 6.12
}

TEST_F(VectorExportTest, AFixedSizeKeepsOneScaleAndScalesTheShorterSide)
{
    struct Case {
        int width;
        int height;
        double xs;
        double ys;
    };
    // The longer side keeps the full scale and the other gets the ratio: 400 x 200 gives 1 and 200
    // / 400 = 0.5, negative because y is turned. The bounding box still follows the requested
    // size, here 48 x 24 points.
    const Case cases[] = {
        {400, 200, 1.0, -0.5},
        {200, 400, 0.5, -1.0},
        {300, 300, 1.0, -1.0},
    };
    for (const Case& c : cases) {
        const std::string eps = ExportEps({0}, ExportRangeFigures, 0, c.width, c.height);
        const auto matrices = PageMatrices(eps);
        ASSERT_EQ(matrices.size(), 1u) << c.width;
        EXPECT_NEAR(matrices[0][0] / 0.12, c.xs, 0.02) << c.width;
        EXPECT_NEAR(matrices[0][1] / 0.12, c.ys, 0.02) << c.width;
        EXPECT_EQ(ReadBoundingBox(eps),
                  (std::vector<int>{0, 0, static_cast<int>(std::ceil(c.width * 0.12)),
                                    static_cast<int>(std::ceil(c.height * 0.12))}));
    }
}

TEST_F(VectorExportTest, GhostscriptDrawsEveryPageInsideTheBoundingBox)
{
    ASSERT_TRUE(HasGhostscript()) << "gs (scripts/deps: ghostscript) is missing";
    AddPageWithRectangle();
    struct Case {
        int range;
        int useZoom;
        int width;
        int height;
    };
    const Case cases[] = {
        {ExportRangePage, 1, 0, 0},
        {ExportRangeFigures, 1, 0, 0},
        {ExportRangeFigures, 0, 400, 200},
        {ExportRangeFigures, 0, 200, 400},
    };
    for (const Case& c : cases) {
        const std::string eps = ExportEps({0, 1}, c.range, c.useZoom, c.width, c.height);
        EXPECT_EQ(FindEpsProblems(eps), std::vector<std::string>{});
        const std::vector<double> box = ReadHiResBoundingBox(eps);
        ASSERT_EQ(box.size(), 4u);
        // The bbox device draws nothing but reports the marked area of each page. It writes to the
        // error stream, which has to be merged to be captured.
        const CCommandResult result = RunCommand(
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + m_Folder.File("out.eps") + "' 2>&1");
        ASSERT_EQ(result.status, 0) << result.output;
        const std::regex found(R"(%%HiResBoundingBox: ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+))");
        int pages = 0;
        for (std::sregex_iterator it(result.output.begin(), result.output.end(), found), end;
             it != end; ++it) {
            ++pages;
            // Half a point is about four pixels at 0.12 points each, room for line widths and
            // rounding at the edges.
            const double tolerance = 0.5;
            EXPECT_GE(std::stod((*it)[1]), box[0] - tolerance) << c.range << " " << c.width;
            EXPECT_GE(std::stod((*it)[2]), box[1] - tolerance) << c.range << " " << c.width;
            EXPECT_LE(std::stod((*it)[3]), box[2] + tolerance) << c.range << " " << c.width;
            EXPECT_LE(std::stod((*it)[4]), box[3] + tolerance) << c.range << " " << c.width;
            EXPECT_GT(std::stod((*it)[3]), std::stod((*it)[1])) << "the page draws something";
        }
        // Without this count, output that does not match the pattern would skip the loop and pass
        // unchecked.
        EXPECT_EQ(pages, 2) << result.output;
    }
}

TEST_F(VectorExportTest, TheSelectionIsDrawnOnEveryChosenPage)
{
    AddPageWithRectangle();
    m_Window.view.SelectFigure(m_Window.m_pBlue);
    const std::string eps = ExportEps({0, 1}, ExportRangeSelection, 1);
    // Finds the second page section by searching again just past the first. With no section at
    // all, npos + 1 wraps to 0 and the search fails once more, so the assertion below covers that
    // case too.
    const std::size_t second = eps.find("%%Page: ", eps.find("%%Page: ") + 1);
    ASSERT_NE(second, std::string::npos);
    const std::string first = eps.substr(0, second);
    const std::string last = eps.substr(second);
    // Only the blue rectangle, on both pages; the red ones are not selected.
    EXPECT_NE(first.find("0 0 200 rgb"), std::string::npos);
    EXPECT_NE(last.find("0 0 200 rgb"), std::string::npos);
    // 220 0 0 is the red of the other rectangles; searching the whole text covers both pages at
    // once.
    EXPECT_EQ(eps.find("220 0 0 rgb"), std::string::npos);
    // The area is the selection's: 20 x 10 pixels.
    EXPECT_EQ(ReadBoundingBox(eps), (std::vector<int>{0, 0, 3, 2})); // 2.52 x 1.32
}

TEST_F(VectorExportTest, TheGraphicFileCommandAsksForPagesAndWritesThemAsEps)
{
    AddPageWithRectangle();
    GetAppSettings().m_ExportUseZoom = 1;
    CDialogScript dialogs;
    std::vector<std::string> names;
    int range = -1;
    // The script runs in place of the user: it notes what the dialog was opened with, then changes
    // the fields before accepting. The starting value of -1 for range would remain if this never
    // ran.
    dialogs.Answer("CEPSProp", [&](CWnd& dialog) {
        auto& prop = static_cast<CEPSProp&>(dialog);
        names = prop.m_PageNames;
        range = prop.m_Range;
        prop.m_pPages[0] = 1;
        prop.m_PageCount = 1;
        prop.m_UseZoom = 0;
        prop.m_Width = 321;
        return IDOK;
    });
    m_Window.document.ExportGraphicFile(m_Folder.File("pages.eps").c_str());
    EXPECT_EQ(names, (std::vector<std::string>{m_Window.document.GetPageName(0),
                                               m_Window.document.GetPageName(1)}));
    EXPECT_EQ(range, ExportRangeFigures);
    const std::string eps = ReadWholeFile(m_Folder.File("pages.eps"));
    // Of the two pages offered, just the one picked in the dialog is written.
    EXPECT_EQ(CountOf(eps, "%%Page: "), 1);
    EXPECT_NE(eps.find("%%Title: pages.eps"), std::string::npos);
    // After OK the choices are stored in the settings: the zoom flag set to 1 above is now 0, and
    // the width is the one typed in.
    EXPECT_EQ(GetAppSettings().m_ExportUseZoom, 0);
    EXPECT_EQ(GetAppSettings().m_ExportWidth, 321);

    // Cancel writes nothing.
    CDialogScript cancel;
    cancel.Answer("CEPSProp", [](CWnd&) { return IDCANCEL; });
    m_Window.document.ExportGraphicFile(m_Folder.File("none.eps").c_str());
    EXPECT_FALSE(FileExists(m_Folder.File("none.eps").c_str()));
}

TEST_F(VectorExportTest, AnEpsThatCannotBeWrittenShowsWhyAndLeavesNoFile)
{
    CMessageBoxScript boxes;
    boxes.Answer(IDOK);
    EpsExportOptions options;
    // The options keep a pointer to this variable, so it has to outlive the export call.
    int page = 0;
    options.m_Pages = &page;
    options.m_PageCount = 1;
    options.m_UseZoom = 1;
    m_Window.document.ExportEps(m_Folder.File("missing/a.eps"), "a.eps", options);
    // Asserted before the element access below, which would be out of range if no box had been
    // shown.
    ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
    EXPECT_NE(boxes.GetAnsweredBoxes()[0].request.text.find("Cannot open the file"),
              std::string::npos);
    EXPECT_TRUE(m_Folder.List().empty());
}

} // namespace
