/*
 * Checks writing settings: values survive a round trip, edits leave the rest of a hand-written
 * file in place, and failed writes stay readable from memory until a later write succeeds. The
 * recent file list is stored through the same profile functions. The path and the cache outlive a
 * single test, so the fixture resets both before and after.
 */
#include "platform/framework/recent_file_list.h"
#include "platform/settings/profile.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps line endings as they are on disk, so comparisons see them exactly. A file that
// can't be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces existing content. The temporary stream closes at the end of the statement, so the text
// is in the file before the next call. The parent folder must exist, and a failed open goes
// unreported.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class SettingsProfileWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values that could not be saved are kept in memory, so without this reset one test's
        // values could reach the next.
        ResetProfileCache();
        // The Schemograph folder doesn't exist yet; the first successful write has to create it.
        SetSettingsFilePath(m_Folder.File("Schemograph/Schemograph.ini"));
    }
    void TearDown() override
    {
        SetSettingsFilePath({});
        ResetProfileCache();
    }
    std::string Path() const { return m_Folder.File("Schemograph/Schemograph.ini"); }

    CScratchFolder m_Folder;
};

TEST_F(SettingsProfileWriteTest, StringsAndNumbersComeBackAsWritten)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* readBack;
    };
    const Case cases[] = {
        {"Default values", "PathDraw", "/home/user/Drawings", "/home/user/Drawings"},
        {"Default values", "Blanks", "  two blanks  ", "  two blanks  "},
        {"Default values", "Quoted", "\"quoted\"", "\"quoted\""},
        {"Default values", "Empty", "", ""},
        {"Default values", "Equals", "a=b;c#d", "a=b;c#d"},
        {"Default values", "Lines", "one\ntwo", "one two"}, // a value stays on its line
        {"Other Section", "pathdraw", "elsewhere", "elsewhere"},
    };
    // Writes all cases before reading one back, so a later write that damaged an earlier entry
    // would show. PathDraw and pathdraw differ only in case but live in different sections, and
    // must not overwrite each other.
    for (const Case& c : cases)
        ASSERT_TRUE(WriteProfileString(c.section, c.key, c.value)) << c.key;
    for (const Case& c : cases)
        EXPECT_EQ(GetProfileString(c.section, c.key, "missing"), c.readBack) << c.key;

    struct IntCase {
        int value;
        const char* text;
    };
    // The three values go to the same key, so each write must replace the last. The default 99 is
    // none of them, which makes a failed lookup visible.
    for (const IntCase c :
         {IntCase{0, "0"}, IntCase{-17, "-17"}, IntCase{2147483647, "2147483647"}}) {
        ASSERT_TRUE(WriteProfileInt("Default values", "Number", c.value));
        EXPECT_EQ(GetProfileInt("Default values", "Number", 99), c.value);
        EXPECT_EQ(GetProfileString("Default values", "Number", ""), c.text);
    }
    // Names compare without regard to case; a missing or non-numeric value gives the default.
    EXPECT_EQ(GetProfileInt("DEFAULT VALUES", "number", 5), 2147483647);
    EXPECT_EQ(GetProfileInt("Default values", "PathDraw", 5), 5);
    EXPECT_EQ(GetProfileInt("Default values", "Nothing", -3), -3);

    // Removing a key, then a section.
    ASSERT_TRUE(WriteProfileString("Default values", "Blanks", nullptr));
    EXPECT_EQ(GetProfileString("Default values", "Blanks", "gone"), "gone");
    // A null value removes one key; a null key removes the whole section, including its header
    // line in the file.
    ASSERT_TRUE(WriteProfileString("Other Section", nullptr, nullptr));
    EXPECT_EQ(GetProfileString("Other Section", "pathdraw", "gone"), "gone");
    EXPECT_EQ(ReadFile(Path()).find("Other Section"), std::string::npos);
}

TEST_F(SettingsProfileWriteTest, AHandWrittenFileKeepsItsCommentsAndForeignSections)
{
    WriteFile(m_Folder.File("Schemograph"), ""); // not yet a folder: removed below
    std::filesystem::remove(m_Folder.File("Schemograph"));
    // The stream in WriteFile does not create folders, so this one has to be there first.
    std::filesystem::create_directories(m_Folder.File("Schemograph"));
    WriteFile(Path(), "; written by hand\r\n"
                      "[Foreign]\r\n"
                      "keep=me\r\n"
                      "# a comment\r\n"
                      "\r\n"
                      "[Default values]\r\n"
                      "; inner comment\r\n"
                      "Existing=1\r\n"
                      "\r\n"
                      "[Later]\r\n"
                      "x=y\r\n");
    // The entry is replaced where it stands and takes the spelling of the call: Existing=1 becomes
    // existing=2. New lands after the section's last entry, before the blank line that separates
    // [Later], and the added section goes to the end after a blank line of its own. CRLF endings
    // come back as LF.
    ASSERT_TRUE(WriteProfileString("Default values", "existing", "2"));
    ASSERT_TRUE(WriteProfileString("Default values", "New", "x"));
    ASSERT_TRUE(WriteProfileString("Added Section", "k", "v"));
    EXPECT_EQ(ReadFile(Path()), "; written by hand\n"
                                "[Foreign]\n"
                                "keep=me\n"
                                "# a comment\n"
                                "\n"
                                "[Default values]\n"
                                "; inner comment\n"
                                "existing=2\n"
                                "New=x\n"
                                "\n"
                                "[Later]\n"
                                "x=y\n"
                                "\n"
                                "[Added Section]\n"
                                "k=v\n");
    // No temporary file is left beside it.
    EXPECT_EQ(m_Folder.List(), (std::vector<std::string>{"Schemograph"}));
    // List above shows just the top folder, so the entries beside the settings file are counted
    // here: one, the file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Folder.File("Schemograph")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(SettingsProfileWriteTest, AnUnwritableFolderIsReportedOnceAndLosesNothing)
{
    // The settings folder's place is taken by a file: nothing can be written there.
    WriteFile(m_Folder.File("Schemograph"), "not a folder");
    {
        CMessageBoxScript boxes;
        // One answer is prepared for two failing writes, and the count below must stay at one.
        boxes.Answer(IDOK);
        EXPECT_FALSE(WriteProfileString("Default values", "PathDraw", "/d"));
        EXPECT_FALSE(WriteProfileInt("Default values", "Zoom", 150)); // no second box
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        const std::string& text = boxes.GetAnsweredBoxes()[0].request.text;
        EXPECT_NE(text.find(Path()), std::string::npos) << text;
    }
    // The file still can't exist, so these answers come from memory: a write that returned false
    // has kept its value.
    EXPECT_EQ(GetProfileString("Default values", "PathDraw", ""), "/d");
    EXPECT_EQ(GetProfileInt("Default values", "Zoom", 0), 150);

    // Once the folder can be made, the next write brings everything kept to the file.
    std::filesystem::remove(m_Folder.File("Schemograph"));
    // Writes a third key, yet PathDraw and Zoom must reach the file too, in the order they were
    // first set.
    ASSERT_TRUE(WriteProfileString("Default values", "Other", "o"));
    EXPECT_EQ(ReadFile(Path()), "[Default values]\nPathDraw=/d\nZoom=150\nOther=o\n");
}

TEST_F(SettingsProfileWriteTest, NamesTheFileCannotGiveBackAreRefused)
{
    // A bracket or line break would end the header early, and the leading blank would be trimmed
    // when read, so the name would no longer match.
    for (const char* section : {"", "a]b", "line\nbreak", " padded"})
        EXPECT_FALSE(WriteProfileString(section, "k", "v")) << section;
    // Written out, a=b would read back as key a, ;comment as a comment line and [x like the start
    // of a header.
    for (const char* key : {"", "a=b", ";comment", "[x"})
        EXPECT_FALSE(WriteProfileString("Default values", key, "v")) << key;
    // A refused name must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(SettingsProfileWriteTest, TheRecentFileListKeepsFourNewestFirst)
{
    CRecentFileList list(4);
    for (const char* path : {"/a", "/b", "/c", "/d", "/e"})
        list.Add(path);
    EXPECT_EQ(list.GetFiles(), (std::vector<std::string>{"/e", "/d", "/c", "/b"}));
    // A path already listed moves to the front instead of appearing twice; the others keep their
    // order.
    list.Add("/c");
    EXPECT_EQ(list.GetFiles(), (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
    // The index counts from zero, so this drops /b and leaves three entries. The stored keys count
    // from one, so File3 is the last and File4 must be absent.
    list.Remove(std::size_t{3});
    list.WriteList();
    EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), "/c");
    EXPECT_EQ(GetProfileString("Recent File List", "File3", ""), "/d");
    EXPECT_EQ(GetProfileString("Recent File List", "File4", "none"), "none");
    CRecentFileList reread(4);
    reread.ReadList();
    EXPECT_EQ(reread.GetFiles(), list.GetFiles());
    // Menu texts: a number, the path (shortened in the current folder), '&' doubled.
    list.Add("/work/R&D.sgd");
    // The first & marks the digit as the menu shortcut; the one in R&D is doubled so that it shows
    // as a character. /c lies outside /work and keeps its full path.
    EXPECT_EQ(list.GetMenuText(0, "/work"), "&1 R&&D.sgd");
    EXPECT_EQ(list.GetMenuText(1, "/work"), "&2 /c");
    EXPECT_EQ(list.GetMenuText(9), "");
}

} // namespace
