/*
 * Exercises the Win32-style clipboard calls, the data objects that read from the clipboard or from
 * a data source, and the mirroring of contents to Qt's clipboard. Blocks of global memory carry
 * the data: a test fills one, hands it to the clipboard or the source, and then checks who may
 * read, lock or free it. The clipboard is state shared by the tests, so the base fixture empties
 * it before each one. The derived fixture needs a QGuiApplication and switches mirroring on before
 * that emptying, then off again afterwards. Its tests write on one side and read on the other, in
 * both directions.
 */
#include "core/clipboard_text.h"
#include "platform/framework/registered_names.h"
#include "platform/memory/global_memory.h"
#include "platform/memory/global_memory_copy.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"

#include <QtCore/QMimeData>
#include <QtCore/QString>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Two different non-zero handles are enough to tell one clipboard user from another; no window is
// created for them here.
constexpr HWND kView = 0x1001;
constexpr HWND kOtherWindow = 0x2002;

// The size includes the terminating zero, so "clip" gives a block of 5 bytes; the limits in the
// tests below count that byte too. The block is unlocked before it is returned, because the tests
// on lock counts expect to start from zero.
HGLOBAL TextBlock(const char* text)
{
    const std::size_t size = std::char_traits<char>::length(text) + 1;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    return block;
}

// A freed handle is recognised by the flags call reporting it as invalid, so the handle can be
// tested after its block is gone without touching the memory.
bool IsDead(HGLOBAL block)
{
    return GlobalFlags(block) == GMEM_INVALID_HANDLE;
}

class ClipboardTest : public ::testing::Test {
protected:
    // Contents left by an earlier test would otherwise still be there. Emptying works only while
    // the clipboard is open, and it has to be closed again or the test's own window could not open
    // it.
    void SetUp() override
    {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        CloseClipboard();
    }
};

TEST_F(ClipboardTest, OnlyTheWindowThatOpenedItUsesIt)
{
    // The refused SetClipboardData leaves the block with the test, which is why the same handle
    // can be handed over again once the clipboard is open.
    const HGLOBAL block = TextBlock("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), 0u) << "not open";
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(kView));
    EXPECT_FALSE(OpenClipboard(kOtherWindow));
    // Opening again from the window that already holds the clipboard succeeds; just above, a
    // different window was refused.
    EXPECT_TRUE(OpenClipboard(kView));
    // Emptying is also what makes the opening window the owner, which the last check of this test
    // reads back.
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    // In Win32 a null handle promises to render the data later. Here it is refused, so the format
    // must not show up as available below.
    EXPECT_EQ(SetClipboardData(CF_LOCALE, 0), 0u) << "rendering on request is not offered";
    EXPECT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_LOCALE));
    EXPECT_EQ(GetClipboardOwner(), kView);
}

// A block accepted by the clipboard belongs to it: a second block of the same format frees the
// first, and emptying frees the second. The test keeps the handles only to ask whether they are
// still alive.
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

// Only the first four bytes mean anything, 40 as a little-endian header size. The ten bytes are
// not a complete DIB, which suffices because these tests compare bytes and never decode the
// picture.
const std::vector<BYTE> kSmallDib = {40, 0, 0, 0, 1, 2, 3, 4, 5, 6};

/// Puts the text "clip" and kSmallDib on the clipboard and in `source`.
bool OfferTextAndDib(COleDataSource& source)
{
    // Each call makes a new block, since the clipboard and the data source each keep the one they
    // are given and cannot share a handle.
    const auto dibBlock = [] {
        return GlobalAllocCopy(GMEM_MOVEABLE | GMEM_DDESHARE, kSmallDib.data(), kSmallDib.size());
    };
    if (!OpenClipboard(kView))
        return false;
    EmptyClipboard();
    SetClipboardData(CF_TEXT, TextBlock("clip"));
    SetClipboardData(CF_DIB, dibBlock());
    CloseClipboard();
    source.CacheGlobalData(CF_TEXT, TextBlock("clip"));
    source.CacheGlobalData(CF_DIB, dibBlock());
    return true;
}

// The length comes from GlobalSize, so a comparison with the result checks the block's exact size
// as well as its contents. The bytes are copied out before the unlock, and the block stays with
// whoever owned it.
std::vector<BYTE> BytesOf(HGLOBAL block)
{
    const auto* data = static_cast<const BYTE*>(GlobalLock(block));
    std::vector<BYTE> bytes(data, data + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

TEST_F(ClipboardTest, DataObjectsHandOverCopiesOfTheBlocksWithinTheLimit)
{
    // The same blocks on the clipboard and in a data source; a bitmap is asked for as its DIB.
    const std::vector<BYTE> dib = kSmallDib;
    COleDataSource source;
    ASSERT_TRUE(OfferTextAndDib(source));

    COleDataObject fromClipboard;
    ASSERT_TRUE(fromClipboard.AttachClipboard());
    COleDataObject fromSource;
    fromSource.Attach(&source);
    for (COleDataObject* data : {&fromClipboard, &fromSource}) {
        SCOPED_TRACE(data == &fromSource ? "data source" : "clipboard");
        // A limit of 5 just fits the four letters and the terminator; the limit is inclusive, and
        // 4 is refused outright instead of cutting the text short.
        const HGLOBAL text = data->GetGlobalData(CF_TEXT, 5);
        ASSERT_NE(text, 0u);
        EXPECT_EQ(BytesOf(text), std::vector<BYTE>({'c', 'l', 'i', 'p', 0}));
        EXPECT_EQ(data->GetGlobalData(CF_TEXT, 4), 0u) << "one byte over the limit";
        const HGLOBAL bitmap = data->GetGlobalData(CF_BITMAP, 1024);
        ASSERT_NE(bitmap, 0u);
        EXPECT_EQ(BytesOf(bitmap), dib);
        EXPECT_EQ(data->GetGlobalData(CF_LOCALE, 1024), 0u) << "not offered";
        std::vector<BYTE> bytes;
        EXPECT_TRUE(data->GetBytes(CF_BITMAP, bytes, 1024));
        EXPECT_EQ(bytes, dib);

        // The copies are the caller's: changing and freeing them leaves the originals.
        static_cast<BYTE*>(GlobalLock(text))[0] = 'X';
        GlobalUnlock(text);
        EXPECT_EQ(GlobalFree(text), 0u);
        EXPECT_EQ(GlobalFree(bitmap), 0u);
        // Reads the text afresh after the first copy was changed to "Xlip" and freed; the original
        // "clip" shows that the copy shared no memory with the held block.
        const HGLOBAL again = data->GetGlobalData(CF_TEXT, 5);
        EXPECT_EQ(BytesOf(again), std::vector<BYTE>({'c', 'l', 'i', 'p', 0}));
        GlobalFree(again);
    }

    // Makes the allocation of the copy fail. The script is reset before the next check, so that
    // the refusal there comes from the open clipboard and not from memory.
    ScriptGlobalAllocFailures(1);
    EXPECT_EQ(fromClipboard.GetGlobalData(CF_TEXT, 5), 0u) << "no memory for the copy";
    ScriptGlobalAllocFailures(0);
    ASSERT_TRUE(OpenClipboard(kView));
    EXPECT_EQ(fromClipboard.GetGlobalData(CF_TEXT, 5), 0u) << "another window holds it open";
    CloseClipboard();
}

TEST_F(ClipboardTest, DataObjectsLendTheHeldBytesInPlaceWithinTheLimit)
{
    // The same blocks on the clipboard and in a data source, as the copying test above.
    COleDataSource source;
    ASSERT_TRUE(OfferTextAndDib(source));
    // Returns the holder's own handle, not a copy, so the caller must not free it. On the
    // clipboard side it closes again before returning, because a clipboard left open by kView
    // would make the data object's read fail.
    const auto heldBlock = [&source](bool fromSource, UINT format) {
        if (fromSource)
            return source.GetData(format);
        const bool opened = OpenClipboard(kView) != FALSE;
        const HGLOBAL block = opened ? GetClipboardData(format) : 0;
        if (opened)
            CloseClipboard();
        return block;
    };

    COleDataObject fromClipboard;
    ASSERT_TRUE(fromClipboard.AttachClipboard());
    COleDataObject fromSource;
    fromSource.Attach(&source);
    // One request and its expected outcome; `held` is 0 when nothing is lent, and differs from
    // `format` where a bitmap is answered with the DIB block.
    struct Case {
        UINT format;
        std::size_t limit;
        bool read; // the view is lent
        UINT held; // the format whose block it shows
        const char* what;
    };
    const Case cases[] = {
        {CF_TEXT, 5, true, CF_TEXT, "text at the limit"},
        {CF_TEXT, 4, false, 0, "one byte over the limit"},
        {CF_BITMAP, 1024, true, CF_DIB, "a bitmap as its DIB"},
        {CF_DIB, 1024, true, CF_DIB, "the DIB"},
        {CF_LOCALE, 1024, false, 0, "not offered"},
    };
    for (COleDataObject* data : {&fromClipboard, &fromSource}) {
        const bool fromSourceNow = data == &fromSource;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fromSourceNow ? "data source: " : "clipboard: ") + c.what);
            int calls = 0;
            std::vector<BYTE> lent;
            const BYTE* where = nullptr;
            UINT lockedDuring = 0;
            // Fetched before the read, since the reader below needs the handle to look at its lock
            // count while the bytes are lent.
            const HGLOBAL held = c.held ? heldBlock(fromSourceNow, c.held) : 0;
            const BOOL read =
                data->ReadBytesInPlace(c.format, c.limit, [&](std::span<const BYTE> bytes) {
                    ++calls;
                    // The bytes are copied inside the callback because the view lasts only as long
                    // as the call. The address is kept just for comparison afterwards.
                    lent.assign(bytes.begin(), bytes.end());
                    where = bytes.data();
                    lockedDuring = GlobalFlags(held);
                });
            EXPECT_EQ(read != FALSE, c.read);
            EXPECT_EQ(calls, c.read ? 1 : 0);
            std::vector<BYTE> copied;
            EXPECT_EQ(data->GetBytes(c.format, copied, c.limit), read);
            // When the read is refused the callback never runs and both vectors stay empty, so
            // this check holds for those cases too.
            EXPECT_EQ(lent, copied) << "the same bytes as the copy";
            if (!c.read)
                continue;
            // The bytes are the held block's own, locked while lent and unlocked afterwards.
            ASSERT_NE(held, 0u);
            // Locking the block yields its address, which equals the lent one only if no copy was
            // made. The matching unlock is needed for the count of zero expected below.
            EXPECT_EQ(where, static_cast<const BYTE*>(GlobalLock(held)));
            GlobalUnlock(held);
            // Exactly one lock was in force during the callback, the one taken for lending; the
            // test's own lock came later.
            EXPECT_EQ(lockedDuring & GMEM_LOCKCOUNT, 1u);
            EXPECT_EQ(GlobalFlags(held) & GMEM_LOCKCOUNT, 0u);
        }
    }

    // An exception from the reader passes through; the clipboard is closed and the block
    // unlocked again, so another window can open it and the bytes are lent once more.
    const auto fail = [](std::span<const BYTE>) { throw std::runtime_error("unreadable"); };
    EXPECT_THROW(fromClipboard.ReadBytesInPlace(CF_TEXT, 5, fail), std::runtime_error);
    EXPECT_THROW(fromSource.ReadBytesInPlace(CF_TEXT, 5, fail), std::runtime_error);
    EXPECT_EQ(GlobalFlags(heldBlock(false, CF_TEXT)) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(GlobalFlags(heldBlock(true, CF_TEXT)) & GMEM_LOCKCOUNT, 0u);
    ASSERT_TRUE(OpenClipboard(kOtherWindow)) << "closed again after the exception";
    int calls = 0;
    const auto count = [&calls](std::span<const BYTE>) { ++calls; };
    // A refused read must not call the reader at all, so the count is still 0 here and becomes 1
    // only with the successful read after the close.
    EXPECT_FALSE(fromClipboard.ReadBytesInPlace(CF_TEXT, 5, count))
        << "another window holds it open";
    CloseClipboard();
    EXPECT_TRUE(fromClipboard.ReadBytesInPlace(CF_TEXT, 5, count));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(COleDataObject().ReadBytesInPlace(CF_TEXT, 5, count)) << "attached to nothing";
    EXPECT_EQ(calls, 1);
}

/// The desktop's clipboard of the offscreen platform, mirrored for the length of a test.
class SystemClipboardTest : public ClipboardTest {
protected:
    // Qt's clipboard is reachable only through a QGuiApplication, so one is created before the
    // first test of the suite unless an application object already exists.
    static void SetUpTestSuite()
    {
        if (QGuiApplication::instance())
            return;
        // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        // Kept for the whole run: a second application object in one process is not allowed.
        static QGuiApplication* const application = new QGuiApplication(argc, argv);
        (void)application;
    }
    // The cast fails for an application object without GUI support, which stops the test here.
    // Mirroring is switched on before the base class empties the clipboard, so that step already
    // runs in the mirrored mode.
    void SetUp() override
    {
        ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
        SetClipboardMirror(ClipboardMirror::System);
        ClipboardTest::SetUp();
    }
    // Puts the in-process mode back, so that tests of the plain fixture running later do not
    // depend on the desktop's clipboard.
    void TearDown() override { SetClipboardMirror(ClipboardMirror::InProcess); }

    static QClipboard& System() { return *QGuiApplication::clipboard(); }

    /// What another program puts there: Unicode text and, when given, a character set.
    static void PutForeignText(const QString& text, const char* charset)
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setText(text);
        // A null character set leaves the format out altogether, which is a different case from
        // offering an unknown value.
        if (charset)
            mime->setData(kCharsetMimeType, charset);
        // QClipboard takes ownership of the data object, hence the release.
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
    // Both rows use bytes above 0x7F whose meaning depends on the code page: 0x80 is the euro sign
    // in Windows-1252, and 0xB9 is the numero sign in Windows-1251. The literal is split before
    // "e" because a hex escape would otherwise take that letter as a further digit.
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
        // Starts at a value no case expects, so a character set that was never written would be
        // noticed.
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
    // Clears the desktop's clipboard directly, bypassing the emulated calls, so the text stored by
    // the line above must be recognised as outdated rather than served from memory.
    System().clear();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "the desktop's clipboard was emptied";
    std::string text;
    EXPECT_FALSE(GetClipboardText(kView, &text, nullptr));
}

TEST_F(SystemClipboardTest, OwnDataMetafilesAndBitmapsTravelBothWays)
{
    const UINT own = RegisterClipboardFormat("Schemograph Drawing");
    // A 2 x 1 24-bit DIB: header, then one row of two pixels padded to 8 bytes.
    std::vector<BYTE> dib(40 + 8, 0);
    // The offsets are those of BITMAPINFOHEADER: size at 0, width at 4, height at 8, planes at 12,
    // bits per pixel at 14. Each value fits in the low byte of its little-endian field, and the
    // rest stays zero.
    dib[0] = 40;
    dib[4] = 2;
    dib[8] = 1;
    dib[12] = 1;
    dib[14] = 24;
    dib[40] = 0xFF; // blue
    // Must run while the clipboard is open and after it was emptied; each block passes to the
    // clipboard and is not freed here.
    const auto put = [](UINT format, const std::vector<BYTE>& bytes) {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        SetClipboardData(format, block);
    };
    ASSERT_TRUE(OpenClipboard(kView));
    EmptyClipboard();
    put(own, {1, 2, 3});
    put(CF_ENHMETAFILE, {4, 5});
    put(CF_DIB, dib);
    CloseClipboard();
    const QMimeData* mime = System().mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->data("application/x-qt-windows-mime;value=\"Schemograph Drawing\""),
              QByteArray("\x01\x02\x03"));
    EXPECT_EQ(mime->data("image/emf"), QByteArray("\x04\x05"));
    EXPECT_EQ(mime->data("image/bmp").left(2), QByteArray("BM"));
    // A BMP file puts a 14-byte file header in front of the DIB, so the 40 + 8 bytes from above
    // become 62.
    EXPECT_EQ(mime->data("image/bmp").size(), 14 + 48);

    // Another program's: its picture becomes a DIB, its metafile and our format come as they
    // are; a picture that does not decode and a foreign format are left out.
    struct Case {
        const char* what;
        bool image;
        QByteArray png;
        bool dib;
    };
    // The second row repeats the first byte of the PNG signature 64 times, so the data is wrong
    // from its second byte on and cannot be decoded.
    const Case cases[] = {
        {"a picture", true, {}, true},
        {"bytes that are no PNG", false, QByteArray(64, '\x89'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto foreign = std::make_unique<QMimeData>();
        if (c.image) {
            QImage image(3, 2, QImage::Format_RGB32);
            image.fill(qRgb(0, 0, 255));
            foreign->setImageData(image);
        } else {
            foreign->setData("image/png", c.png);
        }
        foreign->setData("image/emf", QByteArray("EMF"));
        foreign->setData("application/x-qt-windows-mime;value=\"Schemograph Drawing\"",
                         QByteArray("own"));
        foreign->setData("application/x-qt-windows-mime;value=\"Other Format\"", "x");
        System().setMimeData(foreign.release());
        EXPECT_EQ(IsClipboardFormatAvailable(CF_DIB), c.dib ? TRUE : FALSE);
        // The metafile and the registered format are expected in both cases: a picture that fails
        // to decode must not take the other formats down with it.
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
        EXPECT_TRUE(IsClipboardFormatAvailable(own));
        if (!c.dib)
            continue;
        ASSERT_TRUE(OpenClipboard(kView));
        const HGLOBAL block = GetClipboardData(CF_DIB);
        ASSERT_NE(block, 0u);
        // The 3 x 2 picture arrives with 24 bits per pixel: a row of 9 bytes is padded to 12, and
        // two rows after the 40-byte header make 64. The block still belongs to the clipboard, so
        // it is only measured.
        EXPECT_EQ(GlobalSize(block), 40u + 2 * 12u);
        CloseClipboard();
    }
}

} // namespace
