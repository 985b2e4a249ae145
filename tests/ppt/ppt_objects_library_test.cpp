#include "ppt/import/ppt_importer.h"
#include "ppt/library/ppt_objects_table.h"

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/geometry_section.h"
#include "library/library.h"
#include "ppt_fixture.h"
#include "support/test_paths.h"
#include "storage/stream/temp_file.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <filesystem>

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
        {13, {{0, 150}, {750, 150}, {750, 0}, {1000, 300}, {750, 600}, {750, 450}, {0, 450},
              {0, 150}}},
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
