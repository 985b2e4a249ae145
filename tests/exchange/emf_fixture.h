#pragma once

// Enhanced metafiles written byte by byte from the record layouts, for the reader's tests.

#include "platform/metafile/emf_format.h"
#include "platform/metafile/enh_metafile.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class CEmfBytes {
public:
    /// A header whose reference device has one document unit (0.1 mm) per pixel and whose frame
    /// is the given width and height in 0.01 mm.
    explicit CEmfBytes(int frameWidth = 1000, int frameHeight = 1000, int handles = 8)
    {
        Record(EMR_HEADER, {0, 0, 100, 100, 0, 0, frameWidth, frameHeight,
                            static_cast<std::int32_t>(ENHMETA_SIGNATURE), 0x10000, 0, 0, handles,
                            0, 0, 0, 100, 100, 10, 10});
    }

    /// A record of 32-bit fields.
    CEmfBytes& Record(DWORD type, std::initializer_list<std::int32_t> fields)
    {
        Put32(type);
        Put32(static_cast<std::uint32_t>(8 + fields.size() * 4));
        for (std::int32_t field : fields)
            Put32(static_cast<std::uint32_t>(field));
        return *this;
    }
    /// A record of 16-bit points after a bounds rectangle and the count (POLYGON16 and kin).
    CEmfBytes& Points16(DWORD type, std::initializer_list<std::pair<short, short>> points)
    {
        const std::size_t size = 28 + points.size() * 4;
        Put32(type);
        Put32(static_cast<std::uint32_t>((size + 3) / 4 * 4));
        for (int i = 0; i < 4; ++i)
            Put32(0);
        Put32(static_cast<std::uint32_t>(points.size()));
        for (const auto& [x, y] : points) {
            Put16(static_cast<std::uint16_t>(x));
            Put16(static_cast<std::uint16_t>(y));
        }
        return *this;
    }
    /// EXTTEXTOUTW with the UTF-16 text at the reference point.
    CEmfBytes& TextW(int x, int y, const std::u16string& text, DWORD options = 0,
                     RECT bounds = {0, 0, -1, -1})
    {
        const std::size_t size = 76 + (text.size() * 2 + 3) / 4 * 4;
        Put32(EMR_EXTTEXTOUTW);
        Put32(static_cast<std::uint32_t>(size));
        for (LONG v : {bounds.left, bounds.top, bounds.right, bounds.bottom})
            Put32(static_cast<std::uint32_t>(v));
        Put32(1);          // iGraphicsMode
        Put32(0);          // exScale
        Put32(0);          // eyScale
        Put32(static_cast<std::uint32_t>(x));
        Put32(static_cast<std::uint32_t>(y));
        Put32(static_cast<std::uint32_t>(text.size()));
        Put32(76);         // offString
        Put32(options);
        for (int i = 0; i < 4; ++i)
            Put32(0);      // rcl
        Put32(0);          // offDx
        for (char16_t c : text)
            Put16(c);
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
        return *this;
    }
    /// EXTCREATEFONTINDIRECTW with the height, face and escapement (tenths of a degree).
    CEmfBytes& Font(int index, int height, const std::u16string& face, int escapement = 0)
    {
        Put32(EMR_EXTCREATEFONTINDIRECTW);
        Put32(12 + 92);
        Put32(static_cast<std::uint32_t>(index));
        Put32(static_cast<std::uint32_t>(height));
        Put32(0); // width
        Put32(static_cast<std::uint32_t>(escapement));
        Put32(static_cast<std::uint32_t>(escapement)); // orientation
        for (int i = 0; i < 3; ++i)
            Put32(0); // weight, the four bytes
        for (std::size_t i = 0; i < 32; ++i)
            Put16(i < face.size() ? face[i] : 0);
        return *this;
    }
    CEmfBytes& Raw(std::initializer_list<std::uint32_t> words)
    {
        for (std::uint32_t word : words)
            Put32(word);
        return *this;
    }

    /// The bytes with EMR_EOF appended and nBytes set.
    std::vector<BYTE> Finish()
    {
        Record(EMR_EOF, {0, 16, 20});
        std::vector<BYTE> bytes = m_Bytes;
        const auto size = static_cast<std::uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes[48 + static_cast<std::size_t>(i)] = static_cast<BYTE>(size >> (8 * i));
        return bytes;
    }
    HENHMETAFILE Handle()
    {
        const std::vector<BYTE> bytes = Finish();
        return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    }

private:
    void Put32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
    void Put16(std::uint16_t value)
    {
        m_Bytes.push_back(static_cast<BYTE>(value));
        m_Bytes.push_back(static_cast<BYTE>(value >> 8));
    }

    std::vector<BYTE> m_Bytes;
};
