#pragma once

#include "core/archive_ex.h"
#include "platform/files/archive.h"

#include <algorithm>
#include <optional>

/// The records' second form: the same field order as the program's own files, carried by a
/// framework archive (compound documents, embedding and clipboard data, the block inside an
/// OLE figure's record). The framework archive's buffer is flushed, a CArchiveEx in framework
/// form runs the records on the same file, and Close hands the position back, so that the
/// framework archive goes on right after the records.
class CCompoundArchive {
public:
    /// Records of older formats than this are read with the current layout: the compound form
    /// kept only the later format branches (the undo limit, old row numbers, the figure words
    /// and the hyperlink flags).
    static constexpr int kFirstKeptFormat = 34;

    explicit CCompoundArchive(CArchive& ar)
    {
        ar.Flush();
        m_Archive.emplace(ar.GetFile(),
                          ar.IsLoading() ? UINT{CArchiveEx::load} : UINT{CArchiveEx::store},
                          kBufferSize);
        m_Archive->SetFrameworkForm(TRUE);
        m_Archive->m_pDocument = ar.m_pDocument;
    }
    ~CCompoundArchive()
    {
        if (m_Archive)
            m_Archive->Abort();
    }
    CCompoundArchive(const CCompoundArchive&) = delete;
    CCompoundArchive& operator=(const CCompoundArchive&) = delete;

    CArchiveEx& Get() { return *m_Archive; }
    /// Flushes what was written, or steps the file back over what was read ahead.
    void Close()
    {
        m_Archive->Close();
        m_Archive.reset();
    }

    /// The format a record reads with in the compound form.
    static int ReadFormat(int version) { return std::max(version, kFirstKeptFormat); }

private:
    static constexpr int kBufferSize = 4096;
    std::optional<CArchiveEx> m_Archive;
};
