// Writes the PowerPoint objects' library file: ppt_objects_writer <path of PptObjs.sgl>.

#include "ppt/library/ppt_objects_table.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ppt_objects_writer <path of PptObjs.sgl>\n");
        return 2;
    }
    if (!WritePptObjectsLibrary(argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
