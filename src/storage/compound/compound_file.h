#pragma once

#include "platform/win_types.h"
#include "storage/compound/compound_header.h"
#include "storage/compound/page_cache.h"

#include <cstdint>
#include <memory>
#include <string>

class CChainStream;
class CDirEntry;
class CDirectoryStream;
class CFatStream;
class CSectorStream;

/// Called when an allocation check finds a problem: {user data, callback}. Nothing installs a
/// callback by default; calling it without one does nothing and answers 0.
struct StorageErrorHandler {
    void* userData = nullptr;
    int (*callback)(void* userData, const char* path, int code) = nullptr;
};

// The one process-wide handler; constant-initialised, so it is empty before anything runs.
extern constinit StorageErrorHandler g_storageErrorHandler;

/// Calls g_storageErrorHandler when it has a callback; 0 otherwise.
int CallStorageErrorHandler(const char* path, int code);

/// Results of CCompoundFile::Validate.
inline constexpr int kAllocationConsistent = 0;
inline constexpr int kAllocationMemoryBad = 5; // the tables in memory are inconsistent
inline constexpr int kAllocationDiskBad = 6;   // the file on disk is inconsistent
inline constexpr int kAllocationBothBad = 7;

/// One open compound file, shared by every storage and stream element of the file: the page
/// cache, the header and the four system streams (the FAT, the directory, the mini FAT and the
/// mini data stream). Loading checks the header and that the tables fit the file; a file that
/// is damaged (chains that loop or leave their table, a directory that loops) is refused with
/// kStreamWrongFormat recorded.
class CCompoundFile : public CPageCache {
public:
    CCompoundFile();
    ~CCompoundFile() override;

    /// Reads the header and, for a compound file, the system streams. FALSE without an error
    /// recorded for a file that is not a compound file (signature, version, sector sizes);
    /// otherwise TRUE when no error is recorded.
    BOOL Load();
    /// Writes a new empty compound file.
    BOOL Init();
    /// Makes the system streams from the header (again); records kStreamWrongFormat when the
    /// header's tables do not fit the file or the directory has no root.
    void OpenStreams();
    /// Writes pending stream data and the directory, the cached pages, then the header.
    BOOL Commit();
    /// Checks the allocation tables in memory and on disk (files opened by name only).
    int Validate();
    std::uint16_t MiniSectorSize() const;

    CCompoundHeader& GetHeader() { return m_Header; }
    const CCompoundHeader& GetHeader() const { return m_Header; }
    CFatStream* GetFatStream() const { return m_FatStream.get(); }
    CDirectoryStream* GetDirectory() const { return m_Directory.get(); }
    CSectorStream* GetMiniFatStream() const { return m_MiniFatStream.get(); }
    CSectorStream* GetMiniDataStream() const { return m_MiniDataStream.get(); }
    CDirEntry* GetRootEntry() const;

    /// Opens the path for reading and loads it.
    static BOOL IsCompoundFile(const std::string& path);
    /// Reads a header from offset 0 of the stream and checks it; the position is put back.
    static BOOL IsCompoundStream(CStream& stream);

private:
    void DeleteStreams();
    /// The FAT sectors named by the DIFAT all lie in the file, and so do the DIFAT sectors.
    bool FatFitsFile();

    CCompoundHeader m_Header;
    std::unique_ptr<CFatStream> m_FatStream;
    std::unique_ptr<CDirectoryStream> m_Directory;
    std::unique_ptr<CSectorStream> m_MiniFatStream;
    std::unique_ptr<CSectorStream> m_MiniDataStream;
    bool m_Reported = false; // an allocation problem was reported for this file
};
