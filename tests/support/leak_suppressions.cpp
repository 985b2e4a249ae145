// LeakSanitizer asks the program for its default suppressions. Leaks inside the system
// libraries that Qt loads (font configuration, the bus) are theirs, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libdbus\n";
}
