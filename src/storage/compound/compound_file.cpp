/*
 * Opens, checks, commits and validates a compound file by building its system streams on top of
 * the page cache. Load reads the header from the stream and Init makes a fresh one; both then go
 * through OpenStreams, which sets the page size, checks the FAT's sectors against the file and
 * only then creates the streams. Failures travel as the recorded error code, which the following
 * steps test before going on. Commit works from the directory through the cached pages to the
 * header.
 */
#include "storage/compound/compound_file.h"

#include "storage/compound/allocation_checker.h"
#include "storage/compound/chain_stream.h"
#include "storage/compound/directory_stream.h"
#include "storage/compound/fat_stream.h"

#include <algorithm>
#include <vector>

constinit StorageErrorHandler g_storageErrorHandler{};

int CallStorageErrorHandler(const char* path, int code)
{
    if (g_storageErrorHandler.callback == nullptr)
        return 0;
    return g_storageErrorHandler.callback(g_storageErrorHandler.userData, path, code);
}

CCompoundFile::CCompoundFile() = default;

CCompoundFile::~CCompoundFile()
{
    // The entries' chain streams refer to the system streams: the directory goes first.
    DeleteStreams();
}

void CCompoundFile::DeleteStreams()
{
    m_Directory.reset();
    m_MiniFatStream.reset();
    m_MiniDataStream.reset();
    m_FatStream.reset();
}

std::uint16_t CCompoundFile::MiniSectorSize() const
{
    // The shift is capped because this can be called on a header whose values have not been
    // checked; a shift of 6 gives 64 bytes.
    return static_cast<std::uint16_t>(1u
                                      << std::min<std::uint16_t>(m_Header.GetMiniSectorShift(),
                                                                 CCompoundHeader::kMaxSectorShift));
}

CDirEntry* CCompoundFile::GetRootEntry() const
{
    return m_Directory ? m_Directory->GetRoot() : nullptr;
}

BOOL CCompoundFile::Load()
{
    CStream* stream = GetStream();
    if (stream == nullptr)
        return FALSE;
    if (!m_Header.Load(*stream))
        SetError(stream->GetError());
    // A failed header read ends the load here only when the stream reports an error; otherwise
    // Check still decides.
    if (GetError() == kStreamNoError) {
        if (!m_Header.Check())
            return FALSE; // not a compound file: no error
        OpenStreams();
    }
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

BOOL CCompoundFile::Init()
{
    m_Header.Init();
    OpenStreams();
    // OpenStreams returns nothing; if it stopped before making a directory, Commit finds none and
    // fails.
    return Commit();
}

bool CCompoundFile::FatFitsFile()
{
    // Counts and sectors from the header are checked against the file before anything is
    // sized or read from them.
    const std::uint32_t limit = GetSectorLimit();
    const std::uint32_t fatCount = m_Header.GetFatSectorCount();
    if (fatCount > limit || m_Header.GetDifatSectorCount() > limit)
        return false;
    const auto inFile = [&](SectorId s) { return s >= 0 && static_cast<std::uint32_t>(s) < limit; };
    const std::uint32_t inHeader = std::min<std::uint32_t>(fatCount, CCompoundHeader::kDifatSlots);
    for (std::uint32_t i = 0; i < inHeader; ++i) {
        if (!inFile(m_Header.GetFatSector(static_cast<int>(i))))
            return false;
    }
    // The last 4-byte slot of a DIFAT sector links to the next one, so a 512-byte sector names 512
    // / 4 - 1 = 127 FAT sectors.
    const std::uint32_t slots = GetPageSize() / 4u - 1u;
    std::uint32_t left = fatCount - inHeader;
    std::vector<SectorId> difat;
    SectorId d = m_Header.GetFirstDifatSector();
    while (left > 0) {
        // A DIFAT chain that returns to a visited sector is refused, since its slots would be
        // counted again as further FAT sectors.
        if (!inFile(d) || std::find(difat.begin(), difat.end(), d) != difat.end())
            return false;
        difat.push_back(d);
        const CCachePage* page = GetPage(d, TRUE);
        if (page == nullptr)
            return false;
        const std::uint32_t here = std::min(left, slots);
        for (std::uint32_t i = 0; i < here; ++i) {
            if (!inFile(page->GetInt(static_cast<int>(i))))
                return false;
        }
        left -= here;
        d = page->GetInt(static_cast<int>(slots));
    }
    return true;
}

void CCompoundFile::OpenStreams()
{
    DeleteStreams();
    ResetError();
    const std::uint16_t shift = m_Header.GetSectorShift();
    // Checked before the shift sets the page size, which FatFitsFile needs to read DIFAT sectors.
    if (shift < CCompoundHeader::kMinSectorShift || shift > CCompoundHeader::kMaxSectorShift ||
        m_Header.GetMiniSectorShift() > shift) {
        SetError(kStreamWrongFormat);
        return;
    }
    SetPageSize(static_cast<std::uint16_t>(1u << shift));
    if (!FatFitsFile()) {
        SetError(kStreamWrongFormat);
        return;
    }
    // The FAT comes first because the chains of the other streams are walked through it.
    m_FatStream = std::make_unique<CFatStream>(*this);
    m_Directory = std::make_unique<CDirectoryStream>(*this);
    if (GetError() != kStreamNoError)
        return;
    CDirEntry* root = GetRootEntry();
    if (root == nullptr) {
        SetError(kStreamWrongFormat);
        return;
    }
    m_MiniFatStream = std::make_unique<CSectorStream>(*this, m_Header.GetFirstMiniFatSector(),
                                                      CChainStream::kWalkSize);
    m_MiniFatStream->SetGranularity(GetPageSize());
    if (GetError() != kStreamNoError)
        return;
    const CDirEntryRecord& record = root->GetRecord();
    m_MiniDataStream =
        std::make_unique<CSectorStream>(*this, record.GetFirstSector(), record.GetSize());
    // This size comes from the root entry and not from a walk, so it must be shown to fit the
    // table and the file.
    if (!m_MiniDataStream->FitsTable(record.GetSize())) {
        SetError(kStreamWrongFormat);
        return;
    }
    m_MiniDataStream->SetGranularity(MiniSectorSize());
    // Done after the check, as it writes the stream's first sector and size into the root and
    // marks it dirty.
    m_MiniDataStream->SetEntry(root);
}

BOOL CCompoundFile::Commit()
{
    bool stored = m_Directory != nullptr && m_Directory->Store();
    // Storing the directory can change cached pages, so they are written after it; a failed step
    // skips all later ones, leaving the header unwritten.
    stored = stored && CPageCache::Commit();
    if (stored) {
        m_Header.SetFirstMiniFatSector(m_MiniFatStream ? m_MiniFatStream->GetFirstSector()
                                                       : kEndOfChain);
        // The mini FAT grows in whole pages, so the division is exact: 1024 bytes in 512-byte
        // pages are 2 sectors.
        m_Header.SetMiniFatSectorCount(m_MiniFatStream ? m_MiniFatStream->GetSize() / GetPageSize()
                                                       : 0);
        m_Header.SetFirstDirSector(m_Directory->GetFirstSector());
        stored = m_Header.Store(*this) != FALSE;
    }
    if (!stored) {
        SetError(kStreamWriteError);
        return FALSE;
    }
    if (CStream* stream = GetStream()) {
        stream->Flush();
        SetError(stream->GetError());
    }
    return GetError() == kStreamNoError ? TRUE : FALSE;
}

int CCompoundFile::Validate()
{
    if (!IsOpenedByName())
        return kAllocationConsistent;
    const bool memoryBad = CAllocationChecker(*this).GetCode() != kChainFine;
    TrimGrowth(); // the file on disk as long as the file it holds
    bool diskBad = false;
    {
        // A second object reads the file afresh, sharing no cache with this one, and is closed
        // before the handler runs.
        CCompoundFile disk;
        if (disk.Open(GetFileName(), kStreamRead | kStreamDenyNone) && disk.Load())
            diskBad = CAllocationChecker(disk).GetCode() != kChainFine;
    }
    int code = kAllocationConsistent;
    if (memoryBad && diskBad)
        code = kAllocationBothBad;
    else if (memoryBad)
        code = kAllocationMemoryBad;
    else if (diskBad)
        code = kAllocationDiskBad;
    // The handler hears of a problem once per object, but the code is answered on each call.
    if (code != kAllocationConsistent && !m_Reported) {
        CallStorageErrorHandler(GetFileName().c_str(), code);
        m_Reported = true;
    }
    return code;
}

BOOL CCompoundFile::IsCompoundFile(const std::string& path)
{
    CCompoundFile file;
    if (!file.Open(path, kStreamRead | kStreamNoCreate | kStreamDenyNone))
        return FALSE;
    // Load also opens the system streams, so damaged tables give FALSE even under a good header.
    return file.Load();
}

// Checks the header alone, so a stream with damaged tables can still pass.
BOOL CCompoundFile::IsCompoundStream(CStream& stream)
{
    const std::uint32_t position = stream.Tell();
    CCompoundHeader header;
    header.Load(stream);
    const BOOL result = header.Check();
    stream.Seek(position);
    return result;
}
