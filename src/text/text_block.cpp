// The text block's model: construction, copying, cell maintenance, the change protocol, cell
// release and the bookkeeping of fonts and colours.

#include "text/text_block.h"

#include "core/font_table.h"
#include "core/int_to_int_map.h"
#include "core/plain_cells_check.h"
#include "document/drawing.h"
#include "figure/figure.h"
#include "text/kept_layouts.h"
#include "text/stored_run_bytes.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Compiles a cell's formula against the owner; a formula that does not compile goes, and the
// cell keeps its value.
void CompileOrClear(CCell& cell, CFigure* owner)
{
    if (!cell.Compile(owner))
        cell.ClearFormula();
}

// The run's cells compiled unless its formula count says none holds a formula; the count is
// noted again after compiling.
template <std::size_t N>
void CompileRun(std::uint32_t& plainEpoch, const std::array<CCell*, N>& cells, CFigure* owner)
{
    // The epoch is held in the run itself, so a run found plain once is skipped on later calls
    // until the formula count moves on. AssertPlain checks that claim against the cells.
    if (CCell::IsFormulaEpochCurrent(plainEpoch)) {
        AssertPlain(cells);
        return;
    }
    for (CCell* cell : cells)
        CompileOrClear(*cell, owner);
    // Taken only after the loop, because CompileOrClear may have dropped the last formula and so
    // made the run plain.
    plainEpoch = CCell::FormulaEpochIfPlain(cells);
}

// A scaled cell without its compiled form (a copy) is tied again to its reference with the
// factor that keeps its value; a reference of 0 (or none) leaves a plain value. A compiled
// scaled cell is kept as it is: a figure compiled again when undo or redo puts it back keeps
// the text placement it had, even over a reference that reads 0 (the height of a line).
void RescaleCell(CCell& cell, CCell* reference)
{
    if (cell.IsScaled() && !cell.IsUncompiled())
        return;
    // A missing reference is read as 0, so the one test below covers both cases and keeps the
    // division from running on zero.
    const double base = reference ? reference->GetValue() : 0.0;
    if (base == 0.0) {
        cell.ClearFormula();
        return;
    }
    // The factor is worked out from the values as they stand: a cell of 3 over a reference of 12
    // is tied with 0.25 and still reads 3.
    cell.MakeScaled(reference, cell.GetValue() / base);
}

} // namespace

// Leaves one run of each kind, so GetCharRun and GetParaRun have something to return for a block
// made this way.
CTextBlock::CTextBlock()
{
    InitDefaults();
    m_Character.push_back(std::make_unique<CharRun>());
    m_Character.front()->Font.SetValue(0);
    m_Paragraf.push_back(std::make_unique<ParaRun>());
}

// Without fromDrawing, or when no drawing can be reached, the block is left with no runs at all.
// GetCharRun and GetParaRun then return null until runs are added.
CTextBlock::CTextBlock(CFigure* owner, BOOL fromDrawing) : m_pOwner(owner)
{
    InitDefaults();
    CDrawContext* context = GetContext();
    CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    if (!fromDrawing || !drawing)
        return;
    SetDefaultFormulas();
    auto run = std::make_unique<CharRun>(drawing->GetDefaultChar());
    // A default font of -1 names no font, so the new run starts with font 0 instead.
    if (run->Font.GetInt() == -1)
        run->Font.SetValue(0);
    m_Character.push_back(std::move(run));
    m_Paragraf.push_back(std::make_unique<ParaRun>(drawing->GetDefaultPara()));
    // The cast limits the assignment to the format part of the block; the runs just added are not
    // touched by it.
    static_cast<TextBlockFormat&>(*this) = drawing->GetDefaultTextBlock();
    // Only noted here: the origin is placed by PlaceOriginAtPin at the next FlushChanges.
    m_ChangeFlags |= TextChange::OriginToPin;
}

CTextBlock::~CTextBlock()
{
    DeleteCharRuns();
    DeleteParaRuns();
    DeleteLines();
    ForgetKeptLayout(*this);
}

void CTextBlock::InitDefaults()
{
    m_HandleSize = CDPoint();
    m_HandlesOff = 0;
}

// ---- Copying and cell maintenance

void CTextBlock::CopyFrom(const CTextBlock& other)
{
    // Copying a block onto itself would delete its runs below before they could be read.
    if (this == &other)
        return;
    m_HandleSize = other.m_HandleSize;
    m_HandlesOff = other.m_HandlesOff;
    TheText.CopyFrom(other.TheText);
    static_cast<TextTransform&>(*this) = other;
    static_cast<TextBlockFormat&>(*this) = other;
    // The copied cells must follow this block's owner and this block's own text size, not those of
    // the source, so the references are taken from here. A copy keeps its current value and gets a
    // new factor if the two owners differ in size.
    const std::array<std::pair<CCell*, CCell*>, 6> scaled = ScaledPlacementCells();
    for (const auto& [cell, reference] : scaled) {
        // Other formulas are not compiled at this point; RecompileCells does that.
        if (cell->IsScaled())
            RescaleCell(*cell, reference);
    }
    DeleteCharRuns();
    DeleteParaRuns();
    m_Character.reserve(other.m_Character.size());
    // Every run is duplicated, so the two blocks share none and either can change or delete its
    // own.
    for (const auto& run : other.m_Character)
        m_Character.push_back(std::make_unique<CharRun>(*run));
    m_Paragraf.reserve(other.m_Paragraf.size());
    for (const auto& run : other.m_Paragraf)
        m_Paragraf.push_back(std::make_unique<ParaRun>(*run));
    m_NegPin = other.m_NegPin;
    m_BoundsMin = other.m_BoundsMin;
    m_BoundsMax = other.m_BoundsMax;
    // Lines are not copied from the source; the old ones go because they belong to the text and
    // runs just replaced, and a new layout has to make them again.
    DeleteLines();
}

// Pairs each placement cell with the cell it is measured against: origin and size against the
// owner, the pin against the text's own size. The owner's cells may be null, which callers have to
// allow for. The size rows come before the pin rows, so a size is settled before a pin is tied to
// it.
std::array<std::pair<CCell*, CCell*>, 6> CTextBlock::ScaledPlacementCells()
{
    return {{
        {&TextOriginX, OwnerWidth()},
        {&TextOriginY, OwnerHeight()},
        {&TextWidth, OwnerWidth()},
        {&TextHeight, OwnerHeight()},
        {&TextPinX, &TextWidth},
        {&TextPinY, &TextHeight},
    }};
}

void CTextBlock::SetDefaultFormulas()
{
    CCell* width = OwnerWidth();
    CCell* height = OwnerHeight();
    // Both dimensions are needed; with only one, no cell is tied rather than half of them.
    if (!width || !height)
        return;
    // The factors centre a text box of the owner's size on the owner. For an owner 8 wide and 4
    // high they amount to origin 4, 2, size 8, 4 and pin 4, 2.
    TextOriginX.MakeScaled(width, 0.5);
    TextOriginY.MakeScaled(height, 0.5);
    TextWidth.MakeScaled(width, 1.0);
    TextHeight.MakeScaled(height, 1.0);
    TextPinX.MakeScaled(&TextWidth, 0.5);
    TextPinY.MakeScaled(&TextHeight, 0.5);
}

// Makes all six placement cells proportional to their references without moving the text, even
// those that held plain values or other formulas. A text width of 6 in an owner 12 wide gets the
// factor 0.5.
void CTextBlock::ScaleToOwner()
{
    const std::array<std::pair<CCell*, CCell*>, 6> scaled = ScaledPlacementCells();
    for (const auto& [cell, reference] : scaled) {
        const double base = reference ? reference->GetValue() : 0.0;
        // No factor can be formed over 0, so the cell stays exactly as it was; RescaleCell would
        // clear its formula here.
        if (base == 0.0)
            continue;
        // Read before the formula is cleared, then written back, so the factor and the cell rest
        // on the same number.
        const double value = cell->GetValue();
        // A scaled cell is tied again: MakeScaled keeps the factor of a compiled one.
        cell->ClearFormula();
        cell->SetValue(value);
        cell->MakeScaled(reference, value / base);
    }
}

void CTextBlock::RecompileCells()
{
    // Cells that hold no formula compile to nothing; the formula count says when none of the
    // block's own cells, or of a run's, can hold one, so they are not touched.
    const bool ownPlain = CCell::IsFormulaEpochCurrent(m_PlainCellsEpoch);
    if (!ownPlain)
        CompileOrClear(TextAngle, m_pOwner);
    const std::array<std::pair<CCell*, CCell*>, 6> placement{{
        {&TextOriginX, OwnerWidth()},
        {&TextOriginY, OwnerHeight()},
        {&TextWidth, OwnerWidth()},
        {&TextHeight, OwnerHeight()},
        {&TextPinX, &TextWidth},
        {&TextPinY, &TextHeight},
    }};
    // These six are visited even when the epoch is current, because it covers only the cells of
    // OwnPlainCells and a scaled placement cell is not plain. Scaled cells must not go through
    // CompileOrClear, which could clear them.
    for (const auto& [cell, reference] : placement) {
        if (cell->IsScaled())
            RescaleCell(*cell, reference);
        else
            CompileOrClear(*cell, m_pOwner);
    }
    if (!ownPlain)
        CompileOrClear(TheText, m_pOwner);
    // A run kept as its stored bytes holds no formula (only such runs are kept so): it is not
    // made to be compiled.
    if (!m_Character.IsStored()) {
        for (const auto& run : m_Character)
            CompileRun(run->PlainEpoch, CharRunCells(*run), m_pOwner);
    }
    if (!m_Paragraf.IsStored()) {
        for (const auto& run : m_Paragraf)
            CompileRun(run->PlainEpoch, ParaRunCells(*run), m_pOwner);
    }
    if (ownPlain) {
        AssertPlain(OwnPlainCells());
        return;
    }
    for (CCell* cell : std::array<CCell*, 6>{&VerticalAlign, &TopMargin, &BottomMargin, &LeftMargin,
                                             &RightMargin, &TextBkgnd})
        CompileOrClear(*cell, m_pOwner);
    // Has to come last, once all eight cells it looks at have been compiled or cleared.
    NotePlainCells();
}

// The cells that m_PlainCellsEpoch speaks for. RecompileCells skips exactly these when the epoch
// is current, so a cell added to one place has to be added to the other.
std::array<CCell*, 8> CTextBlock::OwnPlainCells()
{
    return {&TextAngle,    &TheText,    &VerticalAlign, &TopMargin,
            &BottomMargin, &LeftMargin, &RightMargin,   &TextBkgnd};
}

void CTextBlock::NotePlainCells()
{
    m_PlainCellsEpoch = CCell::FormulaEpochIfPlain(OwnPlainCells());
}

// CompileRun both compiles this list and judges the run plain by it. A cell left out would never
// be compiled, and its formula would go unnoticed.
std::array<CCell*, 6> CTextBlock::CharRunCells(CharRun& run)
{
    return {&run.Font, &run.Size, &run.Style, &run.Color, &run.Spare1, &run.Spare2};
}

std::array<CCell*, 7> CTextBlock::ParaRunCells(ParaRun& run)
{
    return {&run.LeftInd,      &run.RightInd,       &run.FirstInd, &run.SpacingBefore,
            &run.SpacingAfter, &run.SpacingBetween, &run.HAlign};
}

void CTextBlock::RecalcText()
{
    TheText.ForceRecalc();
    // Runs are collapsed when the text comes from a formula, the same rule NoteCellChanged applies
    // when TheText changes.
    if (!TheText.IsPlainValue())
        CollapseRuns();
}

// Resets the first run of each kind and the block's own format cells. Further runs, the font, the
// text and the placement keep their values, and no change flag is raised here.
void CTextBlock::ResetFormat()
{
    if (CharRun* run = GetCharRun(0)) {
        run->Size.SetInt(10);
        run->Style.SetByte(0);
        run->Color.SetByte(0);
    }
    if (ParaRun* run = GetParaRun(0)) {
        run->LeftInd.SetDouble(0.0);
        run->RightInd.SetDouble(0.0);
        run->FirstInd.SetDouble(0.0);
        run->HAlign.SetByte(1);
    }
    VerticalAlign.SetByte(1);
    TopMargin.SetDouble(0.0);
    BottomMargin.SetDouble(0.0);
    LeftMargin.SetDouble(0.0);
    RightMargin.SetDouble(0.0);
    TextBkgnd.SetByte(0);
}

void CTextBlock::Refresh()
{
    // Compiling comes first, since the handles and the negated pin are worked out from cell values
    // it may settle.
    RecompileCells();
    UpdateHandles();
    m_NegPin = CDPoint(-TextPinX.GetValue(), -TextPinY.GetValue());
}

// m_NegPin is a stored copy of the pin with its signs turned, so a pin of 4, 2 gives -4, -2. It
// does not follow the cells by itself and must be renewed after they change. Unlike Refresh, this
// leaves formulas uncompiled.
void CTextBlock::UpdateNegPin()
{
    UpdateHandles();
    m_NegPin = CDPoint(-TextPinX.GetValue(), -TextPinY.GetValue());
}

// ---- The change protocol

BOOL CTextBlock::NoteCellChanged(CCell* cell)
{
    if (!cell)
        return FALSE;
    constexpr int kSize = 0x1012041;
    constexpr int kPlacement = 0x2081;
    constexpr int kPin = 0x12001;
    constexpr int kFormat = 0x1000001;
    constexpr int kText = 0x3002001;
    if (cell == &TextWidth || cell == &TextHeight) {
        m_ChangeFlags |= kSize;
        // The pin on the same axis is recalculated at once, so it already fits the new size when
        // the flags are flushed.
        if (cell == &TextWidth)
            RecalcPinX();
        else
            RecalcPinY();
        return TRUE;
    }
    if (cell == &TextOriginX || cell == &TextOriginY || cell == &TextAngle) {
        m_ChangeFlags |= kPlacement;
        return TRUE;
    }
    if (cell == &TextPinX || cell == &TextPinY) {
        m_ChangeFlags |= kPin;
        return TRUE;
    }
    if (cell == &VerticalAlign || cell == &TopMargin || cell == &BottomMargin ||
        cell == &LeftMargin || cell == &RightMargin || cell == &TextBkgnd) {
        m_ChangeFlags |= kFormat;
        return TRUE;
    }
    if (cell == &TheText) {
        m_ChangeFlags |= kText;
        if (!TheText.IsPlainValue())
            CollapseRuns();
        return TRUE;
    }
    for (const auto& run : m_Character) {
        if (cell == &run->Font || cell == &run->Size || cell == &run->Color ||
            cell == &run->Style) {
            m_ChangeFlags |= kFormat;
            return TRUE;
        }
    }
    for (const auto& run : m_Paragraf) {
        if (cell == &run->LeftInd || cell == &run->RightInd || cell == &run->FirstInd ||
            cell == &run->HAlign) {
            m_ChangeFlags |= kFormat;
            return TRUE;
        }
    }
    return FALSE;
}

// Carries out the gathered changes in a fixed order: placement first, then layout, then bounds.
// Each step may read what an earlier one set, so they should not be reordered. The result is
// always 0.
int CTextBlock::FlushChanges()
{
    // Done before anything moves, so it is the owner's old area that is invalidated; the call
    // after UpdateOwnerBounds covers the new one.
    if (m_ChangeFlags & TextChange::Invalidate)
        InvalidateOwner();
    if (m_ChangeFlags & TextChange::OriginToPin)
        PlaceOriginAtPin();
    // Follows PlaceOriginAtPin, so the stored negated pin reflects the pin cells as that step
    // leaves them.
    if (m_ChangeFlags & TextChange::NegPin)
        m_NegPin = CDPoint(-TextPinX.GetValue(), -TextPinY.GetValue());
    if (m_ChangeFlags & TextChange::Handles)
        UpdateHandles();
    if (m_ChangeFlags & TextChange::SizeFormulas)
        UpdateSizeFormulas();
    if (m_ChangeFlags & TextChange::OriginFormulas)
        UpdateOriginFormulas();
    if (m_ChangeFlags & TextChange::Layout)
        RecalcLayout();
    if (m_ChangeFlags & TextChange::Bounds) {
        UpdateOwnerBounds();
        if (CDrawContext* context = GetContext())
            context->SetPageModified(TRUE);
        InvalidateOwner();
    }
    // Cleared only at the end, which also drops any flag a step raised while the flush was
    // running.
    m_ChangeFlags = 0;
    return 0;
}

void CTextBlock::InvalidateOwner()
{
    if (m_pOwner)
        m_pOwner->Invalidate();
}

void CTextBlock::UpdateOwnerBounds()
{
    if (m_pOwner)
        m_pOwner->UpdateBounds();
}

// Does the layout, bounds and invalidation at once instead of through flags. Pending flags stay
// for the next FlushChanges, and the page is not marked as modified here.
void CTextBlock::RelayoutAndShow()
{
    RecalcLayout();
    UpdateOwnerBounds();
    InvalidateOwner();
}

// ---- Releasing cells

void CTextBlock::ReleaseCell(CCell* cell)
{
    if (!cell)
        return;
    if (m_pOwner)
        m_pOwner->ReleaseCellLinks(cell);
    if (CDrawContext* context = GetContext())
        context->RemoveReferences(cell, FALSE);
}

void CTextBlock::ReleaseCharRunCells(CharRun& run)
{
    for (CCell* cell : std::array<CCell*, 6>{&run.Font, &run.Size, &run.Color, &run.Style,
                                             &run.Spare1, &run.Spare2})
        ReleaseCell(cell);
}

void CTextBlock::ReleaseParaRunCells(ParaRun& run)
{
    for (CCell* cell :
         std::array<CCell*, 7>{&run.LeftInd, &run.RightInd, &run.FirstInd, &run.SpacingBefore,
                               &run.SpacingAfter, &run.SpacingBetween, &run.HAlign})
        ReleaseCell(cell);
}

void CTextBlock::ReleaseAllCells()
{
    for (CCell* cell : std::array<CCell*, 7>{&TextWidth, &TextHeight, &TextAngle, &TextOriginX,
                                             &TextOriginY, &TextPinX, &TextPinY})
        ReleaseCell(cell);
    ReleaseCell(&TheText);
    // A run kept as its stored bytes has no cells yet, and so none that anything refers to.
    if (!m_Character.IsStored()) {
        for (const auto& run : m_Character)
            ReleaseCharRunCells(*run);
    }
    if (!m_Paragraf.IsStored()) {
        for (const auto& run : m_Paragraf)
            ReleaseParaRunCells(*run);
    }
    for (CCell* cell : std::array<CCell*, 6>{&VerticalAlign, &TopMargin, &BottomMargin, &LeftMargin,
                                             &RightMargin, &TextBkgnd})
        ReleaseCell(cell);
}

// ---- Fonts and colours

void CTextBlock::CollectFonts(CFontTable& table, const std::vector<FontDescription>& fonts) const
{
    auto add = [&](int font) {
        // The number serves both as an index into fonts and as a 16-bit id. With three fonts, 0 to
        // 2 are added, while -1 and 3 are passed over.
        if (font < 0 || font >= static_cast<int>(fonts.size()) || font > 0xFFFF)
            return;
        table.Add(static_cast<WORD>(font), fonts[static_cast<std::size_t>(font)]);
    };
    // Saving asks every block: a run kept as its stored bytes is not made for it.
    if (const std::uint8_t* stored = m_Character.StoredBytes()) {
        // Stored bytes stand for a single character run, so one font completes the block.
        add(StoredCharRunFont(stored));
        return;
    }
    for (const auto& run : m_Character)
        add(run->Font.GetInt());
}

void CTextBlock::CopyFontsFrom(CFontTable& table, const CFontTable& source) const
{
    for (const auto& run : m_Character) {
        const int font = run->Font.GetInt();
        if (font < 0 || font > 0xFFFF)
            continue; // no 16-bit id names it
        const WORD id = static_cast<WORD>(font);
        const FontTableEntry* entry = source.Find(id);
        // An id the source does not know is still added, with the default description, so that the
        // run's number has an entry in the new table.
        table.Add(id, entry ? entry->font : g_DefaultFontDescription);
    }
}

void CTextBlock::RemapFonts(const CIntToIntMap& map)
{
    // Opening a drawing maps every block's fonts: a run kept as its stored bytes is mapped in
    // them.
    if (std::uint8_t* stored = m_Character.StoredBytes()) {
        int mapped = 0;
        // A font without an entry in the map keeps its number. Each run is looked up once, by its
        // old number: with 1 to 2 and 2 to 3 in the map, font 1 becomes 2 and not 3.
        if (map.Lookup(StoredCharRunFont(stored), &mapped))
            SetStoredCharRunFont(stored, mapped);
        return;
    }
    for (const auto& run : m_Character) {
        int mapped = 0;
        if (map.Lookup(run->Font.GetInt(), &mapped))
            run->Font.SetValue(mapped);
    }
}

void CTextBlock::CollectColors(std::vector<COLORREF>& colors) const
{
    CDrawContext* context = GetContext();
    if (!context)
        return;
    auto add = [&](int index) {
        const COLORREF color = ColorOf(index);
        // Compared by the resolved colour rather than the index, so two indexes that give the same
        // colour add it once. Colours already in the caller's list count too.
        if (std::find(colors.begin(), colors.end(), color) == colors.end())
            colors.push_back(color);
    };
    for (const auto& run : m_Character)
        add(run->Color.GetByte());
    // The background cell holds the colour index plus one, with 0 for no background: a value of 3
    // adds colour index 2.
    if (TextBkgnd.GetByte() != 0)
        add(TextBkgnd.GetByte() - 1);
}

// ---- Accessors

CharRun* CTextBlock::GetCharRun(int index) const
{
    if (m_Character.empty())
        return nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= m_Character.size())
        index = 0;
    return m_Character[static_cast<std::size_t>(index)].get();
}

// Follows the same fallback and ownership rules as GetCharRun.
ParaRun* CTextBlock::GetParaRun(int index) const
{
    if (m_Paragraf.empty())
        return nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= m_Paragraf.size())
        index = 0;
    return m_Paragraf[static_cast<std::size_t>(index)].get();
}

int CTextBlock::GetMinCharSize() const
{
    if (m_Character.empty())
        return 0;
    // Starting from a real run's size keeps the result among sizes in use; starting from 0 would
    // always win the minimum.
    int size = m_Character.front()->Size.GetInt();
    for (const auto& run : m_Character)
        size = std::min(size, run->Size.GetInt());
    return size;
}

int CTextBlock::GetMaxCharSize() const
{
    // As in GetMinCharSize, 0 stands for a block without runs.
    if (m_Character.empty())
        return 0;
    int size = m_Character.front()->Size.GetInt();
    for (const auto& run : m_Character)
        size = std::max(size, run->Size.GetInt());
    return size;
}
