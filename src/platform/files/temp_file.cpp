/*
 * Creates scratch files and ties each one's life to an object through its path: while m_Path is
 * not empty, the object owns the file. Both factories close the descriptor at once, so users open
 * the file again by name. Moving, Release and Remove all empty m_Path, which leaves the destructor
 * nothing to delete.
 */
#include "platform/files/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

std::string WithoutSlashes(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c == '/')
            c = '_';
    }
    return result;
}

} // namespace

std::string GetTempFolder()
{
    const char* folder = std::getenv("TMPDIR");
    struct stat status {};
    if (folder != nullptr && *folder != '\0' && stat(folder, &status) == 0 &&
        S_ISDIR(status.st_mode)) {
        std::string result = folder;
        // "/var/tmp//" becomes "/var/tmp", while "/" alone stays.
        while (result.size() > 1 && result.back() == '/')
            result.pop_back();
        return result;
    }
    return "/tmp";
}

std::optional<CTemporaryFile>
CTemporaryFile::Create(std::string_view prefix, std::string_view suffix, std::string_view folder)
{
    const std::string tail = WithoutSlashes(suffix);
    std::string path = folder.empty() ? GetTempFolder() : std::string(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += WithoutSlashes(prefix);
    // mkostemps replaces these six characters in place and needs the suffix length to find them:
    // prefix "a/b" and suffix ".txt" in "/tmp" give "/tmp/a_bXXXXXX.txt" with a length of 4.
    path += "XXXXXX";
    path += tail;

    // mkstemps makes the file with O_EXCL and mode 0600.
    const int fd = mkostemps(path.data(), static_cast<int>(tail.size()), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    close(fd);
    return CTemporaryFile(std::move(path));
}

std::optional<CTemporaryFile> CTemporaryFile::CreateAt(std::string path)
{
    int fd = -1;
    do {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::nullopt;
    close(fd);
    return CTemporaryFile(std::move(path));
}

// The exchange surely empties the source, which a plain string move does not promise; otherwise
// both objects could delete the file.
CTemporaryFile::CTemporaryFile(CTemporaryFile&& other) noexcept
    : m_Path(std::exchange(other.m_Path, {}))
{
}

CTemporaryFile& CTemporaryFile::operator=(CTemporaryFile&& other) noexcept
{
    if (this != &other) {
        Remove();
        m_Path = std::exchange(other.m_Path, {});
    }
    return *this;
}

CTemporaryFile::~CTemporaryFile()
{
    Remove();
}

std::string CTemporaryFile::Release()
{
    return std::exchange(m_Path, {});
}

bool CTemporaryFile::Remove()
{
    if (m_Path.empty())
        return true;
    // A file that someone else already deleted counts as gone. The path is cleared even on
    // failure, so the destructor does not try again.
    const bool gone = unlink(m_Path.c_str()) == 0 || errno == ENOENT;
    m_Path.clear();
    return gone;
}
