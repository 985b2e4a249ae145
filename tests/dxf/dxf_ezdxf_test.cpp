/*
 * Has a Python script write drawings with ezdxf and reads each one back through the scanner and
 * parser. The importer's tables and header values are then compared with what the drawings are
 * known to hold. The test first looks for a Python that can import ezdxf and is skipped if there
 * is none.
 */
#include "dxf_test_support.h"
#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using dxftest::CCapturedTrace;

/// The Python that has ezdxf: the system's, which the Debian package serves, before any other.
std::string PythonWithEzdxf()
{
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        // A missing interpreter and a missing module both give a status other than 0.
        const std::string probe = std::string(python) + " -c 'import ezdxf' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return python;
    }
    return "";
}

// A unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Drawings that ezdxf writes, in every DXF version it writes, are read to their end with their
// layers and line types.
TEST(DxfEzdxfTest, ReadsTheDrawingsEzdxfWrites)
{
    const std::string python = PythonWithEzdxf();
    if (python.empty())
        GTEST_SKIP() << "no Python with ezdxf (the Debian package python3-ezdxf)";
    const fs::path folder =
        fs::temp_directory_path() /
        ("dxf_ezdxf_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(folder);
    const fs::path script = fs::path(SCHEMOGRAPH_TEST_DATA) / "dxf" / "write_ezdxf_drawings.py";
    const std::string command = python + " '" + script.string() + "' '" + folder.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const std::unique_ptr<std::FILE, CloseFile> input(std::fopen(entry.path().c_str(), "rb"));
        ASSERT_TRUE(input);
        CCapturedTrace trace;
        CDxfImporter importer(nullptr);
        CDxfScanner scanner(input.get(), trace.Get());
        ASSERT_EQ(DxfParse(scanner, importer, trace.Get()), 0) << trace.Err();
        // The index operator would add an empty entry for a missing layer, so that shows as a
        // wrong value here.
        EXPECT_EQ(importer.m_layerTable["A-WALL"].m_color, 3);
        EXPECT_EQ(importer.m_layerTable["A-WALL"].m_lineType, "DASHED");
        // A negative colour marks a layer that is switched off; its colour is 5.
        EXPECT_EQ(importer.m_layerTable["OFF"].m_color, -5);
        EXPECT_EQ(importer.m_lineTypeTable["DASHED2"].m_elementCount, 2);
        EXPECT_EQ(importer.m_textStyleTable["NOTES"].m_fontFile, "romans");
        EXPECT_EQ(importer.m_extMax, CDPoint(420, 297));
        EXPECT_TRUE(importer.m_pageSetup.fromHeader);
    }
    fs::remove_all(folder);
    // Also fails when the script wrote nothing and the loop never ran.
    EXPECT_EQ(files, 7);
}

} // namespace
