#include "exchange/dxf_fuzz.h"

#include "exchange/dxf_grammar.h"
#include "exchange/dxf_importer.h"
#include "exchange/dxf_scanner.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

int FuzzReadDxf(std::span<const std::uint8_t> bytes)
{
    // An empty buffer cannot be opened as a stream; no stream reads as no input.
    struct CloseStream {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const std::unique_ptr<std::FILE, CloseStream> input(
        bytes.empty() ? nullptr
                      : fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb"));
    CDxfTrace trace; // nowhere
    CDxfImporter importer(nullptr);
    // Inserts multiply a block's items; a small input needs no more than this many.
    importer.m_itemLimit = std::size_t{1} << 16;
    CDxfScanner scanner(input.get(), trace);
    CDxfParseError error;
    int result = 0;
    try {
        result = DxfParse(scanner, importer, trace, &error);
    } catch (const std::length_error&) {
        return 0; // more items than the limit: refused
    }
    if (result != 0 && result != 1)
        std::abort();
    if (result == 1 && (error.line < 1 || error.message.empty()))
        std::abort(); // every refusal names its line and reason
    return 0;
}
