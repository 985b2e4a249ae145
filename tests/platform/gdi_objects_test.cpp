/*
 * Exercises GDI pens, brushes, fonts and bitmaps both through their wrapper classes and through
 * plain handles, and checks that the two views agree. Objects are created, described back into
 * structures such as LOGPEN, LOGFONT or BITMAP, and compared with what went in. Other cases follow
 * a handle through its life: which wrapper answers for it after attach, detach and deletion, and
 * how a device context keeps a selected object from being deleted until the selection ends.
 */
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

TEST(GdiObjectTest, GetObjectDescribesEachKind)
{
    CPen pen(PS_DASH, 3, RGB(1, 2, 3));
    LOGPEN logPen{};
    // With no buffer the call only tells how many bytes the description needs.
    EXPECT_EQ(GetObject(pen, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
    ASSERT_EQ(pen.GetObject(sizeof logPen, &logPen), static_cast<int>(sizeof(LOGPEN)));
    EXPECT_EQ(logPen.lopnStyle, PS_DASH);
    EXPECT_EQ(logPen.lopnWidth.x, 3);
    EXPECT_EQ(logPen.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(pen.GetObjectType(), OBJ_PEN);

    // The geometric pen takes its colour from a brush description rather than from a COLORREF
    // argument.
    const LOGBRUSH solid{BS_SOLID, RGB(9, 9, 9), 0};
    CPen geometric;
    ASSERT_TRUE(
        geometric.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 6, &solid));
    EXPECT_EQ(geometric.GetObjectType(), OBJ_EXTPEN);
    EXTLOGPEN extended{};
    ASSERT_TRUE(geometric.GetExtLogPen(&extended));
    // PS_SOLID has the value 0, so it adds no bit to the style and is left out of the expected
    // value.
    EXPECT_EQ(extended.elpPenStyle, PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER);
    EXPECT_EQ(extended.elpWidth, 6u);
    ASSERT_TRUE(geometric.GetLogPen(&logPen));
    EXPECT_EQ(logPen.lopnWidth.x, 6); // what the surface reads for its dashes

    CFont font;
    // The escapement of 900 is in tenths of a degree, a quarter turn. The negative height asks for
    // a character height of 16 rather than a cell height.
    ASSERT_TRUE(font.CreateFont(-16, 0, 900, 900, FW_BOLD, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                                "Times New Roman"));
    LOGFONT logFont{};
    ASSERT_EQ(font.GetLogFont(&logFont), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(logFont.lfHeight, -16);
    EXPECT_EQ(logFont.lfEscapement, 900);
    EXPECT_EQ(std::string_view(logFont.lfFaceName), "Times New Roman");

    // One bit per pixel, leftmost pixel in the highest bit: 0xC0 is the row 1 1 0 and 0x40 the row
    // 0 1 0. Rows are padded to 16 bits, so three pixels take 2 bytes and the two rows take 4.
    const std::array<BYTE, 4> rows{0xC0, 0, 0x40, 0};
    CBitmap mono;
    ASSERT_TRUE(mono.CreateBitmap(3, 2, 1, 1, rows.data()));
    BITMAP bitmap{};
    ASSERT_EQ(mono.GetBitmap(&bitmap), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bitmap.bmWidth, 3);
    EXPECT_EQ(bitmap.bmBitsPixel, 1);
    EXPECT_EQ(bitmap.bmWidthBytes, 2);
    std::array<BYTE, 4> back{};
    EXPECT_EQ(mono.GetBitmapBits(4, back.data()), 4);
    EXPECT_EQ(back, rows);

    // Bad arguments must yield a zero handle, and describing a handle that no call here returned
    // must report 0 bytes.
    EXPECT_EQ(CreatePen(9, 1, 0), 0u);
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 32, nullptr), 0u);
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), 0u); // too many pixels
    EXPECT_EQ(GetObject(0x12345678, sizeof logPen, &logPen), 0);
}

TEST(GdiObjectTest, NewBitmapsAreBlackEvenInTheMemoryOfFreedOnes)
{
    // Pixels come zeroed from the allocator; memory a freed bitmap painted must not show
    // through, whether it comes back from the heap's bins or as pages of a large block.
    struct Case {
        int width, height;
        UINT bitCount;
    };
    // The sizes run from small to large blocks: 3x2 at 32 bits is 24 bytes and 1280x1280 is
    // 6,553,600, while at one bit per pixel it is 204,800. At 17 pixels a monochrome row ends in
    // padding, which is checked as well because whole rows are read back.
    const Case cases[] = {{3, 2, 32}, {64, 64, 32}, {1280, 1280, 32}, {1280, 1280, 1}, {17, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bitCount);
        // The first round leaves white pixels in memory that is then freed, so a later round of
        // the same size can be handed that memory again.
        for (int round = 0; round < 3; ++round) {
            CBitmap bitmap;
            ASSERT_TRUE(bitmap.CreateBitmap(c.width, c.height, 1, c.bitCount, nullptr));
            BITMAP info{};
            ASSERT_TRUE(bitmap.GetBitmap(&info));
            const LONG bytes = info.bmWidthBytes * info.bmHeight;
            // The buffer starts out non-zero, so bytes that GetBitmapBits failed to write would be
            // taken for lit pixels instead of passing as black.
            std::vector<BYTE> pixels(static_cast<std::size_t>(bytes), 0xAB);
            ASSERT_EQ(bitmap.GetBitmapBits(bytes, pixels.data()), bytes);
            const auto lit =
                std::find_if(pixels.begin(), pixels.end(), [](BYTE value) { return value != 0; });
            ASSERT_EQ(lit, pixels.end()) << "round " << round << ", byte " << lit - pixels.begin();
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CBitmap* old = dc.SelectObject(&bitmap);
            dc.PatBlt(0, 0, c.width, c.height, WHITENESS);
            // Selecting the old bitmap back ends the context's hold on this one, so that its
            // destructor can free it. Otherwise the next round would have no painted memory to
            // reuse.
            dc.SelectObject(old);
        }
    }
}

TEST(GdiObjectTest, FromHandleFindsTheOwnerOrAStandIn)
{
    // A handle created by a wrapper leads back to that very wrapper, not to a second object for
    // the same handle.
    CBrush owner(RGB(1, 1, 1));
    EXPECT_EQ(CBrush::FromHandle(owner), &owner);
    const HBRUSH loose = CreateSolidBrush(RGB(2, 2, 2));
    CBrush* standIn = CBrush::FromHandle(loose);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->m_hObject, loose);
    EXPECT_EQ(CBrush::FromHandle(loose), standIn);
    EXPECT_TRUE(DeleteObject(loose));
    EXPECT_EQ(CBrush::FromHandle(loose), nullptr);
    EXPECT_EQ(CGdiObject::FromHandle(0), nullptr);
}

// Handles looked up again and again (a figure's pen and the one it replaces) answer the object
// that owns them now, after each attach, detach and deletion.
TEST(GdiObjectTest, FromHandleFollowsOwnersAsTheyChange)
{
    CPen first(PS_SOLID, 1, RGB(1, 2, 3));
    const HGDIOBJ handle = first.m_hObject;
    EXPECT_EQ(CGdiObject::FromHandle(handle), &first);
    // Asking twice puts any answer remembered from the first lookup into play before the ownership
    // changes below.
    EXPECT_EQ(CGdiObject::FromHandle(handle), &first);

    first.Detach(); // now no object owns it: a stand-in answers
    CGdiObject* standIn = CGdiObject::FromHandle(handle);
    ASSERT_NE(standIn, nullptr);
    EXPECT_NE(standIn, &first);
    EXPECT_EQ(standIn->m_hObject, handle);

    CPen second;
    ASSERT_TRUE(second.Attach(handle));
    EXPECT_EQ(CGdiObject::FromHandle(handle), &second);
    EXPECT_EQ(CPen::FromHandle(handle), &second);

    // Many handles in turn, each answered by its own owner.
    std::vector<std::unique_ptr<CBrush>> brushes;
    // All 40 brushes stay alive together, so each has its own handle. The second round repeats the
    // lookups after the other handles have been asked for in between.
    for (int i = 0; i < 40; ++i)
        brushes.push_back(std::make_unique<CBrush>(RGB(i, 0, 0)));
    for (int round = 0; round < 2; ++round) {
        for (const auto& brush : brushes)
            EXPECT_EQ(CBrush::FromHandle(brush->m_hObject), brush.get());
    }

    EXPECT_TRUE(second.DeleteObject());
    EXPECT_EQ(CGdiObject::FromHandle(handle), nullptr);
    // The handle is copied first because the brush that holds it is gone after the reset.
    const HGDIOBJ deleted = brushes.front()->m_hObject;
    brushes.front().reset();
    EXPECT_EQ(CGdiObject::FromHandle(deleted), nullptr);
}

TEST(GdiObjectTest, PointFontsAndMulDivRound)
{
    CFont font;
    // The size is in tenths of a point: 120 is 12 points, and 12 * 96 / 72 gives 16 pixels at 96
    // dots per inch. The sign marks a character height.
    ASSERT_TRUE(font.CreatePointFont(120, "Arial"));
    LOGFONT logFont{};
    font.GetLogFont(&logFont);
    EXPECT_EQ(logFont.lfHeight, -16);
    // Halves round away from zero: 30 / 4 is 7.5 and becomes 8, and -7.5 becomes -8. A zero
    // divisor and a result beyond 32 bits both return -1.
    EXPECT_EQ(MulDiv(10, 3, 4), 8);
    EXPECT_EQ(MulDiv(-10, 3, 4), -8);
    EXPECT_EQ(MulDiv(10, 3, 0), -1);
    EXPECT_EQ(MulDiv(0x7FFFFFFF, 4, 1), -1);
}

TEST(GdiObjectTest, DeviceContextsHoldTheirObjectsUntilTheyLetThemGo)
{
    auto bitmap = std::make_unique<CBitmap>();
    ASSERT_TRUE(bitmap->CreateBitmap(4, 4, 1, 32, nullptr));
    // The plain handle is kept so that the object can still be asked about after its wrapper is
    // destroyed.
    const HBITMAP handle = *bitmap;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_FALSE(dc.CreateCompatibleDC(nullptr)); // it has its device already
    CBitmap* original = dc.SelectObject(bitmap.get());
    ASSERT_NE(original, nullptr);
    // Deletion is refused while the bitmap is selected, and the handle stays valid.
    EXPECT_FALSE(DeleteObject(handle));

    // Saved states hold their objects too.
    CPen pen(PS_SOLID, 1, RGB(5, 5, 5));
    // The state is saved before the new pen and text colour are set, so restoring must bring back
    // the earlier pen and the default black text. The result 1 is the level of the first saved
    // state.
    const int saved = dc.SaveDC();
    EXPECT_EQ(saved, 1);
    dc.SelectObject(&pen);
    dc.SetTextColor(RGB(7, 7, 7));
    // -1 names the most recently saved state, here level 1. Restoring removes it from the stack,
    // so asking for level 1 afterwards fails.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_NE(dc.GetCurrentPen(), &pen);
    EXPECT_FALSE(dc.RestoreDC(1)); // used up
    // This works only because the restore took the pen out of the context.
    EXPECT_TRUE(pen.DeleteObject());

    // The context is deleted with the bitmap still selected. That must end the hold without
    // deleting the bitmap, which belongs to its wrapper.
    ASSERT_TRUE(dc.DeleteDC());
    EXPECT_EQ(GetObjectType(handle), OBJ_BITMAP);
    bitmap.reset(); // deletes it now that no device context holds it
    EXPECT_EQ(GetObjectType(handle), 0u);
    EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
}

// Selecting a pen hands back the one selected before, whose attributes the caller can read: a
// figure learns the colour of the pen it was given this way.
TEST(GdiObjectTest, ThePenASelectionReplacesTellsItsAttributes)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // Selecting this pen serves only to push out the pen under test, so that SelectObject returns
    // it.
    CPen probe(PS_SOLID, 0, RGB(0, 0, 0));
    struct Case {
        const char* what;
        UINT style;
        int width;
        COLORREF color;
    };
    // Width 0 must be reported as 0 and not as the one pixel it is drawn with. The second pen
    // differs in style, width and colour, so a fixed answer could not satisfy both.
    const Case cases[] = {
        {"a cosmetic pen", PS_SOLID, 0, RGB(12, 200, 34)},
        {"a wide dashed pen", PS_DASH, 5, RGB(255, 0, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPen pen(static_cast<int>(c.style), c.width, c.color);
        CPen* before = dc.SelectObject(&pen);
        CPen* replaced = dc.SelectObject(&probe);
        ASSERT_EQ(replaced, &pen);
        LOGPEN logPen{};
        ASSERT_TRUE(replaced->GetLogPen(&logPen));
        EXPECT_EQ(logPen.lopnStyle, c.style);
        EXPECT_EQ(logPen.lopnWidth.x, c.width);
        EXPECT_EQ(logPen.lopnColor, c.color);
        // Puts the context's first pen back, so the next case starts from the same state and the
        // probe is free again.
        dc.SelectObject(before);
    }

    // A fresh device context's own pen is a black one-pixel pen.
    CDC fresh;
    ASSERT_TRUE(fresh.CreateCompatibleDC(nullptr));
    CPen* original = fresh.SelectObject(&probe);
    ASSERT_NE(original, nullptr);
    LOGPEN logPen{};
    ASSERT_TRUE(original->GetLogPen(&logPen));
    EXPECT_EQ(logPen.lopnStyle, PS_SOLID);
    EXPECT_EQ(logPen.lopnColor, RGB(0, 0, 0));
    fresh.SelectObject(original);
}

} // namespace
