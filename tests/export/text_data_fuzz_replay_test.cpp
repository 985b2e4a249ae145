// The fuzz program's seeds replay here, so that every input the fuzzer started from stays
// readable.

#include "export/text_data_fuzz.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(TextDataFuzzReplayTest, EverySeedIsReadWithoutFault)
{
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "export" / "fuzz" / "text_data";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(FuzzReadTextData(bytes), 0) << path;
    }
    // Odd bytes: lone quotes, separators, line ends and NULs everywhere.
    for (const std::string& odd :
         {std::string("\""), std::string("Template,\""), std::string("Shape,\"\"\"\",\""),
          std::string("Link,\"a\",\"b\",\"\r\n\r\n"), std::string("\r\r\n\n\t\t\t \0x", 9),
          std::string(">>Note: \r>>Link: \r>>Note: ")}) {
        const std::vector<std::uint8_t> bytes(odd.begin(), odd.end());
        EXPECT_EQ(FuzzReadTextData(bytes), 0);
    }
}
