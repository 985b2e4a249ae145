/*
 * Answers questions about files and the current folder, turning a failed lookup into FALSE or an
 * empty string rather than a filesystem error thrown at the caller.
 */
#include "platform/files/file_access.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

BOOL FileExists(const char* path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? TRUE : FALSE;
}

BOOL IsFileReadOnly(const char* path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A missing path or a folder also ends here, so FALSE does not promise that the file can be
    // written.
    if (error || !std::filesystem::is_regular_file(status))
        return FALSE;
    using std::filesystem::perms;
    const perms writable = perms::owner_write | perms::group_write | perms::others_write;
    return (status.permissions() & writable) == perms::none ? TRUE : FALSE;
}

BOOL CanWriteFile(const char* path)
{
    // access() judges by the real user id, so root can get TRUE for a file that IsFileReadOnly
    // reports as read-only.
    return ::access(path, W_OK) == 0 ? TRUE : FALSE;
}

std::string GetCurrentFolder()
{
    std::error_code error;
    const auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

BOOL SetCurrentFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::current_path(folder, error);
    return error ? FALSE : TRUE;
}
