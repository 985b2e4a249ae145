// The drawing view's line, fill and shadow commands: the Line and Fill & Shadow dialogs, the
// width, style and pattern palettes and the colour lists. Each changes the target figures in
// one undo step and, in the same stroke, the drawing's default formats for new figures, which
// change without a step.

#include "core/fill_patterns.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "platform/dialogs/color_pal_dlg.h"
#include "platform/dialogs/format_dlgs.h"
#include "platform/framework/message_box.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <array>
#include <memory>
#include <new>

namespace {

// Turns palette and dialog choices into property changes on the selected figures and on the
// drawing's default line and fill. The palette handlers funnel into a few Apply methods, which
// pass each value for a figure through ApplyFigureProperty inside an open edit. With nothing
// selected, only the defaults change. Pattern 0 or style 0 stands for none, and choosing a colour
// or width raises a default of 0 to 1 so that the choice shows. Colours are indexes into the
// drawing's table and must fit in a byte.
constexpr UINT IDS_FORMAT_NO_MEMORY = 33197;

constexpr UINT ID_LINE_DIALOG = 32850;
constexpr UINT ID_MORE_WIDTHS = 32937;
constexpr UINT ID_MORE_STYLES = 32944;
constexpr UINT ID_MORE_ARROWS = 32955;
constexpr UINT ID_WIDTH_NONE = 32938;
constexpr UINT ID_STYLE_NONE = 32931;
constexpr UINT ID_NO_LINE_COLOR = 32966;
constexpr UINT ID_MORE_LINE_COLORS = 32967;
constexpr UINT ID_SELECT_LINE_COLOR = 32968;
constexpr UINT ID_FILL_DIALOG = 33155;
constexpr UINT ID_MORE_PATTERNS = 32964;
constexpr UINT ID_MORE_SHADOWS = 32976;
constexpr UINT ID_PATTERN_NONE = 32956;
constexpr UINT ID_FIRST_PATTERN = 32957; // patterns 1 to 7
constexpr UINT ID_LAST_PATTERN = 32963;
constexpr UINT ID_NO_FILL_COLOR = 32971;
constexpr UINT ID_MORE_FILL_COLORS = 32972;
constexpr UINT ID_SELECT_FILL_COLOR = 32973;
constexpr UINT ID_NO_SHADOW = 32974;
constexpr UINT ID_SELECT_SHADOW_COLOR = 32975;

// Ties one width command to the width it applies.
struct FormatWidthItem {
    UINT id;
    int width;
};
// The ids do not rise with the widths: 32934 means 4 but 32933 means 12. The width therefore has
// to be looked up and cannot be worked out from the id.
constexpr std::array<FormatWidthItem, 8> kWidthItems{{
    {32932, 1},
    {32934, 4},
    {32935, 8},
    {32933, 12},
    {32936, 16},
    {32970, 20},
    {33157, 24},
    {32982, 28},
}};

// The style palette's items "1" to "5" in their order on the palette.
constexpr std::array<int, 5> kStyleItems{1, 2, 5, 3, 4};

// Also the length given to the dialogs along with the drawing's colour data, so that table must
// hold at least this many entries.
constexpr int kColorIndexCount = 256;

// Guards the casts to BYTE in the defaults: without it, index 300 would wrap round to 44 and pick
// a different colour.
bool IsColorIndex(int value)
{
    return value >= 0 && value < kColorIndexCount;
}

/// The fill patterns 2 to 38 as the fill dialog takes them: 8 words per pattern, the row in
/// the low byte.
const std::array<WORD, kFillPatternTableSize * 8>& GetFillPatternWords()
{
    // Built on the first call and kept for the life of the program, so the pointer the fill dialog
    // receives stays valid.
    static const std::array<WORD, kFillPatternTableSize* 8> words = [] {
        std::array<WORD, kFillPatternTableSize * 8> table{};
        // The rows lie one after another: the entry at p = 3, which is pattern 5, puts its row 2
        // at word 3 * 8 + 2 = 26.
        for (std::size_t p = 0; p < FillPatternTable.size(); ++p)
            for (std::size_t row = 0; row < 8; ++row)
                table[p * 8 + row] = FillPatternTable[p][row];
        return table;
    }();
    return words;
}

/// Whether changing the pattern from `from` to `to` swaps the two fill colours: between solid
/// and a two-colour pattern the visible colour moves between foreground and background.
bool SwapsFillColors(int from, int to)
{
    // One side has to be pattern 1. A change between two other patterns gives false and leaves the
    // colours where they are.
    return (to == 1 && IsPatternedFill(from)) || (IsPatternedFill(to) && from == 1);
}

} // namespace

// Binds each command id to its handler. The number passed to the two dialog handlers is the tab
// they open on.
void CSchematView::AddFormatCommands()
{
    AddCommand(ID_LINE_DIALOG, [this] { OnLineDialog(0); });
    AddCommand(ID_MORE_WIDTHS, [this] { OnLineDialog(2); });
    AddCommand(ID_MORE_STYLES, [this] { OnLineDialog(1); });
    AddCommand(ID_MORE_ARROWS, [this] { OnLineDialog(0); });
    // The width is copied into the handler, which runs long after this loop has ended.
    for (const FormatWidthItem& item : kWidthItems)
        AddCommand(item.id, [this, width = item.width] { ApplyLineWidth(width); });
    // No width means no line: the style becomes 0 and the stored width stays as it was.
    AddCommand(ID_WIDTH_NONE, [this] { ApplyLineStyle(0); });
    AddCommand(ID_STYLE_NONE, [this] { ApplyLineStyle(0); });
    // The ids run on from 32939, so the third item, 32941, applies style 5. Five items end at
    // 32943; a sixth would collide with ID_MORE_STYLES at 32944.
    for (std::size_t i = 0; i < kStyleItems.size(); ++i)
        AddCommand(32939 + static_cast<UINT>(i),
                   [this, style = kStyleItems[i]] { ApplyLineStyle(style); });
    AddCommand(ID_NO_LINE_COLOR, [this] { ApplyLineStyle(0); });
    AddCommand(ID_MORE_LINE_COLORS, [this] { OnMoreLineColors(); });
    // The colour index arrives in the high word of the command. It can exceed the table, so the
    // Apply methods check it.
    AddCommand(ID_SELECT_LINE_COLOR,
               [this] { ApplyLineColor(static_cast<int>(GetCommandHighWord())); });

    AddCommand(ID_FILL_DIALOG, [this] { OnFillShadowDialog(0); });
    AddCommand(ID_MORE_PATTERNS, [this] { OnFillShadowDialog(1); });
    AddCommand(ID_MORE_SHADOWS, [this] { OnFillShadowDialog(2); });
    AddCommand(ID_PATTERN_NONE, [this] { ApplyFillPattern(0); });
    AddCommandRange(ID_FIRST_PATTERN, ID_LAST_PATTERN, [this](UINT id) {
        // Ids map to patterns from 1 upwards: 32960 - 32957 + 1 gives pattern 4.
        ApplyFillPattern(static_cast<int>(id - ID_FIRST_PATTERN) + 1);
    });
    AddCommand(ID_NO_FILL_COLOR, [this] { ApplyFillPattern(0); });
    AddCommand(ID_MORE_FILL_COLORS, [this] { OnMoreFillColors(); });
    AddCommand(ID_SELECT_FILL_COLOR,
               [this] { ApplyFillColor(static_cast<int>(GetCommandHighWord())); });
    AddCommand(ID_NO_SHADOW, [this] { OnNoShadow(); });
    AddCommand(ID_SELECT_SHADOW_COLOR,
               [this] { ApplyShadowColor(static_cast<int>(GetCommandHighWord())); });
}

// Takes the active figure of a selection entry where there is one, otherwise the entry's own
// figure, and skips entries with neither. Selection order is kept, which matters because the
// dialogs show the front target. The pointers are borrowed, and the list may be empty.
std::vector<CFigure*> CSchematView::GetFormatTargets() const
{
    std::vector<CFigure*> targets;
    targets.reserve(m_Selection.size());
    for (const SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry->pActive ? entry->pActive : entry->pFigure;
        if (figure)
            targets.push_back(figure);
    }
    return targets;
}

// Runs one property change on one figure through a temporary edit record. The callers check m_pDoc
// and put BeginEdit and EndEdit around their loops, so that all the changes of one command belong
// together.
void CSchematView::ApplyFigureProperty(CFigure* figure, int kind, int value)
{
    CEditRecord record(kind, figure, value);
    m_pDoc->RunEditRecord(record, TRUE);
}

// Flushes the page's pending updates first, so that the scroll ranges and the redrawn views are
// based on the page as it stands after the change. The context may have no page, in which case
// only the document steps run.
void CSchematView::RefreshAfterFormat()
{
    if (CPage* page = m_pContext->GetPage())
        page->FlushUpdates();
    m_pDoc->UpdateScrollRanges();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// ---- Line

void CSchematView::OnLineDialog(int startTab)
{
    if (!m_pDoc)
        return;
    CDrawing& drawing = m_pDoc->GetDrawing();
    std::unique_ptr<CLinepropDlg> dialog(new (std::nothrow) CLinepropDlg);
    if (!dialog) {
        AfxMessageBox(IDS_FORMAT_NO_MEMORY);
        return;
    }
    // Gathered before the dialog opens and used after it closes, so the figures must outlive the
    // modal loop.
    const std::vector<CFigure*> targets = GetFormatTargets();
    // A copy, taken from the defaults when nothing is selected.
    const LineFormat shown =
        targets.empty() ? drawing.GetDefaultLine() : targets.front()->GetLineFormat();
    dialog->m_LineStyle = shown.LineStyle;
    dialog->m_LineWidth = shown.LineWidth;
    dialog->m_LineColor = shown.LineColor;
    dialog->m_BeginArrow = shown.BeginArrow;
    dialog->m_EndArrow = shown.EndArrow;
    dialog->m_ArrowSize = shown.ArrowSize;
    dialog->m_pColors = drawing.GetColors().data();
    dialog->m_nColors = kColorIndexCount;
    dialog->m_StartTab = startTab;
    if (dialog->DoModal() == IDOK) {
        const CLinepropDlg& chosen = *dialog;
        // Pairs each changed flag with a property and its new value, so that one loop serves all
        // six. Properties the user did not touch are left alone, and a mixed selection keeps its
        // differences there.
        const std::array<std::pair<BOOL, std::pair<int, int>>, 6> values{{
            {chosen.m_bLineStyleChanged, {FigurePropertyId::LineStyle, chosen.m_LineStyle}},
            {chosen.m_bLineWidthChanged, {FigurePropertyId::LineWidth, chosen.m_LineWidth}},
            {chosen.m_bLineColorChanged, {FigurePropertyId::LineColor, chosen.m_LineColor}},
            {chosen.m_bBeginArrowChanged, {FigurePropertyId::BeginArrow, chosen.m_BeginArrow}},
            {chosen.m_bEndArrowChanged, {FigurePropertyId::EndArrow, chosen.m_EndArrow}},
            {chosen.m_bArrowSizeChanged, {FigurePropertyId::ArrowSize, chosen.m_ArrowSize}},
        }};
        m_pDoc->BeginEdit();
        for (CFigure* figure : targets) {
            for (const auto& [changed, value] : values) {
                if (changed)
                    ApplyFigureProperty(figure, value.first, value.second);
            }
        }
        // The defaults take the same changed values, whether or not figures are selected. The
        // colour is stored only if it is a valid index, because the default holds it in a byte.
        LineFormat& defaults = drawing.GetDefaultLine();
        if (chosen.m_bLineStyleChanged)
            defaults.LineStyle = chosen.m_LineStyle;
        if (chosen.m_bLineWidthChanged)
            defaults.LineWidth = chosen.m_LineWidth;
        if (chosen.m_bLineColorChanged && IsColorIndex(chosen.m_LineColor))
            defaults.LineColor = static_cast<BYTE>(chosen.m_LineColor);
        if (chosen.m_bBeginArrowChanged)
            defaults.BeginArrow = chosen.m_BeginArrow;
        if (chosen.m_bEndArrowChanged)
            defaults.EndArrow = chosen.m_EndArrow;
        if (chosen.m_bArrowSizeChanged)
            defaults.ArrowSize = chosen.m_ArrowSize;
        m_pDoc->EndEdit();
    }
    dialog.reset();
    // Marks the extent as pending before RefreshAfterFormat, so that the flag is already set when
    // the page is flushed.
    if (CPage* page = m_pContext->GetPage())
        page->SetExtentPending(TRUE);
    RefreshAfterFormat();
}

// Sets the default first, so the width also counts for new figures when nothing is selected. A
// default style of 0 becomes 1, since a width alone would leave the line undrawn; an existing
// style is kept.
void CSchematView::ApplyLineWidth(int width)
{
    if (!m_pDoc)
        return;
    LineFormat& defaults = m_pDoc->GetDrawing().GetDefaultLine();
    defaults.LineWidth = width;
    if (defaults.LineStyle == 0)
        defaults.LineStyle = 1;
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (targets.empty())
        return;
    m_pDoc->BeginEdit();
    for (CFigure* figure : targets) {
        // EnsureLine comes before the width so that a figure without a line gets one for the width
        // to show on.
        figure->EnsureLine();
        ApplyFigureProperty(figure, FigurePropertyId::LineWidth, width);
    }
    m_pDoc->EndEdit();
    RefreshAfterFormat();
}

// Changes only the style. Style 0 removes the line but leaves width and colour in place for the
// next time a line is chosen.
void CSchematView::ApplyLineStyle(int style)
{
    if (!m_pDoc)
        return;
    m_pDoc->GetDrawing().GetDefaultLine().LineStyle = style;
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (targets.empty())
        return;
    m_pDoc->BeginEdit();
    for (CFigure* figure : targets)
        ApplyFigureProperty(figure, FigurePropertyId::LineStyle, style);
    m_pDoc->EndEdit();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

void CSchematView::OnMoreLineColors()
{
    if (!m_pDoc)
        return;
    const CDrawing& drawing = m_pDoc->GetDrawing();
    std::unique_ptr<CColorPalDlg> dialog(new (std::nothrow) CColorPalDlg);
    if (!dialog)
        return; // the colour picker shows no message of its own
    // A reference into the dialog, which therefore has to stay alive until the chosen colour has
    // been read.
    CPaletteWeb& palette = dialog->GetPalette();
    palette.SetColors(drawing.GetColors().data(), kColorIndexCount);
    const std::vector<CFigure*> targets = GetFormatTargets();
    palette.SetCurColor(targets.empty() ? drawing.GetDefaultLine().LineColor
                                        : targets.front()->GetLineFormat().LineColor);
    if (dialog->DoModal() != IDOK)
        return;
    const int color = palette.GetColor();
    // Checked before the edit opens, so a result that names no colour leaves both the figures and
    // the defaults untouched.
    if (!IsColorIndex(color))
        return;
    m_pDoc->BeginEdit();
    for (CFigure* figure : targets) {
        ApplyFigureProperty(figure, FigurePropertyId::LineColor, color);
        figure->EnsureLine();
    }
    m_pDoc->EndEdit();
    LineFormat& defaults = m_pDoc->GetDrawing().GetDefaultLine();
    defaults.LineColor = static_cast<BYTE>(color);
    if (defaults.LineStyle == 0)
        defaults.LineStyle = 1;
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// Works on the figures first and the defaults afterwards. The defaults change even with an empty
// selection, because the loop then simply has nothing to do.
void CSchematView::ApplyLineColor(int color)
{
    // An index beyond the table names no colour.
    if (!m_pDoc || !IsColorIndex(color))
        return;
    m_pDoc->BeginEdit();
    // Each figure gets a line before its colour, so a choice of colour is visible on a figure that
    // had none.
    for (CFigure* figure : GetFormatTargets()) {
        figure->EnsureLine();
        ApplyFigureProperty(figure, FigurePropertyId::LineColor, color);
    }
    m_pDoc->EndEdit();
    LineFormat& defaults = m_pDoc->GetDrawing().GetDefaultLine();
    defaults.LineColor = static_cast<BYTE>(color);
    if (defaults.LineStyle == 0)
        defaults.LineStyle = 1;
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// ---- Fill and shadow

void CSchematView::OnFillShadowDialog(int startTab)
{
    if (!m_pDoc)
        return;
    CDrawing& drawing = m_pDoc->GetDrawing();
    std::unique_ptr<CFillShadowDlg> dialog(new (std::nothrow) CFillShadowDlg);
    if (!dialog) {
        AfxMessageBox(IDS_FORMAT_NO_MEMORY);
        return;
    }
    const std::vector<CFigure*> targets = GetFormatTargets();
    // The front target's fill, or the default fill when nothing is selected.
    const FillFormat& shown =
        targets.empty() ? drawing.GetDefaultFill() : targets.front()->GetFillFormat();
    dialog->m_FillForegnd = shown.FillForegnd.GetByte();
    dialog->m_FillBackgnd = shown.FillBackgnd;
    dialog->m_FillPattern = shown.FillPattern;
    dialog->m_ShadowForegnd = shown.ShadowForegnd;
    dialog->m_ShadowBackgnd = shown.ShadowBackgnd;
    dialog->m_ShadowPattern = shown.ShadowPattern;
    dialog->m_pColors = drawing.GetColors().data();
    dialog->m_nColors = kColorIndexCount;
    dialog->m_pPatterns = GetFillPatternWords().data();
    dialog->m_nPatterns = kFillPatternTableSize;
    dialog->m_StartTab = startTab;
    if (dialog->DoModal() == IDOK) {
        const CFillShadowDlg& chosen = *dialog;
        // Holds the shadow settings before the fill settings, and each figure receives its changes
        // in that order.
        const std::array<std::pair<BOOL, std::pair<int, int>>, 6> values{{
            {chosen.m_bShadowPatternChanged,
             {FigurePropertyId::ShadowPattern, chosen.m_ShadowPattern}},
            {chosen.m_bShadowForegndChanged,
             {FigurePropertyId::ShadowForegnd, chosen.m_ShadowForegnd}},
            {chosen.m_bShadowBackgndChanged,
             {FigurePropertyId::ShadowBackgnd, chosen.m_ShadowBackgnd}},
            {chosen.m_bFillPatternChanged, {FigurePropertyId::FillPattern, chosen.m_FillPattern}},
            {chosen.m_bFillForegndChanged, {FigurePropertyId::FillForegnd, chosen.m_FillForegnd}},
            {chosen.m_bFillBackgndChanged, {FigurePropertyId::FillBackgnd, chosen.m_FillBackgnd}},
        }};
        m_pDoc->UpdateSelectionFrames();
        m_pDoc->BeginEdit();
        // The context's change batch lies inside the edit and is closed before it;
        // ApplyFillPattern and ApplyFillColor nest the two in the same way.
        m_pContext->BeginChange();
        for (CFigure* figure : targets) {
            for (const auto& [changed, value] : values) {
                if (changed)
                    ApplyFigureProperty(figure, value.first, value.second);
            }
        }
        FillFormat& defaults = drawing.GetDefaultFill();
        if (chosen.m_bShadowPatternChanged)
            defaults.ShadowPattern = chosen.m_ShadowPattern;
        if (chosen.m_bShadowForegndChanged && IsColorIndex(chosen.m_ShadowForegnd))
            defaults.ShadowForegnd = static_cast<BYTE>(chosen.m_ShadowForegnd);
        if (chosen.m_bShadowBackgndChanged && IsColorIndex(chosen.m_ShadowBackgnd))
            defaults.ShadowBackgnd = static_cast<BYTE>(chosen.m_ShadowBackgnd);
        if (chosen.m_bFillPatternChanged)
            defaults.FillPattern = chosen.m_FillPattern;
        // The colour checks protect the byte-sized defaults only; the loop above hands the figures
        // the dialog's values as they are.
        if (chosen.m_bFillForegndChanged && IsColorIndex(chosen.m_FillForegnd))
            defaults.FillForegnd.SetByte(static_cast<BYTE>(chosen.m_FillForegnd));
        if (chosen.m_bFillBackgndChanged && IsColorIndex(chosen.m_FillBackgnd))
            defaults.FillBackgnd = static_cast<BYTE>(chosen.m_FillBackgnd);
        m_pContext->EndChange();
        m_pDoc->EndEdit();
    }
    dialog.reset();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// Sets the pattern and, where SwapsFillColors says so, exchanges the two colours so that the
// visible one stays the same. Defaults and figures are judged separately, each by its own old
// pattern, so one may swap while another does not.
void CSchematView::ApplyFillPattern(int pattern)
{
    if (!m_pDoc)
        return;
    FillFormat& defaults = m_pDoc->GetDrawing().GetDefaultFill();
    // Must come before the new pattern is stored, because the test needs the old one. Going from
    // solid with foreground 4 and background 15 to a two-colour pattern leaves foreground 15 and
    // background 4; going back to solid restores them.
    if (SwapsFillColors(defaults.FillPattern, pattern)) {
        const BYTE foreground = defaults.FillForegnd.GetByte();
        defaults.FillForegnd.SetByte(defaults.FillBackgnd);
        defaults.FillBackgnd = foreground;
    }
    defaults.FillPattern = pattern;
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (targets.empty())
        return;
    m_pDoc->BeginEdit();
    m_pContext->BeginChange();
    for (CFigure* figure : targets) {
        const FillFormat& fill = figure->GetFillFormat();
        // A group gets the pattern alone, without a colour swap.
        if (figure->GetType() != FigureType::Group && SwapsFillColors(fill.FillPattern, pattern)) {
            // Both colours are saved as plain numbers before either is applied; otherwise the
            // second change could read the result of the first and both would end up the same.
            const int foreground = fill.FillForegnd.GetByte();
            const int background = fill.FillBackgnd;
            ApplyFigureProperty(figure, FigurePropertyId::FillBackgnd, foreground);
            ApplyFigureProperty(figure, FigurePropertyId::FillForegnd, background);
        }
        // Applied last, after the old pattern has served to decide on the swap.
        ApplyFigureProperty(figure, FigurePropertyId::FillPattern, pattern);
    }
    m_pContext->EndChange();
    m_pDoc->EndEdit();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// Puts the colour where it is seen: in the background for a two-colour pattern, otherwise in the
// foreground. With colour 12 a solid fill gets foreground 12 and keeps its background.
void CSchematView::ApplyFillColor(int color)
{
    if (!m_pDoc)
        return;
    // An index beyond the table names no colour: the figures would refuse it.
    if (!IsColorIndex(color))
        return;
    FillFormat& defaults = m_pDoc->GetDrawing().GetDefaultFill();
    // The slot is chosen by the pattern as it stands, before a pattern of 0 is raised to 1 below.
    if (IsPatternedFill(defaults.FillPattern))
        defaults.FillBackgnd = static_cast<BYTE>(color);
    else
        defaults.FillForegnd.SetByte(static_cast<BYTE>(color));
    if (defaults.FillPattern == 0)
        defaults.FillPattern = 1;
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (targets.empty())
        return;
    m_pDoc->BeginEdit();
    m_pContext->BeginChange();
    for (CFigure* figure : targets) {
        // Asked for each figure, so one command can set the background of a patterned figure and
        // the foreground of a solid one. It is read before EnsureFill, which may change the
        // pattern.
        const bool patterned = IsPatternedFill(figure->GetFillFormat().FillPattern);
        ApplyFigureProperty(
            figure, patterned ? FigurePropertyId::FillBackgnd : FigurePropertyId::FillForegnd,
            color);
        figure->EnsureFill();
    }
    m_pContext->EndChange();
    m_pDoc->EndEdit();
    m_pDoc->RefreshAllViews(nullptr, FALSE);
}

// Preselects the colour that is visible in the fill, by the same rule ApplyFillColor uses to store
// it. The result goes to ApplyFillColor, which checks the index and changes both figures and
// defaults.
void CSchematView::OnMoreFillColors()
{
    if (!m_pDoc)
        return;
    const CDrawing& drawing = m_pDoc->GetDrawing();
    std::unique_ptr<CColorPalDlg> dialog(new (std::nothrow) CColorPalDlg);
    if (!dialog)
        return; // the colour picker shows no message of its own
    CPaletteWeb& palette = dialog->GetPalette();
    palette.SetColors(drawing.GetColors().data(), kColorIndexCount);
    const std::vector<CFigure*> targets = GetFormatTargets();
    const FillFormat& fill =
        targets.empty() ? drawing.GetDefaultFill() : targets.front()->GetFillFormat();
    palette.SetCurColor(IsPatternedFill(fill.FillPattern) ? fill.FillBackgnd
                                                          : fill.FillForegnd.GetByte());
    if (dialog->DoModal() == IDOK)
        ApplyFillColor(palette.GetColor());
}

// Only the shadow pattern goes to 0; the shadow colours stay stored in the figures and in the
// defaults.
void CSchematView::OnNoShadow()
{
    if (!m_pDoc)
        return;
    m_pDoc->GetDrawing().GetDefaultFill().ShadowPattern = 0;
    const std::vector<CFigure*> targets = GetFormatTargets();
    if (targets.empty())
        return;
    m_pDoc->BeginEdit();
    for (CFigure* figure : targets)
        ApplyFigureProperty(figure, FigurePropertyId::ShadowPattern, 0);
    m_pDoc->EndEdit();
    RefreshAfterFormat();
}

// Sets the shadow foreground and switches on a shadow that was off. The defaults change even when
// nothing is selected.
void CSchematView::ApplyShadowColor(int color)
{
    // An index beyond the table names no colour.
    if (!m_pDoc || !IsColorIndex(color))
        return;
    FillFormat& defaults = m_pDoc->GetDrawing().GetDefaultFill();
    defaults.ShadowForegnd = static_cast<BYTE>(color);
    if (defaults.ShadowPattern == 0)
        defaults.ShadowPattern = 1;
    m_pDoc->BeginEdit();
    for (CFigure* figure : GetFormatTargets()) {
        ApplyFigureProperty(figure, FigurePropertyId::ShadowForegnd, color);
        // Only a figure without a shadow gets pattern 1; one that already has a pattern, say 4,
        // keeps it and just changes colour.
        if (figure->GetFillFormat().ShadowPattern == 0)
            ApplyFigureProperty(figure, FigurePropertyId::ShadowPattern, 1);
    }
    m_pDoc->EndEdit();
    RefreshAfterFormat();
}
