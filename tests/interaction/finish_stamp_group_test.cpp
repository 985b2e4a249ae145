// The stamp taken from the selection: one figure, a figure with a line glued from it in a
// connection mode, or a temporary group naming several selected figures, which is placed as
// one group of copies while the selected figures stay where they are.

#include "document/document_snapshot.h"
#include "document/undo_history.h"
#include "figure/figure_fixtures.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

/// The centre of a figure's box from its cells (origin, pin and size), on the page.
CDPoint CellBoxCentre(CFigure& figure)
{
    return figure.LocalToPage({figure.Width.GetValue() / 2, figure.Height.GetValue() / 2});
}

/// Two boxes, a straight line glued to both at whole-figure glue, and a guide.
struct GroupStampWindow : FinishWindow {
    GroupStampWindow()
        : a(AddRectangle({200, 200}, {80, 40}, display_colors::kRed)),
          b(AddRectangle({600, 300}, {60, 60}, display_colors::kBlue))
    {
        Press();
        view.ConnectFigures({&a, &b}, TRUE, FALSE);
        document.CancelEdit();
        line = Root().GetChildren().back().get();
        auto made = std::make_unique<CGuideFigure>(&Root(), CDPoint(0, 900), TRUE);
        guide = made.get();
        Root().AddChild(std::move(made));
        guide->SetContext(&Context());
    }
    /// A click of the stamp tool on paper at the point.
    BOOL ClickAt(CDPoint at)
    {
        view.m_ptPress = view.m_ptCurrent = at;
        view.m_ptPressRaw = view.m_ptCurrentRaw = at;
        view.m_pPressedFigure = nullptr;
        view.m_pTarget = nullptr;
        view.m_nMouseFlags = 0;
        Context().SetDragAction(PressStamp);
        return view.FinishStampClick();
    }
    CFigure& a;
    CFigure& b;
    CFigure* line = nullptr;
    CFigure* guide = nullptr;

    /// The first group among the shown page's figures.
    CGroupFigure* PlacedGroup()
    {
        for (const auto& child : Root().GetChildren())
            if (auto* group = dynamic_cast<CGroupFigure*>(child.get()))
                return group;
        return nullptr;
    }
};

} // namespace

// What the stamp is, by connection mode and selection (in the order selected).
TEST(StampFromSelection, StampFigureByConnectionModeAndSelection)
{
    enum Pick { A, B, Line, Guide };
    enum Result { None, StampA, StampB, Group };
    const struct {
        int mode;
        std::vector<Pick> selected;
        Result result;
        std::vector<Pick> members; // of the group, in stacking order
    } cases[] = {
        {0, {}, None, {}},
        {0, {A}, StampA, {}},
        {0, {Guide, B}, StampB, {}},
        {0, {B, A}, Group, {A, B}},
        {0, {A, Line}, Group, {A, Line}},
        {1, {A, Line}, StampA, {}},
        {2, {B, Line}, StampB, {}},
        {1, {Line, A}, Group, {A, Line}},
        {1, {A, B}, Group, {A, B}},
        {1, {A, Line, B}, Group, {A, B, Line}},
        {1, {A, Guide, Line}, Group, {A, Line}},
    };
    for (const auto& c : cases) {
        GroupStampWindow window;
        const auto figureOf = [&](Pick pick) -> CFigure* {
            switch (pick) {
            case A: return &window.a;
            case B: return &window.b;
            case Line: return window.line;
            case Guide: return window.guide;
            }
            return nullptr;
        };
        window.Context().SetConnectionMode(c.mode);
        window.view.DeselectByLayer(-1);
        for (Pick pick : c.selected)
            window.view.SelectFigure(figureOf(pick), FALSE);
        window.view.TakeStampFromSelection();
        CFigure* stamp = window.view.GetStampFigure();
        switch (c.result) {
        case None: EXPECT_EQ(stamp, nullptr); break;
        case StampA: EXPECT_EQ(stamp, &window.a); break;
        case StampB: EXPECT_EQ(stamp, &window.b); break;
        case Group: {
            ASSERT_NE(stamp, nullptr);
            EXPECT_EQ(stamp->GetType(), FigureType::Group);
            EXPECT_EQ(stamp->GetParent(), nullptr); // not in the drawing
            std::vector<CFigure*> expected;
            for (Pick pick : c.members)
                expected.push_back(figureOf(pick));
            EXPECT_EQ(window.view.GetStampMembers(), expected);
            break;
        }
        }
        EXPECT_EQ(window.view.IsStampGroup() != FALSE, c.result == Group);
        EXPECT_EQ(window.Root().GetChildren().size(), 4u); // nothing moved into the group
    }
}

// A stamp of several figures places one group of copies centred on the click, the copies as
// far apart as the figures; the figures stay; one undo removes the group, redo restores it.
TEST(StampFromSelection, SeveralFiguresArePlacedAsOneGroup)
{
    GroupStampWindow window;
    const CDPoint aBefore = BoxCentre(window.a);
    const CDPoint bBefore = BoxCentre(window.b);
    window.Select({&window.b, &window.a});
    window.view.TakeStampFromSelection();
    window.view.SetTool(ToolStamp);
    const std::size_t children = window.Root().GetChildren().size();
    const CDPoint at(1200, 1400); // clear of the guide at y 900

    window.Press();
    ASSERT_TRUE(window.ClickAt(at));
    ASSERT_TRUE(window.Release());
    ASSERT_EQ(window.Root().GetChildren().size(), children + 1);
    EXPECT_EQ(window.view.GetStampFigure(), nullptr);
    EXPECT_FALSE(window.view.IsStampGroup());
    ExpectNear(BoxCentre(window.a), aBefore, 1e-9);
    ExpectNear(BoxCentre(window.b), bBefore, 1e-9);

    CGroupFigure* group = window.PlacedGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildCount(), 2u);
    // The group is centred on the click point.
    const CDPoint placed = CellBoxCentre(*group);
    ExpectNear(placed, at, 1e-6);
    ExpectNear(BoxCentre(*group), at, 1e-6);
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        CFigure* first = group->GetChild(0);
        CFigure* second = group->GetChild(1);
        EXPECT_NE(first, &window.a);
        EXPECT_NEAR(first->Width.GetValue(), 80, 1e-9);
        EXPECT_NEAR(second->Width.GetValue(), 60, 1e-9);
        const CDPoint one = BoxCentre(*first);
        const CDPoint two = BoxCentre(*second);
        ExpectNear({two.x - one.x, two.y - one.y}, {bBefore.x - aBefore.x, bBefore.y - aBefore.y},
                   1e-6);
    };
    check("placed");
    const int groupId = group->GetId();
    EXPECT_NE(groupId, window.a.GetId());
    EXPECT_NE(group->GetChild(0)->GetId(), window.a.GetId());

    window.document.Undo();
    EXPECT_EQ(window.Root().GetChildren().size(), children);
    window.document.Redo();
    ASSERT_EQ(window.Root().GetChildren().size(), children + 1);
    group = window.PlacedGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildCount(), 2u);
    ExpectNear(CellBoxCentre(*group), placed, 1e-6);
    check("redone");
}

// In a connection mode a box with a line glued to it is stamped alone, and the copy is joined
// to the figure the press found selected.
TEST(StampFromSelection, ConnectionModeStampsTheFigureAndJoinsTheCopy)
{
    GroupStampWindow window;
    window.Context().SetConnectionMode(2);
    window.Select({&window.a, window.line});
    window.view.TakeStampFromSelection();
    ASSERT_EQ(window.view.GetStampFigure(), &window.a);
    window.view.SetTool(ToolStamp);
    const std::size_t children = window.Root().GetChildren().size();
    window.Press();
    window.view.m_pConnectSource = &window.a;
    ASSERT_TRUE(window.ClickAt({1200, 600}));
    window.view.m_pConnectSource = nullptr;
    ASSERT_TRUE(window.Release());
    // The copy of the box and a straight line from the box to it.
    ASSERT_EQ(window.Root().GetChildren().size(), children + 2);
    std::vector<CFigure*> added;
    for (const auto& child : window.Root().GetChildren()) {
        CFigure* figure = child.get();
        if (figure != &window.a && figure != &window.b && figure != window.line &&
            figure != window.guide)
            added.push_back(figure);
    }
    ASSERT_EQ(added.size(), 2u);
    CFigure* copy = added[0]->Is2D() ? added[0] : added[1];
    CFigure* joint = added[0]->Is2D() ? added[1] : added[0];
    EXPECT_NEAR(copy->Width.GetValue(), 80, 1e-9);
    ExpectNear(BoxCentre(*copy), {1200, 600}, 1e-6);
    EXPECT_EQ(joint->GetBeginConnect(), &window.a);
    EXPECT_EQ(joint->GetEndConnect(), copy);
    window.document.Undo();
    EXPECT_EQ(window.Root().GetChildren().size(), children);
}

// A temporary group that places nothing is freed and the drawing keeps its figures: a click on
// a figure, and a stamp drag that is cancelled after the copy was made.
TEST(StampFromSelection, AGroupStampThatPlacesNothingLeavesNoGroup)
{
    for (bool dragged : {false, true}) {
        SCOPED_TRACE(dragged ? "cancelled drag" : "click on a figure");
        GroupStampWindow window;
        window.Select({&window.a, &window.b});
        window.view.TakeStampFromSelection();
        ASSERT_TRUE(window.view.IsStampGroup());
        window.view.SetTool(ToolStamp);
        const std::size_t children = window.Root().GetChildren().size();
        window.Press();
        if (dragged) {
            window.view.m_ptPress = window.view.m_ptCurrent = CDPoint(1000, 1000);
            CFigure* copy = window.view.CreateStampCopy();
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(window.Root().GetChildren().size(), children + 1);
            window.view.m_pTarget = copy;
            window.Context().SetDragAction(DragStamp);
            window.view.CancelWaitingDrag();
        } else {
            const CDPoint on = BoxCentre(window.b);
            window.view.m_ptPress = window.view.m_ptCurrent = on;
            window.view.m_ptPressRaw = window.view.m_ptCurrentRaw = on;
            window.view.m_pPressedFigure = &window.b;
            window.view.m_pTarget = &window.b;
            window.view.m_nMouseFlags = 0;
            window.Context().SetDragAction(PressStamp);
            EXPECT_FALSE(window.view.FinishStampClick());
            window.Release();
        }
        EXPECT_EQ(window.view.GetStampFigure(), nullptr);
        EXPECT_FALSE(window.view.IsStampGroup());
        EXPECT_TRUE(window.view.GetStampMembers().empty());
        EXPECT_EQ(window.Root().GetChildren().size(), children);
        EXPECT_EQ(window.Root().IndexOf(&window.a), 0);
        EXPECT_EQ(window.Root().IndexOf(&window.b), 1);
    }
}

// A group stamp is centred exactly on the point of the click: a point given as is, the point a
// real click snapped to the grid, and a point that brings the group's upper edge within reach
// of the guide, which then glues the group to it (x stays centred, the upper edge lies on the
// guide). In every case the members' outlines stand where the group's box says.
TEST(StampFromSelection, AGroupStampIsCentredOnTheSnappedClickPoint)
{
    enum class Click { Given, SnappedByTheMouse, NearTheGuide };
    const struct {
        Click click;
        CDPoint at;
    } cases[] = {
        {Click::Given, {1200, 1300}},
        {Click::Given, {833.3, 611.7}},
        {Click::SnappedByTheMouse, {153.3, 121.7}}, // device pixels, near a grid point
        {Click::NearTheGuide, {1200, 1000}},        // the box is 160 high: its top 20 below y 900
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.click));
        GroupStampWindow window;
        window.Select({&window.b, &window.a});
        window.view.TakeStampFromSelection();
        window.view.SetTool(ToolStamp);
        CDPoint at = c.at;
        if (c.click == Click::SnappedByTheMouse) {
            // A grid of 100 units that snaps within 10.
            window.view.m_bSnap = TRUE;
            window.view.m_bSnapToGrid = TRUE;
            window.view.m_bSnapToGuides = FALSE;
            window.view.m_bSnapToConnectionPoints = FALSE;
            const CDrawContext& context = *window.view.GetContext();
            const double x =
                context.GetPixelsPerUnitX() * context.GetZoom() / context.GetDrawingScale();
            const double y =
                context.GetPixelsPerUnitY() * context.GetZoom() / context.GetDrawingScale();
            window.view.m_dGridStepX = 100 * x;
            window.view.m_dGridStepY = 100 * y;
            window.view.m_ptGridOrigin = CDPoint();
            window.document.GetDrawing().SetScreenTolerance(10 * x);
            const CDPoint device = c.at;
            window.view.OnLButtonDownBody(0, device);
            ASSERT_EQ(window.Context().GetDragAction(), PressStamp);
            window.view.OnLButtonUpBody(0, device);
            at = window.view.m_ptCurrent; // the snapped point
            CDPoint raw = device;
            window.Context().DeviceToDocPoint(raw);
            EXPECT_GT(std::hypot(at.x - raw.x, at.y - raw.y), 1e-3) << "the grid moved the point";
        } else {
            window.Press();
            ASSERT_TRUE(window.ClickAt(at));
            ASSERT_TRUE(window.Release());
        }
        CGroupFigure* group = window.PlacedGroup();
        ASSERT_NE(group, nullptr);
        const CDPoint centre = CellBoxCentre(*group);
        EXPECT_NEAR(centre.x, at.x, 1e-6);
        if (c.click == Click::NearTheGuide)
            EXPECT_NEAR(centre.y - group->Height.GetValue() / 2, 900, 1e-6);
        else
            EXPECT_NEAR(centre.y, at.y, 1e-6);
        ExpectNear(BoxCentre(*group), centre, 1e-6);
    }
}

// A group stamp whose copy cannot be made (one member refuses to be cloned, after the members
// before it were cloned) shows the memory message and leaves the drawing as it was: no copy
// and no group in it, the selected figures where they were, nothing new to undo, the document
// unmodified, the engine idle. The view keeps no stamp: the temporary group is gone. A click on
// paper and a drag with the stamp tool, both played through the mouse handlers.
TEST(StampFromSelection, AGroupStampThatCannotBeCopiedLeavesTheDrawingAsItWas)
{
    constexpr UINT kNoMemory = 33197;
    const struct {
        const char* name;
        std::size_t failingAt; // the refusing member's place among the page's figures
        bool drag;
    } cases[] = {
        {"first member refuses, click", 0, false},
        {"last member refuses, click", 4, false},
        {"middle member refuses, drag", 1, true},
        {"last member refuses, drag", 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupStampWindow window;
        window.view.m_bSnap = FALSE;
        auto box = std::make_unique<CBoxFigure>();
        Place(*box, {.width = 40, .height = 30, .originX = 900, .originY = 200});
        CBoxFigure* failing = box.get();
        window.Root().InsertChild(c.failingAt, std::move(box));
        failing->SetContext(&window.Context());
        failing->m_FailClone = true;
        window.Select({&window.a, failing, &window.b});
        window.view.TakeStampFromSelection();
        ASSERT_TRUE(window.view.IsStampGroup());
        ASSERT_EQ(window.view.GetStampMembers().size(), 3u);
        window.view.SetTool(ToolStamp);
        window.document.SetModifiedFlag(FALSE);
        const auto before = TakeDocumentSnapshot(window.document);
        CUndoHistory& history = window.document.GetDrawing().GetUndoHistory();
        const int steps = history.GetStepCount();
        const BOOL couldUndo = window.document.CanUndo();

        CMessageBoxScript script;
        script.Answer(IDOK, kNoMemory);
        const CDPoint press = window.Context().DocToDevicePointD(CDPoint(1200, 1400));
        const CDPoint release = c.drag ? CDPoint(press.x + 80, press.y + 60) : press;
        window.view.OnLButtonDownBody(0, press);
        ASSERT_EQ(window.Context().GetDragAction(), PressStamp);
        if (c.drag) {
            window.view.OnMouseMoveBody(MK_LBUTTON, release, TRUE);
            // The drag began, found no copy and ended at once.
            EXPECT_EQ(script.GetAnsweredBoxes().size(), 1u) << "the move started no stamp drag";
            EXPECT_EQ(window.Context().GetDragAction(), DragNone);
        }
        window.view.OnLButtonUpBody(0, release);

        EXPECT_EQ(script.GetAnsweredBoxes().size(), 1u) << "the failure was not reported";
        ExpectSameDocument(TakeDocumentSnapshot(window.document), before, "after the stamp");
        EXPECT_EQ(window.PlacedGroup(), nullptr);
        EXPECT_EQ(history.GetStepCount(), steps);
        EXPECT_EQ(history.GetRecordingStep(), nullptr);
        EXPECT_EQ(window.document.CanUndo(), couldUndo);
        EXPECT_FALSE(window.document.IsModified());
        EXPECT_EQ(window.Context().GetDragAction(), DragNone);
        EXPECT_EQ(window.view.GetStampFigure(), nullptr);
        EXPECT_FALSE(window.view.IsStampGroup());
        EXPECT_TRUE(window.view.GetStampMembers().empty());
        EXPECT_EQ(window.Context().GetToolCode(), ToolStamp);
    }
}
