// The figure extent behind the scroll ranges: only figures that show something widen it, however
// the page's members are ordered, and the release of a move or a copy leaves the ranges as a
// fresh computation finds them.

#include "core/numeric_conversion.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "platform/framework/wnd.h"
#include "interaction/drag_window_fixture.h"
#include "interaction/mouse_states.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Range {
    int minimum = 0;
    int maximum = 0;
    bool operator==(const Range&) const = default;
};

Range RangeOf(CScrollBar& bar)
{
    Range range;
    bar.GetScrollRange(&range.minimum, &range.maximum);
    return range;
}

/// A rectangle whose only section is hidden: it has bounds but shows nothing.
CFigure& AddHidden(DisplayWindow& window, CDPoint at, CDPoint size)
{
    CProbeGeometryFigure& figure = window.AddRectangle(at, size, display_colors::kRed);
    figure.GetGeometrySection(0)->m_Visible.SetValue(0);
    return figure;
}

/// The ranges a page of the figures' bounds (as the root group measures them) gives a view of
/// a 2000 x 1500 page at 0.4 pixels per unit, scrolled to the top left.
Range Expected(CGroupFigure& root, int bar)
{
    const int page = bar == SB_HORZ ? 800 : 600;
    CDPoint minimum;
    CDPoint maximum;
    if (!root.GetBounds(minimum, maximum))
        return {0, page};
    const double low = (bar == SB_HORZ ? minimum.x : minimum.y) * 0.4;
    const double high = (bar == SB_HORZ ? maximum.x : maximum.y) * 0.4;
    return {low < 0.0 ? TruncateToInt(low) : 0, std::max(page, TruncateToInt(high))};
}

} // namespace

TEST(DragExtent, ScrollRangesCountOnlyFiguresThatShowSomethingInAnyOrder)
{
    // Each letter adds a figure in turn: v a shown one inside the page, h a hidden one far to
    // the right and below, l a hidden one far to the left and above, w a shown one reaching
    // past the right edge, g a group whose shown member lies inside and hidden member far down.
    struct Case {
        std::string figures;
        Range horizontal;
        Range vertical;
    };
    const Case cases[] = {
        {"vh", {0, 800}, {0, 600}},   {"hv", {0, 800}, {0, 600}},   {"lhv", {0, 800}, {0, 600}},
        {"vwh", {0, 1200}, {0, 600}}, {"hwv", {0, 1200}, {0, 600}}, {"wlh", {0, 1200}, {0, 600}},
        {"hl", {0, 800}, {0, 600}},   {"gv", {0, 800}, {0, 600}},   {"hgw", {0, 1200}, {0, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figures);
        DisplayWindow window(400, 300, 2000, 1500);
        for (const char kind : c.figures) {
            switch (kind) {
            case 'v': window.AddRectangle({300, 200}, {100, 100}, display_colors::kBlue); break;
            case 'h': AddHidden(window, {4000, 3000}, {100, 100}); break;
            case 'l': AddHidden(window, {-900, -700}, {100, 100}); break;
            case 'w': window.AddRectangle({2900, 100}, {100, 100}, display_colors::kBlue); break;
            case 'g': {
                // The group's members are measured inside it: one shown, one hidden far down.
                auto group = std::make_unique<CGroupFigure>();
                CGroupFigure& added = *group;
                window.Root().AddChild(std::move(group));
                added.SetContext(&window.Context());
                for (const bool shown : {true, false}) {
                    auto member = std::make_unique<CProbeGeometryFigure>(&added, CDPoint());
                    CProbeGeometryFigure& figure = *member;
                    added.AddChild(std::move(member));
                    figure.ClearSections();
                    Place(figure, {.width = 100,
                                   .height = 100,
                                   .originX = 300,
                                   .originY = shown ? 200.0 : 5000.0});
                    figure.SetParentTransform(added.GetChildTransform());
                    figure.SetContext(&window.Context());
                    figure.AddRectangle(0, 0, 100, 100);
                    figure.GetGeometrySection(0)->m_Visible.SetValue(shown ? 1 : 0);
                    figure.Refresh();
                }
                break;
            }
            default: FAIL() << kind;
            }
        }
        window.view.UpdateScrollRanges();
        EXPECT_EQ(RangeOf(window.Bar(SB_HORZ)), c.horizontal);
        EXPECT_EQ(RangeOf(window.Bar(SB_VERT)), c.vertical);
        // The same as the root group's own measure of its members.
        EXPECT_EQ(RangeOf(window.Bar(SB_HORZ)), Expected(window.Root(), SB_HORZ));
        EXPECT_EQ(RangeOf(window.Bar(SB_VERT)), Expected(window.Root(), SB_VERT));
    }
}

TEST(DragExtent, ReleaseOfAMoveOrCopyLeavesTheRangesAFreshUpdateFinds)
{
    // A figure dragged past the page's right edge widens the horizontal range; one dragged back
    // inside narrows it again. The page is 5000 units (2000 pixels) wide.
    struct Case {
        const char* name;
        double from; // the figure's left edge
        double by;   // the drag across
        bool copy;
        int maximum; // the horizontal range's end after the release
    };
    const Case cases[] = {
        {"move out", 4000, 2000, false, 2480},
        {"copy out", 4000, 2000, true, 2480},
        {"move in", 6000, -3000, false, 2000},
        {"move within", 1000, 500, false, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragWindow window;
        window.AddRectangle({300, 300}, {200, 200}, display_colors::kBlue);
        CFigure& dragged = window.AddRectangle({c.from, 300}, {200, 200}, display_colors::kRed);
        window.view.UpdateScrollRanges();
        window.view.SelectFigure(&dragged, TRUE);
        const CDPoint press(c.from + 100, 400);
        const CDPoint release(press.x + c.by, press.y);
        window.Press(press, PressFigure, ToolSelect);
        window.view.m_pPressedFigure = &dragged;
        window.MoveTo({press.x + c.by / 2, press.y});
        window.MoveTo(release);
        window.view.m_ptMoveOffset = CDPoint(press.x - release.x, 0);
        RecordKeyState(VK_CONTROL, c.copy);
        EXPECT_TRUE(window.Release(release));
        RecordKeyState(VK_CONTROL, false);

        const Range horizontal = RangeOf(window.Bar(SB_HORZ));
        const Range vertical = RangeOf(window.Bar(SB_VERT));
        EXPECT_EQ(horizontal.maximum, c.maximum);
        window.view.UpdateScrollRanges();
        EXPECT_EQ(RangeOf(window.Bar(SB_HORZ)), horizontal);
        EXPECT_EQ(RangeOf(window.Bar(SB_VERT)), vertical);

        // Undo puts the range back as it was before the press.
        window.view.OnEditUndo();
        const int before = std::max(2000, TruncateToInt((c.from + 200) * 0.4));
        EXPECT_EQ(RangeOf(window.Bar(SB_HORZ)).maximum, before);
    }
}
