// A program that runs the heap set-up the way the program's main does and prints what it left:
// how often main started, the environment the program goes on with, whether the heap has huge
// pages advised, and whether freed memory and large blocks stay in the heap. Built without the
// sanitizers, whose allocator would stand in for the C library's.
#include "core/heap_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

namespace {

void PrintVariable(const char* name)
{
    const char* value = std::getenv(name);
    std::printf("%s=%s\n", name, value ? value : "(unset)");
}

// Whether a part of the heap is advised for huge pages ("hg" among its flags).
bool HeapHasHugePagesAdvised()
{
    std::FILE* file = std::fopen("/proc/self/smaps", "r");
    if (!file)
        return false;
    char line[512];
    bool inHeap = false;
    bool advised = false;
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "VmFlags:", 8) == 0) {
            advised = advised || (inHeap && std::strstr(line, " hg") != nullptr);
            continue;
        }
        // A mapping's first line: "start-end perms offset device inode [name]".
        if (std::strchr(line, '-') && std::strchr(line, ' ') > std::strchr(line, '-'))
            inHeap = std::strstr(line, "[heap]") != nullptr;
    }
    std::fclose(file);
    return advised;
}

} // namespace

int main(int, char** argv)
{
    std::printf("start\n");
    SetUpProgramHeap(argv);
    PrintVariable(kTunablesVariable);
    PrintVariable(kHeapRestartVariable);

    // 16 MiB of small blocks grow the heap; freed, they stay at its top or are given back.
    // Nothing else is allocated meanwhile: a block held above them would keep them anyway.
    std::vector<void*> blocks;
    blocks.reserve(4096);
    for (int i = 0; i < 4096; ++i)
        blocks.push_back(std::malloc(4000));
    for (void* block : blocks)
        std::free(block);
    const std::size_t kept = mallinfo2().keepcost;
    std::printf("kept-after-free=%zu\n", kept);
    std::printf("huge-pages=%s\n", HeapHasHugePagesAdvised() ? "yes" : "no");

    // Used, so that the compiler keeps the allocation.
    volatile char* large = static_cast<volatile char*>(std::malloc(4 << 20));
    large[0] = 1;
    std::printf("mapped-blocks=%zu\n", mallinfo2().hblks);
    std::free(const_cast<char*>(large));
    return 0;
}
