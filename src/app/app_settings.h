#pragma once

#include "platform/dialogs/text_data_separators.h"
#include "platform/win_types.h"

#include <string>
#include <string_view>

struct NewDrawingSettings;

/// The section of the profile that holds the settings.
inline constexpr const char* kSettingsSection = "Default values";

/// The outline-import options: the layout of the text read and where the boxes go.
struct OutlineImportSettings {
    BYTE format = 0;
    signed char fieldSeparator = ',';
    signed char textDelimiter = '"';
    signed char commentChar = ';';
    double distanceX = 100.0;
    double distanceY = 100.0;
    BYTE connectType = 0;
    BYTE arrange = 0;
};

/// Every user preference, read by the subsystems directly. Built with the defaults of a fresh
/// installation; the folders, the template file and the search address are set with the
/// program folder (SetDefaults).
class CAppSettings {
public:
    /// Puts the folders, the template file and every other field back to the defaults, the
    /// folders under the program folder.
    void SetDefaults(std::string_view programFolder);

    /// Stores the browser path. The alias of the original is not needed here: the path is
    /// kept as given.
    void SetBrowserPath(std::string path) { m_strPathBrowser = std::move(path); }

    /// The settings a new drawing starts from.
    NewDrawingSettings GetNewDrawingSettings() const;

    // Stored fields, in the order of the profile.
    std::string m_strPathDraw;
    std::string m_strPathLibrary;
    std::string m_strPathHelp;
    std::string m_strPathTemplate;
    /// Empty: web addresses open with the desktop's own opener.
    std::string m_strPathBrowser;
    std::string m_strInetSearcher;
    int m_nMeasureIndex = 7;
    double m_dPageSizeX = 2100.0;
    double m_dPageSizeY = 2970.0;
    int m_nPageSizeIndex = 2; // 1 inch papers, 2 metric papers, else typed
    int m_nCasePageSize = 1;  // row of the group's paper table
    BYTE m_nPageOrientation = 1;
    int m_nValueOrFormula = 1;
    double m_dSnapSensitive = 15.0;
    BYTE m_nPrintSize = 0;
    BYTE m_nPrintSizeCount = 0;
    int m_nShowStartDlg = 1;
    int m_nStartUsingTemplate = 1;
    std::string m_strTemplateFile;
    int m_nReserved = 0;
    int m_nLibDocking = 1;
    int m_nAutoScrolling = 1;
    int m_nAutoZoomWhenEdit = 1;
    int m_nZoomMinCharSize = 7;
    COLORREF m_GridColor = RGB(192, 192, 192);
    COLORREF m_AppColor = RGB(171, 171, 171);
    int m_nSmartSelection = 0;
    /// The largest picture the raster readers accept, in millions of pixels. Read from the
    /// profile only: it is set by hand in the settings file, so saving leaves the key as it is.
    int m_nMaxPictureMegapixels = 100;

    // Export choices, held while the program runs.
    int m_ExportWidth = 200;
    int m_ExportHeight = 200;
    int m_ExportBitCount = 24;
    int m_ExportUseZoom = 1;
    int m_ExportRange = 2;
    int m_ExportUseViewZoom = 0;
    int m_ExportJpegQuality = 75;
    int m_ExportExtraOption = 1;
    int m_HtmlImageFormat = 0;
    int m_HtmlJpegQuality = 75;
    int m_HtmlRange = 1;
    int m_HtmlUseViewZoom = 0;
    int m_HtmlUseZoom = 1;
    int m_HtmlWidth = 200;
    int m_HtmlHeight = 200;
    COLORREF m_HtmlBackground = RGB(255, 255, 255);
    int m_HtmlImageMap = 1;
    int m_HtmlButtons = 1;
    int m_ExportFilterIndex = 1;

    BYTE m_nRollMainToolBar = 0;
    BYTE m_nRollHelpToolBar = 0;
    BYTE m_nRollTextToolBar = 0;
    BYTE m_nViewStatusBar = 0;
    OutlineImportSettings m_OutlineImport;
    CTextDataSeparators m_TextDataSeparators;
};

/// The settings record of the program (built with the defaults before anything reads it).
CAppSettings& GetAppSettings();

/// The standard paper sizes of a page-size group (1 inches, 2 millimetres) in 0.1 mm; FALSE
/// for another group or a row outside the group's table.
BOOL GetStandardPaperSize(int group, int index, double& width, double& height);

/// Access to the settings section of the profile file.
class CSettingsProfile {
public:
    virtual ~CSettingsProfile() = default;

    /// The stored text; empty when the key is missing.
    virtual std::string GetString(const char* key) = 0;
    /// The stored number; the default when the key is missing.
    virtual int GetInt(const char* key, int defaultValue) = 0;
    virtual void WriteString(const char* key, const std::string& value) = 0;
    virtual void WriteInt(const char* key, int value) = 0;
};

/// The settings section of the user's settings file.
class CAppProfile : public CSettingsProfile {
public:
    std::string GetString(const char* key) override;
    int GetInt(const char* key, int defaultValue) override;
    void WriteString(const char* key, const std::string& value) override;
    void WriteInt(const char* key, int value) override;
};

/// Fills the record from the profile: missing or empty texts, missing numbers and numbers
/// stored as -1 keep the defaults; the folder defaults follow the program folder. Returns
/// nothing: a broken entry never stops the program.
void LoadAppSettings(CAppSettings& settings, CSettingsProfile& profile,
                     std::string_view programFolder);

/// Writes every stored field.
void SaveAppSettings(const CAppSettings& settings, CSettingsProfile& profile);

/// The help file in the help folder.
std::string GetHelpFilePath(const CAppSettings& settings);
