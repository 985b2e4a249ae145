#include "exchange/dxf_fuzz.h"

#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"
#include "exchange/dxf_scanner.h"

#include <cstdio>
#include <cstdlib>

int FuzzReadDxf(std::span<const std::uint8_t> bytes)
{
    // An empty buffer cannot be opened as a stream; no stream reads as no input.
    std::FILE* input = bytes.empty()
                           ? nullptr
                           : fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
    CDxfTrace trace; // nowhere
    CDxfImporter importer(nullptr);
    CDxfScanner scanner(input, trace);
    CDxfParseError error;
    const int result = DxfParse(scanner, importer, trace, &error);
    if (input != nullptr)
        std::fclose(input);
    if (result != 0 && result != 1)
        std::abort();
    if (result == 1 && (error.line < 1 || error.message.empty()))
        std::abort(); // every refusal names its line and reason
    return 0;
}
