#pragma once

#include "core/cell.h"
#include "core/geometric_types.h"
#include "figure/figure.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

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
};
