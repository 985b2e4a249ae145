#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The entries of an INI text: "[Section]" lines and "key=value" lines below them. Section and
/// key names compare without regard to ASCII case, as profile files on Windows do; blanks
/// around names and values are dropped, and a value in matching double or single quotes loses
/// them. Lines starting with ';' or '#' are comments; other lines without '=' are skipped. The
/// first entry of a key in a section wins.
class CIniFile {
public:
    /// The largest settings file read; a longer one is read up to this size.
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;

    CIniFile() = default;
    /// Parses the text.
    explicit CIniFile(std::string_view text);

    /// Reads the file; empty entries when it is missing or unreadable.
    [[nodiscard]] static CIniFile Load(const std::string& path);

    /// The value of the key in the section, or none.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::size_t GetEntryCount() const { return m_Entries.size(); }

private:
    struct CEntry {
        std::string section;
        std::string key;
        std::string value;
    };

    std::vector<CEntry> m_Entries;
};
