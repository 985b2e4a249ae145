/*
 * Checks what text layout relies on: which contexts have an output handle, how high break
 * characters measure, and how many bytes of a text fit a given width. The contexts are real
 * display, information and memory contexts, and nothing is drawn. Text is measured with the font
 * currently selected, so each case selects its own font first and puts the previous one back
 * before that font is destroyed.
 */
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The character set matters to the extent tests, because it decides which byte pairs form one
// character.
LOGFONT MakeFont(const char* face, LONG height, BYTE charset = ANSI_CHARSET)
{
    LOGFONT font;
    font.lfHeight = height;
    font.lfCharSet = charset;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// Separates having a device from having an output: an information context answers GetDeviceCaps
// but has no output handle. One CDC object can be deleted and created again as another kind, and a
// memory context gains its output only once it is created.
TEST(LayoutDCTest, TheScreenDeviceContextHasAnOutputHandleAnInformationContextNone)
{
    CDC screen;
    ASSERT_TRUE(screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
    EXPECT_TRUE(screen.HasOutput());
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSY), 96);

    CDC information;
    ASSERT_TRUE(information.CreateIC("DISPLAY", nullptr, nullptr, nullptr));
    EXPECT_TRUE(information.HasDevice());
    EXPECT_FALSE(information.HasOutput());
    EXPECT_EQ(information.GetDeviceCaps(LOGPIXELSY), 96);
    // Deleted and made again as a device context, it has one.
    ASSERT_TRUE(information.DeleteDC());
    EXPECT_FALSE(information.HasOutput());
    ASSERT_TRUE(information.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
    EXPECT_TRUE(information.HasOutput());

    CDC memory;
    EXPECT_FALSE(memory.HasOutput());
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(memory.HasOutput());
}

// A line made of nothing but a break still needs a height, so even "\n" and "\t" must report
// ascent plus descent. Their width may be zero, while a space and a hyphen must advance.
TEST(LayoutDCTest, BreakCharactersAreAsHighAsTheFont)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
    for (const LONG height : {-14, -16, -40}) {
        CFont font;
        const LOGFONT logFont = MakeFont("Arial", height);
        ASSERT_TRUE(font.CreateFontIndirect(&logFont));
        CFont* previous = dc.SelectObject(&font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(dc.GetTextMetrics(&tm));
        for (const char* text : {"\n", "\t", " ", "-"}) {
            const CSize extent = dc.GetTextExtent(text);
            EXPECT_EQ(extent.cy, tm.tmAscent + tm.tmDescent) << height << " " << int(text[0]);
            EXPECT_GE(extent.cx, 0);
        }
        EXPECT_GT(dc.GetTextExtent(" ").cx, 0);
        EXPECT_GT(dc.GetTextExtent("-").cx, 0);
        dc.SelectObject(previous);
    }
}

// Measures whole texts first and then uses the resulting extents as exact widths. All counts are
// in bytes, so a two-byte character moves the fit by 2 and is never split.
TEST(LayoutDCTest, ExtentsWithFitCountBytesAndKeepDoubleByteCharactersWhole)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
    struct Case {
        BYTE charset;
        std::string text;
        std::vector<int> characterEnds; // byte counts at the ends of the characters
    };
    // The same bytes are four characters in the ANSI set, with ends {1, 2, 3, 4}, and three in set
    // 128, with ends {1, 3, 4}. The literals are split because a following "a" or "b" would be
    // read as another digit of the hex escape.
    const std::vector<Case> cases = {
        {ANSI_CHARSET,
         "a\x82\xA0"
         "b",
         {1, 2, 3, 4}},
        {BYTE{128},
         "a\x82\xA0"
         "b",
         {1, 3, 4}},
        {BYTE{129},
         "\xB0\xA1"
         "a\xB0\xA1",
         {2, 3, 5}},
        {BYTE{134}, "a\xB0\xA1", {1, 3}},
        {BYTE{136},
         "\xA4\x40"
         "-",
         {2, 3}},
        {BYTE{128}, "a\x82", {1, 2}}, // a lone lead byte at the end is a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.charset));
        CFont font;
        const LOGFONT logFont = MakeFont("Arial", -16, c.charset);
        ASSERT_TRUE(font.CreateFontIndirect(&logFont));
        CFont* previous = dc.SelectObject(&font);
        // One entry for each byte, preset to -1 so that an entry left unwritten cannot pass as an
        // extent.
        std::vector<int> extents(c.text.size(), -1);
        SIZE size{};
        int fit = -1;
        // The width is far larger than any of these texts, so everything fits and every extent is
        // filled in.
        ASSERT_TRUE(dc.GetTextExtentExPoint(c.text, 1 << 20, &fit, extents.data(), &size));
        EXPECT_EQ(fit, static_cast<int>(c.text.size()));
        EXPECT_EQ(size.cx, dc.GetTextExtent(c.text).cx);
        EXPECT_EQ(extents.back(), size.cx);
        // Both bytes of a character share the extent after it; each character advances.
        std::size_t begin = 0;
        int before = 0;
        for (const int end : c.characterEnds) {
            // For ends {1, 3, 4} this compares extents[1] with extents[2], which belong to one
            // character, and then expects them to exceed extents[0].
            for (std::size_t b = begin; b < static_cast<std::size_t>(end); ++b)
                EXPECT_EQ(extents[b], extents[static_cast<std::size_t>(end) - 1]) << b;
            EXPECT_GT(extents[static_cast<std::size_t>(end) - 1], before);
            before = extents[static_cast<std::size_t>(end) - 1];
            begin = static_cast<std::size_t>(end);
        }
        // Room for each character exactly: the fit ends with it; one pixel less: before it.
        int previousEnd = 0;
        for (const int end : c.characterEnds) {
            const int room = extents[static_cast<std::size_t>(end) - 1];
            ASSERT_TRUE(dc.GetTextExtentExPoint(c.text, room, &fit, nullptr, &size));
            EXPECT_EQ(fit, end);
            // For ends {1, 3, 4}, one pixel less than the room for the second character gives a
            // fit of 1, not 2. For the first character it gives 0.
            ASSERT_TRUE(dc.GetTextExtentExPoint(c.text, room - 1, &fit, nullptr, &size));
            EXPECT_EQ(fit, previousEnd);
            previousEnd = end;
        }
        dc.SelectObject(previous);
    }
}

} // namespace
