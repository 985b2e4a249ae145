/*
 * Runs CDxfImporter::Import on real files and checks the trace files, which get the input's path
 * with .out or .err added. They are gone after a success and stay after a failure, which is thrown
 * as CDxfFormatError. The fixture gives a test its own folder, so the traces lie beside the input
 * and vanish with it.
 */
#include "dxf_test_support.h"
#include "exchange/dxf_importer.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using dxftest::Pairs;

/// A fresh folder for the files of one test.
class DxfImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seed can be the same in two runs, so leftovers of a run that broke off are removed
        // before the folder is created.
        m_folder =
            fs::temp_directory_path() /
            ("dxf_import_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const fs::path path = m_folder / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a test imports it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_folder;
};

TEST_F(DxfImportTest, TraceFilesAreGoneAfterSuccess)
{
    const std::string path = Write(
        "b.dxf",
        Pairs(
            {{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "1"}, {0, "ENDSEC"}, {0, "EOF"}}));
    CDxfImporter importer(nullptr);
    importer.Import(path);
    EXPECT_FALSE(fs::exists(path + ".out"));
    EXPECT_FALSE(fs::exists(path + ".err"));
}

TEST_F(DxfImportTest, ASyntaxErrorKeepsTheTraceFilesWithTheReport)
{
    const std::string path = Write(
        "b.dxf", Pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}})); // no EOF
    CDxfImporter importer(nullptr);
    try {
        importer.Import(path);
        // FAIL returns from the test instead of throwing, so the handler below does not take it
        // for the expected error.
        FAIL() << "the file without an end was accepted";
    } catch (const CDxfFormatError& error) {
        EXPECT_EQ(error.GetLine(), 9);
        EXPECT_STREQ(error.what(), "parse error");
    }
    EXPECT_TRUE(fs::exists(path + ".out"));
    EXPECT_EQ(Read(path + ".err"), "\nERROR in line: 9 -> parse error\n");
}

TEST_F(DxfImportTest, AFileThatCannotBeOpenedFailsLikeASyntaxError)
{
    const std::string path = (m_folder / "missing.dxf").string();
    CDxfImporter importer(nullptr);
    EXPECT_THROW(importer.Import(path), CDxfFormatError);
    // Nothing was read, so the report names no line.
    EXPECT_EQ(Read(path + ".err"), "\nERROR : the file cannot be opened\n");
}

TEST_F(DxfImportTest, ImportsWithoutTraceFilesWhenTheFolderIsNotWritable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    const std::string path = Write("b.dxf", Pairs({{0, "SECTION"}}));
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
    CDxfImporter importer(nullptr);
    // EXPECT_THROW goes on after a failure, so the permissions are restored either way and
    // TearDown can delete the folder.
    EXPECT_THROW(importer.Import(path), CDxfFormatError);
    fs::permissions(m_folder, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(path + ".err"));
}

} // namespace
