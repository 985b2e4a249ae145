/*
 * Tests the string functions in cstr, which work on byte strings and take a code page where the
 * meaning of a byte depends on it. Positions and counts are in bytes, and a failed search gives
 * -1. Much of the testing is about code page 932, where the second byte of a character can have
 * the value of a backslash or a letter and must not be mistaken for one. Functions such as Remove,
 * Replace, MakeUpper and the trims change their argument in place, so the tests work on copies or
 * follow one string through several calls.
 */
#include "platform/text/string_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// "ソ" in Shift-JIS: its trail byte is a backslash.
const std::string kSo = "\x83\x5C";

// Gives one byte for each accented letter. The literals are UTF-8, where such a letter takes two
// or more bytes and a mapping by single bytes would not see it.
std::string Cp1252(const char* utf8)
{
    return Utf8ToCodePage(utf8, 1252);
}

} // namespace

TEST(StringOpsTest, ExtractionClampsItsArguments)
{
    const std::string text = "abcdef";
    struct Case {
        int first;
        int count;
        const char* expected;
    };
    // A negative start is moved to 0 while the count stays whole, so {-1, 2} gives "ab" and not
    // "a". A start at or past the length 6, or a negative count, gives an empty string. In the
    // INT_MAX rows the sum of start and count does not fit in an int, so the end cannot be found
    // by simply adding them.
    const Case cases[] = {{2, 3, "cde"},
                          {-1, 2, "ab"},
                          {4, 10, "ef"},
                          {6, 1, ""},
                          {7, 1, ""},
                          {2, -1, ""},
                          {0, 0, ""},
                          {0, 6, "abcdef"},
                          {INT_MAX, INT_MAX, ""},
                          {1, INT_MAX, "bcdef"},
                          {INT_MIN, 1, "a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        SCOPED_TRACE(c.count);
        EXPECT_EQ(cstr::Mid(text, c.first, c.count), c.expected);
    }
    EXPECT_EQ(cstr::Mid(text, 1), "bcdef");
    EXPECT_EQ(cstr::Mid(text, 9), "");
    EXPECT_EQ(cstr::Left(text, 2), "ab");
    EXPECT_EQ(cstr::Left(text, -1), "");
    EXPECT_EQ(cstr::Left(text, 99), text);
    EXPECT_EQ(cstr::Right(text, 2), "ef");
    EXPECT_EQ(cstr::Right(text, -3), "");
    EXPECT_EQ(cstr::Right(text, 99), text);
}

TEST(StringOpsTest, FindReportsPositionsOrMinusOne)
{
    const std::string path = "a\\b\\c";
    struct Case {
        int start;
        int expected;
    };
    // The backslashes are at 1 and 3, and the start position itself is searched, so start 1 finds
    // 1. A negative start gives -1 here; it is not moved to 0 as in Mid.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 3}, {4, -1}, {5, -1}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(cstr::Find(path, '\\', c.start), c.expected);
    }
    EXPECT_EQ(cstr::Find(path, "b\\"), 2);
    EXPECT_EQ(cstr::Find(path, "\\", 2), 3);
    EXPECT_EQ(cstr::Find(path, "x"), -1);
    // An empty search text is found at the start position, even when that is the end of the
    // string, but not beyond it.
    EXPECT_EQ(cstr::Find("abc", "", 3), 3);
    EXPECT_EQ(cstr::Find("abc", "", 4), -1);
    EXPECT_EQ(cstr::Find("abc", "bc", -1), -1);
    EXPECT_EQ(cstr::ReverseFind(path, '\\'), 3);
    EXPECT_EQ(cstr::ReverseFind(path, '/'), -1);
}

TEST(StringOpsTest, DoubleByteSearchesSkipTrailBytes)
{
    // The bytes are 83 5C 5C 78 83 5C. Only the one at 2 is a backslash character; those at 1 and
    // 5 are trail bytes, which is why code page 1252 finds 1 from the left and 5 from the right.
    const std::string text = kSo + "\\x" + kSo; // ソ\xソ
    EXPECT_EQ(cstr::Find(text, '\\', 0, 932), 2);
    EXPECT_EQ(cstr::Find(text, '\\', 0, 1252), 1); // as single bytes the trail byte matches
    EXPECT_EQ(cstr::Find(text, '\\', 3, 932), -1);
    EXPECT_EQ(cstr::Find(text, "\\", 0, 932), 2);
    EXPECT_EQ(cstr::Find(text, "\\x", 0, 932), 2);
    // The search starts at 1, past the lead byte of the first double-byte character, so the match
    // is the second one at 4.
    EXPECT_EQ(cstr::Find(text, kSo, 1, 932), 4);
    EXPECT_EQ(cstr::ReverseFind(text, '\\', 932), 2);
    EXPECT_EQ(cstr::ReverseFind(text, '\\', 1252), 5);

    std::string removed = text;
    // Taking out the trail bytes as well would count 3 and leave two lead bytes without their
    // second halves.
    EXPECT_EQ(cstr::Remove(removed, '\\', 932), 1);
    EXPECT_EQ(removed, kSo + "x" + kSo);

    std::string replaced = text;
    EXPECT_EQ(cstr::Replace(replaced, '\\', '/', 932), 1);
    EXPECT_EQ(replaced, kSo + "/x" + kSo);

    std::string replacedText = text;
    EXPECT_EQ(cstr::Replace(replacedText, "\\", "\\\\", 932), 1);
    EXPECT_EQ(replacedText, kSo + "\\\\x" + kSo);
}

TEST(StringOpsTest, RemoveAndReplaceCountTheirChanges)
{
    std::string text = "a,b,,c";
    EXPECT_EQ(cstr::Remove(text, ','), 3);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(cstr::Remove(text, ','), 0);
    EXPECT_EQ(text, "abc");

    // Replacing a character by itself counts as no change, although the text does contain a 'b'.
    EXPECT_EQ(cstr::Replace(text, 'b', 'b'), 0);
    EXPECT_EQ(cstr::Replace(text, 'b', 'B'), 1);
    EXPECT_EQ(text, "aBc");

    struct Case {
        const char* text;
        const char* oldText;
        const char* newText;
        int count;
        const char* expected;
    };
    // An empty search text matches nothing, so the count is 0 and the loop over the text has an
    // end. "aaa" gives one change because the first match uses up two of the three letters.
    const Case cases[] = {
        {"a--b--c", "--", "+", 2, "a+b+c"},
        {"aaa", "aa", "b", 1, "ba"},      // left to right, no overlaps
        {"axbx", "x", "xx", 2, "axxbxx"}, // the replacement is not searched again
        {"abc", "", "x", 0, "abc"},
        {"abc", "abc", "", 1, ""},
        {"abc", "abcd", "x", 0, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string value = c.text;
        EXPECT_EQ(cstr::Replace(value, c.oldText, c.newText), c.count);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(StringOpsTest, CaseMappingUsesTheCodePagesLetters)
{
    struct Case {
        int codePage;
        std::string lower;
        std::string upper;
    };
    // The capital is not at one fixed distance: in 1252 à and À are 0x20 apart, but š and Š only
    // 0x10. In the 932 row, mapping the trail byte 0x61 to 0x41 would turn the character into a
    // different one. Each row is mapped up and then down again, so every letter needs a partner in
    // both directions.
    const Case cases[] = {
        {1252, Cp1252("abz àéîõüý þ ÿ š œ ž"), Cp1252("ABZ ÀÉÎÕÜÝ Þ Ÿ Š Œ Ž")},
        {1251, Utf8ToCodePage("привет ё", 1251), Utf8ToCodePage("ПРИВЕТ Ё", 1251)},
        {1253, Utf8ToCodePage("αβγ", 1253), Utf8ToCodePage("ΑΒΓ", 1253)},
        {932, "a" + kSo + "\x83\x61", "A" + kSo + "\x83\x61"}, // trail bytes 0x5C and 'a' stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        std::string text = c.lower;
        cstr::MakeUpper(text, c.codePage);
        EXPECT_EQ(text, c.upper);
        cstr::MakeLower(text, c.codePage);
        EXPECT_EQ(text, c.lower);
    }

    // No single-byte capital, or no letter at all: unchanged.
    const std::string unchanged = Cp1252("ß µ × ÷ 123 _!");
    // × and ÷ are 0x20 apart in 1252, just like a pair of letters, so a mapping by distance alone
    // would turn ÷ into ×.
    std::string text = unchanged;
    cstr::MakeUpper(text);
    EXPECT_EQ(text, unchanged);

    // With CP_SYMBOL even the plain ASCII letters have no case.
    std::string symbol = "abc";
    cstr::MakeUpper(symbol, CP_SYMBOL);
    EXPECT_EQ(symbol, "abc");
}

TEST(StringOpsTest, CompareOrdersCharacters)
{
    struct Case {
        std::string a;
        std::string b;
        int codePage;
        int expected;
    };
    // The results are exactly -1, 0 or 1, which lets the loop check the swapped call by changing
    // the sign. In the last two rows the first bytes are 0x81 and 0xA1: as single bytes the first
    // is smaller, but in 932 it starts a double-byte character.
    const Case cases[] = {
        {"abc", "abd", 1252, -1},
        {"abc", "abc", 1252, 0},
        {"ab", "abc", 1252, -1},
        {"b", "a", 1252, 1},
        {"", "", 1252, 0},
        {"\xE9", "z", 1252, 1}, // unsigned
        // A double-byte character sorts after every single byte; byte order would say otherwise.
        {"\x81\x40", "\xA1", 932, 1},
        {"\x81\x40", "\xA1", 1252, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(cstr::Compare(c.a, c.b, c.codePage), c.expected);
        EXPECT_EQ(cstr::Compare(c.b, c.a, c.codePage), -c.expected);
    }
    EXPECT_EQ(cstr::CompareNoCase("ABC", "abc"), 0);
    EXPECT_EQ(cstr::CompareNoCase(Cp1252("Éa"), Cp1252("éA")), 0);
    // '_' is 0x5F, between 'A' (0x41) and 'a' (0x61), so folding to capitals would give 1 instead.
    EXPECT_EQ(cstr::CompareNoCase("_", "A"), -1); // compared lower-case
    EXPECT_EQ(cstr::CompareNoCase("abc", "ABD"), -1);
    EXPECT_EQ(cstr::CompareNoCase("\x83\x61", "\x83\x41", 932), 1); // trail bytes keep their case
}

TEST(StringOpsTest, TrimRemovesWhiteSpaceAtTheEnds)
{
    std::string text = " \t\r\n ab c \v\f ";
    cstr::TrimLeft(text);
    EXPECT_EQ(text, "ab c \v\f ");
    cstr::TrimRight(text);
    EXPECT_EQ(text, "ab c");

    std::string blank = " \t ";
    cstr::TrimRight(blank);
    EXPECT_EQ(blank, "");

    std::string dbcs = kSo + "  ";
    // The trim must stop at the double-byte character and keep both of its bytes.
    cstr::TrimRight(dbcs, 932);
    EXPECT_EQ(dbcs, kSo);
}
