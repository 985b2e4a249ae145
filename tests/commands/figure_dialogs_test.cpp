// The Behaviour, Protection, Double-Click, Information and Hyperlink dialogs of the drawing
// view: what they show, what they change in one undo step, and the double-click changes that
// go with a link.

#include "app/hyperlink.h"
#include "commands/commands_fixture.h"
#include "figures/ole_figure.h"
#include "figures/picture_figure.h"
#include "platform/dialogs/figure_dlgs.h"
#include "platform/dialogs/paint_link_dlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace command_ids;

// Runs the dialog commands of the drawing view without a user: a test selects figures, scripts a
// reply with Answer and then runs the command id, which hands the dialog to the scripted function.
// That function checks the values shown, edits the dialog's members and returns the button
// pressed. The reply has to be scripted before Run, because the dialog is answered while the
// command is still running. Model snapshots taken around Run go to ExpectUndoRedo. The last test
// works on CFileAlias alone and needs no window.
constexpr UINT kBehaviour = 32861;
constexpr UINT kProtection = 32856;
constexpr UINT kDoubleClick = 32904;
constexpr UINT kInformation = 33025;
constexpr UINT kHyperlink = 32924;

struct FigureDialogWindow : CommandsWindow {
    // The hook is reached through a static accessor and outlives the window, so it is cleared at
    // both ends to keep one test's answers out of the next.
    FigureDialogWindow() { CDialogHook::Get().Reset(); }
    ~FigureDialogWindow()
    {
        // An answer still waiting means that its dialog never opened and that the checks inside it
        // never ran. The count must be read before Reset clears it.
        EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);
        CDialogHook::Get().Reset();
    }

    // The name picks the dialog to answer and the template argument gives its type. The two must
    // agree, because the cast to a reference throws std::bad_cast for another type.
    template <class Dialog>
    void Answer(const char* name, int result, std::function<void(Dialog&)> fill)
    {
        // Both values are captured by copy, since the lambda runs later, inside Run, when the
        // arguments of Answer are gone.
        CDialogHook::Get().ScriptAnswer(name, [result, fill](CWnd& dialog) {
            fill(dynamic_cast<Dialog&>(dialog));
            return result;
        });
    }

    CFigure* Picture(CDPoint at)
    {
        // The root owns the figure after the move, which empties the unique_ptr, so the plain
        // pointer is taken first. Bounds are updated last, once the context and the origin are
        // set.
        auto picture = std::make_unique<CPictureFigure>();
        CFigure* added = picture.get();
        Root().AddChild(std::move(picture));
        added->SetContext(&Context());
        added->OriginX.SetDouble(at.x);
        added->OriginY.SetDouble(at.y);
        added->UpdateBounds();
        return added;
    }
};

TEST(FigureDialogs, ProtectionSetsTheChangedLocksOfEveryFigureInOneStep)
{
    FigureDialogWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    window.Select({a, b});
    const auto before = window.Model();
    window.Answer<CProtectDlg>("CProtectDlg", IDOK, [](CProtectDlg& dialog) {
        EXPECT_FALSE(dialog.m_LockWidth);
        dialog.m_LockWidth = TRUE;
        // A value counts only together with its changed flag, which is how a selection of several
        // figures keeps the locks that were not touched.
        dialog.m_bLockWidthChanged = TRUE;
        dialog.m_LockDelete = TRUE;
        dialog.m_bLockDeleteChanged = TRUE;
        dialog.m_LockRotate = TRUE; // not reported as changed: stays
    });
    window.Run(kProtection);
    for (CFigure* figure : {a, b}) {
        EXPECT_TRUE(figure->GetLockWidth());
        EXPECT_TRUE(figure->GetLockDelete());
        EXPECT_FALSE(figure->GetLockRotate());
    }
    window.ExpectUndoRedo(before, window.Model());
}

TEST(FigureDialogs, BehaviourNeverSwitchesDimensionsWithAnOleObjectButAppliesTheRest)
{
    FigureDialogWindow window;
    CFigure* a = window.Box({100, 100});
    window.Select({a});
    const BOOL handles = a->GetObjHandles();
    window.Answer<CBehaviorDlg>("CBehaviorDlg", IDOK, [handles](CBehaviorDlg& dialog) {
        EXPECT_TRUE(dialog.m_bCanSwitch1D);
        EXPECT_EQ(dialog.m_ObjHandles, handles);
        // Inverting the present value guarantees a real change whatever the default is; a fixed
        // TRUE could pass without the command storing anything.
        dialog.m_ObjHandles = !handles;
        dialog.m_bObjHandlesChanged = TRUE;
        dialog.m_ResizeBehaviour = 1;
        dialog.m_bResizeBehaviourChanged = TRUE;
    });
    const auto before = window.Model();
    window.Run(kBehaviour);
    EXPECT_EQ(a->GetObjHandles(), !handles);
    EXPECT_EQ(a->GetResizeBehaviour(), 1);
    window.ExpectUndoRedo(before, window.Model());
}

TEST(FigureDialogs, BehaviourSwitchesToOneDimensionUnlessAnOleObjectIsSelected)
{
    FigureDialogWindow window;
    CFigure* a = window.Box({100, 100});
    // Both halves of the test make the same edits, so only the selection differs between them. The
    // box alignment is toggled from the value shown, so it changes on each run.
    const auto switchTo1D = [](CBehaviorDlg& dialog) {
        dialog.m_b2D = FALSE;
        dialog.m_b2DChanged = TRUE;
        dialog.m_AlignBox = !dialog.m_AlignBox;
        dialog.m_bAlignBoxChanged = TRUE;
    };
    auto ole = std::make_unique<COleFigure>();
    CFigure* object = ole.get();
    window.Root().AddChild(std::move(ole));
    object->SetContext(&window.Context());
    window.Select({object, a});
    const BOOL alignBox = a->GetAlignBox();
    window.Answer<CBehaviorDlg>("CBehaviorDlg", IDOK, [&](CBehaviorDlg& dialog) {
        EXPECT_FALSE(dialog.m_bCanSwitch1D);
        switchTo1D(dialog);
    });
    window.Run(kBehaviour);
    // The box could switch on its own, as the second half shows, but one OLE object in the
    // selection holds it back too.
    EXPECT_TRUE(a->Is2D());
    EXPECT_EQ(a->GetAlignBox(), !alignBox); // the rest is still applied

    window.Select({a});
    window.Answer<CBehaviorDlg>("CBehaviorDlg", IDOK, [&](CBehaviorDlg& dialog) {
        EXPECT_TRUE(dialog.m_bCanSwitch1D);
        switchTo1D(dialog);
    });
    // Taken after the first run has already toggled the alignment, so the comparison covers the
    // second step alone.
    const auto before = window.Model();
    window.Run(kBehaviour);
    EXPECT_FALSE(a->Is2D());
    window.ExpectUndoRedo(before, window.Model());
}

TEST(FigureDialogs, DoubleClickOffersOnlyWhatEveryFigureAllowsAndShowsActionTenAsOne)
{
    FigureDialogWindow window;
    CFigure* picture = window.Picture({50, 50});
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    window.Select({a, b});
    window.Run(kGroup);
    // The picture was added first and no guide exists, so the new group is the last figure in the
    // order.
    CFigure* group = window.Order().back();
    // Written straight into the settings, ahead of the snapshot, so this is part of the starting
    // state and not of the undo step.
    picture->GetDblClickSettings().action = 10; // without an action row to run
    window.Select({picture, group});
    window.Answer<CDblClickDlg>("CDblClickDlg", IDOK, [](CDblClickDlg& dialog) {
        EXPECT_EQ(dialog.m_Action, 1);
        EXPECT_FALSE(dialog.m_bAllow10);
        // A picture forbids 2, 3 and 6, a group 6; neither has a link to follow.
        const BOOL expected[] = {TRUE, FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, TRUE};
        // Actions count from 1 and the array from 0: action 4 reads expected[3], which is TRUE.
        // Action 10 lies outside the table and is checked through m_bAllow10.
        for (int action = 1; action <= 9; ++action)
            EXPECT_EQ(dialog.IsAllowed(action), expected[action - 1]) << action;
    });
    const auto before = window.Model();
    window.Run(kDoubleClick);
    EXPECT_EQ(picture->GetDblClick(), 1); // OK stores what was shown
    EXPECT_EQ(group->GetDblClick(), 1);
    window.ExpectUndoRedo(before, window.Model());
}

TEST(FigureDialogs, InformationNamesAnUnnamedFigureOnOk)
{
    FigureDialogWindow window;
    CFigure* a = window.Box({100, 100});
    window.Select({a});
    const std::string expectedName = "ObjID" + std::to_string(a->GetId());
    // The callback leaves m_strName alone, so the name stored later is the one the dialog
    // proposed; a figure with id 7 would become ObjID7.
    window.Answer<CInformationDlg>("CInformationDlg", IDOK, [&](CInformationDlg& dialog) {
        EXPECT_EQ(dialog.m_strName, expectedName);
        EXPECT_EQ(dialog.m_strObjID, std::to_string(a->GetId()));
        EXPECT_EQ(dialog.m_strIndex, "1");
        dialog.m_strInfo = "notes";
    });
    const auto before = window.Model();
    window.Run(kInformation);
    EXPECT_EQ(a->GetName(), expectedName);
    EXPECT_EQ(a->GetInfoText(), "notes");
    window.ExpectUndoRedo(before, window.Model());
}

TEST(FigureDialogs, AddingALinkFollowsItAndRemovingItResetsTheDoubleClickInTheSameStep)
{
    FigureDialogWindow window;
    CFigure* a = window.Box({100, 100});
    window.Select({a});
    const int standard = a->GetDblClick();
    window.Answer<CPaintLinkDlg>("CPaintLinkDlg", IDOK, [](CPaintLinkDlg& dialog) {
        // A kind of -1 stands for no link in both directions: it is shown for a figure without
        // one, and returning it below removes the link.
        EXPECT_EQ(dialog.m_nKind, -1);
        dialog.m_nKind = CHyperlink::File;
        dialog.m_strTarget = "/tmp/other.sgd";
    });
    window.Run(kHyperlink);
    ASSERT_NE(a->GetHyperlink(), nullptr);
    EXPECT_EQ(a->GetDblClick(), 5);
    // The link holds an alias and not the plain path, so it has to be resolved before it can be
    // compared.
    EXPECT_EQ(CFileAlias::ResolveAlias(a->GetHyperlink()->GetAlias()), "/tmp/other.sgd");
    // Kept to compare addresses after Undo. The link leaves the figure in between, so a copy made
    // by Undo would fail the check.
    const CHyperlink* added = a->GetHyperlink();

    window.Answer<CPaintLinkDlg>("CPaintLinkDlg", IDOK, [](CPaintLinkDlg& dialog) {
        EXPECT_EQ(dialog.m_nKind, CHyperlink::File);
        dialog.m_nKind = -1;
    });
    window.Run(kHyperlink);
    EXPECT_EQ(a->GetDblClick(), 2); // a geometry figure's own double-click
    // Two commands changed the link and the double-click twice each, yet two Undos restore
    // everything, so each pair shares one step.
    window.Run(kUndo);
    EXPECT_EQ(a->GetHyperlink(), added) << "undo gives back the former link itself";
    EXPECT_EQ(a->GetDblClick(), 5);
    window.Run(kUndo);
    EXPECT_EQ(a->GetHyperlink(), nullptr);
    EXPECT_EQ(a->GetDblClick(), standard);
}

TEST(FileAlias, KeepsThePathAndRefusesForeignBytes)
{
    CFileAlias alias;
    // An empty path is refused and leaves the alias without bytes.
    EXPECT_FALSE(alias.MakeAlias(""));
    EXPECT_TRUE(alias.GetBytes().empty());
    ASSERT_TRUE(alias.MakeAlias("C:/drawings/a b.sgd"));
    EXPECT_EQ(CFileAlias::ResolveAlias(alias.GetBytes()), "C:/drawings/a b.sgd");
    EXPECT_EQ(CFileAlias::ResolveAlias({}), "");
    // The four leading letters with nothing after them give an empty path. The next input has
    // bytes following, but its first letter differs, and it gives an empty path as well.
    EXPECT_EQ(CFileAlias::ResolveAlias({'S', 'G', 'F', 'A'}), "");
    EXPECT_EQ(CFileAlias::ResolveAlias({'x', 'G', 'F', 'A', 1, 'a'}), "");
    // One character over the limit is enough for a refusal.
    EXPECT_FALSE(alias.MakeAlias(std::string(CFileAlias::kMaxPath + 1, 'a')));
}

} // namespace
