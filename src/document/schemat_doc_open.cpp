// Opening documents: flat files, compound files and embedded items; the document's compound
// storage and the hooks of the OLE server side.

#include "core/archive_ex.h"
#include "document/drawing_view_link.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/server_item_link.h"
#include "figures/group_figure.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/message_box.h"
#include "platform/framework/view.h"
#include "platform/framework/wait_cursor.h"
#include "platform/gdi/rect_functions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

namespace {

constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;
/// The first format whose files carry the magic after the header words.
constexpr std::int32_t kFirstMagicFormat = 31;
/// The magic of a flat document file at bytes 12 to 19.
constexpr std::array<char, 8> kFlatMagic = {'S', 'C', 'H', 'E', 'M', 'A', 'T', '\0'};
constexpr std::size_t kHeaderBytes = 20;
/// HIMETRIC units per inch, and the screen's pixels per inch.
constexpr int kHimetricPerInch = 2540;
constexpr int kScreenPixelsPerInch = 96;

// Screen pixels in HIMETRIC, rounded to the nearest unit and held within the LONG range.
LONG PixelsToHimetric(long long pixels)
{
    const long long himetric =
        (pixels * kHimetricPerInch + kScreenPixelsPerInch / 2) / kScreenPixelsPerInch;
    return static_cast<LONG>(std::min<long long>(himetric, std::numeric_limits<LONG>::max()));
}

std::int32_t ReadInt32(const std::array<std::uint8_t, kHeaderBytes>& bytes, std::size_t offset)
{
    const std::uint32_t value =
        std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
        std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
    return static_cast<std::int32_t>(value);
}

} // namespace

BOOL CSchematDoc::OnOpenDocument(const char* path)
{
    if (!path)
        return OpenAsItem();
    if (IsCompoundFile(path))
        return OpenCompoundFile(path);
    return OpenFlatFile(path);
}

BOOL CSchematDoc::OpenAsItem()
{
    m_bOpenedAsItem = TRUE;
    if (!OpenContentsStorage(nullptr))
        return FALSE;
    RenumberPages();
    OnDocumentLoaded();
    return TRUE;
}

BOOL CSchematDoc::OpenCompoundFile(const char* path)
{
    if (!OpenContentsStorage(path))
        return FALSE;
    // The figures' OLE items move from the file's storage into a temporary one, so that the
    // document no longer depends on the file it came from.
    SaveItemStates();
    if (!CreateTempStorage())
        return FALSE;
    RestoreItemStates();
    RenumberPages();
    SetPathName(path);
    OnDocumentLoaded();
    GetOpenDocuments().RegisterDocument(this);
    return TRUE;
}

BOOL CSchematDoc::OpenContentsStorage(const char* path)
{
    // The compound file at the path (or, with none, the storage given to the document) becomes
    // the root storage, and its "Contents" stream is read through Serialize.
    if (path) {
        CInterfacePtr<IStorage> storage;
        HRESULT result = StgOpenStorage(path, nullptr,
                                        STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        nullptr, 0, &storage);
        if (FAILED(result))
            result = StgOpenStorage(path, nullptr,
                                    STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_WRITE, nullptr,
                                    0, &storage);
        if (FAILED(result)) {
            ReportSaveLoadException(path, nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
            return FALSE;
        }
        m_bTempStoragePending = FALSE;
        storage.Swap(m_rootStorage);
    }
    DeleteContents();
    try {
        LoadContentsStream();
    } catch (const CException& exception) {
        DeleteContents();
        m_drawing.DeletePages();
        if (path)
            m_rootStorage.Reset(); // the file is not kept open
        ReportSaveLoadException(path ? path : "", &exception, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    } catch (const std::bad_alloc&) {
        DeleteContents();
        m_drawing.DeletePages();
        if (path)
            m_rootStorage.Reset();
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    m_bFromStorage = TRUE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CSchematDoc::OpenFlatFile(const char* path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        ReportSaveLoadException(path, &error, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    const ULONGLONG length = file.GetLength();
    if (length > 0 && length < kMinDocumentFileLength) {
        // Too short for a document: a damaged or foreign file, which is left as it is.
        file.Abort();
        ReportSaveLoadException(path, nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }

    m_bFromStorage = FALSE;
    if (!m_bEmbedded) {
        // A flat file needs no storage while it is read and shown: the temporary one is made
        // when something first asks for it.
        DeferTempStorage();
    }
    if (IsModified())
        ReleaseTempFiles();
    m_strLoadPath = path;

    if (length == 0) {
        // A new empty file, as the desktop makes them: it becomes a new document saved there.
        file.Abort();
        OnNewDocument();
        OnSaveDocument(path);
        SetPathName(path);
        return TRUE;
    }
    if (!ReadFlatFile(file, path))
        return FALSE;
    SetModifiedFlag(FALSE);
    RenumberPages();
    SetPathName(path);
    OnDocumentLoaded();
    GetOpenDocuments().RegisterDocument(this);
    return TRUE;
}

BOOL CSchematDoc::ReadFlatFile(CFile& file, const char* path)
{
    DeleteContents();
    const BOOL wasModified = IsModified();
    SetModifiedFlag(TRUE);
    CArchiveEx ar(&file, CArchiveEx::load); // reads ahead in large chunks: drawings are large
    ar.m_pDocument = this;
    try {
        BOOL read = FALSE;
        {
            // Only while the file is read: a message about it comes with the usual cursor.
            const CWaitCursor wait;
            read = SerializeFile(ar);
            if (read)
                SerializeDataBlocks(ar);
            ar.Close();
            file.Close();
        }
        if (!read) {
            // A format this program does not read: refused before anything changed.
            SetModifiedFlag(wasModified);
            ReportSaveLoadException(path, nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        }
        return read;
    } catch (const CException& exception) {
        ar.Abort();
        file.Abort();
        DeleteContents();
        ReportSaveLoadException(path, &exception, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    } catch (const std::bad_alloc&) {
        ar.Abort();
        file.Abort();
        DeleteContents();
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY); // only a real shortage of memory says so
    }
    return FALSE;
}

BOOL CSchematDoc::IsCompoundFile(const char* path)
{
    if (StgIsStorageFile(path) == S_OK)
        return TRUE;
    const std::optional<std::int32_t> format = ReadFlatHeader(path);
    return format && *format >= kFirstMagicFormat ? TRUE : FALSE;
}

BOOL CSchematDoc::IsDocumentFile(const char* path)
{
    if (StgIsStorageFile(path) == S_OK)
        return FALSE;
    const std::optional<std::int32_t> format = ReadFlatHeader(path);
    return format && *format < 0 ? TRUE : FALSE;
}

std::optional<std::int32_t> CSchematDoc::ReadFlatHeader(const char* path)
{
    // A test of the file only: whatever happens, no document changes.
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return std::nullopt;
    std::array<std::uint8_t, kHeaderBytes> header{};
    try {
        if (file.GetLength() < kMinDocumentFileLength)
            return std::nullopt;
        if (file.Read(header.data(), static_cast<UINT>(header.size())) != header.size())
            return std::nullopt;
    } catch (const CFileException&) {
        file.Abort();
        return std::nullopt;
    }
    const std::int32_t format = ReadInt32(header, 0);
    if (format < kFirstMagicFormat)
        return std::nullopt;
    const bool magic = std::memcmp(header.data() + 12, kFlatMagic.data(), kFlatMagic.size()) == 0;
    // A flat file with its magic answers its format negated; without, the format itself.
    return magic ? -format : format;
}

// ---- Compound storage.

BOOL CSchematDoc::CreateTempStorage()
{
    m_bTempStoragePending = FALSE;
    m_rootStorage.Reset();
    const HRESULT result = StgCreateDocfile(nullptr,
                                            STGM_DELETEONRELEASE | STGM_TRANSACTED | STGM_CREATE |
                                                STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                            0, &m_rootStorage);
    if (FAILED(result)) {
        m_rootStorage.Reset();
        return FALSE;
    }
    return m_rootStorage ? TRUE : FALSE;
}

void CSchematDoc::DeferTempStorage()
{
    m_rootStorage.Reset();
    m_bTempStoragePending = TRUE;
}

IStorage* CSchematDoc::GetRootStorage() const
{
    if (m_bTempStoragePending && !m_rootStorage)
        const_cast<CSchematDoc*>(this)->CreateTempStorage();
    return m_rootStorage.Get();
}

void CSchematDoc::SaveItemStates()
{
    for (int i = 0; i < m_drawing.GetPageCount(); ++i) {
        if (CGroupFigure* root = m_drawing.GetPage(i)->GetRoot())
            root->SaveOleState(this);
    }
}

void CSchematDoc::RestoreItemStates()
{
    for (int i = 0; i < m_drawing.GetPageCount(); ++i) {
        if (CGroupFigure* root = m_drawing.GetPage(i)->GetRoot())
            root->LoadOleState(this);
    }
}

CFigure* CSchematDoc::FindItemOwner(CSchmCntrItem* item)
{
    for (int i = 0; i < m_drawing.GetPageCount(); ++i) {
        CGroupFigure* root = m_drawing.GetPage(i)->GetRoot();
        if (CFigure* owner = root ? root->FindByOleItem(item) : nullptr)
            return owner;
    }
    return nullptr;
}

void CSchematDoc::ReleaseTempFiles()
{
    for (DocumentTempFile& entry : m_tempFiles) {
        if (entry.storage)
            entry.storage->Release();
        if (!entry.path.empty())
            std::remove(entry.path.c_str());
    }
    m_tempFiles.clear();
}

void CSchematDoc::AddTempFile(IStorage* storage, std::string path)
{
    for (const DocumentTempFile& entry : m_tempFiles) {
        if (entry.storage == storage || entry.path == path)
            return;
    }
    if (storage)
        storage->AddRef();
    m_tempFiles.push_back({storage, std::move(path)});
}

IStorage* CSchematDoc::FindTempFile(std::string_view path) const
{
    for (const DocumentTempFile& entry : m_tempFiles) {
        if (entry.path == path)
            return entry.storage;
    }
    return nullptr;
}

// ---- Serving the document to a container.

void CSchematDoc::OnSetItemRects(const RECT& position, const RECT& clip)
{
    // The in-place frame around a view of this document moves to the item's place in the
    // container, cut to the part the container shows.
    RECT shown{};
    if (IntersectRect(&shown, &position, &clip)) {
        for (CView* view : GetViews()) {
            CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
            if (frame && frame->IsWindow() &&
                std::string_view(frame->GetRuntimeClassName()) == "CInPlaceFrame")
                frame->MoveWindow(shown, TRUE);
        }
    }
    const long long width = static_cast<long long>(position.right) - position.left;
    const long long height = static_cast<long long>(position.bottom) - position.top;
    if (!m_pEmbeddedItem || width <= 0 || height <= 0)
        return;
    m_pEmbeddedItem->SetExtent({PixelsToHimetric(width), PixelsToHimetric(height)});
}

void CSchematDoc::OnServerItemOpen(CServerItemLink& item)
{
    if (m_bKeepItemExtent)
        return;
    m_pOpeningItem = &item;
    const SIZE extent = item.GetExtent();
    m_drawing.SetPageWidth(extent.cx / 10);
    m_drawing.SetPageHeight(extent.cy / 10);
    if (CDrawingViewLink* view = GetFirstDrawingView()) {
        view->SetActivePage(0);
        view->Redraw();
    }
}
