/*
 * Takes paths apart and rebuilds them as plain text, and looks for a file in a folder tree by
 * wildcard. The text functions never touch the disk; only the search does. FindFileRecursive makes
 * the start folder absolute and hands it to a CFileSearch built for that one call. In each folder
 * this checks the folder's identity, lists it, tries its files and only then goes down into its
 * sub-folders.
 */
#include "core/file_utilities.h"

#include "platform/text/code_page.h"
#include "platform/text/string_ops.h"
#include "storage/stream/wildcard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

/// Deeper folder trees are not searched: the search stays bounded whatever the disk holds.
constexpr int kMaxSearchDepth = 64;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsNameSeparator(char c)
{
    return IsSeparator(c) || c == ':';
}

/// The position after the last backslash, slash or colon; npos when there is none.
std::size_t FileNameStart(std::string_view path)
{
    const std::size_t last = path.find_last_of("\\/:");
    // A path that ends in a separator gives its own length, which substr still accepts and turns
    // into an empty name.
    return last == std::string_view::npos ? last : last + 1;
}

/// The folder with its separator appended, in the folder's own style (slash when it has no
/// backslash); a folder that already ends in one is kept.
std::string WithSeparator(std::string_view folder)
{
    std::string result(folder);
    if (!result.empty() && IsSeparator(result.back()))
        return result;
    result.push_back(folder.find('\\') == std::string_view::npos ? '/' : '\\');
    return result;
}

bool SameChar(char a, char b)
{
    return a == b || (IsSeparator(a) && IsSeparator(b));
}

using FolderId = std::pair<dev_t, ino_t>;

// Device and inode number identify a folder whatever path or link led to it, because stat follows
// links. Comparing path texts would not detect a loop, as each round through a link makes a longer
// path.
std::optional<FolderId> IdOfFolder(const std::filesystem::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderId{info.st_dev, info.st_ino};
}

struct CFolderListing {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

/// The names of the folder's files and sub-folders, each list sorted; links count as what they
/// point to, and entries that cannot be read are left out.
CFolderListing ListFolder(const std::filesystem::path& folder)
{
    CFolderListing listing;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // An error while opening or advancing ends only this listing; the names gathered up to then
    // are still used.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code statError;
        const auto status = it->status(statError); // follows links
        if (statError)
            continue;
        std::string name = it->path().filename().string();
        if (std::filesystem::is_directory(status))
            listing.folders.push_back(std::move(name));
        else
            listing.files.push_back(std::move(name));
    }
    // The directory iterator gives no fixed order, so sorting is what makes the search find the
    // same file each time.
    std::sort(listing.files.begin(), listing.files.end());
    std::sort(listing.folders.begin(), listing.folders.end());
    return listing;
}

// Holds the state of one search. m_Visited is never cleared, so a second Search from the same
// folder on the same object returns nothing.
class CFileSearch {
public:
    explicit CFileSearch(std::string pattern)
        : m_Pattern(std::move(pattern)), m_LoweredPattern(m_Pattern)
    {
        cstr::MakeLower(m_LoweredPattern);
    }

    std::optional<std::filesystem::path> Search(const std::filesystem::path& folder, int depth)
    {
        // The start folder has depth 0, so folders up to 64 levels below it are still listed.
        if (depth > kMaxSearchDepth)
            return std::nullopt;
        const std::optional<FolderId> id = IdOfFolder(folder);
        if (!id || !m_Visited.insert(*id).second)
            return std::nullopt; // not a folder, or searched already (a link loop)

        const CFolderListing listing = ListFolder(folder);
        if (const auto match = FindMatch(listing.files))
            return folder / *match;
        for (const std::string& sub : listing.folders) {
            if (auto found = Search(folder / sub, depth + 1))
                return found;
        }
        return std::nullopt;
    }

private:
    // Two passes are needed because a match of the same case must win even when it sorts later.
    // For the pattern b*.txt and the files B1.TXT and b2.txt, the first pass skips B1.TXT and
    // returns b2.txt; a single pass with both tests would return B1.TXT.
    std::optional<std::string> FindMatch(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names) {
            if (MatchWildcard(m_Pattern, name))
                return name;
        }
        for (const std::string& name : names) {
            std::string lowered = name;
            cstr::MakeLower(lowered);
            // The lowered copy serves only the comparison. The name goes back as the disk spells
            // it, since a lowered one may not exist on a case-sensitive file system.
            if (MatchWildcard(m_LoweredPattern, lowered))
                return name;
        }
        return std::nullopt;
    }

    // Must stay declared before m_LoweredPattern: the constructor moves its argument in here and
    // then copies from this member, and members are initialised in order of declaration.
    std::string m_Pattern;
    std::string m_LoweredPattern;
    std::set<FolderId> m_Visited;
};

} // namespace

// A colon does not count here, unlike in the file name functions: "C:a.txt" has the name "a.txt"
// but an empty folder.
std::string GetFolderOfPath(const char* path)
{
    if (!path)
        return {};
    const std::string_view text(path);
    const std::size_t last = text.find_last_of("\\/");
    if (last == std::string_view::npos)
        return {};
    return std::string(text.substr(0, last));
}

std::string GetFileNameOfPath(const std::string& path)
{
    const std::size_t start = FileNameStart(path);
    if (start == std::string::npos)
        return {};
    return path.substr(start);
}

void GetFileNameOfPath(std::string& out, const char* path)
{
    out = GetFileNameOfPath(std::string(path ? path : ""));
}

std::string GetFileTitleOfPath(const std::string& path)
{
    std::string name = GetFileNameOfPath(path);
    // The first point cuts, not the last: "C:\a.tar.gz" gives "a", and a name that starts with a
    // point gives an empty title.
    const std::size_t point = name.find('.');
    if (point != std::string::npos)
        name.resize(point);
    return name;
}

int GetFileNamePart(const char* path, char* buffer, int size)
{
    const std::string_view text(path ? path : "");
    std::size_t start = 0;
    // In double-byte code pages the second byte of a character can have the value of a backslash.
    // Stepping by whole characters keeps such a byte from being taken for a separator.
    for (std::size_t pos = 0; pos < text.size(); pos = NextCharPos(text, pos, CP_ACP)) {
        if (IsNameSeparator(text[pos]))
            start = pos + 1;
    }
    const std::string_view part = text.substr(start);
    // size is not looked at here. "C:\ab.txt" gives 7: six characters and the terminator.
    if (!buffer)
        return static_cast<int>(part.size()) + 1;
    if (size <= 0)
        return 0;
    // One byte is kept for the terminator: with size 4, "ab.txt" is stored as "ab.". The return
    // value is 0 whether or not the name was cut.
    const std::size_t copied = std::min(part.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, part.data(), copied);
    buffer[copied] = '\0';
    return 0;
}

// Joins up to three pieces: the new folder up to kn, the old folder from ko to k, and the path
// from k on. For C:\Old\Proj, D:\New\Proj and C:\Old\Proj\Docs\a.txt, k is 11 and kn and ko are 6,
// which gives "D:\New" + "\Proj" + "\Docs\a.txt".
BOOL RelocatePath(std::string& out, const char* path, const char* oldFolder, const char* newFolder)
{
    if (!path || !oldFolder || !newFolder || !*path || !*oldFolder || !*newFolder)
        return FALSE;
    const std::string source(path);
    const std::string oldBase = WithSeparator(oldFolder);
    const std::string newBase = WithSeparator(newFolder);
    // The comparison is exact, so C:\A and C:/A count as different folders and the path is
    // rewritten in the new style.
    if (oldBase == newBase)
        return FALSE;

    // The last separator of the beginning that the old folder and the path share.
    std::size_t k = std::string::npos;
    for (std::size_t i = 0; i < oldBase.size() && i < source.size(); ++i) {
        if (!SameChar(oldBase[i], source[i]))
            break;
        // Only separators move k, so half a folder name never counts as shared: old folder C:\Old
        // and path C:\Older\x.txt agree up to "C:\Old", but k stays at 2.
        if (IsSeparator(oldBase[i]))
            k = i;
    }
    if (k == std::string::npos)
        return FALSE;

    // The folders both locations end with: from the separators met comparing backward.
    std::size_t kn = newBase.size();
    std::size_t ko = oldBase.size();
    // Both bases end in a separator, so the first step already sets kn and ko.
    for (std::size_t n = newBase.size(), o = oldBase.size(); n > 0 && o > 0; --n, --o) {
        if (!SameChar(newBase[n - 1], oldBase[o - 1]))
            break;
        if (IsSeparator(newBase[n - 1])) {
            kn = n - 1;
            ko = o - 1;
        }
    }

    std::string result = newBase.substr(0, kn);
    // When the path leaves the old folder above the shared end, this piece is dropped: for
    // C:\Old\x.txt both k and ko are 6, and the result is "D:\New" + "\x.txt".
    if (ko < k)
        result += oldBase.substr(ko, k - ko);
    result += source.substr(k);
    if (newBase.find('\\') == std::string::npos)
        std::replace(result.begin(), result.end(), '\\', '/');
    out = std::move(result);
    return TRUE;
}

BOOL ConvertPathSeparators(std::string& path, BOOL toBackslashes)
{
    if (path.empty())
        return FALSE;
    if (toBackslashes) {
        // The first colon belongs to the drive and stays; only those after it become backslashes.
        const std::size_t colon = path.find(':');
        if (colon == std::string::npos)
            return FALSE;
        std::string rest = path.substr(colon + 1);
        std::replace(rest.begin(), rest.end(), ':', '\\');
        path = path.substr(0, colon + 1) + "\\" + rest;
        return TRUE;
    }
    const std::size_t colon = path.find(":\\");
    if (colon == std::string::npos)
        return FALSE;
    // Skips the colon and the backslash after it, so "A:\Folder\File" becomes "A:Folder:File".
    std::string rest = path.substr(colon + 2);
    std::replace(rest.begin(), rest.end(), '\\', ':');
    path = path.substr(0, colon + 1) + rest;
    return TRUE;
}

BOOL FindFileRecursive(std::string& name, const char* folder)
{
    if (name.empty() || !folder || !*folder)
        return FALSE;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::absolute(folder, error);
    if (error)
        return FALSE;
    CFileSearch search(name);
    const std::optional<std::filesystem::path> found = search.Search(base, 0);
    if (!found)
        return FALSE;
    // Normalising removes the dot parts that a start folder such as "./data" leaves in the
    // absolute path. name is written only here, so a failed search keeps the caller's pattern.
    name = found->lexically_normal().string();
    return TRUE;
}
