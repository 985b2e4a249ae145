// The bytes a save writes, kept in tests/data/document/saved: a drawing of every figure kind
// (groups, every row kind, texts of several runs, pictures, a metafile, an OLE object, a guide,
// 1-D figures and connectors, every hyperlink kind), cells of every class with and without
// formulas, a drawing scale. The writer's faster paths must write what the plain cell-by-cell
// writer wrote when the files were kept.

#include "document/rich_document.h"
#include "storage/api/compound_storage_provider.h"
#include "support/golden_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct SavedCase {
    const char* name;
    std::function<void(CSchematDoc&)> build;
};

class SavedBytesTest : public ::testing::TestWithParam<SavedCase> {
protected:
    SavedBytesTest() { RegisterCompoundStorageProvider(); }

    CScratchFolder m_Folder;
};

TEST_P(SavedBytesTest, ASaveWritesTheKeptBytes)
{
    CSchematDoc document;
    GetParam().build(document);
    const std::string path = m_Folder.File("saved.sgd");
    ASSERT_TRUE(document.WriteDocumentFile(path.c_str()));
    const std::string saved = m_Folder.ReadFile("saved.sgd");
    ExpectSameBytesAsKept(std::vector<unsigned char>(saved.begin(), saved.end()),
                          std::string(GetParam().name) + ".sgd", "document/saved");

    // Read back, the drawing saves to the same bytes again.
    CSchematDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path.c_str()));
    ASSERT_TRUE(reopened.WriteDocumentFile(m_Folder.File("again.sgd").c_str()));
    EXPECT_TRUE(m_Folder.ReadFile("again.sgd") == saved);
}

// The kept files, read as they are and saved again, give their own bytes back: the reader's
// faster paths read what the plain cell-by-cell reader read.
TEST_P(SavedBytesTest, AKeptFileReadAndSavedGivesItsBytesBack)
{
    const std::string name = std::string(GetParam().name) + ".sgd";
    std::ifstream kept(std::string(SCHEMOGRAPH_TEST_DATA) + "/document/saved/" + name,
                       std::ios::binary);
    ASSERT_TRUE(kept.good()) << name;
    const std::string bytes{std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
    m_Folder.WriteFile("kept.sgd", bytes);
    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(m_Folder.File("kept.sgd").c_str()));
    ASSERT_TRUE(document.WriteDocumentFile(m_Folder.File("again.sgd").c_str()));
    EXPECT_TRUE(m_Folder.ReadFile("again.sgd") == bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, SavedBytesTest,
    ::testing::Values(SavedCase{"EveryKind",
                                [](CSchematDoc& document) { rich_document::Build(document); }},
                      SavedCase{"EveryKindUnscaledManyFigures",
                                [](CSchematDoc& document) {
                                    rich_document::Build(document);
                                    document.GetDrawing().SetScaleNumerator("1");
                                    document.GetDrawing().SetScaleDenominator("1");
                                    document.GetDrawing().SetScaleFactor(1.0);
                                    CGroupFigure& root =
                                        *document.GetDrawing().GetPage(1)->GetRoot();
                                    for (int id = 100; id < 140; ++id)
                                        root.AddChild(rich_document::MakeGeometry(id, nullptr));
                                }}),
    [](const ::testing::TestParamInfo<SavedCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

} // namespace
