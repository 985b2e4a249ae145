// The library file: a flat form through the program's own archive (five texts, the items with
// their figures, the icon strip and the font table) and a compound form through the framework
// archive that leaves out the icons.

#include "core/compound_archive.h"
#include "core/font_table.h"
#include "document/flat_file_format.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "figures/figure_factory.h"
#include "library/library.h"
#include "library/library_object.h"
#include "platform/files/archive.h"
#include "platform/files/file.h"
#include "platform/files/file_exception.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wait_cursor.h"
#include "render/packed_dib.h"

#include <limits>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr UINT IDS_CANT_LOAD_LIBRARY = 33201;
constexpr UINT IDS_CANT_SAVE_LIBRARY = 33200;
constexpr int kLibraryBufferSize = 4096;
/// Formats before this hold one discarded int32 in front of every item.
constexpr int kItemWordFormat = 26;
/// Formats from this one end with the font table.
constexpr int kLibraryFontsFormat = 15;
/// The fewest bytes an item takes: its two string lengths and its type code.
constexpr ULONGLONG kMinItemBytes = 12;

/// The part of the path after its last "\", "/" or ":".
std::string_view FileNameOf(std::string_view path)
{
    const std::size_t end = path.find_last_of("\\/:");
    return end == std::string_view::npos ? path : path.substr(end + 1);
}

/// Guides and OLE objects are never library items.
bool IsLibraryItemType(LONG code)
{
    switch (static_cast<FigureType>(code)) {
    case FigureType::Group:
    case FigureType::Geometry:
    case FigureType::Picture:
    case FigureType::Connector:
    case FigureType::Metafile: return true;
    default: return false;
    }
}

/// The item count that follows, checked against the bytes left.
std::size_t CheckItemCount(CArchiveEx& ar, LONG count, ULONGLONG bytesPerItem)
{
    if (count < 0 || static_cast<ULONGLONG>(count) > ar.GetBytesLeft() / bytesPerItem)
        throw CArchiveException(CArchiveException::badSchema);
    return static_cast<std::size_t>(count);
}

/// An empty figure of the stored kind; damaged data for a kind a library cannot hold.
std::unique_ptr<CFigure> ReadItemFigureType(CArchiveEx& ar)
{
    LONG type = 0;
    ar.ReadLong(type);
    if (!IsLibraryItemType(type))
        throw CArchiveException(CArchiveException::badSchema);
    return CreateFigureOfType(type);
}

void WriteIconStrip(CArchiveEx& ar, const std::vector<BYTE>& dib)
{
    if (dib.empty()) {
        ar.WriteLong(static_cast<LONG>(-1));
        return;
    }
    ar.WriteLong(static_cast<LONG>(dib.size()));
    ar.Write(dib.data(), static_cast<UINT>(dib.size()));
}

/// The icon strip as a packed DIB block; a block that is not a whole packed DIB is damaged data.
std::vector<BYTE> ReadIconStrip(CArchiveEx& ar)
{
    HGLOBAL block = 0;
    if (!ar.ReadDibBlock(block))
        throw CArchiveException(CArchiveException::endOfFile);
    if (!block)
        return {};
    std::vector<BYTE> dib;
    const std::size_t size = GlobalSize(block);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    const bool valid = bytes && size >= kDibHeaderSize &&
                       IsPackedDibValid(reinterpret_cast<const BITMAPINFOHEADER*>(bytes), size);
    if (valid)
        dib.assign(bytes, bytes + size);
    GlobalUnlock(block);
    GlobalFree(block);
    if (!valid)
        throw CArchiveException(CArchiveException::badSchema);
    return dib;
}

/// A new file beside the target that no other file has, so that the finished file can replace
/// the target by a rename within one file system.
bool CreateTempBeside(const std::string& target, CFile& file, std::string& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = target + ".~" + std::to_string(attempt) + ".tmp";
        std::error_code ignored;
        if (std::filesystem::exists(tempPath, ignored))
            continue;
        return file.Open(tempPath.c_str(),
                         CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive) != FALSE;
    }
    return false;
}

} // namespace

// ---- Flat form.

void CShapeLibrary::SerializeFile(CArchiveEx& ar)
{
    if (ar.IsStoring())
        WriteFile(ar);
    else
        ReadFile(ar);
}

void CShapeLibrary::WriteFile(CArchiveEx& ar)
{
    CFontTable fonts;
    CollectItemFonts(fonts);
    ar.WriteLong(static_cast<LONG>(kFlatFileFormat));
    ar.WriteString(m_Name);
    for (const std::string& header : m_Headers)
        ar.WriteString(header);
    ar.WriteLong(static_cast<LONG>(m_Items.size()));
    for (const auto& item : m_Items) {
        CFigure& figure = *item->m_Figure; // every item holds a figure
        ar.WriteString(item->m_Name);
        ar.WriteString(item->m_Prompt);
        ar.WriteLong(static_cast<LONG>(figure.GetType()));
        figure.SetContext(nullptr);
        figure.SerializeFile(ar, kFlatFileFormat);
    }
    if (!m_Items.empty())
        WriteIconStrip(ar, GetIconStrip());
    fonts.SerializeFile(ar);
}

void CShapeLibrary::ReadFile(CArchiveEx& ar)
{
    LONG format = 0;
    ar.ReadLong(format);
    ar.ReadString(m_Name);
    for (std::string& header : m_Headers)
        ar.ReadString(header);
    const std::string fileName(FileNameOf(m_Path));

    LONG storedCount = 0;
    ar.ReadLong(storedCount);
    if (storedCount == std::numeric_limits<LONG>::min())
        throw CArchiveException(CArchiveException::badSchema);
    if (storedCount < 0) {
        storedCount = -storedCount; // a negative count is followed by a word that means nothing
        LONG ignored = 0;
        ar.ReadLong(ignored);
    }
    const bool itemWord = format < kItemWordFormat;
    const std::size_t count =
        CheckItemCount(ar, storedCount, kMinItemBytes + (itemWord ? sizeof(LONG) : 0));
    for (std::size_t i = 0; i < count; ++i) {
        auto item = std::make_unique<CLibraryItem>();
        if (itemWord) {
            LONG ignored = 0;
            ar.ReadLong(ignored);
        }
        ar.ReadString(item->m_Name);
        ar.ReadString(item->m_Prompt);
        item->m_Figure = ReadItemFigureType(ar);
        item->m_Figure->SerializeFile(ar, format);
        item->m_Figure->SetInfoText(item->m_Name + " [" + fileName + "]");
        m_Items.push_back(std::move(item));
    }
    if (count > 0)
        SetIconStrip(ReadIconStrip(ar));
    m_Fonts.RemoveAll();
    if (format >= kLibraryFontsFormat)
        m_Fonts.SerializeFile(ar);
}

// ---- Compound form.

void CShapeLibrary::Serialize(CArchive& ar)
{
    CCompoundArchive compound(ar);
    if (ar.IsStoring())
        WriteCompound(compound.Get());
    else
        ReadCompound(compound.Get());
    compound.Close();
}

void CShapeLibrary::WriteCompound(CArchiveEx& ar)
{
    CFontTable fonts;
    CollectItemFonts(fonts);
    ar.WriteLong(static_cast<LONG>(kFlatFileFormat));
    ar.WriteString(m_Name);
    for (const std::string& header : m_Headers)
        ar.WriteString(header);
    ar.WriteLong(static_cast<LONG>(m_Items.size()));
    for (const auto& item : m_Items) {
        CFigure& figure = *item->m_Figure;
        ar.WriteString(item->m_Name);
        ar.WriteString(item->m_Prompt);
        ar.WriteLong(static_cast<LONG>(figure.GetType()));
        figure.SetContext(nullptr);
        figure.SerializeFile(ar, kFlatFileFormat);
    }
    fonts.SerializeFile(ar);
}

void CShapeLibrary::ReadCompound(CArchiveEx& ar)
{
    LONG stored = 0;
    ar.ReadLong(stored);
    const int format = CCompoundArchive::ReadFormat(stored);
    ar.ReadString(m_Name);
    for (std::string& header : m_Headers)
        ar.ReadString(header);
    LONG storedCount = 0;
    ar.ReadLong(storedCount);
    // A framework string takes at least its one-byte length.
    const std::size_t count = CheckItemCount(ar, storedCount, 6);
    for (std::size_t i = 0; i < count; ++i) {
        auto item = std::make_unique<CLibraryItem>();
        ar.ReadString(item->m_Name);
        ar.ReadString(item->m_Prompt);
        item->m_Figure = ReadItemFigureType(ar);
        item->m_Figure->SerializeFile(ar, format);
        m_Items.push_back(std::move(item));
    }
    // Merged into the table the library has: an id it holds already keeps its font.
    CFontTable fonts;
    fonts.SerializeFile(ar);
    for (int i = 0; i < fonts.GetSize(); ++i)
        m_Fonts.Add(fonts.GetAt(i).id, fonts.GetAt(i).font);
}

// ---- Files.

BOOL CShapeLibrary::Open(std::string_view path)
{
    m_Path = std::string(path);
    CFile file;
    if (!file.Open(m_Path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) {
        // A file that cannot be opened at all is reported like a damaged one.
        ShowFileError(IDS_CANT_LOAD_LIBRARY);
        return FALSE;
    }
    auto fresh = std::make_unique<CShapeLibrary>();
    fresh->m_Path = m_Path;
    CArchiveEx ar(&file, CArchiveEx::load, kLibraryBufferSize);
    CWaitCursor wait;
    bool read = false;
    try {
        if (file.GetLength() > 0)
            fresh->SerializeFile(ar);
        ar.Close();
        read = true;
    } catch (const CException&) {
        ar.Abort();
    } catch (const std::bad_alloc&) {
        ar.Abort();
    }
    if (!read) {
        ShowFileError(IDS_CANT_LOAD_LIBRARY);
        return FALSE;
    }
    m_Name = std::move(fresh->m_Name);
    m_Headers = std::move(fresh->m_Headers);
    m_Icons = std::move(fresh->m_Icons);
    m_IconsPending = fresh->m_IconsPending;
    m_IconStrip = std::move(fresh->m_IconStrip);
    m_Fonts = std::move(fresh->m_Fonts);
    m_Items = std::move(fresh->m_Items);
    m_Modified = FALSE;
    return TRUE;
}

BOOL CShapeLibrary::SaveToFile(std::string_view path)
{
    const std::string target(path);
    TrimIcons();
    CFile file;
    std::string tempPath;
    if (!CreateTempBeside(target, file, tempPath)) {
        AfxMessageBox(IDS_CANT_SAVE_LIBRARY, target, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CArchiveEx ar(&file, CArchiveEx::store, kLibraryBufferSize);
    CWaitCursor wait;
    std::error_code error;
    try {
        SerializeFile(ar);
        ar.Close();
        file.Close();
        std::filesystem::rename(tempPath, target, error);
        if (!error) {
            m_Modified = FALSE;
            return TRUE;
        }
    } catch (const CException&) {
        ar.Abort();
        file.Abort();
    }
    std::filesystem::remove(tempPath, error);
    AfxMessageBox(IDS_CANT_SAVE_LIBRARY, target, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CShapeLibrary::ShowFileError(UINT stringId) const
{
    AfxMessageBox(stringId, m_Path, MB_OK | MB_ICONEXCLAMATION);
}
