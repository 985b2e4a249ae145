/*
 * Runs the DXF files found below a corpus folder through scanner, parser and importer, with a new
 * set of these for each file. A result of 0 counts as read and 1 as refused; anything else stops
 * the test. Binary files are told apart by their first bytes and must be refused with a fixed
 * message, while a refused text file is only printed with its line. Without the folder the test is
 * skipped.
 */
#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"
#include "exchange/dxf_scanner.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path CorpusFolder()
{
    // The environment variable wins over the folder built in, unless it is unset or empty.
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    return fs::path(root != nullptr && *root != '\0' ? root : SCHEMOGRAPH_CORPUS) / "dxf";
}

bool IsDxfFile(const fs::path& path)
{
    std::string extension = path.extension().string();
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".dxf";
}

bool IsBinaryDxf(const fs::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // Exactly as long as the signature, without a closing zero, so the string below is built with
    // its length. A shorter file is not binary.
    char head[18] = {};
    const std::size_t read = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return read == sizeof head && std::string(head, sizeof head) == "AutoCAD Binary DXF";
}

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Every DXF file other programs wrote is read to its end or refused with the line it stopped
// at; none takes the reader out of bounds. Binary DXF is refused as such.
TEST(DxfCorpusTest, EveryFileIsReadOrRefusedCleanly)
{
    const fs::path folder = CorpusFolder();
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && IsDxfFile(entry.path()))
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the output comparable between runs.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    int accepted = 0;
    int ascii = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::unique_ptr<std::FILE, CloseFile> input(std::fopen(path.c_str(), "rb"));
        ASSERT_TRUE(input);
        CDxfTrace trace;
        CDxfImporter importer(nullptr);
        CDxfScanner scanner(input.get(), trace);
        CDxfParseError error;
        const int result = DxfParse(scanner, importer, trace, &error);
        ASSERT_TRUE(result == 0 || result == 1);
        const bool binary = IsBinaryDxf(path);
        ascii += binary ? 0 : 1;
        if (binary) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(error.message, "binary DXF is not read");
            continue;
        }
        if (result == 0) {
            ++accepted;
            continue;
        }
        // A refusal on the first line would mean that nothing was read.
        EXPECT_GT(error.line, 1);
        std::printf("refused: %s: line %d: %s\n", path.lexically_relative(folder).c_str(),
                    error.line, error.message.c_str());
    }
    std::printf("%d of %d ASCII DXF files read\n", accepted, ascii);
}

} // namespace
