/*
 * Checks how property sections take values, lay them out as bytes, read them back and travel
 * inside a storage file. The first tests work on one section in memory: SetValue puts raw bytes
 * in, WrittenSection serializes them, and ReadSection parses bytes into another section. Damaged
 * input and string values follow, then a set of two sections that goes into a storage and is read
 * both by a Python script and by CPropertySet. The last test replays seed files through the fuzz
 * entry. Many expected layouts are spelled out number by number with Bytes, so a mistake shared by
 * writer and reader still shows up.
 */
#include "ppt/property_set.h"
#include "ppt_test_support.h"
#include "storage/api/sv_storage.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ppt_test;

namespace {

constexpr PropertyFormatId kSummaryFormat = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                             0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr PropertyFormatId kUserFormat = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                          0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

std::vector<std::uint8_t> ItemIds(const CPropertySection& section)
{
    // Ids are cut to one byte to keep the expected lists short, so 258 would look like 2. Tests
    // that compare through this helper have to stay below 256.
    std::vector<std::uint8_t> ids;
    for (const CPropertyItem& item : section.GetItems())
        ids.push_back(static_cast<std::uint8_t>(item.GetId()));
    return ids;
}

// Gives the serialized section: its size, the item count, a table of id and offset pairs, then the
// padded values.
std::vector<std::uint8_t> WrittenSection(const CPropertySection& section)
{
    CMemoryStream stream(0, 1024);
    section.Write(stream);
    return StreamBytes(stream);
}

// Builds a value in the form the section reader expects, a four-byte type followed by the payload,
// with no padding of its own.
std::vector<std::uint8_t> TypedValue(std::uint32_t type, const std::vector<std::uint8_t>& value)
{
    return Bytes().U32(type).Raw(value).data;
}

// The bytes go in as they are. Apart from a dictionary, a value that should survive ReadSection
// must therefore begin with its type, as TypedValue makes it.
void SetValue(CPropertySection& section, std::uint32_t id, const std::vector<std::uint8_t>& bytes)
{
    section.SetProperty(id, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

/// Reads a section from the bytes; answers whether the reading went to its end.
BOOL ReadSection(const std::vector<std::uint8_t>& bytes, CPropertySection& section)
{
    std::vector<std::uint8_t> copy = bytes;
    // An empty vector may have a null data(); reserving one byte gives it storage without changing
    // its size.
    copy.reserve(1);
    CMemoryStream stream(copy.data(), static_cast<std::uint32_t>(copy.size()), kStreamRead);
    return section.Read(stream);
}

} // namespace

TEST(PropertySectionTest, ItemsStaySortedWithOneItemPerId)
{
    CPropertySection section(kSummaryFormat);
    SetValue(section, 5, {1});
    SetValue(section, 2, {2});
    SetValue(section, 9, {3});
    // The second value for id 5 replaces the first, even though it is longer, and adds no second
    // item.
    SetValue(section, 5, {4, 4});
    SetValue(section, 0, {5}); // id 0 does nothing
    EXPECT_EQ(ItemIds(section), (std::vector<std::uint8_t>{2, 5, 9}));
    CMemoryStream value(0, 64);
    EXPECT_TRUE(section.GetProperty(5, value));
    EXPECT_EQ(StreamBytes(value), (std::vector<std::uint8_t>{4, 4}));
    // The value stream comes back positioned at its start, so a caller can read it without a Seek.
    EXPECT_EQ(value.Tell(), 0u);
    EXPECT_FALSE(section.GetProperty(7, value));
    EXPECT_FALSE(section.GetProperty(0, value));

    CMemoryStream from(0, 64);
    from.Write("xyz", 3);
    // With the position at 1, the section must still take all three bytes and must put the
    // position back to 1 afterwards.
    from.Seek(1);
    section.SetPropertyFromStream(7, from);
    EXPECT_EQ(from.Tell(), 1u);
    EXPECT_TRUE(section.GetProperty(7, value));
    EXPECT_EQ(StreamBytes(value), (std::vector<std::uint8_t>{'x', 'y', 'z'}));
}

TEST(PropertySectionTest, ValuesArePaddedToFourBytes)
{
    CPropertySection section(kSummaryFormat);
    SetValue(section, 2, {1, 2, 3, 4, 5});
    SetValue(section, 3, {6, 7, 8, 9, 10, 11, 12});
    SetValue(section, 4, {13, 14, 15, 16});
    // The size covers the whole section: 8 bytes for size and count, 24 for three id and offset
    // pairs, then values of 8, 8 and 4, which makes 52. Offsets count from the start of the
    // section, so the values begin at 32, 40 and 48. Five bytes gain three zeros, seven gain one,
    // and four gain none.
    const std::vector<std::uint8_t> expected = Bytes()
                                                   .U32(8 + 24 + 8 + 8 + 4)
                                                   .U32(3)
                                                   .U32(2)
                                                   .U32(32)
                                                   .U32(3)
                                                   .U32(40)
                                                   .U32(4)
                                                   .U32(48)
                                                   .Raw({1, 2, 3, 4, 5, 0, 0, 0})
                                                   .Raw({6, 7, 8, 9, 10, 11, 12, 0})
                                                   .Raw({13, 14, 15, 16})
                                                   .data;
    EXPECT_EQ(WrittenSection(section), expected);
}

TEST(PropertySectionTest, DictionaryIsWrittenAsPropertyZeroAndReadBack)
{
    CPropertyNameList names;
    names.Set(2, "a");
    names.Set(3, "bc");
    names.Set(4, ""); // an empty name does nothing
    EXPECT_EQ(names.FindByName("bc"), 3u);
    // Zero is the answer for an unknown name, so it cannot also stand for a named property.
    EXPECT_EQ(names.FindByName("x"), 0u);
    CPropertySection section(kUserFormat);
    section.SetDictionary(names);
    ASSERT_EQ(section.GetItems().size(), 1u);
    EXPECT_EQ(section.GetItems()[0].GetId(), 0u);
    // After the entry count come id, length and characters for each name. The length includes the
    // ending zero, so "a" has length 2. Entries follow each other without padding: 4 + 10 + 11 =
    // 25 bytes.
    const std::vector<std::uint8_t> dictionary =
        Bytes().U32(2).U32(2).U32(2).Raw({'a', 0}).U32(3).U32(3).Raw({'b', 'c', 0}).data;
    EXPECT_EQ(section.GetItems()[0].GetBytes(), dictionary);
    EXPECT_EQ(dictionary.size(), 25u);
    // Padding appears only in the written form: the item keeps 25 bytes, while the section holds
    // 28. The value starts at 16, after the 8 leading bytes and one id and offset pair.
    const std::vector<std::uint8_t> written = WrittenSection(section);
    EXPECT_EQ(written,
              Bytes().U32(16 + 28).U32(1).U32(0).U32(16).Raw(dictionary).Raw({0, 0, 0}).data);

    CPropertySection read(kUserFormat);
    EXPECT_TRUE(ReadSection(written, read));
    CPropertyNameList back;
    EXPECT_TRUE(read.GetDictionary(back));
    ASSERT_EQ(back.GetEntries().size(), 2u);
    EXPECT_EQ(back.GetEntries()[0].name, "a");
    EXPECT_EQ(back.GetEntries()[1].name, "bc");
}

TEST(PropertySectionTest, Utf16DictionaryNameReadsBack)
{
    CPropertySection section(kUserFormat);
    // The length 6 counts bytes: two UTF-16 units and a two-byte terminator. The lookup below
    // still uses the narrow text "ab".
    SetValue(section, CPropertySection::kDictionaryId,
             Bytes().U32(1).U32(7).U32(6).Raw({'a', 0, 'b', 0, 0, 0}).data);
    CPropertyNameList names;
    EXPECT_TRUE(section.GetDictionary(names));
    EXPECT_EQ(names.FindByName("ab"), 7u);
}

TEST(PropertySectionTest, ReadingTakesKnownTypesAndSkipsOthers)
{
    // Types 30 and 65 begin with a count in bytes, type 31 with a count in two-byte units. The
    // count 2 under type 31 thus covers four bytes, the letter and its terminator.
    const struct {
        std::uint32_t type;
        std::vector<std::uint8_t> value; // after the type
        bool taken;
    } cases[] = {
        {3, {1, 0, 0, 0}, true},
        {2, {1, 0}, true},
        {17, {9}, true},
        {64, {1, 2, 3, 4, 5, 6, 7, 8}, true},
        {30, {3, 0, 0, 0, 'a', 'b', 0}, true},
        {31, {2, 0, 0, 0, 'a', 0, 0, 0}, true},
        {65, {2, 0, 0, 0, 0xAB, 0xCD}, true},
        {19, {1, 0, 0, 0}, false},             // VT_UI4
        {12, {3, 0, 0, 0, 1, 0, 0, 0}, false}, // VT_VARIANT
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CPropertySection section(kSummaryFormat);
        SetValue(section, 2, TypedValue(c.type, c.value));
        // A known item behind the tested one shows that an unknown type is stepped over and does
        // not end the reading.
        SetValue(section, 5, TypedValue(3, {7, 0, 0, 0}));
        CPropertySection read(kSummaryFormat);
        ASSERT_TRUE(ReadSection(WrittenSection(section), read));
        EXPECT_EQ(ItemIds(read),
                  c.taken ? (std::vector<std::uint8_t>{2, 5}) : (std::vector<std::uint8_t>{5}));
        if (c.taken) {
            // The comparison also fixes the length: type 2 must come back as 6 bytes, type and
            // payload, not as the 8 bytes it fills after padding.
            EXPECT_EQ(read.GetItems()[0].GetBytes(), TypedValue(c.type, c.value));
        }
    }
}

TEST(PropertySectionTest, BytesBeyondTheStreamStopTheReading)
{
    // The size is 8 + 8 + 12 = 28: the leading fields, one pair, and a value at offset 16 made of
    // type, length 4 and four characters.
    const std::vector<std::uint8_t> good =
        Bytes().U32(28).U32(1).U32(2).U32(16).U32(30).U32(4).Raw({'a', 'b', 'c', 0}).data;
    {
        CPropertySection read(kSummaryFormat);
        EXPECT_TRUE(ReadSection(good, read));
        EXPECT_EQ(read.GetItems().size(), 1u);
    }
    // Some of these numbers wrap in 32-bit arithmetic and then look small: 0xFFFFFFF0 + 16 gives
    // 0, and 0x80000000 units of two bytes also give 0. A bounds check must compare with the bytes
    // that remain instead of adding or multiplying first.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"short", {1, 2, 3}},
        {"size beyond", Bytes().U32(1000).U32(1).U32(2).U32(16).U32(3).U32(1).data},
        {"count beyond", Bytes().U32(24).U32(0x10000000).U32(2).U32(16).U32(3).U32(1).data},
        {"offset beyond", Bytes().U32(24).U32(1).U32(2).U32(0xFFFFFFF0).U32(3).U32(1).data},
        {"string beyond",
         Bytes().U32(28).U32(1).U32(2).U32(16).U32(30).U32(0xFFFFFFFF).U32(0).data},
        {"wide beyond", Bytes().U32(28).U32(1).U32(2).U32(16).U32(31).U32(0x80000000).U32(0).data},
        {"dictionary beyond",
         Bytes().U32(32).U32(1).U32(0).U32(16).U32(0xFFFFFFFF).U32(2).U32(0xFFFFFFF0).U32(0).data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPropertySection read(kSummaryFormat);
        EXPECT_FALSE(ReadSection(c.bytes, read));
        EXPECT_TRUE(read.GetItems().empty());
    }
    // A dictionary entry longer than the item ends the names.
    CPropertySection section(kUserFormat);
    SetValue(section, CPropertySection::kDictionaryId,
             Bytes().U32(2).U32(2).U32(2).Raw({'a', 0}).U32(3).U32(0x7FFFFFFF).data);
    CPropertyNameList names;
    // The answer stays TRUE and the name before the bad length is kept, whereas the damaged
    // sections above make Read fail.
    EXPECT_TRUE(section.GetDictionary(names));
    EXPECT_EQ(names.GetEntries().size(), 1u);
}

TEST(PropertySetTest, StringValuesReadAsText)
{
    // Type 30 is also accepted with UTF-16 text in it, as the second case shows. A string of
    // nothing but its terminator counts as no text, and so do another type, a count beyond the
    // bytes, and a stream too short to hold the type.
    const struct {
        std::vector<std::uint8_t> bytes;
        BOOL taken;
        std::string text;
    } cases[] = {
        {Bytes().U32(30).U32(4).Raw({'a', 'b', 'c', 0}).data, TRUE, "abc"},
        {Bytes().U32(30).U32(6).Raw({'a', 0, 'b', 0, 0, 0}).data, TRUE, "ab"},
        {Bytes().U32(31).U32(3).Raw({'x', 0, 'y', 0, 0, 0}).data, TRUE, "xy"},
        {Bytes().U32(31).U32(1).Raw({0, 0}).data, FALSE, ""},
        {Bytes().U32(3).U32(4).data, FALSE, ""},
        {Bytes().U32(30).U32(0x7FFFFFFF).Raw({'a'}).data, FALSE, ""},
        {Bytes().U32(31).U32(0x7FFFFFFF).Raw({'a'}).data, FALSE, ""},
        {Bytes().U16(30).data, FALSE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        std::vector<std::uint8_t> bytes = c.bytes;
        CMemoryStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()), kStreamRead);
        std::string text;
        EXPECT_EQ(ReadPropertyString(stream, text), c.taken);
        EXPECT_EQ(text, c.text);
    }
}

TEST(PropertySetTest, SetWrittenIntoAStorageReadsInOlefileAndAnIndependentReader)
{
    CScratchFolder folder;
    const std::string path = folder.File("properties.cfs");
    CPropertySection summary(kSummaryFormat);
    SetValue(summary, 2, TypedValue(30, Bytes().U32(5).Raw({'D', 'e', 'c', 'k', 0}).data));
    SetValue(summary, 1, TypedValue(2, {0xE4, 0x04})); // code page 1252
    CPropertySection user(kUserFormat);
    CPropertyNameList names;
    names.Set(2, "a");
    names.Set(3, "bc");
    user.SetDictionary(names);
    SetValue(user, 2, TypedValue(65, Bytes().U32(5).Raw({1, 2, 3, 4, 5}).data));
    SetValue(user, 3, TypedValue(3, Bytes().U32(42).data));
    {
        // The enclosing block ends the set first and the storage holder after it, before the
        // script opens the same path.
        CRefHolder<SvStorage> storage(new SvStorage(path, 0x80A, 0));
        ASSERT_EQ(storage->GetError(), kStreamNoError);
        // An octal escape ends after three digits, so the name is the character 5 followed by
        // "SummaryInformation".
        CPropertySet set(*storage.Get(), "\005SummaryInformation");
        ASSERT_TRUE(set.IsUsable());
        set.AddSection(summary);
        set.AddSection(user);
        // The dictionary counts as an item beside ids 2 and 3.
        EXPECT_EQ(set.FindSection(kUserFormat)->GetItems().size(), 3u);
        EXPECT_EQ(set.FindSection(PropertyFormatId{}), nullptr);
        set.Write();
    }
    const std::string output =
        RunCommand(std::string(kPython) + " \"" + ToolsFolder() + "/read_property_set.py\" \"" +
                   path + "\" \"\005SummaryInformation\"");
    ASSERT_NE(output.find("exit=0"), std::string::npos) << output;
    EXPECT_EQ(LineValue(output, "olefile.2"), "Deck") << output;
    EXPECT_EQ(LineValue(output, "header"), "fffe,0,4,2");
    EXPECT_EQ(LineValue(output, "sections"), "2");
    // The line holds the format bytes in hex, the section size and the item count. The size is 8 +
    // 16 for the leading fields and two pairs, 8 for the padded code page, and 16 for the 13 bytes
    // of the title value, together 48.
    EXPECT_EQ(LineValue(output, "section0"),
              Hex({kSummaryFormat.begin(), kSummaryFormat.end()}) + ",48,2");
    EXPECT_EQ(LineValue(output, "section0.2"), "str:Deck");
    EXPECT_EQ(LineValue(output, "section1.dictionary"), "2:a;3:bc");
    EXPECT_EQ(LineValue(output, "section1.2"), "blob:0102030405");
    EXPECT_EQ(LineValue(output, "section1.3"), "i4:42");

    // And the set reads back through the storage.
    CRefHolder<SvStorage> storage(new SvStorage(path, 0x803, 0));
    CPropertySet set(*storage.Get(), "\005SummaryInformation");
    ASSERT_TRUE(set.Read());
    ASSERT_EQ(set.GetSections().size(), 2u);
    EXPECT_EQ(ItemIds(set.GetSections()[1]), (std::vector<std::uint8_t>{0, 2, 3}));
    CPropertyNameList back;
    EXPECT_TRUE(set.GetSections()[1].GetDictionary(back));
    EXPECT_EQ(back.FindByName("bc"), 3u);
}

TEST(PropertySetTest, FuzzSeedsReplay)
{
    const struct {
        const char* name;
        int properties; // -1: the reading stopped
    } cases[] = {
        {"two-sections.bin", 5},
        {"truncated.bin", -1},
        {"huge-count.bin", -1},
        {"empty.bin", -1},
    };
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "ppt/fuzz/property_set";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ifstream in(folder / c.name, std::ios::binary);
        // Without this check a missing file would yield no bytes, and its result could pass for an
        // expected -1.
        ASSERT_TRUE(in.good());
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        EXPECT_EQ(FuzzReadPropertySet(bytes), c.properties);
    }
}
