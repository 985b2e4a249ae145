// On a page of many figures a press, a move and the cursor ask only the members near the
// pointer: they must answer exactly what asking every member answers, after every kind of edit.

#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "interaction/drag_window_fixture.h"
#include "interaction/mouse_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

/// A seeded page of about 150 figures of every kind the hit tests treat apart: filled and
/// outline rectangles at several turns and flips, thin lines, small shapes in large boxes
/// (their frames lie far from what they draw), turned groups, guides, and figures on a hidden
/// and on a locked layer.
struct HitWindow : DragWindow {
    explicit HitWindow(unsigned seed) : random(seed)
    {
        CDrawing& drawing = document.GetDrawing();
        drawing.GetLayer(1).bVisible = 0;
        drawing.GetLayer(2).bLock = 1;
        for (int i = 0; i < 150; ++i)
            AddRandomFigure();
        for (const double at : {700.0, 1900.0}) {
            auto guide = std::make_unique<CGuideFigure>(&Root(), CDPoint(0, at), TRUE);
            CGuideFigure& added = *guide;
            Root().AddChild(std::move(guide));
            added.SetContext(&Context());
            added.OriginY.SetDouble(at);
        }
    }

    double Uniform(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(random);
    }
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

    /// A figure of the kind in `parent`, its box at the placement (parent units).
    CProbeGeometryFigure& AddShape(CGroupFigure& parent, int kind, const Placement& placement)
    {
        auto owned = std::make_unique<CProbeGeometryFigure>(&parent, CDPoint());
        CProbeGeometryFigure& shape = *owned;
        parent.AddChild(std::move(owned));
        shape.ClearSections();
        Place(shape, placement);
        shape.SetParentTransform(parent.GetChildTransform());
        shape.SetTrackMode(-1);
        shape.ClearStateFlags(~DWORD{0});
        shape.SetContext(&Context());
        const double w = placement.width;
        const double h = placement.height;
        switch (kind) {
        case 0: shape.AddRectangle(0, 0, w, h); break;
        case 1: shape.AddRectangle(0, 0, w, h, false); break;
        case 2: shape.AddPath({{0, 0}, {w, h}}); break; // a thin line, h may be 0
        default: shape.AddRectangle(0.45 * w, 0.45 * h, 0.55 * w, 0.55 * h); break;
        }
        shape.SetFillPattern(kind == 0 || kind == 3 ? 1 : 0);
        shape.SetFillForegnd(display_colors::kBlue);
        shape.Refresh();
        shape.ResetHandleRecords();
        shape.GetDisplayRect();
        return shape;
    }

    Placement RandomPlacement(double across, double down)
    {
        const double angles[] = {0, 0, 30, 45, 90, 135, 200};
        Placement placement;
        placement.width = Uniform(20, 400);
        placement.height = Pick(5) == 0 ? 0.0 : Uniform(20, 300);
        placement.originX = Uniform(0, across);
        placement.originY = Uniform(0, down);
        placement.angleDegrees = angles[Pick(7)];
        placement.flipX = Pick(4) == 0;
        placement.flipY = Pick(5) == 0;
        return placement;
    }

    void AddRandomFigure()
    {
        CFigure* added = nullptr;
        if (Pick(8) == 0) {
            // A turned group of two or three members.
            auto owned = std::make_unique<CGroupFigure>(&Root(), CDPoint());
            CGroupFigure& group = *owned;
            Root().AddChild(std::move(owned));
            Placement placement = RandomPlacement(4600, 2600);
            placement.width = 400;
            placement.height = 300;
            Place(group, placement);
            group.SetParentTransform(Root().GetChildTransform());
            group.SetContext(&Context());
            const int members = 2 + Pick(2);
            for (int i = 0; i < members; ++i) {
                Placement inner = RandomPlacement(300, 200);
                inner.width = std::min(inner.width, 150.0);
                inner.height = std::min(inner.height, 100.0);
                AddShape(group, Pick(4), inner);
            }
            group.UpdateBounds();
            group.GetDisplayRect();
            added = &group;
        } else {
            added = &AddShape(Root(), Pick(4), RandomPlacement(4800, 2800));
        }
        const int layer = Pick(10);
        if (layer == 1 || layer == 2)
            added->SetLayer(layer);
    }

    /// The largest tolerance of a hit test, in page units.
    double Tolerance()
    {
        return std::max(
            {std::fabs(Context().DeviceToDocX(10)), std::fabs(Context().DeviceToDocY(10)), 1.0});
    }

    /// Points near the corners of every member's bounds and box, a tolerance either side, and
    /// points anywhere on the page.
    std::vector<CDPoint> SamplePoints()
    {
        const double reach = 1.5 * Tolerance();
        std::vector<CDPoint> points;
        for (const auto& child : Root().GetChildren()) {
            CFigure& figure = *child;
            const double w = figure.Width.GetValue();
            const double h = figure.Height.GetValue();
            const CDPoint corners[] = {figure.GetBoundsMin(),
                                       figure.GetBoundsMax(),
                                       {figure.GetBoundsMin().x, figure.GetBoundsMax().y},
                                       figure.LocalToPage({0, 0}),
                                       figure.LocalToPage({w, h}),
                                       figure.LocalToPage({w / 2, 0})};
            for (int i = 0; i < 6; ++i) {
                const CDPoint corner = corners[Pick(6)];
                points.emplace_back(corner.x + Uniform(-reach, reach),
                                    corner.y + Uniform(-reach, reach));
            }
        }
        for (int i = 0; i < 200; ++i)
            points.emplace_back(Uniform(-100, 5100), Uniform(-100, 3100));
        return points;
    }

    /// The topmost member that a press answers, asking every member.
    CFigure* PressedByFullScan(CDPoint point)
    {
        const auto members = Root().GetChildren();
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            if (CFigure* hit = (*it)->HitTestDeep(point))
                return hit;
        }
        return nullptr;
    }

    /// The figure the press classification takes at the point with the select tool.
    CFigure* PressedByView(CDPoint point)
    {
        Context().SetToolCode(ToolSelect);
        Context().SetDragAction(DragNone);
        view.m_nMouseFlags = 0;
        view.m_ptCurrent = point;
        view.m_pPressedFigure = nullptr;
        CFigure* pressed = view.HitFigure() ? view.m_pPressedFigure : nullptr;
        Context().SetDragAction(DragNone);
        return pressed;
    }

    /// Every member answering any of the hit tests of a press, a right press or the cursor at
    /// the point is among the members near it, which keep the drawing order; and the press
    /// takes the figure the full scan takes. Answers how many members were near.
    std::size_t ExpectSameHits(CDPoint point)
    {
        const std::vector<CFigure*> near = view.MembersNear(point);
        std::vector<CFigure*> members;
        for (const auto& child : Root().GetChildren())
            members.push_back(child.get());
        auto from = members.begin();
        for (CFigure* figure : near) {
            from = std::find(from, members.end(), figure);
            EXPECT_TRUE(from != members.end())
                << "out of drawing order at " << point.x << ", " << point.y;
        }
        for (CFigure* figure : members) {
            const bool hit = figure->HitTest(point, 3) || figure->HitTest(point, 1) ||
                             figure->HitTestDeep(point) || view.HitSelectionFrame(figure, point);
            if (hit) {
                EXPECT_NE(std::find(near.begin(), near.end(), figure), near.end())
                    << "a member answering at " << point.x << ", " << point.y << " is left out";
            }
        }
        EXPECT_EQ(PressedByView(point), PressedByFullScan(point))
            << "at " << point.x << ", " << point.y;
        return near.size();
    }

    void ExpectSameHitsEverywhere()
    {
        const std::vector<CDPoint> points = SamplePoints();
        std::size_t asked = 0;
        for (const CDPoint point : points)
            asked += ExpectSameHits(point);
        // The members near a point are few: the index answered, not the whole page (the groups
        // and guides are asked everywhere).
        EXPECT_LT(asked, points.size() * Root().GetChildCount() / 4);
    }

    /// A press, a tracked move and a release with the select tool, between page points.
    void Drag(CDPoint from, CDPoint to)
    {
        Context().SetToolCode(ToolSelect);
        view.OnLButtonDownBody(0, Device(from));
        view.m_bLeftDeadZone = TRUE;
        MoveTo(CDPoint((from.x + to.x) / 2, (from.y + to.y) / 2), MK_LBUTTON);
        MoveTo(to, MK_LBUTTON);
        Release(to);
    }

    /// A top-level rectangle of the page, not on a layer, that a press at its box's centre
    /// takes.
    CFigure* PressableFigure()
    {
        for (int tries = 0; tries < 1000; ++tries) {
            const auto members = Root().GetChildren();
            CFigure& figure =
                *members[static_cast<std::size_t>(Pick(static_cast<int>(members.size())))];
            if (figure.GetType() != FigureType::Geometry || figure.GetLayer() != -1)
                continue;
            const CDPoint centre =
                figure.LocalToPage({figure.Width.GetValue() / 2, figure.Height.GetValue() / 2});
            if (PressedByFullScan(centre) == &figure)
                return &figure;
        }
        return nullptr;
    }

    CDPoint Centre(CFigure& figure)
    {
        return figure.LocalToPage({figure.Width.GetValue() / 2, figure.Height.GetValue() / 2});
    }

    std::mt19937 random;
    std::vector<std::unique_ptr<CFigure>> removed;
};

TEST(HitIndex, AnswersAsTheFullScanAfterEveryEdit)
{
    HitWindow window(4646);
    struct Edit {
        const char* name;
        std::function<void(HitWindow&)> apply;
    };
    const Edit edits[] = {
        {"the page as built", [](HitWindow&) {}},
        {"a figure moved with the mouse",
         [](HitWindow& w) {
             CFigure* figure = w.PressableFigure();
             ASSERT_NE(figure, nullptr);
             const CDPoint from = w.Centre(*figure);
             w.Drag(from, from + CDPoint(900, 700));
             ASSERT_EQ(w.History().GetStepCount(), 1);
         }},
        {"the move undone", [](HitWindow& w) { w.view.OnEditUndo(); }},
        {"the move redone", [](HitWindow& w) { w.view.OnEditRedo(); }},
        {"a figure resized by its corner handle",
         [](HitWindow& w) {
             CFigure* figure = w.PressableFigure();
             ASSERT_NE(figure, nullptr);
             w.view.DeselectByLayer(-1);
             w.view.SelectFigure(figure, FALSE);
             const CDPoint corner = figure->LocalToPage(figure->HandleRecordPoint(4));
             const CDPoint outward = figure->LocalToPage(CDPoint(
                 figure->HandleRecordPoint(4).x * 2.5, figure->HandleRecordPoint(4).y * 2.5));
             w.Drag(corner, outward);
         }},
        {"the resize undone", [](HitWindow& w) { w.view.OnEditUndo(); }},
        {"figures added on top",
         [](HitWindow& w) {
             for (int i = 0; i < 5; ++i)
                 w.AddRandomFigure();
         }},
        {"figures removed",
         [](HitWindow& w) {
             w.view.DeselectByLayer(-1);
             for (const std::size_t index : {3u, 40u, 77u})
                 w.removed.push_back(w.Root().TakeChild(index));
         }},
        {"three figures put into a new group",
         [](HitWindow& w) {
             w.view.DeselectByLayer(-1);
             auto owned = std::make_unique<CGroupFigure>(&w.Root(), CDPoint());
             CGroupFigure& group = *owned;
             for (const std::size_t index : {60u, 30u, 10u}) {
                 group.AddChild(w.Root().TakeChild(index));
             }
             w.Root().AddChild(std::move(owned));
             group.SetContext(&w.Context());
             group.UpdateBounds();
             group.GetDisplayRect();
         }},
        {"a layer shown, one unlocked, another hidden",
         [](HitWindow& w) {
             CDrawing& drawing = w.document.GetDrawing();
             drawing.GetLayer(1).bVisible = 1;
             drawing.GetLayer(2).bLock = 0;
             drawing.GetLayer(2).bVisible = 0;
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply(window);
        window.ExpectSameHitsEverywhere();
    }
}

TEST(HitIndex, AMoveDragsTheSelectionInDrawingOrder)
{
    // On a small page and on a large one the figures a move drags go in drawing order,
    // whatever order they were selected in.
    for (const int count : {20, 300}) {
        SCOPED_TRACE(count);
        DragWindow window;
        std::vector<CFigure*> boxes;
        for (int i = 0; i < count; ++i) {
            const double x = 50 + (i % 30) * 150.0;
            const double y = 50 + (i / 30) * 150.0;
            boxes.push_back(&window.AddRectangle({x, y}, {100, 100}, display_colors::kRed));
        }
        const std::vector<CFigure*> chosen{boxes[15], boxes[2], boxes[19], boxes[7]};
        for (CFigure* figure : chosen)
            window.view.SelectFigure(figure, FALSE);
        const std::vector<CFigure*> expected{boxes[2], boxes[7], boxes[15], boxes[19]};
        EXPECT_EQ(window.view.MembersInDrawingOrder(chosen), expected);

        window.Context().SetToolCode(ToolSelect);
        const CDPoint press(boxes[19]->LocalToPage({50, 50}));
        window.view.OnLButtonDownBody(0, window.Device(press));
        ASSERT_EQ(window.Context().GetDragAction(), PressFigure);
        window.MoveTo(press + CDPoint(200, 100), MK_LBUTTON);
        ASSERT_EQ(window.Context().GetDragAction(), DragMove);
        EXPECT_EQ(window.Context().GetDragList(), expected);
        window.Release(press + CDPoint(200, 100));
        EXPECT_EQ(boxes[2]->OriginX.GetValue(), 50 + 2 * 150.0 + 200);
    }
}

} // namespace
