/*
 * Stores and reads back the name, prompt and icon picture that travel with a library item. Save
 * writes the picture's size before its bytes, and Load checks size, header and whole picture in
 * that order before keeping it.
 */
#include "library/library_object.h"

#include "core/archive_ex.h"
#include "figure/figure.h"
#include "platform/files/file_exception.h"
#include "render/packed_dib.h"

#include <cstring>
#include <utility>

CLibraryItem::CLibraryItem() = default;

// Defined here, where figure.h makes CFigure complete, as the unique_ptr must be able to delete
// it.
CLibraryItem::~CLibraryItem() = default;

CLibraryObject::CLibraryObject(std::string name, std::string prompt, std::vector<BYTE> picture)
    : m_Name(std::move(name)), m_Prompt(std::move(prompt)), m_Picture(std::move(picture))
{
}

void CLibraryObject::Save(CArchiveEx& ar) const
{
    ar.WriteString(m_Name);
    ar.WriteString(m_Prompt);
    ar.WriteLong(static_cast<DWORD>(m_Picture.size()));
    if (!m_Picture.empty())
        ar.Write(m_Picture.data(), static_cast<UINT>(m_Picture.size()));
}

void CLibraryObject::Load(CArchiveEx& ar)
{
    ar.ReadString(m_Name);
    ar.ReadString(m_Prompt);
    DWORD size = 0;
    ar.ReadLong(size);
    m_Picture.clear();
    if (size == 0)
        return;
    // Checked before the buffer is allocated, so a damaged size cannot ask for more memory than
    // the archive has bytes left.
    if (size > ar.GetBytesLeft() || size < kDibHeaderSize)
        throw CArchiveException(CArchiveException::badSchema);
    std::vector<BYTE> picture(size);
    if (ar.Read(picture.data(), static_cast<UINT>(size)) != size)
        throw CArchiveException(CArchiveException::endOfFile);
    BITMAPINFOHEADER header{};
    std::memcpy(&header, picture.data(), sizeof(header));
    if (!IsPackedDibHeaderValid(&header))
        throw CArchiveException(CArchiveException::badSchema);
    // The whole picture is checked on an aligned copy of its block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, picture.size());
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    bool valid = false;
    // If the block could not be allocated or locked, valid stays false and the picture is refused
    // as damaged.
    if (bytes) {
        std::memcpy(bytes, picture.data(), picture.size());
        valid = IsPackedDibValid(reinterpret_cast<const BITMAPINFOHEADER*>(bytes), picture.size());
    }
    GlobalUnlock(block);
    GlobalFree(block);
    if (!valid)
        throw CArchiveException(CArchiveException::badSchema);
    // Reached only after every check; a throw above leaves m_Picture empty, with the name and
    // prompt already replaced.
    m_Picture = std::move(picture);
}
