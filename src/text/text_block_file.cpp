// The stored form of a text block in the program's own files.

#include "core/archive_ex.h"
#include "core/cell_store.h"
#include "text/text_block.h"

#include <array>
#include <memory>

namespace {

/// The first format whose text is a cell; before it a plain string.
constexpr int kTextCellFormat = 24;
/// The first format whose character runs store Font, Color, Style and the spares as cells.
constexpr int kCharCellsFormat = 29;
/// Formats before this stored the vertical and horizontal alignment as 1, 2 and 4.
constexpr int kAlignCodesFormat = 22;
/// The first format that stores the cached text rectangle.
constexpr int kTextRectFormat = 33;
/// The first format whose pins are stored; before it they follow the text size.
constexpr int kPinFormat = 5;

/// The fewest bytes a stored run takes, to check a run count against the bytes left.
constexpr ULONGLONG kMinCharRunBytes = 4 + 4 + 4 + 5;
constexpr ULONGLONG kMinParaRunBytes = 4 + 3 * 9 + 2 + 2 * 9 + 5;

/// The old alignment codes 1, 2 and 4 become 0, 1 and 2; other values stay.
void MapOldAlignCode(CByteCell& cell)
{
    switch (cell.GetByte()) {
    case 1: cell.SetValue(0); break;
    case 2: cell.SetValue(1); break;
    case 4: cell.SetValue(2); break;
    default: break;
    }
}

/// A byte stored by old formats in place of a cell, set as the cell's value.
void ReadByteAsCell(CArchiveEx& ar, CCell& cell)
{
    BYTE value = 0;
    ar.ReadByte(value);
    cell.SetValue(value);
}

void SerializeCharRun(CArchiveEx& ar, CharRun& run, int version)
{
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<LONG>(run.End));
    } else {
        LONG end = 0;
        ar.ReadLong(end);
        run.End = end;
    }
    if (ar.IsStoring() || version >= kCharCellsFormat) {
        SerializeCellsFile(ar, run.Font, run.Color, run.Style, run.Spare1, run.Spare2);
    } else {
        LONG font = 0;
        ar.ReadLong(font);
        run.Font.SetValue(font);
        for (CCell* cell : std::array<CCell*, 4>{&run.Color, &run.Style, &run.Spare1, &run.Spare2})
            ReadByteAsCell(ar, *cell);
    }
    SerializeCellFile(ar, run.Size);
}

void SerializeParaRun(CArchiveEx& ar, ParaRun& run)
{
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<LONG>(run.End));
    } else {
        LONG end = 0;
        ar.ReadLong(end);
        run.End = end;
    }
    SerializeCellsFile(ar, run.LeftInd, run.RightInd, run.FirstInd, run.HAlign, run.SpacingBefore,
                       run.SpacingAfter, run.SpacingBetween);
}

/// A stored run count, checked against the bytes left before anything is made for it.
LONG ReadRunCount(CArchiveEx& ar, ULONGLONG minRunBytes)
{
    LONG count = 0;
    ar.ReadLong(count);
    if (count < 0 || static_cast<ULONGLONG>(count) > ar.GetBytesLeft() / minRunBytes)
        throw CArchiveException(CArchiveException::badSchema);
    return count;
}

} // namespace

void CTextBlock::SerializeFile(CArchiveEx& ar, int version)
{
    // Cells loaded from a file do not move the formula count: the block notes at the end
    // whether its own hold formulas, and knows nothing of them if the read breaks off.
    if (ar.IsLoading())
        m_PlainCellsEpoch = 0;
    SerializeCellsFile(ar, TextWidth, TextHeight, TextOriginX, TextOriginY, TextAngle, TextPinX,
                       TextPinY);
    SerializeCellsFile(ar, VerticalAlign, TopMargin, BottomMargin, LeftMargin, RightMargin,
                       TextBkgnd);
    if (ar.IsLoading() && version < kAlignCodesFormat)
        MapOldAlignCode(VerticalAlign);

    for (double& value : m_LayoutCache) {
        if (ar.IsStoring())
            ar.WriteDouble(value);
        else
            ar.ReadDouble(value);
    }
    if (ar.IsStoring() || version >= kTextCellFormat) {
        TheText.SerializeFile(ar);
    } else {
        std::string text;
        ar.ReadString(text);
        TheText.SetString(text);
    }

    SerializeRuns(ar, version);

    if (ar.IsLoading() && version < kPinFormat) {
        TextPinX.SetValue(0.0);
        TextPinY.SetValue(0.0);
        TextPinX.MakeScaled(&TextWidth, 0.0);
        TextPinY.MakeScaled(&TextHeight, 0.0);
    }
    if (ar.IsStoring() || version >= kTextRectFormat) {
        for (double* value : std::array<double*, 4>{&m_BoundsMin.x, &m_BoundsMin.y, &m_BoundsMax.x,
                                                    &m_BoundsMax.y}) {
            if (ar.IsStoring())
                ar.WriteDouble(*value);
            else
                ar.ReadDouble(*value);
        }
        if (ar.IsLoading())
            DeleteLines();
    }
    if (ar.IsStoring())
        return;
    m_NegPin = CDPoint(-TextPinX.GetValue(), -TextPinY.GetValue());
    RepairRunEnds();
    NotePlainCells();
}

void CTextBlock::SerializeRuns(CArchiveEx& ar, int version)
{
    if (ar.IsStoring()) {
        MergeCharRuns();
        if (m_Character.empty())
            m_Character.push_back(std::make_unique<CharRun>());
        ar.WriteLong(static_cast<LONG>(m_Character.size()));
        for (const auto& run : m_Character)
            SerializeCharRun(ar, *run, version);
        MergeParaRuns();
        if (m_Paragraf.empty())
            m_Paragraf.push_back(std::make_unique<ParaRun>());
        ar.WriteLong(static_cast<LONG>(m_Paragraf.size()));
        for (const auto& run : m_Paragraf)
            SerializeParaRun(ar, *run);
        return;
    }

    DeleteCharRuns();
    const LONG charCount = ReadRunCount(ar, kMinCharRunBytes);
    m_Character.reserve(static_cast<std::size_t>(charCount));
    for (LONG i = 0; i < charCount; ++i) {
        auto run = std::make_unique<CharRun>();
        SerializeCharRun(ar, *run, version);
        run->PlainEpoch = CCell::FormulaEpochIfPlain(CharRunCells(*run));
        m_Character.push_back(std::move(run));
    }
    if (m_Character.empty())
        m_Character.push_back(std::make_unique<CharRun>());

    DeleteParaRuns();
    const LONG paraCount = ReadRunCount(ar, kMinParaRunBytes);
    m_Paragraf.reserve(static_cast<std::size_t>(paraCount));
    for (LONG i = 0; i < paraCount; ++i) {
        auto run = std::make_unique<ParaRun>();
        SerializeParaRun(ar, *run);
        if (version < kAlignCodesFormat)
            MapOldAlignCode(run->HAlign);
        run->PlainEpoch = CCell::FormulaEpochIfPlain(ParaRunCells(*run));
        m_Paragraf.push_back(std::move(run));
    }
    if (m_Paragraf.empty())
        m_Paragraf.push_back(std::make_unique<ParaRun>());
}

void CTextBlock::RepairRunEnds()
{
    // A last run that stops short of the end of the text would leave the rest unformatted.
    const int length = GetTextLength();
    if (!m_Character.empty() && m_Character.back()->End < length)
        m_Character.back()->End = length;
    if (!m_Paragraf.empty() && m_Paragraf.back()->End < length)
        m_Paragraf.back()->End = length;
}
