/*
 * Holds the rows of one outline path, copies the path into another figure and draws it with its
 * ends cut for line ends. Drawing relies on a row range and cuts set beforehand, and reads the cut
 * points from a line-end part made only on first request. Copying fills a detached section and
 * hands it to the figure last, so a row that fails to clone leaves the figure's section list as it
 * was.
 */
#include "geometry/geometry_section.h"

#include "figure/figure.h"
#include "platform/text/win_format.h"

#include <string>

CGeometrySection::CGeometrySection(CFigure* figure) : m_Figure(figure)
{
    m_Visible.SetValue(1);
    m_Filled.SetValue(0);
}

CGeometrySection::~CGeometrySection() = default;

CGeometrySection::LineEnds& CGeometrySection::GetLineEnds()
{
    if (!m_LineEnds)
        m_LineEnds = std::make_unique<LineEnds>(m_Figure);
    return *m_LineEnds;
}

CGeometryRow& CGeometrySection::AppendRow(std::unique_ptr<CGeometryRow> row)
{
    m_Rows.push_back(std::move(row));
    return *m_Rows.back();
}

CGeometryRow* CGeometrySection::GetRow(int index) const
{
    if (index < 0 || index >= GetRowCount())
        return nullptr;
    return m_Rows[static_cast<std::size_t>(index)].get();
}

CGeometrySection* CGeometrySection::CloneForFigure(CFigure* figure, int* outIndex) const
{
    if (!figure)
        return nullptr;
    auto copy = std::make_unique<CGeometrySection>(figure);
    copy->m_Filled.SetValue(m_Filled.GetValue());
    copy->m_Closed = m_Closed;
    // The copy joins the figure's sections only once every row is copied, at the end.
    const int index = figure->GetGeometrySectionCount();
    for (const auto& row : m_Rows) {
        std::unique_ptr<CGeometryRow> clone = row->Clone(figure);
        if (!clone)
            return nullptr;
        clone->MoveToFigure(figure);
        clone->SetSectionIndex(index);
        clone->SetSection(copy.get());
        copy->AppendRow(std::move(clone));
    }
    // Taken before the move below, which leaves copy empty.
    CGeometrySection* added = copy.get();
    if (figure->AppendGeometrySection(std::move(copy)) != index)
        return nullptr;
    if (added->IsClosed() && added->GetRowCount() > 0) {
        CGeometryRow& last = *added->m_Rows.back();
        // Formula names count sections from 1, so index 0 gives Geometry1.X1; the figure already
        // holds the section when they are compiled.
        last.X.SetFormula(FormatWin("Geometry%d.X1", index + 1));
        last.Y.SetFormula(FormatWin("Geometry%d.Y1", index + 1));
        last.X.Compile(figure);
        last.Y.Compile(figure);
    }
    if (outIndex)
        *outIndex = index;
    return added;
}

void CGeometrySection::DrawPath()
{
    CGeometryRow* start = GetRow(0);
    if (!start)
        return;
    start->DrawRow({}, -1, {}, -1);
    // An empty range, such as first 2 and last 1, leaves only the move to the first point.
    if (m_FirstRow > m_LastRow)
        return;
    const CDPoint beginCutPoint = GetBeginCutPoint();
    const CDPoint endCutPoint = GetEndCutPoint();
    // A lone row takes both cuts. With a range of 1 to 3, row 1 takes the begin cut, row 2 is
    // drawn whole and row 3 takes the end cut.
    if (m_FirstRow == m_LastRow) {
        if (CGeometryRow* row = GetRow(m_FirstRow))
            row->DrawRow(beginCutPoint, m_BeginCut, endCutPoint, m_EndCut);
        return;
    }
    if (CGeometryRow* first = GetRow(m_FirstRow))
        first->DrawRow(beginCutPoint, m_BeginCut, {}, -1);
    for (int i = m_FirstRow + 1; i < m_LastRow; ++i) {
        if (CGeometryRow* row = GetRow(i))
            row->DrawRow({}, -1, {}, -1);
    }
    if (CGeometryRow* last = GetRow(m_LastRow))
        last->DrawRow({}, -1, endCutPoint, m_EndCut);
}
