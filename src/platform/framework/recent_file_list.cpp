/*
 * Keeps a list of recent paths, newest first and without duplicates, and stores it in a profile
 * section with one numbered entry per slot. Changes stay in memory until WriteList is called.
 */
#include "platform/framework/recent_file_list.h"

#include "platform/settings/profile.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

std::string EntryName(const std::string& format, std::size_t index)
{
    char name[64];
    std::snprintf(name, sizeof name, "File%zu", index + 1);
    // The format is the framework's "File%d"; another prefix keeps its own text.
    const std::size_t at = format.find("%d");
    if (at == std::string::npos)
        return name;
    // The format is cut and joined as text, not passed to printf: "Doc%d" with index 2 gives
    // "Doc3".
    return format.substr(0, at) + std::to_string(index + 1) + format.substr(at + 2);
}

} // namespace

CRecentFileList::CRecentFileList(std::size_t maxSize, std::string section, std::string entryFormat)
    : m_nMaxSize(std::clamp<std::size_t>(maxSize, 0, 16)), m_strSection(std::move(section)),
      m_strEntryFormat(std::move(entryFormat))
{
}

std::string CRecentFileList::operator[](std::size_t index) const
{
    return index < m_Files.size() ? m_Files[index] : std::string();
}

void CRecentFileList::Add(std::string_view path)
{
    if (path.empty() || m_nMaxSize == 0)
        return;
    // The old place goes first, so a known path moves to the front: adding c to a, b, c gives c,
    // a, b.
    std::erase(m_Files, std::string(path));
    m_Files.insert(m_Files.begin(), std::string(path));
    if (m_Files.size() > m_nMaxSize)
        m_Files.resize(m_nMaxSize);
}

void CRecentFileList::Remove(std::size_t index)
{
    if (index < m_Files.size())
        m_Files.erase(m_Files.begin() + static_cast<std::ptrdiff_t>(index));
}

BOOL CRecentFileList::Remove(std::string_view path)
{
    const auto found = std::find(m_Files.begin(), m_Files.end(), path);
    if (found == m_Files.end())
        return FALSE;
    m_Files.erase(found);
    return TRUE;
}

void CRecentFileList::ReadList()
{
    m_Files.clear();
    for (std::size_t i = 0; i < m_nMaxSize; ++i) {
        std::string path = GetProfileString(m_strSection.c_str(),
                                            EntryName(m_strEntryFormat, i).c_str(), "", 4096);
        // Empty and repeated entries are passed over, so later paths move up and leave no gap.
        if (!path.empty() && std::find(m_Files.begin(), m_Files.end(), path) == m_Files.end())
            m_Files.push_back(std::move(path));
    }
}

void CRecentFileList::WriteList() const
{
    // Covers every slot, not just those in use: null, which deletes an entry in the Windows
    // profile call, clears what a longer list left behind.
    for (std::size_t i = 0; i < m_nMaxSize; ++i) {
        const std::string name = EntryName(m_strEntryFormat, i);
        WriteProfileString(m_strSection.c_str(), name.c_str(),
                           i < m_Files.size() ? m_Files[i].c_str() : nullptr);
    }
}

std::string CRecentFileList::GetMenuText(std::size_t index, std::string_view currentFolder) const
{
    if (index >= m_Files.size())
        return {};
    std::string_view path = m_Files[index];
    // Only a file directly in the folder is shortened: for /docs, /docs/a.txt becomes a.txt, while
    // /docs/sub/a.txt and /docs2/a.txt stay whole.
    if (!currentFolder.empty() && path.size() > currentFolder.size() + 1 &&
        path.substr(0, currentFolder.size()) == currentFolder &&
        path[currentFolder.size()] == '/' &&
        path.find('/', currentFolder.size() + 1) == std::string_view::npos)
        path.remove_prefix(currentFolder.size() + 1);
    std::string text = "&" + std::to_string(index + 1) + " ";
    // A single & would mark the next character as the access key, so R&D is written R&&D.
    for (const char c : path) {
        if (c == '&')
            text += '&';
        text += c;
    }
    return text;
}
