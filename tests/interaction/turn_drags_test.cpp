// Turns and text drags played from the press through tracked moves to the release: a Ctrl turn
// of the selection carries a connector glued to two turned figures, a rotation handle's marks
// survive only a drag on marked handles, and a text block moves and turns by its own drags.

#include "document/edit_record.h"
#include "document/undo_history.h"
#include "figures/group_figure.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "interaction/drag_window_fixture.h"
#include "interaction/keys_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using keys_test::Degrees;
using keys_test::HeldKey;

namespace {

CDPoint BoxHandle(CFigure& figure, int index)
{
    return figure.LocalToPage(figure.HandleRecordPoint(index));
}

/// Whether the page point lies in the figure's turned box, widened by a margin.
bool InBox(CFigure& figure, CDPoint point, double margin)
{
    CDPoint low;
    CDPoint high;
    figure.GetRotatedBounds(figure.GetParentTransform(), low, high, 0);
    return point.x >= low.x - margin && point.x <= high.x + margin && point.y >= low.y - margin &&
           point.y <= high.y + margin;
}

CDPoint EndOnPage(CFigure& line, bool end)
{
    const CDPoint local = end ? CDPoint(line.EndX().GetValue(), line.EndY().GetValue())
                              : CDPoint(line.BeginX().GetValue(), line.BeginY().GetValue());
    return line.GetParent()->LocalToPage(local);
}

/// A point at the angle (degrees) and radius about a centre.
CDPoint Around(CDPoint centre, double degrees, double radius)
{
    const double a = degrees * keys_test::kPi / 180.0;
    return CDPoint(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
}

} // namespace

// A Ctrl turn of a selection that holds two figures and the connector glued to both: the two
// figures turn and are recorded, the connector is not turned itself but follows them, glued as
// before; one undo puts all three back.
TEST(TurnDrags, SelectionTurnCarriesAConnectorGluedToTwoTurnedFigures)
{
    DragWindow window;
    CFigure& a = window.AddRectangle({400, 400}, {200, 100}, display_colors::kBlue);
    CFigure& b = window.AddRectangle({1000, 400}, {200, 100}, display_colors::kRed);
    window.document.BeginEdit();
    window.view.ConnectFigures({&a, &b}, TRUE, FALSE);
    window.document.CancelEdit();
    CFigure& line = *window.Members().back();
    ASSERT_EQ(line.GetBeginConnect(), &a);
    ASSERT_EQ(line.GetEndConnect(), &b);
    const std::vector<CFigure*> all{&a, &b, &line};
    std::vector<FigureCells> before;
    for (CFigure* f : all) {
        before.push_back(FigureCells::Of(*f));
        window.view.SelectFigure(f, TRUE);
    }
    window.Context().SetToolCode(ToolRotate);
    {
        const HeldKey ctrl(VK_CONTROL);
        const CDPoint corner = BoxHandle(a, 4);
        window.view.OnLButtonDownBody(MK_CONTROL, window.Device(corner));
        ASSERT_EQ(window.Context().GetDragAction(), PressRotateSelection);
        const CDPoint centre = window.view.m_ptRotationCentre;
        const double radius = std::hypot(corner.x - centre.x, corner.y - centre.y);
        const double start =
            std::atan2(corner.y - centre.y, corner.x - centre.x) * 180.0 / keys_test::kPi;
        window.MoveTo(Around(centre, start + 20, radius), MK_CONTROL);
        window.MoveTo(Around(centre, start + 40, radius), MK_CONTROL);
        window.Release(Around(centre, start + 40, radius), MK_CONTROL);
    }
    EXPECT_GT(std::fabs(a.Angle.GetValue() - before[0].angle), 0.1);
    EXPECT_GT(std::fabs(b.Angle.GetValue() - before[1].angle), 0.1);
    // Two turn records: the connector is not turned itself.
    const std::vector<int> kinds = window.LastStepKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), EditKind::RotateObject), 2);
    EXPECT_EQ(line.GetBeginConnect(), &a);
    EXPECT_EQ(line.GetEndConnect(), &b);
    EXPECT_TRUE(InBox(a, EndOnPage(line, false), 1e-6));
    EXPECT_TRUE(InBox(b, EndOnPage(line, true), 1e-6));

    window.document.Undo();
    for (std::size_t i = 0; i < all.size(); ++i)
        ExpectSameCells(FigureCells::Of(*all[i]), before[i], "after undo");
    EXPECT_EQ(line.GetBeginConnect(), &a);
    EXPECT_EQ(line.GetEndConnect(), &b);
}

// A rotation handle drag keeps the handle marks when it ran on a marked handle and clears the
// mark it made otherwise; either way it turns the figure with one record.
TEST(TurnDrags, HandleMarksSurviveOnlyADragOnMarkedHandles)
{
    for (const bool marked : {true, false}) {
        const std::string what = marked ? "marked" : "unmarked";
        DragWindow window;
        CFigure& box = window.AddRectangle({400, 400}, {200, 100}, display_colors::kBlue);
        window.view.SelectFigure(&box, TRUE);
        window.Context().SetToolCode(ToolRotate);
        if (marked)
            window.view.AddHandleMark(SelectedHandle{-1, -1, 4}, &box,
                                      SelectedHandleKind::RotationHandle);
        const double angle = box.Angle.GetValue();
        const CDPoint corner = BoxHandle(box, 4);
        window.view.OnLButtonDownBody(0, window.Device(corner));
        ASSERT_EQ(window.Context().GetDragAction(), PressRotationHandle) << what;
        const CDPoint pin =
            box.LocalToPage(CDPoint(box.LocPinX.GetValue(), box.LocPinY.GetValue()));
        const double radius = std::hypot(corner.x - pin.x, corner.y - pin.y);
        const double start =
            std::atan2(corner.y - pin.y, corner.x - pin.x) * 180.0 / keys_test::kPi;
        window.MoveTo(Around(pin, start + 15, radius));
        window.MoveTo(Around(pin, start + 30, radius));
        window.Release(Around(pin, start + 30, radius));
        EXPECT_NEAR(std::fabs(Degrees(box.Angle.GetValue() - angle)), 30, 0.5) << what;
        const std::vector<int> kinds = window.LastStepKinds();
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), EditKind::RotateObject), 1) << what;
        ASSERT_FALSE(window.view.m_Selection.empty());
        EXPECT_EQ(window.view.m_Selection.front()->handles.size(), marked ? 1U : 0U) << what;
        window.document.Undo();
        EXPECT_NEAR(box.Angle.GetValue(), angle, 1e-9) << what;
    }
}

// A text block dragged by itself moves, with one move record, and leaves its figure alone;
// undo puts it back.
TEST(TurnDrags, TextBlockMovesByItsDrag)
{
    DragWindow window;
    CFigure& box = window.AddRectangle({600, 600}, {200, 100}, display_colors::kRed);
    CTextBlock& block = KeyWindow::GiveTextBlock(box);
    const FigureCells figure = FigureCells::Of(box);
    window.view.SelectFigure(&box, TRUE);
    CDPoint pin;
    block.GetPinInPage(pin);
    const CDPoint step(60, 40);
    window.Press(pin, PressTextBlock, ToolTextBox);
    window.view.m_pTarget = &box;
    window.MoveTo(CDPoint(pin.x + step.x / 2, pin.y + step.y / 2));
    window.MoveTo(CDPoint(pin.x + step.x, pin.y + step.y));
    window.Release(CDPoint(pin.x + step.x, pin.y + step.y));
    const std::vector<int> kinds = window.LastStepKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), TextEditKind::MoveText), 1);
    CDPoint moved;
    block.GetPinInPage(moved);
    ExpectNear(moved, CDPoint(pin.x + step.x, pin.y + step.y), 1e-6);
    ExpectSameCells(FigureCells::Of(box), figure, "the figure itself");
    EXPECT_EQ(box.GetTrackMode(), -1);
    window.document.Undo();
    block.GetPinInPage(moved);
    ExpectNear(moved, pin, 1e-6);
}

// A text block turned by its rotation handle turns about its pin by the swept angle, with one
// text turn record; undo turns it back.
TEST(TurnDrags, TextBlockTurnsByItsRotationHandle)
{
    DragWindow window;
    CFigure& box = window.AddRectangle({600, 600}, {200, 100}, display_colors::kRed);
    CTextBlock& block = KeyWindow::GiveTextBlock(box);
    const FigureCells figure = FigureCells::Of(box);
    window.view.SelectFigure(&box, TRUE);
    CDPoint pin;
    block.GetPinInPage(pin);
    const CDPoint from = Around(pin, 0, 100);
    window.Press(from, PressTextRotation, ToolRotate);
    window.view.m_pTarget = &box;
    window.view.m_PressedHandle = SelectedHandle{-1, -1, 0};
    window.MoveTo(Around(pin, 20, 100));
    window.MoveTo(Around(pin, 45, 100));
    window.Release(Around(pin, 45, 100));
    const std::vector<int> kinds = window.LastStepKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), TextEditKind::RotateText), 1);
    EXPECT_NEAR(std::fabs(Degrees(block.GetTextAngle())), 45, 0.5);
    CDPoint after;
    block.GetPinInPage(after);
    ExpectNear(after, pin, 1e-6);
    ExpectSameCells(FigureCells::Of(box), figure, "the figure itself");
    window.document.Undo();
    EXPECT_NEAR(block.GetTextAngle(), 0.0, 1e-9);
}
