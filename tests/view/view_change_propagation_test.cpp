#include "document/page.h"
#include "figures/group_figure.h"
#include "view/view_display_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr COLORREF kScribble = RGB(255, 0, 255);
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 240;

/// One more window on a document: a frame with scroll bars holding a drawing view.
struct ExtraWindow {
    ExtraWindow(CSchematDoc& document, int page)
    {
        const int bar = CFrameWnd::kScrollBarSize;
        EXPECT_TRUE(
            frame.CreateFrame(RECT{0, 0, kClientWidth + bar, kClientHeight + bar}, nullptr, true));
        EXPECT_TRUE(view.Create(0, RECT{0, 0, kClientWidth, kClientHeight}, &frame, 1, &document));
        view.OnInitialUpdate();
        if (page != 0)
            view.SetActivePage(page);
    }

    CRecordingFrame frame;
    CSchematView view;
};

/// Paints the whole window image in one colour, so that a repaint shows where it went.
void Scribble(CSchematView& view)
{
    CDC* dc = view.GetDC();
    dc->FillSolidRect(0, 0, kClientWidth, kClientHeight, kScribble);
    view.ReleaseDC(dc);
}

/// The bounds of the pixels that are no longer the scribble; empty when none is.
RECT Repainted(const CSchematView& view)
{
    RECT bounds{kClientWidth, kClientHeight, 0, 0};
    for (int y = 0; y < kClientHeight; ++y) {
        for (int x = 0; x < kClientWidth; ++x) {
            if (view.GetWindowPixel(x, y) == kScribble)
                continue;
            bounds.left = std::min<LONG>(bounds.left, x);
            bounds.top = std::min<LONG>(bounds.top, y);
            bounds.right = std::max<LONG>(bounds.right, x + 1);
            bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
        }
    }
    return bounds.left < bounds.right ? bounds : RECT{};
}

/// A document of two pages shown in three windows: two on the first page, one on the second.
class ViewChangePropagationTest : public ::testing::Test {
protected:
    ViewChangePropagationTest()
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Window.document.GetDrawing().AddPage(std::move(page));
        m_Window.document.RenumberPages();
        m_Box = &m_Window.AddRectangle({100, 100}, {100, 50}, display_colors::kRed);
        m_Second = std::make_unique<ExtraWindow>(m_Window.document, 0);
        m_Other = std::make_unique<ExtraWindow>(m_Window.document, 1);
        for (CSchematView* view : Views()) {
            view->Invalidate(FALSE);
            view->UpdateWindow();
        }
    }

    std::vector<CSchematView*> Views() { return {&m_Window.view, &m_Second->view, &m_Other->view}; }

    void ScribbleAll()
    {
        for (CSchematView* view : Views())
            Scribble(*view);
    }

    /// Moves the box in the first window as an edit does, through the change bracket.
    void MoveBox(CDPoint offset)
    {
        CDrawContext& context = m_Window.Context();
        m_Window.Root().SetContext(&context);
        context.BeginChange();
        m_Box->MoveByUndoable(offset, nullptr);
        context.EndChange();
    }

    DisplayWindow m_Window{kClientWidth, kClientHeight, 1000, 750};
    CProbeGeometryFigure* m_Box = nullptr;
    std::unique_ptr<ExtraWindow> m_Second;
    std::unique_ptr<ExtraWindow> m_Other;
};

TEST_F(ViewChangePropagationTest, CommittedChangeRepaintsTheSameRectangleInEveryWindowOfThePage)
{
    MoveBox({40, 20});
    CDrawContext& context = m_Window.Context();
    CDRect change = context.GetChangeRect();
    ASSERT_FALSE(change.IsEmpty());
    change.NormalizeRect();
    RECT expected = context.DocToDeviceRect(change);
    expected = RECT{std::max<LONG>(expected.left - 9, 0), std::max<LONG>(expected.top - 9, 0),
                    std::min<LONG>(expected.right + 9, kClientWidth),
                    std::min<LONG>(expected.bottom + 9, kClientHeight)};

    ScribbleAll();
    m_Window.view.CommitChange();

    for (CSchematView* view : {&m_Window.view, &m_Second->view}) {
        EXPECT_EQ(Repainted(*view), expected);
        // The box shows at its new place: (140, 120) units is (56, 48) pixels past the page's
        // corner.
        const RECT page = view->GetPageRect();
        EXPECT_EQ(view->GetWindowPixel(page.left + 60, page.top + 52), RGB(220, 0, 0));
    }
    EXPECT_EQ(Repainted(m_Other->view), RECT{});
    EXPECT_TRUE(context.GetChangeRect().IsEmpty());
    EXPECT_TRUE(m_Second->view.GetContext()->GetChangeRect().IsEmpty());
}

// A commit leaves the area to a paint already due over it; the window that has none paints at
// once. After the paint both show the same pixels.
TEST_F(ViewChangePropagationTest, CommitLeavesTheAreaToAPaintAlreadyDue)
{
    MoveBox({40, 20});
    m_Window.view.Invalidate(FALSE);
    ScribbleAll();
    m_Window.view.CommitChange();
    EXPECT_EQ(Repainted(m_Window.view), RECT{}); // the paint due draws it
    EXPECT_NE(Repainted(m_Second->view), RECT{});
    m_Window.view.UpdateWindow();
    m_Second->view.Invalidate(FALSE);
    m_Second->view.UpdateWindow();
    EXPECT_EQ(Repainted(m_Window.view), (RECT{0, 0, kClientWidth, kClientHeight}));
    int differing = 0;
    for (int y = 0; y < kClientHeight; ++y) {
        for (int x = 0; x < kClientWidth; ++x)
            differing += m_Window.view.GetWindowPixel(x, y) != m_Second->view.GetWindowPixel(x, y);
    }
    EXPECT_EQ(differing, 0);
    const RECT page = m_Window.view.GetPageRect();
    EXPECT_EQ(m_Window.view.GetWindowPixel(page.left + 60, page.top + 52), RGB(220, 0, 0));
}

TEST_F(ViewChangePropagationTest, EmptyChangeRectangleRepaintsNothing)
{
    ScribbleAll();
    m_Window.Context().SetChangeRect(CDRect());
    m_Window.view.CommitChange();
    m_Window.view.InvalidateChangeRect();
    for (CSchematView* view : Views()) {
        EXPECT_EQ(Repainted(*view), RECT{});
        RECT update;
        EXPECT_FALSE(view->GetUpdateRect(&update));
    }
}

TEST_F(ViewChangePropagationTest, RefreshAllViewsWithoutAHintOnlyInvalidates)
{
    ScribbleAll();
    m_Window.document.RefreshAllViews(nullptr, FALSE);
    for (CSchematView* view : Views()) {
        EXPECT_EQ(Repainted(*view), RECT{}); // nothing painted yet
        EXPECT_TRUE(view->GetContext()->GetChangeRect().IsEmpty());
        RECT update;
        ASSERT_TRUE(view->GetUpdateRect(&update));
        EXPECT_EQ(update, (RECT{0, 0, kClientWidth, kClientHeight}));
        view->UpdateWindow(); // the paint comes later and covers everything
        EXPECT_EQ(Repainted(*view), (RECT{0, 0, kClientWidth, kClientHeight}));
    }

    // With a hint the whole client area is repainted at once.
    ScribbleAll();
    const int hint = 1;
    m_Window.document.RefreshAllViews(&hint, FALSE);
    for (CSchematView* view : Views())
        EXPECT_EQ(Repainted(*view), (RECT{0, 0, kClientWidth, kClientHeight}));
}

TEST_F(ViewChangePropagationTest, EscDuringADragPutsTheMovedFiguresBack)
{
    const double x = m_Box->OriginX.GetValue();
    const double y = m_Box->OriginY.GetValue();
    m_Window.document.BeginEdit();
    MoveBox({30, 0});
    MoveBox({30, 15});
    ASSERT_DOUBLE_EQ(m_Box->OriginX.GetValue(), x + 60);

    CDrawContext& context = m_Window.Context();
    context.BeginChange();
    m_Window.document.RollBackRecordingStep(m_Box);
    context.EndChange();
    m_Window.view.CommitChange();
    m_Window.document.CancelEdit();

    EXPECT_DOUBLE_EQ(m_Box->OriginX.GetValue(), x);
    EXPECT_DOUBLE_EQ(m_Box->OriginY.GetValue(), y);
    const RECT page = m_Window.view.GetPageRect();
    // Back at (100, 100) units: 40 pixels from the page's corner.
    EXPECT_EQ(m_Window.view.GetWindowPixel(page.left + 45, page.top + 45), RGB(220, 0, 0));
    EXPECT_EQ(m_Window.view.GetWindowPixel(page.left + 110, page.top + 60), RGB(255, 255, 255));
}

TEST_F(ViewChangePropagationTest, DrawingLockSkipsThePaint)
{
    ScribbleAll();
    m_Window.document.SetDrawingLock(TRUE);
    m_Window.view.Invalidate(FALSE);
    m_Window.view.UpdateWindow();
    EXPECT_EQ(Repainted(m_Window.view), RECT{});
    m_Window.document.SetDrawingLock(FALSE);
    m_Window.view.Invalidate(FALSE);
    m_Window.view.UpdateWindow();
    EXPECT_EQ(Repainted(m_Window.view), (RECT{0, 0, kClientWidth, kClientHeight}));
}

TEST_F(ViewChangePropagationTest, ClosingAWindowGivesTheOthersTheirContextsBack)
{
    m_Window.Root().SetContext(m_Second->view.GetContext());
    m_Second.reset();
    EXPECT_EQ(m_Window.Root().GetContext(), &m_Window.Context());
    EXPECT_EQ(m_Box->GetContext(), &m_Window.Context());
}

} // namespace
