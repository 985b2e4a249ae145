// The Grid dialog: the view's grid settings shown in the decimal form of the drawing's unit,
// read back only on OK, without an undo step; Show Grid changes nothing.

#include "commands/commands_fixture.h"
#include "core/formula_names.h"
#include "core/length_text.h"
#include "document/saved_view_state.h"
#include "platform/dialogs/rul_grid_dlg.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Opens the Grid dialog through a scripted answer and checks how the view's grid lengths become
// text in the dialog and return as lengths on OK. The settings live in the view and not in the
// document's history, so the tests look at the view's members directly and expect nothing to undo.
// As with the other dialogs, an answer has to be scripted before the command runs. The last test
// carries the settings to a second window through a saved view state.
constexpr UINT kGridDialog = 32821;
constexpr UINT kShowGrid = 32781;

struct GridWindow : CommandsWindow {
    GridWindow() { CDialogHook::Get().Reset(); }
    ~GridWindow()
    {
        // Fails if a scripted dialog was never opened, since its checks would then have been
        // skipped unnoticed.
        EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);
        CDialogHook::Get().Reset();
    }

    void Answer(int result, std::function<void(CRulGridDlg&)> fill)
    {
        // The captures are copies because the function is called only when the command opens the
        // dialog.
        CDialogHook::Get().ScriptAnswer("CRulGridDlg", [result, fill](CWnd& dialog) {
            fill(dynamic_cast<CRulGridDlg&>(dialog));
            return result;
        });
    }
};

TEST(GridDialog, FeetAndInchesAreShownAndReadInDecimalFeet)
{
    GridWindow window;
    window.document.SetUnits(kUnitFeetDecimalInches);
    window.view.m_dGridSpacingX = 3050.0; // one foot
    window.view.m_dGridSpacingY = 1525.0;
    window.Answer(IDOK, [](CRulGridDlg& dialog) {
        EXPECT_EQ(dialog.m_nUnits, kUnitFeetDecimal);
        EXPECT_EQ(dialog.m_strSpacingX, FormatLength(3050.0, kUnitFeetDecimal, TRUE));
        EXPECT_EQ(dialog.m_strSpacingY, FormatLength(1525.0, kUnitFeetDecimal, TRUE));
        dialog.m_strSpacingX = "2";
        dialog.m_strOriginY = "0.5";
        dialog.m_nDensityX = 2;
        dialog.m_bVariableGrid = 0;
        dialog.m_bPrintGrid = 1;
    });
    window.Run(kGridDialog);
    // A foot is 3050, so the typed 2 gives 6100 and the origin of 0.5 gives 1525.
    EXPECT_DOUBLE_EQ(window.view.m_dGridSpacingX, 6100.0);
    // This text was not edited, so the value has gone out as text and come back without loss.
    EXPECT_DOUBLE_EQ(window.view.m_dGridSpacingY, 1525.0);
    EXPECT_DOUBLE_EQ(window.view.m_ptGridOrigin.y, 1525.0);
    EXPECT_EQ(window.view.m_nGridDensityX, 2);
    EXPECT_EQ(window.view.m_bVariableGrid, 0);
    EXPECT_EQ(window.view.m_bPrintGrid, 1);
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(GridDialog, ALengthWithAUnitIsConvertedAndCancelKeepsEverything)
{
    GridWindow window;
    window.document.SetUnits(kUnitInchesDecimal);
    window.Answer(IDOK, [](CRulGridDlg& dialog) {
        EXPECT_EQ(dialog.m_nUnits, kUnitInchesDecimal);
        // The unit typed wins over the drawing's inches: a millimetre is 10, so 5 mm gives 50.
        dialog.m_strSpacingX = "5 mm";
    });
    window.Run(kGridDialog);
    EXPECT_DOUBLE_EQ(window.view.m_dGridSpacingX, 50.0);

    // Every field is set to something other than its present value, so a single one written back
    // despite Cancel would show.
    window.Answer(IDCANCEL, [](CRulGridDlg& dialog) {
        dialog.m_strSpacingX = "9";
        dialog.m_strSpacingY = "9";
        dialog.m_strOriginX = "9";
        dialog.m_strOriginY = "9";
        dialog.m_nDensityX = 0;
        dialog.m_nDensityY = 0;
        dialog.m_bVariableGrid = 0;
        dialog.m_bPrintGrid = 1;
    });
    window.Run(kGridDialog);
    EXPECT_DOUBLE_EQ(window.view.m_dGridSpacingX, 50.0);
    EXPECT_DOUBLE_EQ(window.view.m_dGridSpacingY, 0.0);
    EXPECT_DOUBLE_EQ(window.view.m_ptGridOrigin.x, 0.0);
    EXPECT_DOUBLE_EQ(window.view.m_ptGridOrigin.y, 0.0);
    EXPECT_EQ(window.view.m_nGridDensityX, 1);
    EXPECT_EQ(window.view.m_nGridDensityY, 1);
    EXPECT_EQ(window.view.m_bVariableGrid, 1);
    EXPECT_EQ(window.view.m_bPrintGrid, 0);
    window.Run(kShowGrid); // routed, and does nothing
    EXPECT_EQ(window.view.m_bVariableGrid, 1);
}

TEST(GridDialog, TheSettingsTravelWithTheSavedViewState)
{
    GridWindow window;
    window.document.SetUnits(kUnitMillimeters);
    window.Answer(IDOK, [](CRulGridDlg& dialog) {
        dialog.m_strSpacingX = "3";
        dialog.m_strOriginX = "1.5";
        dialog.m_nDensityY = 0;
        dialog.m_bPrintGrid = 1;
    });
    window.Run(kGridDialog);
    CSavedViewState state;
    window.view.SaveViewState(state);
    // The second window starts with its own defaults, so the values checked below can only have
    // come through the state: 3 mm is 30 and 1.5 mm is 15.
    CommandsWindow other;
    other.view.LoadViewState(state);
    EXPECT_DOUBLE_EQ(other.view.m_dGridSpacingX, 30.0);
    EXPECT_DOUBLE_EQ(other.view.m_ptGridOrigin.x, 15.0);
    EXPECT_EQ(other.view.m_nGridDensityY, 0);
    EXPECT_EQ(other.view.m_bPrintGrid, 1);
}

} // namespace
