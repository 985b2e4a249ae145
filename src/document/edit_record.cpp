#include "document/edit_record.h"

#include "app/hyperlink.h"
#include "core/cell.h"
#include "document/page.h"
#include "figure/figure.h"
#include "figures/group_figure.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Visits the members of a group, the members of each group before those of the groups it
// holds, on an explicit stack so that deep nesting costs no native stack. Every member is
// visited after the group that holds it.
template <class Visit>
void ForEachMember(CGroupFigure& group, Visit visit)
{
    std::vector<CGroupFigure*> pending{&group};
    while (!pending.empty()) {
        CGroupFigure* current = pending.back();
        pending.pop_back();
        const auto children = current->GetChildren();
        for (const auto& child : children) {
            if (!visit(*child))
                return;
        }
        // Pushed in reverse so that the first nested group comes out next.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (auto* nested = dynamic_cast<CGroupFigure*>(it->get()))
                pending.push_back(nested);
        }
    }
}

} // namespace

void ReportKindFault(int kind, const char* fault)
{
    std::fprintf(stderr, "Edit record of kind %d not taken back: %s\n", kind, fault);
#ifndef NDEBUG
    std::abort();
#endif
}

std::unique_ptr<LayerPayload> MakeLayerPayload(CFigure& figure)
{
    auto payload = std::make_unique<LayerPayload>();
    payload->layer = figure.GetLayer();
    if (auto* group = dynamic_cast<CGroupFigure*>(&figure)) {
        ForEachMember(*group, [&](CFigure& member) {
            payload->memberLayers.push_back(member.GetLayer());
            return true;
        });
    }
    return payload;
}

void RestoreLayers(CFigure& figure, const LayerPayload& payload)
{
    figure.SetLayer(payload.layer); // a group puts all its members on it
    auto* group = dynamic_cast<CGroupFigure*>(&figure);
    if (!group)
        return;
    std::size_t next = 0;
    ForEachMember(*group, [&](CFigure& member) {
        if (next >= payload.memberLayers.size())
            return false;
        member.SetLayer(payload.memberLayers[next++]);
        return true;
    });
}

std::unique_ptr<CellEditPayload> MakeCellEditPayload(CCell& cell)
{
    auto payload = std::make_unique<CellEditPayload>();
    payload->cell = &cell;
    payload->value = cell.GetValue();
    payload->formula = cell.GetFormula();
    payload->text = cell.GetText();
    payload->kind = cell.GetKind();
    payload->relativeToHeight = 0;
    payload->scaleBase = cell.GetScaledReference();
    payload->glueFormula = cell.IsGlueFormula() ? 1 : 0;
    // The state kept for undo: a user formula running the payload writes back is a restored one.
    payload->restoredFormula =
        (cell.GetKind() & (CellKind::Formula | CellKind::ParentRelative |
                           CellKind::EllipseFormula)) == CellKind::Formula
            ? 1
            : 0;
    payload->state = static_cast<BYTE>((cell.IsVisited() ? CellState::Visited : 0) |
                                       (cell.IsGuarded() ? CellState::Guarded : 0) |
                                       (cell.IsValid() ? CellState::Valid : 0));
    return payload;
}

// The payloads that may hold a figure, a group or a page out of the model delete it here,
// where those types are complete.
GroupPayload::GroupPayload() = default;
GroupPayload::~GroupPayload() = default;
UngroupPayload::UngroupPayload() = default;
UngroupPayload::~UngroupPayload() = default;
PageRemovePayload::PageRemovePayload() = default;
PageRemovePayload::~PageRemovePayload() = default;
PageRestorePayload::PageRestorePayload() = default;
PageRestorePayload::~PageRestorePayload() = default;
FigureRestorePayload::FigureRestorePayload() = default;
FigureRestorePayload::~FigureRestorePayload() = default;
FigureRemovePayload::FigureRemovePayload() = default;
FigureRemovePayload::FigureRemovePayload(CGroupFigure* from) : parent(from) {}
FigureRemovePayload::~FigureRemovePayload() = default;
HyperlinkPayload::HyperlinkPayload() = default;
HyperlinkPayload::HyperlinkPayload(std::unique_ptr<CHyperlink> value) : link(std::move(value)) {}
HyperlinkPayload::~HyperlinkPayload() = default;
