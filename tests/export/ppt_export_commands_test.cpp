/*
 * Runs the document's PowerPoint and text data exports with scripted dialogs and checks the files
 * they leave. File dialog answers are queued in the shared CFileDialogHook by a CPptFileScript,
 * which must be alive while the command runs and which, at its end, checks that the answers were
 * used up and resets the hook. Message boxes and the options dialog have scripts of their own.
 * Written presentations are imported again to count their pages. Tests that call the export
 * functions with a path skip the file dialog, while the command handlers go through it.
 */
#include "app/app_settings.h"
#include "document/schemat_doc.h"
#include "export_fixture.h"
#include "platform/dialogs/export_text_prop.h"
#include "platform/dialogs/file_dialog.h"
#include "ppt/import/ppt_importer.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

/// Scripts the file dialogs of one test; every scripted answer must be used.
class CPptFileScript {
public:
    // The hook outlives this object, so only one script may be alive at a time: the end of one
    // would clear the answers of another.
    CPptFileScript() { CFileDialogHook::Get().BeginScript(); }
    ~CPptFileScript()
    {
        // An answer left over means an expected dialog did not open; an unexpected one opened with
        // no answer waiting. Both are checked before Reset, and with EXPECT because a destructor
        // cannot use ASSERT.
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        EXPECT_EQ(CFileDialogHook::Get().GetUnexpectedCount(), 0);
        CFileDialogHook::Get().Reset();
    }
    // A copy would run the checks and the reset a second time.
    CPptFileScript(const CPptFileScript&) = delete;
    CPptFileScript& operator=(const CPptFileScript&) = delete;

    // An empty optional gives an answer without paths, which stands for Cancel. Returning the
    // script lets answers be chained in the order the dialogs ask.
    CPptFileScript& Answer(std::optional<std::string> path)
    {
        CFileDialogAnswer answer;
        if (path)
            answer.paths.push_back(std::move(*path));
        CFileDialogHook::Get().ScriptAnswer(std::move(answer));
        return *this;
    }
};

/// The pages the importer reads from the file; -1 when it is no presentation.
int ImportedPages(const std::string& path)
{
    CSchematDoc imported;
    CPptImporter importer(&imported, path);
    // A failed import gives -1 and not 0, so it cannot be taken for a presentation without pages.
    if (!importer.Import())
        return -1;
    return imported.GetDrawing().GetPageCount();
}

class PptExportCommandTest : public ::testing::Test {
protected:
    ExportWindow m_Window;
    CScratchFolder m_Folder;
};

TEST_F(PptExportCommandTest, TheDialogOffersPresentationsAndTheNameGetsItsExtension)
{
    // The dot in the folder's name is the point: a search for the last dot in the whole path would
    // take "my.files/deck" for a name that already has an extension.
    std::filesystem::create_directories(m_Folder.File("my.files"));
    // Only .ppt counts as the extension, in capitals too: deck.pps gets a second one, upper.PPT
    // stays as typed.
    const struct {
        std::string typed;
        std::string written;
    } cases[] = {
        {m_Folder.File("deck"), m_Folder.File("deck.ppt")},
        {m_Folder.File("deck.pps"), m_Folder.File("deck.pps.ppt")},
        {m_Folder.File("upper.PPT"), m_Folder.File("upper.PPT")},
        {m_Folder.File("my.files/deck"), m_Folder.File("my.files/deck.ppt")},
    };
    for (const auto& c : cases) {
        CPptFileScript files;
        files.Answer(c.typed);
        m_Window.document.OnExportPowerPoint();
        // The entry belongs to the hook, so it may be used only until files goes out of scope at
        // the end of this round.
        const auto& asked = CFileDialogHook::Get().GetAskedDialogs().at(0);
        EXPECT_EQ(asked.filter, "PowerPoint Files (*.ppt)|*.ppt||");
        EXPECT_EQ(asked.defaultExtension, "ppt");
        EXPECT_EQ(asked.title, "Save As");
        EXPECT_TRUE(std::filesystem::exists(c.written)) << c.typed;
        EXPECT_EQ(ImportedPages(c.written), 1) << c.written;
    }
    // Nothing but the presentations: the temporary files are gone.
    EXPECT_EQ(m_Folder.List().size(), 4u);
}

TEST_F(PptExportCommandTest, CancelWritesNothingAndAReadOnlyFileIsAskedAgain)
{
    {
        // This script has its own block so that its reset comes before the second script is
        // filled.
        CPptFileScript files;
        files.Answer(std::nullopt);
        m_Window.document.OnExportPowerPoint();
        EXPECT_TRUE(m_Folder.List().empty());
    }
    const std::string locked = m_Folder.File("locked.ppt");
    m_Folder.WriteFile("locked.ppt", "old");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, "The File " + locked + " is read only.");
    CPptFileScript files;
    // The first answer picks the locked file. After the message the dialog comes again, and the
    // second answer cancels it, which ends the command.
    files.Answer(locked).Answer(std::nullopt);
    m_Window.document.OnExportPowerPoint();
    ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
    EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Save As");
    EXPECT_EQ(m_Folder.ReadFile("locked.ppt"), "old");
}

TEST_F(PptExportCommandTest, AFileThatCannotBeWrittenIsReportedAndAnOldFileStays)
{
    const std::string missing = m_Folder.File("no such folder/deck.ppt");
    {
        // The block ends this box script before the next one begins.
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, "Cannot open the file " + missing);
        m_Window.document.ExportPowerPointFile(missing.c_str());
        EXPECT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
    }
    EXPECT_TRUE(m_Folder.List().empty());

    // A folder of that name stands where the file would go: the rename fails, the folder and
    // everything in it stay, and no temporary file is left.
    const std::string blocked = m_Folder.File("blocked.ppt");
    // The inner folder shows whether the blocking one was emptied or replaced.
    std::filesystem::create_directories(blocked + "/inside");
    CMessageBoxScript boxes;
    boxes.Answer(IDOK, "Cannot open the file " + blocked);
    m_Window.document.ExportPowerPointFile(blocked.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inside"));
    EXPECT_EQ(m_Folder.List().size(), 1u);
}

TEST_F(PptExportCommandTest, SaveAsHandsATextPathToTheTextDataExportWithoutASecondDialog)
{
    // With no answer queued, a dialog that opened would be counted as unexpected and fail the test
    // when the script ends.
    CPptFileScript files; // no file dialog may be asked
    CDialogScript dialogs;
    char shownSeparator = 0;
    dialogs.Answer("CExportTextProp", [&](CWnd& window) {
        auto& options = dynamic_cast<CExportTextProp&>(window);
        // Read before it is overwritten, otherwise the test would see its own semicolon.
        shownSeparator = options.m_Separators.m_Separator;
        options.m_Separators.m_Separator = ';';
        return IDOK;
    });
    // Taken before the export, which stores the separator chosen in the dialog in these settings.
    const char kept = GetAppSettings().m_TextDataSeparators.m_Separator;
    const std::string path = m_Folder.File("n.txt");
    m_Window.document.ExportTextDataFile(path.c_str());
    EXPECT_TRUE(CFileDialogHook::Get().GetAskedDialogs().empty());
    // The options dialog starts from the settings, and what it chose is written and kept.
    EXPECT_EQ(shownSeparator, kept);
    EXPECT_TRUE(std::filesystem::exists(path)) << "nothing was written";
    EXPECT_EQ(GetAppSettings().m_TextDataSeparators.m_Separator, ';');
    // The settings are shared with other tests, so the old separator goes back. The checks above
    // are all EXPECT, so a failed one still gets here.
    GetAppSettings().m_TextDataSeparators.m_Separator = kept;
}

TEST_F(PptExportCommandTest, TheTextDataDialogOffersTextFilesAndCancellingTheOptionsWritesNothing)
{
    CPptFileScript files;
    files.Answer(m_Folder.File("data"));
    CDialogScript dialogs;
    dialogs.Answer("CExportTextProp", [](CWnd&) { return IDCANCEL; });
    m_Window.document.OnExportTextData();
    const auto& asked = CFileDialogHook::Get().GetAskedDialogs().at(0);
    EXPECT_EQ(asked.filter, "Text Files (*.txt)|*.txt||");
    EXPECT_EQ(asked.defaultExtension, "txt");
    // The typed name has no extension, so the file to look for is the one with the default
    // extension added.
    EXPECT_FALSE(std::filesystem::exists(m_Folder.File("data.txt")));
}

} // namespace
