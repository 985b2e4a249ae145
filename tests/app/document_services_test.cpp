// What a document asks of the running program: the last folder, the status bar's position
// panes, the active window's context after undo, the text bars while a text is edited, and the
// library list of a compound template.

#include "app/document_windows_fixture.h"
#include "app/status_panes.h"
#include "app/toolbar.h"
#include "document/edit_record.h"
#include "figure/figure_fixtures.h"
#include "geometry/figure/geometry_figure.h"
#include "interaction/mouse_states.h"
#include "library/library_bar.h"
#include "support/framework_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test starts the program with StartEmpty, triggers one event through the application, a
// document or a view, and then checks the effect on another part: a folder setting, a status pane,
// a page's context, a bar's visibility or the library bar. StartEmpty has to come first, because
// m_App and the main window do not exist until then. State that could already hold the expected
// value is set to something else before the event, so a pass shows that the event changed it.
TEST_F(DocumentWindowsTest, ReadingOrSavingADrawingMakesItsFolderTheLastFolder)
{
    StartEmpty();
    const std::string drawings = m_App->m_strDrawFolder;
    std::filesystem::create_directories(m_Folder.File("Plans"));
    std::filesystem::create_directories(m_Folder.File("Other"));
    // SaveDrawing saves a document that was not opened through the application, and the
    // application's last folder must follow even so.
    const std::string path = SaveDrawing("Plans/plan.sgd");
    EXPECT_EQ(m_App->m_strLastFolder, m_Folder.File("Plans"));

    // Emptied so that opening the file has to set the folder again; the value left by the save
    // would otherwise satisfy the next check.
    m_App->m_strLastFolder.clear();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(path.c_str()));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(m_App->m_strLastFolder, m_Folder.File("Plans"));

    ASSERT_TRUE(document->OnSaveDocument(m_Folder.File("Other/copy.sgd").c_str()));
    EXPECT_EQ(m_App->m_strLastFolder, m_Folder.File("Other"));
    // The drawings folder, where the dialogs start, stays as the user set it.
    EXPECT_EQ(m_App->m_strDrawFolder, drawings);
}

TEST_F(DocumentWindowsTest, ClosingADocumentWindowBlanksTheSizeAndPositionPanes)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    // The second window keeps the document open when one window closes, so the test sees the
    // closing of a window and not of the whole document.
    CSchematView* second = document->OpenPageWindow(nullptr, 0);
    ASSERT_NE(second, nullptr);
    CIndicatorStatusBar* bar = m_App->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    // The panes need visible text first, or blank panes afterwards would prove nothing. A blanked
    // pane holds one space, not an empty string.
    bar->SetPositionPanes("W: 10 mm", "X: 5 mm");
    second->GetParentFrame()->SendMessage(WM_CLOSE);
    FrameworkDriver::RunIdle();
    EXPECT_EQ(document->GetViews().size(), 1u);
    EXPECT_EQ(bar->GetPaneText(1), " ");
    EXPECT_EQ(bar->GetPaneText(2), " ");
}

TEST_F(DocumentWindowsTest, UndoGivesThePageOfTheActiveWindowBackItsOwnContext)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    CSchematView* first = ViewOf(document);
    ASSERT_NE(first, nullptr);
    CSchematView* second = document->OpenPageWindow(nullptr, 0);
    ASSERT_NE(second, nullptr);
    // Makes the first window the active one whichever was active after the second opened. Undo is
    // expected to choose its context by the active view, so the test stops if this did not take
    // effect.
    Main().MDIActivate(dynamic_cast<CMDIChildWnd*>(first->GetParentFrame()));
    ASSERT_EQ(document->GetActiveDrawingView(), static_cast<CDrawingViewLink*>(first));

    // A step that adds a second page, to be undone.
    auto payload = std::make_unique<PageRestorePayload>();
    // The new page gets a root group of its own and goes in at index 1, behind the existing page.
    // Ownership passes from the payload to the record.
    payload->page = std::make_unique<CPage>();
    payload->page->SetRoot(std::make_unique<CGroupFigure>());
    payload->index = 1;
    CEditRecord change(EditKind::RestorePage, nullptr, std::move(payload));
    // The record is applied between BeginEdit and EndEdit so that it becomes one step, which the
    // single Undo below takes back: the page count goes from 2 to 1.
    document->BeginEdit();
    ASSERT_TRUE(document->ApplyEditRecord(change));
    ASSERT_TRUE(document->EndEdit());

    // The other window on the same page bound the page to its own context as it painted.
    CGroupFigure* root = document->GetDrawing().GetPage(0)->GetRoot();
    // Bound to the wrong window after the edit has ended, so the rebinding can only come from
    // Undo. An undo that merely removed the added page would leave the second window's context
    // here.
    root->SetContext(second->GetDrawContext());
    document->Undo();
    EXPECT_EQ(document->GetDrawing().GetPageCount(), 1);
    EXPECT_EQ(root->GetContext(), first->GetDrawContext());
}

TEST_F(DocumentWindowsTest, EditingATextShowsTheTextAndFormatBarsUnlessTheTextToolIsCurrent)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    CGroupFigure& root = *document->GetDrawing().GetPage(0)->GetRoot();
    auto owned = std::make_unique<CGeometryFigure>(&root, CDPoint(500, 400));
    // The reference is taken before ownership moves to the root group. Moving the unique_ptr does
    // not move the figure, so the reference stays valid.
    CGeometryFigure& figure = *owned;
    root.AddChild(std::move(owned));
    Place(figure, {.width = 400, .height = 200, .originX = 500, .originY = 400});
    CToolBarEx* bars[] = {Main().GetTextToolBar(), Main().GetFormatToolBar()};

    struct Case {
        const char* name;
        int tool;
        bool shown;
    };
    for (const Case& c :
         {Case{"the pointer", ToolSelect, true}, Case{"the rectangle", ToolRectangle, true},
          Case{"the text tool", ToolText, false}}) {
        SCOPED_TRACE(c.name);
        // Both bars are hidden before each case, otherwise bars shown by the pointer case would
        // still be visible in the later ones.
        for (CToolBarEx* bar : bars)
            Main().ShowControlBar(bar, FALSE, FALSE);
        // The tool is set before the edit begins, because the tool current at that moment decides
        // whether the bars appear.
        view->SetTool(c.tool);
        ASSERT_TRUE(view->BeginTextEdit(&figure));
        for (CToolBarEx* bar : bars)
            EXPECT_EQ(bar->IsWindowVisible() != FALSE, c.shown);
        // Ends the edit so that the next case can begin a new one on the same figure.
        view->EndTextEdit(TRUE);
    }
}

TEST_F(DocumentWindowsTest, ACompoundTemplatesLibrariesOpenInTheLibraryBar)
{
    StartEmpty();
    m_Folder.WriteFile("Flow.sgl", "");
    const std::string path = m_Folder.File("Compound.sgt");
    {
        CSchematDoc source;
        ASSERT_TRUE(source.OnNewDocument());
        // The list reaches the file through the shared COpenDocuments object; SaveAsStorageFile
        // receives nothing but the path.
        GetOpenDocuments().m_LibraryFiles = {m_Folder.File("Flow.sgl")};
        source.SaveAsStorageFile(path.c_str());
        // Cleared so that the library found in the bar later must have been read from the template
        // file.
        GetOpenDocuments().m_LibraryFiles.clear();
    }
    CSchematDoc* made = m_App->NewDocumentFromTemplate(path.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPathName(), "");
    // Stops the test if the bar is empty, since the next line asks for entry 0.
    ASSERT_EQ(Main().GetLibraryBar()->GetLibraryCount(), 1);
    EXPECT_EQ(Main().GetLibraryBar()->GetLibraryPath(0), m_Folder.File("Flow.sgl"));
    EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty()); // read, then handed on
}

} // namespace
