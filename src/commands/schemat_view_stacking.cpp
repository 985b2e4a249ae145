// The stacking order commands of the drawing view: Send to Back, Bring to Front, Send to
// Step Back and Bring to Step Front. Each moves the selected figures (or the members selected
// inside groups) within their group's list and records one move per figure, holding the index
// the figure had before it moved.

#include "commands/view_edit_pattern.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/pointer_map.h"
#include "figures/address_filter.h"
#include "figures/group_figure.h"
#include "figures/member_prefetch.h"
#include "platform/framework/cmd_ui.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr UINT ID_SEND_TO_BACK = 32783;
constexpr UINT ID_BRING_TO_FRONT = 32782;
constexpr UINT ID_SEND_TO_STEP_BACK = 33034;
constexpr UINT ID_BRING_TO_STEP_FRONT = 33035;

bool IsStackedGuide(const CFigure* figure)
{
    return const_cast<CFigure*>(figure)->GetType() == FigureType::Guide;
}

/// Counts marked places below a place (a Fenwick tree over a list's indexes).
class CPlaceCounter {
public:
    explicit CPlaceCounter(std::size_t size) : m_Tree(size + 1, 0) {}

    void Mark(std::size_t place)
    {
        for (std::size_t i = place + 1; i < m_Tree.size(); i += i & (~i + 1))
            ++m_Tree[i];
    }
    /// How many marked places lie below the place.
    int CountBelow(std::size_t place) const
    {
        int count = 0;
        for (std::size_t i = place; i > 0; i -= i & (~i + 1))
            count += m_Tree[i];
        return count;
    }

private:
    std::vector<int> m_Tree;
};

/// When at least one in this many of a list's members move, the list is read once for them
/// rather than each looked up in the group's table of places.
constexpr std::size_t kScannedShare = 16;

/// One figure moved to an end of its group's list.
struct EndMove {
    CFigure* figure = nullptr;
    CGroupFigure* parent = nullptr;
    int index = -1; // before the move
};

/// The moves of the figures to the back (front FALSE) or to the front of their groups' lists,
/// one after the other in list order, as single moves would make them: a figure moved to the
/// back lands at index 0, one moved to the front after the last figure that is not a guide.
/// Each group's list is rewritten once, and the indexes before each move are counted rather
/// than searched, so a long list costs one pass however many figures move.
std::vector<EndMove> MoveToEnds(const std::vector<CFigure*>& figures, bool front)
{
    std::vector<EndMove> candidates;
    candidates.reserve(figures.size());
    std::unordered_map<CGroupFigure*, std::size_t> countOf;
    CPointerMap<CFigure, bool> seen;
    seen.Reserve(figures.size());
    for (std::size_t i = 0; i < figures.size(); ++i) {
        // On a long page the figures lie far apart: their parts are asked for some ahead.
        if (i + CMemberPrefetch::kDistance < figures.size())
            CMemberPrefetch::Figure(*figures[i + CMemberPrefetch::kDistance]);
        CFigure* figure = figures[i];
        auto* parent = dynamic_cast<CGroupFigure*>(figure->GetParent());
        if (!parent || IsStackedGuide(figure) || !seen.Insert(figure).second)
            continue;
        candidates.push_back(EndMove{figure, parent, -1});
        ++countOf[parent];
    }
    // A list of which a good share moves is read once for the movers' indexes: the group's
    // table of places would be built for the whole list just before the list is rewritten.
    struct Place {
        CGroupFigure* parent = nullptr;
        int index = -1;
    };
    CPointerMap<CFigure, Place> scanned;
    scanned.Reserve(candidates.size());
    CAddressFilter filter(candidates.size());
    for (const EndMove& candidate : candidates) {
        if (countOf[candidate.parent] * kScannedShare >= candidate.parent->GetChildCount()) {
            scanned.Insert(candidate.figure).first->parent = candidate.parent;
            filter.Add(candidate.figure);
        }
    }
    if (!scanned.IsEmpty()) {
        for (const auto& [parent, count] : countOf) {
            if (count * kScannedShare < parent->GetChildCount())
                continue;
            const auto children = parent->GetChildren();
            for (std::size_t i = 0; i < children.size(); ++i) {
                if (!filter.MayHold(children[i].get()))
                    continue;
                Place* place = scanned.Find(children[i].get());
                if (place && place->parent == parent && place->index < 0)
                    place->index = static_cast<int>(i);
            }
        }
    }
    std::vector<EndMove> moves;
    std::unordered_map<CGroupFigure*, std::vector<std::size_t>> byParent;
    for (const EndMove& candidate : candidates) {
        CFigure* figure = candidate.figure;
        CGroupFigure* parent = candidate.parent;
        const Place* place = scanned.Find(figure);
        const int index = place ? place->index : parent->IndexOf(figure);
        if (index < 0)
            continue;
        byParent[parent].push_back(moves.size());
        moves.push_back(EndMove{figure, parent, index});
    }
    for (auto& [parent, list] : byParent) {
        // Each earlier move changes the figure's index only when it passes the figure: one
        // from behind it to the front, or from in front of it to the back.
        CPlaceCounter counter(parent->GetChildCount());
        std::vector<bool> moving(parent->GetChildCount(), false);
        std::vector<std::size_t> originals(list.size());
        for (std::size_t k = 0; k < list.size(); ++k) {
            EndMove& move = moves[list[k]];
            const auto original = static_cast<std::size_t>(move.index);
            const int below = counter.CountBelow(original);
            const int above = static_cast<int>(k) - below;
            move.index = front ? move.index - below : move.index + above;
            counter.Mark(original);
            moving[original] = true;
            originals[k] = original;
        }
        // The new order as the members' present indexes.
        std::vector<std::size_t> order;
        order.reserve(parent->GetChildCount());
        const auto children = parent->GetChildren();
        if (!front)
            order.insert(order.end(), originals.rbegin(), originals.rend());
        std::size_t guides = children.size();
        while (front && guides > 0 && IsStackedGuide(children[guides - 1].get()))
            --guides;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (front && i == guides)
                order.insert(order.end(), originals.begin(), originals.end());
            if (!moving[i])
                order.push_back(i);
        }
        if (front && guides == children.size())
            order.insert(order.end(), originals.begin(), originals.end());
        parent->ReorderChildrenByIndex(order);
    }
    return moves;
}

} // namespace

void CSchematView::OnUpdateStacking(CCmdUI& ui)
{
    EnableForTargets(*this, ui, {TargetFilter::NotGuide});
}

void CSchematView::OnSendToBack()
{
    MoveSelectionToEnd(false);
}

void CSchematView::OnBringToFront()
{
    MoveSelectionToEnd(true);
    Redraw();
}

void CSchematView::MoveSelectionToEnd(bool front)
{
    if (m_Selection.empty() || !m_pDoc)
        return;
    CViewEditPattern pattern(*this, EditVariant::OrderOnly);
    // An entry's figure is named by no other entry (a figure is selected once, and an active
    // member is no child of the shown group), so the entry's active figure is the one
    // GetActiveFigure finds, without searching the selection for each.
    std::vector<CFigure*> figures;
    figures.reserve(m_Selection.size());
    for (std::size_t e = 0; e < m_Selection.size(); ++e) {
        // Each figure's kind is asked for some entries ahead (a far, cold read on a long page).
        if (e + CMemberPrefetch::kDistance < m_Selection.size())
            __builtin_prefetch(m_Selection[e + CMemberPrefetch::kDistance]->pFigure);
        const SelectionEntry* entry = m_Selection[e];
        if (!IsStackedGuide(entry->pFigure))
            figures.push_back(entry->pActive);
    }
    const int kind = front ? EditKind::SendToFront : EditKind::SendToBack;
    const std::vector<EndMove> moves = MoveToEnds(figures, front);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i + CMemberPrefetch::kDistance < moves.size())
            CMemberPrefetch::Figure(*moves[i + CMemberPrefetch::kDistance].figure);
        pattern.Record(std::make_unique<CEditRecord>(kind, moves[i].figure, moves[i].index));
        moves[i].figure->Invalidate();
    }
    pattern.Finish();
}

void CSchematView::StepSelection(BOOL front)
{
    if (m_Selection.empty() || !m_pDoc || !m_pShownFigure)
        return;
    const int kind = front ? EditKind::SendToStepFront : EditKind::SendToStepBack;
    CViewEditPattern pattern(*this, EditVariant::OrderOnly);
    CGroupFigure& shown = *m_pShownFigure;
    // A selected figure's index in the shown group's list: with many selected the list is read
    // once, rather than the group's table of places built for it (the moves rewrite it).
    const bool scanned = m_Selection.size() * kScannedShare >= shown.GetChildCount();
    CPointerMap<CFigure, int> inShown;
    if (scanned) {
        inShown.Reserve(m_Selection.size());
        CAddressFilter filter(m_Selection.size());
        for (const SelectionEntry* entry : m_Selection) {
            if (entry->pFigure) {
                *inShown.Insert(entry->pFigure).first = -1;
                filter.Add(entry->pFigure);
            }
        }
        const auto children = shown.GetChildren();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (!filter.MayHold(children[i].get()))
                continue;
            if (int* found = inShown.Find(children[i].get()))
                *found = static_cast<int>(i);
        }
    }
    const auto shownIndex = [&](CFigure* figure) {
        if (!scanned)
            return shown.IndexOf(figure);
        const int* found = inShown.Find(figure);
        return found ? *found : -1;
    };
    struct Mover {
        std::size_t index; // in the shown group's list
        CFigure* figure;
    };
    std::vector<Mover> movers;
    movers.reserve(m_Selection.size());
    for (std::size_t e = 0; e < m_Selection.size(); ++e) {
        // Each figure's kind is asked for some entries ahead (a far, cold read on a long page).
        if (e + CMemberPrefetch::kDistance < m_Selection.size())
            __builtin_prefetch(m_Selection[e + CMemberPrefetch::kDistance]->pFigure);
        const SelectionEntry* entry = m_Selection[e];
        CFigure* figure = entry->pFigure;
        if (!figure || IsStackedGuide(figure))
            continue;
        CFigure* active = entry->pActive; // as GetActiveFigure finds it (see above)
        if (!active || active == figure) {
            const int index = shownIndex(figure);
            if (index < 0)
                break; // not in the shown group: the moves made so far stand, and show
            movers.push_back(Mover{static_cast<std::size_t>(index), figure});
            continue;
        }
        // A member selected inside a group takes one step within that group.
        auto* parent = dynamic_cast<CGroupFigure*>(active->GetParent());
        const int d = parent ? parent->IndexOf(active) : -1;
        const int last = parent ? static_cast<int>(parent->GetChildCount()) - 1 : -1;
        if (d < 0 || (!front && d == 0) || (front && d == last))
            continue;
        const int other = front ? d + 1 : d - 1;
        parent->SwapChildren(static_cast<std::size_t>(other), static_cast<std::size_t>(d));
        pattern.Record(std::make_unique<CEditRecord>(kind, active, d));
        active->Invalidate();
    }
    const auto byIndex = [](const Mover& a, const Mover& b) { return a.index < b.index; };
    std::sort(movers.begin(), movers.end(), byIndex);
    movers.erase(std::unique(movers.begin(), movers.end(),
                             [](const Mover& a, const Mover& b) { return a.index == b.index; }),
                 movers.end());
    // The indexes were taken before the steps inside groups: should one of those have changed
    // the shown group's list, they are read again from it.
    const bool placed = std::all_of(movers.begin(), movers.end(), [&](const Mover& mover) {
        return shown.GetChild(mover.index) == mover.figure;
    });
    if (!placed) {
        std::unordered_set<const CFigure*> moving;
        for (const Mover& mover : movers)
            moving.insert(mover.figure);
        movers.clear();
        const auto children = shown.GetChildren();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (moving.contains(children[i].get()))
                movers.push_back(Mover{i, children[i].get()});
        }
    }
    // Walking against the direction of the moves takes a run of adjacent movers along
    // together. A mover is still at its index when its turn comes: only the steps of the
    // movers walked before it, beyond it, have changed the list.
    const std::size_t count = shown.GetChildCount();
    const auto step = [&](std::size_t i, std::size_t other) {
        CFigure* figure = shown.GetChild(i);
        CFigure* neighbour = shown.GetChild(other);
        if (front && IsStackedGuide(neighbour))
            return; // never in front of a guide
        shown.SwapChildren(i, other);
        pattern.Record(std::make_unique<CEditRecord>(kind, figure, static_cast<int>(i)));
        figure->Invalidate();
        neighbour->Invalidate();
    };
    // On a long page the movers and their neighbours lie far apart: their parts are asked for
    // some movers ahead.
    const auto moverAt = [&](std::size_t j) -> const Mover& {
        return movers[front ? movers.size() - 1 - j : j]; // the walk's j-th mover
    };
    for (std::size_t j = 0; j < movers.size(); ++j) {
        if (j + CMemberPrefetch::kDistance < movers.size()) {
            const Mover& later = moverAt(j + CMemberPrefetch::kDistance);
            CMemberPrefetch::Figure(*later.figure);
            const std::size_t other = front ? later.index + 1 : later.index - 1;
            if ((front || later.index > 0) && other < count)
                CMemberPrefetch::Figure(*shown.GetChild(other));
        }
        const std::size_t index = moverAt(j).index;
        if (front && index + 1 < count)
            step(index, index + 1);
        else if (!front && index > 0)
            step(index, index - 1);
    }
    pattern.Finish();
    Redraw();
}

void CSchematView::AddStackingCommands()
{
    AddCommand(ID_SEND_TO_BACK, [this] { OnSendToBack(); });
    AddCommand(ID_BRING_TO_FRONT, [this] { OnBringToFront(); });
    AddCommand(ID_SEND_TO_STEP_BACK, [this] { StepSelection(FALSE); });
    AddCommand(ID_BRING_TO_STEP_FRONT, [this] { StepSelection(TRUE); });
    for (UINT id : {ID_SEND_TO_BACK, ID_BRING_TO_FRONT, ID_SEND_TO_STEP_BACK,
                    ID_BRING_TO_STEP_FRONT})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateStacking(ui); });
}
