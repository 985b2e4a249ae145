// Presentations saved by another program: the office suite converts the flat presentations
// written for these tests (tests/data/ppt/suite) to PowerPoint 97 files when the tests run, and
// the importer reads them. Each shape lands with its box within 1 mm of the source's, its texts
// and its colours. The tables below hold the sources' values (centimetres as 0.1 mm).

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "figures/picture_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "library/library.h"
#include "office_suite.h"
#include "page_placement.h"
#include "painted_page.h"
#include "platform/gdi/gdi_object.h"
#include "ppt/import/ppt_importer.h"
#include "ppt/library/ppt_objects_table.h"
#include "support/scratch_folder.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The drawing's units to the millimetre.
constexpr double kUnitsPerMm = 10.0;
/// How far an imported corner or size may lie from the source's: 1 mm.
constexpr double kSuiteTolerance = 1.0 * kUnitsPerMm;

/// A box of the source in 0.1 mm, turned anticlockwise (as the screen shows it) by the angle
/// about its centre.
struct SourceBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double degrees = 0;

    std::vector<CDPoint> Corners() const
    {
        const double a = degrees * 3.14159265358979323846 / 180.0;
        const double cx = x + width / 2;
        const double cy = y + height / 2;
        std::vector<CDPoint> corners;
        for (const auto& [dx, dy] : {std::pair{-width / 2, -height / 2},
                                     std::pair{width / 2, -height / 2},
                                     std::pair{width / 2, height / 2},
                                     std::pair{-width / 2, height / 2}})
            // Anticlockwise on a page whose y grows downwards.
            corners.emplace_back(cx + dx * std::cos(a) + dy * std::sin(a),
                                 cy - dx * std::sin(a) + dy * std::cos(a));
        return corners;
    }
};

using page_placement::PageCorners;

std::string Describe(const std::vector<CDPoint>& points)
{
    std::ostringstream out;
    for (const CDPoint& p : points)
        out << " (" << p.x << ", " << p.y << ")";
    return out.str();
}

/// Every source corner has an imported corner within the tolerance, and the sizes agree.
void ExpectBox(CFigure& figure, const SourceBox& source, const std::string& name)
{
    const std::vector<CDPoint> imported = PageCorners(figure);
    const std::vector<CDPoint> expected = source.Corners();
    for (const CDPoint& corner : expected) {
        bool found = false;
        for (const CDPoint& at : imported)
            found = found || std::hypot(at.x - corner.x, at.y - corner.y) <= kSuiteTolerance;
        EXPECT_TRUE(found) << name << ": corner (" << corner.x << ", " << corner.y
                           << ") not within 1 mm of the imported" << Describe(imported);
    }
    EXPECT_NEAR(figure.Width.GetValue(), source.width, kSuiteTolerance) << name;
    EXPECT_NEAR(figure.Height.GetValue(), source.height, kSuiteTolerance) << name;
}

/// The text of the figure, or of the group member that holds it.
std::string TextOf(CFigure& figure)
{
    if (CTextBlock* block = figure.GetTextBlock(0); block && !block->GetText().empty())
        return block->GetText();
    if (figure.GetType() == FigureType::Group)
        for (const auto& child : static_cast<CGroupFigure&>(figure).GetChildren())
            if (const std::string text = TextOf(*child); !text.empty())
                return text;
    return {};
}

CTextBlock* TextBlockOf(CFigure& figure)
{
    if (CTextBlock* block = figure.GetTextBlock(0); block && !block->GetText().empty())
        return block;
    if (figure.GetType() == FigureType::Group)
        for (const auto& child : static_cast<CGroupFigure&>(figure).GetChildren())
            if (CTextBlock* block = TextBlockOf(*child))
                return block;
    return nullptr;
}

/// The member of a library group that paints the shape (its fill): the figure itself otherwise.
CFigure& Painted(CFigure& figure)
{
    if (figure.GetType() != FigureType::Group)
        return figure;
    const auto children = static_cast<CGroupFigure&>(figure).GetChildren();
    return children.empty() ? figure : *children.front();
}

std::string ColorText(COLORREF color)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(color), GetGValue(color),
                  GetBValue(color));
    return text;
}

/// What a failing test shows of the page: each figure's type, box, angle, colours and text.
std::string DescribePage(CSchematDoc& document, int page)
{
    std::ostringstream out;
    const CDrawing& drawing = document.GetDrawing();
    for (const auto& child : document.GetDrawing().GetPage(page)->GetRoot()->GetChildren()) {
        CFigure& figure = *child;
        out << "type " << static_cast<int>(figure.GetType()) << " w " << figure.Width.GetValue()
            << " h " << figure.Height.GetValue() << " angle " << figure.Angle.GetValue()
            << " flip " << figure.FlipX.GetValue() << figure.FlipY.GetValue() << " fill "
            << ColorText(drawing.GetColor(Painted(figure).GetFillColorIndex())) << "/"
            << Painted(figure).GetFillPattern() << " line "
            << ColorText(drawing.GetColor(Painted(figure).GetLineColor())) << "/"
            << Painted(figure).GetLineStyle() << " corners" << Describe(PageCorners(figure))
            << " text \"" << TextOf(figure) << "\"\n";
    }
    return out.str();
}

/// The suite's presentations of the flat sources, converted once for the tests, and the
/// PowerPoint objects' library the importer builds its shapes from, beside the "program" (the
/// scratch folder is made the working folder).
class PptSuiteImportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Folder = std::make_unique<CScratchFolder>();
        s_Presentations = office_suite::Convert(
            {office_suite::Source("shapes.fodp"), office_suite::Source("texts.fodp")}, "ppt",
            s_Folder->GetPath());
        s_Kept = fs::current_path();
        fs::create_directories(s_Folder->File("Data"));
        s_LibraryWritten = WritePptObjectsLibrary(s_Folder->File("Data/PptObjs.sgl"));
        fs::current_path(s_Folder->GetPath());
        FreePptObjectsLibrary();
        s_LibraryWritten = s_LibraryWritten && LoadPowerPointObjectsLibrary();
    }

    static void TearDownTestSuite()
    {
        FreePptObjectsLibrary();
        fs::current_path(s_Kept);
        s_Folder.reset();
    }

    void SetUp() override
    {
        ASSERT_EQ(s_Presentations.size(), 2u) << "the suite wrote no presentations";
        ASSERT_TRUE(s_LibraryWritten);
    }

    /// The converted presentation of the source (0 shapes, 1 texts) imported as the program
    /// imports it.
    void Import(std::size_t index)
    {
        m_Document.InitNewContents();
        {
            CPptImporter importer(&m_Document, s_Presentations.at(index));
            ASSERT_TRUE(importer.Import()) << s_Presentations[index];
        }
        // As File > Import > Power Point ends.
        m_Document.OnDocumentLoaded();
    }

    /// The page's figures, in the order of the slide's shapes.
    std::vector<CFigure*> Figures(int page)
    {
        std::vector<CFigure*> figures;
        for (const auto& child : m_Document.GetDrawing().GetPage(page)->GetRoot()->GetChildren())
            figures.push_back(child.get());
        return figures;
    }

    COLORREF FillOf(CFigure& figure)
    {
        return m_Document.GetDrawing().GetColor(Painted(figure).GetFillColorIndex());
    }

    COLORREF LineOf(CFigure& figure)
    {
        return m_Document.GetDrawing().GetColor(Painted(figure).GetLineColor());
    }

    CSchematDoc m_Document;

    static inline std::unique_ptr<CScratchFolder> s_Folder;
    static inline std::vector<std::string> s_Presentations;
    static inline fs::path s_Kept;
    static inline bool s_LibraryWritten = false;
};

/// A shape of the tables: its box, fill, line (none: kNoLine) and text.
struct SuiteShape {
    const char* name;
    SourceBox box;
    COLORREF fill;
    COLORREF line;
    const char* text;
};

constexpr COLORREF kNoLine = 0xFFFFFFFF;

} // namespace

TEST_F(PptSuiteImportTest, ShapesLandInTheirBoxesWithTheirColoursAndTexts)
{
    Import(0);
    ASSERT_EQ(m_Document.GetDrawing().GetPageCount(), 2);
    // Each slide's background comes first (behind its shapes), white and covering the page.
    const SuiteShape background = {"background", {0, 0, 2540, 1905}, RGB(255, 255, 255), kNoLine, ""};
    const std::vector<SuiteShape> pages[2] = {
        {background,
         {"rectangle", {200, 200, 600, 400}, RGB(255, 0, 0), RGB(0, 0, 0), "Red box"},
         {"ellipse", {1000, 200, 600, 400}, RGB(255, 204, 0), RGB(0, 0, 255), "Yellow ellipse"},
         {"circle", {200, 900, 400, 400}, RGB(0, 128, 0), kNoLine, ""},
         {"block arrow", {800, 900, 700, 300}, RGB(0x33, 0x66, 0xCC), kNoLine, "Arrow"}},
        {background,
         {"triangle", {200, 200, 600, 500}, RGB(0, 0xAA, 0xAA), kNoLine, ""},
         {"arch", {1000, 200, 600, 500}, RGB(0xAA, 0, 0xAA), kNoLine, ""},
         {"group", {200, 1000, 800, 400}, 0, kNoLine, "In group"},
         {"turned 30 degrees", {1250, 1100, 500, 200, 30}, RGB(0x80, 0x40, 0), kNoLine, "Turned"},
         {"turned a quarter", {1900, 425, 400, 150, 90}, RGB(0x40, 0x80, 0), kNoLine, ""},
         {"flipped triangle", {1800, 1100, 400, 500}, RGB(0, 0, 0x80), kNoLine, ""}}};
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1) + ":\n" + DescribePage(m_Document, page));
        const std::vector<CFigure*> figures = Figures(page);
        ASSERT_GE(figures.size(), pages[page].size());
        for (std::size_t i = 0; i < pages[page].size(); ++i) {
            const SuiteShape& shape = pages[page][i];
            CFigure& figure = *figures[i];
            ExpectBox(figure, shape.box, shape.name);
            if (std::string(shape.name) != "group") {
                EXPECT_EQ(ColorText(FillOf(figure)), ColorText(shape.fill)) << shape.name;
            }
            if (shape.line == kNoLine) {
                EXPECT_EQ(Painted(figure).GetLineStyle(), 0) << shape.name;
            } else {
                EXPECT_EQ(ColorText(LineOf(figure)), ColorText(shape.line)) << shape.name;
            }
            EXPECT_EQ(TextOf(figure), shape.text) << shape.name;
        }
    }
}

TEST_F(PptSuiteImportTest, TheLineKeepsItsEndsColourAndArrowhead)
{
    Import(0);
    SCOPED_TRACE(DescribePage(m_Document, 0));
    const std::vector<CFigure*> figures = Figures(0);
    ASSERT_EQ(figures.size(), 6u);
    CFigure& line = *figures[5];
    // From (17 cm, 9 cm) to (23 cm, 14 cm).
    ExpectBox(line, {1700, 900, 600, 500}, "line");
    EXPECT_EQ(ColorText(LineOf(line)), "#800000");
    EXPECT_NE(line.GetLineStyle(), 0);
    EXPECT_EQ(line.GetFillPattern(), 0);
    // The arrowhead at the second end only.
    EXPECT_NE(line.GetLineFormat().EndArrow, 0);
    EXPECT_EQ(line.GetLineFormat().BeginArrow, 0);
}

TEST_F(PptSuiteImportTest, RectanglesKeepTheirSquareCorners)
{
    // The suite writes a rectangle as a round rectangle whose corners are next to nothing (its
    // adjust value: 23 and 47 of 21600 here): every point of the imported outline lies within
    // 0.2 mm of a corner of the box (the round rectangle's default corners lie a sixth in).
    Import(0);
    SCOPED_TRACE(DescribePage(m_Document, 1));
    const std::vector<CFigure*> first = Figures(0);
    const std::vector<CFigure*> second = Figures(1);
    ASSERT_GE(first.size(), 2u);
    ASSERT_GE(second.size(), 6u);
    ASSERT_EQ(second[3]->GetType(), FigureType::Group);
    ASSERT_GT(static_cast<CGroupFigure*>(second[3])->GetChildCount(), 0u);
    const struct {
        const char* name;
        CFigure* figure;
    } rectangles[] = {
        {"rectangle", first[1]},
        {"rectangle in the group", static_cast<CGroupFigure*>(second[3])->GetChild(0)},
        {"turned 30 degrees", second[4]},
        {"turned a quarter", second[5]},
    };
    for (const auto& r : rectangles) {
        CFigure& figure = Painted(*r.figure);
        const double w = figure.Width.GetValue();
        const double h = figure.Height.GetValue();
        ASSERT_GT(figure.GetGeometrySectionCount(), 0) << r.name;
        for (int s = 0; s < figure.GetGeometrySectionCount(); ++s) {
            CGeometrySection* section = figure.GetGeometrySection(s);
            for (int i = 0; i < section->GetRowCount(); ++i) {
                const CGeometryRow* row = section->GetRow(i);
                const double x = row->X.GetValue();
                const double y = row->Y.GetValue();
                double nearest = std::numeric_limits<double>::max();
                for (const auto& [cx, cy] : {std::pair{0.0, 0.0}, std::pair{w, 0.0},
                                             std::pair{w, h}, std::pair{0.0, h}})
                    nearest = std::min(nearest, std::hypot(x - cx, y - cy));
                EXPECT_LT(nearest, 2.0) << r.name << ": row " << i << " at (" << x << ", " << y
                                        << ") of a " << w << " x " << h << " box";
            }
        }
    }
}

TEST_F(PptSuiteImportTest, FreeFormsGroupMembersAndFlippedShapesArePaintedInTheirBoxes)
{
    Import(0);
    SCOPED_TRACE(DescribePage(m_Document, 1));
    // What a drawing view paints of the second page: each shape's colour covers the box the
    // source gives it, within 1 mm. The suite writes the free forms' vertices in a geometry
    // space of its own (0.01 mm); the arch's two curves meet at its box's top.
    const painted_page::PaintedPage painted = painted_page::PaintPage(m_Document, 1);
    ASSERT_GT(painted.pixelsPerUnit, 0.05);
    const auto turned = [](const SourceBox& box) {
        painted_page::MmBox bounds{1e9, 1e9, -1e9, -1e9, true};
        for (const CDPoint& corner : box.Corners()) {
            bounds.left = std::min(bounds.left, corner.x);
            bounds.top = std::min(bounds.top, corner.y);
            bounds.right = std::max(bounds.right, corner.x);
            bounds.bottom = std::max(bounds.bottom, corner.y);
        }
        return bounds;
    };
    const struct {
        const char* name;
        std::uint32_t color;
        SourceBox box;
    } shapes[] = {{"triangle", 0x00AAAA, {200, 200, 600, 500}},
                  {"arch", 0xAA00AA, {1000, 200, 600, 500}},
                  {"group member", 0xFF8000, {200, 1000, 400, 300}},
                  {"group member", 0x0080FF, {700, 1100, 300, 300}},
                  {"turned a quarter", 0x408000, {1900, 425, 400, 150, 90}},
                  {"flipped triangle", 0x000080, {1800, 1100, 400, 500}}};
    for (const auto& shape : shapes) {
        const painted_page::MmBox seen = painted.ColorBox(shape.color);
        const painted_page::MmBox expected = turned(shape.box);
        EXPECT_TRUE(painted_page::BoxesNear(seen, expected, kSuiteTolerance))
            << shape.name << ": painted " << painted_page::Describe(seen) << ", source "
            << painted_page::Describe(expected);
    }
}

TEST_F(PptSuiteImportTest, TextsKeepTheirParagraphsRunsAndAlignmentAndThePictureItsFrame)
{
    Import(1);
    ASSERT_EQ(m_Document.GetDrawing().GetPageCount(), 1);
    SCOPED_TRACE(DescribePage(m_Document, 0));
    const std::vector<CFigure*> figures = Figures(0);
    ASSERT_EQ(figures.size(), 4u);

    CFigure& box = *figures[1];
    ExpectBox(box, {200, 200, 1400, 400}, "text box");
    EXPECT_EQ(TextOf(box), "First paragraph\nSecond paragraph");
    CTextBlock* text = TextBlockOf(box);
    ASSERT_NE(text, nullptr);
    const struct {
        int end;
        int size;
        BYTE style;
        COLORREF color;
    } runs[] = {{16, 28, CharRun::kBold, RGB(0xC0, 0, 0)},
                {32, 20, CharRun::kItalic, RGB(0, 0, 0xC0)}};
    ASSERT_GE(text->GetCharRunCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const CharRun& run = *text->GetCharRuns()[i];
        // The paragraph break may close either run.
        EXPECT_NEAR(run.End, runs[i].end, i == 0 ? 1 : 0) << i;
        EXPECT_EQ(run.Size.GetInt(), runs[i].size) << i;
        EXPECT_EQ(run.Style.GetByte() & (CharRun::kBold | CharRun::kItalic), runs[i].style) << i;
        EXPECT_EQ(ColorText(m_Document.GetDrawing().GetColor(run.Color.GetByte())),
                  ColorText(runs[i].color))
            << i;
    }

    CFigure& centred = *figures[2];
    ExpectBox(centred, {200, 800, 800, 400}, "rectangle");
    EXPECT_EQ(TextOf(centred), "Centred text");
    EXPECT_EQ(ColorText(FillOf(centred)), "#ffff99");
    EXPECT_EQ(ColorText(LineOf(centred)), "#000000");
    CTextBlock* centredText = TextBlockOf(centred);
    ASSERT_NE(centredText, nullptr);
    ASSERT_GE(centredText->GetParaRunCount(), 1u);
    EXPECT_TRUE(centredText->GetParaRuns()[0]->IsCentered());

    CFigure& picture = *figures[3];
    ASSERT_EQ(picture.GetType(), FigureType::Picture);
    ExpectBox(picture, {1400, 800, 800, 400}, "picture");
    const HBITMAP bitmap = static_cast<CPictureFigure&>(picture).GetBitmap();
    ASSERT_NE(bitmap, HBITMAP{});
    BITMAP info{};
    ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(std::abs(info.bmHeight), 8);
}
