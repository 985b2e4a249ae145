// The settings record: defaults, reading rules of the profile keys, load-save identity, and the
// Preferences sheet's fill and copy-back.

#include "app/app_settings.h"
#include "app/preferences.h"
#include "document/drawing.h"
#include "platform/dialogs/default_sheet.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

/// The section as a map of key to text; numbers are read as the profile reads them.
class CMapProfile : public CSettingsProfile {
public:
    // A missing key and a stored empty text both come back as an empty string, so the reader
    // cannot tell them apart.
    std::string GetString(const char* key) override
    {
        const auto found = m_Values.find(key);
        return found == m_Values.end() ? std::string() : found->second;
    }
    // The default stands in only for a missing key. Stored text goes through atoi, which takes the
    // leading number and gives 0 when there is none.
    int GetInt(const char* key, int defaultValue) override
    {
        const auto found = m_Values.find(key);
        return found == m_Values.end() ? defaultValue : std::atoi(found->second.c_str());
    }
    // The map keeps the last value of a key, while the order list gains an entry for every write,
    // repeats included.
    void WriteString(const char* key, const std::string& value) override
    {
        m_Values[key] = value;
        m_Order.push_back(key);
    }
    // Numbers are kept as decimal text, so they can be read back through either getter and are
    // counted in the order list too.
    void WriteInt(const char* key, int value) override { WriteString(key, std::to_string(value)); }

    std::map<std::string, std::string> m_Values;
    std::vector<std::string> m_Order;
};

/// Every stored field written out, to compare two records.
std::map<std::string, std::string> Stored(const CAppSettings& settings)
{
    // Comparing what the save writes spares a field-by-field comparison, but a field that is not
    // saved goes unnoticed here.
    CMapProfile profile;
    SaveAppSettings(settings, profile);
    return profile.m_Values;
}

} // namespace

TEST(AppSettings, AnEmptyProfileGivesTheDefaultsWithFoldersUnderTheProgramFolder)
{
    CMapProfile empty;
    CAppSettings settings;
    LoadAppSettings(settings, empty, "/opt/sg");
    // The whole map is compared, so a key that is missing or added fails the test as well as a
    // wrong value. The searcher and the application colour are taken from the record itself: for
    // these two the map proves only that they are written as held.
    const std::map<std::string, std::string> expected = {
        {"PathDraw", "/opt/sg/Samples"},
        {"PathLibrary", "/opt/sg/Libraries"},
        {"PathHelp", "/opt/sg/Help"},
        {"PathTemplate", "/opt/sg/Libraries"},
        {"PathBrowser", ""},
        {"InetSearcher", settings.m_strInetSearcher},
        {"MeasureIndex", "7"},
        {"PageSizeIndex", "2"},
        {"CasePageSize", "1"},
        {"PageOrientation", "1"},
        {"ValueOrFormula", "1"},
        {"PageSizeX", "2100.000000"},
        {"PageSizeY", "2970.000000"},
        {"SnapSensitive", "15.000000"},
        {"PrintSize", "0"},
        {"PrintSizeCount", "0"},
        {"ShowStartDlg", "1"},
        {"StartUsingTemplate", "1"},
        {"TemplateFile", "/opt/sg/Libraries/Blank Drawing.sgt"},
        {"LibDocking", "1"},
        {"AutoScrolling", "1"},
        {"AutoZoomWhenEdit", "1"},
        {"ZoomMinCharSize", "7"},
        {"GridColor", std::to_string(0xC0C0C0)},
        {"AppColor", std::to_string(settings.m_AppColor)},
        {"SmartSelection", "0"},
        {"RollMainToolBar", "0"},
        {"RollHelpToolBar", "0"},
        {"RollTextToolBar", "0"},
        {"ViewStatusBar", "0"},
        {"ImpOutlineFormat", "0"},
        {"ImpOutlineFieldSeparator", "44"},
        {"ImpOutlineTextDelimiter", "34"},
        {"ImpOutlineCommentChar", "59"},
        {"ImpOutlineConnectType", "0"},
        {"ImpOutlineArrange", "0"},
        {"ImpOutlineDistanceX", "100.000000"},
        {"ImpOutlineDistanceY", "100.000000"},
    };
    EXPECT_EQ(Stored(settings), expected);
    EXPECT_FALSE(settings.m_strInetSearcher.empty());
    EXPECT_EQ(GetHelpFilePath(settings), "/opt/sg/Help/SchemographHelp.chm");

    // The template file follows a stored templates folder.
    CMapProfile folder;
    folder.m_Values["PathTemplate"] = "/data/templates";
    // The record is loaded a second time on purpose: the template file derived from the first
    // folder must be replaced, not kept.
    LoadAppSettings(settings, folder, "/opt/sg");
    EXPECT_EQ(settings.m_strTemplateFile, "/data/templates/Blank Drawing.sgt");
    // The libraries folder shares its default with the templates folder, yet must not follow it
    // when only the latter is stored.
    EXPECT_EQ(settings.m_strPathLibrary, "/opt/sg/Libraries");
}

TEST(AppSettings, StoredValuesAreReadByTheRuleOfTheirType)
{
    struct Case {
        const char* key;
        const char* stored;
        double expected;
    };
    // Turns the field behind a key into a double, so that one table can cover bytes, integers,
    // characters and sizes.
    const auto read = [](const CAppSettings& s, std::string_view key) -> double {
        if (key == "PageOrientation")
            return s.m_nPageOrientation;
        if (key == "MeasureIndex")
            return s.m_nMeasureIndex;
        if (key == "PageSizeX")
            return s.m_dPageSizeX;
        if (key == "SnapSensitive")
            return s.m_dSnapSensitive;
        if (key == "ShowStartDlg")
            return s.m_nShowStartDlg;
        if (key == "StartUsingTemplate")
            return s.m_nStartUsingTemplate;
        if (key == "ImpOutlineFieldSeparator")
            return s.m_OutlineImport.fieldSeparator;
        if (key == "ImpOutlineDistanceY")
            return s.m_OutlineImport.distanceY;
        // No case expects this value, so a row whose key is not listed above fails instead of
        // passing unnoticed.
        return -999.0;
    };
    // Worked numbers: 258 is 256 + 2, so a byte keeps 2; 200 as a signed character is 200 - 256 =
    // -56. Note that -1 means a missing key for the orientation and the measure index, but is a
    // real value for StartUsingTemplate.
    const std::vector<Case> cases = {
        {"PageOrientation", "258", 2.0},            // a byte keeps the low 8 bits
        {"PageOrientation", "-1", 1.0},             // -1 is a missing key
        {"MeasureIndex", "-1", 7.0},                // likewise
        {"MeasureIndex", "3", 3.0},                 //
        {"PageSizeX", "abc", 0.0},                  // not a number
        {"PageSizeX", "", 2100.0},                  // empty keeps the default
        {"PageSizeX", "1234.5mm", 1234.5},          // the leading number
        {"PageSizeX", "nan", 0.0},                  // no size is not a number
        {"SnapSensitive", "7.25", 7.25},            //
        {"ShowStartDlg", "0", 0.0},                 //
        {"StartUsingTemplate", "-1", -1.0},         // stored as read
        {"ImpOutlineFieldSeparator", "-7", -7.0},   // a signed character
        {"ImpOutlineFieldSeparator", "200", -56.0}, // low 8 bits, signed
        {"ImpOutlineDistanceY", "12.5", 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        // Each case gets a new profile and record, so no value from the row before can stand in
        // for a default.
        CMapProfile profile;
        profile.m_Values[c.key] = c.stored;
        CAppSettings settings;
        LoadAppSettings(settings, profile, "/p");
        EXPECT_EQ(read(settings, c.key), c.expected);
    }
}

TEST(AppSettings, LoadSaveLoadIsTheIdentityAndCharactersAreWrittenSigned)
{
    CAppSettings settings;
    settings.SetDefaults("/p");
    settings.m_strPathDraw = "/home/u/drawings";
    settings.m_strPathBrowser = "/usr/bin/firefox";
    settings.m_nMeasureIndex = 3;
    // This size and the 55.125 below are exact in binary and fit into six decimals, so the trip
    // through text can return them unchanged.
    settings.m_dPageSizeX = 1234.5;
    settings.m_nPageOrientation = 2;
    settings.m_GridColor = RGB(1, 2, 3);
    settings.m_nSmartSelection = 1;
    // 255 is the largest value of an unsigned byte; together with the -3 below it shows that the
    // bytes are written unsigned and the characters signed.
    settings.m_nViewStatusBar = 255;
    settings.m_OutlineImport.commentChar = static_cast<signed char>(-3);
    settings.m_OutlineImport.distanceX = 55.125;

    CMapProfile first;
    SaveAppSettings(settings, first);
    EXPECT_EQ(first.m_Values["ImpOutlineCommentChar"], "-3");
    EXPECT_EQ(first.m_Values["ViewStatusBar"], "255");
    // Counts writes, not keys: a key written twice would leave the map as it is but raise this
    // number.
    EXPECT_EQ(first.m_Order.size(), 38u);
    CAppSettings loaded;
    // The program folder differs from the one used above, so a path taken from the defaults
    // instead of the profile would start with /elsewhere and break the comparison.
    LoadAppSettings(loaded, first, "/elsewhere");
    EXPECT_EQ(Stored(loaded), first.m_Values);
    EXPECT_EQ(loaded.m_OutlineImport.commentChar, -3);
}

TEST(AppSettings, LandscapeSwapsThePageOfNewDrawings)
{
    // SetDefaults is not called: the page size of 2100 by 2970 already comes with a newly
    // constructed record.
    CAppSettings settings;
    settings.m_nPageOrientation = 2;
    const CDrawing drawing(settings.GetNewDrawingSettings());
    EXPECT_EQ(drawing.GetPageWidth(), 2970.0);
    EXPECT_EQ(drawing.GetPageHeight(), 2100.0);
}

TEST(AppSettings, PaperTablesAnswerOnlyTheirRows)
{
    struct Case {
        int group;
        int index;
        BOOL found;
        double width;
        double height;
    };
    // Groups 2 and 1 are tried at their first row, their last row and one past it; then come a
    // group without a table and a negative row.
    const Case cases[] = {
        {2, 0, TRUE, 1480.0, 2100.0}, {2, 5, TRUE, 8410.0, 11890.0}, {2, 6, FALSE, 0, 0},
        {1, 0, TRUE, 2159.0, 2794.0}, {1, 3, TRUE, 2794.0, 4318.0},  {1, 4, FALSE, 0, 0},
        {3, 0, FALSE, 0, 0},          {2, -1, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.index);
        // Both start at zero and the rows not found expect zero, so a failed lookup must not leave
        // a size behind.
        double width = 0.0;
        double height = 0.0;
        EXPECT_EQ(GetStandardPaperSize(c.group, c.index, width, height), c.found);
        EXPECT_DOUBLE_EQ(width, c.width);
        EXPECT_DOUBLE_EQ(height, c.height);
    }
}

TEST(Preferences, TheSheetShowsAndReadsBackThePageSizeAndSnap)
{
    CAppSettings settings;
    settings.SetDefaults("/p");
    // The fraction shows that the sheet cuts the value instead of rounding it: 15.7 appears as 15,
    // not 16.
    settings.m_dSnapSensitive = 15.7;
    CDefaultSheet sheet("Preferences...", nullptr, 0);
    FillPreferencesSheet(sheet, settings);
    EXPECT_EQ(sheet.m_GeneralPage.m_strSnapSensitive, "15");
    EXPECT_EQ(sheet.m_FoldersPage.m_strPathDraw, "/p/Samples");

    struct Case {
        int group;
        int index;
        const char* width;
        const char* height;
        double expectedWidth;
        double expectedHeight;
    };
    // Sizes are in tenths of a millimetre: 5 cm is 50 mm and becomes 500. Row 9 lies past the last
    // metric row, 5, so the typed text is used there.
    const Case cases[] = {
        {2, 0, "999", "999", 1480.0, 2100.0},    // the metric table wins over the typed size
        {1, 0, "1", "1", 2159.0, 2794.0},        // the inch table likewise
        {2, 9, "100 mm", "5 cm", 1000.0, 500.0}, // a row outside the table keeps the typed size
        {0, 0, "12 cm", "30 mm", 1200.0, 300.0}, // typed, with unit names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.index);
        // Every case starts from the same record, while the sheet is shared; that is why all four
        // page fields are set each time.
        CAppSettings copy = settings;
        sheet.m_GeneralPage.m_nPageSizeIndex = c.group;
        sheet.m_GeneralPage.m_nCasePageSize = c.index;
        sheet.m_GeneralPage.m_strPageWidth = c.width;
        sheet.m_GeneralPage.m_strPageHeight = c.height;
        ReadPreferencesSheet(sheet, copy);
        EXPECT_DOUBLE_EQ(copy.m_dPageSizeX, c.expectedWidth);
        EXPECT_DOUBLE_EQ(copy.m_dPageSizeY, c.expectedHeight);
        // The cut value is what comes back, so filling and reading the sheet turns 15.7 into 15
        // even though the field was never edited.
        EXPECT_EQ(copy.m_dSnapSensitive, 15.0);
    }
}

TEST(Preferences, OnlyAChangedSmartSelectionIsReported)
{
    CAppSettings settings;
    settings.SetDefaults("/p");
    CDefaultSheet sheet("Preferences...", nullptr, 3);
    FillPreferencesSheet(sheet, settings);
    // Nothing was edited since the fill, so the read must report no change.
    EXPECT_FALSE(ReadPreferencesSheet(sheet, settings));
    sheet.m_ViewPage.m_bSmartSelection = 1;
    EXPECT_TRUE(ReadPreferencesSheet(sheet, settings));
    EXPECT_EQ(settings.m_nSmartSelection, 1);
    // The read before has already stored the 1, so the same sheet now reports nothing: the
    // comparison is with the record, not with the state at the time of the fill.
    EXPECT_FALSE(ReadPreferencesSheet(sheet, settings));
}
