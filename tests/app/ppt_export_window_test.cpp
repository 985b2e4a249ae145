// File > Export > Power Point from a drawing window, and the presentation opened again.
#include "app/document_windows_fixture.h"
#include "document/page.h"
#include "ppt/library/ppt_objects_table.h"
#include "support/message_box_script.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Sends the export command to a three-page drawing's frame and opens the written file again, so
// the page count comes from the presentation on disk.
TEST_F(DocumentWindowsTest, PowerPointExportFromTheWindowOpensAgainWithItsPages)
{
    // The library of the typed shapes lies in Data beside the program, as the build puts it.
    std::filesystem::create_directories(m_Folder.File("Data"));
    ASSERT_TRUE(WritePptObjectsLibrary(m_Folder.File("Data/PptObjs.sgl")));
    StartEmpty();
    const std::string drawing = SaveDrawing("plan.sgd", {"First", "Second", "Third"});
    ASSERT_TRUE(m_App->OpenFileFromCommandLine(drawing.c_str()));
    FrameworkDriver::RunIdle();
    ASSERT_EQ(LiveDocuments().size(), 1u);
    CSchematView* view = ViewOf(LiveDocuments()[0]);
    ASSERT_NE(view, nullptr);
    // Both commands must be enabled while a drawing is open, but only 33366 is carried out below.
    for (const UINT id : {33366u, 33363u}) {
        CCmdUI state(id);
        view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        EXPECT_TRUE(state.IsEnabled()) << id;
    }

    const std::string deck = m_Folder.File("plan.ppt");
    CFileDialogAnswer answer;
    // The answer has no extension although plan.ppt is expected, so the export has to add it. It
    // is scripted before the command is sent, since no user is there to answer the dialog.
    answer.paths.push_back(m_Folder.File("plan"));
    CFileDialogHook::Get().ScriptAnswer(std::move(answer));
    EXPECT_TRUE(FrameworkDriver::SendCommand(FrameOf(LiveDocuments()[0]), 33366));
    FrameworkDriver::RunIdle();
    ASSERT_TRUE(std::filesystem::exists(deck));
    EXPECT_EQ(CFileDialogHook::Get().GetAskedNames().back(), m_Folder.File("plan"));

    EXPECT_TRUE(m_App->OpenFileFromCommandLine(deck.c_str()));
    FrameworkDriver::RunIdle();
    // The drawing stays open beside the presentation; stopping here on a failed import keeps index
    // 1 below within range.
    ASSERT_EQ(LiveDocuments().size(), 2u);
    EXPECT_EQ(LiveDocuments()[1]->GetDrawing().GetPageCount(), 3);
}
