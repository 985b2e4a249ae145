// The view's settings commands: Snap & Glue edits one window's switches, Color Palette the
// drawing's colour table (marking the document modified, no undo step), Document Properties
// closes the text editor first. Every one repaints all windows, also after Cancel.

#include "commands/commands_fixture.h"
#include "document/drawing.h"
#include "platform/dialogs/docum_sheet.h"
#include "platform/dialogs/settings_dlgs.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"
#include "text/editing/text_edit_ctrl.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Answers each command's dialog by script: a test registers a lambda under the dialog's class
// name, and the lambda checks what the dialog shows, may edit it, and returns IDOK or IDCANCEL.
// The outcome is then read from the view, the document and the history. The script has to be in
// place before the command runs. The Snap & Glue switches and colour table tests paint first, so
// that any paint pending afterwards comes from the command.
constexpr UINT kSnapGlue = 32853;
constexpr UINT kColorPalette = 32919;
constexpr UINT kDocumentProperties = 32965;

/// The eight snap switches of a view and the glue switch of its context, in the dialog's order.
std::array<int, 9> SnapSettings(CSchematView& view)
{
    // Each switch becomes 0 or 1 so that the array compares directly with the dialog's values.
    // Glue, at index 1, is the only one read from the draw context.
    return {view.m_bSnap ? 1 : 0,
            view.GetDrawContext()->IsGlueOn() ? 1 : 0,
            view.m_bSnapToRuler ? 1 : 0,
            view.m_bSnapToGrid ? 1 : 0,
            view.m_bSnapToGeometry ? 1 : 0,
            view.m_bSnapToGuides ? 1 : 0,
            view.m_bSnapToHandles ? 1 : 0,
            view.m_bSnapToVertices ? 1 : 0,
            view.m_bSnapToConnectionPoints ? 1 : 0};
}

// Keeps the same order as SnapSettings, since the two arrays are compared element by element. The
// script below fills the dialog by the same indices, so a changed order has to be changed in all
// three places.
std::array<int, 9> DialogSettings(const CSnapDialog& dialog)
{
    return {dialog.m_bSnap,          dialog.m_bGlue,           dialog.m_bSnapToRuler,
            dialog.m_bSnapToGrid,    dialog.m_bSnapToGeometry, dialog.m_bSnapToGuides,
            dialog.m_bSnapToHandles, dialog.m_bSnapToVertices, dialog.m_bSnapToConnectionPoints};
}

/// Whether the window has a part waiting to be painted.
bool HasPendingPaint(CSchematView& view)
{
    // Only the result matters: it is nonzero when some area waits for painting. The rectangle is
    // not used.
    RECT pending{};
    return view.GetUpdateRect(&pending) != FALSE;
}

// Two views share one document, which separates what belongs to a window, the switches, from what
// reaches all windows, the repaint.
TEST(SnapGlueCommand, TheDialogShowsAndWritesBackOnlyThisWindowsSwitches)
{
    CommandsWindow window;
    CRecordingFrame otherFrame;
    const int bar = CFrameWnd::kScrollBarSize;
    ASSERT_TRUE(otherFrame.CreateFrame(RECT{0, 0, 400 + bar, 300 + bar}, nullptr, true));
    CSchematView other;
    ASSERT_TRUE(other.Create(0, RECT{0, 0, 400, 300}, &otherFrame, 1, &window.document));
    other.OnInitialUpdate();
    // In the order of SnapSettings: snap, glue, grid, guides and connection points are on; ruler,
    // geometry, handles and vertices are off.
    const std::array<int, 9> initial{1, 1, 0, 1, 0, 1, 0, 0, 1};
    ASSERT_EQ(SnapSettings(window.view), initial) << "a new window's switches";
    window.document.SetModifiedFlag(FALSE);

    // The cases run on one window and build on each other, so their order matters. Cancel offers
    // the opposite of every initial value, the second case changes only index 1, and the third
    // turns all nine values the second one left.
    const struct {
        const char* name;
        int answer;
        std::array<int, 9> chosen;
        std::array<int, 9> after;
    } cases[] = {
        {"Cancel keeps every value", IDCANCEL, {0, 0, 1, 0, 1, 0, 1, 1, 0}, initial},
        {"glue off", IDOK, {1, 0, 0, 1, 0, 1, 0, 0, 1}, {1, 0, 0, 1, 0, 1, 0, 0, 1}},
        {"every switch turned", IDOK, {0, 1, 1, 0, 1, 0, 1, 1, 0}, {0, 1, 1, 0, 1, 0, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew in each round because an accepted dialog changes where the next one starts.
        const std::array<int, 9> before = SnapSettings(window.view);
        // Both windows are painted until nothing is pending; otherwise leftover paint from the
        // setup or the previous round would pass for the command's repaint.
        window.Paint();
        other.Invalidate(FALSE);
        other.UpdateWindow();
        ASSERT_FALSE(HasPendingPaint(window.view));
        ASSERT_FALSE(HasPendingPaint(other));
        const int steps = window.History().GetStepCount();
        {
            CDialogScript dialogs;
            dialogs.Answer("CSnapDialog", [&](CWnd& shown) {
                // The cast to a reference throws if another kind of window is shown, so a wrong
                // dialog cannot go unnoticed.
                auto& dialog = dynamic_cast<CSnapDialog&>(shown);
                EXPECT_EQ(DialogSettings(dialog), before);
                EXPECT_EQ(dialog.m_bGuidesAvailable, 1) << "a page's window has guides";
                dialog.m_bSnap = c.chosen[0];
                dialog.m_bGlue = c.chosen[1];
                dialog.m_bSnapToRuler = c.chosen[2];
                dialog.m_bSnapToGrid = c.chosen[3];
                dialog.m_bSnapToGeometry = c.chosen[4];
                dialog.m_bSnapToGuides = c.chosen[5];
                dialog.m_bSnapToHandles = c.chosen[6];
                dialog.m_bSnapToVertices = c.chosen[7];
                dialog.m_bSnapToConnectionPoints = c.chosen[8];
                return c.answer;
            });
            window.Run(kSnapGlue);
        }
        EXPECT_EQ(SnapSettings(window.view), c.after);
        // Compared with the initial values in every round, not with the previous ones, as no round
        // may touch the second view.
        EXPECT_EQ(SnapSettings(other), initial) << "another window keeps its own";
        EXPECT_TRUE(HasPendingPaint(window.view));
        EXPECT_TRUE(HasPendingPaint(other));
        EXPECT_EQ(window.History().GetStepCount(), steps) << "no undo step";
        EXPECT_FALSE(window.document.IsModified());
    }
    EXPECT_TRUE(window.IsEnabled(kSnapGlue));
    // This view was created by the test and not by the fixture, so the test also destroys it.
    other.DestroyWindow();
}

// The dialog is told that guides are not available, yet the guide switch it returns is still
// written to the view.
TEST(SnapGlueCommand, AWindowShowingAGroupOffersNoGuidesButStoresWhatComesBack)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    window.Select({a, b});
    window.Run(command_ids::kGroup);
    // The two boxes were the only figures on the page, so after grouping the group is at index 0.
    auto* group = dynamic_cast<CGroupFigure*>(window.Order()[0]);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->GetId(), 0);
    window.view.DeselectByLayer(-1);
    window.view.SetShownFigure(group);
    // Both values are returned in turn, so whatever the switch held before, at least one round has
    // to change it.
    for (const int returned : {1, 0}) {
        SCOPED_TRACE(returned);
        CDialogScript dialogs;
        dialogs.Answer("CSnapDialog", [&](CWnd& shown) {
            auto& dialog = dynamic_cast<CSnapDialog&>(shown);
            EXPECT_EQ(dialog.m_bGuidesAvailable, 0);
            dialog.m_bSnapToGuides = returned;
            return IDOK;
        });
        window.Run(kSnapGlue);
        EXPECT_EQ(window.view.m_bSnapToGuides ? 1 : 0, returned);
    }
}

// Figures refer to a colour by its index, so changing entry 5 recolours the rectangle without
// editing it. A pixel inside the rectangle shows the result, and a new window for each case keeps
// one case's colours out of the next.
TEST(ColorPaletteCommand, AChangedEntryRecoloursItsFiguresMarksTheDocumentAndMakesNoStep)
{
    constexpr BYTE kEntry = 5;
    const COLORREF red = RGB(220, 0, 0);
    const COLORREF blue = RGB(0, 0, 200);
    // OK alone does not mark the document: writing red over red leaves it unmodified. Cancel is
    // offered blue but must still draw red.
    const struct {
        const char* name;
        int answer;
        COLORREF chosen;
        COLORREF drawn;
        bool modified;
    } cases[] = {
        {"red to blue", IDOK, blue, blue, true},
        {"OK without a change", IDOK, red, red, false},
        {"Cancel", IDCANCEL, blue, red, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        window.document.GetDrawing().SetColor(kEntry, red);
        window.AddRectangle({40, 40}, {200, 150}, kEntry);
        window.SetGrid(0, 0, FALSE);
        window.Paint();
        // The middle of the rectangle, 40 + 200 / 2 and 40 + 150 / 2, well away from its outline.
        const POINT inside = window.Context().DocToDevicePoint(CDPoint(140, 115));
        ASSERT_EQ(window.Picture()->GetPixel(inside.x, inside.y), red);
        window.document.SetModifiedFlag(FALSE);
        // A copy, not a reference, so it still holds the old colours after the command has changed
        // the table.
        const std::array<COLORREF, CDrawing::kColorCount> before =
            window.document.GetDrawing().GetColors();
        const int steps = window.History().GetStepCount();
        {
            CDialogScript dialogs;
            dialogs.Answer("CPaletteDlg", [&](CWnd& shown) {
                auto& dialog = dynamic_cast<CPaletteDlg&>(shown);
                EXPECT_EQ(dialog.m_bEditColors, 1);
                // The dialog must open with the drawing's whole table, not just the entry this
                // test edits.
                for (int i = 0; i < CDrawing::kColorCount; ++i)
                    EXPECT_EQ(dialog.GetPalette().GetColorValue(i),
                              before[static_cast<std::size_t>(i)])
                        << i;
                dialog.SetEntry(kEntry, c.chosen);
                return c.answer;
            });
            window.Run(kColorPalette);
        }
        // Has to be checked before UpdateWindow, which paints at once and leaves nothing pending.
        EXPECT_TRUE(HasPendingPaint(window.view)) << "repainted in every case";
        window.view.UpdateWindow();
        EXPECT_EQ(window.Picture()->GetPixel(inside.x, inside.y), c.drawn);
        // Entry 5 is left out because its expected value depends on the case; the pixel has
        // already shown it.
        for (int i = 0; i < CDrawing::kColorCount; ++i) {
            if (i == kEntry)
                continue;
            EXPECT_EQ(window.document.GetDrawing().GetColor(i), before[static_cast<std::size_t>(i)])
                << i;
        }
        EXPECT_EQ(window.document.IsModified() != FALSE, c.modified);
        EXPECT_EQ(window.History().GetStepCount(), steps) << "the Undo menu is unchanged";
        EXPECT_FALSE(window.document.CanUndo());
        EXPECT_TRUE(window.IsEnabled(kColorPalette));
    }
}

// The order is proved from inside the script: its lambda runs while the sheet is shown, and by
// then the editor must be closed and the box must hold the typed text.
TEST(DocumentPropertiesCommand, AnOpenEditorWritesItsTextBackBeforeTheSheetOpens)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100}, {300, 100});
    ASSERT_TRUE(window.view.BeginTextEdit(box, nullptr, FALSE, FALSE));
    window.view.GetTextEditCtrl()->ReplaceSel("typed", TRUE);
    const double pageWidth = window.view.GetPageWidth();
    // The checks in the lambda are skipped silently if the sheet never opens, so this flag makes
    // that a failure.
    bool asked = false;
    {
        CDialogScript dialogs;
        dialogs.Answer("CDocumSheet", [&](CWnd& shown) {
            asked = true;
            EXPECT_FALSE(window.view.IsEditingText());
            EXPECT_EQ(box->GetTextBlock(0)->GetText(), "typed");
            auto& sheet = dynamic_cast<CDocumSheet&>(shown);
            EXPECT_FALSE(sheet.m_strPageWidth.empty());
            return IDCANCEL;
        });
        // The editor is still open here, so the command must be available during text editing and
        // close the editor itself.
        ASSERT_TRUE(window.IsEnabled(kDocumentProperties));
        window.Run(kDocumentProperties);
    }
    EXPECT_TRUE(asked);
    // Cancel drops the sheet's values only; the text written back before the sheet opened stays.
    EXPECT_EQ(box->GetTextBlock(0)->GetText(), "typed");
    EXPECT_DOUBLE_EQ(window.view.GetPageWidth(), pageWidth) << "Cancel changes nothing";
    EXPECT_TRUE(HasPendingPaint(window.view));
}

} // namespace
