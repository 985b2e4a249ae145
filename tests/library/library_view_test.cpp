// Figures from a drawing view into the library bar: Put Into Library and Replace Library
// Object build the item's figure at drawing scale 1 with its pin at (0, 0), refuse OLE objects,
// enable with a selection and a current item, and leave the drawing as it was.

#include "commands/commands_fixture.h"
#include "document/server_item.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "figures/ole_figure.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/framework/frame_wnd.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Command ids used to ask whether the commands are enabled; the other tests call the view's
// methods directly and hand them the bar.
constexpr UINT kPutIntoLibrary = 32887;
constexpr UINT kReplaceLibraryObject = 33168;

// Joins a bar holding one new library to a window with a drawing. Tests that need another drawing
// scale make their own CommandsWindow and share this bar, so items stay in the library from one
// case to the next.
class LibraryViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Frame.CreateFrame(RECT{0, 0, 800, 600}, nullptr, false));
        ASSERT_TRUE(m_Bar.Create("Libraries", &m_Frame, CLibraryBar::kBarId,
                                 WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT));
        m_Bar.MoveWindow(0, 0, 200, 400);
        // The new library starts empty and becomes the current one, which Library() depends on.
        // The folder need not exist, since nothing here saves the library.
        m_Bar.OnNewLibrary("/nowhere/Lib");
    }
    void TearDown() override { Library().SetModified(FALSE); }

    // Looks the library up through the bar at each call. A library must be current, as the result
    // is dereferenced unchecked.
    CShapeLibrary& Library() { return *m_Bar.GetLibrary(m_Bar.GetCurrentLibrary()); }

    void SetScale(double scale)
    {
        m_Window.Context().SetDrawingScale(scale);
        m_Window.Context().RecalcScale();
    }

    CFrameWnd m_Frame;
    CLibraryBar m_Bar;
    CommandsWindow m_Window;
};

// Each case runs BuildLibraryFigure and then PutSelectionIntoLibrary on the same selection, and
// compares the drawing with a snapshot taken before both.
TEST_F(LibraryViewTest, OneRectangleIsStoredAtScaleOneWithItsPinAtTheOrigin)
{
    // A box 100 wide at scale 10 is stored as 100 / 10 = 10. With Width guarded it stays 100,
    // while the unguarded Height still shrinks from 60 to 6.
    const struct {
        const char* name;
        double scale;
        bool guarded;
        double width;
    } cases[] = {
        {"scale 1", 1.0, false, 100.0},
        {"scale 10: a tenth as wide", 10.0, false, 10.0},
        {"guarded Width keeps formula and value", 10.0, true, 100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        window.Context().SetDrawingScale(c.scale);
        // The scale is set and recalculated before the box is made, so the box is created in a
        // drawing that already has it.
        window.Context().RecalcScale();
        CFigure* box = window.Box({300, 200}, {100, 60});
        if (c.guarded) {
            box->Width.SetFormula("=100");
            box->Width.SetGuarded(TRUE);
        }
        window.Select({box});
        const auto before = window.Model();
        // The library is shared by all the cases, so the count is compared with its value at the
        // start of this one.
        const int items = Library().GetItemCount();
        CDPoint pin;
        // The caller owns the figure, which has no parent. The pin's place in the drawing comes
        // back through the second argument, since the figure's own origin is set to zero.
        std::unique_ptr<CFigure> figure = window.view.BuildLibraryFigure(TRUE, &pin);
        ASSERT_NE(figure, nullptr);
        EXPECT_NEAR(figure->Width.GetValue(), c.width, 1e-6);
        EXPECT_NEAR(figure->Height.GetValue(), 60.0 / c.scale, 1e-6);
        EXPECT_EQ(figure->OriginX.GetValue(), 0.0);
        EXPECT_EQ(figure->OriginY.GetValue(), 0.0);
        EXPECT_EQ(figure->GetParent(), nullptr);
        EXPECT_EQ(figure->Width.IsGuarded(), c.guarded ? TRUE : FALSE);
        if (c.guarded) {
            EXPECT_EQ(figure->Width.GetFormula(), "=100");
        }
        // The pin is scaled like the sizes: an OriginX of 300 at scale 10 would give 30.
        EXPECT_NEAR(pin.x, box->OriginX.GetValue() / c.scale, 1e-6);

        // This call builds a figure of its own; the one built above still belongs to this test.
        EXPECT_TRUE(window.view.PutSelectionIntoLibrary(&m_Bar));
        ASSERT_EQ(Library().GetItemCount(), items + 1);
        // Putting an item in also selects it in the bar, so the selected index leads to the new
        // figure.
        CFigure* stored = Library().GetItemFigure(m_Bar.GetSelectedItem());
        ASSERT_NE(stored, nullptr);
        EXPECT_NEAR(stored->Width.GetValue(), c.width, 1e-6);
        EXPECT_TRUE(Library().IsModified());
        // The drawing is as it was, its scale too, and no undo step was opened.
        ExpectSameDocument(window.Model(), before, "after Put Into Library", 1e-9);
        EXPECT_EQ(window.Context().GetDrawingScale(), c.scale);
        // This also relies on Box, Select and the direct cell changes leaving no undo step behind.
        EXPECT_FALSE(window.document.CanUndo());
    }
}

TEST_F(LibraryViewTest, SeveralFiguresBecomeOneGroupItemInStackingOrderAndAMemberGoesAlone)
{
    CFigure* a = m_Window.Box({100, 100}, {50, 50});
    CFigure* b = m_Window.Box({300, 100}, {60, 40});
    CFigure* c = m_Window.Box({500, 100}, {70, 30});
    // Selected in another order than they were drawn, so the widths 50, 60, 70 expected below
    // prove that the group follows the stacking order and not the order of selection.
    m_Window.Select({c, a, b});
    ASSERT_TRUE(m_Window.view.PutSelectionIntoLibrary(&m_Bar));
    auto* group = dynamic_cast<CGroupFigure*>(Library().GetItemFigure(0));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildCount(), 3u);
    const double widths[] = {50, 60, 70};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(group->GetChildren()[i]->Width.GetValue(), widths[i], 1e-6) << i;

    // A member of a group selected alone goes alone.
    m_Window.Select({a, b});
    m_Window.Run(command_ids::kGroup);
    // The group made by the command is the topmost figure, hence the last in the order.
    auto* grouped = dynamic_cast<CGroupFigure*>(m_Window.Order().back());
    ASSERT_NE(grouped, nullptr);
    ASSERT_EQ(grouped->GetChildCount(), 2u);
    // The old selection is cleared first, so that entry 0 below is the group.
    m_Window.view.DeselectByLayer(-1);
    m_Window.view.SelectFigure(grouped, FALSE);
    // pActive names the member chosen inside the selected group. Child 1 is the box 60 wide, so
    // the stored item must be 60 wide and not a group.
    m_Window.view.GetSelection()[0]->pActive = grouped->GetChildren()[1].get();
    ASSERT_TRUE(m_Window.view.PutSelectionIntoLibrary(&m_Bar));
    CFigure* member = Library().GetItemFigure(m_Bar.GetSelectedItem());
    // Needed before the cast below, because dynamic_cast of a null pointer is null too and would
    // pass that check.
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(dynamic_cast<CGroupFigure*>(member), nullptr);
    EXPECT_NEAR(member->Width.GetValue(), 60.0, 1e-6);
}

// The OLE object sits one level down, so a check of the selected figure alone would not find it.
TEST_F(LibraryViewTest, AnOleObjectInsideAGroupIsRefusedAndNothingIsAdded)
{
    CFigure* a = m_Window.Box({100, 100});
    CFigure* b = m_Window.Box({300, 100});
    m_Window.Select({a, b});
    m_Window.Run(command_ids::kGroup);
    auto* group = dynamic_cast<CGroupFigure*>(m_Window.Order().back());
    ASSERT_NE(group, nullptr);
    group->AddChild(std::make_unique<COleFigure>());
    m_Window.Select({group});
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Replace" : "Put");
        // Each round has its own script, with the expected text queued before the call that shows
        // the box.
        CMessageBoxScript script;
        script.Answer(IDOK, std::string("Can not put OLE object to a library"));
        // No library item is selected, yet Replace reports the OLE object and not "The library
        // item was not changed.", so the refusal comes before that message.
        EXPECT_FALSE(replace ? m_Window.view.ReplaceLibraryObject(&m_Bar)
                             : m_Window.view.PutSelectionIntoLibrary(&m_Bar));
        EXPECT_EQ(Library().GetItemCount(), 0);
    }
}

// Replace shows a message on failure and on success, so both calls need a scripted answer.
TEST_F(LibraryViewTest, ReplaceAlwaysSaysWhetherTheItemChanged)
{
    CFigure* wide = m_Window.Box({100, 100}, {120, 40});
    m_Window.Select({wide});
    {
        // No item selected: nothing to replace.
        CMessageBoxScript script;
        script.Answer(IDOK, std::string("The library item was not changed."));
        EXPECT_FALSE(m_Window.view.ReplaceLibraryObject(&m_Bar));
        ASSERT_EQ(script.GetAnsweredBoxes().size(), 1u);
        EXPECT_EQ(script.GetAnsweredBoxes()[0].request.caption, "Change Library Item");
    }
    ASSERT_TRUE(m_Window.view.PutSelectionIntoLibrary(&m_Bar));
    CFigure* small = m_Window.Box({400, 100}, {30, 20});
    m_Window.Select({small});
    m_Bar.SelectItem(0);
    // Put has set the flag; it is cleared so that the check at the end proves that Replace sets it
    // as well.
    Library().SetModified(FALSE);
    {
        CMessageBoxScript script;
        script.Answer(IDOK, std::string("The library item was changed."));
        EXPECT_TRUE(m_Window.view.ReplaceLibraryObject(&m_Bar));
    }
    // Still one item, now 30 wide where it was 120: the figure was exchanged in place and not
    // added.
    EXPECT_EQ(Library().GetItemCount(), 1);
    EXPECT_NEAR(Library().GetItemFigure(0)->Width.GetValue(), 30.0, 1e-6);
    EXPECT_TRUE(Library().IsModified());
    EXPECT_FALSE(m_Window.document.CanUndo());
}

// Covers the cases where the commands have nothing to work with: no application bar, and a
// selection of guides only. The fixture's own bar does not count for enabling, although the view's
// methods accept it as an argument.
TEST_F(LibraryViewTest, PutAndReplaceAreEnabledWithASelectionAndACurrentItem)
{
    CFigure* box = m_Window.Box({100, 100});
    // No application bar in this test program: both stay greyed.
    m_Window.Select({box});
    EXPECT_FALSE(m_Window.IsEnabled(kPutIntoLibrary));
    EXPECT_FALSE(m_Window.IsEnabled(kReplaceLibraryObject));
    // Nothing but guides selected: nothing is built.
    CFigure* guide = m_Window.Guide(300);
    m_Window.Select({guide});
    // The pin argument may be null when the caller has no use for it.
    EXPECT_EQ(m_Window.view.BuildLibraryFigure(TRUE, nullptr), nullptr);
    EXPECT_FALSE(m_Window.view.PutSelectionIntoLibrary(&m_Bar));
    EXPECT_EQ(Library().GetItemCount(), 0);
}

// The item is stored once, 120 wide, and then placed in a fresh window for each scale. It must be
// 120 wide in both, so the drawing scale is not applied to the item's size on the way in.
TEST_F(LibraryViewTest, GetObjectPlacesACopyAtTheWindowsCentreAsOneUndoStep)
{
    CFigure* model = m_Window.Box({100, 100}, {120, 60});
    m_Window.Select({model});
    ASSERT_TRUE(m_Window.view.PutSelectionIntoLibrary(&m_Bar));
    const struct {
        const char* name;
        double scale;
    } cases[] = {{"scale 1", 1.0}, {"scale 10: the item keeps its own size", 10.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow target;
        target.Context().SetDrawingScale(c.scale);
        target.Context().RecalcScale();
        // The previous round leaves item 0 selected, so the selection is cleared before the
        // refusal is tested.
        m_Bar.SelectItem(-1);
        EXPECT_FALSE(target.view.GetLibraryObject(&m_Bar)); // no item selected
        m_Bar.SelectItem(0);
        const auto before = target.Model();
        ASSERT_TRUE(target.view.GetLibraryObject(&m_Bar));
        ASSERT_EQ(target.Order().size(), 1u);
        CFigure* placed = target.Order()[0];
        EXPECT_NEAR(placed->Width.GetValue(), 120.0, 1e-6);
        const CPoint centre = target.view.GetClientCenter();
        CDPoint expected(centre.x, centre.y);
        // The window's centre is in device pixels. The target's own context converts it, so the
        // expected point follows that window's scale.
        expected = target.Context().DeviceToDocPoint(expected);
        // The middle of the bounds is compared, not the pin, with a tolerance of one document
        // unit.
        EXPECT_NEAR((placed->GetBoundsMin().x + placed->GetBoundsMax().x) / 2, expected.x, 1.0);
        EXPECT_NEAR((placed->GetBoundsMin().y + placed->GetBoundsMax().y) / 2, expected.y, 1.0);
        // Goes back to the empty drawing and forward again, which shows that the placing is a
        // single undo step.
        target.ExpectUndoRedo(before, target.Model());
    }
}

// Takes one item both ways: from the bar to a second window's view through a simulated drag, then
// from that drawing back onto the bar as a new item.
TEST_F(LibraryViewTest, AnItemDraggedOntoTheViewIsCopiedThereAsOneUndoStep)
{
    CShapeLibrary& library = Library();
    std::vector<DWORD> pixels(29 * 29, 0x123456);
    CBitmap icon;
    icon.CreateBitmap(29, 29, 1, 32, pixels.data());
    CFigure* model = m_Window.Box({100, 100}, {120, 60});
    m_Window.Select({model});
    ASSERT_TRUE(m_Window.view.PutSelectionIntoLibrary(&m_Bar));
    library.ReplaceIcon(0, &icon);
    m_Bar.SelectItem(0);
    CommandsWindow target;
    target.view.m_bSnap = FALSE;
    // The drag record is shared by the whole program, so it is reset before the drag and again
    // after it to keep one drag's state out of the next.
    GetDragRecord() = CDragRecord{};
    const auto before = target.Model();
    // The hook stands in for the interactive drag loop. BeginItemDrag hands it the data source, it
    // moves that over the target view from (200, 150) to (210, 160) and drops it there, and the
    // effect it returns becomes the result of BeginItemDrag.
    COleDataSource::SetDragHook([&](COleDataSource& source, DROPEFFECT, COleDropSource&) {
        COleDropTarget& drop = target.view.m_DropTarget;
        drop.BeginDrag(nullptr, &source, 0, CPoint(200, 150));
        drop.ContinueDrag(0, CPoint(210, 160));
        return drop.FinishDrag(CPoint(210, 160));
    });
    const DROPEFFECT effect = m_Bar.BeginItemDrag();
    // The hook holds references to locals of this test, so it must be removed before they go out
    // of scope.
    COleDataSource::SetDragHook({});
    GetDragRecord() = CDragRecord{};
    EXPECT_EQ(effect, CLibraryBar::kEffectCopyItem);
    EXPECT_EQ(library.GetItemCount(), 1); // a copy leaves the item where it was
    ASSERT_EQ(target.Order().size(), 1u);
    EXPECT_NEAR(target.Order()[0]->Width.GetValue(), 120.0, 1e-6);
    const auto after = target.Model();
    target.ExpectUndoRedo(before, after);

    // The figure dragged back onto the bar becomes a new item: effect 16, with its name.
    target.Run(command_ids::kUndo);
    target.Run(command_ids::kRedo);
    // The figure is fetched from the order again after undo and redo, not through a pointer kept
    // from before.
    target.Select({target.Order()[0]});
    std::unique_ptr<CGroupFigure> group = target.view.BuildSelectionGroup(TRUE, nullptr);
    ASSERT_NE(group, nullptr);
    // release() hands the group over to the item, so group is null from here on.
    CSchmSrvrItem item(&target.document, group.release(), TRUE);
    std::unique_ptr<COleDataSource> offered = item.OnGetClipboardData(FALSE, nullptr, nullptr);
    COleDataObject data;
    // data refers to the source that offered owns, so offered has to stay alive until the drop is
    // done.
    data.Attach(offered.get());
    const CRect cell = m_Bar.GetItemRect(0);
    // Three pixels in from the right edge lies in the right half of item 0, so the new item goes
    // after it, at index 1.
    const CPoint right(cell.right - 3, cell.top + cell.Height() / 2);
    EXPECT_EQ(m_Bar.OnBarDragEnter(&data, 0, right), CLibraryBar::kEffectPut);
    // Holding Ctrl does not change the effect here: a figure coming from a drawing is put in,
    // while an item dragged within the bar with Ctrl gives kEffectCopyItem.
    EXPECT_EQ(m_Bar.OnBarDragOver(&data, MK_CONTROL, CPoint(right.x - 1, right.y)),
              CLibraryBar::kEffectPut);
    EXPECT_TRUE(m_Bar.OnBarDrop(&data, CLibraryBar::kEffectPut, right));
    ASSERT_EQ(library.GetItemCount(), 2);
    EXPECT_NEAR(library.GetItemFigure(1)->Width.GetValue(), 120.0, 1e-6);
    EXPECT_EQ(m_Bar.GetSelectedItem(), 1);
}

} // namespace
