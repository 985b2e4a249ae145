/*
 * Builds enhanced and Windows metafiles byte by byte, plays them on small in-memory surfaces and
 * checks handles, frames and pixel counts. Small record builders feed a file builder, and the
 * finished bytes go to a loader or converter, then to a player, and sometimes to a fuzz entry
 * point as well. Malformed inputs have to be refused, or played with the device context left as it
 * was. The later tests read files from a shared corpus and a test data folder, so they depend on
 * what is on disk. Metafile handles are deleted by the test that obtained them.
 */
#include "platform/gdi/brush.h"
#include "support/test_paths.h"
#include "platform/gdi/dc.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/metafile_fuzz.h"
#include "platform/metafile/win_metafile.h"
#include "support/gdi_test_surface.h"
#include "support/scratch_folder.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
// A COLORREF keeps red in its low byte and blue in the third, so this is 0x00FF0000. As 16-bit
// words it is 0x0000 followed by 0x00FF, the order in which the Windows-metafile records below
// carry it.
constexpr COLORREF kBlue = RGB(0, 0, 255);

// ---- Building metafiles from their record tables ---------------------------------------

class CBytes {
public:
    // Appends the low 16 bits with the low byte first, the byte order of both metafile formats:
    // 0x0102 becomes 02 01. Higher bits are dropped silently, so callers may pass wider values.
    // Returning the object lets a record be written as one chain.
    CBytes& Word(unsigned value)
    {
        m_Bytes.push_back(static_cast<BYTE>(value));
        m_Bytes.push_back(static_cast<BYTE>(value >> 8));
        return *this;
    }
    // The low word goes first, so 0x11223344 is stored as 44 33 22 11.
    CBytes& Dword(std::uint32_t value) { return Word(value & 0xFFFF).Word(value >> 16); }
    CBytes& Float(float value)
    {
        std::uint32_t raw = 0;
        // Copying the bits keeps the exact float pattern, where a cast would convert the value to
        // an integer.
        std::memcpy(&raw, &value, sizeof raw);
        return Dword(raw);
    }
    CBytes& Append(const std::vector<BYTE>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The reference lives only as long as this object, so a caller that keeps the bytes has to
    // copy them.
    const std::vector<BYTE>& Get() const { return m_Bytes; }

private:
    std::vector<BYTE> m_Bytes;
};

// An enhanced-metafile record of the type with the DWORD arguments (size computed).
std::vector<BYTE> Emr(DWORD type, std::initializer_list<std::uint32_t> args,
                      std::vector<BYTE> tail = {})
{
    CBytes bytes;
    // The size counts the type and size fields themselves, eight bytes, then four per argument and
    // the tail. A rectangle with four arguments gives 8 + 16 = 24. The tail is not padded, so its
    // length decides whether the record stays a multiple of four.
    bytes.Dword(type).Dword(static_cast<std::uint32_t>(8 + args.size() * 4 + tail.size()));
    for (const std::uint32_t arg : args)
        bytes.Dword(arg);
    // Get refers into the temporary, but the vector is copied into the return value before the
    // temporary is destroyed.
    return CBytes(bytes).Append(tail).Get();
}

// A metafile of a one-inch frame on the screen, its header claiming `handles` objects.
std::vector<BYTE> Emf(std::initializer_list<std::vector<BYTE>> records, WORD handles = 4,
                      bool end = true)
{
    CBytes header;
    // 108 is the full length of the header written here, up to and including the device size in
    // micrometres. Adding or removing a field means changing this number too.
    header.Dword(EMR_HEADER).Dword(108);
    // Bounds in device pixels, then the frame in 0.01 mm. 2540 units are 25.4 mm, which is one
    // inch, or 96 pixels on the device described further down.
    for (const std::uint32_t v : {0u, 0u, 95u, 95u, 0u, 0u, 2540u, 2540u})
        header.Dword(v);
    // The signature lands at byte 40, after 8 bytes of type and size and 32 of rectangles; a
    // hostile case below overwrites it there. The two zeros after the version are the total byte
    // and record counts, left unset, so the loader has to accept a header without them.
    header.Dword(ENHMETA_SIGNATURE).Dword(0x10000).Dword(0).Dword(0).Word(handles).Word(0);
    // After three empty description and palette fields comes the device: 1920 pixels over 508 mm,
    // or 96 pixels per inch. The micrometre size at the end of the header states the same width
    // again.
    header.Dword(0).Dword(0).Dword(0).Dword(1920).Dword(1080).Dword(508).Dword(285);
    header.Dword(0).Dword(0).Dword(0).Dword(508000).Dword(285750);
    CBytes all(header);
    for (const auto& record : records)
        all.Append(record);
    // The end record has no palette entries, and its last argument repeats its own size: 8 + 3 * 4
    // = 20.
    if (end)
        all.Append(Emr(EMR_EOF, {0, 16, 20}));
    return all.Get();
}

struct HostileCase {
    // Becomes the suffix of the gtest name, so it must be unique in the table and contain no
    // spaces.
    const char* name;
    std::vector<BYTE> bytes;
    // False in the table only for empty input or a damaged header. Damage in later records leaves
    // it true, because the file still loads and the player has to cope.
    bool readable; // SetEnhMetaFileBits accepts it
};

// Each case breaks one kind of trust a reader might place in the data: sizes, counts, offsets,
// object indexes, save depth or coordinates. Many put a good rectangle after the bad record, so
// playback is also exercised past the damage. The transform case passes raw float bits: 0x7FC00000
// is not a number, 0x7F800000 is infinity and 0x7F7FFFFF is the largest finite float, whose square
// overflows when the second multiplication is applied.
std::vector<HostileCase> HostileCases()
{
    // Creates object 1. Cases that need the brush in the device context must add a select record
    // for index 1 as well.
    const auto brush = Emr(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, kBlue, 0});
    const auto fill = Emr(EMR_RECTANGLE, {10, 10, 50, 50});
    std::vector<BYTE> shortHeader = Emf({});
    // Leaves 60 bytes of a header that still claims 108.
    shortHeader.erase(shortHeader.begin() + 60, shortHeader.end());
    std::vector<BYTE> badSignature = Emf({});
    badSignature[40] = 'X';
    std::vector<BYTE> headerTooLong = Emf({});
    // Bytes 4 and 5 are the low half of the header size, so 108 turns into 0xFFF0, or 65520, while
    // the file has 128 bytes.
    headerTooLong[4] = 0xF0; // the header claims more bytes than there are
    headerTooLong[5] = 0xFF;
    // A bitmap of 100000 x 100000 pixels that the record does not hold.
    CBytes hugeDib;
    // A complete 40-byte bitmap header with no pixels behind it. At 32 bits per pixel the image
    // would need 40,000,000,000 bytes, which does not fit in 32 bits, so a size check done in that
    // width would see a wrapped number.
    hugeDib.Dword(40)
        .Dword(100000)
        .Dword(100000)
        .Word(1)
        .Word(32)
        .Dword(0)
        .Dword(0)
        .Dword(0)
        .Dword(0)
        .Dword(0)
        .Dword(0);
    // Its bits claimed far beyond the record.
    CBytes smallDib;
    // The dimensions are modest here, 4 x 4 at 8 bits, so that the false length in the enclosing
    // record is what gets tested and not the image size.
    smallDib.Dword(40)
        .Dword(4)
        .Dword(4)
        .Word(1)
        .Word(8)
        .Dword(0)
        .Dword(0)
        .Dword(0)
        .Dword(0)
        .Dword(0)
        .Dword(0);
    // A region claiming a billion rectangles.
    CBytes region;
    // A 32-byte region header whose third field is the rectangle count. A single 16-byte rectangle
    // follows it, while a billion of them would take 16,000,000,000 bytes, again more than 32 bits
    // can hold.
    region.Dword(32).Dword(1).Dword(1000000000).Dword(16).Dword(0).Dword(0).Dword(10).Dword(10);
    region.Dword(0).Dword(0).Dword(10).Dword(10);
    // 3000 saves without a matching restore. The case then asks to go back 100000 levels, far more
    // than were saved, and afterwards passes a positive level.
    std::vector<std::vector<BYTE>> deepSaves(3000, Emr(EMR_SAVEDC, {}));
    CBytes saves;
    for (const auto& save : deepSaves)
        saves.Append(save);
    // Offsets count from the start of the record. A stretch record has 18 arguments, 8 + 72 = 80
    // bytes, so its bitmap header sits at 80 and its pixels would start at 80 + 40 = 120, exactly
    // the record's end. The blit record is 100 bytes long and places a header of 0xFFFFFFF0 bytes
    // at offset 100; added in 32 bits that wraps to 84, which looks as if it were inside the
    // record. Keep these offsets in step when arguments are added or removed.
    return {
        {"ShortHeader", shortHeader, false},
        {"BadSignature", badSignature, false},
        {"HeaderBeyondTheBytes", headerTooLong, false},
        {"Empty", {}, false},
        {"NoEndRecord", Emf({brush}, 4, false), true},
        {"RecordOfSizeZero", Emf({brush, {0x2B, 0, 0, 0, 0, 0, 0, 0}, fill}), true},
        {"RecordBeyondTheEnd",
         Emf({brush, Emr(EMR_RECTANGLE, {1, 2, 3}), {0x2B, 0, 0, 0, 0xFF, 0xFF, 0, 0}}), true},
        {"RecordSizeNotAMultipleOfFour", Emf({{0x2B, 0, 0, 0, 9, 0, 0, 0, 1}}), true},
        {"ObjectIndexBeyondTheTable",
         Emf({Emr(EMR_CREATEBRUSHINDIRECT, {70000, BS_SOLID, kRed, 0}),
              Emr(EMR_SELECTOBJECT, {70000}), Emr(EMR_SELECTOBJECT, {5}),
              Emr(EMR_DELETEOBJECT, {0xFFFFFFF0}), fill},
             2),
         true},
        {"ObjectDeletedWhileSelectedAndSaved",
         Emf({brush, Emr(EMR_SELECTOBJECT, {1}), Emr(EMR_SAVEDC, {}), Emr(EMR_DELETEOBJECT, {1}),
              fill, Emr(EMR_RESTOREDC, {static_cast<std::uint32_t>(-1)}), fill, brush,
              Emr(EMR_SELECTOBJECT, {1})}),
         true},
        {"HugeBitmap",
         Emf({Emr(EMR_STRETCHDIBITS,
                  {0, 0, 10, 10, 0, 0, 0, 0, 100000, 100000, 80, 40, 120, 0x7FFFFFFF, 0, SRCCOPY,
                   10, 10},
                  hugeDib.Get())}),
         true},
        {"BitmapBitsBeyondTheRecord",
         Emf({Emr(EMR_STRETCHDIBITS,
                  {0, 0, 10, 10, 0, 0, 0, 0, 4, 4, 80, 40, 120, 0xFFFFFF00, 0, SRCCOPY, 10, 10},
                  smallDib.Get()),
              Emr(EMR_BITBLT, {0, 0, 10, 10, 0, 0, 4, 4,   SRCCOPY,    0, 0, 0,
                               0, 0, 0,  0,  0, 0, 0, 100, 0xFFFFFFF0, 0, 16})}),
         true},
        {"PointCountsBeyondTheRecord",
         Emf({Emr(EMR_POLYGON16, {0, 0, 10, 10, 0x7FFFFFFF, 0x00010001}),
              Emr(EMR_POLYPOLYGON16,
                  {0, 0, 10, 10, 2, 3, 2, 0x7FFFFFFF, 0x00010001, 0x00020002, 0x00030001}),
              Emr(EMR_POLYPOLYGON, {0, 0, 10, 10, 0x40000000, 3, 3}),
              Emr(EMR_POLYLINE, {0, 0, 10, 10, 0xFFFFFFFF, 1, 2})}),
         true},
        {"TextLongerThanTheRecord",
         Emf({Emr(EMR_EXTTEXTOUTW, {0, 0, 10, 10, 1, 0, 0, 5, 5, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0}),
              Emr(EMR_EXTTEXTOUTA,
                  {0, 0, 10, 10, 1, 0, 0, 5, 5, 10, 0xFFFFFFF0, 0, 0, 0, 0, 0, 0})}),
         true},
        {"RegionWithTooManyRectangles",
         Emf({Emr(EMR_EXTSELECTCLIPRGN, {static_cast<std::uint32_t>(region.Get().size()), RGN_COPY},
                  region.Get()),
              Emr(EMR_FILLRGN, {0, 0, 10, 10, static_cast<std::uint32_t>(region.Get().size()), 1},
                  region.Get()),
              brush, fill}),
         true},
        {"DeepSavesAndFarRestores",
         Emf({saves.Get(), Emr(EMR_RESTOREDC, {static_cast<std::uint32_t>(-100000)}),
              Emr(EMR_RESTOREDC, {5}), fill}),
         true},
        {"BrokenTransforms",
         Emf({Emr(EMR_SETWORLDTRANSFORM, {0x7FC00000, 0, 0, 0x7F800000, 0, 0}),
              Emr(EMR_MODIFYWORLDTRANSFORM, {0x7F7FFFFF, 0, 0, 0x7F7FFFFF, 0, 0, 2}),
              Emr(EMR_MODIFYWORLDTRANSFORM, {0x7F7FFFFF, 0, 0, 0x7F7FFFFF, 0, 0, 2}),
              Emr(EMR_SETMAPMODE, {MM_ANISOTROPIC}), Emr(EMR_SETWINDOWEXTEX, {0, 0}),
              Emr(EMR_SETWINDOWEXTEX, {1, 1}), Emr(EMR_SETVIEWPORTEXTEX, {0x7FFFFFFF, 0x7FFFFFFF}),
              Emr(EMR_SETMAPMODE, {99}), brush, Emr(EMR_SELECTOBJECT, {1}), fill,
              Emr(EMR_ELLIPSE, {0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF})}),
         true},
        {"RoundRectSpanningTheIntRange",
         Emf({brush, Emr(EMR_SELECTOBJECT, {1}),
              Emr(EMR_ROUNDRECT,
                  {0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF, 0x80000000, 0x80000000}),
              Emr(EMR_ROUNDRECT, {0x6B6B6B6B, 0, 0xD5000000, 10, 0x7FFFFFFF, 5})}),
         true},
    };
}

class HostileMetafileTest : public ::testing::TestWithParam<HostileCase> {};

// Loads one case, plays it and compares the device context with its initial state. Damaged records
// do not make playback fail: for a file that loads, the expected result is TRUE whatever its
// records contain.
TEST_P(HostileMetafileTest, IsRefusedOrPlayedWithoutHarm)
{
    const HostileCase& c = GetParam();
    const HENHMETAFILE metafile =
        SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data());
    EXPECT_EQ(metafile != 0, c.readable);
    CTestSurface surface(64, 64, kWhite);
    const RECT rect{0, 0, 64, 64};
    // A refused case passes the null handle on purpose, and the player has to answer FALSE for it.
    EXPECT_EQ(PlayEnhMetaFile(&surface.GetDC(), metafile, &rect), c.readable ? TRUE : FALSE);
    // The device context is as it was: its stock objects selected, nothing clipped.
    EXPECT_EQ(surface.GetDC().GetCurrentBrush()->m_hObject, GetStockObject(WHITE_BRUSH));
    RECT clip{};
    // A clip region left behind by a record would shrink this box or change its kind, so the full
    // surface is expected.
    EXPECT_EQ(surface.GetDC().GetClipBox(&clip), SIMPLEREGION);
    EXPECT_EQ(clip, (RECT{0, 0, 64, 64}));
    if (metafile) {
        EXPECT_TRUE(DeleteEnhMetaFile(metafile));
    }
    // The fuzz entry point takes the raw bytes, so refused inputs run through it too. It reports 0
    // on a normal return.
    EXPECT_EQ(FuzzPlayEmf(c.bytes), 0);
}

// The table is built once for the suite, and the name function replaces gtest's numeric suffixes
// with the case names.
INSTANTIATE_TEST_SUITE_P(Inputs, HostileMetafileTest, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(MetafileRecordTest, ARecordFromAnotherWriterIsPlayed)
{
    // Blue brush, red one-pixel pen, a rectangle: the common records of other writers.
    const std::vector<BYTE> bytes =
        Emf({Emr(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, kBlue, 0}), Emr(EMR_SELECTOBJECT, {1}),
             Emr(EMR_CREATEPEN, {2, PS_SOLID, 1, 0, kRed}), Emr(EMR_SELECTOBJECT, {2}),
             Emr(EMR_RECTANGLE, {10, 20, 40, 30}),
             Emr(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN}), Emr(EMR_DELETEOBJECT, {2})});
    // The null pen is selected before object 2 is deleted, so the red pen is no longer in use when
    // it goes. The blue brush stays selected to the end, and playback has to clean it up.
    const HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(metafile, 0u);
    CTestSurface surface(96, 96, kWhite);
    // The frame is one inch at 96 pixels per inch, so a 96-pixel target plays the records at scale
    // one and the counts below can be exact.
    const RECT rect{0, 0, 96, 96};
    ASSERT_TRUE(PlayEnhMetaFile(&surface.GetDC(), metafile, &rect));
    // The rectangle excludes its right and bottom edges: 30 pixels wide, 10 high. The outline is
    // two rows of 30 and two columns of the 8 rows between them, 76 pixels, leaving 28 * 8 for the
    // brush.
    EXPECT_EQ(surface.CountPixels(kRed), 2 * 30 + 2 * 8);
    EXPECT_EQ(surface.CountPixels(kBlue), 28 * 8);
    DeleteEnhMetaFile(metafile);
}

// ---- Windows metafiles ------------------------------------------------------------------

// A Windows-metafile record: size in words, function, the WORD arguments.
std::vector<BYTE> Wmr(WORD function, std::initializer_list<int> args)
{
    CBytes bytes;
    // The size is in 16-bit words and includes its own two words and the function word, hence the
    // 3. A record without arguments is therefore 3 words, or 6 bytes.
    bytes.Dword(static_cast<std::uint32_t>(3 + args.size())).Word(function);
    for (const int arg : args)
        bytes.Word(static_cast<unsigned>(arg) & 0xFFFF);
    return bytes.Get();
}

std::vector<BYTE> Wmf(std::initializer_list<std::vector<BYTE>> records, WORD type = 1,
                      WORD objects = 2)
{
    CBytes body;
    for (const auto& record : records)
        body.Append(record);
    // Function 0 with no arguments closes the file, so callers pass just the drawing records.
    body.Append(Wmr(0, {}));
    // The total is in words and covers the 18-byte header as well. With no records the body is 6
    // bytes, giving (18 + 6) / 2 = 12.
    const auto words = static_cast<std::uint32_t>((18 + body.Get().size()) / 2);
    CBytes header;
    // The 9 is the header's own length in words and has to agree with the 18 bytes counted above.
    header.Word(type).Word(9).Word(0x300).Dword(words).Word(objects).Dword(8).Word(0);
    return header.Append(body.Get()).Get();
}

std::vector<BYTE> Placeable(short right, short bottom, WORD unitsPerInch,
                            const std::vector<BYTE>& wmf)
{
    CBytes bytes;
    // Puts the 22-byte placeable header in front of a plain metafile. The bounding box starts at
    // (0, 0), so right and bottom are also its width and height in the units given by
    // unitsPerInch.
    bytes.Dword(kPlaceableMetafileKey)
        .Word(0)
        .Word(0)
        .Word(0)
        .Word(static_cast<WORD>(right))
        .Word(static_cast<WORD>(bottom));
    // The last word is the checksum. It stays zero and is not computed, so tests using this
    // builder rely on readers that do not insist on it.
    bytes.Word(unitsPerInch).Dword(0).Word(0);
    return bytes.Append(wmf).Get();
}

// One inch of 1440 twips: a blue rectangle outlined in red, an ellipse, a polygon, a line.
std::vector<BYTE> TwipsPicture()
{
    // Arguments are stored last parameter first: the rectangle is bottom, right, top, left, and a
    // point is y before x. The polygon differs, with a count followed by x, y pairs. Handles are
    // never written; an object's number is the slot it was created in. The picture sets a window
    // but no mapping mode, so whoever plays it directly must choose one. The last record deletes
    // the brush while it is still selected.
    return Wmf({Wmr(0x020B, {0, 0}), Wmr(0x020C, {1440, 1440}),
                Wmr(0x02FC, {BS_SOLID, 0x0000, 0x00FF, 0}), // blue brush: object 0
                Wmr(0x012D, {0}),
                Wmr(0x02FA, {PS_SOLID, 15, 0, 0x00FF, 0}), // red pen of 15 twips: object 1
                Wmr(0x012D, {1}),
                Wmr(0x041B, {700, 800, 100, 100}),   // rectangle (100, 100) - (800, 700)
                Wmr(0x0418, {1300, 1400, 600, 600}), // ellipse
                Wmr(0x0324, {3, 100, 1300, 700, 900, 500, 1400}), Wmr(0x0214, {1200, 50}),
                Wmr(0x0213, {50, 1400}), Wmr(0x01F0, {0})});
}

TEST(WinMetafileTest, PlayingAWindowsMetafileAndItsConversionGiveTheSamePixels)
{
    const std::vector<BYTE> file = Placeable(1440, 1440, 1440, TwipsPicture());
    CTestSurface direct(96, 96, kWhite);
    CDC& dc = direct.GetDC();
    // The mapping mode comes first because GDI ignores extents set in MM_TEXT. 1440 units over 96
    // pixels make 15 twips per pixel, so the 15-twip pen draws one pixel wide.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1440, 1440);
    dc.SetViewportExt(96, 96);
    // The direct player gets the plain metafile, so the placeable header is skipped here, while
    // the converter below takes the whole file and reads its size from that header.
    ASSERT_TRUE(PlayWinMetaFile(&dc, std::span(file).subspan(kPlaceableHeaderSize)));
    dc.SetMapMode(MM_TEXT);
    // Loose lower bounds that prove something was drawn. Without them two blank surfaces would
    // pass the comparison at the end.
    EXPECT_GT(direct.CountPixels(kBlue), 500);
    EXPECT_GT(direct.CountPixels(kRed), 100);

    const HENHMETAFILE metafile = ConvertWindowsMetafile(file, nullptr);
    ASSERT_NE(metafile, 0u);
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    EXPECT_EQ(header.rclFrame, (RECT{0, 0, 2540, 2540}));
    CTestSurface played(96, 96, kWhite);
    const RECT rect{0, 0, 96, 96};
    ASSERT_TRUE(PlayEnhMetaFile(&played.GetDC(), metafile, &rect));
    // Compares whole images, so a conversion that shifts a shape by one pixel fails. On failure
    // both pictures are printed, the converted one first.
    EXPECT_EQ(played.GetPixels(), direct.GetPixels())
        << played.Picture(kBlue) << direct.Picture(kBlue);
    DeleteEnhMetaFile(metafile);
}

TEST(WinMetafileTest, TheSizeComesFromThePlaceableHeaderOrTheDefaultResolution)
{
    struct Case {
        const char* name;
        std::vector<BYTE> file;
        // Expected value is size / units per inch * 2540: for 500 units at 1000 per inch that is
        // 1270.
        RECT frame; // 0.01 mm
    };
    const Case cases[] = {
        // 1000 units at 1000 per inch: one inch.
        {"placeable", Placeable(1000, 500, 1000, TwipsPicture()), {0, 0, 2540, 1270}},
        // No resolution in the placeable header: 1440 units per inch are taken.
        {"no resolution", Placeable(2880, 1440, 0, TwipsPicture()), {0, 0, 5080, 2540}},
        // No placeable header: the window extent at 1440 units per inch.
        {"not placeable", TwipsPicture(), {0, 0, 2540, 2540}},
    };
    for (const Case& c : cases) {
        const HENHMETAFILE metafile = ConvertWindowsMetafile(c.file, nullptr);
        ASSERT_NE(metafile, 0u) << c.name;
        ENHMETAHEADER header;
        GetEnhMetaFileHeader(metafile, sizeof header, &header);
        EXPECT_EQ(header.rclFrame, c.frame) << c.name;
        DeleteEnhMetaFile(metafile);
    }
}

TEST(WinMetafileTest, OnlyTypesOneAndTwoAreWindowsMetafiles)
{
    for (const WORD type : {0, 1, 2, 3, 0xFFFF}) {
        const std::vector<BYTE> wmf = Wmf({Wmr(0x041B, {10, 10, 0, 0})}, type);
        const HENHMETAFILE metafile =
            SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, nullptr);
        EXPECT_EQ(metafile != 0, type == 1 || type == 2) << type;
        // Also reached with a null handle for the refused types, where it has nothing to release.
        DeleteEnhMetaFile(metafile);
    }
    const std::vector<BYTE> wmf = TwipsPicture();
    // Ten bytes of a good file are fewer than its 18-byte header, so nothing can be loaded.
    EXPECT_EQ(SetWinMetaFileBits(10, wmf.data(), nullptr, nullptr), 0u);
}

TEST(WinMetafileTest, HostileRecordsArePlayedWithoutHarm)
{
    // The first file overstates counts, lengths and object numbers, and ends with a bitmap whose
    // header stops after its width. The second creates three brushes with room declared for one.
    // The third restores far below the saved states, sets a zero window extent, and then draws
    // across nearly the whole 16-bit range.
    const std::vector<std::vector<BYTE>> files = {
        Wmf({Wmr(0x0324, {0x7FFF, 1, 2}), Wmr(0x0538, {0x7FFF, 3, 3}),
             Wmr(0x0521, {0x7FFF, 0x4141}), Wmr(0x0A32, {0, 0, 0x7FFF, 6, 0, 0, 0, 0}),
             Wmr(0x012D, {0x7FFF}), Wmr(0x01F0, {0x7FFF}),
             Wmr(0x0F43, {0x20, 0xCC, 0, 10, 10, 0, 0, 10, 10, 0, 0, 40, 0, 0x7FFF, 0x7FFF})}),
        Wmf({Wmr(0x02FC, {0, 0, 0, 0}), Wmr(0x02FC, {0, 0, 0, 0}), Wmr(0x02FC, {0, 0, 0, 0})}, 1,
            1),
        Wmf({Wmr(0x0127, {static_cast<short>(-30000)}), Wmr(0x0103, {MM_ANISOTROPIC}),
             Wmr(0x020C, {0, 0}), Wmr(0x020E, {0x7FFF, 0x7FFF}), Wmr(0x020C, {1, 1}),
             Wmr(0x0418, {0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF})}),
    };
    for (const auto& file : files) {
        EXPECT_EQ(FuzzPlayWmf(file), 0);
        // A record claiming more words than there are ends the walk.
        std::vector<BYTE> cut = file;
        // The closing record is six bytes, so this leaves just the low word of its size, and the
        // file header now counts two words more than remain.
        cut.erase(cut.end() - 4, cut.end());
        EXPECT_EQ(FuzzPlayWmf(cut), 0);
    }
}

// Runs the command through the shell and appends what it prints, errors included, to output
// without clearing it first. Returns true only if the command could be started and ended with
// status 0.
bool RunTool(const std::string& command, std::string& output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[256];
    // Reads to the end before closing the pipe, so the tool is not cut off while still writing.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    return pclose(pipe) == 0;
}

// Gives the builders an independent check: if they wrote a wrong layout that this project's reader
// happened to share, the other tests would still agree with each other.
TEST(WinMetafileTest, LibwmfReadsTheFixtures)
{
    constexpr const char* kWmf2svg = "/usr/bin/wmf2svg";
    // A missing tool fails the test and does not skip it.
    ASSERT_TRUE(std::filesystem::exists(kWmf2svg))
        << "wmf2svg (package libwmf-bin) is not installed (scripts/deps installs it)";
    CScratchFolder folder;
    const std::vector<std::vector<BYTE>> fixtures = {Placeable(1440, 1440, 1440, TwipsPicture()),
                                                     Placeable(1000, 500, 1000, TwipsPicture())};
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const std::string wmf = folder.File("f" + std::to_string(i) + ".wmf");
        const std::string svg = folder.File("f" + std::to_string(i) + ".svg");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the tool opens it.
        std::ofstream(wmf, std::ios::binary)
            .write(reinterpret_cast<const char*>(fixtures[i].data()),
                   static_cast<std::streamsize>(fixtures[i].size()));
        std::string output;
        EXPECT_TRUE(RunTool(std::string(kWmf2svg) + " -o '" + svg + "' '" + wmf + "'", output))
            << output;
        std::ifstream file(svg);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        // If the tool wrote no file the text is empty, and both searches fail.
        EXPECT_NE(text.find("<rect"), std::string::npos) << text;
        EXPECT_NE(text.find("<ellipse"), std::string::npos) << text;
    }
}

// ---- Files of other programs, and the fuzz seeds -----------------------------------------

std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder,
                                              const char* extension)
{
    std::vector<std::filesystem::path> files;
    // A missing folder gives an empty list and no exception; callers decide whether that is an
    // error.
    if (!std::filesystem::is_directory(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string name = entry.path().extension().string();
        // Extensions are compared in lower case, so "A.EMF" matches ".emf". The extension passed
        // in must be lower case and include the dot.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file() && name == extension)
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the tests visit files in the same order on
    // each run.
    std::sort(files.begin(), files.end());
    return files;
}

// The shared corpus; the environment may point elsewhere, for checkouts not beside it.
std::filesystem::path CorpusRoot()
{
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    // An empty variable counts as unset and falls back to the path compiled in.
    return std::filesystem::path(root && *root ? root : SCHEMOGRAPH_CORPUS);
}

std::vector<BYTE> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, the same as an empty file.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(MetafileCorpusTest, EveryEnhancedMetafilePlaysOrIsRefused)
{
    const std::filesystem::path corpus = CorpusRoot() / "emf";
    const auto files = FilesUnder(corpus, ".emf");
    // Without a minimum, a missing corpus would give an empty list and the test would pass having
    // checked nothing.
    ASSERT_GE(files.size(), 100u) << corpus;
    int played = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const HENHMETAFILE metafile = GetEnhMetaFile(path.string().c_str());
        // Files with "corrupted" in their path may be refused, but one that does load must still
        // play. The search covers the full path, folder names included.
        const bool broken = path.string().find("corrupted") != std::string::npos;
        if (!broken) {
            EXPECT_NE(metafile, 0u);
        }
        if (!metafile)
            continue;
        CTestSurface surface(120, 90, kWhite);
        const RECT rect{0, 0, 120, 90};
        EXPECT_TRUE(PlayEnhMetaFile(&surface.GetDC(), metafile, &rect));
        played += surface.IsFilledWith(kWhite) ? 0 : 1;
        DeleteEnhMetaFile(metafile);
    }
    // Nearly every picture leaves a mark.
    EXPECT_GE(played, static_cast<int>(files.size()) * 3 / 4);
}

TEST(MetafileCorpusTest, EveryWindowsMetafileConvertsAndPlays)
{
    const std::filesystem::path corpus = CorpusRoot() / "wmf";
    const auto files = FilesUnder(corpus, ".wmf");
    ASSERT_GE(files.size(), 5u) << corpus;
    int marked = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<BYTE> bytes = ReadBytes(path);
        const HENHMETAFILE metafile = ConvertWindowsMetafile(bytes, nullptr);
        // No exceptions for damaged files here: the first one that does not convert ends the test.
        ASSERT_NE(metafile, 0u);
        CTestSurface surface(120, 90, kWhite);
        const RECT rect{0, 0, 120, 90};
        EXPECT_TRUE(PlayEnhMetaFile(&surface.GetDC(), metafile, &rect));
        marked += surface.IsFilledWith(kWhite) ? 0 : 1;
        DeleteEnhMetaFile(metafile);
    }
    EXPECT_GE(marked, static_cast<int>(files.size()) / 2);
}

TEST(MetafileCorpusTest, APolygonZigzaggingOverEveryRowLeavesTheRestOfThePicture)
{
    // 4000 points back and forth along one line across the whole 16-bit range, then a blue
    // rectangle (20, 20) - (60, 60) outlined in black. The zigzag encloses nothing; its edges move
    // on every row of the recording device.
    const std::vector<BYTE> file = ReadBytes(std::filesystem::path(SCHEMOGRAPH_TEST_DATA) /
                                             "platform/fuzz/wmf/zigzag-polygon-over-every-row.wmf");
    // 4000 points of two 16-bit coordinates take 16000 bytes, so a smaller file cannot be the
    // intended one.
    ASSERT_GT(file.size(), 16000u);
    CTestSurface direct(96, 96, kWhite);
    ASSERT_TRUE(PlayWinMetaFile(&direct.GetDC(), file));
    // The rectangle covers 40 x 40 pixels, and its one-pixel outline takes one from each side,
    // leaving 38.
    EXPECT_EQ(direct.CountPixels(kBlue), 38 * 38) << direct.Picture(kBlue); // inside the pen

    const HENHMETAFILE metafile = ConvertWindowsMetafile(file, nullptr);
    ASSERT_NE(metafile, 0u);
    // The conversion keeps both shapes, the rectangle after the polygon.
    std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
    // The call above, without a buffer, returned the size needed; this one fills the buffer and
    // must report the same number.
    ASSERT_EQ(GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), bytes.data()),
              bytes.size());
    DeleteEnhMetaFile(metafile);
    std::vector<DWORD> types;
    // Walks the records by their own sizes, and needs eight bytes left to read a type and a size.
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        DWORD type = 0;
        DWORD size = 0;
        std::memcpy(&type, bytes.data() + at, 4);
        std::memcpy(&size, bytes.data() + at + 4, 4);
        // A size below 8 cannot cover the two fields just read, and a size of 0 would keep the
        // loop on the same record forever.
        ASSERT_GE(size, 8u);
        if (type == EMR_POLYGON16 || type == EMR_RECTANGLE)
            types.push_back(type);
        at += size;
    }
    EXPECT_EQ(types, (std::vector<DWORD>{EMR_POLYGON16, EMR_RECTANGLE}));
}

TEST(MetafileCorpusTest, FuzzSeedsRunCleanly)
{
    struct Target {
        // Also the name of the seed folder in the test data and of the folder in the corpus, so
        // the three must stay equal.
        const char* name;
        int (*run)(std::span<const std::uint8_t>);
        const char* extension;
    };
    for (const Target& target :
         {Target{"emf", FuzzPlayEmf, ".emf"}, Target{"wmf", FuzzPlayWmf, ".wmf"}}) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "platform/fuzz" / target.name))
            files.push_back(entry.path());
        // Comes back empty when the corpus is absent, in which case the seeds in the test data are
        // enough to run the target.
        const auto shared = FilesUnder(CorpusRoot() / target.name, target.extension);
        files.insert(files.end(), shared.begin(), shared.end());
        ASSERT_FALSE(files.empty()) << target.name;
        for (const auto& path : files) {
            SCOPED_TRACE(path.string());
            // The entry points return 0 on a normal run, so the real test is that they return at
            // all; the trace above names the file if the check fails.
            EXPECT_EQ(target.run(ReadBytes(path)), 0);
        }
    }
}

} // namespace
