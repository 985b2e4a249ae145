#pragma once

#include "platform/gdi/bitmap_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/memory/global_memory.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

/// Reduces a true-colour picture to at most 256 colours by median cut; a picture of 256 or
/// fewer distinct colours keeps them exactly.
///
/// Pixel values are 32-bit with component 0 in bits 0..7, 1 in 8..15 and 2 in 16..23, the
/// byte order of a 32-bit DIB pixel (blue, green, red). The result is a DIB whose rows are not
/// padded: a 40-byte header (8 bits, biClrUsed = the number of colours), the colours, then one
/// index byte per input pixel in the input's order.
class CColorQuantizer {
public:
    /// Called once at each stage of the work, for a progress display.
    using ProgressStep = std::function<void()>;

    CColorQuantizer();
    ~CColorQuantizer();
    CColorQuantizer(const CColorQuantizer&) = delete;
    CColorQuantizer& operator=(const CColorQuantizer&) = delete;

    /// Quantises width × height pixels (fewer given pixels than that gives none). A kept colour
    /// (a COLORREF) that falls into a colour box becomes that box's colour exactly.
    [[nodiscard]] static std::unique_ptr<CColorQuantizer>
    QuantizePixels(std::span<const std::uint32_t> pixels, int width, int height,
                   const ProgressStep& step = {}, const COLORREF* keptColor = nullptr);

    /// Quantises a bitmap read as a 32-bit DIB (rows bottom-up); none for a bitmap that cannot
    /// be read.
    [[nodiscard]] static std::unique_ptr<CColorQuantizer>
    QuantizeBitmap(HBITMAP bitmap, const ProgressStep& step = {});

    /// A new movable global block holding a copy of the result; 0 when memory is short.
    [[nodiscard]] HGLOBAL GetDib() const;
    std::span<const BYTE> GetOutput() const { return m_Output; }
    int GetDistinctColorCount() const { return m_DistinctColors; }
    bool IsPresent(std::uint32_t pixel) const;

private:
    struct Box {
        std::array<int, 3> low{}; // positions in the sorted value lists
        std::array<int, 3> high{};
    };

    void Quantize(std::span<const std::uint32_t> pixels, int width, int height,
                  const ProgressStep& step, const COLORREF* keptColor);
    void AddPixel(std::uint32_t pixel);
    void BuildSortedValues();
    void CutBox(std::size_t begin, std::size_t end, int depth);
    void AppendBox(const Box& box);
    void BuildOutput(std::span<const std::uint32_t> pixels, int width, int height,
                     const COLORREF* keptColor);

    std::vector<std::uint8_t> m_Presence;                      // 2^24 bits, one per colour
    std::vector<std::array<std::uint32_t, 2>> m_Colors;        // colours seen, later the boxes
    std::vector<std::uint32_t> m_AllColors;                    // every distinct colour, for cutting
    std::array<std::array<bool, 256>, 3> m_ComponentPresent{}; // which values occur
    std::array<std::vector<int>, 3> m_SortedValues;            // the occurring values, ascending
    std::array<std::array<int, 256>, 3> m_PositionOfValue{};   // inverse of m_SortedValues
    int m_DistinctColors = 0;
    std::vector<BYTE> m_Output;
};

/// Quantises pixels (bottom row first, as in a DIB) and saves them as an 8-bit raster image by
/// the path's extension (the GIF exports give ".gif" paths), or in the given format. A kept
/// colour stays exact as the quantiser keeps it. 0 when the save fails.
int SaveQuantizedImage(const std::string& path, std::span<const std::uint32_t> pixels, int width,
                       int height, const CColorQuantizer::ProgressStep& step = {},
                       const COLORREF* keptColor = nullptr, int format = -1);

/// The same for a bitmap; 0 when it cannot be read or the save fails.
int SaveQuantizedImage(const std::string& path, HBITMAP bitmap,
                       const CColorQuantizer::ProgressStep& step = {});
