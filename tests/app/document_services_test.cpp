// What a document asks of the running program: the last folder, the status bar's position
// panes, the active window's context after undo, the text bars while a text is edited, and the
// library list of a compound template.

#include "app/document_windows_fixture.h"
#include "library/library_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST_F(DocumentWindowsTest, ACompoundTemplatesLibrariesOpenInTheLibraryBar)
{
    StartEmpty();
    m_Folder.WriteFile("Flow.sgl", "");
    const std::string path = m_Folder.File("Compound.sgt");
    {
        CSchematDoc source;
        ASSERT_TRUE(source.OnNewDocument());
        GetOpenDocuments().m_LibraryFiles = {m_Folder.File("Flow.sgl")};
        source.SaveAsStorageFile(path.c_str());
        GetOpenDocuments().m_LibraryFiles.clear();
    }
    CSchematDoc* made = m_App->NewDocumentFromTemplate(path.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPathName(), "");
    ASSERT_EQ(Main().GetLibraryBar()->GetLibraryCount(), 1);
    EXPECT_EQ(Main().GetLibraryBar()->GetLibraryPath(0), m_Folder.File("Flow.sgl"));
    EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty()); // read, then handed on
}

} // namespace
