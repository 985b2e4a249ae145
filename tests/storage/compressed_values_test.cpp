/*
 * Checks the byte forms of number pairs, rectangles, colours and class ids against exact bytes,
 * and reads them back. One helper stream collects what a writer produces and the other feeds given
 * bytes to a reader. The compress mode set on the stream, not an argument of the call, chooses
 * between the compressed and the plain form, so writer and reader must agree on it.
 */
#include "storage/object/class_id.h"
#include "storage/stream/compressed_values.h"
#include "storage/stream/memory_stream.h"
#include "storage/stream/rgb_color.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

/// A growable memory stream in the given compress mode.
class CTestStream : public CMemoryStream {
public:
    explicit CTestStream(WORD compressMode) : CMemoryStream(0, 64)
    {
        SetCompressMode(compressMode);
    }

    Bytes GetBytes()
    {
        // The data pointer may be null, and a vector must not be built from it, so that case gives
        // an empty result.
        const auto* data = static_cast<const BYTE*>(GetData());
        return data == nullptr ? Bytes() : Bytes(data, data + GetEndOfData());
    }
};

/// A stream that reads the given bytes.
class CReadStream : public CMemoryStream {
public:
    CReadStream(Bytes bytes, WORD compressMode)
        : CMemoryStream(nullptr, 0, kStreamRead), m_Bytes(std::move(bytes))
    {
        // The base class is constructed before m_Bytes, so the buffer can be attached only here,
        // once the vector holds the bytes.
        AttachBuffer(m_Bytes.data(), static_cast<std::uint32_t>(m_Bytes.size()), FALSE,
                     static_cast<std::uint32_t>(m_Bytes.size()));
        SetCompressMode(compressMode);
    }

private:
    // The stream reads straight from this vector, so it must not be resized or replaced while the
    // stream is in use.
    Bytes m_Bytes;
};

} // namespace

TEST(CompressedValuesTest, PairsTakeTheFewestBytesAtEachBoundary)
{
    struct Case {
        LONG a;
        LONG b;
        Bytes bytes;
    };
    // The first byte holds a nibble for each number, the first number in the high one: the count
    // of value bytes, plus 8 if negative. A negative number is stored as its complement, low byte
    // first. For 300 and -2 that gives 0x29, then 2C 01 for 300 and 01 for ~(-2). Both 0 and -1
    // need no value bytes, and INT_MIN fits in four.
    const Case cases[] = {
        {0, 0, {0x00}},
        {300, -2, {0x29, 0x2C, 0x01, 0x01}},
        {-1, 1, {0x81, 0x01}},
        {255, 256, {0x12, 0xFF, 0x00, 0x01}},
        {-256, -257, {0x9A, 0xFF, 0x00, 0x01}},
        {65535, 65536, {0x23, 0xFF, 0xFF, 0x00, 0x00, 0x01}},
        {16777215, 16777216, {0x34, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}},
        {INT_MAX, INT_MIN, {0x4C, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        CTestStream out(kCompressedForm);
        WriteCompressedPair(out, CLongPoint{c.a, c.b});
        EXPECT_EQ(out.GetBytes(), c.bytes);

        CReadStream in(c.bytes, kCompressedForm);
        // Filled with 7s so that a field the reader leaves alone is noticed, above all for 0,
        // which has no value bytes.
        CLongSize size{7, 7};
        ReadCompressedPair(in, size);
        EXPECT_EQ(size, (CLongSize{c.a, c.b}));
        EXPECT_EQ(in.GetError(), kStreamNoError);
        // Using up exactly the last byte must not count as reaching the end; only a read beyond it
        // does.
        EXPECT_FALSE(in.IsEof());
    }
}

TEST(CompressedValuesTest, RectanglesHaveTwoHeaderBytes)
{
    CTestStream out(kCompressedForm);
    WriteCompressedRect(out, CLongRect());
    // The default rectangle is not all zeros: nibble A means negative with two bytes, and the
    // complement of 0x7FFE is -32767 for the last two fields.
    EXPECT_EQ(out.GetBytes(), (Bytes{0x00, 0xAA, 0xFE, 0x7F, 0xFE, 0x7F}));

    const CLongRect rect{-70000, 1, 256, -1};
    CTestStream again(kCompressedForm);
    WriteCompressedRect(again, rect);
    // Both header bytes come before the values. ~(-70000) is 69999, or 0x01116F, hence nibble B
    // and the bytes 6F 11 01. The final -1 is only the nibble 8.
    EXPECT_EQ(again.GetBytes(), (Bytes{0xB1, 0x28, 0x6F, 0x11, 0x01, 0x01, 0x00, 0x01}));
    CReadStream in(again.GetBytes(), kCompressedForm);
    CLongRect read;
    ReadCompressedRect(in, read);
    EXPECT_EQ(read, rect);
}

TEST(CompressedValuesTest, PlainFormsAreFixedLongs)
{
    CTestStream out(0);
    WriteCompressedPair(out, CLongPoint{0, -1});
    EXPECT_EQ(out.GetBytes(), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    // A mode other than kCompressedForm gives the plain form, so what is written under 0x1234 can
    // be read under 0: four longs of four bytes.
    CTestStream rectOut(0x1234);
    const CLongRect rect{1, 2, 3, 4};
    WriteCompressedRect(rectOut, rect);
    ASSERT_EQ(rectOut.GetBytes().size(), 16u);
    CReadStream in(rectOut.GetBytes(), 0);
    CLongRect read;
    ReadCompressedRect(in, read);
    EXPECT_EQ(read, rect);
}

TEST(CompressedValuesTest, ImpossibleByteCountsAreAFormatError)
{
    // The high nibble 5 asks for five value bytes, but a long has at most four. The reader must
    // set the error and leave the caller's point as it was.
    CReadStream in({0x51, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, kCompressedForm);
    CLongPoint point{3, 4};
    ReadCompressedPair(in, point);
    EXPECT_EQ(in.GetError(), kStreamWrongFormat);
    EXPECT_EQ(point, (CLongPoint{3, 4}));

    // Missing value bytes read as 0 and leave the end-of-file flag.
    CReadStream shortIn({0x22, 0x01}, kCompressedForm);
    // 0x22 promises two bytes for each number but only one follows: the first becomes 0x0001 and
    // the second 0. No bytes are left over from the previous point.
    ReadCompressedPair(shortIn, point);
    EXPECT_TRUE(shortIn.IsEof());
    EXPECT_EQ(point, (CLongPoint{1, 0}));
}

TEST(ColorRecordTest, CompressedRecordsCarryOnlyNonZeroComponents)
{
    struct Case {
        CRgbColor color;
        Bytes bytes;
    };
    // The leading word is 0x8000 plus a nibble with the byte count of each component, and the last
    // constructor argument comes first, in the lowest nibble. 0x8200 thus carries only the first
    // argument, as FF FF. Components are 16 bits wide, with the byte doubled.
    const Case cases[] = {
        {CRgbColor(0, 0, 0), {0x00, 0x80}},
        {CRgbColor(0x56, 0x34, 0x12), {0x22, 0x82, 0x12, 0x12, 0x34, 0x34, 0x56, 0x56}},
        {CRgbColor(0xFF, 0, 0), {0x00, 0x82, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color.GetValue());
        CTestStream out(kCompressedForm);
        c.color.Write(out, ColorForm::Record);
        EXPECT_EQ(out.GetBytes(), c.bytes);
        CReadStream in(c.bytes, kCompressedForm);
        CRgbColor read(1, 2, 3);
        read.Read(in, ColorForm::Record);
        EXPECT_EQ(read, c.color);
    }

    // One-byte components stand for their high byte.
    CReadStream oneByte({0x11, 0x81, 0xAB, 0xCD, 0xEF}, kCompressedForm);
    CRgbColor read;
    read.ReadRecord(oneByte);
    EXPECT_EQ(read.GetValue(), 0xABCDEFu);
}

TEST(ColorRecordTest, PlainRecordsAndPredefinedColors)
{
    CTestStream out(0);
    CRgbColor(0x56, 0x34, 0x12).WriteRecord(out);
    // In the plain form the word 0x8000 is followed by all three components. In the compressed
    // form the same word is a complete black record, so the mode decides how much is read.
    EXPECT_EQ(out.GetBytes(), (Bytes{0x00, 0x80, 0x12, 0x12, 0x34, 0x34, 0x56, 0x56}));
    CReadStream in(out.GetBytes(), 0);
    CRgbColor read;
    read.ReadRecord(in);
    EXPECT_EQ(read, CRgbColor(0x56, 0x34, 0x12));

    // A leading word without the 0x8000 bit is a colour number with nothing after it, so each
    // record takes two bytes in both modes.
    for (const WORD mode : {WORD{0}, kCompressedForm}) {
        CReadStream predefined({12, 0, 40, 0}, mode);
        CRgbColor color(1, 1, 1);
        color.ReadRecord(predefined);
        EXPECT_EQ(color.GetValue(), 0xFF0000u);
        color.ReadRecord(predefined);
        EXPECT_EQ(color.GetValue(), 0u);
    }

    CTestStream value(kCompressedForm);
    CRgbColor(1, 2, 3).Write(value, ColorForm::Value);
    // The Value form stays four bytes even on a compressed stream.
    EXPECT_EQ(value.GetBytes(), (Bytes{1, 2, 3, 0}));
}

TEST(ClassIdStreamTest, WritesTheRecordInMemoryOrderUnlessSwapped)
{
    const CClassId id(0x64818D10, 0x4F9B, 0x11CF, 0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8);
    CTestStream out(0);
    id.Write(out);
    const auto memoryOrder = id.GetBytes();
    EXPECT_EQ(out.GetBytes(), Bytes(memoryOrder.begin(), memoryOrder.end()));

    CReadStream in(out.GetBytes(), 0);
    CClassId read;
    read.Read(in);
    EXPECT_EQ(read, id);
    EXPECT_TRUE(CClassId().IsEmpty()); // reading made the value its own record

    CTestStream swapped(0);
    swapped.SetByteSwap(TRUE);
    id.Write(swapped);
    // Swapping puts the high byte first in the long and the two words; the last eight are single
    // bytes and keep their order.
    EXPECT_EQ(swapped.GetBytes(), (Bytes{0x64, 0x81, 0x8D, 0x10, 0x4F, 0x9B, 0x11, 0xCF, 0x86, 0xEA,
                                         0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8}));
}
