/*
 * Holds the program's settings in memory and moves them to and from a profile of keys with text or
 * whole-number values. LoadAppSettings first fills in the defaults and then lets each stored value
 * replace its field, so a missing key leaves a usable setting. SaveAppSettings writes under the
 * same key names, with doubles turned into text. Both work through the CSettingsProfile interface;
 * CAppProfile implements it on the global profile functions, within one section. The rest derives
 * values from the settings: a new drawing's page, standard paper sizes and the help file's path.
 */
#include "app/app_settings.h"

#include "document/drawing.h"
#include "platform/framework/string_table.h"
#include "platform/settings/profile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Names of folders and files come from the string table and are joined to a folder at run time.
constexpr UINT IDS_SAMPLES_FOLDER = 33257;
constexpr UINT IDS_LIBRARIES_FOLDER = 33258;
constexpr UINT IDS_HELP_FOLDER = 33259;
constexpr UINT IDS_BLANK_TEMPLATE = 33260;
constexpr UINT IDS_HELP_FILE = 33263;

/// The search site of a fresh installation.
constexpr const char* kDefaultSearchAddress = "https://duckduckgo.com/?q=";

// The unit depends on the table; GetStandardPaperSize brings both to tenths of a millimetre.
struct PaperSize {
    double width;
    double height;
};

// Millimetres; multiplied by 10 into document units.
constexpr std::array<PaperSize, 6> kMetricPapers = {
    {{148, 210}, {210, 297}, {297, 420}, {420, 594}, {594, 841}, {841, 1189}}};
// Inches; multiplied by 254.
constexpr std::array<PaperSize, 4> kInchPapers = {{{8.5, 11}, {8.5, 13}, {8.5, 14}, {11, 17}}};

// The slash is put in without looking at the folder's end, so "a" and "b" give "a/b".
std::string JoinFolder(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

/// A profile number that keeps the field's default when it is missing or -1.
void ReadInt(CSettingsProfile& profile, const char* key, int& field)
{
    // -1 serves as the mark for a missing key, so a field can't be set to -1 through the profile.
    const int value = profile.GetInt(key, -1);
    if (value != -1)
        field = value;
}

/// As ReadInt, keeping the low 8 bits.
template <typename Byte>
void ReadByte(CSettingsProfile& profile, const char* key, Byte& field)
{
    const int value = profile.GetInt(key, -1);
    // A stored 300 becomes 300 & 0xFF = 44. The test for -1 comes before the mask, which would
    // turn it into 255.
    if (value != -1)
        field = static_cast<Byte>(static_cast<BYTE>(value & 0xFF));
}

// The colour travels as a signed int: white, 0x00FFFFFF, is stored as 16777215 and cast back
// unchanged. Only 0xFFFFFFFF, which is -1 as an int, counts as missing.
void ReadColor(CSettingsProfile& profile, const char* key, COLORREF& field)
{
    const int value = profile.GetInt(key, -1);
    if (value != -1)
        field = static_cast<COLORREF>(value);
}

/// The leading number of a text, as the C library reads it in the "C" locale; 0.0 for text
/// that is no number. Infinities and NaN would poison every size computed from them, so they
/// read as 0.0 too.
double ParseDouble(std::string_view text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, unlike the C library's
    // readers, so both are removed first.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    // Reading stops at the first character that doesn't fit: " +12.5mm" gives 12.5 and "1,5" gives
    // 1.0, whatever the locale.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text without a number and a number out of range, such as "1e999", both report an error here;
    // "inf" and "nan" parse without one and are caught by isfinite.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

/// A double stored as text: an empty one keeps the default.
void ReadDouble(CSettingsProfile& profile, const char* key, double& field)
{
    // Only empty text keeps the default. Text that is there but holds no number sets the field to
    // 0.0.
    const std::string text = profile.GetString(key);
    if (!text.empty())
        field = ParseDouble(text);
}

// An empty text counts as missing, so a path cleared and saved comes back as its default.
void ReadPath(CSettingsProfile& profile, const char* key, std::string& field)
{
    std::string text = profile.GetString(key);
    if (!text.empty())
        field = std::move(text);
}

std::string FormatDouble(double value)
{
    // The largest double takes 309 digits before the point, so with sign, point, six decimals and
    // the end mark it needs 318 bytes.
    char buffer[400];
    // Six decimals are kept: 0.0000004 is written as zero.
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

} // namespace

// Every field is reset, not only the paths, so values set earlier are lost. The folder must not be
// a view of one of this object's own strings, since the assignment replaces them before the view
// is read.
void CAppSettings::SetDefaults(std::string_view programFolder)
{
    *this = CAppSettings();
    m_strPathDraw = JoinFolder(programFolder, LoadString(IDS_SAMPLES_FOLDER));
    m_strPathLibrary = JoinFolder(programFolder, LoadString(IDS_LIBRARIES_FOLDER));
    m_strPathHelp = JoinFolder(programFolder, LoadString(IDS_HELP_FOLDER));
    // Templates share the libraries' folder by default. It must be set before the template file's
    // path, which is built from it.
    m_strPathTemplate = m_strPathLibrary;
    m_strInetSearcher = kDefaultSearchAddress;
    m_strTemplateFile = JoinFolder(m_strPathTemplate, LoadString(IDS_BLANK_TEMPLATE));
}

// Hands over a copy of the page, tolerance and print settings with no conversion; later changes to
// the settings don't reach it.
NewDrawingSettings CAppSettings::GetNewDrawingSettings() const
{
    NewDrawingSettings settings;
    settings.orientation = m_nPageOrientation;
    settings.paperFamily = m_nPageSizeIndex;
    settings.paperSize = m_nCasePageSize;
    settings.pageSizeX = m_dPageSizeX;
    settings.pageSizeY = m_dPageSizeY;
    settings.screenTolerance = m_dSnapSensitive;
    settings.printFitMode = m_nPrintSize;
    settings.printSheets = m_nPrintSizeCount;
    return settings;
}

CAppSettings& GetAppSettings()
{
    // Made on the first call and shared by all callers. Until LoadAppSettings or SetDefaults has
    // run on it, it holds only what default construction gives.
    static CAppSettings settings;
    return settings;
}

// Group 2 is the metric table and group 1 the inch table. For an unknown group or index the result
// is FALSE and width and height keep their values.
BOOL GetStandardPaperSize(int group, int index, double& width, double& height)
{
    if (index < 0)
        return FALSE;
    const auto row = static_cast<std::size_t>(index);
    if (group == 2 && row < kMetricPapers.size()) {
        // Index 1, 210 by 297 millimetres, gives 2100 by 2970.
        width = kMetricPapers[row].width * 10.0;
        height = kMetricPapers[row].height * 10.0;
        return TRUE;
    }
    if (group == 1 && row < kInchPapers.size()) {
        // An inch is 25.4 millimetres, so 254 units: index 0, 8.5 by 11 inches, gives 2159 by
        // 2794.
        width = kInchPapers[row].width * 254.0;
        height = kInchPapers[row].height * 254.0;
        return TRUE;
    }
    return FALSE;
}

void LoadAppSettings(CAppSettings& settings, CSettingsProfile& profile,
                     std::string_view programFolder)
{
    // Must come first: the readers below leave a field alone when its key is missing, and what
    // they leave is the default set here.
    settings.SetDefaults(programFolder);
    ReadPath(profile, "PathDraw", settings.m_strPathDraw);
    ReadPath(profile, "PathLibrary", settings.m_strPathLibrary);
    ReadPath(profile, "PathHelp", settings.m_strPathHelp);
    ReadPath(profile, "PathTemplate", settings.m_strPathTemplate);
    // The browser is only what the user named; empty means the desktop's opener.
    settings.m_strPathBrowser = profile.GetString("PathBrowser");
    ReadPath(profile, "InetSearcher", settings.m_strInetSearcher);

    ReadInt(profile, "MeasureIndex", settings.m_nMeasureIndex);
    ReadInt(profile, "PageSizeIndex", settings.m_nPageSizeIndex);
    ReadInt(profile, "CasePageSize", settings.m_nCasePageSize);
    ReadByte(profile, "PageOrientation", settings.m_nPageOrientation);
    ReadInt(profile, "ValueOrFormula", settings.m_nValueOrFormula);
    ReadDouble(profile, "PageSizeX", settings.m_dPageSizeX);
    ReadDouble(profile, "PageSizeY", settings.m_dPageSizeY);
    ReadDouble(profile, "SnapSensitive", settings.m_dSnapSensitive);
    ReadByte(profile, "PrintSize", settings.m_nPrintSize);
    ReadByte(profile, "PrintSizeCount", settings.m_nPrintSizeCount);
    ReadInt(profile, "ShowStartDlg", settings.m_nShowStartDlg);
    // Read without ReadInt, so a missing key gives 1 here whatever the default was, and a stored
    // -1 is taken as it is.
    settings.m_nStartUsingTemplate = profile.GetInt("StartUsingTemplate", 1);
    // This overwrites the path from SetDefaults even when the key is missing, so an empty result
    // is filled in again below. By then PathTemplate has been read, and the blank template is
    // looked for in the user's own template folder.
    settings.m_strTemplateFile = profile.GetString("TemplateFile");
    if (settings.m_strTemplateFile.empty())
        settings.m_strTemplateFile =
            JoinFolder(settings.m_strPathTemplate, LoadString(IDS_BLANK_TEMPLATE));

    ReadInt(profile, "LibDocking", settings.m_nLibDocking);
    ReadInt(profile, "AutoScrolling", settings.m_nAutoScrolling);
    ReadInt(profile, "AutoZoomWhenEdit", settings.m_nAutoZoomWhenEdit);
    ReadInt(profile, "ZoomMinCharSize", settings.m_nZoomMinCharSize);
    ReadColor(profile, "GridColor", settings.m_GridColor);
    ReadColor(profile, "AppColor", settings.m_AppColor);
    ReadInt(profile, "SmartSelection", settings.m_nSmartSelection);
    ReadInt(profile, "MaxPictureMegapixels", settings.m_nMaxPictureMegapixels);
    ReadByte(profile, "RollMainToolBar", settings.m_nRollMainToolBar);
    ReadByte(profile, "RollHelpToolBar", settings.m_nRollHelpToolBar);
    ReadByte(profile, "RollTextToolBar", settings.m_nRollTextToolBar);
    ReadByte(profile, "ViewStatusBar", settings.m_nViewStatusBar);
    // A reference, so the reads below fill the settings' own structure and not a copy.
    OutlineImportSettings& outline = settings.m_OutlineImport;
    ReadByte(profile, "ImpOutlineFormat", outline.format);
    ReadByte(profile, "ImpOutlineFieldSeparator", outline.fieldSeparator);
    ReadByte(profile, "ImpOutlineTextDelimiter", outline.textDelimiter);
    ReadByte(profile, "ImpOutlineCommentChar", outline.commentChar);
    ReadByte(profile, "ImpOutlineConnectType", outline.connectType);
    ReadByte(profile, "ImpOutlineArrange", outline.arrange);
    ReadDouble(profile, "ImpOutlineDistanceX", outline.distanceX);
    ReadDouble(profile, "ImpOutlineDistanceY", outline.distanceY);
}

// The key names must stay the same as in LoadAppSettings; a key renamed on one side only would
// load as its default.
void SaveAppSettings(const CAppSettings& settings, CSettingsProfile& profile)
{
    profile.WriteString("PathDraw", settings.m_strPathDraw);
    profile.WriteString("PathLibrary", settings.m_strPathLibrary);
    profile.WriteString("PathHelp", settings.m_strPathHelp);
    profile.WriteString("PathTemplate", settings.m_strPathTemplate);
    profile.WriteString("InetSearcher", settings.m_strInetSearcher);
    // An empty browser path is written as it is and is read back as empty, as LoadAppSettings
    // takes this key without ReadPath.
    profile.WriteString("PathBrowser", settings.m_strPathBrowser);
    profile.WriteInt("MeasureIndex", settings.m_nMeasureIndex);
    profile.WriteInt("PageSizeIndex", settings.m_nPageSizeIndex);
    profile.WriteInt("CasePageSize", settings.m_nCasePageSize);
    profile.WriteInt("PageOrientation", settings.m_nPageOrientation);
    profile.WriteInt("ValueOrFormula", settings.m_nValueOrFormula);
    // Page sizes and distances go through FormatDouble, as the profile calls used here take only
    // texts and ints.
    profile.WriteString("PageSizeX", FormatDouble(settings.m_dPageSizeX));
    profile.WriteString("PageSizeY", FormatDouble(settings.m_dPageSizeY));
    profile.WriteString("SnapSensitive", FormatDouble(settings.m_dSnapSensitive));
    profile.WriteInt("PrintSize", settings.m_nPrintSize);
    profile.WriteInt("PrintSizeCount", settings.m_nPrintSizeCount);
    profile.WriteInt("ShowStartDlg", settings.m_nShowStartDlg);
    profile.WriteInt("StartUsingTemplate", settings.m_nStartUsingTemplate);
    profile.WriteString("TemplateFile", settings.m_strTemplateFile);
    profile.WriteInt("LibDocking", settings.m_nLibDocking);
    profile.WriteInt("AutoScrolling", settings.m_nAutoScrolling);
    profile.WriteInt("AutoZoomWhenEdit", settings.m_nAutoZoomWhenEdit);
    profile.WriteInt("ZoomMinCharSize", settings.m_nZoomMinCharSize);
    // COLORREF is unsigned; ReadColor undoes this cast.
    profile.WriteInt("GridColor", static_cast<int>(settings.m_GridColor));
    profile.WriteInt("AppColor", static_cast<int>(settings.m_AppColor));
    profile.WriteInt("SmartSelection", settings.m_nSmartSelection);
    profile.WriteInt("RollMainToolBar", settings.m_nRollMainToolBar);
    profile.WriteInt("RollHelpToolBar", settings.m_nRollHelpToolBar);
    profile.WriteInt("RollTextToolBar", settings.m_nRollTextToolBar);
    profile.WriteInt("ViewStatusBar", settings.m_nViewStatusBar);
    const OutlineImportSettings& outline = settings.m_OutlineImport;
    profile.WriteInt("ImpOutlineFormat", outline.format);
    profile.WriteInt("ImpOutlineFieldSeparator", outline.fieldSeparator);
    profile.WriteInt("ImpOutlineTextDelimiter", outline.textDelimiter);
    profile.WriteInt("ImpOutlineCommentChar", outline.commentChar);
    profile.WriteInt("ImpOutlineConnectType", outline.connectType);
    profile.WriteInt("ImpOutlineArrange", outline.arrange);
    profile.WriteString("ImpOutlineDistanceX", FormatDouble(outline.distanceX));
    profile.WriteString("ImpOutlineDistanceY", FormatDouble(outline.distanceY));
}

// Built from the current help folder at each call, so it follows a change of that setting.
std::string GetHelpFilePath(const CAppSettings& settings)
{
    return JoinFolder(settings.m_strPathHelp, LoadString(IDS_HELP_FILE));
}

// A path may be long; the profile's texts are read up to this many bytes.
constexpr std::size_t kMaxProfileText = 4096;

// A missing key gives an empty text, the same as a stored empty one; ReadPath and ReadDouble rely
// on this to keep their defaults.
std::string CAppProfile::GetString(const char* key)
{
    return ::GetProfileString(kSettingsSection, key, "", kMaxProfileText);
}

// The default is handed on, so the caller chooses the value that stands for a missing key.
int CAppProfile::GetInt(const char* key, int defaultValue)
{
    return ::GetProfileInt(kSettingsSection, key, defaultValue);
}

// The value is passed as a C string, so it ends at the first zero byte.
void CAppProfile::WriteString(const char* key, const std::string& value)
{
    ::WriteProfileString(kSettingsSection, key, value.c_str());
}

void CAppProfile::WriteInt(const char* key, int value)
{
    ::WriteProfileInt(kSettingsSection, key, value);
}
