#pragma once

// The body of the "Contents" fuzz target, shared by the libFuzzer program under fuzz/ and the
// test that replays its seeds. The bytes are read as the "Contents" stream of a compound
// document (the document record in the compound form and the library list). Whatever they
// hold, the read either succeeds or throws the archive's exception, leaving no page behind;
// and a document that was read writes a stream that reads again to the same bytes.

#include "document/page.h"
#include "document/schemat_doc.h"
#include "platform/files/archive.h"
#include "platform/files/file_exception.h"
#include "platform/files/mem_file.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace contents_fuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

inline BOOL ReadContents(CSchematDoc& document, CMemFile& file)
{
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = &document;
    bool recordRead = false;
    try {
        document.Serialize(ar);
        recordRead = true;
        document.SerializeLibraryList(ar);
        ar.Close();
        return TRUE;
    } catch (const CException&) {
        ar.Abort();
        // A record that fails leaves no page (the storage load drops the pages of a stream
        // whose library list fails).
        Require(recordRead || document.GetDrawing().GetPageCount() == 0);
        return FALSE;
    }
}

inline std::vector<BYTE> WriteContents(CSchematDoc& document)
{
    CMemFile output;
    CArchive ar(&output, CArchive::store);
    ar.m_pDocument = &document;
    document.Serialize(ar);
    document.SerializeLibraryList(ar);
    ar.Close();
    return output.Detach();
}

inline int Run(std::span<const std::uint8_t> bytes)
{
    CMemFile input;
    if (!bytes.empty())
        input.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    CSchematDoc document;
    if (!ReadContents(document, input))
        return 0;
    const std::vector<BYTE> written = WriteContents(document);
    CMemFile again;
    if (!written.empty())
        again.Write(written.data(), static_cast<UINT>(written.size()));
    CSchematDoc reread;
    Require(ReadContents(reread, again) == TRUE);
    Require(reread.GetDrawing().GetPageCount() == document.GetDrawing().GetPageCount());
    Require(WriteContents(reread) == written);
    return 0;
}

} // namespace contents_fuzz
