/*
 * Checks how font descriptions compare, how a table keyed by number stores them in id order, and
 * how it merges equal fonts. Merging rests on the equality tested first: two fonts that differ
 * only in their missing flag share one id. The last test covers the lookups between locales and
 * character sets, which need no table.
 */
#include "core/font_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

FontDescription Font(const char* name, BYTE charset, BYTE missing = 0)
{
    FontDescription font;
    font.Set(name, charset, missing);
    return font;
}

// Lists the ids in stored order, so one comparison checks both the order and the content of a
// table.
std::vector<int> IdsOf(const CFontTable& table)
{
    std::vector<int> ids;
    for (int index = 0; index < table.GetSize(); ++index)
        ids.push_back(table.GetAt(index).id);
    return ids;
}

} // namespace

TEST(FontDescriptionTest, EqualityIgnoresTheMissingFlag)
{
    EXPECT_EQ(Font("Arial", 0, 0), Font("Arial", 0, 1));
    EXPECT_NE(Font("Arial", 0), Font("Arial", 204));
    EXPECT_NE(Font("Arial", 0), Font("arial", 0));
    EXPECT_EQ(FontDescription(), FontDescription());
}

TEST(FontDescriptionTest, SetCutsTheNameTo31Bytes)
{
    // Of 40 characters 31 are kept, and the terminator takes index 31.
    const std::string longName(40, 'x');
    const FontDescription font = Font(longName.c_str(), 2, 1);
    EXPECT_EQ(font.GetName(), std::string(31, 'x'));
    EXPECT_EQ(font.name[31], '\0');
    EXPECT_EQ(font.charset, 2);
    EXPECT_EQ(font.missing, 1);

    FontDescription reused = Font("Times New Roman", 0);
    reused.Set("Arial", 0, 0);
    EXPECT_EQ(reused.GetName(), "Arial"); // no tail of the longer name left behind
    EXPECT_EQ(g_DefaultFontDescription, Font("Arial", 0));
}

TEST(FontTableTest, AddKeepsIdOrderAndRefusesDuplicates)
{
    CFontTable table;
    EXPECT_TRUE(table.Add(5, Font("Arial", 0)));
    EXPECT_TRUE(table.Add(2, Font("Symbol", 2)));
    EXPECT_TRUE(table.Add(9, Font("Courier New", 0)));
    EXPECT_EQ(IdsOf(table), (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(table.GetHighestId(), 9);

    // A taken id is refused even for a different font, and the entry already there stays as it
    // was.
    EXPECT_FALSE(table.Add(5, Font("Tahoma", 0)));
    EXPECT_EQ(table.Find(5)->font, Font("Arial", 0));
    // The two misses differ: 3 falls in a gap between stored ids, 10 lies beyond the highest.
    EXPECT_EQ(table.Find(3), nullptr);
    EXPECT_EQ(table.Find(10), nullptr);
    EXPECT_EQ(table.Find(9)->font, Font("Courier New", 0));

    EXPECT_TRUE(table.Add(1, Font("Tahoma", 0)));
    EXPECT_EQ(table.GetHighestId(), 9); // an insertion before others never raises it

    table.RemoveAll();
    EXPECT_EQ(table.GetSize(), 0);
    EXPECT_EQ(table.GetHighestId(), 0);
}

TEST(FontTableTest, GetOrAddIdMergesEqualFonts)
{
    const FontDescription arial = Font("Arial", 0);

    CFontTable sameId;
    sameId.Add(5, arial);
    // The font under id 5 is equal apart from the missing flag, so the requested id is confirmed.
    EXPECT_EQ(sameId.GetOrAddId(5, Font("Arial", 0, 1)), 5);

    CFontTable elsewhere;
    elsewhere.Add(2, arial);
    elsewhere.Add(5, Font("Arial", 204));
    // Id 5 belongs to another character set, but an equal font is stored under 2; that id is
    // returned and nothing is added.
    EXPECT_EQ(elsewhere.GetOrAddId(5, arial), 2);
    EXPECT_EQ(elsewhere.GetSize(), 2);

    CFontTable absent;
    absent.Add(2, Font("Symbol", 2));
    absent.Add(9, Font("Tahoma", 0));
    // Id 2 is taken by another font and no entry equals this one, so it is added under the highest
    // id plus one: 9 + 1 = 10.
    EXPECT_EQ(absent.GetOrAddId(2, arial), 10);
    EXPECT_EQ(IdsOf(absent), (std::vector<int>{2, 9, 10}));
    EXPECT_EQ(absent.GetHighestId(), 10);
    EXPECT_EQ(absent.GetOrAddId(7, arial), 10); // now found by font

    CFontTable empty;
    // The requested id is not used even when it is free: the highest id of an empty table is 0, so
    // the new entry gets 1.
    EXPECT_EQ(empty.GetOrAddId(0, arial), 1);
}

TEST(FontTableTest, GetOrAddIdNeverWrapsPastTheLastId)
{
    CFontTable table;
    table.Add(0, Font("A", 0));
    table.Add(1, Font("B", 0));
    table.Add(0xFFFF, Font("C", 0));
    // One more than the highest id would be 0x10000, so the lowest free id is used instead: 0 and
    // 1 are taken, which leaves 2.
    EXPECT_EQ(table.GetOrAddId(0xFFFF, Font("D", 0)), 2);
    EXPECT_EQ(IdsOf(table), (std::vector<int>{0, 1, 2, 0xFFFF}));
    EXPECT_EQ(table.Find(2)->font, Font("D", 0));
    EXPECT_EQ(table.Find(0xFFFF)->font, Font("C", 0));
}

TEST(FontTableTest, LocaleAndCharsetLookups)
{
    BYTE charset = 99;
    EXPECT_TRUE(GetLocaleCharset(0x0419, &charset)); // Russian
    EXPECT_EQ(charset, 204);
    EXPECT_TRUE(GetLocaleCharset(0x0409, &charset));
    EXPECT_EQ(charset, 0);

    LCID locale = 0x1234;
    // The test does not fix which locale is found, only that it leads back to the same character
    // set.
    EXPECT_TRUE(FindLocaleForCharset(204, &locale));
    BYTE back = 0;
    EXPECT_TRUE(GetLocaleCharset(locale, &back));
    EXPECT_EQ(back, 204);

    locale = 0x1234;
    EXPECT_FALSE(FindLocaleForCharset(2, &locale));  // symbol: no code page
    EXPECT_FALSE(FindLocaleForCharset(77, &locale)); // a set no locale uses
    // Failed lookups leave the output variable untouched.
    EXPECT_EQ(locale, 0x1234u);
}
