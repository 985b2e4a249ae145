// Connector operations that make a routed connector straight before the geometry figure's
// own work, the vertex restore that routes again, and the records of control positions.

#include "document/edit_record.h"
#include "figure/figure_rows.h"
#include "figures/connector_figure.h"
#include "geometry/figure/geometry_records.h"

BOOL CConnectorFigure::SplitGeometrySection(int section, int row)
{
    // DropRouting has to come before the base call, so that the base class splits rows that no
    // longer belong to an automatic route.
    if (!Is2D())
        DropRouting();
    return CGeometryFigure::SplitGeometrySection(section, row);
}

BOOL CConnectorFigure::MergeGeometrySections()
{
    if (!Is2D())
        DropRouting();
    return CGeometryFigure::MergeGeometrySections();
}

int CConnectorFigure::PasteFormat(int mode, std::span<CFigure* const> sources)
{
    // Mode 9 is refused on a routed connector. Mode 0 drops the routing only when there is a
    // source, so an empty paste keeps the route.
    if (mode == 9 && m_routed)
        return 0;
    if (mode == 0 && !sources.empty() && !Is2D())
        DropRouting();
    return CGeometryFigure::PasteFormat(mode, sources);
}

BOOL CConnectorFigure::RestoreVertices(const std::vector<PointsPayload5*>& records)
{
    // When the base restore fails, nothing is compiled or flagged. Otherwise the flags are
    // gathered first and handled in one pass by ProcessChangeFlags.
    if (!CGeometryFigure::RestoreVertices(records))
        return FALSE;
    if (Is2D())
        return TRUE;
    CompileFormulas();
    EvaluateTextCells();
    AddChangeFlags(ChangeBit::Repaint | ChangeBit::Geometry | ChangeBit::Rows);
    ProcessChangeFlags();
    return TRUE;
}

int CConnectorFigure::RecordControlPositions()
{
    // Records where the shown controls are now, in page coordinates because MoveControl takes a
    // page point.
    if (!IsRouting() || !IsRecordingUndo())
        return 0;
    int recorded = 0;
    const auto controls = GetControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const CControlRow& control = *controls[i];
        if (!control.m_ShowHandle)
            continue;
        const CDPoint page = LocalToPage(CDPoint(control.X.GetValue(), control.Y.GetValue()));
        // The index stored is that of the control, not of the record: with control 0 hidden, the
        // first record names 1.
        AddUndoRecord(std::make_unique<CEditRecord>(
            EditKind::MoveControl, this,
            std::make_unique<PointIndexPayload>(page, static_cast<int>(i))));
        ++recorded;
    }
    return recorded;
}

int CConnectorFigure::CountShownControls() const
{
    if (!m_routed || Is2D())
        return 0;
    int shown = 0;
    for (const auto& control : GetControls())
        shown += control->m_ShowHandle ? 1 : 0;
    return shown;
}
