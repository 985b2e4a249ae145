#pragma once

#include "exchange/vector_importer.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>

/// Turns a Macintosh PICT picture (a QuickDraw picture with the 512-byte file header in front)
/// into imported-vector items: line chains, rectangles, ovals, arcs, polygons, regions, texts and
/// pixel images, with the pen, fill and text state QuickDraw keeps. Every length, count and size
/// the file gives is checked against the data left; the opcode loop ends in order at the end of
/// the data, at the end-of-picture opcode, or after an image whose length cannot be known.
class CPictImporter : public CVectorImporter {
public:
    /// The most pixel bytes one image may unpack to; a larger image gets no pixels.
    static constexpr std::size_t kMaxImageBytes = std::size_t{1} << 26;
    /// The most items one picture may give; the opcodes after it are not read.
    static constexpr std::size_t kMaxItems = std::size_t{1} << 22;

    explicit CPictImporter(double scale);
    ~CPictImporter() override;

    /// Reads the picture file and appends its items: 0 when the opcodes were read, -1 when the
    /// file cannot be read or is too short for the headers (then no items).
    int Load(const std::string& path);
    /// The same for a file's bytes in memory.
    int LoadBytes(std::span<const BYTE> bytes);

    /// Interprets the opcode whose word starts at `at` and answers the bytes to advance past
    /// it (always even), or 0 to stop reading.
    int DoOpcode(int opcode, const BYTE* at);

    double m_unitScale = 1.0; // document units per picture unit
    CVectorPathBegin m_pathBegin;
    CVectorPathEnd m_pathEnd{1};
    CVectorLine m_line;
    CVectorArc m_arc;
    CVectorStyle m_state;
    CVectorText m_font;
    CVectorBitmap m_bitmap;
    CDPoint m_pen;
    int m_bLineOpen = 0;
    int m_fillPatternNo = 1;
    int m_backPatternNo = 1;
    int m_penPatternNo = 1;
    std::array<short, 4> m_lastRect{}; // top, left, bottom, right
    BYTE m_bInTextBlock = 0;

private:
    int Interpret(int opcode, std::size_t at);
    CDPoint Point(short v, short h) const { return {h * m_unitScale, v * m_unitScale}; }
    /// Sends the style of a drawing verb (0 frame, 1 paint, 2 erase, 4 fill); false for invert.
    bool SendVerbStyle(int verb);
    void AddLineTo(CDPoint from, CDPoint to);
    void AddText(std::size_t at, int count);
    void AddRectangle(int verb, bool same, std::size_t at);
    void AddOval(int verb, bool same, std::size_t at);
    void AddArcShape(int verb, bool same, std::size_t at);
    int AddPolygon(int verb, std::size_t at);
    int AddRegion(int verb, std::size_t at);
    int AddPixelImage(int opcode, std::size_t at);
    void ReadRect(std::size_t at);

    std::span<const BYTE> m_data; // the whole file while Load runs
};
