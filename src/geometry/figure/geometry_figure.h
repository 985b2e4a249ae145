#pragma once

#include "core/cell.h"
#include "core/geometric_types.h"
#include "figure/figure.h"
#include "platform/win_types.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CBrush;
class CGdiSurface;
class CGeometryRow;
class CGeometrySection;
class CTextBlock;

/// The general drawn figure: an ordered list of geometry sections whose rows describe its
/// outline in local units, one text block, the cell ShowText, and the section and row that the
/// drawing tools and vertex drags work on. The rectangle, ellipse, line, arc, spline and
/// polyline tools make it, the importers build it, Combine, Join and Scatter produce it, and
/// the connector derives from it.
///
/// The figure owns its sections (which own their rows and line ends) and its text block; the
/// text block is never null after construction. Section i is "Geometry<i+1>" in formulas.
class CGeometryFigure : public CFigure {
public:
    /// For the readers and Clone: no section, ShowText 1, a text block without the drawing's
    /// default formats, m_CurSection 0, no current row, double-click action 2.
    CGeometryFigure();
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
    int GetGeometrySectionCount() override { return static_cast<int>(m_Sections.size()); }
    CGeometrySection* GetGeometrySection(int index) override;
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
    CTextBlock* GetTextBlock(int /*index*/) override { return m_TextBlock.get(); }
    /// A copy of the text block's text.
    std::string GetText() override;
    CCell* GetShowTextCell() override { return &m_ShowText; }
    /// The base test, or Width and Height both 0.
    BOOL HasInvalidTransform() override;
    /// The figure base, the sections with their rows, ShowText and the text block.
    void SerializeFile(CArchiveEx& ar, int version) override;

    // ---- Operations of the geometry figure.

    /// After a reshape, with the geometry's box in parent units (angle 0): moves the pin so
    /// that the local box begins at the box's corner and offsets every row by the opposite, so
    /// that the outline keeps its page position.
    void ReanchorToBox(CDPoint min, CDPoint max);
    /// Copies the figure part, ShowText, the text block and every section with cloned rows of
    /// the source; the current section and row are reset.
    void CopyGeometryFrom(const CGeometryFigure& source);

    // ---- Accessors.

    CTextBlock* GetTextBlock() const { return m_TextBlock.get(); }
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

    std::vector<std::unique_ptr<CGeometrySection>> m_Sections;
    std::unique_ptr<CTextBlock> m_TextBlock;
    CBoolCell m_ShowText;             // "ShowText": 1 shows and hit-tests the text
    int m_CurSection = 0;             // the section being drawn or whose point is dragged; -1 none
    CGeometryRow* m_CurRow = nullptr; // the row being drawn or dragged, of m_CurSection
    int m_DragIndex = -1;             // which point the current drag moves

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
    /// Fits the box (bit 26), re-derives the curve rows (bit 5) and flushes the text block
    /// before the base processing; afterwards rows write their default formulas (bit 6) and the
    /// closed flags are recomputed (bit 4).
    int ProcessChangeFlags() override;
    /// The base cells first, then the rows' cells, each section's Visible and Filled cells,
    /// ShowText and the text block's cells.
    BOOL OnCellChanged(CCell* cell) override;
    void OnWidthChanged() override;
    void OnHeightChanged() override;
    void AttachToContext(CDrawContext* context, CFigureList* figures) override;
    void AttachToContextLight(CDrawContext* context) override;
    void CompileFormulas() override;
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
    /// Every row recomputes its curve values (centre, radius and sweep of arcs, ellipse and
    /// spline values).
    void RederiveRows();
    void UpdateGeometryRows() override { RederiveRows(); }
    /// Unites the boxes round the rows' ellipse axis handles into the rectangle (tools 5, 7).
    void UnionRowHandleRects(CDRect& rect, int toolCode);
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

private:
    // Helpers of the recalculation, bounds and drawing above.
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
    /// Recalculates and reports the scaled cells of the parts that are not pending.
    void RefreshScaledRowCells(std::initializer_list<int> parts);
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
