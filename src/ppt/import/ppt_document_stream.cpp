/*
 * Gives the base stream and the directly decoded span the same bytes, so a position means the same
 * in both.
 */
#include "ppt/import/ppt_document_stream.h"

#include <algorithm>

CPptDocumentStream::CPptDocumentStream(std::span<const BYTE> bytes)
    : CMemoryStream(const_cast<BYTE*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                    kStreamRead),
      m_Bytes(bytes.first(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu)))
{
}
