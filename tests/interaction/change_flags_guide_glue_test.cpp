// A group moved near a guide is glued to it by the change batch, which moves the group once
// more: its members, nested ones too, follow to the group's final place, whether the move is a
// mouse drag or a move command.

#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "interaction/drag_window_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

/// What the page shows of a member: its stored page bounds and the page points of its rows.
struct MemberPlace {
    CDPoint min;
    CDPoint max;
    std::vector<CDPoint> points;

    static MemberPlace Of(CFigure& member)
    {
        MemberPlace place{member.GetBoundsMin(), member.GetBoundsMax(), {}};
        auto& geometry = dynamic_cast<CGeometryFigure&>(member);
        for (int s = 0; s < geometry.GetGeometrySectionCount(); ++s) {
            const CGeometrySection& section = *geometry.GetGeometrySection(s);
            for (const auto& row : section.m_Rows)
                for (const CDPoint& point : row->GetPoints())
                    place.points.push_back(point);
        }
        return place;
    }

    MemberPlace MovedBy(CDPoint d) const
    {
        MemberPlace moved{min + d, max + d, {}};
        for (const CDPoint& point : points)
            moved.points.push_back(point + d);
        return moved;
    }
};

void ExpectSamePlace(const MemberPlace& actual, const MemberPlace& expected)
{
    constexpr double kTolerance = 1e-6;
    ExpectNear(actual.min, expected.min, kTolerance);
    ExpectNear(actual.max, expected.max, kTolerance);
    ASSERT_EQ(actual.points.size(), expected.points.size());
    for (std::size_t i = 0; i < expected.points.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(actual.points[i], expected.points[i], kTolerance);
    }
}

/// Three rectangles grouped on the page, the third inside a group of its own within the group,
/// and a horizontal guide above them.
struct GuideGroupWindow : DragWindow {
    static constexpr double kGuideY = 500;

    GuideGroupWindow()
    {
        CFigure& a = AddRectangle({1000, 1000}, {300, 200}, display_colors::kRed);
        CFigure& b = AddRectangle({1500, 1150}, {200, 250}, display_colors::kBlue);
        CFigure& c = AddRectangle({1100, 1300}, {150, 100}, display_colors::kGreen);
        members = {&a, &b, &c};
        CGroupFigure& inner = Group({&c});
        group = &Group({&a, &b, &inner});
        auto line = std::make_unique<CGuideFigure>(&Root(), CDPoint(0, kGuideY), TRUE);
        guide = line.get();
        Root().AddChild(std::move(line));
        guide->SetContext(&Context());
    }

    /// A new group on the page of the page's figures, which keep their places.
    CGroupFigure& Group(std::initializer_list<CFigure*> figures)
    {
        auto made = std::make_unique<CGroupFigure>(&Root(), CDPoint());
        CGroupFigure& added = *made;
        Root().AddChild(std::move(made));
        added.SetContext(&Context());
        for (CFigure* figure : figures) {
            std::size_t index = 0;
            while (Root().GetChildren()[index].get() != figure)
                ++index;
            added.AddChild(Root().TakeChild(index));
        }
        added.FitToContents();
        added.SetParentTransform(Root().GetChildTransform());
        Settle(added); // the shift into the group's frame
        added.UpdateBounds();
        return added;
    }

    /// Carries out the bits of the figure and of every figure inside it.
    static void Settle(CFigure& figure)
    {
        figure.ProcessChangeFlags();
        if (auto* inner = dynamic_cast<CGroupFigure*>(&figure))
            for (const auto& child : inner->GetChildren())
                Settle(*child);
    }

    /// The distance in page units within which a figure's corner glues to a guide.
    double GlueReach()
    {
        const double pixels = Context().GetZoom() * Context().GetPixelsPerUnitY();
        return document.GetDrawing().GetScreenTolerance() / pixels * Context().GetDrawingScale();
    }

    CGroupFigure* group = nullptr;
    CFigure* guide = nullptr;
    std::vector<CFigure*> members;
};

} // namespace

TEST(GuideGlueOfAMovedGroup, MembersFollowTheGroupOntoTheGuide)
{
    enum class Move { Drag, Command };
    for (Move move : {Move::Drag, Move::Command}) {
        SCOPED_TRACE(move == Move::Drag ? "drag" : "command");
        GuideGroupWindow window;
        CGroupFigure& group = *window.group;
        std::vector<MemberPlace> before;
        for (CFigure* member : window.members)
            before.push_back(MemberPlace::Of(*member));
        // The members stand where they were drawn before anything moves.
        ExpectNear(before[0].min, {1000, 1000}, 1e-6);
        ExpectNear(before[2].max, {1250, 1400}, 1e-6);
        const double top = group.GetBoundsMin().y;
        ASSERT_NEAR(top, 1000, 1e-6);
        const CDPoint pinBefore(group.OriginX.GetValue(), group.OriginY.GetValue());

        // The move leaves the group's upper edge short of the guide, within the glue reach.
        const double reach = window.GlueReach();
        ASSERT_GT(reach, 1.0);
        const CDPoint offset(-400, GuideGroupWindow::kGuideY + reach / 2 - top);
        if (move == Move::Drag) {
            window.view.SelectFigure(&group, TRUE);
            const CDPoint press(1100, 1100);
            window.Press(press, PressFigure, ToolSelect);
            window.view.m_pPressedFigure = &group;
            window.MoveTo(press + CDPoint(offset.x / 2, offset.y / 2));
            window.MoveTo(press + offset);
            ASSERT_EQ(window.Context().GetDragAction(), DragMove);
            window.view.m_ptMoveOffset = CDPoint(-offset.x, -offset.y);
            ASSERT_TRUE(window.Release(press + offset));
        } else {
            window.Context().BeginChange();
            const CFigureList only{&group};
            group.MoveByUndoable(offset, std::make_shared<const CFigureList>(only));
            window.Context().EndChange();
        }

        // The group's upper edge lies on the guide and its left edge where the move put it.
        EXPECT_NEAR(group.GetBoundsMin().y, GuideGroupWindow::kGuideY, 1e-6);
        EXPECT_NEAR(group.GetBoundsMin().x, 1000 + offset.x, 1e-6);
        EXPECT_FALSE(group.OriginY.IsPlainValue()) << "the guide holds the group";
        // Every member moved as far as the group did; nothing of the group is left pending.
        const CDPoint moved(group.OriginX.GetValue() - pinBefore.x,
                            group.OriginY.GetValue() - pinBefore.y);
        EXPECT_NEAR(moved.y, GuideGroupWindow::kGuideY - top, 1e-6);
        for (std::size_t i = 0; i < window.members.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSamePlace(MemberPlace::Of(*window.members[i]), before[i].MovedBy(moved));
        }
        EXPECT_EQ(group.GetChangeFlags(), 0U);
    }
}
