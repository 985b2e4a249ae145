/*
 * Tests CFileDialog without showing one, by queuing answers in CFileDialogHook before DoModal is
 * called. Each DoModal takes the next answer, and the dialog's getters then report the paths and
 * the folder. The fixture resets the shared hook around each test and fails a test that leaves
 * answers unused or opens a dialog it did not expect.
 */
#include "platform/dialogs/file_dialog.h"
#include "platform/framework/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DialogsFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override { CFileDialogHook::Get().Reset(); }
    void TearDown() override
    {
        // Checked before Reset, which would wipe the counts.
        EXPECT_EQ(CFileDialogHook::Get().GetScriptedAnswerCount(), 0u);
        EXPECT_EQ(CFileDialogHook::Get().GetUnexpectedCount(), 0);
        CFileDialogHook::Get().Reset();
    }
};

TEST_F(DialogsFileDialogTest, ChosenFilesAndTheFolderShownComeBackInDialogOrder)
{
    struct Case {
        DWORD flags;
        CFileDialogAnswer answer;
        int result;
        std::vector<std::string> paths;
        const char* folder;
    };
    const std::vector<std::string> three{"/d/c.sgd", "/d/a.sgd", "/d/b.sgd"};
    // The same three files come back whole and unsorted with OFN_ALLOWMULTISELECT, but only
    // "/d/c.sgd" without it. On cancel the folder is the one in the answer or, if that is empty,
    // the initial "/start".
    const Case cases[] = {
        {OFN_ALLOWMULTISELECT, {three, ""}, IDOK, three, "/d"},
        {0, {three, ""}, IDOK, {"/d/c.sgd"}, "/d"},
        {OFN_ALLOWMULTISELECT, {{}, "/where/the/user/went"}, IDCANCEL, {}, "/where/the/user/went"},
        {0, {{}, ""}, IDCANCEL, {}, "/start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CFileDialogHook::Get().ScriptAnswer(c.answer);
        CFileDialog dialog(TRUE, "sgd", "", "Drawings (*.sgd)|*.sgd|All Files (*.*)|*.*||");
        dialog.SetFlags(c.flags);
        dialog.SetInitialFolder("/start");
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.GetPathNames(), c.paths);
        EXPECT_EQ(dialog.GetPathName(), c.paths.empty() ? std::string() : c.paths.front());
        EXPECT_EQ(dialog.GetFolderShown(), c.folder);
        EXPECT_EQ(dialog.GetDefaultExtension(), "sgd");
    }
}

TEST_F(DialogsFileDialogTest, TheOneFileScriptStillAnswersAndCancels)
{
    CFileDialogHook::Get().ScriptAnswer(std::optional<std::string>("/x/one.sgd"));
    // An empty optional stands for cancel, one with a path for OK.
    CFileDialogHook::Get().ScriptAnswer(std::optional<std::string>{});
    CFileDialog open(TRUE, "sgd", "first", "");
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), "/x/one.sgd");
    CFileDialog save(FALSE, "sgd", "second", "");
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    // The cancelled dialog is listed too, in the order of asking.
    EXPECT_EQ(CFileDialogHook::Get().GetAskedNames(),
              (std::vector<std::string>{"first", "second"}));
}

} // namespace
