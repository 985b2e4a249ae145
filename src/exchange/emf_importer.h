#pragma once

#include "exchange/vector_importer.h"
#include "platform/metafile/enh_metafile.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

struct CEmfRecord;
class CDC;

/// Turns an enhanced metafile into imported-vector items: coordinate mapping, pens, brushes,
/// fonts, the current position, lines, polylines, polygons, Bezier segments, elliptical arcs,
/// rectangles, ellipses, path brackets, texts and bitmaps. Other records are skipped, and so is
/// a record whose counts, offsets or object index do not fit it. The whole work happens in the
/// constructor.
class CEmfImporter : public CVectorImporter {
public:
    /// The most items one metafile may give; the records after it are not read.
    static constexpr std::size_t kMaxItems = std::size_t{1} << 22;

    /// Reads the metafile. `width` and `height` are the wanted size of the picture in document
    /// units before scaling (0: the metafile's own), `scale` the drawing scale. Throws an int 0
    /// when the metafile's first record is no header.
    CEmfImporter(HENHMETAFILE metafile, double width, double height, double scale);
    ~CEmfImporter() override;

    double m_xScale = 1.0;
    double m_yScale = 1.0;
    double m_unit = 1.0;
    double m_baseUnit = 1.0;
    double m_baseXScale = 1.0;
    double m_baseYScale = 1.0;
    int m_mapMode = 1;
    SIZE m_viewportExt{};
    SIZE m_windowExt{};
    CDPoint m_position;
    CDPoint m_figureStart;
    int m_bInPath = 0;
    int m_figureState = 0; // 0 none open, 1 a path bracket, 2 opened by a move or line
    int m_bPatternBrush = 0;
    CVectorStyle m_state;
    CVectorText m_font;
    int m_handleCount = 0;
    int m_bStyleSent = 1;
    HENHMETAFILE m_hMetafile = 0;
    double m_wantedWidth = 0.0; // 0.01 mm
    double m_wantedHeight = 0.0;
    double m_stretchX = 1.0;
    double m_stretchY = 1.0;

private:
    void Walk(std::span<const BYTE> bytes);
    void Interpret(const CEmfRecord& record);
    void ReadHeader(std::span<const BYTE> r);
    void SetMapMode(int mode);
    void RecomputeMapping();
    void SelectObject(DWORD index);
    void SelectStockObject(DWORD index);
    void StoreObject(std::span<const BYTE> r);
    void DeleteObject(DWORD index);
    void SelectPen(std::span<const BYTE> r, bool extended);
    void SelectBrush(std::span<const BYTE> r);
    void SelectMonoBrush(std::span<const BYTE> r);
    void SelectFont(std::span<const BYTE> r);
    void AddEllipse(std::span<const BYTE> r);
    void AddRectangle(std::span<const BYTE> r);
    void AddArcTo(std::span<const BYTE> r);
    void AddPoly(std::span<const BYTE> r, bool closed);
    void AddBezierTo(std::span<const BYTE> r);
    void AddPolyPolygon(std::span<const BYTE> r);
    void AddBlit(std::span<const BYTE> r, DWORD type);
    void AddText(std::span<const BYTE> r, bool wide);
    void AddBackgroundBox(std::span<const BYTE> r);

    void SendStyle();
    void CloseFigure();
    /// Ends an open figure with an open path end, outside any bracket.
    void EndOpenFigure();
    void AddBox(CDPoint a, CDPoint b);
    CDPoint Scaled(LONG x, LONG y) const { return {x * m_xScale, y * m_yScale}; }
    bool IsFull() const { return m_items.size() >= kMaxItems; }

    std::vector<std::vector<BYTE>> m_objects; // the record that made each object; empty: none
    std::unique_ptr<CDC> m_pScreen;
};
