#pragma once

// A drawing view whose page holds rectangles, with the means to run the view's commands as the
// menus do, read their update state, and compare the whole model before and after Undo and Redo.

#include "document/document_snapshot.h"
#include "document/edit_step.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "platform/framework/cmd_ui.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_ids {
inline constexpr UINT kGroup = 32779;
inline constexpr UINT kGroupItems = 1170;
inline constexpr UINT kUngroup = 32780;
inline constexpr UINT kUngroupItems = 32795;
inline constexpr UINT kDelete = 32775;
inline constexpr UINT kBackspace = 32773;
inline constexpr UINT kDeleteInText = 33206;
inline constexpr UINT kBackspaceInText = 33207;
inline constexpr UINT kSelectAll = 57642;
inline constexpr UINT kSendToBack = 32783;
inline constexpr UINT kBringToFront = 32782;
inline constexpr UINT kSendToStepBack = 33034;
inline constexpr UINT kBringToStepFront = 33035;
inline constexpr UINT kFlipHorizontal = 32792;
inline constexpr UINT kFlipVertical = 32793;
inline constexpr UINT kRotateLeft = 32785;
inline constexpr UINT kRotateRight = 32784;
inline constexpr UINT kSmartConnect = 32841;
inline constexpr UINT kDirectConnect = 33215;
inline constexpr UINT kSnap = 32843;
inline constexpr UINT kGlue = 33159;
inline constexpr UINT kSmartConnection = 33232;
inline constexpr UINT kDirectConnection = 33233;
inline constexpr UINT kUndo = 57643;
inline constexpr UINT kRedo = 57644;
} // namespace command_ids

struct CommandsWindow : DisplayWindow {
    CommandsWindow() : DisplayWindow(400, 300, 2000, 1500) { document.SetGridShown(FALSE); }

    /// A rectangle drawn as the rectangle tool draws it, from its top-left corner at the page
    /// point, put on the page as undo puts a figure back.
    CFigure* Box(CDPoint at, CDPoint size = {100, 60})
    {
        std::unique_ptr<CFigure> drawn =
            view.CreateShapeFromDrag(at, CDPoint(at.x + size.x, at.y + size.y));
        CFigure* box = drawn.get();
        document.InsertFigure(std::move(drawn), Root(), -1);
        box->SetTrackMode(-1);
        box->ResetHandleRecords();
        return box;
    }

    /// A guide through the page point, last in the root's list.
    CFigure* Guide(double y)
    {
        auto guide = std::make_unique<CGuideFigure>(&Root(), CDPoint(0, y), TRUE);
        CFigure* added = guide.get();
        Root().AddChild(std::move(guide));
        added->SetContext(&Context());
        added->UpdateBounds();
        return added;
    }

    void Select(const std::vector<CFigure*>& figures)
    {
        view.DeselectByLayer(-1);
        for (CFigure* figure : figures)
            view.SelectFigure(figure, FALSE);
    }

    /// The update state of a command: enabled, and its check mark.
    CCmdUI Update(UINT id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
        return ui;
    }
    BOOL IsEnabled(UINT id) { return Update(id).IsEnabled(); }
    int Check(UINT id) { return Update(id).GetCheck(); }

    /// Runs a command as a menu item does; no step is left open after it.
    void Run(UINT id)
    {
        EXPECT_TRUE(view.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
        EXPECT_EQ(History().GetRecordingStep(), nullptr) << "a step left open by " << id;
    }

    /// Each scroll bar's range: the horizontal minimum and maximum, then the vertical ones.
    std::vector<int> ScrollRanges()
    {
        std::vector<int> both(4);
        Bar(SB_HORZ).GetScrollRange(&both[0], &both[1]);
        Bar(SB_VERT).GetScrollRange(&both[2], &both[3]);
        return both;
    }

    /// The scroll ranges as a command left them, which a fresh measure of the page must find
    /// again.
    std::vector<int> ExpectFreshScrollRanges(const char* when)
    {
        SCOPED_TRACE(when);
        const std::vector<int> left = ScrollRanges();
        view.UpdateScrollRanges();
        EXPECT_EQ(left, ScrollRanges());
        return left;
    }

    CUndoHistory& History() { return document.GetDrawing().GetUndoHistory(); }
    std::vector<FigureSnapshot> Model() { return TakeDocumentSnapshot(document); }

    /// The root's members, in stacking order.
    std::vector<CFigure*> Order() { return Members(Root()); }
    static std::vector<CFigure*> Members(CGroupFigure& group)
    {
        std::vector<CFigure*> members;
        for (const auto& child : group.GetChildren())
            members.push_back(child.get());
        return members;
    }

    /// After a command that left the model as `after`: Undo brings `before` back, Redo
    /// `after`, and a second Undo `before` again.
    void ExpectUndoRedo(const std::vector<FigureSnapshot>& before,
                        const std::vector<FigureSnapshot>& after)
    {
        ASSERT_TRUE(document.CanUndo());
        Run(command_ids::kUndo);
        ExpectSameDocument(Model(), before, "after Undo", 1e-6);
        ASSERT_TRUE(document.CanRedo());
        Run(command_ids::kRedo);
        ExpectSameDocument(Model(), after, "after Redo", 1e-6);
        Run(command_ids::kUndo);
        ExpectSameDocument(Model(), before, "after the second Undo", 1e-6);
    }
};
