/*
 * Finds the running program's folder from the link to its file that Linux keeps under /proc.
 */
#include "app/program_folder.h"

#include <filesystem>
#include <system_error>

std::string GetProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path())
        return ".";
    std::string folder = program.parent_path().string();
    // The size check keeps the root folder as "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
