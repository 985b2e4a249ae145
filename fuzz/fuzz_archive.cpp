// Reads arbitrary bytes through the program's own archive with every primitive. The bytes are
// both the file and the script: each step reads an operation byte from the archive, then runs
// that operation on what follows. Whatever the bytes, a read either gives a value or throws
// CArchiveException, and no block is ever larger than the file it came from.

#include "core/archive_ex.h"
#include "core/cell.h"
#include "platform/files/file_exception.h"
#include "platform/files/mem_file.h"
#include "platform/memory/global_memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Stops the run as a crash would, so that the fuzzer keeps the input.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

/// Reads a block with one of the three block readers and checks what came back.
void ReadOneBlock(CArchiveEx& ar, BYTE which, std::size_t fileSize)
{
    HGLOBAL block = 0;
    BOOL ok = FALSE;
    switch (which % 3) {
    case 0: ok = ar.ReadBlock(block); break;
    case 1: ok = ar.ReadDibBlock(block); break;
    default: ok = ar.ReadFileAlias(block); break;
    }
    Require(ok || block == 0);
    Require(GlobalSize(block) <= fileSize);
    GlobalFree(block);
}

std::unique_ptr<CCell> MakeCell(BYTE which)
{
    switch (which % 7) {
    case 0: return std::make_unique<CDoubleCell>();
    case 1: return std::make_unique<CIntCell>();
    case 2: return std::make_unique<CByteCell>();
    case 3: return std::make_unique<CBoolCell>();
    case 4: return std::make_unique<CStringCell>();
    case 5: return std::make_unique<CRefCell>();
    default: return std::make_unique<CNoDataCell>();
    }
}

/// Runs one operation; false when the archive has nothing more to give.
bool RunStep(CArchiveEx& ar, std::size_t fileSize)
{
    BYTE operation = 0;
    ar.ReadByte(operation);
    switch (operation % 16) {
    case 0: {
        BYTE value = 0;
        ar.ReadByte(value);
        return true;
    }
    case 1: {
        WORD value = 0;
        ar.ReadWord(value);
        return true;
    }
    case 2: {
        LONG value = 0;
        ar.ReadLong(value);
        return true;
    }
    case 3: {
        DWORD value = 0;
        ar.ReadLong(value);
        return true;
    }
    case 4: {
        double value = 0;
        ar.ReadDouble(value);
        return true;
    }
    case 5: {
        int value = 0;
        ar >> value;
        return true;
    }
    case 6: {
        std::string text;
        ar.ReadString(text);
        Require(text.size() <= fileSize);
        return true;
    }
    case 7: {
        BYTE count = 0;
        ar.ReadByte(count);
        std::array<char, 257> buffer{};
        ar.ReadChars(buffer.data(), count);
        return true;
    }
    case 8: {
        WORD count = 0;
        ar.ReadWord(count);
        std::vector<BYTE> bytes(count);
        const UINT got = ar.Read(bytes.data(), count);
        Require(got <= count);
        return got == count;
    }
    case 9:
    case 10:
    case 11: {
        BYTE which = 0;
        ar.ReadByte(which);
        ReadOneBlock(ar, which, fileSize);
        return true;
    }
    case 12: {
        std::array<std::string, 3> texts;
        ar.SerializeStrings(texts);
        return true;
    }
    case 13: {
        BYTE which = 0;
        ar.ReadByte(which);
        MakeCell(which)->SerializeFile(ar);
        return true;
    }
    case 14: {
        const ULONGLONG left = ar.GetBytesLeft();
        Require(left <= fileSize);
        ar.Flush(); // the next read refills from where the file stands
        Require(ar.GetBytesLeft() == left);
        return true;
    }
    default: {
        BYTE shortfall = 0;
        ar.ReadByte(shortfall);
        ar.FillBuffer(shortfall);
        return true;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    CMemFile file;
    file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();

    // The first byte picks the buffer size, so that small buffers meet every boundary.
    const int bufferSize = data[0] < 128 ? 128 + data[0] : 4096;
    CArchiveEx ar(&file, CArchiveEx::load, bufferSize);
    try {
        BYTE skipped = 0;
        ar.ReadByte(skipped);
        while (RunStep(ar, size)) {
        }
    } catch (const CArchiveException& error) {
        Require(error.m_cause == CArchiveException::endOfFile ||
                error.m_cause == CArchiveException::badSchema);
    }
    ar.Close();
    return 0;
}
