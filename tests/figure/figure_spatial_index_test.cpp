#include "figure/figure_spatial_index.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "interaction/members_meeting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// A group of many rectangles on a 20 x 20 lattice, a guide and a nested group among them.
class SpatialIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddLattice(m_Group, 400);
        m_Group.InsertChild(100, std::make_unique<CGroupFigure>());
        m_Group.AddChild(std::make_unique<CGuideFigure>());
    }

    /// What the index must answer: every member of another kind or with a rectangle that is
    /// not finite, and every rectangle meeting the area, touching edges included.
    std::vector<std::uint32_t> Expected(CDRect area) const
    {
        area.NormalizeRect();
        std::vector<std::uint32_t> expected;
        const auto members = m_Group.GetChildren();
        for (std::size_t i = 0; i < members.size(); ++i) {
            CFigure& member = *members[i];
            CDRect rect = member.GetDisplayRectValue();
            rect.NormalizeRect();
            const bool finite = std::isfinite(rect.left) && std::isfinite(rect.right) &&
                                std::isfinite(rect.top) && std::isfinite(rect.bottom);
            const bool meets = rect.left <= area.right && area.left <= rect.right &&
                               rect.top <= area.bottom && area.top <= rect.bottom;
            if (member.GetType() != FigureType::Geometry || !finite || meets)
                expected.push_back(static_cast<std::uint32_t>(i));
        }
        return expected;
    }

    void ExpectAnswers(CFigureSpatialIndex& index, const std::vector<CDRect>& areas)
    {
        for (const CDRect& area : areas) {
            SCOPED_TRACE(::testing::Message() << "area " << area.left << "," << area.top << " "
                                              << area.right << "," << area.bottom);
            std::vector<std::uint32_t> found{999999};
            ASSERT_TRUE(index.Query(&m_Group, m_Group.GetChildren(),
                                    CGroupFigure::GetMemberListEpoch(), area, found));
            EXPECT_EQ(found, Expected(area));
        }
    }

    CFigure& Member(std::size_t i) { return *m_Group.GetChildren()[i]; }

    CGroupFigure m_Group;
};

const std::vector<CDRect> kAreas{
    CDRect(0, 0, 10, 10),           // one corner figure
    CDRect(30, 20, 50, 40),         // touching four figures at their edges
    CDRect(31, 21, 49, 39),         // between figures: only the always-asked members
    CDRect(500, 400, 200, 100),     // reversed corners
    CDRect(-500, -500, -400, -400), // outside the grid
    CDRect(2000, 0, 3000, 2000),    // outside on the right, grid cells clamped
    CDRect(120, 0, 125, 800),       // a thin column across all rows
};

TEST_F(SpatialIndexTest, AnswersExactlyTheMembersMeetingTheArea)
{
    CFigureSpatialIndex index;
    ExpectAnswers(index, kAreas);
    EXPECT_EQ(index.GetFiledCount(), 400u); // the group and the guide are asked every time
}

TEST_F(SpatialIndexTest, FollowsMovedRectanglesWithoutRebuilding)
{
    CFigureSpatialIndex index;
    ExpectAnswers(index, kAreas);
    struct Move {
        std::size_t member;
        CDRect rect;
    };
    const std::vector<Move> moves{
        {0, CDRect(5000, 5000, 5010, 5010)},   // far outside the grid
        {5, CDRect(-3000, -3000, 6000, 6000)}, // covering everything: asked every time
        {7, CDRect(kNaN, 0, 10, 10)},          // not finite: asked every time
        {7, CDRect(121, 300, 122, 301)},       // back to a finite place
        {5, CDRect(40, 30, 10, 10)},           // back, reversed corners
        {250, CDRect(0, 0, 0, 0)},             // null
        {399, CDRect(33, 22, 34, 23)},         // into the gap between figures
    };
    for (const Move& move : moves) {
        Member(move.member).SetDisplayRectValue(move.rect);
        ExpectAnswers(index, kAreas);
        ExpectAnswers(index, {CDRect(5000, 5000, 5001, 5001), CDRect(30, 20, 40, 30)});
    }
}

TEST_F(SpatialIndexTest, RebuildsWhenMembersChangeOrAnotherGroupAsks)
{
    CFigureSpatialIndex index;
    ExpectAnswers(index, kAreas);
    std::unique_ptr<CFigure> taken = m_Group.TakeChild(3);
    ExpectAnswers(index, kAreas);
    // A figure that left the group moves: the index, built without it, is not disturbed.
    taken->SetDisplayRectValue(CDRect(10, 10, 20, 20));
    ExpectAnswers(index, kAreas);
    m_Group.InsertChild(0, std::move(taken));
    ExpectAnswers(index, kAreas);

    CGroupFigure other;
    auto figure = std::make_unique<CGeometryFigure>();
    figure->SetDisplayRectValue(CDRect(0, 0, 10, 10));
    other.AddChild(std::move(figure));
    std::vector<std::uint32_t> found;
    ASSERT_TRUE(index.Query(&other, other.GetChildren(), CGroupFigure::GetMemberListEpoch(),
                            CDRect(20, 20, 30, 30), found));
    EXPECT_TRUE(found.empty());
    ASSERT_TRUE(index.Query(&other, other.GetChildren(), CGroupFigure::GetMemberListEpoch(),
                            CDRect(5, 5, 6, 6), found));
    EXPECT_EQ(found, std::vector<std::uint32_t>{0});
}

TEST_F(SpatialIndexTest, AnAreaCoveringEveryRectangleLeavesTheWalkToTheCaller)
{
    CFigureSpatialIndex index;
    std::vector<std::uint32_t> found{1, 2};
    EXPECT_FALSE(index.Query(&m_Group, m_Group.GetChildren(), CGroupFigure::GetMemberListEpoch(),
                             CDRect(-1, -1, 1000, 800), found));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(index.Query(&m_Group, m_Group.GetChildren(), CGroupFigure::GetMemberListEpoch(),
                             CDRect(kNaN, 0, 1, 1), found));
    // A rectangle moved beyond the first extent widens it: the same area covers less now.
    Member(9).SetDisplayRectValue(CDRect(1500, 0, 1510, 10));
    EXPECT_TRUE(index.Query(&m_Group, m_Group.GetChildren(), CGroupFigure::GetMemberListEpoch(),
                            CDRect(-1, -1, 1000, 800), found));
    EXPECT_EQ(found, Expected(CDRect(-1, -1, 1000, 800)));
}

TEST(HitSpatialIndex, FilesTheBoxBesideTheDisplayRectangleAndFollowsIt)
{
    // Members whose boxes reach past what they draw: a selection frame is hit near the box.
    CGroupFigure group;
    for (int i = 0; i < 100; ++i) {
        auto figure = std::make_unique<CGeometryFigure>();
        CFigure& added = *figure;
        group.AddChild(std::move(figure));
        const double x = (i % 10) * 100.0;
        const double y = (i / 10) * 100.0;
        added.OriginX.SetValue(x);
        added.OriginY.SetValue(y);
        added.Width.SetValue(60);
        added.Height.SetValue(40);
        added.SetDisplayRectValue(CDRect(x + 20, y + 10, x + 40, y + 30));
    }
    const auto query = [&group](CFigureSpatialIndex& index, CDRect area) {
        std::vector<std::uint32_t> found;
        EXPECT_TRUE(index.Query(&group, group.GetChildren(), CGroupFigure::GetMemberListEpoch(),
                                area, found));
        return found;
    };
    CFigureSpatialIndex drawing;
    CFigureSpatialIndex hits(SpatialIndexUse::Hits);
    const CDRect nearBoxCorner(301, 201, 302, 202); // member 23's box, not its drawing
    EXPECT_TRUE(query(drawing, nearBoxCorner).empty());
    EXPECT_EQ(query(hits, nearBoxCorner), std::vector<std::uint32_t>{23});

    // The box widens while the drawing stays: the recomputed, unchanged display rectangle
    // still re-files the member.
    CFigure& widened = *group.GetChildren()[23];
    widened.Width.SetValue(250);
    CFigureSpatialIndex::NoteDisplayRectComputed(widened);
    const CDRect farCorner(545, 235, 548, 238);
    EXPECT_EQ(query(hits, farCorner), (std::vector<std::uint32_t>{23, 25}));
    EXPECT_TRUE(query(drawing, CDRect(548, 235, 550, 238)).empty());
    EXPECT_EQ(
        hits.FindMember(&group, group.GetChildren(), CGroupFigure::GetMemberListEpoch(), &widened),
        23);
    EXPECT_EQ(
        hits.FindMember(&group, group.GetChildren(), CGroupFigure::GetMemberListEpoch(), &group),
        -1);
}

} // namespace
