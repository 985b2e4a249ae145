// The library bar: tabs and item cells laid out, hit, selected, swapped and scrolled, items
// painted, sizes snapped to whole cells and the docked bar sized by its border.

#include "document/rich_document.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/menu.h"
#include "platform/gdi/bitmap.h"
#include "render/packed_dib_conversion.h"
#include "support/gdi_test_surface.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

namespace {

// Drives a library bar by calling its handlers directly and compares the resulting state or
// pixels. The fixture makes a frame window and the bar as its child, then a test fills the bar
// with libraries before it asks for a layout, because the number of tabs decides where the items
// area starts. Layouts come either from a bare rectangle or, where window coordinates matter, from
// the resized window itself. The expected numbers share one geometry: tabs are 18 pixels high and
// icon cells 33 pixels apart. Tests that rename or swap items reset the library's modified flag
// before the bar closes.
class LibraryBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Frame.CreateFrame(RECT{0, 0, 800, 600}, nullptr, false));
        ASSERT_TRUE(m_Bar.Create("Libraries", &m_Frame, CLibraryBar::kBarId,
                                 WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT));
    }

    /// Libraries of the item counts, unchanged so that they close without a question.
    void AddLibraries(std::vector<int> itemCounts)
    {
        // A new library becomes the current one, so the lookup by current index finds the library
        // just made, and the last count given is the library shown when the test starts.
        for (const int count : itemCounts) {
            m_Bar.OnNewLibrary("/nowhere/Lib");
            CShapeLibrary* library = m_Bar.GetLibrary(m_Bar.GetCurrentLibrary());
            for (int i = 0; i < count; ++i) {
                // Item i gets an icon filled with the single value 0x100 + i, which lets a test
                // tell from one pixel whose icon it sees: item 3 has 0x103.
                std::vector<DWORD> pixels(29 * 29, 0x100 + static_cast<DWORD>(i));
                CBitmap icon;
                icon.CreateBitmap(29, 29, 1, 32, pixels.data());
                library->AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, &icon);
                library->SetItemName(i, "Item " + std::to_string(i));
            }
            // The flag is cleared only after the items are in, since adding and naming them
            // changes the library.
            library->SetModified(FALSE);
        }
    }

    // Moves the real window before the layout is computed, so hit tests, painting and screen
    // conversion work on the same client area as the cells.
    void SetClient(int width, int height)
    {
        m_Bar.MoveWindow(0, 0, width, height);
        m_Bar.Relayout();
    }

    // The frame is declared before the bar, so the bar, its child, is destroyed first.
    CFrameWnd m_Frame;
    CLibraryBar m_Bar;
};

// The tabs start at 4 and take 3 * 18 = 54 pixels, ending at 58; a gap of 4 puts the items at 62.
TEST_F(LibraryBarTest, ThreeTabsPutTheItemsSixtyTwoPixelsDown)
{
    AddLibraries({0, 0, 0});
    m_Bar.ComputeLayout(CRect(0, 0, 200, 300));
    EXPECT_EQ(m_Bar.GetTabsRect(), CRect(4, 4, 196, 4 + 3 * 18));
    EXPECT_EQ(m_Bar.GetItemsRect().top, 62);
}

TEST_F(LibraryBarTest, TwoHundredPixelsGiveFiveIconColumnsOrOneTextColumn)
{
    // Of the 200 pixels the items area gets 173, and 165 of those hold cells: five icon columns of
    // 33, or one text column of the full 165.
    AddLibraries({0});
    m_Bar.ComputeLayout(CRect(0, 0, 200, 300));
    EXPECT_EQ(m_Bar.GetItemsRect().Width(), 173);
    EXPECT_EQ(m_Bar.GetColumns(), 5);
    m_Bar.SetShowAsText(1);
    m_Bar.ComputeLayout(CRect(0, 0, 200, 300));
    EXPECT_EQ(m_Bar.GetColumns(), 1);
    EXPECT_EQ(m_Bar.GetCellSize().cx, 165);
}

TEST_F(LibraryBarTest, TheScrollRangeCountsThePartlyShownRow)
{
    struct Case {
        int items;
        int width;
        int height;
        int columns;
        int rows;
        int maxRow;
    };
    // With one tab, 35 pixels of the width and 40 of the height hold no cells. Width 140 leaves
    // 105, three columns of 33; height 106 leaves 66, exactly two rows. Nine items fill three
    // rows, so the last row is reached at 9 / 3 - 2 = 1 with nothing left over, while the tenth
    // item starts a fourth row and needs one step more.
    const Case cases[] = {
        {10, 140, 106, 3, 2, 2}, // 10 / 3 - 2 = 1, and (1 + 2) * 3 < 10
        {9, 140, 106, 3, 2, 1},
        {4, 140, 106, 3, 2, 0},
        {0, 140, 106, 3, 2, 0},
        {10, 20, 20, 0, 0, 0}, // too small for a cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        LibraryBarTest::TearDown();
        // The libraries of the previous case have to go first: a second tab would take 18 more
        // pixels of the height and leave room for one row instead of two.
        m_Bar.CloseAllForExit();
        AddLibraries({c.items});
        m_Bar.ComputeLayout(CRect(0, 0, c.width, c.height));
        EXPECT_EQ(m_Bar.GetColumns(), c.columns);
        EXPECT_EQ(m_Bar.GetRows(), c.rows);
        EXPECT_EQ(m_Bar.GetMaxRow(), c.maxRow);
    }
}

TEST_F(LibraryBarTest, EachWheelMessageScrollsOneRowWithinTheRange)
{
    AddLibraries({10});
    SetClient(140, 106);
    int minimum = 0;
    int maximum = 0;
    m_Bar.GetScrollBar().GetScrollRange(&minimum, &maximum);
    EXPECT_EQ(maximum, 2);
    // A delta of two notches still moves a single row. The first visible item is the row times the
    // three columns, so row 1 starts at item 3 and row 2 at item 6.
    EXPECT_TRUE(m_Bar.OnWheelScroll(0, -240, CPoint()));
    EXPECT_EQ(m_Bar.GetScrollBar().GetScrollPos(), 1);
    EXPECT_EQ(m_Bar.GetFirstVisible(), 3);
    EXPECT_TRUE(m_Bar.OnWheelScroll(0, -120, CPoint()));
    EXPECT_EQ(m_Bar.GetFirstVisible(), 6);
    // Row 2 is the end of the range, so the message is refused and the position stays.
    EXPECT_FALSE(m_Bar.OnWheelScroll(0, -120, CPoint()));
    EXPECT_EQ(m_Bar.GetScrollBar().GetScrollPos(), 2);
    // Only the sign of the vertical delta counts: -7 goes back one row, from item 6 to item 3. A
    // purely horizontal delta leaves the row as it is.
    m_Bar.ScrollByDelta(0, -7);
    EXPECT_EQ(m_Bar.GetFirstVisible(), 3);
    m_Bar.ScrollByDelta(5, 0);
    EXPECT_EQ(m_Bar.GetFirstVisible(), 3);
    EXPECT_TRUE(m_Bar.OnWheelScroll(0, 120, CPoint()));
    EXPECT_FALSE(m_Bar.OnWheelScroll(0, 120, CPoint()));
    // The item cells follow the first row shown.
    EXPECT_EQ(m_Bar.ItemFromPoint(m_Bar.GetItemRect(0).CenterPoint()), 0);
}

// Tab i is drawn from 4 + 18 * i but hit from 2 + 18 * i. So y = 20, still inside the drawn first
// tab, belongs to the second, and y = 57, inside the drawn third tab, hits none. The x of 197 lies
// past the tabs' right edge at 196.
TEST_F(LibraryBarTest, TabsHitTwoPixelsAboveWhereTheyAreDrawn)
{
    AddLibraries({0, 0, 0});
    SetClient(200, 300);
    EXPECT_EQ(m_Bar.TabFromPoint(CPoint(50, 4)), 0);
    EXPECT_EQ(m_Bar.TabFromPoint(CPoint(50, 4 + 18 - 2)), 1); // the drawn tab's bottom 2 pixels
    EXPECT_EQ(m_Bar.TabFromPoint(CPoint(50, 4 + 3 * 18 - 1)), -1);
    EXPECT_EQ(m_Bar.TabFromPoint(CPoint(200 - 3, 10)), -1);
}

TEST_F(LibraryBarTest, TabClicksSwitchLibrariesAndItemClicksSelectOrSwap)
{
    AddLibraries({3, 4});
    SetClient(200, 300);
    ASSERT_EQ(m_Bar.GetCurrentLibrary(), 1);
    const CPoint second = m_Bar.GetItemRect(1).CenterPoint();
    m_Bar.OnLButtonDown(0, second);
    m_Bar.OnLButtonUp(0, second);
    EXPECT_EQ(m_Bar.GetSelectedItem(), 1);
    // The current tab changes nothing.
    m_Bar.OnLButtonDown(0, CPoint(50, 2 + 18 + 5));
    EXPECT_EQ(m_Bar.GetSelectedItem(), 1);
    // Shift+Ctrl+click swaps the clicked item with the selected one, icons too.
    CShapeLibrary* library = m_Bar.GetLibrary(1);
    // The contents change places but the selection stays at index 1, which now holds what was item
    // 3. The icon check reads 0x103, the fill value of that item.
    m_Bar.OnLButtonDown(MK_SHIFT | MK_CONTROL, m_Bar.GetItemRect(3).CenterPoint());
    EXPECT_EQ(library->GetItemName(1), "Item 3");
    EXPECT_EQ(library->GetItemName(3), "Item 1");
    EXPECT_EQ(library->GetIcons().GetImage(1)->pixels[0], 0x103u);
    EXPECT_EQ(m_Bar.GetSelectedItem(), 1);
    // Another tab clears the selection.
    m_Bar.OnLButtonDown(0, CPoint(50, 5));
    EXPECT_EQ(m_Bar.GetCurrentLibrary(), 0);
    EXPECT_FALSE(m_Bar.HasSelectedItem());
    // Outside items and tabs the selection goes.
    m_Bar.OnLButtonDown(0, m_Bar.GetItemRect(0).CenterPoint());
    EXPECT_TRUE(m_Bar.HasSelectedItem());
    m_Bar.OnLButtonDown(0, CPoint(100, 290));
    EXPECT_FALSE(m_Bar.HasSelectedItem());
    EXPECT_EQ(m_Bar.PrepareContextMenu(CPoint(50, 5)), CLibraryBar::kLibraryMenu);
    // Asking for the menu over an item also selects it, so that the menu's commands have an item
    // to act on.
    EXPECT_EQ(m_Bar.PrepareContextMenu(m_Bar.GetItemRect(2).CenterPoint()), CLibraryBar::kItemMenu);
    EXPECT_EQ(m_Bar.GetSelectedItem(), 2);
    // The swap changed this library, so its flag is cleared again to let it close without a
    // question.
    library->SetModified(FALSE);
}

TEST_F(LibraryBarTest, TheContextMenuIsTheLibrarysOverATabAndTheItemsElsewhere)
{
    AddLibraries({3});
    SetClient(200, 300);
    std::vector<UINT> firstCommands;
    // The hook stands in for the open menu: it notes the first command, which tells the two menus
    // apart, and returns 0 as if nothing had been chosen.
    const TrackPopupMenuHook previous =
        SetTrackPopupMenuHook([&](const CMenu& menu, int, int, CWnd*) -> UINT {
            firstCommands.push_back(menu.GetMenuItemID(0));
            return 0;
        });
    // The handler takes screen coordinates, hence the conversion; the pair (-1, -1) used further
    // down is the keyboard's marker and is passed unconverted.
    auto openAt = [&](CPoint client) {
        m_Bar.ClientToScreen(&client);
        m_Bar.OnContextMenu(&m_Bar, client);
    };
    openAt(CPoint(50, 8));
    openAt(m_Bar.GetItemRect(2).CenterPoint());
    EXPECT_EQ(m_Bar.GetSelectedItem(), 2);
    openAt(CPoint(100, 290)); // below the items: the item menu, no item selected
    EXPECT_FALSE(m_Bar.HasSelectedItem());
    m_Bar.OnContextMenu(&m_Bar, CPoint(-1, -1)); // the keyboard's: at (5, 5), the first tab
    // The previous hook is put back before the test ends, because this one refers to a local
    // vector.
    SetTrackPopupMenuHook(previous);
    EXPECT_EQ(firstCommands, (std::vector<UINT>{32969, 33198, 33198, 32969}));
}

TEST_F(LibraryBarTest, AnItemsToolTipIsItsNameWithAmpersandsDoubled)
{
    AddLibraries({2});
    SetClient(200, 300);
    m_Bar.GetLibrary(0)->SetItemName(1, "R&D");
    std::string text;
    EXPECT_TRUE(m_Bar.GetItemToolTipText(1, text));
    EXPECT_EQ(text, "R&&D");
    // Two items have the indices 0 and 1, so index 2 is the first without a text.
    EXPECT_FALSE(m_Bar.GetItemToolTipText(2, text));
    EXPECT_EQ(m_Bar.OnToolHitTest(m_Bar.GetItemRect(1).CenterPoint(), text),
              CLibraryBar::kToolIdBase + 1);
    EXPECT_EQ(m_Bar.OnToolHitTest(CPoint(100, 290), text), -1);
    EXPECT_TRUE(m_Bar.HasItemAt(1));
    EXPECT_FALSE(m_Bar.HasItemAt(2));
    m_Bar.GetLibrary(0)->SetModified(FALSE);
}

TEST_F(LibraryBarTest, ItemsArePaintedWithTheSelectedOneFramedRed)
{
    AddLibraries({3});
    SetClient(200, 200);
    m_Bar.SelectItem(1);
    // The surface starts in a colour that none of the checks expects, so a pixel the bar fails to
    // paint cannot pass.
    CTestSurface surface(200, 200, RGB(1, 1, 1));
    m_Bar.Paint(&surface.GetDC());
    const CRect first = m_Bar.GetItemRect(0);
    const CRect second = m_Bar.GetItemRect(1);
    EXPECT_EQ(surface.GetPixel(first.left, first.top), RGB(64, 128, 128));
    EXPECT_EQ(surface.GetPixel(second.left, second.top), RGB(255, 0, 0));
    // The icon from 2 pixels in: item 1's pixels are 0x000101 (0x00RRGGBB).
    EXPECT_EQ(surface.GetPixel(second.left + 2, second.top + 2), RGB(0, 1, 1));
    // The icon covers offsets 2 to 30 of its cell, so this is its last pixel: the 29 pixels are
    // drawn unscaled. Item 0's value 0x000100 reads as green 1 alone.
    EXPECT_EQ(surface.GetPixel(first.left + 30, first.top + 30), RGB(0, 1, 0));
    // The frame of the items area.
    const CRect items = m_Bar.GetItemsRect();
    EXPECT_EQ(surface.GetPixel(items.left, items.top), RGB(255, 255, 255));
    EXPECT_EQ(surface.GetPixel(items.left + 3, items.top + 3), RGB(0, 0, 0));
}

/// The packed DIB of the bitmap, as bytes.
std::vector<BYTE> DibOf(HBITMAP bitmap)
{
    // The block belongs to the caller, so it is copied out and freed here; a failed lock gives an
    // empty vector.
    const HGLOBAL block = BitmapToDib(bitmap, 0);
    std::vector<BYTE> bytes;
    if (const auto* data = static_cast<const BYTE*>(GlobalLock(block)))
        bytes.assign(data, data + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

// Reads a stored picture in the same form as DibOf gives a painted one. A file that cannot be read
// comes back empty, which the caller's size check reports before any bytes are compared.
std::vector<BYTE> ReadBmp(const std::string& path)
{
    HGLOBAL block = 0;
    if (!ReadBmpFileToDib(path, block, nullptr))
        return {};
    std::vector<BYTE> bytes;
    if (const auto* data = static_cast<const BYTE*>(GlobalLock(block)))
        bytes.assign(data, data + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

TEST_F(LibraryBarTest, BothViewsPaintAsTheirGoldenPictures)
{
    // The second library is the current one. At a width of 180 the icon view has four columns,
    // (180 - 35) / 33, so the seven items make one full row and one of three.
    AddLibraries({0, 7});
    m_Bar.GetLibrary(0)->SetName("Basic");
    m_Bar.GetLibrary(1)->SetName("Flow");
    m_Bar.GetLibrary(0)->SetModified(FALSE);
    m_Bar.GetLibrary(1)->SetModified(FALSE);
    SetClient(180, 200);
    m_Bar.SelectItem(2);
    for (const BYTE text : {0, 1}) {
        SCOPED_TRACE(text ? "text view" : "icon view");
        m_Bar.SetShowAsText(text);
        CTestSurface surface(180, 200, RGB(1, 1, 1));
        m_Bar.Paint(&surface.GetDC());
        const std::string golden = std::string(SCHEMOGRAPH_TEST_DATA) + "/library/bar-" +
                                   (text ? "text" : "icons") + ".bmp";
        const std::vector<BYTE> painted = DibOf(surface.GetBitmap());
        // With this variable set, to whatever value, the painted picture replaces the stored one
        // first, and the comparison below then runs against the new file.
        if (std::getenv("SCHEMOGRAPH_WRITE_GOLDEN") != nullptr) {
            const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, painted.size());
            std::memcpy(GlobalLock(block), painted.data(), painted.size());
            GlobalUnlock(block);
            EXPECT_TRUE(WriteDibToBmpFile(golden, block));
            GlobalFree(block);
        }
        // The pixel rows after the 40-byte header, whose image-size field the file leaves out.
        const std::vector<BYTE> stored = ReadBmp(golden);
        // The sizes must agree before the comparison, which walks the stored bytes by the length
        // of the painted ones.
        ASSERT_EQ(stored.size(), painted.size()) << golden;
        EXPECT_TRUE(std::equal(painted.begin() + 40, painted.end(), stored.begin() + 40))
            << "differs from " << golden;
    }
}

TEST_F(LibraryBarTest, SizesSnapToWholeCells)
{
    AddLibraries({0, 0});
    // Two tabs leave 35 pixels of width and 58 of height outside the cells. From 150 by 200 that
    // allows three columns and four rows: 35 + 3 * 33 = 134 and 58 + 4 * 33 = 190.
    CSize floating(150, 200);
    m_Bar.SnapSize(floating);
    EXPECT_EQ(floating, CSize(134, 190));
    // A width too small for a cell is raised to one column, 35 + 33 = 68. The lengthy mode below
    // does the same for the height, 58 + 33 = 91.
    EXPECT_EQ(m_Bar.CalcDynamicLayout(10, 0).cx, 68);
    // The commit mode also stores the snapped size as the floating one, which the next line reads
    // back.
    EXPECT_EQ(m_Bar.CalcDynamicLayout(150, CLibraryBar::LM_COMMIT), CSize(134, 190));
    EXPECT_EQ(m_Bar.GetBarSize(CLibraryBar::kFloatingSize), CSize(134, 190));
    EXPECT_EQ(m_Bar.CalcDynamicLayout(0, CLibraryBar::LM_LENGTHY).cy, 91);
    EXPECT_EQ(m_Bar.CalcFixedLayout(TRUE, FALSE).cy, 32767);
}

TEST_F(LibraryBarTest, TheBorderOfADockedBarSizesItInWholeCells)
{
    AddLibraries({6});
    SetClient(200, 200);
    m_Bar.SetBarSize(CLibraryBar::kHorizontalSize, CSize(200, 157));

    // Floating: no border, no sizing.
    m_Bar.SetDockSide(0);
    EXPECT_TRUE(m_Bar.GetBorderRect().IsRectEmpty());
    EXPECT_FALSE(m_Bar.StartSizing(CPoint(100, 197)));

    m_Bar.SetDockSide(AFX_IDW_DOCKBAR_TOP);
    // Docked at the top, the bar is sized by the lowest 5 pixels of its client area; y = 197 is
    // inside that strip and y = 100 is not.
    EXPECT_EQ(m_Bar.GetBorderRect(), CRect(0, 195, 200, 200));
    EXPECT_FALSE(m_Bar.StartSizing(CPoint(100, 100)));
    ASSERT_TRUE(m_Bar.StartSizing(CPoint(100, 197)));
    // Tracking alone does not settle the size; the button's release does. The 40 pixels come to
    // one whole row, 33.
    m_Bar.TrackSizing(CPoint(100, 197 + 40));
    m_Bar.OnLButtonUp(0, CPoint(100, 197 + 40));
    EXPECT_FALSE(m_Bar.IsSizing());
    EXPECT_EQ(m_Bar.GetBarSize(CLibraryBar::kHorizontalSize).cy, 157 + 33);

    // Esc, or the capture taken by another window, keeps the size.
    ASSERT_TRUE(m_Bar.StartSizing(CPoint(100, 197)));
    m_Bar.TrackSizing(CPoint(100, 197 + 40));
    m_Bar.OnKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_FALSE(m_Bar.IsSizing());
    ASSERT_TRUE(m_Bar.StartSizing(CPoint(100, 197)));
    m_Bar.TrackSizing(CPoint(100, 197 + 40));
    m_Bar.OnCancelMode();
    // One check covers both abandoned drags: had either been kept, the height would no longer be
    // 190.
    EXPECT_EQ(m_Bar.GetBarSize(CLibraryBar::kHorizontalSize).cy, 157 + 33);

    // The mouse: a press on the border sizes, one row down per 33 pixels.
    m_Bar.OnLButtonDown(0, CPoint(100, 197));
    EXPECT_TRUE(m_Bar.IsSizing());
    // Twenty pixels, more than half a cell, already count as a whole row, so the height goes from
    // 190 to 223.
    m_Bar.OnMouseMove(MK_LBUTTON, CPoint(100, 197 + 20));
    m_Bar.OnLButtonUp(0, CPoint(100, 197 + 20));
    EXPECT_FALSE(m_Bar.IsSizing());
    EXPECT_EQ(m_Bar.GetBarSize(CLibraryBar::kHorizontalSize).cy, 157 + 66);
}

} // namespace
