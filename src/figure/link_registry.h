#pragma once

#include "core/geometric_types.h"
#include "figure/link_list.h"
#include "figure/pointer_map.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class CCell;
class CFigure;
struct FormulaLink;
using CFigureList = std::vector<CFigure*>;

/// A reading cell's figure and the registry's number for the reading cell.
struct ReaderLink {
    CFigure* figure = nullptr;
    std::uint32_t node = 0;
};

class CLinkRegistry;

/// A cell that formulas read, as the registry answers for it: the cell, its figure and the
/// cells (with their figures) whose formulas read it. It asks the registry each time, so it
/// always answers for the registrations as they are.
class ReferenceEntry {
public:
    ReferenceEntry(const ReferenceEntry&) = delete;
    ReferenceEntry& operator=(const ReferenceEntry&) = delete;
    ~ReferenceEntry() = default;

    struct Item {
        CCell* key = nullptr;
        ReaderLink extra;
    };

    /// The reading cells in the order they were registered, each with its figure.
    class Dependants {
    public:
        bool Contains(const CCell* reader) const;
        std::size_t GetCount() const;
        bool IsEmpty() const { return GetCount() == 0; }
        std::vector<Item> GetItems() const;

    private:
        friend class ReferenceEntry;
        Dependants(const CLinkRegistry& registry, const CCell* cell)
            : m_Registry(registry), m_pCell(cell)
        {
        }
        const CLinkRegistry& m_Registry;
        const CCell* m_pCell;
    };

    CCell* GetCell() const { return m_pCell; }
    CFigure* GetFigure() const;
    Dependants GetDependants() const { return Dependants(m_Registry, m_pCell); }

private:
    friend class CLinkRegistry;
    ReferenceEntry(const CLinkRegistry& registry, CCell* cell) : m_Registry(registry), m_pCell(cell)
    {
    }

    const CLinkRegistry& m_Registry;
    CCell* m_pCell;
};

/// A figure joined to another by a figure dynamically glued at both ends, with its side bounds
/// (CFigure::SideBounds) as they were when the partners were listed.
struct DynamicPartner {
    CFigure* figure = nullptr;
    CDRect bounds;
};

/// One figure to which 1-D figures are glued, with those figures.
class GlueEntry {
public:
    GlueEntry(CFigure* target, std::uint64_t sequence) : m_pTarget(target), m_Sequence(sequence) {}
    GlueEntry(const GlueEntry&) = delete;
    GlueEntry& operator=(const GlueEntry&) = delete;
    virtual ~GlueEntry() = default;

    CFigure* GetTarget() const { return m_pTarget; }
    const CLinkList<CFigure>& GetConnectors() const { return m_Connectors; }

private:
    friend class CLinkRegistry;

    CFigure* m_pTarget;
    std::uint64_t m_Sequence; // entries are walked in the order they were made
    CLinkList<CFigure> m_Connectors;
};

/// How a recalculation batch ended.
enum class RecalcOutcome {
    Settled,   // nothing is left to recalculate
    PassLimit, // the updates kept making cells dirty; the passes that ran are kept
    Failed,    // an operation threw; what was recalculated before stays
};

struct RecalcResult {
    RecalcOutcome outcome = RecalcOutcome::Settled;
    int passes = 0;      // recalculation passes that ran
    std::string failure; // what was thrown, for Failed
};

/// A page's dependency graph and recalculation scheduler: which cells read which (filled by the
/// formula compiler), which 1-D figures are glued to which figure (filled by the glue code),
/// and, for the change batch under way, what changed and what must be recalculated.
///
/// Every operation costs time proportional to the links it touches, not to the size of the
/// page: a cell is looked up once, by address, when it comes in through an operation; from
/// there the registry works with the numbers of its cells, which index contiguous storage.
/// The dependency walk is iterative, so long chains neither slow it down nor exhaust the stack.
///
/// The registry never owns or deletes cells or figures; whoever deletes a figure unlinks it
/// first (CFigure::Unlink).
class CLinkRegistry {
public:
    /// Recalculation passes of one batch before it is ended unsettled: updates that keep making
    /// cells dirty (glue that chases itself) stop here.
    static constexpr int kMaxPasses = 32;

    CLinkRegistry();
    CLinkRegistry(const CLinkRegistry&) = delete;
    CLinkRegistry& operator=(const CLinkRegistry&) = delete;
    ~CLinkRegistry();

    // ---- Which cells read which.

    /// Registers that the formula of `dependant` (owned by `dependantFigure`) reads
    /// `referenced` (owned by `referencedFigure`, none for a cell of the drawing). The first
    /// registration of a referenced cell sets its Referenced marker.
    void AddDependant(CCell* referenced, CFigure* referencedFigure, CCell* dependant,
                      CFigure* dependantFigure);
    /// Registers every read of one formula, in order: what AddDependant does for each, with the
    /// reading cell looked up once instead of once a read.
    void AddDependants(std::span<const FormulaLink> reads, CCell* dependant,
                       CFigure* dependantFigure);
    /// Forgets every registration of the cell as a reader. A referenced cell left without
    /// readers loses its entry and its Referenced marker.
    void RemoveCell(CCell* cell);
    /// Forgets the cell as a referenced cell. With clearDependants every reader loses its
    /// guard and its formula, keeping its last value.
    void RemoveReferencesTo(CCell* cell, BOOL clearDependants);
    /// The cell as a read cell; none while no formula reads it. The answer stays with the
    /// registry and answers for its registrations as they are then.
    ReferenceEntry* FindEntry(const CCell* cell) const;
    /// Whether the formula of `reader` reads `read`.
    bool IsReadBy(const CCell* read, const CCell* reader) const;
    std::size_t GetReferenceCount() const { return m_EntryCount; }

    // ---- The change batch.

    /// Starts a batch: no changed figures, cells or pending work. While a batch recalculates,
    /// the change an update opens joins it instead.
    void BeginUpdate();
    /// Reports a changed cell: notes its figure and, when formulas read the cell, schedules
    /// them. FALSE when the cell was already reported in this batch.
    BOOL CellChanged(CCell* cell, CFigure* figure);
    /// Ends the batch: recalculates the scheduled cells in dependency order, tells their
    /// figures, gives every changed figure its update and lets glued figures follow their
    /// targets, repeating while that schedules more, at most kMaxPasses times. A call made
    /// while the batch runs returns at once; the running batch does the work.
    RecalcResult Recalculate();
    BOOL IsCellPending(const CCell* cell) const;
    void UnscheduleCell(const CCell* cell);
    void AddChangedFigure(CFigure* figure);
    const CFigureList& GetChangedFigures() const { return m_ChangedFigures; }
    /// Entries waiting to be recalculated in this batch.
    std::size_t GetDirtyCount() const { return m_DirtyCount; }

    // ---- Which figures are glued to which.

    /// Records that the 1-D figure has an end glued to the target.
    void AddGlue(CFigure* connector, CFigure* target);
    /// Asks the connector to let go of the ends (EndFlag) glued to the target and forgets it
    /// there when no end of it stays glued to the target.
    void RemoveGlue(CFigure* connector, CFigure* target, int ends);
    /// Lets go of every end glued to the target and forgets the target.
    void DisconnectAll(CFigure* target);
    /// Lets go of the ends glued to one connection point of the target.
    void DisconnectPoint(CFigure* target, int index);
    /// Queues the figures glued to the target to follow it when the batch ends.
    void MarkGluedForRecalc(CFigure* target);
    /// Replaces `out` by the figures glued to the target; leaves it alone for a target with
    /// nothing glued to it.
    void GetGluedConnectors(CFigure* target, CFigureList& out) const;
    /// Appends, for each figure glued to the target, the other targets it is glued to.
    void CollectLinkedTargets(CFigure* target, CFigureList& out) const;
    /// The figures joined to A (into la) and to B (into lb) by a figure dynamically glued at
    /// both ends, in the order the targets were first glued to.
    void FindDynamicPartners(CFigure* a, CFigureList& la, CFigure* b, CFigureList& lb) const;
    /// The figures FindDynamicPartners lists for the figure, in its order, each with its side
    /// bounds. Without an open partner cache they are listed into `scratch` and the span covers
    /// it; with one, each figure's partners are listed once and kept until the last cache
    /// closes: glue added since is taken into the kept lists, other changes of the glue drop
    /// them. The span lasts until the glue or the partners' bounds change.
    std::span<const DynamicPartner> GetDynamicPartners(CFigure* figure,
                                                       std::vector<DynamicPartner>& scratch);
    /// Opens (or nests) the partner cache. Its holder promises that, until it closes, no figure
    /// glued to others moves, turns or changes size unless it is reported (PartnerMoved), and
    /// that a glued 1-D figure changes its ends or glue modes only after it is reported
    /// (ConnectorRegluing).
    void OpenPartnerCache() { ++m_PartnerCacheDepth; }
    void ClosePartnerCache();
    /// The figure may have moved, turned or changed size: the kept lists take its bounds anew.
    void PartnerMoved(CFigure* figure);
    /// The 1-D figure is about to find its glue targets again: the kept lists that went by its
    /// glue are dropped.
    void ConnectorRegluing(CFigure* connector);
    std::size_t GetGlueTargetCount() const { return m_GlueTargets.GetCount(); }
    /// The figure `original` is replaced by `replacement`, and each of `originalMembers` by the
    /// figure at the same place in `replacementMembers`: the entry of a replaced target becomes
    /// its replacement's, keeping its place in the order of the entries, and a replaced
    /// connector is listed as its replacement where it was listed. Entries that come to have
    /// the same target are merged into the earliest, the connectors of the later ones after its
    /// own, each listed once. Null figures are passed over; member lists of different lengths
    /// change nothing, as which member replaces which is not known.
    void ReplaceGlueTargets(CFigure* original, const CFigureList& originalMembers,
                            CFigure* replacement, const CFigureList& replacementMembers);

private:
    friend class ReferenceEntry;
    friend class ReferenceEntry::Dependants;

    static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
    // Positions in the dirty queue fit a node's 28 bits; a longer queue is compacted first.
    static constexpr std::size_t kMaxDirtySlots = std::size_t{1} << 28;
    // A cell with a long list of readers is looked for among a reader's reads, up to this
    // many; past it the readers are asked.
    static constexpr std::size_t kScannedReads = 16;
    static constexpr std::size_t kBlockBits = 12; // 4096 cells per block

    // One numbered cell; its layout is the registry's own.
    struct LinkNode;
    class ReaderList;
    class ReadList;
    LinkNode& Node(std::uint32_t node) const;
    /// The figure the reader gave with its read of the cell numbered `read`.
    CFigure* ReaderFigure(std::uint32_t read, std::uint32_t reader) const;
    /// The figure of the read cell numbered `node`, as its first read gave it.
    CFigure* EntryFigure(std::uint32_t node) const;
    /// Forgets what was kept of the read cell's figure beside its node.
    void ForgetEntryFigure(LinkNode& entry, std::uint32_t node);
    static std::uint64_t PairKey(std::uint32_t read, std::uint32_t reader)
    {
        return (std::uint64_t{read} << 32) | reader;
    }
    /// Appends the readers of the cell numbered `node`, in order, to `out`.
    void CopyReaders(std::uint32_t node, std::vector<ReferenceEntry::Item>& out) const;
    /// Forgets what was kept of the pair beside the reader's node.
    void ForgetPair(std::uint32_t read, std::uint32_t reader);
    std::uint32_t FindNode(const CCell* cell) const;
    std::uint32_t AddNode(CCell* cell);
    /// Numbers a cell that has no number here; `keepsNone` when the cell keeps no number.
    std::uint32_t NumberNewCell(CCell* cell, bool keepsNone);
    /// Lists the reader (numbered `reader`) among the readers of the read cell (numbered
    /// `read`); on failure gives back the numbers that are left idle.
    void LinkNodes(std::uint32_t read, CCell* referenced, CFigure* referencedFigure,
                   std::uint32_t reader, CCell* dependant, CFigure* dependantFigure);
    /// Gives the number back when the cell is neither read nor reading.
    void ReleaseIfIdle(std::uint32_t node);
    void MarkChanged(std::uint32_t node, const CCell* cell);
    bool IsChanged(const CCell* cell) const;

    void MarkDirty(std::uint32_t node);
    void PushDirty(std::uint32_t node);
    /// Drops the queue's taken and removed positions, telling the entries left their new ones.
    void CompactDirty();
    void DropDirty(LinkNode& entry);
    std::uint32_t PopDirty();
    void ClearDirty();
    void RecalcEntry(std::uint32_t node);
    void RunPass();
    void DeleteEntry(std::uint32_t node);
    void ForgetChanges();
    void AddReglue(CFigure* connector);

    GlueEntry* FindGlue(const CFigure* target) const;
    void ForgetConnector(GlueEntry& entry, CFigure* connector);
    void DeleteGlueEntry(GlueEntry& entry);
    void AppendPartners(CFigure* figure, CFigureList& out) const;
    /// The entries of the figure's dynamic partners, each once, in the order of the glue
    /// entries; partners without an entry yet go to `unlisted` when given.
    std::vector<const GlueEntry*> PartnerEntries(CFigure* figure,
                                                 CFigureList* unlisted = nullptr) const;
    struct PartnerList;
    /// Lists the figure's partners into the kept list, noting where each is listed and which
    /// figures would join it once glue is added to them.
    void ListPartners(CFigure* figure, PartnerList& list);
    /// Adds the partner to the kept list of `figure`, in the order of the glue entries, unless
    /// it is listed already.
    void AddKeptPartner(CFigure* figure, PartnerList& list, const GlueEntry& partner);
    /// The connector was added to the target's entry (made now when `newEntry`): the kept lists
    /// take the partners this joins.
    void KeepPartnersOfGlue(CFigure* connector, CFigure* target, bool newEntry);
    /// The other end of a connector dynamically glued at both ends, one of them to `figure`.
    static CFigure* DynamicPartnerVia(const CFigure& connector, const CFigure* figure);
    void DropPartnerCache();

    // The number a cell keeps (CCell::m_RegistryNode): the cell's number plus one, 0 for none.
    // A cell keeps the number of the first registry that numbers it while it keeps none; the
    // other registries number it in their map. A kept number is trusted only when this
    // registry's node of that number holds the cell.
    static constexpr std::uint32_t kMaxNumberInCell = (std::uint32_t{1} << 24) - 2;
    static std::uint32_t NumberInCell(const CCell& cell);
    static void SetNumberInCell(CCell& cell, std::uint32_t kept);

    // The blocks of the entries' lists: they go with the registry, after the entries.
    CListStore m_ListStore;
    // The cells the registry knows, by number, in blocks that never move; the numbers of the
    // cells by address; numbers given back for reuse.
    std::vector<std::unique_ptr<LinkNode[]>> m_Blocks;
    std::uint32_t m_NodeCount = 0;             // numbers handed out, free ones included
    CPointerMap<CCell, std::uint32_t> m_Nodes; // the cells that keep no number of this registry
    std::vector<std::uint32_t> m_FreeNodes;
    std::size_t m_EntryCount = 0;
    // A node keeps one figure for the cell as read and as reader; the reads registered with
    // another figure keep theirs here, by PairKey, and read cells that came with another
    // figure keep theirs by number.
    std::unordered_map<std::uint64_t, CFigure*> m_OtherReaderFigures;
    std::unordered_map<std::uint32_t, CFigure*> m_OtherEntryFigures;
    // What FindEntry answered, by cell.
    mutable CPointerMap<CCell, std::unique_ptr<ReferenceEntry>> m_EntryViews;

    CPointerMap<CFigure, std::unique_ptr<GlueEntry>> m_GlueTargets;
    // For each glued figure, the entries of its targets.
    CPointerMap<CFigure, CSmallList<GlueEntry*, 2>> m_EntriesOfConnector;
    std::uint64_t m_NextGlueSequence = 0;
    // While open, each figure's dynamic partners with their side bounds, and the sequences of
    // their entries (ascending, as listed).
    struct PartnerList {
        std::vector<DynamicPartner> partners;
        std::vector<std::uint64_t> sequences;
    };
    int m_PartnerCacheDepth = 0;
    CPointerMap<CFigure, std::unique_ptr<PartnerList>> m_PartnerCache;
    // The figures whose kept lists list the figure, once or more.
    CPointerMap<CFigure, std::vector<CFigure*>> m_PartnerListedIn;
    // The figures whose kept lists gain the figure once glue is added to it.
    CPointerMap<CFigure, std::vector<CFigure*>> m_PartnerWaiting;

    std::vector<std::uint32_t> m_Dirty; // a queue from m_DirtyHead; removed entries are kNoNode
    std::size_t m_DirtyHead = 0;
    std::size_t m_DirtyCount = 0;

    CFigureList m_ChangedFigures;
    // The place of each changed figure in m_ChangedFigures.
    CPointerMap<CFigure, std::uint32_t> m_ChangedFigurePlaces;
    // Where the next listed figure to be reported again is expected: the steps of a change
    // (binding, scaling, moving) report the same figures in the same order, so a figure found
    // there needs no look-up.
    std::size_t m_ChangedFigureCursor = 0;
    CFigureList m_Reglue;
    CPointerSet<CFigure> m_ReglueSet;
    // The cells changed or recalculated in this batch: the ones the registry numbers carry the
    // batch's number, others (a Width that nothing reads any more) are in the set.
    // Counts round at 32 bits: ForgetChanges then clears every entry's batch, so that no
    // entry still carries the number the count comes back to.
    std::uint32_t m_Batch = 1;
    CPointerSet<CCell> m_ChangedOthers;
    bool m_bRecalculating = false; // Recalculate is running
    // Reused by each recalculated entry for the copy of its readers.
    std::vector<ReferenceEntry::Item> m_Scratch;
};

/// Keeps the registry's dynamic partners and their side bounds while it lives: for a batch of
/// connectors glued to one figure, whose sides are chosen one after another while no glued
/// figure moves.
class CPartnerCacheScope {
public:
    explicit CPartnerCacheScope(CLinkRegistry* registry) : m_pRegistry(registry)
    {
        if (m_pRegistry)
            m_pRegistry->OpenPartnerCache();
    }
    CPartnerCacheScope(const CPartnerCacheScope&) = delete;
    CPartnerCacheScope& operator=(const CPartnerCacheScope&) = delete;
    ~CPartnerCacheScope()
    {
        if (m_pRegistry)
            m_pRegistry->ClosePartnerCache();
    }

private:
    CLinkRegistry* m_pRegistry;
};
