// The stamp tool with the library bar's selected item in the running program: clicks place copies
// centred on the point, a drag sizes a 2-D copy to the rectangle, copies follow the drawing's
// scale, join the selected figure in a connection mode or under a connector tool, and Esc takes
// a stamp drag back; Esc reaches the drawing view only when the view has the key, so the print
// preview still closes with it.

#include "app/document_windows_fixture.h"
#include "document/document_snapshot.h"
#include "document/undo_history.h"
#include "figure/figure.h"
#include "interaction/mouse_states.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "core/font_table.h"
#include "platform/gdi/printer_setup.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/pr_view.h"

#include "platform/framework/wnd_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr UINT kRectangleTool = 32790;
constexpr UINT kStampTool = 33224;
constexpr UINT kUndo = 57643;

// Each test starts from one blank document in a running program, with an empty library current in
// the visible bar. The usual path is DrawBox to make a figure with the mouse, PutIntoLibrary to
// move it into the library, then a stamp by mouse events or by a direct StampLibraryItem call.
// Positions are written as view pixels and turned into page points by Page, which uses the scale
// in force at that moment, so points must be taken again after a scale change.
class LibraryStampTest : public DocumentWindowsTest {
protected:
    void SetUp() override
    {
        DocumentWindowsTest::SetUp();
        // Without the start dialog and the template the program opens a single blank document by
        // itself, which the next check relies on.
        ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\n"));
        ASSERT_EQ(LiveDocuments().size(), 1u);
        m_pDoc = LiveDocuments().front();
        m_pView = ViewOf(m_pDoc);
        ASSERT_NE(m_pView, nullptr);
        // Points are compared to 1e-6 below, so the pointer must not be pulled to other positions.
        m_pView->m_bSnap = FALSE;
        FrameworkDriver::ProcessEvents(); // the view lays itself out
        FrameworkDriver::RunIdle();
        // PutIntoLibrary needs a current library; an index of -1 means there is none.
        Bar().OnNewLibrary(m_Folder.File("Libraries/Stamps"));
        ASSERT_NE(Bar().GetCurrentLibrary(), -1);
        Main().ShowControlBar(&Bar(), TRUE, FALSE);
        Main().RecalcLayout();
        FrameworkDriver::RunIdle();
        ASSERT_TRUE(Bar().IsVisible());
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave the preview open, so it is closed
        // before the base fixture takes the program down.
        if (CPrView* preview = CPrView::GetActive())
            preview->ClosePreview();
        // The printer setup is shared by the whole process through this reference, and the preview
        // test overwrites it.
        GetPrinterSetup() = m_SavedSetup;
        // Clearing the modified flags keeps the new libraries from being saved at the end. m_App
        // is tested first because SetUp may have failed before the program started.
        for (int i = 0; m_App && i < Bar().GetLibraryCount(); ++i)
            Bar().GetLibrary(i)->SetModified(FALSE);
        DocumentWindowsTest::TearDown();
    }

    CLibraryBar& Bar() { return *Main().GetLibraryBar(); }
    CDrawContext& Context() { return *m_pView->GetContext(); }
    CGroupFigure& Root() { return *m_pView->GetShownFigure(); }
    CUndoHistory& History() { return m_pDoc->GetDrawing().GetUndoHistory(); }

    // Gives whole pixels. A point made by Page from whole pixels comes back to the same pixel,
    // which is why the tests build their mouse points with Page.
    CPoint Device(CDPoint page)
    {
        const POINT p = Context().DocToDevicePoint(page);
        return CPoint(p.x, p.y);
    }
    // The inverse of Device, under the scale set at the time of the call.
    CDPoint Page(int x, int y)
    {
        CDPoint point(x, y);
        return Context().DeviceToDocPoint(point);
    }
    /// A mouse event as the toolkit delivers it to the view's widget.
    void SendMouse(QEvent::Type type, CDPoint page, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget* widget = m_pView->GetHost();
        ASSERT_NE(widget, nullptr);
        const CPoint device = Device(page);
        const QPoint at(device.x, device.y);
        // The event carries the widget position and the screen position. `button` is the one that
        // changed and `held` those down afterwards: a move in a drag has no button but the left
        // one held, a release has the left button and none held.
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        // sendEvent returns after the widget has handled the event, so the event can live on the
        // stack and the effect can be checked at once.
        QApplication::sendEvent(widget, &event);
    }
    void Press(CDPoint page)
    {
        // The pointer first arrives with no button down, as a real mouse would, so the press does
        // not come from a stale position.
        SendMouse(QEvent::MouseMove, page, Qt::NoButton, Qt::NoButton);
        SendMouse(QEvent::MouseButtonPress, page, Qt::LeftButton, Qt::LeftButton);
    }
    void MoveTo(CDPoint page) { SendMouse(QEvent::MouseMove, page, Qt::NoButton, Qt::LeftButton); }
    void Release(CDPoint page)
    {
        SendMouse(QEvent::MouseButtonRelease, page, Qt::LeftButton, Qt::NoButton);
        FrameworkDriver::ProcessEvents();
    }
    void Click(CDPoint page)
    {
        Press(page);
        Release(page);
    }
    void Drag(CDPoint from, CDPoint to)
    {
        Press(from);
        // Two moves, so that the drag is already under way when the end point arrives. From (100,
        // 100) to (180, 140) the first stop is (140, 120).
        MoveTo(CDPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        MoveTo(to);
        Release(to);
    }

    /// A rectangle drawn with the rectangle tool between the two page points.
    CFigure* DrawBox(CDPoint from, CDPoint to)
    {
        // This replaces the current tool, so a test that stamps with the mouse has to choose the
        // stamp tool after drawing its boxes.
        FrameworkDriver::SendCommand(m_pView, kRectangleTool);
        const std::size_t before = Root().GetChildCount();
        Drag(from, to);
        EXPECT_EQ(Root().GetChildCount(), before + 1);
        // New figures are appended, so the last child is the box. The drawing owns it; the pointer
        // is good only until the figure is deleted.
        return Root().GetChildren().back().get();
    }

    /// The figure becomes the current library's selected item and leaves the drawing; the step
    /// history is emptied so that the tests count their own steps.
    void PutIntoLibrary(CFigure* figure)
    {
        // Everything is deselected first, so that the selection put into the library is this
        // figure alone.
        m_pView->DeselectByLayer(-1);
        m_pView->SelectFigure(figure, TRUE);
        ASSERT_TRUE(m_pView->PutSelectionIntoLibrary(&Bar()));
        // Selection entries point at their figures, so the selection is emptied before the figure
        // is deleted. The caller's pointer must not be used after this method.
        m_pView->DeselectByLayer(-1);
        m_pView->DeleteFigure(figure, FALSE);
        History().Clear();
    }

    /// Esc pressed on the window and let go again (a press on the view is ignored while Esc is
    /// down).
    static void PressEscape(CWnd* window)
    {
        FrameworkDriver::PressKey(window, VK_ESCAPE);
        RecordKeyState(VK_ESCAPE, false);
    }

    static CDPoint BoxCentre(CFigure& figure)
    {
        CDPoint min;
        CDPoint max;
        // The parent's transform brings the bounds into page coordinates, and a turned figure is
        // measured by its upright box. Corners (100, 100) and (180, 140) give the centre (140,
        // 120).
        figure.GetRotatedBounds(figure.GetParentTransform(), min, max, 0);
        return CDPoint((min.x + max.x) / 2, (min.y + max.y) / 2);
    }

    CSchematDoc* m_pDoc = nullptr;
    CSchematView* m_pView = nullptr;
    // Copied when the fixture is constructed, before a test can change the shared setup.
    CPrinterSetup m_SavedSetup = GetPrinterSetup();
};

} // namespace

TEST_F(LibraryStampTest, ClicksPlaceCopiesCentredOnThePointsAndUndoTakesThemAway)
{
    CFigure* box = DrawBox(Page(100, 100), Page(180, 140));
    // The sizes are read now because PutIntoLibrary deletes the box.
    const double width = box->Width.GetValue();
    const double height = box->Height.GetValue();
    PutIntoLibrary(box);
    ASSERT_EQ(Root().GetChildCount(), 0u);
    ASSERT_EQ(CSchematView::GetLibraryStampState(), 2);

    FrameworkDriver::SendCommand(m_pView, kStampTool);
    // The points lie clear of each other: an 80 by 40 pixel copy around (200, 150) spans x from
    // 160 to 240, so the second click at (320, 260) falls on empty page.
    const CDPoint points[] = {Page(200, 150), Page(320, 260)};
    for (std::size_t i = 0; i < 2; ++i) {
        Click(points[i]);
        ASSERT_EQ(Root().GetChildCount(), i + 1);
        CFigure* copy = Root().GetChildren()[i].get();
        const CDPoint centre = BoxCentre(*copy);
        EXPECT_NEAR(centre.x, points[i].x, 1e-6);
        EXPECT_NEAR(centre.y, points[i].y, 1e-6);
        EXPECT_NEAR(copy->Width.GetValue(), width, 1e-6);
        EXPECT_NEAR(copy->Height.GetValue(), height, 1e-6);
        ASSERT_EQ(m_pView->GetSelection().size(), 1u);
        EXPECT_EQ(m_pView->GetSelection()[0]->pFigure, copy);
        // The tool stays chosen after a placement, so the second click stamps without another
        // command.
        EXPECT_EQ(Context().GetToolCode(), ToolStamp);
    }
    // One step for each click, so the two undo commands take the copies away one at a time.
    EXPECT_EQ(History().GetStepCount(), 2);
    FrameworkDriver::SendCommand(m_pView, kUndo);
    EXPECT_EQ(Root().GetChildCount(), 1u);
    FrameworkDriver::SendCommand(m_pView, kUndo);
    EXPECT_EQ(Root().GetChildCount(), 0u);
}

TEST_F(LibraryStampTest, CopiesFollowTheDrawingScaleOnlyWhereTheirSizeFollowsIt)
{
    const double pageWidth = m_pDoc->GetDrawing().GetPageWidth();
    const struct {
        const char* name;
        double scale;
        bool formula;
    } cases[] = {
        {"scale 1, plain size", 1.0, false},
        {"scale 4, plain size stays", 4.0, false},
        {"scale 1, size from the page width", 1.0, true},
        {"scale 4, size from the page width derived again", 4.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round may have left the scale at 4. The box has to be drawn and stored at
        // scale 1 in each case.
        Context().SetDrawingScale(1.0);
        Context().RecalcScale();
        CFigure* box = DrawBox(Page(100, 100), Page(180, 140));
        if (c.formula) {
            // The formula is compiled and evaluated at once, since the check below and the stored
            // width read its result.
            box->Width.SetFormula("_PAGEWIDTH()/4");
            box->Width.Compile(box);
            box->Width.ForceRecalc();
            box->Width.SetVisited(FALSE);
            ASSERT_NEAR(box->Width.GetValue(), pageWidth / 4, 1e-6);
        }
        const double stored = box->Width.GetValue();
        PutIntoLibrary(box);
        // The scale changes only after the item is in the library, so a difference in width can
        // come only from stamping.
        Context().SetDrawingScale(c.scale);
        Context().RecalcScale();

        // The mouse path is bypassed here, so the test itself opens and closes the edit around the
        // stamp.
        m_pDoc->BeginEdit();
        ASSERT_TRUE(m_pView->StampLibraryItem(Page(250, 200)));
        m_pDoc->EndEdit();
        CFigure* copy = Root().GetChildren().back().get();
        // With page width W, the formula gives W / 4 at scale 1 and W * 4 / 4 = W at scale 4. A
        // plain width stays as stored at both scales.
        const double expected = c.formula ? pageWidth * c.scale / 4 : stored;
        EXPECT_NEAR(copy->Width.GetValue(), expected, 1e-6);
        // Centred on the point whatever its new size.
        const CDPoint centre = BoxCentre(*copy);
        EXPECT_NEAR(centre.x, Page(250, 200).x, 1e-6);
        m_pView->DeselectByLayer(-1);
        // The drawing is empty again for the next round. The library keeps the earlier items, but
        // the newest one is selected and gets stamped.
        m_pView->DeleteFigure(copy, FALSE);
    }
}

TEST_F(LibraryStampTest, AnItemWhoseTextUsesAFontTheDocumentLacksBringsTheFont)
{
    CFigure* box = DrawBox(Page(100, 100), Page(180, 140));
    CTextBlock* block = box->GetTextBlock(0);
    ASSERT_NE(block, nullptr);
    block->SetPlainText("Stamp", nullptr, nullptr);
    PutIntoLibrary(box);
    // The library knows the text's face under a name this document has never had.
    CFontTable& fonts = Bar().GetLibrary(Bar().GetCurrentLibrary())->GetFontTable();
    ASSERT_EQ(fonts.GetSize(), 1);
    // Only the library's table is renamed. The document's fonts are untouched, so the lookup by
    // this name fails before the stamp.
    fonts.GetAt(0).font.Set("Stamp Serif", 0, 0);
    const std::size_t known = m_pDoc->GetDrawing().GetFonts().size();
    ASSERT_EQ(m_pDoc->GetDrawing().FindFont("Stamp Serif", 0), -1);

    m_pDoc->BeginEdit();
    ASSERT_TRUE(m_pView->StampLibraryItem(Page(250, 200)));
    m_pDoc->EndEdit();
    ASSERT_EQ(m_pDoc->GetDrawing().GetFonts().size(), known + 1);
    const int added = m_pDoc->GetDrawing().FindFont("Stamp Serif", 0);
    // The font is appended, so its index equals the old count: with 3 fonts known, the new one is
    // number 3.
    EXPECT_EQ(added, static_cast<int>(known));
    CTextBlock* copied = Root().GetChildren().back()->GetTextBlock(0);
    ASSERT_NE(copied, nullptr);
    ASSERT_GE(copied->GetCharRunCount(), 1u);
    // A character run stores its font as an index into a table. The copy must carry the document's
    // index, not the 0 the font has in the library, which would select another font here.
    EXPECT_EQ(copied->GetCharRun(0)->Font.GetInt(), added);
}

TEST_F(LibraryStampTest, AStampedItemJoinsTheSelectedFigureByTheModeOrTheConnectorTool)
{
    CFigure* item = DrawBox(Page(100, 100), Page(160, 140));
    PutIntoLibrary(item);
    const struct {
        const char* name;
        int mode;
        int tool;
        bool joined;
        bool routed;
    } cases[] = {
        {"smart connection", 1, ToolStamp, true, true},
        {"direct connection", 2, ToolStamp, true, false},
        {"connector tool, no mode", 0, ToolConnector, true, true},
        {"direct connector tool, no mode", 0, ToolDirectConnector, true, false},
        {"no mode, stamp tool", 0, ToolStamp, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFigure* partner = DrawBox(Page(60, 220), Page(120, 260));
        History().Clear();
        m_pView->DeselectByLayer(-1);
        m_pView->SelectFigure(partner, TRUE);
        // Mode and tool are set after DrawBox, because drawing the partner selects the rectangle
        // tool.
        Context().SetConnectionMode(c.mode);
        Context().SetToolCode(c.tool);
        const std::size_t before = Root().GetChildCount();

        m_pDoc->BeginEdit();
        ASSERT_TRUE(m_pView->StampLibraryItem(Page(300, 240)));
        m_pDoc->EndEdit();
        // `before` already counts the partner. With the partner alone it is 1, so a joined stamp
        // gives 3 children: the copy at index 1 and its connector at index 2.
        ASSERT_EQ(Root().GetChildCount(), before + (c.joined ? 2 : 1));
        CFigure* copy = Root().GetChildren()[before].get();
        ASSERT_EQ(m_pView->GetSelection().size(), 1u);
        EXPECT_EQ(m_pView->GetSelection()[0]->pFigure, copy);
        if (c.joined) {
            CFigure* line = Root().GetChildren()[before + 1].get();
            // The connector runs from the figure that was selected before the stamp to the new
            // copy.
            EXPECT_EQ(line->GetBeginConnect(), partner);
            EXPECT_EQ(line->GetEndConnect(), copy);
            EXPECT_EQ(line->IsRouted() != FALSE, c.routed);
        }
        // One step holds the copy and its connector.
        EXPECT_EQ(History().GetStepCount(), 1);
        FrameworkDriver::SendCommand(m_pView, kUndo);
        EXPECT_EQ(Root().GetChildCount(), before);
        // The mode would otherwise still be on when the next round draws its partner.
        Context().SetConnectionMode(0);
        m_pView->DeselectByLayer(-1);
        m_pView->DeleteFigure(partner, FALSE);
    }
}

TEST_F(LibraryStampTest, A2DStampDraggedOutTakesTheRectangleUprightAndCentred)
{
    // The item is taller than wide, 30 by 60 pixels, while the drag below is 180 by 100. Matching
    // width and height therefore show that the copy took the rectangle without being turned.
    CFigure* item = DrawBox(Page(100, 100), Page(130, 160));
    PutIntoLibrary(item);
    FrameworkDriver::SendCommand(m_pView, kStampTool);
    const CDPoint from = Page(150, 120);
    const CDPoint to = Page(330, 220);
    Drag(from, to);
    ASSERT_EQ(Root().GetChildCount(), 1u);
    CFigure* copy = Root().GetChildren().front().get();
    // The absolute difference makes the check independent of the direction in which the page axes
    // run.
    EXPECT_NEAR(copy->Width.GetValue(), std::fabs(to.x - from.x), 1e-6);
    EXPECT_NEAR(copy->Height.GetValue(), std::fabs(to.y - from.y), 1e-6);
    const CDPoint centre = BoxCentre(*copy);
    EXPECT_NEAR(centre.x, (from.x + to.x) / 2, 1e-6);
    EXPECT_NEAR(centre.y, (from.y + to.y) / 2, 1e-6);
    EXPECT_EQ(Context().GetDragAction(), DragNone);
    FrameworkDriver::SendCommand(m_pView, kUndo);
    EXPECT_EQ(Root().GetChildCount(), 0u);

    // Narrower than the drawing scale: the scale's width.
    Context().SetDrawingScale(1000.0);
    Context().RecalcScale();
    const CDPoint narrowFrom = Page(150, 120);
    // The end is 10 page units to the right, far below the scale of 1000, so the copy's width is
    // raised to 1000. Both points are taken after the scale change.
    const CDPoint narrowTo(narrowFrom.x + 10.0, Page(150, 220).y);
    Drag(narrowFrom, narrowTo);
    ASSERT_EQ(Root().GetChildCount(), 1u);
    EXPECT_NEAR(Root().GetChildren().front()->Width.GetValue(), 1000.0, 1e-6);
}

TEST_F(LibraryStampTest, EscMidStampDragLeavesTheDrawingAsItWas)
{
    CFigure* item = DrawBox(Page(100, 100), Page(130, 160));
    PutIntoLibrary(item);
    CFigure* kept = DrawBox(Page(60, 200), Page(100, 240));
    History().Clear();
    // Taken after the history is emptied and before the drag, so it holds the kept box alone.
    const auto before = TakeDocumentSnapshot(*m_pDoc);

    FrameworkDriver::SendCommand(m_pView, kStampTool);
    Press(Page(150, 120));
    MoveTo(Page(200, 160));
    MoveTo(Page(260, 220));
    ASSERT_EQ(Context().GetDragAction(), DragStamp);
    // The kept box and the copy being dragged: the copy is already a child of the drawing before
    // the button is released.
    ASSERT_EQ(Root().GetChildCount(), 2u) << "the drag moves a copy of the item";
    PressEscape(m_pView);
    EXPECT_EQ(Context().GetDragAction(), DragNone);
    ExpectSameDocument(TakeDocumentSnapshot(*m_pDoc), before, "after Esc", 1e-9);
    EXPECT_EQ(History().GetStepCount(), 0);
    // Esc ends the drag but not the tool, so the next press can stamp again.
    EXPECT_EQ(Context().GetToolCode(), ToolStamp);
    EXPECT_EQ(Root().GetChildren().front().get(), kept);
}

TEST_F(LibraryStampTest, EscTakesBackAMoveInTheViewAndStillClosesThePrintPreview)
{
    CFigure* box = DrawBox(Page(100, 100), Page(160, 140));
    History().Clear();
    const double x = box->OriginX.GetValue();
    // DrawBox left the rectangle tool chosen; the press below has to start a move instead.
    FrameworkDriver::SendCommand(m_pView, 32774);
    m_pView->DeselectByLayer(-1);
    m_pView->SelectFigure(box, TRUE);
    // The press is at the middle of the box, which spans 100 to 160 by 100 to 140 pixels.
    Press(Page(130, 120));
    MoveTo(Page(180, 160));
    MoveTo(Page(260, 220));
    ASSERT_EQ(Context().GetDragAction(), DragMove);
    PressEscape(m_pView);
    EXPECT_EQ(Context().GetDragAction(), DragNone);
    EXPECT_NEAR(box->OriginX.GetValue(), x, 1e-9);
    EXPECT_EQ(History().GetStepCount(), 0);

    CPrinterSetup setup;
    setup.deviceName = "Test printer";
    setup.paperWidth = 1016;
    setup.paperHeight = 1270;
    setup.dotsPerInch = 96;
    GetPrinterSetup() = setup;
    ASSERT_TRUE(m_pView->DoPrintPreview(CPrView::kToolbarId, m_pView));
    CPrView* preview = CPrView::GetActive();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(CSchematView::IsPrintPreviewShown());
    // The key goes to the preview window, not to the drawing view, so the view's own handling of
    // Esc must not keep it from closing the preview.
    PressEscape(preview);
    FrameworkDriver::ProcessEvents();
    FrameworkDriver::RunIdle();
    EXPECT_EQ(CPrView::GetActive(), nullptr);
    EXPECT_FALSE(CSchematView::IsPrintPreviewShown());
}

TEST_F(LibraryStampTest, ClearShownGroupLeavesAFigureOnALockedLayerAndRecordsNothing)
{
    CFigure* a = DrawBox(Page(100, 100), Page(140, 130));
    CFigure* b = DrawBox(Page(200, 100), Page(240, 130));
    CFigure* c = DrawBox(Page(300, 100), Page(340, 130));
    (void)a;
    (void)c;
    b->SetLayer(3);
    // The layer is locked after the figure is on it, and the other two boxes stay on layers that
    // are not locked here.
    m_pDoc->GetDrawing().GetLayer(3).bLock = 1;
    History().Clear();
    // Only the first box is selected, yet the third goes too: ClearShownGroup works on the shown
    // group's children, not on the selection. Both pointers are dead after the call.
    m_pView->SelectFigure(a, TRUE);
    m_pView->ClearShownGroup();
    ASSERT_EQ(Root().GetChildCount(), 1u);
    EXPECT_EQ(Root().GetChildren().front().get(), b);
    // No step is recorded, so undo cannot bring the removed figures back.
    EXPECT_EQ(History().GetStepCount(), 0);
    EXPECT_TRUE(m_pView->GetSelection().empty());
}

TEST_F(LibraryStampTest, ClicksOnASelectedFigureCycleLineSelectRotateLine)
{
    m_pView->ChangeTool(ToolLine);
    // The tool in force decides the next one: line gives select, select gives rotate, and rotate
    // gives line, which closes the cycle.
    const int expected[] = {ToolSelect, ToolRotate, ToolLine};
    for (const int tool : expected) {
        m_pView->CycleToolOnClick();
        EXPECT_EQ(Context().GetToolCode(), tool);
    }
}
