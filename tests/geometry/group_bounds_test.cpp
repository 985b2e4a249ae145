#include "geometry_figure_fixtures.h"

#include "figures/guide_figure.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// The whole measurement a group's bounds have always come from: every member walks its rows
/// again under the placement the group hands it, nested groups likewise.
int ReferenceGroupBounds(CGroupFigure& group, CDPoint& min, CDPoint& max)
{
    return group.GetRotatedBounds(group.GetParentTransform(), min, max, 0);
}

void ExpectSameBits(CDPoint actual, CDPoint expected)
{
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.x), std::bit_cast<std::uint64_t>(expected.x))
        << actual.x << " vs " << expected.x;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.y), std::bit_cast<std::uint64_t>(expected.y))
        << actual.y << " vs " << expected.y;
}

class GroupBoundsTest : public GeometryFigureTest {
protected:
    CGeometryFigure& AddGeometry(CGroupFigure& parent, const Placement& placement)
    {
        auto figure = std::make_unique<CGeometryFigure>(&parent, CDPoint());
        CGeometryFigure& added = *figure;
        parent.AddChild(std::move(figure));
        added.DeleteSections();
        Place(added, placement);
        added.SetTrackMode(-1);
        m_Geometry.push_back(&added);
        return added;
    }

    CGroupFigure& AddPlacedGroup(CGroupFigure& parent, const Placement& placement)
    {
        CGroupFigure& group = AddGroup(parent);
        Place(group, placement);
        m_Groups.push_back(&group);
        return group;
    }

    /// One member of each kind, the i-th placed by the i-th placement of the list (cycled):
    /// a filled polygon, a wide open path, a shadowed polygon, a figure with no visible
    /// section (nothing to measure), a plain box, a guide, a group of a turned polygon and a
    /// figure measuring nothing, and an empty group.
    void FillGroup(CGroupFigure& group, const std::vector<Placement>& placements, std::size_t shift)
    {
        auto next = [&] { return placements[shift++ % placements.size()]; };
        Polygon(AddGeometry(group, next()), {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
        CGeometryFigure& path = AddGeometry(group, next());
        Polyline(path, {{-10, 5}, {40, 70}, {90, -20}});
        path.SetLineWidth(8);
        CGeometryFigure& shadowed = AddGeometry(group, next());
        Polygon(shadowed, {{5, 5}, {60, 10}, {30, 45}});
        shadowed.SetShadowPattern(1);
        Polygon(AddGeometry(group, next()), {{0, 0}, {10, 0}, {10, 10}})
            .m_Visible.SetValue(0);
        Place(AddBox(group), next());
        auto guide = std::make_unique<CGuideFigure>(&group, CDPoint(0, 10), TRUE);
        group.AddChild(std::move(guide));
        CGroupFigure& inner = AddPlacedGroup(group, next());
        Polygon(AddGeometry(inner, next()), {{0, 0}, {30, 0}, {15, 20}});
        AddGeometry(inner, next());
        AddPlacedGroup(group, next());
    }

    /// Hands the placements down, then works out every row's points.
    void Settle()
    {
        Root().SetParentTransform(FigureTransform());
        for (CGeometryFigure* figure : m_Geometry) {
            for (const auto& section : figure->GetSections()) {
                for (const auto& row : section->m_Rows) {
                    row->UpdateAuxCells();
                    row->RecalcPoints();
                }
            }
        }
    }

    std::vector<CGeometryFigure*> m_Geometry;
    std::vector<CGroupFigure*> m_Groups;
};

// The group's bounds take each member's own just-measured bounds where the member was placed
// exactly as the group places it, and measure it again otherwise: either way they are, to the
// bit, what measuring every member again gives, for every kind of member, turned and flipped
// groups and members, nested groups, and members not yet told of the group's new placement.
TEST_F(GroupBoundsTest, GroupBoundsMatchMeasuringEveryMemberAgain)
{
    const std::vector<Placement> placements = {
        {.width = 100, .height = 50, .originX = 20, .originY = 30},
        {.width = 80, .height = 40, .originX = 200, .originY = 100, .angleDegrees = 45},
        {.width = 60, .height = 90, .originX = -30, .originY = 70, .flipX = true},
        {.width = 120,
         .height = 30,
         .originX = 50,
         .originY = -40,
         .angleDegrees = -60,
         .flipY = true,
         .pinX = 60,
         .pinY = 15},
        {.width = 40,
         .height = 40,
         .originX = 10,
         .originY = 10,
         .angleDegrees = 135,
         .flipX = true,
         .flipY = true,
         .pinX = 20,
         .pinY = 20},
    };
    Drawing().SetShadowOffsetX(3.0);
    Drawing().SetShadowOffsetY(-2.0);
    for (std::size_t groupCase = 0; groupCase < placements.size(); ++groupCase) {
        for (const bool stale : {false, true}) {
            SCOPED_TRACE("group placement " + std::to_string(groupCase) +
                         (stale ? ", members not told of a new placement" : ""));
            CGroupFigure& group = AddPlacedGroup(Root(), placements[groupCase]);
            FillGroup(group, placements, groupCase);
            Settle();
            if (stale) {
                // Turn and move the group without handing its placement down.
                Place(group, placements[(groupCase + 1) % placements.size()]);
                Place(*m_Groups[1], placements[(groupCase + 2) % placements.size()]);
            }

            const int answer = group.UpdateBounds();
            CDPoint min;
            CDPoint max;
            EXPECT_EQ(answer, ReferenceGroupBounds(group, min, max));
            Root().UpdateBounds();
            for (CGroupFigure* measured : m_Groups) {
                EXPECT_EQ(ReferenceGroupBounds(*measured, min, max) != 0,
                          measured->UpdateBounds() != 0);
                ExpectSameBits(measured->GetBoundsMin(), min);
                ExpectSameBits(measured->GetBoundsMax(), max);
            }
            ReferenceGroupBounds(Root(), min, max);
            ExpectSameBits(Root().GetBoundsMin(), min);
            ExpectSameBits(Root().GetBoundsMax(), max);

            const int index = Root().IndexOf(&group);
            ASSERT_GE(index, 0);
            (void)Root().TakeChild(static_cast<std::size_t>(index));
            m_Geometry.clear();
            m_Groups.clear();
        }
    }
}

} // namespace
