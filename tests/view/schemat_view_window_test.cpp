/*
 * Checks the drawing view as a window: what creating and resizing it sets up, how keys and the
 * context menu act on the selected figure, which commands are enabled, and how page changes, XOR
 * drawing and the drawing lock affect what is shown. Tests send messages or call handlers on the
 * view of a ViewWindow, then read the view, the document or the pixels. Pop-up menus are caught by
 * a hook and modifier keys are simulated through the recorded key state; both helpers undo their
 * change when their scope ends, so later tests start without it.
 */
#include "figure/figure_fixtures.h"
#include "figure/figure_rows.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/menu.h"
#include "platform/framework/registered_names.h"
#include "platform/gdi/pen.h"
#include "view/view_window_fixture.h"

#include "text/text_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// Answers pop-up menus for one test: notes each menu's items and where it opened.
class MenuScript {
public:
    MenuScript()
    {
        // The hook captures this object's address, so it must stay in place while installed; the
        // deleted copy operations also rule out moving it. The items are copied because the menu
        // is only lent for the call. Returning 0 means that no command was chosen.
        m_Previous = SetTrackPopupMenuHook([this](const CMenu& menu, int x, int y, CWnd*) {
            m_Items = menu.GetItems();
            m_Point = CPoint(x, y);
            ++m_Shown;
            return 0u;
        });
    }
    // Puts back the hook that was there before, also when a failed ASSERT leaves the test early.
    ~MenuScript() { SetTrackPopupMenuHook(std::move(m_Previous)); }
    MenuScript(const MenuScript&) = delete;
    MenuScript& operator=(const MenuScript&) = delete;

    // Holds the latest menu only; m_Shown counts all of them, so a test can tell that no further
    // menu opened.
    std::vector<CMenu::Item> m_Items;
    CPoint m_Point;
    int m_Shown = 0;

private:
    TrackPopupMenuHook m_Previous;
};

/// Holds a key down for the length of a scope.
class KeyDown {
public:
    // The key is released at the end of the scope, so the object needs a name: an unnamed
    // temporary would release the key at once.
    explicit KeyDown(int key) : m_Key(key) { RecordKeyState(key, true); }
    ~KeyDown() { RecordKeyState(m_Key, false); }
    KeyDown(const KeyDown&) = delete;
    KeyDown& operator=(const KeyDown&) = delete;

private:
    int m_Key;
};

/// A rectangle with a text block on the window's page, the figure the in-place editor opens on.
CGeometryFigure& AddTextFigure(ViewWindow& window)
{
    CGroupFigure& root = *window.document.GetDrawing().GetPage(0)->GetRoot();
    auto owned = std::make_unique<CGeometryFigure>(&root, CDPoint(200, 150));
    // The reference is taken before ownership moves to the root. It stays good as long as the root
    // keeps the figure, so callers must not use it after the window is gone.
    CGeometryFigure& figure = *owned;
    root.AddChild(std::move(owned));
    Place(figure,
          {.width = 200, .height = 100, .originX = 200, .originY = 150, .pinX = 100, .pinY = 50});
    root.SetParentTransform(FigureTransform());
    return figure;
}

} // namespace

TEST(SchematViewWindow, CreationMakesPictureEditorTipAndRegisteredNames)
{
    ViewWindow window(4, 3, 2000, 1500);
    CSchematView& view = window.view;
    BITMAP picture{};
    // A client of 4 x 3 still gets a 10 x 10 picture, so there is a lower bound of 10 in each
    // direction.
    ASSERT_TRUE(view.m_OffscreenBitmap.GetBitmap(&picture));
    EXPECT_EQ(picture.bmWidth, 10);
    EXPECT_EQ(picture.bmHeight, 10);
    ASSERT_NE(view.GetTextEditWnd(), nullptr);
    EXPECT_EQ(view.GetTextEditWnd()->GetDlgCtrlID(), 1172u);
    EXPECT_TRUE(view.m_TipWnd.IsWindow());
    EXPECT_EQ(view.m_DropTarget.GetWindow(), &view);
    EXPECT_EQ(window.document.GetFirstDrawingView(), &view);
    EXPECT_EQ(view.GetShownFigure(), window.document.GetDrawing().GetPage(0)->GetRoot());

    // Registering a name again returns the same number, so equality proves that the view
    // registered exactly this text.
    EXPECT_EQ(CSchematView::GetImageExportPreviewMessage(),
              RegisterWindowMessage("ImageExport Preview Notify"));
    EXPECT_EQ(CSchematView::GetPopupToolbarMessage(), RegisterWindowMessage("Popup toolbar"));
    EXPECT_NE(CSchematView::GetImageExportPreviewMessage(), CSchematView::GetPopupToolbarMessage());
    EXPECT_STREQ(GetClipboardFormatName(CSchematView::GetObjectDescriptorFormat()),
                 "Object Descriptor");

    // Resizing replaces the picture with one of the client's size.
    window.frame.MoveWindow(0, 0, 300 + CFrameWnd::kScrollBarSize, 200 + CFrameWnd::kScrollBarSize);
    // The picture is read again because the resize made a new one; the sizes read before belong to
    // the old one.
    ASSERT_TRUE(view.m_OffscreenBitmap.GetBitmap(&picture));
    EXPECT_EQ(picture.bmWidth, 300);
    EXPECT_EQ(picture.bmHeight, 200);
}

TEST(SchematViewWindow, ResizeCentresASmallPage)
{
    ViewWindow window(400, 300, 500, 400);
    window.frame.MoveWindow(0, 0, 600 + CFrameWnd::kScrollBarSize, 500 + CFrameWnd::kScrollBarSize);
    // The page stays 200 x 160 pixels, so the margins become (600 - 200) / 2 = 200 and (500 - 160)
    // / 2 = 170, and the page rectangle ends at 400 and 330.
    EXPECT_EQ(window.Context().GetScrollOffset().x, 200.0);
    EXPECT_EQ(window.Context().GetScrollOffset().y, 170.0);
    EXPECT_EQ(window.view.GetPageRect(), (RECT{200, 170, 400, 330}));
}

TEST(SchematViewWindow, TypingALetterStartsTextEditing)
{
    struct Case {
        const char* name;
        UINT ch;
        bool selected;
        int dragAction;
        bool edits;
    };
    // Editing needs a selected figure, no drag in progress and a character that is neither a space
    // nor one of the listed control codes. The last two rows each break one condition while typing
    // a letter that otherwise works.
    const Case cases[] = {
        {"a letter", 'a', true, 0, true},
        {"a digit", '7', true, 0, true},
        {"a space", ' ', true, 0, false},
        {"backspace", 8, true, 0, false},
        {"enter", 13, true, 0, false},
        {"escape", 27, true, 0, false},
        {"nothing selected", 'a', false, 0, false},
        {"during a drag", 'a', true, 34, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewWindow window(400, 300, 2000, 1500);
        // The figure is added for every row, so in the row without a selection it is the missing
        // selection that keeps the editor closed.
        CGeometryFigure& figure = AddTextFigure(window);
        if (c.selected)
            window.view.SelectFigure(&figure, FALSE);
        window.Context().SetDragAction(c.dragAction);
        window.view.DispatchInput(WM_CHAR, c.ch);
        EXPECT_EQ(window.view.IsEditingText(), c.edits ? TRUE : FALSE);
        if (c.edits) {
            EXPECT_EQ(window.view.GetTextFigure(), &figure);
            // The character replaces the figure's whole text in the editor.
            EXPECT_EQ(window.view.GetTextEditCtrl()->GetWindowText(),
                      std::string(1, static_cast<char>(c.ch)));
        }
        // Runs for every row, including those where no editor was opened.
        window.view.EndTextEdit(FALSE);
    }
}

TEST(SchematViewWindow, ShiftF10OpensTheContextMenuBesideTheCorner)
{
    ViewWindow window(400, 300, 2000, 1500, 120, 80);
    MenuScript menus;
    {
        // Shift is down only inside this block, so the F10 sent further down arrives without it.
        const KeyDown shift(VK_SHIFT);
        EXPECT_TRUE(window.view.DispatchInput(WM_KEYDOWN, VK_F10));
    }
    ASSERT_EQ(menus.m_Shown, 1);
    // Five pixels right of and below the window's corner: 120 + 5 and 80 + 5.
    EXPECT_EQ(menus.m_Point, CPoint(125, 85));
    // F10 alone opens nothing.
    window.view.DispatchInput(WM_KEYDOWN, VK_F10);
    EXPECT_EQ(menus.m_Shown, 1);
    // The menu does not open while the view holds the mouse capture.
    window.view.SetCapture();
    window.view.OnContextMenu(&window.view, CPoint(1, 1));
    CWnd::ReleaseCapture();
    EXPECT_EQ(menus.m_Shown, 1);
}

TEST(SchematViewWindow, ControlKeysWhileEditingRunTextCommands)
{
    // The keys run the view's own text commands on the editor's selection (the whole text);
    // what each did is read from the text block.
    struct Case {
        int key;
        int style;  // the first run's Style after the key
        int halign; // the first paragraph's HAlign after the key
    };
    // The rows build on each other and must keep their order, since one figure serves them all.
    // HAlign starts at 1, so B and E both expect 1; L then makes it 0 and R makes it 2. B sets
    // Style to 1 and U adds 4, giving 5. F is handled but changes neither value.
    const Case cases[] = {{'B', 1, 1}, {'E', 1, 1}, {'L', 1, 0},
                          {'R', 1, 2}, {'U', 5, 2}, {'F', 5, 2}};
    ViewWindow window(400, 300, 2000, 1500);
    CGeometryFigure& figure = AddTextFigure(window);
    CTextBlock& block = *figure.GetTextBlock(0);
    block.SetText("abc");
    // Both runs have to end at 3, the length of the text, so that the first run covers all of it
    // and shows what a key did.
    block.GetCharRun(0)->End = 3;
    block.GetParaRun(0)->End = 3;
    block.GetParaRun(0)->HAlign.SetValue(1);
    // Held until the end of the test, so the last check with Q also runs with Ctrl down.
    const KeyDown control(VK_CONTROL);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.key));
        MSG message;
        message.hwnd = &window.view;
        message.message = WM_KEYDOWN;
        message.wParam = static_cast<WPARAM>(c.key);
        // Cleared for each key; the list must stay empty, which shows that the view handled the
        // key itself and sent the frame no command.
        window.frame.m_Commands.clear();

        // Without an open editor the keys reach the accelerators.
        EXPECT_FALSE(window.view.PreTranslateMessage(&message));
        EXPECT_TRUE(window.frame.m_Commands.empty());

        ASSERT_TRUE(window.view.BeginTextEdit(&figure));
        EXPECT_TRUE(window.view.PreTranslateMessage(&message));
        EXPECT_TRUE(window.frame.m_Commands.empty());
        EXPECT_EQ(block.GetCharRun(0)->Style.GetByte(), c.style);
        EXPECT_EQ(block.GetParaRun(0)->HAlign.GetByte(), c.halign);
        // Ending with FALSE does not take back the formatting: the next row still expects the
        // Style that this one left.
        window.view.EndTextEdit(FALSE);
    }
    // Another letter falls through.
    window.view.BeginTextEdit(&figure);
    MSG message;
    message.message = WM_KEYDOWN;
    message.wParam = 'Q';
    EXPECT_FALSE(window.view.PreTranslateMessage(&message));
}

TEST(SchematViewWindow, ContextMenuAddsTheFiguresEntries)
{
    // Appends rows titled from "Action 1" on, with the second one checked. The row at index
    // separatorAt gets the Action value 1; passing -1 makes none of them a separator.
    const auto addActions = [](CFigure& figure, int count, int separatorAt) {
        for (int i = 0; i < count; ++i) {
            auto row = std::make_unique<CActionRow>();
            row->Menu.SetText("Action " + std::to_string(i + 1));
            row->Action.SetValue(i == separatorAt ? 1.0 : 0.0);
            row->Checked.SetValue(i == 1 ? 1.0 : 0.0);
            figure.AppendAction(std::move(row));
        }
    };
    ViewWindow window(400, 300, 2000, 1500);
    MenuScript menus;

    // A connector (1-D) starts with Reverse Link and a separator.
    CBoxFigure connector;
    connector.Set2DFlag(FALSE);
    window.view.SelectFigure(&connector, FALSE);
    window.view.OnContextMenu(&window.view, CPoint(40, 50));
    ASSERT_GE(menus.m_Items.size(), 3u);
    EXPECT_EQ(menus.m_Items[0].text, "Reverse Link");
    EXPECT_EQ(menus.m_Items[0].id, 33225u);
    EXPECT_EQ(menus.m_Items[1].flags & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(menus.m_Point, CPoint(40, 50));
    window.view.ClearSelection();

    // An OLE object ends with the verbs' placeholder.
    CBoxFigure object;
    // The type alone decides: a plain box marked as an OLE object gets the extra entries at the
    // end.
    object.m_Type = FigureType::OleObject;
    window.view.SelectFigure(&object, FALSE);
    window.view.OnContextMenu(&window.view, CPoint(0, 0));
    ASSERT_GE(menus.m_Items.size(), 2u);
    EXPECT_EQ(menus.m_Items.back().text, "<<OLE VERBS GO HERE>>");
    EXPECT_EQ(menus.m_Items.back().id, 57872u);
    EXPECT_EQ(menus.m_Items[menus.m_Items.size() - 2].flags & MF_SEPARATOR, MF_SEPARATOR);
    window.view.ClearSelection();

    // Twelve action rows list the first ten, numbered among the items, above a separator.
    CBoxFigure actions;
    addActions(actions, 12, -1);
    window.view.SelectFigure(&actions, FALSE);
    window.view.OnContextMenu(&window.view, CPoint(0, 0));
    ASSERT_GE(menus.m_Items.size(), 11u);
    for (int i = 0; i < 10; ++i) {
        // Ids run on from 33049, so the tenth row has 33058. The separator follows at index 10,
        // and rows eleven and twelve are left out.
        EXPECT_EQ(menus.m_Items[static_cast<std::size_t>(i)].id, 33049u + static_cast<UINT>(i));
        EXPECT_EQ(menus.m_Items[static_cast<std::size_t>(i)].text,
                  "Action " + std::to_string(i + 1));
    }
    EXPECT_EQ(menus.m_Items[1].flags & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(menus.m_Items[0].flags & MF_CHECKED, 0u);
    EXPECT_EQ(menus.m_Items[10].flags & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(menus.m_Items[11].id, 57635u); // the resource's first item
    window.view.ClearSelection();

    // A row whose Action value is not 0 is a separator and takes no number.
    CBoxFigure separated;
    addActions(separated, 3, 1);
    window.view.SelectFigure(&separated, FALSE);
    window.view.OnContextMenu(&window.view, CPoint(0, 0));
    ASSERT_GE(menus.m_Items.size(), 4u);
    EXPECT_EQ(menus.m_Items[0].id, 33049u);
    EXPECT_EQ(menus.m_Items[1].flags & MF_SEPARATOR, MF_SEPARATOR);
    // Three rows give two numbers: the separator is skipped in the count, so the third row is item
    // 2 of the menu but has the id 33050.
    EXPECT_EQ(menus.m_Items[2].id, 33050u);
    EXPECT_EQ(menus.m_Items[2].text, "Action 3");
}

TEST(SchematViewWindow, UpdateHandlersFollowTheSelection)
{
    ViewWindow window(400, 300, 2000, 1500);
    // Also expects UpdateCommandUI to return TRUE, so an id without a handler fails here instead
    // of passing as disabled. The id is printed because the failing line is the same for all
    // callers.
    const auto enabled = [&](UINT id) {
        CCmdUI ui(id);
        EXPECT_TRUE(window.view.UpdateCommandUI(ui)) << id;
        return ui.IsEnabled() != 0;
    };
    EXPECT_FALSE(enabled(32856));
    EXPECT_FALSE(enabled(32860));
    EXPECT_TRUE(enabled(32847));
    EXPECT_TRUE(enabled(57607)); // a page root has no parent
    EXPECT_TRUE(enabled(33155));

    CBoxFigure guide;
    guide.m_Type = FigureType::Guide;
    window.view.SelectFigure(&guide, FALSE);
    // This command is satisfied by any selected figure, while 32860 needs one that is not a guide:
    // it stays off for the guide and comes on for the box below.
    EXPECT_TRUE(enabled(32856));
    EXPECT_FALSE(enabled(32860)); // only a guide is selected
    EXPECT_TRUE(enabled(32924));
    CGeometryFigure& text = AddTextFigure(window);
    ASSERT_TRUE(window.view.BeginTextEdit(&text));
    EXPECT_FALSE(enabled(32924)); // no hyperlink while text is edited
    window.view.EndTextEdit(FALSE);

    CBoxFigure box;
    window.view.SelectFigure(&box, FALSE);
    EXPECT_TRUE(enabled(32860));
    EXPECT_FALSE(enabled(32796)); // not a group
    EXPECT_FALSE(enabled(33029)); // no hyperlink
}

TEST(SchematViewWindow, StampStateFromTheSelection)
{
    ViewWindow window(400, 300, 2000, 1500);
    EXPECT_EQ(window.view.GetStampState(FALSE), 0);
    CBoxFigure line;
    line.Set2DFlag(FALSE);
    CBoxFigure guide;
    guide.m_Type = FigureType::Guide;
    window.view.SelectFigure(&guide, FALSE);
    // A guide counts like an empty selection.
    EXPECT_EQ(window.view.GetStampState(FALSE), 0);
    window.view.SelectFigure(&line, FALSE);
    // A 1-D figure gives 1 and a 2-D one gives 2.
    EXPECT_EQ(window.view.GetStampState(FALSE), 1);
    window.view.TakeStampFromSelection();
    EXPECT_EQ(window.view.GetStampFigure(), &line);
    // TRUE asks about the stamp taken before, FALSE about the current selection. The stamp is the
    // line itself, held by address, so the line has to outlive its use as a stamp.
    EXPECT_EQ(window.view.GetStampState(TRUE), 1);
    CBoxFigure box;
    window.view.SelectFigure(&box, FALSE);
    EXPECT_EQ(window.view.GetStampState(FALSE), 2);
}

TEST(SchematViewWindow, ReturningToAPageRestoresZoomAndScroll)
{
    for (const bool scaleChanged : {false, true}) {
        SCOPED_TRACE(scaleChanged ? "scale changed" : "same scale");
        ViewWindow window(400, 300, 2000, 1500);
        CDrawing& drawing = window.document.GetDrawing();
        auto second = std::make_unique<CPage>();
        // The page gets its root before it joins the drawing, so the view has a figure to show
        // when it goes there.
        second->SetRoot(std::make_unique<CGroupFigure>());
        drawing.AddPage(std::move(second));

        CDrawContext& context = window.Context();
        context.SetZoom(2.0);
        context.RecalcScale();
        // The ranges are worked out again after the zoom change, before the scroll, so that the
        // position is measured against the new size.
        window.view.UpdateScrollPositions();
        window.view.ScrollToPosition(300, 200, FALSE);

        window.view.GoToPage(1);
        EXPECT_EQ(window.view.GetPageIndex(), 1);
        context.SetZoom(1.0);
        context.RecalcScale();
        window.view.UpdateScrollPositions();
        // Zoom and position differ from the first page's, so finding 300 and 200 again later
        // proves that they were restored and not just left over.
        window.view.ScrollToPosition(10, 20, FALSE);
        if (scaleChanged)
            drawing.SetScaleFactor(2.0);

        window.view.GoToPage(0);
        EXPECT_EQ(window.view.GetPageIndex(), 0);
        // With the scale unchanged the first page gets its zoom of 2 back; after a scale change
        // the zoom in use, 1, is kept. The scroll position returns in both cases. It fits at zoom
        // 1 too, where the limits are 401 and 301.
        EXPECT_EQ(context.GetZoom(), scaleChanged ? 1.0 : 2.0);
        EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), 300);
        EXPECT_EQ(window.Bar(SB_VERT).GetScrollPos(), 200);
        EXPECT_EQ(context.GetOrigin().x, -300.0);
    }
}

TEST(SchematViewWindow, XorOnTheWindowImageTwiceRestoresEveryPixel)
{
    ViewWindow window(300, 200, 500, 400);
    window.Paint();
    const std::vector<COLORREF> before = window.Pixels();
    for (int pass = 0; pass < 2; ++pass) {
        CDC* dc = window.view.GetDC();
        CPen white;
        white.CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
        CPen* old = dc->SelectObject(&white);
        dc->SetROP2(R2_XORPEN);
        // The line starts left of the client and ends beyond its width of 300, so the parts
        // outside must be cut the same way in both passes.
        dc->MoveTo(-5, 10);
        dc->LineTo(320, 150);
        dc->Rectangle(20, 20, 280, 180);
        dc->SelectObject(old);
        window.view.ReleaseDC(dc);
        if (pass == 0) {
            // Without this check the test would also pass if the drawing never reached the window.
            EXPECT_NE(window.Pixels(), before);
        }
    }
    EXPECT_EQ(window.Pixels(), before);
}

TEST(SchematViewWindow, DrawingLockSkipsAPaint)
{
    ViewWindow window(300, 200, 500, 400);
    window.Paint();
    const std::vector<COLORREF> painted = window.Pixels();
    // The page covers 200 x 160 pixels in the middle, so (150, 100) lies on it and (2, 2) on the
    // surroundings. Different colours show that the first paint drew a picture.
    ASSERT_NE(window.view.GetWindowPixel(150, 100), window.view.GetWindowPixel(2, 2));

    // Something drawn on the window stays while the lock keeps the paint out.
    CClientDC(&window.view).FillSolidRect(0, 0, 300, 200, RGB(1, 2, 3));
    window.document.SetDrawingLock(TRUE);
    window.Paint();
    EXPECT_EQ(window.view.GetWindowPixel(150, 100), RGB(1, 2, 3));
    RECT update;
    // The skipped paint still clears the update area. If it stayed marked, the window would go on
    // asking for a paint as long as the lock is held.
    EXPECT_FALSE(window.view.GetUpdateRect(&update));
    window.document.SetDrawingLock(FALSE);
    window.Paint();
    EXPECT_EQ(window.Pixels(), painted);
}

TEST(SchematViewWindow, DeletedRowShiftsTheMarksOfItsKind)
{
    ViewWindow window(400, 300, 2000, 1500);
    CBoxFigure figure;
    window.view.SelectFigure(&figure, FALSE);
    for (int row : {1, 2, 4})
        window.view.MarkFigurePoint(&figure, 8, 0, row);
    // Row 4 is already marked, so the list keeps three entries; a duplicate would shift along with
    // it and show up in the comparison.
    window.view.MarkFigurePoint(&figure, 8, 0, 4); // marked once only
    window.view.ShiftSelectionMarks(2, &figure, 9); // another kind: nothing
    // A reference into the live selection, not a copy, so the checks below see what each later
    // call did to it.
    const SelectionEntry& entry = *window.view.GetSelection().front();
    const std::vector<SelectedHandle> before{{-1, -1, 1}, {-1, -1, 2}, {-1, -1, 4}};
    EXPECT_EQ(entry.handles, before);
    window.view.ShiftSelectionMarks(2, &figure, 8);
    // Removing row 2 drops its mark and moves the ones above it down by one, 4 to 3, so they stay
    // on the same points. Row 1 lies below the removed row and keeps its number.
    const std::vector<SelectedHandle> expected{{-1, -1, 1}, {-1, -1, 3}};
    EXPECT_EQ(entry.handles, expected);
    EXPECT_EQ(entry.nHandleKind, 8);
    CBoxFigure other;
    window.view.ShiftSelectionMarks(0, &other, 8); // not selected: nothing
    EXPECT_EQ(entry.handles, expected);
}
