#pragma once

#include "storage/stream/memory_stream.h"
#include "support/test_paths.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ppt_test {

/// The system Python, which has the Debian packages python3-pil and python3-olefile.
inline constexpr const char* kPython = "/usr/bin/python3";

/// Little-endian bytes put together from the published layouts.
struct Bytes {
    std::vector<std::uint8_t> data;

    Bytes& U8(std::uint32_t value)
    {
        data.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    Bytes& U16(std::uint32_t value)
    {
        U8(value & 0xFF);
        return U8((value >> 8) & 0xFF);
    }
    Bytes& U32(std::uint32_t value)
    {
        U16(value & 0xFFFF);
        return U16(value >> 16);
    }
    Bytes& Raw(const std::vector<std::uint8_t>& bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
};

/// What was written into the memory stream.
inline std::vector<std::uint8_t> StreamBytes(CMemoryStream& stream)
{
    const auto* data = static_cast<const std::uint8_t*>(stream.GetData());
    return std::vector<std::uint8_t>(data, data + stream.GetEndOfData());
}

inline std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return std::uint32_t{bytes.at(at)} | std::uint32_t{bytes.at(at + 1)} << 8 |
           std::uint32_t{bytes.at(at + 2)} << 16 | std::uint32_t{bytes.at(at + 3)} << 24;
}

inline std::uint16_t U16At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

inline std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

/// The output of a command, with its exit status folded in as a last line "exit=N".
inline std::string RunCommand(const std::string& command)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return "cannot run: " + command;
    std::string output;
    std::array<char, 4096> buffer{};
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), read);
    const int status = pclose(pipe);
    return output + "exit=" + std::to_string(status) + "\n";
}

/// The folder of the Python tools beside these tests.
inline std::string ToolsFolder()
{
    return std::string(SCHEMOGRAPH_TEST_DATA) + "/../ppt/tools";
}

/// The value of the line "name=value" of the output, empty when absent.
inline std::string LineValue(const std::string& output, const std::string& name)
{
    const std::string key = name + "=";
    std::size_t at = output.rfind("\n" + key);
    at = at == std::string::npos ? (output.rfind(key, 0) == 0 ? 0 : std::string::npos) : at + 1;
    if (at == std::string::npos)
        return {};
    const std::size_t end = output.find('\n', at);
    return output.substr(at + key.size(), end - at - key.size());
}

} // namespace ppt_test
