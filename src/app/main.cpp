#include "platform/version.h"
#include "resources/bitmap_resources.h"
#include "resources/string_table.h"
#include "storage/api/compound_storage_provider.h"

#include <clocale>
#include <cstdio>

int main(int /*argc*/, char** /*argv*/)
{
    // Numbers in files and formulas use a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    RegisterCompoundStorageProvider();
    std::printf("%s %s\n", GetProgramName(), GetProgramVersion());
    return 0;
}
