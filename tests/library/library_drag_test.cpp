// Drag and drop on the library bar: items moved and copied within a library by cell halves,
// a resting drag switching libraries, scroll steps, and damaged or OLE transfer data refused
// with nothing added.

#include "commands/transfer_support.h"
#include "document/rich_document.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/multimedia_timer.h"
#include "platform/gdi/bitmap.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The message expected for data that is cut short or has an impossible count; OLE data gets a
// different one.
constexpr const char* kUnreadable = "The dragged data cannot be read.";

// Drives drags without a pointer. DragSelected starts the bar's own drag, the hook hands its data
// to a callback, and the callback usually ends in DropAt, which enters, moves and drops. Libraries
// added by a test stay in the bar, the newest being current.
class LibraryDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Frame.CreateFrame(RECT{0, 0, 800, 600}, nullptr, false));
        ASSERT_TRUE(m_Bar.Create("Libraries", &m_Frame, CLibraryBar::kBarId,
                                 WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT));
        m_Bar.MoveWindow(0, 0, 200, 400);
    }
    // Removes the drag hook here too, in case a test ended with one still set. Tests may add
    // several libraries, so the flag is cleared on each.
    void TearDown() override
    {
        COleDataSource::SetDragHook({});
        for (int i = 0; i < m_Bar.GetLibraryCount(); ++i)
            m_Bar.GetLibrary(i)->SetModified(FALSE);
    }

    /// A library of "<prefix>0" …, icons of the colours 0x100 + index.
    CShapeLibrary& AddLibrary(int count, const std::string& prefix = "Item ")
    {
        m_Bar.OnNewLibrary(m_Folder.File("Lib"));
        // The new library is expected to be current already. The reference stays in use after
        // further libraries are added.
        CShapeLibrary& library = *m_Bar.GetLibrary(m_Bar.GetCurrentLibrary());
        for (int i = 0; i < count; ++i) {
            // The colour encodes the starting index, so an icon can be traced to its item after
            // moves and copies.
            std::vector<DWORD> pixels(29 * 29, 0x100 + static_cast<DWORD>(i));
            CBitmap icon;
            icon.CreateBitmap(29, 29, 1, 32, pixels.data());
            // -1 appends, which keeps the loop index and the item index equal for the naming
            // below.
            library.AddItem(rich_document::MakeGeometry(i + 1, nullptr), -1, &icon);
            library.SetItemName(i, prefix + std::to_string(i));
        }
        library.SetModified(FALSE);
        m_Bar.Relayout();
        return library;
    }

    // Lists names in library order, so the order of items can be checked with one comparison.
    static std::vector<std::string> Names(const CShapeLibrary& library)
    {
        std::vector<std::string> names;
        for (int i = 0; i < library.GetItemCount(); ++i)
            names.push_back(library.GetItemName(i));
        return names;
    }

    // Two pixels inside the left edge at half height. A drop here inserts before the item.
    CPoint LeftHalf(int item) const
    {
        const CRect cell = m_Bar.GetItemRect(item);
        return CPoint(cell.left + 2, cell.top + cell.Height() / 2);
    }
    // The right edge of a rectangle is exclusive, so this is two pixels in from the last column. A
    // drop here inserts after the item, and after the last one it appends.
    CPoint RightHalf(int item) const
    {
        const CRect cell = m_Bar.GetItemRect(item);
        return CPoint(cell.right - 3, cell.top + cell.Height() / 2);
    }
    // Walks down a column 10 pixels inside the tab strip and returns the first point that the bar
    // assigns to the wanted library. If there is none it records a failure and returns (0, 0),
    // since ASSERT cannot be used in a function with a result.
    CPoint OnTab(int library) const
    {
        const CRect tabs = m_Bar.GetTabsRect();
        for (int y = tabs.top; y < tabs.bottom; ++y)
            if (m_Bar.TabFromPoint(CPoint(tabs.left + 10, y)) == library)
                return CPoint(tabs.left + 10, y);
        ADD_FAILURE() << "no tab " << library;
        return {};
    }

    /// Drags the selected item; during the drag `inside` moves the pointer over the bar and
    /// drops. Answers the drag's effect.
    DROPEFFECT DragSelected(const std::function<DROPEFFECT(COleDataObject&)>& inside)
    {
        // The hook is called inside BeginItemDrag, and what the callback returns is the outcome of
        // the drag. The data object is attached to the bar's source only for the length of this
        // call.
        COleDataSource::SetDragHook([&](COleDataSource& source, DROPEFFECT allowed,
                                        COleDropSource&) {
            EXPECT_EQ(allowed, CLibraryBar::kItemDragEffects);
            COleDataObject data;
            data.Attach(&source);
            return inside(data);
        });
        const DROPEFFECT effect = m_Bar.BeginItemDrag();
        // The lambda refers to the parameter of this function, so it must not stay installed after
        // the return.
        COleDataSource::SetDragHook({});
        return effect;
    }

    /// Enter, one move and the drop at the point with the keys.
    DROPEFFECT DropAt(COleDataObject& data, CPoint point, DWORD keys)
    {
        // Entering and moving at one point with the same keys must agree on the effect, which is
        // then passed to the drop. A drop the bar refuses counts as DROPEFFECT_NONE.
        const DROPEFFECT enter = m_Bar.OnBarDragEnter(&data, keys, point);
        const DROPEFFECT over = m_Bar.OnBarDragOver(&data, keys, point);
        EXPECT_EQ(enter, over);
        return m_Bar.OnBarDrop(&data, over, point) ? over : DROPEFFECT_NONE;
    }

    CScratchFolder m_Folder;
    CFrameWnd m_Frame;
    CLibraryBar m_Bar;
};

// A move inside a library takes the original away. Dragging item 2 before item 0 gives 2, 0, 1, 3;
// with Ctrl the original stays and there are five items. The right half of item 0 means the gap
// before item 1. Effect 128 is the move and 64 the copy.
TEST_F(LibraryDragTest, ItemsMoveAndCopyByCellHalvesAndTheFileKeepsTheOrder)
{
    const struct {
        const char* name;
        int source;
        bool leftHalf;
        int target;
        DWORD keys;
        DROPEFFECT effect;
        std::vector<std::string> names;
    } cases[] = {
        {"item 2 to the left half of item 0", 2, true, 0, 0, 128,
         {"Item 2", "Item 0", "Item 1", "Item 3"}},
        {"with Ctrl one item more", 2, true, 0, MK_CONTROL, 64,
         {"Item 2", "Item 0", "Item 1", "Item 2", "Item 3"}},
        {"right half of the last item appends", 0, false, 3, 0, 128,
         {"Item 1", "Item 2", "Item 3", "Item 0"}},
        {"right half of item 0 is before item 1", 3, false, 0, 0, 128,
         {"Item 0", "Item 3", "Item 1", "Item 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CShapeLibrary& library = AddLibrary(4);
        m_Bar.SelectItem(c.source);
        const DROPEFFECT effect = DragSelected([&](COleDataObject& data) {
            return DropAt(data, c.leftHalf ? LeftHalf(c.target) : RightHalf(c.target), c.keys);
        });
        EXPECT_EQ(effect, c.effect);
        EXPECT_EQ(Names(library), c.names);
        // The icons travelled with the items.
        for (int i = 0; i < library.GetItemCount(); ++i) {
            // The last character of the name gives the original index: "Item 3" yields 3 and so
            // the colour 0x103. This holds while the names end in a single digit.
            const int original = library.GetItemName(i).back() - '0';
            EXPECT_EQ(library.GetItemIcon(i)->pixels[14 * 29 + 14] & 0xFFFFFF,
                      0x100u + static_cast<unsigned>(original))
                << i;
        }
        // The bar must have forgotten the source once the drag is over.
        EXPECT_EQ(m_Bar.GetDragSourceItem(), -1);
        const std::string path = m_Folder.File("order.sgl");
        ASSERT_TRUE(library.SaveToFile(path));
        // Reads into a library outside the bar, so the order checked is that of the file and not
        // of the bar's memory.
        CShapeLibrary read;
        ASSERT_TRUE(read.Open(path));
        EXPECT_EQ(Names(read), c.names);
    }
}

// A drag that rests on another library's tab makes that library current, and the drop then lands
// in it. Although the effect is a move, the item also stays in the library it came from.
TEST_F(LibraryDragTest, RestingOnAnotherTabSwitchesAndTheDropThereLeavesTheSource)
{
    CShapeLibrary& first = AddLibrary(3, "A");
    CShapeLibrary& second = AddLibrary(1, "B");
    m_Bar.SelectItem(0); // in the second library, current
    ASSERT_EQ(m_Bar.GetCurrentLibrary(), 1);
    const DROPEFFECT effect = DragSelected([&](COleDataObject& data) {
        const CPoint tab = OnTab(0);
        EXPECT_EQ(m_Bar.OnBarDragEnter(&data, 0, LeftHalf(0)), CLibraryBar::kEffectMoveItem);
        // Over the current library's tab nothing waits.
        m_Bar.OnBarDragOver(&data, 0, OnTab(1));
        EXPECT_EQ(m_Bar.GetHoverTimer(), 0u);
        m_Bar.OnBarDragOver(&data, 0, tab);
        // Kept so that the later checks can tell the same timer from one that was restarted. The
        // delay is 250 ms.
        const UINT hover = m_Bar.GetHoverTimer();
        EXPECT_NE(hover, 0u);
        EXPECT_EQ(GetMultimediaTimerDelay(hover), 250u);
        // A still pointer keeps the timer as it is.
        m_Bar.OnBarDragOver(&data, 0, tab);
        EXPECT_EQ(m_Bar.GetHoverTimer(), hover);
        // Fires the timer directly, without waiting; the switch of library happens within this
        // call.
        EXPECT_TRUE(FireMultimediaTimer(hover));
        EXPECT_EQ(m_Bar.GetCurrentLibrary(), 0);
        // The point is worked out after the switch, so it refers to item 2 of the first library,
        // its last one, and the drop appends.
        return DropAt(data, RightHalf(2), 0);
    });
    EXPECT_EQ(effect, CLibraryBar::kEffectMoveItem);
    EXPECT_EQ(Names(first), (std::vector<std::string>{"A0", "A1", "A2", "B0"}));
    EXPECT_EQ(Names(second), (std::vector<std::string>{"B0"}));
    ASSERT_NE(first.GetItemIcon(3), nullptr);
    // "B0" had index 0 in its own library, hence 0x100 here although it now stands at index 3.
    EXPECT_EQ(first.GetItemIcon(3)->pixels[0] & 0xFFFFFF, 0x100u);
}

// Holding the drag near the lower edge starts a timer that scrolls one row for each tick, and
// leaving the bar stops it.
TEST_F(LibraryDragTest, ResortingNearTheBottomScrollsARowPerTick)
{
    CShapeLibrary& library = AddLibrary(60);
    m_Bar.SelectItem(0);
    // Two ticks are fired below, so there must be at least two rows to scroll.
    ASSERT_GT(m_Bar.GetMaxRow(), 1);
    DragSelected([&](COleDataObject& data) {
        const CRect items = m_Bar.GetItemsRect();
        // Three pixels above the lower edge lies in the scroll zone; the middle of the list does
        // not, and resting there must start no timer.
        const CPoint bottom(items.left + 10, items.bottom - 3);
        const CPoint middle(items.left + 10, items.CenterPoint().y);
        EXPECT_TRUE(m_Bar.IsInScrollZone(bottom));
        EXPECT_FALSE(m_Bar.IsInScrollZone(middle));
        m_Bar.OnBarDragEnter(&data, 0, middle);
        m_Bar.OnBarDragOver(&data, 0, middle);
        EXPECT_EQ(m_Bar.GetScrollTimer(), 0u);
        m_Bar.OnBarDragOver(&data, 0, bottom);
        // The number is kept, because the timer is looked up by it after the drag has left.
        const UINT scroll = m_Bar.GetScrollTimer();
        EXPECT_EQ(GetMultimediaTimerDelay(scroll), 150u);
        EXPECT_TRUE(FireMultimediaTimer(scroll));
        EXPECT_TRUE(FireMultimediaTimer(scroll));
        EXPECT_EQ(m_Bar.GetScrollBar().GetScrollPos(), 2);
        m_Bar.OnBarDragLeave();
        EXPECT_FALSE(IsMultimediaTimerRunning(scroll));
        // Nothing is dropped, which is why the count of 60 must still hold afterwards.
        return DROPEFFECT_NONE;
    });
    EXPECT_EQ(library.GetItemCount(), 60);
}

// Takes valid transfer data, spoils it in several ways and expects a message and an unchanged
// library each time. The intact bytes come last and must be accepted, which shows that the earlier
// refusals were due to the damage.
TEST_F(LibraryDragTest, DamagedOrOleDataAddsNothing)
{
    CShapeLibrary& library = AddLibrary(2);
    m_Bar.SelectItem(1);
    const HGLOBAL good = m_Bar.BuildItemTransferData();
    ASSERT_NE(good, 0u);
    // The bytes are copied out before the block is freed, so each attempt can start from the
    // intact data.
    std::vector<BYTE> bytes(GlobalSize(good));
    std::memcpy(bytes.data(), GlobalLock(good), bytes.size());
    GlobalUnlock(good);
    GlobalFree(good);

    // Wraps the bytes in a new data source and drops them on the right half of item 0. An empty
    // message means that no box is expected.
    const auto drop = [&](std::vector<BYTE> data, const std::string& message) {
        COleDataSource source;
        // Asks for at least one byte, because a movable block of size 0 has no memory to lock.
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(data.size(), 1));
        if (!data.empty())
            std::memcpy(GlobalLock(block), data.data(), data.size());
        GlobalUnlock(block);
        source.CacheGlobalData(LibraryObjectClipboardFormat(), block);
        COleDataObject object;
        object.Attach(&source);
        CMessageBoxScript script;
        if (!message.empty())
            script.Answer(IDOK, message);
        return DropAt(object, RightHalf(0), 0);
    };
    const std::size_t size = bytes.size();
    // Cuts at both ends of the data and in between, so that reading breaks off at different
    // points; none of them may leave a half-read item behind.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{4}, size / 3,
                                  size / 2, size - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(drop(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                       kUnreadable),
                  DROPEFFECT_NONE);
        EXPECT_EQ(library.GetItemCount(), 2);
    }
    // A count far beyond the bytes left.
    std::vector<BYTE> huge = bytes;
    // Overwrites bytes 4 to 11; the second condition keeps the loop inside the vector.
    for (std::size_t i = 4; i < 12 && i < huge.size(); ++i)
        huge[i] = 0xFF;
    EXPECT_EQ(drop(huge, kUnreadable), DROPEFFECT_NONE);
    EXPECT_EQ(library.GetItemCount(), 2);

    std::vector<BYTE> ole = bytes;
    ole[0] |= 1;
    EXPECT_EQ(drop(ole, "Can not put OLE object to a library"), DROPEFFECT_NONE);
    EXPECT_EQ(library.GetItemCount(), 2);

    // The whole data adds the item with its name and icon, before item 1.
    EXPECT_EQ(drop(bytes, ""), CLibraryBar::kEffectMoveItem);
    // The new item takes index 1, between "Item 0" and the old "Item 1". The effect is a move, yet
    // nothing is taken away, as these bytes did not come from a drag the bar started.
    EXPECT_EQ(Names(library), (std::vector<std::string>{"Item 0", "Item 1", "Item 1"}));
    EXPECT_EQ(library.GetItemIcon(1)->pixels[14 * 29 + 14] & 0xFFFFFF, 0x101u);
    // The dropped item becomes the selected one.
    EXPECT_EQ(m_Bar.GetSelectedItem(), 1);
}

// The bar remembers on entering whether it can use the data, so the order of calls matters:
// GetDropEffect is asked while the library data is the one dragged, before the text data enters.
TEST_F(LibraryDragTest, TheEffectFollowsTheDataAndCtrl)
{
    AddLibrary(1);
    // An item's data: the bar accepts a drag only when it can read it.
    m_Bar.SelectItem(0);
    COleDataSource library;
    library.CacheGlobalData(LibraryObjectClipboardFormat(), m_Bar.BuildItemTransferData());
    COleDataSource none;
    // The four bytes are not filled in; what counts is that the data has no library format.
    none.CacheGlobalData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE, 4));
    COleDataObject libraryData;
    libraryData.Attach(&library);
    COleDataObject otherData;
    otherData.Attach(&none);
    EXPECT_EQ(m_Bar.OnBarDragEnter(&libraryData, 0, CPoint(50, 100)), 128u);
    EXPECT_EQ(m_Bar.GetDropEffect(MK_CONTROL), 64u);
    // Entering with other data replaces the earlier verdict without a leave in between; moving and
    // dropping must then be refused as well.
    EXPECT_EQ(m_Bar.OnBarDragEnter(&otherData, 0, CPoint(50, 100)), 0u);
    EXPECT_EQ(m_Bar.OnBarDragOver(&otherData, 0, CPoint(50, 110)), 0u);
    EXPECT_FALSE(m_Bar.OnBarDrop(&otherData, 0, CPoint(50, 110)));
}

} // namespace
