// The stored form of a text block in the program's own files.

#include "core/archive_ex.h"
#include "core/cell_store.h"
#include "platform/files/mem_file.h"
#include "text/stored_run_bytes.h"
#include "text/text_block.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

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

// ---- Runs kept as their stored bytes
//
// A run without formulas read from a format that stores every cell of it takes these bytes: its
// End, then each cell's value and kind byte. A block's only run of a kind is kept as them until
// something uses it (RunList), and saved as them unchanged.

constexpr std::size_t kStoredCharRunBytes = 4 + 4 + 1 + 4 * 2 + 4 + 1;
constexpr std::size_t kStoredParaRunBytes = 4 + 3 * 9 + 2 + 2 * 9 + 4 + 1;

std::array<CCell*, 6> RunCellsOf(CharRun& run)
{
    return {&run.Font, &run.Size, &run.Style, &run.Color, &run.Spare1, &run.Spare2};
}

std::array<CCell*, 7> RunCellsOf(ParaRun& run)
{
    return {&run.LeftInd,      &run.RightInd,      &run.FirstInd, &run.SpacingBefore,
            &run.SpacingAfter, &run.SpacingBetween, &run.HAlign};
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

/// Reads one run into `run`; with `keep` set, answers the bytes the run took when it holds no
/// formula, took kBytes and all of them were read ahead, else none.
template <std::size_t kBytes, class Run, class Read>
std::unique_ptr<std::uint8_t[]> ReadRunKeepingBytes(CArchiveEx& ar, Run& run, bool keep, Read read)
{
    const std::span<const BYTE> ahead = keep ? ar.PeekBuffered() : std::span<const BYTE>();
    const ULONGLONG before = keep ? ar.GetBytesLeft() : 0;
    read(ar, run);
    if (!keep || before - ar.GetBytesLeft() != kBytes || ahead.size() < kBytes ||
        CCell::FormulaEpochIfPlain(RunCellsOf(run)) == 0)
        return nullptr;
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kBytes);
    std::memcpy(bytes.get(), ahead.data(), kBytes);
    return bytes;
}

/// The run the stored bytes give, read as a block reads it.
template <class Run, class Read>
std::unique_ptr<Run> MakeRunFromBytes(const std::uint8_t* bytes, std::size_t size, Read read)
{
    CMemFile file;
    file.AttachReadOnly(std::span<const BYTE>(bytes, size));
    std::array<BYTE, 64> buffer{};
    CArchiveEx ar(&file, CArchiveEx::load, static_cast<int>(buffer.size()), buffer.data());
    auto run = std::make_unique<Run>();
    read(ar, *run);
    run->PlainEpoch = CCell::FormulaEpochIfPlain(RunCellsOf(*run));
    return run;
}

/// The 32-bit number at the bytes, stored low byte first as the archive stores it.
std::int32_t StoredLong(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                     static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

void SetStoredLong(std::uint8_t* bytes, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

/// The End of a stored run; a shorter one is set to `length`.
void RepairStoredEnd(std::uint8_t* bytes, int length)
{
    if (StoredLong(bytes) < length)
        SetStoredLong(bytes, length);
}

} // namespace

std::unique_ptr<CharRun> MakeStoredRun(const std::uint8_t* bytes, const CharRun* /*kind*/)
{
    return MakeRunFromBytes<CharRun>(bytes, kStoredCharRunBytes, [](CArchiveEx& ar, CharRun& run) {
        SerializeCharRun(ar, run, kCharCellsFormat);
    });
}

int StoredCharRunFont(const std::uint8_t* bytes)
{
    return StoredLong(bytes + 4); // the End, then the Font cell's value
}

void SetStoredCharRunFont(std::uint8_t* bytes, int font)
{
    SetStoredLong(bytes + 4, font);
}

std::unique_ptr<ParaRun> MakeStoredRun(const std::uint8_t* bytes, const ParaRun* /*kind*/)
{
    return MakeRunFromBytes<ParaRun>(bytes, kStoredParaRunBytes,
                                     [](CArchiveEx& ar, ParaRun& run) { SerializeParaRun(ar, run); });
}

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
    // A run kept as its stored bytes is one run, which merges with nothing, and is written as
    // it was read. The framework form is written from made runs.
    const bool plainForm = !ar.IsFrameworkForm();
    if (ar.IsStoring()) {
        if (const std::uint8_t* stored = m_Character.StoredBytes(); stored && plainForm) {
            ar.WriteLong(1);
            ar.Write(stored, kStoredCharRunBytes);
        } else {
            MergeCharRuns();
            if (m_Character.empty())
                m_Character.push_back(std::make_unique<CharRun>());
            ar.WriteLong(static_cast<LONG>(m_Character.size()));
            for (const auto& run : m_Character)
                SerializeCharRun(ar, *run, version);
        }
        if (const std::uint8_t* stored = m_Paragraf.StoredBytes(); stored && plainForm) {
            ar.WriteLong(1);
            ar.Write(stored, kStoredParaRunBytes);
        } else {
            MergeParaRuns();
            if (m_Paragraf.empty())
                m_Paragraf.push_back(std::make_unique<ParaRun>());
            ar.WriteLong(static_cast<LONG>(m_Paragraf.size()));
            for (const auto& run : m_Paragraf)
                SerializeParaRun(ar, *run);
        }
        return;
    }

    // The run that reads a block's only run of a kind; kept from one read to the next while
    // the runs read into it are kept as their bytes.
    thread_local std::unique_ptr<CharRun> t_CharScratch;
    thread_local std::unique_ptr<ParaRun> t_ParaScratch;

    // A block whose own cells hold formulas (a connector's text size follows its text) binds
    // them to its runs, which makes the runs: such a block makes them as it reads them.
    const bool ownPlain =
        CCell::FormulaEpochIfPlain(OwnPlainCells()) != 0 &&
        CCell::FormulaEpochIfPlain(std::array<CCell*, 6>{&TextWidth, &TextHeight, &TextOriginX,
                                                          &TextOriginY, &TextPinX, &TextPinY}) != 0;

    DeleteCharRuns();
    const LONG charCount = ReadRunCount(ar, kMinCharRunBytes);
    m_Character.reserve(static_cast<std::size_t>(charCount));
    for (LONG i = 0; i < charCount; ++i) {
        const bool keep = charCount == 1 && version >= kCharCellsFormat && plainForm && ownPlain;
        std::unique_ptr<CharRun> run = keep && t_CharScratch ? std::move(t_CharScratch)
                                                             : std::make_unique<CharRun>();
        std::unique_ptr<std::uint8_t[]> bytes = ReadRunKeepingBytes<kStoredCharRunBytes>(
            ar, *run, keep,
            [version](CArchiveEx& in, CharRun& into) { SerializeCharRun(in, into, version); });
        if (bytes) {
            m_Character.PutStored(std::move(bytes));
            t_CharScratch = std::move(run);
            continue;
        }
        run->PlainEpoch = CCell::FormulaEpochIfPlain(CharRunCells(*run));
        m_Character.push_back(std::move(run));
    }
    if (m_Character.empty())
        m_Character.push_back(std::make_unique<CharRun>());

    DeleteParaRuns();
    const LONG paraCount = ReadRunCount(ar, kMinParaRunBytes);
    m_Paragraf.reserve(static_cast<std::size_t>(paraCount));
    for (LONG i = 0; i < paraCount; ++i) {
        const bool keep = paraCount == 1 && version >= kAlignCodesFormat && plainForm && ownPlain;
        std::unique_ptr<ParaRun> run = keep && t_ParaScratch ? std::move(t_ParaScratch)
                                                             : std::make_unique<ParaRun>();
        std::unique_ptr<std::uint8_t[]> bytes = ReadRunKeepingBytes<kStoredParaRunBytes>(
            ar, *run, keep, [](CArchiveEx& in, ParaRun& into) { SerializeParaRun(in, into); });
        if (bytes) {
            m_Paragraf.PutStored(std::move(bytes));
            t_ParaScratch = std::move(run);
            continue;
        }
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
    if (std::uint8_t* stored = m_Character.StoredBytes())
        RepairStoredEnd(stored, length);
    else if (!m_Character.empty() && m_Character.back()->End < length)
        m_Character.back()->End = length;
    if (std::uint8_t* stored = m_Paragraf.StoredBytes())
        RepairStoredEnd(stored, length);
    else if (!m_Paragraf.empty() && m_Paragraf.back()->End < length)
        m_Paragraf.back()->End = length;
}
