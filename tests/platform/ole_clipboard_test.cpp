#include "core/clipboard_text.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/clipboard.h"

#include <QtCore/QMimeData>
#include <QtCore/QString>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr HWND kView = 0x1001;
constexpr HWND kOtherWindow = 0x2002;

HGLOBAL TextBlock(const char* text)
{
    const std::size_t size = std::char_traits<char>::length(text) + 1;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    return block;
}

bool IsDead(HGLOBAL block)
{
    return GlobalFlags(block) == GMEM_INVALID_HANDLE;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        CloseClipboard();
    }
};

TEST_F(ClipboardTest, OnlyTheWindowThatOpenedItUsesIt)
{
    const HGLOBAL block = TextBlock("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), 0u) << "not open";
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(kView));
    EXPECT_FALSE(OpenClipboard(kOtherWindow));
    EXPECT_TRUE(OpenClipboard(kView));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    EXPECT_EQ(SetClipboardData(CF_LOCALE, 0), 0u) << "rendering on request is not offered";
    EXPECT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_LOCALE));
    EXPECT_EQ(GetClipboardOwner(), kView);
}

TEST_F(ClipboardTest, TheClipboardFreesWhatItReplacesOrEmpties)
{
    const HGLOBAL first = TextBlock("first");
    const HGLOBAL second = TextBlock("second");
    ASSERT_TRUE(OpenClipboard(kView));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, first);
    SetClipboardData(CF_TEXT, second);
    EXPECT_TRUE(IsDead(first));
    EXPECT_EQ(GetClipboardData(CF_TEXT), second);
    EmptyClipboard();
    EXPECT_TRUE(IsDead(second));
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);
    CloseClipboard();
}

/// The desktop's clipboard of the offscreen platform, mirrored for the length of a test.
class SystemClipboardTest : public ClipboardTest {
protected:
    static void SetUpTestSuite()
    {
        if (QGuiApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        // Kept for the whole run: a second application object in one process is not allowed.
        static QGuiApplication* const application = new QGuiApplication(argc, argv);
        (void)application;
    }
    void SetUp() override
    {
        ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
        SetClipboardMirror(ClipboardMirror::System);
        ClipboardTest::SetUp();
    }
    void TearDown() override { SetClipboardMirror(ClipboardMirror::InProcess); }

    static QClipboard& System() { return *QGuiApplication::clipboard(); }

    /// What another program puts there: Unicode text and, when given, a character set.
    static void PutForeignText(const QString& text, const char* charset)
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setText(text);
        if (charset)
            mime->setData(kCharsetMimeType, charset);
        System().setMimeData(mime.release());
    }
};

TEST_F(SystemClipboardTest, TextRoundTripsAsUnicodeWithItsCharacterSet)
{
    struct Case {
        const char* what;
        std::string bytes;
        BYTE charset;
        QString unicode;
        const char* charsetText;
    };
    const Case cases[] = {
        {"Windows-1252",
         "Gr\xFC\xDF"
         "e \x80 \x93ok\x94",
         0, QString::fromUtf8("Grüße € “ok”"), "0"},
        {"Windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0 \xB9", 204,
         QString::fromUtf8("Привет, мир №"), "204"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetClipboardText(kView, c.bytes, &c.charset));
        EXPECT_EQ(System().text(), c.unicode);
        const QMimeData* mime = System().mimeData();
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(mime->data(kCharsetMimeType), QByteArray(c.charsetText));

        std::string bytes;
        BYTE charset = 99;
        ASSERT_TRUE(GetClipboardText(kView, &bytes, &charset));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(charset, c.charset);
    }
}

TEST_F(SystemClipboardTest, TextFromAnotherProgramArrivesInItsCodePage)
{
    struct Case {
        const char* what;
        QString unicode;
        const char* charsetText;
        std::string bytes;
        BYTE charset;
    };
    const Case cases[] = {
        {"Cyrillic with its character set", QString::fromUtf8("Привет"), "204",
         "\xCF\xF0\xE8\xE2\xE5\xF2", 204},
        {"Western without a character set", QString::fromUtf8("Grüße €"), nullptr,
         "Gr\xFC\xDF"
         "e \x80",
         0},
        {"beyond the code page", QString::fromUtf8("日本 ok"), nullptr, "?? ok", 0},
        {"an unknown character set", QString::fromUtf8("é"), "77", "\xE9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutForeignText(c.unicode, c.charsetText);
        std::string bytes;
        BYTE charset = 99;
        ASSERT_TRUE(GetClipboardText(kView, &bytes, &charset));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(charset, c.charset);
    }
}

TEST_F(SystemClipboardTest, AnotherProgramsNewContentsReplaceOurs)
{
    ASSERT_TRUE(SetClipboardText(kView, "ours", nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    System().clear();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "the desktop's clipboard was emptied";
    std::string text;
    EXPECT_FALSE(GetClipboardText(kView, &text, nullptr));
}

} // namespace
