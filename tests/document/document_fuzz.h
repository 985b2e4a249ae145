#pragma once

// The body of the document fuzz target, shared by the libFuzzer program under fuzz/ and the
// test that replays its seeds. The bytes are read as a flat document file with its data blocks.
// Whatever they hold, the read either succeeds or throws the archive's exception, leaving no
// page behind; and a document that was read writes a file that reads again.

#include "core/archive_ex.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "platform/files/file_exception.h"
#include "platform/files/mem_file.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>

namespace document_fuzz {

/// Stops the run as a crash would, so that the fuzzer keeps the input.
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

/// Reads the file in memory into the document; FALSE when it was refused or damaged.
inline BOOL ReadDocument(CSchematDoc& document, CMemFile& file)
{
    file.Seek(0, CFile::begin);
    CArchiveEx ar(&file, CArchiveEx::load, 4096);
    ar.m_pDocument = &document;
    try {
        const BOOL read = document.SerializeFile(ar);
        if (read)
            document.SerializeDataBlocks(ar);
        return read;
    } catch (const CException&) {
        Require(document.GetDrawing().GetPageCount() == 0);
        return FALSE;
    }
}

inline int Run(std::span<const std::uint8_t> bytes)
{
    CMemFile input;
    if (!bytes.empty())
        input.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    CSchematDoc document;
    if (!ReadDocument(document, input))
        return 0;

    CMemFile output;
    {
        CArchiveEx ar(&output, CArchiveEx::store, 4096);
        ar.m_pDocument = &document;
        Require(document.SerializeFile(ar) == TRUE);
        document.SerializeDataBlocks(ar);
        ar.Close();
    }
    CSchematDoc again;
    Require(ReadDocument(again, output) == TRUE);
    Require(again.GetDrawing().GetPageCount() == document.GetDrawing().GetPageCount());
    return 0;
}

} // namespace document_fuzz
