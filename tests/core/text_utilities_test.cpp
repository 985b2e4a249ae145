/*
 * Exercises the string, colour, font size and pointer search helpers with literal inputs. Where a
 * helper edits its argument in place, a test checks both the return value and the text left
 * behind, so a wrong report and a wrong edit fail separately. The longer tests walk a table of
 * cases and put the current input in the trace, so a failure names its row. No state passes
 * between the tests, and their order does not matter.
 */
#include "core/text_utilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextUtilitiesTest, RemoveAndEscapeReportWhetherTheyChangedAnything)
{
    std::string text = "a-b--c";
    EXPECT_TRUE(RemoveChar(text, '-'));
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(RemoveChar(text, '-'));
    EXPECT_EQ(text, "abc");

    std::string lines = "one\ntwo\n\nthree";
    // Each break gets its own '\r' in front, so the adjacent pair "\n\n" becomes "\r\n\r\n".
    EXPECT_TRUE(EscapeChar(lines, '\n', '\r'));
    EXPECT_EQ(lines, "one\r\ntwo\r\n\r\nthree");
    std::string plain = "no breaks";
    EXPECT_FALSE(EscapeChar(plain, '\n', '\r'));
    EXPECT_EQ(plain, "no breaks");
}

TEST(TextUtilitiesTest, DoubleAmpersandsReturnsTheNewLength)
{
    std::string text = "A&B&&C";
    // Existing pairs are not recognised as already doubled: six characters with three ampersands
    // give 6 + 3 = 9.
    EXPECT_EQ(DoubleAmpersands(text), 9);
    EXPECT_EQ(text, "A&&B&&&&C");
    std::string none = "AB";
    EXPECT_EQ(DoubleAmpersands(none), 2);
}

TEST(TextUtilitiesTest, CountLeadingBlanks)
{
    struct Case {
        const char* text;
        int start;
        int expected;
    };
    // A start outside the text gives -1, and so does one equal to its length (2 in "ab"). A tab
    // counts as one blank. Blanks that run to the end of the text count as 0, as in "a   " from 1.
    const Case cases[] = {
        {"ab", 2, -1},    {"ab", 5, -1}, {"ab", -1, -1}, {"a   ", 1, 0}, {"a  b", 1, 2},
        {"a \t b", 1, 3}, {"ab", 0, 0},  {"", 0, -1},    {" x", 0, 1},   {"\t", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.start));
        EXPECT_EQ(CountLeadingBlanks(c.text, c.start), c.expected);
    }
}

TEST(TextUtilitiesTest, ExtractUrlFindsTheWordOfTheFirstPrefixThatBeginsAWord)
{
    struct Case {
        const char* text;
        bool found;
        const char* result;
    };
    // A bare prefix is accepted at the very end of the text but not when a blank follows it.
    const Case cases[] = {
        {"get ftp://files/a now", true, "ftp://files/a"},
        {"xftp://a", false, "xftp://a"},
        {"go ftp://", true, "ftp://"},
        {"go ftp:// now", false, "go ftp:// now"},
        {"ftp://a then mailto:b", true, "mailto:b"}, // an earlier prefix wins
        {"see\twww.example.org\r\n", true, "www.example.org"},
        {"xhttp://no http://yes", true, "http://yes"}, // the search goes on behind a word
        {"Visit HTTP://Example.COM/Path/File.HTML today", true,
         "HTTP://Example.COM/Path/File.HTML"},
        {"MAILTO:Jane.Doe@Example.org", true, "MAILTO:Jane.Doe@Example.org"},
        {"No Address Here", false, "No Address Here"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(ExtractUrl(text), c.found ? TRUE : FALSE);
        EXPECT_EQ(text, c.result) << "the address keeps its case; nothing found keeps the text";
    }
}

TEST(TextUtilitiesTest, ColorToHexWritesRedGreenBlue)
{
    // The colour value keeps red in its lowest byte, so 0x0A0B0C comes out with its bytes
    // reversed, as "0C0B0A".
    EXPECT_EQ(ColorToHex(0x0000FF), "FF0000");
    EXPECT_EQ(ColorToHex(0x0A0B0C), "0C0B0A");
    EXPECT_EQ(ColorToHex(RGB(255, 255, 255)), "FFFFFF");
    EXPECT_EQ(ColorToHex(0), "000000");
    EXPECT_EQ(ColorToHex(RGB(0xAB, 0xCD, 0xEF)), "ABCDEF");
}

TEST(TextUtilitiesTest, FontSizeToHtmlSizeAtEveryBoundary)
{
    // The pairs sit on both sides of each step: 6 gives 1 and 7 gives 2, 16 gives 5 and 17 gives
    // 6. Beyond the ends the result stays at 1 or 7.
    const std::vector<std::pair<int, int>> cases = {
        {-5, 1}, {6, 1},  {7, 2},  {8, 2},  {9, 3},  {10, 3}, {11, 4},   {12, 4},
        {13, 5}, {16, 5}, {17, 6}, {29, 6}, {30, 7}, {72, 7}, {1000, 7},
    };
    for (const auto& [points, size] : cases) {
        SCOPED_TRACE(points);
        EXPECT_EQ(FontSizeToHtmlSize(points), size);
    }
}

TEST(TextUtilitiesTest, RtfEscapeCharEscapesWhatRtfReserves)
{
    EXPECT_EQ(RtfEscapeChar("\n"), "\\par");
    EXPECT_EQ(RtfEscapeChar("\\"), "\\\\");
    EXPECT_EQ(RtfEscapeChar("{"), "\\{");
    EXPECT_EQ(RtfEscapeChar("}"), "\\}");
    EXPECT_EQ(RtfEscapeChar("x"), "x");
    EXPECT_EQ(RtfEscapeChar("\xE9"), "\xE9");
    EXPECT_EQ(RtfEscapeChar(""), "");
    EXPECT_EQ(RtfEscapeChar(nullptr), "");
}

TEST(TextUtilitiesTest, FindPtrIndexFindsTheFirstEqualPointer)
{
    int a = 0;
    int b = 0;
    int c = 0;
    // &a is stored twice, so index 0 rather than 2 shows that the search stops at the first match.
    const std::vector<int*> array = {&a, &b, &a};
    EXPECT_EQ(FindPtrIndex<int>(array, &a), 0);
    EXPECT_EQ(FindPtrIndex<int>(array, &b), 1);
    EXPECT_EQ(FindPtrIndex<int>(array, &c), -1);
    EXPECT_EQ(FindPtrIndex<int>({}, &c), -1);
}

} // namespace
