// Combining and joining geometry sections: copying the sections of other figures into this
// one, welding open paths whose ends meet into longer paths and closing the paths whose ends
// meet, and joining two sections of the figure into one path.

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_row.h"
#include "geometry/geometry_section.h"
#include "platform/text/win_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using RowList = std::vector<std::unique_ptr<CGeometryRow>>;

bool IsKnot(const CGeometryRow& row)
{
    return row.GetKind() == RowKind::SplineKnot;
}

bool IsSplineStart(const CGeometryRow& row)
{
    return row.GetKind() == RowKind::SplineStart;
}

void TakeIntoSection(CGeometryRow& row, CGeometrySection& section, int sectionIndex)
{
    row.SetSectionIndex(sectionIndex);
    row.SetSection(&section);
}

void SetPoint(CGeometryRow& row, CDPoint point)
{
    row.X.SetDouble(point.x);
    row.Y.SetDouble(point.y);
}

void RenumberRows(RowList& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->SetRowIndex(static_cast<int>(i));
}

// Reverses the direction of B's path in place: every row from the last down to row 1 takes the
// point of the row before it, so that each segment ends where it began, and the Start row takes
// the old last point. The rows keep their order; the callers reorder them.
void ShiftPointsBackward(RowList& rows, CGeometrySection& target, int targetIndex)
{
    if (rows.empty())
        return;
    const CDPoint last = rows.back()->GetEndPoint();
    for (std::size_t i = rows.size() - 1; i >= 1; --i) {
        SetPoint(*rows[i], rows[i - 1]->GetEndPoint());
        TakeIntoSection(*rows[i], target, targetIndex);
        rows[i]->UpdateFactors();
    }
    SetPoint(*rows.front(), last);
    TakeIntoSection(*rows.front(), target, targetIndex);
    rows.front()->UpdateFactors();
}

// After a reversed path was put into rows [from, to): every SplineStart there starts where the
// row before it ends, and it and its first knot place their handles again; the moved points'
// scaled cells take their factors from their new values.
void ResettleSplineStarts(RowList& rows, std::size_t from, std::size_t to)
{
    to = std::min(to, rows.size());
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
        if (!IsSplineStart(*rows[i]))
            continue;
        SetPoint(*rows[i], rows[i - 1]->GetEndPoint());
        rows[i]->RecomputeHandles();
        if (i + 1 < rows.size())
            rows[i + 1]->RecomputeHandles();
    }
    for (std::size_t i = from; i < to; ++i)
        rows[i]->UpdateFactors();
}

// Truncation toward zero as the meet rule reads coordinates.
double Truncated(double value)
{
    return std::trunc(value);
}

// The cell of the meet index that holds a point: its truncated coordinates. Points whose
// coordinates are not finite or lie beyond the 32-bit range have none.
bool CellOf(CDPoint point, std::int64_t& x, std::int64_t& y)
{
    constexpr double kLimit = 2147483647.0;
    const double tx = Truncated(point.x);
    const double ty = Truncated(point.y);
    if (!(std::fabs(tx) <= kLimit) || !(std::fabs(ty) <= kLimit))
        return false;
    x = static_cast<std::int64_t>(tx);
    y = static_cast<std::int64_t>(ty);
    return true;
}

std::uint64_t CellKey(std::int64_t x, std::int64_t y)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint32_t>(y);
}

// The ends of the sections that the weld pass may still take, by the cell of their truncated
// coordinates. Two points meet exactly when one lies in the 3 x 3 cells round the other, so the
// partners of an end are found without comparing it with every section.
class CMeetIndex {
public:
    void Add(CDPoint point, int section)
    {
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (CellOf(point, x, y))
            m_Cells[CellKey(x, y)].push_back(section);
    }

    // The least section index above `after` that has an end meeting the point and passes the
    // test; -1 when there is none.
    template <class Usable>
    int FirstPartner(CDPoint point, int after, Usable usable) const
    {
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (!CellOf(point, x, y))
            return -1;
        int best = -1;
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto found = m_Cells.find(CellKey(x + dx, y + dy));
                if (found == m_Cells.end())
                    continue;
                for (const int section : found->second) {
                    if (section <= after || (best != -1 && section >= best) || !usable(section))
                        continue;
                    best = section;
                }
            }
        }
        return best;
    }

private:
    std::unordered_map<std::uint64_t, std::vector<int>> m_Cells;
};

} // namespace

// ---- Copying sections from other figures

bool CGeometryFigure::EndsMeet(CDPoint a, CDPoint b)
{
    return std::fabs(Truncated(a.x) - Truncated(b.x)) <= 1.0 &&
           std::fabs(Truncated(a.y) - Truncated(b.y)) <= 1.0;
}

namespace {

// Appends a copy of the source section to the figure at index k, its rows re-expressed in the
// figure's units (turned by the source's angle when asked). FALSE when a row cannot be copied;
// the section and the rows copied so far stay.
bool AppendSectionCopy(CGeometryFigure& figure, CGeometryFigure& source,
                       const CGeometrySection& from, bool addAngle)
{
    const int k = figure.GetGeometrySectionCount();
    auto created = std::make_unique<CGeometrySection>(&figure);
    CGeometrySection& section = *created;
    section.m_Filled.SetByte(from.m_Filled.GetByte());
    section.m_Closed = from.m_Closed;
    figure.AppendGeometrySection(std::move(created));

    for (const auto& row : from.m_Rows) {
        std::unique_ptr<CGeometryRow> clone = row->Clone(&source);
        if (!clone)
            return false;
        clone->MoveToFigure(&figure);
        if (addAngle)
            clone->AddFigureAngle(source);
        clone->UpdateFactors();
        TakeIntoSection(*clone, section, k);
        clone->SetRowIndex(section.GetRowCount());
        section.AppendRow(std::move(clone));
    }
    if (!section.IsClosed())
        return true;
    if (CGeometryRow* last = section.GetRow(section.GetLastIndex())) {
        last->X.SetFormula(FormatWin("Geometry%d.X1", k + 1));
        last->Y.SetFormula(FormatWin("Geometry%d.Y1", k + 1));
        last->X.Compile(&figure);
        last->Y.Compile(&figure);
    }
    return true;
}

} // namespace

int CGeometryFigure::AppendSectionsFrom(CGeometryFigure& source)
{
    // Both figures map their points through the same parent.
    m_pParent = source.m_pParent;
    SetParentTransform(source.m_ParentTransform);
    // A copy of the list: the source may be this figure.
    std::vector<CGeometrySection*> sections;
    for (const auto& section : source.m_Sections)
        sections.push_back(section.get());
    for (const CGeometrySection* section : sections) {
        if (!AppendSectionCopy(*this, source, *section, true))
            return 0;
    }
    return 1;
}

void CGeometryFigure::AppendSectionFrom(CGeometryFigure& source, int index)
{
    m_pParent = source.m_pParent;
    SetParentTransform(source.m_ParentTransform);
    const CGeometrySection* section = source.GetGeometrySection(index);
    if (!section)
        return;
    AppendSectionCopy(*this, source, *section, false);
}

// ---- Welding open sections

namespace {

// B continues A: B's rows after its Start row go to the end of A.
void WeldAfter(CGeometrySection& a, int h, RowList& b)
{
    for (std::size_t i = 1; i < b.size(); ++i) {
        TakeIntoSection(*b[i], a, h);
        b[i]->SetRowIndex(a.GetRowCount());
        a.m_Rows.push_back(std::move(b[i]));
    }
}

// A continues B: all of B's rows go in front of A's rows, whose Start row goes.
void WeldBefore(CGeometrySection& a, int h, RowList& b)
{
    a.m_Rows.erase(a.m_Rows.begin());
    for (const auto& row : b)
        TakeIntoSection(*row, a, h);
    a.m_Rows.insert(a.m_Rows.begin(), std::make_move_iterator(b.begin()),
                    std::make_move_iterator(b.end()));
    b.clear();
    RenumberRows(a.m_Rows);
}

// B runs backwards into A's start: B reversed goes in front of A, whose Start row goes. Each
// reversed spline begins again with its SplineStart, which is held back while its knots pass.
void WeldReversedBefore(CGeometrySection& a, int h, RowList& b)
{
    a.m_Rows.erase(a.m_Rows.begin());
    ShiftPointsBackward(b, a, h);
    std::deque<std::unique_ptr<CGeometryRow>> front;
    std::unique_ptr<CGeometryRow> held;
    for (std::size_t i = 1; i < b.size(); ++i) {
        if (!IsKnot(*b[i]) && held)
            front.push_front(std::move(held));
        if (IsSplineStart(*b[i])) {
            held = std::move(b[i]);
            continue;
        }
        front.push_front(std::move(b[i]));
    }
    if (held)
        front.push_front(std::move(held));
    front.push_front(std::move(b.front()));
    b.clear();
    const std::size_t moved = front.size();
    a.m_Rows.insert(a.m_Rows.begin(), std::make_move_iterator(front.begin()),
                    std::make_move_iterator(front.end()));
    RenumberRows(a.m_Rows);
    // A's first row after B's may be a SplineStart too: it now follows B's last point.
    ResettleSplineStarts(a.m_Rows, 0, moved + 1);
}

// B runs backwards into A's end: B reversed goes after A. Before the first knot of each run of
// knots the spline's own SplineStart (the nearest before that knot in B) goes along; a spline
// without one, or whose SplineStart went already, gets none.
void WeldReversedAfter(CGeometrySection& a, int h, RowList& b)
{
    ShiftPointsBackward(b, a, h);
    std::vector<char> splineStart(b.size(), 0);
    for (std::size_t i = 0; i < b.size(); ++i)
        splineStart[i] = IsSplineStart(*b[i]) ? 1 : 0;
    const std::size_t from = a.m_Rows.size();
    bool inRun = false;
    for (std::size_t i = b.size() - 1; i >= 1; --i) {
        if (splineStart[i])
            continue;
        if (!IsKnot(*b[i])) {
            inRun = false;
        } else if (!inRun) {
            inRun = true;
            std::size_t j = i - 1;
            while (j >= 1 && !splineStart[j])
                --j;
            if (j >= 1 && b[j])
                a.m_Rows.push_back(std::move(b[j]));
        }
        a.m_Rows.push_back(std::move(b[i]));
    }
    b.clear();
    RenumberRows(a.m_Rows);
    ResettleSplineStarts(a.m_Rows, from, a.m_Rows.size());
}

} // namespace

int CGeometryFigure::JoinOpenSections()
{
    const int count = GetGeometrySectionCount();
    std::vector<char> consumed(static_cast<std::size_t>(count), 0);
    CMeetIndex index;
    for (int i = 0; i < count; ++i) {
        const CGeometrySection& section = *m_Sections[static_cast<std::size_t>(i)];
        if (section.IsClosed() || section.m_Rows.empty())
            continue;
        index.Add(section.m_Rows.front()->GetEndPoint(), i);
        index.Add(section.m_Rows.back()->GetEndPoint(), i);
    }
    // Sections above the one being extended are still as they were when indexed.
    const auto usable = [&](int u) {
        const CGeometrySection& section = *m_Sections[static_cast<std::size_t>(u)];
        return consumed[static_cast<std::size_t>(u)] == 0 && !section.IsClosed() &&
               !section.m_Rows.empty();
    };

    int welded = 0;
    for (int h = 0; h < count; ++h) {
        CGeometrySection& a = *m_Sections[static_cast<std::size_t>(h)];
        if (consumed[static_cast<std::size_t>(h)] || a.IsClosed() || a.m_Rows.empty())
            continue;
        // The pairwise scan over u = h + 1, ... takes the first section that meets A in its
        // present form; the index finds that same section.
        for (int u = h;;) {
            const CDPoint a0 = a.m_Rows.front()->GetEndPoint();
            const CDPoint aN = a.m_Rows.back()->GetEndPoint();
            const int first = index.FirstPartner(a0, u, usable);
            const int last = index.FirstPartner(aN, u, usable);
            u = first == -1 ? last : (last == -1 ? first : std::min(first, last));
            if (u == -1)
                break;
            CGeometrySection& b = *m_Sections[static_cast<std::size_t>(u)];
            const CDPoint b0 = b.m_Rows.front()->GetEndPoint();
            const CDPoint bN = b.m_Rows.back()->GetEndPoint();
            if (EndsMeet(aN, b0))
                WeldAfter(a, h, b.m_Rows);
            else if (EndsMeet(a0, bN))
                WeldBefore(a, h, b.m_Rows);
            else if (EndsMeet(a0, b0))
                WeldReversedBefore(a, h, b.m_Rows);
            else
                WeldReversedAfter(a, h, b.m_Rows);
            b.m_Rows.clear();
            consumed[static_cast<std::size_t>(u)] = 1;
            welded = 1;
        }
    }

    // The consumed places go in one pass; the others keep their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_Sections.size(); ++i) {
        if (consumed[i])
            continue;
        if (kept != i)
            m_Sections[kept] = std::move(m_Sections[i]);
        ++kept;
    }
    m_Sections.resize(kept);
    CloseMeetingSections();
    return welded;
}

void CGeometryFigure::CloseMeetingSections()
{
    for (std::size_t i = 0; i < m_Sections.size(); ++i) {
        CGeometrySection& section = *m_Sections[i];
        // A path of its Start row and one segment has nothing to close; closing it would tie
        // its only segment back onto its own start.
        if (section.IsClosed() || section.GetRowCount() <= 2)
            continue;
        CGeometryRow& last = *section.m_Rows.back();
        if (!EndsMeet(section.m_Rows.front()->GetEndPoint(), last.GetEndPoint()))
            continue;
        section.m_Filled.SetByte(1);
        section.m_Closed = 1;
        WriteClosingFormulas(static_cast<int>(i), last);
    }
}

// ---- Joining two sections of the figure

void CGeometryFigure::JoinTwoSections(CGeometrySection* a, CGeometrySection* b)
{
    if (!a || !b || a == b)
        return;
    const auto position = [this](const CGeometrySection* section) {
        for (std::size_t i = 0; i < m_Sections.size(); ++i) {
            if (m_Sections[i].get() == section)
                return static_cast<int>(i);
        }
        return -1;
    };
    const int aIndex = position(a);
    const int bIndex = position(b);
    if (aIndex == -1 || bIndex == -1)
        return;
    if (!a->m_Rows.empty())
        a->m_Rows.erase(a->m_Rows.begin());
    for (const auto& row : b->m_Rows)
        TakeIntoSection(*row, *a, aIndex);
    a->m_Rows.insert(a->m_Rows.begin(), std::make_move_iterator(b->m_Rows.begin()),
                     std::make_move_iterator(b->m_Rows.end()));
    b->m_Rows.clear();
    RenumberRows(a->m_Rows);
    if (m_CurRow && m_CurRow->GetSection() == b)
        m_CurRow = nullptr;
    m_Sections.erase(m_Sections.begin() + bIndex);
}
