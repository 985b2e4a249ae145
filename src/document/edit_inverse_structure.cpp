// The inverses of the records of the figure tree and the pages. Each is built from the model as
// it is before the record runs; what the run takes out of the model is handed to the inverse
// afterwards (HandOverCarried), so that the very group, figure or page comes back.

#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/member_indexes.h"

#include <cstddef>
#include <memory>
#include <utility>

// Turns each change of the tree or page list into its opposite: Regroup with Ungroup,
// RestoreFigure with RemoveFigure, RemovePage with RestorePage. MakeInverseRecord sends these
// kinds here before the record runs, while indexes, members and layers can still be read from the
// model. Parents, figures and members are noted as plain pointers, so building an inverse moves no
// ownership. A record whose payload or target does not fit gives null.
std::unique_ptr<CEditRecord> CSchematDoc::MakeStructureInverse(const CEditRecord& record)
{
    const int kind = record.GetKind();
    switch (kind) {
    case EditKind::Regroup: {
        // The members' places among their siblings now, before they move into the group.
        const auto* payload = record.GetPayloadAs<GroupPayload>();
        if (!payload || !payload->parent)
            return nullptr;
        auto inverse = std::make_unique<UngroupPayload>();
        inverse->parent = payload->parent;
        inverse->index = payload->index;
        // Each member's own index is needed because members need not be neighbours: those at 1 and
        // 4 must return to 1 and 4, not side by side.
        inverse->positions = MemberIndexes(*payload->parent, payload->members);
        return std::make_unique<CEditRecord>(EditKind::Ungroup, nullptr, std::move(inverse));
    }
    case EditKind::Ungroup: {
        const auto* payload = record.GetPayloadAs<UngroupPayload>();
        // The index is checked for a negative value here because the cast to size_t below would
        // turn -1 into a huge index.
        if (!payload || !payload->parent || payload->index < 0)
            return nullptr;
        auto* group = dynamic_cast<CGroupFigure*>(
            payload->parent->GetChild(static_cast<std::size_t>(payload->index)));
        if (!group)
            return nullptr;
        auto inverse = std::make_unique<GroupPayload>();
        // The members are listed in child order, and the group goes on owning them.
        for (const auto& member : group->GetChildren())
            inverse->members.push_back(member.get());
        inverse->parent = payload->parent;
        inverse->index = payload->index;
        inverse->layer = group->GetLayer();
        return std::make_unique<CEditRecord>(EditKind::Regroup, group, std::move(inverse));
    }
    case EditKind::RestoreFigure: {
        const auto* payload = record.GetPayloadAs<FigureRestorePayload>();
        if (!payload || !record.GetObject())
            return nullptr;
        return std::make_unique<CEditRecord>(
            EditKind::RemoveFigure, record.GetObject(),
            std::make_unique<FigureRemovePayload>(payload->parent));
    }
    case EditKind::RemoveFigure: {
        const auto* payload = record.GetPayloadAs<FigureRemovePayload>();
        if (!payload || !payload->parent || !record.GetObject())
            return nullptr;
        auto inverse = std::make_unique<FigureRestorePayload>();
        // The index has to be looked up before the removal, as the parent no longer lists the
        // figure afterwards.
        inverse->index = payload->parent->IndexOf(record.GetObject());
        inverse->parent = payload->parent;
        return std::make_unique<CEditRecord>(EditKind::RestoreFigure, record.GetObject(),
                                             std::move(inverse));
    }
    case EditKind::RemovePage: {
        const auto* payload = record.GetPayloadAs<PageRemovePayload>();
        // An index without a page gives no inverse, since there would be nothing to restore.
        if (!payload || !m_drawing.GetPage(payload->index))
            return nullptr;
        auto inverse = std::make_unique<PageRestorePayload>();
        inverse->index = payload->index;
        inverse->renumber = payload->renumber ? 1 : 0;
        return std::make_unique<CEditRecord>(EditKind::RestorePage, nullptr, std::move(inverse));
    }
    case EditKind::RestorePage: {
        const auto* payload = record.GetPayloadAs<PageRestorePayload>();
        // The page must still be in the record, which holds it until the run puts it back into the
        // drawing.
        if (!payload || !payload->page)
            return nullptr;
        auto inverse = std::make_unique<PageRemovePayload>();
        inverse->index = payload->index;
        inverse->renumber = payload->renumber != 0;
        return std::make_unique<CEditRecord>(EditKind::RemovePage, nullptr, std::move(inverse));
    }
    default: return nullptr;
    }
}
