#include "platform/text/code_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSingleByteCodePages[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 874};
constexpr int kDoubleByteCodePages[] = {932, 936, 949, 950};

// Includes byte 0, so the result has to be passed as a std::string; a C string would end before
// its first character.
std::string AllBytes()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

bool IsValidUtf8(const std::string& text)
{
    // Structure only: each lead byte is followed by as many continuation bytes as it announces.
    for (std::size_t pos = 0; pos < text.size();) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        // A length of 0 marks a byte that cannot lead: 0x80 to 0xBF are continuation bytes, 0xC0
        // and 0xC1 could only start overlong forms, and from 0xF5 on the value would pass
        // U+10FFFF. For the euro sign E2 82 AC, the lead 0xE2 gives 3.
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        // Must come before the loop below, which indexes up to length - 1 bytes past the lead. A
        // zero length would also keep `pos` from advancing.
        if (length == 0 || pos + length > text.size())
            return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80)
                return false;
        }
        pos += length;
    }
    return true;
}

} // namespace

TEST(CodePageTest, CharsetsMapToTheirWindowsCodePages)
{
    struct Case {
        int charset;
        int codePage;
    };
    const Case cases[] = {{0, 1252},   {238, 1250}, {204, 1251}, {161, 1253}, {162, 1254},
                          {177, 1255}, {178, 1256}, {186, 1257}, {163, 1258}, {222, 874},
                          {128, 932},  {134, 936},  {129, 949},  {136, 950}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(CodePageOfCharset(c.charset), c.codePage);
        EXPECT_EQ(CharsetOfCodePage(c.codePage), c.charset);
        EXPECT_EQ(TextCodePageOfCharset(c.charset), c.codePage);
    }
    for (const int unknown : {kSymbolCharset, 1, 77, 255, -1}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(CodePageOfCharset(unknown), 0);
    }
    // The reverse lookup reports failure as -1, since 0 is a real charset, the one of code page
    // 1252.
    EXPECT_EQ(CharsetOfCodePage(437), -1);
    // The two lookups differ for the symbol charset: CodePageOfCharset has no code page for it and
    // gives 0, while the text variant names CP_SYMBOL.
    EXPECT_EQ(TextCodePageOfCharset(kSymbolCharset), CP_SYMBOL);
    EXPECT_EQ(TextCodePageOfCharset(1), CP_ACP); // DEFAULT_CHARSET
    EXPECT_EQ(TextCodePageOfCharset(255), CP_ACP);
}

TEST(CodePageTest, ConvertsSamplesOfEachCodePageBothWays)
{
    struct Case {
        int codePage;
        const char* utf8;
        std::string bytes;
    };
    // Some literals are split because a hex escape takes in as many hex digits as follow: "\xDFe"
    // would be one escape, not a byte and an 'e'. The 932 sample mixes widths, with four
    // characters in seven bytes, and the trail byte 0x5C of its third character is also the ASCII
    // backslash.
    const Case cases[] = {
        {1252, "ASCII text 0-9 ~", "ASCII text 0-9 ~"},
        {1252, "Grüße €",
         "Gr\xFC\xDF"
         "e \x80"},
        {1250, "Łódź",
         "\xA3\xF3"
         "d\x9F"},
        {1251, "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {1253, "Ωμέγα", "\xD9\xEC\xDD\xE3\xE1"},
        {1254, "İşğ", "\xDD\xFE\xF0"},
        {1255, "שלום", "\xF9\xEC\xE5\xED"},
        {1256, "سلام", "\xD3\xE1\xC7\xE3"},
        {1257, "Ąž", "\xC0\xFE"},
        {1258, "đ₫", "\xF0\xFE"},
        {874, "ไทย", "\xE4\xB7\xC2"},
        {932, "日本ソｱ", "\x93\xFA\x96\x7B\x83\x5C\xB1"},
        {936, "中文€", "\xD6\xD0\xCE\xC4\x80"},
        {949, "한국", "\xC7\xD1\xB1\xB9"},
        {950, "中文", "\xA4\xA4\xA4\xE5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage), c.utf8);
        EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage), c.bytes);
        // The way over UTF-16 and the way over the charset must agree with the direct UTF-8
        // conversion, so a fault in one path shows beside the others.
        const std::u16string utf16 = CodePageToUtf16(c.bytes, c.codePage);
        EXPECT_EQ(Utf16ToCodePage(utf16, c.codePage), c.bytes);
        EXPECT_EQ(CharsetToUtf8(c.bytes, CharsetOfCodePage(c.codePage)), c.utf8);
    }
    EXPECT_EQ(CodePageToUtf16("\x93\xFA\x96\x7B", 932), u"日本");
}

TEST(CodePageTest, EverySingleByteRoundTripsInEverySingleByteCodePage)
{
    const std::string bytes = AllBytes();
    for (const int codePage : kSingleByteCodePages) {
        SCOPED_TRACE(codePage);
        const std::string utf8 = CodePageToUtf8(bytes, codePage);
        EXPECT_TRUE(IsValidUtf8(utf8));
        EXPECT_EQ(Utf8ToCodePage(utf8, codePage), bytes);
        const std::u16string utf16 = CodePageToUtf16(bytes, codePage);
        EXPECT_EQ(utf16.size(), bytes.size()); // one character per byte, never composed
        EXPECT_EQ(Utf16ToCodePage(utf16, codePage), bytes);
    }
}

TEST(CodePageTest, BytesWithoutUnicodeMappingGetStandInsThatConvertBack)
{
    struct Case {
        int codePage;
        std::string bytes;
        std::u16string utf16;
    };
    const Case cases[] = {
        {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"}, // as Windows does
        {1253, "\xAA\xD2\xFF", u"\uF8AA\uF8D2\uF8FF"},
        {874, "\xDB\xFC", u"\uF8DB\uF8FC"},
        {932, "\x80\xA0\xFD", u"\u0080\uF8A0\uF8FD"}, // undefined single bytes
        {932, "\x81", u"\u0081"},                     // a lead byte cut off at the end
        {932, "\x81 x", u"\u0081 x"},                 // a lead byte with an invalid trail
        {949, "\xC9\xA1", u"\uF8C9\uF8A1"},           // a user-defined character
        {950, "\x81\x40", u"\u0081@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(CodePageToUtf16(c.bytes, c.codePage), c.utf16);
        EXPECT_EQ(Utf16ToCodePage(c.utf16, c.codePage), c.bytes);
        EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(c.bytes, c.codePage), c.codePage), c.bytes);
    }
}

TEST(CodePageTest, AnyBytesDecodeToValidUnicode)
{
    // The fixed seed makes a failure repeatable. The generator lives outside the loop, so it runs
    // on and gives the code pages different bytes.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const int codePage : kDoubleByteCodePages) {
        SCOPED_TRACE(codePage);
        std::string bytes;
        for (int i = 0; i < 4000; ++i)
            bytes.push_back(static_cast<char>(byte(random)));
        const std::string utf8 = CodePageToUtf8(bytes, codePage);
        EXPECT_TRUE(IsValidUtf8(utf8));
        // Lossless except where the code page itself has two spellings of one character.
        const std::string back = Utf8ToCodePage(utf8, codePage);
        // Compares the decoded text and not the bytes: where two byte pairs mean one character,
        // encoding settles on one of them, and `back` may differ from `bytes`.
        EXPECT_EQ(CodePageToUtf8(back, codePage), utf8);
    }
}

TEST(CodePageTest, UnrepresentableTextBecomesQuestionMarks)
{
    struct Case {
        int codePage;
        const char* utf8;
        std::string bytes;
    };
    // The number of marks matters. A well-formed character that is missing from the code page
    // costs one mark whatever its length, while malformed UTF-8 costs one per byte.
    const Case cases[] = {
        {1252, "日本", "??"},
        {1252, "Ω=1", "?=1"},
        {1252, "\xC2\x80", "?"}, // 0x80 is the euro sign here: U+0080 stands in for no byte
        {1252, "😀", "?"},        // one character, even if UTF-16 needs two units
        {1251, "é", "?"},
        {932, "한", "?"},
        {1252,
         "a\xFF"
         "b",
         "a?b"},                       // invalid UTF-8
        {1252, "\xE2\x82", "??"},      // a cut-off sequence, per byte
        {1252, "\xC0\xAF", "??"},      // an overlong '/'
        {1252, "\xED\xA0\x80", "???"}, // an encoded surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage), c.bytes);
    }
    EXPECT_EQ(Utf16ToCodePage(u"a\xD800"
                              "b",
                              1252),
              "a?b"); // unpaired surrogate
    // The surrogates stand in the wrong order, low before high, so they form no pair and are
    // replaced one by one.
    EXPECT_EQ(Utf16ToCodePage(u"\xDC00\xD800", 932), "??");
    EXPECT_EQ(Utf16ToCodePage(u"😀", 1252), "?");
}

TEST(CodePageTest, CombiningCodePagesNeitherComposeNorLoseLetters)
{
    // Windows keeps base letter and mark apart when decoding; precomposed letters that have no
    // byte of their own are written as letter + mark.
    EXPECT_EQ(CodePageToUtf16("A\xF2", 1258), u"A\u0323");
    // U+1EA0 has no byte in code page 1258, so it is written as 'A' followed by 0xF2, the dot
    // below. Decoding those bytes gives the two units checked above, so the text comes back
    // equivalent but not identical.
    EXPECT_EQ(Utf8ToCodePage("Ạ", 1258), "A\xF2");
    EXPECT_EQ(CodePageToUtf16("\xF9\xD1", 1255), u"\u05E9\u05C1");
}

TEST(CodePageTest, SymbolTextIsOneCodePointPerByte)
{
    const std::string bytes = AllBytes();
    const std::u16string utf16 = CharsetToUtf16(bytes, kSymbolCharset);
    ASSERT_EQ(utf16.size(), 256u);
    for (std::size_t i = 0; i < utf16.size(); ++i)
        EXPECT_EQ(utf16[i], static_cast<char16_t>(i));
    EXPECT_EQ(Utf16ToCharset(utf16, kSymbolCharset), bytes);
    // U+00B7 lies below 256 and becomes the byte 0xB7; U+2022 lies above, so no byte can hold it.
    EXPECT_EQ(Utf8ToCharset("\u00B7\u2022", kSymbolCharset), "\xB7?");
}

TEST(CodePageTest, UnknownCodePagesConvertAsTheAnsiCodePage)
{
    // Byte 0x80 becomes the euro sign as in code page 1252; the real code page 437 has another
    // character there.
    EXPECT_EQ(CodePageToUtf8("\x80\xE9", 437), "€é");
    EXPECT_EQ(Utf8ToCodePage("€é", 0), "\x80\xE9");
    EXPECT_EQ(CharsetToUtf8("\x80", 255), "€");
}

TEST(CodePageTest, LeadBytesPairWithTheirTrailBytes)
{
    EXPECT_TRUE(IsDbcsLeadByte(932, 0x81));
    EXPECT_TRUE(IsDbcsLeadByte(932, 0xFC));
    EXPECT_FALSE(IsDbcsLeadByte(932, 0xA1)); // half-width katakana are single bytes
    EXPECT_FALSE(IsDbcsLeadByte(932, 0xFD));
    EXPECT_TRUE(IsDbcsLeadByte(936, 0xFE));
    EXPECT_FALSE(IsDbcsLeadByte(1252, 0x81));
    EXPECT_TRUE(IsDbcsCodePage(950));
    EXPECT_FALSE(IsDbcsCodePage(CP_ACP));

    // The literal is split because 'b' is a hex digit and would be drawn into the escape before
    // it.
    const std::string text = "a\x83\x5C"
                             "b\x81"; // 'a', ソ, 'b', a cut-off lead byte
    struct Case {
        std::size_t pos;
        std::size_t next;
    };
    // Position 1 steps over both bytes of the pair to 3, and the lead byte at 4 has no partner and
    // counts as one. At or past the end the answer is the text's size, 5, so a stepping loop can
    // stop there.
    const Case cases[] = {{0, 1}, {1, 3}, {3, 4}, {4, 5}, {5, 5}, {9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(NextCharPos(text, c.pos, 932), c.next);
    }
    EXPECT_EQ(NextCharPos(text, 1, 1252), 2u);
    // The length is given explicitly, because the constructor from a C string would stop at the
    // NUL.
    EXPECT_EQ(NextCharPos(std::string("\x81\0", 2), 0, 932), 1u); // never paired with a NUL
}
