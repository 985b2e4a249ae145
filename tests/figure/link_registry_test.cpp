#include "core/formula_engine.h"
#include "figure/link_registry.h"
#include "figure_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

/// A cell that notes every evaluation result it stores.
class CLoggingCell : public CDoubleCell {
public:
    explicit CLoggingCell(std::vector<const CCell*>* log = nullptr) : m_pLog(log) {}

    void SetValue(double value) override
    {
        if (m_pLog)
            m_pLog->push_back(this);
        CDoubleCell::SetValue(value);
    }

private:
    std::vector<const CCell*>* m_pLog;
};

class LinkRegistryTest : public FigureTreeTest {
protected:
    LinkRegistryTest() : m_Links(m_Page->GetLinkRegistry()) {}

    /// Makes `cell` the value of `source` times `factor` and registers the read as the formula
    /// compiler does.
    void Follow(CCell& cell, CCell& source, double factor = 1.0)
    {
        cell.MakeScaled(&source, factor);
        Register(cell, source);
    }

    /// Registers that the formula of `cell` reads `source`, as the compiler does.
    void Register(CCell& cell, CCell& source) { m_Links.AddDependant(&source, &m_A, &cell, &m_B); }

    /// Reports a changed cell in a new batch and ends it.
    RecalcResult Change(CCell& cell, double value)
    {
        m_Links.BeginUpdate();
        cell.SetValue(value);
        m_Log.clear();
        m_Links.CellChanged(&cell, &m_A);
        return m_Links.Recalculate();
    }

    CLinkRegistry& m_Links;
    CBoxFigure m_A;
    CBoxFigure m_B;
    std::vector<const CCell*> m_Log;
};

TEST_F(LinkRegistryTest, ChainRecalculatesEachCellOnceInOrder)
{
    CLoggingCell a(&m_Log), b(&m_Log), c(&m_Log), d(&m_Log);
    Follow(b, a, 2);
    Follow(c, b, 2);
    Follow(d, c, 2);

    const RecalcResult result = Change(a, 1.5);
    EXPECT_EQ(result.outcome, RecalcOutcome::Settled);
    EXPECT_EQ(result.passes, 1);
    EXPECT_EQ(m_Log, (std::vector<const CCell*>{&b, &c, &d}));
    EXPECT_EQ(d.GetValue(), 12.0);
    EXPECT_EQ(m_B.m_ChangedCells, (std::vector<CCell*>{&b, &c, &d}));
    EXPECT_EQ(m_Links.GetChangedFigures(), (CFigureList{&m_A, &m_B}));
    EXPECT_EQ(m_B.m_Processed, 1);
}

TEST_F(LinkRegistryTest, FanRecalculatesEveryReaderOnce)
{
    CLoggingCell a(&m_Log);
    std::vector<std::unique_ptr<CLoggingCell>> readers;
    for (int i = 1; i <= 5; ++i) {
        readers.push_back(std::make_unique<CLoggingCell>(&m_Log));
        Follow(*readers.back(), a, i);
    }
    Change(a, 10);
    ASSERT_EQ(m_Log.size(), readers.size());
    for (std::size_t i = 0; i < readers.size(); ++i) {
        EXPECT_EQ(m_Log[i], readers[i].get());
        EXPECT_EQ(readers[i]->GetValue(), 10.0 * static_cast<double>(i + 1));
    }
}

TEST_F(LinkRegistryTest, DiamondRecalculatesTheJoinOnceAfterBothSides)
{
    CLoggingCell a(&m_Log), b(&m_Log), c(&m_Log), d(&m_Log);
    Follow(b, a, 2);
    Follow(c, a, 3);
    Follow(d, b);
    Register(d, c); // d reads both sides
    Change(a, 1);
    EXPECT_EQ(m_Log, (std::vector<const CCell*>{&b, &c, &d}));
}

TEST_F(LinkRegistryTest, ReaderOfAnUnevenDiamondWaitsForItsLongerSide)
{
    // d reads c, which is two steps from a, but d is registered on a first.
    CLoggingCell a(&m_Log), b(&m_Log), c(&m_Log), d(&m_Log);
    Register(d, a);
    Follow(b, a, 2);
    Follow(c, b, 2);
    Follow(d, c, 1);
    Change(a, 1);
    EXPECT_EQ(m_Log, (std::vector<const CCell*>{&b, &c, &d}));
    EXPECT_EQ(d.GetValue(), 4.0);
}

TEST_F(LinkRegistryTest, CycleEndsWithEachCellRecalculatedAtMostOnce)
{
    CLoggingCell a(&m_Log), b(&m_Log);
    Follow(a, b, 1);
    Follow(b, a, 1);
    const RecalcResult result = Change(b, 7);
    EXPECT_EQ(result.outcome, RecalcOutcome::Settled);
    EXPECT_EQ(m_Log, (std::vector<const CCell*>{&a})); // b was reported: its value is current
    EXPECT_EQ(a.GetValue(), 7.0);
    EXPECT_EQ(m_Links.GetDirtyCount(), 0u);
}

TEST_F(LinkRegistryTest, CellIsReportedOncePerBatch)
{
    CLoggingCell a, b;
    Follow(b, a);
    CDoubleCell unread;
    m_Links.BeginUpdate();
    EXPECT_TRUE(m_Links.CellChanged(&a, &m_A));
    EXPECT_FALSE(m_Links.CellChanged(&a, &m_A));
    EXPECT_TRUE(m_Links.IsCellPending(&a));
    m_Links.UnscheduleCell(&a);
    EXPECT_FALSE(m_Links.IsCellPending(&a));
    EXPECT_TRUE(m_Links.CellChanged(&unread, &m_B));
    EXPECT_TRUE(m_Links.CellChanged(&unread, &m_B)); // nothing reads it: never pending
    EXPECT_EQ(m_Links.GetChangedFigures(), (CFigureList{&m_A, &m_B}));
    m_Links.Recalculate();
    EXPECT_FALSE(m_Links.IsCellPending(&b));
}

TEST_F(LinkRegistryTest, RegistrationsComeAndGoWithTheirFormulas)
{
    CBoxFigure& source = AddBox(Root());
    CCell& read = source.Angle;
    CDoubleCell first, second;
    m_Links.AddDependant(&read, &source, &first, &m_B);
    m_Links.AddDependant(&read, &source, &first, &m_B); // already listed
    m_Links.AddDependant(&read, &source, &second, &m_B);
    ASSERT_EQ(m_Links.GetReferenceCount(), 1u);
    EXPECT_EQ(m_Links.FindEntry(&read)->GetDependants().GetCount(), 2u);
    EXPECT_TRUE(read.IsReferenced());

    m_Links.RemoveCell(&first); // recompiled: its old registrations go
    EXPECT_EQ(m_Links.FindEntry(&read)->GetDependants().GetCount(), 1u);
    m_Links.RemoveCell(&second);
    EXPECT_EQ(m_Links.FindEntry(&read), nullptr);
    EXPECT_FALSE(read.IsReferenced());

    m_Links.AddDependant(&source.Width, &source, &first, &m_B);
    m_Links.RemoveCell(&first);
    EXPECT_EQ(m_Links.GetReferenceCount(), 0u);
    EXPECT_TRUE(source.Width.IsReferenced()); // Width and Height keep their marker
}

// Registering a formula's reads at once leaves the registry as registering them one by one
// does: the same entries, readers in the same order, the same numbers and markers.
TEST_F(LinkRegistryTest, ReadsRegisteredTogetherMatchReadsRegisteredOneByOne)
{
    constexpr int kCells = 8;
    constexpr int kNone = -1; // a read of no cell
    // One registry with its cells; the earlier registrations leave numbers free for reuse.
    struct Side {
        explicit Side(CFigure* figure) : read(figure)
        {
            links.AddDependant(&cells[0], read, &cells[5], &reader);
            links.AddDependant(&cells[1], nullptr, &cells[6], &reader);
            links.AddDependant(&cells[2], read, &cells[6], &reader);
            links.RemoveCell(&cells[6]);
        }
        std::vector<FormulaLink> Reads(const std::vector<int>& indices)
        {
            std::vector<FormulaLink> reads;
            for (const int i : indices)
                reads.push_back(i == kNone ? FormulaLink{read, nullptr}
                                           : FormulaLink{i % 2 ? nullptr : read, &cells[i]});
            return reads;
        }
        CLinkRegistry links;
        std::array<CDoubleCell, kCells> cells;
        CFigure* read;
        CBoxFigure reader;
    };
    // What the registry says of each cell, with cells and figures given by their place.
    auto describe = [](Side& side) {
        std::vector<std::vector<std::array<std::intptr_t, 3>>> cells;
        for (CDoubleCell& cell : side.cells) {
            std::vector<std::array<std::intptr_t, 3>> readers{
                {cell.IsReferenced(), 0,
                 static_cast<std::intptr_t>(side.links.GetReferenceCount())}};
            if (const ReferenceEntry* entry = side.links.FindEntry(&cell)) {
                readers.push_back(
                    {entry->GetFigure() == side.read, entry->GetFigure() == nullptr, 0});
                for (const auto& item : entry->GetDependants().GetItems())
                    readers.push_back({static_cast<CDoubleCell*>(item.key) - side.cells.data(),
                                       item.extra.figure == &side.reader, item.extra.node});
            }
            cells.push_back(std::move(readers));
        }
        return cells;
    };
    struct Case {
        std::vector<int> reads;
        int reader;
    };
    // The last four read cells again, next to themselves or not; one reads itself.
    const Case cases[] = {
        {{0, 1, 2}, 3}, {{}, 3},           {{kNone, 2, kNone}, 3}, {{2, 2, 4}, 3},
        {{3, 0}, 3},    {{0}, 5},          {{4, 1, 0, 2}, 7},      {{kNone}, 4},
        {{5, 3, 1}, 6}, {{7, 6, 5}, 0},    {{1, 1, 1, 4, 4}, 2},   {{0, kNone, 0, 3, 0}, 4},
        {{2, 2}, 2},    {{6, 5, 6, 6}, 1},
    };
    Side single(&m_A);
    Side together(&m_A);
    ASSERT_EQ(describe(single), describe(together));
    for (const Case& c : cases) {
        for (const FormulaLink& link : single.Reads(c.reads))
            single.links.AddDependant(link.cell, link.figure, &single.cells[c.reader],
                                      &single.reader);
        together.links.AddDependants(together.Reads(c.reads), &together.cells[c.reader],
                                     &together.reader);
        ASSERT_EQ(describe(single), describe(together)) << c.reader;
    }
    // The reads each reader holds go as they came.
    for (int i = kCells; i-- > 0;) {
        single.links.RemoveCell(&single.cells[i]);
        together.links.RemoveCell(&together.cells[i]);
        ASSERT_EQ(describe(single), describe(together)) << i;
    }
}

// A registry finds a cell by the number the cell keeps, or in its map when the cell keeps
// another registry's number (or a number left by a registry that is gone). Whichever way it
// finds the cells, the same work leaves the same entries, readers, numbers, markers, batch
// answers and recalculated values.
TEST_F(LinkRegistryTest, CellsFoundByTheirKeptNumberAnswerAsCellsFoundInTheMap)
{
    constexpr int kCells = 8;
    enum class Op { Add, Remove, Unreference, Change, ReleaseOther, DropOther };
    struct Step {
        Op op;
        std::vector<int> reads; // Add: the cells read
        int cell;               // the reader, or the cell removed, unreferenced or changed
    };
    // A registry with its cells; `numbered` cells are first numbered as readers in another
    // registry, so that they keep its numbers.
    struct Side {
        explicit Side(const std::vector<int>& numbered)
        {
            for (const int i : numbered)
                other->AddDependant(&shadow, nullptr, &cells[i], nullptr);
        }
        std::optional<CLinkRegistry> other{std::in_place};
        CDoubleCell shadow;
        CLinkRegistry links;
        std::array<CDoubleCell, kCells> cells;
    };
    auto apply = [](Side& side, const Step& step) {
        std::vector<double> answers;
        switch (step.op) {
        case Op::Add: {
            std::vector<FormulaLink> reads;
            for (const int i : step.reads)
                reads.push_back(FormulaLink{nullptr, &side.cells[i]});
            if (!step.reads.empty())
                side.cells[step.cell].MakeScaled(&side.cells[step.reads[0]], 2.0);
            side.links.AddDependants(reads, &side.cells[step.cell], nullptr);
            break;
        }
        case Op::Remove: side.links.RemoveCell(&side.cells[step.cell]); break;
        case Op::Unreference: side.links.RemoveReferencesTo(&side.cells[step.cell], FALSE); break;
        case Op::Change: {
            CCell& cell = side.cells[step.cell];
            side.links.BeginUpdate();
            cell.SetValue(cell.GetValue() + 1.5);
            answers.push_back(side.links.CellChanged(&cell, nullptr));
            answers.push_back(side.links.CellChanged(&cell, nullptr)); // once per batch
            answers.push_back(static_cast<double>(side.links.GetDirtyCount()));
            answers.push_back(static_cast<int>(side.links.Recalculate().outcome));
            for (const CDoubleCell& each : side.cells)
                answers.push_back(each.GetValue());
            break;
        }
        case Op::ReleaseOther: // the other registry gives the cells' numbers back
            if (side.other) {
                for (CDoubleCell& cell : side.cells)
                    side.other->RemoveCell(&cell);
            }
            break;
        case Op::DropOther: side.other.reset(); break; // the numbers stay in the cells
        }
        return answers;
    };
    auto describe = [](Side& side) {
        std::vector<std::intptr_t> facts{
            static_cast<std::intptr_t>(side.links.GetReferenceCount())};
        for (CDoubleCell& cell : side.cells) {
            facts.push_back(cell.IsReferenced());
            const ReferenceEntry* entry = side.links.FindEntry(&cell);
            facts.push_back(entry != nullptr);
            if (!entry)
                continue;
            facts.push_back(entry->GetCell() == &cell);
            for (const auto& item : entry->GetDependants().GetItems()) {
                facts.push_back(static_cast<CDoubleCell*>(item.key) - side.cells.data());
                facts.push_back(item.extra.node);
            }
        }
        return facts;
    };
    const Step steps[] = {
        {Op::Add, {0, 1}, 2}, {Op::Add, {2}, 3},         {Op::Add, {3, 0}, 4},
        {Op::Change, {}, 0},  {Op::Remove, {}, 3},       {Op::Add, {1}, 5},
        {Op::Change, {}, 1},  {Op::ReleaseOther, {}, 0}, {Op::Add, {5, 6}, 7},
        {Op::Add, {7}, 3},    {Op::Change, {}, 0},       {Op::Unreference, {}, 1},
        {Op::Add, {1, 2}, 6}, {Op::DropOther, {}, 0},    {Op::Remove, {}, 2},
        {Op::Add, {4}, 0},    {Op::Add, {0, 6}, 2},      {Op::Change, {}, 4},
        {Op::Remove, {}, 7},  {Op::Change, {}, 6},
    };
    Side kept({});                         // every number kept in the cells
    Side mapped({0, 1, 2, 3, 4, 5, 6, 7}); // every cell in the map until ReleaseOther
    Side mixed({1, 3, 4, 6});              // some of each
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const std::vector<double> answers = apply(kept, steps[i]);
        EXPECT_EQ(apply(mapped, steps[i]), answers) << i;
        EXPECT_EQ(apply(mixed, steps[i]), answers) << i;
        ASSERT_EQ(describe(mapped), describe(kept)) << i;
        ASSERT_EQ(describe(mixed), describe(kept)) << i;
    }
    for (int i = kCells; i-- > 0;) {
        kept.links.RemoveCell(&kept.cells[i]);
        mapped.links.RemoveCell(&mapped.cells[i]);
        mixed.links.RemoveCell(&mixed.cells[i]);
    }
    EXPECT_EQ(kept.links.GetReferenceCount(), 0u);
    EXPECT_EQ(describe(mapped), describe(kept));
    EXPECT_EQ(describe(mixed), describe(kept));
}

TEST_F(LinkRegistryTest, RemovingReferencesCanTurnReadersIntoValues)
{
    CBoxFigure& source = AddBox(Root());
    CBoxFigure& reader = AddBox(Root());
    reader.OriginX.SetFormula("=ObjID1.Angle*2");
    reader.OriginX.SetGuarded(TRUE);
    reader.OriginX.SetValue(3);
    reader.OriginY.SetFormula("ObjID1.Angle");
    m_Links.AddDependant(&source.Angle, &source, &reader.OriginX, &reader);
    m_Links.AddDependant(&source.Angle, &source, &reader.OriginY, &reader);

    m_Context.RemoveReferences(&source.Angle, FALSE);
    EXPECT_EQ(m_Links.GetReferenceCount(), 0u);
    EXPECT_EQ(reader.OriginY.GetFormula(), "ObjID1.Angle"); // only the links are gone

    m_Links.AddDependant(&source.Angle, &source, &reader.OriginX, &reader);
    m_Links.AddDependant(&source.Angle, &source, &reader.OriginY, &reader);
    m_Context.RemoveReferences(&source.Angle, TRUE);
    EXPECT_TRUE(reader.OriginX.IsPlainValue()); // the guard goes too
    EXPECT_EQ(reader.OriginX.GetValue(), 3.0);
    EXPECT_TRUE(reader.OriginY.IsPlainValue());
    EXPECT_FALSE(source.Angle.IsReferenced());
}

TEST_F(LinkRegistryTest, UnlinkTakesTheFiguresCellsOutOfTheRegistry)
{
    CBoxFigure& source = AddBox(Root());
    CBoxFigure& reader = AddBox(Root());
    reader.Width.SetFormula("ObjID1.Width");
    reader.OriginX.SetFormula("ObjID1.Angle");
    CActionRow& action = reader.AppendAction(std::make_unique<CActionRow>());
    action.Action.SetFormula("SETF(\"Width\";1)");
    m_Links.AddDependant(&source.Width, &source, &reader.Width, &reader);
    m_Links.AddDependant(&source.Angle, &source, &reader.OriginX, &reader);
    m_Links.AddDependant(&source.Height, &source, &action.Action, &reader);
    ASSERT_EQ(m_Links.GetReferenceCount(), 3u);

    reader.Unlink(FALSE);
    EXPECT_EQ(m_Links.GetReferenceCount(), 0u);
    EXPECT_FALSE(source.Angle.IsReferenced());
    EXPECT_EQ(reader.Width.GetFormula(), "ObjID1.Width"); // its own formulas stay

    m_Links.AddDependant(&source.Width, &source, &reader.Width, &reader);
    source.Unlink(TRUE);
    EXPECT_TRUE(reader.Width.IsPlainValue());
}

// ---- Glue

class GlueTest : public LinkRegistryTest {
protected:
    void Glue(CBoxFigure& connector, CFigure* begin, CFigure* end, int kind = GlueMode::Point)
    {
        connector.Set2DFlag(FALSE);
        connector.SetBeginConnect(begin);
        connector.SetEndConnect(end);
        connector.SetBeginConnectKind(kind);
        connector.SetEndConnectKind(kind);
        if (begin)
            m_Links.AddGlue(&connector, begin);
        if (end)
            m_Links.AddGlue(&connector, end);
    }
};

TEST_F(GlueTest, ConnectorGluedTwiceToOneFigureLetsGoEndByEnd)
{
    CBoxFigure& target = AddBox(Root());
    CBoxFigure& connector = AddBox(Root());
    Glue(connector, &target, &target);

    m_Links.RemoveGlue(&connector, &target, EndFlag::Begin);
    EXPECT_EQ(connector.GetBeginConnect(), nullptr);
    EXPECT_EQ(connector.GetEndConnect(), &target);
    CFigureList glued;
    m_Links.GetGluedConnectors(&target, glued);
    EXPECT_EQ(glued, (CFigureList{&connector}));

    m_Links.RemoveGlue(&connector, &target, EndFlag::Both);
    EXPECT_EQ(connector.GetEndConnect(), nullptr);
    EXPECT_EQ(m_Links.GetGlueTargetCount(), 0u);
    glued = {&target};
    m_Links.GetGluedConnectors(&target, glued);
    EXPECT_EQ(glued, (CFigureList{&target})); // no entry: left alone
}

TEST_F(GlueTest, DeletingAConnectionPointLetsGoOfTheEndsOnIt)
{
    CBoxFigure& target = AddBox(Root());
    CConnectRow& point0 = target.AppendConnectionPoint(std::make_unique<CConnectRow>());
    CConnectRow& point1 = target.AppendConnectionPoint(std::make_unique<CConnectRow>());
    CBoxFigure& connector = AddBox(Root());
    Glue(connector, &target, &target);
    connector.BeginXRef().SetTarget(&point0.X);
    connector.BeginYRef().SetTarget(&point0.Y);
    connector.EndXRef().SetTarget(&point1.X);
    connector.EndYRef().SetTarget(&point1.Y);

    m_Context.DetachFromConnectionPoint(&target, 0);
    EXPECT_EQ(connector.GetBeginConnect(), nullptr);
    EXPECT_EQ(connector.BeginXRef().GetTarget(), nullptr);
    EXPECT_EQ(connector.GetEndConnect(), &target);
    CFigureList glued;
    m_Links.GetGluedConnectors(&target, glued);
    EXPECT_EQ(glued, (CFigureList{&connector}));

    m_Context.DetachFromConnectionPoint(&target, 1);
    EXPECT_EQ(m_Links.GetGlueTargetCount(), 0u);
}

TEST_F(GlueTest, UnlinkingATargetOrAConnectorDropsTheGlue)
{
    CBoxFigure& left = AddBox(Root());
    CBoxFigure& right = AddBox(Root());
    CBoxFigure& first = AddBox(Root());
    CBoxFigure& second = AddBox(Root());
    Glue(first, &left, &right);
    Glue(second, &left, &right);

    left.Unlink(FALSE);
    EXPECT_EQ(first.GetBeginConnect(), nullptr);
    EXPECT_EQ(second.GetBeginConnect(), nullptr);
    EXPECT_EQ(first.GetEndConnect(), &right);
    EXPECT_EQ(m_Links.GetGlueTargetCount(), 1u);

    first.Unlink(FALSE);
    EXPECT_EQ(first.GetEndConnect(), nullptr);
    CFigureList glued;
    m_Links.GetGluedConnectors(&right, glued);
    EXPECT_EQ(glued, (CFigureList{&second}));
}

TEST_F(GlueTest, LinkedTargetsAndDynamicPartnersAreFound)
{
    CBoxFigure& a = AddBox(Root());
    CBoxFigure& b = AddBox(Root());
    CBoxFigure& c = AddBox(Root());
    CBoxFigure& dynamic = AddBox(Root());
    CBoxFigure& pointGlued = AddBox(Root());
    CBoxFigure& halfDynamic = AddBox(Root());
    Glue(dynamic, &a, &b, GlueMode::Dynamic);
    Glue(pointGlued, &c, &a);
    Glue(halfDynamic, &a, &c, GlueMode::Dynamic);
    halfDynamic.SetEndConnectKind(GlueMode::Point);

    CFigureList linked;
    m_Links.CollectLinkedTargets(&a, linked);
    EXPECT_EQ(linked, (CFigureList{&b, &c, &c}));

    CFigureList partnersOfA;
    CFigureList partnersOfB;
    m_Links.FindDynamicPartners(&a, partnersOfA, &b, partnersOfB);
    EXPECT_EQ(partnersOfA, (CFigureList{&b}));
    EXPECT_EQ(partnersOfB, (CFigureList{&a}));
}

// The partners with side bounds are FindDynamicPartners' list, in its order, whether listed on
// each call or kept while a partner cache is open; a change of the glue drops what was kept.
TEST_F(GlueTest, KeptDynamicPartnersMatchTheListedOnesUntilTheGlueChanges)
{
    CBoxFigure& hub = AddBox(Root());
    std::vector<CBoxFigure*> others;
    for (int i = 0; i < 6; ++i)
        others.push_back(&AddBox(Root()));
    // Glued in an order unlike the order the partners' entries were made.
    for (int i : {3, 0, 5, 1, 4}) {
        CBoxFigure& connector = AddBox(Root());
        Glue(connector, i % 2 ? others[i] : &hub, i % 2 ? &hub : others[i], GlueMode::Dynamic);
    }
    Glue(AddBox(Root()), &hub, others[0], GlueMode::Dynamic); // a second link to one partner
    Glue(AddBox(Root()), &hub, others[2]);                     // point glue: no partner

    const auto figuresOf = [](std::span<const DynamicPartner> partners) {
        CFigureList figures;
        for (const DynamicPartner& partner : partners) {
            figures.push_back(partner.figure);
            CDRect bounds;
            partner.figure->SideBounds(bounds);
            EXPECT_EQ(partner.bounds.left, bounds.left);
            EXPECT_EQ(partner.bounds.top, bounds.top);
            EXPECT_EQ(partner.bounds.right, bounds.right);
            EXPECT_EQ(partner.bounds.bottom, bounds.bottom);
        }
        return figures;
    };
    const auto listed = [this](CFigure& figure) {
        CFigureList partners;
        CFigureList unused;
        m_Links.FindDynamicPartners(&figure, partners, nullptr, unused);
        return partners;
    };
    const CFigureList expected = listed(hub);
    ASSERT_EQ(expected.size(), 5u);

    std::vector<DynamicPartner> scratch;
    EXPECT_EQ(figuresOf(m_Links.GetDynamicPartners(&hub, scratch)), expected);
    {
        CPartnerCacheScope cache(&m_Links);
        std::vector<DynamicPartner> unused;
        const std::span<const DynamicPartner> kept = m_Links.GetDynamicPartners(&hub, unused);
        EXPECT_TRUE(unused.empty());
        EXPECT_EQ(figuresOf(kept), expected);
        EXPECT_EQ(m_Links.GetDynamicPartners(&hub, unused).data(), kept.data()); // listed once
        EXPECT_EQ(figuresOf(m_Links.GetDynamicPartners(others[0], unused)), CFigureList{&hub});

        CBoxFigure& added = AddBox(Root());
        Glue(AddBox(Root()), &added, &hub, GlueMode::Dynamic);
        CFigureList now = listed(hub);
        EXPECT_EQ(now.size(), 6u);
        EXPECT_EQ(figuresOf(m_Links.GetDynamicPartners(&hub, unused)), now);

        m_Links.DisconnectAll(others[3]);
        now = listed(hub);
        EXPECT_EQ(now.size(), 5u);
        EXPECT_EQ(figuresOf(m_Links.GetDynamicPartners(&hub, unused)), now);
    }
    // Closed: listed into the scratch list again.
    scratch.clear();
    EXPECT_EQ(m_Links.GetDynamicPartners(&hub, scratch).data(), scratch.data());
    EXPECT_EQ(scratch.size(), 5u);
}

// While a cache is open, glue added in any order (a connector's ends registered one at a time,
// partners whose entries are made only later, a connector glued twice to one figure, point
// glue mixed in) is taken into the kept lists: after every step each figure's kept partners
// are the listed ones, in their order, with their bounds. A figure reported moved gets its
// bounds anew in every list that keeps it.
TEST_F(GlueTest, KeptDynamicPartnersFollowTheGlueAddedWhileOpen)
{
    constexpr int kFigures = 12;
    std::vector<CBoxFigure*> figures;
    for (int i = 0; i < kFigures; ++i)
        figures.push_back(&AddBox(Root(), {40.0 * i, 25.0 * (i % 3)}));
    const auto listed = [this](CFigure* figure) {
        CFigureList partners;
        CFigureList unused;
        m_Links.FindDynamicPartners(figure, partners, nullptr, unused);
        return partners;
    };
    const auto expectKept = [&](CFigure* figure, const char* step, int at) {
        SCOPED_TRACE(std::string(step) + " at step " + std::to_string(at));
        std::vector<DynamicPartner> unused;
        const std::span<const DynamicPartner> kept = m_Links.GetDynamicPartners(figure, unused);
        EXPECT_TRUE(unused.empty());
        CFigureList keptFigures;
        for (const DynamicPartner& partner : kept) {
            keptFigures.push_back(partner.figure);
            CDRect bounds;
            partner.figure->SideBounds(bounds);
            EXPECT_EQ(partner.bounds.left, bounds.left);
            EXPECT_EQ(partner.bounds.top, bounds.top);
            EXPECT_EQ(partner.bounds.right, bounds.right);
            EXPECT_EQ(partner.bounds.bottom, bounds.bottom);
        }
        EXPECT_EQ(keptFigures, listed(figure));
    };

    // Each link: begin, end, how it is glued. Figures 0 and 1 are hubs; 9 to 11 get their first
    // glue late, after connectors to them are registered at their other end only.
    enum Kind { Dynamic, Point, HalfDynamic, Same };
    struct Link {
        int begin;
        int end;
        Kind kind;
        bool endFirst;   // the end is registered before the begin
        bool beginLater; // the begin is registered after the next link's glue
    };
    const Link links[] = {
        {0, 2, Dynamic, false, false},  {3, 0, Dynamic, true, false},
        {0, 9, Dynamic, false, true},   {1, 4, Dynamic, false, false},
        {0, 5, Point, false, false},    {10, 1, Dynamic, false, true},
        {0, 4, Dynamic, true, false},   {0, 2, Dynamic, false, false},
        {6, 6, Same, false, false},     {1, 11, Dynamic, true, true},
        {0, 7, HalfDynamic, false, false}, {8, 1, Dynamic, false, false},
        {0, 10, Dynamic, false, false}, {0, 1, Dynamic, true, false},
        {9, 11, Dynamic, false, false}, {1, 3, Dynamic, false, false},
    };
    CPartnerCacheScope cache(&m_Links);
    // Some lists are made before any glue, the others as the glue comes.
    for (const int early : {0, 9, 11})
        expectKept(figures[static_cast<std::size_t>(early)], "before", 0);
    std::vector<std::pair<CBoxFigure*, CFigure*>> later; // a connector and its begin, registered late
    int step = 0;
    for (const Link& link : links) {
        ++step;
        CBoxFigure& connector = AddBox(Root());
        CFigure* begin = figures[static_cast<std::size_t>(link.begin)];
        CFigure* end = figures[static_cast<std::size_t>(link.end)];
        connector.Set2DFlag(FALSE);
        connector.SetBeginConnect(begin);
        connector.SetEndConnect(end);
        connector.SetBeginConnectKind(link.kind == Point ? GlueMode::Point : GlueMode::Dynamic);
        connector.SetEndConnectKind(link.kind == Dynamic || link.kind == Same ? GlueMode::Dynamic
                                                                              : GlueMode::Point);
        const std::vector<std::pair<CBoxFigure*, CFigure*>> due = std::move(later);
        later.clear();
        if (link.endFirst)
            m_Links.AddGlue(&connector, end);
        if (link.beginLater)
            later.emplace_back(&connector, begin);
        else
            m_Links.AddGlue(&connector, begin);
        if (!link.endFirst)
            m_Links.AddGlue(&connector, end);
        for (const auto& [lateConnector, lateBegin] : due)
            m_Links.AddGlue(lateConnector, lateBegin);
        for (const int i : {0, 1, link.begin, link.end, (step * 5) % kFigures})
            expectKept(figures[static_cast<std::size_t>(i)], "glue", step);
    }
    for (const auto& [lateConnector, lateBegin] : later)
        m_Links.AddGlue(lateConnector, lateBegin);
    for (CBoxFigure* figure : figures)
        expectKept(figure, "all glued", step);
    ASSERT_GE(listed(figures[0]).size(), 6u);
    ASSERT_GE(listed(figures[1]).size(), 4u);

    // Moved partners: reported, their bounds follow in every kept list.
    for (const int moved : {0, 4, 11}) {
        CBoxFigure& figure = *figures[static_cast<std::size_t>(moved)];
        CDRect before;
        figure.SideBounds(before);
        figure.OffsetX(figure.OriginX.GetValue() + 17.5);
        CDRect after;
        figure.SideBounds(after);
        ASSERT_NE(after.left, before.left);
        m_Links.PartnerMoved(&figure);
    }
    for (CBoxFigure* figure : figures)
        expectKept(figure, "moved", step);
}

// The figures of the replacement cases, by name. A negative index stands for no figure.
enum ReplaceFigure { P, Q, R, S, T, K, L, Z, G, M1, M2, N, N1, N2, X, kReplaceFigures };
constexpr int kNoFigure = -1;

struct ReplaceCase {
    const char* what;
    std::vector<std::pair<int, int>> glue; // (connector, target) in the order glued
    // A figure and its members: the replaced ones and their replacements.
    std::pair<int, std::vector<int>> original;
    std::pair<int, std::vector<int>> replacement;
    // Per target: its glued figures (none: no entry) and the targets linked to it, which come
    // in the order the entries were made.
    std::vector<std::pair<int, std::vector<int>>> glued;
    std::vector<std::pair<int, std::vector<int>>> linked;
    std::size_t targets;
};

TEST(GlueReplaceTest, ReplacedFiguresTakeOverTheGlueOfTheFiguresTheyReplace)
{
    const ReplaceCase cases[] = {
        {"a replaced target keeps its place among the entries",
         {{K, P}, {K, Q}, {K, R}},
         {Q, {}},
         {N, {}},
         {{Q, {}}, {N, {K}}},
         {{P, {N, R}}},
         3},
        {"a replaced connector is listed as its replacement where it was",
         {{K, P}, {L, P}, {K, Q}},
         {K, {}},
         {N, {}},
         {{P, {N, L}}, {Q, {N}}},
         {{P, {Q}}, {Q, {P}}},
         2},
        {"members are replaced by the members at the same place, as targets and connectors",
         {{K, M1}, {L, M2}, {K, G}, {M2, P}},
         {G, {M1, M2}},
         {N, {N1, N2}},
         {{G, {}}, {M1, {}}, {M2, {}}, {N, {K}}, {N1, {K}}, {N2, {L}}, {P, {N2}}},
         {{N, {N1}}, {N1, {N}}},
         4},
        {"a target replaced by one with glue merges into the earlier entry",
         {{Z, P}, {Z, S}, {L, Q}, {Z, Q}, {Z, T}},
         {P, {}},
         {Q, {}},
         {{P, {}}, {Q, {Z, L}}},
         {{T, {Q, S}}, {S, {Q, T}}},
         3},
        {"two figures that swap trade their glue and their places",
         {{K, P}, {L, Q}, {Z, P}, {Z, Q}, {Z, T}},
         {P, {Q}},
         {Q, {P}},
         {{P, {L, Z}}, {Q, {K, Z}}},
         {{T, {Q, P}}},
         3},
        {"a connector replaced by one listed beside it is listed once",
         {{K, P}, {N, P}, {K, Q}},
         {K, {}},
         {N, {}},
         {{P, {N}}, {Q, {N}}},
         {{P, {Q}}, {Q, {P}}},
         2},
        {"a figure named twice keeps its first replacement",
         {{K, P}, {L, M1}},
         {P, {P, M1}},
         {N, {N1, N2}},
         {{P, {}}, {N, {K}}, {N1, {}}, {M1, {}}, {N2, {L}}},
         {},
         2},
        {"no figure, a figure without glue and a figure replaced by itself change nothing",
         {{K, M1}, {K, P}, {L, Q}},
         {kNoFigure, {kNoFigure, M1, X, Q}},
         {N, {N1, kNoFigure, N2, Q}},
         {{M1, {K}}, {P, {K}}, {Q, {L}}, {N, {}}, {N1, {}}, {N2, {}}},
         {{P, {M1}}},
         3},
        {"member lists of different lengths change nothing",
         {{K, P}, {K, M1}},
         {P, {M1, M2}},
         {N, {N1}},
         {{P, {K}}, {M1, {K}}, {N, {}}, {N1, {}}},
         {{P, {M1}}},
         2},
    };

    std::array<CBoxFigure, kReplaceFigures> figures;
    const auto figure = [&figures](int index) {
        return index < 0 ? nullptr : &figures[static_cast<std::size_t>(index)];
    };
    const auto list = [&figure](const std::vector<int>& indices) {
        CFigureList out;
        for (int index : indices)
            out.push_back(figure(index));
        return out;
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLinkRegistry links;
        for (const auto& [connector, target] : c.glue)
            links.AddGlue(figure(connector), figure(target));

        links.ReplaceGlueTargets(figure(c.original.first), list(c.original.second),
                                 figure(c.replacement.first), list(c.replacement.second));

        for (const auto& [target, connectors] : c.glued) {
            CFigureList glued;
            links.GetGluedConnectors(figure(target), glued);
            EXPECT_EQ(glued, list(connectors)) << "glued to figure " << target;
        }
        for (const auto& [target, others] : c.linked) {
            CFigureList linked;
            links.CollectLinkedTargets(figure(target), linked);
            EXPECT_EQ(linked, list(others)) << "linked to figure " << target;
        }
        EXPECT_EQ(links.GetGlueTargetCount(), c.targets);
    }
}

TEST_F(GlueTest, TheContextMovesTheGlueOfItsPage)
{
    CBoxFigure& target = AddBox(Root());
    CBoxFigure& member = AddBox(Root());
    CBoxFigure& connector = AddBox(Root());
    CBoxFigure& newTarget = AddBox(Root());
    CBoxFigure& newMember = AddBox(Root());
    m_Links.AddGlue(&connector, &target);
    m_Links.AddGlue(&connector, &member);

    m_Context.ReplaceGlueTargets(&target, {&member}, &newTarget, {&newMember});
    CFigureList glued;
    m_Context.GetGluedConnectors(&newTarget, glued);
    EXPECT_EQ(glued, (CFigureList{&connector}));
    CFigureList linked;
    m_Links.CollectLinkedTargets(&newTarget, linked);
    EXPECT_EQ(linked, (CFigureList{&newMember}));
    EXPECT_EQ(m_Links.GetGlueTargetCount(), 2u);
}

TEST_F(GlueTest, GluedFiguresFollowAndTheirChangesGetAnotherPass)
{
    CBoxFigure& target = AddBox(Root());
    CBoxFigure& connector = AddBox(Root());
    Glue(connector, &target, nullptr);
    CLoggingCell reader(&m_Log);
    Follow(reader, connector.BeginX(), 2);

    connector.m_OnReglue = [&](CBoxFigure& self) {
        self.BeginX().SetValue(21);
        m_Links.CellChanged(&self.BeginX(), &self);
    };
    m_Links.BeginUpdate();
    m_Context.MarkGluedForRecalc(&target);
    m_Log.clear();
    const RecalcResult result = m_Links.Recalculate();

    EXPECT_EQ(result.outcome, RecalcOutcome::Settled);
    EXPECT_EQ(result.passes, 2);
    EXPECT_EQ(connector.m_Reglued, 1);
    EXPECT_EQ(reader.GetValue(), 42.0);
}

TEST_F(GlueTest, UpdatesThatNeverSettleStopAfterTheLastAllowedPass)
{
    // Every update reports another read cell, so every pass leaves new work: glue chasing
    // itself. The batch must end, keeping what the passes computed.
    CLoggingCell source;
    std::vector<std::unique_ptr<CLoggingCell>> pool;
    std::vector<std::unique_ptr<CLoggingCell>> readers;
    for (int i = 0; i < 2 * CLinkRegistry::kMaxPasses; ++i) {
        pool.push_back(std::make_unique<CLoggingCell>());
        readers.push_back(std::make_unique<CLoggingCell>());
        Follow(*readers.back(), *pool.back(), 1);
    }
    CBoxFigure& restless = AddBox(Root());
    std::size_t next = 0;
    restless.m_OnProcess = [&](CBoxFigure& self) {
        CLoggingCell& cell = *pool[next++ % pool.size()];
        cell.SetValue(static_cast<double>(next));
        m_Links.CellChanged(&cell, &self);
    };

    m_Links.BeginUpdate();
    m_Links.AddChangedFigure(&restless);
    const RecalcResult result = m_Links.Recalculate();
    EXPECT_EQ(result.outcome, RecalcOutcome::PassLimit);
    EXPECT_EQ(result.passes, CLinkRegistry::kMaxPasses);
    EXPECT_EQ(readers[0]->GetValue(), 1.0); // computed by the second pass, kept
    EXPECT_EQ(m_Links.GetDirtyCount(), 0u);

    // The next batch starts clean.
    restless.m_OnProcess = nullptr;
    EXPECT_EQ(Change(*pool[60], 5).outcome, RecalcOutcome::Settled);
    EXPECT_EQ(readers[60]->GetValue(), 5.0);
}

TEST_F(LinkRegistryTest, FailingUpdateEndsTheBatchAndKeepsWhatWasDone)
{
    CLoggingCell a(&m_Log), b(&m_Log);
    Follow(b, a, 2);
    m_B.m_OnProcess = [](CBoxFigure&) { throw std::runtime_error("update failed"); };
    const RecalcResult result = Change(a, 4);
    EXPECT_EQ(result.outcome, RecalcOutcome::Failed);
    EXPECT_EQ(result.failure, "update failed");
    EXPECT_EQ(b.GetValue(), 8.0);
    EXPECT_FALSE(m_Links.IsCellPending(&a));

    m_B.m_OnProcess = nullptr;
    EXPECT_EQ(Change(a, 5).outcome, RecalcOutcome::Settled);
    EXPECT_EQ(b.GetValue(), 10.0);
}

// ---- The change bracket through the drawing context

TEST_F(LinkRegistryTest, ContextBracketRecalculatesAndFlushesThePage)
{
    CBoxFigure& source = AddBox(Root());
    CLoggingCell reader(&m_Log);
    Follow(reader, source.Angle, 10);

    m_Context.BeginChange();
    source.Angle.SetValue(0.5);
    EXPECT_TRUE(m_Context.CellChanged(&source.Angle, &source));
    EXPECT_FALSE(m_Context.IsCellNotPending(&source.Angle));
    m_Context.SetPageModified(TRUE);
    g_pEvalContext = nullptr;
    const RecalcResult result = m_Context.EndChange();

    EXPECT_EQ(result.outcome, RecalcOutcome::Settled);
    EXPECT_EQ(g_pEvalContext, &m_Context);
    EXPECT_EQ(reader.GetValue(), 5.0);
    EXPECT_FALSE(m_Page->IsExtentPending());

    m_Context.BeginChange();
    m_Page->SetUpdatesHeld(TRUE);
    m_Context.SetPageModified(TRUE);
    m_Context.EndChange();
    EXPECT_TRUE(m_Page->IsExtentPending()); // held until the drag ends
    m_Page->SetUpdatesHeld(FALSE);
    m_Page->FlushUpdates();
    EXPECT_FALSE(m_Page->IsExtentPending());
}

// ---- Cost

// Processor time rather than wall time, so that a busy machine disturbs the comparison less.
double CpuSecondsSince(std::clock_t start)
{
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Registers, marks, recalculates and removes `count` links in two shapes on plain cells: the
// bookkeeping of the registry, not the evaluation of formulas. Answers the processor time.
double RegisterChainAndFan(CLinkRegistry& links, std::size_t count)
{
    const auto chain = std::make_unique<CDoubleCell[]>(count);
    const auto fan = std::make_unique<CDoubleCell[]>(count);
    CDoubleCell hub;
    const std::clock_t start = std::clock();

    // A chain: each cell reads the one before it.
    for (std::size_t i = 1; i < count; ++i)
        links.AddDependant(&chain[i - 1], nullptr, &chain[i], nullptr);
    links.BeginUpdate();
    links.CellChanged(&chain[0], nullptr);
    EXPECT_EQ(links.GetDirtyCount(), count - 1); // every cell that is read, once
    links.Recalculate();
    EXPECT_EQ(links.GetDirtyCount(), 0u);

    // A fan: every cell reads one, and then each reader is recompiled away.
    for (std::size_t i = 0; i < count; ++i)
        links.AddDependant(&hub, nullptr, &fan[i], nullptr);
    links.BeginUpdate();
    links.CellChanged(&hub, nullptr);
    EXPECT_EQ(links.GetDirtyCount(), 1u);
    links.Recalculate();
    for (std::size_t i = count; i-- > 0;)
        links.RemoveCell(&fan[i]);
    EXPECT_EQ(links.FindEntry(&hub), nullptr);
    for (std::size_t i = 0; i < count; ++i)
        links.RemoveCell(&chain[i]);
    EXPECT_EQ(links.GetReferenceCount(), 0u);
    return CpuSecondsSince(start);
}

TEST_F(LinkRegistryTest, RegistrationsCostLinearTime)
{
    // Four times the links may cost at most eight times the time (linear work costs four
    // times, quadratic sixteen). Each size is timed several times and its best time taken,
    // the two sizes in turn so that both meet the same load, so that a busy machine does not
    // decide the outcome; nothing compares with a fixed time.
    constexpr std::size_t kSmall = 25'000;
    double small = RegisterChainAndFan(m_Links, kSmall);
    double large = RegisterChainAndFan(m_Links, 4 * kSmall);
    for (int round = 0; round < 5; ++round) {
        small = std::min(small, RegisterChainAndFan(m_Links, kSmall));
        large = std::min(large, RegisterChainAndFan(m_Links, 4 * kSmall));
    }
    EXPECT_LT(large, 8 * small) << "25,000 links: " << small << " s, 100,000: " << large << " s";
}

TEST_F(LinkRegistryTest, ReadersInTheChangedBatchAreListedForTheirFigures)
{
    // The order and the figures the registry reports for a long chain, as the timing above
    // no longer looks at them.
    constexpr std::size_t kCount = 1000;
    const auto chain = std::make_unique<CDoubleCell[]>(kCount);
    for (std::size_t i = 1; i < kCount; ++i)
        Register(chain[i], chain[i - 1]);
    m_Links.BeginUpdate();
    m_Links.CellChanged(&chain[0], &m_A);
    EXPECT_EQ(m_Links.GetDirtyCount(), kCount - 1);
    m_Links.Recalculate();
    ASSERT_EQ(m_B.m_ChangedCells.size(), kCount - 1);
    for (std::size_t i = 1; i < kCount; ++i)
        EXPECT_EQ(m_B.m_ChangedCells[i - 1], &chain[i]);
}

// Each figure that reports a changed cell is listed once, where it first reported, however
// its reports mix with other figures'; a new batch lists anew.
TEST_F(LinkRegistryTest, ChangedFiguresAreListedOnceWhereTheyFirstReport)
{
    CLoggingCell read, reader;
    Follow(reader, read);
    CBoxFigure c;
    const auto figure = [this, &c](char name) -> CFigure* {
        return name == 'A' ? &m_A : name == 'B' ? &m_B : name == 'C' ? &c : nullptr;
    };
    struct Case {
        std::vector<std::string> batches; // one figure per report, '-' for none
        std::string listed;               // the figures listed after the last batch
    };
    const Case cases[] = {
        {{"AAAA"}, "A"},         {{"ABABCA"}, "ABC"},      {{"ABCCCA"}, "ABC"},
        {{"-A-A-B"}, "AB"},      {{"AB", "BA"}, "BA"},     {{"A", "A"}, "A"},
        {{"ABC", "CCB"}, "CB"},  {{"----"}, ""},
    };
    for (const Case& test : cases) {
        std::vector<CDoubleCell> unread(16);
        for (const std::string& batch : test.batches) {
            m_Links.BeginUpdate();
            for (std::size_t i = 0; i < batch.size(); ++i) {
                // The read cell's reports join the unread ones': reported once, listed the same.
                CCell* cell = i == 1 ? static_cast<CCell*>(&read) : &unread[i];
                m_Links.CellChanged(cell, figure(batch[i]));
            }
        }
        CFigureList expected;
        for (const char name : test.listed)
            expected.push_back(figure(name));
        EXPECT_EQ(m_Links.GetChangedFigures(), expected) << test.batches.back();
        m_Links.Recalculate();
    }
}

// The steps of a change report the figures an earlier step listed, mostly in the order it
// listed them: a batch lists each figure where it first reported and updates them in that
// order, as a plain list searched at every report would, whatever order the steps take.
TEST_F(LinkRegistryTest, ChangedFiguresReportedStepByStepAreListedAsAPlainListListsThem)
{
    constexpr std::size_t kFigures = 24;
    std::vector<CFigure*> updated;
    std::vector<std::unique_ptr<CBoxFigure>> owned;
    std::vector<CFigure*> figures;
    for (std::size_t i = 0; i < kFigures; ++i) {
        owned.push_back(std::make_unique<CBoxFigure>());
        owned.back()->m_OnProcess = [&updated](CFigure& figure) { updated.push_back(&figure); };
        figures.push_back(owned.back().get());
    }
    std::vector<CDoubleCell> unread(4); // reported again and again: nothing reads them
    // How a step walks the figures listed so far (`listed`); `N` adds figures not listed yet.
    enum Step : char {
        InOrder = 'o',    // each listed figure, one to three cells each
        Reversed = 'r',   // from the last listed to the first
        Rotated = 't',    // from the middle, round to the one before it
        EveryOther = 'e', // every other listed figure, then the others
        WithParent = 'p', // the first figure reports again after each other one
        Random = 'x',     // any figures, listed or not, and reports of no figure
        New = 'N',        // figures not listed yet, between listed ones
    };
    struct Case {
        std::vector<std::string> batches; // the steps of each batch, in turn
        unsigned seed;
    };
    const Case cases[] = {
        {{"xooo"}, 1},    {{"xrrr"}, 2},    {{"xtot"}, 3},           {{"xeoe"}, 4},
        {{"xpop"}, 5},    {{"xNoNr"}, 6},   {{"xxxx"}, 7},           {{"xo", "xo", "o"}, 8},
        {{"o", "xe"}, 9}, {{"xopNet"}, 10}, {{"xNNNo", "xrpo"}, 11},
    };
    for (const Case& test : cases) {
        std::mt19937 random(test.seed);
        for (const std::string& steps : test.batches) {
            m_Links.BeginUpdate();
            std::vector<CFigure*> plain; // the plain list: searched at every report
            std::size_t reports = 0;
            const auto report = [&](CFigure* figure, std::size_t cells) {
                for (std::size_t i = 0; i < cells; ++i) {
                    // Cells and direct listings, as figures and the page report them.
                    if (reports++ % 5 == 4)
                        m_Links.AddChangedFigure(figure);
                    else
                        m_Links.CellChanged(&unread[i % unread.size()], figure);
                }
                if (figure && std::find(plain.begin(), plain.end(), figure) == plain.end())
                    plain.push_back(figure);
            };
            std::uniform_int_distribution<std::size_t> anyFigure(0, kFigures - 1);
            std::uniform_int_distribution<std::size_t> cells(1, 3);
            for (const char step : steps) {
                const std::vector<CFigure*> listed = plain;
                const std::size_t count = listed.size();
                switch (step) {
                case InOrder:
                    for (CFigure* figure : listed)
                        report(figure, cells(random));
                    break;
                case Reversed:
                    for (std::size_t i = count; i-- > 0;)
                        report(listed[i], cells(random));
                    break;
                case Rotated:
                    for (std::size_t i = 0; i < count; ++i)
                        report(listed[(i + count / 2) % count], cells(random));
                    break;
                case EveryOther:
                    for (std::size_t i = 0; i < count; i += 2)
                        report(listed[i], cells(random));
                    for (std::size_t i = 1; i < count; i += 2)
                        report(listed[i], cells(random));
                    break;
                case WithParent:
                    for (CFigure* figure : listed) {
                        report(figure, cells(random));
                        report(figures.front(), 1);
                    }
                    break;
                case Random:
                    for (std::size_t i = 0; i < kFigures; ++i) {
                        const std::size_t pick = anyFigure(random);
                        report(pick % 7 == 6 ? nullptr : figures[pick], cells(random));
                    }
                    break;
                case New:
                    for (std::size_t i = 0; i < count; ++i) {
                        report(listed[i], 1);
                        for (CFigure* figure : figures) {
                            if (std::find(plain.begin(), plain.end(), figure) == plain.end()) {
                                report(figure, cells(random));
                                break;
                            }
                        }
                    }
                    break;
                }
            }
            ASSERT_EQ(m_Links.GetChangedFigures(), plain) << steps << " " << test.seed;
            updated.clear();
            m_Links.Recalculate();
            EXPECT_EQ(updated, plain) << steps << " " << test.seed;
        }
    }
}

// A box that logs, with every other box of its log, which reading cells the batch recalculated
// for it, in the order it was told.
class CReaderLogFigure : public CBoxFigure {
public:
    explicit CReaderLogFigure(std::vector<std::pair<const CCell*, const CFigure*>>* log)
        : m_pLog(log)
    {
    }
    BOOL OnCellChanged(CCell* cell) override
    {
        m_pLog->emplace_back(cell, this);
        return CBoxFigure::OnCellChanged(cell);
    }

private:
    std::vector<std::pair<const CCell*, const CFigure*>>* m_pLog;
};

// The registry against a plain model of what it is told: each read cell with its figure and its
// readers in the order they first read it, each with the figure its read came with. Formulas
// are registered, recompiled and dropped in any order: cells that read come to be read and the
// reverse, a few cells are read by dozens (and lose them again), and a reader's reads come with
// different figures. After every step each cell answers as the model does; after each round a
// changed cell recalculates its readers in the order a plain walk of the model gives. Some
// cases register everything in two registries at once (the second finds the cells in its map),
// some compile long formulas (dozens of reads, a cell named more than once among them), and
// every case makes and destroys its registries. Cells are read with one figure and read with
// another, as a cell of one figure read by formulas of other figures is.
TEST_F(LinkRegistryTest, RegistrationsAnswerAsAPlainListOfReadersDoes)
{
    struct Case {
        unsigned seed;
        std::size_t cells;
        int hubPercent;   // reads of one of the first three cells
        int otherFigures; // 0: every reader with one figure; 1: the figure changes at times
        bool twoRegistries;
        int steps;
        int longPercent = 0; // formulas of 17 to 40 reads
    };
    const Case cases[] = {
        {1, 12, 0, 0, false, 400},      {2, 40, 50, 0, false, 1200},
        {3, 40, 50, 1, false, 1200},    {4, 70, 80, 1, true, 1500},
        {5, 25, 20, 1, true, 800},      {6, 90, 90, 0, false, 1500},
        {7, 60, 30, 1, false, 600, 20}, {8, 80, 0, 0, true, 400, 30},
        {9, 30, 60, 1, true, 600, 10},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("case " + std::to_string(test.seed));
        std::vector<std::pair<const CCell*, const CFigure*>> log;
        CReaderLogFigure first(&log);
        CReaderLogFigure second(&log);
        CFigure* const figureChoices[] = {&first, &second, nullptr};
        const auto cells = std::make_unique<CDoubleCell[]>(test.cells);
        std::vector<std::unique_ptr<CLinkRegistry>> registries;
        registries.push_back(std::make_unique<CLinkRegistry>());
        if (test.twoRegistries)
            registries.push_back(std::make_unique<CLinkRegistry>());

        struct PlainReader {
            CCell* cell;
            CFigure* figure;
            bool operator==(const PlainReader&) const = default;
        };
        struct PlainEntry {
            CFigure* figure = nullptr;
            std::vector<PlainReader> readers;
        };
        std::vector<std::optional<PlainEntry>> model(test.cells);
        const auto index = [&](const CCell* cell) {
            return static_cast<std::size_t>(static_cast<const CDoubleCell*>(cell) - cells.get());
        };
        const auto readsAny = [&](const CCell* cell) {
            for (const auto& entry : model) {
                if (entry && std::ranges::find(entry->readers, cell, &PlainReader::cell) !=
                                 entry->readers.end())
                    return true;
            }
            return false;
        };

        std::mt19937 random(test.seed);
        std::uniform_int_distribution<std::size_t> anyCell(0, test.cells - 1);
        std::uniform_int_distribution<std::size_t> hub(0, 2);
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<std::size_t> anyFigure(0, 2);
        std::size_t mostReaders = 0;
        int readersGainedReaders = 0; // a cell that read got its first reader
        int readCellsStartedReading = 0;
        int longFormulas = 0;
        int readByOthersWithItsOwnFigure = 0; // a read cell that reads with another figure

        const auto check = [&](int step) {
            for (const auto& links : registries) {
                std::size_t entries = 0;
                for (std::size_t i = 0; i < test.cells; ++i) {
                    const ReferenceEntry* entry = links->FindEntry(&cells[i]);
                    ASSERT_EQ(entry != nullptr, model[i].has_value()) << step << " cell " << i;
                    if (!entry)
                        continue;
                    ++entries;
                    EXPECT_EQ(entry->GetCell(), &cells[i]);
                    EXPECT_EQ(entry->GetFigure(), model[i]->figure) << step << " cell " << i;
                    std::vector<PlainReader> readers;
                    for (const auto& item : entry->GetDependants().GetItems())
                        readers.push_back({item.key, item.extra.figure});
                    ASSERT_EQ(readers, model[i]->readers) << step << " cell " << i;
                    EXPECT_EQ(entry->GetDependants().GetCount(), readers.size());
                    mostReaders = std::max(mostReaders, readers.size());
                    // Every cell is or is not a reader as the model says.
                    for (std::size_t k = 0; k < test.cells; k += 3) {
                        const bool listed =
                            std::ranges::find(readers, static_cast<CCell*>(&cells[k]),
                                              &PlainReader::cell) != readers.end();
                        ASSERT_EQ(entry->GetDependants().Contains(&cells[k]), listed)
                            << step << " cell " << i << " reader " << k;
                        ASSERT_EQ(links->IsReadBy(&cells[i], &cells[k]), listed);
                    }
                }
                ASSERT_EQ(links->GetReferenceCount(), entries) << step;
            }
        };

        // Reports a changed cell: its readers are recalculated, depth first in the order they
        // first read, each read cell once, and every reader is told in its read cell's turn.
        const auto recalculate = [&](std::size_t changed) {
            std::vector<std::size_t> queue;
            std::vector<bool> queued(test.cells);
            const std::function<void(std::size_t)> mark = [&](std::size_t cell) {
                queue.push_back(cell);
                queued[cell] = true;
                for (const PlainReader& reader : model[cell]->readers) {
                    const std::size_t next = index(reader.cell);
                    if (model[next] && !queued[next])
                        mark(next);
                }
            };
            if (model[changed])
                mark(changed);
            std::vector<std::pair<const CCell*, const CFigure*>> plain;
            for (const std::size_t cell : queue) {
                for (const PlainReader& reader : model[cell]->readers) {
                    if (reader.figure)
                        plain.emplace_back(reader.cell, reader.figure);
                }
            }
            for (const auto& links : registries) {
                log.clear();
                links->BeginUpdate();
                links->CellChanged(&cells[changed], &first);
                EXPECT_EQ(links->Recalculate().outcome, RecalcOutcome::Settled);
                ASSERT_EQ(log, plain) << "changed " << changed;
            }
        };

        CFigure* lastFigure = &first;
        for (int step = 0; step < test.steps && !HasFailure(); ++step) {
            const std::size_t cell = anyCell(random);
            const int choice = percent(random);
            if (choice < 60) {
                // A formula of up to seven reads, a cell named more than once among them.
                std::vector<FormulaLink> reads;
                int count = choice % 8;
                if (test.longPercent && percent(random) < test.longPercent) {
                    count = 17 + choice % 24;
                    ++longFormulas;
                }
                for (int r = 0; r < count; ++r) {
                    const std::size_t read =
                        percent(random) < test.hubPercent ? hub(random) : anyCell(random);
                    reads.push_back(FormulaLink{figureChoices[read % 3], &cells[read]});
                    if (r == 2)
                        reads.push_back(reads.front());
                }
                CFigure* figure = lastFigure;
                if (test.otherFigures && percent(random) < 30)
                    figure = figureChoices[anyFigure(random)];
                lastFigure = figure;
                const bool wasRead = model[cell].has_value();
                const bool wasReading = readsAny(&cells[cell]);
                if (wasRead && !reads.empty() && model[cell]->figure != figure)
                    ++readByOthersWithItsOwnFigure;
                for (const auto& links : registries)
                    links->AddDependants(reads, &cells[cell], figure);
                for (const FormulaLink& link : reads) {
                    std::optional<PlainEntry>& entry = model[index(link.cell)];
                    if (!entry)
                        entry = PlainEntry{link.figure, {}};
                    if (std::ranges::find(entry->readers, static_cast<CCell*>(&cells[cell]),
                                          &PlainReader::cell) == entry->readers.end())
                        entry->readers.push_back({&cells[cell], figure});
                }
                if (wasRead && !wasReading && readsAny(&cells[cell]))
                    ++readCellsStartedReading;
                for (const FormulaLink& link : reads) {
                    const std::size_t read = index(link.cell);
                    if (model[read]->readers.size() == 1 && readsAny(link.cell) && read != cell)
                        ++readersGainedReaders;
                }
            } else if (choice < 85) {
                for (const auto& links : registries)
                    links->RemoveCell(&cells[cell]); // recompiled or deleted: its reads go
                for (auto& entry : model) {
                    if (entry) {
                        std::erase_if(entry->readers, [&](const PlainReader& reader) {
                            return reader.cell == &cells[cell];
                        });
                        if (entry->readers.empty())
                            entry.reset();
                    }
                }
            } else if (choice < 93) {
                for (const auto& links : registries)
                    links->RemoveReferencesTo(&cells[cell], FALSE);
                model[cell].reset();
            } else {
                recalculate(percent(random) < 50 ? hub(random) : cell);
            }
            check(step);
        }
        if (test.hubPercent >= 50) {
            EXPECT_GT(mostReaders, 16u); // past the lists kept in a block
        }
        EXPECT_GT(readersGainedReaders + readCellsStartedReading, 0);
        EXPECT_GT(readByOthersWithItsOwnFigure, 0);
        if (test.longPercent) {
            EXPECT_GT(longFormulas, 10);
        }
        // Every other case empties its registries cell by cell in a scrambled order; the
        // others go with everything registered.
        if (test.seed % 2) {
            std::vector<std::size_t> order(test.cells);
            for (std::size_t i = 0; i < test.cells; ++i)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), random);
            for (const std::size_t cell : order) {
                for (const auto& links : registries)
                    links->RemoveCell(&cells[cell]);
            }
            for (const auto& links : registries)
                EXPECT_EQ(links->GetReferenceCount(), 0u);
        }
    }
}

// Registries made and destroyed in turn, as drawings closed and opened, each with formulas
// registered, recompiled and dropped in any order: every read cell lists its readers in the
// order they first read it, with the holes of removed readers passed over.
TEST_F(LinkRegistryTest, RegistriesInTurnListEachCellsReadersInTheOrderTheyCame)
{
    constexpr std::size_t kCells = 60;
    for (unsigned round = 0; round < 8 && !HasFailure(); ++round) {
        SCOPED_TRACE("registry " + std::to_string(round));
        const auto cells = std::make_unique<CDoubleCell[]>(kCells);
        const auto links = std::make_unique<CLinkRegistry>();
        std::vector<std::vector<CCell*>> expected(kCells); // the readers of each cell
        std::mt19937 random(round);
        std::uniform_int_distribution<std::size_t> anyCell(0, kCells - 1);
        std::uniform_int_distribution<std::size_t> oftenRead(0, 3); // read by up to all
        std::uniform_int_distribution<int> op(0, 9);
        const auto check = [&](int step) {
            std::size_t entries = 0;
            for (std::size_t i = 0; i < kCells; ++i) {
                const ReferenceEntry* entry = links->FindEntry(&cells[i]);
                ASSERT_EQ(entry != nullptr, !expected[i].empty()) << step << " cell " << i;
                if (!entry)
                    continue;
                ++entries;
                std::vector<CCell*> readers;
                for (const auto& item : entry->GetDependants().GetItems()) {
                    readers.push_back(item.key);
                    EXPECT_EQ(item.extra.figure, &m_B);
                }
                ASSERT_EQ(readers, expected[i]) << step << " cell " << i;
            }
            ASSERT_EQ(links->GetReferenceCount(), entries) << step;
        };
        for (int step = 0; step < 1500; ++step) {
            const std::size_t cell = anyCell(random);
            const int choice = op(random);
            if (choice < 6) {
                // A formula of up to six reads, a cell named more than once among them.
                std::vector<FormulaLink> reads;
                const std::size_t count = static_cast<std::size_t>(choice);
                for (std::size_t r = 0; r < count; ++r) {
                    const std::size_t read = r % 2 ? anyCell(random) : oftenRead(random);
                    if (read == cell)
                        continue;
                    reads.push_back(FormulaLink{nullptr, &cells[read]});
                    if (r == 3)
                        reads.push_back(reads.front());
                }
                links->AddDependants(reads, &cells[cell], &m_B);
                for (const FormulaLink& link : reads) {
                    auto& readers = expected[static_cast<std::size_t>(
                        static_cast<CDoubleCell*>(link.cell) - cells.get())];
                    if (std::find(readers.begin(), readers.end(), &cells[cell]) == readers.end())
                        readers.push_back(&cells[cell]);
                }
            } else if (choice < 9) {
                links->RemoveCell(&cells[cell]); // recompiled or deleted: its reads go
                for (auto& readers : expected)
                    std::erase(readers, &cells[cell]);
            } else {
                links->RemoveReferencesTo(&cells[cell], FALSE);
                expected[cell].clear();
            }
            check(step);
            if (HasFailure())
                return;
        }
        // Every other drawing is emptied cell by cell in a scrambled order before it closes;
        // the others close with everything registered.
        if (round % 2) {
            std::vector<std::size_t> order(kCells);
            for (std::size_t i = 0; i < kCells; ++i)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), random);
            for (const std::size_t cell : order) {
                links->RemoveCell(&cells[cell]);
                for (auto& readers : expected)
                    std::erase(readers, &cells[cell]);
            }
            check(-1);
            EXPECT_EQ(links->GetReferenceCount(), 0u);
        }
    }
}

} // namespace
