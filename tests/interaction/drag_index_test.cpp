// A move of many figures sends each one, while it is tracked, to the list of members asked for
// every repaint, and files it in the grid again at the release. The index must answer exactly
// whatever order the figures leave and come back in.

#include "figure/figure_spatial_index.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "interaction/members_meeting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kMembers = 400;

/// A group of rectangles on a 20 x 20 lattice, 50 x 40 apart.
class DragIndexTest : public ::testing::Test {
protected:
    void SetUp() override { AddLattice(m_Group, kMembers); }

    void ExpectExactAnswers(CFigureSpatialIndex& index)
    {
        const CDRect areas[] = {
            CDRect(0, 0, 10, 10),       // one corner figure
            CDRect(31, 21, 49, 39),     // between figures
            CDRect(400, 300, 460, 350), // the middle of the lattice
            CDRect(960, 760, 990, 780), // the last figure
            CDRect(120, 0, 125, 800),   // a thin column across all rows
        };
        for (const CDRect& area : areas) {
            SCOPED_TRACE(::testing::Message() << "area " << area.left << "," << area.top);
            std::vector<std::uint32_t> found;
            ASSERT_TRUE(index.Query(&m_Group, m_Group.GetChildren(),
                                    CGroupFigure::GetMemberListEpoch(), area, found));
            EXPECT_EQ(found, MembersMeeting(m_Group, area));
        }
    }

    void SetRect(int member, const CDRect& rect)
    {
        m_Group.GetChildren()[static_cast<std::size_t>(member)]->SetDisplayRectValue(rect);
    }

    CGroupFigure m_Group;
};

// The tracked outline of a moved figure spans the whole lattice: asked every time.
const CDRect kTracked(-100, -100, 1100, 900);

TEST_F(DragIndexTest, FiguresLeavingAndReturningToTheGridInAnyOrderAreAnsweredExactly)
{
    struct Order {
        const char* name;
        std::vector<int> leave;
        std::vector<int> back;
    };
    std::vector<int> every;
    std::vector<int> reversed;
    std::vector<int> interleaved;
    for (int i = 0; i < kMembers; i += 3)
        every.push_back(i);
    reversed.assign(every.rbegin(), every.rend());
    for (std::size_t i = 0; i < every.size(); i += 2)
        interleaved.push_back(every[i]);
    for (std::size_t i = 1; i < every.size(); i += 2)
        interleaved.push_back(every[i]);
    const Order orders[] = {
        {"back in the order they left", every, every},
        {"back in reverse order", every, reversed},
        {"back interleaved", every, interleaved},
        {"half of them back", every,
         std::vector<int>(interleaved.begin(), interleaved.begin() + 30)},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        CFigureSpatialIndex index;
        ExpectExactAnswers(index); // builds the grid
        for (const int member : order.leave)
            SetRect(member, kTracked);
        const std::size_t filedWhileTracked = index.GetFiledCount();
        EXPECT_EQ(filedWhileTracked, kMembers - order.leave.size());
        ExpectExactAnswers(index);
        // Each comes back one step down and right of its home, the move of the release.
        for (const int member : order.back) {
            const CDRect home = LatticePlace(member);
            SetRect(member, CDRect(home.left + 5, home.top + 4, home.right + 5, home.bottom + 4));
            ExpectExactAnswers(index);
        }
        EXPECT_EQ(index.GetFiledCount(), filedWhileTracked + order.back.size());
        // A figure that leaves again after the others came back is still taken out cleanly.
        SetRect(order.back.front(), kTracked);
        SetRect(order.back.front(), LatticePlace(order.back.front()));
        ExpectExactAnswers(index);
        for (const int member : order.leave)
            SetRect(member, LatticePlace(member));
        EXPECT_EQ(index.GetFiledCount(), static_cast<std::size_t>(kMembers));
        ExpectExactAnswers(index);
    }
}

} // namespace
