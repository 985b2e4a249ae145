// A page jump of a double click made in a group window shows the page in the document's first
// page window, never in the group window.

#include "app/document_windows_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST_F(DocumentWindowsTest, APageJumpFromAGroupWindowUsesTheFirstPageWindow)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    auto second = std::make_unique<CPage>();
    second->SetRoot(std::make_unique<CGroupFigure>());
    second->SetId(1);
    document->GetDrawing().AddPage(std::move(second));
    document->RenumberPages();
    CGroupFigure& root = *document->GetDrawing().GetPage(0)->GetRoot();
    auto owned = std::make_unique<CGroupFigure>();
    CGroupFigure& group = *owned;
    root.AddChild(std::move(owned));
    group.SetId(17);
    group.GetDblClickSettings().action = 9;
    group.GetDblClickSettings().page = 1;

    CSchematView* pageView = ViewOf(document);
    ASSERT_NE(pageView, nullptr);
    CSchematView* groupView =
        document->OpenEditGroupWindow(&group, 1, nullptr, document->GetDrawing().GetPage(0));
    ASSERT_NE(groupView, nullptr);
    ASSERT_NE(groupView, pageView);
    const CGroupFigure* shownByGroupWindow = groupView->GetShownFigure();

    groupView->DoubleClickLink(&group, 1);
    EXPECT_EQ(pageView->GetPageIndex(), 1);
    EXPECT_EQ(pageView->GetShownFigure(), document->GetDrawing().GetPage(1)->GetRoot());
    EXPECT_EQ(groupView->GetShownFigure(), shownByGroupWindow) << "the group window stays";
}

TEST_F(DocumentWindowsTest, EditGroupOpensAWindowOnTheFirstSelectedGroup)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    CGroupFigure& root = *document->GetDrawing().GetPage(0)->GetRoot();
    auto ownedOther = std::make_unique<CGroupFigure>();
    auto ownedGroup = std::make_unique<CGroupFigure>();
    CGroupFigure& other = *ownedOther;
    CGroupFigure& group = *ownedGroup;
    other.SetId(5); // an unselected group is not opened
    group.SetId(6);
    root.AddChild(std::move(ownedOther));
    root.AddChild(std::move(ownedGroup));
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);

    // Nothing selected: no window.
    EXPECT_TRUE(view->OnArrangeCommand(32796));
    EXPECT_EQ(view->GetShownFigure(), &root);
    EXPECT_EQ(document->GetViews().size(), 1u);

    view->SelectFigure(&group, FALSE);
    EXPECT_TRUE(view->OnArrangeCommand(32796));
    CSchematView* groupView = nullptr;
    for (CView* each : document->GetViews()) {
        if (each != view)
            groupView = dynamic_cast<CSchematView*>(each);
    }
    ASSERT_NE(groupView, nullptr) << "Edit Group opened no window";
    EXPECT_EQ(groupView->GetShownFigure(), &group);
}

TEST_F(DocumentWindowsTest, AnActionCommandsPromptIsThePromptOfTheRowItRuns)
{
    StartEmpty();
    auto* document = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(document, nullptr);
    CSchematView* view = ViewOf(document);
    ASSERT_NE(view, nullptr);
    CGroupFigure& root = *document->GetDrawing().GetPage(0)->GetRoot();
    auto owned = std::make_unique<CGroupFigure>();
    CGroupFigure& figure = *owned;
    root.AddChild(std::move(owned));
    const double values[] = {0.0, 5.0, 0.0};
    const char* prompts[] = {"Open the valve", "(passed over)", "Close the valve"};
    for (int i = 0; i < 3; ++i) {
        auto row = std::make_unique<CActionRow>();
        row->Action.SetValue(values[i]);
        row->Prompt.SetText(prompts[i]);
        figure.AppendAction(std::move(row));
    }
    view->SelectFigure(&figure, FALSE);
    std::string text;
    Main().GetCommandPrompt(33049, text);
    EXPECT_EQ(text, "Open the valve");
    Main().GetCommandPrompt(33050, text);
    EXPECT_EQ(text, "Close the valve");
    Main().GetCommandPrompt(33051, text);
    EXPECT_EQ(text, "");
    view->ClearSelection();
    Main().GetCommandPrompt(33049, text);
    EXPECT_EQ(text, "") << "nothing selected";
}

} // namespace
