/*
 * Checks the font combo, the text combo and the colour palette dialog. The font tests pass pairs
 * of name and character set to Fill and look at the merged entries by index, name and character
 * set; one of them takes the installed fonts instead. The palette dialog runs without a user: an
 * answer is scripted on CColorPalDlgHook before DoModal, which then returns as if it had been
 * chosen. That hook is shared by all the dialogs, so its test resets it at the start and at the
 * end.
 */
#include "platform/dialogs/color_pal_dlg.h"
#include "platform/dialogs/combo_ex.h"
#include "platform/dialogs/font_combo.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/gui_application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(DialogsFontCombo, GetsAndSetsANameWithItsCharacterSet)
{
    CFontCombo combo;
    // The two Arial pairs become one entry at index 0, which puts Symbol at index 1.
    combo.Fill({{"Arial", 0}, {"Arial", 204}, {"Symbol", 2}});
    std::string name = "unchanged";
    BYTE charset = 77;
    // With nothing selected the call fails and must leave the caller's name alone.
    EXPECT_FALSE(combo.GetCurFontName(name, charset));
    EXPECT_EQ(name, "unchanged");
    struct Case {
        const char* name;
        BYTE charset;
        int selected;
        BYTE entryCharset; // the selected entry's
    };
    // The order matters: the first failing lookup follows a successful one, so it shows that a
    // failure clears the old selection and does not just leave it. Asking for Arial with 204
    // selects entry 0, and reading it back gives that entry's own character set, 0.
    const Case cases[] = {
        {"Arial", 204, 0, 0}, // the family's entry stands for its other character sets
        {"Symbol", 2, 1, 2},
        {"Arial", 0, 0, 0},
        {"Arial", 2, -1, 0}, // no such character set: no selection
        {"Times", 0, -1, 0},
        {"", 0, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(combo.SetCurFontName(c.name, c.charset), c.selected >= 0) << c.name;
        EXPECT_EQ(combo.GetCurSel(), c.selected) << c.name;
        if (c.selected >= 0) {
            ASSERT_TRUE(combo.GetCurFontName(name, charset));
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(charset, c.entryCharset);
        }
    }
    combo.SetFocus(TRUE);
    EXPECT_TRUE(combo.HasFocus());
    // Filling again drops the selection.
    combo.SetCurFontName("Arial", 0);
    combo.Fill({{"Arial", 0}});
    EXPECT_EQ(combo.GetCurSel(), -1);
}

TEST(DialogsFontCombo, ListsEachFamilyOnceUnderItsOwnName)
{
    // The installed fonts as the system lists them: a family per character set, some from
    // several makers.
    CFontCombo combo;
    // Nine pairs make four entries. The last pair is listed apart from its family and still joins
    // the DejaVu Sans entry.
    combo.Fill({{"C059", 0}, {"C059", 161}, {"C059", 204}, {"DejaVu Sans", 0},
                {"DejaVu Sans", 2}, {"Kochi Mincho", 128}, {"Kochi Mincho", 129},
                {"Standard Symbols PS", 2}, {"DejaVu Sans", 204}});
    struct Entry {
        const char* name;
        BYTE charset;
        std::vector<BYTE> covered;
    };
    const Entry expected[] = {
        {"C059", 0, {0, 161, 204}},
        {"DejaVu Sans", 0, {0, 2, 204}},
        {"Kochi Mincho", 128, {128, 129}},
        {"Standard Symbols PS", 2, {2}},
    };
    ASSERT_EQ(combo.GetCount(), 4);
    for (int i = 0; i < combo.GetCount(); ++i) {
        const Entry& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(combo.GetText(i), e.name);
        ASSERT_NE(combo.GetItemData(i), nullptr);
        // The entry carries the first character set listed for its family, 128 for Kochi Mincho;
        // the others are only covered by it.
        EXPECT_EQ(combo.GetItemData(i)->charset, e.charset);
        EXPECT_EQ(combo.GetItemData(i)->text, std::to_string(e.charset));
        EXPECT_EQ(combo.GetItemData(i)->flags, 0u);
        // Each character set is tried on each family, so the sets that must not match are checked
        // as well as those that must.
        for (const BYTE charset : {0, 2, 128, 129, 161, 204}) {
            const bool covered = std::find(e.covered.begin(), e.covered.end(), charset) !=
                                 e.covered.end();
            // Printed as an int in a failure message, because a BYTE would be streamed as a
            // character.
            EXPECT_EQ(combo.CoversCharset(i, static_cast<BYTE>(charset)) != FALSE, covered)
                << int{charset};
            // The search by name must agree with CoversCharset: the entry's index where the set is
            // covered, -1 where it is not.
            EXPECT_EQ(combo.FindFontName(e.name, static_cast<BYTE>(charset)), covered ? i : -1)
                << int{charset};
        }
    }
    // An entry a document adds for a font that is not installed stands for its own charset.
    const int added = combo.AddString(
        "Futura", std::make_unique<CFontDesc>(CFontDesc{"204", 204, CFontDesc::kMissing}));
    EXPECT_EQ(combo.FindFontName("Futura", 204), added);
    EXPECT_EQ(combo.FindFontName("Futura", 0), -1);
}

TEST(DialogsFontCombo, TheSystemsFontsShowOnceEachWithoutTheirMakers)
{
    EnsureGuiApplication(); // the font database needs it
    CFontCombo combo;
    combo.FillFromSystem();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GT(combo.GetCount(), 0);
    std::set<std::string> names;
    for (int i = 0; i < combo.GetCount(); ++i) {
        const std::string& name = combo.GetText(i);
        // Inserting a name that is already in the set reports false, which marks a duplicate.
        EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
        // FamilyNameOf leaves a name without a suffix unchanged, so a difference means that the
        // combo kept one.
        EXPECT_EQ(FamilyNameOf(name), name) << name << " names its maker";
    }
}

TEST(DialogsFontCombo, TheToolkitsMakerSuffixIsNotPartOfAFamilysName)
{
    struct Case {
        const char* listed;
        const char* family;
    };
    // Only a bracketed part at the very end, with a name before it, is removed, and only once:
    // "Two [a] [b]" keeps its "[a]". "[x]" alone has no name before it and stays whole.
    const Case cases[] = {
        {"C059 [UKWN]", "C059"},  {"C059 [urw]", "C059"},   {"DejaVu Sans", "DejaVu Sans"},
        {"Odd [Name] Sans", "Odd [Name] Sans"},              {"[x]", "[x]"},
        {"Two [a] [b]", "Two [a]"}, {"Tail ]", "Tail ]"},   {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FamilyNameOf(c.listed), c.family) << c.listed;
}

TEST(DialogsComboEx, TextSelectsTheEntryThatReadsTheSame)
{
    CComboEx combo;
    for (const char* text : {"8", "10", "12"})
        combo.AddString(text);
    struct Case {
        const char* text;
        int selected;
    };
    // Text that matches no entry is kept as typed but selects nothing; "11" comes after "10", so
    // the old selection has to be dropped.
    const Case cases[] = {{"10", 1}, {"11", -1}, {"12", 2}, {"", -1}};
    for (const Case& c : cases) {
        combo.SetText(c.text);
        EXPECT_EQ(combo.GetText(), c.text);
        EXPECT_EQ(combo.GetCurSel(), c.selected) << c.text;
    }
    EXPECT_EQ(combo.SetCurSel(0), 0);
    EXPECT_EQ(combo.GetText(), "8");
    // There are three entries, so index 7 is out of range; this clears the text as well as the
    // selection.
    EXPECT_EQ(combo.SetCurSel(7), -1);
    EXPECT_EQ(combo.GetText(), "");
    EXPECT_FALSE(combo.HasFocus());
    combo.SetFocus(TRUE);
    EXPECT_TRUE(combo.HasFocus());
}

TEST(DialogsColorPalDlg, AnswersTheChosenIndexAfterOk)
{
    CColorPalDlgHook& hook = CColorPalDlgHook::Get();
    hook.Reset();
    // More colours than the palette takes: it keeps indices 0 to 255, as the checks on
    // GetColorValue below show.
    std::vector<COLORREF> colors(300);
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = static_cast<COLORREF>(i * 3);
    struct Case {
        int preselect;
        std::optional<int> answer;
        int result;
        int chosen;
    };
    // An index outside the palette counts as none. Preselecting 300 is recorded as -1, and
    // answering 256, one past the last index, ends in a cancel just as having no answer does.
    const Case cases[] = {
        {15, 200, IDOK, 200},
        {-1, std::nullopt, IDCANCEL, -1},
        {300, 256, IDCANCEL, -1}, // outside the palette
        {0, 0, IDOK, 0},
    };
    for (const Case& c : cases) {
        CColorPalDlg dialog;
        dialog.GetPalette().SetColors(colors.data(), static_cast<int>(colors.size()));
        dialog.GetPalette().SetCurColor(c.preselect);
        hook.ScriptAnswer(c.answer);
        EXPECT_EQ(dialog.DoModal(), c.result);
        // A cancelled dialog is checked by its result alone; the chosen index matters only after
        // IDOK.
        if (c.result == IDOK) {
            EXPECT_EQ(dialog.GetPalette().GetColor(), c.chosen);
        }
    }
    EXPECT_EQ(hook.GetPreselections(), (std::vector<int>{15, -1, -1, 0}));
    CPaletteWeb palette;
    palette.SetColors(colors.data(), static_cast<int>(colors.size()));
    // The colour at index i was set to i * 3, so 255 gives 765, while index 256 gives 0 and not
    // 768.
    EXPECT_EQ(palette.GetColorValue(255), 765u);
    EXPECT_EQ(palette.GetColorValue(256), 0u);
    // An unscripted dialog while scripting is cancelled and counted.
    CColorPalDlg unexpected;
    EXPECT_EQ(unexpected.DoModal(), IDCANCEL);
    // The scripted cancels above are not counted, only this dialog, for which no answer was left.
    EXPECT_EQ(hook.GetUnexpectedCount(), 1);
    hook.Reset();
}

} // namespace
