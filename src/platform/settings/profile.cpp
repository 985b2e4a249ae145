#include "platform/settings/profile.h"

#include "platform/settings/ini_file.h"

#include <cstdlib>
#include <optional>
#include <string_view>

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
    std::optional<std::string> value =
        CIniFile::Load(GetSettingsFilePath()).Find(sectionText, keyText);
    if (!value)
        value = ShippedDefaults().Find(sectionText, keyText);
    if (!value)
        value = defaultValue ? defaultValue : "";
    if (value->size() > size - 1)
        value->resize(size - 1);
    return *value;
}
