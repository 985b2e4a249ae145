#include "ppt/import/ppt_importer.h"
#include "ppt/library/ppt_objects_table.h"

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/spline_rows.h"
#include "library/library.h"
#include "platform/text/code_page.h"
#include "ppt_fixture.h"
#include "ppt_import_fixture.h"
#include "ppt_test_support.h"
#include "storage/api/sv_storage.h"
#include "storage/object/ref_object.h"
#include "support/test_paths.h"
#include "storage/stream/temp_file.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace ppt_fixture;

namespace {

namespace fs = std::filesystem;

/// The library written into Data/ of a scratch folder made current, and loaded.
class PptObjectsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Kept = fs::current_path();
        m_Folder = fs::temp_directory_path() / ("ppt_objects_" + std::to_string(::getpid()));
        fs::create_directories(m_Folder / "Data");
        ASSERT_TRUE(WritePptObjectsLibrary((m_Folder / "Data" / "PptObjs.sgl").string()));
        fs::current_path(m_Folder);
        FreePptObjectsLibrary();
        ASSERT_TRUE(LoadPowerPointObjectsLibrary());
    }
    void TearDown() override
    {
        FreePptObjectsLibrary();
        fs::current_path(m_Kept);
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }

    fs::path m_Kept;
    fs::path m_Folder;
};

ByteVec TypedShape(std::uint16_t type, std::int16_t right, std::int16_t bottom,
                   const ByteVec& extra = {})
{
    ByteVec anchor;
    for (const std::int16_t value : {std::int16_t{0}, std::int16_t{0}, right, bottom})
        Put16(anchor, static_cast<std::uint16_t>(value));
    return Container(0xF004, {Record(0xF00A, type, 2, U32s({1025, 0xA00})),
                              Atom(0xF010, anchor), extra});
}

std::vector<std::pair<double, double>> Outline(CFigure* figure)
{
    std::vector<std::pair<double, double>> points;
    CGeometrySection* section = figure->GetGeometrySection(0);
    for (int r = 0; r < section->GetRowCount(); ++r)
        points.emplace_back(section->GetRow(r)->X.GetValue(), section->GetRow(r)->Y.GetValue());
    return points;
}

/// The texts of the figures on the document's pages, groups entered.
std::vector<CTextBlock*> PageTextsOf(CSchematDoc& document)
{
    std::vector<CTextBlock*> texts;
    const std::function<void(CGroupFigure*)> walk = [&](CGroupFigure* group) {
        for (std::size_t i = 0; i < group->GetChildCount(); ++i) {
            CFigure* figure = group->GetChild(i);
            if (CTextBlock* text = figure->GetTextBlock(0); text && text->GetTextLength() > 0)
                texts.push_back(text);
            if (figure->GetType() == FigureType::Group)
                walk(static_cast<CGroupFigure*>(figure));
        }
    };
    CDrawing& drawing = document.GetDrawing();
    for (int p = 0; p < drawing.GetPageCount(); ++p)
        walk(drawing.GetPage(p)->GetRoot());
    return texts;
}

/// The lines of the texts, without the tabs of their indent levels.
std::set<std::string> LinesOf(const std::vector<CTextBlock*>& texts)
{
    std::set<std::string> lines;
    for (CTextBlock* text : texts) {
        std::string line;
        for (const char c : text->GetText() + "\n") {
            if (c == '\n' || c == '\v') {
                lines.insert(line);
                line.clear();
            } else if (c != '\t' || !line.empty()) {
                line.push_back(c);
            }
        }
    }
    return lines;
}

/// The CString records of the file's document stream (names of designs and the like), in code
/// page 1252.
std::set<std::string> CStringsOf(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    {
        // Read only, letting other readers in: the corpus is shared by tests running at once.
        constexpr StreamOpenMode kReadShared = kStreamRead | kStreamNoCreate | kStreamDenyWrite;
        CRefHolder<SvStorage> storage(new SvStorage(path, kReadShared, 0));
        std::unique_ptr<SvStorageStream> stream =
            storage->OpenStream("PowerPoint Document", kStreamRead | kStreamDenyWrite, 0);
        if (!stream) {
            ADD_FAILURE() << path << ": its document stream does not open";
            return {};
        }
        stream->Seek(0);
        std::uint8_t byte = 0;
        while (stream->Read(&byte, 1) == 1)
            bytes.push_back(byte);
    }
    std::set<std::string> strings;
    const std::function<void(std::size_t, std::size_t, int)> walk =
        [&](std::size_t at, std::size_t end, int depth) {
            while (at + 8 <= end && depth < 16) {
                const std::uint16_t word = ppt_test::U16At(bytes, at);
                const std::uint16_t type = ppt_test::U16At(bytes, at + 2);
                const std::size_t length = ppt_test::U32At(bytes, at + 4);
                const std::size_t bodyEnd = std::min(end, at + 8 + length);
                if (type == 4026) {
                    std::u16string text;
                    for (std::size_t i = at + 8; i + 1 < bodyEnd; i += 2)
                        text.push_back(static_cast<char16_t>(ppt_test::U16At(bytes, i)));
                    strings.insert(Utf16ToCodePage(text, 1252));
                }
                if ((word & 0xF) == 0xF)
                    walk(at + 8, bodyEnd, depth + 1);
                at = bodyEnd;
            }
        };
    walk(0, bytes.size(), 0);
    return strings;
}

} // namespace

TEST_F(PptObjectsLibraryTest, ItemsInTypeOrderWithNamesAndTextBlocks)
{
    for (int i = 0; i < kPptObjectsItemCount; ++i) {
        CFigure* item = GetPptObjectsLibraryFigure(i);
        ASSERT_NE(item, nullptr) << i;
        // A group item holds the text in its last member, a geometry figure.
        if (item->GetType() == FigureType::Group) {
            auto* group = static_cast<CGroupFigure*>(item);
            ASSERT_GT(group->GetChildCount(), 0u) << i;
            item = group->GetChild(group->GetChildCount() - 1);
            EXPECT_EQ(item->GetType(), FigureType::Geometry) << i;
        }
        EXPECT_NE(item->GetTextBlock(0), nullptr) << i;
        EXPECT_GT(item->GetGeometrySectionCount(), 0) << i;
    }
    EXPECT_EQ(GetPptObjectsLibraryFigure(kPptObjectsItemCount), nullptr);
    CShapeLibrary library;
    ASSERT_TRUE(library.Open((m_Folder / "Data" / "PptObjs.sgl").string()));
    ASSERT_EQ(library.GetItemCount(), 202);
    EXPECT_EQ(library.GetItemName(0), "Rectangle");
    EXPECT_EQ(library.GetItemName(74), "PictureFrame");
    EXPECT_EQ(library.GetItemName(201), "TextBox");
}

TEST_F(PptObjectsLibraryTest, TypedShapesBecomeLibraryClonesAtTheirBox)
{
    // 2260 x 1356 master units: a box of 1000 x 600.
    const struct {
        std::uint16_t type;
        std::vector<std::pair<double, double>> outline;
    } cases[] = {
        {1, {{0, 0}, {1000, 0}, {1000, 600}, {0, 600}, {0, 0}}},
        {4, {{500, 0}, {1000, 300}, {500, 600}, {0, 300}, {500, 0}}},
        {5, {{500, 0}, {1000, 600}, {0, 600}, {500, 0}}},
        {13,
         {{0, 150}, {750, 150}, {750, 0}, {1000, 300}, {750, 600}, {750, 450}, {0, 450}, {0, 150}}},
        // Cube (adjustment 5400), folded corner (18900), punched card, collate, sort,
        // offline storage.
        {16, {{0, 150}, {250, 0}, {1000, 0}, {1000, 450}, {750, 600}, {0, 600}, {0, 150}}},
        {65, {{0, 0}, {1000, 0}, {1000, 525}, {875, 600}, {0, 600}, {0, 0}}},
        {121, {{200, 0}, {1000, 0}, {1000, 600}, {0, 600}, {0, 120}, {200, 0}}},
        {125, {{0, 0}, {1000, 0}, {0, 600}, {1000, 600}, {0, 0}}},
        {126, {{500, 0}, {1000, 300}, {500, 600}, {0, 300}, {500, 0}}},
        {129, {{0, 0}, {1000, 0}, {500, 600}, {0, 0}}},
    };
    for (const auto& c : cases) {
        Presentation presentation;
        presentation.slides.push_back(
            Page{256, 0x80000000u, 0, std::nullopt, true, 2, TypedShape(c.type, 2261, 1357), {}});
        CSchematDoc document;
        ASSERT_TRUE(ImportPresentation(document, presentation));
        CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
        ASSERT_EQ(root->GetChildCount(), 1u) << c.type;
        CFigure* figure = root->GetChild(0);
        EXPECT_DOUBLE_EQ(figure->Width.GetValue(), 1000) << c.type;
        EXPECT_DOUBLE_EQ(figure->Height.GetValue(), 600) << c.type;
        EXPECT_EQ(Outline(figure), c.outline) << c.type;
        EXPECT_EQ(figure->GetTextBlock(0)->VerticalAlign.GetByte(), 0) << c.type;
    }

    // The four-pointed star: inner corners 1909 / 21600 of the box from the middle on the
    // diagonals (adjustment 8100).
    Presentation presentation;
    presentation.slides.push_back(
        Page{256, 0x80000000u, 0, std::nullopt, true, 2, TypedShape(187, 2261, 1357), {}});
    CSchematDoc document;
    ASSERT_TRUE(ImportPresentation(document, presentation));
    CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
    ASSERT_EQ(root->GetChildCount(), 1u);
    const double dx = 1000 * 1909.15 / 21600;
    const double dy = 600 * 1909.15 / 21600;
    const std::vector<std::pair<double, double>> star = {
        {1000, 300}, {500 + dx, 300 - dy}, {500, 0},   {500 - dx, 300 - dy},
        {0, 300},    {500 - dx, 300 + dy}, {500, 600}, {500 + dx, 300 + dy},
        {1000, 300}};
    const auto outline = Outline(root->GetChild(0));
    ASSERT_EQ(outline.size(), star.size());
    for (std::size_t i = 0; i < star.size(); ++i) {
        EXPECT_NEAR(outline[i].first, star[i].first, 0.01) << i;
        EXPECT_NEAR(outline[i].second, star[i].second, 0.01) << i;
    }
}

TEST_F(PptObjectsLibraryTest, StarsAndRoundRectanglesAtTheirBox)
{
    // Each shape at a box of 1000 x 600: its rows' kinds and points.
    struct RowSeenInLibrary {
        int kind;
        double x, y;
    };
    const auto rowsOf = [](std::uint16_t type) {
        Presentation presentation;
        presentation.slides.push_back(
            Page{256, 0x80000000u, 0, std::nullopt, true, 2, TypedShape(type, 2261, 1357), {}});
        CSchematDoc document;
        EXPECT_TRUE(ImportPresentation(document, presentation));
        std::vector<RowSeenInLibrary> rows;
        CGroupFigure* root = document.GetDrawing().GetPage(0)->GetRoot();
        if (root->GetChildCount() != 1 || root->GetChild(0)->GetGeometrySectionCount() == 0)
            return rows;
        CGeometrySection* section = root->GetChild(0)->GetGeometrySection(0);
        for (int r = 0; r < section->GetRowCount(); ++r) {
            CGeometryRow* row = section->GetRow(r);
            rows.push_back({row->GetKind(), row->X.GetValue(), row->Y.GetValue()});
        }
        return rows;
    };
    const auto expectRows = [](const std::vector<RowSeenInLibrary>& rows,
                               const std::vector<RowSeenInLibrary>& expected, std::size_t count,
                               int type) {
        ASSERT_EQ(rows.size(), count) << type;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(rows[i].kind, expected[i].kind) << type << " row " << i;
            EXPECT_NEAR(rows[i].x, expected[i].x, 0.01) << type << " row " << i;
            EXPECT_NEAR(rows[i].y, expected[i].y, 0.01) << type << " row " << i;
        }
        EXPECT_NEAR(rows.back().x, rows.front().x, 0.01) << type;
        EXPECT_NEAR(rows.back().y, rows.front().y, 0.01) << type;
    };
    constexpr int L = RowKind::LineTo;
    // Stars: outer points on the ellipse, inner ones (10800 - adjustment) / 21600 of the box
    // from the middle, half a point further round; closed at the first point.
    const struct {
        std::uint16_t type;
        std::size_t rows;
        std::vector<RowSeenInLibrary> first;
    } stars[] = {
        // Eight points, adjustment 2538: inner radius 0.3825 at 22.5 degrees.
        {58, 17, {{RowKind::Start, 1000, 300}, {L, 853.38, 212.17}, {L, 853.55, 87.87}}},
        // Sixteen points, adjustment 2700: inner radius 0.375 at 11.25 degrees.
        {59, 33, {{RowKind::Start, 1000, 300}, {L, 867.79, 256.10}, {L, 961.94, 185.19}}},
        {92, 49, {{RowKind::Start, 1000, 300}, {L, 871.79, 270.63}}},
        {60, 65, {{RowKind::Start, 1000, 300}, {L, 873.19, 277.95}}},
    };
    for (const auto& star : stars)
        expectRows(rowsOf(star.type), star.first, star.rows, star.type);
    // The round rectangle: straight sides and corners of a sixth of the width and height.
    constexpr int S = RowKind::SplineStart;
    constexpr int K = RowKind::SplineKnot;
    const double a = 1000.0 / 6;
    expectRows(rowsOf(2),
               {{RowKind::Start, a, 0}, {L, 1000 - a, 0}, {S, 1000 - a, 0}, {K, 1000, 100},
                {L, 1000, 500}, {S, 1000, 500}, {K, 1000 - a, 600}, {L, a, 600}, {S, a, 600},
                {K, 0, 500}, {L, 0, 100}, {S, 0, 100}, {K, a, 0}},
               13, 2);
}

TEST_F(PptObjectsLibraryTest, CorpusDecksImportWithTheirTypedShapes)
{
    const fs::path folder = fs::path(SCHEMOGRAPH_CORPUS) / "ppt";
    ASSERT_TRUE(fs::is_directory(folder));
    int decks = 0;
    int decksWithFigures = 0;
    std::size_t withText = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".ppt")
            continue;
        CSchematDoc document;
        document.InitNewContents();
        CPptImporter importer(&document, entry.path().string());
        if (!importer.Import())
            continue;
        ++decks;
        std::size_t figures = 0;
        CDrawing& drawing = document.GetDrawing();
        for (int p = 0; p < drawing.GetPageCount(); ++p) {
            CGroupFigure* root = drawing.GetPage(p)->GetRoot();
            figures += root->GetChildCount();
            for (std::size_t i = 0; i < root->GetChildCount(); ++i)
                if (CTextBlock* text = root->GetChild(i)->GetTextBlock(0))
                    withText += !text->GetText().empty();
        }
        decksWithFigures += figures > 0;
    }
    // Every deck that imports has shapes on its slides or masters; 52 texts when this was
    // written.
    EXPECT_GE(decks, 15);
    EXPECT_EQ(decksWithFigures, decks);
    EXPECT_GE(withText, 40u);
}

TEST_F(PptObjectsLibraryTest, CorpusSlideTextsArriveWithTheirStyles)
{
    const fs::path folder = fs::path(SCHEMOGRAPH_CORPUS) / "ppt";
    ASSERT_TRUE(fs::is_directory(folder));
    std::map<std::string, std::vector<CTextBlock*>> textsByFile;
    std::vector<std::unique_ptr<CSchematDoc>> documents;
    int checkedLines = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".ppt")
            continue;
        const std::string path = entry.path().string();
        auto document = std::make_unique<CSchematDoc>();
        document->InitNewContents();
        if (!CPptImporter(document.get(), path).Import())
            continue;
        const std::vector<CTextBlock*> texts = PageTextsOf(*document);
        const std::set<std::string> lines = LinesOf(texts);
        const std::set<std::string> names = CStringsOf(path);
        // catppt prints the texts of the slide lists of every edit in the file, and the names
        // of designs; a text of an earlier edit differs from the later one by its end.
        std::istringstream printed(ppt_test::RunCommand("catppt -d cp1252 \"" + path + "\""));
        std::string line;
        while (std::getline(printed, line)) {
            std::erase_if(line, [](char c) { return c == '\f' || c == '\r'; });
            if (line.empty() || line.starts_with("exit="))
                continue;
            const bool earlierEdit = lines.contains(line.substr(0, line.size() - 1));
            EXPECT_TRUE(lines.contains(line) || names.contains(line) || earlierEdit)
                << path << ": " << line;
            ++checkedLines;
        }
        EXPECT_NE(ppt_test::RunCommand("catppt -d cp1252 \"" + path + "\"").find("exit=0"),
                  std::string::npos)
            << path;
        textsByFile[entry.path().filename().string()] = texts;
        documents.push_back(std::move(document));
    }
    EXPECT_GE(checkedLines, 40);

    // The master's styles and the runs of the files' own texts.
    const struct {
        const char* file;
        const char* text;
        int size;
        int style;
        int align;
    } cases[] = {
        {"basic_test_ppt_file.ppt", "This is a test title", 44, 0, 1},
        {"basic_test_ppt_file.ppt",
         "This is page two\nIt has several blocks of text\nNone of them have formatting", 32, 0, 0},
        {"with_textbox.ppt", "Hello, World!!!", 32, 3, 2},
        {"with_textbox.ppt", "This is Times New Roman", 16, 7, 0},
    };
    for (const auto& c : cases) {
        const auto found = textsByFile.find(c.file);
        ASSERT_NE(found, textsByFile.end()) << c.file;
        const auto text =
            std::find_if(found->second.begin(), found->second.end(),
                         [&](CTextBlock* block) { return block->GetText() == c.text; });
        ASSERT_NE(text, found->second.end()) << c.text;
        EXPECT_EQ((*text)->GetCharRun(0)->Size.GetInt(), c.size) << c.text;
        EXPECT_EQ((*text)->GetCharRun(0)->Style.GetByte(), c.style) << c.text;
        EXPECT_EQ((*text)->GetParaRun(0)->HAlign.GetByte(), c.align) << c.text;
    }
    // The links of a text keep a colour of their own.
    const auto links = textsByFile.find("WithLinks.ppt");
    ASSERT_NE(links, textsByFile.end());
    std::set<int> colours;
    for (CTextBlock* text : links->second)
        for (const auto& run : text->GetCharRuns())
            colours.insert(run->Color.GetByte());
    EXPECT_GE(colours.size(), 2u);
}

namespace {

struct SeenRow {
    int kind;
    double x, y;
};

/// The rows of every section of the figure: kind and point.
std::vector<std::vector<SeenRow>> SectionsOf(CFigure* figure)
{
    std::vector<std::vector<SeenRow>> sections;
    for (int i = 0; i < figure->GetGeometrySectionCount(); ++i) {
        CGeometrySection* section = figure->GetGeometrySection(i);
        std::vector<SeenRow> rows;
        for (int r = 0; r < section->GetRowCount(); ++r) {
            CGeometryRow* row = section->GetRow(r);
            rows.push_back({row->GetKind(), row->X.GetValue(), row->Y.GetValue()});
        }
        sections.push_back(rows);
    }
    return sections;
}

void ExpectRows(const std::vector<SeenRow>& rows, const std::vector<SeenRow>& expected,
                const std::string& what)
{
    ASSERT_EQ(rows.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rows[i].kind, expected[i].kind) << what << " row " << i;
        EXPECT_NEAR(rows[i].x, expected[i].x, 0.01) << what << " row " << i;
        EXPECT_NEAR(rows[i].y, expected[i].y, 0.01) << what << " row " << i;
    }
}

/// A presentation of one slide holding the shapes' records, imported into a new drawing.
std::unique_ptr<CSchematDoc> ImportSlideShapes(const ByteVec& shapes)
{
    Presentation presentation;
    presentation.slides.push_back(Page{256, 0x80000000u, 0, std::nullopt, true, 2, shapes, {}});
    const std::string path = CreateTempName("pptlib");
    EXPECT_TRUE(WriteCompoundFile(path, presentation.Build()));
    auto document = std::make_unique<CSchematDoc>();
    document->InitNewContents();
    {
        CPptImporter importer(document.get(), path);
        EXPECT_TRUE(importer.Import());
    }
    fs::remove(path);
    return document;
}

/// A presentation of one slide holding a shape of the type at a box of 1000 x 600 (2261 x
/// 1357 master units), with the records given after its anchor, imported.
std::unique_ptr<CSchematDoc> ImportTypedShape(std::uint16_t type, const ByteVec& extra = {})
{
    return ImportSlideShapes(TypedShape(type, 2261, 1357, extra));
}

constexpr int kStart = RowKind::Start;
constexpr int kLine = RowKind::LineTo;
constexpr int kSpline = RowKind::SplineStart;
constexpr int kKnot = RowKind::SplineKnot;

} // namespace

TEST_F(PptObjectsLibraryTest, RoundShapesAndWedgeCalloutsAtTheirBox)
{
    // Each at a box of 1000 x 600; a curve is a spline start at the point it leaves and a knot
    // where it ends.
    const double t = 1000 * 3475.0 / 21600; // the terminator's ends
    const double p = 1000.0 / 6;             // the plaque's and the rounded callout's corners
    const struct {
        std::uint16_t type;
        std::vector<std::vector<SeenRow>> sections;
    } cases[] = {
        // Alternate process: corners of an eighth of the width and height.
        {176,
         {{{kStart, 125, 0}, {kLine, 875, 0}, {kSpline, 875, 0}, {kKnot, 1000, 75},
           {kLine, 1000, 525}, {kSpline, 1000, 525}, {kKnot, 875, 600}, {kLine, 125, 600},
           {kSpline, 125, 600}, {kKnot, 0, 525}, {kLine, 0, 75}, {kSpline, 0, 75},
           {kKnot, 125, 0}}}},
        // Terminator: half ellipses 3475 / 21600 of the width across at both ends.
        {116,
         {{{kStart, t, 0}, {kLine, 1000 - t, 0}, {kSpline, 1000 - t, 0}, {kKnot, 1000, 300},
           {kSpline, 1000, 300}, {kKnot, 1000 - t, 600}, {kLine, t, 600}, {kSpline, t, 600},
           {kKnot, 0, 300}, {kSpline, 0, 300}, {kKnot, t, 0}}}},
        // Plaque: corners cut inwards, a sixth of the width and height.
        {21,
         {{{kStart, 0, 100}, {kSpline, 0, 100}, {kKnot, p, 0}, {kLine, 1000 - p, 0},
           {kSpline, 1000 - p, 0}, {kKnot, 1000, 100}, {kLine, 1000, 500},
           {kSpline, 1000, 500}, {kKnot, 1000 - p, 600}, {kLine, p, 600}, {kSpline, p, 600},
           {kKnot, 0, 500}, {kLine, 0, 100}}}},
        // Can: the body, then the lid, an ellipse a quarter of the height high.
        {22,
         {{{kStart, 0, 75}, {kLine, 0, 525}, {kSpline, 0, 525}, {kKnot, 500, 600},
           {kSpline, 500, 600}, {kKnot, 1000, 525}, {kLine, 1000, 75}, {kSpline, 1000, 75},
           {kKnot, 500, 0}, {kSpline, 500, 0}, {kKnot, 0, 75}},
          {{kStart, 0, 75}, {kSpline, 0, 75}, {kKnot, 500, 150}, {kSpline, 500, 150},
           {kKnot, 1000, 75}, {kSpline, 1000, 75}, {kKnot, 500, 0}, {kSpline, 500, 0},
           {kKnot, 0, 75}}}},
        // Magnetic disk: the can's paths with a lid a third of the height high.
        {132,
         {{{kStart, 0, 100}, {kLine, 0, 500}, {kSpline, 0, 500}, {kKnot, 500, 600},
           {kSpline, 500, 600}, {kKnot, 1000, 500}, {kLine, 1000, 100}, {kSpline, 1000, 100},
           {kKnot, 500, 0}, {kSpline, 500, 0}, {kKnot, 0, 100}},
          {{kStart, 0, 100}, {kSpline, 0, 100}, {kKnot, 500, 200}, {kSpline, 500, 200},
           {kKnot, 1000, 100}, {kSpline, 1000, 100}, {kKnot, 500, 0}, {kSpline, 500, 0},
           {kKnot, 0, 100}}}},
        // Document: the bottom a wave from 17322 / 21600 at the right to 20172 at the left.
        {114,
         {{{kStart, 0, 0}, {kLine, 1000, 0}, {kLine, 1000, 481.167}, {kSpline, 1000, 481.167},
           {kKnot, 0, 560.333}, {kLine, 0, 0}}}},
        // Delay: the right half a half ellipse.
        {135,
         {{{kStart, 0, 0}, {kLine, 500, 0}, {kSpline, 500, 0}, {kKnot, 1000, 300},
           {kSpline, 1000, 300}, {kKnot, 500, 600}, {kLine, 0, 600}, {kLine, 0, 0}}}},
        // Scrolls: the sheet and its two rolls, an eighth of the width and height thick.
        {98,
         {{{kStart, 0, 75}, {kLine, 875, 75}, {kLine, 875, 37.5}, {kSpline, 875, 37.5},
           {kKnot, 937.5, 0}, {kSpline, 937.5, 0}, {kKnot, 1000, 37.5}, {kLine, 1000, 525},
           {kLine, 125, 525}, {kLine, 125, 562.5}, {kSpline, 125, 562.5}, {kKnot, 62.5, 600},
           {kSpline, 62.5, 600}, {kKnot, 0, 562.5}, {kLine, 0, 75}}}},
        {97,
         {{{kStart, 125, 0}, {kLine, 125, 525}, {kLine, 62.5, 525}, {kSpline, 62.5, 525},
           {kKnot, 0, 562.5}, {kSpline, 0, 562.5}, {kKnot, 62.5, 600}, {kLine, 875, 600},
           {kLine, 875, 75}, {kLine, 937.5, 75}, {kSpline, 937.5, 75}, {kKnot, 1000, 37.5},
           {kSpline, 1000, 37.5}, {kKnot, 937.5, 0}, {kLine, 125, 0}}}},
        // Rectangle callout: the wedge's base 5/12 and 2/12 of the width along the bottom,
        // its tip at 1350, 25920 of 21600.
        {61,
         {{{kStart, 0, 0}, {kLine, 1000, 0}, {kLine, 1000, 600}, {kLine, 1000 * 5.0 / 12, 600},
           {kLine, 62.5, 720}, {kLine, p, 600}, {kLine, 0, 600}, {kLine, 0, 0}}}},
        // Rounded rectangle callout: the same wedge; its base ends where the corner starts.
        {62,
         {{{kStart, p, 0}, {kLine, 1000 - p, 0}, {kSpline, 1000 - p, 0}, {kKnot, 1000, 100},
           {kLine, 1000, 500}, {kSpline, 1000, 500}, {kKnot, 1000 - p, 600},
           {kLine, 1000 * 5.0 / 12, 600}, {kLine, 62.5, 720}, {kLine, p, 600},
           {kSpline, p, 600}, {kKnot, 0, 500}, {kLine, 0, 100}, {kSpline, 0, 100},
           {kKnot, p, 0}}}},
    };
    for (const auto& c : cases) {
        const auto document = ImportTypedShape(c.type);
        CGroupFigure* root = document->GetDrawing().GetPage(0)->GetRoot();
        ASSERT_EQ(root->GetChildCount(), 1u) << c.type;
        CFigure* figure = root->GetChild(0);
        const auto sections = SectionsOf(figure);
        ASSERT_EQ(sections.size(), c.sections.size()) << c.type;
        for (std::size_t s = 0; s < sections.size(); ++s) {
            ExpectRows(sections[s], c.sections[s], std::to_string(c.type));
            // A lid lies on its can's body: filled, the body's alternate fill would cut it out.
            EXPECT_EQ(figure->GetGeometrySection(static_cast<int>(s))->m_Filled.GetByte(),
                      s == 0 ? 1 : 0)
                << c.type;
        }
    }

    // The handles of the curves: (start handle, incoming handle of the knot) of one curve
    // each. A quarter ellipse's handles lie 0.5523 of its radius along the tangents.
    constexpr double k = 0.5522847498;
    const struct {
        std::uint16_t type;
        int section;
        int row; // the spline start; its knot follows
        double ax, ay, bx, by;
    } handles[] = {
        // The terminator's right end, top quarter.
        {116, 0, 2, 1000 - t + k * t, 0, 1000, 300 - k * 300},
        // The plaque's top left corner bends into the box.
        {21, 0, 1, 0 + k * p, 100, p, k * 100},
        // The can's lid, front left quarter.
        {22, 1, 1, 0, 75 + k * 75, 500 - k * 500, 150},
        // The document's wave: handles at the middle, 17322 and 23922 of 21600 down.
        {114, 0, 3, 500, 481.167, 500, 664.5},
    };
    for (const auto& h : handles) {
        const auto document = ImportTypedShape(h.type);
        CFigure* figure = document->GetDrawing().GetPage(0)->GetRoot()->GetChild(0);
        CGeometrySection* section = figure->GetGeometrySection(h.section);
        ASSERT_EQ(section->GetRow(h.row)->GetKind(), kSpline) << h.type;
        ASSERT_EQ(section->GetRow(h.row + 1)->GetKind(), kKnot) << h.type;
        auto* start = static_cast<CSplineStartRow*>(section->GetRow(h.row));
        auto* knot = static_cast<CSplineKnotRow*>(section->GetRow(h.row + 1));
        EXPECT_NEAR(start->A.GetValue(), h.ax, 0.01) << h.type;
        EXPECT_NEAR(start->B.GetValue(), h.ay, 0.01) << h.type;
        EXPECT_NEAR(knot->A.GetValue(), h.bx, 0.01) << h.type;
        EXPECT_NEAR(knot->B.GetValue(), h.by, 0.01) << h.type;
    }

    // The ellipse callout: the wedge leaves the ellipse 11 degrees either side of the tip's
    // direction (122.005 degrees in the unstretched circle), runs round the ellipse and back
    // from the tip.
    const auto document = ImportTypedShape(63);
    const auto sections = SectionsOf(document->GetDrawing().GetPage(0)->GetRoot()->GetChild(0));
    ASSERT_EQ(sections.size(), 1u);
    const std::vector<SeenRow>& rows = sections[0];
    ASSERT_EQ(rows.size(), 11u);
    ExpectRows({rows[0], rows[8], rows[9], rows[10]},
               {{kStart, 158.966, 519.387}, {kKnot, 320.772, 580.064}, {kLine, 62.5, 720},
                {kLine, 158.966, 519.387}},
               "ellipse callout");
    for (std::size_t i = 1; i < 9; ++i) {
        const double u = (rows[i].x - 500) / 500;
        const double v = (rows[i].y - 300) / 300;
        EXPECT_NEAR(u * u + v * v, 1, 1e-9) << "row " << i << " off the ellipse";
    }
}

TEST_F(PptObjectsLibraryTest, BracketsAndBracesAreOpenPathsAtTheirBox)
{
    // At a box of 1000 x 600 the ends bend 1800 / 21600 of the height (50); a brace's point
    // lies half way down. Open paths: no fill.
    const double e = 50;
    const struct {
        std::uint16_t type;
        std::vector<SeenRow> rows;
    } cases[] = {
        {85,
         {{kStart, 1000, 0}, {kSpline, 1000, 0}, {kKnot, 0, e}, {kLine, 0, 600 - e},
          {kSpline, 0, 600 - e}, {kKnot, 1000, 600}}},
        {86,
         {{kStart, 0, 0}, {kSpline, 0, 0}, {kKnot, 1000, e}, {kLine, 1000, 600 - e},
          {kSpline, 1000, 600 - e}, {kKnot, 0, 600}}},
        {87,
         {{kStart, 1000, 0}, {kSpline, 1000, 0}, {kKnot, 500, e}, {kLine, 500, 300 - e},
          {kSpline, 500, 300 - e}, {kKnot, 0, 300}, {kSpline, 0, 300}, {kKnot, 500, 300 + e},
          {kLine, 500, 600 - e}, {kSpline, 500, 600 - e}, {kKnot, 1000, 600}}},
        {88,
         {{kStart, 0, 0}, {kSpline, 0, 0}, {kKnot, 500, e}, {kLine, 500, 300 - e},
          {kSpline, 500, 300 - e}, {kKnot, 1000, 300}, {kSpline, 1000, 300}, {kKnot, 500, 300 + e},
          {kLine, 500, 600 - e}, {kSpline, 500, 600 - e}, {kKnot, 0, 600}}},
    };
    for (const auto& c : cases) {
        const auto document = ImportTypedShape(c.type);
        CFigure* figure = document->GetDrawing().GetPage(0)->GetRoot()->GetChild(0);
        const auto sections = SectionsOf(figure);
        ASSERT_EQ(sections.size(), 1u) << c.type;
        ExpectRows(sections[0], c.rows, std::to_string(c.type));
        EXPECT_EQ(figure->GetGeometrySection(0)->m_Filled.GetByte(), 0) << c.type;
    }
    // The left bracket's top corner: a quarter ellipse the box wide, its handles along the
    // tangents (0.5523 of the radii).
    constexpr double k = 0.5522847498;
    const auto document = ImportTypedShape(85);
    CGeometrySection* section =
        document->GetDrawing().GetPage(0)->GetRoot()->GetChild(0)->GetGeometrySection(0);
    auto* start = static_cast<CSplineStartRow*>(section->GetRow(1));
    auto* knot = static_cast<CSplineKnotRow*>(section->GetRow(2));
    EXPECT_NEAR(start->A.GetValue(), 1000 - k * 1000, 0.01);
    EXPECT_NEAR(start->B.GetValue(), 0, 0.01);
    EXPECT_NEAR(knot->A.GetValue(), 0, 0.01);
    EXPECT_NEAR(knot->B.GetValue(), e - k * e, 0.01);
}

TEST_F(PptObjectsLibraryTest, LineCalloutsAreGroupsWhoseLastMemberHoldsTheText)
{
    // The callout's line from the box outwards (adjustments of 21600 at a box of 1000 x 600),
    // and whether the line has an accent bar beside the box and the box a border.
    const double x1 = -1000 * 1800.0 / 21600;
    const double x2 = -1000 * 3600.0 / 21600;
    const double y1 = 600 * 4050.0 / 21600;
    const struct {
        std::uint16_t type;
        std::vector<std::pair<double, double>> line;
        bool accent;
        bool border;
    } cases[] = {
        {41, {{x1, y1}, {-383.333, 675}}, false, false},
        {42, {{x1, y1}, {x2, y1}, {-466.667, 675}}, false, false},
        {43, {{x1, y1}, {x2, y1}, {x2, 600}, {x1, 677.778}}, false, false},
        {44, {{x1, y1}, {-383.333, 675}}, true, false},
        {48, {{x1, y1}, {x2, y1}, {-466.667, 675}}, false, true},
        {52, {{x1, y1}, {x2, y1}, {x2, 600}, {x1, 677.778}}, true, true},
        {178, {{x1, y1}, {x1, 680.556}}, false, false},
        {181, {{x1, y1}, {x1, 680.556}}, true, true},
    };
    const auto chars = [](const std::u16string& text) {
        ByteVec body;
        for (const char16_t c : text)
            Put16(body, c);
        return Atom(4000, body);
    };
    // A fill colour (red) and the text "Note".
    ByteVec fopt;
    Put16(fopt, 385);
    Put32(fopt, 0x0000FF);
    const ByteVec extra = Cat({Record(0xF00B, 1, 3, fopt),
                               ContainerOf(0xF00D, Cat({Atom(3999, U32s({1})), chars(u"Note")}))});
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.type);
        const auto document = ImportTypedShape(c.type, extra);
        CGroupFigure* root = document->GetDrawing().GetPage(0)->GetRoot();
        ASSERT_EQ(root->GetChildCount(), 1u) << what;
        ASSERT_EQ(root->GetChild(0)->GetType(), FigureType::Group) << what;
        auto* group = static_cast<CGroupFigure*>(root->GetChild(0));
        EXPECT_DOUBLE_EQ(group->Width.GetValue(), 1000) << what;
        EXPECT_DOUBLE_EQ(group->Height.GetValue(), 600) << what;
        ASSERT_EQ(group->GetChildCount(), 3u) << what;
        // Box, line and text holder all fill the group's box.
        for (std::size_t m = 0; m < 3; ++m) {
            CFigure* member = group->GetChild(m);
            EXPECT_NEAR(member->Width.GetValue(), 1000, 1e-6) << what << " member " << m;
            EXPECT_NEAR(member->Height.GetValue(), 600, 1e-6) << what << " member " << m;
            EXPECT_NEAR(member->OriginX.GetValue(), 500, 1e-6) << what << " member " << m;
            EXPECT_NEAR(member->OriginY.GetValue(), 300, 1e-6) << what << " member " << m;
        }
        CFigure* box = group->GetChild(0);
        CFigure* line = group->GetChild(1);
        CFigure* holder = group->GetChild(2);
        const auto boxRows = SectionsOf(box);
        ASSERT_EQ(boxRows.size(), 1u) << what;
        ExpectRows(boxRows[0],
                   {{kStart, 0, 0}, {kLine, 1000, 0}, {kLine, 1000, 600}, {kLine, 0, 600},
                    {kLine, 0, 0}},
                   what + " box");
        EXPECT_EQ(box->GetLineStyle() != 0, c.border) << what;

        const auto lineRows = SectionsOf(line);
        ASSERT_EQ(lineRows.size(), c.accent ? 2u : 1u) << what;
        std::vector<SeenRow> expected;
        for (const auto& [x, y] : c.line)
            expected.push_back({expected.empty() ? kStart : kLine, x, y});
        ExpectRows(lineRows[0], expected, what + " line");
        EXPECT_EQ(line->GetGeometrySection(0)->m_Filled.GetByte(), 0) << what;
        if (c.accent)
            ExpectRows(lineRows[1], {{kStart, x1, 0}, {kLine, x1, 600}}, what + " accent");

        // The text goes to the last member, which stays without line and without a filled
        // path; the fill colour goes to the others.
        ASSERT_NE(holder->GetTextBlock(0), nullptr) << what;
        EXPECT_EQ(holder->GetTextBlock(0)->GetText(), "Note") << what;
        EXPECT_EQ(holder->GetTextBlock(0)->VerticalAlign.GetByte(), 0) << what;
        EXPECT_EQ(holder->GetLineStyle(), 0) << what;
        ASSERT_EQ(holder->GetGeometrySectionCount(), 1) << what;
        EXPECT_EQ(holder->GetGeometrySection(0)->m_Filled.GetByte(), 0) << what;
        EXPECT_EQ(box->GetFillColorIndex(), line->GetFillColorIndex()) << what;
        EXPECT_NE(box->GetFillColorIndex(), holder->GetFillColorIndex()) << what;
        EXPECT_EQ(box->GetTextBlock(0)->GetText(), "") << what;
    }
}

namespace {

using Properties = std::vector<std::pair<std::uint16_t, std::uint32_t>>;

/// A shape of the type at a box of 1000 x 600 with a property table of the properties, put
/// before its anchor (as the office suites write it) or after.
std::unique_ptr<CSchematDoc> ImportShapeWithProperties(std::uint16_t type,
                                                       const Properties& properties,
                                                       bool propertiesFirst)
{
    ByteVec table;
    for (const auto& [id, value] : properties) {
        Put16(table, id);
        Put32(table, value);
    }
    const ByteVec fopt = Record(0xF00B, static_cast<std::uint16_t>(properties.size()), 3, table);
    if (!propertiesFirst)
        return ImportTypedShape(type, fopt);
    ByteVec anchor;
    for (const std::int16_t value : {std::int16_t{0}, std::int16_t{0}, std::int16_t{2261},
                                     std::int16_t{1357}})
        Put16(anchor, static_cast<std::uint16_t>(value));
    const ByteVec shape = Container(
        0xF004, {Record(0xF00A, type, 2, U32s({1025, 0xA00})), fopt, Atom(0xF010, anchor)});
    return ImportSlideShapes(shape);
}

/// The round rectangle's rows at a box of 1000 x 600 with corners of r of the width and
/// height.
std::vector<SeenRow> RoundRectangleRows(double r)
{
    const double x = 1000 * r;
    const double y = 600 * r;
    return {{kStart, x, 0},       {kLine, 1000 - x, 0},   {kSpline, 1000 - x, 0},
            {kKnot, 1000, y},     {kLine, 1000, 600 - y}, {kSpline, 1000, 600 - y},
            {kKnot, 1000 - x, 600}, {kLine, x, 600},      {kSpline, x, 600},
            {kKnot, 0, 600 - y},  {kLine, 0, y},          {kSpline, 0, y},
            {kKnot, x, 0}};
}

/// A closed path through the points.
std::vector<SeenRow> PolygonRows(const std::vector<std::pair<double, double>>& points)
{
    std::vector<SeenRow> rows;
    for (const auto& [x, y] : points)
        rows.push_back({rows.empty() ? kStart : kLine, x, y});
    rows.push_back({kLine, points.front().first, points.front().second});
    return rows;
}

} // namespace

TEST_F(PptObjectsLibraryTest, AdjustValuesShapeTheItemsThatHaveAdjustments)
{
    // adjustValue is property 327, adjust2Value 328 and so on; values of 21600 to the box.
    const struct {
        const char* what;
        std::uint16_t type;
        Properties adjust;
        std::vector<SeenRow> rows;
    } cases[] = {
        {"round rectangle at 0: square corners", 2, {{327, 0}}, RoundRectangleRows(0)},
        {"round rectangle without a value: the default", 2, {}, RoundRectangleRows(1.0 / 6)},
        {"round rectangle at 3600", 2, {{327, 3600}}, RoundRectangleRows(1.0 / 6)},
        {"round rectangle at 5400", 2, {{327, 5400}}, RoundRectangleRows(0.25)},
        {"round rectangle at 10800: half the box", 2, {{327, 10800}}, RoundRectangleRows(0.5)},
        {"round rectangle, a value it has no cell for", 2, {{329, 0}}, RoundRectangleRows(1.0 / 6)},
        {"octagon at 2160",
         10,
         {{327, 2160}},
         PolygonRows({{100, 0}, {900, 0}, {1000, 60}, {1000, 540}, {900, 600}, {100, 600},
                      {0, 540}, {0, 60}})},
        {"arrow: head and shaft",
         13,
         {{327, 10800}, {328, 2700}},
         PolygonRows({{0, 75}, {500, 75}, {500, 0}, {1000, 300}, {500, 600}, {500, 525},
                      {0, 525}})},
        {"arrow: the shaft only",
         13,
         {{328, 2700}},
         PolygonRows({{0, 75}, {750, 75}, {750, 0}, {1000, 300}, {750, 600}, {750, 525},
                      {0, 525}})},
        {"isosceles triangle: apex at the left", 5, {{327, 0}},
         PolygonRows({{0, 0}, {1000, 600}, {0, 600}})},
        {"four-pointed star at 10800: inner corners in the middle",
         187,
         {{327, 10800}},
         PolygonRows({{1000, 300}, {500, 300}, {500, 0}, {500, 300}, {0, 300}, {500, 300},
                      {500, 600}, {500, 300}})},
        {"rectangle: no adjustment, the value left alone", 1, {{327, 5000}},
         PolygonRows({{0, 0}, {1000, 0}, {1000, 600}, {0, 600}})},
    };
    for (const auto& c : cases) {
        for (const bool propertiesFirst : {false, true}) {
            const std::string what =
                std::string(c.what) + (propertiesFirst ? ", before the anchor" : ", after it");
            const auto document = ImportShapeWithProperties(c.type, c.adjust, propertiesFirst);
            CGroupFigure* root = document->GetDrawing().GetPage(0)->GetRoot();
            ASSERT_EQ(root->GetChildCount(), 1u) << what;
            CFigure* figure = root->GetChild(0);
            EXPECT_DOUBLE_EQ(figure->Width.GetValue(), 1000) << what;
            const auto sections = SectionsOf(figure);
            ASSERT_FALSE(sections.empty()) << what;
            ExpectRows(sections[0], c.rows, what);
        }
    }

    // Adjust values leave the item's paths filled or open as they were: a bracket stays open,
    // a can's lid and an action button's sign are drawn over the filled body, not cut out.
    const struct {
        std::uint16_t type;
        std::vector<BYTE> filled;
    } paths[] = {
        {85, {0}},
        {22, {1, 0}},
        {190, {1, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& p : paths) {
        const auto document = ImportShapeWithProperties(p.type, {{327, 3000}}, true);
        CFigure* figure = document->GetDrawing().GetPage(0)->GetRoot()->GetChild(0);
        ASSERT_EQ(figure->GetGeometrySectionCount(), static_cast<int>(p.filled.size())) << p.type;
        for (int s = 0; s < figure->GetGeometrySectionCount(); ++s)
            EXPECT_EQ(figure->GetGeometrySection(s)->m_Filled.GetByte(),
                      p.filled[static_cast<std::size_t>(s)])
                << p.type << " path " << s;
    }

    // A copy at the item's adjustments is a shape without them: scaled rows and no adjustment
    // cells; a moved one keeps the cells and rows that read them.
    const struct {
        Properties adjust;
        int cells;
    } copies[] = {{{}, 0}, {{{327, 3600}}, 0}, {{{327, 0}}, 1}, {{{328, 0}}, 0}};
    for (const auto& k : copies) {
        const auto document = ImportShapeWithProperties(2, k.adjust, false);
        CFigure* figure = document->GetDrawing().GetPage(0)->GetRoot()->GetChild(0);
        EXPECT_EQ(figure->GetVariableCount(), k.cells) << k.adjust.size();
        CGeometryRow* row = figure->GetGeometrySection(0)->GetRow(0);
        EXPECT_EQ(row->X.IsFormula() != 0, k.cells > 0) << k.adjust.size();
        EXPECT_EQ(row->X.IsScaled() != 0, k.cells == 0) << k.adjust.size();
    }

    // The clone keeps its adjustment cells with the file's value; a value far out of range is
    // held to a few boxes, and the outline stays finite.
    for (const std::uint32_t value : {0x7FFFFFFFu, 0x80000000u, 5400u}) {
        const auto document = ImportShapeWithProperties(2, {{327, value}}, true);
        CFigure* figure = document->GetDrawing().GetPage(0)->GetRoot()->GetChild(0);
        ASSERT_EQ(figure->GetVariableCount(), 1) << value;
        const double kept = figure->GetUserCells()[0]->X.GetValue();
        EXPECT_EQ(kept, value == 5400u ? 5400 : value == 0x80000000u ? -4 * 21600 : 5 * 21600)
            << value;
        for (const auto& section : SectionsOf(figure))
            for (const SeenRow& row : section) {
                EXPECT_TRUE(std::isfinite(row.x) && std::isfinite(row.y)) << value;
                EXPECT_LT(std::fabs(row.x), 12000) << value;
            }
    }
}
