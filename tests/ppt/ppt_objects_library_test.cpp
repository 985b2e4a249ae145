#include "ppt/import/ppt_importer.h"
#include "ppt/library/ppt_objects_table.h"

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "library/library.h"
#include "platform/text/code_page.h"
#include "ppt_fixture.h"
#include "ppt_test_support.h"
#include "storage/api/sv_storage.h"
#include "storage/object/ref_object.h"
#include "support/test_paths.h"
#include "storage/stream/temp_file.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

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
        CRefHolder<SvStorage> storage(new SvStorage(path, 0x803, 0));
        std::unique_ptr<SvStorageStream> stream =
            storage->OpenStream("PowerPoint Document", 0x803, 0);
        if (!stream)
            return {};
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
        const std::string path = CreateTempName("pptlib");
        ASSERT_TRUE(WriteCompoundFile(path, presentation.Build()));
        CSchematDoc document;
        document.InitNewContents();
        {
            CPptImporter importer(&document, path);
            ASSERT_TRUE(importer.Import());
        }
        fs::remove(path);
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
    const std::string path = CreateTempName("pptlib");
    ASSERT_TRUE(WriteCompoundFile(path, presentation.Build()));
    CSchematDoc document;
    document.InitNewContents();
    {
        CPptImporter importer(&document, path);
        ASSERT_TRUE(importer.Import());
    }
    fs::remove(path);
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
        const std::string path = CreateTempName("pptlib");
        EXPECT_TRUE(WriteCompoundFile(path, presentation.Build()));
        CSchematDoc document;
        document.InitNewContents();
        {
            CPptImporter importer(&document, path);
            EXPECT_TRUE(importer.Import());
        }
        fs::remove(path);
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
