// Stamps placed by a press, tracked moves and a release: a 1-D stamp drawn between two
// connection points glues both ends (reversed with Ctrl), and in a connection mode every copy
// is connected from the figure selected at the press.

#include "document/edit_record.h"
#include "document/undo_history.h"
#include "geometry/figure/geometry_figure.h"
#include "interaction/drag_window_fixture.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const CDPoint kOnA(300, 200); // a's connection point on its right side
const CDPoint kOnB(900, 700); // b's connection point on its left side

/// Two boxes with a connection point each and the stamp tool taken with a figure selected.
struct StampDragWindow : DragWindow {
    explicit StampDragWindow(bool line)
    {
        a = &AddRectangle({100, 100}, {200, 200}, display_colors::kBlue);
        b = &AddRectangle({900, 600}, {200, 200}, display_colors::kRed);
        a->AddConnectionPoint(kOnA);
        b->AddConnectionPoint(kOnB);
        CFigure* stamp = nullptr;
        if (line) {
            auto made = std::make_unique<CGeometryFigure>(&Root(), CDPoint(2000, 2000),
                                                          CDPoint(2200, 2100));
            stamp = made.get();
            Root().AddChild(std::move(made));
            std::vector<CFigure*> only{stamp};
            stamp->AttachToContext(&Context(), &only);
            stamp->Refresh();
            stamp->ResetHandleRecords();
        } else {
            stamp = &AddRectangle({2000, 2000}, {80, 40}, display_colors::kRed);
        }
        view.SelectFigure(stamp, TRUE);
        view.TakeStampFromSelection();
        view.SetTool(ToolStamp);
    }

    /// A press as the mouse gives it, at the page point.
    void PressAt(CDPoint page, UINT flags = 0) { view.OnLButtonDownBody(flags, Device(page)); }

    /// A press, moves and a release from one page point to another.
    BOOL Drag(CDPoint from, CDPoint to, UINT flags = 0)
    {
        PressAt(from, flags);
        MoveTo(CDPoint((from.x + to.x) / 2, (from.y + to.y) / 2), flags);
        MoveTo(to, flags);
        return Release(to, flags);
    }

    /// The page point of an end of a 1-D figure.
    static CDPoint EndPage(CFigure& line, bool end)
    {
        const CDPoint local = end ? CDPoint(line.EndX().GetValue(), line.EndY().GetValue())
                                  : CDPoint(line.BeginX().GetValue(), line.BeginY().GetValue());
        return line.GetParent()->LocalToPage(local);
    }

    bool Registered(CFigure* target, CFigure* figure)
    {
        std::vector<CFigure*> glued;
        Context().CopyGlueList(target, glued);
        return std::find(glued.begin(), glued.end(), figure) != glued.end();
    }

    CFigure* a = nullptr;
    CFigure* b = nullptr;
};

} // namespace

// A 1-D stamp drawn from a's connection point to b's records the copy, then its begin glue,
// then its end glue; with Ctrl its begin lies at the release point and its end, glued as the
// press found it, at the press point. One undo takes the copy and its glue away.
TEST(StampDrag, LineStampGluesBothEndsAndCtrlReversesIt)
{
    for (const UINT flags : {UINT{0}, UINT{MK_CONTROL}}) {
        const std::string what = flags ? "with Ctrl" : "plain";
        StampDragWindow window(true);
        const std::size_t members = window.Members().size();
        ASSERT_EQ(window.view.GetStampState(TRUE), 1) << what;
        EXPECT_TRUE(window.Drag(kOnA, kOnB, flags)) << what;
        ASSERT_EQ(window.Members().size(), members + 1) << what;
        CFigure& copy = *window.Members().back();
        EXPECT_FALSE(copy.Is2D()) << what;
        std::vector<int> kinds = WithoutCells(window.LastStepKinds());
        std::reverse(kinds.begin(), kinds.end()); // the step keeps its newest record first
        EXPECT_EQ(kinds, (std::vector<int>{EditKind::RemoveFigure, EditKind::UnglueBegin,
                                           EditKind::UnglueEnd}))
            << what;
        CFigure* beginTarget = flags ? window.b : window.a;
        CFigure* endTarget = flags ? window.a : window.b;
        EXPECT_EQ(copy.GetBeginConnect(), beginTarget) << what;
        EXPECT_EQ(copy.GetEndConnect(), endTarget) << what;
        ExpectNear(StampDragWindow::EndPage(copy, false), flags ? kOnB : kOnA, 1e-6);
        ExpectNear(StampDragWindow::EndPage(copy, true), flags ? kOnA : kOnB, 1e-6);
        EXPECT_TRUE(window.Registered(window.a, &copy)) << what;
        EXPECT_TRUE(window.Registered(window.b, &copy)) << what;
        EXPECT_EQ(window.view.GetStampFigure(), nullptr) << what;

        window.document.Undo();
        ASSERT_EQ(window.Members().size(), members) << what;
        for (CFigure* target : {window.a, window.b}) {
            std::vector<CFigure*> glued;
            window.Context().CopyGlueList(target, glued);
            EXPECT_TRUE(glued.empty()) << what;
        }
    }
}

// In a connection mode every stamped copy, clicked or dragged, 1-D or 2-D, is connected from the
// figure selected at the press.
TEST(StampDrag, ConnectionModeConnectsEachCopyFromTheSelectedFigure)
{
    const struct {
        bool line;
        bool drag;
    } cases[] = {{false, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        const std::string what =
            std::string(c.line ? "1-D" : "2-D") + (c.drag ? " drag" : " click");
        StampDragWindow window(c.line);
        window.Context().SetConnectionMode(1);
        window.view.DeselectByLayer(-1);
        window.view.SelectFigure(window.a, TRUE);
        const std::size_t members = window.Members().size();
        const CDPoint from(1500, 300);
        const CDPoint to(1800, 500);
        if (c.drag)
            EXPECT_TRUE(window.Drag(from, to)) << what;
        else {
            window.PressAt(from);
            EXPECT_TRUE(window.Release(from)) << what;
        }
        // The copy and the connector that joins it to a.
        const std::vector<CFigure*> now = window.Members();
        ASSERT_EQ(now.size(), members + 2) << what;
        CFigure* copy = nullptr;
        CFigure* connector = nullptr;
        for (std::size_t i = members; i < now.size(); ++i) {
            if (now[i]->GetBeginConnect() == window.a)
                connector = now[i];
            else
                copy = now[i];
        }
        ASSERT_NE(connector, nullptr) << what;
        ASSERT_NE(copy, nullptr) << what;
        EXPECT_EQ(connector->GetEndConnect(), copy) << what;
        EXPECT_TRUE(window.Registered(window.a, connector)) << what;
        EXPECT_TRUE(window.Registered(copy, connector)) << what;

        window.document.Undo();
        EXPECT_EQ(window.Members().size(), members) << what;
    }
}

// A 2-D stamp dragged out as a rectangle is one step: the copy's addition with its sizing. Undo
// takes the copy away and leaves no other step; redo brings it back as dragged, selected
// nowhere else, the drawing otherwise unchanged. The corners of the drag may come in either
// order.
TEST(StampDrag, BoxStampDragIsOneStepThatUndoAndRedoKeepWhole)
{
    const struct {
        CDPoint from, to;
    } cases[] = {
        {{1500, 300}, {1800, 500}},
        {{1800, 500}, {1500, 300}},
        {{1500, 500}, {1900, 350}},
    };
    for (const auto& c : cases) {
        StampDragWindow window(false);
        const std::size_t members = window.Members().size();
        const int steps = window.History().GetCurrentIndex();
        ASSERT_EQ(window.view.GetStampState(TRUE), 2);
        EXPECT_TRUE(window.Drag(c.from, c.to));
        ASSERT_EQ(window.Members().size(), members + 1);
        CFigure* copy = window.Members().back();
        EXPECT_EQ(window.History().GetCurrentIndex(), steps + 1);
        EXPECT_EQ(WithoutCells(window.LastStepKinds()), std::vector<int>{EditKind::RemoveFigure});
        const double w = std::fabs(c.to.x - c.from.x);
        const double h = std::fabs(c.to.y - c.from.y);
        const CDPoint centre((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
        const auto check = [&](CFigure& figure, const char* when) {
            SCOPED_TRACE(when);
            EXPECT_NEAR(figure.Width.GetValue(), w, 1e-6);
            EXPECT_NEAR(figure.Height.GetValue(), h, 1e-6);
            EXPECT_NEAR(figure.Angle.GetValue(), 0.0, 1e-12);
            ExpectNear(BoxCentre(figure), centre, 1e-6);
        };
        check(*copy, "dragged");
        ASSERT_EQ(window.view.GetSelection().size(), 1u);
        EXPECT_EQ(window.view.GetSelection().front()->pFigure, copy);

        window.document.Undo();
        EXPECT_EQ(window.Members().size(), members);
        EXPECT_EQ(window.History().GetCurrentIndex(), steps);
        window.document.Redo();
        ASSERT_EQ(window.Members().size(), members + 1);
        check(*window.Members().back(), "redone");
        window.document.Undo();
        EXPECT_EQ(window.Members().size(), members);
    }
}
