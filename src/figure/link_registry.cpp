#include "figure/link_registry.h"

#include "core/cell.h"
#include "core/formula_engine.h"
#include "figure/figure.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <span>
#include <utility>

// The readers of a numbered cell, by number, in the order they were registered: up to two in
// place, up to kFewReaders in a block of the registry's list store (a removed reader closes up
// the gap), and past that in a CLinkList keyed by the reading cells, which finds and removes a
// reader without a walk (leaving a hole) and serves from then on. Most cells are read by one to
// three formulas.
class CLinkRegistry::ReaderList {
public:
    static constexpr std::uint32_t kFewReaders = 16;
    using Many = CLinkList<CCell, std::uint32_t>;

    ReaderList() = default;
    ReaderList(const ReaderList&) = delete;
    ReaderList& operator=(const ReaderList&) = delete;
    ~ReaderList()
    {
        if (IsMany())
            delete ManyList();
    }

    std::size_t GetCount() const { return IsMany() ? ManyList()->GetCount() : m_Size; }
    bool IsEmpty() const { return GetCount() == 0; }
    /// Past kFewReaders: readers are found by their cells.
    bool IsLong() const { return IsMany(); }
    /// Whether a reader can be listed without taking a block.
    bool HasRoom() const { return m_Size < m_Capacity && !IsMany(); }
    /// Lists a reader that is not listed yet, after the others, where HasRoom says there is room.
    void AddInPlace(std::uint32_t reader) { Numbers()[m_Size++] = reader; }
    /// Contains for a list that is not long.
    bool ContainsFew(std::uint32_t reader) const
    {
        const std::uint32_t* numbers = Numbers();
        for (std::uint32_t i = 0; i < m_Size; ++i) {
            if (numbers[i] == reader)
                return true;
        }
        return false;
    }

    /// Whether the reader (numbered `reader`, with the cell `cell`) is listed.
    bool Contains(std::uint32_t reader, const CCell* cell) const
    {
        if (IsMany())
            return ManyList()->Contains(cell);
        const std::uint32_t* numbers = Numbers();
        return std::find(numbers, numbers + m_Size, reader) != numbers + m_Size;
    }

    std::size_t GetSlotCount() const { return IsMany() ? ManyList()->GetSlotCount() : m_Size; }
    /// The reader's number in a slot; kNoNode for a hole.
    std::uint32_t GetSlot(std::size_t slot) const
    {
        if (IsMany()) {
            const Many::Item& item = ManyList()->GetSlot(slot);
            return item.key ? item.extra : kNoNode;
        }
        return Numbers()[slot];
    }

    /// Lists a reader that is not listed yet, after the others; `cellOf` gives the cell of a
    /// listed reader's number. Nothing changes when it throws.
    template <class CellOf>
    void Add(std::uint32_t reader, CCell* cell, CListStore& store, const CellOf& cellOf)
    {
        if (IsMany()) {
            ManyList()->Add(cell, reader);
            return;
        }
        if (m_Size == m_Capacity) {
            if (m_Size == kFewReaders) {
                auto many = std::make_unique<Many>();
                for (const std::uint32_t listed : std::span(Numbers(), m_Size))
                    many->Add(cellOf(listed), listed);
                many->Add(cell, reader);
                FreeBlock(store);
                std::memcpy(m_Room, &many, sizeof(Many*));
                many.release();
                m_Capacity = kMany;
                return;
            }
            Grow(std::min(m_Capacity * 2, kFewReaders), store);
        }
        Numbers()[m_Size++] = reader;
    }

    /// FALSE when the reader was not listed.
    bool Remove(std::uint32_t reader, const CCell* cell)
    {
        if (IsMany())
            return ManyList()->Remove(cell);
        std::uint32_t* numbers = Numbers();
        std::uint32_t* found = std::find(numbers, numbers + m_Size, reader);
        if (found == numbers + m_Size)
            return false;
        std::copy(found + 1, numbers + m_Size, found);
        --m_Size;
        return true;
    }

    /// Empties the list, giving its block back.
    void Clear(CListStore& store) noexcept
    {
        FreeBlock(store);
        m_Size = 0;
    }

private:
    static constexpr std::uint32_t kInline = 2;
    static constexpr std::uint32_t kMany = 0xFFFFFFFFu;

    bool IsMany() const { return m_Capacity == kMany; }
    // The block's or the long list's address is kept in the room of the numbers kept in place.
    template <class Pointer>
    Pointer Stored() const
    {
        Pointer pointer = nullptr;
        std::memcpy(&pointer, m_Room, sizeof(pointer));
        return pointer;
    }
    Many* ManyList() const { return Stored<Many*>(); }
    std::uint32_t* Numbers() { return m_Capacity > kInline ? Stored<std::uint32_t*>() : m_Room; }
    const std::uint32_t* Numbers() const
    {
        return m_Capacity > kInline ? Stored<std::uint32_t*>() : m_Room;
    }

    void Grow(std::uint32_t capacity, CListStore& store)
    {
        auto* block = static_cast<std::uint32_t*>(store.Take(capacity * sizeof(std::uint32_t)));
        std::copy(Numbers(), Numbers() + m_Size, block);
        FreeBlock(store);
        std::memcpy(m_Room, &block, sizeof(block));
        m_Capacity = capacity;
    }

    void FreeBlock(CListStore& store) noexcept
    {
        if (IsMany())
            delete ManyList();
        else if (m_Capacity > kInline)
            store.Give(Stored<std::uint32_t*>(), m_Capacity * sizeof(std::uint32_t));
        m_Capacity = kInline;
    }

    static_assert(sizeof(void*) <= 2 * sizeof(std::uint32_t));
    alignas(void*) std::uint32_t m_Room[kInline] = {};
    std::uint32_t m_Size = 0;           // the readers listed, while not a CLinkList
    std::uint32_t m_Capacity = kInline; // kInline in place, kMany for a CLinkList
};

// The numbers of the cells a numbered cell's formula reads, in the order registered, in one
// word: none, one number kept in place, or the address of a block of the registry's list store
// that holds the count, the room and the numbers. Three quarters of the numbered cells read
// nothing; a formula's reads are listed at once, into a block of its length.
class CLinkRegistry::ReadList {
public:
    ReadList() = default;
    ReadList(const ReadList&) = delete;
    ReadList& operator=(const ReadList&) = delete;
    ReadList(ReadList&& other) noexcept : m_Word(std::exchange(other.m_Word, Word{})) {}
    ~ReadList() = default; // a block stays with the store; Clear gives it back

    /// The numbers, in order.
    std::span<const std::uint32_t> Numbers() const
    {
        if (IsOne())
            return {&m_Word.high, 1};
        const std::uint32_t* block = Block();
        if (!block)
            return {};
        return {block + kHeader, block[kSizeAt]};
    }
    bool IsEmpty() const { return Numbers().empty(); }
    std::size_t GetSize() const { return Numbers().size(); }
    const std::uint32_t* begin() const { return Numbers().data(); }
    const std::uint32_t* end() const
    {
        const std::span<const std::uint32_t> numbers = Numbers();
        return numbers.data() + numbers.size();
    }
    std::uint32_t operator[](std::size_t index) const { return Numbers()[index]; }

    /// Whether a number can be added without taking a block.
    bool HasRoom() const
    {
        if (IsOne())
            return false;
        const std::uint32_t* block = Block();
        return !block || block[kSizeAt] < block[kCapacityAt];
    }

    /// Room for `count` numbers at least, so that adding up to them takes no block.
    void Reserve(std::size_t count, CListStore& store)
    {
        if (count > Capacity())
            Grow(count, store);
    }

    void PushBack(std::uint32_t value, CListStore& store)
    {
        if (!IsOne()) {
            if (std::uint32_t* block = Block(); block && block[kSizeAt] < block[kCapacityAt]) {
                block[kHeader + block[kSizeAt]++] = value;
                return;
            }
        }
        if (IsNone()) {
            m_Word = Word{kOne, value};
            return;
        }
        const std::size_t size = GetSize();
        if (size == Capacity())
            Grow(size * 2, store);
        std::uint32_t* block = Block();
        block[kHeader + block[kSizeAt]] = value;
        ++block[kSizeAt];
    }

    /// Removes the first number equal to the value, keeping the order of the others.
    bool Remove(std::uint32_t value)
    {
        if (IsOne()) {
            if (m_Word.high != value)
                return false;
            m_Word = Word{};
            return true;
        }
        if (IsNone())
            return false;
        std::uint32_t* block = Block();
        std::uint32_t* numbers = block + kHeader;
        std::uint32_t* last = numbers + block[kSizeAt];
        std::uint32_t* found = std::find(numbers, last, value);
        if (found == last)
            return false;
        std::copy(found + 1, last, found);
        --block[kSizeAt];
        return true;
    }

    /// Empties the list, giving its block back.
    void Clear(CListStore& store) noexcept
    {
        if (IsBlock())
            store.Give(Block(), Bytes(Block()[kCapacityAt]));
        m_Word = Word{};
    }

private:
    // The low half is kOne for a number kept in place (then in the high half); a block's
    // address, aligned to 8, never has a low half of kOne.
    struct Word {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
    };
    static constexpr std::uint32_t kOne = 1;
    static constexpr std::size_t kSizeAt = 0;
    static constexpr std::size_t kCapacityAt = 1;
    static constexpr std::size_t kHeader = 2;

    static std::size_t Bytes(std::size_t capacity)
    {
        return (kHeader + capacity) * sizeof(std::uint32_t);
    }
    bool IsNone() const { return m_Word.low == 0 && m_Word.high == 0; }
    bool IsOne() const { return m_Word.low == kOne; }
    bool IsBlock() const { return !IsOne() && !IsNone(); }
    std::size_t Capacity() const { return IsBlock() ? Block()[kCapacityAt] : 1; }
    std::uint32_t* Block() const
    {
        std::uint32_t* block = nullptr;
        std::memcpy(&block, &m_Word, sizeof(block));
        return block;
    }

    void Grow(std::size_t count, CListStore& store)
    {
        // The store hands out blocks in steps of 8 bytes: the room takes the whole step.
        const std::size_t capacity = (Bytes(count) + 7) / 8 * 8 / sizeof(std::uint32_t) - kHeader;
        auto* block = static_cast<std::uint32_t*>(store.Take(Bytes(capacity)));
        const std::size_t size = GetSize();
        std::copy(begin(), end(), block + kHeader);
        block[kSizeAt] = static_cast<std::uint32_t>(size);
        block[kCapacityAt] = static_cast<std::uint32_t>(capacity);
        Clear(store);
        std::memcpy(static_cast<void*>(&m_Word), &block, sizeof(block));
    }

    static_assert(sizeof(std::uint32_t*) == sizeof(Word));
    alignas(std::uint32_t*) Word m_Word;
};

/// One cell that the registry knows: a cell that formulas read (an entry, with the cells whose
/// formulas read it), a cell whose formula reads others, or both. The registry numbers these
/// cells and keeps them in contiguous blocks, so that the recalculation walks from a cell to its
/// readers by number, without looking anything up. Large drawings number ten of these a figure;
/// each takes one cache line.
struct alignas(16) CLinkRegistry::LinkNode {
    LinkNode() = default;
    LinkNode(const LinkNode&) = delete;
    LinkNode& operator=(const LinkNode&) = delete;

    bool IsEntry() const { return !m_Readers.IsEmpty(); }
    // Whether the cell is read or reads: while it is, its figure stays.
    bool HasLinks() const { return IsEntry() || !m_Reads.IsEmpty(); }

    CCell* m_pCell = nullptr; // none for a free number
    // The figure that came with the cell when it was first read or first read another cell,
    // whichever came first since it had no links. Read cells and their readers come with the
    // figure of the cell; a registration with another keeps that one beside it
    // (m_OtherEntryFigures, m_OtherReaderFigures).
    CFigure* m_pFigure = nullptr;
    // The numbers of the cells whose formulas read this cell, and of the cells this cell's
    // formula reads; their blocks are in the registry's list store.
    ReaderList m_Readers;
    ReadList m_Reads;
    // The batch in which the cell changed or was recalculated (the registry's batch count;
    // 0 none).
    std::uint32_t m_ChangedBatch = 0;
    std::uint32_t m_DirtySlot : 28 = 0; // position in the registry's dirty queue while dirty
    std::uint32_t m_IsDirty : 1 = 0;
    // The number is kept in the cell (CCell::m_RegistryNode), not in the registry's map.
    std::uint32_t m_bNumberInCell : 1 = 0;
    // Some of the cell's reads came with another figure than m_pFigure (m_OtherReaderFigures).
    std::uint32_t m_bOtherReaderFigures : 1 = 0;
    // The cell was first read with another figure than m_pFigure (m_OtherEntryFigures).
    std::uint32_t m_bOtherEntryFigure : 1 = 0;
};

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

// Updates of one figure in a row: an update that raises bits of its own figure again (gluing
// to a guide moves the figure) has them carried out at once, this many times at most, so that
// an update that raises bits every time cannot hold the batch.
constexpr int kMaxFigureRounds = 4;
// Sweeps of a pass over the changed figures for bits raised after their update.
constexpr int kMaxSweeps = 2;

// Gives the figure its update, again while that leaves it bits. Bits raised while cells wait to
// be recalculated are left to the next pass, which updates every changed figure after them: an
// update must not work from values about to change.
void ProcessFigure(CFigure& figure, const CLinkRegistry& registry)
{
    for (int round = 0; round < kMaxFigureRounds; ++round) {
        figure.ProcessChangeFlags();
        if (figure.GetChangeFlags() == 0 || registry.GetDirtyCount() != 0)
            return;
    }
}

} // namespace

CLinkRegistry::CLinkRegistry()
{
    static_assert(sizeof(LinkNode) == 48, "a registry node takes three quarters of a cache line");
}
CLinkRegistry::~CLinkRegistry() = default;

[[gnu::always_inline]] inline CLinkRegistry::LinkNode& CLinkRegistry::Node(std::uint32_t node) const
{
    return m_Blocks[node >> kBlockBits][node & ((std::uint32_t{1} << kBlockBits) - 1)];
}

CFigure* CLinkRegistry::ReaderFigure(std::uint32_t read, std::uint32_t reader) const
{
    const LinkNode& node = Node(reader);
    if (node.m_bOtherReaderFigures) {
        const auto found = m_OtherReaderFigures.find(PairKey(read, reader));
        if (found != m_OtherReaderFigures.end())
            return found->second;
    }
    return node.m_pFigure;
}

CFigure* CLinkRegistry::EntryFigure(std::uint32_t node) const
{
    const LinkNode& entry = Node(node);
    if (entry.m_bOtherEntryFigure) [[unlikely]]
        return m_OtherEntryFigures.find(node)->second;
    return entry.m_pFigure;
}

void CLinkRegistry::CopyReaders(std::uint32_t node, std::vector<ReferenceEntry::Item>& out) const
{
    const ReaderList& readers = Node(node).m_Readers;
    out.reserve(out.size() + readers.GetCount());
    for (std::size_t slot = 0; slot < readers.GetSlotCount(); ++slot) {
        const std::uint32_t reader = readers.GetSlot(slot);
        if (reader != kNoNode)
            out.push_back({Node(reader).m_pCell, ReaderLink{ReaderFigure(node, reader), reader}});
    }
}

void CLinkRegistry::ForgetPair(std::uint32_t read, std::uint32_t reader)
{
    LinkNode& node = Node(reader);
    if (!node.m_bOtherReaderFigures)
        return;
    m_OtherReaderFigures.erase(PairKey(read, reader));
    if (node.m_Reads.IsEmpty())
        node.m_bOtherReaderFigures = 0;
}

// ---- The numbered cells

// The look-ups below run once for every read of every formula compiled and every cell reported
// changed: they are kept inline.
[[gnu::always_inline]] inline std::uint32_t CLinkRegistry::NumberInCell(const CCell& cell)
{
    const BYTE* kept = cell.m_RegistryNode;
    return std::uint32_t{kept[0]} | (std::uint32_t{kept[1]} << 8) | (std::uint32_t{kept[2]} << 16);
}

[[gnu::always_inline]] inline void CLinkRegistry::SetNumberInCell(CCell& cell, std::uint32_t kept)
{
    cell.m_RegistryNode[0] = static_cast<BYTE>(kept);
    cell.m_RegistryNode[1] = static_cast<BYTE>(kept >> 8);
    cell.m_RegistryNode[2] = static_cast<BYTE>(kept >> 16);
}

[[gnu::always_inline]] inline std::uint32_t CLinkRegistry::FindNode(const CCell* cell) const
{
    if (!cell)
        return kNoNode;
    // The number the cell keeps may be another registry's: it counts when this registry's node
    // of that number holds the cell (a cell has one number in a registry).
    const std::uint32_t kept = NumberInCell(*cell);
    if (kept != 0 && kept - 1 < m_NodeCount && Node(kept - 1).m_pCell == cell)
        return kept - 1;
    const std::uint32_t* node = m_Nodes.Find(cell);
    return node ? *node : kNoNode;
}

[[gnu::always_inline]] inline std::uint32_t CLinkRegistry::AddNode(CCell* cell)
{
    // FindNode for a cell that is never null, with the kept number read once.
    const std::uint32_t kept = NumberInCell(*cell);
    if (kept != 0 && kept - 1 < m_NodeCount && Node(kept - 1).m_pCell == cell)
        return kept - 1;
    if (const std::uint32_t* mapped = m_Nodes.Find(cell))
        return *mapped;
    return NumberNewCell(cell, kept == 0);
}

std::uint32_t CLinkRegistry::NumberNewCell(CCell* cell, bool keepsNone)
{
    const bool reused = !m_FreeNodes.empty();
    const std::uint32_t node = reused ? m_FreeNodes.back() : m_NodeCount;
    const bool inCell = keepsNone && node <= kMaxNumberInCell;
    std::uint32_t* mapped = inCell ? nullptr : m_Nodes.Insert(cell).first;
    if (!reused && (m_NodeCount >> kBlockBits) == m_Blocks.size()) {
        try {
            m_Blocks.push_back(std::make_unique<LinkNode[]>(std::size_t{1} << kBlockBits));
        } catch (...) {
            if (mapped)
                m_Nodes.Erase(cell);
            throw;
        }
    }
    if (reused)
        m_FreeNodes.pop_back();
    else
        ++m_NodeCount;
    if (mapped)
        *mapped = node;
    else
        SetNumberInCell(*cell, node + 1);
    LinkNode& entry = Node(node);
    entry.m_pCell = cell;
    entry.m_pFigure = nullptr;
    entry.m_ChangedBatch = 0;
    entry.m_bNumberInCell = inCell ? 1 : 0;
    return node;
}

void CLinkRegistry::ReleaseIfIdle(std::uint32_t node)
{
    LinkNode& entry = Node(node);
    if (!entry.m_pCell || entry.HasLinks())
        return;
    if (entry.m_bNumberInCell)
        SetNumberInCell(*entry.m_pCell, 0);
    else
        m_Nodes.Erase(entry.m_pCell);
    entry.m_bNumberInCell = 0;
    entry.m_pCell = nullptr;
    entry.m_pFigure = nullptr;
    entry.m_bOtherReaderFigures = 0;
    entry.m_bOtherEntryFigure = 0;
    entry.m_Readers.Clear(m_ListStore); // gives back what the holes of a long list kept
    entry.m_Reads.Clear(m_ListStore);
    m_FreeNodes.push_back(node);
}

void CLinkRegistry::MarkChanged(std::uint32_t node, const CCell* cell)
{
    LinkNode& entry = Node(node);
    if (entry.m_pCell == cell) {
        entry.m_ChangedBatch = m_Batch;
        return;
    }
    // The number went to another cell while the batch ran.
    const std::uint32_t now = FindNode(cell);
    if (now != kNoNode)
        Node(now).m_ChangedBatch = m_Batch;
    else
        m_ChangedOthers.Insert(cell);
}

// Asked of every scaled row cell a resized figure refreshes.
[[gnu::always_inline]] inline bool CLinkRegistry::IsChanged(const CCell* cell) const
{
    const std::uint32_t node = FindNode(cell);
    if (node != kNoNode && Node(node).m_ChangedBatch == m_Batch)
        return true;
    return m_ChangedOthers.Contains(cell);
}

void CLinkRegistry::ForgetChanges()
{
    if (++m_Batch == 0) {
        // The count came round: entries may still carry any number, so all are cleared and
        // the count starts again after the 0 that means none.
        for (std::uint32_t node = 0; node < m_NodeCount; ++node)
            Node(node).m_ChangedBatch = 0;
        m_Batch = 1;
    }
    m_ChangedOthers.Clear();
}

// ---- Which cells read which

ReferenceEntry* CLinkRegistry::FindEntry(const CCell* cell) const
{
    const std::uint32_t node = FindNode(cell);
    if (node == kNoNode || !Node(node).IsEntry())
        return nullptr;
    std::unique_ptr<ReferenceEntry>& view = *m_EntryViews.Insert(cell).first;
    if (!view)
        view.reset(new ReferenceEntry(*this, Node(node).m_pCell));
    return view.get();
}

bool CLinkRegistry::IsReadBy(const CCell* read, const CCell* reader) const
{
    const std::uint32_t node = FindNode(read);
    if (node == kNoNode)
        return false;
    const std::uint32_t readerNode = FindNode(reader);
    return readerNode != kNoNode && Node(node).m_Readers.Contains(readerNode, reader);
}

// ---- What FindEntry answers

CFigure* ReferenceEntry::GetFigure() const
{
    const std::uint32_t node = m_Registry.FindNode(m_pCell);
    return node == CLinkRegistry::kNoNode || !m_Registry.Node(node).IsEntry()
               ? nullptr
               : m_Registry.EntryFigure(node);
}

bool ReferenceEntry::Dependants::Contains(const CCell* reader) const
{
    return m_Registry.IsReadBy(m_pCell, reader);
}

std::size_t ReferenceEntry::Dependants::GetCount() const
{
    const std::uint32_t node = m_Registry.FindNode(m_pCell);
    return node == CLinkRegistry::kNoNode ? 0 : m_Registry.Node(node).m_Readers.GetCount();
}

std::vector<ReferenceEntry::Item> ReferenceEntry::Dependants::GetItems() const
{
    std::vector<Item> items;
    const std::uint32_t node = m_Registry.FindNode(m_pCell);
    if (node != CLinkRegistry::kNoNode)
        m_Registry.CopyReaders(node, items);
    return items;
}

void CLinkRegistry::LinkNodes(std::uint32_t read, CCell* referenced, CFigure* referencedFigure,
                              std::uint32_t reader, CCell* dependant, CFigure* dependantFigure)
{
    try {
        LinkNode& entry = Node(read);
        LinkNode& readerNode = Node(reader);
        ReaderList& readers = entry.m_Readers;
        ReadList& reads = readerNode.m_Reads;
        // The reader is listed among the cell's readers exactly when the cell is among its
        // reads. A cell with a long list of readers finds one through a look-up by cell, and
        // the few reads of a formula are searched instead.
        const std::span<const std::uint32_t> readsNow = readerNode.m_Reads.Numbers();
        if (readers.IsLong() && readsNow.size() <= kScannedReads
                ? std::find(readsNow.begin(), readsNow.end(), read) != readsNow.end()
                : readers.Contains(reader, dependant))
            return;
        const bool created = readers.IsEmpty();
        // The figures ride with the nodes: a cell without links takes the figure of its first
        // registration, and a registration with another figure keeps that one beside it. The
        // reader's side is settled first, which matters for a cell that reads itself.
        const bool readerSetsFigure = readsNow.empty() && !readerNode.IsEntry();
        const bool otherFigure = !readerSetsFigure && readerNode.m_pFigure != dependantFigure;
        bool entrySetsFigure = false;
        bool otherEntryFigure = false;
        if (created) {
            if (read == reader && readerSetsFigure)
                otherEntryFigure = referencedFigure != dependantFigure;
            else if (entry.m_Reads.IsEmpty()) // and not read, as `created` says
                entrySetsFigure = true;
            else
                otherEntryFigure = entry.m_pFigure != referencedFigure;
        }
        if (otherFigure) [[unlikely]]
            m_OtherReaderFigures[PairKey(read, reader)] = dependantFigure;
        try {
            if (otherEntryFigure) [[unlikely]]
                m_OtherEntryFigures[read] = referencedFigure;
            reads.PushBack(read, m_ListStore);
            try {
                readers.Add(reader, dependant, m_ListStore,
                            [this](std::uint32_t listed) { return Node(listed).m_pCell; });
            } catch (...) {
                reads.Remove(read); // the read was not listed before: this is the one pushed
                throw;
            }
        } catch (...) {
            if (otherFigure)
                m_OtherReaderFigures.erase(PairKey(read, reader));
            if (otherEntryFigure)
                m_OtherEntryFigures.erase(read);
            throw;
        }
        if (created) {
            if (entrySetsFigure)
                entry.m_pFigure = referencedFigure;
            else if (otherEntryFigure)
                entry.m_bOtherEntryFigure = 1;
            referenced->SetReferenced();
            ++m_EntryCount;
        }
        if (readerSetsFigure)
            readerNode.m_pFigure = dependantFigure;
        else if (otherFigure)
            readerNode.m_bOtherReaderFigures = 1;
    } catch (...) {
        ReleaseIfIdle(reader);
        ReleaseIfIdle(read);
        throw;
    }
}

void CLinkRegistry::AddDependant(CCell* referenced, CFigure* referencedFigure, CCell* dependant,
                                 CFigure* dependantFigure)
{
    if (!referenced || !dependant)
        return;
    const std::uint32_t read = AddNode(referenced);
    std::uint32_t reader = kNoNode;
    try {
        reader = AddNode(dependant);
    } catch (...) {
        ReleaseIfIdle(read);
        throw;
    }
    LinkNodes(read, referenced, referencedFigure, reader, dependant, dependantFigure);
}

void CLinkRegistry::AddDependants(std::span<const FormulaLink> reads, CCell* dependant,
                                  CFigure* dependantFigure)
{
    if (!dependant)
        return;
    // Numbered when its first read is, as AddDependant numbers it, so that the numbers come out
    // the same.
    std::uint32_t reader = kNoNode;
    LinkNode* readerNode = nullptr; // nodes stay where they are while the registry lives
    // What LinkNodes does for the common read: one that finds room for the link in both lists
    // and comes with the figures the nodes keep, so that nothing is kept beside them and
    // nothing can fail. FALSE, having changed nothing, for any other.
    const auto linkInPlace = [this, dependantFigure](LinkNode& entry, std::uint32_t read,
                                                     const FormulaLink& link, LinkNode& readerOf,
                                                     std::uint32_t readerNumber) {
        ReaderList& readers = entry.m_Readers;
        ReadList& listed = readerOf.m_Reads;
        if (!readers.HasRoom() || !listed.HasRoom())
            return false;
        if (readers.ContainsFew(readerNumber))
            return true;
        const bool created = readers.IsEmpty();
        const bool readerSetsFigure = listed.IsEmpty() && !readerOf.IsEntry();
        if (!readerSetsFigure && readerOf.m_pFigure != dependantFigure)
            return false;
        bool entrySetsFigure = false;
        if (created) {
            if (read == readerNumber && readerSetsFigure) {
                if (link.figure != dependantFigure)
                    return false;
            } else if (entry.m_Reads.IsEmpty()) {
                entrySetsFigure = true;
            } else if (entry.m_pFigure != link.figure) {
                return false;
            }
        }
        listed.PushBack(read, m_ListStore); // there is room: no block is taken
        readers.AddInPlace(readerNumber);
        if (created) {
            if (entrySetsFigure)
                entry.m_pFigure = link.figure;
            link.cell->SetReferenced();
            ++m_EntryCount;
        }
        if (readerSetsFigure)
            readerOf.m_pFigure = dependantFigure;
        return true;
    };
    const CCell* previous = nullptr;
    for (const FormulaLink& link : reads) {
        // A cell read again right after itself is listed already: linking it again changes
        // nothing.
        if (!link.cell || link.cell == previous)
            continue;
        previous = link.cell;
        const std::uint32_t read = AddNode(link.cell);
        if (reader == kNoNode) {
            try {
                reader = AddNode(dependant);
            } catch (...) {
                ReleaseIfIdle(read);
                throw;
            }
            readerNode = &Node(reader);
            try {
                // Room for every read at once: a formula's list is made once, to its length.
                ReadList& numbers = readerNode->m_Reads;
                numbers.Reserve(numbers.GetSize() + reads.size(), m_ListStore);
            } catch (...) {
                ReleaseIfIdle(reader);
                ReleaseIfIdle(read);
                throw;
            }
        }
        if (!linkInPlace(Node(read), read, link, *readerNode, reader))
            LinkNodes(read, link.cell, link.figure, reader, dependant, dependantFigure);
    }
}

void CLinkRegistry::ForgetEntryFigure(LinkNode& entry, std::uint32_t node)
{
    if (!entry.m_bOtherEntryFigure)
        return;
    m_OtherEntryFigures.erase(node);
    entry.m_bOtherEntryFigure = 0;
}

void CLinkRegistry::DeleteEntry(std::uint32_t node)
{
    LinkNode& entry = Node(node);
    DropDirty(entry);
    CCell* cell = entry.m_pCell;
    CFigure* figure = EntryFigure(node);
    ForgetEntryFigure(entry, node);
    --m_EntryCount;
    ReleaseIfIdle(node); // the figure stays while the cell reads
    if (figure)
        figure->ReleaseReferencedCell(cell);
    else
        cell->ClearReferenced(); // a cell of the drawing, not of a figure
}

void CLinkRegistry::RemoveCell(CCell* cell)
{
    const std::uint32_t node = FindNode(cell);
    if (node == kNoNode)
        return;
    auto reads = std::move(Node(node).m_Reads); // the moved-from list is empty
    if (Node(node).m_bOtherReaderFigures) {
        for (const std::uint32_t read : reads)
            m_OtherReaderFigures.erase(PairKey(read, node));
        Node(node).m_bOtherReaderFigures = 0;
    }
    for (std::size_t i = reads.GetSize(); i-- > 0;) {
        LinkNode& entry = Node(reads[i]);
        entry.m_Readers.Remove(node, cell);
        if (!entry.IsEntry())
            DeleteEntry(reads[i]);
    }
    reads.Clear(m_ListStore);
    ReleaseIfIdle(node);
}

void CLinkRegistry::RemoveReferencesTo(CCell* cell, BOOL clearDependants)
{
    const std::uint32_t node = FindNode(cell);
    if (node == kNoNode || !Node(node).IsEntry())
        return;
    LinkNode& entry = Node(node);
    DropDirty(entry);
    std::vector<ReferenceEntry::Item> dependants;
    CopyReaders(node, dependants);
    CFigure* figure = EntryFigure(node);
    entry.m_Readers.Clear(m_ListStore);
    ForgetEntryFigure(entry, node);
    --m_EntryCount;

    // Unlisted first: clearing a reader's formula below removes its registrations, and the
    // entry must no longer be among them.
    for (const auto& item : dependants) {
        Node(item.extra.node).m_Reads.Remove(node);
        ForgetPair(node, item.extra.node);
        ReleaseIfIdle(item.extra.node);
    }
    ReleaseIfIdle(node);
    if (clearDependants) {
        for (const auto& item : dependants) {
            item.key->SetGuarded(FALSE);
            if (item.extra.figure)
                item.extra.figure->ClearCellFormula(item.key, TRUE);
            else
                item.key->ClearFormula();
        }
    }
    if (figure)
        figure->ReleaseReferencedCell(cell);
    else
        cell->ClearReferenced();
}

// ---- The change batch

void CLinkRegistry::BeginUpdate()
{
    if (m_bRecalculating)
        return; // a change opened by an update joins the running batch
    m_ChangedFigures.clear();
    m_ChangedFigurePlaces.Clear();
    m_ChangedFigureCursor = 0;
    ClearDirty();
    ForgetChanges();
    m_Reglue.clear();
    m_ReglueSet.Clear();
}

void CLinkRegistry::AddChangedFigure(CFigure* figure)
{
    if (!figure)
        return;
    // A figure reports its changed cells one after another, and each step of a change reports
    // its figures in the order an earlier step listed them: the figure met last and the one
    // listed after it need no look-up. The cursor only ever points into the list.
    const std::size_t cursor = m_ChangedFigureCursor;
    if (cursor > 0 && m_ChangedFigures[cursor - 1] == figure)
        return;
    if (cursor < m_ChangedFigures.size() && m_ChangedFigures[cursor] == figure) {
        m_ChangedFigureCursor = cursor + 1;
        return;
    }
    const auto [place, added] = m_ChangedFigurePlaces.Insert(figure);
    if (!added) {
        m_ChangedFigureCursor = std::size_t{*place} + 1;
        return;
    }
    *place = static_cast<std::uint32_t>(m_ChangedFigures.size());
    try {
        m_ChangedFigures.push_back(figure);
    } catch (...) {
        m_ChangedFigurePlaces.Erase(figure); // the list and the places hold the same figures
        throw;
    }
    m_ChangedFigureCursor = m_ChangedFigures.size();
}

void CLinkRegistry::AddReglue(CFigure* connector)
{
    if (connector && m_ReglueSet.Insert(connector))
        m_Reglue.push_back(connector);
}

BOOL CLinkRegistry::IsCellPending(const CCell* cell) const
{
    return IsChanged(cell);
}

void CLinkRegistry::UnscheduleCell(const CCell* cell)
{
    const std::uint32_t node = FindNode(cell);
    if (node != kNoNode)
        Node(node).m_ChangedBatch = 0;
    m_ChangedOthers.Erase(cell);
}

BOOL CLinkRegistry::CellChanged(CCell* cell, CFigure* figure)
{
    if (!cell)
        return FALSE;
    const std::uint32_t node = FindNode(cell);
    if ((node != kNoNode && Node(node).m_ChangedBatch == m_Batch) || m_ChangedOthers.Contains(cell))
        return FALSE;
    try {
        AddChangedFigure(figure);
        if (!cell->IsReferenced())
            return TRUE;
        if (node != kNoNode) {
            Node(node).m_ChangedBatch = m_Batch;
            MarkDirty(node);
        } else {
            m_ChangedOthers.Insert(cell); // a Width or Height that nothing reads any more
        }
        if (!cell->IsGuarded())
            cell->SetVisited(TRUE); // its value is already current
        return TRUE;
    } catch (const std::exception&) {
        return FALSE; // out of memory while marking: the batch recalculates what it has
    }
}

void CLinkRegistry::PushDirty(std::uint32_t node)
{
    if (m_Dirty.size() >= kMaxDirtySlots) [[unlikely]]
        CompactDirty();
    LinkNode& entry = Node(node);
    m_Dirty.push_back(node);
    entry.m_IsDirty = 1;
    entry.m_DirtySlot = static_cast<std::uint32_t>(m_Dirty.size() - 1);
    ++m_DirtyCount;
}

void CLinkRegistry::CompactDirty()
{
    std::size_t kept = 0;
    for (std::size_t slot = m_DirtyHead; slot < m_Dirty.size(); ++slot) {
        const std::uint32_t node = m_Dirty[slot];
        if (node == kNoNode)
            continue;
        m_Dirty[kept] = node;
        Node(node).m_DirtySlot = static_cast<std::uint32_t>(kept);
        ++kept;
    }
    m_Dirty.resize(kept);
    m_DirtyHead = 0;
}

void CLinkRegistry::DropDirty(LinkNode& entry)
{
    if (!entry.m_IsDirty)
        return;
    m_Dirty[entry.m_DirtySlot] = kNoNode;
    entry.m_IsDirty = 0;
    --m_DirtyCount;
}

std::uint32_t CLinkRegistry::PopDirty()
{
    while (m_DirtyHead < m_Dirty.size()) {
        const std::uint32_t node = m_Dirty[m_DirtyHead++];
        if (node == kNoNode)
            continue;
        Node(node).m_IsDirty = 0;
        --m_DirtyCount;
        return node;
    }
    m_Dirty.clear();
    m_DirtyHead = 0;
    return kNoNode;
}

void CLinkRegistry::ClearDirty()
{
    for (std::size_t slot = m_DirtyHead; slot < m_Dirty.size(); ++slot) {
        if (m_Dirty[slot] != kNoNode)
            Node(m_Dirty[slot]).m_IsDirty = 0;
    }
    m_Dirty.clear();
    m_DirtyHead = 0;
    m_DirtyCount = 0;
}

// Schedules the entry of the cell and, depth first in registration order, the entries of every
// cell that reads it, clearing their visited state so that the pass evaluates them. An entry
// already scheduled ends the walk there, which is also what ends a circular reference.
void CLinkRegistry::MarkDirty(std::uint32_t first)
{
    LinkNode& start = Node(first);
    if (!start.IsEntry() || start.m_IsDirty)
        return;
    start.m_pCell->SetVisited(FALSE);
    PushDirty(first);

    struct Frame {
        std::uint32_t node;
        std::size_t nextSlot;
    };
    std::vector<Frame> stack{{first, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const ReaderList& dependants = Node(frame.node).m_Readers;
        if (frame.nextSlot >= dependants.GetSlotCount()) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t next = dependants.GetSlot(frame.nextSlot++);
        if (next == kNoNode)
            continue;
        const LinkNode& reader = Node(next);
        reader.m_pCell->SetVisited(FALSE);
        if (!reader.IsEntry() || reader.m_IsDirty)
            continue;
        PushDirty(next);
        stack.push_back({next, 0}); // invalidates `frame`, which is not used again
    }
}

void CLinkRegistry::RecalcEntry(std::uint32_t node)
{
    CCell* cell = Node(node).m_pCell;
    // A copy: recalculating a reader may recompile formulas and so change the entry, or
    // delete it. The buffer is taken from the registry so that no entry allocates.
    std::vector<ReferenceEntry::Item> readers;
    readers.swap(m_Scratch);
    readers.clear();
    CopyReaders(node, readers);
    cell->Recalc();
    MarkChanged(node, cell);
    for (const auto& item : readers) {
        MarkChanged(item.extra.node, item.key);
        item.key->Recalc(); // evaluated once per batch: Recalc skips visited cells
        CFigure* figure = item.extra.figure;
        if (!figure)
            continue;
        figure->OnCellChanged(item.key);
        AddChangedFigure(figure);
    }
    readers.swap(m_Scratch);
}

void CLinkRegistry::RunPass()
{
    for (std::uint32_t node = PopDirty(); node != kNoNode; node = PopDirty())
        RecalcEntry(node);
    // The lists may grow while they are walked; each figure is in them once.
    for (std::size_t i = 0; i < m_ChangedFigures.size(); ++i)
        ProcessFigure(*m_ChangedFigures[i], *this);
    auto reglue = [this] {
        for (std::size_t i = 0; i < m_Reglue.size(); ++i)
            m_Reglue[i]->GlueEndsToTargets();
        m_Reglue.clear();
        m_ReglueSet.Clear();
    };
    reglue();
    // A figure may gain bits after its turn: from the update of a figure after it (a group
    // hands its bits to its members) or from the re-gluing. Unless cells wait for the next
    // pass, those bits are carried out here.
    for (int sweep = 0; sweep < kMaxSweeps && m_DirtyCount == 0; ++sweep) {
        bool pending = false;
        for (std::size_t i = 0; i < m_ChangedFigures.size(); ++i) {
            CFigure& figure = *m_ChangedFigures[i];
            if (figure.GetChangeFlags() == 0)
                continue;
            pending = true;
            ProcessFigure(figure, *this);
        }
        if (!pending)
            break;
        reglue();
    }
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
    ForgetChanges();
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
    const bool newEntry = !slot;
    if (!slot)
        slot = std::make_unique<GlueEntry>(target, m_NextGlueSequence++);
    GlueEntry* entry = slot.get();
    if (entry->m_Connectors.Add(connector)) {
        m_EntriesOfConnector.Insert(connector).first->PushBack(entry);
        if (!m_PartnerCache.IsEmpty()) {
            try {
                KeepPartnersOfGlue(connector, target, newEntry);
            } catch (...) {
                DropPartnerCache(); // nothing half kept stays
                throw;
            }
        }
    }
}

void CLinkRegistry::ForgetConnector(GlueEntry& entry, CFigure* connector)
{
    entry.m_Connectors.Remove(connector);
    Unlist(m_EntriesOfConnector, static_cast<const CFigure*>(connector), &entry);
    DropPartnerCache();
}

void CLinkRegistry::DeleteGlueEntry(GlueEntry& entry)
{
    for (const auto& item : entry.m_Connectors.GetItems())
        Unlist(m_EntriesOfConnector, static_cast<const CFigure*>(item.key), &entry);
    m_GlueTargets.Erase(entry.m_pTarget);
    DropPartnerCache();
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
        // Read without making end cells on a figure that has none: those refer to no row.
        const CFigure& glued = *connector;
        bool dropped = false;
        if (RefersToRow(glued.BeginXRef().GetTarget(), glued.BeginYRef().GetTarget(), *row)) {
            connector->Disconnect(target, EndFlag::Begin);
            dropped = true;
        }
        if (RefersToRow(glued.EndXRef().GetTarget(), glued.EndYRef().GetTarget(), *row)) {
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
    for (const GlueEntry* partner : PartnerEntries(figure))
        out.push_back(partner->m_pTarget);
}

std::vector<const GlueEntry*> CLinkRegistry::PartnerEntries(CFigure* figure,
                                                            CFigureList* unlisted) const
{
    std::vector<const GlueEntry*> partners;
    const GlueEntry* entry = FindGlue(figure);
    if (!entry)
        return partners;
    CPointerSet<GlueEntry> listed;
    for (const auto& item : entry->m_Connectors.GetItems()) {
        CFigure* other = DynamicPartnerVia(*item.key, figure);
        if (!other)
            continue;
        const GlueEntry* partner = FindGlue(other);
        if (!partner) {
            if (unlisted)
                unlisted->push_back(other);
        } else if (listed.Insert(partner)) {
            partners.push_back(partner);
        }
    }
    std::sort(partners.begin(), partners.end(),
              [](const GlueEntry* a, const GlueEntry* b) { return a->m_Sequence < b->m_Sequence; });
    return partners;
}

CFigure* CLinkRegistry::DynamicPartnerVia(const CFigure& connector, const CFigure* figure)
{
    if (connector.GetBeginConnectKind() != GlueMode::Dynamic ||
        connector.GetEndConnectKind() != GlueMode::Dynamic)
        return nullptr;
    CFigure* other = nullptr;
    if (connector.GetBeginConnect() == figure)
        other = connector.GetEndConnect();
    else if (connector.GetEndConnect() == figure)
        other = connector.GetBeginConnect();
    return other != figure ? other : nullptr;
}

std::span<const DynamicPartner>
CLinkRegistry::GetDynamicPartners(CFigure* figure, std::vector<DynamicPartner>& scratch)
{
    if (m_PartnerCacheDepth > 0) {
        std::unique_ptr<PartnerList>& slot = *m_PartnerCache.Insert(figure).first;
        if (slot)
            return slot->partners;
        try {
            slot = std::make_unique<PartnerList>();
            ListPartners(figure, *slot);
        } catch (...) {
            m_PartnerCache.Erase(figure); // nothing half listed is kept
            throw;
        }
        return slot->partners;
    }
    scratch.clear();
    CFigureList figures;
    AppendPartners(figure, figures);
    scratch.reserve(figures.size());
    for (CFigure* partner : figures) {
        DynamicPartner& added = scratch.emplace_back();
        added.figure = partner;
        partner->SideBounds(added.bounds);
    }
    return scratch;
}

// The same partners AppendPartners lists, in its order.
void CLinkRegistry::ListPartners(CFigure* figure, PartnerList& list)
{
    CFigureList unlisted;
    const std::vector<const GlueEntry*> partners = PartnerEntries(figure, &unlisted);
    for (CFigure* other : unlisted)
        m_PartnerWaiting.Insert(other).first->push_back(figure);
    list.partners.reserve(partners.size());
    list.sequences.reserve(partners.size());
    for (const GlueEntry* partner : partners) {
        DynamicPartner& added = list.partners.emplace_back();
        added.figure = partner->m_pTarget;
        partner->m_pTarget->SideBounds(added.bounds);
        list.sequences.push_back(partner->m_Sequence);
        m_PartnerListedIn.Insert(partner->m_pTarget).first->push_back(figure);
    }
}

void CLinkRegistry::AddKeptPartner(CFigure* figure, PartnerList& list, const GlueEntry& partner)
{
    const auto at =
        std::lower_bound(list.sequences.begin(), list.sequences.end(), partner.m_Sequence);
    if (at != list.sequences.end() && *at == partner.m_Sequence)
        return; // an entry's sequence is its own
    DynamicPartner added;
    added.figure = partner.m_pTarget;
    partner.m_pTarget->SideBounds(added.bounds);
    const auto place = at - list.sequences.begin();
    list.partners.insert(list.partners.begin() + place, added);
    list.sequences.insert(at, partner.m_Sequence);
    m_PartnerListedIn.Insert(partner.m_pTarget).first->push_back(figure);
}

// A figure's partners change with glue added in two ways: a connector joins its entry (its
// other end, glued already, is a partner) or the other end of a connector in its entry gets
// its first glue (and its entry).
void CLinkRegistry::KeepPartnersOfGlue(CFigure* connector, CFigure* target, bool newEntry)
{
    const GlueEntry& entry = *FindGlue(target);
    if (newEntry) {
        if (std::vector<CFigure*>* waiting = m_PartnerWaiting.Find(target)) {
            const std::vector<CFigure*> figures = std::move(*waiting);
            m_PartnerWaiting.Erase(target);
            for (CFigure* figure : figures) {
                if (std::unique_ptr<PartnerList>* list = m_PartnerCache.Find(figure))
                    AddKeptPartner(figure, **list, entry);
            }
        }
    }
    std::unique_ptr<PartnerList>* list = m_PartnerCache.Find(target);
    if (!list)
        return;
    CFigure* other = DynamicPartnerVia(*connector, target);
    if (!other)
        return;
    if (const GlueEntry* partner = FindGlue(other))
        AddKeptPartner(target, **list, *partner);
    else
        m_PartnerWaiting.Insert(other).first->push_back(target);
}

void CLinkRegistry::PartnerMoved(CFigure* figure)
{
    if (m_PartnerCache.IsEmpty())
        return;
    const std::vector<CFigure*>* listedIn = m_PartnerListedIn.Find(figure);
    if (!listedIn)
        return;
    CDRect bounds;
    figure->SideBounds(bounds);
    for (CFigure* holder : *listedIn) {
        const std::unique_ptr<PartnerList>* list = m_PartnerCache.Find(holder);
        if (!list)
            continue;
        for (DynamicPartner& partner : (*list)->partners) {
            if (partner.figure == figure)
                partner.bounds = bounds;
        }
    }
}

void CLinkRegistry::ConnectorRegluing(CFigure* connector)
{
    if (!m_PartnerCache.IsEmpty() && m_EntriesOfConnector.Contains(connector))
        DropPartnerCache();
}

void CLinkRegistry::ClosePartnerCache()
{
    if (m_PartnerCacheDepth > 0 && --m_PartnerCacheDepth == 0)
        DropPartnerCache();
}

void CLinkRegistry::DropPartnerCache()
{
    if (!m_PartnerCache.IsEmpty())
        m_PartnerCache.Clear();
    if (!m_PartnerListedIn.IsEmpty())
        m_PartnerListedIn.Clear();
    if (!m_PartnerWaiting.IsEmpty())
        m_PartnerWaiting.Clear();
}

void CLinkRegistry::FindDynamicPartners(CFigure* a, CFigureList& la, CFigure* b,
                                        CFigureList& lb) const
{
    AppendPartners(a, la);
    AppendPartners(b, lb);
}

void CLinkRegistry::ReplaceGlueTargets(CFigure* original, const CFigureList& originalMembers,
                                       CFigure* replacement, const CFigureList& replacementMembers)
{
    if (originalMembers.size() != replacementMembers.size())
        return;
    DropPartnerCache();
    // Which figure replaces which; a figure named twice keeps its first replacement.
    CPointerMap<CFigure, CFigure*> replacements;
    CFigureList replaced;
    const auto pair = [&replacements, &replaced](CFigure* from, CFigure* to) {
        if (!from || !to || from == to)
            return;
        const auto [slot, added] = replacements.Insert(from);
        if (added) {
            *slot = to;
            replaced.push_back(from);
        }
    };
    pair(original, replacement);
    for (std::size_t i = 0; i < originalMembers.size(); ++i)
        pair(originalMembers[i], replacementMembers[i]);
    const auto replace = [&replacements](CFigure* figure) {
        CFigure* const* to = replacements.Find(figure);
        return to ? *to : figure;
    };

    // The entries that change: those of replaced targets, those of the replacements (which
    // may merge with them) and those listing a replaced connector.
    std::vector<GlueEntry*> touched;
    CPointerSet<GlueEntry> seen;
    const auto touch = [&touched, &seen](GlueEntry* entry) {
        if (entry && seen.Insert(entry))
            touched.push_back(entry);
    };
    for (CFigure* from : replaced) {
        if (GlueEntry* entry = FindGlue(from)) {
            touch(entry);
            touch(FindGlue(replace(from)));
        }
        if (const CSmallList<GlueEntry*, 2>* listed = m_EntriesOfConnector.Find(from)) {
            for (GlueEntry* entry : *listed)
                touch(entry);
        }
    }
    std::sort(touched.begin(), touched.end(),
              [](const GlueEntry* a, const GlueEntry* b) { return a->m_Sequence < b->m_Sequence; });

    // All of them are taken out before any goes back, so that an entry can move to the target
    // of another that moves away (two figures that swap).
    std::vector<std::unique_ptr<GlueEntry>> taken;
    taken.reserve(touched.size());
    for (GlueEntry* entry : touched) {
        for (const auto& item : entry->m_Connectors.GetItems())
            Unlist(m_EntriesOfConnector, static_cast<const CFigure*>(item.key), entry);
        taken.push_back(std::move(*m_GlueTargets.Find(entry->m_pTarget)));
        m_GlueTargets.Erase(entry->m_pTarget);
    }
    // Back in the order they were made: the first entry for a target keeps its place and takes
    // the connectors of any later one.
    for (std::unique_ptr<GlueEntry>& entry : taken) {
        const auto connectors = entry->m_Connectors.GetItems();
        CFigure* target = replace(entry->m_pTarget);
        std::unique_ptr<GlueEntry>& slot = *m_GlueTargets.Insert(target).first;
        if (!slot) {
            entry->m_pTarget = target;
            entry->m_Connectors = CLinkList<CFigure>();
            slot = std::move(entry);
        }
        GlueEntry* kept = slot.get();
        for (const auto& item : connectors) {
            CFigure* connector = replace(item.key);
            if (kept->m_Connectors.Add(connector))
                m_EntriesOfConnector.Insert(connector).first->PushBack(kept);
        }
    }
}
