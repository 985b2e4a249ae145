/*
 * Flattens a geometry figure into plain values so that tests can check a copy against its source
 * even after one of them has changed. TakeSnapshot walks the figure once, reads cells through
 * SnapshotOf and fills the nested cell, row, section and figure records, which compare by
 * defaulted ==. Describe turns an unequal pair into text for a failure message, and NearlyEqual
 * replaces the exact comparison of cell values by a tolerance. ExpectSharesNothing covers what
 * values cannot show: it checks addresses and back pointers of two live figures, so both must
 * still exist when it runs.
 */
#pragma once

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

/// What a copy of a geometry figure must reproduce: the placement cells, formats, text and
/// every section with its rows and their cells (value, formula text, kind). Compare two
/// snapshots with ==; Describe tells where they part.
struct CellSnapshot {
    // Compared exactly by ==. NaN equals nothing, so a snapshot holding a NaN cell differs even
    // from itself.
    double value = 0.0;
    std::string formula;
    int kind = 0;

    friend bool operator==(const CellSnapshot&, const CellSnapshot&) = default;
};

struct RowSnapshot {
    int kind = 0;
    int type = 0;
    int rowIndex = 0;
    int sectionIndex = 0;
    std::vector<CellSnapshot> cells; // parts X, Y, A, B, C, D that the row has

    friend bool operator==(const RowSnapshot&, const RowSnapshot&) = default;
};

struct SectionSnapshot {
    int visible = 0;
    int filled = 0;
    int closed = 0;
    std::vector<RowSnapshot> rows;

    friend bool operator==(const SectionSnapshot&, const SectionSnapshot&) = default;
};

struct GeometrySnapshot {
    int type = 0;
    std::vector<CellSnapshot> placement; // Width .. LocPinY
    LineFormat line;
    int fillPattern = 0;
    int shadowPattern = 0;
    int layer = 0;
    int dblClick = 0;
    int showText = 0;
    std::string text;
    int charRuns = 0;
    int paraRuns = 0;
    std::vector<SectionSnapshot> sections;

    friend bool operator==(const GeometrySnapshot&, const GeometrySnapshot&) = default;
};

inline CellSnapshot SnapshotOf(const CCell& cell)
{
    return {cell.GetValue(), cell.GetFormula(), cell.GetKind()};
}

inline GeometrySnapshot TakeSnapshot(CGeometryFigure& figure)
{
    GeometrySnapshot s;
    s.type = static_cast<int>(figure.GetType());
    // The order fixes the index that Describe prints: 0 Width, 1 Height, 2 Angle, 3 OriginX, 4
    // OriginY, 5 FlipX, 6 FlipY, 7 LocPinX, 8 LocPinY. The casts give all elements one pointer
    // type, which a braced list needs before it can be looped over.
    for (const CCell* cell :
         {static_cast<const CCell*>(&figure.Width), static_cast<const CCell*>(&figure.Height),
          static_cast<const CCell*>(&figure.Angle), static_cast<const CCell*>(&figure.OriginX),
          static_cast<const CCell*>(&figure.OriginY), static_cast<const CCell*>(&figure.FlipX),
          static_cast<const CCell*>(&figure.FlipY), static_cast<const CCell*>(&figure.LocPinX),
          static_cast<const CCell*>(&figure.LocPinY)})
        s.placement.push_back(SnapshotOf(*cell));
    s.line = figure.GetLineFormat();
    s.fillPattern = figure.GetFillFormat().FillPattern;
    s.shadowPattern = figure.GetFillFormat().ShadowPattern;
    s.layer = figure.GetLayer();
    s.dblClick = figure.GetDblClick();
    s.showText = figure.GetShowText();
    s.text = figure.GetText();
    s.charRuns = figure.GetCharRunCount();
    s.paraRuns = figure.GetParaRunCount();
    for (const auto& section : figure.GetSections()) {
        // The reference points into the vector and stays valid for this pass, because nothing more
        // is added to s.sections until the next one. The same holds for rowState below.
        SectionSnapshot& sectionState = s.sections.emplace_back();
        sectionState.visible = section->m_Visible.GetByte();
        sectionState.filled = section->m_Filled.GetByte();
        sectionState.closed = section->m_Closed;
        for (const auto& row : section->m_Rows) {
            RowSnapshot& rowState = sectionState.rows.emplace_back();
            rowState.kind = row->GetKind();
            rowState.type = row->GetRowType();
            rowState.rowIndex = row->GetRowIndex();
            rowState.sectionIndex = row->GetSectionIndex();
            // Parts are walked by number, so X to D must stay consecutive. A part the row lacks
            // answers null and is skipped, which means an index into cells is a position among the
            // present parts and not a part number.
            for (int part = RowPart::X; part <= RowPart::D; ++part) {
                if (const CCell* cell = row->GetCell(part))
                    rowState.cells.push_back(SnapshotOf(*cell));
            }
        }
    }
    return s;
}

/// Where two snapshots differ first, for failure messages.
inline std::string Describe(const GeometrySnapshot& a, const GeometrySnapshot& b)
{
    // Stays empty when nothing differs. Each group of differences adds its own piece, so one
    // message can name several.
    std::ostringstream out;
    if (a.placement != b.placement) {
        out << "placement cells differ:";
        // Stops at the shorter list, so lists of unequal length can still be printed side by side.
        for (std::size_t i = 0; i < a.placement.size() && i < b.placement.size(); ++i) {
            if (!(a.placement[i] == b.placement[i]))
                out << " cell " << i << " " << a.placement[i].value << " '"
                    << a.placement[i].formula << "' against " << b.placement[i].value << " '"
                    << b.placement[i].formula << "'";
        }
        out << "; ";
    }
    if (!(a.line == b.line) || a.fillPattern != b.fillPattern || a.shadowPattern != b.shadowPattern)
        out << "formats differ; ";
    if (a.type != b.type || a.layer != b.layer || a.dblClick != b.dblClick)
        out << "type, layer or double-click differ; ";
    if (a.showText != b.showText || a.text != b.text || a.charRuns != b.charRuns ||
        a.paraRuns != b.paraRuns)
        out << "text differs; ";
    // With unequal counts the sections can no longer be paired by index, so the message ends here
    // with the counts.
    if (a.sections.size() != b.sections.size()) {
        out << a.sections.size() << " sections against " << b.sections.size();
        return out.str();
    }
    for (std::size_t i = 0; i < a.sections.size(); ++i) {
        const SectionSnapshot& x = a.sections[i];
        const SectionSnapshot& y = b.sections[i];
        if (x.visible != y.visible || x.filled != y.filled || x.closed != y.closed)
            out << "section " << i << " flags differ; ";
        // Rows of this section cannot be paired either, but later sections still can, so the loop
        // goes on with the next one.
        if (x.rows.size() != y.rows.size()) {
            out << "section " << i << " has " << x.rows.size() << " rows against " << y.rows.size()
                << "; ";
            continue;
        }
        for (std::size_t j = 0; j < x.rows.size(); ++j) {
            if (!(x.rows[j] == y.rows[j])) {
                // Rows are named section.row from zero: "row 1.2" is the third row of the second
                // section.
                out << "row " << i << "." << j << " differs:";
                const RowSnapshot& r = x.rows[j];
                const RowSnapshot& q = y.rows[j];
                out << " kind " << r.kind << "/" << q.kind << " index " << r.rowIndex << "/"
                    << q.rowIndex << " section " << r.sectionIndex << "/" << q.sectionIndex;
                for (std::size_t k = 0; k < r.cells.size() && k < q.cells.size(); ++k) {
                    if (!(r.cells[k] == q.cells[k]))
                        out << " part " << k << " " << r.cells[k].value << " '"
                            << r.cells[k].formula << "' kind " << r.cells[k].kind << " against "
                            << q.cells[k].value << " '" << q.cells[k].formula << "' kind "
                            << q.cells[k].kind;
                }
                out << "; ";
            }
        }
    }
    return out.str();
}

/// The copy owns its own sections, rows, line ends and text block, and each points back into
/// the copy, never into the source.
inline void ExpectSharesNothing(CGeometryFigure& source, CGeometryFigure& copy)
{
    // Fatal because the owner check below goes through this pointer.
    ASSERT_NE(copy.GetTextBlock(), nullptr);
    EXPECT_NE(copy.GetTextBlock(), source.GetTextBlock());
    EXPECT_EQ(copy.GetTextBlock()->GetOwner(), &copy);
    EXPECT_EQ(copy.GetCurRow(), nullptr);
    // Fatal because the loop uses the copy's index on the source's sections as well; the row count
    // is guarded for the same reason.
    ASSERT_EQ(copy.GetSections().size(), source.GetSections().size());
    for (std::size_t i = 0; i < copy.GetSections().size(); ++i) {
        // Not const like the source's section, because GetLineEnds makes the line ends of a
        // section that has none yet. The check can therefore add that part to the copy, though not
        // to the source.
        CGeometrySection& mine = *copy.GetSections()[i];
        const CGeometrySection& theirs = *source.GetSections()[i];
        EXPECT_NE(&mine, &theirs);
        EXPECT_EQ(mine.GetLineEnds().begin.GetFigure(), &copy);
        EXPECT_EQ(mine.GetLineEnds().end.GetFigure(), &copy);
        ASSERT_EQ(mine.m_Rows.size(), theirs.m_Rows.size());
        for (std::size_t j = 0; j < mine.m_Rows.size(); ++j) {
            const CGeometryRow& row = *mine.m_Rows[j];
            EXPECT_NE(&row, theirs.m_Rows[j].get());
            EXPECT_EQ(row.GetFigure(), &copy) << i << "." << j;
            EXPECT_EQ(row.GetSection(), &mine) << i << "." << j;
        }
    }
}

/// Whether two snapshots agree, cell values within the tolerance (what a value taken apart
/// and added back may lose), everything else exactly.
inline bool NearlyEqual(const GeometrySnapshot& a, const GeometrySnapshot& b, double tolerance)
{
    // Cells pair up by position, so lists of different length are never near. Formula text and
    // kind get no tolerance: two cells with the same value but different formulas fail.
    const auto cellsNear = [tolerance](const std::vector<CellSnapshot>& x,
                                       const std::vector<CellSnapshot>& y) {
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Written as a negated <= so that NaN counts as a difference, since each comparison
            // with NaN is false. Two equal infinities also fail, because their difference is NaN.
            // A difference of exactly the tolerance passes.
            if (x[i].formula != y[i].formula || x[i].kind != y[i].kind ||
                !(std::abs(x[i].value - y[i].value) <= tolerance))
                return false;
        }
        return true;
    };
    // The section counts must agree before the loop may use one index for both lists; the row
    // counts are checked likewise inside it.
    if (!cellsNear(a.placement, b.placement) || a.sections.size() != b.sections.size())
        return false;
    for (std::size_t i = 0; i < a.sections.size(); ++i) {
        const SectionSnapshot& x = a.sections[i];
        const SectionSnapshot& y = b.sections[i];
        if (x.visible != y.visible || x.filled != y.filled || x.closed != y.closed ||
            x.rows.size() != y.rows.size())
            return false;
        for (std::size_t j = 0; j < x.rows.size(); ++j) {
            const RowSnapshot& r = x.rows[j];
            const RowSnapshot& q = y.rows[j];
            if (r.kind != q.kind || r.type != q.type || r.rowIndex != q.rowIndex ||
                r.sectionIndex != q.sectionIndex || !cellsNear(r.cells, q.cells))
                return false;
        }
    }
    return a.type == b.type && a.line == b.line && a.showText == b.showText && a.text == b.text;
}
