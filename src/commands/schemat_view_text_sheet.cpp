// The drawing view's text format sheet: the font, paragraph and text block pages of the
// "Text Properties..." sheet show the format of the in-place editor's selection or of the
// first selected figure with text, and apply the user's changes in one undo step; the changed
// values also become the drawing's defaults for new text.

#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/controls/rich_edit.h"
#include "platform/dialogs/font_text_sheet.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr UINT IDS_SHEET_NO_MEMORY = 33197;
constexpr UINT IDS_TEXT_PROPERTIES = 1200;
// Each mask tells which property the value paired with it carries: an index into the font list, a
// size in points or a colour table index.
constexpr DWORD kSheetFontMask = 0x28000000; // face and character set
constexpr DWORD kSheetSizeMask = 0x80000000;
constexpr DWORD kSheetColorMask = 0x40000000;
// The third state of a style box, beside 0 for off and 1 for on. It is shown when the editor's
// selection disagrees about a style, and it is skipped when changes are collected.
constexpr int kSheetMixed = 2;
// The palette entry shown while the background is transparent and so has no colour of its own to
// show.
constexpr int kSheetTransparentShown = 15;

/// The alignment a record stores for the page's choice: centre 1, right 2, anything else 0.
int SheetAlignment(int chosen)
{
    // Horizontal and vertical choices both pass through here, so 1 and 2 keep their value for
    // either and a choice such as 3 or -1 is stored as 0.
    return chosen == 1 || chosen == 2 ? chosen : 0;
}

/// The exact table index of the colour; 0 when the table does not hold it.
int SheetColorIndex(const CDrawing& drawing, COLORREF color)
{
    // There is no search for a nearest colour: a colour that differs in one component yields 0,
    // the same result as a match on the first entry.
    const auto& colors = drawing.GetColors();
    const auto found = std::find(colors.begin(), colors.end(), color);
    return found == colors.end() ? 0 : static_cast<int>(found - colors.begin());
}

void FillSheetParagraph(CParagraphPage& page, const ParaRun& run)
{
    page.SetHorzAligment(run.HAlign.GetByte());
    page.SetIndents_fline(run.FirstInd.GetValue());
    page.SetIndents_left(run.LeftInd.GetValue());
    page.SetIndents_right(run.RightInd.GetValue());
    page.SetMask(-1);
}

void FillSheetBlock(CTextBlockPage& page, const TextBlockFormat& format)
{
    page.SetAligment(format.VerticalAlign.GetByte());
    page.SetMarginTop(format.TopMargin.GetValue());
    page.SetMarginBottom(format.BottomMargin.GetValue());
    page.SetMarginLeft(format.LeftMargin.GetValue());
    page.SetMarginRight(format.RightMargin.GetValue());
    // The stored byte is shifted by one so that 0 can mean transparent: 5 shows colour 4, and 1
    // shows colour 0. CollectTextSheetBlockChanges applies the reverse shift.
    const int background = format.TextBkgnd.GetByte();
    page.SetBackGrndtransparent(background == 0 ? TRUE : FALSE);
    page.SetTextBackGrndColor(background == 0 ? kSheetTransparentShown : background - 1);
}

} // namespace

// Fills the sheet, runs it modally and hands the changes to one of two paths. Text being edited in
// place goes through the editor, which has to stay in step with the text block; otherwise the
// changes go to the figures themselves.
void CSchematView::OnTextDataSheet()
{
    if (!m_pDoc)
        return;
    std::unique_ptr<CFontTextSheet> sheet(
        new (std::nothrow) CFontTextSheet(LoadString(IDS_TEXT_PROPERTIES), nullptr, 0));
    if (!sheet || sheet->IsNoValid()) {
        AfxMessageBox(IDS_SHEET_NO_MEMORY);
        return;
    }
    const CDrawing& drawing = m_pDoc->GetDrawing();
    // The pages work with indexes into the drawing's colour table, so they need that table before
    // a colour is set on them.
    sheet->GetFontPage().set_palette(drawing.GetColors().data(), CDrawing::kColorCount);
    sheet->GetTextBlockPage().set_palette(drawing.GetColors().data(), CDrawing::kColorCount);
    sheet->GetParagraphPage().SetUnitFamily(drawing.GetUnitFamily());
    sheet->GetTextBlockPage().SetUnitFamily(drawing.GetUnitFamily());
    // Decided once, before the sheet opens, so that the changes are applied to the same kind of
    // target the pages were filled from.
    const bool editing = GetEditedBlock() != nullptr;
    if (editing)
        FillTextSheetFromEditor(*sheet);
    else
        FillTextSheet(*sheet);
    // OK on an untouched sheet counts as no change: no undo step is opened and the defaults stay
    // as they are.
    if (sheet->DoModal() == IDOK && sheet->WasModified()) {
        if (editing)
            ApplyTextSheetInEditor(*sheet);
        else
            ApplyTextSheetToFigures(*sheet);
        // Runs after either path has closed its step. It reads the change flags again from the
        // sheet, so the sheet must still exist here.
        WriteTextSheetDefaults(*sheet);
    }
    sheet.reset();
    Redraw();
}

// Starts from the drawing's defaults and replaces them with the format of the first target that
// has a text block. The pointers are borrowed from the drawing or the block and are only read
// until the pages are filled.
void CSchematView::FillTextSheet(CFontTextSheet& sheet)
{
    CDrawing& drawing = m_pDoc->GetDrawing();
    const CharRun* run = &drawing.GetDefaultChar();
    const ParaRun* paragraph = &drawing.GetDefaultPara();
    const TextBlockFormat* format = &drawing.GetDefaultTextBlock();
    for (CFigure* figure : GetTextTargets()) {
        CTextBlock* block = figure->GetTextBlock(0);
        if (!block)
            continue;
        // A block without character or paragraph runs leaves the default in place for that part,
        // while its block format is still used.
        if (const CharRun* first = block->GetCharRun(0))
            run = first;
        if (const ParaRun* first = block->GetParaRun(0))
            paragraph = first;
        format = block;
        break;
    }
    CFontPage& font = sheet.GetFontPage();
    const BYTE style = run->Style.GetByte();
    font.SetBold((style & CharRun::kBold) ? 1 : 0);
    font.SetItalic((style & CharRun::kItalic) ? 1 : 0);
    font.SetUnderline((style & CharRun::kUnderline) ? 1 : 0);
    font.SetStrikeOut((style & CharRun::kStrikeout) ? 1 : 0);
    const FontDescription& description = drawing.GetFontRecord(run->Font.GetInt());
    font.SetFontName(description.GetName());
    font.SetFontCodePage(description.charset);
    font.SetFontSize(run->Size.GetInt());
    font.SetFontColor(run->Color.GetByte());
    FillSheetParagraph(sheet.GetParagraphPage(), *paragraph);
    FillSheetBlock(sheet.GetTextBlockPage(), *format);
}

// Shows the format of the in-place selection. It needs an edited block, which OnTextDataSheet has
// checked before choosing this path.
void CSchematView::FillTextSheetFromEditor(CFontTextSheet& sheet)
{
    CTextBlock* block = GetEditedBlock();
    int start = 0;
    int end = 0;
    GetTextEditSelection(start, end);
    CHARFORMAT format;
    if (m_pTextEditor)
        format.dwMask = m_pTextEditor->GetSelectionCharFormat(format);
    // The rich edit control sets a mask bit only when the attribute is the same throughout the
    // selection. A selection that is half bold has CFM_BOLD clear and gives mixed, whatever the
    // effects bit says.
    const auto styleState = [&format](DWORD bit) {
        if (!(format.dwMask & bit))
            return kSheetMixed;
        return (format.dwEffects & bit) ? 1 : 0;
    };
    CFontPage& font = sheet.GetFontPage();
    font.SetBold(styleState(CFM_BOLD));
    font.SetItalic(styleState(CFM_ITALIC));
    font.SetUnderline(styleState(CFM_UNDERLINE));
    font.SetStrikeOut(styleState(CFM_STRIKEOUT));
    if (format.dwMask & CFM_FACE) {
        font.SetFontName(format.szFaceName);
        font.SetFontCodePage(format.bCharSet);
    } else {
        // With several faces selected the name stays empty rather than showing one of them.
        font.SetFontName({});
        font.SetFontCodePage(0);
    }
    // Rich edit heights are in twips, twenty to a point, so 240 shows as 12. Mixed sizes show as
    // -1, which the collecting code rejects because it takes only sizes above 0.
    font.SetFontSize((format.dwMask & CFM_SIZE) ? TwipsToPoints(format.yHeight) : -1);
    font.SetFontColor((format.dwMask & CFM_COLOR)
                          ? SheetColorIndex(m_pDoc->GetDrawing(), format.crTextColor)
                          : 0);
    int last = 0;
    // Paragraph values come from the first paragraph run the selection touches, even when later
    // ones differ. The drawing's default stands in when there is no such run.
    const ParaRun* paragraph = block->GetParaRun(block->FindParaRange(start, end, &last));
    FillSheetParagraph(sheet.GetParagraphPage(),
                       paragraph ? *paragraph : m_pDoc->GetDrawing().GetDefaultPara());
    FillSheetBlock(sheet.GetTextBlockPage(), *block);
}

// Turns the font page into pairs of value and mask, which the figures and the editor both take.
// Only properties flagged as changed are listed, so the others keep their differing values across
// the targets.
std::vector<std::pair<int, DWORD>>
CSchematView::CollectTextSheetCharChanges(CFontTextSheet& sheet) const
{
    std::vector<std::pair<int, DWORD>> changes;
    CFontPage& font = sheet.GetFontPage();
    if (!font.WasModified())
        return changes;
    const struct {
        BOOL changed;
        int state;
        DWORD bit;
    } styles[] = {
        {font.IsStyle_Bold_Changed(), font.GetBold(), CharRun::kBold},
        {font.IsStyle_Italic_Changed(), font.GetItalic(), CharRun::kItalic},
        {font.IsStyle_Underline_Changed(), font.GetUnderline(), CharRun::kUnderline},
        {font.IsStyle_StrikeOut_Changed(), font.GetStrikeOut(), CharRun::kStrikeout},
    };
    DWORD mask = 0;
    DWORD effects = 0;
    for (const auto& style : styles) {
        // A style left mixed is no choice.
        if (!style.changed || style.state == kSheetMixed)
            continue;
        // The mask names the styles to set and the effects say which of them are on. Turning bold
        // on and italic off gives a mask of both bits with only the bold bit in the effects, so
        // italic is cleared and underline is left alone.
        mask |= style.bit;
        if (style.state == 1)
            effects |= style.bit;
    }
    if (mask != 0)
        changes.emplace_back(static_cast<int>(effects), mask);
    if (font.IsFontNameChanged()) {
        const int index = m_pDoc->GetDrawing().FindFont(font.GetFontName(),
                                                        static_cast<BYTE>(font.GetFontCodePage()));
        changes.emplace_back(std::max(index, 0), kSheetFontMask);
    }
    if (font.IsFontSizeChanged() && font.GetFontSize() > 0)
        changes.emplace_back(font.GetFontSize(), kSheetSizeMask);
    if (font.IsFontColorChanged())
        changes.emplace_back(font.GetFontColor(), kSheetColorMask);
    return changes;
}

// Pairs each changed paragraph property with its new value. The value is a double for all kinds,
// so an alignment travels as 0, 1 or 2 in the same list as the indents.
std::vector<std::pair<int, double>> CSchematView::CollectTextSheetParaChanges(CFontTextSheet& sheet)
{
    std::vector<std::pair<int, double>> changes;
    CParagraphPage& page = sheet.GetParagraphPage();
    if (!page.WasModified())
        return changes;
    if (page.Is_Horz_Aligment_change())
        changes.emplace_back(TextEditKind::HAlign, SheetAlignment(page.GetHorzAligment()));
    if (page.Is_Indents_left_changed())
        changes.emplace_back(TextEditKind::LeftInd, page.GetIndents_left());
    if (page.Is_Indents_fline_changed())
        changes.emplace_back(TextEditKind::FirstInd, page.GetIndents_fline());
    if (page.Is_Indents_right_changed())
        changes.emplace_back(TextEditKind::RightInd, page.GetIndents_right());
    if (page.Is_spacing_before_changed())
        changes.emplace_back(TextEditKind::SpacingBefore, page.GetSpacing_before());
    if (page.Is_spacing_after_changed())
        changes.emplace_back(TextEditKind::SpacingAfter, page.GetSpacing_after());
    if (page.Is_spacing_between_changed())
        changes.emplace_back(TextEditKind::SpacingBetween, page.GetSpacing_between());
    return changes;
}

std::vector<std::pair<int, double>>
CSchematView::CollectTextSheetBlockChanges(CFontTextSheet& sheet)
{
    std::vector<std::pair<int, double>> changes;
    CTextBlockPage& page = sheet.GetTextBlockPage();
    if (!page.WasModified())
        return changes;
    if (page.Is_Aligment_Changed())
        changes.emplace_back(TextEditKind::VerticalAlign, SheetAlignment(page.GetAligment()));
    if (page.Is_Margins_top_Changed())
        changes.emplace_back(TextEditKind::TopMargin, page.GetMarginTop());
    if (page.Is_Margins_bottom_Changed())
        changes.emplace_back(TextEditKind::BottomMargin, page.GetMarginBottom());
    if (page.Is_Margins_left_Changed())
        changes.emplace_back(TextEditKind::LeftMargin, page.GetMarginLeft());
    if (page.Is_Margins_right_Changed())
        changes.emplace_back(TextEditKind::RightMargin, page.GetMarginRight());
    // Colour and transparency share one stored value, so a change to either, or to both, makes a
    // single entry. Transparent wins over any chosen colour.
    if (page.Is_TextBkgnd_Changed() || page.Is_Text_Transparent_Changed()) {
        // The upper limit leaves room for the shift by one: colour 254 is stored as 255, the
        // largest value a byte holds, and colour 4 as 5.
        const int color = std::clamp(page.GetTextBackGrndColor(), 0, 254);
        changes.emplace_back(TextEditKind::TextBkgnd, page.IsBackGrndTransparent() ? 0 : color + 1);
    }
    return changes;
}

// Collects the three lists once and applies them to each format target. The edit bracket lies
// inside the context's change bracket and closes first; the commit follows when both are closed.
void CSchematView::ApplyTextSheetToFigures(CFontTextSheet& sheet)
{
    const std::vector<std::pair<int, DWORD>> chars = CollectTextSheetCharChanges(sheet);
    const std::vector<std::pair<int, double>> paragraphs = CollectTextSheetParaChanges(sheet);
    const std::vector<std::pair<int, double>> blocks = CollectTextSheetBlockChanges(sheet);
    m_pContext->BeginChange();
    m_pDoc->BeginEdit();
    // Figures without text keep their state: the figure passes the changes to its text only.
    for (CFigure* figure : GetFormatTargets()) {
        for (const auto& [value, mask] : chars)
            figure->ApplyCharFormat(CharFormatChange(value, mask, 0, -1, nullptr));
        for (const auto& [kind, value] : paragraphs)
            figure->ApplyParaFormat(kind, ParaFormatChange(value, 0, -1, nullptr));
        for (const auto& [kind, value] : blocks)
            figure->ApplyTextBlockFormat(kind, BlockFormatChange(value, nullptr));
    }
    m_pDoc->EndEdit();
    m_pContext->EndChange();
    CommitChange();
}

// Applies each change twice, to the text block and to the editor showing it, so that the two do
// not drift apart. Needs an edited block, as the filling method does.
void CSchematView::ApplyTextSheetInEditor(CFontTextSheet& sheet)
{
    CTextBlock* block = GetEditedBlock();
    const std::vector<std::pair<int, DWORD>> chars = CollectTextSheetCharChanges(sheet);
    const std::vector<std::pair<int, double>> paragraphs = CollectTextSheetParaChanges(sheet);
    const std::vector<std::pair<int, double>> blocks = CollectTextSheetBlockChanges(sheet);
    int start = 0;
    int end = 0;
    GetTextEditSelection(start, end);
    // The cast comes before the conversion to void*, because a base class part can lie at another
    // address than the whole object. Code that turns the pointer back must use CDrawingViewLink
    // too.
    void* view = static_cast<CDrawingViewLink*>(this);
    // Paragraph and block changes need a step even at a caret. Character changes alone at a caret
    // do not open one.
    if (!paragraphs.empty() || !blocks.empty() || start != end) {
        // One step over the selection: the text's changes, followed by the editor.
        BeginTextFormatStep(start, end);
        if (start != end) {
            for (const auto& [value, mask] : chars) {
                const CharFormatChange change(value, mask, start, end, view);
                block->ApplyCharFormat(change, TRUE, TRUE);
                ApplyCharFormatToEditor(change);
            }
        }
        // The paragraphs the selection touches, to the end of the one holding its last
        // character.
        int paragraphEnd = end;
        // Takes the first run that ends after the last selected character. With runs ending at 10
        // and 25, a selection from 5 to 12 extends to 25, while one from 5 to 10 stops at 10 and
        // leaves the next paragraph alone. A caret keeps its own position as the end.
        for (const auto& run : block->GetParaRuns()) {
            if (end > start && run->End > end - 1) {
                paragraphEnd = std::max(end, static_cast<int>(run->End));
                break;
            }
        }
        for (const auto& [kind, value] : paragraphs) {
            const ParaFormatChange change(value, start, paragraphEnd, view);
            block->ApplyParaFormat(kind, change, TRUE, TRUE);
            ApplyParaFormatToEditor(kind, change);
        }
        for (const auto& [kind, value] : blocks) {
            m_pTextFigure->ApplyTextBlockFormat(kind, BlockFormatChange(value, view));
            ApplyBlockFormatToEditor(kind, value);
        }
        SetTextEditSelection(start, end);
        // With Text Auto Expand the figure grows to its text inside the step.
        if (m_pTextEditor && IsTextAutoExpand()) {
            m_pTextEditor->SetModify(FALSE);
            LayoutTextEditor();
            m_nPendingResize = 0;
        }
        EndTextFormatStep(start, end);
    }
    SetTextEditSelection(start, end);
    // A caret takes the character format for the next typed text; nothing is recorded.
    if (start == end) {
        for (const auto& [value, mask] : chars)
            ApplyCharChange(value, mask);
    }
}

// Writes only what the user changed into the drawing's defaults. The mixed and size checks match
// those used for the text, so an undecided property does not overwrite a default.
void CSchematView::WriteTextSheetDefaults(CFontTextSheet& sheet)
{
    CDrawing& drawing = m_pDoc->GetDrawing();
    CFontPage& font = sheet.GetFontPage();
    CharRun& character = drawing.GetDefaultChar();
    BYTE style = character.Style.GetByte();
    const struct {
        BOOL changed;
        int state;
        BYTE bit;
    } styles[] = {
        {font.IsStyle_Bold_Changed(), font.GetBold(), CharRun::kBold},
        {font.IsStyle_Italic_Changed(), font.GetItalic(), CharRun::kItalic},
        {font.IsStyle_Underline_Changed(), font.GetUnderline(), CharRun::kUnderline},
        {font.IsStyle_StrikeOut_Changed(), font.GetStrikeOut(), CharRun::kStrikeout},
    };
    for (const auto& entry : styles) {
        if (!entry.changed || entry.state == kSheetMixed)
            continue;
        // Starts from the stored byte and touches one bit at a time: bold and italic, with italic
        // switched off and underline switched on, become bold and underline.
        style = entry.state == 1 ? static_cast<BYTE>(style | entry.bit)
                                 : static_cast<BYTE>(style & ~entry.bit);
    }
    character.Style.SetValue(style);
    if (font.IsFontSizeChanged() && font.GetFontSize() > 0)
        character.Size.SetValue(font.GetFontSize());
    if (font.IsFontColorChanged())
        character.Color.SetValue(font.GetFontColor());
    if (font.IsFontNameChanged()) {
        // A font missing from the list leaves the default font as it is.
        const int index =
            drawing.FindFont(font.GetFontName(), static_cast<BYTE>(font.GetFontCodePage()));
        if (index >= 0)
            character.Font.SetValue(index);
    }
    ParaRun& paragraph = drawing.GetDefaultPara();
    for (const auto& [kind, value] : CollectTextSheetParaChanges(sheet)) {
        switch (kind) {
        case TextEditKind::HAlign: paragraph.HAlign.SetValue(value); break;
        case TextEditKind::LeftInd: paragraph.LeftInd.SetValue(value); break;
        case TextEditKind::FirstInd: paragraph.FirstInd.SetValue(value); break;
        case TextEditKind::RightInd: paragraph.RightInd.SetValue(value); break;
        case TextEditKind::SpacingBefore: paragraph.SpacingBefore.SetValue(value); break;
        case TextEditKind::SpacingAfter: paragraph.SpacingAfter.SetValue(value); break;
        // Only the spacing between lines is left for this branch. A kind added to
        // CollectTextSheetParaChanges needs a case of its own, or its value lands here.
        default: paragraph.SpacingBetween.SetValue(value); break;
        }
    }
    TextBlockFormat& format = drawing.GetDefaultTextBlock();
    for (const auto& [kind, value] : CollectTextSheetBlockChanges(sheet)) {
        switch (kind) {
        case TextEditKind::VerticalAlign: format.VerticalAlign.SetValue(value); break;
        case TextEditKind::TopMargin: format.TopMargin.SetValue(value); break;
        case TextEditKind::BottomMargin: format.BottomMargin.SetValue(value); break;
        case TextEditKind::LeftMargin: format.LeftMargin.SetValue(value); break;
        case TextEditKind::RightMargin: format.RightMargin.SetValue(value); break;
        // Reached by the background alone, whose value already carries the shift by one. A new
        // block kind needs its own case here as well.
        default: format.TextBkgnd.SetValue(value); break;
        }
    }
}
