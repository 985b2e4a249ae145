// Every benchmark program runs the program's heap set-up before its main, so that it measures
// the heap the program works with. The libraries a benchmark compares with run in the same
// process and share the set-up.
#include "core/heap_setup.h"

namespace {

void SetUpBenchmarkHeap(int, char** argv, char**)
{
    SetUpProgramHeap(argv);
}

// The C library calls the functions listed in .init_array with main's arguments, before main.
[[gnu::section(".init_array"), gnu::used]] void (*const kBenchmarkHeapSetUp)(int, char**, char**) =
    &SetUpBenchmarkHeap;

} // namespace
