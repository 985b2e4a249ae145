// The "Text Properties..." sheet: what it shows, one undo step for the figures' texts or the
// editor's selection, the caret's format without a step, and the drawing's text defaults.

#include "commands/commands_fixture.h"
#include "document/drawing.h"
#include "figures/picture_figure.h"
#include "platform/dialogs/font_text_sheet.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Runs the text command against a scripted sheet. A test builds boxes whose text has one known
// character run, queues an answer that reads what the pages show and writes into their m_Chosen,
// then runs the command and checks the runs, the drawing's defaults and the history. The answer
// has to be queued before the command runs, because the callback is called while the sheet is
// being shown. The dialog hook is shared between tests, so the fixture resets it before and after
// each one.
constexpr UINT kTextData = 32926;

struct SheetWindow : CommandsWindow {
    SheetWindow() { CDialogHook::Get().Reset(); }
    // An answer left in the queue means that the command never opened the sheet. Without this
    // check the expectations inside the callback would be skipped and the test could still pass.
    ~SheetWindow()
    {
        EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);
        CDialogHook::Get().Reset();
    }

    // The text gets exactly one character run covering all of it, so FirstRun speaks for every
    // character of the box.
    CFigure* TextBox(CDPoint at, const std::string& text, int size, int color)
    {
        CFigure* box = Box(at, {200, 80});
        CTextBlock& block = *box->GetTextBlock(0);
        block.SetText(text);
        // The old runs go first, so that the run appended below becomes run 0, the one FirstRun
        // reads.
        block.DeleteCharRuns();
        auto run = std::make_unique<CharRun>();
        // End is the index after the run's last character: "abc" gives 3, for characters 0 to 2.
        run->End = static_cast<int>(text.size());
        run->Size.SetValue(size);
        run->Color.SetValue(color);
        block.GetCharRuns().push_back(std::move(run));
        return box;
    }

    void Answer(int result, std::function<void(CFontTextSheet&)> fill)
    {
        // Both arguments are captured by value, since the callback runs later, inside the command,
        // when Answer has already returned.
        CDialogHook::Get().ScriptAnswer("CFontTextSheet", [result, fill](CWnd& sheet) {
            // A cast to a reference throws when the window is of another type, so a wrong sheet
            // cannot pass unnoticed.
            fill(dynamic_cast<CFontTextSheet&>(sheet));
            return result;
        });
    }

    CDrawing& Drawing() { return document.GetDrawing(); }
    // Needs a figure with a text block and at least one character run; neither pointer is checked
    // here.
    static CharRun& FirstRun(CFigure* figure) { return *figure->GetTextBlock(0)->GetCharRun(0); }
};

TEST(TextFormatSheet, WithNothingSelectedOnlyTheDefaultsChange)
{
    SheetWindow window;
    CFigure* box = window.TextBox({100, 100}, "abc", 12, 2);
    // 17 differs from the box's 12, so the size shown tells which of the two the sheet was filled
    // from.
    window.Drawing().GetDefaultChar().Size.SetValue(17);
    window.Answer(IDOK, [](CFontTextSheet& sheet) {
        EXPECT_EQ(sheet.GetCaption(), "Text Properties...");
        EXPECT_EQ(sheet.GetFontPage().GetShown().size, 17);
        sheet.GetFontPage().m_Chosen.bold = 1;
        sheet.GetFontPage().m_Chosen.size = 30;
        sheet.GetParagraphPage().m_Chosen.align = 2;
    });
    window.Run(kTextData);
    EXPECT_EQ(window.Drawing().GetDefaultChar().Size.GetInt(), 30);
    EXPECT_TRUE(window.Drawing().GetDefaultChar().IsBold());
    EXPECT_EQ(window.Drawing().GetDefaultPara().HAlign.GetByte(), 2);
    EXPECT_EQ(SheetWindow::FirstRun(box).Size.GetInt(), 12);
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(TextFormatSheet, FiguresWithoutTextArePassedOverAndTheRestChangeInOneStep)
{
    SheetWindow window;
    auto picture = std::make_unique<CPictureFigure>();
    // Taken before the move below, which leaves the unique_ptr empty; the figure itself stays at
    // the same address.
    CFigure* noText = picture.get();
    window.Root().AddChild(std::move(picture));
    noText->SetContext(&window.Context());
    noText->UpdateBounds();
    ASSERT_EQ(noText->GetTextBlock(0), nullptr);
    CFigure* a = window.TextBox({100, 100}, "first", 12, 2);
    CFigure* b = window.TextBox({400, 100}, "second", 9, 3);
    // The picture comes first on purpose: a sheet filled from the first selected figure, whatever
    // it is, would have no text to show.
    window.Select({noText, a, b});
    const auto before = window.Model();
    window.Answer(IDOK, [](CFontTextSheet& sheet) {
        EXPECT_EQ(sheet.GetFontPage().GetShown().size, 12); // the first figure with text
        EXPECT_EQ(sheet.GetFontPage().GetShown().color, 2);
        sheet.GetFontPage().m_Chosen.italic = 1;
        sheet.GetFontPage().m_Chosen.color = 7;
        sheet.GetParagraphPage().m_Chosen.align = -1; // no alignment: stored as left
        sheet.GetParagraphPage().m_Chosen.leftIndent = 25.0;
        sheet.GetTextBlockPage().m_Chosen.transparent = FALSE;
        sheet.GetTextBlockPage().m_Chosen.backgroundColor = 4;
        sheet.GetTextBlockPage().m_Chosen.top = 12.5;
    });
    window.Run(kTextData);
    for (CFigure* figure : {a, b}) {
        const CTextBlock& block = *figure->GetTextBlock(0);
        EXPECT_TRUE(SheetWindow::FirstRun(figure).IsItalic());
        EXPECT_EQ(SheetWindow::FirstRun(figure).Color.GetByte(), 7);
        EXPECT_EQ(block.GetParaRun(0)->HAlign.GetByte(), 0);
        EXPECT_DOUBLE_EQ(block.GetParaRun(0)->LeftInd.GetValue(), 25.0);
        EXPECT_EQ(block.GetTextBkgnd(), 5); // colour 4 stored as 5
        EXPECT_DOUBLE_EQ(block.GetTopMargin(), 12.5);
    }
    EXPECT_EQ(SheetWindow::FirstRun(b).Size.GetInt(), 9); // the size was not changed
    // The default is stored in the same way as in the figures: the chosen colour 4 becomes 5.
    EXPECT_EQ(window.Drawing().GetDefaultTextBlock().TextBkgnd.GetByte(), 5);
    window.ExpectUndoRedo(before, window.Model());
}

TEST(TextFormatSheet, TransparentStoresZeroAndAMissingFontGivesFontZero)
{
    SheetWindow window;
    CFigure* box = window.TextBox({100, 100}, "abc", 12, 2);
    // Starts at a value other than 0, so the 0 expected later can only come from choosing
    // transparent.
    box->GetTextBlock(0)->TextBkgnd.SetValue(6);
    SheetWindow::FirstRun(box).Font.SetValue(1);
    // The box and the default both start at font 1, which lets the result tell them apart: the
    // unknown name turns the box's font to 0 and leaves the default at 1.
    window.Drawing().GetDefaultChar().Font.SetValue(1);
    window.Select({box});
    window.Answer(IDOK, [](CFontTextSheet& sheet) {
        EXPECT_FALSE(sheet.GetTextBlockPage().GetTextBackGrndColor() == 15);
        sheet.GetTextBlockPage().m_Chosen.transparent = TRUE;
        sheet.GetFontPage().m_Chosen.fontName = "No Such Font Anywhere";
    });
    window.Run(kTextData);
    EXPECT_EQ(box->GetTextBlock(0)->GetTextBkgnd(), 0);
    EXPECT_EQ(SheetWindow::FirstRun(box).Font.GetInt(), 0);
    EXPECT_EQ(window.Drawing().GetDefaultChar().Font.GetInt(), 1);
    EXPECT_EQ(window.Drawing().GetDefaultTextBlock().TextBkgnd.GetByte(), 0);
}

TEST(TextFormatSheet, CancelChangesNothing)
{
    SheetWindow window;
    CFigure* box = window.TextBox({100, 100}, "abc", 12, 2);
    window.Select({box});
    const auto before = window.Model();
    // The callback still writes 40 into the page before it returns IDCANCEL, so the command has a
    // changed choice in front of it that it must ignore.
    window.Answer(IDCANCEL, [](CFontTextSheet& sheet) { sheet.GetFontPage().m_Chosen.size = 40; });
    window.Run(kTextData);
    ExpectSameDocument(window.Model(), before, "after Cancel", 1e-9);
    EXPECT_NE(window.Drawing().GetDefaultChar().Size.GetInt(), 40);
    EXPECT_FALSE(window.document.CanUndo());
}

TEST(TextFormatSheet, ACaretTakesTheColourForTheNextTextWithoutAStep)
{
    SheetWindow window;
    CFigure* box = window.TextBox({100, 100}, "abcdef", 12, 2);
    window.Select({box});
    ASSERT_TRUE(window.view.BeginTextEdit(box));
    // Equal ends cover no character, which makes this a caret between the third and fourth
    // characters.
    window.view.SetTextEditSelection(3, 3);
    window.Answer(IDOK, [](CFontTextSheet& sheet) { sheet.GetFontPage().m_Chosen.color = 9; });
    window.Run(kTextData);
    EXPECT_FALSE(window.document.CanUndo());
    ASSERT_NE(window.view.GetCaretFormat(), nullptr);
    EXPECT_EQ(window.view.GetCaretFormat()->Color.GetByte(), 9);
    // The existing run keeps colour 2, while the caret's format and the drawing's default both
    // take 9.
    EXPECT_EQ(SheetWindow::FirstRun(box).Color.GetByte(), 2);
    EXPECT_EQ(window.Drawing().GetDefaultChar().Color.GetByte(), 9);
    window.view.EndTextEdit(FALSE);
}

TEST(TextFormatSheet, AnEditorSelectionChangesInOneStepAndStaysSelected)
{
    SheetWindow window;
    CFigure* box = window.TextBox({100, 100}, "abcdef", 12, 2);
    const int alignment = box->GetTextBlock(0)->GetParaRun(0)->HAlign.GetByte();
    // If the paragraph already had alignment 2, neither the check after the command nor the one
    // after Undo would prove anything.
    ASSERT_NE(alignment, 2);
    window.Select({box});
    ASSERT_TRUE(window.view.BeginTextEdit(box));
    // Covers characters 1 to 3; the end, 4, is not included.
    window.view.SetTextEditSelection(1, 4);
    window.Answer(IDOK, [](CFontTextSheet& sheet) {
        EXPECT_EQ(sheet.GetFontPage().GetShown().size, 12);
        sheet.GetFontPage().m_Chosen.bold = 1;
        sheet.GetParagraphPage().m_Chosen.align = 2;
    });
    window.Run(kTextData);
    ASSERT_TRUE(window.view.IsEditingText());
    int start = 0;
    int end = 0;
    window.view.GetTextEditSelection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);
    CTextBlock& block = *box->GetTextBlock(0);
    bool boldInside = false;
    // A run stores only its end, so its start is carried over from the end of the run before it.
    int runStart = 0;
    for (const auto& run : block.GetCharRuns()) {
        // True when the run overlaps characters 1 to 3. With runs ending at 1, 4 and 6, the first
        // fails on End > 1, the second passes with start 1 and end 4, and the third fails because
        // it starts at 4.
        if (runStart < 4 && run->End > 1)
            boldInside = boldInside || run->IsBold();
        else
            EXPECT_FALSE(run->IsBold()) << "outside the selection";
        // Moved on only after the run has been tested, or each run would be measured from its own
        // end.
        runStart = run->End;
    }
    EXPECT_TRUE(boldInside);
    EXPECT_EQ(block.GetParaRun(0)->HAlign.GetByte(), 2);
    window.view.EndTextEdit(FALSE);
    ASSERT_TRUE(window.document.CanUndo());
    window.document.Undo();
    for (const auto& run : box->GetTextBlock(0)->GetCharRuns())
        EXPECT_FALSE(run->IsBold());
    EXPECT_EQ(box->GetTextBlock(0)->GetParaRun(0)->HAlign.GetByte(), alignment);
    // A single Undo took back both the bold run and the alignment and left the history empty, so
    // closing the editor added no step of its own.
    EXPECT_FALSE(window.document.CanUndo()) << "one step";
}

} // namespace
