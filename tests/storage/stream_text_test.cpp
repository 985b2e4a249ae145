// Text lines, byte-order marks, numbers as text and scrambling on byte streams.
#include "storage/stream/memory_stream.h"
#include "storage/stream/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

/// A memory stream holding the bytes, positioned at 0.
struct TextStream {
    // The text goes in through the stream's own Write, with its length taken from the string, so
    // the zero bytes that Widen adds are kept. The buffer size is set before that write, so
    // filling the stream and reading it back run under the same buffering. The final Seek matters
    // because the write leaves the position behind the last byte.
    explicit TextStream(const std::string& bytes, std::uint16_t bufferSize = 0) : memory(0, 1024)
    {
        memory.SetBufferSize(bufferSize);
        memory.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        memory.Seek(0);
    }
    CMemoryStream memory;
};

// The result of ReadLine ends the loop, so the list shows exactly which calls found a line. Text
// without a line end still counts as one, while a line end at the very end of the data adds no
// empty line after it.
std::vector<std::string> AllLines(CStream& stream, std::uint16_t encoding)
{
    std::vector<std::string> lines;
    std::string line;
    while (stream.ReadLine(line, encoding))
        lines.push_back(line);
    return lines;
}

// Each character becomes one two-byte unit with a zero high byte: 'a' gives 61 00, or 00 61 when
// big-endian. That fits only characters whose code is at most 0xFF.
std::string Widen(const std::string& text, bool bigEndian)
{
    std::string wide;
    for (char c : text) {
        wide += bigEndian ? '\0' : c;
        wide += bigEndian ? c : '\0';
    }
    return wide;
}

// Looks at the memory directly instead of reading through the stream, so the position stays where
// it was and no unscrambling takes place. Bytes waiting in a stream buffer are not part of it,
// which is why the scrambling test flushes first.
std::string Contents(CMemoryStream& memory)
{
    const auto* data = static_cast<const char*>(memory.GetData());
    return std::string(data, memory.GetEndOfData());
}

} // namespace

// CR and LF next to each other, in either order, make one line end, but the same character twice
// makes two, with an empty line between them. The 600-character line is longer than the 256-byte
// buffer, so one line has to be put together across refills.
TEST(StreamTextTest, LinesEndAtCrLfInEitherOrder)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"ab\r\ncd", {"ab", "cd"}},
        {"ab\r\rcd", {"ab", "", "cd"}},
        {"ab\n\rcd", {"ab", "cd"}},
        {"ab\n\ncd\n", {"ab", "", "cd"}},
        {"ab", {"ab"}},
        {"\n", {""}},
        {"", {}},
        {std::string(600, 'x') + "\r\ny", {std::string(600, 'x'), "y"}},
    };
    for (const Case& c : cases) {
        for (std::uint16_t buffer : {0, 256}) {
            SCOPED_TRACE(c.bytes.substr(0, 10) + " buffer " + std::to_string(buffer));
            TextStream bytes(c.bytes, buffer);
            EXPECT_EQ(AllLines(bytes.memory, 0), c.lines);
            EXPECT_TRUE(bytes.memory.IsEof());
            for (bool bigEndian : {false, true}) {
                TextStream wide(Widen(c.bytes, bigEndian), buffer);
                // Without the swap, the bytes 00 61 would be taken low byte first as 0x6100
                // instead of 0x0061.
                wide.memory.SetByteSwap(bigEndian ? TRUE : FALSE);
                EXPECT_EQ(AllLines(wide.memory, CStream::kWideTextEncoding), c.lines);
            }
        }
    }
    // The line ends leave the position at the next line.
    TextStream bytes("ab\r\ncd");
    std::string line;
    ASSERT_TRUE(bytes.memory.ReadByteLine(line));
    // Two letters plus CR and LF make 4. Had only the CR been consumed, the position would be 3
    // and the next read would return an empty line for the LF.
    EXPECT_EQ(bytes.memory.Tell(), 4U);
}

TEST(StreamTextTest, WritesLinesAndLineEnds)
{
    struct Case {
        // Goes to SetLineEnd: 0 writes CR, 1 writes LF and 2 writes both, CR first.
        int lineEnd;
        std::uint16_t encoding;
        std::string bytes;
    };
    const Case cases[] = {
        {0, 0, "ab\r"},
        {1, 0, "ab\n"},
        {2, 0, "ab\r\n"},
        {2, CStream::kWideTextEncoding, Widen("ab\r\n", false)},
        {1, CStream::kWideTextEncoding, Widen("ab\n", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineEnd);
        CMemoryStream memory(0, 64);
        memory.SetLineEnd(c.lineEnd);
        EXPECT_TRUE(memory.WriteLine("ab", c.encoding));
        EXPECT_EQ(Contents(memory), c.bytes);
    }
    // SetLineEnd is not called on this stream, so the CR and LF expected at the end are its
    // default. All three ways of writing wide text must obey the byte swap: 503 units give 1006
    // bytes, each with its high byte first.
    CMemoryStream swapped(0, 1024);
    swapped.SetByteSwap(TRUE);
    const std::string long_(500, 'q'); // more units than the local copy holds
    swapped.WriteWideText(long_);
    swapped.WriteCharEncoded('z', CStream::kWideTextEncoding);
    // WriteLineEndFor takes no encoding argument, so the encoding has to be set on the stream
    // beforehand.
    swapped.SetTextEncoding(CStream::kWideTextEncoding);
    swapped.WriteLineEndFor();
    EXPECT_EQ(Contents(swapped), Widen(long_ + "z\r\n", true));
}

TEST(StreamTextTest, ByteOrderMarks)
{
    struct Case {
        std::string bytes;
        BOOL swapAfter;
        std::uint32_t position;
    };
    // The literals are split after the mark because a hex escape takes in every hex digit that
    // follows, and the a and b of the text are hex digits too.
    const Case cases[] = {
        {"\xFE\xFF"
         "ab",
         TRUE, 2}, // read little-endian: 0xFFFE
        {"\xFF\xFE"
         "ab",
         FALSE, 2}, // 0xFEFF
        {"ab", FALSE, 0},
        {"\xFE", FALSE, 0},
        {"", FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        TextStream text(c.bytes, 256);
        EXPECT_TRUE(text.memory.ReadByteOrderMark());
        EXPECT_EQ(text.memory.IsByteSwapped(), c.swapAfter);
        // Without a complete mark the call still succeeds but has to put the position back to 0,
        // also after a lone FE, so that the text is then read from its first byte.
        EXPECT_EQ(text.memory.Tell(), c.position);
    }
    CMemoryStream memory(0, 16);
    memory.SetByteSwap(TRUE);
    EXPECT_TRUE(memory.WriteByteOrderMark());
    // Writing the mark switches the swap off. Had it stayed on, the two bytes would be stored as
    // FE FF.
    EXPECT_FALSE(memory.IsByteSwapped());
    EXPECT_EQ(Contents(memory), "\xFF\xFE");
}

TEST(StreamTextTest, NumbersAsText)
{
    struct Case {
        const char* name;
        std::uint8_t width;
        std::uint8_t precision;
        char fill;
        BOOL left;
        std::uint8_t radix;
        // GetFormat returns only the start of a printf format, without a conversion letter. A
        // width or precision of 0 adds no part to it; otherwise each appears as an asterisk, so
        // its value is passed as an argument.
        const char* format;
        std::string longText;     // of -5 (or 255 in radix 16 and 8)
        std::string unsignedText; // of 4000000000
        std::string doubleText;   // of 1.5
    };
    // In the "both" row, precision 3 turns -5 into -005, and width 8 puts four spaces before it.
    // 4000000000 has ten digits, so neither setting changes it. For 1.5 the precision counts
    // decimals: 1.500 has five characters and gets three spaces.
    const Case cases[] = {
        {"defaults", 0, 0, ' ', FALSE, 10, "%", "-5", "4000000000", "1.500000"},
        {"width", 5, 0, ' ', FALSE, 10, "%*", "   -5", "4000000000", "1.500000"},
        {"zero fill", 5, 0, '0', FALSE, 10, "%0*", "-0005", "4000000000", "1.500000"},
        {"left", 5, 0, ' ', TRUE, 10, "%-*", "-5   ", "4000000000", "1.500000"},
        {"precision", 0, 2, ' ', FALSE, 10, "%.*", "-05", "4000000000", "1.50"},
        {"both", 8, 3, ' ', FALSE, 10, "%*.*", "    -005", "4000000000", "   1.500"},
        {"hex", 0, 0, ' ', FALSE, 16, "%", "ff", "ee6b2800", "1.500000"},
        {"octal", 0, 0, ' ', FALSE, 8, "%", "377", "35632624000", "1.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryStream memory(0, 64);
        memory.SetWidth(c.width);
        memory.SetPrecision(c.precision);
        memory.SetFillChar(c.fill);
        memory.SetLeftJustify(c.left);
        memory.SetRadix(c.radix);
        EXPECT_EQ(memory.GetFormat(), c.format);
        memory.WriteNumberText(c.radix == 10 ? std::int32_t{-5} : std::int32_t{255});
        EXPECT_EQ(Contents(memory), c.longText);
        // Each number needs an empty stream and position 0. If the old text stayed, writing the
        // eight characters of 1.500000 over 4000000000 would leave two zeros behind.
        memory.SetStreamSize(0);
        memory.Seek(0);
        memory.WriteNumberText(std::uint32_t{4000000000U});
        EXPECT_EQ(Contents(memory), c.unsignedText);
        memory.SetStreamSize(0);
        memory.Seek(0);
        memory.WriteNumberText(1.5);
        EXPECT_EQ(Contents(memory), c.doubleText);
    }
    CMemoryStream negativeHex(0, 16);
    negativeHex.SetRadix(16);
    negativeHex.WriteNumberText(std::int32_t{-1});
    EXPECT_EQ(Contents(negativeHex), "ffffffff"); // 32 bits, whatever the size of long
}

TEST(StreamTextTest, ReadsNumbersAfterWhiteSpace)
{
    {
        TextStream text("  42 -17\t\n3.25x ff 4000000000");
        std::int32_t a = 0;
        std::int32_t b = 0;
        double c = 0;
        text.memory.ReadNumberText(a).ReadNumberText(b).ReadNumberText(c);
        EXPECT_EQ(a, 42);
        EXPECT_EQ(b, -17);
        EXPECT_EQ(c, 3.25);
        // Two spaces, 42, a space, -17, a tab, a newline and 3.25 take 14 bytes. Reading a number
        // stops at the first character that cannot belong to it and leaves that character in the
        // stream.
        EXPECT_EQ(text.memory.Tell(), 14U); // at the x
        EXPECT_EQ(text.memory.GetError(), kStreamNoError);
        char x = 0;
        // The x has to be taken out as a character, since a number read that starts on it would
        // find no digits.
        text.memory.ReadChar(x);
        text.memory.SetRadix(16);
        std::uint32_t hex = 0;
        text.memory.ReadNumberText(hex);
        EXPECT_EQ(hex, 255U);
        text.memory.SetRadix(10);
        // The value is above 2147483647, the largest std::int32_t, so it needs the unsigned
        // overload. It is also the last text in the stream, and meeting the end right after its
        // digits must not count as an error.
        std::uint32_t big = 0;
        text.memory.ReadNumberText(big);
        EXPECT_EQ(big, 4000000000U);
        EXPECT_EQ(text.memory.GetError(), kStreamNoError);
    }
    for (const char* bytes : {"", "   ", "abc", "-"}) {
        SCOPED_TRACE(bytes);
        TextStream text(bytes);
        std::int32_t value = 7;
        text.memory.ReadNumberText(value);
        EXPECT_EQ(text.memory.GetError(), kStreamGeneralError); // no number
    }
}

TEST(StreamTextTest, ScrambledBytesReadBackWhileTheMediumHoldsThemScrambled)
{
    // No key gives mask 0. Keys are folded with XOR, so two equal bytes would also give 0; the
    // fallback mask takes its place there. Above the version threshold the result is rotated as
    // well: 0x81 turned left by one bit is 0x03.
    EXPECT_EQ(CStream::DeriveScrambleMask(nullptr, 0, 0), 0);
    const std::uint8_t ab[] = {'a', 'b'};
    EXPECT_EQ(CStream::DeriveScrambleMask(ab, 2, 0), 'a' ^ 'b');
    const std::uint8_t same[] = {'a', 'a'};
    EXPECT_EQ(CStream::DeriveScrambleMask(same, 2, 0), CStream::kFallbackScrambleMask);
    const std::uint8_t one[] = {0x81};
    EXPECT_EQ(CStream::DeriveScrambleMask(one, 1, CStream::kScrambleVersionThreshold + 1), 0x03);

    for (std::uint32_t count : {1023U, 1024U, 1025U, 3000U}) {
        for (std::uint16_t buffer : {0, 256}) {
            SCOPED_TRACE(std::to_string(count) + " buffer " + std::to_string(buffer));
            // The factor 7 is odd, so the pattern runs through all 256 byte values before it
            // repeats, and every value gets scrambled at least once.
            std::string data(count, '\0');
            for (std::uint32_t i = 0; i < count; ++i)
                data[i] = static_cast<char>(i * 7 + 3);
            CMemoryStream memory(0, 4096);
            memory.SetBufferSize(buffer);
            memory.SetScrambleKey("key");
            const std::uint8_t mask = memory.GetScrambleMask();
            ASSERT_NE(mask, 0);
            memory.Write(data.data(), 10); // a small write through the buffer, then the rest
            memory.Write(data.data() + 10, count - 10);
            // With the 256-byte buffer, the last bytes may not have reached the memory yet, and
            // Contents would miss them.
            memory.Flush();
            const std::string stored = Contents(memory);
            ASSERT_EQ(stored.size(), count);
            for (std::uint32_t i = 0; i < count; ++i) {
                // Scrambling is an XOR with the mask followed by a swap of the two half bytes.
                // With a mask of 0x03, for example, 0x0A becomes 0x09 and is stored as 0x90. The
                // shifts below work on int, so the outer cast is needed to drop the bits above the
                // eighth.
                const auto x = static_cast<std::uint8_t>(static_cast<std::uint8_t>(data[i]) ^ mask);
                ASSERT_EQ(static_cast<std::uint8_t>(stored[i]),
                          static_cast<std::uint8_t>((x << 4) | (x >> 4)))
                    << i;
            }
            memory.Seek(0);
            std::string back(count, '\0');
            // The reads split at 5 while the writes split at 10, so unscrambling cannot depend on
            // how the data was cut up.
            EXPECT_EQ(memory.Read(back.data(), 5), 5U);
            EXPECT_EQ(memory.Read(back.data() + 5, count - 5), count - 5);
            EXPECT_EQ(back, data);
            // Without the key the medium's bytes read as they are.
            memory.SetScrambleKey("");
            memory.Seek(0);
            std::string raw(count, '\0');
            memory.Read(raw.data(), count);
            EXPECT_EQ(raw, stored);
        }
    }
}
