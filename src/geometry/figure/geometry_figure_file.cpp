// The stored form of a geometry figure and its rows in the program's own files.

#include "core/cell_store.h"
#include "core/file_records.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "geometry/start_row.h"
#include "text/text_block.h"

#include <memory>

namespace {

/// Before this format each row stored its section and row numbers after X and Y.
constexpr int kNoRowNumbersFormat = 35;
/// Before this format a section stored only a Filled byte.
constexpr int kSectionCellsFormat = 14;
constexpr int kShowTextFormat = 23;

constexpr ULONGLONG kMinSectionBytes = 4;
constexpr ULONGLONG kMinRowBytes = 4 + 4 + 2 * 9;

/// A new row of the stored type code with the stored path kind; a code or kind outside the
/// format makes the read fail.
std::unique_ptr<CGeometryRow> CreateRow(LONG typeCode, LONG kind)
{
    switch (typeCode) {
    case RowType::Start: return std::make_unique<CStartRow>();
    case RowType::SplineKnot: return std::make_unique<CSplineKnotRow>();
    case RowType::SplineStart: return std::make_unique<CSplineStartRow>();
    case RowType::Path: {
        if (kind < RowKind::LineTo || kind > RowKind::EllipseTo)
            break;
        auto row = std::make_unique<CPathRow>();
        row->SetKind(kind);
        return row;
    }
    default: break;
    }
    throw CArchiveException(CArchiveException::badSchema);
}

/// The C and D cells of an EllipseTo row that grouping made parent-relative are the ellipse's
/// own generated formulas.
void RemarkEllipseCells(CGeometryRow& row)
{
    if (row.GetRowType() != RowType::Path || row.GetKind() != RowKind::EllipseTo)
        return;
    for (int part : {RowPart::C, RowPart::D}) {
        CCell* cell = row.GetCell(part);
        if (!cell || !cell->IsParentRelative())
            continue;
        cell->SetKind(CellKind::Formula);
        cell->SetKind(CellKind::EllipseFormula);
    }
}

} // namespace

void CGeometryRow::SerializeFile(CArchiveEx& ar, int version)
{
    SerializeCellsFile(ar, X, Y);
    if (ar.IsLoading() && version < kNoRowNumbersFormat) {
        LONG oldNumber = 0;
        ar.ReadLong(oldNumber); // the section and row numbers are given again on appending
        ar.ReadLong(oldNumber);
    }
    int cellCount = 0;
    switch (GetRowType()) {
    case RowType::Path:
        cellCount = m_Kind == RowKind::ArcTo ? 2 : m_Kind == RowKind::EllipseTo ? 4 : 0;
        break;
    case RowType::SplineKnot: cellCount = 4; break;
    case RowType::SplineStart: cellCount = 2; break;
    default: break;
    }
    for (int i = 0; i < cellCount; ++i) {
        if (CCell* cell = GetCell(RowPart::A + i))
            cell->SerializeFile(ar);
    }
    RemarkEllipseCells(*this);
}

void CGeometryFigure::SerializeFile(CArchiveEx& ar, int version)
{
    CFigure::SerializeFile(ar, version);
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<LONG>(m_Sections.size()));
        for (const auto& section : m_Sections) {
            SerializeCellsFile(ar, section->m_Visible, section->m_Filled);
            ar.WriteLong(static_cast<LONG>(section->m_Rows.size()));
            for (const auto& row : section->m_Rows) {
                ar.WriteLong(static_cast<LONG>(row->GetKind()));
                ar.WriteLong(static_cast<LONG>(row->GetRowType()));
                row->SerializeFile(ar, version);
            }
        }
    } else {
        m_CurRow = nullptr;
        m_Sections.clear(); // readers fill a fresh figure; its own rows were just read
        const LONG sectionCount = ReadRecordCount(ar, kMinSectionBytes);
        for (LONG s = 0; s < sectionCount; ++s) {
            auto section = std::make_unique<CGeometrySection>(this);
            if (version >= kSectionCellsFormat) {
                SerializeCellsFile(ar, section->m_Visible, section->m_Filled);
            } else {
                BYTE filled = 0;
                ar.ReadByte(filled);
                section->m_Filled.SetValue(filled);
            }
            const LONG rowCount = ReadRecordCount(ar, kMinRowBytes);
            section->m_Rows.reserve(static_cast<std::size_t>(rowCount));
            for (LONG r = 0; r < rowCount; ++r) {
                LONG kind = 0;
                LONG typeCode = 0;
                ar.ReadLong(kind);
                ar.ReadLong(typeCode);
                std::unique_ptr<CGeometryRow> row = CreateRow(typeCode, kind);
                row->SerializeFile(ar, version);
                row->SetFigure(this);
                row->SetSection(section.get());
                row->SetSectionIndex(static_cast<int>(s));
                row->SetRowIndex(static_cast<int>(r));
                section->AppendRow(std::move(row));
            }
            AppendGeometrySection(std::move(section));
        }
        m_CurSection = 0;
        m_CurRow = nullptr;
    }
    if (ar.IsStoring() || version >= kShowTextFormat)
        SerializeCellFile(ar, m_ShowText);
    if (ar.IsLoading()) {
        ReadText(ar, version);
    } else if (m_TextBlock) {
        m_TextBlock->SerializeFile(ar, version);
    } else {
        StoreEmptyText(ar, version);
    }
}
