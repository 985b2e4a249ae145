/*
 * Checks a 16-byte class identifier whose copies share one record until a value changes, and a
 * list that searches for such identifiers by value. Sharing is observed by comparing the addresses
 * GetData returns, while equality compares values. The remaining tests fix the arithmetic, the
 * text forms, the byte layout and the sort order, mostly against one known identifier given both
 * as text and as numbers.
 */
#include "storage/object/class_id.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kPowerPointText = "64818D10-4F9B-11CF-86EA-00AA00B929E8";

CClassId PowerPointClassId()
{
    return {0x64818D10, 0x4F9B, 0x11CF, 0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8};
}

} // namespace

TEST(ClassIdTest, DefaultValuesShareTheEmptyRecordUntilOneChanges)
{
    CClassId a;
    const CClassId b;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(&a.GetData(), &b.GetData());

    // Changing a has to give it a record of its own. Writing into the shared one would make b, and
    // later default values, stop being empty.
    a += 1;
    EXPECT_NE(&a.GetData(), &b.GetData());
    EXPECT_EQ(a.GetData().Data1, 1u);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(CClassId().IsEmpty());
}

TEST(ClassIdTest, CopiesShareARecordAndChangeOnlyTheirOwnValue)
{
    const CClassId original = PowerPointClassId();
    CClassId copy = original;
    EXPECT_EQ(&copy.GetData(), &original.GetData());

    const CClassId& self = copy;
    // Assigning a value to itself must not lose the record it holds.
    copy = self;
    EXPECT_EQ(copy, original);

    copy += 5;
    EXPECT_EQ(original, PowerPointClassId());
    EXPECT_EQ(copy.GetData().Data1, 0x64818D15u);
}

TEST(ClassIdTest, AdditionCarriesFromData1IntoData2)
{
    // Data1 wraps to 0 and carries 1 into Data2, which wraps as well. The carry out of Data2 is
    // dropped, so Data3 keeps its 7.
    CClassId id(0xFFFFFFFF, 0xFFFF, 7, 0, 0, 0, 0, 0, 0, 0, 0);
    id += 1;
    EXPECT_EQ(id.GetData().Data1, 0u);
    EXPECT_EQ(id.GetData().Data2, 0u); // wraps modulo 2^16
    EXPECT_EQ(id.GetData().Data3, 7u);

    // 0xFFFFFFFE + 3 is 0x100000001: Data1 keeps the low 32 bits, 1, and the carry turns Data2
    // from 3 into 4.
    CClassId other(0xFFFFFFFE, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    other += 3;
    EXPECT_EQ(other.GetData().Data1, 1u);
    EXPECT_EQ(other.GetData().Data2, 4u);
}

TEST(ClassIdTest, TextFormsRoundTrip)
{
    CClassId id;
    ASSERT_TRUE(id.SetFromText(kPowerPointText));
    EXPECT_EQ(id, PowerPointClassId());
    // The output mixes cases: the first three groups are upper case, the last eight bytes lower
    // case. Input is accepted in either case.
    EXPECT_EQ(id.GetHexText(), "64818D10-4F9B-11CF-86ea-00aa00b929e8");
    EXPECT_EQ(id.GetInitializerText(),
              "0x64818D10,0x4F9B,0x11CF,0x86,0xea,0x00,0xaa,0x00,0xb9,0x29,0xe8");

    CClassId lower;
    ASSERT_TRUE(lower.SetFromText("64818d10-4f9b-11cf-86ea-00aa00b929e8"));
    EXPECT_EQ(lower, id);

    CClassId again;
    ASSERT_TRUE(again.SetFromText(id.GetHexText()));
    EXPECT_EQ(again, id);
}

TEST(ClassIdTest, RefusedTextLeavesThePreviousValue)
{
    const std::string valid = kPowerPointText;
    // Braces, one character too few, one too many, no text, a wrong separator, and a text of the
    // right length of 36 with its hyphens misplaced.
    std::vector<std::string> refused = {
        "{" + valid + "}",
        valid.substr(0, 35),
        valid + "0",
        "",
        "64818D10+4F9B-11CF-86EA-00AA00B929E8",
        "64818D104F9B-11CF-86EA-00AA00B929E8-",
    };
    // A non-hexadecimal character at every digit position.
    for (std::size_t i = 0; i < valid.size(); ++i) {
        if (valid[i] == '-')
            continue;
        std::string bad = valid;
        // Even positions get the first letter after F, odd ones a space, which number parsers of
        // the C library would skip in front of digits.
        bad[i] = (i % 2 == 0) ? 'G' : ' ';
        refused.push_back(bad);
    }

    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        // Every field is nonzero and different, so a refused text that had already overwritten
        // some of them would show.
        CClassId id(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
        const CClassId before = id;
        EXPECT_FALSE(id.SetFromText(text));
        EXPECT_EQ(id, before);
    }
}

TEST(ClassIdTest, BytesAreTheGuidMemoryOrder)
{
    const auto bytes = PowerPointClassId().GetBytes();
    // The first three fields are stored low byte first, so 0x64818D10 becomes 10 8D 81 64. The
    // last eight bytes keep their order.
    const std::array<BYTE, 16> expected = {0x10, 0x8D, 0x81, 0x64, 0x9B, 0x4F, 0xCF, 0x11,
                                           0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(CClassId(std::span<const BYTE, 16>(expected)), PowerPointClassId());

    CClassId shared = PowerPointClassId();
    const CClassId keeper = shared;
    const std::array<BYTE, 16> zeros{};
    // Assigning bytes also has to leave the record shared with keeper untouched.
    shared = std::span<const BYTE, 16>(zeros);
    EXPECT_TRUE(shared.IsEmpty());
    EXPECT_EQ(keeper, PowerPointClassId());
}

TEST(ClassIdTest, OrderComparesData3AndData4BeforeData2AndData1)
{
    struct Case {
        const char* what;
        CClassId smaller;
        CClassId larger;
    };
    // In the four middle cases a field of lower rank points the other way, so a wrong ranking
    // fails. Data3 compares by its low byte first: 0x0200 has low byte 00 and sorts before 0x0001
    // with 01, although it is the larger number. In the last case, signed bytes would turn 0x80
    // into -128 and reverse the result.
    const Case cases[] = {
        {"Data1 decides last",
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Data2 before Data1",
         {9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Data3 low byte first",
         {0, 9, 0x0200, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0x0001, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Data3 before Data4",
         {0, 0, 0x0100, 0xFF, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Data4 before Data2",
         {0, 9, 5, 0, 0, 0, 0, 0, 0, 0, 1},
         {0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 2}},
        {"bytes unsigned",
         {0, 0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.smaller < c.larger);
        EXPECT_FALSE(c.larger < c.smaller);
    }
    // Equal values are not less than each other, as a strict order needs.
    EXPECT_FALSE(PowerPointClassId() < PowerPointClassId());
}

TEST(ClassIdListTest, ContainsComparesTheValues)
{
    CClassIdList list;
    EXPECT_FALSE(list.Contains(CClassId()));
    list.Append(PowerPointClassId());
    list.Append(CClassId());
    EXPECT_TRUE(list.Contains(PowerPointClassId()));
    EXPECT_TRUE(list.Contains(CClassId()));
    // Differs from the stored empty identifier in Data1 alone.
    EXPECT_FALSE(list.Contains(CClassId(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
    EXPECT_EQ(list.GetAt(0), PowerPointClassId());
    EXPECT_EQ(list.GetCount(), 2u);
}
