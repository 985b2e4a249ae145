// The drawing view's grid and ruler spacings, its grid, snap and glue settings as the document
// saves them, and the one snap search: a document point is pulled onto the nearest grid point
// or line, ruler subdivision, guide or guide crossing, or point of another figure.

#include "app/app_settings.h"
#include "document/drawing.h"
#include "document/saved_view_state.h"
#include "figure/figure.h"
#include "figure/figure_spatial_index.h"
#include "figure/figure_tool_codes.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"
#include "interaction/grid_step.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The drag actions and tools under which side midpoints and centres are snapped to.
constexpr int kPressNewFigure = 10;
constexpr int kDragConnector = 15;
constexpr int kDragLineEnd = 36;
constexpr int kPressStamp = 42;
constexpr int kDragStamp = 43;

/// Below this many members asking each one is as quick as looking them up.
constexpr std::size_t kIndexedGroupSize = 64;

// Stays squared to save the root, so it must be compared with squared tolerances such as t2.
double Distance2(CDPoint a, CDPoint b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

/// Handle point i (0..7) of a box of width w and height h in local units.
CDPoint HandlePointOf(int i, double w, double h)
{
    // Even indexes are corners and odd ones side midpoints, going round from the local origin. A
    // box 40 wide and 20 high has point 3 at (20, 20) and point 7 at (20, 0).
    static constexpr std::array<std::array<double, 2>, 8> kFactors{
        {{0, 0}, {0, 0.5}, {0, 1}, {0.5, 1}, {1, 1}, {1, 0.5}, {1, 0}, {0.5, 0}}};
    const auto& f = kFactors[static_cast<std::size_t>(i)];
    return CDPoint(w * f[0], h * f[1]);
}

/// The best candidate so far: the squared distance (-1 unset), the strength (-1 none yet) and
/// the point.
struct SnapBest {
    double distance = -1.0;
    // Exact points get 3; lines, grid cell centres and ruler points get 1. The ruler search uses 0
    // to mark that nothing has been found before it. FindGlueTarget returns this value and accepts
    // nothing below 1.
    int strength = -1;
    CDPoint point;

    bool Unset() const { return distance < 0.0; }
    // Replaces the candidate without any test; the comparison is up to the caller.
    void Take(CDPoint at, double d, int s)
    {
        point = at;
        distance = d;
        strength = s;
    }
};

/// The figure points of the search, for one figure of pass A or B.
struct FigureSnap {
    CDPoint pt;
    // Squared, in document units, to match Distance2.
    double tolerance2 = 0.0;
    bool vertices = false;
    bool handles = false;
    bool connectionPoints = false;
    bool outlines = false;
    bool showsConnectionPoints = false;
    bool pointsInGroups = false;
    bool connecting = false; // a connector or 1-D stamp is being placed
    // Borrowed from the running search, so figure points compete with the grid, ruler and guide
    // candidates found before them.
    SnapBest* best = nullptr;

    // A figure point within tolerance beats a weaker candidate even when that one is nearer: with
    // a squared tolerance of 9, a vertex at 4 replaces a guide line at 1. Against another point of
    // strength 3 it must be strictly nearer, so a tie keeps the earlier one.
    void Offer(CDPoint candidate) const
    {
        const double d = Distance2(candidate, pt);
        if (d <= tolerance2 && (best->Unset() || d < best->distance || best->strength < 3))
            best->Take(candidate, d, 3);
    }

    void OfferBoxPoints(CFigure& figure, std::initializer_list<int> indexes, bool centreOfSides)
    {
        const double w = figure.Width.GetValue();
        const double h = figure.Height.GetValue();
        for (const int i : indexes)
            Offer(figure.LocalToPage(HandlePointOf(i, w, h)));
        if (centreOfSides) {
            // The centre as x of point 3 and y of point 1.
            const CDPoint p3 = figure.LocalToPage(HandlePointOf(3, w, h));
            const CDPoint p1 = figure.LocalToPage(HandlePointOf(1, w, h));
            Offer(CDPoint(p3.x, p1.y));
        } else {
            // The centre is put together from the middle of points 0 and 6 in x and of points 0
            // and 2 in y. An upright box 40 by 20 with its corner at (100, 100) gives (120, 110).
            const CDPoint p0 = figure.LocalToPage(HandlePointOf(0, w, h));
            const CDPoint p2 = figure.LocalToPage(HandlePointOf(2, w, h));
            const CDPoint p6 = figure.LocalToPage(HandlePointOf(6, w, h));
            Offer(CDPoint((p0.x + p6.x) / 2.0, (p0.y + p2.y) / 2.0));
        }
    }

    void OfferConnectionPoints(CFigure& figure) const
    {
        for (const auto& row : figure.GetConnectionPoints())
            Offer(figure.LocalToPage(CDPoint(row->X.GetValue(), row->Y.GetValue())));
    }

    // Offers the points of a direct member of the shown group. The figure's own searches write
    // into out, which is used only when they report a hit.
    void PassA(CFigure& figure)
    {
        CDPoint out;
        if (vertices && figure.FindNearestVertex(pt.x, pt.y, out) != 0)
            Offer(out);
        if (handles)
            OfferBoxPoints(figure, {0, 1, 2, 3, 4, 5, 6, 7}, false);
        // Connection points count when the drawing shows them or a connector is being placed.
        // Placing one also adds the side midpoints and the centre, so a figure without connection
        // points still offers places to attach to.
        if (connectionPoints) {
            if (showsConnectionPoints || connecting)
                OfferConnectionPoints(figure);
            if (connecting)
                OfferBoxPoints(figure, {1, 3, 5, 7}, true);
            if (showsConnectionPoints && pointsInGroups &&
                figure.FindNearestConnectionPoint(pt, out))
                Offer(out);
        }
        if (outlines && figure.SnapToFigure(pt, out))
            Offer(out);
    }

    // Narrower than pass A: no vertices or outlines, handles only if the figure has them enabled,
    // and connection points only when the drawing both shows them and allows them in groups.
    void PassB(CFigure& figure)
    {
        if (handles && figure.GetObjHandles())
            OfferBoxPoints(figure, {0, 1, 2, 3, 4, 5, 6, 7}, false);
        if (connectionPoints && showsConnectionPoints && pointsInGroups) {
            OfferConnectionPoints(figure);
            if (connecting)
                OfferBoxPoints(figure, {1, 3, 5, 7}, true);
        }
    }
};

// Guides have their own search. Tracked figures are left out because a dragged figure would
// otherwise snap to itself.
bool GivesFigurePoints(CFigure& figure)
{
    return figure.GetType() != FigureType::Guide && !figure.IsTracked() &&
           !figure.IsLayerBlocked(1);
}

} // namespace

// ---- Grid and ruler spacings.

void CSchematView::ComputeGridSteps()
{
    // Without a drawing the previous steps stay in force.
    const CDrawing* drawing = m_pContext->GetDrawing();
    if (!drawing)
        return;
    const int unit = drawing->GetUnits();
    GridStepInput input;
    input.unitSize = UnitSizeOf(unit);
    input.eighths = IsUnitInEighths(unit);
    input.pixelsPerUnitX = m_pContext->GetPixelsPerUnitX();
    input.pixelsPerUnitY = m_pContext->GetPixelsPerUnitY();
    input.contextZoom = m_pContext->GetZoom();
    input.viewZoom = m_dZoom;
    input.drawingScale = m_pContext->GetDrawingScale();
    input.variable = m_bVariableGrid != 0;
    input.densityX = m_nGridDensityX;
    input.densityY = m_nGridDensityY;
    input.spacingX = m_dGridSpacingX;
    input.spacingY = m_dGridSpacingY;
    const GridSpacings spacings = ComputeGridSpacings(input);
    // The steps are in device pixels; FindGlueTarget divides them by resolution and zoom to get
    // document lengths. A grid step of 0 on either axis switches that whole search off.
    m_dGridStepX = spacings.gridX;
    m_dGridStepY = spacings.gridY;
    m_dRulerStepX = spacings.rulerX;
    m_dRulerStepY = spacings.rulerY;
}

// ---- Settings saved with the document.

void CSchematView::SaveViewState(CSavedViewState& state) const
{
    // The positions in these arrays are the only link to LoadViewState, which reads them back by
    // index; a change of order here has to be made there too.
    state.gridLengths = {m_dGridSpacingX, m_dGridSpacingY, m_ptGridOrigin.x, m_ptGridOrigin.y};
    state.gridOptions = {m_nGridDensityX, m_nGridDensityY, m_bVariableGrid, m_bPrintGrid};
    state.snapOn = m_bSnap;
    state.snapOptions = {m_bSnapToRuler,           m_bSnapToGrid,    m_bSnapToGeometry,
                         m_bSnapToGuides,          m_bSnapToHandles, m_bSnapToVertices,
                         m_bSnapToConnectionPoints};
    state.glueOn = m_pContext->IsGlueOn();
    state.glueOptions = m_pContext->GetGlueTargets();
}

// Restores the settings only. The grid and ruler steps derived from them keep their old values
// until ComputeGridSteps runs.
void CSchematView::LoadViewState(const CSavedViewState& state)
{
    m_dGridSpacingX = state.gridLengths[0];
    m_dGridSpacingY = state.gridLengths[1];
    m_ptGridOrigin = CDPoint(state.gridLengths[2], state.gridLengths[3]);
    m_nGridDensityX = state.gridOptions[0];
    m_nGridDensityY = state.gridOptions[1];
    m_bVariableGrid = state.gridOptions[2];
    m_bPrintGrid = state.gridOptions[3];
    m_bSnap = state.snapOn;
    m_bSnapToRuler = state.snapOptions[0];
    m_bSnapToGrid = state.snapOptions[1];
    m_bSnapToGeometry = state.snapOptions[2];
    m_bSnapToGuides = state.snapOptions[3];
    m_bSnapToHandles = state.snapOptions[4];
    m_bSnapToVertices = state.snapOptions[5];
    m_bSnapToConnectionPoints = state.snapOptions[6];
    m_pContext->SetGlueOn(state.glueOn);
    m_pContext->GetGlueTargets() = state.glueOptions;
}

// ---- The snap search.

BOOL CSchematView::IsSnapActive() const
{
    // Alt inverts the setting: it suspends snapping when that is on and turns it on when it is
    // off. Both sides are reduced to a truth value first, since a BOOL may hold nonzero values
    // other than 1.
    return (m_bSnap != 0) != (IsAltDown() != 0) ? TRUE : FALSE;
}

void CSchematView::SnapCurrentPoint()
{
    // The search moves m_ptCurrent in place and leaves it alone when nothing is near, so the
    // returned strength is not needed.
    if (IsSnapActive())
        FindGlueTarget(m_ptCurrent);
}

// Turns a distance on the screen into document units, so the catch range looks the same at every
// zoom. 15 pixels at zoom 2, drawing scale 1 and 5 pixels per unit give 1.5 units. The horizontal
// resolution serves both axes.
double CSchematView::GetSnapTolerance() const
{
    const CDrawing* drawing = m_pContext->GetDrawing();
    const double pixels = drawing ? drawing->GetScreenTolerance() : 15.0;
    const double zoom = m_pContext->GetZoom();
    const double perUnit = m_pContext->GetPixelsPerUnitX();
    const double tolerance =
        pixels / zoom * UsableDrawingScale(m_pContext->GetDrawingScale()) / perUnit;
    // A zero zoom or resolution leads to infinity or NaN, which becomes a tolerance of 0.
    return std::isfinite(tolerance) ? std::abs(tolerance) : 0.0;
}

// Grid, ruler, guides and figures are searched in this order, each measuring from the unchanged pt
// and competing through best. The order matters, as later searches test the strength left by
// earlier ones. Only at the end is pt overwritten; the result is the strength, 1 or 3, or 0 with
// pt untouched.
BYTE CSchematView::FindGlueTarget(CDPoint& pt)
{
    // This ends the search for guides and figures as well, even when snapping to the grid is off.
    if (m_dGridStepX == 0.0 || m_dGridStepY == 0.0)
        return 0;
    const double zoom = m_pContext->GetZoom();
    const double px = m_pContext->GetPixelsPerUnitX();
    const double py = m_pContext->GetPixelsPerUnitY();
    const double scale = UsableDrawingScale(m_pContext->GetDrawingScale());
    // Written as negations so that NaN is refused too; all three values are divisors below.
    if (!(zoom > 0.0) || !(px > 0.0) || !(py > 0.0))
        return 0;
    const double tolerance = GetSnapTolerance();
    const double t2 = tolerance * tolerance;
    CGroupFigure* shown = m_pShownFigure;

    // The guides of the shown group, found once per member list.
    std::vector<double> horizontal;
    std::vector<double> vertical;
    if (m_bSnapToGuides && shown) {
        const std::uint64_t epoch = CGroupFigure::GetMemberListEpoch();
        // The list holds plain pointers to children that the group owns, so it may be reused only
        // for the same group and an unchanged member list epoch.
        if (m_pSnapGuidesGroup != shown || m_nSnapGuidesEpoch != epoch) {
            m_SnapGuides.clear();
            for (const auto& child : shown->GetChildren()) {
                if (child->GetType() == FigureType::Guide)
                    m_SnapGuides.push_back(child.get());
            }
            m_pSnapGuidesGroup = shown;
            m_nSnapGuidesEpoch = epoch;
        }
        for (CFigure* guide : m_SnapGuides) {
            // Tested on each search rather than when the list is built, since a guide can start or
            // stop being dragged without a change of members.
            if (guide->IsTracked())
                continue;
            if (guide->IsHorizontalGuide())
                horizontal.push_back(guide->OriginY.GetValue());
            else
                vertical.push_back(guide->OriginX.GetValue());
        }
    }

    SnapBest best;
    const auto nearer = [&best](double d) { return best.Unset() || d < best.distance; };

    if (m_bSnapToGrid) {
        // From pixels to document units: a step of 20 pixels at scale 1, 5 pixels per unit and
        // zoom 2 makes cells 2 units wide.
        const double dx = std::abs(m_dGridStepX) * scale / px / zoom;
        const double dy = std::abs(m_dGridStepY) * scale / py / zoom;
        if (dx > 0.0 && dy > 0.0 && std::isfinite(dx) && std::isfinite(dy)) {
            // The cell that holds the point, counted from the grid origin: its corner nearer
            // the origin and the signs towards the point. Cell counts stay doubles.
            const CDPoint rel(pt.x - m_ptGridOrigin.x, pt.y - m_ptGridOrigin.y);
            const double sx = rel.x < 0.0 ? -1.0 : 1.0;
            const double sy = rel.y < 0.0 ? -1.0 : 1.0;
            // Truncation goes towards the grid origin on both sides of it. With the origin at 0,
            // cells of 2 and a point at -3.5, gx is -2 and fx is -4, so the point lies between
            // them.
            const double gx = m_ptGridOrigin.x + std::trunc(rel.x / dx) * dx;
            const double gy = m_ptGridOrigin.y + std::trunc(rel.y / dy) * dy;
            const double fx = gx + sx * dx;
            const double fy = gy + sy * dy;
            bool found = false;
            const double d0 = Distance2(CDPoint(gx, gy), pt);
            if (d0 <= t2) {
                best.Take(CDPoint(gx, gy), d0, 3);
                found = true;
            }
            // The other three corners are compared with the first, and the nearest one within
            // tolerance stays.
            for (const CDPoint corner : {CDPoint(fx, gy), CDPoint(fx, fy), CDPoint(gx, fy)}) {
                const double d = Distance2(corner, pt);
                if (d < t2) {
                    found = true;
                    if (nearer(d))
                        best.Take(corner, d, 3);
                }
            }
            if (m_bSnapToGuides) {
                const auto toPage = [shown](CDPoint local) {
                    return shown && shown->GetParent() ? shown->LocalToPage(local) : local;
                };
                // Guides count here only when they run strictly inside the cell; one lying on a
                // grid line would merely repeat the corners.
                const double lowY = std::min(gy, fy), highY = std::max(gy, fy);
                const double lowX = std::min(gx, fx), highX = std::max(gx, fx);
                for (const double y : horizontal) {
                    if (!(y > lowY && y < highY))
                        continue;
                    // The candidate is where the guide meets the nearer of the cell's two vertical
                    // grid lines. With lines at 2 and 4 and the point at 3.5, that is x = 4.
                    const double x = std::abs(pt.x - fx) < std::abs(pt.x - gx) ? fx : gx;
                    const double d = Distance2(CDPoint(x, y), pt);
                    if (d < t2) {
                        found = true;
                        if (nearer(d))
                            best.Take(toPage(CDPoint(x, y)), d, 3);
                    }
                }
                for (const double x : vertical) {
                    if (!(x > lowX && x < highX))
                        continue;
                    const double y = std::abs(pt.y - fy) < std::abs(pt.y - gy) ? fy : gy;
                    const double d = Distance2(CDPoint(x, y), pt);
                    if (d < t2) {
                        found = true;
                        if (nearer(d))
                            best.Take(toPage(CDPoint(x, y)), d, 3);
                    }
                }
            }
            // Single grid lines are tried only when no corner or guide crossing was in reach, so a
            // point near a corner is not held by just one line. Snapping to a line changes one
            // coordinate and keeps the other.
            if (!found) {
                for (const double line : {gx, fx}) {
                    const double d = (pt.x - line) * (pt.x - line);
                    if (d <= t2) {
                        found = true;
                        if (nearer(d))
                            best.Take(CDPoint(line, pt.y), d, 1);
                    }
                }
                for (const double line : {gy, fy}) {
                    const double d = (pt.y - line) * (pt.y - line);
                    if (d <= t2) {
                        found = true;
                        if (nearer(d))
                            best.Take(CDPoint(pt.x, line), d, 1);
                    }
                }
            }
            if (!found) {
                // The last resort is the cell centre, stored whatever its distance. If it is
                // beyond the tolerance, the final test drops it unless a later search has replaced
                // it.
                const CDPoint centre(gx + sx * dx / 2.0, gy + sy * dy / 2.0);
                const double d = Distance2(centre, pt);
                if (nearer(d))
                    best.Take(centre, d, 1);
            }
        }
    }

    if (m_bSnapToRuler) {
        // Raises only the unset value -1 to 0. Anything the grid search stored has at least 1, and
        // that keeps the ruler points out below.
        best.strength = std::max(best.strength, 0);
        const double division =
            IsUnitInEighths(m_pContext->GetDrawing() ? m_pContext->GetDrawing()->GetUnits() : 0)
                ? 8.0
                : 10.0;
        // The length of one ruler subdivision in document units: a step of 100 pixels at 5 pixels
        // per unit, zoom 2 and scale 1 is 10 units, so a tenth is 1.
        const double stepX = m_dRulerStepX / px / zoom / division * scale;
        const double stepY = m_dRulerStepY / py / zoom / division * scale;
        if (stepX > 0.0 && stepY > 0.0 && std::isfinite(stepX) && std::isfinite(stepY)) {
            const double sx = pt.x < 0.0 ? -1.0 : 1.0;
            const double sy = pt.y < 0.0 ? -1.0 : 1.0;
            // Ruler subdivisions are counted from document zero, not from the grid origin.
            const double cx = std::trunc(pt.x / stepX) * stepX;
            const double cy = std::trunc(pt.y / stepY) * stepY;
            const double fx = cx + sx * stepX;
            const double fy = cy + sy * stepY;
            bool taken = false;
            for (const CDPoint corner :
                 {CDPoint(cx, cy), CDPoint(fx, cy), CDPoint(fx, fy), CDPoint(cx, fy)}) {
                const double d = Distance2(corner, pt);
                // The first corner taken lifts the strength from 0 to 1, so taken is what lets the
                // remaining corners still compete for the nearest place. The tolerance is not
                // checked here but at the end.
                if (nearer(d) && (best.strength == 0 || taken)) {
                    best.Take(corner, d, 1);
                    taken = true;
                }
            }
        }
    }

    if (m_bSnapToGuides) {
        bool crossing = false;
        for (const double y : horizontal) {
            for (const double x : vertical) {
                const double d = Distance2(CDPoint(x, y), pt);
                if (d > t2)
                    continue;
                crossing = true;
                // An equal distance is enough here, so a guide crossing replaces a grid corner at
                // the same place. Weaker candidates give way even when they are nearer.
                if (best.Unset() || d <= best.distance || best.strength < 3)
                    best.Take(CDPoint(x, y), d, 3);
            }
        }
        if (!crossing) {
            // A single guide offers the foot of the perpendicular from the point. It never
            // replaces a candidate of strength 3, and one of strength 1 only when it is nearer.
            const auto offer = [&](CDPoint at, double d) {
                if (d <= t2 && best.strength < 3 &&
                    (best.Unset() || d < best.distance || best.strength < 1))
                    best.Take(at, d, 1);
            };
            for (const double y : horizontal)
                offer(CDPoint(pt.x, y), (pt.y - y) * (pt.y - y));
            for (const double x : vertical)
                offer(CDPoint(x, pt.y), (pt.x - x) * (pt.x - x));
        }
    }

    const bool anyFigureTarget =
        m_bSnapToVertices || m_bSnapToHandles || m_bSnapToConnectionPoints || m_bSnapToGeometry;
    if (anyFigureTarget && shown) {
        const CDrawing* drawing = m_pContext->GetDrawing();
        FigureSnap snap;
        snap.pt = pt;
        snap.tolerance2 = t2;
        snap.best = &best;
        snap.vertices = m_bSnapToVertices != 0;
        snap.handles = m_bSnapToHandles != 0;
        snap.outlines = m_bSnapToGeometry != 0;
        snap.connectionPoints = m_bSnapToConnectionPoints != 0;
        snap.showsConnectionPoints = drawing && drawing->GetShowConnectionPoints();
        snap.pointsInGroups = drawing && drawing->GetConnectionPointsInGroups();
        const int action = m_pContext->GetDragAction();
        const int tool = m_pContext->GetToolCode();
        snap.connecting = action == kDragConnector || action == kDragLineEnd ||
                          (action == kPressNewFigure && (tool == FigureToolCode::Connector ||
                                                         tool == FigureToolCode::DirectConnector));
        // A stamp counts as a connector only in state 1, and the state is asked for only during a
        // stamp action.
        if (!snap.connecting && (action == kPressStamp || action == kDragStamp))
            snap.connecting = GetStampState(TRUE) == 1;
        // Connection points are asked of a figure only when they are shown or a connector
        // is placed; other figure targets need a figure near the point.
        const bool needsFigures =
            snap.vertices || snap.handles || snap.outlines ||
            (snap.connectionPoints && (snap.showsConnectionPoints || snap.connecting));
        if (needsFigures) {
            const auto members = shown->GetChildren();
            bool indexed = false;
            if (members.size() >= kIndexedGroupSize) {
                // Only the figures whose display rectangles meet the tolerance square around
                // the point: the points a figure offers lie in its rectangle (a connection
                // point placed outside its figure's area is found only while the figure is
                // near).
                if (!m_pSnapIndex)
                    m_pSnapIndex = std::make_shared<CFigureSpatialIndex>();
                const CDRect area(pt.x - tolerance, pt.y - tolerance, pt.x + tolerance,
                                  pt.y + tolerance);
                indexed = m_pSnapIndex->Query(shown, members, CGroupFigure::GetMemberListEpoch(),
                                              area, m_SnapCandidates);
                if (indexed) {
                    // The candidates are positions in the members list fetched above, so they are
                    // valid only together with that list.
                    for (const std::uint32_t index : m_SnapCandidates) {
                        CFigure& figure = *members[index];
                        if (GivesFigurePoints(figure))
                            snap.PassA(figure);
                    }
                }
            }
            // Reached for small groups and also when the index could not answer, so a failed query
            // costs time but loses no targets.
            if (!indexed) {
                for (const auto& member : members) {
                    if (GivesFigurePoints(*member))
                        snap.PassA(*member);
                }
            }
        }
        // Pass B: the active members of the selected groups.
        for (const SelectionEntry* entry : m_Selection) {
            // An entry whose active figure is the selected figure itself names no inner member, so
            // it is skipped.
            CFigure* member = entry->pActive;
            if (!member || member == entry->pFigure || !GivesFigurePoints(*member))
                continue;
            snap.PassB(*member);
        }
    }

    // The tolerance is applied once more because cell centres and ruler points were stored without
    // it. A strength of 0 means that the ruler search ran but nothing was taken.
    if (best.Unset() || best.distance > t2 || best.strength < 1)
        return 0;
    pt = best.point;
    return static_cast<BYTE>(best.strength);
}
