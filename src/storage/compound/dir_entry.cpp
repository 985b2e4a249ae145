#include "storage/compound/dir_entry.h"

#include "storage/compound/chain_stream.h"
#include "storage/compound/compound_file.h"
#include "storage/compound/directory_stream.h"
#include "storage/compound/spill_stream.h"
#include "storage/compound/storage_element.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kCopyPiece = 4096;
constexpr std::uint8_t kRed = 0;
constexpr std::uint8_t kBlack = 1;

/// Copies `size` bytes from the start of one reader to the start of one writer in pieces of
/// 4096 bytes; answers the count copied.
template <class Source, class Target>
std::uint32_t CopyPieces(Source& source, Target& target, std::uint32_t size)
{
    std::vector<std::uint8_t> piece(std::min(size, kCopyPiece));
    std::uint32_t copied = 0;
    while (copied < size) {
        const std::uint32_t want = std::min(kCopyPiece, size - copied);
        const std::uint32_t got = source.Read(piece.data(), want);
        const std::uint32_t put = got != 0 ? target.Write(piece.data(), got) : 0;
        copied += put;
        if (got < want || put < got)
            break;
    }
    return copied;
}

} // namespace

CDirEntry::CDirEntry(CCompoundFile& file, const CDirEntryRecord& record)
    : m_File(&file), m_Record(record), m_Committed(record), m_Base(record)
{
}

CDirEntry::~CDirEntry()
{
    // A tree of any depth is taken apart without recursion: each entry dies childless.
    std::vector<std::unique_ptr<CDirEntry>> pending = std::move(m_Children);
    while (!pending.empty()) {
        std::unique_ptr<CDirEntry> entry = std::move(pending.back());
        pending.pop_back();
        for (auto& child : entry->m_Children)
            pending.push_back(std::move(child));
        entry->m_Children.clear();
        entry->m_ChildIndex.clear();
    }
}

std::vector<CDirEntry*> CDirEntry::CollectTree()
{
    std::vector<CDirEntry*> entries;
    std::vector<CDirEntry*> pending{this};
    while (!pending.empty()) {
        CDirEntry* entry = pending.back();
        pending.pop_back();
        entries.push_back(entry);
        for (auto it = entry->m_Children.rbegin(); it != entry->m_Children.rend(); ++it)
            pending.push_back(it->get());
    }
    return entries;
}

std::vector<const CDirEntry*> CDirEntry::CollectTree() const
{
    std::vector<const CDirEntry*> entries;
    for (CDirEntry* entry : const_cast<CDirEntry*>(this)->CollectTree())
        entries.push_back(entry);
    return entries;
}

bool CDirEntry::IsStorageLike() const
{
    const DirEntryType type = GetType();
    return type == kDirEntryStorage || type == kDirEntryRoot;
}

CDirEntry* CDirEntry::GetChild(std::size_t index) const
{
    return index < m_Children.size() ? m_Children[index].get() : nullptr;
}

CDirEntry* CDirEntry::FindChild(const std::u16string& compareName) const
{
    const auto it = m_ChildIndex.find(compareName);
    return it != m_ChildIndex.end() ? it->second : nullptr;
}

CDirEntry* CDirEntry::AppendChild(std::unique_ptr<CDirEntry> child)
{
    const std::u16string& key = child->m_Record.GetCompareName();
    if (m_ChildIndex.contains(key))
        return nullptr;
    child->m_Parent = this;
    CDirEntry* added = child.get();
    m_ChildIndex.emplace(key, added);
    m_Children.push_back(std::move(child));
    return added;
}

std::unique_ptr<CDirEntry> CDirEntry::RemoveChild(CDirEntry& child)
{
    const auto it = std::find_if(m_Children.begin(), m_Children.end(),
                                 [&](const auto& entry) { return entry.get() == &child; });
    if (it == m_Children.end())
        return nullptr;
    std::unique_ptr<CDirEntry> removed = std::move(*it);
    m_Children.erase(it);
    const auto indexed = m_ChildIndex.find(removed->m_Record.GetCompareName());
    if (indexed != m_ChildIndex.end() && indexed->second == removed.get())
        m_ChildIndex.erase(indexed);
    removed->m_Parent = nullptr;
    return removed;
}

int CDirEntry::GetDepth() const
{
    int depth = 0;
    for (const CDirEntry* entry = m_Parent; entry != nullptr; entry = entry->m_Parent)
        ++depth;
    return depth;
}

bool CDirEntry::Contains(const CDirEntry& entry) const
{
    for (const CDirEntry* at = &entry; at != nullptr; at = at->m_Parent) {
        if (at == this)
            return true;
    }
    return false;
}

void CDirEntry::Enumerate(std::int32_t& counter)
{
    // One task list stands in for the recursion, so that storages of any depth are numbered:
    // a node of a sibling tree is numbered, then its left and right subtrees, then its own
    // children, in that order.
    struct Task {
        CDirEntry* owner;                  // children to number (sorted first), or null
        std::vector<CDirEntry*>* siblings; // a span of a sorted sibling list
        std::size_t first = 0;
        std::size_t count = 0;
        int depth = 0;
        int redDepth = 0;
        CDirEntry* linkFrom = nullptr; // receives the number of the span's middle node
        CDirEntryRecord::Link link = CDirEntryRecord::kChild;
    };
    std::vector<std::unique_ptr<std::vector<CDirEntry*>>> lists;
    std::vector<Task> tasks;

    m_Number = counter++;
    m_Committed.SetLink(CDirEntryRecord::kLeft, -1);
    m_Committed.SetLink(CDirEntryRecord::kRight, -1);
    m_Committed.SetColor(kBlack);
    tasks.push_back({this, nullptr});
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        if (task.owner != nullptr) {
            CDirEntry& owner = *task.owner;
            owner.m_Committed.SetLink(CDirEntryRecord::kChild, -1);
            if (!owner.IsStorageLike() || owner.m_Children.empty())
                continue;
            // Siblings are written in the order other readers search them, as the written
            // names compare.
            std::vector<std::pair<std::u16string, CDirEntry*>> keyed;
            keyed.reserve(owner.m_Children.size());
            for (const auto& child : owner.m_Children)
                keyed.emplace_back(child->m_Committed.GetUnitName(), child.get());
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
                return CompareNamesForTree(a.first, b.first) < 0;
            });
            auto sorted = std::make_unique<std::vector<CDirEntry*>>();
            sorted->reserve(keyed.size());
            for (const auto& [name, child] : keyed)
                sorted->push_back(child);
            // A tree split at the middle has all its empty links at two depths at most: black
            // nodes above the deepest level and red nodes on it (when it is not full) make a
            // valid red-black tree.
            const std::size_t count = sorted->size();
            const int depth = std::bit_width(count);
            const bool full = std::has_single_bit(count + 1);
            tasks.push_back({nullptr, sorted.get(), 0, count, 1, full ? 0 : depth, &owner,
                             CDirEntryRecord::kChild});
            lists.push_back(std::move(sorted));
            continue;
        }
        const std::size_t middle = task.count / 2;
        CDirEntry* node = (*task.siblings)[task.first + middle];
        node->m_Number = counter++;
        task.linkFrom->m_Committed.SetLink(task.link, node->m_Number);
        node->m_Committed.SetLink(CDirEntryRecord::kLeft, -1);
        node->m_Committed.SetLink(CDirEntryRecord::kRight, -1);
        node->m_Committed.SetColor(task.depth == task.redDepth ? kRed : kBlack);
        // Pushed in reverse: the left subtree runs first, the node's children last.
        tasks.push_back({node, nullptr});
        if (middle + 1 < task.count)
            tasks.push_back({nullptr, task.siblings, task.first + middle + 1,
                             task.count - middle - 1, task.depth + 1, task.redDepth, node,
                             CDirEntryRecord::kRight});
        if (middle > 0)
            tasks.push_back({nullptr, task.siblings, task.first, middle, task.depth + 1,
                             task.redDepth, node, CDirEntryRecord::kLeft});
    }
}

BOOL CDirEntry::StoreRecords(CDirectoryStream& directory) const
{
    for (const CDirEntry* entry : CollectTree()) {
        if (entry->m_Number < 0)
            return FALSE;
        std::uint8_t* bytes =
            directory.GetEntryBytes(static_cast<std::uint32_t>(entry->m_Number), TRUE);
        if (bytes == nullptr)
            return FALSE;
        entry->m_Committed.Store(
            std::span<std::uint8_t, CDirEntryRecord::kSize>(bytes, CDirEntryRecord::kSize));
    }
    return TRUE;
}

void CDirEntry::Cleanup(bool invalidAbove)
{
    // Parents before children: whether an invalid storage lies above each entry. Then in the
    // reverse order every entry drops its invalid children after its own subtree was cleaned.
    const std::vector<CDirEntry*> entries = CollectTree();
    std::unordered_map<const CDirEntry*, bool> below;
    below.reserve(entries.size());
    for (CDirEntry* entry : entries) {
        const auto parent = below.find(entry->m_Parent);
        const bool above = entry == this ? invalidAbove : parent != below.end() && parent->second;
        below[entry] = above || (entry->m_Invalid && entry->IsStorageLike());
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        (*it)->DropInvalidChildren(below[*it]);
}

void CDirEntry::DropInvalidChildren(bool invalidAbove)
{
    std::vector<std::unique_ptr<CDirEntry>> kept;
    kept.reserve(m_Children.size());
    for (auto& child : m_Children) {
        if (!child->m_Invalid && !invalidAbove) {
            kept.push_back(std::move(child));
            continue;
        }
        const auto indexed = m_ChildIndex.find(child->m_Record.GetCompareName());
        if (indexed != m_ChildIndex.end() && indexed->second == child.get())
            m_ChildIndex.erase(indexed);
        child->Close();
        if (child->m_RefCount == 0)
            continue; // deleted with the unique_ptr
        child->Detach();
        m_File->GetDirectory()->AdoptZombie(std::move(child));
    }
    m_Children = std::move(kept);
}

void CDirEntry::Detach()
{
    m_Parent = nullptr;
    m_Zombie = true;
    m_Invalid = true;
}

BOOL CDirEntry::IsDirty() const
{
    // Bytes waiting in a working or committed copy must reach the file at the next store,
    // even when nothing else about the entry changed.
    for (const CDirEntry* entry : CollectTree()) {
        if (entry->m_Dirty || entry->m_Invalid || entry->m_Working || entry->m_CommittedCopy)
            return TRUE;
    }
    return FALSE;
}

void CDirEntry::RevertAll()
{
    const std::vector<CDirEntry*> entries = CollectTree();
    for (CDirEntry* entry : entries)
        entry->m_Record = entry->m_Committed;
    for (CDirEntry* entry : entries)
        entry->RebuildIndex();
}

void CDirEntry::RebuildIndex()
{
    // Valid children first: a name that a removed child shares belongs to the valid one.
    m_ChildIndex.clear();
    for (const bool invalid : {false, true}) {
        for (const auto& child : m_Children) {
            if (child->m_Invalid == invalid)
                m_ChildIndex.try_emplace(child->m_Record.GetCompareName(), child.get());
        }
    }
}

void CDirEntry::ClearDirtyFlags()
{
    // The directory was written: what it holds is what a revert comes back to.
    for (CDirEntry* entry : CollectTree()) {
        entry->m_Dirty = false;
        entry->m_Base = entry->m_Committed;
        entry->m_BaseCopy.reset();
        entry->m_BaseInvalid = entry->m_Invalid;
    }
}

void CDirEntry::Invalidate(BOOL removed)
{
    if (!removed)
        return;
    if (!IsStorageLike()) {
        m_Invalid = true;
        m_Removed = true;
        return;
    }
    for (CDirEntry* entry : CollectTree()) {
        entry->m_Invalid = true;
        entry->m_Removed = true;
    }
}

BOOL CDirEntry::CanMoveInto(const CDirEntry& target) const
{
    if (!IsStorageLike())
        return TRUE;
    for (const CDirEntry* entry : CollectTree()) {
        if (entry != this && entry->Compare(target) == 0)
            return FALSE;
    }
    return TRUE;
}

BOOL CDirEntry::Commit()
{
    // A storage in direct mode commits its children too, and a direct child storage its own.
    std::vector<CDirEntry*> pending{this};
    while (!pending.empty()) {
        CDirEntry* entry = pending.back();
        pending.pop_back();
        entry->m_Committed = entry->m_Record;
        if (!entry->CommitData())
            return FALSE;
        if (entry->GetType() != kDirEntryStorage || !entry->m_Direct)
            continue;
        for (auto it = entry->m_Children.rbegin(); it != entry->m_Children.rend(); ++it)
            pending.push_back(it->get());
    }
    return TRUE;
}

void CDirEntry::TakeBase()
{
    // What a commit of the storage above took in: a revert of that storage comes back here.
    std::vector<CDirEntry*> pending{this};
    while (!pending.empty()) {
        CDirEntry* entry = pending.back();
        pending.pop_back();
        entry->m_Base = entry->m_Committed;
        entry->m_BaseInvalid = entry->m_Invalid;
        entry->m_BaseCopy.reset();
        if (entry->m_CommittedCopy) {
            auto copy = std::make_unique<CSpillStream>(16);
            if (copy->CopyFrom(*entry->m_CommittedCopy))
                entry->m_BaseCopy = std::move(copy);
            else
                entry->RecordCopyError(*copy);
        }
        if (entry->GetType() != kDirEntryStorage || !entry->m_Direct)
            continue;
        for (const auto& child : entry->m_Children)
            pending.push_back(child.get());
    }
}

BOOL CDirEntry::RevertBelow()
{
    // Every entry below goes back to what the last commit of its storage took in: entries
    // made since disappear, removed ones come back, and bytes written since are dropped.
    std::vector<CDirEntry*> entries = CollectTree();
    BOOL done = TRUE;
    for (CDirEntry* entry : entries) {
        if (entry == this)
            continue;
        entry->m_Record = entry->m_Base;
        entry->m_Committed = entry->m_Base;
        entry->m_Invalid = entry->m_BaseInvalid;
        entry->m_Removed = entry->m_BaseInvalid;
        entry->m_Dirty = true;
        entry->m_Working.reset();
        entry->m_CommittedCopy.reset();
        if (entry->m_BaseCopy) {
            auto copy = std::make_unique<CSpillStream>(16);
            if (copy->CopyFrom(*entry->m_BaseCopy)) {
                entry->m_CommittedCopy = std::move(copy);
            } else {
                entry->RecordCopyError(*copy);
                done = FALSE;
            }
        }
        entry->m_Position = 0;
    }
    for (CDirEntry* entry : entries)
        entry->RebuildIndex();
    return done;
}

void CDirEntry::Revive()
{
    m_Temporary = false;
    m_Removed = false;
    m_Invalid = false;
    m_Dirty = true;
}

std::uint16_t CDirEntry::AddRef(StreamOpenMode mode)
{
    if (m_RefCount == 0)
        m_OpenMode = mode;
    return ++m_RefCount;
}

std::uint16_t CDirEntry::Release()
{
    if (m_RefCount == 0)
        return 0;
    if (--m_RefCount != 0)
        return m_RefCount;
    if (m_Zombie)
        m_File->GetDirectory()->DropZombie(*this); // deletes this entry
    else
        Close();
    return 0;
}

std::unique_ptr<CChainStream> CDirEntry::MakeChainStream(bool big, bool bound)
{
    if (bound) {
        if (big)
            return std::make_unique<CSectorStream>(*m_File, *this);
        return std::make_unique<CMiniStream>(*m_File, *this);
    }
    if (big)
        return std::make_unique<CSectorStream>(*m_File, kEndOfChain, 0);
    return std::make_unique<CMiniStream>(*m_File, kEndOfChain, 0);
}

void CDirEntry::OpenStream(BOOL forceBig)
{
    m_Stream.reset();
    const std::uint32_t size = m_Record.GetSize();
    const bool big = forceBig || size >= CCompoundHeader::kMiniStreamCutoff;
    std::unique_ptr<CChainStream> stream = MakeChainStream(big, true);
    // A size no chain of the file can hold would send reads around a loop for gigabytes.
    if (!stream->FitsTable(size)) {
        m_File->SetError(kStreamWrongFormat);
        return;
    }
    m_Stream = std::move(stream);
    if (m_Invalid && size > 0)
        m_Stream->SetSize(0);
    m_Position = 0;
}

void CDirEntry::Close()
{
    m_Working.reset();
    // An unnamed element disappears when closed; a removed one stays removed.
    m_Invalid = m_Temporary || m_Removed;
}

std::uint32_t CDirEntry::GetSize() const
{
    if (m_Working)
        return m_Working->GetSize();
    if (m_CommittedCopy)
        return m_CommittedCopy->GetSize();
    return m_Record.GetSize();
}

std::uint32_t CDirEntry::Seek(std::int64_t p)
{
    CSpillStream* copy = m_Working ? m_Working.get() : m_CommittedCopy.get();
    if (copy != nullptr) {
        const std::uint32_t target =
            p < 0 ? kStreamEnd
                  : static_cast<std::uint32_t>(std::min<std::int64_t>(p, kStreamEnd - 1));
        m_Position = copy->Seek(target);
        return m_Position;
    }
    const std::uint32_t size = m_Record.GetSize();
    if (p < 0)
        p = size;
    if (p > size) {
        if (p >= std::int64_t{kStreamEnd} || !SetSize(static_cast<std::uint32_t>(p)))
            return m_Position;
        return Seek(p);
    }
    if (!m_Stream)
        return m_Position;
    m_Stream->Seek(static_cast<std::uint32_t>(p));
    m_Position = m_Stream->GetPosition();
    return m_Position;
}

std::uint32_t CDirEntry::Read(void* buffer, std::uint32_t n)
{
    if (n == 0)
        return 0;
    std::uint32_t got = 0;
    if (m_Working)
        got = m_Working->Read(buffer, n);
    else if (m_CommittedCopy)
        got = m_CommittedCopy->Read(buffer, n);
    else if (m_Stream)
        got = m_Stream->Read(buffer, n);
    m_Position += got;
    return got;
}

std::uint32_t CDirEntry::Write(const void* buffer, std::uint32_t n)
{
    if (n == 0)
        return 0;
    if (m_Direct && (m_Working || m_CommittedCopy) && !StoreWorkingCopy())
        return 0;
    if (!m_Direct && !m_Working && !MakeWorkingCopy())
        return 0;
    std::uint32_t written = 0;
    if (m_Working) {
        written = m_Working->Write(buffer, n);
        RecordCopyError(*m_Working);
    } else {
        if (!m_Stream)
            return 0;
        const std::uint64_t end = std::uint64_t{m_Position} + n;
        if (end > 0xFFFFFFFF)
            return 0;
        if (end > m_Stream->GetSize()) {
            if (!SetSize(static_cast<std::uint32_t>(end)))
                return 0;
            m_Stream->Seek(m_Position);
        }
        written = m_Stream->Write(buffer, n);
    }
    m_Position += written;
    return written;
}

BOOL CDirEntry::SetSize(std::uint32_t n)
{
    if (!m_Direct && !m_Working && !MakeWorkingCopy())
        return FALSE;
    if (n < m_Position)
        m_Position = n;
    if (m_Working) {
        m_Working->SetSize(n);
        RecordCopyError(*m_Working);
        return m_Working->GetError() == kStreamNoError ? TRUE : FALSE;
    }
    if (!m_Stream)
        return FALSE;
    const bool small = m_Stream->IsSmall() != FALSE;
    if (small && n >= CCompoundHeader::kMiniStreamCutoff)
        return MoveAndResize(n, true);
    if (!small && n < CCompoundHeader::kMiniStreamCutoff)
        return MoveAndResize(n, false);
    if (!m_Stream->SetSize(n))
        return FALSE;
    m_Stream->Seek(m_Position);
    return TRUE;
}

BOOL CDirEntry::MoveAndResize(std::uint32_t n, bool toBig)
{
    const std::uint32_t copySize = toBig ? m_Stream->GetSize() : n;
    std::unique_ptr<CChainStream> fresh = MakeChainStream(toBig, false);
    if (!fresh->SetSize(n)) {
        fresh->SetSize(0); // whatever part of the chain was made
        return FALSE;
    }
    // The whole contents (at most the cutoff) move in one buffer.
    std::vector<std::uint8_t> bytes(copySize);
    m_Stream->Seek(0);
    fresh->Seek(0);
    const std::uint32_t got = m_Stream->Read(bytes.data(), copySize);
    const std::uint32_t put = got != 0 ? fresh->Write(bytes.data(), got) : 0;
    if (got < copySize || put < got) {
        fresh->SetSize(0);
        return FALSE;
    }
    m_Stream->SetSize(0);
    m_Stream = std::move(fresh);
    m_Stream->Seek(m_Position);
    m_Stream->SetEntry(this);
    return TRUE;
}

void CDirEntry::RecordCopyError(const CStream& copy)
{
    m_File->SetError(copy.GetError());
}

BOOL CDirEntry::CopyTo(CDirEntry& target)
{
    const std::uint32_t size = GetSize();
    if (size == 0 || !target.SetSize(size))
        return FALSE;
    Seek(0);
    target.Seek(0);
    return CopyPieces(*this, target, size) == size ? TRUE : FALSE;
}

BOOL CDirEntry::CopyTo(CStorageStreamBase& target)
{
    const std::uint32_t size = GetSize();
    const std::uint32_t position = target.Tell();
    if (size == 0 || !target.SetSize(size))
        return FALSE;
    Seek(0);
    target.Seek(0);
    std::vector<std::uint8_t> piece(4096);
    std::uint32_t copied = 0;
    while (copied < size) {
        const auto want =
            static_cast<std::uint32_t>(std::min<std::size_t>(size - copied, piece.size()));
        const std::uint32_t got = Read(piece.data(), want);
        const std::uint32_t put = got != 0 ? target.Write(piece.data(), got) : 0;
        copied += put;
        if (got < want || put < got)
            break;
    }
    target.Seek(position);
    return copied == size ? TRUE : FALSE;
}

BOOL CDirEntry::MakeWorkingCopy()
{
    if (m_Working)
        return TRUE;
    if (m_CommittedCopy) {
        auto copy = std::make_unique<CSpillStream>(16);
        if (!copy->CopyFrom(*m_CommittedCopy)) {
            RecordCopyError(*copy);
            return FALSE;
        }
        m_Working = std::move(copy);
        return TRUE;
    }
    if (!m_Stream)
        return FALSE;
    auto copy = std::make_unique<CSpillStream>(m_Record.GetSize());
    m_Stream->Seek(0);
    const std::uint32_t size = m_Stream->GetSize();
    if (CopyPieces(*m_Stream, *copy, size) < size || copy->GetError() != kStreamNoError) {
        // A copy that lacks bytes (a chain cut short, a failed read) must not stand in for
        // the stream: the reader's error is recorded in the file.
        RecordCopyError(*copy);
        if (m_File->GetError() == kStreamNoError)
            m_File->SetError(kStreamReadError);
        m_Stream->Seek(m_Position);
        return FALSE;
    }
    copy->Seek(m_Position);
    m_Stream->Seek(m_Position);
    m_Working = std::move(copy);
    return TRUE;
}

BOOL CDirEntry::StoreWorkingCopy()
{
    CSpillStream* copy = m_Working ? m_Working.get() : m_CommittedCopy.get();
    if (copy == nullptr)
        return TRUE;
    const std::uint32_t size = copy->GetSize();
    std::unique_ptr<CChainStream> fresh =
        MakeChainStream(size >= CCompoundHeader::kMiniStreamCutoff, false);
    if (!fresh->SetSize(size)) {
        fresh->SetSize(0);
        return FALSE;
    }
    fresh->Seek(0);
    copy->Seek(0);
    if (CopyPieces(*copy, *fresh, size) < size) {
        copy->Seek(m_Position);
        RecordCopyError(*copy);
        fresh->SetSize(0);
        return FALSE;
    }
    if (m_Stream)
        m_Stream->SetSize(0);
    m_Stream = std::move(fresh);
    m_Stream->SetEntry(this);
    m_Stream->Seek(m_Position);
    m_Working.reset();
    m_CommittedCopy.reset();
    m_Committed = m_Record;
    return TRUE;
}

BOOL CDirEntry::StoreStream()
{
    const DirEntryType type = GetType();
    if (type != kDirEntryStream && type != kDirEntryRoot)
        return TRUE;
    if (!m_Invalid)
        return StoreWorkingCopy();
    if (m_Stream) {
        m_Stream->SetSize(0);
        return TRUE;
    }
    const std::uint32_t size = m_Record.GetSize();
    if (size == 0)
        return TRUE;
    // A chain stream opened only to free the chain; binding it clears the record's chain so
    // that it is never freed twice.
    std::unique_ptr<CChainStream> stream =
        MakeChainStream(size >= CCompoundHeader::kMiniStreamCutoff, true);
    stream->SetSize(0);
    return TRUE;
}

BOOL CDirEntry::StoreStreams()
{
    for (CDirEntry* entry : CollectTree()) {
        if (!entry->StoreStream())
            return FALSE;
    }
    return TRUE;
}

BOOL CDirEntry::CommitData()
{
    if (GetType() != kDirEntryStream)
        return TRUE;
    if (m_Working)
        m_CommittedCopy = std::move(m_Working);
    if (m_Removed)
        StoreStream(); // frees the chain now
    return TRUE;
}

void CDirEntry::Revert()
{
    const std::u16string oldKey = m_Record.GetCompareName();
    const SectorId first = m_Record.GetFirstSector();
    const std::uint32_t size = m_Record.GetSize();
    m_Record = m_Committed;
    if (m_Direct && m_Stream) {
        // Direct writes went to the chain already: the record keeps describing it.
        m_Record.SetFirstSector(first);
        m_Record.SetSize(size);
    }
    // The bytes of the last commit come back: those of the committed copy, or, when nothing
    // was committed since the stream was last stored, those in the file.
    if (m_CommittedCopy)
        m_Working = std::move(m_CommittedCopy);
    else if (!m_Direct)
        m_Working.reset();
    if (m_Parent != nullptr && m_Record.GetCompareName() != oldKey) {
        auto& index = m_Parent->m_ChildIndex;
        const auto indexed = index.find(oldKey);
        if (indexed != index.end() && indexed->second == this)
            index.erase(indexed);
        index.try_emplace(m_Record.GetCompareName(), this);
    }
}
