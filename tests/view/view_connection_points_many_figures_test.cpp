#include "figures/group_figure.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 240;

/// A page of a few hundred rectangles, a few of them with connection points, one of those far
/// outside its own box: the view asks only some members for their points, and must still show
/// every point, after whole repaints and after committed changes alike.
class ViewConnectionPointsManyFiguresTest : public ::testing::Test {
protected:
    ViewConnectionPointsManyFiguresTest()
    {
        for (int i = 0; i < 300; ++i) {
            const double x = 20 + (i % 20) * 38.0;
            const double y = 20 + (i / 20) * 36.0;
            m_Boxes.push_back(&m_Window.AddRectangle({x, y}, {30, 24}, display_colors::kBlue));
        }
        AddPoint(*m_Boxes[3], {15, 12});     // the middle of its box
        AddPoint(*m_Boxes[250], {-200, 60}); // far to the left of and below its box
    }

    void AddPoint(CFigure& figure, CDPoint local)
    {
        auto row = std::make_unique<CConnectRow>();
        row->X.SetDouble(local.x);
        row->Y.SetDouble(local.y);
        figure.AppendConnectionPoint(std::move(row));
        m_Points.push_back({&figure, local});
    }

    void ShowPoints(BOOL show)
    {
        m_Window.document.GetDrawing().SetShowConnectionPoints(show);
        m_Window.Paint();
    }

    void MoveBox(std::size_t index, CDPoint offset)
    {
        CDrawContext& context = m_Window.Context();
        m_Window.Root().SetContext(&context);
        context.BeginChange();
        m_Boxes[index]->MoveByUndoable(offset, nullptr);
        context.EndChange();
        m_Window.view.CommitChange();
    }

    /// Whether every point shows: the pixels round it differ from a picture without points.
    void ExpectEveryPointShown(const std::vector<COLORREF>& withoutPoints)
    {
        const std::vector<COLORREF> shown = m_Window.Pixels();
        for (const auto& [figure, local] : m_Points) {
            const POINT at = figure->LocalToDevice(local);
            SCOPED_TRACE(testing::Message() << "point at " << at.x << ", " << at.y);
            ASSERT_TRUE(at.x >= 2 && at.y >= 2 && at.x < kClientWidth - 2 &&
                        at.y < kClientHeight - 2);
            bool differs = false;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const std::size_t i = static_cast<std::size_t>(at.y + dy) * kClientWidth +
                                          static_cast<std::size_t>(at.x + dx);
                    differs = differs || shown[i] != withoutPoints[i];
                }
            }
            EXPECT_TRUE(differs);
        }
    }

    struct Point {
        CFigure* figure;
        CDPoint local;
    };
    DisplayWindow m_Window{kClientWidth, kClientHeight, 1000, 750};
    std::vector<CProbeGeometryFigure*> m_Boxes;
    std::vector<Point> m_Points;
};

TEST_F(ViewConnectionPointsManyFiguresTest, EveryPointShowsAfterRepaintsAndChanges)
{
    ShowPoints(FALSE);
    const std::vector<COLORREF> withoutPoints = m_Window.Pixels();
    ShowPoints(TRUE);
    ExpectEveryPointShown(withoutPoints);

    // A point given after the view has sorted its members.
    AddPoint(*m_Boxes[40], {5, 5});
    ShowPoints(FALSE);
    const std::vector<COLORREF> withoutAny = m_Window.Pixels();
    ShowPoints(TRUE);
    ExpectEveryPointShown(withoutAny);

    // Changes near the points repaint only part of the window, which must look as a whole
    // repaint does.
    for (const std::size_t box : {std::size_t{4}, std::size_t{241}, std::size_t{3}}) {
        SCOPED_TRACE(box);
        MoveBox(box, {3, 2});
        const std::vector<COLORREF> changed = m_Window.Pixels();
        m_Window.Paint();
        ASSERT_EQ(changed, m_Window.Pixels());
        MoveBox(box, {-3, -2});
    }
}

TEST_F(ViewConnectionPointsManyFiguresTest, AnotherViewsBindingIsUndoneByTheNextRepaint)
{
    // Another context binds the page's figures; the view's next repaint takes them back.
    CDrawContext other;
    m_Window.Root().SetContext(&other);
    m_Window.Paint();
    EXPECT_EQ(m_Window.Root().GetContext(), &m_Window.Context());
    for (const CProbeGeometryFigure* box : m_Boxes)
        ASSERT_EQ(box->GetContext(), &m_Window.Context());

    // One member bound elsewhere alone.
    m_Boxes[17]->SetContext(&other);
    m_Window.Paint();
    EXPECT_EQ(m_Boxes[17]->GetContext(), &m_Window.Context());
}

} // namespace
