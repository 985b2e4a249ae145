// The text block of a selected group (its topmost member's) under the text box tool: pressed
// with the mouse, its handles and its frame drag like a figure's own text block, with the same
// records, and leave the group and its members' boxes alone; undo and redo act on the member's
// block.

#include "document/edit_record.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "interaction/drag_window_fixture.h"
#include "interaction/finish_fixture.h"
#include "interaction/keys_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Two rectangles grouped; the upper one (the group's text host) has a text block on its box.
struct GroupTextWindow : DragWindow {
    GroupTextWindow()
    {
        CFigure& lower = AddRectangle({300, 300}, {120, 80}, display_colors::kBlue);
        CFigure& upper = AddRectangle({600, 600}, {200, 100}, display_colors::kRed);
        block = &KeyWindow::GiveTextBlock(upper);
        host = &upper;
        auto made = std::make_unique<CGroupFigure>();
        group = made.get();
        Root().AddChild(std::move(made));
        group->SetContext(&Context());
        group->SetParentTransform(Root().GetChildTransform());
        for (CFigure* member : {&lower, &upper}) {
            std::unique_ptr<CFigure> taken =
                Root().TakeChild(static_cast<std::size_t>(Root().IndexOf(member)));
            group->AddChild(std::move(taken));
        }
        group->FitToContents();
        group->UpdateChildrenRecursive();
        group->UpdateBounds();
        group->ResetHandleRecords();
        block->RecalcTransform();
        view.SelectFigure(group, TRUE);
        view.SetTool(ToolTextBox);
    }

    /// A text-block handle on the page.
    CDPoint HandlePage(int index)
    {
        const HandlePoint h = block->GetHandles()[static_cast<std::size_t>(index)];
        return block->TextToPage(CDPoint(h.x, h.y));
    }
    CDPoint Pin()
    {
        CDPoint pin;
        block->GetPinInPage(pin);
        return pin;
    }

    /// A press with the mouse, two moves and a release; the state the press chose.
    int Drag(CDPoint from, CDPoint to)
    {
        view.OnLButtonDownBody(0, Device(from));
        const int pressed = Context().GetDragAction();
        MoveTo(CDPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        MoveTo(to);
        Release(to);
        return pressed;
    }

    CGroupFigure* group = nullptr;
    CFigure* host = nullptr;
    CTextBlock* block = nullptr;
};

/// The text box of a block and its turn.
struct TextState {
    double originX, originY, width, height, angle;

    static TextState Of(CTextBlock& block)
    {
        return {block.TextOriginX.GetValue(), block.TextOriginY.GetValue(),
                block.TextWidth.GetValue(), block.TextHeight.GetValue(),
                block.TextAngle.GetValue()};
    }
};

void ExpectSameText(const TextState& a, const TextState& b, const std::string& what)
{
    EXPECT_NEAR(a.originX, b.originX, 1e-6) << what;
    EXPECT_NEAR(a.originY, b.originY, 1e-6) << what;
    EXPECT_NEAR(a.width, b.width, 1e-6) << what;
    EXPECT_NEAR(a.height, b.height, 1e-6) << what;
    EXPECT_NEAR(a.angle, b.angle, 1e-9) << what;
}

} // namespace

// The group answers its text block's handles under the text box tool: the side handle sizes the
// block (one text-box record), the frame moves it (one text-move record), the corner turns it
// about its pin (one text-turn record). The group's and the members' boxes stay; undo gives the
// block back, redo the dragged one.
TEST(GroupTextDrags, TheGroupsTextBlockSizesMovesAndTurnsLikeAFiguresOwn)
{
    enum class Grip { SideHandle, Frame, Corner };
    const struct {
        Grip grip;
        int pressed; // the press state the mouse gets
        int dragged; // the drag state it turns into
        int record;
    } cases[] = {
        {Grip::SideHandle, PressTextHandle, DragTextHandle, TextEditKind::SetTextBox},
        {Grip::Frame, PressTextBlock, DragTextBlock, TextEditKind::MoveText},
        {Grip::Corner, PressTextRotation, DragTextRotate, TextEditKind::RotateText},
    };
    for (const auto& c : cases) {
        const std::string what = "state " + std::to_string(c.pressed);
        GroupTextWindow window;
        const FigureCells group = FigureCells::Of(*window.group);
        const FigureCells host = FigureCells::Of(*window.host);
        const TextState before = TextState::Of(*window.block);
        const CDPoint pin = window.Pin();
        CDPoint from;
        CDPoint to;
        switch (c.grip) {
        case Grip::SideHandle: // the right side's middle, 50 outwards
            from = window.HandlePage(5);
            to = CDPoint(from.x + 50, from.y);
            break;
        case Grip::Frame: // the frame's upper side, between two handles
            from = window.block->TextToPage(CDPoint(before.width / 4, 0));
            to = CDPoint(from.x + 60, from.y + 40);
            break;
        case Grip::Corner: // a quarter turn of the corner about the pin
            from = window.HandlePage(4);
            to = CDPoint(pin.x - (from.y - pin.y), pin.y + (from.x - pin.x));
            break;
        }
        EXPECT_EQ(window.Drag(from, to), c.pressed) << what;
        EXPECT_EQ(WithoutCells(window.LastStepKinds()), std::vector<int>{c.record}) << what;
        const TextState after = TextState::Of(*window.block);
        switch (c.grip) {
        case Grip::SideHandle:
            EXPECT_NEAR(after.width, before.width + 50, 1e-6) << what;
            EXPECT_NEAR(after.height, before.height, 1e-6) << what;
            ExpectNear(window.HandlePage(5), to, 1e-6);
            break;
        case Grip::Frame:
            ExpectNear(window.Pin(), CDPoint(pin.x + 60, pin.y + 40), 1e-6);
            EXPECT_NEAR(after.width, before.width, 1e-6) << what;
            break;
        case Grip::Corner:
            EXPECT_NEAR(std::fabs(after.angle - before.angle), keys_test::kPi / 2, 0.01) << what;
            ExpectNear(window.Pin(), pin, 1e-6);
            break;
        }
        ExpectSameCells(FigureCells::Of(*window.group), group, "the group");
        ExpectSameCells(FigureCells::Of(*window.host), host, "the text's member");
        EXPECT_EQ(window.group->GetTrackMode(), -1) << what;
        EXPECT_EQ(window.host->GetTrackMode(), -1) << what;

        window.document.Undo();
        ExpectSameText(TextState::Of(*window.block), before, what + ", undone");
        ExpectNear(window.Pin(), pin, 1e-6);
        window.document.Redo();
        ExpectSameText(TextState::Of(*window.block), after, what + ", redone");
    }
}

// The text box tool finds the text block's handles on the group, as the group's own active
// handle; under the select tool the group offers its box handles and not the text block's.
TEST(GroupTextDrags, TextHandlesOnlyUnderTheTextBoxTool)
{
    GroupTextWindow window;
    const CDPoint side = window.HandlePage(5);
    HandleHit hit;
    EXPECT_TRUE(window.group->GetHandleAt(side, hit, 0, TRUE));
    EXPECT_EQ(hit.index, 5);
    EXPECT_EQ(hit.kind, HandleCode::TextHandle);
    EXPECT_EQ(window.group->GetActiveHandle(), 5);
    EXPECT_EQ(window.host->GetActiveHandle(), -1);

    window.view.SetTool(ToolSelect);
    const CDPoint corner = window.group->LocalToPage(window.group->HandleRecordPoint(4));
    EXPECT_TRUE(window.group->GetHandleAt(corner, hit, 0, TRUE));
    EXPECT_EQ(hit.kind, HandleCode::BoxHandle);
    EXPECT_FALSE(window.group->GetHandleAt(side, hit, 0, TRUE));
}
