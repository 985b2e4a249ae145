// Runs of undo records that change the order of a group's members: the stacking records
// (116 to 119), the records that put figures back (47) and those that take them out again
// (48). Run one at a time, each record takes a member out of its group's list and inserts it
// again, or inserts or removes a figure, moving the list's later entries each time; a step of
// k such records over a list of n members cost k n. A run of them is applied to a tree of the
// list's order instead and the list rewritten once (a run of removals takes its figures out of
// the list in one pass), with the same result and the same inverses as running the records one
// after the other.

#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/member_order.h"
#include "document/member_positions.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/member_prefetch.h"
#include "geometry/figure/figure_parts_prefetch.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool IsStackingKind(int kind)
{
    return kind >= EditKind::SendToFront && kind <= EditKind::SendToStepBack;
}

// A figure put back at a given index; one added at the end (index -1) goes in front of the
// guides, which the order does not track, so it runs alone.
bool IsIndexedRestore(const CEditRecord& record)
{
    if (record.GetKind() != EditKind::RestoreFigure)
        return false;
    const auto* payload = record.GetPayloadAs<FigureRestorePayload>();
    return !payload || payload->index >= 0;
}

// A figure taken out of its group (the redo of a delete).
bool IsRemoval(const CEditRecord& record)
{
    if (record.GetKind() != EditKind::RemoveFigure)
        return false;
    const auto* payload = record.GetPayloadAs<FigureRemovePayload>();
    return payload && payload->parent && record.GetObject();
}

/// How many of the marked list positions lie before a position (a Fenwick tree): the members
/// a run of removals has taken out ahead of a figure that is still in the list.
class CTakenPositions {
public:
    explicit CTakenPositions(std::size_t size) : m_Counts(size + 1, 0) {}
    void Mark(std::size_t position)
    {
        for (std::size_t i = position + 1; i < m_Counts.size(); i += i & (~i + 1))
            ++m_Counts[i];
    }
    int CountBefore(std::size_t position) const
    {
        int count = 0;
        for (std::size_t i = position; i > 0; i -= i & (~i + 1))
            count += m_Counts[i];
        return count;
    }

private:
    std::vector<int> m_Counts;
};

/// Runs the removals of distinct members of one group from `first` on, as RemoveFigure runs
/// each: the figure is detached while it is still in the list, and its inverse puts it back at
/// the index it has once the earlier ones are out. The figures leave the list and the views'
/// selections in one pass at the end. Cell edits of members not yet taken out may lie between
/// the removals (a delete records the formulas it clears before each figure goes): they run in
/// their places as they run alone. Answers how many records ran; 0 for fewer than two
/// removals.
std::size_t RunRemovals(CSchematDoc& document, CEditStep& step, std::size_t first,
                        std::vector<std::unique_ptr<CEditRecord>>& inverses, BOOL reselect)
{
    CGroupFigure& parent = *step.GetAt(first)->GetPayloadAs<FigureRemovePayload>()->parent;
    // The figures the run may take out: the run's rules below short of the test that the
    // figure is still in the list, so the run ends there or sooner. Only they are looked for,
    // and only when two or more might run: the undo of a paste alternates one removal with
    // the edits of the figure removed, and a search of the whole step and list before each
    // of them made that undo quadratic.
    std::vector<CFigure*> candidates;
    {
        std::unordered_set<const CFigure*> named;
        for (std::size_t i = first; i < step.GetSize(); ++i) {
            const CEditRecord& record = *step.GetAt(i);
            CFigure* figure = record.GetObject();
            if (IsRemoval(record)) {
                if (record.GetPayloadAs<FigureRemovePayload>()->parent != &parent ||
                    !named.insert(figure).second)
                    break;
                candidates.push_back(figure);
                continue;
            }
            if (record.GetKind() != EditKind::CellEdit || !figure ||
                figure->GetParent() != &parent || named.contains(figure))
                break;
        }
    }
    if (candidates.size() < 2)
        return 0;
    // Their places, found in one walk of the list.
    const CPointerMap<CFigure, int> positions = FindMemberPositions(parent, candidates);
    std::unordered_set<const CFigure*> distinct;
    std::size_t end = first;
    std::size_t removals = 0;
    for (std::size_t i = first; i < step.GetSize(); ++i) {
        const CEditRecord& record = *step.GetAt(i);
        const CFigure* figure = record.GetObject();
        if (IsRemoval(record)) {
            if (record.GetPayloadAs<FigureRemovePayload>()->parent != &parent ||
                !positions.Contains(figure) || !distinct.insert(figure).second)
                break;
            ++removals;
            end = i + 1;
            continue;
        }
        if (record.GetKind() != EditKind::CellEdit || !figure || figure->GetParent() != &parent ||
            distinct.contains(figure))
            break;
    }
    if (removals < 2)
        return 0;
    CTakenPositions taken(parent.GetChildCount());
    std::vector<CFigure*> figures;
    std::vector<FigureRestorePayload*> payloads;
    figures.reserve(removals);
    payloads.reserve(removals);
    // Every record of the run names a member of the group, in it until the run ends.
    const auto figureAt = [&](std::size_t j) { return step.GetAt(j)->GetObject(); };
    for (std::size_t i = first; i < end; ++i) {
        CFigurePartsPrefetch::Ahead(i, end, figureAt);
        CEditRecord& record = *step.GetAt(i);
        if (!IsRemoval(record)) {
            // A cell edit carries nothing for its inverse to take over.
            std::unique_ptr<CEditRecord> inverse = document.MakeInverseRecord(record);
            document.RunEditRecord(record, reselect);
            inverses.push_back(std::move(inverse));
            continue;
        }
        CFigure* figure = record.GetObject();
        const int found = FoundMemberPosition(positions, parent, figure);
        if (found < 0) {
            inverses.push_back(nullptr); // no longer the group's: nothing to take out
            continue;
        }
        const auto position = static_cast<std::size_t>(found);
        auto payload = std::make_unique<FigureRestorePayload>();
        payload->index = static_cast<int>(position) - taken.CountBefore(position);
        payload->parent = &parent;
        payloads.push_back(payload.get());
        inverses.push_back(
            std::make_unique<CEditRecord>(EditKind::RestoreFigure, figure, std::move(payload)));
        document.DetachFigure(*figure, parent);
        taken.Mark(position);
        figures.push_back(figure);
    }
    std::vector<std::unique_ptr<CFigure>> removed = document.TakeDetachedFigures(figures, parent);
    for (std::size_t i = 0; i < removed.size(); ++i)
        payloads[i]->figure = std::move(removed[i]);
    return end - first;
}

/// Where figures put back one after the other, each at an index of its group's list, end up.
/// The figures are added at the end of the list as they come; PutInPlace then moves them to
/// where inserting each at its index would have left it. The places are found from the last
/// figure back (each figure's place is its index counted over the places the later ones leave
/// free), so that a run of k figures over n members costs about n + k log n.
class CPutBackOrder {
public:
    explicit CPutBackOrder(std::size_t members) : m_nMembers(members) {}

    /// The figure is put at the index of the list as it is by then (clamped to its end).
    void Insert(CFigure* figure, std::size_t index)
    {
        m_Indexes.push_back(std::min(index, m_nMembers + m_Figures.size()));
        m_Figures.push_back(figure);
    }

    /// Moves the figures from the end of the group's list to their places; leaves a list that
    /// does not end with them, in their order, as it is.
    void PutInPlace(CGroupFigure& group) const
    {
        const std::size_t count = m_Figures.size();
        if (count == 0 || group.GetChildCount() != m_nMembers + count)
            return;
        std::vector<int> tail(count);
        for (std::size_t j = 0; j < count; ++j) {
            if (group.GetChild(m_nMembers + j) != m_Figures[j])
                return;
            tail[j] = static_cast<int>(m_nMembers + j);
        }
        const std::vector<std::size_t> places = GetPlaces();
        std::vector<std::size_t> byPlace(count);
        for (std::size_t j = 0; j < count; ++j)
            byPlace[j] = j;
        std::sort(byPlace.begin(), byPlace.end(),
                  [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
        std::vector<std::unique_ptr<CFigure>> taken = group.TakeChildren(tail);
        std::vector<std::unique_ptr<CFigure>> figures(count);
        std::vector<int> indexes(count);
        for (std::size_t i = 0; i < count; ++i) {
            figures[i] = std::move(taken[byPlace[i]]);
            indexes[i] = static_cast<int>(places[byPlace[i]]);
        }
        group.InsertChildren(std::move(figures), indexes);
    }

private:
    /// Each figure's index in the list once all are in.
    std::vector<std::size_t> GetPlaces() const
    {
        const std::size_t size = m_nMembers + m_Figures.size();
        // free[i] of a Fenwick tree: how many of the places (i - (i & -i), i] are still free.
        std::vector<std::size_t> free(size + 1);
        for (std::size_t i = 1; i <= size; ++i)
            free[i] = i & (~i + 1);
        std::size_t top = 1;
        while (top * 2 <= size)
            top *= 2;
        std::vector<std::size_t> places(m_Figures.size());
        for (std::size_t j = m_Figures.size(); j-- > 0;) {
            // The (index + 1)-th free place, taken.
            std::size_t place = 0;
            std::size_t wanted = m_Indexes[j] + 1;
            for (std::size_t step = top; step > 0; step /= 2) {
                if (place + step <= size && free[place + step] < wanted) {
                    place += step;
                    wanted -= free[place];
                }
            }
            places[j] = place;
            for (std::size_t i = place + 1; i <= size; i += i & (~i + 1))
                --free[i];
        }
        return places;
    }

    std::size_t m_nMembers;
    std::vector<CFigure*> m_Figures;
    std::vector<std::size_t> m_Indexes;
};

/// A run of stacking records over one group's members in which each figure moves once, the
/// targets do not rise from one record to the next, and the figures come in the order of their
/// places (each after the one before, or each before it): the undo and the redo of Bring to
/// Front and Send to Back run so. The list is kept linked, with one cursor where the last
/// figure was taken out and one where the last was put in; under those conditions each walks
/// one way to the next figure or target (the second at most a step back), so the run costs one
/// pass over the list and about k, with the order and the inverses of running the records one
/// after the other. FALSE, changing nothing, for any other run.
bool RunSweptMoves(CEditStep& step, std::size_t first, std::size_t end,
                   std::span<CGroupFigure* const> parents,
                   std::vector<std::unique_ptr<CEditRecord>>& inverses,
                   std::vector<CFigure*>& moved)
{
    const std::size_t count = end - first;
    CGroupFigure* parent = parents.empty() ? nullptr : parents.front();
    if (!parent || count < 2)
        return false;
    const std::size_t size = parent->GetChildCount();
    std::vector<CFigure*> figures(count);
    std::vector<std::size_t> targets(count);
    for (std::size_t i = 0; i < count; ++i) {
        const CEditRecord& record = *step.GetAt(first + i);
        const int target = record.GetValue();
        if (parents[i] != parent || target < 0 || static_cast<std::size_t>(target) >= size ||
            (i > 0 && static_cast<std::size_t>(target) > targets[i - 1]))
            return false;
        figures[i] = record.GetObject();
        targets[i] = static_cast<std::size_t>(target);
    }
    // Every figure a member, none named twice.
    const CPointerMap<CFigure, int> positions = FindMemberPositions(*parent, figures);
    if (positions.GetCount() != count)
        return false;
    std::vector<int> places(count);
    for (std::size_t i = 0; i < count; ++i)
        places[i] = *positions.Find(figures[i]);
    const bool ascending = places[1] > places[0];
    for (std::size_t i = 1; i < count; ++i) {
        if ((places[i] > places[i - 1]) != ascending)
            return false;
    }

    // Node m is the member at index m of the starting list; two ends close the chain.
    const int members = static_cast<int>(size);
    const int head = members;
    const int tail = members + 1;
    std::vector<int> next(size + 2);
    std::vector<int> prev(size + 2);
    for (int m = 0; m < members; ++m) {
        next[m] = m + 1;
        prev[m] = m - 1;
    }
    prev[0] = head;
    next[members - 1] = tail;
    next[head] = 0;
    prev[tail] = members - 1;
    // Each cursor is a node and its index in the list (the head's -1, the tail's the count).
    int taken = ascending ? head : tail;
    int takenAt = ascending ? -1 : members;
    int put = tail;
    int putAt = members;
    std::vector<int> before(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int node = places[i];
        // The figure lies beyond the last one taken out, the way the places run.
        while (taken != node) {
            taken = ascending ? next[taken] : prev[taken];
            takenAt += ascending ? 1 : -1;
            if (taken == head || taken == tail)
                return false; // not reached: the figures keep their order until they move
        }
        const int at = takenAt;
        before[i] = at;
        if (put == node) {
            put = next[node];
            putAt = at;
        } else if (putAt > at) {
            --putAt;
        }
        taken = ascending ? prev[node] : next[node];
        takenAt = ascending ? at - 1 : at;
        next[prev[node]] = next[node];
        prev[next[node]] = prev[node];
        // Put in before the member now at the target (the tail past the last).
        const auto target = static_cast<int>(targets[i]);
        while (putAt > target) {
            put = prev[put];
            --putAt;
        }
        while (putAt < target) {
            put = next[put];
            ++putAt;
        }
        next[prev[put]] = node;
        prev[node] = prev[put];
        next[node] = put;
        prev[put] = node;
        put = node;
        if (takenAt >= target)
            ++takenAt;
    }
    std::vector<std::size_t> order;
    order.reserve(size);
    for (int m = next[head]; m != tail; m = next[m])
        order.push_back(static_cast<std::size_t>(m));
    if (!parent->ReorderChildrenByIndex(order))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const CEditRecord& record = *step.GetAt(first + i);
        inverses.push_back(std::make_unique<CEditRecord>(record.GetKind(), figures[i], before[i]));
        moved.push_back(figures[i]);
    }
    return true;
}

/// The orders of the groups a run changes, each made from its group's list when first needed
/// and written back to it at the end: a tree of the members for a run of stacking records (the
/// figures the run moves named first), the places of the figures for a run that only puts
/// figures back.
class CRunOrders {
public:
    explicit CRunOrders(CMemberOrder::Reach reach = CMemberOrder::Reach::Far) : m_Reach(reach) {}

    /// Names a figure the run moves within the group, before the group's order is made.
    void NameMover(CGroupFigure& group, CFigure* figure)
    {
        for (auto& [each, movers] : m_Movers) {
            if (each == &group) {
                movers.push_back(figure);
                return;
            }
        }
        m_Movers.emplace_back(&group, std::vector<CFigure*>{figure});
    }

    CMemberOrder& Of(CGroupFigure& group)
    {
        for (auto& [each, order] : m_Orders) {
            if (each == &group)
                return *order;
        }
        std::span<CFigure* const> movers;
        for (const auto& [each, named] : m_Movers) {
            if (each == &group)
                movers = named;
        }
        m_Orders.emplace_back(&group,
                              std::make_unique<CMemberOrder>(group.GetChildren(), movers, m_Reach));
        return *m_Orders.back().second;
    }

    CPutBackOrder& PutBackInto(CGroupFigure& group)
    {
        for (auto& [each, order] : m_PutBacks) {
            if (each == &group)
                return order;
        }
        return m_PutBacks.emplace_back(&group, CPutBackOrder(group.GetChildCount())).second;
    }

    void WriteBack()
    {
        for (auto& [group, order] : m_Orders)
            group->ReorderChildrenByIndex(order->GetOrder());
        m_Orders.clear();
        for (auto& [group, order] : m_PutBacks)
            order.PutInPlace(*group);
        m_PutBacks.clear();
    }

private:
    CMemberOrder::Reach m_Reach;
    // Few groups take part in a run: a list searched is enough.
    std::vector<std::pair<CGroupFigure*, std::vector<CFigure*>>> m_Movers;
    std::vector<std::pair<CGroupFigure*, std::unique_ptr<CMemberOrder>>> m_Orders;
    std::vector<std::pair<CGroupFigure*, CPutBackOrder>> m_PutBacks;
};

} // namespace

std::size_t CSchematDoc::RunOrderRecords(CEditStep& step, std::size_t first,
                                         std::vector<std::unique_ptr<CEditRecord>>& inverses,
                                         BOOL reselect)
{
    const CEditRecord* head = step.GetAt(first);
    if (!head)
        return 0;
    if (IsRemoval(*head))
        return RunRemovals(*this, step, first, inverses, reselect);
    const bool stacking = IsStackingKind(head->GetKind());
    if (!stacking && !IsIndexedRestore(*head))
        return 0;
    std::size_t end = first;
    while (end < step.GetSize() && (stacking ? IsStackingKind(step.GetAt(end)->GetKind())
                                             : IsIndexedRestore(*step.GetAt(end))))
        ++end;
    if (end - first < 2)
        return 0; // one record runs as it is

    // Steps past a neighbour move each figure a place or so: the orders are kept as plain
    // lists, which such moves change at the cost of the places they pass (see also below).
    bool steps = stacking;
    for (std::size_t i = first; steps && i < end; ++i) {
        const int kind = step.GetAt(i)->GetKind();
        steps = kind == EditKind::SendToStepFront || kind == EditKind::SendToStepBack;
    }
    CRunOrders orders(steps ? CMemberOrder::Reach::Near : CMemberOrder::Reach::Far);
    std::vector<CFigure*> moved;
    // The figures the records put back (each is bound and measured, its parts read), asked
    // for ahead of their turns; a record that puts back no figure of its own names none.
    std::vector<CFigure*> putBack;
    // A stacking record's group, read once here: on a long page each figure lies far from the
    // one before, and its parts are asked for some records ahead.
    std::vector<CGroupFigure*> parents;
    if (stacking) {
        parents.reserve(end - first);
        for (std::size_t i = first; i < end; ++i) {
            if (i + CMemberPrefetch::kDistance < end) {
                if (const CFigure* ahead = step.GetAt(i + CMemberPrefetch::kDistance)->GetObject())
                    CMemberPrefetch::Figure(*ahead);
            }
            CFigure* figure = step.GetAt(i)->GetObject();
            auto* parent = figure ? dynamic_cast<CGroupFigure*>(figure->GetParent()) : nullptr;
            if (parent)
                orders.NameMover(*parent, figure);
            parents.push_back(parent);
        }
    } else {
        putBack.reserve(end - first);
        for (std::size_t i = first; i < end; ++i) {
            const CEditRecord& record = *step.GetAt(i);
            const auto* payload = record.GetPayloadAs<FigureRestorePayload>();
            putBack.push_back(payload && payload->figure.get() == record.GetObject()
                                  ? payload->figure.get()
                                  : nullptr);
        }
    }
    std::size_t next = first;
    // Far moves that sweep the list one way (the undo and redo of Bring to Front and Send to
    // Back) need no order: the list is rewritten in one pass.
    if (stacking && !steps && RunSweptMoves(step, first, end, parents, inverses, moved))
        next = end;
    // A step past a neighbour exchanges the figure with the member next to it: while each
    // figure is found beside its target, the lists are changed in place, with no pass over
    // them. The first record that finds its figure elsewhere (or a target outside the list)
    // leaves the rest of the run to the orders, made from the lists as they are then.
    for (; steps && next < end; ++next) {
        CEditRecord& record = *step.GetAt(next);
        CFigure* figure = record.GetObject();
        CGroupFigure* parent = parents[next - first];
        if (!parent) {
            inverses.push_back(nullptr);
            continue;
        }
        const int target = record.GetValue();
        if (target < 0 || static_cast<std::size_t>(target) >= parent->GetChildCount())
            break;
        const auto to = static_cast<std::size_t>(target);
        std::size_t at = to;
        if (parent->GetChild(at) != figure) {
            if (to > 0 && parent->GetChild(to - 1) == figure)
                at = to - 1;
            else if (parent->GetChild(to + 1) == figure)
                at = to + 1;
            else
                break;
        }
        inverses.push_back(
            std::make_unique<CEditRecord>(record.GetKind(), figure, static_cast<int>(at)));
        parent->SwapChildren(at, to);
        moved.push_back(figure);
    }
    for (std::size_t i = next; i < end; ++i) {
        if (!stacking)
            CFigurePartsPrefetch::Ahead(i - first, putBack.size(),
                                        [&](std::size_t j) { return putBack[j]; });
        CEditRecord& record = *step.GetAt(i);
        if (stacking) {
            // The inverse holds the index the figure has before the record runs.
            CFigure* figure = record.GetObject();
            CGroupFigure* parent = parents[i - first];
            CMemberOrder* order = parent ? &orders.Of(*parent) : nullptr;
            const int index = order ? order->IndexOf(figure) : -1;
            if (index < 0) {
                inverses.push_back(nullptr);
                continue;
            }
            inverses.push_back(std::make_unique<CEditRecord>(record.GetKind(), figure, index));
            const int target = record.GetValue();
            if (target >= 0 && static_cast<std::size_t>(target) < order->GetSize()) {
                order->Move(figure, static_cast<std::size_t>(target));
                moved.push_back(figure);
            }
            continue;
        }
        std::unique_ptr<CEditRecord> inverse = MakeStructureInverse(record);
        auto* payload = record.GetPayloadAs<FigureRestorePayload>();
        if (payload && payload->figure && payload->figure.get() == record.GetObject() &&
            payload->parent) {
            CGroupFigure& parent = *payload->parent;
            CFigure* figure = payload->figure.get();
            orders.PutBackInto(parent).Insert(figure, static_cast<std::size_t>(payload->index));
            // Added at the end for now: the order puts it in its place.
            InsertFigure(std::move(payload->figure), parent,
                         static_cast<int>(parent.GetChildCount()));
            if (reselect)
                SelectFigureInViews(figure);
        }
        inverses.push_back(std::move(inverse));
    }
    orders.WriteBack();
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (i + CMemberPrefetch::kDistance < moved.size())
            CMemberPrefetch::Figure(*moved[i + CMemberPrefetch::kDistance]);
        moved[i]->Invalidate(); // the same area, drawn in the new order
    }
    return end - first;
}
