/*
 * Gives callers a positioned byte stream over a directory entry that other elements may hold open
 * at the same time. Reads, writes and resizes go through the entry, which picks the working copy,
 * the committed copy or the sector chain, so elements on one entry see each other's uncommitted
 * bytes. Methods that use the data check access first, then call the entry, then move the file's
 * recorded error onto this element, where the result is judged.
 */
#include "storage/compound/compound_stream.h"

#include "storage/compound/compound_file.h"
#include "storage/compound/dir_entry.h"

#include <algorithm>

CCompoundStream::CCompoundStream(std::shared_ptr<CCompoundFile> file, CDirEntry* entry,
                                 StreamOpenMode mode)
    : CStorageStreamBase(mode), m_Ref(std::move(file), entry, mode)
{
}

CCompoundStream::~CCompoundStream()
{
    // The entry may already be gone or invalidated by a removal, so both are tested before the
    // direct-mode commit.
    CDirEntry* entry = m_Ref.GetEntry();
    if (IsAutoCommit()) {
        Commit();
    } else if (entry != nullptr && !entry->IsInvalid() && entry->IsDirect() && HasWriteMode()) {
        entry->Commit();
        m_Ref.GetFile().TakeError(); // nobody is left to take it
    }
}

CStream* CCompoundStream::GetBaseStream() const
{
    return m_Ref.GetFile().GetStream();
}

BOOL CCompoundStream::CheckAccess(BOOL forWrite)
{
    return m_Ref.CheckAccess(*this, forWrite);
}

BOOL CCompoundStream::CheckOpenMode(StreamOpenMode mode)
{
    return CEntryRef::CheckOpenMode(*this, mode, m_Ref.GetEntry());
}

std::uint32_t CCompoundStream::Read(void* buffer, std::uint32_t n)
{
    if (!CheckAccess(FALSE))
        return 0;
    CDirEntry& entry = *m_Ref.GetEntry();
    // Positioning the entry past its end would grow a direct stream: a read there finds nothing.
    if (m_Position >= entry.GetSize())
        return 0;
    entry.Seek(m_Position);
    const std::uint32_t got = entry.Read(buffer, n);
    m_Ref.MoveError(*this);
    m_Position += got;
    return got;
}

std::uint32_t CCompoundStream::Write(const void* buffer, std::uint32_t n)
{
    if (!CheckAccess(TRUE))
        return 0;
    if (!HasWriteMode()) {
        SetError(kStreamAccessDenied); // a transacted entry would take it into its copy
        return 0;
    }
    CDirEntry& entry = *m_Ref.GetEntry();
    // A position past the end grows the data first: with 40 bytes stored directly and position
    // 100, this seek resizes the entry to 100 before the write.
    entry.Seek(m_Position);
    const std::uint32_t put = entry.Write(buffer, n);
    m_Ref.MoveError(*this);
    m_Position += put;
    return put;
}

std::uint32_t CCompoundStream::Seek(std::int64_t p)
{
    if (!CheckAccess(FALSE))
        return m_Position;
    CDirEntry& entry = *m_Ref.GetEntry();
    if (!HasWriteMode()) {
        // Without write nothing may grow: the position stops at the end of the data.
        const std::uint32_t size = entry.GetSize();
        m_Position = p < 0 || p > std::int64_t{size} ? size : static_cast<std::uint32_t>(p);
        return m_Position;
    }
    // A negative p goes to the end. With no copy held, a p beyond the end resizes the entry at
    // once, even if nothing is written afterwards.
    m_Position = entry.Seek(p);
    m_Ref.MoveError(*this);
    return m_Position;
}

BOOL CCompoundStream::SetSize(std::uint32_t n)
{
    if (!CheckAccess(TRUE))
        return FALSE;
    if (!HasWriteMode()) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    CDirEntry& entry = *m_Ref.GetEntry();
    // m_Position stays as it is: after shrinking to 10 bytes with position 50, Read answers 0
    // until the caller seeks back.
    const BOOL done = entry.SetSize(n);
    m_Ref.MoveError(*this);
    return done != FALSE && PeekError() == kStreamNoError ? TRUE : FALSE;
}

std::uint32_t CCompoundStream::GetSize() const
{
    const CDirEntry* entry = m_Ref.GetEntry();
    return entry != nullptr ? entry->GetSize() : 0;
}

BOOL CCompoundStream::CopyTo(CStorageStreamBase& target)
{
    if (!CheckAccess(FALSE))
        return FALSE;
    // Copying onto the same entry would resize and overwrite the bytes being read.
    if (&target == this || IsSame(target) || !target.CheckAccess(TRUE) || !target.HasWriteMode()) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    CDirEntry& entry = *m_Ref.GetEntry();
    // An empty source empties the target; the entry's copy refuses a size of 0.
    if (entry.GetSize() == 0)
        target.SetSize(0);
    else
        entry.CopyTo(target);
    m_Ref.MoveError(*this);
    target.Commit();
    if (PeekError() == kStreamNoError)
        SetError(target.PeekError());
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CCompoundStream::Commit()
{
    if (!CheckAccess(FALSE))
        return FALSE;
    if (!HasWriteMode()) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    // The working copy becomes the entry's committed copy; its bytes reach the sector chain only
    // when the entry is stored.
    m_Ref.GetEntry()->Commit();
    m_Ref.MoveError(*this);
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CCompoundStream::Revert()
{
    CDirEntry* entry = m_Ref.GetEntry();
    if (entry == nullptr) {
        SetError(kStreamAccessDenied);
        return FALSE;
    }
    entry->Revert();
    m_Ref.MoveError(*this);
    // The restored data can be shorter: position 100 over 40 committed bytes becomes 40. Other
    // elements on the entry keep their positions, which Read checks against the size.
    m_Position = std::min(m_Position, entry->GetSize());
    return PeekError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CCompoundStream::IsSame(const CStorageElement& other) const
{
    const auto* stream = dynamic_cast<const CCompoundStream*>(&other);
    return stream != nullptr && stream->GetEntry() == GetEntry() ? TRUE : FALSE;
}
