#pragma once

#include "core/geometric_types.h"
#include "figures/connector_router.h"
#include "geometry/figure/geometry_figure.h"
#include "platform/win_types.h"

#include <array>
#include <memory>
#include <span>

class CConnectRow;
class CGeometrySection;

/// A segment of a routed connector that the user dragged sideways: state 0 not pinned, 1 its
/// x is pinned (a vertical segment), 2 its y (a horizontal segment). The position is in the
/// connector's parent units, like BeginX and BeginY. Readers may store any state; routing
/// clears all pins when a state is neither 1 nor 2.
struct SegmentPin {
    int state = 0;
    CDPoint position;
};

/// The connector (figure type 5): a 1-D geometry figure with a begin and an end point that
/// joins two figures and follows them when they move.
///
/// A routed connector draws an orthogonal path of up to five segments between its ends,
/// computed around the figures its ends are glued to; its first geometry section holds a Start
/// row and five LineTo rows, the route occupying the last rows (rows not needed lie on the
/// begin point), and its three controls sit on the inner segments. Dragging a control pins its
/// segment. A straight connector is a plain 1-D line with the connector's own frame formulas.
/// A connector made 2-D behaves as the geometry figure; a routed one refuses to become 2-D.
class CConnectorFigure : public CGeometryFigure {
public:
    /// For the readers, the clipboard and Clone: a straight connector at the origin.
    CConnectorFigure();
    /// For the file readers: as above, the text block made only when needed (see
    /// CGeometryFigure(ForReading)).
    explicit CConnectorFigure(ForReading);
    /// A new routed connector inside the parent with both ends at the page point; callers set
    /// the ends and glue them.
    CConnectorFigure(CFigure* parent, CDPoint pagePoint);
    ~CConnectorFigure() override;

    /// The routed connector of the tools and commands, as the constructor above makes it.
    [[nodiscard]] static std::unique_ptr<CConnectorFigure> CreateOrthogonal(CFigure* parent,
                                                                            CDPoint pagePoint);

    // ---- State.

    /// Both ends at the page point (parent units when there is a parent), 1-D, unglued, the
    /// text background colour 15 and no pins.
    void InitEnds(CDPoint pagePoint);
    /// Switches routing on or off, keeping the drawn shape where it is on the page.
    void SetRouted(int routed);
    /// Sets the flag alone, as a reader does; the shape is not touched.
    void SetRoutedFlag(BYTE routed) { m_routed = routed != 0 ? 1 : 0; }
    /// Makes a routed connector straight as an undoable step: its controls go to the records.
    void DropRouting();
    /// The frame formulas of the routed or the straight connector, and the text's formulas.
    void WriteFrameFormulas();
    /// Puts each shown control at the middle of its segment.
    void PlaceControls();
    /// Places all three controls, sets their behaviours and shown flags from the rows, and
    /// takes the pinned positions from the controls.
    void UpdateControlsFromRows();
    /// The number of consecutive rows of the first section that differ.
    int CountRouteSegments();
    /// Keeps a connection point on the route by formulas of the nearest segment's rows; FALSE,
    /// writing nothing, when the point lies 3 units or more from every segment.
    BOOL AttachPointToRoute(CConnectRow& row, CDPoint local);
    /// The geometry figure's copy, then the routed flag and the segment count (not the pins).
    void CopyConnectorFrom(const CConnectorFigure& source);

    // ---- Routing.

    /// Which obstacle boxes the search uses (2 both, 1 the begin target's, -1 the end
    /// target's, 0 none), after building the channel graph for the glue of the ends.
    int Reroute();
    /// The obstacle box of a glued target in this connector's local units.
    CDRect GetObstacleBox(CFigure* target);
    /// Moves pinned segments to their pinned coordinates where they stay clear.
    void ApplySegmentPins();
    /// Clears all pins as one undoable change; nothing while a drag is running.
    void ClearSegmentPins();
    /// Writes the found path into the rows and sets the controls; a path of fewer than two
    /// nodes, or one longer than the rows, leaves the rows as they are.
    void WriteRouteRows();
    /// Forgets the nodes, lines and path of the last routing.
    void ClearRoute();

    // ---- Replaced operations of the figure.

    BOOL HasGeometrySection() override;
    BOOL HasControlsSection() override;
    BOOL HasVariablesSection() override;
    BOOL IsConnector() override { return TRUE; }
    void MoveBy(CDPoint offset) override;
    void FitToContents() override;
    void SetBoundsBox(CDPoint min, CDPoint max) override;
    void AttachToContext(CDrawContext* context, CFigureList* figures) override;
    void AddConnectionPoint(CDPoint pagePoint) override;
    CDPoint GetCenter(CDPoint& out) override;
    void MoveControl(CDPoint pagePoint, int index) override;
    void ReleaseSections() override;
    FigureType GetType() override { return FigureType::Connector; }
    void DrawMarks(std::span<const int> marks, int colour, int markKind) override;
    void DrawTracking(void* argument) override;
    [[nodiscard]] std::unique_ptr<CFigure> Clone() override;
    void MoveConnectionPoint(CDPoint pagePoint, int index) override;
    /// Reverse Link: the ends and their glue swap; a routed connector swaps pin 0 with the
    /// pin of its last shown control and routes again.
    void ReverseEnds() override;
    void UpdateParentFormulas() override;
    void RecalcRoute() override;
    CFigure* HitTest(CDPoint pagePoint, int layerTest) override;
    CFigure* HitTestDeep(CDPoint pagePoint) override { return HitTest(pagePoint, 3); }
    BOOL GetHandleAt(CDPoint pagePoint, HandleHit& hit, int ignored, BOOL setActive) override;
    /// Drags that move geometry rows directly (track modes 5, 8 and 11) make a routed
    /// connector straight first.
    void BeginTracking(CFigureList* dragList) override;
    void ApplyTracking(CDPoint point, BOOL alternate) override;
    BOOL EndTracking(int flags) override;
    BOOL OnCellChanged(CCell* cell) override;
    /// The pending changes of a 1-D connector: glue of moved ends rebuilt, the route
    /// recalculated and written when the frame changed; then the geometry figure's work.
    int ProcessChangeFlags() override;
    /// A routed connector refuses to become 2-D, with a warning.
    BOOL Set1D(BOOL make2D) override;
    BYTE IsRouted() override { return m_routed; }
    /// The geometry figure's record, then the routed flag and, for a routed connector, the
    /// three segment pin states; older formats keep the ends and their glue kinds here.
    void SerializeFile(CArchiveEx& ar, int version) override;
    void OffsetRoute(CDPoint offset) override;
    void RebuildRoute() override;
    /// pin 0 x 100 + pin 1 x 10 + pin 2.
    int GetRouteStyle() override;
    /// The digits of the style become the pin states, without a range check.
    void SetRouteStyle(int style) override;

    // ---- Section edits, format paste, vertex restore and control records.

    /// Splits a geometry section in two at the row; a 1-D connector drops its routing first.
    BOOL SplitGeometrySection(int section, int row) override;
    /// Merges the geometry sections into one; a 1-D connector drops its routing first.
    BOOL MergeGeometrySections() override;
    /// Pastes a format of the given mode from the source figures: mode 9 is refused (0) by a
    /// routed connector; mode 0 with sources makes a 1-D connector straight first.
    int PasteFormat(int mode, std::span<CFigure* const> sources) override;
    /// The geometry figure's restore of deleted rows; a 1-D connector then compiles its
    /// formulas, evaluates its text cells and applies its pending changes.
    BOOL RestoreVertices(const std::vector<PointsPayload5*>& records) override;
    /// For every shown control of a routed connector, while undo is recorded, a record
    /// (kind 110) of its page position; answers the number of records.
    int RecordControlPositions();
    /// The number of shown controls of a routed connector; 0 when straight.
    int CountShownControls() const;

    // ---- Accessors.

    BYTE GetRoutedFlag() const { return m_routed; }
    const SegmentPin& GetPin(int index) const;
    int GetPinState(int index) const { return GetPin(index).state; }
    /// Nothing for an index outside 0 to 2.
    void SetPinState(int index, int state);
    void SetPinPosition(int index, CDPoint position);
    int GetSegmentCount() const { return m_SegmentCount; }
    void SetSegmentCount(int count) { m_SegmentCount = count; }
    const CConnectorRouter& GetRouter() const { return m_Router; }
    /// The begin and end points in local units, as the last routing took them.
    CDPoint GetRouteBegin() const { return m_BeginPoint; }
    CDPoint GetRouteEnd() const { return m_EndPoint; }

private:
    static constexpr int kPinCount = 3;

    /// WriteFrameFormulas without reporting the cells changed.
    void WriteFrameFormulaTexts();
    /// The first geometry section, or none.
    CGeometrySection* FirstSection() const;
    /// A point of the parent's units in local units, and back.
    CDPoint ParentPointToLocal(CDPoint point);
    CDPoint LocalPointToParent(CDPoint point);
    /// Puts control i at the middle of its segment (rows n-3-i and n-2-i).
    void PlaceControl(int index);
    /// Three new controls at the box centre, proportional to the size, behaviours 0.
    void CreateControls();
    /// The obstacle box of a glued routed connector: the segment that carries this
    /// connector's end; FALSE when none does.
    BOOL GetRouteSegmentBox(CConnectorFigure& target, BOOL beginEnd, CDRect& out);
    /// The boxes of the glued targets shrunk by the amount; none for an end not glued.
    void GetShrunkBoxes(double amount, CDRect& begin, CDRect& end, const CDRect*& first,
                        const CDRect*& second);
    void RebuildEndGlue(int end);
    BOOL IsRouting() const { return m_routed != 0 && !Is2D(); }

    BYTE m_routed = 0;
    std::array<SegmentPin, kPinCount> m_Pins{};
    int m_SegmentCount = 0;
    CConnectorRouter m_Router;
    CDPoint m_BeginPoint; // local units, refreshed at every routing
    CDPoint m_EndPoint;
};
