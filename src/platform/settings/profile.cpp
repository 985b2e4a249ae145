#include "platform/settings/profile.h"

#include "platform/framework/message_box.h"
#include "platform/settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// What the user's settings file does not say, written as the file would say it. The
// PostScript names of the usual TrueType faces let EPS text use the standard fonts of printers
// and Ghostscript.
constexpr std::string_view kShippedDefaults = "[Pscript TrueType Substitutions]\n"
                                              "Arial=Helvetica\n"
                                              "Times New Roman=Times-Roman\n"
                                              "Courier New=Courier\n";

const CIniFile& ShippedDefaults()
{
    static const CIniFile defaults(kShippedDefaults);
    return defaults;
}

std::string& SettingsPathOverride()
{
    static std::string path;
    return path;
}

/// A value whose write failed: kept until a write succeeds, so that reads answer it. No value
/// stands for a removed key.
struct CPendingValue {
    std::string section;
    std::string key;
    std::optional<std::string> value;
};

std::vector<CPendingValue>& PendingValues()
{
    static std::vector<CPendingValue> values;
    return values;
}

/// The file whose failed write was reported; reported again only after a write succeeded.
std::string& ReportedFailure()
{
    static std::string path;
    return path;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

const CPendingValue* FindPending(std::string_view section, std::string_view key)
{
    // The newest change wins.
    const std::vector<CPendingValue>& values = PendingValues();
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (EqualsNoCase(it->section, section) && (it->key.empty() || EqualsNoCase(it->key, key)))
            return &*it;
    }
    return nullptr;
}

/// A value as the file keeps it: on one line, quoted when the reader would otherwise drop its
/// outer blanks or quotes.
std::string EncodeValue(std::string_view value)
{
    std::string line;
    for (const char c : value)
        line += c == '\n' || c == '\r' ? ' ' : c;
    const bool quote = !line.empty() && (IsBlank(line.front()) || IsBlank(line.back()) ||
                                         ((line.front() == '"' || line.front() == '\'') &&
                                          line.size() >= 2 && line.back() == line.front()));
    return quote ? "\"" + line + "\"" : line;
}

/// The section name of a "[name]" line; none for other lines.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

/// The key of a "key=value" line; none for comments and other lines.
std::optional<std::string_view> KeyOf(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[')
        return std::nullopt;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(0, equals));
}

/// Applies one change to the file's lines: every other line stays as it was.
void ApplyChange(std::vector<std::string>& lines, const CPendingValue& change)
{
    std::size_t sectionStart = lines.size(); // the header line
    std::size_t sectionEnd = lines.size();   // one past the section's last line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string_view> name = SectionOf(lines[i]);
        if (!name)
            continue;
        if (sectionStart < lines.size()) {
            sectionEnd = i;
            break;
        }
        if (EqualsNoCase(*name, change.section))
            sectionStart = i;
    }
    if (change.key.empty()) {
        // The whole section goes.
        if (sectionStart < lines.size())
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(sectionStart),
                        lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd));
        return;
    }
    const std::string entry = change.value ? change.key + "=" + EncodeValue(*change.value) : "";
    if (sectionStart == lines.size()) {
        if (!change.value)
            return;
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + change.section + "]");
        lines.push_back(entry);
        return;
    }
    std::size_t lastEntry = sectionStart;
    for (std::size_t i = sectionStart + 1; i < sectionEnd; ++i) {
        const std::optional<std::string_view> key = KeyOf(lines[i]);
        if (!Trim(lines[i]).empty())
            lastEntry = i;
        if (!key || !EqualsNoCase(*key, change.key))
            continue;
        if (change.value)
            lines[i] = entry;
        else
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
    if (change.value)
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), entry);
}

struct CProfileFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

/// Reads the whole file; none (with the reason) when it exists but cannot be read whole.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& reason)
{
    const std::unique_ptr<std::FILE, CProfileFileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (errno == ENOENT)
            return std::string();
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    while (true) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, got);
        if (text.size() > CIniFile::kMaxFileSize) {
            // Rewriting a file read only in part would lose its end.
            reason = "the file is larger than 1 MB";
            return std::nullopt;
        }
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file.get())) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    return text;
}

/// Writes the text beside the file and renames it over the file; FALSE with the reason.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& reason)
{
    std::error_code error;
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    std::string temporary = path + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::fchmod(descriptor, 0600);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t got = ::write(descriptor, text.data() + written, text.size() - written);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        written += static_cast<std::size_t>(got);
    }
    const bool complete = written == text.size() && ::fsync(descriptor) == 0;
    const int savedErrno = errno;
    ::close(descriptor);
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(complete ? errno : savedErrno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool IsWritableName(std::string_view name)
{
    // A name the file could not give back as written is refused.
    return name.find_first_of("\n\r]") == std::string_view::npos && Trim(name) == name;
}

} // namespace

std::string GetSettingsFilePath()
{
    if (!SettingsPathOverride().empty())
        return SettingsPathOverride();
    std::string folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        folder = std::string(home) + "/.config";
    else
        folder = ".";
    return folder + "/Schemograph/Schemograph.ini";
}

void SetSettingsFilePath(std::string path)
{
    SettingsPathOverride() = std::move(path);
}

std::string GetProfileString(const char* section, const char* key, const char* defaultValue,
                             std::size_t size)
{
    if (size == 0)
        return {};
    const std::string_view sectionText = section ? section : "";
    const std::string_view keyText = key ? key : "";
    std::optional<std::string> value;
    if (const CPendingValue* pending = FindPending(sectionText, keyText)) {
        if (pending->value && !pending->key.empty())
            value = pending->value;
        else
            value = defaultValue ? defaultValue : "";
    }
    if (!value)
        value = CIniFile::Load(GetSettingsFilePath()).Find(sectionText, keyText);
    if (!value)
        value = ShippedDefaults().Find(sectionText, keyText);
    if (!value)
        value = defaultValue ? defaultValue : "";
    if (value->size() > size - 1)
        value->resize(size - 1);
    return *value;
}

int GetProfileInt(const char* section, const char* key, int defaultValue)
{
    const std::string text = GetProfileString(section, key, "", 64);
    std::string_view digits = Trim(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() < '0' || digits.front() > '9')
        return defaultValue;
    long long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            break;
        // Out-of-range numbers stop growing instead of overflowing.
        value = std::min<long long>(value * 10 + (c - '0'), 1LL << 32);
    }
    value = negative ? -value : value;
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

BOOL WriteProfileString(const char* section, const char* key, const char* value)
{
    if (!section || !IsWritableName(section) || section[0] == '\0')
        return FALSE;
    if (key && (!IsWritableName(key) || key[0] == '\0' || std::strchr(key, '=') || key[0] == ';' ||
                key[0] == '#' || key[0] == '['))
        return FALSE;
    // A newer change replaces the older ones it covers, so the list stays as small as the file.
    const std::string_view keyText = key ? key : "";
    std::erase_if(PendingValues(), [&](const CPendingValue& older) {
        return EqualsNoCase(older.section, section) &&
               (keyText.empty() || EqualsNoCase(older.key, keyText));
    });
    PendingValues().push_back(
        {section, key ? key : "", value && key ? std::optional<std::string>(value) : std::nullopt});
    const std::string path = GetSettingsFilePath();
    std::string reason;
    std::optional<std::string> text = ReadWholeFile(path, reason);
    if (text) {
        std::vector<std::string> lines;
        std::string_view rest = *text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.emplace_back(line);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        for (const CPendingValue& change : PendingValues())
            ApplyChange(lines, change);
        std::string written;
        for (const std::string& line : lines)
            written += line + "\n";
        if (ReplaceFile(path, written, reason)) {
            PendingValues().clear();
            ReportedFailure().clear();
            return TRUE;
        }
    }
    // The value stays in memory; the user hears of the problem once.
    if (ReportedFailure() != path) {
        ReportedFailure() = path;
        AfxMessageBox("The settings could not be written to \"" + path + "\": " + reason +
                          ". They are kept until the program ends.",
                      MB_OK | MB_ICONEXCLAMATION);
    }
    return FALSE;
}

BOOL WriteProfileInt(const char* section, const char* key, int value)
{
    const std::string text = std::to_string(value);
    return WriteProfileString(section, key, text.c_str());
}

void ResetProfileCache()
{
    PendingValues().clear();
    ReportedFailure().clear();
}
