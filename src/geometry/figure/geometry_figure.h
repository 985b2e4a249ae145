#pragma once

#include "core/cell.h"
#include "core/geometric_types.h"
#include "figure/figure.h"
#include "geometry/figure/geometry_records.h"
#include "geometry/geometry_row.h"
#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CBrush;
class CGdiSurface;
class CGeometryRow;
class CGeometrySection;
class CTextBlock;
class CTextMeasurer;
class CPathRow;

/// The general drawn figure: an ordered list of geometry sections whose rows describe its
/// outline in local units, one text block, the cell ShowText, and the section and row that the
/// drawing tools and vertex drags work on. The rectangle, ellipse, line, arc, spline and
/// polyline tools make it, the importers build it, Combine, Join and Scatter produce it, and
/// the connector derives from it.
///
/// The figure owns its sections (which own their rows and line ends) and its text block. A
/// figure read with the default empty text (nothing typed, the formats and placement every
/// new block has) keeps only that text's laid-out extent, and makes the block when something
/// first asks for it: most figures of a large drawing have no text. Section i is
/// "Geometry<i+1>" in formulas.
class CGeometryFigure : public CFigure {
public:
    /// For the readers and Clone: no section, ShowText 1, a text block without the drawing's
    /// default formats, m_CurSection 0, no current row, double-click action 2.
    CGeometryFigure();
    /// Selects the constructor for a reader that fills the figure from a file at once.
    struct ForReading {};
    /// For the file readers: the figure CGeometryFigure() makes, whose text block is made only
    /// when the stored text needs one or something asks for the block first.
    explicit CGeometryFigure(ForReading);
    /// For the tools, importers and Combine: a figure inside the parent at a page point with one
    /// section holding one Start row at that point (the current row), a text block with the
    /// drawing's default formats, drag index 1 and double-click action 2.
    CGeometryFigure(CFigure* parent, CDPoint pagePoint);
    ~CGeometryFigure() override;

    /// Appends a section with a Start row at the page point for this figure and makes the row
    /// the current row. A section or row that cannot be made leaves what was made.
    void InitFirstSection(CDPoint pagePoint);
    /// Releases the figure's own rows and handle records, then deletes every row of every
    /// section, and every section.
    void DeleteSections();

    // ---- Replaced operations of the figure.

    BOOL HasGeometrySection() override { return TRUE; }
    BOOL HasTextTransformSection() override;
    BOOL HasCharacterSection() override { return TRUE; }
    BOOL HasParagraphSection() override { return TRUE; }
    BOOL HasTextBlockSection() override { return TRUE; }
    BOOL HasTextFieldSection() override { return TRUE; }
    // Shape-table sections (geometry_figure_table.cpp): "Geometry<n>" per geometry section,
    // the Miscellaneous section with ShowText, and the text block's sections.
    std::unique_ptr<CShapeSheetSection> BuildGeometrySection(int index) override;
    std::unique_ptr<CShapeSheetSection> BuildMiscSection() override;
    std::unique_ptr<CShapeSheetSection> BuildTextTransformSection() override;
    std::unique_ptr<CShapeSheetSection> BuildCharacterSection() override;
    std::unique_ptr<CShapeSheetSection> BuildParagraphSection() override;
    std::unique_ptr<CShapeSheetSection> BuildTextBlockSection() override;
    std::unique_ptr<CShapeSheetSection> BuildTextFieldSection() override;
    /// The image-map areas of the visible outlines and of the shown text, without the
    /// polygons that lie inside another of them (geometry_image_map.cpp).
    BOOL WriteImageMapArea(std::string& text, const std::string& baseName, int pageIndex,
                           std::span<const int> exportedPages, int count, CDPoint origin,
                           double scaleX, double scaleY) override;
    int GetGeometrySectionCount() override { return static_cast<int>(m_Sections.size()); }
    CGeometrySection* GetGeometrySection(int index) override;
    /// The section's Visible cell; FALSE for an index outside the sections.
    BOOL IsGeometrySectionVisible(int index) override;
    int AppendGeometrySection(std::unique_ptr<CGeometrySection> section) override;
    /// The rows of the section; -1 for an index below 0 or not below the section count.
    int GetGeometryRowCount(int section) override;
    int GetCharRunCount() override;
    int GetParaRunCount() override;
    /// The ShowText byte.
    BOOL GetShowText() override { return m_ShowText.GetByte() != 0 ? TRUE : FALSE; }
    void SetShowText(BOOL show) override { m_ShowText.SetByte(static_cast<BYTE>(show)); }
    BOOL IsTextVisible() { return GetShowText(); }
    void SetTextVisible(BYTE show) { m_ShowText.SetByte(show); }
    void RecalcTextLayout() override;
    /// DeleteSections.
    void ReleaseSections() override;
    FigureType GetType() override { return FigureType::Geometry; }
    void InitDblClick() override;
    /// The bounding box of the outline through the transform, with the line ends placed on the
    /// way, half the line width, the text and the shadow. With the exact flag only the rows'
    /// points count. Answers 0 when the figure shows nothing and the box corners were used.
    int GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                         int exact) override;
    [[nodiscard]] std::unique_ptr<CFigure> Clone() override;
    /// The row point nearest to the page point over every row of every section; ties keep the
    /// earlier row. FALSE when the point is not near the figure or no row gives a point.
    BOOL SnapToFigure(CDPoint pagePoint, CDPoint& out) override;
    /// Hit on the shown text, the outline and line ends of visible sections, or inside the
    /// fill of the visible filled sections (overlapping sections leave holes).
    CFigure* HitTest(CDPoint pagePoint, int layerTest) override;
    /// The figure when its text is shown and hit.
    CFigure* HitTextBlock(CDPoint pagePoint) override;
    CFigure* HitTestTextBlock(CDPoint pagePoint) { return HitTextBlock(pagePoint); }
    /// The figure when a line end or row of a visible section is hit (hidden or locked layers
    /// are not hit).
    CFigure* HitOutline(CDPoint pagePoint) override;
    CFigure* HitTestOutline(CDPoint pagePoint) { return HitOutline(pagePoint); }
    CFigure* GetTextHost() override { return this; }
    CTextBlock* GetTextBlock(int /*index*/) override { return &OwnText(); }
    /// A copy of the text block's text.
    std::string GetText() override;
    CCell* GetShowTextCell() override { return &m_ShowText; }
    /// The base test, or Width and Height both 0.
    BOOL HasInvalidTransform() override;
    /// The figure base, the sections with their rows, ShowText and the text block (the default
    /// empty text's stored form while the figure has no block). A block read that holds the
    /// default empty text is not kept.
    void SerializeFile(CArchiveEx& ar, int version) override;
    /// The font of the default empty text's run while the figure has no block.
    void CollectFonts(CFontTable& table, const std::vector<FontDescription>& fonts) override;
    /// Maps the default empty text's font while the figure has no block.
    void RenumberFontIds(const CIntToIntMap& map) override;

    // ---- Operations of the geometry figure.

    /// After a reshape, with the geometry's box in parent units (angle 0): moves the pin so
    /// that the local box begins at the box's corner and offsets every row by the opposite, so
    /// that the outline keeps its page position.
    void ReanchorToBox(CDPoint min, CDPoint max);
    /// Copies the figure part, ShowText, the text block and every section with cloned rows of
    /// the source; the current section and row are reset.
    void CopyGeometryFrom(const CGeometryFigure& source);

    // ---- Inserting vertices, splitting, combining and joining paths, and the operations on
    // the figure and its text together (geometry_figure_insert.cpp, geometry_figure_join.cpp,
    // geometry_figure_text.cpp).

    /// Splits the segment of the row at the document point (snapped to the outline) with a new
    /// vertex, which becomes the current row. FALSE, inserting nothing, when the point is the
    /// row's end point within 0.001 times the drawing scale.
    virtual BOOL InsertVertex(int section, int row, const CDPoint& point);
    /// Breaks the path at the document point on the row's segment: an open path becomes two
    /// sections, a closed one a single open path that starts and ends at the point. Records
    /// its undo (the old section and the new sections).
    virtual BOOL SplitSection(int section, int row, const CDPoint& point);
    /// Puts b's rows in front of a's rows after a's Start row, which goes, and removes b: the
    /// path runs along b and continues with a. Sections after b keep their rows' old section
    /// indexes.
    virtual void JoinTwoSections(CGeometrySection* a, CGeometrySection* b);
    /// Appends copies of every section of the source, its rows re-expressed in this figure's
    /// units and turned by the source's angle and flips. 1, or 0 when a row failed to copy
    /// (what was appended stays).
    int AppendSectionsFrom(CGeometryFigure& source);
    /// Appends a copy of one section of the source, without turning its rows.
    void AppendSectionFrom(CGeometryFigure& source, int index);
    /// Welds open sections whose ends meet (truncated coordinates within 1) into longer paths,
    /// then closes and fills the paths whose two ends meet. 1 when any two were welded. The
    /// rows' section indexes are left for RelinkAfterJoin.
    int JoinOpenSections();
    /// Whether two points meet: their coordinates truncated toward zero differ by at most 1.
    static bool EndsMeet(CDPoint a, CDPoint b);

    /// Makes the figure, or its text box, just large enough for the text.
    void FitToText() override;
    /// The same, measuring with the measurer (screen resolution text measuring otherwise).
    void FitToTextMeasured(CTextMeasurer* measurer);
    /// Makes the figure's box the text box (angle, size, centre) and gives the text block its
    /// default placement again.
    void FitFigureToTextBlock();
    /// Takes the source's text, runs, block, line and fill formats and ShowText, and leaves
    /// the figure without sections.
    void CopyTextFrom(CGeometryFigure* source);
    /// Replaces the text block by a copy of the source that keeps this figure's text placement;
    /// answers the figure's text block. A null source changes nothing.
    virtual CTextBlock* ReplaceTextBlock(CTextBlock* source);
    /// Appends "\r\n" and the text when the text is shown and printed on a visible layer.
    void AppendExportText(std::string& text) override;
    void UpdateTextFields() override;
    void PrefetchTextFields(BOOL text) const override;

protected:
    /// Closes and fills every open section of more than two rows whose ends meet: the last
    /// row's X and Y lose their formulas with undo and follow the first point.
    void CloseMeetingSections();
    /// The document point snapped to the outline, in local units, put on the curve of an arc
    /// row.
    CDPoint SplitPointOnRow(const CGeometryRow& row, const CDPoint& point);
    /// The row that ends the first piece of a split row at p (local units).
    [[nodiscard]] std::unique_ptr<CGeometryRow> MakeSplitRow(int kind, CGeometryRow& split,
                                                             CGeometrySection& target,
                                                             int sectionIndex, int rowIndex,
                                                             CDPoint p);
    /// The two pieces of a split row recompute their curves; arcs keep the old curve.
    void SettleSplitRows(CGeometryRow& first, CGeometryRow& second);
    /// Puts the control points of the two pieces of a split arc on the old curve, each in the
    /// middle of its piece.
    static void PlaceArcControls(CPathRow& first, CPathRow& second);
    /// Steps of SplitSection: Z (headed by the split row) gets a Start row at p (and a
    /// SplineStart for a spline), V a row of the split kind ending at p, and both pieces
    /// recompute their curves.
    void SplitRowsAt(CGeometrySection& v, int vIndex, CGeometrySection& z, int zIndex, int kind,
                     CDPoint p);
    static void RenumberRowsOf(CGeometrySection& section);

public:

    // ---- Accessors.

    /// The text block, made first when the figure has none.
    CTextBlock* GetTextBlock() const { return &OwnText(); }
    /// The text block when the figure holds one; none while it has the default empty text.
    CTextBlock* PeekTextBlock() const { return m_TextBlock.get(); }
    CBoolCell& GetShowTextCellRef() { return m_ShowText; }
    const std::vector<std::unique_ptr<CGeometrySection>>& GetSections() const { return m_Sections; }
    int GetCurSection() const { return m_CurSection; }
    void SetCurSection(int section) { m_CurSection = section; }
    CGeometryRow* GetCurRow() const { return m_CurRow; }
    void SetCurRow(CGeometryRow* row) { m_CurRow = row; }
    int GetDragIndex() const { return m_DragIndex; }
    void SetDragIndex(int index) { m_DragIndex = index; }

protected:
    /// Whether the page point lies on the shown, laid-out text.
    BOOL HitsShownText(CDPoint pagePoint);
    /// Whether a line end or row of a visible section is hit.
    BOOL HitsVisibleOutline(CDPoint pagePoint);
    /// Places the begin and end line ends of the visible open sections and widens the box by
    /// their extents.
    void PlaceLineEndsForBounds(CDPoint& min, CDPoint& max);

    /// What the stored form of the default empty text holds beyond what the figure's box
    /// gives it: the box size its cells last followed, the cached layout values, the laid-out
    /// extent and the run's font, which an open moves to the drawing's list.
    struct EmptyTextState {
        CDPoint box; // the text size; the origin and pin lie at its middle
        std::array<double, 3> layoutCache{};
        CDPoint boundsMin;
        CDPoint boundsMax;
        int font = 0;
        bool relayout = false; // the box changed size: the text is laid out again at the flush
        // Text of no size: the six placement cells read 0, each scaled (tied to its reference
        // when the figure compiles, by a factor of 0, or plain over a reference of 0) or plain.
        bool sizeless = false;
        bool compiled = false;       // sizeless: the figure compiled its cells since the read
        std::uint8_t plainCells = 0; // sizeless: a bit per plain cell, in EmptyTextCells order
    };
    /// Gives the sizeless state what compiling gives a block's placement cells, or makes the
    /// block and compiles it when a reference is negative or not a number.
    void CompileEmptyText();
    /// The text block; made from the kept state when the figure has none.
    CTextBlock& OwnText() const;
    /// A block of the default empty text for this figure: the placement cells scaled to the
    /// box (origin and pin at the middle, the size of the box, valued at the state's box), one
    /// run of each kind and the
    /// block format as a new drawing formats new text (centred both ways), and the state's
    /// cached values.
    [[nodiscard]] std::unique_ptr<CTextBlock> MakeEmptyTextBlock(const EmptyTextState& state) const;
    /// Gives a kept block of the default empty text the state's own values: the placement
    /// cells' values over its box, the run's font, the cached layout values and the laid-out
    /// extent.
    static void GiveEmptyTextValues(CTextBlock& block, const EmptyTextState& state);
    /// Writes the stored form of the default empty text. While a CEmptyTextStoreScope is
    /// alive, text with a size goes through one block made once and given each figure's
    /// values; the bytes are those of the block MakeEmptyTextBlock makes.
    void StoreEmptyText(CArchiveEx& ar, int version) const;
    /// Reads the stored text and lets the block go when it holds the default empty text. Bytes
    /// equal to a kept stored form that a figure was already seen to read and drop give the
    /// state that read gave, without a block.
    void ReadText(CArchiveEx& ar, int version);
    /// Lets the block go, keeping its state, when it holds the default empty text: its stored
    /// form is that of MakeEmptyTextBlock's block. Only for a block nothing refers to yet (one
    /// just read). `readBytes` are the bytes the read took when known (none otherwise).
    void DropEmptyTextBlock(int version, std::span<const BYTE> readBytes = {});
    /// What a block of the default empty text does at the flush after the box changed size:
    /// lays the text out again, brings the bounds up to date and repaints.
    void RelayoutEmptyText();

    std::vector<std::unique_ptr<CGeometrySection>> m_Sections;
    // None while the figure has the default empty text, whose state m_pEmptyText keeps then.
    mutable std::unique_ptr<CTextBlock> m_TextBlock;
    mutable std::unique_ptr<EmptyTextState> m_pEmptyText;
    CBoolCell m_ShowText;             // "ShowText": 1 shows and hit-tests the text
    CGeometryRow* m_CurRow = nullptr; // the row being drawn or dragged, of m_CurSection
    int m_CurSection = 0;             // the section being drawn or whose point is dragged; -1 none
    int m_DragIndex = -1;             // which point the current drag moves
    // Made for reading and the text not read yet: no block, and the one CGeometryFigure()
    // makes is made when needed.
    mutable bool m_bTextUnread = false;

    // ---- Recalculation, bounds, line ends and drawing of the geometry figure.

public:
    // ---- Recalculation, bounds, line ends, drawing, straight lines and new paths
    // (geometry_figure_recalc.cpp, geometry_figure_bounds.cpp, geometry_figure_draw.cpp,
    // geometry_figure_lines.cpp).

    /// A straight 1-D line from begin to end (page points) inside the parent, which must not be
    /// null: Width, Angle and the origin follow BeginX, BeginY, EndX and EndY by formulas, the
    /// height is one drawing unit with LockHeight, and one open section runs along the middle of
    /// the box. The line is fully recalculated, unglued and in track mode 9 when it returns;
    /// the caller adds it to the parent.
    CGeometryFigure(CFigure* parent, const CDPoint& begin, const CDPoint& end);

    /// Makes Width, Height and the origin of a 2-D figure describe the box of its geometry,
    /// leaving the outline where it is on the page.
    void FitToContents() override;
    /// What FitToContents does once the box is set: the text cells, the box cells reported,
    /// the scaled connection points and controls recalculated, the change bits of a moved box
    /// (with bit 13 only when asked) and the pin's origin.
    void RederiveBoxDependants(BOOL repaintEarly);
    /// Fits the box (bit 26), re-derives the curve rows (bit 5) and flushes the text block
    /// before the base processing; afterwards rows write their default formulas (bit 6) and the
    /// closed flags are recomputed (bit 4).
    int ProcessChangeFlags() override;
    /// The base cells first, then the rows' cells, each section's Visible and Filled cells,
    /// ShowText and the text block's cells.
    BOOL OnCellChanged(CCell* cell) override;
    void OnWidthChanged() override;
    void OnHeightChanged() override;
    /// OnWidthChanged, OnHeightChanged and RederiveRows, for a figure just bound whose box and
    /// scaled row ends were given before binding the values that recalculating them over the
    /// new box gives, and whose straight rows' middles nothing reads: a scaled row cell that
    /// holds its value (visited, valid, not guarded, over a visited side) is not evaluated
    /// again, and the middles binding laid out are laid out again only when one was.
    void OnBoxSetBeforeBinding();
    /// Forgets the bounds, as of a figure never placed: Invalidate asks for no area until
    /// UpdateBounds measures them again.
    void ForgetBounds() { m_BoundsMin = m_BoundsMax = CDPoint(); }
    void AttachToContext(CDrawContext* context, CFigureList* figures) override;
    void AttachToContextLight(CDrawContext* context) override;
    void CompileFormulas() override;
    /// Every row's scaled cells take their factors from their values and Width and Height.
    void UpdateScaledCells() override;
    void Unlink(BOOL clearDependants) override;
    /// Every row's scaled X and Y take their factors from their values; the text block
    /// recalculates its scaled transform cells.
    virtual void EvaluateTextCells();
    /// Stores the transform and places the text block by the figure's local-to-page transform.
    void SetParentTransform(const FigureTransform& transform) override;
    void MirrorVertical(double x) override;
    void MirrorHorizontal(double y) override;
    /// Every row refreshes its cached points from its cells.
    void RecalcGeometry() override;
    /// The placement and the section list, the sections' row lists, the rows and their point
    /// lists, a level per step.
    void ReadAheadForGeometry(int step) const override;
    /// Every row recomputes its curve values (centre, radius and sweep of arcs, ellipse and
    /// spline values).
    void RederiveRows();
    void UpdateGeometryRows() override { RederiveRows(); }
    /// Unites the boxes round the rows' control handles into the rectangle: the spline
    /// handles, and the ellipse axis handles under the sector and arc tools.
    void UnionRowHandleRects(CDRect& rect, int toolCode);
    /// The vertex tools' marks of the figure: its rows' handle boxes.
    void AddOwnToolMarksToRect(CDRect& rect, int toolCode) override
    {
        UnionRowHandleRects(rect, toolCode);
    }
    /// The elliptical-arc rows' C and D become generated formulas again, then the base work.
    void UpdateParentFormulas() override;
    /// The box-border test of the base.
    BOOL HitTestLine(CDPoint pagePoint);
    /// Reports every row's X and Y cells changed to the drawing context, row by row.
    void NotifyRowCells();
    /// Whether the section's last row is tied to its first point by the formulas
    /// "Geometry<n>.X1" and "Geometry<n>.Y1"; FALSE for an index outside the sections.
    BOOL IsClosedSection(int section) const;
    /// Reports every row cell and the Visible and Filled cells changed, then removes their
    /// references with the flag.
    void ReleaseGeometryCells(BOOL clearDependants);

    /// The cached bounds; TRUE when the figure shows something (a visible section, or shown
    /// non-empty text).
    BOOL GetBounds(CDPoint& min, CDPoint& max) override;
    /// FALSE for a non-printing figure, a hidden layer or a figure that shows nothing;
    /// otherwise the cached bounds start (first set) or widen min and max.
    BOOL GetBoundsIfVisible(CDPoint& min, CDPoint& max, BOOL& first) override;
    /// Whether a printable figure that shows something reaches outside the rectangle (edges
    /// count as inside).
    BOOL LiesOutsideRect(const CDRect& rect) override;
    /// The bounds of one section (index below the section count) through the transform, in
    /// local units; unless noExtras, with its line ends and half the line width.
    void GetSectionBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                          BOOL noExtras, int section);
    /// Places and draws the line ends of every open visible section in the colour and writes
    /// each section's drawn range and cuts; other sections get the whole range.
    void DrawLineEnds(COLORREF colour);
    /// Every row of every visible section with the surface's current pen, no cuts or line
    /// ends; FALSE when LineStyle is 0.
    BOOL DrawOutline();
    void DrawOutlineFeedback() override { DrawOutline(); }
    /// The device rectangle round the cached points of the filled sections.
    RECT GetFilledDeviceRect();
    BOOL HasVisibleSection();

    /// Shadow, fill, outline with line ends, then text; 0 when nothing was drawn or drawing
    /// failed.
    int Draw() override;
    /// The fill of the visible filled sections with colour indexes and a fill pattern.
    void DrawFillPass(int foreground, int background, int pattern);
    /// The shadow: fill (filled figures) and outline in the shadow colours, shifted by the
    /// drawing's shadow offsets.
    void DrawShadowPass();
    /// Line ends, then the outline of every visible section with the selected pen; without
    /// mainPass the filled sections of a filled figure are left out.
    void DrawOutlinePass(COLORREF colour, BOOL mainPass);

    /// Appends a section holding a Start row at the page point, proportional to the size, and
    /// makes it current. Answers its index.
    int StartPath(const CDPoint& point);

    // ---- Section and row editing (geometry_figure_sections.cpp, geometry_figure_records.cpp).

    /// The row's kind; 0 for an index outside the sections or rows.
    int GetRowKind(int section, int row);
    /// Kind 16: the row takes the record's kind. Nothing for an index outside.
    void SetRowKind(const RowKindRecord& record);
    /// Kind 17: dA and dB are added to the row's A and B. Nothing for an index outside.
    void OffsetRowControl(const RowOffsetRecord& record);
    /// The neighbour of a vertex (part 0) or of a control point in page units: leftmost picks
    /// the one with the smaller x (the first on a tie), otherwise the larger (the second).
    /// FALSE for an index outside, or a control point of a Start row.
    BOOL GetNeighbourPoint(CDPoint& out, const VertexRef& vertex, BOOL leftmost);
    /// The section's Visible value; FALSE for an index outside.
    BOOL IsSectionVisible(int section);
    /// Kind 24: takes the last real row out of the section (the row before the closing row of
    /// a closed one). None, changing nothing, for an index outside or a section of one row.
    [[nodiscard]] std::unique_ptr<CGeometryRow> DetachLastRow(int section);
    /// Kind 25: puts a detached row back at the end of its section (before the closing row of
    /// a closed one). FALSE, leaving the row with the caller, when its section is gone.
    BOOL ReattachRow(std::unique_ptr<CGeometryRow>& row);
    /// Kind 26: puts the record's section back at its index and restores the box. FALSE,
    /// leaving the section in the record, for an index beyond the sections.
    BOOL ReattachSection(SectionStateRecord& record);
    /// Kind 27: takes the section out with the box as it was; none for an index outside.
    [[nodiscard]] std::unique_ptr<SectionStateRecord> DetachSection(int index);
    /// The box state a SectionStateRecord keeps, without a section.
    [[nodiscard]] std::unique_ptr<SectionStateRecord> MakeSectionState(int index);
    /// Appends a LineTo (a SplineKnot after a knot) at the last real point of the section,
    /// keeping a closing row last. Answers the section's last row index; -1 for an index
    /// outside or an empty section.
    int AppendRow(int section);
    int AddGeometryRow(int section) override { return AppendRow(section); }
    /// Appends a section of a Start row and a zero-length LineTo at the local origin; answers
    /// its index.
    int AddGeometrySection() override;
    /// Deletes the rows (last first) and the section at the index, releasing their cells.
    void DeleteSection(int index);
    /// DeleteSection from the last index down to 0.
    void DeleteAllSections();
    /// Moves one part of a row by a local vector (the row's OffsetPart).
    void MoveRowPoint(CDPoint vector, int section, int row, int part);
    /// Adds dx and dy to the row's X and Y.
    void OffsetRowEnd(double dx, double dy, int row, int section);
    /// A row's point (part 0), control point (1) or second point or axis handle (2 and up) in
    /// page units, written to out and answered; (0, 0) for an index outside.
    CDPoint GetGeometryPoint(CDPoint& out, int section, int row, int part) override;
    /// The row point nearest to the page point, SplineStart rows left out; ties keep the
    /// earlier row; (0, 0) without rows. Answers 1.
    int FindNearestVertex(double x, double y, CDPoint& out) override;
    /// ArcTo and EllipseTo rows that no longer make an arc become LineTo rows, recorded with
    /// kinds 17 and 16 while a step records.
    void ConvertDegenerateArcs();
    /// Tells every row of the sections from first on its section's index.
    void RenumberSections(int first);
    /// Moves every row by the local vector; nothing for (0, 0).
    void OffsetRows(CDPoint vector);
    /// After Join moved rows and sections in: section indexes, cell links, proportional
    /// cells, default formulas and closing formulas are made right for this figure.
    void RelinkAfterJoin();
    /// Takes the row's cells out of the page's links.
    void ReleaseRowCells(int section, int row);
    /// Gives the row of the section the closing formulas "Geometry<n>.X1" and
    /// "Geometry<n>.Y1", compiled, dropping its own formulas with undo.
    void WriteClosingFormulas(int section, CGeometryRow& row);
    /// Runs a record of a geometry kind; FALSE when it names what the figure does not have.
    BOOL RunGeometryRecord(CEditRecord& record);
    /// The record that undoes a geometry record, taken before it runs; none when running it
    /// would change nothing.
    [[nodiscard]] std::unique_ptr<CEditRecord> MakeGeometryInverse(const CEditRecord& record);

    /// Takes a row's cells out of the page's links (the row need not be in a section).
    void ReleaseRowCellsOf(CGeometryRow& row);
    /// Reports a section's Visible and Filled changed and removes their references.
    void ReleaseSectionCells(CGeometrySection& section);
    /// A page vector in local units.
    CDPoint PageVectorToLocal(CDPoint vector);
    /// The cells of a vertex's part made proportional to Width and Height, and reported.
    void MakePairProportional(CGeometryRow& row, int part, BOOL report);
    /// The cells of a vertex's part reported to the drawing context.
    void ReportPair(CGeometryRow& row, int part);
    /// Filled and the closed flag set, and the closing formulas on the last row.
    void CloseSection(int section, CGeometryRow& last);
    /// RecalcAfterChange in mode 8.
    void RecalcAfterRowDrag();

    // ---- End of section and row editing.

    // ---- Deleting vertices and truncating sections (geometry_figure_delete.cpp).

    /// The view's Delete with points selected: point type 0 removes the listed rows (parts
    /// ignored), last first, and stops at the first refusal. FALSE for another type or an
    /// empty list (the base figure's rows are deleted through DeleteSelectedRows), or when a
    /// deletion was refused.
    BOOL DeletePoints(const VertexList& vertices, int pointType);
    /// Marked vertices (state 0) go through DeletePoints; other parts as the base figure's.
    BOOL DeleteMarkedParts(std::span<const int> marks, int state) override;
    /// Removes one row of the figure, or its whole section when too few rows would stay; a
    /// record of kind 21 or 26 keeps what went while a step records, otherwise it is deleted.
    /// FALSE, changing nothing, for the last vertex of the only section or a row not of this
    /// figure.
    BOOL DeleteVertex(CGeometryRow* row);
    /// DeleteVertex handing what went (a PointsPayload5 or a SectionStateRecord) to the
    /// caller instead of the undo history.
    BOOL RemoveVertex(CGeometryRow* row, std::unique_ptr<CEditPayload>& removed);
    /// Kind 23: section `section` keeps `count` rows; start 1 takes away the rows after the
    /// Start row, any other start the last rows. The rows that go are handed to `kept` in row
    /// order, or deleted without it. FALSE, changing nothing, for a section or count outside.
    BOOL TruncateSection(int section, int start, int count,
                         std::vector<std::unique_ptr<CGeometryRow>>* kept);
    /// The row records (without their rows) that put back what the truncation takes away, in
    /// row order.
    void RecordTruncation(const TruncatePayload& truncation,
                          std::vector<std::unique_ptr<PointsPayload5>>& records);
    /// Kinds 21 and 22: puts the records' rows back into their section and restores the box.
    /// FALSE, leaving the rows in the records, when a record has no row or its section or row
    /// index lies outside.
    BOOL ApplyGeometryRecord(const std::vector<PointsPayload5*>& records);
    // ---- connector vertex restore
    /// Puts deleted vertices back (edit kinds 21 and 22); a connector then applies its
    /// pending changes.
    virtual BOOL RestoreVertices(const std::vector<PointsPayload5*>& records)
    {
        return ApplyGeometryRecord(records);
    }

    // ---- End of deleting vertices and truncating sections.

    // ---- Vertex editing and tracking (geometry_figure_vertices.cpp). Track modes: 5 the
    // listed end points move, 6 a point is nudged, 8 the current row's point follows the
    // pointer, 11 the listed control points move.

    using CFigure::ApplyTracking;
    using CFigure::DrawMarks;
    using CFigure::GetHandleAt;
    /// The vertex or control point under the page point for the drawing tools (the text
    /// box's handles for the text box tool, the base handles for the other tools); with take,
    /// the hit becomes the current row, section and drag index. Codes: 5 a listed point (any
    /// end point with the insert-vertex tool), 10 an unlisted end of an open section, 11 a
    /// control point. FALSE with LockVertex set or nothing hit.
    BOOL GetHandleAt(CDPoint pagePoint, HandleHit& hit, const VertexList* vertices, BOOL take);
    /// The marks of the selected figure for the current tool, each row's selection code the
    /// sum over at most two list entries naming it (10 for part 0, else the part); all 0
    /// when plain. Nothing on a hidden layer or while a drag tracks.
    void DrawMarks(const VertexList* vertices, BOOL plain);
    /// On every move of a drag: a moved control point of a LineTo bends it into an ArcTo
    /// (recorded with kind 16), and the moved cells become proportional.
    void Track(VertexList& vertices);
    /// XOR feedback of the rows a drag changes; the argument is the VertexList of modes 5
    /// and 11. Other modes are the base figure's.
    void DrawTracking(void* argument) override;
    /// On release: modes 5 and 11 move the listed points by the page vector; mode 8 moves
    /// the current row's point to the page point.
    void ApplyTracking(CDPoint point, VertexList* vertices);
    /// Moves the listed points by a page vector, keeping the rows around them consistent.
    void MoveVertexList(CDPoint vector, const VertexList& vertices);
    /// After a drag: closes a path whose ends meet, turns degenerate arcs into lines and
    /// fits the box. A list entry naming a closed section's last row names row 0 afterwards.
    void RecalcAfterChange(VertexList* vertices);
    /// Kind 15: the sections take the closed flags given, then the vertices move.
    void MoveVertices(CDPoint vector, const VertexList& vertices, const std::vector<BYTE>* closed);
    /// Each section's closed flag, in order, as a kind-15 record keeps them.
    std::vector<BYTE> GetClosedFlags() const;
    /// The row, or none for an index outside.
    CGeometryRow* RowAt(int section, int row) const;
    /// 10 times the scale by zoom: the half side of the square that picks and closes ends.
    double GetCaptureDistance() const;
    BOOL IsInCaptureSquare(CDPoint point, CDPoint centre) const;

    // ---- End of vertex editing and tracking.

    // ---- Text block drags (geometry_figure_text_tracking.cpp): track modes 2 (turn), 4 (move)
    // and 7 (a side handle) go to the text block; every other mode to the base figure.

    void BeginTracking(CFigureList* dragList) override;
    void ApplyTracking(CDPoint point, BOOL alternate) override;
    BOOL EndTracking(int flags) override;

    // ---- End of text block drags.

    // ---- Adding rows while drawing (geometry_figure_tools.cpp).

    /// Adds a row of the kind (1 LineTo, 2 ArcTo, 3 EllipseTo, 4 SplineKnot, 5 SplineStart)
    /// at the page point to the current section: at its end, or before its first point when
    /// the current row is the Start row. The second point is an ArcTo's point on the arc.
    /// Answers the new row; none, changing nothing, for another kind or no current section.
    CGeometryRow* AddDrawnRow(CDPoint pagePoint, int kind, CDPoint secondPoint);

    // ---- End of adding rows while drawing.

    // ---- Splitting and merging sections, format paste (geometry_sections_split.cpp).

    /// Cuts the section after the row into two open paths: the first keeps the rows up to the
    /// row, the second (appended after the last section) starts at the row's point and goes on
    /// with the rows after it. One undoable edit. FALSE, changing nothing, for a section or row
    /// outside, a row without a segment after it, or a cut between the knots of a spline.
    virtual BOOL SplitGeometrySection(int section, int row);
    /// Joins all sections into one path in their order, the Start row of each later section
    /// becoming a line to its first point; the path is closed and filled when its ends meet.
    /// One undoable edit. FALSE with fewer than two sections.
    virtual BOOL MergeGeometrySections();
    /// Takes the line, fill, shadow and text formats of the first source that is another
    /// figure (the format painter), each change undoable. Answers 1 (done, or nothing to take);
    /// 0 is a refusal, which only kinds that cannot take a format give.
    virtual int PasteFormat(int mode, std::span<CFigure* const> sources);

protected:
    /// A copy of a row with this figure's own proportional cells.
    [[nodiscard]] std::unique_ptr<CGeometryRow> CopyRowForSection(const CGeometryRow& row);
    /// Puts a section at the index (replacing what is there, or appended) and tells its rows
    /// where they are.
    void PutSectionInPlace(std::unique_ptr<CGeometrySection> section, int index);
    /// Takes the section out of its slot, its cells released, into the record that returns it.
    [[nodiscard]] std::unique_ptr<SectionStateRecord> TakeSectionForUndo(int index);
    /// The box, the change flags and the repaint after a section edit.
    void SettleAfterSectionEdit();

public:
    // ---- End of splitting and merging sections.

private:
    // Helpers of the recalculation, bounds and drawing above.
    /// The figure's LocalToPage as a mapping for the rows' points (geometry figures keep
    /// CFigure::LocalToParent).
    PageMapping GetPageMapping();
    template <class Action>
    void ForEachRow(Action action)
    {
        ForEachRowIn(m_Sections, action);
    }
    template <class Sections, class Action>
    static void ForEachRowIn(const Sections& sections, Action& action)
    {
        for (const auto& section : sections) {
            for (const auto& row : section->m_Rows)
                action(*row);
        }
    }
    void ReportCellChanged(CCell& cell);
    /// Recalculates and reports the scaled cells of the parts that are not pending. With
    /// `held`, a cell that holds its recalculated value already is only reported. TRUE when a
    /// cell was recalculated.
    bool RefreshScaledRowCells(std::initializer_list<int> parts, bool held = false);
    /// The text block or the default empty text follows a new Width (Height).
    void TextFollowsWidth();
    void TextFollowsHeight();
    BOOL ShowsSomething();
    double GetSectionDrawingScale() const;
    /// Places the begin and end line ends of an open section (drawing them in the colour when
    /// asked) and writes its drawn range; with needPoints a line end whose row has no cached
    /// point is not placed. Answers 1 when the begin was placed, 2 the end, 3 both.
    int PlaceLineEnds(CGeometrySection& section, COLORREF colour, BOOL draw, BOOL needPoints);
    COLORREF GetOutlineColor() const;
    static BOOL IsFilledSection(const CGeometrySection& section);
    void BuildFillPath(CGdiSurface& surface);
    void SetPatternOrigin(CGdiSurface& surface, CBrush& brush);
    void DrawPatternPathFill(CGdiSurface& surface, int foreground, int background, int pattern);
    void DrawGradientPathFill(CGdiSurface& surface, int pattern);
    void DrawPolygonFill(CGdiSurface& surface, int foreground, int background, int pattern);
};

/// While a page's figures are stored: geometry figures without their text block write the
/// default empty text through one block kept by the outermost scope, instead of a block made
/// and freed for each of them. Scopes nest; the block goes when the outermost one ends.
class CEmptyTextStoreScope {
public:
    CEmptyTextStoreScope();
    ~CEmptyTextStoreScope();
    CEmptyTextStoreScope(const CEmptyTextStoreScope&) = delete;
    CEmptyTextStoreScope& operator=(const CEmptyTextStoreScope&) = delete;
};
