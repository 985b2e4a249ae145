#pragma once

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

/// Compares bytes a writer made with the kept file tests/data/<folder>/<name>, byte for byte
/// (or writes the file when SCHEMOGRAPH_UPDATE_GOLDEN is set). On a difference the bytes made
/// are left in the test's temporary folder and the first differing offset is named.
inline void ExpectSameBytesAsKept(const std::vector<unsigned char>& actual, const std::string& name,
                                  const std::string& folder)
{
    const std::string path = std::string(SCHEMOGRAPH_TEST_DATA) + "/" + folder + "/" + name;
    if (std::getenv("SCHEMOGRAPH_UPDATE_GOLDEN")) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(actual.data()),
                   static_cast<std::streamsize>(actual.size()));
        ASSERT_TRUE(file.good()) << path;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "missing kept file " << path
                             << " (SCHEMOGRAPH_UPDATE_GOLDEN=1 writes it)";
    const std::vector<unsigned char> expected{std::istreambuf_iterator<char>(file),
                                              std::istreambuf_iterator<char>()};
    if (actual == expected)
        return;
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const std::string made = testing::TempDir() + name;
    std::ofstream out(made, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(actual.data()),
              static_cast<std::streamsize>(actual.size()));
    ADD_FAILURE() << name << ": " << actual.size() << " bytes made, " << expected.size()
                  << " kept; the first difference at offset " << at << "; see " << made;
}
