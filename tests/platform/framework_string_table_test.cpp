/*
 * Checks lookup of texts by number and the splitting of texts that hold several fields. A lookup
 * uses the one registered program table, whose entries win over the framework's own texts.
 * Registering swaps that shared table and returns the old one, so a test that swaps it has to put
 * it back.
 */
#include "platform/framework/string_table.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct TextCase {
    UINT id;
    const char* text;
};

TEST(StringTableTest, LoadsProgramAndFrameworkTextsByNumber)
{
    const TextCase cases[] = {
        {33254, "#ERROR!"},
        {33192, "Page"},
        {33197, "There is not enough memory to complete current operation."},
        {33108, "Check Default Internet Browser!\n\nSelect Default Browser:\n"
                "Edit-->Preferences-->Internet-->Browser"},
        {57345, "Ready"},
        {61440, "Open"},
        {61441, "Save As"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(LoadString(c.id), c.text);
    }
}

TEST(StringTableTest, UnknownNumberGivesEmptyText)
{
    EXPECT_EQ(LoadString(0), "");
    EXPECT_EQ(LoadString(33255), "");
    EXPECT_EQ(LoadString(0xFFFFFFFF), "");
    // LoadString gives the same empty text for a missing entry as for an empty one; the optional
    // tells them apart.
    EXPECT_FALSE(TryLoadString(33255).has_value());
    ASSERT_TRUE(TryLoadString(33254).has_value());
}

TEST(StringTableTest, RegisteredTableReplacesTheOldOneAndOverridesFrameworkTexts)
{
    static constexpr std::array kTable{CStringTableEntry{10, "ten"},
                                       CStringTableEntry{57345, "Idle"}};
    // The checks up to the restoring call are EXPECTs, which carry on after a failure; an ASSERT
    // would return early and leave this table registered for later tests.
    const auto previous = RegisterStringTable(kTable);
    EXPECT_EQ(LoadString(10), "ten");
    EXPECT_EQ(LoadString(57345), "Idle");
    EXPECT_EQ(LoadString(33254), "");     // the program's table is no longer registered
    EXPECT_EQ(LoadString(61440), "Open"); // the framework's own texts stay
    RegisterStringTable(previous);
    EXPECT_EQ(LoadString(57345), "Ready");
    EXPECT_EQ(LoadString(33254), "#ERROR!");
}

TEST(StringTableTest, ExtractsFieldsOfDocumentTemplateText)
{
    const std::string text = LoadString(111);
    const struct {
        int index;
        BOOL found;
        const char* field;
    } cases[] = {
        {0, TRUE, ""},
        {1, TRUE, "Schemograph"},
        {3, TRUE, "Schemograph Documents(*.sgd)"},
        {4, TRUE, ".SGD"},
        {6, TRUE, "Schemograph Document"},
        {7, FALSE, ""},
        {-1, FALSE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The old content shows that a failed extraction clears the field. Indexes 0 and 7 both
        // give empty text, so only the return value separates an empty field from a missing one.
        std::string field = "stale";
        EXPECT_EQ(AfxExtractSubString(field, text, c.index), c.found);
        EXPECT_EQ(field, c.field);
    }
}

TEST(StringTableTest, SplitsCommandTextIntoPromptAndTooltip)
{
    // The text splits at the newline and nothing is trimmed, so the tooltip keeps its leading
    // space; without a newline all of it is prompt.
    const std::string action = LoadString(33049);
    EXPECT_EQ(GetPromptText(action), "Action1");
    EXPECT_EQ(GetTooltipText(action), " Action1");
    EXPECT_EQ(GetPromptText("Ready"), "Ready");
    EXPECT_EQ(GetTooltipText("Ready"), "");
    EXPECT_EQ(GetPromptText("\nOnly a tip"), "");
    EXPECT_EQ(GetTooltipText("\nOnly a tip"), "Only a tip");
}

} // namespace
