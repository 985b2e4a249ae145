// The picture that follows the pointer while data is dragged over the library bar: a thumbnail
// of a drawing's figures, the item's own icon, or its name in the text view; drawn over a saved
// background, moved in one step, left alone for a still pointer, and taken away at the end. A
// drop from a drawing keeps the thumbnail as the new item's icon.

#include "commands/commands_fixture.h"
#include "commands/transfer_support.h"
#include "document/server_item.h"
#include "export/library_preview.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/system_metrics.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/data_object.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_source.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A bitmap's pixels, row by row, without the alpha byte.
std::vector<DWORD> PixelsOf(const CBitmap& bitmap)
{
    BITMAP info{};
    bitmap.GetBitmap(&info);
    // One DWORD per pixel, so this suits bitmaps of 32 bits: 29 x 29 gives 841 pixels and 3364
    // bytes. The cast makes the product a size_t.
    std::vector<DWORD> pixels(static_cast<std::size_t>(info.bmWidth) * info.bmHeight);
    bitmap.GetBitmapBits(static_cast<LONG>(pixels.size() * sizeof(DWORD)), pixels.data());
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

/// A window pixel in a bitmap's pixel order (0x00RRGGBB).
DWORD AsBitmapPixel(COLORREF color)
{
    // A COLORREF keeps red in its lowest byte, a bitmap pixel keeps blue there. Pure red is
    // 0x0000FF as a COLORREF and becomes 0xFF0000.
    return static_cast<DWORD>(GetRValue(color)) << 16 | static_cast<DWORD>(GetGValue(color)) << 8 |
           GetBValue(color);
}

/// The box of pixels that differ between two 29 x 29 pictures: left, top, right, bottom
/// (exclusive); all -1 when none differs.
std::array<int, 4> DifferingBox(const std::vector<DWORD>& picture, const std::vector<DWORD>& tile)
{
    // Both vectors must hold at least 841 pixels; their sizes are not checked.
    const int side = 29;
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x);
            // The top byte is masked on both sides, so pixels taken straight from an icon compare
            // with those from PixelsOf.
            if ((picture[i] & 0xFFFFFF) == (tile[i] & 0xFFFFFF))
                continue;
            // A negative left side means nothing was found yet, and the first differing pixel then
            // becomes a box of its own. Later ones widen it: pixels (9, 4) and (18, 23) give {9,
            // 4, 19, 24}.
            box = box[0] < 0 ? std::array<int, 4>{x, y, x + 1, y + 1}
                             : std::array<int, 4>{std::min(box[0], x), std::min(box[1], y),
                                                  std::max(box[2], x + 1),
                                                  std::max(box[3], y + 1)};
        }
    return box;
}

// Puts a bar with one library of three items beside a drawing window. The tests play the drag
// themselves by calling the bar's enter, over, leave and drop methods, then compare window pixels
// with the drag picture.
class LibraryDragPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Frame.CreateFrame(RECT{0, 0, 800, 600}, nullptr, false));
        ASSERT_TRUE(m_Bar.Create("Libraries", &m_Frame, CLibraryBar::kBarId,
                                 WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT));
        m_Bar.MoveWindow(0, 0, 200, 400);
        // None of these tests saves the library, so the path does not have to exist.
        m_Bar.OnNewLibrary("/nowhere/Lib");
        CShapeLibrary& library = Library();
        for (int i = 0; i < 3; ++i) {
            std::vector<DWORD> pixels(29 * 29, 0x100 + static_cast<DWORD>(i));
            CBitmap icon;
            icon.CreateBitmap(29, 29, 1, 32, pixels.data());
            // The items are figures made by the drawing view, and -1 appends them, so the loop
            // index is also the item's index.
            library.AddItem(m_Window.view.CreateShapeFromDrag({0, 0}, {10, 10}), -1, &icon);
            library.SetItemName(i, "Item " + std::to_string(i));
        }
        m_Bar.Relayout();
        // Paints at once what is still pending, so that the pixels read by the tests show the
        // finished bar.
        m_Bar.UpdateWindow();
    }
    // One library is enough to clear, as SetUp creates the only one in this fixture.
    void TearDown() override { Library().SetModified(FALSE); }

    CShapeLibrary& Library() { return *m_Bar.GetLibrary(m_Bar.GetCurrentLibrary()); }

    /// The transfer data of the bar's item.
    std::unique_ptr<COleDataSource> ItemData(int item)
    {
        // BuildItemTransferData works from the selected item, so the selection has to come first.
        // It is taken off again afterwards, which leaves the bar without a selected item when the
        // drag begins.
        m_Bar.SelectItem(item);
        auto source = std::make_unique<COleDataSource>();
        source->CacheGlobalData(LibraryObjectClipboardFormat(), m_Bar.BuildItemTransferData());
        m_Bar.SelectItem(-1);
        return source;
    }

    /// A drawing's copy of one rectangle of the size, as its drag offers it.
    std::unique_ptr<COleDataSource> DrawingData(CDPoint size)
    {
        // Adds a box to the document and selects it, since the group is built from the selection.
        m_Window.Select({m_Window.Box({100, 100}, size)});
        std::unique_ptr<CGroupFigure> group = m_Window.view.BuildSelectionGroup(TRUE, nullptr);
        EXPECT_NE(group, nullptr);
        // release() hands the group over to the server item; the unique_ptr no longer frees it.
        CSchmSrvrItem item(&m_Window.document, group.release(), TRUE);
        // The local server item is gone once this returns, while the data source lives on. The
        // caller must keep the source for as long as a data object is attached to it.
        return item.OnGetClipboardData(FALSE, nullptr, nullptr);
    }

    /// The bar's window as it shows now.
    std::vector<COLORREF> Screen() const
    {
        // Row by row, so the pixel (x, y) lies at y * width + x. The background test uses 200 for
        // the width, the size given in SetUp.
        CRect client;
        m_Bar.GetClientRect(&client);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                pixels.push_back(m_Bar.GetWindowPixel(x, y));
        return pixels;
    }

    /// Whether the window shows the drag picture with its hot spot at the point.
    bool ShowsPictureAt(CPoint point) const
    {
        // Dereferences the drag image, so a drag with a picture must be under way.
        const std::vector<DWORD> picture = PixelsOf(*m_Bar.GetDragImage());
        const CSize size = m_Bar.GetDragImageSize();
        // The hot spot is the middle in whole pixels: a side of 29 gives an offset of 14, so a
        // pointer at (60, 150) puts the corner at (46, 136).
        const CPoint corner = point - CSize(size.cx / 2, size.cy / 2);
        CRect client;
        m_Bar.GetClientRect(&client);
        int compared = 0;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                // The picture is clipped to the client area.
                if (!client.PtInRect(corner + CSize(x, y)))
                    continue;
                ++compared;
                if (AsBitmapPixel(m_Bar.GetWindowPixel(corner.x + x, corner.y + y)) !=
                    picture[static_cast<std::size_t>(y) * size.cx + x])
                    return false;
            }
        // With the whole picture clipped away nothing was compared, and that must not count as
        // being shown.
        return compared > 0;
    }

    // The item frame that thumbnails are drawn on. Comparing a thumbnail with it leaves just the
    // pixels of the figure.
    static std::vector<DWORD> Tile()
    {
        CBitmap tile;
        EXPECT_TRUE(tile.LoadBitmap(IDB_LIBRARY_ITEM_FRAME));
        return PixelsOf(tile);
    }

    // The bar is declared after its parent frame and is therefore destroyed before it.
    CFrameWnd m_Frame;
    CLibraryBar m_Bar;
    CommandsWindow m_Window;
};

// The longer side of the figure becomes 20 pixels and the result is centred in 29. For 100 x 200
// that is 10 x 20, with left (29 - 10) / 2 = 9 and top (29 - 20) / 2 = 4, hence the box {9, 4, 19,
// 24}. The second row is the same with the axes exchanged.
TEST_F(LibraryDragPictureTest, AFigureFromADrawingIsAThumbnailThatBecomesTheNewItemsIcon)
{
    const std::vector<DWORD> tile = Tile();
    const struct {
        const char* name;
        CDPoint size;
        std::array<int, 4> box; // left, top, right, bottom
    } cases[] = {
        {"twice as high as wide: 10 x 20, 9 from the left", {100, 200}, {9, 4, 19, 24}},
        {"200 x 100: 20 x 10 at (4, 9)", {200, 100}, {4, 9, 24, 19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the data object that attaches to it, so it is destroyed after it.
        std::unique_ptr<COleDataSource> source = DrawingData(c.size);
        COleDataObject data;
        data.Attach(source.get());
        // Asked for anew in each pass, because the drop in the pass before has added an item.
        const CRect last = m_Bar.GetItemRect(Library().GetItemCount() - 1);
        const CPoint point(last.right - 3, last.CenterPoint().y);
        ASSERT_EQ(m_Bar.OnBarDragEnter(&data, 0, point), CLibraryBar::kEffectPut);
        ASSERT_NE(m_Bar.GetDragImage(), nullptr);
        EXPECT_EQ(m_Bar.GetDragImageSize(), CSize(29, 29));
        // Copied now, as the bar gives up its drag image on the drop and the icon is compared with
        // the picture afterwards.
        const std::vector<DWORD> picture = PixelsOf(*m_Bar.GetDragImage());
        const std::array<int, 4> box = DifferingBox(picture, tile);
        // Each side may be off by one pixel; more would mean a wrong scale or position.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], c.box[i], 1) << "side " << i;
        EXPECT_TRUE(ShowsPictureAt(point));

        ASSERT_TRUE(m_Bar.OnBarDrop(&data, CLibraryBar::kEffectPut, point));
        EXPECT_EQ(m_Bar.GetDragImage(), nullptr);
        const int added = Library().GetItemCount() - 1;
        EXPECT_EQ(m_Bar.GetSelectedItem(), added) << "the right half of the last item appends";
        const CImageList::Image* icon = Library().GetItemIcon(added);
        ASSERT_NE(icon, nullptr);
        // A box of -1 on all sides means that no pixel differs, which is stricter than the
        // tolerance used above.
        EXPECT_EQ(DifferingBox(std::vector<DWORD>(icon->pixels.begin(), icon->pixels.end()),
                               picture),
                  (std::array<int, 4>{-1, -1, -1, -1}))
            << "the thumbnail is the icon";
        m_Bar.SelectItem(-1);
    }
}

// Runs the same Ctrl drag of item 1 in both views. The view decides what the pointer carries, but
// not which icon the dropped copy gets.
TEST_F(LibraryDragPictureTest, AnItemShowsItsIconOrInTheTextViewItsNameAndKeepsItsIcon)
{
    for (const BYTE text : {BYTE{0}, BYTE{1}}) {
        SCOPED_TRACE(text ? "text view" : "icon view");
        m_Bar.SetShowAsText(text);
        m_Bar.UpdateWindow();
        std::unique_ptr<COleDataSource> source = ItemData(1);
        COleDataObject data;
        data.Attach(source.get());
        // Two pixels inside the corner of item 0, so in its left half: the copy is inserted before
        // it.
        const CPoint point = m_Bar.GetItemRect(0).TopLeft() + CPoint(2, 2);
        ASSERT_EQ(m_Bar.OnBarDragEnter(&data, MK_CONTROL, point), CLibraryBar::kEffectCopyItem);
        ASSERT_NE(m_Bar.GetDragImage(), nullptr);
        const std::vector<DWORD> picture = PixelsOf(*m_Bar.GetDragImage());
        const CSize size = m_Bar.GetDragImageSize();
        if (text) {
            // The name on the highlight colour, a pixel of margin all round.
            CDC dc;
            ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
            CFont font;
            // The size is in tenths of a point, so this is 8 point. The check works only with the
            // font the bar draws the name in.
            font.CreatePointFont(80, "Ms Sans Serif");
            CFont* old = dc.SelectObject(&font);
            const CSize extent = dc.GetTextExtent("Item 1");
            // The old font goes back in before the new one is destroyed, as a font must not be
            // deleted while a DC has it selected.
            dc.SelectObject(old);
            // One pixel on each of two opposite sides makes the 2.
            EXPECT_EQ(size, CSize(extent.cx + 2, extent.cy + 2));
            const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
            const DWORD expected = AsBitmapPixel(highlight);
            // The first and last pixels are opposite corners and lie in the margin, so they show
            // the plain highlight colour.
            EXPECT_EQ(picture[0], expected);
            EXPECT_EQ(picture.back(), expected);
            // Pixels off the background colour must come from the text, and more than ten of them
            // rule out an empty label.
            int written = 0;
            for (const DWORD pixel : picture)
                written += pixel != expected ? 1 : 0;
            EXPECT_GT(written, 10) << "the name is written";
        } else {
            EXPECT_EQ(size, CSize(29, 29));
            EXPECT_EQ(picture[14 * 29 + 14], 0x101u) << "the item's own icon";
        }
        EXPECT_TRUE(ShowsPictureAt(point));
        ASSERT_TRUE(m_Bar.OnBarDrop(&data, CLibraryBar::kEffectCopyItem, point));
        // The copy went before item 0 and kept its icon in either view.
        EXPECT_EQ(Library().GetItemName(0), "Item 1");
        EXPECT_EQ(Library().GetItemIcon(0)->pixels[14 * 29 + 14] & 0xFFFFFF, 0x101u);
        // Takes the copy out again, so that the second pass finds "Item 1" at index 1 as the first
        // did.
        Library().RemoveItem(0);
        m_Bar.SelectItem(-1);
    }
}

// Compares the window before, during and after one drag. Painting a red square under the pointer
// shows when the bar redraws: a repeated point must leave the red, a changed point must draw the
// picture again.
TEST_F(LibraryDragPictureTest, ThePictureMovesOverTheSavedBackgroundAndAStillPointerDrawsNothing)
{
    const std::vector<COLORREF> before = Screen();
    std::unique_ptr<COleDataSource> source = ItemData(2);
    COleDataObject data;
    data.Attach(source.get());
    // The two points lie far enough apart for the pictures not to overlap: they cover x from 46 to
    // 74 and from 106 to 134. So the first place must be fully restored.
    const CPoint first(60, 150);
    const CPoint second(120, 250);
    m_Bar.OnBarDragEnter(&data, 0, first);
    EXPECT_TRUE(ShowsPictureAt(first));
    m_Bar.OnBarDragOver(&data, 0, second);
    EXPECT_TRUE(ShowsPictureAt(second));
    EXPECT_FALSE(ShowsPictureAt(first));

    // Something else paints where the picture is: a still pointer leaves it there.
    {
        // The square spans (100, 230) to (140, 270) and hides the picture entirely. The block
        // releases the DC before the drag goes on.
        CClientDC dc(&m_Bar);
        dc.FillSolidRect(second.x - 20, second.y - 20, 40, 40, RGB(255, 0, 0));
    }
    m_Bar.OnBarDragOver(&data, 0, second);
    EXPECT_EQ(m_Bar.GetWindowPixel(second.x, second.y) & 0xFFFFFF, RGB(255, 0, 0));
    // One pixel to the right moves the left edge from 106 to 107. Column 106 is thus uncovered,
    // and the check below reads it at (106, 250), index 250 * 200 + 106 = 50106, where the old
    // background and not red must show.
    m_Bar.OnBarDragOver(&data, 0, second + CPoint(1, 0));
    EXPECT_TRUE(ShowsPictureAt(second + CPoint(1, 0)));
    // Where the picture was, the saved background comes back, not what was painted.
    EXPECT_EQ(m_Bar.GetWindowPixel(second.x - 14, second.y), before[static_cast<std::size_t>(
                                                                  second.y * 200 + second.x - 14)]);

    m_Bar.OnBarDragLeave();
    EXPECT_EQ(m_Bar.GetDragImage(), nullptr);
    EXPECT_EQ(m_Bar.GetDropMode(), 0);
    std::vector<COLORREF> after = Screen();
    // The square painted outside the picture's last place stays; everything else is as before.
    const CRect painted(second.x - 20, second.y - 20, second.x + 20, second.y + 20);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 200 + x;
            if (!painted.PtInRect(CPoint(x, y))) {
                // ASSERT stops at the first wrong pixel; EXPECT could report up to 80000 of them.
                ASSERT_EQ(after[i], before[i]) << x << ", " << y;
            }
        }
}

// The bar has to refuse such data as early as the enter, with no picture, no change in the window
// and no message box.
TEST_F(LibraryDragPictureTest, OleDataGivesNoDropAndNoMessageWhileItIsDraggedOver)
{
    m_Bar.SelectItem(0);
    const HGLOBAL block = m_Bar.BuildItemTransferData();
    m_Bar.SelectItem(-1);
    ASSERT_NE(block, 0u);
    // The lowest bit of the first byte marks the data as holding an OLE object; the rest of the
    // block stays valid, so the refusal comes from this bit.
    static_cast<BYTE*>(GlobalLock(block))[0] |= 1;
    GlobalUnlock(block);
    COleDataSource source;
    source.CacheGlobalData(LibraryObjectClipboardFormat(), block);
    COleDataObject data;
    data.Attach(&source);
    const std::vector<COLORREF> before = Screen();
    CMessageBoxScript script; // no box may come
    EXPECT_EQ(m_Bar.OnBarDragEnter(&data, 0, CPoint(60, 150)), DROPEFFECT_NONE);
    EXPECT_EQ(m_Bar.GetDropMode(), 0);
    EXPECT_EQ(m_Bar.GetDragImage(), nullptr);
    // Another point than on entering, so this is a real move and not a repeated position.
    EXPECT_EQ(m_Bar.OnBarDragOver(&data, 0, CPoint(61, 150)), DROPEFFECT_NONE);
    EXPECT_TRUE(script.GetAnsweredBoxes().empty());
    // The whole window is compared, so any mark the bar might draw for a refused drag would show
    // up.
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(Library().GetItemCount(), 3);
}

// Goes through BeginItemDrag, unlike the other tests here. The hook stands in for the drag loop,
// drops the data back onto the bar, and its result comes out as the effect of BeginItemDrag.
TEST_F(LibraryDragPictureTest, WithADrawingOpenTheItemLeavesThroughItsServerItemWithAPicture)
{
    // The case needs an open drawing view, so the test stops if the window has none.
    ASSERT_NE(m_Window.document.GetFirstDrawingView(), nullptr);
    m_Bar.SelectItem(1);
    bool dragged = false;
    COleDataSource::SetDragHook([&](COleDataSource& source, DROPEFFECT allowed,
                                    COleDropSource&) {
        // Shows that the hook ran. Without this flag the checks inside it could be skipped
        // silently.
        dragged = true;
        EXPECT_EQ(allowed, CLibraryBar::kItemDragEffects);
        COleDataObject data;
        data.Attach(&source);
        EXPECT_TRUE(data.IsDataAvailable(CF_ENHMETAFILE)) << "no picture for other programs";
        // Dropped back onto the bar with Ctrl: a copy with the item's name and icon.
        const CPoint point = m_Bar.GetItemRect(0).TopLeft() + CPoint(2, 2);
        EXPECT_EQ(m_Bar.OnBarDragEnter(&data, MK_CONTROL, point), CLibraryBar::kEffectCopyItem);
        return m_Bar.OnBarDrop(&data, CLibraryBar::kEffectCopyItem, point)
                   ? CLibraryBar::kEffectCopyItem
                   : DROPEFFECT_NONE;
    });
    const DROPEFFECT effect = m_Bar.BeginItemDrag();
    // The hook refers to locals of this test and must be gone before they are.
    COleDataSource::SetDragHook({});
    EXPECT_TRUE(dragged);
    EXPECT_EQ(effect, CLibraryBar::kEffectCopyItem);
    // The three items from SetUp and the copy. ASSERT, since the lines below read item 0.
    ASSERT_EQ(Library().GetItemCount(), 4);
    EXPECT_EQ(Library().GetItemName(0), "Item 1");
    EXPECT_EQ(Library().GetItemIcon(0)->pixels[14 * 29 + 14] & 0xFFFFFF, 0x101u);
}

} // namespace
