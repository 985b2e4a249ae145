// Opening a drawing in a process that installed nothing beforehand: the document brings up the
// compound storage it keeps its objects in by itself.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "platform/ole/structured_storage.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

TEST(OpenWithoutSetup, AFlatDrawingOpensAndSavesWithNoStorageEngineInstalledBeforehand)
{
    const CScratchFolder folder;
    const std::string path = folder.File("plan.sgd");
    {
        CSchematDoc written;
        ASSERT_TRUE(written.OnNewDocument());
        written.GetDrawing().GetPage(0)->SetName("Ground floor");
        ASSERT_TRUE(written.OnSaveDocument(path.c_str()));
    }
    ASSERT_TRUE(CSchematDoc::IsDocumentFile(path.c_str())) << "not a flat drawing file";
    // As a fresh process is: no storage engine installed.
    SetStructuredStorageProvider(nullptr);

    CSchematDoc document;
    ASSERT_TRUE(document.OnOpenDocument(path.c_str()));
    ASSERT_EQ(document.GetDrawing().GetPageCount(), 1);
    EXPECT_EQ(document.GetDrawing().GetPage(0)->GetName(), "Ground floor");
    EXPECT_EQ(document.GetPathName(), path);
    EXPECT_NE(GetStructuredStorageProvider(), nullptr);
    // Its temporary storage works: the document saves again.
    const std::string copy = folder.File("copy.sgd");
    ASSERT_TRUE(document.OnSaveDocument(copy.c_str()));
    CSchematDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(copy.c_str()));
    EXPECT_EQ(reopened.GetDrawing().GetPage(0)->GetName(), "Ground floor");
}
