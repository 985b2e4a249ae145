#pragma once

// The office suite (soffice, the Debian package libreoffice-impress-nogui from scripts/deps) as
// another program that reads and writes presentations: it converts the flat presentations
// written for the tests (tests/data/ppt/suite) to PowerPoint 97 files and PDF, and our
// presentations to PDF. A missing suite fails the running test.

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace office_suite {

/// The folder of the flat presentations written for the suite's tests.
inline std::string SourcesFolder()
{
    return std::string(SCHEMOGRAPH_TEST_DATA) + "/ppt/suite";
}

/// Converts every file to the format ("ppt", "pdf") into the folder, in one run of the suite
/// with a profile of its own made in the folder; answers the paths written, in the order of the
/// files. A run that leaves a file unwritten is made once more (a loaded machine may fail the
/// suite's first start on a new profile); a file still missing then fails the running test.
inline std::vector<std::string> Convert(const std::vector<std::string>& files,
                                        const std::string& format, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> written;
    for (const std::string& file : files)
        written.push_back(folder + "/" + fs::path(file).stem().string() + "." + format);
    const auto missing = [&] {
        for (const std::string& path : written)
            if (!fs::exists(path) || fs::file_size(path) == 0)
                return true;
        return false;
    };
    std::string command = "cd '" + folder + "' && timeout -k 10 900 soffice '-env:UserInstallation=file://" +
                          folder + "/suite-profile' --headless --norestore --convert-to " +
                          format + " --outdir '" + folder + "'";
    for (const std::string& file : files)
        command += " '" + file + "'";
    command += " 2>&1";
    std::string output;
    for (int attempt = 0; attempt < 2 && missing(); ++attempt) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            break;
        std::array<char, 4096> buffer{};
        while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), read);
        output += "exit=" + std::to_string(pclose(pipe)) + "\n";
    }
    if (missing()) {
        ADD_FAILURE() << "the office suite (soffice, scripts/deps) did not convert the files to "
                      << format << ":\n"
                      << output;
        return {};
    }
    return written;
}

/// The flat presentation of the name in the sources' folder.
inline std::string Source(const std::string& name)
{
    return SourcesFolder() + "/" + name;
}

} // namespace office_suite
