// Gradients shared until they change, name and value lists, rectangle conversions and optional
// values.
#include "storage/object/small_values.h"
#include "storage/stream/memory_stream.h"

#include <gtest/gtest.h>

#include <vector>

TEST(GradientTest, CopiesShareARecordUntilOneChanges)
{
    CGradient first(3, CRgbColor(0x102030), CRgbColor(0x405060));
    EXPECT_EQ(first.GetOffsetX(), 50);
    EXPECT_EQ(first.GetStartIntensity(), 100);
    EXPECT_EQ(CGradient().GetEndColor(), CRgbColor(0xFFFFFF));
    // Copying only adds a reference to the record. The copy gets a record of its own at the first
    // setter that finds it shared, which takes the count of the original back to 1.
    CGradient copy = first;
    EXPECT_TRUE(copy.SharesRecordWith(first));
    EXPECT_EQ(first.GetRefCount(), 2U);
    copy.SetAngle(45);
    EXPECT_FALSE(copy.SharesRecordWith(first));
    EXPECT_EQ(first.GetAngle(), 0);
    EXPECT_EQ(copy.GetAngle(), 45);
    EXPECT_EQ(first.GetRefCount(), 1U);
    EXPECT_FALSE(copy == first);
    // The two records are still separate, so this equality comes from comparing fields and not
    // addresses.
    copy.SetAngle(0);
    EXPECT_TRUE(copy == first); // every field equal
    // An unshared record changes in place; assignment to itself keeps it.
    first.SetBorder(7);
    first = first;
    EXPECT_EQ(first.GetBorder(), 7);
    EXPECT_EQ(first.GetRefCount(), 1U);
}

TEST(GradientTest, SeventyThousandCopiesShareOneRecordFreedOnce)
{
    // More holders than a 16-bit count can tell apart: the record must not go early (the
    // sanitizer reports a use after free or a leak otherwise).
    CGradient original(1);
    {
        // The count is 70000 + 1. In 16 bits it would wrap to 70001 - 65536 = 4465, and the record
        // would be freed after that many releases with holders still using it.
        std::vector<CGradient> copies(70000, original);
        EXPECT_EQ(original.GetRefCount(), 70001U);
        EXPECT_TRUE(copies.back().SharesRecordWith(original));
    }
    EXPECT_EQ(original.GetRefCount(), 1U);
    EXPECT_EQ(original.GetStyle(), 1U);
}

TEST(GradientTest, StreamFormRoundTripsWithASixteenBitStyle)
{
    // The style needs more than 16 bits so that the cut to 0x2345 shows. The other values differ
    // from one another, so fields read in the wrong order would not compare equal.
    CGradient written(0x12345, CRgbColor(0x0000FF), CRgbColor(0x00FF00));
    written.SetAngle(-30);
    written.SetBorder(5);
    written.SetOffsetX(10);
    written.SetOffsetY(90);
    written.SetStartIntensity(20);
    written.SetEndIntensity(80);
    written.SetStepCount(12);
    CMemoryStream memory(0, 256);
    memory << written;
    memory.Seek(0);
    CGradient read;
    // Shares the record that is about to be read into. If reading changed it in place, this
    // gradient would take on the angle -30 as well.
    CGradient sharer = read;
    memory >> read;
    EXPECT_EQ(memory.GetError(), kStreamNoError);
    EXPECT_EQ(read.GetStyle(), 0x2345U); // only the low 16 bits travel
    // Puts back the style bits lost in the stream, so that the comparison below covers the
    // remaining fields.
    read.SetStyle(written.GetStyle());
    EXPECT_TRUE(read == written);
    EXPECT_EQ(sharer.GetAngle(), 0); // reading made the record unique first
}

TEST(StringPairListTest, JoinAssignAndStreamForm)
{
    CStringPairList list;
    list.Append("a", "1");
    list.Append("b", "");
    // A name and its value are joined without a separator, and a single space stands between
    // pairs. An empty value adds nothing after its name.
    EXPECT_EQ(list.Join(), "a1 b");
    list.Insert(0, StringPair{"z", "9"});
    EXPECT_EQ(list.Join(), "z9 a1 b");
    CStringPairList copy;
    copy = list;
    copy = copy;
    EXPECT_EQ(copy.Join(), "z9 a1 b");
    EXPECT_EQ(copy.GetValue(1), "1");

    CMemoryStream memory(0, 64);
    memory << list;
    memory.Seek(0);
    CStringPairList read;
    memory >> read;
    ASSERT_EQ(read.GetCount(), 3U);
    for (std::size_t i = 0; i < read.GetCount(); ++i) {
        // The number of pairs survives the round trip, but each pair comes back with an empty name
        // and an empty value.
        EXPECT_EQ(read.GetName(i), "");
        EXPECT_EQ(read.GetValue(i), "");
    }
    // A damaged count is refused rather than filling memory.
    CMemoryStream damaged(0, 64);
    // Claims almost 2^32 pairs with no data behind the number. The reader has to leave the list
    // empty and set a format error.
    damaged.WriteUInt(0xFFFFFFF0U);
    damaged.Seek(0);
    CStringPairList refused;
    damaged >> refused;
    EXPECT_EQ(refused.GetCount(), 0U);
    EXPECT_EQ(damaged.GetError(), kStreamWrongFormat);
}

TEST(StringPairListTest, ParsesNamesValuesAndQuotedTexts)
{
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    // Blanks outside quotes separate pairs and are otherwise skipped, and the first equals sign
    // splits a name from its value. Inside quotes both are plain text, so x="1=2" yields the value
    // 1=2. A quote that is not closed runs to the end of the text, and a missing name or value
    // becomes an empty string.
    const Case cases[] = {
        {"", {}},
        {"  name  ", {{"name", ""}}},
        {"a=1 b", {{"a", "1"}, {"b", ""}}},
        {"\"long name\"=\"a value\" c=", {{"long name", "a value"}, {"c", ""}}},
        {"x=\"1=2\" \"unclosed", {{"x", "1=2"}, {"unclosed", ""}}},
        {"=v", {{"", "v"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CStringPairList list;
        EXPECT_EQ(list.Parse(c.text), c.pairs.size());
        ASSERT_EQ(list.GetCount(), c.pairs.size());
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(list.GetName(i), c.pairs[i].first);
            EXPECT_EQ(list.GetValue(i), c.pairs[i].second);
        }
    }
}

TEST(SmallValuesTest, RectangleConversionsAndOptionalValues)
{
    // A long rectangle includes its right and bottom edges, while a RECT excludes them, hence 30
    // becomes 31 and 40 becomes 41.
    EXPECT_EQ(LongRectToRect(CLongRect(10, 20, 30, 40)), (RECT{10, 20, 31, 41}));
    EXPECT_EQ(LongRectToRect(CLongRect(0, 0, CLongRect::kEmpty, CLongRect::kEmpty)),
              (RECT{0, 0, 0, 0}));
    // A RECT of no width or height has no inclusive edge to give, so right and bottom become the
    // empty mark while left and top are kept. Subtracting one would give 9 and 19 instead.
    const CLongRect empty = RectToLongRect(RECT{10, 20, 10, 20});
    EXPECT_EQ(empty.left, 10);
    EXPECT_EQ(empty.top, 20);
    EXPECT_EQ(empty.right, CLongRect::kEmpty);
    EXPECT_EQ(empty.bottom, CLongRect::kEmpty);
    const CLongRect back = RectToLongRect(LongRectToRect(CLongRect(10, 20, 30, 40)));
    EXPECT_EQ(back.right, 30);
    EXPECT_EQ(back.bottom, 40);

    // The second field tells whether a value is present. Two absent values are equal whatever
    // their first fields hold, here 1 and 2.
    EXPECT_TRUE((COptionalLong{1, 0} == COptionalLong{2, 0}));
    EXPECT_TRUE((COptionalLong{5, 1} == COptionalLong{5, 1}));
    EXPECT_FALSE((COptionalLong{5, 1} == COptionalLong{6, 1}));
    EXPECT_FALSE((COptionalLong{5, 1} == COptionalLong{5, 0}));
}
