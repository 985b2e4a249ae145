#pragma once

#include "core/cell.h"
#include "core/font_table.h"
#include "core/format_groups.h"
#include "document/undo_history.h"
#include "figure/figure_records.h"
#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CArchiveEx;
class CFigure;
class CPage;
class CProgressDlg;
class CSchematDoc;

/// One of the nine drawing layers.
struct CLayer {
    BYTE bVisible = 1;
    BYTE bLock = 0;
    std::string name;
    BYTE bUseColor = 0; // the layer's figures draw their lines in `color`
    COLORREF color = 0;
};

/// A drawing scale as the user picks it: numerator and denominator texts.
struct DrawingScalePreset {
    std::string_view numerator;
    std::string_view denominator;
};

/// The 17 scales offered for a drawing, from 1:1000 up to 50:1; entry 11 is 1:1.
extern const std::array<DrawingScalePreset, 17> DrawingScaleTable;

/// The settings a new drawing starts from. The application's settings record fills them from
/// its "Default values"; the member defaults are those of a fresh installation.
struct NewDrawingSettings {
    int orientation = 1; // "PageOrientation": 1 portrait, 2 landscape
    int paperFamily = 2; // "PageSizeIndex": 1 inch sizes, 2 metric sizes, else custom
    int paperSize = 1;   // "CasePageSize": index into the family's paper table
    double pageSizeX = 2100.0;
    double pageSizeY = 2970.0;
    double screenTolerance = 15.0; // "SnapSensitive"
    BYTE printFitMode = 0;         // "PrintSize"
    BYTE printSheets = 0;          // "PrintSizeCount"
};

/// The paper, scale and units of a drawing as one value, with its colour table: what reading
/// another program's drawing into it may change, kept so that Undo can put them back.
struct DrawingSetup {
    int paperFamily = 2;
    int paperSize = 1;
    int orientation = 1;
    int units = 7;
    int scaleMode = 1;
    int scalePreset = 11;
    std::string scaleNumerator = "1";
    std::string scaleDenominator = "1";
    double scaleFactor = 1.0;
    double pageWidth = 2100.0;
    double pageHeight = 2970.0;
    std::array<COLORREF, 256> colors{};

    bool operator==(const DrawingSetup&) const = default;
};

/// Everything a document holds besides its window state: the pages, the nine layers, the
/// 256-entry colour table, the font list that text runs refer to by index, the drawing scale
/// and units, paper and print-fit settings, the document property texts, the formats new
/// figures and texts start from, and the undo history.
class CDrawing {
public:
    static constexpr int kLayerCount = 9;
    static constexpr int kColorCount = 256;
    static constexpr int kDefaultScalePreset = 11; // 1:1
    /// The quotient of the scale texts is held within these bounds.
    static constexpr double kMinScale = 1e-12;
    static constexpr double kMaxScale = 1e18;

    CDrawing() : CDrawing(NewDrawingSettings{}) {}
    explicit CDrawing(const NewDrawingSettings& settings);
    CDrawing(const CDrawing&) = delete;
    CDrawing& operator=(const CDrawing&) = delete;
    virtual ~CDrawing();

    // Pages, in page order; the drawing owns them.
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    /// The page at the index, or none outside the list.
    CPage* GetPage(int index) const;
    CPage& AddPage(std::unique_ptr<CPage> page);
    /// Room for as many pages in all, so that adding them one by one moves the list once.
    void ReservePages(std::size_t count);
    /// Puts the page at the index (clamped to the list).
    CPage& InsertPage(int index, std::unique_ptr<CPage> page);
    /// Takes the page at the index out of the list and hands it over; none outside the list.
    [[nodiscard]] std::unique_ptr<CPage> TakePage(int index);
    /// The index of the first page whose root group is the figure; -1 when none.
    int FindPageIndexByRoot(const CFigure* root) const;
    /// The first page with the running number, or none.
    CPage* FindPageByNumber(int number) const;
    int FindPageIndexByNumber(int number) const;
    /// The running number of the page at the index; -1 outside the list.
    int GetPageNumberAt(int index) const;
    int GetNextPageNumber() const { return m_nNextPageNumber; }
    void SetNextPageNumber(int number) { m_nNextPageNumber = number; }

    // ---- Colours: figures and text runs hold byte indexes into the table.

    /// Fills the table with the default 256 colours: 16 named colours, two blocks of seven
    /// rows of 16 tints, and 16 greys.
    void SetDefaultColors();
    /// The default table's colour at the index (0 to 255).
    static COLORREF GetDefaultColor(int index);
    /// The colour at the index; black for an index outside 0 to 255.
    COLORREF GetColor(int index) const;
    void SetColor(BYTE index, COLORREF color) { m_colors[index] = color; }
    const std::array<COLORREF, kColorCount>& GetColors() const { return m_colors; }
    /// The index of the nearest table colour by the sum of squared component differences;
    /// an exact match or, on equal distances, the lower index wins.
    int FindColor(COLORREF color) const;

    // ---- Fonts: a character run's Font cell is an index into the list.

    /// The font at the index; the default font (Arial, ANSI) outside the list.
    const FontDescription& GetFontRecord(int index) const;
    /// The face name of the font at the index; "Arial" outside the list and for a font that is
    /// not installed here.
    std::string GetFontFaceName(int index) const;
    /// The lowest index holding exactly this name (case-sensitive) and character set; -1 when
    /// none does.
    int FindFont(std::string_view name, BYTE charset) const;
    std::vector<FontDescription>& GetFonts() { return m_fonts; }
    const std::vector<FontDescription>& GetFonts() const { return m_fonts; }

    // ---- Default formats of new figures and texts.

    const LineFormat& GetDefaultLine() const { return m_DefaultLine; }
    const FillFormat& GetDefaultFill() const { return m_DefaultFill; }
    LineFormat& GetDefaultLine() { return m_DefaultLine; }
    FillFormat& GetDefaultFill() { return m_DefaultFill; }
    void SetDefaultLine(const LineFormat& format) { m_DefaultLine = format; }
    void SetDefaultFill(const FillFormat& format) { m_DefaultFill = format; }
    CharRun& GetDefaultChar() { return m_DefaultChar; }
    const CharRun& GetDefaultChar() const { return m_DefaultChar; }
    ParaRun& GetDefaultPara() { return m_DefaultPara; }
    const ParaRun& GetDefaultPara() const { return m_DefaultPara; }
    TextBlockFormat& GetDefaultTextBlock() { return m_DefaultBlock; }
    const TextBlockFormat& GetDefaultTextBlock() const { return m_DefaultBlock; }

    // ---- Scale: how many real-world document units one unit of paper stands for.

    double GetScaleFactor() const { return m_scaleFactor.GetValue(); }
    CDoubleCell& GetScaleFactorCell() { return m_scaleFactor; }
    void SetScaleFactor(double factor) { m_scaleFactor.SetDouble(factor); }
    /// The scale as the two texts the user chose ("1" : "100").
    std::string GetScaleNumerator() const { return m_strScaleNum; }
    std::string GetScaleDenominator() const { return m_strScaleDen; }
    void SetScaleNumerator(std::string text) { m_strScaleNum = std::move(text); }
    void SetScaleDenominator(std::string text) { m_strScaleDen = std::move(text); }
    /// 1: the scale texts come from the preset; other values: the user's own texts.
    int GetScaleMode() const { return m_nScaleMode; }
    void SetScaleMode(int mode) { m_nScaleMode = mode; }
    int GetScalePreset() const { return m_nScalePreset; }
    void SetScalePreset(int preset) { m_nScalePreset = preset; }
    /// Applies the scale mode to the scale texts, their quotient (held between kMinScale and
    /// kMaxScale) to the scale factor and the paper to the page size. A changed factor
    /// recalculates every formula that reads the drawing scale on every page and lays the
    /// pages' texts out again. Texts that are not numbers, or whose quotient is not a number,
    /// keep the previous factor.
    void UpdateScale();
    /// The paper, scale, units and colours as they stand.
    DrawingSetup GetSetup() const;
    /// Puts back paper, scale, units and colours as GetSetup gave them; a changed scale factor
    /// recalculates what reads it, as UpdateScale does.
    void ApplySetup(const DrawingSetup& setup);
    /// The display unit, an index into the unit table.
    int GetUnits() const { return m_nUnits; }
    void SetUnits(int unit) { m_nUnits = unit; }
    /// The display unit folded for number formatting: the feet forms give 1, fractional
    /// inches give 4.
    int GetUnitFamily() const;

    // ---- Paper and printing.

    int GetOrientation() const { return m_nOrientation; }
    void SetOrientation(int orientation) { m_nOrientation = orientation; }
    int GetPaperFamily() const { return m_nPaperFamily; }
    void SetPaperFamily(int family) { m_nPaperFamily = family; }
    int GetPaperSize() const { return m_nPaperSize; }
    void SetPaperSize(int size) { m_nPaperSize = size; }
    /// 0 tiles a page at its size, 1 fits its figures onto a number of sheets, 2 tiles it at
    /// the view's zoom.
    BYTE GetPrintFitMode() const { return m_nPrintFitMode; }
    void SetPrintFitMode(BYTE mode) { m_nPrintFitMode = mode; }
    /// The sheet count of the fit mode: 0 one, 1 two, 2 four, 3 eight, 4 sixteen sheets.
    BYTE GetPrintSheets() const { return m_nPrintSheets; }
    void SetPrintSheets(BYTE sheets) { m_nPrintSheets = sheets; }

    // ---- Document properties.

    std::string GetAuthor() const { return m_strAuthor; }
    std::string GetCompany() const { return m_strCompany; }
    std::string GetProperty3() const { return m_strProperty3; }
    std::string GetProperty4() const { return m_strProperty4; }
    std::string GetTitle() const { return m_strTitle; }
    void SetAuthor(std::string text) { m_strAuthor = std::move(text); }
    void SetCompany(std::string text) { m_strCompany = std::move(text); }
    void SetProperty3(std::string text) { m_strProperty3 = std::move(text); }
    void SetProperty4(std::string text) { m_strProperty4 = std::move(text); }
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
    void SetScreenTolerance(double tolerance) { m_dScreenTolerance = tolerance; }

    // Layers: an index 0 to 8; figures without a layer hold -1, which names none.
    int GetCurrentLayer() const { return m_nCurrentLayer; }
    void SetCurrentLayer(int layer) { m_nCurrentLayer = layer; }
    static bool IsLayerIndex(int index) { return index >= 0 && index < kLayerCount; }
    BOOL GetLayerVisible(int index) const { return LayerAt(index).bVisible != 0; }
    BOOL GetLayerLocked(int index) const { return LayerAt(index).bLock != 0; }
    BOOL GetLayerUseColor(int index) const { return LayerAt(index).bUseColor != 0; }
    COLORREF GetLayerColor(int index) const { return LayerAt(index).color; }
    CLayer& GetLayer(int index);

    BOOL GetShowGuides() const { return m_bShowGuides; }
    void SetShowGuides(BOOL show) { m_bShowGuides = show; }
    BOOL GetShowConnectionPoints() const { return m_bShowConnectionPoints; }
    void SetShowConnectionPoints(BOOL show) { m_bShowConnectionPoints = show; }
    BOOL GetConnectionPointsInGroups() const { return m_bConnectionPointsInGroups; }
    void SetConnectionPointsInGroups(BOOL on) { m_bConnectionPointsInGroups = on; }

    CSchematDoc* GetDocument() const { return m_pDocument; }
    void SetDocument(CSchematDoc* document) { m_pDocument = document; }

    /// The progress window shown while a loaded document is prepared; none at other times.
    /// Figures step it as they are bound to a drawing context. Not owned.
    CProgressDlg* GetLoadProgress() const { return m_pLoadProgress; }
    void SetLoadProgress(CProgressDlg* progress) { m_pLoadProgress = progress; }

    /// The drawing settings of the program's own files, both directions: the font table (the
    /// fonts the document uses, handed in), paper, scale, properties, layers, colours, default
    /// formats and switches. `flags` is the file's flags word, which selects the old
    /// three-value colours on reading. Reading fills what older formats lack; a read font table
    /// is left in `fonts` for the caller to merge, an old font list goes to the font list.
    void SerializeFile(CArchiveEx& ar, int version, CFontTable& fonts, int flags);
    /// Deletes every page.
    void DeletePages();

    CUndoHistory& GetUndoHistory() { return m_undo; }
    const CUndoHistory& GetUndoHistory() const { return m_undo; }

private:
    const CLayer& LayerAt(int index) const;
    /// Sets the scale factor and lets every page recalculate what reads it.
    void ApplyScaleFactor(double factor);
    void UpdatePageSizeFromPaper();

    std::array<COLORREF, kColorCount> m_colors{};
    FillFormat m_DefaultFill;
    LineFormat m_DefaultLine;
    CharRun m_DefaultChar;
    ParaRun m_DefaultPara;
    TextBlockFormat m_DefaultBlock;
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
    int m_nScaleMode = 1;
    int m_nScalePreset = kDefaultScalePreset;
    std::string m_strAuthor;
    std::string m_strCompany;
    std::string m_strProperty3;
    std::string m_strProperty4;
    std::string m_strTitle;
    int m_nOrientation = 1;
    int m_nPaperFamily = 2;
    int m_nPaperSize = 1;
    std::vector<FontDescription> m_fonts;
    BOOL m_bShowGuides = TRUE;
    CSchematDoc* m_pDocument = nullptr;
    BYTE m_nPrintFitMode = 0;
    BYTE m_nPrintSheets = 0;
    std::vector<std::unique_ptr<CPage>> m_pages;
    BOOL m_bShowConnectionPoints = TRUE;
    BOOL m_bConnectionPointsInGroups = FALSE;
    int m_nNextPageNumber = 0;
    CUndoHistory m_undo;
    CProgressDlg* m_pLoadProgress = nullptr;
};
