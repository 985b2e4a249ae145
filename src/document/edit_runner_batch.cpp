// Runs of undo records that change the order of a group's members: the stacking records
// (116 to 119) and the records that put figures back (47). Run one at a time, each record
// takes a member out of its group's list and inserts it again, or inserts a figure, moving the
// list's later entries each time; a step of k such records over a list of n members cost k n.
// A run of them is applied to a tree of the list's order instead and the list rewritten once,
// with the same result and the same inverses as running the records one after the other.

#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/member_order.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"

#include <cstddef>
#include <memory>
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

/// The orders of the groups a run changes, each made from its group's list when first needed
/// and written back to it at the end.
class CRunOrders {
public:
    CMemberOrder& Of(CGroupFigure& group)
    {
        for (auto& [each, order] : m_Orders) {
            if (each == &group)
                return *order;
        }
        m_Orders.emplace_back(&group, std::make_unique<CMemberOrder>(group.GetChildren()));
        return *m_Orders.back().second;
    }

    void WriteBack()
    {
        for (auto& [group, order] : m_Orders)
            group->ReorderChildren(order->GetOrder());
        m_Orders.clear();
    }

private:
    // Few groups take part in a run: a list searched is enough.
    std::vector<std::pair<CGroupFigure*, std::unique_ptr<CMemberOrder>>> m_Orders;
};

} // namespace

std::size_t CSchematDoc::RunOrderRecords(CEditStep& step, std::size_t first,
                                         std::vector<std::unique_ptr<CEditRecord>>& inverses,
                                         BOOL reselect)
{
    const CEditRecord* head = step.GetAt(first);
    if (!head)
        return 0;
    const bool stacking = IsStackingKind(head->GetKind());
    if (!stacking && !IsIndexedRestore(*head))
        return 0;
    std::size_t end = first;
    while (end < step.GetSize() && (stacking ? IsStackingKind(step.GetAt(end)->GetKind())
                                             : IsIndexedRestore(*step.GetAt(end))))
        ++end;
    if (end - first < 2)
        return 0; // one record runs as it is

    CRunOrders orders;
    std::vector<CFigure*> moved;
    for (std::size_t i = first; i < end; ++i) {
        CEditRecord& record = *step.GetAt(i);
        if (stacking) {
            // The inverse holds the index the figure has before the record runs.
            CFigure* figure = record.GetObject();
            auto* parent = figure ? dynamic_cast<CGroupFigure*>(figure->GetParent()) : nullptr;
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
            orders.Of(parent).Insert(figure, static_cast<std::size_t>(payload->index));
            // Added at the end for now: the order puts it in its place.
            InsertFigure(std::move(payload->figure), parent,
                         static_cast<int>(parent.GetChildCount()));
            if (reselect)
                SelectFigureInViews(figure);
        }
        inverses.push_back(std::move(inverse));
    }
    orders.WriteBack();
    for (CFigure* figure : moved)
        figure->Invalidate(); // the same area, drawn in the new order
    return end - first;
}
