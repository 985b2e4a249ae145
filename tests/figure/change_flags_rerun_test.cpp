// Change bits raised while a change batch carries out the figures' updates: by a figure's own
// update, by the update of a figure after it, or by the re-gluing. The batch carries them out
// before it ends, after the cells they may depend on are recalculated, and a figure that raises
// bits every time cannot hold it.

#include "figure/link_registry.h"
#include "figure_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

/// A box that raises bits of its own when its update repaints it: once (m_Raise) or every time
/// (m_RaiseAlways), and notes whether the size bit was still visible then.
class CRaisingBox : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;

    void Invalidate() override
    {
        m_SawSizeBit = (GetChangeFlags() & ChangeBit::SizeChanged) != 0;
        AddChangeFlags(std::exchange(m_Raise, 0) | m_RaiseAlways);
    }
    DWORD m_Raise = 0;
    DWORD m_RaiseAlways = 0;
    bool m_SawSizeBit = false;
};

class ChangeFlagsRerunTest : public FigureTreeTest {
protected:
    ChangeFlagsRerunTest() : m_Links(m_Page->GetLinkRegistry()) {}

    /// A batch in which the figures changed, in this order, without bits of their own.
    RecalcResult Batch(std::initializer_list<CFigure*> changed)
    {
        m_Links.BeginUpdate();
        for (CFigure* figure : changed)
            m_Links.AddChangedFigure(figure);
        return m_Links.Recalculate();
    }

    CRaisingBox& AddRaisingBox()
    {
        auto box = std::make_unique<CRaisingBox>(&Root(), CDPoint());
        CRaisingBox& added = *box;
        Root().AddChild(std::move(box));
        added.SetContext(&m_Context);
        added.ClearStateFlags(~DWORD{0});
        return added;
    }

    CLinkRegistry& m_Links;
};

/// Raises a repaint bit of the target the first time it runs.
std::function<void(CBoxFigure&)> RaiseOnce(CBoxFigure& target)
{
    return [&target, done = false](CBoxFigure&) mutable {
        if (done)
            return;
        done = true;
        target.AddChangeFlags(ChangeBit::Repaint);
    };
}

} // namespace

TEST_F(ChangeFlagsRerunTest, BitsRaisedDuringOrAfterAnUpdateAreCarriedOutInTheSameBatch)
{
    enum class Raiser { Itself, ALaterFigure, TheReglue };
    for (Raiser raiser : {Raiser::Itself, Raiser::ALaterFigure, Raiser::TheReglue}) {
        SCOPED_TRACE(static_cast<int>(raiser));
        CRaisingBox& first = AddRaisingBox();
        CRaisingBox& second = AddRaisingBox();
        switch (raiser) {
        case Raiser::Itself:
            first.AddChangeFlags(ChangeBit::Repaint);
            first.m_Raise = ChangeBit::Repaint; // the same bit again, from inside the update
            break;
        case Raiser::ALaterFigure: second.m_OnProcess = RaiseOnce(first); break;
        case Raiser::TheReglue:
            // The second figure is glued to the first, which queues it for re-gluing.
            m_Links.AddGlue(&second, &first);
            first.m_OnProcess = [this](CBoxFigure& self) { m_Links.MarkGluedForRecalc(&self); };
            second.m_OnReglue = [this, raise = RaiseOnce(second)](CBoxFigure& self) mutable {
                raise(self);
                m_Links.AddChangedFigure(&self);
            };
            break;
        }
        const RecalcResult result = Batch({&first, &second});
        EXPECT_EQ(result.outcome, RecalcOutcome::Settled);
        EXPECT_EQ(result.passes, 1);
        CBoxFigure& raised = raiser == Raiser::TheReglue ? second : first;
        CBoxFigure& other = raiser == Raiser::TheReglue ? first : second;
        EXPECT_EQ(raised.m_Processed, 2) << "once more for the raised bit";
        EXPECT_EQ(other.m_Processed, 1);
        EXPECT_EQ(first.GetChangeFlags(), 0U);
        EXPECT_EQ(second.GetChangeFlags(), 0U);
        m_Links.RemoveGlue(&second, &first, EndFlag::Begin | EndFlag::End);
    }
}

// A figure whose update raises a bit that waits for a cell to be recalculated is updated after
// the cell has its new value, never from the old one.
TEST_F(ChangeFlagsRerunTest, BitsRaisedWhileCellsWaitAreCarriedOutAfterTheRecalculation)
{
    CRaisingBox& reader = AddRaisingBox();
    CRaisingBox& writer = AddRaisingBox();
    CDoubleCell source;
    CDoubleCell read;
    source.SetValue(1);
    read.MakeScaled(&source, 2);
    read.SetValue(2);
    m_Links.AddDependant(&source, &writer, &read, &reader);

    writer.m_OnProcess = [&, done = false](CBoxFigure& self) mutable {
        if (done)
            return;
        done = true;
        source.SetValue(5);
        m_Links.CellChanged(&source, &self);
        reader.AddChangeFlags(ChangeBit::Repaint);
    };
    std::vector<double> seenWithTheBit;
    reader.m_OnProcess = [&](CBoxFigure& self) {
        if ((self.GetChangeFlags() & ChangeBit::Repaint) != 0)
            seenWithTheBit.push_back(read.GetValue());
    };

    const RecalcResult result = Batch({&reader, &writer});
    EXPECT_EQ(result.outcome, RecalcOutcome::Settled);
    EXPECT_EQ(result.passes, 2);
    EXPECT_EQ(seenWithTheBit, std::vector<double>{10.0});
    EXPECT_EQ(reader.GetChangeFlags(), 0U);
    m_Links.RemoveCell(&read);
}

TEST_F(ChangeFlagsRerunTest, AnUpdateThatRaisesBitsEveryTimeCannotHoldTheBatch)
{
    CRaisingBox& restless = AddRaisingBox();
    restless.AddChangeFlags(ChangeBit::Repaint);
    restless.m_RaiseAlways = ChangeBit::Repaint;
    const RecalcResult result = Batch({&restless});
    EXPECT_EQ(result.outcome, RecalcOutcome::Settled);
    EXPECT_GT(restless.m_Processed, 1);
    EXPECT_LE(restless.m_Processed, 16);

    // The next batch carries out what was left and ends clean.
    restless.m_RaiseAlways = 0;
    restless.m_Processed = 0;
    Batch({&restless});
    EXPECT_EQ(restless.m_Processed, 1);
    EXPECT_EQ(restless.GetChangeFlags(), 0U);
}

// Outside a batch an update takes the bits it was given, also those it does not handle; the
// bits raised while it runs stay, the same bit as one handled before included.
TEST_F(ChangeFlagsRerunTest, AnUpdateLeavesOnlyTheBitsRaisedWhileItRan)
{
    const struct {
        DWORD given;
        DWORD raised;
    } cases[] = {
        {ChangeBit::Repaint | ChangeBit::GlueFrozen | 0x40000000, 0},
        {ChangeBit::Repaint | ChangeBit::SizeChanged, 0},
        {ChangeBit::Repaint, ChangeBit::Repaint},
        {ChangeBit::Repaint | ChangeBit::SizeChanged, ChangeBit::GuideGlue | ChangeBit::Geometry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CRaisingBox& box = AddRaisingBox();
        box.AddChangeFlags(c.given);
        box.m_Raise = c.raised;
        EXPECT_EQ(box.ProcessChangeFlags(), 1);
        EXPECT_EQ(box.GetChangeFlags(), c.raised);
        // Formulas evaluated by the updates still see that the size changed.
        EXPECT_EQ(box.m_SawSizeBit, (c.given & ChangeBit::SizeChanged) != 0);
    }
}
