#pragma once

#include "platform/win_types.h"

#include <string>
#include <string_view>

/// The framework's document: so far its title, the full path of its file and its modified
/// flag. The document classes of the program derive from it.
class CDocument {
public:
    CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;
    virtual ~CDocument() = default;

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(std::string_view title);

    /// The full path; empty for a document never saved.
    const std::string& GetPathName() const { return m_strPathName; }
    /// Sets the path and makes its file name (without folder) the title. Stored paths may be
    /// Windows paths, so '\\', '/' and ':' all end a folder.
    virtual void SetPathName(std::string_view path, BOOL addToRecentFiles = TRUE);

    /// Whether the document holds changes not yet saved.
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

protected:
    std::string m_strTitle;
    std::string m_strPathName;
    BOOL m_bModified = FALSE;
};
