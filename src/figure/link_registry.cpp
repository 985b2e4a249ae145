#include "figure/link_registry.h"

#include "core/cell.h"
#include "figure/figure.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The entries a cell or figure is listed under are few (the references of one formula, the
// two ends of a connector), so short lists serve.
template <class Key, class Entry>
void Unlist(CPointerMap<Key, CSmallList<Entry*, 2>>& lists, const Key* key, Entry* entry)
{
    CSmallList<Entry*, 2>* list = lists.Find(key);
    if (!list)
        return;
    list->Remove(entry);
    if (list->IsEmpty())
        lists.Erase(key);
}

bool IsGluedTo(const CFigure& connector, const CFigure* target)
{
    return connector.GetBeginConnect() == target || connector.GetEndConnect() == target;
}

bool RefersToRow(const CCell* x, const CCell* y, const CConnectRow& row)
{
    return x == &row.X || x == &row.Y || y == &row.X || y == &row.Y;
}

} // namespace

CLinkRegistry::~CLinkRegistry() = default;

// ---- Which cells read which

ReferenceEntry* CLinkRegistry::FindEntry(const CCell* cell) const
{
    const std::unique_ptr<ReferenceEntry>* entry = m_References.Find(cell);
    return entry ? entry->get() : nullptr;
}

void CLinkRegistry::AddDependant(CCell* referenced, CFigure* referencedFigure, CCell* dependant,
                                 CFigure* dependantFigure)
{
    if (!referenced || !dependant)
        return;
    std::unique_ptr<ReferenceEntry>& slot = *m_References.Insert(referenced).first;
    if (!slot) {
        slot = std::make_unique<ReferenceEntry>(referenced, referencedFigure);
        referenced->SetReferenced();
    }
    ReferenceEntry* entry = slot.get();
    if (entry->m_Dependants.Add(dependant, dependantFigure))
        m_EntriesOfDependant.Insert(dependant).first->PushBack(entry);
}

void CLinkRegistry::DeleteEntry(ReferenceEntry& entry)
{
    DropDirty(entry);
    CCell* cell = entry.m_pCell;
    if (entry.m_pFigure)
        entry.m_pFigure->ReleaseReferencedCell(cell);
    else
        cell->ClearReferenced(); // a cell of the drawing, not of a figure
    m_References.Erase(cell);    // deletes the entry
}

void CLinkRegistry::RemoveCell(CCell* cell)
{
    CSmallList<ReferenceEntry*, 2>* listed = m_EntriesOfDependant.Find(cell);
    if (!listed)
        return;
    const CSmallList<ReferenceEntry*, 2> entries = std::move(*listed);
    m_EntriesOfDependant.Erase(cell);
    for (std::size_t i = entries.GetSize(); i-- > 0;) {
        ReferenceEntry& entry = *entries[i];
        entry.m_Dependants.Remove(cell);
        if (entry.m_Dependants.IsEmpty())
            DeleteEntry(entry);
    }
}

void CLinkRegistry::RemoveReferencesTo(CCell* cell, BOOL clearDependants)
{
    std::unique_ptr<ReferenceEntry>* found = m_References.Find(cell);
    if (!found)
        return;
    std::unique_ptr<ReferenceEntry> entry = std::move(*found);
    m_References.Erase(cell);
    DropDirty(*entry);

    // Unlisted first: clearing a reader's formula below removes its registrations, and the
    // entry must no longer be among them.
    const auto dependants = entry->m_Dependants.GetItems();
    for (const auto& item : dependants)
        Unlist(m_EntriesOfDependant, static_cast<const CCell*>(item.key), entry.get());
    if (clearDependants) {
        for (const auto& item : dependants) {
            item.key->SetGuarded(FALSE);
            if (item.extra)
                item.extra->ClearCellFormula(item.key, TRUE);
            else
                item.key->ClearFormula();
        }
    }
    if (entry->m_pFigure)
        entry->m_pFigure->ReleaseReferencedCell(cell);
    else
        cell->ClearReferenced();
}

// ---- The change batch

void CLinkRegistry::BeginUpdate()
{
    if (m_bRecalculating)
        return; // a change opened by an update joins the running batch
    m_ChangedFigures.clear();
    m_ChangedFigureSet.Clear();
    ClearDirty();
    m_ChangedCells.Clear();
    m_Reglue.clear();
    m_ReglueSet.Clear();
}

void CLinkRegistry::AddChangedFigure(CFigure* figure)
{
    if (figure && m_ChangedFigureSet.Insert(figure))
        m_ChangedFigures.push_back(figure);
}

void CLinkRegistry::AddReglue(CFigure* connector)
{
    if (connector && m_ReglueSet.Insert(connector))
        m_Reglue.push_back(connector);
}

BOOL CLinkRegistry::IsCellPending(const CCell* cell) const
{
    return m_ChangedCells.Contains(cell);
}

void CLinkRegistry::UnscheduleCell(const CCell* cell)
{
    m_ChangedCells.Erase(cell);
}

BOOL CLinkRegistry::CellChanged(CCell* cell, CFigure* figure)
{
    if (!cell || m_ChangedCells.Contains(cell))
        return FALSE;
    try {
        AddChangedFigure(figure);
        if (!cell->IsReferenced())
            return TRUE;
        m_ChangedCells.Insert(cell);
        MarkDirty(cell);
        if (!cell->IsGuarded())
            cell->SetVisited(TRUE); // its value is already current
        return TRUE;
    } catch (const std::exception&) {
        return FALSE; // out of memory while marking: the batch recalculates what it has
    }
}

void CLinkRegistry::PushDirty(ReferenceEntry& entry)
{
    entry.m_IsDirty = true;
    entry.m_DirtySlot = m_Dirty.size();
    m_Dirty.push_back(&entry);
    ++m_DirtyCount;
}

void CLinkRegistry::DropDirty(ReferenceEntry& entry)
{
    if (!entry.m_IsDirty)
        return;
    m_Dirty[entry.m_DirtySlot] = nullptr;
    entry.m_IsDirty = false;
    --m_DirtyCount;
}

ReferenceEntry* CLinkRegistry::PopDirty()
{
    while (m_DirtyHead < m_Dirty.size()) {
        ReferenceEntry* entry = m_Dirty[m_DirtyHead++];
        if (!entry)
            continue;
        entry->m_IsDirty = false;
        --m_DirtyCount;
        return entry;
    }
    m_Dirty.clear();
    m_DirtyHead = 0;
    return nullptr;
}

void CLinkRegistry::ClearDirty()
{
    for (std::size_t slot = m_DirtyHead; slot < m_Dirty.size(); ++slot) {
        if (m_Dirty[slot])
            m_Dirty[slot]->m_IsDirty = false;
    }
    m_Dirty.clear();
    m_DirtyHead = 0;
    m_DirtyCount = 0;
}

// Schedules the entry of the cell and, depth first in registration order, the entries of every
// cell that reads it, clearing their visited state so that the pass evaluates them. An entry
// already scheduled ends the walk there, which is also what ends a circular reference.
void CLinkRegistry::MarkDirty(CCell* cell)
{
    ReferenceEntry* first = FindEntry(cell);
    if (!first || first->m_IsDirty)
        return;
    cell->SetVisited(FALSE);
    PushDirty(*first);

    struct Frame {
        const ReferenceEntry* entry;
        std::size_t nextSlot;
    };
    std::vector<Frame> stack{{first, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& dependants = frame.entry->m_Dependants;
        if (frame.nextSlot >= dependants.GetSlotCount()) {
            stack.pop_back();
            continue;
        }
        CCell* dependant = dependants.GetSlot(frame.nextSlot++).key;
        if (!dependant)
            continue;
        dependant->SetVisited(FALSE);
        ReferenceEntry* next = FindEntry(dependant);
        if (!next || next->m_IsDirty)
            continue;
        PushDirty(*next);
        stack.push_back({next, 0}); // invalidates `frame`, which is not used again
    }
}

void CLinkRegistry::RecalcEntry(ReferenceEntry& entry)
{
    CCell* cell = entry.m_pCell;
    // A copy: recalculating a reader may recompile formulas and so change the entry, or
    // delete it. The buffer is taken from the registry so that no entry allocates.
    std::vector<CLinkList<CCell, CFigure*>::Item> readers;
    readers.swap(m_Scratch);
    readers.clear();
    entry.m_Dependants.CopyItems(readers);
    cell->Recalc();
    m_ChangedCells.Insert(cell);
    for (const auto& item : readers) {
        m_ChangedCells.Insert(item.key);
        item.key->Recalc(); // evaluated once per batch: Recalc skips visited cells
        if (!item.extra)
            continue;
        item.extra->OnCellChanged(item.key);
        AddChangedFigure(item.extra);
    }
    readers.swap(m_Scratch);
}

void CLinkRegistry::RunPass()
{
    while (ReferenceEntry* entry = PopDirty())
        RecalcEntry(*entry);
    // The lists may grow while they are walked; each figure is in them once.
    for (std::size_t i = 0; i < m_ChangedFigures.size(); ++i)
        m_ChangedFigures[i]->ProcessChangeFlags();
    for (std::size_t i = 0; i < m_Reglue.size(); ++i)
        m_Reglue[i]->GlueEndsToTargets();
    m_Reglue.clear();
    m_ReglueSet.Clear();
}

RecalcResult CLinkRegistry::Recalculate()
{
    RecalcResult result;
    // An update that ends a change of its own while the batch runs (placing the origin at the
    // pin does) leaves its work to the running batch: a nested run would empty the schedule
    // the outer one is walking.
    if (m_bRecalculating)
        return result;
    m_bRecalculating = true;
    try {
        for (;;) {
            ++result.passes;
            RunPass();
            if (m_DirtyCount == 0)
                break;
            if (result.passes >= kMaxPasses) {
                result.outcome = RecalcOutcome::PassLimit;
                break;
            }
        }
    } catch (const std::exception& error) {
        result.outcome = RecalcOutcome::Failed;
        result.failure = error.what();
    }
    ClearDirty();
    m_Reglue.clear();
    m_ReglueSet.Clear();
    m_ChangedCells.Clear();
    m_bRecalculating = false;
    return result;
}

// ---- Which figures are glued to which

GlueEntry* CLinkRegistry::FindGlue(const CFigure* target) const
{
    const std::unique_ptr<GlueEntry>* entry = m_GlueTargets.Find(target);
    return entry ? entry->get() : nullptr;
}

void CLinkRegistry::AddGlue(CFigure* connector, CFigure* target)
{
    if (!connector || !target)
        return;
    std::unique_ptr<GlueEntry>& slot = *m_GlueTargets.Insert(target).first;
    if (!slot)
        slot = std::make_unique<GlueEntry>(target, m_NextGlueSequence++);
    GlueEntry* entry = slot.get();
    if (entry->m_Connectors.Add(connector))
        m_EntriesOfConnector.Insert(connector).first->PushBack(entry);
}

void CLinkRegistry::ForgetConnector(GlueEntry& entry, CFigure* connector)
{
    entry.m_Connectors.Remove(connector);
    Unlist(m_EntriesOfConnector, static_cast<const CFigure*>(connector), &entry);
}

void CLinkRegistry::DeleteGlueEntry(GlueEntry& entry)
{
    for (const auto& item : entry.m_Connectors.GetItems())
        Unlist(m_EntriesOfConnector, static_cast<const CFigure*>(item.key), &entry);
    m_GlueTargets.Erase(entry.m_pTarget);
}

void CLinkRegistry::RemoveGlue(CFigure* connector, CFigure* target, int ends)
{
    GlueEntry* entry = FindGlue(target);
    if (!entry || !entry->m_Connectors.Contains(connector))
        return;
    if (connector->Disconnect(target, ends))
        ForgetConnector(*entry, connector);
    if (entry->m_Connectors.IsEmpty())
        DeleteGlueEntry(*entry);
}

void CLinkRegistry::DisconnectAll(CFigure* target)
{
    GlueEntry* entry = FindGlue(target);
    if (!entry)
        return;
    for (const auto& item : entry->m_Connectors.GetItems())
        item.key->Disconnect(target, EndFlag::Both);
    DeleteGlueEntry(*entry);
}

void CLinkRegistry::DisconnectPoint(CFigure* target, int index)
{
    GlueEntry* entry = FindGlue(target);
    const CConnectRow* row = target ? target->GetConnectionPoint(index) : nullptr;
    if (!entry || !row)
        return;
    const auto connectors = entry->m_Connectors.GetItems();
    for (auto it = connectors.rbegin(); it != connectors.rend(); ++it) {
        CFigure* connector = it->key;
        bool dropped = false;
        if (RefersToRow(connector->m_BeginXRef.GetTarget(), connector->m_BeginYRef.GetTarget(),
                        *row)) {
            connector->Disconnect(target, EndFlag::Begin);
            dropped = true;
        }
        if (RefersToRow(connector->m_EndXRef.GetTarget(), connector->m_EndYRef.GetTarget(), *row)) {
            connector->Disconnect(target, EndFlag::End);
            dropped = true;
        }
        if (dropped && !IsGluedTo(*connector, target))
            ForgetConnector(*entry, connector);
    }
    if (entry->m_Connectors.IsEmpty())
        DeleteGlueEntry(*entry);
}

void CLinkRegistry::MarkGluedForRecalc(CFigure* target)
{
    const GlueEntry* entry = FindGlue(target);
    if (!entry)
        return;
    for (const auto& item : entry->m_Connectors.GetItems())
        AddReglue(item.key);
}

void CLinkRegistry::GetGluedConnectors(CFigure* target, CFigureList& out) const
{
    const GlueEntry* entry = FindGlue(target);
    if (!entry)
        return;
    out.clear();
    for (const auto& item : entry->m_Connectors.GetItems())
        out.push_back(item.key);
}

void CLinkRegistry::CollectLinkedTargets(CFigure* target, CFigureList& out) const
{
    const GlueEntry* entry = FindGlue(target);
    if (!entry)
        return;
    for (const auto& item : entry->m_Connectors.GetItems()) {
        const CSmallList<GlueEntry*, 2>* listed = m_EntriesOfConnector.Find(item.key);
        if (!listed)
            continue;
        std::vector<GlueEntry*> others(listed->begin(), listed->end());
        std::sort(others.begin(), others.end(), [](const GlueEntry* a, const GlueEntry* b) {
            return a->m_Sequence < b->m_Sequence;
        });
        for (const GlueEntry* other : others) {
            if (other != entry)
                out.push_back(other->m_pTarget);
        }
    }
}

void CLinkRegistry::AppendPartners(CFigure* figure, CFigureList& out) const
{
    const GlueEntry* entry = FindGlue(figure);
    if (!entry)
        return;
    std::vector<const GlueEntry*> partners;
    CPointerSet<GlueEntry> listed;
    for (const auto& item : entry->m_Connectors.GetItems()) {
        const CFigure& connector = *item.key;
        if (connector.GetBeginConnectKind() != GlueMode::Dynamic ||
            connector.GetEndConnectKind() != GlueMode::Dynamic)
            continue;
        const CFigure* other = nullptr;
        if (connector.GetBeginConnect() == figure)
            other = connector.GetEndConnect();
        else if (connector.GetEndConnect() == figure)
            other = connector.GetBeginConnect();
        const GlueEntry* partner = other && other != figure ? FindGlue(other) : nullptr;
        if (partner && listed.Insert(partner))
            partners.push_back(partner);
    }
    std::sort(partners.begin(), partners.end(),
              [](const GlueEntry* a, const GlueEntry* b) { return a->m_Sequence < b->m_Sequence; });
    for (const GlueEntry* partner : partners)
        out.push_back(partner->m_pTarget);
}

void CLinkRegistry::FindDynamicPartners(CFigure* a, CFigureList& la, CFigure* b,
                                        CFigureList& lb) const
{
    AppendPartners(a, la);
    AppendPartners(b, lb);
}
