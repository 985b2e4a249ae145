#include "platform/dialogs/color_pal_dlg.h"
#include "platform/dialogs/combo_ex.h"
#include "platform/dialogs/font_combo.h"
#include "platform/framework/message_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(DialogsFontCombo, GetsAndSetsANameWithItsCharacterSet)
{
    CFontCombo combo;
    combo.Fill({{"Arial", 0}, {"Arial", 204}, {"Symbol", 2}});
    std::string name = "unchanged";
    BYTE charset = 77;
    EXPECT_FALSE(combo.GetCurFontName(name, charset));
    EXPECT_EQ(name, "unchanged");
    struct Case {
        const char* name;
        BYTE charset;
        int selected;
    };
    const Case cases[] = {
        {"Arial", 204, 1}, {"Symbol", 2, 2},
        {"Arial", 0, 0},   {"Arial", 2, -1}, // no such character set: no selection
        {"Times", 0, -1},  {"", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(combo.SetCurFontName(c.name, c.charset), c.selected >= 0) << c.name;
        EXPECT_EQ(combo.GetCurSel(), c.selected) << c.name;
        if (c.selected >= 0) {
            ASSERT_TRUE(combo.GetCurFontName(name, charset));
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(charset, c.charset);
        }
    }
    combo.SetFocus(TRUE);
    EXPECT_TRUE(combo.HasFocus());
    // Filling again drops the selection.
    combo.SetCurFontName("Arial", 0);
    combo.Fill({{"Arial", 0}});
    EXPECT_EQ(combo.GetCurSel(), -1);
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
    const Case cases[] = {{"10", 1}, {"11", -1}, {"12", 2}, {"", -1}};
    for (const Case& c : cases) {
        combo.SetText(c.text);
        EXPECT_EQ(combo.GetText(), c.text);
        EXPECT_EQ(combo.GetCurSel(), c.selected) << c.text;
    }
    EXPECT_EQ(combo.SetCurSel(0), 0);
    EXPECT_EQ(combo.GetText(), "8");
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
    std::vector<COLORREF> colors(300);
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = static_cast<COLORREF>(i * 3);
    struct Case {
        int preselect;
        std::optional<int> answer;
        int result;
        int chosen;
    };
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
        if (c.result == IDOK) {
            EXPECT_EQ(dialog.GetPalette().GetColor(), c.chosen);
        }
    }
    EXPECT_EQ(hook.GetPreselections(), (std::vector<int>{15, -1, -1, 0}));
    CPaletteWeb palette;
    palette.SetColors(colors.data(), static_cast<int>(colors.size()));
    EXPECT_EQ(palette.GetColorValue(255), 765u);
    EXPECT_EQ(palette.GetColorValue(256), 0u);
    // An unscripted dialog while scripting is cancelled and counted.
    CColorPalDlg unexpected;
    EXPECT_EQ(unexpected.DoModal(), IDCANCEL);
    EXPECT_EQ(hook.GetUnexpectedCount(), 1);
    hook.Reset();
}

} // namespace
