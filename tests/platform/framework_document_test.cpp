/*
 * Checks how CDocument derives its title from its path and how DoFileSave chooses the file to
 * write. CNotingDocument replaces the real writing with a record of the paths, and CFileDialogHook
 * supplies scripted answers to the save dialog. Together they show whether a name was asked for,
 * what was written and which path the document ends up with.
 */
#include "platform/framework/document.h"

#include "platform/dialogs/file_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(DocumentTest, PathGivesTheFileNameAsTitle)
{
    // The title is what follows the last slash, backslash or drive colon, so "D:plan.sgd" gives
    // "plan.sgd".
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"C:\\Drawings\\Plan 1.sgd", "Plan 1.sgd"},
        {"/home/user/plan.sgd", "plan.sgd"},
        {"D:plan.sgd", "plan.sgd"},
        {"plan.sgd", "plan.sgd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CDocument document;
        document.SetPathName(c.path);
        EXPECT_EQ(document.GetPathName(), c.path);
        EXPECT_EQ(document.GetTitle(), c.title);
    }
}

TEST(DocumentTest, NewDocumentHasATitleAndNoPath)
{
    CDocument document;
    document.SetTitle("Drawing1");
    EXPECT_EQ(document.GetTitle(), "Drawing1");
    EXPECT_EQ(document.GetPathName(), "");
}

/// A document that notes the paths it was asked to write, and writes or fails as told.
class CNotingDocument : public CDocument {
public:
    BOOL OnSaveDocument(const char* path) override
    {
        // Noted before the result is returned, so a failed save still shows which path was tried.
        m_Written.emplace_back(path);
        return m_bWrites;
    }

    std::vector<std::string> m_Written;
    BOOL m_bWrites = TRUE;
};

TEST(DocumentTest, SavingADocumentWithoutAFileAsksForOneFirst)
{
    // In the failing row "/d/plan.sgd" is tried, but the document must stay without a path: a
    // chosen name is kept only once the save succeeds.
    const struct {
        const char* name;
        const char* ownPath; // the document's file before; "" for none
        const char* chosen;  // the save dialog's answer; none cancels
        BOOL writes;
        BOOL result;
        const char* written; // the path written; "" for none
        const char* pathAfter;
    } cases[] = {
        {"untitled, a name chosen", "", "/d/plan.sgd", TRUE, TRUE, "/d/plan.sgd", "/d/plan.sgd"},
        {"untitled, cancelled", "", nullptr, TRUE, FALSE, "", ""},
        {"untitled, the save fails", "", "/d/plan.sgd", FALSE, FALSE, "/d/plan.sgd", ""},
        {"with a file", "/d/own.sgd", nullptr, TRUE, TRUE, "/d/own.sgd", "/d/own.sgd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool untitled = *c.ownPath == '\0';
        CNotingDocument document;
        // SetPathName would set a title too, so only the untitled document is given one directly.
        if (untitled)
            document.SetTitle("Drawing1");
        else
            document.SetPathName(c.ownPath, FALSE);
        document.m_bWrites = c.writes;
        CFileDialogHook& dialogs = CFileDialogHook::Get();
        // The hook is one shared object. It is reset before and after each row so that answers and
        // counts don't leak into the next.
        dialogs.Reset();
        dialogs.BeginScript();
        // An empty optional plays the user cancelling. Nothing is scripted for a document that has
        // a file, because no dialog may open for it.
        if (untitled)
            dialogs.ScriptAnswer(c.chosen ? std::optional<std::string>(c.chosen) : std::nullopt);
        EXPECT_EQ(document.DoFileSave(), c.result);
        // Only a document without a file asks, suggesting its title.
        EXPECT_EQ(dialogs.GetAskedNames(),
                  untitled ? std::vector<std::string>{"Drawing1"} : std::vector<std::string>{});
        EXPECT_EQ(dialogs.GetUnexpectedCount(), 0);
        EXPECT_EQ(document.m_Written, *c.written == '\0' ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.written});
        EXPECT_EQ(document.GetPathName(), c.pathAfter);
        dialogs.Reset();
    }
}

} // namespace
