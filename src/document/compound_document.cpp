// The compound form of the document: the "Contents" stream of a compound file holds the
// document record through the framework archive, followed by the list of open library files.

#include "core/compound_archive.h"
#include "core/file_records.h"
#include "core/font_table.h"
#include "core/formula_names.h"
#include "document/drawing_view_link.h"
#include "document/flat_file_format.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/files/archive.h"
#include "platform/ole/ole_stream_file.h"

#include <array>
#include <memory>

namespace {

constexpr int kContentsBufferSize = 4096;
// Loading and saving share this name; with a different one, existing files would be refused as
// holding no document.
constexpr const char* kContentsStream = "Contents";

} // namespace

// The wrapper is closed before returning because the callers go on using the same archive for the
// library list.
void CSchematDoc::Serialize(CArchive& ar)
{
    CCompoundArchive compound(ar);
    SerializeCompound(compound.Get());
    compound.Close();
}

void CSchematDoc::SerializeCompound(CArchiveEx& ar)
{
    if (ar.IsStoring())
        WriteCompoundBody(ar);
    else
        ReadCompoundBody(ar);
}

// The order here must match ReadCompoundBody: whatever the head puts out, then the grid flag, the
// page break flag and the figures. One font table is passed to both the head and the figures.
void CSchematDoc::WriteCompoundBody(CArchiveEx& ar)
{
    CFontTable fonts;
    WriteBodyHead(ar, fonts);
    ar.WriteLong(static_cast<LONG>(m_bShowGrid ? 1 : 0));
    ar.WriteLong(static_cast<LONG>(m_bShowPageBreaks ? 1 : 0));
    m_drawing.SerializeFile(ar, kFlatFileFormat, fonts, 0);
}

void CSchematDoc::ReadCompoundBody(CArchiveEx& ar)
{
    // Neither the format nor the magic is checked (embedding data says 99); the format only
    // chooses the layout, so every record reads with at least the form still kept.
    std::array<LONG, 5> header{};
    // Only the first word is used afterwards; the other four are read to move the archive past
    // them.
    for (LONG& word : header)
        ar.ReadLong(word);
    const int format = CCompoundArchive::ReadFormat(header[0]);

    ReadPages(ar, format);
    try {
        LONG units = 0;
        ar.ReadLong(units);
        // Thrown inside the try block, so a bad unit also discards the pages read so far.
        if (!IsValidUnit(units))
            throw CArchiveException(CArchiveException::badSchema);
        m_drawing.SetUnits(units);
        m_pSavedViewState = std::make_unique<CSavedViewState>();
        ar.ReadDouble(m_pSavedViewState->pageSetup);
        UnpackPageSetup(m_pSavedViewState->pageSetup);
        SerializeViewState(ar, format, *m_pSavedViewState);
        LONG grid = 0;
        LONG pageBreaks = 0;
        ar.ReadLong(grid);
        ar.ReadLong(pageBreaks);
        // Any nonzero word counts as set, so a stored 5 reads as TRUE.
        m_bShowGrid = grid != 0 ? TRUE : FALSE;
        m_bShowPageBreaks = pageBreaks != 0 ? TRUE : FALSE;
        CFontTable fonts;
        m_drawing.SerializeFile(ar, format, fonts, 0);
        // This has to follow the figures: merging the table can move fonts to other indexes, and
        // the renumbering walks the figures already on the pages.
        RebuildFontCombo(fonts);
    } catch (...) {
        // A half-read document is not kept: the pages and the saved view state go before the error
        // travels on.
        m_drawing.DeletePages();
        m_pSavedViewState.reset();
        throw;
    }
    ResolvePageLinks();
    m_bLoaded = TRUE;
    m_bKeepItemExtent = FALSE;
}

void CSchematDoc::SerializeLibraryList(CArchive& ar)
{
    // The list is the application's: a stream without one empties it; a damaged one empties it
    // and refuses the stream.
    if (!GetOpenDocuments().SerializeLibraryList(ar))
        throw CArchiveException(CArchiveException::badSchema);
}

void CSchematDoc::LoadContentsStream()
{
    IStorage* root = GetRootStorage();
    if (!root)
        throw CArchiveException(CArchiveException::badSchema);
    COleStreamFile stream;
    CFileException error;
    if (!stream.OpenStream(root, kContentsStream,
                           CFile::modeRead | CFile::shareExclusive, &error)) {
        // A missing stream means the file is no document, so it is reported as a bad format; other
        // failures keep their own file error.
        if (error.m_lOsError == STG_E_FILENOTFOUND)
            throw CArchiveException(CArchiveException::badSchema);
        throw error;
    }
    if (stream.GetLength() == 0) // an empty stream holds no document: refused like a missing one
        throw CArchiveException(CArchiveException::badSchema);
    // With bNoFlushOnDelete the archive's destructor writes nothing, so the explicit Close below
    // is what completes the work, and an exception cannot trigger a late flush.
    CArchive ar(&stream, CArchive::load | CArchive::bNoFlushOnDelete, kContentsBufferSize);
    ar.m_pDocument = this;
    try {
        Serialize(ar);
        SerializeLibraryList(ar);
        ar.Close();
        stream.Close();
    } catch (...) {
        ar.Abort();
        stream.Abort();
        throw;
    }
}

void CSchematDoc::SaveContentsStream()
{
    COleStreamFile stream;
    CFileException error;
    if (!stream.CreateStream(GetRootStorage(), kContentsStream,
                             CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate,
                             &error))
        throw error;
    CArchive ar(&stream, CArchive::store | CArchive::bNoFlushOnDelete, kContentsBufferSize);
    ar.m_pDocument = this;
    try {
        // The document record comes first and the library list second, the order in which
        // LoadContentsStream reads them.
        Serialize(ar);
        SerializeLibraryList(ar);
        // The archive closes before the stream because its last buffered bytes still have to go
        // there.
        ar.Close();
        stream.Close();
    } catch (...) {
        ar.Abort();
        stream.Abort();
        throw;
    }
}

void CSchematDoc::SaveAsStorageFile(const char* path)
{
    CInterfacePtr<IStorage> storage;
    HRESULT result = StgCreateDocfile(
        path, STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &storage);
    if (FAILED(result))
        throw CFileException(CFileException::genericException, result, path);
    // SaveContentsStream writes to the document's root storage, so the new file takes that place
    // for the time of the save while the local pointer holds the previous root.
    storage.Swap(m_rootStorage);
    try {
        SaveContentsStream();
        // The storage is transacted: without this commit the stream just written would be dropped
        // when the storage is released.
        result = m_rootStorage->Commit(STGC_DEFAULT);
        if (FAILED(result))
            throw CFileException(CFileException::genericException, result, path);
    } catch (...) {
        storage.Swap(m_rootStorage); // the previous root storage comes back
        throw;
    }
    // The previous root returns to the document, and the new file is released with the local
    // pointer.
    storage.Swap(m_rootStorage);
}

void CSchematDoc::OpenStorageFile(const char* path)
{
    // The flag is cleared only in the last line, so a load that throws leaves the document marked
    // as modified.
    SetModifiedFlag(TRUE);
    m_bTempStoragePending = FALSE;
    m_rootStorage.Reset();
    HRESULT result = S_OK;
    if (StgIsStorageFile(path) == S_OK) {
        result =
            StgOpenStorage(path, nullptr, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                           nullptr, 0, &m_rootStorage);
        // A file that cannot be opened for writing gets a second try for reading only, which is
        // enough for loading.
        if (FAILED(result))
            result =
                StgOpenStorage(path, nullptr, STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_WRITE,
                               nullptr, 0, &m_rootStorage);
    } else {
        // STGM_CONVERT wraps a file that is not compound in a storage and presents its old bytes
        // as the contents stream, so both branches continue with the same loading code.
        result = StgCreateDocfile(
            path, STGM_CONVERT | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
            &m_rootStorage);
        if (FAILED(result))
            result = StgCreateDocfile(
                path, STGM_CONVERT | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, 0,
                &m_rootStorage);
    }
    if (FAILED(result)) {
        m_rootStorage.Reset();
        throw CFileException(CFileException::genericException, result, path);
    }
    LoadContentsStream();
    // The item states are taken while the file's storage is still open and restored once the
    // temporary storage has replaced it, so these four calls must keep their order.
    SaveItemStates();
    m_rootStorage.Reset();
    CreateTempStorage();
    RestoreItemStates();
    m_bFromStorage = FALSE;
    SetModifiedFlag(FALSE);
}
