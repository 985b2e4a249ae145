/*
 * Drives the window layer through its public calls and checks pixels, update rectangles and return
 * values. A test creates a window, gives it an image, then paints, scrolls or resizes it and reads
 * the result back with GetWindowPixel or GetUpdateRect. CNotingWnd records what its handlers
 * received, so a test can check which ticks and paints arrived and in what order. Timers, key
 * state, scroll codes and menu choices are fed in by calls rather than by real input. Capture, key
 * state and the popup menu hook are shared between tests, so a test that changes one puts it back
 * before it ends.
 */
#include "platform/controls/scroll_bar.h"
#include "platform/framework/menu.h"
#include "platform/framework/registered_names.h"
#include "platform/framework/view.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/rgn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

/// A window with an image that notes its timer ticks and paints.
class CNotingWnd : public CWnd {
public:
    void OnTimer(UINT_PTR id) override { m_Ticks.push_back(id); }
    void OnPaint() override
    {
        // CPaintDC takes over the pending update rectangle and validates it, so a second
        // UpdateWindow finds nothing left to paint.
        CPaintDC dc(this);
        m_Painted.push_back(dc.m_rcPaint);
        dc.FillSolidRect(&dc.m_rcPaint, RGB(10, 20, 30));
    }

    std::vector<UINT_PTR> m_Ticks;
    std::vector<CRect> m_Painted;
};

/// A 10 x 1 strip whose pixel x has the colour RGB(x, 0, 0).
struct Strip {
    Strip()
    {
        // A new memory device context holds only a 1 x 1 monochrome bitmap, so the 32-bit strip
        // has to be selected before SetPixel can store the reds.
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(10, 1, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
        for (int x = 0; x < 10; ++x)
            dc.SetPixel(x, 0, RGB(x, 0, 0));
    }
    // Members are destroyed in reverse order, the bitmap before the device context, so the bitmap
    // must be deselected here while both still exist.
    ~Strip() { dc.SelectObject(old); }
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;

    // Reads the row back as red values. Since pixel x starts as red x, each number in the result
    // tells which column the pixel came from.
    std::vector<int> Reds()
    {
        std::vector<int> reds;
        for (int x = 0; x < 10; ++x)
            reds.push_back(GetRValue(dc.GetPixel(x, 0)));
        return reds;
    }

    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

} // namespace

// Each case scrolls a fresh strip and compares the moved pixels with the reported band. With dx 3,
// pixels 0 to 6 land on 3 to 9, while 0 to 2 keep their old values and are reported as {0, 0, 3,
// 1}. With dx 1 inside columns 2 to 5, only 2, 3 and 4 move, old pixel 5 is overwritten and column
// 6 onwards stays.
TEST(FrameworkWindow, ScrollDCMovesPixelsAndReportsTheUncoveredBand)
{
    struct Case {
        const char* name;
        int dx;
        RECT scroll;
        RECT clip;
        std::vector<int> reds;
        RECT update;
    };
    const Case cases[] = {
        {"right by 3",
         3,
         {0, 0, 10, 1},
         {0, 0, 10, 1},
         {0, 1, 2, 0, 1, 2, 3, 4, 5, 6},
         {0, 0, 3, 1}},
        {"left by 2",
         -2,
         {0, 0, 10, 1},
         {0, 0, 10, 1},
         {2, 3, 4, 5, 6, 7, 8, 9, 8, 9},
         {8, 0, 10, 1}},
        {"inside a part",
         1,
         {2, 0, 6, 1},
         {2, 0, 6, 1},
         {0, 1, 2, 2, 3, 4, 6, 7, 8, 9},
         {2, 0, 3, 1}},
        {"further than the area",
         20,
         {0, 0, 10, 1},
         {0, 0, 10, 1},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0, 0, 10, 1}},
        {"not at all",
         0,
         {0, 0, 10, 1},
         {0, 0, 10, 1},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strip strip;
        // Starts with impossible values so that the case without movement proves that ScrollDC
        // writes an empty rectangle rather than leaving the argument alone.
        RECT update{-1, -1, -1, -1};
        CRgn region;
        ASSERT_TRUE(ScrollDC(&strip.dc, c.dx, 0, &c.scroll, &c.clip, &region, &update));
        EXPECT_EQ(strip.Reds(), c.reds);
        EXPECT_EQ(update, c.update);
        RECT box{};
        // The region and the rectangle are separate outputs of the same call and must describe the
        // same band.
        region.GetRgnBox(&box);
        EXPECT_EQ(box, c.update);
    }
    EXPECT_FALSE(ScrollDC(nullptr, 1, 0, nullptr, nullptr, nullptr, nullptr));
}

TEST(FrameworkWindow, InvalidationCollectsOneUpdateRectangleForThePaint)
{
    CNotingWnd window;
    ASSERT_TRUE(window.CreateEx(0, RECT{0, 0, 50, 40}, nullptr, 0));
    window.EnableWindowImage();
    window.Invalidate();
    window.UpdateWindow();
    ASSERT_EQ(window.m_Painted.size(), 1u);
    EXPECT_EQ(window.m_Painted[0], CRect(0, 0, 50, 40));
    // The last pixel of the 50 x 40 window, which shows that the fill reached both far edges.
    EXPECT_EQ(window.GetWindowPixel(49, 39), RGB(10, 20, 30));

    const RECT a{5, 5, 10, 10};
    const RECT b{20, 8, 30, 12};
    const RECT outside{60, 60, 70, 70};
    window.InvalidateRect(&a, FALSE);
    window.InvalidateRect(&b, FALSE);
    // Lies wholly beyond the 50 x 40 client area, so it must not enlarge the update rectangle.
    window.InvalidateRect(&outside, FALSE);
    RECT update;
    ASSERT_TRUE(window.GetUpdateRect(&update));
    // The bounding box of a and b: left and top are the smaller values, 5 and 5, right and bottom
    // the larger ones, 30 and 12.
    EXPECT_EQ(update, (RECT{5, 5, 30, 12}));
    window.UpdateWindow();
    EXPECT_EQ(window.m_Painted.back(), CRect(5, 5, 30, 12));
    EXPECT_FALSE(window.GetUpdateRect(&update));
    window.UpdateWindow(); // nothing pending, no paint
    EXPECT_EQ(window.m_Painted.size(), 2u);

    // Scrolling the window moves its pixels and leaves the band to the next paint.
    CClientDC(&window).FillSolidRect(0, 0, 50, 40, RGB(200, 0, 0));
    // A single blue pixel serves as the marker: scrolling by 4 must carry it from (0, 0) to (4,
    // 0).
    CClientDC(&window).SetPixel(0, 0, RGB(0, 0, 255));
    window.ScrollWindow(4, 0);
    EXPECT_EQ(window.GetWindowPixel(4, 0), RGB(0, 0, 255));
    ASSERT_TRUE(window.GetUpdateRect(&update));
    EXPECT_EQ(update, (RECT{0, 0, 4, 40}));
}

TEST(FrameworkWindow, TheWindowImageKeepsItsPixelsThroughSizingAndNewPartsAreWhite)
{
    constexpr int kWidth = 50;
    constexpr int kHeight = 40;
    // Red changes with x and green with y, so no two pixels are alike and a shifted or wrapped row
    // shows up. Red reaches at most 49 * 5 = 245, so a speckle cannot be mistaken for the white of
    // a new part.
    const auto speckle = [](int x, int y) { return RGB(x * 5, y * 6, (x * 7 + y * 13) % 256); };
    struct Case {
        const char* name;
        int width, height;
        bool remade; // the image made again at its size rather than the window moved
    };
    const Case cases[] = {
        {"the same size", kWidth, kHeight, true},
        {"larger", 60, 45, false},
        {"smaller", 30, 20, false},
        {"wider and lower", 70, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNotingWnd window;
        ASSERT_TRUE(window.CreateEx(0, RECT{0, 0, kWidth, kHeight}, nullptr, 0));
        window.EnableWindowImage();
        {
            // The inner block ends the client device context before the image is remade or the
            // window is resized.
            CClientDC dc(&window);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x)
                    dc.SetPixel(x, y, speckle(x, y));
            }
        }
        if (c.remade)
            window.EnableWindowImage();
        else
            window.MoveWindow(RECT{0, 0, c.width, c.height}, FALSE);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // A pixel keeps its speckle only if it lies within both the old and the new size.
                // At 70 x 10, columns 50 to 69 are new and must be white.
                const COLORREF expected =
                    x < kWidth && y < kHeight ? speckle(x, y) : RGB(255, 255, 255);
                ASSERT_EQ(window.GetWindowPixel(x, y), expected) << x << "," << y;
            }
        }
        // One column past the right edge and one row past the bottom must be invalid, which pins
        // the image to exactly the new size.
        EXPECT_EQ(window.GetWindowPixel(c.width, 0), CLR_INVALID);
        EXPECT_EQ(window.GetWindowPixel(0, c.height), CLR_INVALID);
    }
}

TEST(FrameworkWindow, ANewWindowImageIsWhiteEvenInTheMemoryOfAFreedOne)
{
    // The image is made white in one pass; the pixels a closed window painted must not show
    // through when its memory comes back.
    const CSize sizes[] = {{20, 10}, {1280, 1024}};
    for (const CSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        // A round ends by filling its window with a colour and destroying it, so the next round
        // may be given that same memory. The first round alone could pass on memory that was never
        // used.
        for (int round = 0; round < 3; ++round) {
            CNotingWnd window;
            ASSERT_TRUE(window.CreateEx(0, RECT{0, 0, size.cx, size.cy}, nullptr, 0));
            window.EnableWindowImage();
            const LONG bytes = size.cx * size.cy * 4;
            std::vector<DWORD> pixels(static_cast<std::size_t>(size.cx * size.cy), 0);
            ASSERT_EQ(GetBitmapBits(window.GetWindowImage(), bytes, pixels.data()), bytes);
            const auto painted = std::find_if(pixels.begin(), pixels.end(), [](DWORD pixel) {
                // Only the three colour bytes are compared; the top byte of a 32-bit pixel carries
                // no colour.
                return (pixel & 0x00FFFFFF) != 0x00FFFFFF;
            });
            ASSERT_EQ(painted, pixels.end())
                << "round " << round << ", pixel " << painted - pixels.begin();
            CClientDC dc(&window);
            dc.FillSolidRect(0, 0, size.cx, size.cy, RGB(10, 20, 30));
        }
    }
}

TEST(FrameworkWindow, TimersTickWhenFiredUntilKilled)
{
    CNotingWnd window;
    EXPECT_EQ(window.SetTimer(2, 150), 0u); // no window yet
    ASSERT_TRUE(window.CreateEx(0, RECT{0, 0, 10, 10}, nullptr, 0));
    // The window exists now, but the SetTimer call made before its creation must have left no
    // timer behind.
    EXPECT_FALSE(window.FireTimer(2));
    EXPECT_EQ(window.SetTimer(2, 150), 2u);
    EXPECT_EQ(window.SetTimer(1, 500), 1u);
    EXPECT_EQ(window.GetTimerElapse(2), 150u);
    EXPECT_TRUE(window.FireTimer(2));
    EXPECT_TRUE(window.FireTimer(1));
    EXPECT_TRUE(window.KillTimer(2));
    EXPECT_FALSE(window.KillTimer(2));
    EXPECT_FALSE(window.FireTimer(2));
    // Ticks appear in the order they were fired, and the refused FireTimer calls added none.
    EXPECT_EQ(window.m_Ticks, (std::vector<UINT_PTR>{2, 1}));
}

TEST(FrameworkWindow, CaptureAndKeyState)
{
    CNotingWnd window;
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    window.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &window);
    CWnd::ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);

    // A key that is down has the sign bit set, so its state is negative. Comparing with 0 rather
    // than for equality leaves the toggle bit free.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    RecordKeyState(VK_SHIFT, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    RecordKeyState(VK_SHIFT, false);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // Neither -1 nor 300 is a virtual key code, which fits in a byte; both must read as a key that
    // is up.
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(300), 0);
}

TEST(FrameworkWindow, ScrollBarKeepsItsPositionBetweenMinimumAndLimit)
{
    CFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame(RECT{0, 0, 216, 116}, nullptr, true));
    CScrollBar& bar = *frame.GetScrollBarCtrl(SB_HORZ);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = -50;
    info.nMax = 100000;
    info.nPage = 200;
    info.nPos = 99990;
    bar.SetScrollInfo(&info);
    // The last position at which a full page still fits: 100000 - 200 + 1 = 99801. The requested
    // 99990 lies beyond it and is pulled back to it.
    EXPECT_EQ(bar.GetScrollLimit(), 100000 - 200 + 1);
    EXPECT_EQ(bar.GetScrollPos(), 99801);
    bar.SetScrollPos(-80);
    EXPECT_EQ(bar.GetScrollPos(), -50);
    // Thumb tracking carries a 32-bit position.
    bar.SendScrollCode(SB_THUMBTRACK, 70000);
    // 70000 exceeds 65535, so a position squeezed into 16 bits would come back as 4464.
    EXPECT_EQ(bar.GetTrackPos(), 70000);
    bar.SendScrollCode(SB_ENDSCROLL);
    // With tracking over, the track position answers the bar's own position again, which the drag
    // did not change.
    EXPECT_EQ(bar.GetTrackPos(), -50);
    EXPECT_EQ(frame.GetScrollBarCtrl(2), nullptr);
}

TEST(FrameworkWindow, MenusFromTheResourceTableTakeInsertedItems)
{
    CMenu menu;
    EXPECT_FALSE(menu.LoadMenu(9999));
    ASSERT_TRUE(menu.LoadMenu(220));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // Taken before inserting, so the later check depends on the three added items and not on how
    // many the resource holds.
    const int count = popup->GetMenuItemCount();
    ASSERT_GT(count, 0);
    EXPECT_TRUE(popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, 33225, "Reverse Link"));
    EXPECT_TRUE(popup->InsertMenu(1, MF_BYPOSITION | MF_SEPARATOR));
    EXPECT_TRUE(popup->AppendMenu(MF_STRING | MF_CHECKED, 33049, "First"));
    EXPECT_EQ(popup->GetMenuItemCount(), count + 3);
    EXPECT_EQ(popup->GetMenuItemID(0), 33225u);
    EXPECT_EQ(popup->GetMenuItemID(1), 0u);
    std::string text;
    popup->GetMenuString(33049, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "First");
    // CheckMenuItem answers the state before the change, so MF_CHECKED here comes from the
    // AppendMenu call.
    EXPECT_EQ(popup->CheckMenuItem(33049, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(popup->GetMenuState(33049, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // Called on the top menu with the command of an item in its popup, so the search by command
    // has to go down into submenus.
    EXPECT_TRUE(menu.SetMenuItemText(33225, "Other"));
    popup->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Other");

    // The chosen command goes to the owner unless it is to be answered.
    struct COwner : CWnd {
        BOOL OnCommand(WPARAM wParam, LPARAM) override
        {
            commands.push_back(static_cast<UINT>(wParam));
            return TRUE;
        }
        std::vector<UINT> commands;
    } owner;
    // The hook stands in for the user's choice and picks 33049 whenever a menu is tracked. The
    // earlier hook is kept and put back, because the setting outlives this test.
    const TrackPopupMenuHook previous =
        SetTrackPopupMenuHook([](const CMenu&, int, int, CWnd*) { return 33049u; });
    EXPECT_EQ(popup->TrackPopupMenu(TPM_RIGHTBUTTON, 1, 2, &owner), 33049u);
    EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 1, 2, &owner), 33049u);
    SetTrackPopupMenuHook(previous);
    // Both calls answer 33049, but only the one without TPM_RETURNCMD sends it to the owner, hence
    // a single entry.
    EXPECT_EQ(owner.commands, std::vector<UINT>{33049});
}

TEST(FrameworkWindow, RegisteredNamesAreStablePerName)
{
    const UINT first = RegisterWindowMessage("Some Message");
    // Registered messages and clipboard formats are numbered from 0xC000 upwards, clear of the
    // predefined ones.
    EXPECT_GE(first, 0xC000u);
    // Names are compared without regard to case, so both spellings must share one number.
    EXPECT_EQ(RegisterWindowMessage("some message"), first);
    EXPECT_NE(RegisterWindowMessage("Another"), first);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
    const UINT format = RegisterClipboardFormat("Object Descriptor");
    EXPECT_GE(format, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("Object Descriptor"), format);
    EXPECT_STREQ(GetClipboardFormatName(format), "Object Descriptor");
    // Format 1 is the predefined CF_TEXT, which has no registered name.
    EXPECT_STREQ(GetClipboardFormatName(1), "");
}
