// Presentations named in the Open dialog or on the command line become new drawings.
#include "app/document_windows_fixture.h"
#include "document/page.h"
#include "ppt/library/ppt_objects_table.h"
#include "support/message_box_script.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST_F(DocumentWindowsTest, APresentationOpensAsANewDrawingWithAPagePerSlide)
{
    // The library of the typed shapes lies in Data beside the program, as the build puts it.
    std::filesystem::create_directories(m_Folder.File("Data"));
    ASSERT_TRUE(WritePptObjectsLibrary(m_Folder.File("Data/PptObjs.sgl")));
    StartEmpty();
    const std::string deck = m_Folder.File("talk.ppt");
    std::filesystem::copy_file(std::string(SCHEMOGRAPH_CORPUS) +
                                   "/ppt/poi/test-data/slideshow/basic_test_ppt_file.ppt",
                               deck);
    EXPECT_TRUE(m_App->OpenFileFromCommandLine(deck.c_str()));
    FrameworkDriver::RunIdle();
    ASSERT_EQ(LiveDocuments().size(), 1u);
    CSchematDoc* document = LiveDocuments()[0];
    EXPECT_EQ(document->GetTitle(), "talk.ppt");
    EXPECT_EQ(document->GetPathName(), "");
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetDrawing().GetPageCount(), 2);

    // A file that is no presentation leaves no drawing and says so.
    const std::string noise = m_Folder.File("noise.ppt");
    m_Folder.WriteFile("noise.ppt", std::string(700, 'x'));
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, "Cannot open the file " + noise + ".");
        EXPECT_TRUE(m_App->OpenFileFromCommandLine(noise.c_str()));
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        EXPECT_EQ(boxes.GetAnsweredBoxes().back().request.caption, "Open");
    }
    FrameworkDriver::RunIdle();
    EXPECT_EQ(LiveDocuments().size(), 1u);
}
