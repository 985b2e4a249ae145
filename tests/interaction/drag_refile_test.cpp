// The release of a move re-files every moved figure in the views' grids. Each filed figure
// knows its place in every cell it is filed in, so taking it out searches no list; the places
// must stay right however figures sharing cells come and go, grow, shrink and leave the grid.

#include "figure/figure_spatial_index.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "interaction/members_meeting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kMembers = 400;
constexpr double kWidth = 1000;
constexpr double kHeight = 800;

class DragRefileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A lattice that fixes the grid's extent, 20 x 20 figures 50 x 40 apart.
        AddLattice(m_Group, kMembers);
    }

    /// Every answer for a set of small areas over the lattice equals the members meeting them,
    /// and the cells hold each filed member exactly where it says it is.
    void ExpectExactAnswers(CFigureSpatialIndex& index)
    {
        ASSERT_TRUE(index.IsConsistent());
        std::uniform_real_distribution<double> x(0, kWidth - 60);
        std::uniform_real_distribution<double> y(0, kHeight - 60);
        std::uniform_real_distribution<double> side(0, 60);
        for (int i = 0; i < 12; ++i) {
            const double left = x(m_Random);
            const double top = y(m_Random);
            const CDRect area(left, top, left + side(m_Random), top + side(m_Random));
            std::vector<std::uint32_t> found;
            ASSERT_TRUE(index.Query(&m_Group, m_Group.GetChildren(),
                                    CGroupFigure::GetMemberListEpoch(), area, found));
            ASSERT_EQ(found, MembersMeeting(m_Group, area))
                << "area " << area.left << "," << area.top << " " << area.right << ","
                << area.bottom;
        }
    }

    /// Moves the members, in a shuffled order, to random places with rectangles of the size,
    /// checking the answers every few moves.
    void MoveAll(CFigureSpatialIndex& index, double width, double height)
    {
        std::vector<int> order(kMembers);
        for (int i = 0; i < kMembers; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), m_Random);
        std::uniform_real_distribution<double> x(0, kWidth - width);
        std::uniform_real_distribution<double> y(0, kHeight - height);
        int moved = 0;
        for (const int member : order) {
            const double left = x(m_Random);
            const double top = y(m_Random);
            m_Group.GetChildren()[static_cast<std::size_t>(member)]->SetDisplayRectValue(
                CDRect(left, top, left + width, top + height));
            if (++moved % 97 == 0)
                ExpectExactAnswers(index);
        }
        ExpectExactAnswers(index);
    }

    CGroupFigure m_Group;
    std::mt19937 m_Random{4747};
};

TEST_F(DragRefileTest, MembersSharingCellsStayExactThroughGrowingAndShrinkingMoves)
{
    CFigureSpatialIndex index;
    ExpectExactAnswers(index); // builds the grid: 14 x 14 cells of 70 x 55.7
    // From one cell up to seven by seven cells (never more than a member may be filed in) in
    // small steps, then down again and up at once: every growth outgrows the room the member
    // had, and the room left behind is reclaimed on the way.
    std::vector<double> widths;
    for (double width = 10; width <= 400; width += 30)
        widths.push_back(width);
    for (const double width : {200.0, 10.0, 400.0, 60.0})
        widths.push_back(width);
    for (const double width : widths) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        MoveAll(index, width, width * 0.8);
        EXPECT_EQ(index.GetFiledCount(), static_cast<std::size_t>(kMembers));
    }
}

TEST_F(DragRefileTest, MembersLeavingTheGridAndComingBackKeepTheOthersExact)
{
    CFigureSpatialIndex index;
    ExpectExactAnswers(index);
    // A tracked outline spans the whole lattice: asked every time, in no cell.
    const CDRect tracked(-100, -100, kWidth + 100, kHeight + 100);
    std::vector<int> order(kMembers);
    for (int i = 0; i < kMembers; ++i)
        order[static_cast<std::size_t>(i)] = i;
    for (int round = 0; round < 3; ++round) {
        std::shuffle(order.begin(), order.end(), m_Random);
        const std::size_t leaving = order.size() / 2;
        for (std::size_t i = 0; i < leaving; ++i)
            m_Group.GetChildren()[static_cast<std::size_t>(order[i])]->SetDisplayRectValue(tracked);
        EXPECT_EQ(index.GetFiledCount(), order.size() - leaving);
        ExpectExactAnswers(index);
        MoveAll(index, 40 + 60 * round, 30 + 50 * round);
        EXPECT_EQ(index.GetFiledCount(), static_cast<std::size_t>(kMembers));
    }
}

} // namespace
