/*
 * Checks that clipboard text comes back unchanged together with its character set, which travels
 * as an LCID in CF_LOCALE. The clipboard is shared state that outlives a test, so the fixture
 * empties it before each one. The tests then open it themselves, partly to inspect the raw blocks
 * and partly as a second window competing for access.
 */
#include "core/clipboard_text.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// No windows are created for these handles. They only have to differ from each other and from 0,
// which GetClipboardText refuses.
constexpr HWND kView = 0x1001;
constexpr HWND kOtherWindow = 0x2002;
constexpr BYTE kAnsiCharset = 0;
constexpr BYTE kCyrillicCharset = 204;
constexpr BYTE kSymbolCharsetText = 2;

/// The LCID on the clipboard; none without CF_LOCALE.
std::optional<LCID> ClipboardLocale()
{
    if (!OpenClipboard(kOtherWindow))
        return std::nullopt;
    std::optional<LCID> locale;
    // The clipboard keeps ownership of the block, so the value is copied out before closing and
    // the block is not freed.
    if (const HGLOBAL block = GetClipboardData(CF_LOCALE)) {
        LCID value = 0;
        EXPECT_EQ(GlobalSize(block), 4u);
        std::memcpy(&value, GlobalLock(block), sizeof value);
        GlobalUnlock(block);
        locale = value;
    }
    CloseClipboard();
    return locale;
}

class ClipboardTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked first, so that under any other setting SetUp stops before it empties the
        // clipboard.
        ASSERT_EQ(GetClipboardMirror(), ClipboardMirror::InProcess);
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        CloseClipboard();
    }
};

TEST_F(ClipboardTextTest, TextRoundTripsWithItsCharacterSet)
{
    struct Case {
        const char* what;
        std::string text;
        BYTE charset;
        LCID locale;
    };
    // The first text is split after \xDF because the following e is a hex digit and would be read
    // as part of the escape.
    const Case cases[] = {
        {"Windows-1252",
         "Gr\xFC\xDF"
         "e \x80 5",
         kAnsiCharset, 0x0409},
        {"Windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", kCyrillicCharset, 0x0419},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetClipboardText(kView, c.text, &c.charset));
        EXPECT_EQ(ClipboardLocale(), c.locale);

        std::string text;
        // No case uses 99, so a call that left the charset unset would be noticed.
        BYTE charset = 99;
        ASSERT_TRUE(GetClipboardText(kView, &text, &charset));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(charset, c.charset);
    }
}

TEST_F(ClipboardTextTest, WithoutALocaleTheUsersCharacterSetApplies)
{
    const BYTE symbol = kSymbolCharsetText;
    ASSERT_TRUE(SetClipboardText(kView, "abc", &symbol)); // no locale uses the symbol set
    EXPECT_EQ(ClipboardLocale(), std::nullopt);
    ASSERT_TRUE(SetClipboardText(kView, "abc", nullptr));
    EXPECT_EQ(ClipboardLocale(), std::nullopt);

    std::string text;
    BYTE charset = kCyrillicCharset;
    // The Cyrillic value set beforehand must be overwritten, not kept, when there is no locale.
    ASSERT_TRUE(GetClipboardText(kView, &text, &charset));
    EXPECT_EQ(charset, kAnsiCharset);
    ASSERT_TRUE(GetClipboardText(kView, &text, nullptr));
    EXPECT_EQ(text, "abc");
}

TEST_F(ClipboardTextTest, TextEndsAtItsFirstZeroByteAndTheBlockIsShareable)
{
    // Five bytes go in, but the block holds only "ab" and its terminator, three bytes.
    ASSERT_TRUE(SetClipboardText(kView, std::string("ab\0cd", 5), nullptr));
    ASSERT_TRUE(OpenClipboard(kView));
    const HGLOBAL block = GetClipboardData(CF_TEXT);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GlobalSize(block), 3u);
    EXPECT_NE(GlobalFlags(block) & GMEM_DDESHARE, 0u);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "ab");
    GlobalUnlock(block);
    CloseClipboard();
}

TEST_F(ClipboardTextTest, FailsWithoutTextOwnerOrAccessAndAlwaysCloses)
{
    std::string text = "kept";
    EXPECT_FALSE(GetClipboardText(kView, &text, nullptr)) << "an empty clipboard has no text";
    EXPECT_FALSE(GetClipboardText(0, &text, nullptr));
    EXPECT_FALSE(GetClipboardText(kView, nullptr, nullptr));
    EXPECT_EQ(text, "kept");

    ASSERT_TRUE(OpenClipboard(kOtherWindow)); // held open by another window
    EXPECT_FALSE(SetClipboardText(kView, "new", nullptr));
    EXPECT_FALSE(GetClipboardText(kView, &text, nullptr));
    // Closing succeeds only if the two refused calls did not close a clipboard they had not
    // opened.
    EXPECT_TRUE(CloseClipboard()) << "the other window's clipboard stayed open";

    ASSERT_TRUE(SetClipboardText(kView, "new", nullptr));
    EXPECT_TRUE(OpenClipboard(kOtherWindow)) << "SetClipboardText closed the clipboard";
    CloseClipboard();
    ASSERT_TRUE(GetClipboardText(kView, &text, nullptr));
    EXPECT_TRUE(OpenClipboard(kOtherWindow)) << "GetClipboardText closed the clipboard";
    CloseClipboard();
    EXPECT_EQ(text, "new");
    // Ownership comes from emptying the clipboard, so merely opening it for the other window does
    // not change the owner.
    EXPECT_EQ(GetClipboardOwner(), kView);
}

} // namespace
