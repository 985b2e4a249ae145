// Copy Object: a copy of the selection goes to the clipboard as the program's own data with a
// picture, its box moved to (0, 0) and the position of its pin at scale 1.

#include "document/cntr_item.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "figures/ole_figure.h"
#include "platform/framework/message_box.h"
#include "platform/framework/registered_names.h"
#include "platform/ole/clipboard.h"
#include "resources/command_ids.h"
#include "support/message_box_script.h"
#include "view/schemat_view_arrange.h"
#include "view_window_fixture.h"

#include <gtest/gtest.h>

namespace {

/// An OLE figure of the extent (HIMETRIC) with its pin at the page point, on page 0.
COleFigure& AddObject(ViewWindow& window, SIZE extent, CDPoint pin)
{
    // The item gets its extent before the figure is built, because FitToContents further down
    // sizes the box from it. At drawing scale 2, 1000 x 500 HIMETRIC (10 x 5 mm) becomes 200 x 100
    // units around the pin.
    CSchmCntrItem* item = window.document.CreateItem();
    item->SetExtent(extent);
    CGroupFigure* root = window.document.GetDrawing().GetPage(0)->GetRoot();
    auto figure = std::make_unique<COleFigure>(root, pin, item);
    // The reference is taken before the move: afterwards the root owns the figure and the local
    // pointer is empty.
    COleFigure& added = *figure;
    root->AddChild(std::move(figure));
    added.SetContext(&window.Context());
    added.FitToContents(); // at the drawing's scale
    added.ResetHandleRecords();
    added.UpdateBounds();
    added.GetDisplayRect();
    return added;
}

TEST(CopyObjectTest, TheCopyStartsAtZeroAndCarriesThePositionAtScaleOne)
{
    ViewWindow window(400, 300, 2000, 2000);
    // The scale must be in place before the objects are added, since their boxes are fitted at it.
    // RecalcScale then brings the context's factors in line with it.
    window.document.GetDrawing().SetScaleFactor(2.0);
    window.Context().RecalcScale();
    // Kept to show below that the command leaves the view's zoom alone.
    const double zoom = window.Context().GetZoom();
    // Boxes of 200 x 100 from (20, 30) and from (60, 70).
    COleFigure& first = AddObject(window, {1000, 500}, {120, 80});
    COleFigure& second = AddObject(window, {1000, 500}, {160, 120});
    // Pin (120, 80) less half of 200 x 100 gives (20, 30). Were this wrong, the expected position
    // further down would mean nothing, so the test stops here.
    ASSERT_DOUBLE_EQ(first.GetBoundsMin().x, 20);
    ASSERT_DOUBLE_EQ(first.GetBoundsMin().y, 30);
    window.view.SelectFigure(&first, FALSE);
    // The second call adds to the selection instead of replacing it; the child count of 2 at the
    // end depends on that.
    window.view.SelectFigure(&second, FALSE);

    ASSERT_TRUE(window.view.OnArrangeCommand(ID_VIEW_COPY_OBJECT));

    EXPECT_DOUBLE_EQ(window.document.GetDrawing().GetScaleFactor(), 2.0);
    EXPECT_DOUBLE_EQ(window.Context().GetZoom(), zoom);
    EXPECT_DOUBLE_EQ(first.GetBoundsMin().x, 20); // the drawing is as it was
    // Registering a name again returns the same format number, so this finds the format under
    // which the copy was stored.
    const UINT format = RegisterClipboardFormat("Schemograph Drawing");
    ASSERT_TRUE(IsClipboardFormatAvailable(format));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    ASSERT_TRUE(OpenClipboard(0));
    // The handle belongs to the clipboard and may be used only while it is open, so the data is
    // read into an object of its own before the clipboard is closed.
    const NativeClipboardData data =
        CSchmSrvrItem::ReadNativeData(GetClipboardData(format), &window.document);
    CloseClipboard();
    // The position is the block's pin, the centre of (20, 30) to (260, 170), at scale 1:
    // Paste in Place puts the block's centre back there.
    ASSERT_TRUE(data.origin.has_value());
    // The centre is ((20 + 260) / 2, (30 + 170) / 2) = (140, 100), and dividing by the drawing
    // scale 2 gives (70, 50).
    EXPECT_DOUBLE_EQ(data.origin->x, 70);
    EXPECT_DOUBLE_EQ(data.origin->y, 50);
    // Masked, so that other flags may be set as well.
    EXPECT_EQ(data.flags & CSchmSrvrItem::kHasOleFigure, CSchmSrvrItem::kHasOleFigure);
    EXPECT_EQ(data.figure->GetChildCount(), 2u);
    // The block was moved by subtraction, so a rounding remainder is allowed here.
    EXPECT_NEAR(data.figure->GetBoundsMin().x, 0, 1e-9);
    EXPECT_NEAR(data.figure->GetBoundsMin().y, 0, 1e-9);
}

TEST(CopyObjectTest, EveryCommandOfTheTableReachesItsOperation)
{
    struct Case {
        UINT id;
        ArrangeOperation operation;
        int argument;
    };
    // Neighbouring ids need not follow the order of their arguments: 32991 and 33002 both give
    // argument 1, while 33000 and 33001 give 2 and 3.
    const Case cases[] = {
        {32862, ArrangeOperation::AlignSelection, 1},
        {32865, ArrangeOperation::AlignSelection, 3},
        {32868, ArrangeOperation::AlignSelection, 6},
        {32869, ArrangeOperation::DistributeHorizontally, 1},
        {32873, ArrangeOperation::DistributeHorizontally, 4},
        {32874, ArrangeOperation::DistributeVertically, 1},
        {32877, ArrangeOperation::DistributeVertically, 4},
        {32991, ArrangeOperation::MakeSameSize, 1},
        {33002, ArrangeOperation::MakeSameSize, 1},
        {33000, ArrangeOperation::MakeSameSize, 2},
        {33001, ArrangeOperation::MakeSameSize, 3},
        {32924, ArrangeOperation::EditHyperlink, 0},
        {32927, ArrangeOperation::OpenHyperlink, 0},
        {33029, ArrangeOperation::RemoveHyperlink, 0},
        {32860, ArrangeOperation::ShowShapeTable, 0},
        {32796, ArrangeOperation::OpenGroupWindow, 0},
        {32985, ArrangeOperation::CopySelectionAsObject, 1},
        {32986, ArrangeOperation::OpenGroupWindow, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ArrangeCommand* command = FindArrangeCommand(c.id);
        // Stops at a missing id, because the next lines read through the pointer.
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->operation, c.operation);
        EXPECT_EQ(command->argument, c.argument);
    }
    // The list above holds 18 ids; the size also catches an entry added to or dropped from the
    // rest of the table.
    EXPECT_EQ(GetArrangeCommands().size(), 27u);
    EXPECT_EQ(FindArrangeCommand(1), nullptr);
}

TEST(CopyObjectTest, WithoutASelectionNothingIsCopied)
{
    ViewWindow window(400, 300, 2000, 2000);
    // An earlier copy may have left the format on the clipboard, which would spoil the last check.
    // Emptying works only while the clipboard is open.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(window.view.CopySelectionAsObject(1));
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormat("Schemograph Drawing")));
}

} // namespace
