// Rerouting glued connectors after their targets moved: pairs of boxes joined by routed
// connectors, the end boxes moved up and down in one change batch, every connector following
// and routing again. The time per connector must stay the same from a thousand to ten thousand.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "view/draw_context.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

// Lays out independent pairs of boxes on one page, glues a connector between each pair, then
// shifts the right-hand boxes and leaves the connectors to react through the draw context. The
// constructor sets up the page, the context and the root before adding figures, because boxes and
// connectors take their parent and transform from the root. The benchmark shifts the same scene by
// 20 and back in turn, and checks the connectors' end cells once, after the timed loop.
class ConnectedPairs {
public:
    explicit ConnectedPairs(std::size_t count)
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        // The document takes over the page here and the local pointer is left empty, so m_Page is
        // set from the returned reference; Root() depends on it.
        m_Page = &m_Document.GetDrawing().AddPage(std::move(page));
        m_Document.RenumberPages();
        m_Context.SetDrawing(&m_Document.GetDrawing());
        m_Context.SetPage(m_Page);
        m_Context.RecalcScale();
        Root().SetContext(&m_Context);
        for (std::size_t i = 0; i < count; ++i) {
            // Pairs are 300 apart. Pair 0 covers y from -25 to 55 even when its end box is moved
            // by 20, and pair 1 starts at 275, so pairs never overlap.
            const double y = 300.0 * static_cast<double>(i);
            CFigure& left = AddBox({100, y});
            CFigure& right = AddBox({400, y + 10});
            m_Ends.push_back(&right);
            AddConnector(left, right, {150, y}, {350, y + 10});
        }
    }

    /// Moves every end box by dy in one batch; answers the connectors that follow.
    std::size_t MoveEnds(double dy)
    {
        // Only the boxes' cells are written in this batch. No connector is touched directly, so
        // its end can move only through the glue and these change notices.
        m_Context.BeginChange();
        for (CFigure* box : m_Ends) {
            box->OriginY.SetValue(box->OriginY.GetValue() + dy);
            m_Context.CellChanged(&box->OriginY, box);
            box->OnCellChanged(&box->OriginY);
        }
        m_Context.EndChange();
        return m_Connectors.size();
    }

    // Compares with the layout of the constructor: with dy 20, pair 3 must end at 300 * 3 + 10 +
    // 20 = 930. All values are whole numbers, which doubles hold exactly, so the exact comparison
    // is sound.
    bool AllFollowed(double dy) const
    {
        for (std::size_t i = 0; i < m_Connectors.size(); ++i) {
            const double expected = 300.0 * static_cast<double>(i) + 10 + dy;
            if (m_Connectors[i]->EndY().GetValue() != expected)
                return false;
        }
        return true;
    }

private:
    CGroupFigure& Root() { return *m_Page->GetRoot(); }

    CFigure& AddBox(CDPoint centre)
    {
        auto box = std::make_unique<CGeometryFigure>(&Root(), centre);
        // Taken before the move below, which empties the unique_ptr.
        CFigure& added = *box;
        Root().AddChild(std::move(box));
        for (CCell* cell :
             {static_cast<CCell*>(&added.Width), static_cast<CCell*>(&added.Height),
              static_cast<CCell*>(&added.OriginX), static_cast<CCell*>(&added.OriginY),
              static_cast<CCell*>(&added.LocPinX), static_cast<CCell*>(&added.LocPinY)})
            cell->ClearFormula();
        added.Width.SetValue(100);
        added.Height.SetValue(50);
        added.OriginX.SetValue(centre.x);
        added.OriginY.SetValue(centre.y);
        // Half of the 100 by 50 size, which puts the pin at the box's centre. UpdateNegLocPin
        // follows once both pin cells are set.
        added.LocPinX.SetValue(50);
        added.LocPinY.SetValue(25);
        added.UpdateNegLocPin();
        added.ResetHandleRecords();
        added.SetParentTransform(Root().GetChildTransform());
        added.SetTrackMode(-1);
        return added;
    }

    void AddConnector(CFigure& left, CFigure& right, CDPoint begin, CDPoint end)
    {
        // The points must exist before Glue, which fetches point 0 of each box.
        left.AddConnectionPoint(begin);
        right.AddConnectionPoint(end);
        auto created = CConnectorFigure::CreateOrthogonal(&Root(), begin);
        CConnectorFigure& connector = *created;
        Root().AddChild(std::move(created));
        connector.SetParentTransform(Root().GetChildTransform());
        connector.SetTrackMode(-1);
        connector.BeginX().SetValue(begin.x);
        connector.BeginY().SetValue(begin.y);
        connector.EndX().SetValue(end.x);
        connector.EndY().SetValue(end.y);
        // Glued to the two connection points directly: finding targets by position searches
        // the whole page, which the set-up of thousands of pairs need not pay for.
        Glue(connector, left, right);
        m_Context.BeginChange();
        // The casts give the braced list a single element type.
        for (CCell* cell :
             {static_cast<CCell*>(&connector.BeginX()), static_cast<CCell*>(&connector.BeginY()),
              static_cast<CCell*>(&connector.EndX()), static_cast<CCell*>(&connector.EndY())})
            m_Context.CellChanged(cell, &connector);
        connector.AddChangeFlags(ChangeBit::EndpointsMoved);
        m_Context.EndChange();
        m_Connectors.push_back(&connector);
    }

    void Glue(CConnectorFigure& connector, CFigure& begin, CFigure& end)
    {
        CConnectRow* from = begin.GetConnectionPoint(0);
        CConnectRow* to = end.GetConnectionPoint(0);
        connector.SetBeginConnect(&begin);
        connector.SetEndConnect(&end);
        connector.BeginXRef().SetTarget(&from->X);
        connector.BeginYRef().SetTarget(&from->Y);
        connector.EndXRef().SetTarget(&to->X);
        connector.EndYRef().SetTarget(&to->Y);
        m_Context.AddGlue(&connector, &begin);
        m_Context.AddGlue(&connector, &end);
    }

    CSchematDoc m_Document;
    CDrawContext m_Context;
    CPage* m_Page = nullptr;
    // Neither list owns its figures: they were moved into the root group, which belongs to the
    // document's page.
    std::vector<CFigure*> m_Ends;
    std::vector<CConnectorFigure*> m_Connectors;
};

void RerouteGluedConnectors(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    ConnectedPairs pairs(count);
    double dy = 20;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pairs.MoveEnds(dy));
        dy = -dy; // up and back down, so the layout stays bounded
    }
    // dy already holds the next move. If it is positive, the last move went back and the net shift
    // is 0; if negative, the boxes stand 20 away from their start.
    if (!pairs.AllFollowed(dy > 0 ? 0 : 20))
        state.SkipWithError("a connector did not follow its target");
    // Inverting the rate gives seconds per connector: 5 ms an iteration for 1000 connectors reads
    // as 5 microseconds. Linear work keeps this figure level across the sizes, while quadratic
    // work would raise it about tenfold from 1000 to 10000.
    state.counters["per_connector"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RerouteGluedConnectors)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
