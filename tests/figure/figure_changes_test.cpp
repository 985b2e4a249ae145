/*
 * Checks how a figure turns a changed cell into change bits and how those bits become updates. A
 * test changes a cell inside a batch; OnCellChanged marks the figure, the context schedules the
 * dependent cells, and EndChange recalculates them in passes while ProcessChangeFlags runs the
 * update steps the bits ask for. CLoggingFigure stands in for a real figure and records those
 * steps, so their order and number can be compared. The later tests bind clones and connectors to
 * a context and apply the drawing scale.
 */
#include "core/formula_engine.h"
#include "figure/figure_fixtures.h"
#include "figure/link_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A box that keeps the base figure's change handling and logs the update steps it is given.
class CLoggingFigure : public CFigure {
public:
    // Used by Clone, which needs an empty figure to copy into.
    CLoggingFigure() = default;
    CLoggingFigure(CFigure* parent, CDPoint pagePoint) : CFigure(parent, pagePoint) {}

    std::unique_ptr<CFigure> Clone() override
    {
        auto copy = std::make_unique<CLoggingFigure>();
        // CopyFrom belongs to the base and knows nothing of the members added here, so a clone
        // starts with an empty log, logging off and no hook.
        copy->CopyFrom(*this);
        return copy;
    }
    int GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                         int flag) override
    {
        GetBoxCornerBounds(transform, min, max);
        return CFigure::GetRotatedBounds(transform, min, max, flag);
    }

    void OnWidthChanged() override
    {
        // Read before the base runs, so the value shows which bits were set at the moment of the
        // call.
        m_FlagsAtWidthChange = m_ChangeFlags;
        Log("OnWidthChanged");
        CFigure::OnWidthChanged();
    }
    int ProcessChangeFlags() override
    {
        ++m_Processed;
        // The hook runs before the base handles and clears the bits, so it can still see why the
        // figure is being processed and can change other figures in the middle of a batch.
        if (m_OnProcess)
            m_OnProcess(*this);
        return CFigure::ProcessChangeFlags();
    }
    // Some steps are logged and do nothing else, which keeps them from disturbing a test. Those
    // that also call the base do their real work, so their results can be checked too.
    void MakeRelativeToParent() override { Log("MakeRelativeToParent"); }
    void Invalidate() override { Log("Invalidate"); }
    void MakeYRelativeToParent() override
    {
        Log("MakeYRelativeToParent");
        CFigure::MakeYRelativeToParent();
    }
    void MakeXRelativeToParent() override
    {
        Log("MakeXRelativeToParent");
        CFigure::MakeXRelativeToParent();
    }
    void ResetHandleRecords() override
    {
        Log("ResetHandleRecords");
        CFigure::ResetHandleRecords();
    }
    void SetNegLocPin(double x, double y) override
    {
        Log("SetNegLocPin");
        CFigure::SetNegLocPin(x, y);
    }
    void SetParentTransform(const FigureTransform& transform) override
    {
        Log("SetParentTransform");
        CFigure::SetParentTransform(transform);
    }
    void UpdateGeometryRows() override { Log("UpdateGeometryRows"); }
    void RecalcGeometry() override { Log("RecalcGeometry"); }
    int UpdateBounds() override
    {
        Log("UpdateBounds");
        return CFigure::UpdateBounds();
    }
    void BuildGlueFormulas() override { Log("BuildGlueFormulas"); }
    void QueueGluedConnectors() override { Log("QueueGluedConnectors"); }

    // Replaces the whole set of bits, unlike AddChangeFlags, which a test uses to add to it.
    void SetFlags(DWORD flags) { m_ChangeFlags = flags; }
    void Log(const char* step)
    {
        if (m_Logging)
            m_Log.emplace_back(step);
    }

    // Off at first, so that building and placing a figure leaves nothing in the log.
    bool m_Logging = false;
    std::vector<std::string> m_Log;
    // Starts with every bit set, so a notification that did not arrive cannot be mistaken for one
    // that arrived with no bits.
    DWORD m_FlagsAtWidthChange = 0xFFFFFFFF;
    int m_Processed = 0;
    std::function<void(CLoggingFigure&)> m_OnProcess;
};

class FigureChangesTest : public FigureTreeTest {
protected:
    // Formulas are evaluated through a global context pointer. It is set for the length of one
    // test and cleared in the destructor, while the base fixture's context still exists.
    FigureChangesTest() { g_pEvalContext = &m_Context; }
    ~FigureChangesTest() override { g_pEvalContext = nullptr; }

    CLoggingFigure& AddFigure(CGroupFigure& parent, const Placement& placement)
    {
        auto figure = std::make_unique<CLoggingFigure>(&parent, CDPoint{});
        // The reference is taken before ownership moves to the parent. The figure itself stays at
        // the same address, so it remains valid as long as the parent keeps the figure.
        CLoggingFigure& added = *figure;
        parent.AddChild(std::move(figure));
        Place(added, placement);
        // Placing the figure may leave bits behind; tests compare exact bits and so need to start
        // from none.
        added.SetFlags(0);
        return added;
    }

    // Builds a reference by figure number, such as ObjID7.Width for the figure with ID 7, which
    // lets one figure's formula read another's cell.
    static std::string IdName(CFigure& figure, const char* cell)
    {
        return "ObjID" + std::to_string(figure.GetId()) + "." + cell;
    }

    // Compiling against the owner resolves names such as Width to that figure's cells, and the
    // forced recalculation then gives the cell its first value. The function returns void because
    // ASSERT_TRUE requires it.
    static void SetCompiled(CFigure& owner, CCell& cell, const std::string& formula)
    {
        cell.SetFormula(formula);
        ASSERT_TRUE(cell.Compile(&owner)) << formula;
        cell.ForceRecalc();
    }

    /// One change batch in which the figure's cell takes a plain value, as a setter does it.
    RecalcResult ChangeValue(CFigure& figure, CDoubleCell& cell, double value)
    {
        m_Context.BeginChange();
        cell.SetValue(value);
        // The value has to be in place first. This call marks the figure's own bits, the next one
        // schedules the cells that read this one, and EndChange does the work for both.
        figure.OnCellChanged(&cell);
        m_Context.CellChanged(&cell, &figure);
        return m_Context.EndChange();
    }
};

TEST_F(FigureChangesTest, EachOwnCellSetsItsChangeBits)
{
    CLoggingFigure& figure = AddFigure(Root(), {});
    CLoggingFigure& other = AddFigure(Root(), {});
    CConnectRow& point = figure.AppendConnectionPoint(std::make_unique<CConnectRow>());
    CControlRow& control = figure.AppendControl(std::make_unique<CControlRow>());
    figure.EndY().SetFormula("Parent.Height*0.5");
    // Marks the formula as a generated one. In the table EndY therefore gets 0x100 alone, while
    // the plain EndX gets 0x800000 as well.
    figure.EndY().SetKind(CellKind::ParentRelative);

    struct Case {
        const char* name;
        CCell* cell;
        BOOL answer;
        DWORD bits;
    };
    // The answer tells whether the figure took the cell as its own, which is separate from the
    // bits: the glue reference is accepted and sets none. Related cells differ by single bits, as
    // FlipX adds 0x20000 and FlipY 0x40000 to a common 0x82409.
    const Case cases[] = {
        {"Width", &figure.Width, TRUE, 0x92479},
        {"Height", &figure.Height, TRUE, 0x92479},
        {"Angle", &figure.Angle, TRUE, 0x182589},
        {"OriginX", &figure.OriginX, TRUE, 0x82489},
        {"OriginY", &figure.OriginY, TRUE, 0x82489},
        {"LocPinX", &figure.LocPinX, TRUE, 0x12009},
        {"LocPinY", &figure.LocPinY, TRUE, 0x12009},
        {"FlipX", &figure.FlipX, TRUE, 0xA2409},
        {"FlipY", &figure.FlipY, TRUE, 0xC2409},
        {"connection point X", &point.X, TRUE, 0x400},
        {"connection point Y", &point.Y, TRUE, 0x400},
        {"plain BeginX", &figure.BeginX(), TRUE, 0x400100},
        {"plain EndX", &figure.EndX(), TRUE, 0x800100},
        {"generated EndY", &figure.EndY(), TRUE, 0x100},
        {"glue reference", &figure.EndYRef(), TRUE, 0},
        {"XBehaviour", &control.XBehaviour, TRUE, 0x2001},
        {"FillForegnd", &figure.GetFillFormat().FillForegnd, TRUE, 0x1},
        {"control X", &control.X, FALSE, 0},
        {"another figure's Width", &other.Width, FALSE, 0},
        {"no cell", nullptr, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bits add up from call to call, so each case has to start from zero.
        figure.SetFlags(0);
        EXPECT_EQ(figure.OnCellChanged(c.cell), c.answer);
        EXPECT_EQ(figure.GetChangeFlags(), c.bits);
    }
    EXPECT_TRUE(m_Page->IsHandleCheckPending());
    // Passing another figure's cell must mark neither this figure nor the cell's owner.
    EXPECT_EQ(other.GetChangeFlags(), 0u);

    // A behaviour change rewrites the control's coordinate by the new behaviour.
    control.X.SetValue(30);
    control.XBehaviour.SetValue(4); // measured from the far side
    figure.OnCellChanged(&control.XBehaviour);
    EXPECT_TRUE(control.X.IsParentRelative());
    // A search with rfind from position 0 succeeds only at the start of the text, so this checks
    // that the formula begins with Width-.
    EXPECT_EQ(control.X.GetFormula().rfind("Width-", 0), 0u) << control.X.GetFormula();
}

TEST_F(FigureChangesTest, WidthIsToldBeforeItsBitsAreSet)
{
    CLoggingFigure& figure = AddFigure(Root(), {});
    figure.OnCellChanged(&figure.Width);
    // The notification sees 0 and the bits appear afterwards, so an override of OnWidthChanged
    // cannot rely on them.
    EXPECT_EQ(figure.m_FlagsAtWidthChange, 0u);
    EXPECT_EQ(figure.GetChangeFlags(), 0x92479u);
}

TEST_F(FigureChangesTest, UpdatesRunInTheirFixedOrderAndClearEveryBit)
{
    CLoggingFigure& figure = AddFigure(Root(), {.width = 80, .height = 40, .pinX = 40, .pinY = 20});
    figure.m_Logging = true;
    // Every bit but PlacePin (whose work is not logged) and a few the base does not handle.
    figure.SetFlags(0xFFFFFFFF & ~ChangeBit::PlacePin);
    EXPECT_EQ(figure.ProcessChangeFlags(), 1);
    // The comparison includes order and repeats: Invalidate comes near the start and again at the
    // very end, SetParentTransform runs twice in a row, and the geometry is recalculated before
    // the bounds that depend on it.
    const std::vector<std::string> expected = {
        "MakeRelativeToParent", "Invalidate",     "MakeYRelativeToParent", "MakeXRelativeToParent",
        "ResetHandleRecords",   "SetNegLocPin",   "SetParentTransform",    "SetParentTransform",
        "UpdateGeometryRows",   "RecalcGeometry", "UpdateBounds",          "BuildGlueFormulas",
        "QueueGluedConnectors", "Invalidate",
    };
    EXPECT_EQ(figure.m_Log, expected);
    EXPECT_EQ(figure.GetChangeFlags(), 0u);
    // The offset is the local pin with its sign turned, so a pinX of 40 gives -40.
    EXPECT_EQ(figure.GetNegLocPin().x, -40);
    EXPECT_TRUE(m_Page->IsExtentPending());

    // The bounds alone; with the geometry bit they are updated once, not twice.
    struct Case {
        DWORD bits;
        int boundsUpdates;
    };
    for (const Case& c :
         {Case{ChangeBit::BoundsOnly, 1}, Case{ChangeBit::BoundsOnly | ChangeBit::Geometry, 1},
          Case{ChangeBit::FlippedX | ChangeBit::SizeChanged, 0}}) {
        // In the last case neither bit asks for the bounds, so there are no updates, yet the bits
        // must still be cleared.
        SCOPED_TRACE(c.bits);
        figure.m_Log.clear();
        figure.SetFlags(c.bits);
        figure.ProcessChangeFlags();
        EXPECT_EQ(std::count(figure.m_Log.begin(), figure.m_Log.end(), "UpdateBounds"),
                  c.boundsUpdates);
        EXPECT_EQ(figure.GetChangeFlags(), 0u);
    }
}

TEST_F(FigureChangesTest, AGroupLetsItsMembersRecomputeFirst)
{
    CGroupFigure& group = AddGroup(Root());
    CGroupFigure& inner = AddGroup(group);
    CLoggingFigure& outerMember = AddFigure(group, {});
    CLoggingFigure& innerMember = AddFigure(inner, {});
    outerMember.m_Logging = innerMember.m_Logging = true;
    group.ClearStateFlags(0xFFFFFFFF); // what creating the figures left
    group.AddChangeFlags(ChangeBit::Geometry | ChangeBit::Rows);
    group.ProcessChangeFlags();
    // The members recompute, then the group's bounds take in theirs.
    const std::vector<std::string> expected = {"RecalcGeometry", "UpdateBounds"};
    // The inner member sits two levels down and its own bits are clear, so the request must have
    // passed from the outer group through the inner one.
    EXPECT_EQ(innerMember.m_Log, expected);
    EXPECT_EQ(outerMember.m_Log, expected);
    EXPECT_EQ(group.GetChangeFlags(), 0u);
}

TEST_F(FigureChangesTest, MovedControlsAndPointsKeepTheirPlaceAsShares)
{
    CLoggingFigure& figure = AddFigure(Root(), {.width = 100, .height = 50});
    CControlRow& control = figure.AppendControl(std::make_unique<CControlRow>());
    control.X.MakeScaled(&figure.Width, 0.5);
    control.X.ForceRecalc();
    // The cell still carries the share 0.5 but now holds 30, which is 0.3 of the width 100.
    control.X.SetValue(30); // moved by a drag
    CConnectRow& point = figure.AppendConnectionPoint(std::make_unique<CConnectRow>());
    point.Y.MakeScaled(&figure.Height, 0.5);
    point.Y.SetValue(10);
    // These bits make the figure work out new shares from the moved values: 30 of 100 becomes 0.3,
    // and 10 of 50 becomes 0.2. At width 200 and height 100 that gives 60 and 20; the old share of
    // 0.5 would have given 100 and 50.
    figure.SetFlags(ChangeBit::ControlsMoved | ChangeBit::PointsMoved);
    figure.ProcessChangeFlags();
    figure.Width.SetValue(200);
    figure.Height.SetValue(100);
    control.X.ForceRecalc();
    point.Y.ForceRecalc();
    EXPECT_DOUBLE_EQ(control.X.GetValue(), 60);
    EXPECT_DOUBLE_EQ(point.Y.GetValue(), 20);
}

// ---- Whole batches

TEST_F(FigureChangesTest, ABatchRecalculatesDependantsAndUpdatesTheirFigures)
{
    CLoggingFigure& a = AddFigure(Root(), {.width = 100, .height = 50});
    CLoggingFigure& b = AddFigure(Root(), {.width = 10, .height = 20, .originX = 500});
    SetCompiled(b, b.Width, IdName(a, "Width") + "*2");
    b.SetFlags(0);

    const RecalcResult result = ChangeValue(a, a.Width, 30);
    EXPECT_EQ(result.outcome, RecalcOutcome::Settled);
    EXPECT_DOUBLE_EQ(b.Width.GetValue(), 60);
    // One batch processes each of the two figures once, although B is reached only through its
    // formula.
    EXPECT_EQ(a.m_Processed, 1);
    EXPECT_EQ(b.m_Processed, 1);
    EXPECT_EQ(a.GetChangeFlags(), 0u);
    EXPECT_EQ(b.GetChangeFlags(), 0u);
    // B's handles and bounds follow its new width.
    EXPECT_DOUBLE_EQ(b.GetHandles()[4].x, 60);
    EXPECT_DOUBLE_EQ(b.GetBoundsMax().x - b.GetBoundsMin().x, 60);
}

TEST_F(FigureChangesTest, AFormulaEditRecompilesAndRecalculatesItsDependants)
{
    CLoggingFigure& a = AddFigure(Root(), {.width = 100});
    CLoggingFigure& b = AddFigure(Root(), {.width = 10});
    CLoggingFigure& c = AddFigure(Root(), {.height = 7});
    SetCompiled(c, c.Height, IdName(b, "Width") + "+1");

    m_Context.BeginChange();
    ASSERT_TRUE(b.EditCellFormula(&b.Width, IdName(a, "Width") + "*3"));
    m_Context.EndChange();
    EXPECT_DOUBLE_EQ(b.Width.GetValue(), 300);
    // C reads B, which reads A: 100 * 3 is 300, plus 1 is 301. Both hops are settled in the batch
    // that edits the formula.
    EXPECT_DOUBLE_EQ(c.Height.GetValue(), 301);

    // The new formula is registered: A's changes reach B and through it C.
    ChangeValue(a, a.Width, 5);
    EXPECT_DOUBLE_EQ(b.Width.GetValue(), 15);
    EXPECT_DOUBLE_EQ(c.Height.GetValue(), 16);
}

TEST_F(FigureChangesTest, AFormulaThatDoesNotCompileLeavesTheCellAsItWas)
{
    CLoggingFigure& a = AddFigure(Root(), {.width = 100});
    CLoggingFigure& b = AddFigure(Root(), {.width = 10});
    SetCompiled(b, b.Width, IdName(a, "Width") + "/4");
    // Keeping the pointer lets the loop check that a refused edit leaves the very same compiled
    // tokens in place, not an equal set built again.
    const CTokenArray* tokens = b.Width.GetTokens();

    // The texts include a broken expression, a reference to a figure that does not exist and a
    // bare name that means nothing here.
    for (const char* text : {"Width+(", "ObjID999.Width", "abc", ""}) {
        SCOPED_TRACE(text);
        m_Context.BeginChange();
        EXPECT_FALSE(b.EditCellFormula(&b.Width, text));
        m_Context.EndChange();
        EXPECT_EQ(b.Width.GetFormula(), IdName(a, "Width") + "/4");
        EXPECT_EQ(b.Width.GetTokens(), tokens);
        EXPECT_EQ(b.Width.GetKind(), CellKind::Formula);
        EXPECT_DOUBLE_EQ(b.Width.GetValue(), 25);
    }
    ChangeValue(a, a.Width, 40); // still registered
    // The result 40 / 4 shows that the link from A survived all the refused edits.
    EXPECT_DOUBLE_EQ(b.Width.GetValue(), 10);
}

TEST_F(FigureChangesTest, ABatchThatCannotSettleEndsAfterTheLastPass)
{
    // A chain in which each figure's update changes the next figure's width, which its own
    // height reads: every hop needs one more pass.
    constexpr int kCount = CLinkRegistry::kMaxPasses + 8;
    std::vector<CLoggingFigure*> chain;
    for (int i = 0; i < kCount; ++i) {
        CLoggingFigure& figure = AddFigure(Root(), {.width = 10, .height = 5});
        SetCompiled(figure, figure.Height, "Width*0.5");
        chain.push_back(&figure);
    }
    for (int i = 0; i + 1 < kCount; ++i) {
        CLoggingFigure* next = chain[static_cast<std::size_t>(i) + 1];
        chain[static_cast<std::size_t>(i)]->m_OnProcess = [this, next](CLoggingFigure& self) {
            // Passes the change on only when this figure's size changed; otherwise processing it
            // for another reason would push the next figure as well.
            if (!(self.GetChangeFlags() & ChangeBit::SizeChanged))
                return;
            next->Width.SetValue(next->Width.GetValue() + 10);
            // Scheduling the next width makes that figure's Height recalculate, which in turn
            // gives it the size bit its own hook waits for.
            m_Context.CellChanged(&next->Width, next);
        };
    }
    const RecalcResult result = ChangeValue(*chain[0], chain[0]->Width, 20);
    EXPECT_EQ(result.outcome, RecalcOutcome::PassLimit);
    // The batch stops at the limit and reports it instead of looping on.
    EXPECT_EQ(result.passes, CLinkRegistry::kMaxPasses);
    for (CLoggingFigure* figure : chain) {
        EXPECT_TRUE(std::isfinite(figure->Width.GetValue()));
        EXPECT_TRUE(std::isfinite(figure->Height.GetValue()));
        EXPECT_TRUE(figure->Height.IsValid());
    }
    // The second figure's width went from 10 to 20, so its height is 10. The last figure still has
    // its first width of 10 and height of 5.
    EXPECT_DOUBLE_EQ(chain[1]->Height.GetValue(), 10);        // reached
    EXPECT_DOUBLE_EQ(chain.back()->Height.GetValue(), 5);     // never reached
    EXPECT_EQ(m_Page->GetLinkRegistry().GetDirtyCount(), 0u); // nothing left scheduled

    // The next batch starts clean and settles.
    for (CLoggingFigure* figure : chain)
        figure->m_OnProcess = nullptr;
    // The last figure was given no successor to push, and its height follows at once: 50 * 0.5 is
    // 25.
    const RecalcResult next = ChangeValue(*chain.back(), chain.back()->Width, 50);
    EXPECT_EQ(next.outcome, RecalcOutcome::Settled);
    EXPECT_DOUBLE_EQ(chain.back()->Height.GetValue(), 25);
}

// ---- Binding

TEST_F(FigureChangesTest, ABoundCloneRefersToItsOwnCells)
{
    CLoggingFigure& original = AddFigure(Root(), {.width = 100, .height = 40});
    SetCompiled(original, original.Height, "Width*0.5");
    CConnectRow& point = original.AppendConnectionPoint(std::make_unique<CConnectRow>());
    point.X.MakeScaled(&original.Width, 0.25);
    point.X.ForceRecalc();
    CVariableRow& variables = original.AppendUserCell(std::make_unique<CVariableRow>());
    SetCompiled(original, variables.X, "Width+Height");
    variables.Y.SetFormula("ObjID999.Width"); // names a figure that is gone
    // Gives the cell a value to fall back on when its formula cannot be bound.
    variables.Y.SetValue(4);

    std::unique_ptr<CFigure> copy = original.Clone();
    ASSERT_NE(copy, nullptr);
    auto& clone = static_cast<CLoggingFigure&>(*copy);
    Root().AddChild(std::move(copy));
    // Binding compiles the copied formulas against the clone. Names such as Width then lead to the
    // clone's cells, and the formula that names a missing figure is dropped in favour of its last
    // value, 4.
    clone.AttachToContext(&m_Context, nullptr);

    EXPECT_EQ(clone.GetContext(), &m_Context);
    ASSERT_EQ(clone.GetHandles().size(), 8u);
    EXPECT_DOUBLE_EQ(clone.GetHandles()[4].x, 100);
    const CConnectRow& clonePoint = *clone.GetConnectionPoints()[0];
    ASSERT_TRUE(clonePoint.X.IsScaled());
    // The values of the two figures are still equal at this point, so the cell behind the token is
    // compared instead.
    EXPECT_EQ(clonePoint.X.GetTokens()->GetAt(1).cell, &clone.Width);
    const CVariableRow& cloneVariables = *clone.GetUserCells()[0];
    EXPECT_TRUE(cloneVariables.Y.IsPlainValue());
    EXPECT_DOUBLE_EQ(cloneVariables.Y.GetValue(), 4);

    // Width 60 gives a height of 30 and a sum of 90 in the clone, while the original keeps 50 and
    // 150. The change below checks the other direction.
    ChangeValue(clone, clone.Width, 60);
    EXPECT_DOUBLE_EQ(clone.Height.GetValue(), 30);
    EXPECT_DOUBLE_EQ(cloneVariables.X.GetValue(), 90);
    EXPECT_DOUBLE_EQ(original.Height.GetValue(), 50); // the original is not touched
    EXPECT_DOUBLE_EQ(variables.X.GetValue(), 150);

    ChangeValue(original, original.Width, 10);
    EXPECT_DOUBLE_EQ(original.Height.GetValue(), 5);
    EXPECT_DOUBLE_EQ(clone.Height.GetValue(), 30);
}

TEST_F(FigureChangesTest, BindingDropsAScaleOnASizeOfZero)
{
    CLoggingFigure& figure = AddFigure(Root(), {.width = 0, .height = 40});
    CConnectRow& point = figure.AppendConnectionPoint(std::make_unique<CConnectRow>());
    point.X.MakeScaled(&figure.Width, 0.5);
    point.X.SetValue(12);
    point.Y.MakeScaled(&figure.Height, 0.5);
    point.Y.ForceRecalc();
    figure.CompileFormulas();
    // A share of a zero width would come out as 0 and lose the 12, so binding turns the cell into
    // a plain value. The height of 40 is usable, and Y stays scaled at 20.
    EXPECT_TRUE(point.X.IsPlainValue());
    EXPECT_DOUBLE_EQ(point.X.GetValue(), 12);
    EXPECT_TRUE(point.Y.IsScaled());
    EXPECT_DOUBLE_EQ(point.Y.GetValue(), 20);
}

TEST_F(FigureChangesTest, AConnectorWhoseTargetsAreNotFoundEndsFree)
{
    CLoggingFigure& line = AddFigure(Root(), {});
    line.Set2DFlag(FALSE);
    line.SetBeginConnectKind(GlueMode::Dynamic);
    line.SetEndConnectKind(GlueMode::Point);
    // The begin points at the line itself beforehand, so the null read later shows that binding
    // cleared it and not that it was empty from the start.
    line.SetBeginConnect(&line);
    line.BeginX().SetValue(5);
    line.EndX().SetValue(500);
    line.AttachToContext(&m_Context, nullptr);
    EXPECT_EQ(line.GetBeginConnect(), nullptr);
    EXPECT_EQ(line.GetEndConnect(), nullptr);
    // The begin started as Dynamic; once its target is not found, its kind goes back to Point
    // along with the cleared link.
    EXPECT_EQ(line.GetBeginConnectKind(), GlueMode::Point);
    EXPECT_EQ(line.BeginXRef().GetTarget(), nullptr);
}

// ---- Drawing scale

TEST_F(FigureChangesTest, TheDrawingScaleGrowsSizesAndSegmentsAboutTheirMiddle)
{
    m_Context.SetDrawingScale(2);
    CLoggingFigure& box = AddFigure(Root(), {.width = 10, .height = 20});
    box.ApplyDrawingScale();
    EXPECT_DOUBLE_EQ(box.Width.GetValue(), 20);
    EXPECT_DOUBLE_EQ(box.Height.GetValue(), 40);
    EXPECT_TRUE(box.GetChangeFlags() & ChangeBit::GlueFrozen);

    CLoggingFigure& line = AddFigure(Root(), {});
    line.Set2DFlag(FALSE);
    line.BeginX().SetValue(10);
    line.EndX().SetValue(30); // middle 20, extent 20
    line.BeginY().SetValue(5);
    // A formula on EndY makes that end fixed, so the vertical extent can grow at the begin alone.
    line.EndY().SetFormula("7");
    line.EndY().SetValue(7);
    line.ApplyDrawingScale();
    // The extent of 20 doubles to 40 about the middle 20, giving 0 and 40. Vertically the end
    // holds at 7, so the distance of 2 doubles to 4 and the begin goes to 3.
    EXPECT_DOUBLE_EQ(line.BeginX().GetValue(), 0);
    EXPECT_DOUBLE_EQ(line.EndX().GetValue(), 40);
    EXPECT_DOUBLE_EQ(line.BeginY().GetValue(), 3); // only the begin is free: the end stays
    EXPECT_DOUBLE_EQ(line.EndY().GetValue(), 7);
    // The ends have moved, but scaling leaves none of the endpoint bits set, so the processing
    // below is not asked to handle them as moved ends.
    EXPECT_EQ(line.GetChangeFlags() &
                  (ChangeBit::EndpointsMoved | ChangeBit::BeginMoved | ChangeBit::EndMoved),
              0u);
    line.ProcessChangeFlags();
    EXPECT_EQ(line.GetChangeFlags(), 0u);
}

} // namespace
