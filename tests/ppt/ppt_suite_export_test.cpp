// Our presentations as another program reads them: a reference drawing of three pages (filled
// boxes with texts, a free form, a group, a turned box, a picture, links and a text alone) is
// exported as a PowerPoint 97 file, the office suite (office_suite.h) converts it to PDF, and
// the PDF has the three pages, every text, and each shape where our own off-screen painting of
// the page has it (within 1 mm). Our importer reads the export back: the same pages, texts and
// boxes.

#include "app/hyperlink.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "figures/picture_figure.h"
#include "geometry/figure_draw_fixtures.h"
#include "library/library.h"
#include "office_suite.h"
#include "page_placement.h"
#include "painted_page.h"
#include "platform/gdi/bitmap.h"
#include "ppt/export/ppt_writer.h"
#include "ppt/import/ppt_importer.h"
#include "ppt/library/ppt_objects_table.h"
#include "ppt_test_support.h"
#include "support/pdf_raster.h"
#include "support/scratch_folder.h"
#include "support/x_screen.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// A shape of the reference drawing told apart by its fill (0x00RRGGBB), with its page bounds
/// in 0.1 mm once built.
struct ReferenceShape {
    // Zero-based index, so the second page is 1; the failure messages print it plus one.
    int page = 0;
    // Serves as the key by which both paintings are searched for the shape, so two shapes on a
    // page must not share a colour. Zero never gets here, because Figure() leaves such shapes out
    // of the list.
    std::uint32_t color = 0;
    // Not owned: the figure belongs to the group it was added to, so the pointer holds as long as
    // the document keeps that figure.
    CFigure* figure = nullptr;
};

/// The colour of the picture's left half and right half.
constexpr std::uint32_t kPictureLeft = 0xFF00FF;
// Neither half is listed in m_Shapes. The first test looks for the two colours by itself and joins
// their boxes.
constexpr std::uint32_t kPictureRight = 0x00FFFF;

/// The reference drawing: pages of 254 mm x 190.5 mm (the slide of 10 x 7.5 inches), each
/// shape with a fill colour of its own, no lines (the boxes are their fills).
class ReferenceDrawing {
public:
    // Builds the whole drawing at once, page by page, inside a document the caller owns and must
    // keep alive longer than this object.
    explicit ReferenceDrawing(CSchematDoc& document) : m_Document(document)
    {
        // A constructor returns nothing, so the fatal ASSERT form of GoogleTest can't be used
        // here; a failure is recorded and building goes on.
        EXPECT_TRUE(document.OnNewDocument());
        CDrawing& drawing = document.GetDrawing();
        // Units are 0.1 mm: 2540 is 254 mm, or 10 inches of 25.4 mm.
        drawing.SetPageWidth(2540);
        drawing.SetPageHeight(1905);
        // Counting starts at 1 because the new document already has its page 0; ids 1 and 2 bring
        // the total to the three pages the tests expect.
        for (int id = 1; id < 3; ++id) {
            auto page = std::make_unique<CPage>();
            // Root() dereferences the page's root, so an added page needs one before shapes can go
            // on it.
            page->SetRoot(std::make_unique<CGroupFigure>());
            page->SetId(id);
            drawing.AddPage(std::move(page));
        }
        document.RenumberPages();

        CGroupFigure& first = Root(0);
        // Box() runs before SetText(), which copies the figure's width and height into its text
        // block.
        SetText(Box(first, 0, 0xC03030, {.width = 500, .height = 300, .originX = 200, .originY = 200}),
                "Alpha box");
        Triangle(first, 0, 0x30A030, {.width = 400, .height = 400, .originX = 900, .originY = 200});
        CProbeGeometryFigure& web =
            Box(first, 0, 0x3030C0, {.width = 400, .height = 250, .originX = 1500, .originY = 200});
        SetText(web, "Web link");
        // An address link carries its target as text and -1 for the page; the page link on the
        // third page does the reverse, with an empty target and index 0.
        web.SetHyperlink(Link(CHyperlink::Address, "example.org", -1));
        SetText(Box(first, 0, 0x208080, {.width = 600, .height = 200, .originX = 300, .originY = 1100}),
                "Two\nlines");

        CGroupFigure& second = Root(1);
        auto ownedGroup = std::make_unique<CGroupFigure>(&second, CDPoint());
        CGroupFigure& group = *ownedGroup;
        second.AddChild(std::move(ownedGroup));
        // The group gets its placement and parent transform before its members are made, since
        // Figure() reads the group's child transform while building each of them.
        Place(group, {.width = 800, .height = 400, .originX = 200, .originY = 200});
        group.SetParentTransform(second.GetChildTransform());
        SetText(Box(group, 1, 0x60C060, {.width = 350, .height = 400}), "Group member");
        // Members are placed in the group's own coordinates. This one spans 450 to 800 across and
        // the first 0 to 350, so together they fill the group's width of 800, and the first also
        // fills its height of 400.
        Box(group, 1, 0x00A0E0, {.width = 350, .height = 300, .originX = 450, .originY = 50});
        group.UpdateBounds();
        Picture(second, {.width = 600, .height = 300, .originX = 1300, .originY = 300});
        // The pin (250, 100) is the middle of the 500 x 200 box. Turned by 30 degrees, its bounds
        // grow to about 533 x 423 units (500 x 0.866 + 200 x 0.5 by 500 x 0.5 + 200 x 0.866), and
        // those bounds are what the tests compare.
        SetText(Box(second, 1, 0x806040,
                    {.width = 500, .height = 200, .originX = 800, .originY = 1300,
                     .angleDegrees = 30, .pinX = 250, .pinY = 100}),
                "Turned");

        CGroupFigure& third = Root(2);
        CProbeGeometryFigure& back =
            Box(third, 2, 0xA040A0, {.width = 700, .height = 300, .originX = 300, .originY = 300});
        SetText(back, "Back to start");
        back.SetHyperlink(Link(CHyperlink::Page, "", 0));
        // Colour 0 keeps this figure out of m_Shapes, since it has no fill to look for; the first
        // test checks just its text, the second its box too.
        CProbeGeometryFigure& alone = Box(
            third, 2, 0, {.width = 800, .height = 150, .originX = 1200, .originY = 1200});
        // Undoes the pattern 1 that Figure() gives to whatever it builds.
        alone.SetFillPattern(0);
        SetText(alone, "Text on its own");
    }

    // Takes a zero-based index and checks nothing: the page and its root must exist.
    CGroupFigure& Root(int page) { return *m_Document.GetDrawing().GetPage(page)->GetRoot(); }

    /// Every text of the drawing, by page.
    std::vector<std::vector<std::string>> Texts() const
    {
        // "Two\nlines" is listed as two entries, so the search doesn't depend on which character
        // stands for the line break after conversion or import.
        return {{"Alpha box", "Web link", "Two", "lines"},
                {"Group member", "Turned"},
                {"Back to start", "Text on its own"}};
    }

    // Filled in building order, members of the group included: four shapes on the first page,
    // three on the second, one on the third.
    std::vector<ReferenceShape> m_Shapes;
    // Null until Picture() has run; the parent group owns the figure.
    CPictureFigure* m_pPicture = nullptr;

private:
    static std::unique_ptr<CHyperlink> Link(int kind, const std::string& target, int page)
    {
        auto made = std::make_unique<CHyperlink>();
        made->SetKind(kind);
        made->SetTarget(target);
        made->SetPageIndex(page);
        return made;
    }

    /// Each colour takes the next entry of the drawing's colours from 2 on.
    BYTE ColorIndex(std::uint32_t color)
    {
        // The first figure takes index 2, the next 3, and so on up to 10 for the ninth. The text
        // alone uses up an index as well, although its fill is switched off afterwards.
        const BYTE index = m_NextColor++;
        // RGB() keeps red in the lowest byte, the reverse of 0x00RRGGBB, so the parts are taken
        // out one by one: 0xC03030 becomes RGB(0xC0, 0x30, 0x30).
        m_Document.GetDrawing().SetColor(
            index, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
        return index;
    }

    // The common part of Box() and Triangle(): makes a placed, filled figure with no outline yet.
    // The caller adds the geometry and then calls Refresh().
    CProbeGeometryFigure& Figure(CGroupFigure& parent, int page, std::uint32_t color,
                                 const Placement& placement)
    {
        auto owned = std::make_unique<CProbeGeometryFigure>(&parent, CDPoint());
        // The reference is taken before the move and stays good after it, since moving a
        // unique_ptr hands over the object without relocating it.
        CProbeGeometryFigure& figure = *owned;
        parent.AddChild(std::move(owned));
        // Has to come before the callers add their path, or it would wipe that path out.
        figure.ClearSections();
        Place(figure, placement);
        figure.SetParentTransform(parent.GetChildTransform());
        figure.SetTrackMode(-1);
        figure.SetFillPattern(1);
        figure.SetFillForegnd(ColorIndex(color));
        figure.SetLineStyle(0);
        // A shape without a colour can't be found by its fill, so it isn't recorded.
        if (color != 0)
            m_Shapes.push_back({page, color, &figure});
        return figure;
    }

    CProbeGeometryFigure& Box(CGroupFigure& parent, int page, std::uint32_t color,
                              const Placement& placement)
    {
        CProbeGeometryFigure& figure = Figure(parent, page, color, placement);
        // The outline is in the figure's own coordinates, from 0,0 to its full size; the placement
        // puts it on the page.
        figure.AddRectangle(0, 0, placement.width, placement.height);
        figure.Refresh();
        return figure;
    }

    void Triangle(CGroupFigure& parent, int page, std::uint32_t color, const Placement& placement)
    {
        CProbeGeometryFigure& figure = Figure(parent, page, color, placement);
        // The path ends on its starting point, which closes it. It touches all four sides of the
        // placement, so the bounds of its colour are the full 400 x 400 box.
        figure.AddPath({{0, placement.height},
                        {placement.width / 2, 0},
                        {placement.width, placement.height},
                        {0, placement.height}})
            .m_Filled.SetValue(1);
        figure.Refresh();
    }

    void Picture(CGroupFigure& parent, const Placement& placement)
    {
        auto owned = std::make_unique<CPictureFigure>();
        CPictureFigure& picture = *owned;
        parent.AddChild(std::move(owned));
        // 32 x 16 pixels have the same 2:1 shape as the 600 x 300 placement, so a pixel is 18.75
        // units square and each colour covers a half 300 units wide.
        std::vector<DWORD> pixels(32 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[static_cast<std::size_t>(y * 32 + x)] = x < 16 ? kPictureLeft : kPictureRight;
        picture.SetBitmap(CreateBitmap(32, 16, 1, 32, pixels.data()), 0, 0, 0);
        Place(picture, placement);
        picture.SetParentTransform(parent.GetChildTransform());
        picture.UpdateBounds();
        m_pPicture = &picture;
    }

    // Needs a figure that has a text block and already has its size. The text ends up with its
    // first character run and first paragraph run reaching to its end.
    static void SetText(CFigure& figure, const std::string& text)
    {
        CTextBlock& block = *figure.GetTextBlock(0);
        block.SetText(text);
        // The run's End is set below through element 0, so an empty list must get a run first.
        if (block.GetCharRuns().empty())
            block.GetCharRuns().push_back(std::make_unique<CharRun>());
        if (block.GetParaRuns().empty())
            block.GetParaRuns().push_back(std::make_unique<ParaRun>());
        // End counts bytes from the start of the text: 9 for "Two\nlines", with the line break as
        // one.
        block.GetCharRuns()[0]->End = static_cast<int>(text.size());
        block.GetParaRuns()[0]->End = static_cast<int>(text.size());
        // The formulas go first, so that the block's size rests on the plain values set next.
        block.TextWidth.ClearFormula();
        block.TextHeight.ClearFormula();
        block.TextWidth.SetValue(figure.Width.GetValue());
        block.TextHeight.SetValue(figure.Height.GetValue());
    }

    CSchematDoc& m_Document;
    BYTE m_NextColor = 2;
};

using painted_page::MmBox;

/// The box of the figure on the page (its turned corners' bounds), in 0.1 mm.
MmBox PageBox(CFigure& figure)
{
    // Starts inside out, so the first corner replaces all four sides whatever its position.
    MmBox box{1e9, 1e9, -1e9, -1e9, true};
    for (const CDPoint& corner : page_placement::PageCorners(figure)) {
        box.left = std::min(box.left, corner.x);
        box.top = std::min(box.top, corner.y);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::max(box.bottom, corner.y);
    }
    return box;
}

/// The text without its white space: the suite breaks turned and wrapped texts into pieces.
std::string Squeezed(const std::string& text)
{
    std::string squeezed;
    // Drops line breaks and the form feeds pdftotext puts between pages as well as spaces: "Text
    // on its own" becomes "Textonitsown". The cast matters because isspace() is undefined for
    // negative char values.
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            squeezed.push_back(c);
    return squeezed;
}

/// Every text of the page's figures, members' too.
void CollectTexts(CFigure& figure, std::string& texts)
{
    // The bar after each text keeps two neighbouring texts from running together into a match that
    // neither holds.
    if (CTextBlock* block = figure.GetTextBlock(0); block && !block->GetText().empty())
        texts += block->GetText() + "|";
    // The type check is what makes the cast to a group valid; nested groups are followed to any
    // depth.
    if (figure.GetType() == FigureType::Group)
        for (const auto& child : static_cast<CGroupFigure&>(figure).GetChildren())
            CollectTexts(*child, texts);
}

} // namespace

TEST(PptSuiteExportTest, TheSuiteShowsEveryPageTextAndShapeOfOurExport)
{
    const CScratchFolder folder;
    CSchematDoc document;
    // Declared after the document, whose reference it keeps, and so destroyed before it.
    ReferenceDrawing reference(document);
    const std::string deck = folder.File("reference.ppt");
    ASSERT_TRUE(ExportPowerPoint(deck.c_str(), &document));
    const std::vector<std::string> pdfs = office_suite::Convert({deck}, "pdf", folder.GetPath());
    // Stops here on any other count, since pdfs[0] is used from now on.
    ASSERT_EQ(pdfs.size(), 1u);

    EXPECT_EQ(ReadPdfInfo(pdfs[0], "Pages"), "3");
    // The final dash makes pdftotext write to standard output. The text of all pages comes as one
    // string, so this check shows that a text is present, not on which page.
    const std::string text = Squeezed(ppt_test::RunCommand("pdftotext '" + pdfs[0] + "' -"));
    for (const auto& page : reference.Texts())
        for (const std::string& expected : page)
            EXPECT_NE(text.find(Squeezed(expected)), std::string::npos) << expected << " in\n"
                                                                       << text;

    // Each shape's fill covers the same box on the suite's page and on ours, within 1 mm; the
    // picture's two halves together (the suite smooths the pixels where they meet). At 100
    // dots per inch a pixel is a quarter of a millimetre, about what our view shows.
    constexpr int kDotsPerInch = 100;
    const std::vector<CRasterPage> pages = RasterisePdf(pdfs[0], kDotsPerInch);
    // Fatal, because the loop below indexes the pages 0 to 2.
    ASSERT_EQ(pages.size(), 3u);
    // The joined box counts as found only if both halves were, so a lost half isn't hidden by the
    // other.
    const auto joined = [](const MmBox& a, const MmBox& b) {
        return MmBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom), a.found && b.found};
    };
    for (int page = 0; page < 3; ++page) {
        const painted_page::PaintedPage painted = painted_page::PaintPage(document, page);
        // A scale of 0.05 is one pixel for 20 units; at that or coarser our painting can't serve
        // as a measure, and the test stops.
        ASSERT_GT(painted.pixelsPerUnit, 0.05) << "page " << page + 1;
        const CRasterPage& suite = pages[static_cast<std::size_t>(page)];
        // In each pair the suite's box comes first and ours second; the messages below rely on
        // that order.
        std::vector<std::pair<std::string, std::pair<MmBox, MmBox>>> boxes;
        for (const ReferenceShape& shape : reference.m_Shapes) {
            if (shape.page != page)
                continue;
            char name[40];
            std::snprintf(name, sizeof name, "page %d, colour %06x", page + 1, shape.color);
            boxes.push_back({name,
                             {painted_page::PdfColorBox(suite, shape.color, kDotsPerInch),
                              painted.ColorBox(shape.color)}});
        }
        // Index 1 is the second page, the one that holds the picture.
        if (page == 1)
            boxes.push_back(
                {"the picture",
                 {joined(painted_page::PdfColorBox(suite, kPictureLeft, kDotsPerInch),
                         painted_page::PdfColorBox(suite, kPictureRight, kDotsPerInch)),
                  joined(painted.ColorBox(kPictureLeft), painted.ColorBox(kPictureRight))}});
        // The tolerance of 10 units is 1 mm, about four pixels of the suite's raster at 0.254 mm
        // each. The check isn't fatal, so one run reports all the shapes that are off.
        for (const auto& [name, pair] : boxes)
            EXPECT_TRUE(painted_page::BoxesNear(pair.first, pair.second, 10.0))
                << name << ": the suite's " << painted_page::Describe(pair.first) << ", ours "
                << painted_page::Describe(pair.second);
    }
}

TEST(PptSuiteExportTest, OurImporterReadsTheExportBackWithItsPagesTextsAndBoxes)
{
    const CScratchFolder folder;
    CSchematDoc document;
    ReferenceDrawing reference(document);
    const std::string deck = folder.File("reference.ppt");
    ASSERT_TRUE(ExportPowerPoint(deck.c_str(), &document));

    // The working directory belongs to the whole process, so it is kept here and put back after
    // the import for the tests that follow.
    const fs::path kept = fs::current_path();
    fs::create_directories(folder.File("Data"));
    // The objects library is written under Data in the scratch folder, which then becomes the
    // working directory, before the library is loaded.
    ASSERT_TRUE(WritePptObjectsLibrary(folder.File("Data/PptObjs.sgl")));
    fs::current_path(folder.GetPath());
    // Frees the library before loading, so that the load starts afresh from the file just written.
    FreePptObjectsLibrary();
    ASSERT_TRUE(LoadPowerPointObjectsLibrary());
    CSchematDoc imported;
    bool read = false;
    {
        // The inner block ends the importer's life before the document is finished and the library
        // freed.
        CPptImporter importer(&imported, deck);
        read = importer.Import() != FALSE;
    }
    // Runs on success alone; a failed import goes straight to the clean-up.
    if (read)
        imported.OnDocumentLoaded();
    FreePptObjectsLibrary();
    fs::current_path(kept);
    // Checked only now, after the library is freed and the directory restored, so that a failed
    // import still leaves both in order.
    ASSERT_TRUE(read);

    ASSERT_EQ(imported.GetDrawing().GetPageCount(), 3);
    const std::vector<std::vector<std::string>> texts = reference.Texts();
    for (int page = 0; page < 3; ++page) {
        // Gathered page by page, so a text that landed on the wrong page fails here. Nothing is
        // squeezed: the spaces must come back as they were.
        std::string found;
        for (const auto& child : imported.GetDrawing().GetPage(page)->GetRoot()->GetChildren())
            CollectTexts(*child, found);
        for (const std::string& expected : texts[static_cast<std::size_t>(page)])
            EXPECT_NE(found.find(expected), std::string::npos)
                << "page " << page + 1 << ": " << expected << " in " << found;
    }

    // The figures of each page in their order, each box within 2 units of the original's.
    for (int page = 0; page < 3; ++page) {
        const auto& originals = reference.Root(page).GetChildren();
        const auto& copies = imported.GetDrawing().GetPage(page)->GetRoot()->GetChildren();
        // Figures are paired by index, so the counts must agree first: 4, 3 and 2. The group
        // counts as one figure, and its members' boxes aren't compared on their own.
        ASSERT_EQ(copies.size(), originals.size()) << "page " << page + 1;
        for (std::size_t i = 0; i < originals.size(); ++i) {
            const MmBox copy = PageBox(*copies[i]);
            const MmBox original = PageBox(*originals[i]);
            // Two units are 0.2 mm, five times tighter than the raster comparison, because both
            // boxes come from figure geometry and not from pixels.
            EXPECT_TRUE(painted_page::BoxesNear(copy, original, 2.0))
                << "page " << page + 1 << ", figure " << i << ": "
                << painted_page::Describe(copy) << " against " << painted_page::Describe(original);
        }
    }
}
