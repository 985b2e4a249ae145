#include "render/gif_lzw.h"

#include "render/raster_io.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr int kMaxCodeWidth = 12;
constexpr int kCodeLimit = 1 << kMaxCodeWidth; // 4096 codes

/// Reads codes from the sub-blocks of one image, least significant bit first.
class CCodeReader {
public:
    explicit CCodeReader(CFileReader& in) : m_In(in) {}

    /// The next code of `width` bits; -1 when the sub-blocks or the file end.
    int Read(int width)
    {
        while (m_BitCount < width) {
            const int byte = NextByte();
            if (byte < 0)
                return -1;
            m_Bits |= static_cast<std::uint32_t>(byte) << m_BitCount;
            m_BitCount += 8;
        }
        const int code = static_cast<int>(m_Bits & ((1u << width) - 1));
        m_Bits >>= width;
        m_BitCount -= width;
        return code;
    }

private:
    int NextByte()
    {
        if (m_Position == m_BlockSize) {
            if (m_Ended || m_In.GetBytesLeft() == 0)
                return -1;
            const std::size_t size = m_In.ReadU8();
            m_Position = 0;
            // An empty block ends the data; a block cut off by the end of the file gives what
            // it still holds.
            m_BlockSize = std::min<std::size_t>(size, m_In.GetBytesLeft());
            m_Ended = size == 0 || m_BlockSize < size;
            if (m_BlockSize == 0)
                return -1;
            m_In.ReadBytes(std::span(m_Block.data(), m_BlockSize));
        }
        return m_Block[m_Position++];
    }

    CFileReader& m_In;
    std::array<std::uint8_t, 255> m_Block{};
    std::size_t m_BlockSize = 0;
    std::size_t m_Position = 0;
    bool m_Ended = false;
    std::uint32_t m_Bits = 0;
    int m_BitCount = 0;
};

/// Collects decoded pixels into lines for the sink.
class CLineBuilder {
public:
    CLineBuilder(int width, const GifLineSink& sink)
        : m_Line(static_cast<std::size_t>(width)), m_Sink(sink)
    {
    }

    bool Put(std::span<const BYTE> pixels)
    {
        for (const BYTE pixel : pixels) {
            m_Line[m_Count++] = pixel;
            if (m_Count == m_Line.size()) {
                m_Count = 0;
                if (!m_Sink(m_Line))
                    return false;
            }
        }
        return true;
    }

    void Finish()
    {
        if (m_Count > 0)
            m_Sink(std::span(m_Line.data(), m_Count));
        m_Count = 0;
    }

private:
    std::vector<BYTE> m_Line;
    std::size_t m_Count = 0;
    const GifLineSink& m_Sink;
};

class CLzwTable {
public:
    explicit CLzwTable(int codeSize)
        : m_Clear(1 << codeSize), m_FirstFree(m_Clear + 2), m_NextFree(m_FirstFree)
    {
    }

    int GetClear() const { return m_Clear; }
    int GetEnd() const { return m_Clear + 1; }
    int GetNextFree() const { return m_NextFree; }
    void Reset() { m_NextFree = m_FirstFree; }

    /// The string of a code below the next free one, in order, into `out`.
    std::span<const BYTE> String(int code)
    {
        std::size_t length = 0;
        // Entries only refer to earlier ones, but the bound keeps a damaged table from
        // running on; no string is longer than the table.
        while (code >= m_FirstFree && length + 1 < kCodeLimit) {
            m_Stack[length++] = m_Suffix[static_cast<std::size_t>(code)];
            code = m_Prefix[static_cast<std::size_t>(code)];
        }
        m_Stack[length++] = static_cast<BYTE>(code);
        std::reverse(m_Stack.begin(), m_Stack.begin() + static_cast<std::ptrdiff_t>(length));
        return std::span(m_Stack.data(), length);
    }

    /// Adds an entry when the table has room; true when it did.
    bool Add(int prefix, BYTE suffix)
    {
        if (m_NextFree >= kCodeLimit)
            return false;
        m_Prefix[static_cast<std::size_t>(m_NextFree)] = static_cast<std::uint16_t>(prefix);
        m_Suffix[static_cast<std::size_t>(m_NextFree)] = suffix;
        ++m_NextFree;
        return true;
    }

private:
    int m_Clear;
    int m_FirstFree;
    int m_NextFree;
    std::array<std::uint16_t, kCodeLimit> m_Prefix{};
    std::array<BYTE, kCodeLimit> m_Suffix{};
    std::array<BYTE, kCodeLimit + 1> m_Stack{};
};

/// Writes codes into sub-blocks of at most 254 bytes.
class CCodeWriter {
public:
    explicit CCodeWriter(std::vector<BYTE>& out) : m_Out(out) {}

    void Write(int code, int width)
    {
        m_Bits |= static_cast<std::uint32_t>(code) << m_BitCount;
        m_BitCount += width;
        while (m_BitCount >= 8) {
            PutByte(static_cast<BYTE>(m_Bits & 0xFF));
            m_Bits >>= 8;
            m_BitCount -= 8;
        }
    }

    void Finish()
    {
        if (m_BitCount > 0)
            PutByte(static_cast<BYTE>(m_Bits & 0xFF));
        m_Bits = 0;
        m_BitCount = 0;
        FlushBlock();
    }

private:
    void PutByte(BYTE byte)
    {
        m_Block[m_BlockSize++] = byte;
        if (m_BlockSize == m_Block.size())
            FlushBlock();
    }

    void FlushBlock()
    {
        if (m_BlockSize == 0)
            return;
        m_Out.push_back(static_cast<BYTE>(m_BlockSize));
        m_Out.insert(m_Out.end(), m_Block.begin(),
                     m_Block.begin() + static_cast<std::ptrdiff_t>(m_BlockSize));
        m_BlockSize = 0;
    }

    std::vector<BYTE>& m_Out;
    std::array<BYTE, 254> m_Block{};
    std::size_t m_BlockSize = 0;
    std::uint32_t m_Bits = 0;
    int m_BitCount = 0;
};

} // namespace

int LzwDecode(CFileReader& in, int lineWidth, const GifLineSink& sink, int& badCodes)
{
    badCodes = 0;
    const int codeSize = in.ReadU8();
    if (codeSize < 2 || codeSize > kMaxCodeWidth - 1 || lineWidth <= 0)
        return kGifLzwBadCodeSize;
    auto table = std::make_unique<CLzwTable>(codeSize);
    CCodeReader codes(in);
    CLineBuilder lines(lineWidth, sink);
    int width = codeSize + 1;
    int oldCode = -1;
    BYTE firstByte = 0;
    std::vector<BYTE> unknown(kCodeLimit + 1); // a string one longer than any in the table
    for (;;) {
        int code = codes.Read(width);
        if (code < 0 || code == table->GetEnd())
            break;
        if (code == table->GetClear()) {
            width = codeSize + 1;
            table->Reset();
            oldCode = -1;
            continue;
        }
        if (oldCode < 0) {
            // The first code after a clear must be a pixel; anything else is taken as pixel 0.
            if (code >= table->GetClear()) {
                ++badCodes;
                code = 0;
            }
            firstByte = static_cast<BYTE>(code);
            oldCode = code;
            if (!lines.Put(std::span(&firstByte, 1)))
                return kGifLzwLineRefused;
            continue;
        }
        std::span<const BYTE> string;
        if (code < table->GetNextFree()) {
            string = table->String(code);
        } else {
            // A code beyond the next free one cannot be known; it is read as the next one, so
            // that every code kept as the previous one is defined.
            if (code > table->GetNextFree()) {
                ++badCodes;
                code = table->GetNextFree();
            }
            const std::span<const BYTE> previous = table->String(oldCode);
            std::copy(previous.begin(), previous.end(), unknown.begin());
            unknown[previous.size()] = previous[0];
            string = std::span(unknown.data(), previous.size() + 1);
        }
        firstByte = string[0];
        if (!lines.Put(string))
            return kGifLzwLineRefused;
        if (table->Add(oldCode, firstByte) && table->GetNextFree() == (1 << width) &&
            width < kMaxCodeWidth)
            ++width;
        oldCode = code;
    }
    lines.Finish();
    return 0;
}

std::vector<BYTE> LzwEncode(std::span<const BYTE> pixels, int initialWidth)
{
    constexpr int kHashSize = 5003;
    std::vector<BYTE> out;
    if (pixels.empty() || initialWidth < 3 || initialWidth > 9)
        return out;
    CCodeWriter writer(out);
    const int clearCode = 1 << (initialWidth - 1);
    const int endCode = clearCode + 1;
    int width = initialWidth;
    int maxCode = (1 << width) - 1;
    int nextFree = clearCode + 2;
    bool clearFlag = false;
    std::vector<std::int32_t> keys(kHashSize, -1);
    std::vector<std::uint16_t> codes(kHashSize, 0);

    // After every code: a table that outgrew the width widens it, a clear narrows it again.
    const auto output = [&](int code) {
        writer.Write(code, width);
        if (clearFlag) {
            width = initialWidth;
            maxCode = (1 << width) - 1;
            clearFlag = false;
        } else if (nextFree > maxCode) {
            ++width;
            maxCode = width == kMaxCodeWidth ? kCodeLimit : (1 << width) - 1;
        }
    };

    output(clearCode);
    int current = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int pixel = pixels[i];
        const std::int32_t key = (pixel << kMaxCodeWidth) + current;
        int position = (pixel << 4) ^ current;
        bool found = keys[static_cast<std::size_t>(position)] == key;
        if (!found && keys[static_cast<std::size_t>(position)] >= 0) {
            const int displacement = position == 0 ? 1 : kHashSize - position;
            do {
                position -= displacement;
                if (position < 0)
                    position += kHashSize;
                found = keys[static_cast<std::size_t>(position)] == key;
            } while (!found && keys[static_cast<std::size_t>(position)] > 0);
        }
        if (found) {
            current = codes[static_cast<std::size_t>(position)];
            continue;
        }
        output(current);
        current = pixel;
        if (nextFree < kCodeLimit) {
            codes[static_cast<std::size_t>(position)] = static_cast<std::uint16_t>(nextFree++);
            keys[static_cast<std::size_t>(position)] = key;
            continue;
        }
        std::fill(keys.begin(), keys.end(), -1);
        nextFree = clearCode + 2;
        clearFlag = true;
        output(clearCode);
    }
    output(current);
    output(endCode);
    writer.Finish();
    return out;
}
