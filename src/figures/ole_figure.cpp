/*
 * Clones an OLE figure and writes or reads its flat record: the base figure first, then a length
 * and that many bytes of m_ObjectRecord.
 */
#include "figures/ole_figure.h"

#include "core/file_records.h"

#include <new>

std::unique_ptr<CFigure> COleFigure::Clone()
{
    try {
        auto copy = std::make_unique<COleFigure>();
        copy->CopyFrom(*this);
        copy->m_ObjectRecord = m_ObjectRecord;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void COleFigure::SerializeFile(CArchiveEx& ar, int version)
{
    CFigure::SerializeFile(ar, version);
    if (ar.IsStoring()) {
        ar.WriteLong(static_cast<DWORD>(m_ObjectRecord.size()));
        ar.Write(m_ObjectRecord.data(), static_cast<UINT>(m_ObjectRecord.size()));
        return;
    }
    DWORD size = 0;
    ar.ReadLong(size);
    // Checking the length before the vector is made keeps a false one from allocating more than
    // the archive still holds.
    if (size > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    std::vector<BYTE> record(size);
    if (ar.Read(record.data(), size) != size)
        throw CArchiveException(CArchiveException::endOfFile);
    m_ObjectRecord = std::move(record);
}
