/*
 * Checks how settings are looked up, first in INI text parsed from memory, then through the
 * profile functions. A profile lookup answers from the settings file, then from built-in font
 * substitutions, then from the caller's default. The file path is shared by the whole process, so
 * the fixture points it into a scratch folder and clears it afterwards.
 */
#include "platform/settings/ini_file.h"
#include "platform/settings/profile.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IniFileTest, FindsKeysBySectionWithoutRegardToCase)
{
    // Arial appears twice in one section and the first entry wins. Quotes come off only as a
    // matching pair, so the lone quote in Half stays part of the value.
    const CIniFile ini("; comment\n"
                       "top=outside any section\n"
                       "[Pscript TrueType Substitutions]\r\n"
                       "  Arial  =  ArialMT  \r\n"
                       "# another comment\n"
                       "Quoted=\"  two blanks  \"\n"
                       "Single='x'\n"
                       "Half=\"open\n"
                       "no equals sign here\n"
                       "arial=second entry loses\n"
                       "Empty=\n"
                       "=no key\n"
                       "[ Default values ]\n"
                       "Arial=other section\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value; // nullptr: not found
    };
    const Case cases[] = {
        {"", "top", "outside any section"},
        {"pscript truetype substitutions", "ARIAL", "ArialMT"},
        {"Pscript TrueType Substitutions", "Quoted", "  two blanks  "},
        {"Pscript TrueType Substitutions", "Single", "x"},
        {"Pscript TrueType Substitutions", "Half", "\"open"},
        {"Pscript TrueType Substitutions", "Empty", ""},
        {"Pscript TrueType Substitutions", "no equals sign here", nullptr},
        {"Default values", "Arial", "other section"},
        {"Default values", "Quoted", nullptr},
        {"Missing", "Arial", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const auto value = ini.Find(c.section, c.key);
        // Tells a missing key from one with an empty value: Empty must be found and hold "".
        ASSERT_EQ(value.has_value(), c.value != nullptr);
        if (value) {
            EXPECT_EQ(*value, c.value);
        }
    }
}

TEST(IniFileTest, SurvivesAnyBytes)
{
    std::string bytes;
    // 7919 leaves 239 modulo 256, an odd step, so 256 rounds in a row produce all byte values
    // once: 0, 239, 222 and so on.
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>((i * 7919) % 256);
    // One very long line of unclosed headers. The newline after it lets [s] start a fresh line, so
    // finding k shows that parsing recovers.
    bytes += std::string(100000, '[');
    bytes += "\n[s]\nk=v";
    const CIniFile ini(bytes);
    EXPECT_EQ(ini.Find("s", "k").value_or(""), "v");
    EXPECT_EQ(CIniFile::Load("/nonexistent/folder/file.ini").GetEntryCount(), 0u);
}

class ProfileTest : public ::testing::Test {
protected:
    ProfileTest() { SetSettingsFilePath(m_Folder.File("settings.ini")); }
    // Runs before m_Folder is destroyed, so the shared path stops naming the scratch file while
    // the folder still exists.
    ~ProfileTest() override { SetSettingsFilePath({}); }

    CScratchFolder m_Folder;
};

TEST_F(ProfileTest, ShippedSubstitutionsAnswerWhenTheFileIsSilent)
{
    const char* section = "Pscript TrueType Substitutions";
    // No file has been written yet. The built-in Helvetica must beat the default passed in, while
    // Garamond below has no substitute and gets the default.
    EXPECT_EQ(GetProfileString(section, "Arial", "Arial"), "Helvetica");
    EXPECT_EQ(GetProfileString(section, "times new roman", "x"), "Times-Roman");
    EXPECT_EQ(GetProfileString(section, "Courier New", "x"), "Courier");
    EXPECT_EQ(GetProfileString(section, "Garamond", "Garamond"), "Garamond");
    EXPECT_EQ(GetProfileString("Default values", "Arial", "none"), "none");

    // Written after the lookups above, so the new content has to be noticed without a reset call.
    m_Folder.WriteFile("settings.ini", "[Pscript TrueType Substitutions]\n"
                                       "Arial=ArialMT\n"
                                       "Garamond=Garamond-Regular\n");
    EXPECT_EQ(GetProfileString(section, "Arial", "Arial"), "ArialMT");
    EXPECT_EQ(GetProfileString(section, "Garamond", "Garamond"), "Garamond-Regular");
    EXPECT_EQ(GetProfileString(section, "Courier New", "x"), "Courier");
}

TEST_F(ProfileTest, ValuesAreCutToTheSize)
{
    m_Folder.WriteFile("settings.ini", "[s]\nk=" + std::string(300, 'a') + "\n");
    EXPECT_EQ(GetProfileString("s", "k", ""), std::string(255, 'a'));
    // The size counts a terminating null as in a C buffer: 4 leaves three characters. The default
    // is cut the same way, "default" to "def".
    EXPECT_EQ(GetProfileString("s", "k", "", 4), "aaa");
    EXPECT_EQ(GetProfileString("s", "k", "", 0), "");
    EXPECT_EQ(GetProfileString("s", "missing", "default", 4), "def");
}

TEST(SettingsPathTest, LiesUnderTheUsersConfigurationFolder)
{
    // An empty path selects the per-user location again. Just the tail is compared, since the
    // front depends on the user.
    SetSettingsFilePath({});
    const std::string path = GetSettingsFilePath();
    EXPECT_NE(path.find("/Schemograph/Schemograph.ini"), std::string::npos) << path;
}

} // namespace
