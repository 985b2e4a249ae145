#pragma once

#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

/// The list of recently used files, newest first, kept in the settings file in the section
/// "Recent File List" as "File1" ... "FileN". A file added again moves to the top; the oldest
/// falls off when the list is full.
class CRecentFileList {
public:
    explicit CRecentFileList(std::size_t maxSize = 4, std::string section = "Recent File List",
                             std::string entryFormat = "File%d");

    std::size_t GetSize() const { return m_Files.size(); }
    std::size_t GetMaxSize() const { return m_nMaxSize; }
    /// The entry at the index; empty outside the list.
    std::string operator[](std::size_t index) const;
    const std::vector<std::string>& GetFiles() const { return m_Files; }

    void Add(std::string_view path);
    void Remove(std::size_t index);
    /// Removes the entry for the path; FALSE when it is not in the list.
    BOOL Remove(std::string_view path);

    /// Reads the list from the settings file, skipping empty entries.
    void ReadList();
    /// Writes every slot: the entries, then removes the slots beyond them.
    void WriteList() const;

    /// The text of the menu item of entry `index`: "&1 name" with the path shortened to the
    /// file name when it lies in `currentFolder`, and '&' doubled.
    std::string GetMenuText(std::size_t index, std::string_view currentFolder = {}) const;

private:
    std::size_t m_nMaxSize;
    std::string m_strSection;
    std::string m_strEntryFormat;
    std::vector<std::string> m_Files;
};
