#pragma once

#include "core/cell.h"
#include "core/geometric_types.h"
#include "geometry/geometry_row.h"
#include "geometry/line_end.h"
#include "platform/win_types.h"

#include <memory>
#include <vector>

class CFigure;

/// One path of a figure's outline: a Start row followed by the rows that continue it, with the
/// Visible and Filled cells ("Geometry<n>.Visible", "Geometry<n>.Filled") and the two line ends
/// of an open path. The section owns its rows and line ends; the figure owns the section.
///
/// Before each drawing the figure writes the drawn range: the first and last rows drawn with
/// a line-end cut, their cuts (-1 none) and the page points the cut path runs to.
class CGeometrySection {
public:
    /// The line ends and the points the drawn range is cut at. Only a path that places line
    /// ends writes them, and most paths of a drawing are closed and filled: they live in a part
    /// made on first use, and a section without one reads as one whose part was never written.
    struct LineEnds {
        explicit LineEnds(CFigure* figure) : begin(figure), end(figure) {}

        LineEnd begin;
        LineEnd end;
        CDPoint beginCutPoint;
        CDPoint endCutPoint;
    };

    /// No rows, line ends of type 0 for the figure, no cuts, visible, not filled, open.
    explicit CGeometrySection(CFigure* figure);
    CGeometrySection(const CGeometrySection&) = delete;
    CGeometrySection& operator=(const CGeometrySection&) = delete;
    ~CGeometrySection();

    /// Copies the section with every row into the figure, re-expressed in its units, appended
    /// to its sections once every row is copied; a closed copy gets closing formulas of its
    /// own number. Answers the new section (owned by the figure) and its index, or none when
    /// a row cannot be copied or the figure takes no sections.
    CGeometrySection* CloneForFigure(CFigure* figure, int* outIndex) const;

    /// Appends a row, which the section then owns.
    CGeometryRow& AppendRow(std::unique_ptr<CGeometryRow> row);
    int GetRowCount() const { return static_cast<int>(m_Rows.size()); }
    /// The row at the index, or none.
    CGeometryRow* GetRow(int index) const;
    /// The index of the last row; -1 without rows.
    int GetLastIndex() const { return GetRowCount() - 1; }
    BOOL IsClosed() const { return m_Closed != 0; }

    /// Draws the path on the figure's context surface: row 0 moves to the first point, then
    /// the rows from m_FirstRow to m_LastRow continue it with their cuts.
    void DrawPath();

    /// The line ends and cut points, made on first use for the section's figure.
    LineEnds& GetLineEnds();
    /// The line ends and cut points, or none while nothing has made them.
    const LineEnds* FindLineEnds() const { return m_LineEnds.get(); }
    /// The cut points; (0, 0) while the line ends are not made.
    CDPoint GetBeginCutPoint() const { return m_LineEnds ? m_LineEnds->beginCutPoint : CDPoint(); }
    CDPoint GetEndCutPoint() const { return m_LineEnds ? m_LineEnds->endCutPoint : CDPoint(); }

    int m_FirstRow = 0;
    int m_LastRow = 0;
    int m_BeginCut = -1;
    int m_EndCut = -1;
    std::vector<std::unique_ptr<CGeometryRow>> m_Rows; // row 0 is the Start row
    BYTE m_Closed = 0; // the last row's X and Y follow the first point by formulas
    CBoolCell m_Visible;
    CBoolCell m_Filled;

private:
    CFigure* m_Figure = nullptr; // the figure the line ends are made for
    std::unique_ptr<LineEnds> m_LineEnds;
};
