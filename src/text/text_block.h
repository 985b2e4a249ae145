#pragma once

#include "core/cell.h"
#include "core/font_table.h"
#include "core/format_groups.h"
#include "core/geometric_types.h"
#include "core/tracked_box.h"
#include "figure/figure_base.h"
#include "figure/figure_records.h"
#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"
#include "text/run_list.h"
#include "text/text_layout_inputs.h"
#include "text/text_segment.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CDrawContext;
class CTextExportSink;
class CEditRecord;
class CFigure;
class CFont;
class CFontTable;
class CGdiSurface;
class CTextMeasurer;
class CIntToIntMap;
class CShapeSheetSection;
struct BlockFormatChange;
struct CharFormatChange;
struct ParaFormatChange;
struct TextBoxState;
struct TextRangeChange;

/// The run a list kept as its stored bytes (RunList::PutStored): what reading those bytes as a
/// run of the program's own files gives (text_block_file.cpp).
std::unique_ptr<CharRun> MakeStoredRun(const std::uint8_t* bytes, const CharRun* kind);
std::unique_ptr<ParaRun> MakeStoredRun(const std::uint8_t* bytes, const ParaRun* kind);
/// The Font of the character run the stored bytes give.
int StoredCharRunFont(const std::uint8_t* bytes);

/// Bits of a text block's pending work (m_ChangeFlags), worked off by FlushChanges.
struct TextChange {
    static constexpr int Bounds = 0x1;              // the owner's bounds, page extent, repaint
    static constexpr int Handles = 0x40;            // the handle points
    static constexpr int Placement = 0x80;          // origin or angle changed; no work of its own
    static constexpr int OriginToPin = 0x1000;      // the origin follows a moved pin
    static constexpr int Invalidate = 0x2000;       // the owner is repainted before the rest
    static constexpr int NegPin = 0x10000;          // m_NegPin follows the pin cells
    static constexpr int SizeFormulas = 0x100000;   // TextWidth and TextHeight re-derived
    static constexpr int OriginFormulas = 0x200000; // TextOriginX and TextOriginY re-derived
    static constexpr int Layout = 0x1000000;        // the text is laid out again
    static constexpr int Text = 0x2000000;          // the text changed; no work of its own
};

/// The text of a figure with everything that formats and places it: the text cell, the
/// character and paragraph runs, the seven cells of the text transform (size, angle, origin in
/// the owner, pin in the text) and the six cells of the block format.
///
/// Coordinates: text-local points have their origin at a corner of the text rectangle
/// [0, TextWidth] x [0, TextHeight]; such a point p lies in the owner at
/// Rotate(p - pin, TextAngle) + (TextOriginX, TextOriginY), and on the page through
/// m_OwnerPlacement, which the owner keeps current.
///
/// A changed cell is first noted (NoteCellChanged), which collects pending work in change
/// bits; FlushChanges works it off. Runs belong to the block; a removed run belongs to the
/// undo record that can put it back, or is deleted when nothing records.
///
/// The layout (LayOut and the operations built on it) turns the text and its runs into a flat
/// list of measured segments (GetLines), line heads followed by their pieces, and keeps the
/// extent of the placed text as the block's laid-out bounds.
///
/// Drawing (Draw) puts that layout on the owner context's surface; ExportText hands it to the
/// DXF writer.
class CTextBlock : public CFigureBase, public TextTransform, public TextBlockFormat {
public:
    /// A free-standing block: no owner, one default run of each kind.
    CTextBlock();
    /// A block of the owner. With fromDrawing and an owner inside a drawing, the block takes
    /// the drawing's default runs and block format and formulas that tie it to the owner's
    /// box; otherwise its run lists stay empty, for a reader to fill.
    CTextBlock(CFigure* owner, BOOL fromDrawing);
    ~CTextBlock() override;

    int Draw() override { return 0; }
    /// The stored form in the program's own files: transform and block format cells, the
    /// cached layout values, the text cell, the character and paragraph runs (compacted first
    /// when written; one default run of each kind when none is stored) and the cached text
    /// rectangle. Reading fills what older formats lack and lets the last runs reach the end
    /// of the text.
    void SerializeFile(CArchiveEx& ar, int version) override;

    // ---- Copying and cell maintenance.

    /// Copies handles, text, transform and block format with their formulas, re-scaling the
    /// scaled transform cells against this block's owner, and the runs. Lines, owner,
    /// placement and change bits are not copied.
    void CopyFrom(const CTextBlock& other);
    /// Ties origin, size and pin to the owner's box by scaled cells.
    void SetDefaultFormulas();
    /// Makes origin, size and pin scaled cells of the owner's Width and Height (pins of the
    /// text size) with the factors that keep their values; a cell whose reference is 0 stays
    /// as it is.
    void ScaleToOwner();
    /// Compiles every cell against the owner; a formula that fails becomes a plain value.
    void RecompileCells();
    /// Evaluates TheText again; a text driven by a formula gets one run of each kind.
    void RecalcText();
    /// The default formats through the guarded setters: run 0 Size 10, Style 0, Color 0;
    /// paragraph 0 no indents, centred; block centred, no margins, no background.
    void ResetFormat();
    void OnDimensionChanged(BOOL /*twoDimensional*/) {}
    void Refresh();
    void UpdateNegPin();
    /// Sets the eight handle points from TextWidth and TextHeight: corners at the even indices
    /// from (0, 0) round by (0, H), (W, H) and (W, 0), side middles between them.
    void UpdateHandles();
    void DeleteCharRuns() { m_Character.clear(); }
    void DeleteParaRuns() { m_Paragraf.clear(); }

    // ---- Layout. Lengths are document units in the text box's own coordinates.

    /// Zero-fills the LOGFONT.
    static void InitLogFont(LOGFONT& logFont);
    /// Weight, italic, underline, strikeout, face and character set of the run (the drawing's
    /// font list entry; a bad index or a missing font gives Arial, ANSI). The height is left.
    void FillLogFont(LOGFONT& logFont, const CharRun& run) const;
    /// The LOGFONT height of a run of `points` at the pixels per 0.1 mm: minus the rounded
    /// device height, -1 when that is not positive, never beyond kMaxLayoutFontHeight pixels.
    static LONG LayoutFontHeight(double pixelsPerUnitY, double points);
    static constexpr LONG kMaxLayoutFontHeight = 16384;
    /// Selects `previous` back (when given), makes `font` anew from the LOGFONT, selects it and
    /// returns what the surface had selected before.
    static CFont* SelectRunFont(CGdiSurface* surface, CFont& font, CFont* previous,
                                const LOGFONT& logFont);
    /// Lays the text out with this block's runs, margins and alignment in a box of the width,
    /// into GetLines(). A surface without an output handle (or none) measures at the screen's
    /// resolution. With both out points, they get the extent of the placed text. FALSE when
    /// nothing could be measured.
    BOOL Layout(const std::string& text, double width, CGdiSurface* surface, CDPoint* outMin,
                CDPoint* outMax, BOOL wrapAndAlign);
    /// The same with the given measurer.
    BOOL Layout(const std::string& text, double width, CTextMeasurer& measurer, CDPoint* outMin,
                CDPoint* outMax, BOOL wrapAndAlign);
    /// Lays TheText out at TextWidth, keeping the extent as the laid-out bounds. The layout is
    /// kept, and not made again, while everything it was made from is unchanged.
    void RecalcLayout(CGdiSurface* surface = nullptr);
    void RecalcLayout(CTextMeasurer& measurer);
    /// RecalcLayout on the screen as if the block were `owner`'s, reading the drawing scale and
    /// defaults of its context: one block of values alone lays out the same text for many
    /// figures in turn. The block's own owner is kept.
    void RecalcLayoutAs(CFigure* owner);
    /// The natural (flag FALSE) or wrapped size of TheText with the margins; keeps the extent
    /// as the laid-out bounds.
    CDPoint MeasureText(BOOL wrapAndAlign);
    /// The same with the given measurer.
    CDPoint MeasureText(BOOL wrapAndAlign, CTextMeasurer& measurer);
    /// The caret position (0..length) nearest a point in text-box coordinates.
    int CharIndexFromPoint(CDPoint point);
    int CharIndexFromPoint(CDPoint point, CTextMeasurer& measurer);
    /// Deletes the segments of the last layout.
    void DeleteLines()
    {
        m_Lines.clear();
        m_pKeptLayout.reset();
    }
    /// Whether the last layout is kept for the next RecalcLayout.
    bool HasKeptLayout() const { return m_pKeptLayout != nullptr; }

    // ---- The memory of kept layouts (text_layout.cpp, kept_layouts.h)
    /// Drops the kept layout and gives back the memory of the segments: the next RecalcLayout
    /// lays the text out again.
    void DropKeptLayout();
    /// The bytes the kept layout takes (its inputs and segments); 0 when none is kept.
    std::size_t GetKeptLayoutSize() const;
    /// The segments of the last layout: every line is its head followed by its pieces.
    const std::vector<TextSegment>& GetLines() const { return m_Lines; }
    /// The index of the character run holding the text position (the last run for positions
    /// beyond them all); -1 without runs.
    int CharRunIndexAt(int position) const;
    /// The extent of the placed text in text-box coordinates.
    const CDPoint& GetLaidOutMin() const { return m_BoundsMin; }
    const CDPoint& GetLaidOutMax() const { return m_BoundsMax; }
    int GetLayoutState() const { return m_LayoutState; }
    /// The three layout values the stored form keeps as they were read.
    const std::array<double, 3>& GetLayoutCache() const { return m_LayoutCache; }
    void SetLayoutCache(const std::array<double, 3>& values) { m_LayoutCache = values; }
    int GetDrawExtent() const { return m_DrawExtent; }
    void SetDrawExtent(int extent) { m_DrawExtent = extent; }

    // ---- Handles, hit tests and dragging (in page coordinates unless said otherwise).

    /// Draws the handles (picked ones in column 5 by the kind's rule) and the pin mark.
    int DrawHandles(const std::vector<std::array<int, 3>>& picked, int state, int kind);
    /// The outline of the text rectangle, or of the rectangle being resized.
    void DrawFrame();
    BOOL HitTestFrame(CDPoint point);
    /// On the laid-out text; while the context limits its work to a rectangle, whether the
    /// laid-out text overlaps it.
    BOOL HitTestText(CDPoint point);
    BOOL HitTestHandles(CDPoint point, HandleHit& hit);
    void BeginTrack();
    /// A page vector (move), an angle (turn) or a page point (resize), by the owner's mode.
    void Track(const void* value);
    void EndTrack();
    /// The page point a side handle moves to when the mouse moves by delta.
    void ConstrainHandleDrag(CDPoint& out, const CDPoint& delta, int handle);
    const CDPoint& GetTrackSize() const { return TrackState().size; }
    const CDPoint& GetTrackOrigin() const { return TrackState().origin; }
    void SetHandleFlag(int index, int flag);

    // ---- The change protocol.

    /// Adds the pending work of one of the block's cells; FALSE for a cell that is not its own.
    BOOL NoteCellChanged(CCell* cell);
    /// Works off the pending bits in their order and clears them. Answers 0.
    int FlushChanges();
    void InvalidateOwner();
    void UpdateOwnerBounds();
    void RelayoutAndShow();

    // ---- Releasing cells.

    void ReleaseCell(CCell* cell);
    void ReleaseCharRunCells(CharRun& run);
    void ReleaseParaRunCells(ParaRun& run);
    void ReleaseAllCells();

    // ---- Fonts and colours.

    /// Adds the drawing's font of every run with a valid Font to the table under that index.
    void CollectFonts(CFontTable& table, const std::vector<FontDescription>& fonts) const;
    /// Adds the source entry of each run's Font to the table; a Font the source lacks gets the
    /// fallback description.
    void CopyFontsFrom(CFontTable& table, const CFontTable& source) const;
    /// Maps each run's Font through the map where it is a key.
    void RemapFonts(const CIntToIntMap& map);
    /// Appends each run colour's RGB value, then the background's, where absent.
    void CollectColors(std::vector<COLORREF>& colors) const;

    // ---- HTML and RTF forms of the text (text_writers.cpp).

    /// The text as an HTML fragment: one font element per character run, with the run's
    /// style elements inside, line feeds as "<BR>" and the HTML-reserved characters escaped.
    void WriteHtml(std::FILE* file) const;
    void BuildHtml(std::string& out) const;
    /// The text as one RTF group whose font numbers are the drawing's font indexes and whose
    /// colour numbers are places in `colors`, the colour table of the RTF document (built
    /// with CollectColors). Nothing for an empty text.
    void WriteRtf(std::FILE* file, const void* unused, const std::vector<COLORREF>& colors) const;
    void BuildRtf(std::string& out, const std::vector<COLORREF>& colors) const;

    // ---- Accessors.

    CFigure* GetOwner() const { return m_pOwner; }
    CDrawContext* GetContext() const;
    CStringCell& GetTheTextCell() { return TheText; }
    std::string GetText() const { return TheText.GetText(); }
    int GetTextLength() const { return static_cast<int>(TheText.GetText().size()); }
    /// Stores the text through the guarded setter.
    void SetText(const std::string& text) { TheText.SetString(text); }
    RunList<CharRun>& GetCharRuns() { return m_Character; }
    RunList<ParaRun>& GetParaRuns() { return m_Paragraf; }
    std::size_t GetCharRunCount() const { return m_Character.size(); }
    std::size_t GetParaRunCount() const { return m_Paragraf.size(); }
    /// The first character position of character (paragraph) run i: the End of the run before
    /// it, 0 for the first run or an index outside the runs.
    int GetCharRunStart(int index) const;
    int GetParaRunStart(int index) const;
    /// Run i; a bad index gives run 0; none for an empty list.
    CharRun* GetCharRun(int index) const;
    ParaRun* GetParaRun(int index) const;
    TextTransform& GetTextTransform() { return *this; }
    TextBlockFormat& GetBlockFormat() { return *this; }
    double GetTextWidth() const { return TextWidth.GetValue(); }
    double GetTextHeight() const { return TextHeight.GetValue(); }
    double GetTextAngle() const { return TextAngle.GetValue(); }
    double GetTextOriginX() const { return TextOriginX.GetValue(); }
    double GetTextOriginY() const { return TextOriginY.GetValue(); }
    double GetTextPinX() const { return TextPinX.GetValue(); }
    double GetTextPinY() const { return TextPinY.GetValue(); }
    BYTE GetVAlign() const { return VerticalAlign.GetByte(); }
    double GetTopMargin() const { return TopMargin.GetValue(); }
    double GetBottomMargin() const { return BottomMargin.GetValue(); }
    double GetLeftMargin() const { return LeftMargin.GetValue(); }
    double GetRightMargin() const { return RightMargin.GetValue(); }
    BYTE GetTextBkgnd() const { return TextBkgnd.GetByte(); }
    /// The smallest and largest Size over the character runs; 0 without runs.
    int GetMinCharSize() const;
    int GetMaxCharSize() const;
    BOOL HasTextTransformSection() const { return TRUE; }

    // ---- Shape-table sections (text_block_sections.cpp). Each answers a new section whose
    // cell entries are the block's own cells; run sections show the runs as they are now.

    std::unique_ptr<CShapeSheetSection> BuildTextTransformSection();
    std::unique_ptr<CShapeSheetSection> BuildCharacterSection();
    std::unique_ptr<CShapeSheetSection> BuildParagraphSection();
    std::unique_ptr<CShapeSheetSection> BuildTextBlockSection();
    std::unique_ptr<CShapeSheetSection> BuildTextFieldSection();
    int GetChangeFlags() const { return m_ChangeFlags; }
    void AddChangeFlags(int bits) { m_ChangeFlags |= bits; }
    /// Drops pending work that the owner's own update does anyway.
    void ClearChangeFlags(int bits) { m_ChangeFlags &= ~bits; }
    const CDPoint& GetNegPin() const { return m_NegPin; }
    /// The eight handles at the text size UpdateHandles last placed them for.
    std::array<HandlePoint, 8> GetHandles() const;
    const FigureTransform& GetOwnerPlacement() const { return m_OwnerPlacement; }
    /// The owner's placement on the page; the owner writes it when its transform changes.
    void SetOwnerPlacement(const FigureTransform& placement) { m_OwnerPlacement = placement; }
    void SetLaidOutBounds(CDPoint min, CDPoint max)
    {
        m_BoundsMin = min;
        m_BoundsMax = max;
        m_pKeptLayout.reset();
    }

    // ---- Range editing and runs.

    /// Replaces a range of the text (clamped to it) and keeps both run lists in step. A
    /// guarded text is left alone, runs and all. Answers TRUE.
    BOOL ReplaceRange(const TextRangeChange& change, BOOL recordUndo);
    /// Sets the whole text for the importers, touching only run 0 of each list.
    void SetPlainText(const std::string& text, const BYTE* charset, const CharRun* format);
    /// One run of each kind over the whole text.
    void CollapseRuns();
    /// Sets one character property over the range, splitting runs at its ends.
    void ApplyCharFormat(const CharFormatChange& change, BOOL recordUndo, BOOL notify);
    /// Applies each of Font, Size, Color and Style in which the runs differ to the change's
    /// range; TRUE when one did.
    BOOL ApplyRunDifferences(const CharRun& oldRun, const CharRun& newRun,
                             CharFormatChange& change);
    /// Sets one paragraph property (kinds 90 to 96) on the paragraphs the range touches; -1
    /// when none, else the index after the last one handled.
    int ApplyParaFormat(int kind, const ParaFormatChange& change, BOOL recordUndo, BOOL notify);
    /// Sets one block format property (kinds 97 to 102).
    void ApplyBlockFormat(int kind, const BlockFormatChange& change);
    int FindCharRange(int first, int last, int* lastIndex) const;
    int FindParaRange(int first, int last, int* lastIndex) const;
    CharRun* SplitCharRunsFor(int start, int end, int* cursor, BOOL recordUndo);
    /// The list takes the run; FALSE, the run deleted, for an index outside 0..count.
    BOOL InsertCharRun(std::unique_ptr<CharRun> run, int index, int previousEnd, BOOL recordUndo);
    BOOL InsertParaRun(std::unique_ptr<ParaRun> run, int index, int previousEnd, BOOL recordUndo);
    BOOL RemoveCharRun(int index);
    BOOL RemoveParaRun(int index);
    /// Takes run `index` out as RemoveCharRun does, without a record: the caller gets it.
    [[nodiscard]] std::unique_ptr<CharRun> TakeCharRun(int index);
    [[nodiscard]] std::unique_ptr<ParaRun> TakeParaRun(int index);
    BOOL SetCharRunEnd(int index, int end);
    BOOL MergeCharRuns();
    BOOL MergeParaRuns();
    /// The owner's ClearCellFormula with undo.
    void ClearFormulaUndoable(CCell* cell);

    // ---- Placement.

    FigureTransform GetOwnPlacement() const;
    FigureTransform GetSignedPlacement() const;
    CDPoint TextToFigure(CDPoint p) const;
    CDPoint TextToPage(CDPoint p) const;
    CDPoint PageToText(CDPoint p) const;
    CDPoint FigureToText(CDPoint p) const;
    CDPoint TrackToPage(const FigureTransform& placement, double dx, double dy) const;
    CDPoint PageToTrack(CDPoint p) const;
    void FlipCorrect(CDPoint& p) const;
    CDPoint FlipCorrected(CDPoint p) const
    {
        FlipCorrect(p);
        return p;
    }
    void GetPinInPage(CDPoint& out) const;
    BOOL IsDefaultPlacement() const;
    BOOL IsPureTextBox() const;
    void GetFrameRect(RECT& out) const;
    void GetTextBounds(CDPoint& min, CDPoint& max, BOOL reset) const;
    BOOL CanChangeTextWidth() const { return !TextWidth.IsGuarded(); }
    BOOL CanChangeTextHeight() const { return !TextHeight.IsGuarded(); }
    BOOL CanChangeTextOriginX() const { return !TextOriginX.IsGuarded(); }
    BOOL CanChangeTextOriginY() const { return !TextOriginY.IsGuarded(); }
    BOOL CanChangeTextAngle() const { return !TextAngle.IsGuarded(); }
    BOOL UnlockAngle();
    BOOL UnlockOrigin();
    BOOL UnlockSize();

    void MoveBy(CDPoint pageVector);
    void Rotate(double angle, CDPoint point);
    void RotateTextBy(double angle);
    void MoveTextBy(CDPoint pageVector);
    BOOL RotateText(double angle, CDPoint point);
    void SetTextBox(const TextBoxState& box);
    void SetOrigin(CDPoint p);
    BOOL GrowBy(double dx, double dy, int anchorX, int anchorY);
    void FitToOwner();
    /// The current origin, size and negative pin.
    [[nodiscard]] std::unique_ptr<TextBoxState> GetTextBoxState() const;

    void KeepOriginProportional(CCell& origin, CCell& ownerSize);
    void UpdateOriginFormulas();
    void UpdateSizeFormulas();
    void RecalcPinX();
    void RecalcPinY();
    void RecalcTransform();
    BOOL OnOwnerWidthChanged();
    BOOL OnOwnerHeightChanged();
    void PlaceOriginAtPin();
    /// The image-map polygon of the laid-out text: four corners and the first again.
    void WriteAreaPolygon(std::vector<POINT>& points, CDPoint origin, double scaleX,
                          double scaleY) const;

    // ---- Drawing and export.

    /// Lays the text out again and draws it on the surface of the owner's context: the
    /// background box, then every piece in its run's font (and its run's colour with
    /// runColours, else in textColour), turned with the text, at the context's zoom. Pieces
    /// whose drawn width differs from the layout (another zoom, a printer, a scaled metafile)
    /// go out character by character, spread to end where the layout ends them. Leaves the
    /// surface's font, text colour and background mode as it found them. FALSE, drawing
    /// nothing, without a context, a device context or text.
    BOOL Draw(BOOL runColours, COLORREF textColour);
    /// Hands the laid-out text to the DXF writer: colour and font at each run start, one text
    /// per word and run of spaces at its baseline. FALSE without a context or text.
    BOOL ExportText(CTextExportSink& writer);
    /// The text's angle on the page: the owner's angle plus TextAngle, the latter negated
    /// when exactly one of the owner's flips is set.
    double GetPageTextAngle() const;
    /// The character run holding the text position (CharRunIndexAt); the drawing's default
    /// run when the block has none.
    const CharRun& GetRunForLayout(int position) const;

    // ---- Measuring for the formula functions.

    /// The width of the text laid out on one line with the block's formats, plus the left and
    /// right margins at the drawing's scale, in document units.
    double MeasureTextWidth(const std::string& text, double width, int wrap);
    double MeasureTextWidth(const std::string& text) { return MeasureTextWidth(text, 100.0, 0); }
    /// The height of the text wrapped in the width less the margins, plus the top and bottom
    /// margins at the drawing's scale.
    double MeasureTextHeight(const std::string& text, double width);
    /// The next tab stop strictly right of x.
    double NextTabStop(double x) const;

    CStringCell TheText;

private:
    friend class CTextDrawer;

    struct LayoutRuns;
    void BuildSegments(const std::string& text, const LayoutRuns& runs, CTextMeasurer& measurer,
                       double sx, double sy);
    void BreakLines(const std::string& text, double width, const LayoutRuns& runs,
                    CTextMeasurer& measurer, double sx, BOOL wrap);
    int CharIndexInLines(const std::string& text, CDPoint point, CTextMeasurer& measurer);
    /// The drawing scale of the owner's context; 1 without one.
    double GetScale() const;
    void InitDefaults();
    void AdjustRunsForReplace(int newLength, int start, int end);
    /// Hands a record to the undo history while it records; FALSE when nothing records.
    BOOL IsRecording() const;
    void AddRecord(std::unique_ptr<CEditRecord> record);
    /// Tells the context that the cell changed and notes it.
    BOOL ReportCell(CCell& cell);
    void CellChanged(CCell& cell);
    CCell* ParaCell(ParaRun& run, int kind) const;
    CCell* BlockCell(int kind);
    CCell* OwnerWidth() const;
    CCell* OwnerHeight() const;
    /// The six placement cells that follow a reference as scaled cells, each with its reference
    /// (the owner's Width or Height, or the text block's own size).
    std::array<std::pair<CCell*, CCell*>, 6> ScaledPlacementCells();
    /// The drawing's font with the name of `font` in the character set: `font` itself when it
    /// has that set already, -1 when the drawing has no such font.
    int FindFontForCharset(int font, BYTE charset) const;
    /// Entry `index` of the drawing's colour table.
    COLORREF ColorOf(int index) const;

    /// The block's own cells that RecompileCells may pass over: all but the placement cells
    /// and the runs' (a run keeps its own count, as it may come from another block).
    std::array<CCell*, 8> OwnPlainCells();
    /// Notes the formula count when none of OwnPlainCells holds a formula.
    void NotePlainCells();
    /// A run's cells in the order they are compiled.
    static std::array<CCell*, 6> CharRunCells(CharRun& run);
    static std::array<CCell*, 7> ParaRunCells(ParaRun& run);

    /// The stored form's helpers (text_block_file.cpp).
    void SerializeRuns(CArchiveEx& ar, int version);
    void RepairRunEnds();

    // The handles are a function of the size they were placed for: every figure has a block,
    // few ever show its handles.
    CDPoint m_HandleSize;                  // (TextWidth, TextHeight) at the last UpdateHandles
    BYTE m_HandlesOff = 0;                 // bit i: handle i is not in use (SetHandleFlag)
    // The cell formula count (CCell::GetFormulaEpoch) at which none of the block's own cells
    // but the placement cells held a formula; 0 when not known. Compiling the block again
    // passes over those cells while the count has not moved: after a read they are far from
    // the cache, and they hardly ever hold one.
    std::uint32_t m_PlainCellsEpoch = 0;
    std::array<double, 3> m_LayoutCache{}; // stored and read back as they are
    FigureTransform m_OwnerPlacement;
    CDPoint m_NegPin;
    CDPoint m_BoundsMin;
    CDPoint m_BoundsMax;
    // The tracked box, made when a drag or a resize first sets it.
    CTrackedBoxPart::Box& TrackedBox() { return m_Track.Make(); }
    const CTrackedBoxPart::Box& TrackState() const { return m_Track.Read(); }
    CTrackedBoxPart m_Track;
    CFigure* m_pOwner = nullptr;
    RunList<CharRun> m_Character;
    RunList<ParaRun> m_Paragraf;
    std::vector<TextSegment> m_Lines;
    int m_ChangeFlags = 0;
    int m_LayoutState = 1;
    int m_DrawExtent = 0;

    // ---- The kept layout (text_layout.cpp): the inputs the segments, the laid-out bounds and
    // the layout state were last made from by RecalcLayout; none once anything else set them.
    TextLayoutInputs GatherLayoutInputs(const CTextMeasurer& measurer, int layoutState) const;
    void KeepOrLayOut(CTextMeasurer& measurer, int layoutState);
    std::unique_ptr<TextLayoutInputs> m_pKeptLayout;
};

/// The cell of a paragraph run that a paragraph kind (90 to 96) sets; none for another kind.
CCell* GetParaRunCell(ParaRun& run, int kind);
