// Gluing by dragging, run in the order the view runs its drags: the ends of 1-D figures find
// their targets while they are dragged and where they are let go, controls land on the
// connection points of their neighbours, and undo puts back exactly what was there before.

#include "document/edit_record.h"
#include "document/figure_snapshot.h"
#include "figure/figure.h"
#include "figure_fixtures.h"
#include "platform/text/win_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTrackDrawLine = 9;
constexpr int kTrackEnd = 14;
constexpr int kBeginHandle = 0;
constexpr int kEndHandle = 1;

/// A 1-D figure with nothing but its endpoints and the base behaviour of every cell change.
class CSegmentFigure : public CFigure {
public:
    explicit CSegmentFigure(CFigure* parent) : CFigure(parent, CDPoint()) { Set2DFlag(FALSE); }

    std::unique_ptr<CFigure> Clone() override
    {
        auto copy = std::make_unique<CSegmentFigure>(nullptr);
        copy->CopyFrom(*this);
        return copy;
    }
};

CDPoint BeginOf(const CFigure& line)
{
    return {line.BeginX().GetValue(), line.BeginY().GetValue()};
}

CDPoint EndOf(const CFigure& line)
{
    return {line.EndX().GetValue(), line.EndY().GetValue()};
}

class GlueDragTest : public FigureTreeTest {
protected:
    // A box on the page whose local coordinates are the page's when it lies at (0, 0): its
    // pin is its centre. Placed figures hand their glued connectors on when they change.
    CBoxFigure& Box(CDPoint centre, CGroupFigure* parent = nullptr)
    {
        CGroupFigure& owner = parent ? *parent : Root();
        CBoxFigure& box = AddBox(owner);
        Place(box, {.width = 100,
                    .height = 50,
                    .originX = centre.x,
                    .originY = centre.y,
                    .pinX = 50,
                    .pinY = 25});
        box.ResetHandleRecords();
        box.SetParentTransform(owner.GetChildTransform());
        box.SetId(++m_NextId);
        box.SetContext(&m_Context);
        box.SetTrackMode(-1);
        box.m_OnProcess = [](CBoxFigure& figure) { figure.QueueGluedConnectors(); };
        box.ClearStateFlags(0xFFFFFFFF); // as the batch that made the box leaves it
        return box;
    }

    CSegmentFigure& Line(CDPoint begin, CDPoint end, CGroupFigure* parent = nullptr)
    {
        CGroupFigure& owner = parent ? *parent : Root();
        auto made = std::make_unique<CSegmentFigure>(&owner);
        CSegmentFigure& line = *made;
        owner.AddChild(std::move(made));
        line.SetParentTransform(owner.GetChildTransform());
        line.SetId(++m_NextId);
        line.SetContext(&m_Context);
        line.SetTrackMode(-1);
        line.Width.SetValue(std::hypot(end.x - begin.x, end.y - begin.y));
        line.LocPinX.SetValue(line.Width.GetValue() / 2);
        line.LocPinY.SetValue(line.Height.GetValue() / 2);
        line.UpdateNegLocPin();
        line.BeginX().SetValue(begin.x);
        line.BeginY().SetValue(begin.y);
        line.EndX().SetValue(end.x);
        line.EndY().SetValue(end.y);
        line.Write1DFormulas();
        for (CCell* cell : {static_cast<CCell*>(&line.Width), static_cast<CCell*>(&line.Angle),
                            static_cast<CCell*>(&line.OriginX), static_cast<CCell*>(&line.OriginY)})
            cell->ForceRecalc();
        line.ClearStateFlags(0xFFFFFFFF);
        return line;
    }

    // One end drag as the view runs it. The press opens the step and starts tracking; every
    // move applies the pointer; the release records the end's old point, writes the tracked
    // state back inside a change, and records the glue the end took. Pointer points are page
    // points.
    void DragEnd(CFigure& line, int mode, int handle, const std::vector<CDPoint>& points,
                 const std::function<void(CFigure&)>& whileDragging = nullptr)
    {
        const bool end = handle != kBeginHandle;
        const CDPoint pressed = end ? EndOf(line) : BeginOf(line);
        m_Document.BeginEdit();
        m_Context.BeginChange();
        line.Invalidate();
        line.SetTrackMode(mode);
        line.SetActiveHandle(handle);
        line.BeginTracking(nullptr);
        for (const CDPoint point : points) {
            line.ApplyTracking(point, FALSE);
            if (whileDragging)
                whileDragging(line);
        }
        auto old = std::make_unique<EndpointPayload>();
        old->point = pressed;
        old->end = end ? TRUE : FALSE;
        m_Document.RecordEdit(
            std::make_unique<CEditRecord>(EditKind::SetEndpoint, &line, std::move(old)));
        EXPECT_TRUE(line.EndTracking(0));
        line.SetActiveHandle(-1);
        line.SetTrackMode(-1);
        line.ClearStateFlags(ChangeBit::GuideGlue);
        m_Context.EndChange();
        if (CFigure* target = end ? line.GetEndConnect() : line.GetBeginConnect()) {
            auto glue = std::make_unique<GlueRecordPayload>();
            glue->target = target;
            m_Document.RecordEdit(std::make_unique<CEditRecord>(
                end ? EditKind::UnglueEnd : EditKind::UnglueBegin, &line, std::move(glue)));
        }
        ASSERT_TRUE(m_Document.EndEdit());
    }

    bool IsListedUnder(CFigure& target, CFigure& line)
    {
        std::vector<CFigure*> glued;
        m_Context.GetGluedConnectors(&target, glued);
        return std::count(glued.begin(), glued.end(), &line) == 1;
    }

    int m_NextId = 0;
};

// ---- Ends of 1-D figures

TEST_F(GlueDragTest, EndLetGoBesideAConnectionPointGluesToItAndUndoLetsItGo)
{
    CBoxFigure& box = Box({50, 25}); // local coordinates are page coordinates
    box.AddConnectionPoint({80, 10});
    CConnectRow& point = *box.GetConnectionPoint(0);
    CSegmentFigure& line = Line({200, 100}, {300, 100});
    const FigureSnapshot lineBefore = TakeSnapshot(line);
    const FigureSnapshot boxBefore = TakeSnapshot(box);

    DragEnd(line, kTrackEnd, kEndHandle, {{150, 60}, {81, 11}});
    EXPECT_EQ(line.GetEndConnect(), &box);
    EXPECT_EQ(line.GetEndConnectKind(), GlueMode::Point);
    EXPECT_EQ(line.EndXRef().GetTarget(), &point.X);
    EXPECT_EQ(line.EndYRef().GetTarget(), &point.Y);
    ExpectNear(EndOf(line), {80, 10});
    ExpectNear(BeginOf(line), {200, 100});
    EXPECT_TRUE(IsListedUnder(box, line));
    EXPECT_NEAR(line.Width.GetValue(), 150, 1e-9); // the 1-D formulas follow: 120 by 90
    EXPECT_EQ(box.GetConnectionPoints().size(), 1u);

    // Glued, the end follows its point.
    m_Document.BeginEdit();
    m_Context.BeginChange();
    box.MoveByUndoable({0, 30}, nullptr);
    m_Context.EndChange();
    ASSERT_TRUE(m_Document.EndEdit());
    ExpectNear(EndOf(line), {80, 40});

    m_Document.Undo();
    ExpectNear(EndOf(line), {80, 10});
    m_Document.Undo();
    ExpectSameSnapshot(TakeSnapshot(line), lineBefore);
    ExpectSameSnapshot(TakeSnapshot(box), boxBefore);
    EXPECT_FALSE(IsListedUnder(box, line));

    m_Document.Redo();
    EXPECT_EQ(line.GetEndConnect(), &box);
    EXPECT_EQ(line.EndXRef().GetTarget(), &point.X);
    ExpectNear(EndOf(line), {80, 10});
    EXPECT_TRUE(IsListedUnder(box, line));
}

TEST_F(GlueDragTest, BeginLetGoOnAConnectionPointGluesTheBegin)
{
    CBoxFigure& box = Box({400, 300});
    box.AddConnectionPoint({350, 300});
    CSegmentFigure& line = Line({100, 100}, {200, 100});
    const FigureSnapshot before = TakeSnapshot(line);

    DragEnd(line, kTrackEnd, kBeginHandle, {{352, 298}});
    EXPECT_EQ(line.GetBeginConnect(), &box);
    EXPECT_EQ(line.BeginXRef().GetTarget(), &box.GetConnectionPoint(0)->X);
    EXPECT_EQ(line.BeginYRef().GetTarget(), &box.GetConnectionPoint(0)->Y);
    ExpectNear(BeginOf(line), {350, 300});
    EXPECT_EQ(line.GetEndConnect(), nullptr);
    EXPECT_TRUE(IsListedUnder(box, line));

    m_Document.Undo();
    ExpectSameSnapshot(TakeSnapshot(line), before);
    EXPECT_FALSE(IsListedUnder(box, line));
}

TEST_F(GlueDragTest, DrawingALineGluesBothEndsWhereTheyLie)
{
    CBoxFigure& from = Box({100, 100});
    from.AddConnectionPoint({150, 100});
    CBoxFigure& to = Box({400, 100});
    to.AddConnectionPoint({350, 100});
    CSegmentFigure& line = Line({151, 101}, {151, 101}); // just drawn: both ends at the press

    DragEnd(line, kTrackDrawLine, kEndHandle, {{250, 150}, {349, 99}});
    EXPECT_EQ(line.GetBeginConnect(), &from);
    EXPECT_EQ(line.BeginXRef().GetTarget(), &from.GetConnectionPoint(0)->X);
    EXPECT_EQ(line.GetEndConnect(), &to);
    EXPECT_EQ(line.EndXRef().GetTarget(), &to.GetConnectionPoint(0)->X);
    ExpectNear(BeginOf(line), {150, 100});
    ExpectNear(EndOf(line), {350, 100});
    EXPECT_TRUE(IsListedUnder(from, line));
    EXPECT_TRUE(IsListedUnder(to, line));
}

TEST_F(GlueDragTest, PassingOverACentreGluesOnlyWhileThereAndAFreeReleaseLeavesNoGlue)
{
    CBoxFigure& box = Box({100, 100});
    CSegmentFigure& line = Line({400, 100}, {500, 100});
    const FigureSnapshot before = TakeSnapshot(line);

    std::vector<int> kinds;
    std::vector<CFigure*> targets;
    DragEnd(line, kTrackEnd, kEndHandle, {{100, 100}, {300, 300}}, [&](CFigure& dragged) {
        kinds.push_back(dragged.GetEndConnectKind());
        targets.push_back(dragged.GetEndConnect());
    });
    // Over the centre the end was dynamic and sat on the side facing the begin point; off it
    // the end is a loose point end again.
    EXPECT_EQ(kinds, (std::vector<int>{GlueMode::Dynamic, GlueMode::Point}));
    EXPECT_EQ(targets, (std::vector<CFigure*>{&box, nullptr}));
    EXPECT_EQ(line.GetEndConnect(), nullptr);
    EXPECT_EQ(line.EndXRef().GetTarget(), nullptr);
    ExpectNear(EndOf(line), {300, 300});
    EXPECT_FALSE(IsListedUnder(box, line));
    EXPECT_TRUE(box.GetConnectionPoints().empty());

    m_Document.Undo();
    ExpectSameSnapshot(TakeSnapshot(line), before);
}

TEST_F(GlueDragTest, EndLetGoOnACentreGluesDynamicallyAndUndoFreesIt)
{
    CBoxFigure& box = Box({100, 100});
    CSegmentFigure& line = Line({400, 100}, {500, 100});
    const FigureSnapshot before = TakeSnapshot(line);

    DragEnd(line, kTrackEnd, kEndHandle, {{250, 90}, {101, 99}});
    EXPECT_EQ(line.GetEndConnect(), &box);
    EXPECT_EQ(line.GetEndConnectKind(), GlueMode::Dynamic);
    EXPECT_EQ(line.EndXRef().GetTarget(), nullptr);
    ExpectNear(EndOf(line), {150, 100}); // the side facing the begin point
    EXPECT_TRUE(IsListedUnder(box, line));
    EXPECT_TRUE(box.GetConnectionPoints().empty());

    m_Document.Undo();
    ExpectSameSnapshot(TakeSnapshot(line), before);
    EXPECT_FALSE(IsListedUnder(box, line));
}

TEST_F(GlueDragTest, EndLetGoOnASideMiddleAddsAConnectionPointThatUndoRemoves)
{
    CBoxFigure& box = Box({100, 100});
    CSegmentFigure& line = Line({400, 100}, {500, 100});
    const FigureSnapshot lineBefore = TakeSnapshot(line);
    const FigureSnapshot boxBefore = TakeSnapshot(box);

    DragEnd(line, kTrackEnd, kEndHandle, {{149, 101}});
    ASSERT_EQ(box.GetConnectionPoints().size(), 1u);
    EXPECT_EQ(line.GetEndConnect(), &box);
    EXPECT_EQ(line.EndXRef().GetTarget(), &box.GetConnectionPoint(0)->X);
    EXPECT_EQ(line.GetEndConnectKind(), GlueMode::Point);
    ExpectNear(EndOf(line), {150, 100});
    EXPECT_TRUE(IsListedUnder(box, line));

    m_Document.Undo();
    ExpectSameSnapshot(TakeSnapshot(line), lineBefore);
    ExpectSameSnapshot(TakeSnapshot(box), boxBefore);
    EXPECT_FALSE(IsListedUnder(box, line));
}

// An end taken off its target: point glue and dynamic glue both come back on undo, the
// dynamic one as dynamic glue.
TEST_F(GlueDragTest, EndDraggedOffItsTargetComesFreeAndUndoGluesItBackOfTheSameKind)
{
    struct Case {
        const char* what;
        CDPoint letGoFirst; // where the first drag glues the end
        int kind;
    };
    const Case cases[] = {
        {"point glue", {148, 99}, GlueMode::Point},
        {"dynamic glue", {100, 100}, GlueMode::Dynamic},
    };
    double y = 0; // each case on its own stretch of the page
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        y += 1000;
        CBoxFigure& box = Box({100, y});
        box.AddConnectionPoint({150, y});
        CSegmentFigure& line = Line({400, y}, {500, y});
        DragEnd(line, kTrackEnd, kEndHandle, {c.letGoFirst + CDPoint(0, y - 100)});
        ASSERT_EQ(line.GetEndConnect(), &box);
        EXPECT_EQ(line.GetEndConnectKind(), c.kind);
        const FigureSnapshot glued = TakeSnapshot(line);
        const FigureSnapshot boxGlued = TakeSnapshot(box);

        DragEnd(line, kTrackEnd, kEndHandle, {{300, y + 150}});
        EXPECT_EQ(line.GetEndConnect(), nullptr);
        EXPECT_EQ(line.GetEndConnectKind(), GlueMode::Point);
        EXPECT_FALSE(IsListedUnder(box, line));
        ExpectNear(EndOf(line), {300, y + 150});

        m_Document.Undo();
        ExpectSameSnapshot(TakeSnapshot(line), glued);
        ExpectSameSnapshot(TakeSnapshot(box), boxGlued);
        EXPECT_TRUE(IsListedUnder(box, line));
    }
}

TEST_F(GlueDragTest, EndInAGroupGluesToAMemberOfTheGroup)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 400,
                  .height = 300,
                  .originX = 300,
                  .originY = 250,
                  .angleDegrees = 30,
                  .pinX = 200,
                  .pinY = 150});
    group.SetId(++m_NextId);
    group.SetParentTransform(Root().GetChildTransform());
    CBoxFigure& box = Box({100, 100}, &group);
    box.AddConnectionPoint(box.LocalToPage({80, 10}));
    CSegmentFigure& line = Line({300, 200}, {350, 250}, &group);

    DragEnd(line, kTrackEnd, kEndHandle, {box.LocalToPage({81, 11})});
    EXPECT_EQ(line.GetEndConnect(), &box);
    EXPECT_EQ(line.EndXRef().GetTarget(), &box.GetConnectionPoint(0)->X);
    ExpectNear(group.LocalToPage(EndOf(line)), box.LocalToPage({80, 10}), 1e-9);
    EXPECT_TRUE(IsListedUnder(box, line));
}

// The figure does not refuse an end drag under LockBegin or LockEnd: the handle hit test does
// not offer a locked end, so the view never starts such a drag.
TEST_F(GlueDragTest, LockedEndsAreNotOfferedButNotRefusedByTheFigure)
{
    CBoxFigure& box = Box({50, 25});
    box.AddConnectionPoint({80, 10});
    CSegmentFigure& line = Line({200, 100}, {300, 100});
    line.SetLockFlags(LockFlag::End);
    EXPECT_FALSE(line.CanEdit(3, 1));
    EXPECT_TRUE(line.CanEdit(3, 0));
    DragEnd(line, kTrackEnd, kEndHandle, {{81, 11}});
    EXPECT_EQ(line.GetEndConnect(), &box);
    ExpectNear(EndOf(line), {80, 10});
}

// ---- Controls

class ControlGlueDragTest : public GlueDragTest {
protected:
    ControlGlueDragTest()
        : neighbour(Box({400, 100})), owner(Box({100, 100})), control(AppendControl(owner))
    {
        neighbour.AddConnectionPoint({420, 110});
        neighbour.ClearStateFlags(0xFFFFFFFF);
    }

    static CControlRow& AppendControl(CFigure& figure)
    {
        figure.AddControl();
        return const_cast<CControlRow&>(*figure.GetControls().back());
    }

    // A control drag as the view runs it: the press opens the step; the release moves the
    // control inside a change and records its place at the press (kind 110), which is what
    // takes the drag back.
    void DragControl(CDPoint pagePoint)
    {
        const CDPoint pressed = ControlOnPage();
        m_Document.BeginEdit();
        m_Context.BeginChange();
        owner.MoveControl(owner.ConstrainControlPoint(pagePoint, 0), 0);
        m_Document.RecordEdit(std::make_unique<CEditRecord>(
            EditKind::MoveControl, &owner, std::make_unique<PointIndexPayload>(pressed, 0)));
        m_Context.EndChange();
        ASSERT_TRUE(m_Document.EndEdit());
    }

    CDPoint ControlOnPage() const
    {
        return owner.LocalToPage({control.X.GetValue(), control.Y.GetValue()});
    }

    CBoxFigure& neighbour;
    CBoxFigure& owner;
    CControlRow& control;
};

TEST_F(ControlGlueDragTest, ControlMovedOntoANeighboursPointGluesToItAndFollowsIt)
{
    DragControl({418, 113});

    const int id = neighbour.GetId();
    const std::string world = FormatWin("(ObjID%d._WORLDX(ObjID%d.Connect.X1;ObjID%d.Connect.Y1);"
                                        "ObjID%d._WORLDY(ObjID%d.Connect.X1;ObjID%d.Connect.Y1))",
                                        id, id, id, id, id, id);
    EXPECT_EQ(control.X.GetFormula(), "_LOCALX" + world);
    EXPECT_EQ(control.Y.GetFormula(), "_LOCALY" + world);
    EXPECT_TRUE(control.X.IsGlueFormula());
    ExpectNear(ControlOnPage(), {420, 110}, 1e-9);

    // The glue formula keeps the control on the point when the neighbour moves.
    const FigureSnapshot glued = TakeSnapshot(owner);
    m_Document.BeginEdit();
    m_Context.BeginChange();
    neighbour.MoveByUndoable({-10, 20}, nullptr);
    m_Context.EndChange();
    ASSERT_TRUE(m_Document.EndEdit());
    ExpectNear(ControlOnPage(), {410, 130}, 1e-9);

    m_Document.Undo();
    ExpectNear(ControlOnPage(), {420, 110}, 1e-9);
    ExpectSameSnapshot(TakeSnapshot(owner), glued, 1e-9);
}

TEST_F(ControlGlueDragTest, WithGlueOffOrAwayFromPointsTheControlTakesItsBehaviour)
{
    m_Context.SetGlueOn(FALSE);
    DragControl({418, 113});
    EXPECT_FALSE(control.X.IsGlueFormula());
    EXPECT_TRUE(control.X.IsScaled()); // behaviour 0: proportional to the width
    ExpectNear(ControlOnPage(), {418, 113}, 1e-9);

    m_Context.SetGlueOn(TRUE);
    DragControl({300, 200});
    EXPECT_FALSE(control.X.IsGlueFormula());
    EXPECT_TRUE(control.X.IsScaled());
    ExpectNear(ControlOnPage(), {300, 200}, 1e-9);
}

TEST_F(ControlGlueDragTest, UndoOfAControlDragPutsTheOwnerBackExactlyAndRedoAgain)
{
    struct Case {
        const char* name;
        bool glueOn;
        CDPoint to;
        bool glues;
    };
    const Case cases[] = {
        {"onto the neighbour's point", true, {418, 113}, true},
        {"away from points", true, {300, 200}, false},
        {"with glue off", false, {418, 113}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Context.SetGlueOn(c.glueOn ? TRUE : FALSE);
        const FigureSnapshot before = TakeSnapshot(owner);
        const FigureSnapshot neighbourBefore = TakeSnapshot(neighbour);
        DragControl(c.to);
        EXPECT_EQ(control.X.IsGlueFormula(), c.glues);
        const FigureSnapshot after = TakeSnapshot(owner);

        m_Document.Undo();
        ExpectSameSnapshot(TakeSnapshot(owner), before);
        ExpectSameSnapshot(TakeSnapshot(neighbour), neighbourBefore);
        m_Document.Redo();
        ExpectSameSnapshot(TakeSnapshot(owner), after);
        m_Document.Undo(); // the next case starts from the same place
        ExpectSameSnapshot(TakeSnapshot(owner), before);
    }
}

// A control glued by one drag and dragged away by the next comes back glued, formulas and all.
TEST_F(ControlGlueDragTest, UndoOfADragOffAPointGluesTheControlAgain)
{
    DragControl({418, 113});
    ASSERT_TRUE(control.X.IsGlueFormula());
    const FigureSnapshot glued = TakeSnapshot(owner);
    DragControl({300, 200});
    EXPECT_FALSE(control.X.IsGlueFormula());
    const FigureSnapshot freed = TakeSnapshot(owner);

    m_Document.Undo();
    ExpectSameSnapshot(TakeSnapshot(owner), glued);
    m_Document.Redo();
    ExpectSameSnapshot(TakeSnapshot(owner), freed);
}

// ---- The 1-D formulas after a rewrite for the parent

TEST_F(GlueDragTest, ParentFormulasGiveA1DFigureItsSizeAndAngleFormulasAgain)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 400, .height = 200, .originX = 500, .originY = 500});
    group.SetId(++m_NextId);
    CSegmentFigure& grouped = Line({40, 20}, {200, 140}, &group);
    CSegmentFigure& onPage = Line({0, 0}, {30, 40});
    for (CSegmentFigure* line : {&grouped, &onPage}) {
        for (CCell* cell :
             {static_cast<CCell*>(&line->Width), static_cast<CCell*>(&line->Angle),
              static_cast<CCell*>(&line->OriginX), static_cast<CCell*>(&line->OriginY)})
            cell->ClearFormula(); // as a copy bound without them
        line->UpdateParentFormulas();
        EXPECT_EQ(line->Width.GetFormula(), "_HYP(EndX-BeginX;EndY-BeginY)");
        EXPECT_EQ(line->Angle.GetFormula(), "FlipX*_PI()+_ATAN2(EndY-BeginY;EndX-BeginX)");
        EXPECT_EQ(line->OriginX.GetFormula(),
                  "(BeginX+1.000000*EndX)/2.000000+(_SIN(-Angle)*0.000000)");
        EXPECT_FALSE(line->Width.IsUncompiled());
    }
    EXPECT_EQ(grouped.BeginX().GetFormula(), "Parent.Width*0.100000");
    EXPECT_EQ(grouped.EndY().GetFormula(), "Parent.Height*0.700000");
    EXPECT_TRUE(onPage.BeginX().IsPlainValue());

    // Resizing the group moves the ends, and the size and angle follow them.
    m_Context.BeginChange();
    group.Width.SetValue(800);
    m_Context.CellChanged(&group.Width, &group);
    m_Context.EndChange();
    ExpectNear(BeginOf(grouped), {80, 20}, 1e-9);
    ExpectNear(EndOf(grouped), {400, 140}, 1e-9);
    EXPECT_NEAR(grouped.Width.GetValue(), std::hypot(320.0, 120.0), 1e-9);
    EXPECT_NEAR(grouped.Angle.GetValue(), std::atan2(120.0, 320.0), 1e-12);
}

TEST_F(GlueDragTest, OneDFormulasOfAnUndefinedWidthOrPinHoldNoUndefinedNumber)
{
    struct Case {
        const char* what;
        double width;
        double pinX;
        double pinY;
        const char* originX;
    };
    const Case cases[] = {
        {"undefined width", std::nan(""), 10, 0, "BeginX+(_SIN(-Angle)*0.000000)"},
        {"undefined pin", 100, std::nan(""), 0, "BeginX+(_SIN(-Angle)*0.000000)"},
        {"undefined thickness pin", 100, 100, std::nan(""), "EndX+(_SIN(-Angle)*0.000000)"},
        {"pin at the end", 100, 100, 0, "EndX+(_SIN(-Angle)*0.000000)"},
        {"pin a quarter along", 100, 25, 0,
         "(BeginX+0.333333*EndX)/1.333333+(_SIN(-Angle)*0.000000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSegmentFigure& line = Line({0, 0}, {100, 0});
        line.Width.ClearFormula();
        line.Width.SetValue(c.width);
        line.Height.SetValue(0);
        line.LocPinX.SetValue(c.pinX);
        line.LocPinY.SetValue(c.pinY);
        line.UpdateParentFormulas();
        EXPECT_EQ(line.OriginX.GetFormula(), c.originX);
    }
}

// ---- Coordinate functions and the transforms the figures keep

TEST_F(GlueDragTest, CoordinateFunctionsLeaveTheKeptTransformsCurrent)
{
    CGroupFigure& group = AddGroup(Root());
    Place(group, {.width = 400,
                  .height = 300,
                  .originX = 300,
                  .originY = 250,
                  .angleDegrees = 30,
                  .pinX = 200,
                  .pinY = 150});
    group.SetId(++m_NextId);
    Root().SetParentTransform(FigureTransform());
    CBoxFigure& member = Box({100, 100}, &group);
    CBoxFigure& sibling = Box({300, 200}, &group);
    Root().SetParentTransform(FigureTransform());
    CVariableRow& row = member.AppendUserCell(std::make_unique<CVariableRow>());
    row.X.SetFormula("_WORLDX(10;20)");
    ASSERT_TRUE(row.X.Compile(&member));
    row.X.ForceRecalc();
    EXPECT_NEAR(row.X.GetValue(), member.LocalToPage({10, 20}).x, 1e-9);

    // The group moves outside a change batch: nothing has handed its new placement on yet.
    const FigureTransform kept = member.GetParentTransform();
    group.OriginX.SetValue(340);
    EXPECT_EQ(member.GetParentTransform(), kept);
    row.X.ForceRecalc();
    EXPECT_NE(member.GetParentTransform(), kept);
    EXPECT_EQ(member.GetParentTransform(), group.GetChildTransform());
    EXPECT_EQ(sibling.GetParentTransform(), group.GetChildTransform());
    EXPECT_NEAR(row.X.GetValue(), member.LocalToPage({10, 20}).x, 1e-9);
    EXPECT_NEAR(member.GetParentTransform().x - kept.x, 40, 1e-9);

    // The pins the figures keep are left as they were.
    const CDPoint pin = member.GetNegLocPin();
    member.LocPinX.SetValue(10);
    row.X.ForceRecalc();
    EXPECT_EQ(member.GetNegLocPin(), pin);
}

} // namespace
