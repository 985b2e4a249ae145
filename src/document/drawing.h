#pragma once

#include "core/cell.h"
#include "document/undo_history.h"
#include "figure/figure_records.h"
#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFigure;
class CPage;
class CSchematDoc;

/// One of the nine drawing layers.
struct CLayer {
    BYTE bVisible = 1;
    BYTE bLock = 0;
    std::string name;
    BYTE bUseColor = 0; // the layer's figures draw their lines in `color`
    COLORREF color = 0;
};

/// Everything a document holds besides its window state: the pages, the layers, the drawing
/// scale, the shadow offset and the formats new figures start from.
///
/// FIXME: only what figures and pages use so far; the colour and font tables, paper and print
/// settings, document properties and default text formats come with the document's own code.
class CDrawing {
public:
    static constexpr int kLayerCount = 9;

    CDrawing();
    CDrawing(const CDrawing&) = delete;
    CDrawing& operator=(const CDrawing&) = delete;
    virtual ~CDrawing();

    // Pages, in page order; the drawing owns them.
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    /// The page at the index, or none outside the list.
    CPage* GetPage(int index) const;
    CPage& AddPage(std::unique_ptr<CPage> page);
    /// The index of the first page whose root group is the figure; -1 when none.
    int FindPageIndexByRoot(const CFigure* root) const;
    /// The first page with the running number, or none.
    CPage* FindPageByNumber(int number) const;
    int FindPageIndexByNumber(int number) const;
    /// The running number of the page at the index; -1 outside the list.
    int GetPageNumberAt(int index) const;
    int GetNextPageNumber() const { return m_nNextPageNumber; }
    void SetNextPageNumber(int number) { m_nNextPageNumber = number; }

    // Scale: how many real-world document units one unit of paper stands for.
    double GetScaleFactor() const { return m_scaleFactor.GetValue(); }
    CDoubleCell& GetScaleFactorCell() { return m_scaleFactor; }
    void SetScaleFactor(double factor) { m_scaleFactor.SetDouble(factor); }
    /// The scale as the two texts the user chose ("1" : "100").
    std::string GetScaleNumerator() const { return m_strScaleNum; }
    std::string GetScaleDenominator() const { return m_strScaleDen; }
    void SetScaleNumerator(std::string text) { m_strScaleNum = std::move(text); }
    void SetScaleDenominator(std::string text) { m_strScaleDen = std::move(text); }
    /// The display unit, an index into the unit table.
    int GetUnits() const { return m_nUnits; }
    void SetUnits(int unit) { m_nUnits = unit; }

    // Document properties.
    std::string GetAuthor() const { return m_strAuthor; }
    std::string GetCompany() const { return m_strCompany; }
    std::string GetTitle() const { return m_strTitle; }
    void SetAuthor(std::string text) { m_strAuthor = std::move(text); }
    void SetCompany(std::string text) { m_strCompany = std::move(text); }
    void SetTitle(std::string text) { m_strTitle = std::move(text); }

    double GetShadowOffsetX() const { return m_dShadowOffsetX; }
    double GetShadowOffsetY() const { return m_dShadowOffsetY; }
    void SetShadowOffsetX(double offset) { m_dShadowOffsetX = offset; }
    void SetShadowOffsetY(double offset) { m_dShadowOffsetY = offset; }
    double GetPageWidth() const { return m_dPageWidth; }
    double GetPageHeight() const { return m_dPageHeight; }
    void SetPageWidth(double width) { m_dPageWidth = width; }
    void SetPageHeight(double height) { m_dPageHeight = height; }
    double GetScreenTolerance() const { return m_dScreenTolerance; }

    // Layers: an index 0 to 8; figures without a layer hold -1, which names none.
    int GetCurrentLayer() const { return m_nCurrentLayer; }
    void SetCurrentLayer(int layer) { m_nCurrentLayer = layer; }
    static bool IsLayerIndex(int index) { return index >= 0 && index < kLayerCount; }
    BOOL GetLayerVisible(int index) const { return LayerAt(index).bVisible != 0; }
    BOOL GetLayerLocked(int index) const { return LayerAt(index).bLock != 0; }
    BOOL GetLayerUseColor(int index) const { return LayerAt(index).bUseColor != 0; }
    COLORREF GetLayerColor(int index) const { return LayerAt(index).color; }
    CLayer& GetLayer(int index);

    const LineFormat& GetDefaultLine() const { return m_defaultLine; }
    const FillFormat& GetDefaultFill() const { return m_defaultFill; }
    void SetDefaultLine(const LineFormat& format) { m_defaultLine = format; }
    void SetDefaultFill(const FillFormat& format) { m_defaultFill = format; }

    BOOL GetShowGuides() const { return m_bShowGuides; }
    BOOL GetShowConnectionPoints() const { return m_bShowConnectionPoints; }
    BOOL GetConnectionPointsInGroups() const { return m_bConnectionPointsInGroups; }
    void SetConnectionPointsInGroups(BOOL on) { m_bConnectionPointsInGroups = on; }

    CSchematDoc* GetDocument() const { return m_pDocument; }
    void SetDocument(CSchematDoc* document) { m_pDocument = document; }

    CUndoHistory& GetUndoHistory() { return m_undoHistory; }
    const CUndoHistory& GetUndoHistory() const { return m_undoHistory; }

private:
    const CLayer& LayerAt(int index) const;

    FillFormat m_defaultFill;
    LineFormat m_defaultLine;
    double m_dScreenTolerance = 15.0;
    int m_nCurrentLayer = 0;
    std::array<CLayer, kLayerCount> m_layers;
    double m_dPageWidth = 2100.0;
    double m_dPageHeight = 2970.0;
    double m_dShadowOffsetY = 20.0;
    double m_dShadowOffsetX = 20.0;
    std::string m_strScaleNum = "1";
    std::string m_strScaleDen = "1";
    CDoubleCell m_scaleFactor;
    int m_nUnits = 7; // the setting "MeasureIndex" gives new documents their unit
    std::string m_strAuthor;
    std::string m_strCompany;
    std::string m_strTitle;
    BOOL m_bShowGuides = TRUE;
    CSchematDoc* m_pDocument = nullptr;
    std::vector<std::unique_ptr<CPage>> m_pages;
    BOOL m_bShowConnectionPoints = TRUE;
    BOOL m_bConnectionPointsInGroups = FALSE;
    int m_nNextPageNumber = 0;
    CUndoHistory m_undoHistory;
};
