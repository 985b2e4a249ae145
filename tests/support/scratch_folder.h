/*
 * Gives a test files and a temporary directory of its own. CScratchFolder makes a uniquely named
 * folder, reads and writes files in it by name and deletes it in its destructor; CTempDirOverride
 * changes TMPDIR for the whole process and puts it back. Neither can be copied, so each clean-up
 * runs once.
 */
#pragma once

#include "platform/files/temp_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A fresh folder for the files of one test, removed with everything in it when the test ends,
/// also when it fails half-way.
class CScratchFolder {
public:
    CScratchFolder()
    {
        // mkdtemp replaces the six X in place, so the pattern becomes the path only once it has
        // succeeded. On failure m_Path stays empty.
        std::string pattern = GetTempFolder() + "/sgtest-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~CScratchFolder()
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& GetPath() const { return m_Path; }
    std::string File(std::string_view name) const { return m_Path + "/" + std::string(name); }

    /// The names in the folder, sorted.
    std::vector<std::string> List() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    void WriteFile(std::string_view name, std::string_view bytes) const
    {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string ReadFile(std::string_view name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_Path;
};

/// Points TMPDIR at a folder while it lives.
class CTempDirOverride {
public:
    explicit CTempDirOverride(const std::string& folder)
    {
        // Copied before setenv, which may invalidate the pointer. An empty optional means that
        // TMPDIR was not set, which differs from set to nothing.
        if (const char* old = std::getenv("TMPDIR"))
            m_Old = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~CTempDirOverride()
    {
        if (m_Old)
            setenv("TMPDIR", m_Old->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    CTempDirOverride(const CTempDirOverride&) = delete;
    CTempDirOverride& operator=(const CTempDirOverride&) = delete;

private:
    std::optional<std::string> m_Old;
};
