// The drawing view's text formatting commands: bold, italic, underline, font name and size,
// larger and smaller font, text colour and background, horizontal and vertical alignment,
// Edit Text, Fit To Text and Text Auto Expand, with their update handlers; and the line-end
// picker's commands.
//
// Each format command works on the open editor's selection, or, with the editor closed, on the
// whole text of every selected figure in one undo step; both store the value as the drawing's
// default for new text.

#include "core/formula_names.h"
#include "core/length_text.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "figure/figure.h"
#include "platform/dialogs/color_pal_dlg.h"
#include "platform/dialogs/combo_ex.h"
#include "platform/dialogs/font_combo.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/text/win_format.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"
#include "text/text_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr UINT kMessageNotValid = 1137;
constexpr UINT kMessageNotPositive = 1134;
constexpr int kTextTool = 2;
constexpr int kTextBoxTool = 3;
// One is taken off wherever it indexes UnitTable, as with each place that FindUnitSuffix returns.
constexpr int kPointsUnit = 13; // 1-based place of points in the unit table
constexpr int kMaxFontSize = 32767;
// The four style bits, with 1 for bold, 2 for italic and 4 for underline as OnTextCommand passes
// them. They equal the rich edit masks CFM_BOLD, CFM_ITALIC and CFM_UNDERLINE, so a style mask
// goes to BuildCharFormat without conversion.
constexpr BYTE kStyleBits = 0x0F;
// Colour index the palette dialog starts on for a transparent background, and the one
// SetTextBackground falls back to for an index it cannot store.
constexpr int kTransparentPreselection = 15;

/// The editor's paragraph alignments that the horizontal alignment buttons stand for.
constexpr int kPfaLeft = 1;
// Right and centre are numbered the other way round than in the drawing, where 1 is centred and 2
// is right. Values must pass through HAlignToParagraphAlignment before the two are compared.
constexpr int kPfaRight = 2;
constexpr int kPfaCenter = 3;

// Any value other than 1 and 2 counts as left, so an unexpected stored alignment still yields a
// valid one for the editor.
int HAlignToParagraphAlignment(int halign)
{
    switch (halign) {
    case 1: return kPfaCenter;
    case 2: return kPfaRight;
    default: return kPfaLeft;
    }
}

/// A context change of the view's page around a command: opened on construction, closed (and
/// its recalculation run) on destruction.
class ChangeScope {
public:
    // A null context is accepted, and both calls are then skipped.
    explicit ChangeScope(CDrawContext* context) : m_pContext(context)
    {
        if (m_pContext)
            m_pContext->BeginChange();
    }
    // The format commands put the scope in its own braces inside BeginEdit and EndEdit, so the
    // recalculation started here still falls within the undo step.
    ~ChangeScope()
    {
        if (m_pContext)
            m_pContext->EndChange();
    }
    // A copy would call EndChange a second time for a single BeginChange.
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    CDrawContext* m_pContext;
};

// One button of the line-end picker: the command and the end types it sets. Apart from the first
// entry, which clears both ends, the table goes in threes of begin only, end only and both. The
// ids are not continuous, so GetLineEndPair searches instead of computing an index.
struct LineEndCommand {
    UINT id;
    int begin;
    int end;
};
constexpr LineEndCommand kLineEndCommands[] = {
    {32945, 0, 0},  {32946, 4, 0},  {32947, 0, 4},   {32948, 4, 4},  {32949, 3, 0},
    {32950, 0, 3},  {32951, 3, 3},  {32952, 20, 0},  {32953, 0, 20}, {32954, 20, 20},
    {33031, 12, 0}, {33032, 0, 12}, {33033, 12, 12},
};

/// The style bits that every run overlapping [start, end) has (uniform and set), and those in
/// which the runs agree.
void StyleOverRange(CTextBlock& block, int start, int end, BYTE& set, BYTE& uniform)
{
    // Collects the AND of the styles in set and the OR in any; a bit in any but not in set is
    // mixed. Runs with styles 3 and 1 give set 1 and any 3, so uniform is 0x0D: bit 1 is on
    // everywhere, bit 2 is mixed, and bits 4 and 8 are off everywhere.
    set = kStyleBits;
    uniform = kStyleBits;
    BYTE any = 0;
    int runStart = 0;
    bool first = true;
    for (const auto& run : block.GetCharRuns()) {
        const int runEnd = run->End;
        // An empty range counts both ends of a run as inside and the loop stops at the first
        // match. A caret at 5 between runs ending at 5 and 9 therefore takes the run before it.
        const bool overlaps = start == end ? (start >= runStart && start <= runEnd)
                                           : (runEnd > start && runStart < end);
        // Moved on before the skip below, or the run after a skipped one would get a wrong start.
        runStart = runEnd;
        if (!overlaps)
            continue;
        const BYTE style = run->Style.GetByte() & kStyleBits;
        set &= style;
        any |= style;
        first = false;
        if (start == end)
            break;
    }
    // No run was met, so set still holds its starting value. It becomes 0 and uniform stays full,
    // which callers read as every style being off throughout.
    if (first) {
        set = 0;
        return;
    }
    uniform = static_cast<BYTE>(~(any & ~set) & kStyleBits);
}

} // namespace

// ---- Reading a typed font size.

FontSizeEntry ParseFontSizeEntry(std::string_view text)
{
    // Reads a number with an optional unit and turns it into whole points. Every early return
    // hands back the entry as it was constructed, which the caller must be able to take as not
    // valid.
    FontSizeEntry entry;
    std::size_t at = 0;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // here. A minus sign is left for it to read.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    double number = 0.0;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    const auto [next, error] = std::from_chars(first, last, number);
    if (error == std::errc::result_out_of_range)
        return entry; // not valid
    // Text with no number counts as 0, which the end of the function reports as NotValid.
    if (error != std::errc() || next == first)
        number = 0.0;
    const std::string_view rest(next, static_cast<std::size_t>(last - next));
    // A unit other than points is converted by the ratio of the two factors in the table. A suffix
    // that is not recognised is ignored and the number is taken as points.
    if (error == std::errc() && !rest.empty()) {
        const int unit = FindUnitSuffix(rest);
        if (unit > 0 && unit != kPointsUnit) {
            number = number * UnitTable[static_cast<std::size_t>(unit - 1)].factor /
                     UnitTable[kPointsUnit - 1].factor;
        }
    }
    // Rounds a positive half up: 10.5 gives 11, while 0.4 gives 0 and is refused as NotValid.
    const double rounded = std::trunc(number + 0.5);
    // from_chars also reads "inf" and "nan". They have to be stopped here, together with numbers
    // that are too large, because converting them to int would be undefined.
    if (!std::isfinite(rounded) || rounded > kMaxFontSize || rounded < -kMaxFontSize)
        return entry;
    entry.points = static_cast<int>(rounded);
    entry.result = entry.points == 0  ? FontSizeEntry::NotValid
                   : entry.points < 0 ? FontSizeEntry::NotPositive
                                      : FontSizeEntry::Valid;
    return entry;
}

// Leaves both types untouched when the command is not in the table. OnTextCommand asks this before
// its own switch, so a FALSE simply sends the id on.
BOOL GetLineEndPair(UINT command, int& beginType, int& endType)
{
    for (const LineEndCommand& c : kLineEndCommands) {
        if (c.id == command) {
            beginType = c.begin;
            endType = c.end;
            return TRUE;
        }
    }
    return FALSE;
}

// ---- Shared state.

void CSchematView::GetTextEditSelection(int& start, int& end) const
{
    // Gives an ordered range whichever way the selection was made. With no open editor both ends
    // are 0, the same as a caret at the start, so callers check GetEditedBlock to tell the two
    // apart.
    start = 0;
    end = 0;
    if (!m_pTextEditor || !IsEditingText())
        return;
    long first = 0;
    long last = 0;
    m_pTextEditor->GetSel(first, last);
    start = static_cast<int>(std::min(first, last));
    end = static_cast<int>(std::max(first, last));
}

// Moves the selection silently, so that OnTextEditSelChange does not run. A format held for the
// next typed characters is dropped, since it belonged to the old caret position.
void CSchematView::SetTextEditSelection(int start, int end)
{
    if (!m_pTextEditor || !IsEditingText())
        return;
    const BOOL suppressed = m_pTextEditor->IsNotifySuppressed();
    m_pTextEditor->SetNotifySuppressed(TRUE);
    m_pTextEditor->SetSel(start, end);
    m_pTextEditor->SetNotifySuppressed(suppressed);
    m_pCaretFormat.reset();
}

// The active figure of a selection entry goes before the selected one, and figures without a first
// text block are left out. Callers may therefore use GetTextBlock(0) on the results without a
// test.
std::vector<CFigure*> CSchematView::GetTextTargets() const
{
    std::vector<CFigure*> targets;
    for (const SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry->pActive ? entry->pActive : entry->pFigure;
        if (figure && figure->GetTextBlock(0))
            targets.push_back(figure);
    }
    return targets;
}

// Finds the run whose format stands for the current state: first the format held at an empty
// selection, then the run at the selection's start; with no editor, the first run of the first
// selected text. The drawing's default comes last. The pointer leads into live data, so it must
// not be kept across a format change.
const CharRun* CSchematView::GetReferenceCharRun() const
{
    if (CTextBlock* block = GetEditedBlock()) {
        int start = 0;
        int end = 0;
        GetTextEditSelection(start, end);
        if (start == end && m_pCaretFormat)
            return m_pCaretFormat.get();
        if (const CharRun* run = block->GetCharRun(block->CharRunIndexAt(start)))
            return run;
    } else {
        for (CFigure* figure : GetTextTargets()) {
            if (const CharRun* run = figure->GetTextBlock(0)->GetCharRun(0))
                return run;
        }
    }
    return m_pDoc ? &m_pDoc->GetDrawing().GetDefaultChar() : nullptr;
}

// ---- The format step around a change of the editor's range.

void CSchematView::BeginTextFormatStep(int start, int end)
{
    // Opens the context change first and the edit second; EndTextFormatStep closes them in the
    // opposite order, so the two methods must be called as a pair. The selection is recorded
    // before the format changes, with the page and view it belongs to.
    if (!m_pDoc)
        return;
    m_pContext->BeginChange();
    m_pDoc->BeginEdit();
    auto payload = std::make_unique<TextSelectionPayload>();
    payload->start = start;
    payload->end = end;
    payload->pageIndex = static_cast<WORD>(m_nPageIndex);
    payload->view = static_cast<CDrawingViewLink*>(this);
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::RestoreTextSelection, m_pTextFigure,
                                                     std::move(payload)));
}

// Records the selection once more after the change and closes what BeginTextFormatStep opened. The
// context change is ended even when no step is being recorded, so that the two calls stay
// balanced.
void CSchematView::EndTextFormatStep(int start, int end)
{
    if (!m_pDoc)
        return;
    if (m_pDoc->GetDrawing().GetUndoHistory().GetRecordingStep()) {
        auto payload = std::make_unique<TextSelectionPayload>();
        payload->start = start;
        payload->end = end;
        payload->pageIndex = static_cast<WORD>(m_nPageIndex);
        payload->view = static_cast<CDrawingViewLink*>(this);
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::SuspendTextEditor, m_pTextFigure,
                                                         std::move(payload)));
        // The block already holds the new format. Without this, SetEditZoom or LayoutTextEditor
        // would find the editor modified and commit the text again.
        if (m_pTextEditor)
            m_pTextEditor->SetModify(FALSE);
        m_pDoc->EndEdit();
    }
    m_pContext->EndChange();
    CommitChange();
}

// ---- Applying one property.

void CSchematView::ApplyCharChange(int value, DWORD mask)
{
    // Works in one of three ways: a caret only holds the format for typing, a range changes the
    // block and then the editor in one step, and with no open editor whole texts change. The mask
    // is either one of the CharChangeMask kinds or plain style bits, whose new states are in
    // value.
    if (!m_pDoc)
        return;
    if (CTextBlock* block = GetEditedBlock()) {
        int start = 0;
        int end = 0;
        GetTextEditSelection(start, end);
        if (start == end) {
            // The caret takes the format for the next typed characters; nothing changes.
            if (!m_pCaretFormat) {
                // The held format starts as a copy of the run at the caret, so a second command
                // adds to the first: bold and then italic gives both.
                m_pCaretFormat = std::make_unique<CharRun>();
                if (const CharRun* run = block->GetCharRun(block->CharRunIndexAt(start)))
                    m_pCaretFormat->CopyFormat(*run);
            }
            CharRun& caret = *m_pCaretFormat;
            // For plain style bits the last branch replaces just the masked ones: style 1 with
            // mask 2 and value 2 gives 3, and with value 0 it stays 1.
            if (mask & CharChangeMask::Font)
                caret.Font.SetValue(value);
            else if (mask & CharChangeMask::Size)
                caret.Size.SetValue(value);
            else if (mask & CharChangeMask::Color)
                caret.Color.SetValue(value);
            else if (mask & CharChangeMask::Style)
                caret.Style.SetValue(value & kStyleBits);
            else
                caret.Style.SetValue((caret.Style.GetByte() & ~mask & kStyleBits) |
                                     (static_cast<DWORD>(value) & mask));
            if (m_pTextEditor) {
                // The control gets only the property that changed. A font takes its character set
                // along, as the face alone does not settle which one the typed text uses.
                DWORD editorMask = mask & kStyleBits;
                if (mask & CharChangeMask::Font)
                    editorMask = CFM_FACE | CFM_CHARSET;
                else if (mask & CharChangeMask::Size)
                    editorMask = CFM_SIZE;
                else if (mask & CharChangeMask::Color)
                    editorMask = CFM_COLOR;
                else if (mask & CharChangeMask::Style)
                    editorMask = kStyleBits;
                BuildCharFormat(m_HeldCharFormat, caret, editorMask);
                m_pTextEditor->ApplyCaretFormat(m_HeldCharFormat);
            }
            return;
        }
        // The block is changed before the editor, and both receive the same change object, so the
        // range and value cannot drift apart.
        BeginTextFormatStep(start, end);
        const CharFormatChange change(value, mask, start, end,
                                      static_cast<CDrawingViewLink*>(this));
        block->ApplyCharFormat(change, TRUE, TRUE);
        ApplyCharFormatToEditor(change);
        EndTextFormatStep(start, end);
        return;
    }
    const std::vector<CFigure*> targets = GetTextTargets();
    if (targets.empty())
        return;
    // The range 0 to -1 stands for the whole text, and no view is passed because no editor is
    // open. All figures share this one edit.
    m_pDoc->BeginEdit();
    {
        ChangeScope change(m_pContext.get());
        for (CFigure* figure : targets)
            figure->ApplyCharFormat(CharFormatChange(value, mask, 0, -1, nullptr));
    }
    m_pDoc->EndEdit();
    CommitChange();
}

// Like ApplyCharChange, but an empty selection changes the document too, because a caret always
// lies in some paragraph.
void CSchematView::ApplyParaChange(int kind, double value)
{
    if (!m_pDoc)
        return;
    if (CTextBlock* block = GetEditedBlock()) {
        int start = 0;
        int end = 0;
        GetTextEditSelection(start, end);
        // The editor formats every paragraph the selection touches: the range reaches the end
        // of the paragraph that holds its last character.
        int paragraphEnd = end;
        // With paragraph runs ending at 10 and 25, a selection from 3 to 12 reaches on to 25. One
        // from 3 to 10 looks for a run ending after 9, finds the first and stays at 10, so the
        // next paragraph is not drawn in.
        if (end > start) {
            for (const auto& run : block->GetParaRuns()) {
                if (run->End > end - 1) {
                    paragraphEnd = std::max(end, static_cast<int>(run->End));
                    break;
                }
            }
        }
        // The step keeps the user's own range, while the change carries the widened one.
        BeginTextFormatStep(start, end);
        const ParaFormatChange change(value, start, paragraphEnd,
                                      static_cast<CDrawingViewLink*>(this));
        block->ApplyParaFormat(kind, change, TRUE, TRUE);
        ApplyParaFormatToEditor(kind, change);
        // ApplyParaFormatToEditor has selected the widened range, so the user's selection is put
        // back before the step ends.
        SetTextEditSelection(start, end);
        EndTextFormatStep(start, end);
        return;
    }
    const std::vector<CFigure*> targets = GetTextTargets();
    if (targets.empty())
        return;
    m_pDoc->BeginEdit();
    {
        ChangeScope change(m_pContext.get());
        // Every paragraph of the text: the whole range, not only the first paragraph.
        for (CFigure* figure : targets)
            figure->ApplyParaFormat(kind, ParaFormatChange(value, 0, -1, nullptr));
    }
    m_pDoc->EndEdit();
    CommitChange();
}

// Changes a property of the text block as a whole, so there is no range. While a text is being
// edited only its figure is changed, whatever else is selected.
void CSchematView::ApplyBlockChange(int kind, double value, BOOL recordView)
{
    if (!m_pDoc)
        return;
    // The cast comes before the conversion to void*, since a base class can lie at another address
    // than the view itself. Whoever turns the pointer back has to use CDrawingViewLink as well.
    void* view = recordView ? static_cast<CDrawingViewLink*>(this) : nullptr;
    std::vector<CFigure*> targets;
    if (m_pTextFigure)
        targets.push_back(m_pTextFigure);
    else
        targets = GetTextTargets();
    if (targets.empty())
        return;
    m_pDoc->BeginEdit();
    {
        ChangeScope change(m_pContext.get());
        for (CFigure* figure : targets)
            figure->ApplyTextBlockFormat(kind, BlockFormatChange(value, view));
    }
    m_pDoc->EndEdit();
    // The editor follows after the edit is closed, once the block holds the new value.
    if (m_pTextFigure)
        ApplyBlockFormatToEditor(kind, value);
    CommitChange();
}

// ---- The commands.

void CSchematView::ToggleTextStyle(DWORD mask, DWORD effect)
{
    // Decides whether the style goes on or off, stores it as the default and leaves the change to
    // ApplyCharChange. With the editor open the selection decides; otherwise it is the reference
    // run.
    if (!m_pDoc)
        return;
    CharRun& defaults = m_pDoc->GetDrawing().GetDefaultChar();
    if (CTextBlock* block = GetEditedBlock()) {
        int start = 0;
        int end = 0;
        GetTextEditSelection(start, end);
        BYTE set = 0;
        BYTE uniform = 0;
        // A format held at the caret counts before the text around it, so pressing the button
        // twice without typing turns the style on and off again.
        if (start == end && m_pCaretFormat) {
            set = m_pCaretFormat->Style.GetByte() & kStyleBits;
            uniform = kStyleBits;
        } else {
            StyleOverRange(*block, start, end, set, uniform);
        }
        // A uniform property toggles; a mixed one is set.
        const DWORD effects = (uniform & mask) ? (set ^ effect) & mask : effect & mask;
        // For bold, mask and effect are both 1. All bold text has set 1 and uniform bit 1, so
        // effects is (1 ^ 1) & 1 = 0 and it goes off; partly bold text lacks the uniform bit, gets
        // 1 and becomes bold throughout.
        defaults.Style.SetValue(effects & mask);
        ApplyCharChange(static_cast<int>(effects), mask);
        return;
    }
    const CharRun* reference = GetReferenceCharRun();
    const BYTE referenceStyle = reference ? reference->Style.GetByte() : 0;
    // One run decides for every selected figure: if the first text is bold, all of them lose bold,
    // even those where it was mixed.
    const DWORD newBit = (referenceStyle & mask) ? 0 : mask;
    defaults.Style.SetValue((referenceStyle ^ mask) & kStyleBits);
    ApplyCharChange(static_cast<int>(newBit), mask);
}

// Moves sizes one step up or down. A caret steps the size in force there, a range steps each run
// by itself so that different sizes stay apart, and with no editor each selected figure does its
// own stepping.
void CSchematView::StepFontSize(BOOL increase)
{
    if (!m_pDoc)
        return;
    CharRun& defaults = m_pDoc->GetDrawing().GetDefaultChar();
    const auto step = [increase](int size) {
        return increase ? NextFontSize(size) : PrevFontSize(size);
    };
    if (CTextBlock* block = GetEditedBlock()) {
        int start = 0;
        int end = 0;
        GetTextEditSelection(start, end);
        // The size held at the caret is the starting point if there is one, so repeated presses
        // keep climbing before anything is typed.
        if (start == end) {
            const CharRun* run = GetReferenceCharRun();
            const int size = step(run ? run->Size.GetInt() : defaults.Size.GetInt());
            defaults.Size.SetValue(size);
            ApplyCharChange(size, CharChangeMask::Size);
            return;
        }
        // The pieces of the runs inside the range, each with its stepped size.
        struct Piece {
            // The part of one run inside the selection and its new size. All pieces are gathered
            // before the first change, so the loop does not walk over the runs while they are
            // being reformatted.
            int start;
            int end;
            int size;
        };
        std::vector<Piece> pieces;
        int runStart = 0;
        for (const auto& run : block->GetCharRuns()) {
            const int runEnd = run->End;
            // Cuts the run to the selection: runs 0 to 10 and 10 to 20 with a selection from 5 to
            // 15 give the pieces 5 to 10 and 10 to 15.
            const int pieceStart = std::max(runStart, start);
            const int pieceEnd = std::min(runEnd, end);
            runStart = runEnd;
            // Guarded sizes are passed over along with runs outside the selection. A run whose
            // size does not change, such as at the end of the steps, yields no piece either.
            if (pieceStart >= pieceEnd || run->Size.IsGuarded())
                continue;
            const int size = step(run->Size.GetInt());
            if (size != run->Size.GetInt())
                pieces.push_back({pieceStart, pieceEnd, size});
        }
        BeginTextFormatStep(start, end);
        if (m_pTextEditor) {
            // Each piece moves the editor's selection to its own range. Painting is held and the
            // selection hidden meanwhile, and both are undone in reverse order after the step.
            m_pTextEditor->BeginUpdate();
            m_pTextEditor->HideSelection(TRUE);
        }
        for (const Piece& piece : pieces) {
            const CharFormatChange change(piece.size, CharChangeMask::Size, piece.start, piece.end,
                                          static_cast<CDrawingViewLink*>(this));
            block->ApplyCharFormat(change, TRUE, TRUE);
            ApplyCharFormatToEditor(change);
        }
        // With several pieces there is no single size that could serve as the default.
        if (pieces.size() == 1)
            defaults.Size.SetValue(pieces.front().size);
        SetTextEditSelection(start, end);
        if (m_pTextEditor && IsTextAutoExpand()) {
            // The block has the sizes already, so the flag is cleared to keep LayoutTextEditor
            // from committing the text again. As a step is already being recorded, that method
            // leaves it open for EndTextFormatStep, and the pending resize is dropped because the
            // layout has just been done.
            m_pTextEditor->SetModify(FALSE);
            LayoutTextEditor();
            m_nPendingResize = 0;
        }
        EndTextFormatStep(start, end);
        if (m_pTextEditor) {
            m_pTextEditor->HideSelection(FALSE);
            m_pTextEditor->EndUpdate();
        }
        return;
    }
    if (m_Selection.empty())
        return;
    // One step of the document, so that the document is marked modified and the Undo text
    // follows.
    m_pDoc->BeginEdit();
    {
        ChangeScope change(m_pContext.get());
        // Walks the selection from the last entry to the first and hands each figure to its own
        // StepFontSize. The drawing's default size is not changed on this path.
        for (auto entry = m_Selection.rbegin(); entry != m_Selection.rend(); ++entry) {
            CFigure* figure = (*entry)->pActive ? (*entry)->pActive : (*entry)->pFigure;
            if (figure)
                figure->StepFontSize(increase);
        }
    }
    m_pDoc->EndEdit();
    m_pDoc->RefreshAllViews();
}

// The default is set first, so the command counts for new text even when nothing is selected. The
// values are 0 for left, 1 for centred and 2 for right.
void CSchematView::SetTextHAlign(int align)
{
    if (!m_pDoc)
        return;
    m_pDoc->GetDrawing().GetDefaultPara().HAlign.SetValue(align);
    ApplyParaChange(TextEditKind::HAlign, align);
}

// A guarded alignment in the edited block stops the command before the default is touched. While
// editing, the change runs inside a text format step, which also records the selection; otherwise
// ApplyBlockChange handles it.
void CSchematView::SetTextVAlign(int align)
{
    if (!m_pDoc)
        return;
    if (CTextBlock* block = GetEditedBlock()) {
        if (block->VerticalAlign.IsGuarded())
            return;
        m_pDoc->GetDrawing().GetDefaultTextBlock().VerticalAlign.SetValue(align);
        int start = 0;
        int end = 0;
        GetTextEditSelection(start, end);
        BeginTextFormatStep(start, end);
        m_pTextFigure->ApplyTextBlockFormat(
            TextEditKind::VerticalAlign,
            BlockFormatChange(align, static_cast<CDrawingViewLink*>(this)));
        ApplyBlockFormatToEditor(TextEditKind::VerticalAlign, align);
        EndTextFormatStep(start, end);
        return;
    }
    m_pDoc->GetDrawing().GetDefaultTextBlock().VerticalAlign.SetValue(align);
    ApplyBlockChange(TextEditKind::VerticalAlign, align, FALSE);
}

// The index has to fit a byte, so 0 to 255 pass and anything else becomes 0.
void CSchematView::SetTextColor(int index)
{
    if (!m_pDoc)
        return;
    if (index < 0 || index > 255)
        index = 0;
    m_pDoc->GetDrawing().GetDefaultChar().Color.SetValue(index);
    ApplyCharChange(index, CharChangeMask::Color);
}

void CSchematView::SetTextBackground(int index)
{
    if (!m_pDoc)
        return;
    // The background is stored as index + 1 in a byte, 0 meaning transparent: index 255 would
    // wrap to transparent, so it is replaced like every index outside the table.
    if (index < 0 || index > 254)
        index = kTransparentPreselection;
    // Index 4 is stored as 5, and SetTextEditorBackground takes the 1 off again before it looks up
    // the colour.
    const int value = index + 1;
    m_pDoc->GetDrawing().GetDefaultTextBlock().TextBkgnd.SetValue(value);
    ApplyBlockChange(TextEditKind::TextBkgnd, value, FALSE);
}

// Shows the drawing's own colour table, so the index chosen means the same colour in the drawing.
// With no text being edited, the colour of the first selected figure, or the default when nothing
// is selected, is marked beforehand. Cancelling changes nothing.
void CSchematView::OnMoreTextColors(BOOL background)
{
    if (!m_pDoc)
        return;
    const CDrawing& drawing = m_pDoc->GetDrawing();
    CColorPalDlg dialog;
    dialog.GetPalette().SetColors(drawing.GetColors().data(),
                                  static_cast<int>(drawing.GetColors().size()));
    if (!m_pTextFigure) {
        // Turns the stored background back into an index: 5 gives 4, and 0 for transparent gives
        // the preselected index 15.
        const auto fromBackground = [](int stored) {
            return stored == 0 ? kTransparentPreselection : stored - 1;
        };
        if (m_Selection.empty()) {
            dialog.GetPalette().SetCurColor(
                background ? fromBackground(drawing.GetDefaultTextBlock().TextBkgnd.GetByte())
                           : drawing.GetDefaultChar().Color.GetByte());
        } else {
            const SelectionEntry* entry = m_Selection.front();
            CFigure* figure = entry->pActive ? entry->pActive : entry->pFigure;
            if (CTextBlock* block = figure ? figure->GetTextBlock(0) : nullptr) {
                const CharRun* run = block->GetCharRun(0);
                if (background)
                    dialog.GetPalette().SetCurColor(fromBackground(block->GetTextBkgnd()));
                else if (run)
                    dialog.GetPalette().SetCurColor(run->Color.GetByte());
            }
        }
    }
    if (dialog.DoModal() != IDOK)
        return;
    if (background)
        SetTextBackground(dialog.GetPalette().GetColor());
    else
        SetTextColor(dialog.GetPalette().GetColor());
}

// Applies the font named in the box when it loses the focus. If the box gives no name, the text
// and the default stay as they are.
void CSchematView::OnFontNameKillFocus()
{
    if (!m_pDoc)
        return;
    CFontCombo* combo = GetFontNameCombo();
    std::string name;
    BYTE charset = 0;
    if (!combo || !combo->GetCurFontName(name, charset))
        return;
    // An entry stands for its whole family: the text keeps the character set it is written in
    // when the family covers it, and a font the drawing's list lacks is added to the list.
    CDrawing& drawing = m_pDoc->GetDrawing();
    if (const CharRun* run = GetReferenceCharRun()) {
        // The reference run shows which character set the text uses now. If the chosen entry does
        // not cover it, the set reported with the name is kept.
        const BYTE current = drawing.GetFontRecord(run->Font.GetInt()).charset;
        if (combo->CoversCharset(combo->GetCurSel(), current))
            charset = current;
    }
    // A font is stored as its index in the drawing's list, so a new one is added at the end and
    // its index is the new size less one.
    int id = drawing.FindFont(name, charset);
    if (id < 0) {
        drawing.GetFonts().push_back(FontDescription().Set(name, charset, 0));
        id = static_cast<int>(drawing.GetFonts().size()) - 1;
    }
    drawing.GetDefaultChar().Font.SetValue(id);
    ApplyCharChange(id, CharChangeMask::Font | 0x08000000);
}

// Reads the size box when it loses the focus. An entry that cannot be used brings a message and
// the box goes back to the current size; no format is changed.
void CSchematView::OnFontSizeKillFocus()
{
    if (!m_pDoc)
        return;
    CComboEx* combo = GetFontSizeCombo();
    if (!combo)
        return;
    const FontSizeEntry entry = ParseFontSizeEntry(combo->GetText());
    if (entry.result != FontSizeEntry::Valid) {
        AfxMessageBox(entry.result == FontSizeEntry::NotPositive ? kMessageNotPositive
                                                                 : kMessageNotValid,
                      MB_ICONINFORMATION);
        UpdateFontCombos();
        return;
    }
    // Shows what was really understood: a typed 10.5 reads 11 afterwards.
    combo->SetText(FormatWin("%d", entry.points));
    m_pDoc->GetDrawing().GetDefaultChar().Size.SetValue(entry.points);
    ApplyCharChange(entry.points, CharChangeMask::Size);
}

// Works as a switch: with a text open it ends the editing, otherwise it opens the text of the
// first active figure.
void CSchematView::OnEditText()
{
    if (m_Selection.empty())
        return;
    if (IsEditingText()) {
        EndTextEdit(TRUE);
        CommitChange();
        return;
    }
    BeginTextEdit(GetFirstActiveFigure(), nullptr, TRUE, TRUE);
}

// An open text is ended first, so that its figure is fitted to what was just typed. All selected
// figures are fitted in one edit.
void CSchematView::OnFitToText()
{
    if (m_Selection.empty() || !m_pDoc)
        return;
    if (IsEditingText())
        EndTextEdit(TRUE);
    m_pDoc->BeginEdit();
    {
        ChangeScope change(m_pContext.get());
        ComputeHandleBounds();
        for (SelectionEntry* entry : m_Selection) {
            CFigure* figure = entry->pActive ? entry->pActive : entry->pFigure;
            if (figure)
                figure->FitToText();
        }
    }
    m_pDoc->EndEdit();
    CommitChange();
}

// The default line takes both ends before the targets are looked up, so the choice holds for new
// lines even with nothing selected. Both properties of all targets form one edit.
void CSchematView::SetLineEnds(int beginType, int endType)
{
    if (!m_pDoc)
        return;
    LineFormat& defaults = m_pDoc->GetDrawing().GetDefaultLine();
    defaults.BeginArrow = beginType;
    defaults.EndArrow = endType;
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (targets.empty())
        return;
    m_pDoc->BeginEdit();
    for (CFigure* figure : targets) {
        ApplyFigureProperty(figure, FigurePropertyId::BeginArrow, beginType);
        ApplyFigureProperty(figure, FigurePropertyId::EndArrow, endType);
    }
    m_pDoc->EndEdit();
    RefreshAfterFormat();
}

// ---- The editor's refresh after a change or its undo.

void CSchematView::ApplyCharFormatToEditor(const CharFormatChange& change)
{
    // Brings the control in line with a change the block already has. An empty run receives the
    // one changed property, and the mask keeps its other members from reaching the control. The
    // changed range is left selected, so a caller that needs another selection sets it afterwards.
    CTextBlock* block = GetEditedBlock();
    if (!block || !m_pTextEditor)
        return;
    // A run holding the changed property; the format takes only the masked part.
    CharRun run;
    DWORD mask = change.mask;
    if (mask & CharChangeMask::Font) {
        run.Font.SetValue(change.value);
        mask = CFM_FACE | CFM_CHARSET;
    } else if (mask & CharChangeMask::Size) {
        run.Size.SetValue(change.value);
        mask = CFM_SIZE;
    } else if (mask & CharChangeMask::Color) {
        run.Color.SetValue(change.value);
        mask = CFM_COLOR;
    } else if (mask & CharChangeMask::Style) {
        run.Style.SetValue(change.value & kStyleBits);
        mask = kStyleBits;
    } else {
        // A bit that is in the mask but 0 in the value switches that style off: mask 1 with value
        // 0 removes bold and leaves italic alone.
        run.Style.SetValue(change.value & mask & kStyleBits);
        mask &= kStyleBits;
    }
    BuildCharFormat(m_HeldCharFormat, run, mask);
    // An end of -1 stands for the end of the text.
    const int end = change.end == -1 ? block->GetTextLength() : change.end;
    const BOOL suppressed = m_pTextEditor->IsNotifySuppressed();
    m_pTextEditor->SetNotifySuppressed(TRUE);
    m_pTextEditor->SetSel(change.start, end);
    m_pTextEditor->SetSelectionCharFormat(m_HeldCharFormat);
    m_pTextEditor->SetNotifySuppressed(suppressed);
    // The held caret format is dropped, as the text itself now carries the change.
    m_pCaretFormat.reset();
}

// Puts a paragraph change into the control and leaves its range selected. The indents of the first
// paragraph in the range are used to work out the values for all of it.
void CSchematView::ApplyParaFormatToEditor(int kind, const ParaFormatChange& change)
{
    CTextBlock* block = GetEditedBlock();
    if (!block || !m_pTextEditor)
        return;
    const int end = change.end == -1 ? block->GetTextLength() : change.end;
    int last = 0;
    const ParaRun* paragraph = block->GetParaRun(block->FindParaRange(change.start, end, &last));
    PARAFORMAT& format = m_HeldParaFormat;
    switch (kind) {
    case TextEditKind::HAlign:
        format.dwMask = PFM_ALIGNMENT;
        format.wAlignment =
            static_cast<WORD>(HAlignToParagraphAlignment(static_cast<int>(change.value)));
        break;
    case TextEditKind::FirstInd:
        // The control measures the start indent to the first line and the offset from there to the
        // following lines. With a left indent of 0.5 inch and a new first indent of 0.25 inch, the
        // start is 1080 twips and the offset -360, which puts the other lines at 720, or 0.5 inch.
        format.dwMask = PFM_STARTINDENT | PFM_OFFSET;
        format.dxStartIndent =
            LengthToTwips((paragraph ? paragraph->LeftInd.GetValue() : 0.0) + change.value, FALSE);
        format.dxOffset = -LengthToTwips(change.value, FALSE);
        break;
    case TextEditKind::LeftInd:
        // Only the start indent is sent. The offset counts from it, so the following lines move
        // along and keep their distance from the first.
        format.dxStartIndent =
            LengthToTwips((paragraph ? paragraph->FirstInd.GetValue() : 0.0) + change.value, FALSE);
        format.dwMask = PFM_STARTINDENT;
        break;
    case TextEditKind::RightInd:
        format.dwMask = PFM_RIGHTINDENT;
        format.dxRightIndent = LengthToTwips(change.value, FALSE);
        break;
    default: break; // the held format goes back unchanged
    }
    const BOOL suppressed = m_pTextEditor->IsNotifySuppressed();
    m_pTextEditor->SetNotifySuppressed(TRUE);
    m_pTextEditor->SetSel(change.start, end);
    m_pTextEditor->SetParaFormat(format);
    m_pTextEditor->SetNotifySuppressed(suppressed);
}

// Applies a block property to the control: the alignment, the background, or, for every other
// block kind, the margins. Kinds that belong to characters or paragraphs are ignored.
void CSchematView::ApplyBlockFormatToEditor(int kind, double value)
{
    CTextBlock* block = GetEditedBlock();
    if (!block || !m_pTextEditor || !TextEditKind::IsBlockKind(kind))
        return;
    switch (kind) {
    case TextEditKind::VerticalAlign:
        // The control must know the new alignment before RealignTextEditor asks it for the
        // matching top.
        m_pTextEditor->SetVerticalAlign(static_cast<BYTE>(value));
        RealignTextEditor();
        break;
    case TextEditKind::TextBkgnd:
        SetTextEditorBackground(static_cast<BYTE>(value));
        // A new background is not typed text, so it must not leave the editor marked as modified
        // and cause a commit.
        m_pTextEditor->SetModify(FALSE);
        break;
    default: SetTextEditorMargins(block); break;
    }
}

// ---- Update handlers.

void CSchematView::UpdateTextStyleButton(CCmdUI& ui, DWORD mask, DWORD effect)
{
    // Looks at the same sources in the same order as ToggleTextStyle, so the button shows the
    // state the next click starts from. A mixed selection leaves it unchecked, and a click then
    // sets the style.
    if (CTextBlock* block = GetEditedBlock()) {
        int start = 0;
        int end = 0;
        GetTextEditSelection(start, end);
        BYTE set = 0;
        BYTE uniform = 0;
        if (start == end && m_pCaretFormat) {
            set = m_pCaretFormat->Style.GetByte() & kStyleBits;
            uniform = kStyleBits;
        } else {
            StyleOverRange(*block, start, end, set, uniform);
        }
        ui.SetCheck((uniform & mask) && (set & effect) ? 1 : 0);
        return;
    }
    const CharRun* run = GetReferenceCharRun();
    ui.SetCheck(run && (run->Style.GetByte() & effect) ? 1 : 0);
}

// The argument is one of the editor's alignments, while runs store the drawing's, so the run's
// value is converted before the comparison. With no editor the first selected text that has a
// paragraph decides.
void CSchematView::UpdateHAlignButton(CCmdUI& ui, int alignment)
{
    const ParaRun* run = nullptr;
    if (CTextBlock* block = GetEditedBlock()) {
        int last = 0;
        int start = 0;
        int end = 0;
        GetTextEditSelection(start, end);
        const int first = block->FindParaRange(start, end, &last);
        if (first >= 0) {
            run = block->GetParaRun(first);
            // A range over paragraphs of different alignments checks none.
            for (int i = first + 1; i <= last && run; ++i) {
                const ParaRun* other = block->GetParaRun(i);
                if (other && other->HAlign.GetByte() != run->HAlign.GetByte())
                    run = nullptr;
            }
            if (!run) {
                ui.SetCheck(0);
                return;
            }
        }
    } else {
        for (CFigure* figure : GetTextTargets()) {
            if ((run = figure->GetTextBlock(0)->GetParaRun(0)) != nullptr)
                break;
        }
    }
    // Reached without a run when no paragraph was found at all; a selection of mixed alignment has
    // already returned above.
    if (!run && m_pDoc)
        run = &m_pDoc->GetDrawing().GetDefaultPara();
    ui.SetCheck(run && HAlignToParagraphAlignment(run->HAlign.GetByte()) == alignment ? 1 : 0);
}

// Starts from -1, which matches no button. With several figures selected, the first one with text
// decides.
void CSchematView::UpdateVAlignButton(CCmdUI& ui, int align)
{
    int current = -1;
    if (CTextBlock* block = GetEditedBlock()) {
        current = block->GetVAlign();
    } else {
        const std::vector<CFigure*> targets = GetTextTargets();
        if (!targets.empty())
            current = targets.front()->GetTextBlock(0)->GetVAlign();
        else if (m_pDoc)
            current = m_pDoc->GetDrawing().GetDefaultTextBlock().VerticalAlign.GetByte();
    }
    ui.SetCheck(current == align ? 1 : 0);
}

// Shows the font and size of the reference run, or clears a box when the runs of the selection
// differ in that property. With the editor closed no runs are compared, so the first selected text
// decides.
void CSchematView::UpdateFontCombos()
{
    if (!m_pDoc)
        return;
    const CharRun* run = GetReferenceCharRun();
    bool uniformFont = run != nullptr;
    bool uniformSize = run != nullptr;
    int selStart = 0;
    int selEnd = 0;
    GetTextEditSelection(selStart, selEnd);
    if (CTextBlock* block = GetEditedBlock(); block && selStart != selEnd) {
        int runStart = 0;
        for (const auto& other : block->GetCharRuns()) {
            const int runEnd = other->End;
            // A run that merely touches an end of the selection does not count: for a selection
            // from 5 to 10, a run ending at 5 is passed over.
            const bool overlaps = runEnd > selStart && runStart < selEnd;
            runStart = runEnd;
            if (!overlaps || !run)
                continue;
            uniformFont = uniformFont && other->Font.GetInt() == run->Font.GetInt();
            uniformSize = uniformSize && other->Size.GetInt() == run->Size.GetInt();
        }
    }
    // A box that has the focus is left alone, or the refresh would overwrite what the user is
    // typing. uniformFont is true only if a run was found, so run can be used here; the same holds
    // for the size below.
    if (CFontCombo* names = GetFontNameCombo(); names && !names->HasFocus()) {
        if (uniformFont) {
            const FontDescription& font = m_pDoc->GetDrawing().GetFontRecord(run->Font.GetInt());
            names->SetCurFontName(font.GetName(), font.charset);
        } else {
            names->SetCurSel(-1);
        }
    }
    if (CComboEx* sizes = GetFontSizeCombo(); sizes && !sizes->HasFocus()) {
        if (!uniformSize) {
            sizes->SetCurSel(-1);
        } else {
            const std::string text = FormatWin("%d", run->Size.GetInt());
            const int selected = sizes->GetCurSel();
            // The text is written only when the list's current entry does not already show it,
            // which avoids needless rewriting on each update.
            if (selected < 0 || sizes->GetLBText(selected) != text)
                sizes->SetText(text);
        }
    }
}

// ---- Routing.

BOOL CSchematView::OnTextCommand(UINT id, int argument)
{
    using Id = TextCommandId;
    // TRUE means that the command was dealt with here, even if it found nothing to change; FALSE
    // leaves the id to the caller. Line-end commands are matched against their table first.
    int beginType = 0;
    int endType = 0;
    if (GetLineEndPair(id, beginType, endType)) {
        SetLineEnds(beginType, endType);
        return TRUE;
    }
    switch (id) {
    case Id::TextTool: SetTool(kTextTool); return TRUE;
    case Id::TextBoxTool: SetTool(kTextBoxTool); return TRUE;
    case Id::IncreaseFontSize: StepFontSize(TRUE); return TRUE;
    case Id::DecreaseFontSize: StepFontSize(FALSE); return TRUE;
    case Id::Bold: ToggleTextStyle(1, 1); return TRUE;
    case Id::Italic: ToggleTextStyle(2, 2); return TRUE;
    case Id::Underline: ToggleTextStyle(4, 4); return TRUE;
    case Id::AlignLeft: SetTextHAlign(0); return TRUE;
    case Id::AlignCentre: SetTextHAlign(1); return TRUE;
    case Id::AlignRight: SetTextHAlign(2); return TRUE;
    case Id::AlignTop: SetTextVAlign(0); return TRUE;
    case Id::AlignMiddle: SetTextVAlign(1); return TRUE;
    case Id::AlignBottom: SetTextVAlign(2); return TRUE;
    case Id::TextColor: SetTextColor(argument); return TRUE;
    case Id::TextBackground: SetTextBackground(argument); return TRUE;
    case Id::MoreTextColors: OnMoreTextColors(FALSE); return TRUE;
    case Id::MoreBackgroundColors: OnMoreTextColors(TRUE); return TRUE;
    case Id::TransparentBackground:
        // Stores 0 directly, because SetTextBackground cannot express it: it adds one to every
        // index and would turn -1 into 15, stored as 16.
        if (m_pDoc) {
            m_pDoc->GetDrawing().GetDefaultTextBlock().TextBkgnd.SetValue(0);
            ApplyBlockChange(TextEditKind::TextBkgnd, 0, FALSE);
        }
        return TRUE;
    case Id::FontNameCombo:
    case Id::FontSizeCombo:
        if (argument == TextComboCode::SelEndOk) {
            // The list gave its choice: the focus comes back, which makes a focused box lose
            // it and report that (KillFocus below applies its value before this view shows
            // the format again); a box without the focus has its value applied here.
            const BOOL focused = id == Id::FontNameCombo
                                     ? GetFontNameCombo() && GetFontNameCombo()->HasFocus()
                                     : GetFontSizeCombo() && GetFontSizeCombo()->HasFocus();
            // Whether the box had the focus is read before this call, since the call itself takes
            // the focus away. Asked afterwards, the value could be applied twice.
            SetFocus();
            if (focused)
                return TRUE;
            // Changing the code here lets the test below apply the value as if the box had just
            // lost the focus.
            argument = TextComboCode::KillFocus;
        }
        if (argument == TextComboCode::KillFocus) {
            if (id == Id::FontNameCombo)
                OnFontNameKillFocus();
            else
                OnFontSizeKillFocus();
        }
        return TRUE;
    case Id::EditText: OnEditText(); return TRUE;
    case Id::TextData: OnTextDataSheet(); return TRUE;
    case Id::TextAutoExpand: SetTextAutoExpand(!IsTextAutoExpand()); return TRUE;
    case Id::FitToText: OnFitToText(); return TRUE;
    default: return FALSE;
    }
}

// Sets the check or enabled state of one command and returns FALSE for ids without a case here,
// including those of the line-end picker.
BOOL CSchematView::UpdateTextCommandUI(CCmdUI& ui)
{
    using Id = TextCommandId;
    switch (ui.m_nID) {
    case Id::TextTool: ui.SetCheck(GetTool() == kTextTool ? 1 : 0); return TRUE;
    case Id::TextBoxTool: ui.SetCheck(GetTool() == kTextBoxTool ? 1 : 0); return TRUE;
    case Id::Bold:
        UpdateTextStyleButton(ui, 1, 1);
        // The font and size boxes have no case of their own and are refreshed along with the Bold
        // button. Removing this call would leave them showing an old format after a caret move.
        UpdateFontCombos();
        return TRUE;
    case Id::Italic: UpdateTextStyleButton(ui, 2, 2); return TRUE;
    case Id::Underline: UpdateTextStyleButton(ui, 4, 4); return TRUE;
    case Id::AlignLeft: UpdateHAlignButton(ui, kPfaLeft); return TRUE;
    case Id::AlignCentre: UpdateHAlignButton(ui, kPfaCenter); return TRUE;
    case Id::AlignRight: UpdateHAlignButton(ui, kPfaRight); return TRUE;
    case Id::AlignTop: UpdateVAlignButton(ui, 0); return TRUE;
    case Id::AlignMiddle: UpdateVAlignButton(ui, 1); return TRUE;
    case Id::AlignBottom: UpdateVAlignButton(ui, 2); return TRUE;
    case Id::EditText: {
        CFigure* figure = GetFirstActiveFigure();
        // Available when the figure that OnEditText would open has a text block.
        ui.Enable(figure && figure->GetTextBlock(0) ? TRUE : FALSE);
        return TRUE;
    }
    case Id::TextData: ui.Enable(TRUE); return TRUE;
    case Id::TextAutoExpand: ui.SetCheck(IsTextAutoExpand() ? 1 : 0); return TRUE;
    case Id::FitToText: ui.Enable(m_Selection.empty() ? FALSE : TRUE); return TRUE;
    default: return FALSE;
    }
}
