// Library files in the bar: opened once per path, made, saved and closed with their questions,
// damaged files refused whole, and the PowerPoint objects' library.

#include "app/schemat_app.h"
#include "document/rich_document.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/dialogs/file_dialog.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Drives a CLibraryBar against real files in a scratch folder and checks which libraries stay
// open, which one is current and what ends up on disk. Answers to file dialogs and message boxes
// are queued before the call that raises them, so a test also fixes which questions come and in
// what order. The fixture starts the file dialog script before the test body and checks afterwards
// that it was used up. Sample files are made by saving a real library, and the damaged ones are
// cut or altered copies of such a file. The last test adds an application object whose program
// path lies in the scratch folder.
constexpr UINT IDS_CANT_LOAD_LIBRARY = 33201;
constexpr UINT IDS_CANT_SAVE_LIBRARY = 33200;

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps every byte as stored, which the cuts at fixed offsets rely on. A file that
    // cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next open. Opening truncates, so a shorter case can follow a longer one under the same
    // name.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Question(const std::string& name)
{
    // The question holds the library's name, not its path, and the text is matched with its line
    // break.
    return "Library " + name + " was changed.\nSave changes?";
}

class LibraryFilesTest : public ::testing::Test {
protected:
    LibraryFilesTest() { CFileDialogHook::Get().BeginScript(); }
    ~LibraryFilesTest() override
    {
        // These run after the test body, when its local bar and scripts are gone. They are EXPECTs
        // because a fatal assertion cannot be used in a destructor, and because Reset must still
        // run: the hook is shared and would carry leftover answers into the next test.
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        EXPECT_EQ(CFileDialogHook::Get().GetUnexpectedCount(), 0);
        CFileDialogHook::Get().Reset();
    }

    /// A library file with three items.
    std::string WriteSample(const std::string& name)
    {
        CShapeLibrary library;
        library.SetName(name);
        // Position -1 appends, and without a bitmap each item gets the default picture, so icons
        // and items stay equal in number.
        for (int i = 1; i <= 3; ++i)
            library.AddItem(rich_document::MakeGeometry(i, nullptr), -1, nullptr);
        const std::string path = m_Folder.File(name + ".sgl");
        EXPECT_TRUE(library.SaveToFile(path));
        return path;
    }

    // Held in the base class, so it exists before a derived fixture's constructor builds paths
    // from it and is removed only after that fixture's destructor has run.
    CScratchFolder m_Folder;
};

TEST_F(LibraryFilesTest, AZeroLengthFileOpensAsAnEmptyUnnamedLibrary)
{
    const std::string path = m_Folder.File("empty.sgl");
    // No bytes at all counts as a new library rather than a damaged one: the open succeeds, and
    // the library starts unmodified.
    WriteBytes(path, "");
    CLibraryBar bar;
    ASSERT_TRUE(bar.OpenLibraryFile(path));
    ASSERT_EQ(bar.GetLibraryCount(), 1);
    EXPECT_EQ(bar.GetLibrary(0)->GetName(), "Unnamed");
    EXPECT_EQ(bar.GetLibrary(0)->GetItemCount(), 0);
    EXPECT_FALSE(bar.GetLibrary(0)->IsModified());
}

TEST_F(LibraryFilesTest, TheSamePathTwiceGivesOneLibraryCurrentWithNoItemSelected)
{
    const std::string first = WriteSample("First");
    const std::string second = WriteSample("Second");
    CLibraryBar bar;
    ASSERT_TRUE(bar.OpenLibraryFile(first));
    ASSERT_TRUE(bar.OpenLibraryFile(second));
    // Gives the bar a selection in Second, so that the later check for no selection shows that
    // reopening First cleared it.
    bar.SelectItem(1);
    // The same file written with "." and ".." is the same path.
    const std::string roundabout = m_Folder.GetPath() + "/./sub/../First.sgl";
    // The folder has to exist, because the file system may resolve "sub/.." only through a real
    // "sub".
    std::filesystem::create_directory(m_Folder.File("sub"));
    ASSERT_TRUE(bar.OpenLibraryFile(roundabout));
    EXPECT_EQ(bar.GetLibraryCount(), 2);
    // First was opened first and keeps index 0; reopening it moves the current library back from 1
    // to 0.
    EXPECT_EQ(bar.GetCurrentLibrary(), 0);
    EXPECT_FALSE(bar.HasSelectedItem());
    EXPECT_EQ(bar.GetLibrary(0)->GetItemCount(), 3);
}

TEST_F(LibraryFilesTest, DamagedOrMissingFilesSayCantLoadAndAddNothing)
{
    const std::string good = ReadBytes(WriteSample("Good"));
    // The cuts and the step below need this size. With fewer than 23 bytes the step size / 23
    // would be 0 and the loop would not end.
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The two count cases keep the 4 format bytes, then add the name length 4 in little-endian
    // order, "Good", 16 zero bytes and a count at offset 28: 0x7FFFFFFF (2147483647) or 0x80000000
    // (-2147483648 as a signed number). The explicit lengths given to std::string are needed,
    // since the literals contain zero bytes and would otherwise end at the first one.
    std::vector<Case> cases{
        {"format only", good.substr(0, 4)},
        {"cut in the name", good.substr(0, 9)},
        {"cut in the first item", good.substr(0, 60)},
        {"cut in the icons", good.substr(0, good.size() - 40)},
        {"huge item count", good.substr(0, 4) + std::string("\x04\0\0\0Good", 8) +
                                std::string(16, '\0') + std::string("\xFF\xFF\xFF\x7F", 4)},
        {"most negative count", good.substr(0, 4) + std::string("\x04\0\0\0Good", 8) +
                                    std::string(16, '\0') + std::string("\0\0\0\x80", 4)},
    };
    // Bytes flipped across the file: each is refused or read, never more.
    for (std::size_t at = 24; at < good.size(); at += good.size() / 23) {
        std::string flipped = good;
        // The XOR with a nonzero value always changes the byte. With a file of 2300 bytes the step
        // is 100, and offsets 24, 124 and so on up to 2224 are tried.
        flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
        // At the last byte there is no next one, so 0xFF then replaces the flipped byte itself and
        // nothing is written past the end.
        flipped[at + 1 < good.size() ? at + 1 : at] = '\xFF';
        cases.push_back({"flipped", flipped});
    }
    CLibraryBar bar;
    // The undamaged file stays open at index 0 throughout, as the library that a failed open must
    // not disturb.
    ASSERT_TRUE(bar.OpenLibraryFile(m_Folder.File("Good.sgl")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_Folder.File("damaged.sgl");
        WriteBytes(path, c.bytes);
        // The hook is used directly because a case may or may not raise a box. A successful open
        // leaves the queued answer unused, so each round starts from a clean hook.
        CMessageBoxHook::Get().Reset();
        CMessageBoxHook::Get().ScriptAnswer(IDOK);
        const int before = bar.GetLibraryCount();
        const BOOL opened = bar.OpenLibraryFile(path);
        const auto answered = CMessageBoxHook::Get().GetAnsweredBoxes();
        // Either outcome is accepted, but not a mixture: opened means no box and one more library,
        // refused means exactly one box and the same count.
        if (opened) {
            EXPECT_TRUE(answered.empty());
            CMessageBoxHook::Get().Reset();
            EXPECT_EQ(bar.GetLibraryCount(), before + 1);
            std::filesystem::remove(path); // the next one is a new path
            // The library just opened is the current one, so this closes it and leaves Good alone
            // for the next case.
            bar.OnCloseLibrary();
        } else {
            // Fatal, because the next lines read answered[0].
            ASSERT_EQ(answered.size(), 1u);
            EXPECT_EQ(answered[0].request.promptId, IDS_CANT_LOAD_LIBRARY);
            EXPECT_EQ(answered[0].request.text, "Can't load library\n" + path);
            EXPECT_EQ(bar.GetLibraryCount(), before);
        }
        EXPECT_EQ(bar.GetLibrary(0)->GetName(), "Good"); // nothing open is lost
    }
    CMessageBoxHook::Get().Reset();

    // Missing: said like a damaged file, not silently ignored.
    CMessageBoxScript script;
    script.Answer(IDOK, "Can't load library\n" + m_Folder.File("missing.sgl"));
    EXPECT_FALSE(bar.OpenLibraryFile(m_Folder.File("missing.sgl")));
    EXPECT_EQ(bar.GetLibraryCount(), 1);
}

TEST_F(LibraryFilesTest, NewLibrariesAreNumberedOnAndNeverAgain)
{
    CLibraryBar bar;
    // The base has neither number nor extension; the bar appends both, so the third library gets
    // base + "3.sgl" and the name "Untitled3".
    const std::string base = m_Folder.GetPath() + "/Untitled";
    bar.OnNewLibrary(base);
    bar.OnNewLibrary(base);
    EXPECT_EQ(bar.GetLibrary(0)->GetName(), "Untitled1");
    EXPECT_EQ(bar.GetLibrary(1)->GetName(), "Untitled2");
    EXPECT_EQ(bar.GetCurrentLibrary(), 1);
    // GetPath already returns a proposed path, but HasPath stays false until the user has chosen
    // one.
    EXPECT_FALSE(bar.GetLibrary(1)->HasPath());
    {
        CMessageBoxScript script;
        // A new library counts as changed from the start, so closing it asks even though nothing
        // was added.
        script.Answer(IDNO, Question("Untitled2"));
        bar.OnCloseLibrary();
    }
    bar.OnNewLibrary(base);
    ASSERT_EQ(bar.GetLibraryCount(), 2);
    // Only Untitled1 is open here and 2 is free again, yet the numbering goes on to 3.
    EXPECT_EQ(bar.GetLibrary(1)->GetName(), "Untitled3");
    EXPECT_EQ(bar.GetLibrary(1)->GetPath(), base + "3.sgl");
    CMessageBoxScript script;
    // One answer each for Untitled1 and Untitled3.
    script.Answer(IDNO).Answer(IDNO);
    EXPECT_TRUE(bar.CloseAllForExit());
}

TEST_F(LibraryFilesTest, CloseAllLeavesExactlyTheCancelledLibraryOpenAndCurrent)
{
    CLibraryBar bar;
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(bar.OpenLibraryFile(WriteSample(name)));
    for (int i = 0; i < 3; ++i)
        bar.GetLibrary(i)->SetHeader(1, "changed");
    {
        CMessageBoxScript script;
        // Libraries are asked about from last to first, so closing one does not shift the indexes
        // of those still to come. Cancel at B keeps only B; A is still asked about and closed.
        script.Answer(IDNO, Question("C")).Answer(IDCANCEL, Question("B")).Answer(IDNO, Question("A"));
        bar.OnCloseAllLibraries();
    }
    ASSERT_EQ(bar.GetLibraryCount(), 1);
    EXPECT_EQ(bar.GetLibrary(0)->GetName(), "B");
    // B moved from index 1 to 0 when A was closed, and the current index has to follow it.
    EXPECT_EQ(bar.GetCurrentLibrary(), 0);
    EXPECT_TRUE(bar.GetLibrary(0)->IsModified());
    CMessageBoxScript script;
    script.Answer(IDNO);
    EXPECT_TRUE(bar.CloseAllForExit());
}

TEST_F(LibraryFilesTest, CancelAtExitKeepsEveryLibrary)
{
    CLibraryBar bar;
    ASSERT_TRUE(bar.OpenLibraryFile(WriteSample("A")));
    ASSERT_TRUE(bar.OpenLibraryFile(WriteSample("B")));
    bar.GetLibrary(0)->SetHeader(1, "changed");
    bar.GetLibrary(1)->SetHeader(1, "changed");
    {
        CMessageBoxScript script;
        // At exit the order is first to last. The No for A does not close it yet: libraries go
        // only once every question has been answered without Cancel, so the Cancel at B leaves
        // both open.
        script.Answer(IDNO, Question("A")).Answer(IDCANCEL, Question("B"));
        EXPECT_FALSE(bar.CloseAllForExit());
    }
    EXPECT_EQ(bar.GetLibraryCount(), 2);
    CMessageBoxScript script;
    // Both are asked about again, as the No given before the Cancel did not clear A's changed
    // flag.
    script.Answer(IDNO).Answer(IDNO);
    EXPECT_TRUE(bar.CloseAllForExit());
    EXPECT_EQ(bar.GetLibraryCount(), 0);
    EXPECT_EQ(bar.GetCurrentLibrary(), -1);
}

TEST_F(LibraryFilesTest, SaveAsOnANewLibraryAsksOnceAndWrites)
{
    CLibraryBar bar;
    bar.OnNewLibrary(m_Folder.GetPath() + "/Untitled");
    const std::string target = m_Folder.File("Mine.sgl");
    CFileDialogHook::Get().ScriptAnswer(target);
    EXPECT_TRUE(bar.OnSaveLibraryAs());
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(bar.GetLibrary(0)->GetPath(), target);
    EXPECT_TRUE(bar.GetLibrary(0)->HasPath());
    EXPECT_FALSE(bar.GetLibrary(0)->IsModified());
    // A new library goes straight through one dialog; the chosen path then replaces the proposed
    // one and lets the next save run without asking.
    EXPECT_EQ(CFileDialogHook::Get().GetAskedNames().size(), 1u);
    // Saving again asks nothing.
    EXPECT_TRUE(bar.OnSaveLibrary());
}

TEST_F(LibraryFilesTest, AReadOnlyTargetIsRefusedAndTheDialogComesAgain)
{
    const std::string locked = m_Folder.File("Locked.sgl");
    // The file must exist beforehand, since it is an existing read-only file that gets refused.
    WriteBytes(locked, "");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    CLibraryBar bar;
    bar.OnNewLibrary(m_Folder.GetPath() + "/Untitled");
    const std::string target = m_Folder.File("Free.sgl");
    // The first answer leads to the message and a second dialog, which takes the next answer. The
    // fixture checks that both were used.
    CFileDialogHook::Get().ScriptAnswer(locked);
    CFileDialogHook::Get().ScriptAnswer(target);
    CMessageBoxScript script;
    script.Answer(IDOK, "The File " + locked + " is read only.");
    EXPECT_TRUE(bar.OnSaveLibraryAs());
    EXPECT_EQ(bar.GetLibrary(0)->GetPath(), target);
    EXPECT_TRUE(ReadBytes(locked).empty());
}

TEST_F(LibraryFilesTest, AFailedSaveKeepsTheLibraryOpenAndChanged)
{
    CLibraryBar bar;
    ASSERT_TRUE(bar.OpenLibraryFile(WriteSample("Kept")));
    bar.GetLibrary(0)->SetHeader(1, "changed");
    // The folder "gone" is not created, so writing to this path fails.
    const std::string gone = m_Folder.File("gone/Kept.sgl");
    bar.GetLibrary(0)->SetPath(gone);
    {
        CMessageBoxScript script;
        // Yes starts the save, the failure raises its own box, and the close is then given up so
        // that the changes are not lost.
        script.Answer(IDYES, Question("Kept")).Answer(IDOK, IDS_CANT_SAVE_LIBRARY);
        bar.OnCloseLibrary();
    }
    ASSERT_EQ(bar.GetLibraryCount(), 1);
    EXPECT_TRUE(bar.GetLibrary(0)->IsModified());
    {
        CMessageBoxScript script;
        script.Answer(IDYES, Question("Kept")).Answer(IDOK, IDS_CANT_SAVE_LIBRARY);
        // A failed save stops the exit just as Cancel does.
        EXPECT_FALSE(bar.CloseAllForExit());
    }
    EXPECT_EQ(bar.GetLibraryCount(), 1);
    CMessageBoxScript script;
    // No drops the changes without trying the bad path again.
    script.Answer(IDNO);
    EXPECT_TRUE(bar.CloseAllForExit());
}

TEST_F(LibraryFilesTest, TheSaveQuestionWritesAChangedLibrary)
{
    CLibraryBar bar;
    const std::string path = WriteSample("Saved");
    ASSERT_TRUE(bar.OpenLibraryFile(path));
    bar.GetLibrary(0)->SetHeader(2, "second");
    {
        CMessageBoxScript script;
        script.Answer(IDYES, Question("Saved"));
        bar.OnCloseLibrary();
    }
    EXPECT_EQ(bar.GetLibraryCount(), 0);
    CShapeLibrary reread;
    // A separate library reads the file back, so the checks see what was written and not what the
    // bar held in memory.
    ASSERT_TRUE(reread.Open(path));
    EXPECT_EQ(reread.GetHeader(2), "second");
    EXPECT_EQ(reread.GetItemCount(), 3);
    EXPECT_EQ(reread.GetIcons().GetImageCount(), 3);
}

class PptObjectsLibraryTest : public LibraryFilesTest {
protected:
    PptObjectsLibraryTest()
    {
        m_App = std::make_unique<CSchematApp>();
        // The library is looked for below the folder of this program path, in Data/Shapes, which
        // places the whole search inside the scratch folder.
        m_App->SetCommandLine(m_Folder.File("schemograph"), {});
    }
    // The loaded library outlives a single call, so it is freed here, while m_App still exists,
    // and the next test starts without one.
    ~PptObjectsLibraryTest() override { FreePptObjectsLibrary(); }

    std::unique_ptr<CSchematApp> m_App;
};

TEST_F(PptObjectsLibraryTest, IsFoundBelowDataOrSaidMissingOrEmptyAndTriedAgain)
{
    const std::string message = "Can't load library PptObjs.sgl.";
    {
        CMessageBoxScript script;
        script.Answer(IDOK, message);
        EXPECT_FALSE(LoadPowerPointObjectsLibrary());
    }
    std::filesystem::create_directories(m_Folder.File("Data/Shapes"));
    const std::string path = m_Folder.File("Data/Shapes/PptObjs.sgl");
    // The bar opens a zero-length file as an empty library, but here a library without items is a
    // failure with the same message as a missing file.
    WriteBytes(path, "");
    {
        CMessageBoxScript script;
        script.Answer(IDOK, message);
        EXPECT_FALSE(LoadPowerPointObjectsLibrary());
    }
    EXPECT_EQ(GetPptObjectsLibraryFigure(0), nullptr);
    // The sample is written in the scratch root and then moved over the empty file. The next load
    // succeeds only because earlier failures are not remembered.
    std::filesystem::rename(WriteSample("PptObjs"), path);
    EXPECT_TRUE(LoadPowerPointObjectsLibrary());
    EXPECT_NE(GetPptObjectsLibraryFigure(0), nullptr);
    EXPECT_NE(GetPptObjectsLibraryFigure(2), nullptr);
    // Three items make 0 to 2 valid; an index on either side gives null.
    EXPECT_EQ(GetPptObjectsLibraryFigure(3), nullptr);
    EXPECT_EQ(GetPptObjectsLibraryFigure(-1), nullptr);
}

} // namespace
