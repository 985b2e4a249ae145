// Library items through the clipboard: Copy Library Item puts the bar's selected item there in
// the library object format, which a drawing's Paste and the bar's Paste Item take; Paste Item
// also takes a drawing's copied figures with a drawn icon, and refuses OLE objects and damaged
// data without adding or losing anything.

#include "commands/commands_fixture.h"
#include "commands/transfer_support.h"
#include "core/font_table.h"
#include "document/server_item.h"
#include "export/library_preview.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "library/library_object.h"
#include "platform/framework/frame_wnd.h"
#include "platform/gdi/bitmap.h"
#include "platform/framework/message_box.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Moves library items and drawn figures through the clipboard and checks what arrives in a drawing
// or in a library, and that the source stays as it was. The fixture holds a frame, a visible
// library bar and a drawing window; a test fills the clipboard by a copy command and hands it to
// the bar's PasteItemData as a data object, which answers the new index or -1. Icon tests compare
// the pasted icon with the bare frame picture to find where the figure was drawn. The last test
// skips the clipboard and offers altered bytes from a data source of its own.
constexpr UINT kCopy = 57634;
constexpr UINT kPaste = 57637;
constexpr UINT IDS_OLE_TO_LIBRARY = 33203;
constexpr const char* kUnreadable = "The clipboard data cannot be read.";

void EmptyTheClipboard()
{
    // The clipboard must be open before it can be emptied. It is shared by all tests, so the
    // fixture empties it both before and after each one.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
}

std::vector<BYTE> ClipboardFormatBytes(UINT format)
{
    COleDataObject data;
    std::vector<BYTE> bytes;
    // Without a clipboard object or the format the result is empty, which is how the tests
    // recognise a missing format.
    if (data.AttachClipboard())
        data.GetBytes(format, bytes, std::size_t{1} << 30);
    return bytes;
}

HGLOBAL BlockOf(const std::vector<BYTE>& bytes)
{
    // A movable block of size 0 would have no memory to lock, so an empty vector gets one byte.
    // The cut to size 0 in the last test therefore arrives as a one-byte block.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(bytes.size(), 1));
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    // The block is left unlocked and is not freed here; it goes to whoever receives the handle.
    return block;
}

/// The box of the icon's pixels that differ from the reference: left, top, right, bottom
/// (exclusive); all -1 when none differs.
std::array<int, 4> DifferingBox(const CImageList::Image& icon, const CImageList::Image& frame)
{
    const int side = CShapeLibrary::kIconSize;
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x);
            if (icon.pixels[i] == frame.pixels[i])
                continue;
            // A negative left side means that no pixel has differed yet. The far sides are
            // exclusive, so a single pixel at (4, 9) gives 4, 9, 5, 10.
            if (box[0] < 0)
                box = {x, y, x + 1, y + 1};
            else
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                       std::max(box[3], y + 1)};
        }
    }
    return box;
}

class LibraryPasteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Frame.CreateFrame(RECT{0, 0, 800, 600}, nullptr, false));
        // The bar is created visible, because a hidden one refuses Paste Item.
        ASSERT_TRUE(m_Bar.Create("Libraries", &m_Frame, CLibraryBar::kBarId,
                                 WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT));
        m_Bar.MoveWindow(0, 0, 200, 400);
        EmptyTheClipboard();
    }
    void TearDown() override
    {
        // Unmodified libraries raise no save question when they are closed.
        for (int i = 0; i < m_Bar.GetLibraryCount(); ++i)
            m_Bar.GetLibrary(i)->SetModified(FALSE);
        EmptyTheClipboard();
    }

    /// A new current library.
    CShapeLibrary& NewLibrary()
    {
        // The new library becomes the current one, which is where Paste Item puts things. Only a
        // proposed path is formed from this text. Tests keep the returned reference while they add
        // more libraries, so the bar must not move its library objects in memory.
        m_Bar.OnNewLibrary("/nowhere/Lib");
        return *m_Bar.GetLibrary(m_Bar.GetCurrentLibrary());
    }

    /// A library holding a 120 x 60 rectangle named "Pump" with its prompt and a one-colour
    /// icon; the item is selected and the library unmodified.
    CShapeLibrary& SourceLibrary()
    {
        CShapeLibrary& library = NewLibrary();
        CFigure* model = m_Window.Box({100, 100}, {120, 60});
        m_Window.Select({model});
        EXPECT_TRUE(m_Window.view.PutSelectionIntoLibrary(&m_Bar));
        // A plain colour unlike a drawn icon, so a paste that drew a new icon instead of carrying
        // this one over would show.
        std::vector<DWORD> pixels(29 * 29, 0x123456);
        CBitmap icon;
        icon.CreateBitmap(29, 29, 1, 32, pixels.data());
        library.ReplaceIcon(0, &icon);
        m_Bar.SetItemTexts(0, "Pump", "A pump");
        m_Bar.SelectItem(0);
        // Comes last, because adding the item, its icon and its texts each belong to the set-up
        // and may leave the library changed.
        library.SetModified(FALSE);
        return library;
    }

    /// The frame's pixels as the library keeps an icon.
    CImageList::Image FrameIcon()
    {
        CShapeLibrary scratch;
        CBitmap frame;
        EXPECT_TRUE(frame.LoadBitmap(IDB_LIBRARY_ITEM_FRAME));
        // The frame picture goes through AddItem so that it is converted just as real icons are
        // and can be compared pixel by pixel. The figure itself plays no part. The image is
        // returned as a copy, since the scratch library ends here.
        scratch.AddItem(m_Window.view.CreateShapeFromDrag({0, 0}, {10, 10}), -1, &frame);
        return *scratch.GetItemIcon(0);
    }

    // Declared before the bar, its child window, so that it is created first and destroyed last.
    CFrameWnd m_Frame;
    CLibraryBar m_Bar;
    CommandsWindow m_Window;
};

TEST_F(LibraryPasteTest, ACopiedItemGoesToADrawingAndToAnotherLibraryAndItsLibraryStays)
{
    CShapeLibrary& source = SourceLibrary();
    const std::vector<std::uint32_t> sourceIcon = source.GetItemIcon(0)->pixels;
    m_Bar.SelectItem(-1);
    EXPECT_FALSE(m_Window.view.CopyLibraryItem(&m_Bar)) << "no item selected";
    EXPECT_FALSE(IsClipboardFormatAvailable(LibraryObjectClipboardFormat()));

    m_Bar.SelectItem(0);
    ASSERT_TRUE(m_Window.view.CopyLibraryItem(&m_Bar));
    EXPECT_TRUE(IsClipboardFormatAvailable(LibraryObjectClipboardFormat()));
    // The item travels in a format of its own and is not offered as a drawing's native data, so a
    // receiver can tell the two apart.
    EXPECT_FALSE(IsClipboardFormatAvailable(NativeClipboardFormat()));
    EXPECT_FALSE(ClipboardFormatBytes(CF_ENHMETAFILE).empty()) << "a picture for other programs";
    EXPECT_EQ(source.GetItemCount(), 1);
    EXPECT_FALSE(source.IsModified());

    // A drawing's Paste takes the item at its own size, as one undo step.
    CommandsWindow target;
    // The state before the paste, to which a single undo has to return.
    const auto before = target.Model();
    target.Run(kPaste);
    ASSERT_EQ(target.Order().size(), 1u);
    EXPECT_NEAR(target.Order()[0]->Width.GetValue(), 120.0, 1e-6);
    target.ExpectUndoRedo(before, target.Model());

    // Another library's Paste Item takes the figure, its texts and its icon.
    CShapeLibrary& other = NewLibrary();
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    ASSERT_EQ(m_Bar.PasteItemData(data), 0);
    ASSERT_EQ(other.GetItemCount(), 1);
    EXPECT_EQ(other.GetItemName(0), "Pump");
    EXPECT_EQ(other.GetItemPrompt(0), "A pump");
    EXPECT_EQ(other.GetItemIcon(0)->pixels, sourceIcon);
    EXPECT_NEAR(other.GetItemFigure(0)->Width.GetValue(), 120.0, 1e-6);
    // The position is carried over too: an item taken from one library to another keeps its
    // origin.
    EXPECT_DOUBLE_EQ(other.GetItemFigure(0)->OriginX.GetValue(),
                     source.GetItemFigure(0)->OriginX.GetValue());
    EXPECT_DOUBLE_EQ(other.GetItemFigure(0)->OriginY.GetValue(),
                     source.GetItemFigure(0)->OriginY.GetValue());
    EXPECT_EQ(source.GetItemCount(), 1);
}

TEST_F(LibraryPasteTest, ADrawingsCopyBecomesOneItemWithADrawnIcon)
{
    const CImageList::Image frame = FrameIcon();
    // The figure is fitted into a 20-pixel square at (4, 4), its longer side taking the full 20
    // and the other centred. For 200 x 100 that is 20 x 10, with the top at 4 + (20 - 10) / 2 = 9.
    // The two boxes reach from x 100 to 400, so 300 x 100 gives 20 x 6 after cutting 6.67, with
    // the top at 4 + (20 - 6) / 2 = 11.
    const struct {
        const char* name;
        std::vector<std::pair<CDPoint, CDPoint>> boxes; // corner, size
        std::array<int, 4> icon;                        // left, top, right, bottom
    } cases[] = {
        {"wide: 20 x 10 at (4, 9)", {{{100, 100}, {200, 100}}}, {4, 9, 24, 19}},
        {"tall: 10 x 20 at (9, 4)", {{{100, 100}, {100, 200}}}, {9, 4, 19, 24}},
        {"two figures: one group 300 x 100, 20 x 6 at (4, 11)",
         {{{100, 100}, {100, 100}}, {{300, 100}, {100, 100}}},
         {4, 11, 24, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        std::vector<CFigure*> figures;
        for (const auto& [at, size] : c.boxes)
            figures.push_back(window.Box(at, size));
        window.Select(figures);
        window.Run(kCopy);
        const std::vector<BYTE> bytes = ClipboardFormatBytes(NativeClipboardFormat());
        ASSERT_FALSE(bytes.empty());
        // Reading the native data back gives the sizes as copied, for comparison with the pasted
        // item.
        NativeClipboardData copied = CSchmSrvrItem::ReadNativeData(BlockOf(bytes), nullptr);
        // The copy wraps the figures in one group even when there is only one, so pasting has to
        // unwrap a single child.
        ASSERT_EQ(copied.figure->GetChildCount(), static_cast<int>(c.boxes.size()));

        CShapeLibrary& library = NewLibrary();
        COleDataObject data;
        ASSERT_TRUE(data.AttachClipboard());
        ASSERT_EQ(m_Bar.PasteItemData(data), 0);
        ASSERT_EQ(library.GetItemCount(), 1);
        EXPECT_EQ(library.GetItemName(0), "Unnamed") << "no name from a drawing";
        CFigure* item = library.GetItemFigure(0);
        if (c.boxes.size() == 1) {
            // One figure comes alone, as it was drawn (a library keeps its pin at the origin).
            const CFigure& original = *copied.figure->GetChildren()[0];
            EXPECT_EQ(dynamic_cast<CGroupFigure*>(item), nullptr);
            EXPECT_DOUBLE_EQ(item->Width.GetValue(), original.Width.GetValue());
            EXPECT_DOUBLE_EQ(item->Height.GetValue(), original.Height.GetValue());
        } else {
            auto* group = dynamic_cast<CGroupFigure*>(item);
            ASSERT_NE(group, nullptr);
            ASSERT_EQ(group->GetChildCount(), 2);
            for (const auto& member : group->GetChildren()) {
                EXPECT_FALSE(member->OriginX.IsPlainValue()) << "a formula on the group";
                EXPECT_FALSE(member->OriginY.IsPlainValue()) << "a formula on the group";
            }
        }
        const std::array<int, 4> box = DifferingBox(*library.GetItemIcon(0), frame);
        // One pixel of tolerance on each side allows for rounding and for the outline.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], c.icon[i], 1) << "side " << i;
    }
}

TEST_F(LibraryPasteTest, FiguresWithoutWidthOrHeightGetAnIconWithoutDividingByZero)
{
    const CImageList::Image frame = FrameIcon();
    // The scale has to come from the longer side: 200 becomes 20 pixels while the other side stays
    // 0.
    for (const CDPoint size : {CDPoint(200, 0), CDPoint(0, 200)}) {
        SCOPED_TRACE(size.x);
        CommandsWindow window;
        window.Select({window.Box({100, 100}, size)});
        window.Run(kCopy);
        CShapeLibrary& library = NewLibrary();
        COleDataObject data;
        ASSERT_TRUE(data.AttachClipboard());
        ASSERT_EQ(m_Bar.PasteItemData(data), 0);
        // Drawn inside the 20-pixel square, as a row or a column.
        const std::array<int, 4> box = DifferingBox(*library.GetItemIcon(0), frame);
        // A left side of -1 would mean that nothing was drawn at all.
        ASSERT_GE(box[0], 0);
        EXPECT_GE(box[0], 3);
        EXPECT_GE(box[1], 3);
        EXPECT_LE(box[2], 25);
        EXPECT_LE(box[3], 25);
        // The thin side may be no more than the outline itself, at most 3 pixels wide.
        EXPECT_LE(std::min(box[2] - box[0], box[3] - box[1]), 3);
    }
}

TEST_F(LibraryPasteTest, OleObjectsDamagedDataAndAHiddenBarAddNothingAndLoseNothing)
{
    CShapeLibrary& source = SourceLibrary();
    ASSERT_TRUE(m_Window.view.CopyLibraryItem(&m_Bar));
    const std::vector<BYTE> good = ClipboardFormatBytes(LibraryObjectClipboardFormat());
    // The cuts below reach to 10 bytes, and the random offsets are taken modulo the size less 4,
    // which must not be 0.
    ASSERT_GT(good.size(), 16u);
    CShapeLibrary& target = NewLibrary();
    {
        COleDataObject data;
        ASSERT_TRUE(data.AttachClipboard());
        // A good paste first, which proves the bytes usable and gives the target an item that a
        // refused paste could lose.
        ASSERT_EQ(m_Bar.PasteItemData(data), 0);
    }
    target.SetModified(FALSE);

    /// Paste Item on the bytes; answers the new item's index.
    const auto paste = [&](const std::vector<BYTE>& bytes) {
        COleDataSource offered;
        offered.CacheGlobalData(LibraryObjectClipboardFormat(), BlockOf(bytes));
        COleDataObject data;
        // The source is declared before the data object that refers to it, so it is destroyed
        // after it.
        data.Attach(&offered);
        return m_Bar.PasteItemData(data);
    };
    const auto expectNothingAdded = [&] {
        EXPECT_EQ(target.GetItemCount(), 1);
        EXPECT_EQ(target.GetItemName(0), "Pump");
        // A refused paste must leave the changed flag clear as well, or the user would be asked to
        // save a library that did not change.
        EXPECT_FALSE(target.IsModified());
        EXPECT_EQ(source.GetItemCount(), 1);
    };

    // The OLE flag: the message, nothing added.
    std::vector<BYTE> ole = good;
    // Bit 0 of the first byte marks an OLE object; the rest of the data stays valid, so the
    // refusal rests on this flag alone.
    ole[0] |= 1;
    {
        CMessageBoxScript script;
        script.Answer(IDOK, IDS_OLE_TO_LIBRARY);
        EXPECT_EQ(paste(ole), -1);
    }
    expectNothingAdded();

    // Every cut-off form: a clear message.
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{10},
                                   good.size() / 2, good.size() - 1}) {
        SCOPED_TRACE(size);
        // One script per size, so each cut has to raise its own box.
        CMessageBoxScript script;
        script.Answer(IDOK, kUnreadable);
        EXPECT_EQ(paste(std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(size))),
                  -1);
        expectNothingAdded();
    }

    // Damaged bytes: read or refused, never more than one item, never a crash.
    std::mt19937 random(81);
    for (int round = 0; round < 40; ++round) {
        // Up to four bytes from offset 4 onwards are overwritten. The first four stay, so the OLE
        // flag remains clear and the figure data itself gets read.
        std::vector<BYTE> damaged = good;
        for (int i = 0; i < 4; ++i)
            damaged[4 + random() % (damaged.size() - 4)] = static_cast<BYTE>(random());
        int boxes = 0;
        // Counts the boxes and answers OK, as it is not known beforehand whether a round raises
        // one. The handler refers to this round's local counter, so the previous handler is put
        // back before the round ends.
        const auto kept = CMessageBoxHook::Get().SetProblemHandler(
            [&boxes](const CMessageBoxRequest&, std::string_view) {
                ++boxes;
                return IDOK;
            });
        const int before = target.GetItemCount();
        const int index = paste(damaged);
        CMessageBoxHook::Get().SetProblemHandler(kept);
        // An index means an item was added without any box; it is removed again so that each round
        // starts with one item. A refusal has to raise exactly one box.
        if (index >= 0) {
            EXPECT_EQ(target.GetItemCount(), before + 1);
            EXPECT_EQ(boxes, 0);
            target.RemoveItem(index);
        } else {
            EXPECT_EQ(target.GetItemCount(), before);
            EXPECT_EQ(boxes, 1);
        }
    }
    // Rounds that added and removed an item left the flag set, so it is cleared before the common
    // check.
    target.SetModified(FALSE);
    expectNothingAdded();

    // A hidden bar takes nothing and names nothing.
    m_Bar.ShowWindow(SW_HIDE);
    // The bytes are good and no message is scripted: being hidden is reason enough to answer -1,
    // without a box.
    EXPECT_EQ(paste(good), -1);
    m_Bar.ShowWindow(SW_SHOW);
    expectNothingAdded();
}

} // namespace
