#include "grid_view_fixture.h"
#include "platform/dialogs/section_dlgs.h"

#include <gtest/gtest.h>

namespace {

using SK = SectionKind;
using GridViewSectionsTest = GridViewTest;

constexpr int kLineFlag = 2;
constexpr int kFillFlag = 3;
constexpr int kControlsFlag = 7;

TEST_F(GridViewSectionsTest, ViewSectionsShowsExactlyTheChosenKindsAndForgetsAbsentOnes)
{
    CGeometryFigure& figure = AddRectangle();
    figure.HideSections(SK::Line);
    ASSERT_TRUE(figure.IsSectionShown(SK::Controls));
    m_View.SetFigure(&figure);
    CDialogHook::Get().Reset();
    CDialogHook::Get().ScriptAnswer("CViewSectionDlg", [](CWnd& wnd) {
        auto& dialog = dynamic_cast<CViewSectionDlg&>(wnd);
        EXPECT_FALSE(dialog.m_bShow[kLineFlag]);
        EXPECT_TRUE(dialog.m_bHas[kLineFlag]);
        EXPECT_TRUE(dialog.m_bShow[kFillFlag]);
        EXPECT_FALSE(dialog.m_bHas[kControlsFlag]);
        dialog.m_bShow[kLineFlag] = TRUE;
        dialog.m_bShow[kFillFlag] = FALSE;
        return IDOK;
    });
    m_View.OnViewSections();
    EXPECT_TRUE(Section(SK::Line).IsVisible());
    EXPECT_FALSE(Section(SK::Fill).IsVisible());
    EXPECT_TRUE(figure.IsSectionShown(SK::Line));
    EXPECT_FALSE(figure.IsSectionShown(SK::Fill));
    EXPECT_FALSE(figure.IsSectionShown(SK::Controls)); // absent, so cleared

    // Cancel changes nothing.
    CDialogHook::Get().ScriptAnswer("CViewSectionDlg", [](CWnd& wnd) {
        auto& dialog = dynamic_cast<CViewSectionDlg&>(wnd);
        dialog.m_bShow[kFillFlag] = TRUE;
        return IDCANCEL;
    });
    m_View.OnViewSections();
    EXPECT_FALSE(Section(SK::Fill).IsVisible());
    EXPECT_FALSE(figure.IsSectionShown(SK::Fill));
    EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);
}

} // namespace
