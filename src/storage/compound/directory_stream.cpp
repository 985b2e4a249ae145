/*
 * Turns the directory chain of a compound file into a tree of entries and back. The constructor
 * loads the tree, or makes a lone root when the file has no directory yet. Find, Create, Rename
 * and Move work on that tree, and Store writes it out as a whole new chain before the old one is
 * freed. Entries that must outlive their place in the tree are owned by a separate list until they
 * are dropped. CDirIterator steps through the children of one entry by index.
 */
#include "storage/compound/directory_stream.h"

#include "platform/text/code_page.h"
#include "storage/compound/compound_file.h"
#include "storage/compound/fat_stream.h"

#include <algorithm>
#include <span>

namespace {

constexpr std::uint32_t kEntrySize = CDirEntryRecord::kSize;

std::int64_t DirectorySize(const CCompoundFile& file)
{
    return file.GetHeader().GetFirstDirSector() == kEndOfChain ? 0 : CChainStream::kWalkSize;
}

// Must convert as SetName does, code page first and then upper case, or lookups would miss stored
// names. Text over 31 units is not cut here and so matches nothing.
std::u16string CompareNameOf(std::string_view name)
{
    return MakeCompareName(CodePageToUtf16(name, CP_ACP));
}

} // namespace

CDirectoryStream::CDirectoryStream(CCompoundFile& file)
    : CSectorStream(file, file.GetHeader().GetFirstDirSector(), DirectorySize(file)),
      m_EntriesPerSector(static_cast<std::uint16_t>(file.GetPageSize() / kEntrySize))
{
    if (file.GetHeader().GetFirstDirSector() != kEndOfChain) {
        // With an error already set the tree is not loaded and m_Root stays null, which Store
        // allows for.
        if (file.GetError() == kStreamNoError)
            LoadTree();
        return;
    }
    CDirEntryRecord record;
    record.SetName("Root Entry");
    record.SetType(kDirEntryRoot);
    m_Root = std::make_unique<CDirEntry>(file, record);
    // Marked dirty so that the first Store does not return early and a new file gets its
    // directory.
    m_Root->SetDirty(TRUE);
}

CDirectoryStream::~CDirectoryStream() = default;

void CDirectoryStream::LoadTree()
{
    struct Pending {
        std::int32_t slot;
        CDirEntry* parent;
    };
    const std::uint32_t slots = m_Size / kEntrySize;
    // Every slot may be reached once: a second link to it is a loop through the tree (or two
    // parents for one entry), which would never end. The walk keeps its own stack, so a tree
    // nested to any depth loads.
    std::vector<bool> seen(slots);
    std::vector<Pending> pending{{0, nullptr}};
    while (!pending.empty()) {
        const Pending item = pending.back();
        pending.pop_back();
        // A link of -1 means none; one past the last slot is passed over in the same way. With
        // m_Size 1024 the slots are 0 to 7.
        if (item.slot < 0 || static_cast<std::uint32_t>(item.slot) >= slots)
            continue;
        const auto slot = static_cast<std::uint32_t>(item.slot);
        if (seen[slot]) {
            m_File->SetError(kStreamWrongFormat);
            return;
        }
        seen[slot] = true;
        const std::uint8_t* bytes = GetEntryBytes(slot, FALSE);
        if (bytes == nullptr) {
            m_File->SetError(kStreamReadError);
            return;
        }
        CDirEntryRecord record;
        // A refused record is left out together with what only its links lead to, as they are not
        // pushed; the walk goes on with the rest.
        if (!record.Load(std::span<const std::uint8_t, kEntrySize>(bytes, kEntrySize))) {
            m_File->SetError(kStreamGeneralError);
            continue;
        }
        if (item.parent == nullptr)
            record.SetType(kDirEntryRoot);
        const bool storage =
            record.GetType() == kDirEntryStorage || record.GetType() == kDirEntryRoot;
        const SectorId left = record.GetLink(CDirEntryRecord::kLeft);
        const SectorId right = record.GetLink(CDirEntryRecord::kRight);
        const SectorId child = storage ? record.GetLink(CDirEntryRecord::kChild) : -1;
        if (left == 0 || right == 0 || child == 0)
            continue; // a link to the root's slot: dropped with everything below
        auto entry = std::make_unique<CDirEntry>(*m_File, record);
        CDirEntry* added = entry.get();
        if (item.parent == nullptr) {
            m_Root = std::move(entry);
        } else if (item.parent->AppendChild(std::move(entry)) == nullptr) {
            m_File->SetError(kStreamCannotCreate);
            continue;
        }
        // Depth first, left before right before the children, as a recursive walk would go.
        // The root has no siblings: links beside it would make a second root.
        pending.push_back({child, added});
        if (item.parent == nullptr)
            continue;
        pending.push_back({right, item.parent});
        pending.push_back({left, item.parent});
    }
}

std::uint8_t* CDirectoryStream::GetEntryBytes(std::uint32_t i, BOOL markDirty)
{
    // The product is taken in 64 bits: slot 0x2000000 times 128 is 2^32, which would wrap to 0 in
    // 32 bits and pass as the root's slot.
    if (std::uint64_t{i} * kEntrySize >= m_Size)
        return nullptr;
    CCachePage* page = GetPage(i * kEntrySize, TRUE);
    if (page == nullptr || m_Offset >= page->GetSize())
        return nullptr;
    // A slot that the end of the file cuts off holds zero fill, not an entry.
    if (!page->Holds(m_Offset, kEntrySize)) {
        m_File->SetError(kStreamReadError);
        return nullptr;
    }
    page->SetOwnerEntry(m_Entry);
    if (markDirty)
        page->SetDirty(TRUE);
    return page->GetData() + m_Offset;
}

BOOL CDirectoryStream::SetSize(std::uint32_t n)
{
    // Sizes go up to whole sectors: 640 bytes in 512-byte sectors become 1024. The 64-bit sum lets
    // a size near the limit be refused, not wrapped to a small one.
    const std::uint64_t rounded =
        (std::uint64_t{n} + m_SectorSize - 1) / m_SectorSize * m_SectorSize;
    if (rounded > 0xFFFFFFFF)
        return FALSE;
    return CSectorStream::SetSize(static_cast<std::uint32_t>(rounded));
}

CDirEntry* CDirectoryStream::Find(const CDirEntry& parent, std::string_view name) const
{
    return parent.FindChild(CompareNameOf(name));
}

CDirEntry* CDirectoryStream::Create(CDirEntry& parent, std::string_view name, DirEntryType type)
{
    if (name.size() > CDirEntryRecord::kMaxNameLength) {
        m_File->SetError(kStreamInvalidParameter);
        return nullptr;
    }
    if (CDirEntry* found = Find(parent, name)) {
        const bool otherKind = found->GetType() != type;
        // A valid entry keeps its name. A removed one of the other type can be replaced only when
        // no element holds it open, since the replacement below destroys it.
        if (!found->IsInvalid() || (otherKind && found->GetRefCount() != 0)) {
            m_File->SetError(kStreamCannotCreate);
            return nullptr;
        }
        if (!otherKind) {
            found->Revive();
            return found;
        }
        // A removed element of the other kind gives its name up: its data is freed now and a
        // new entry takes the name.
        if (!found->StoreStreams())
            return nullptr;
        // The returned owner is discarded, which deletes the entry; found must not be used after
        // this.
        parent.RemoveChild(*found);
    }
    CDirEntryRecord record;
    record.SetName(name);
    record.SetType(type);
    CDirEntry* added = parent.AppendChild(std::make_unique<CDirEntry>(*m_File, record));
    if (added == nullptr) {
        m_File->SetError(kStreamCannotCreate);
        return nullptr;
    }
    added->SetDirty(TRUE);
    added->m_BaseInvalid = true; // a revert of the storage takes it away again
    return added;
}

BOOL CDirectoryStream::Rename(CDirEntry& parent, std::string_view oldName, std::string_view newName)
{
    CDirEntry* entry = Find(parent, oldName);
    if (entry == nullptr) {
        m_File->SetError(kStreamNotFound);
        return FALSE;
    }
    if (newName.size() > CDirEntryRecord::kMaxNameLength) {
        m_File->SetError(kStreamInvalidParameter);
        return FALSE;
    }
    const CDirEntry* holder = Find(parent, newName);
    // The entry itself may hold the new name, so a change of case only, "data" to "Data", is
    // allowed.
    if (holder != nullptr && holder != entry) {
        m_File->SetError(kStreamCannotCreate);
        return FALSE;
    }
    // Taken out before the name changes, because the parent's index is keyed by comparison name.
    // It comes back as the last child.
    std::unique_ptr<CDirEntry> owned = parent.RemoveChild(*entry);
    owned->GetRecord().SetName(newName);
    owned->SetDirty(TRUE);
    parent.AppendChild(std::move(owned));
    return TRUE;
}

BOOL CDirectoryStream::Move(CDirEntry& from, CDirEntry& to, std::string_view name)
{
    CDirEntry* entry = Find(from, name);
    if (entry == nullptr) {
        m_File->SetError(kStreamNotFound);
        return FALSE;
    }
    // Without this return the name check below would find the entry itself and refuse.
    if (&from == &to)
        return TRUE;
    // Checked before the entry leaves its storage, so that a refusal loses nothing; a storage
    // moved into itself would cut its subtree off the tree.
    if (entry->Contains(to)) {
        m_File->SetError(kStreamAccessDenied);
        return FALSE;
    }
    if (to.FindChild(entry->GetRecord().GetCompareName()) != nullptr) {
        m_File->SetError(kStreamCannotCreate);
        return FALSE;
    }
    std::unique_ptr<CDirEntry> owned = from.RemoveChild(*entry);
    owned->SetDirty(TRUE);
    to.AppendChild(std::move(owned));
    return TRUE;
}

BOOL CDirectoryStream::Store()
{
    if (!m_Root || !m_Root->IsDirty())
        return TRUE;
    // Stream data goes first, while a failure still leaves the directory chain as it was. Commit
    // then makes the current records the committed ones, which are what StoreRecords writes.
    if (!m_Root->StoreStreams())
        return FALSE;
    m_Root->Commit();

    // The new directory goes to a new chain; the old one is freed only when the new one is
    // complete in the cache.
    const SectorId oldFirst = m_First;
    const std::uint32_t oldSize = m_Size;
    std::vector<SectorId> oldKnown = std::move(m_Known);
    m_First = kEndOfChain;
    m_Size = 0;
    m_Position = 0;
    m_Known.clear();
    ForgetCurrent();

    // Invalid entries go before the numbering, so that they take no slot. Numbers start at 0 with
    // the root, the slot where LoadTree begins.
    m_Root->Cleanup(false);
    std::int32_t count = 0;
    m_Root->Enumerate(count);
    // Puts the old chain back after a failure. The header still names that chain, since it is
    // changed only after the last slot is filled.
    const auto restore = [&] {
        m_First = oldFirst;
        m_Size = oldSize;
        m_Known = std::move(oldKnown);
        ForgetCurrent();
        m_Root->RevertAll();
    };
    if (!SetSize(static_cast<std::uint32_t>(count) * kEntrySize) || !CopyPages(-1, m_Size) ||
        !m_Root->StoreRecords(*this)) {
        restore();
        return FALSE;
    }
    CDirEntryRecord empty;
    // Rounding to whole sectors leaves spare slots: 5 entries in 512-byte sectors take 1024 bytes,
    // so slots 5 to 7 are written as empty entries.
    for (std::uint32_t slot = static_cast<std::uint32_t>(count); slot < m_Size / kEntrySize;
         ++slot) {
        std::uint8_t* bytes = GetEntryBytes(slot, TRUE);
        if (bytes == nullptr) {
            restore();
            return FALSE;
        }
        empty.Store(std::span<std::uint8_t, kEntrySize>(bytes, kEntrySize));
    }
    // A new file had no chain: oldFirst is then kEndOfChain, which is negative, and nothing is
    // freed.
    if (oldFirst >= 0)
        m_Table->FreeChain(oldFirst, TRUE);
    m_File->GetHeader().SetFirstDirSector(m_First);
    m_Root->ClearDirtyFlags();
    return TRUE;
}

void CDirectoryStream::AdoptZombie(std::unique_ptr<CDirEntry> entry)
{
    m_Zombies.push_back(std::move(entry));
}

// Matches by address and deletes the entry, so the reference is dead on return; an entry not in
// the list is ignored.
void CDirectoryStream::DropZombie(CDirEntry& entry)
{
    const auto it = std::find_if(m_Zombies.begin(), m_Zombies.end(),
                                 [&](const auto& zombie) { return zombie.get() == &entry; });
    if (it != m_Zombies.end())
        m_Zombies.erase(it);
}

// Index -1 lies before the first child, so Next right after Start gives the first. Only a pointer
// is kept: the entry must outlive the iteration.
void CDirIterator::Start(const CDirEntry& entry)
{
    m_Entry = &entry;
    m_Index = -1;
}

CDirEntry* CDirIterator::At(std::int64_t index)
{
    // The position moves even where no child is: after Next runs off a storage of 3 it is 3, and
    // Prev then gives child 2. Being an index, it finds a different child once an earlier one is
    // removed.
    m_Index = index;
    if (m_Entry == nullptr || index < 0)
        return nullptr;
    return m_Entry->GetChild(static_cast<std::size_t>(index));
}

CDirEntry* CDirIterator::First()
{
    return At(0);
}

CDirEntry* CDirIterator::Next()
{
    return At(m_Index + 1);
}

CDirEntry* CDirIterator::Last()
{
    // An empty storage gives 0 - 1 = -1, for which At returns null.
    return At(m_Entry != nullptr ? static_cast<std::int64_t>(m_Entry->GetChildCount()) - 1 : -1);
}

CDirEntry* CDirIterator::Prev()
{
    return At(m_Index - 1);
}
