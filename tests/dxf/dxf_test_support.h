/*
 * Gives the DXF tests their input and catches their output. Pairs builds DXF text, CInputFile puts
 * it in a file that a scanner can read, and CCapturedTrace collects what is written to the two
 * trace streams as strings.
 */
#pragma once

#include "exchange/dxf_scanner.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace dxftest {

/// DXF text from group-code and value pairs, one line each.
inline std::string Pairs(std::initializer_list<std::pair<int, std::string_view>> pairs)
{
    std::string text;
    for (const auto& [code, value] : pairs) {
        text += std::to_string(code);
        text += '\n';
        text += value;
        text += '\n';
    }
    return text;
}

/// An unnamed temporary file holding the text, read from its start.
class CInputFile {
public:
    explicit CInputFile(std::string_view text) : m_file(std::tmpfile())
    {
        // An empty view may have a null data pointer, so fwrite is not called for it.
        if (!text.empty())
            std::fwrite(text.data(), 1, text.size(), m_file);
        // Besides going back to the start, this is the step a stream needs between writing and
        // reading.
        std::rewind(m_file);
    }
    // A copy would close the same stream twice.
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;
    ~CInputFile() { std::fclose(m_file); }
    std::FILE* Get() const { return m_file; }

private:
    std::FILE* m_file;
};

/// Trace streams held in memory.
class CCapturedTrace {
public:
    CCapturedTrace()
        : m_out(open_memstream(&m_outText, &m_outSize)),
          m_err(open_memstream(&m_errText, &m_errSize)), m_trace(m_out, m_err)
    {
    }
    CCapturedTrace(const CCapturedTrace&) = delete;
    CCapturedTrace& operator=(const CCapturedTrace&) = delete;
    ~CCapturedTrace()
    {
        // The buffers belong to the streams until these are closed, so they are freed afterwards.
        std::fclose(m_out);
        std::fclose(m_err);
        std::free(m_outText);
        std::free(m_errText);
    }

    CDxfTrace& Get() { return m_trace; }
    std::string Out()
    {
        // The text pointer and size are up to date only after a flush, and later writes may move
        // the buffer; hence the copy.
        std::fflush(m_out);
        return std::string(m_outText, m_outSize);
    }
    std::string Err()
    {
        std::fflush(m_err);
        return std::string(m_errText, m_errSize);
    }

private:
    // The pointers and sizes must stay declared before the streams: initialised later, they would
    // overwrite what open_memstream stored in them.
    char* m_outText = nullptr;
    std::size_t m_outSize = 0;
    char* m_errText = nullptr;
    std::size_t m_errSize = 0;
    std::FILE* m_out;
    std::FILE* m_err;
    CDxfTrace m_trace;
};

} // namespace dxftest
