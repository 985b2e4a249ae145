#pragma once

#include "app/hyperlink.h"
#include "core/cell.h"
#include "core/geometric_types.h"
#include "core/tracked_box.h"
#include "figure/figure_base.h"
#include "figure/figure_records.h"
#include "figure/figure_rows.h"
#include "figure/figure_types.h"
#include "platform/win_types.h"
#include "table/shape_sheet_section.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CArchive;
class CArchiveEx;
class CDrawContext;
class CEditRecord;
class CFontTable;
class CGeometrySection;
class CIntToIntMap;
class CLinkRegistry;
class CPage;
class CSchematDoc;
class CSchmCntrItem;
class CTextBlock;
struct BlockFormatChange;
struct CharFormatChange;
struct FontDescription;
struct GeometryRowRef;
struct GeometryRowValue;
struct HandleHit;
struct PlacementSnapshot;
class GlueRecordPayload;
struct ParaFormatChange;

class CFigure;
using CFigureList = std::vector<CFigure*>;
/// A list of figures moved together, shared by the records of one step.
using CSharedFigureList = std::shared_ptr<const CFigureList>;

/// The abstract figure: the cells that place, size and format a figure on its page, the rows
/// of its own sections, its glue and its handles, and the interface through which every other
/// part of the program works on figures of any kind.
///
/// A figure owns its cells, rows, handle records and hyperlink. Its parent, its drawing context
/// and the figures its ends are glued to are only pointed to; they outlive it or unlink it
/// first (Unlink).
///
/// Coordinates: local units are the figure's own box (origin at the box corner (0, 0), x along
/// Width, y along Height); parent units are the parent group's local units; page units are
/// document units (0.1 mm) on the page. m_ParentTransform maps parent units to the page.
class CFigure : public CFigureBase {
public:
    ~CFigure() override;

    // ---- The figure interface, in the order of its operations. Operations marked "none in the
    // base" do nothing or give the neutral answer; the figure kinds that have the feature
    // override them, and callers never test a figure's type before calling.

    /// Whether the figure takes part in this drawing; the kinds draw themselves after it.
    int Draw() override;
    /// The figure base record of the program's own files, both directions; the kinds append
    /// their own parts. Reading fills what older formats lack.
    void SerializeFile(CArchiveEx& ar, int version) override;

    // Shape-table sections. Each builder answers a new section or none.
    virtual void GetGeometrySections(std::vector<CGeometrySection*>& sections);
    virtual std::unique_ptr<CShapeSheetSection> BuildControlsSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildTransformSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildLineSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildFillSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildProtectionSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildTextTransformSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildCharacterSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildParagraphSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildTextBlockSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildMiscSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildConnectSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildVariablesSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildGeometrySection(int index);
    /// The "Endpoints" section of a 1-D figure; none for a 2-D figure.
    virtual std::unique_ptr<CShapeSheetSection> BuildEndpointsSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildActionsSection();
    virtual std::unique_ptr<CShapeSheetSection> BuildTextFieldSection();
    /// Appends the section BuildGeometrySection makes for every geometry section of the
    /// figure; answers their number (0, appending nothing, without geometry sections).
    int BuildGeometrySections(std::vector<std::unique_ptr<CShapeSheetSection>>& sections);
    virtual BOOL HasGeometrySection() { return FALSE; }
    virtual BOOL HasControlsSection() { return TRUE; }
    virtual BOOL HasLineSection() { return TRUE; }
    virtual BOOL HasFillSection() { return TRUE; }
    virtual BOOL HasProtectionSection() { return TRUE; }
    virtual BOOL HasTextTransformSection() { return FALSE; }
    virtual BOOL HasCharacterSection() { return FALSE; }
    virtual BOOL HasParagraphSection() { return FALSE; }
    virtual BOOL HasTextBlockSection() { return FALSE; }
    virtual BOOL HasMiscSection() { return TRUE; }
    virtual BOOL HasConnectSection() { return TRUE; }
    virtual BOOL HasVariablesSection() { return TRUE; }
    virtual BOOL IsConnector() { return FALSE; }
    virtual BOOL HasActionsSection() { return TRUE; }
    virtual BOOL HasTextFieldSection() { return FALSE; }
    virtual int GetGeometrySectionCount() { return 0; }
    /// The geometry section at the index (from 0), or none.
    virtual CGeometrySection* GetGeometrySection(int /*index*/) { return nullptr; }
    /// Takes a geometry section at the end of the figure's sections and answers its index; a
    /// figure without geometry sections drops it and answers -1.
    virtual int AppendGeometrySection(std::unique_ptr<CGeometrySection> section);
    /// Whether 1-D ends may be glued to the figure; a guide asks its drawing.
    virtual BOOL CanBeGlueTarget() { return TRUE; }
    /// Deletes the connection-point, control, variable and action rows and the hyperlink.
    virtual void RemoveUserSections();

    // Links and glue.
    /// Takes the figure's cells out of the page's link registry and unglues its ends and the
    /// ends glued to it, before the figure is deleted or cut. With clearDependants the cells of
    /// other figures that read this one's cells keep their values as plain values.
    virtual void Unlink(BOOL clearDependants);
    /// Clears the Referenced marker of a cell no formula reads any more; Width and Height keep it.
    virtual void ReleaseReferencedCell(CCell* cell);
    virtual void UpdateGluedEnds();
    /// Has no effect in any figure.
    virtual int GetSubFigureAt(int /*x*/, int /*y*/) { return 0; }
    virtual BOOL UndoDblClickChange(CEditRecord& record);

    // Moving, rotating, formats.
    virtual void MoveBy(CDPoint offset);
    /// Places the figure so that OriginX is x, reporting the cell changed to the figure and its
    /// context; a 1-D figure's BeginX and EndX move by the same difference. OffsetY likewise
    /// with OriginY, BeginY and EndY.
    void OffsetX(double x);
    void OffsetY(double y);
    virtual void RotateAbout(double angle, CDPoint centre, const CFigureList* movedTogether);
    virtual void RotateAboutPlain(double angle, CDPoint centre);
    virtual void Rotate(double angle);
    virtual BOOL RunGeometryEdit(CEditRecord& /*record*/) { return FALSE; }
    virtual void RestoreBox(double originX, double originY, double width, double height,
                            CDPoint negLocPin);
    virtual void SetLineWidth(int width);
    virtual void SetLineStyle(int style);
    virtual void SetLineColor(BYTE color);
    virtual void SetBeginArrow(int arrow);
    virtual void SetEndArrow(int arrow);
    /// Stores the size clamped to 0..4 and answers what it stored.
    virtual int SetArrowSize(int size);
    virtual void EnsureLine();
    virtual void SetFillForegnd(BYTE color);
    virtual void SetFillBackgnd(BYTE color);
    virtual void SetShadowForegnd(BYTE color);
    virtual void SetShadowBackgnd(BYTE color);
    virtual void SetFillPattern(int pattern);
    virtual void SetShadowPattern(int pattern);
    virtual void EnsureFill();
    /// The runner of a cell edit record; FALSE when the restored formula does not compile or
    /// gives a value that is not a number.
    virtual BOOL UndoCellChange(CEditRecord& record);
    /// Sets one character property over a range of the text, splitting the runs at the range
    /// ends, with undo (kind 79).
    virtual void ApplyCharFormat(const CharFormatChange& change);
    /// Sets one paragraph property (kinds 90 to 96) on every paragraph that a range of the text
    /// touches, with undo.
    virtual void ApplyParaFormat(int kind, const ParaFormatChange& change);
    /// Sets a block format property of the text block (kinds 97 to 102) with undo.
    virtual void ApplyTextBlockFormat(int kind, const BlockFormatChange& change);
    /// Moves with undo; a 1-D figure lets go of targets that do not move with it. The move
    /// record keeps `movedTogether` itself: one list serves all the figures of a step.
    virtual void MoveByUndoable(CDPoint offset, const CSharedFigureList& movedTogether);
    virtual int GetGeometryRowCount(int /*section*/) { return -1; }
    virtual int GetCharRunCount() { return -1; }
    virtual int GetParaRunCount() { return -1; }
    virtual void SetLockRotate(BOOL locked);
    virtual BOOL SnapRouteToGrid() { return FALSE; }
    virtual int CountFixedRoutePoints() { return 0; }

    // Ids, queries and binding.
    virtual BOOL IsLocked(LockCode code);
    /// This figure when its id is the one asked for; groups search their members.
    virtual CFigure* FindById(int id);
    /// Inserts m_ObjID into an ascending array, after the ids equal to it.
    virtual void InsertIdSorted(std::vector<int>& ids);
    virtual void AssignNewId();
    virtual void ReleaseId();
    /// Whether the figure is this one; groups also search their members.
    virtual BOOL Contains(const CFigure* figure);
    virtual BOOL GetShowText() { return FALSE; }
    virtual void SetShowText(BOOL /*show*/) {}
    virtual void RecalcTextLayout() {}
    virtual void FitToContents() {}
    /// Re-anchors a group's box at `min` (its local units), keeping its members in place;
    /// nothing for other figures.
    virtual void SetBoundsBox(CDPoint /*min*/, CDPoint /*max*/) {}
    virtual void BuildGlueFormulas();
    /// Binds the figure and all its cells to a context and compiles their formulas.
    virtual void AttachToContext(CDrawContext* context, CFigureList* figures);
    virtual void AttachToContextLight(CDrawContext* context);
    /// A visible, printable figure whose bounds reach outside the rectangle.
    virtual BOOL LiesOutsideRect(const CDRect& rect);
    virtual void CompileFormulas();
    /// Recomputes the factors of the geometry rows' scaled cells from their values and the
    /// current Width and Height (nothing here; a group forwards to its members).
    virtual void UpdateScaledCells() {}
    /// Evaluates again the formulas of Width and Height (of the end points for a 1-D figure),
    /// which may follow sizes from outside the figure such as the drawing scale, keeping the
    /// centre of a 2-D figure where it is. Plain and guarded cells stay.
    virtual void ApplyAutoSize();
    virtual void ForwardToChildren(void* /*argument*/) {}
    /// Appends the figure when its hyperlink or its double-click action leads to the page whose
    /// root group is given.
    virtual void CollectFiguresLinkingToPage(CFigureList& figures, CFigure* pageRoot);
    virtual int DrawContents() { return Draw(); }
    virtual void Serialize(CArchive& ar, int version);
    virtual void SaveOleState(CSchematDoc* /*document*/) {}
    virtual void LoadOleState(CSchematDoc* /*document*/) {}
    virtual CFigure* FindByOleItem(CSchmCntrItem* /*item*/) { return nullptr; }
    virtual void OnOleItemChanged() {}
    virtual void AddConnectionPoint(CDPoint pagePoint);
    /// The centre of the box in local units, also written to `out`.
    virtual CDPoint GetCenter(CDPoint& out);
    virtual int GetGeometryRowType(int /*section*/, int /*row*/) { return 0; }
    virtual void SetGeometryRowValue(const GeometryRowValue& /*value*/) {}
    virtual void OffsetGeometryRow(const GeometryRowValue& /*offset*/) {}
    virtual int GetGeometryRowPoint(CDPoint& /*out*/, const GeometryRowRef& /*row*/, int /*flag*/)
    {
        return 0;
    }
    virtual BOOL IsGeometrySectionVisible(int /*section*/) { return FALSE; }
    /// Whether a handle of the kind and index may be used.
    virtual BOOL CanEdit(int handleKind, int index);
    /// Negates FlipY (a guarded cell keeps its value) and marks the cell visited.
    virtual void ToggleFlipY();
    virtual void ToggleFlipX();
    virtual void MirrorVertical(double x);
    virtual void MirrorHorizontal(double y);
    enum class Axis { X, Y };
    /// The shared work of the two mirrors: across the line x = at (Axis::X) or y = at.
    void MirrorAcross(Axis axis, double at);
    virtual void MoveControl(CDPoint pagePoint, int index);
    /// Writes the formula of control `index`'s X (x TRUE) or Y by its behaviour; a formula the
    /// user typed stays.
    void BuildControlFormula(int index, BOOL x);
    /// Stores a control's behaviour on one axis and rebuilds the coordinate's formula.
    void SetControlBehaviour(int index, BYTE behaviour, BOOL x);
    /// The page point at which control `index` would lie if dragged to the page point.
    CDPoint ConstrainControlPoint(CDPoint pagePoint, int index);
    [[nodiscard]] std::unique_ptr<CControlRow> NewControlRow();
    /// Mirrors the figure about the horizontal line at y (parent units) and toggles FlipY; the
    /// lock bit, changing nothing, when the figure may not be flipped vertically, else 0.
    virtual int FlipVertical(double y);
    virtual int FlipHorizontal(double x);
    /// RemoveUserSections and an empty handle array; groups first release and delete their
    /// members.
    virtual void ReleaseSections();
    virtual FigureType GetType() { return FigureType::None; }
    /// A guide that holds a y position (horizontal); FALSE for a vertical guide and every
    /// other figure.
    virtual BOOL IsHorizontalGuide() { return FALSE; }
    /// Whether the figure is shown at all; guides follow the drawing's guides-shown setting.
    virtual BOOL IsShown() { return TRUE; }
    virtual void InitDblClick();
    virtual int GetDblClick() { return m_DblClick.action; }

    // Drawing, selection and display.
    virtual void DrawOutlineFeedback() {}
    virtual void DrawSelection(int mode);
    virtual void DrawTrackSelection(int mode);
    virtual void DrawBox();
    virtual void DrawTrackBox();
    virtual void DrawMarks(std::span<const int> marks, int colour, int markKind);
    virtual void DrawConnectionPoints(int colour, std::span<const int> marks);
    virtual void DrawConnectionPointsOf(int colour, const CFigure* skip);
    virtual void DrawSelectionIfIdle(int mode);
    virtual void DrawTracking(void* argument);
    virtual void GetDisplayRect();
    virtual void SetContext(CDrawContext* context)
    {
        if (m_pContext != context)
            NoteContextChanged();
        m_pContext = context;
    }
    // ---- context epoch
    /// Moves on whenever a figure's context changes, so that a view can tell that the figures
    /// it bound to its context are still bound.
    static std::uint64_t GetContextEpoch() { return s_ContextEpoch; }
    static void NoteContextChanged() { ++s_ContextEpoch; }
    virtual void SetTrackMode(int mode) { m_TrackMode = mode; }

    // Placement, bounds and the parent chain.
    /// The page bounds from GetRotatedBounds with m_ParentTransform; groups override. Answers
    /// what GetRotatedBounds answered: 0 when the figure had nothing to measure.
    virtual int UpdateBounds();
    /// Copies the bounds when `first` is set (and clears it), else widens min and max by them.
    virtual void UnionBounds(CDPoint& min, CDPoint& max, BOOL& first);
    virtual void SetParentTransform(const FigureTransform& transform);
    virtual void SetParent(CFigure* parent) { m_pParent = parent; }
    virtual void MoveToParent(CFigure* newParent);
    /// Clears the formulas of the position cells, keeping their values (Width, Height, OriginX,
    /// OriginY and Angle of a 2-D figure; BeginX, BeginY, EndX and EndY of a 1-D one), and
    /// reports the cells changed.
    virtual void ClearPositionFormulas();
    virtual void SetNegLocPin(double x, double y);
    virtual void UpdateNegLocPin();
    /// The counter plus the figures of this subtree.
    virtual int CountFigures(int counter) { return counter + 1; }
    /// Detaches the figure for a library item: no parent, context or glue, origin (0, 0),
    /// 1-D ends centred on (0, 0).
    virtual void PrepareForLibrary();
    virtual void RecalcGeometry() {}
    /// How many steps ReadAheadForGeometry takes.
    static constexpr int kReadAheadSteps = 6;
    /// One step (0 .. kReadAheadSteps - 1) of asking the memory for what RecalcGeometry reads,
    /// each step following what the one before asked for: a pass over many figures takes the
    /// steps for the figures ahead of the one it recalculates, so that their loads overlap.
    /// Changes nothing; the base asks for nothing.
    virtual void ReadAheadForGeometry(int /*step*/) const {}
    virtual void SetId(int id) { m_ObjID = id; }
    virtual void ClearStateFlags(DWORD bits) { m_ChangeFlags &= ~bits; }
    virtual void AddChangeFlags(DWORD bits) { m_ChangeFlags |= bits; }
    virtual const CDPoint& GetBoundsMin() { return m_BoundsMin; }
    virtual const CDPoint& GetBoundsMax() { return m_BoundsMax; }
    /// FALSE, changing nothing, for a non-printing figure or one on a hidden layer; otherwise
    /// unions the bounds into min and max as UnionBounds does.
    virtual BOOL GetBoundsIfVisible(CDPoint& min, CDPoint& max, BOOL& first);
    virtual int GetActiveHandle() { return m_ActiveHandle; }
    virtual BOOL GetBounds(CDPoint& min, CDPoint& max);
    /// The figure's placement followed by `transform`.
    virtual CDPoint LocalToParent(const FigureTransform& transform, CDPoint local);
    /// The inverse of LocalToParent.
    virtual CDPoint ParentToLocal(const FigureTransform& transform, CDPoint point);
    /// The base part only widens min and max by the drawing's shadow offset when the figure
    /// has a shadow; the kinds first fill them from their outline. Answers 1.
    virtual int GetRotatedBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max,
                                 int flag);
    virtual void MoveOriginBy(CDPoint /*offset*/) {}
    /// Copies the figure part of another figure of any kind (not its glue, bounds, track mode,
    /// change bits or section states). Formulas must be compiled again.
    virtual void CopyFrom(const CFigure& other);
    /// A deep copy of the figure, or none when it cannot be made.
    [[nodiscard]] virtual std::unique_ptr<CFigure> Clone() = 0;
    virtual BOOL DeleteSelectedRows(std::span<const int> marks, int what);
    // ---- Marked parts and pasting (figure_marked_parts.cpp).
    /// Deletes the parts a selection marks (three ints a mark: section, row, index): connection
    /// points (state 8) or control points (9); a geometry figure also vertices (0). Each
    /// deletion makes its own undo record; FALSE when nothing was deleted.
    virtual BOOL DeleteMarkedParts(std::span<const int> marks, int state);
    /// After the figure was inserted or regrouped: binds its formulas and glue again (a group
    /// its members' as well).
    virtual void OnAfterPaste();
    virtual void MoveConnectionPoint(CDPoint pagePoint, int index);
    /// RecalcGeometry, UpdateBounds, Invalidate.
    virtual void Refresh();
    /// Multiplies the plain sizes (and the extent of a 1-D figure, about its middle) by the
    /// drawing's scale factor, for a figure built in unscaled units entering the drawing.
    void ApplyDrawingScale();
    virtual void FitToText() {}
    /// Has no effect in any figure.
    virtual int RunOwnRecord(CEditRecord& /*record*/) { return 0; }
    virtual void ReverseEnds();
    /// Ties the position cells to the parent group's size by generated formulas.
    virtual void MakeXRelativeToParent();
    /// Ties the size cells of a 2-D figure to the parent group's size by generated formulas.
    virtual void MakeYRelativeToParent();
    virtual void UpdateParentFormulas();
    /// Places the eight handle records on the box.
    virtual void ResetHandleRecords();
    /// Places the frame and the handle records from the values read, as binding will (used
    /// before a read page is bound).
    void PlaceForBind();
    virtual BOOL SnapToFigure(CDPoint pagePoint, CDPoint& out);
    virtual BOOL FindNearestConnectionPoint(CDPoint pagePoint, CDPoint& out);
    /// Whether the page point lies within the bounds widened by the drawing's screen tolerance.
    BOOL IsNearBounds(CDPoint pagePoint);
    /// Recalculates LocPinX and LocPinY when they are scaled cells.
    virtual void RecalcScaledPin();
    virtual void UpdateGeometryRows() {}
    virtual int FindNearestVertex(double /*x*/, double /*y*/, CDPoint& /*out*/) { return 0; }
    virtual void UpdateChildrenLayout() {}
    virtual void RecalcRoute() {}
    virtual void SetLayer(int layer) { m_Layer = layer; }
    /// what 1: the figure's layer is hidden; 2: locked; 3: either. A figure without a layer or
    /// a context is never blocked.
    virtual BOOL IsLayerBlocked(int what);
    virtual void SetHandleFlags(int inUse);

    // Hit tests.
    virtual CFigure* HitTest(CDPoint pagePoint, int layerTest);
    virtual CFigure* HitTestSelect(CDPoint pagePoint) { return HitTest(pagePoint, 3); }
    virtual CFigure* HitTestDeep(CDPoint pagePoint) { return HitTest(pagePoint, 3); }
    virtual BOOL HitAlignBoxFrame(CDPoint pagePoint);
    virtual BOOL HitBoxOrText(CDPoint pagePoint);
    virtual CFigure* HitTextBlock(CDPoint /*pagePoint*/) { return nullptr; }
    virtual BOOL GetHandleAt(CDPoint pagePoint, HandleHit& hit, int ignored, BOOL setActive);
    virtual CFigure* HitOutline(CDPoint /*pagePoint*/) { return nullptr; }
    virtual int HitConnectionPoint(CDPoint pagePoint);
    virtual int HitGluePoint(CDPoint& point, BOOL add);
    virtual int HitControl(CDPoint parentPoint);
    virtual int FindConnectionPointAt(CDPoint pagePoint);
    virtual int FindEdgeMidpointAt(CDPoint& point);
    virtual int FindConnectionPointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D);
    virtual int FindEdgeMidpointDeep(CDPoint pagePoint, CFigure*& found, BOOL want2D);
    virtual int SnapToConnectionPoint(CDPoint& point, CFigure*& found, BOOL want2D);
    virtual int SnapToGluePoint(CDPoint& point, CFigure*& found, BOOL add, BOOL want2D);

    // Text.
    virtual CFigure* GetTextHost() { return nullptr; }
    virtual CTextBlock* GetTextBlock(int /*index*/) { return nullptr; }
    virtual std::string GetText() { return {}; }
    virtual void TextHitTest(CDPoint /*pagePoint*/, int /*flags*/) {}
    virtual void TextPointToChar(CDPoint /*pagePoint*/, int /*flags*/) {}
    virtual void TextLayoutTo(void* /*target*/) {}
    virtual CCell* GetShowTextCell() { return nullptr; }
    virtual void UpdateTextFields() {}
    /// Asks the processor's caches for what UpdateTextFields reads outside the figure: with
    /// `text` FALSE the figure's pointer to its text, with TRUE the text itself (nothing for a
    /// figure without one). Only the caches are touched.
    virtual void PrefetchTextFields(BOOL /*text*/) const {}

    // Tracking and change handling.
    virtual void BeginTracking(CFigureList* dragList);
    virtual void ApplyTracking(CDPoint point, BOOL alternate);
    virtual BOOL EndTracking(int flags);
    virtual void Invalidate();
    virtual void AddToolMarksToRect(CDRect& rect, int toolCode);
    virtual void AddOwnToolMarksToRect(CDRect& /*rect*/, int /*toolCode*/) {}
    /// Maps one of the figure's changed cells to change bits; FALSE for a cell not its own.
    virtual BOOL OnCellChanged(CCell* cell);
    /// Carries out the pending change bits and clears them. Answers 1.
    virtual int ProcessChangeFlags();
    /// Lets the glued ends follow their targets.
    virtual void GlueEndsToTargets();
    virtual void QueueGluedConnectors();
    virtual BOOL IsNearSegment(CDPoint point, CDPoint a, CDPoint b);
    /// TRUE when OriginX, OriginY or Angle is not a number.
    virtual BOOL HasInvalidTransform();
    virtual int DeleteGeometrySection(int /*index*/) { return -1; }
    virtual std::unique_ptr<CFigure> SplitGeometry(int /*section*/, int /*row*/) { return nullptr; }
    virtual int GetId() { return m_ObjID; }
    /// Appends the figure's image-map area: the polygon of its box relative to the origin, times
    /// the scales, with its link and prompt. FALSE, appending nothing, for a hidden or
    /// non-printing figure or one with neither a link nor a prompt.
    virtual BOOL WriteImageMapArea(std::string& text, const std::string& baseName, int pageIndex,
                                   std::span<const int> exportedPages, int count, CDPoint origin,
                                   double scaleX, double scaleY);
    /// The HREF, TITLE and ALT attributes of the area, HTML-escaped; the link is the first of
    /// the parent chain below the page root that leads somewhere exported. Script targets are
    /// dropped. FALSE when there is neither a link nor a prompt.
    BOOL BuildAreaAttributes(std::string& attributes, const std::string& baseName, int pageIndex,
                             std::span<const int> exportedPages, int count);
    /// Whether the link leads to a page of the document that is not among the exported pages.
    BOOL IsPageLinkNotExported(const CHyperlink& link, std::span<const int> exportedPages,
                               int count) const;
    /// The figure or its first ancestor below the stop group whose hyperlink leads out of the
    /// document (neither none nor a page link); none when the stop group comes first.
    static CFigure* FindLinkedAncestor(CFigure* figure, const CFigure* stopGroup);
    virtual void AppendExportText(std::string& /*text*/) {}
    virtual CTextBlock* EnsureTextBlock(CTextBlock* /*block*/) { return nullptr; }
    virtual void OnWidthChanged();
    virtual void OnHeightChanged();
    virtual int AddGeometrySection() { return -1; }
    virtual void RunGeometryPointEdit(CEditRecord& /*record*/) {}
    virtual CDPoint GetGeometryPoint(CDPoint& out, int /*section*/, int /*row*/, int /*which*/)
    {
        out = CDPoint();
        return out;
    }
    /// Switches between 1-D and 2-D; FALSE when nothing changed.
    virtual BOOL Set1D(BOOL make2D);
    virtual BYTE IsRouted() { return 0; }
    virtual void OffsetRoute(CDPoint /*offset*/) {}
    virtual void RebuildRoute() {}
    virtual void RecalcConnector(BOOL flag);
    virtual void MakeRelativeToParent();
    virtual void SetRouteStyle(int /*style*/) {}
    virtual int GetRouteStyle() { return 0; }
    virtual void StepFontSize(BOOL larger);
    /// Adds the drawing's font of every run of the figure's text to the table.
    virtual void CollectFonts(CFontTable& table, const std::vector<FontDescription>& fonts);
    /// Adds the source table's entry of every font the figure's text uses to the table.
    virtual void TranslateFontIds(CFontTable& table, const CFontTable& source);
    /// Renumbers the fonts of the figure's text runs through the old-to-new map.
    virtual void RenumberFontIds(const CIntToIntMap& map);

    // ---- Placement and coordinates.

    /// {OriginX, OriginY, Angle, -1 for a set flip cell else 1}.
    FigureTransform GetOwnTransform() const;
    /// The placement this figure hands its children: its own, moved by the negated pin (turned
    /// by the flips and the angle), composed with m_ParentTransform.
    FigureTransform GetChildTransform() const { return GetChildTransformIn(m_ParentTransform); }
    /// The same with another placement of the parent chain.
    FigureTransform GetChildTransformIn(const FigureTransform& parentTransform) const;
    CDPoint LocalToPage(CDPoint local) { return LocalToParent(m_ParentTransform, local); }
    CDPoint PageToLocal(CDPoint page) { return ParentToLocal(m_ParentTransform, page); }
    /// A local point of the tracked box, placed through its origin and then `transform`.
    CDPoint TrackToPage(const FigureTransform& transform, double x, double y) const;
    /// The inverse of TrackToPage with m_ParentTransform.
    CDPoint PageToTrack(CDPoint page) const;
    /// The corners of the box through LocalToParent with the placement, as min and max.
    void GetBoxCornerBounds(const FigureTransform& transform, CDPoint& min, CDPoint& max);
    const FigureTransform& GetParentTransform() const { return m_ParentTransform; }
    /// What the last UpdateBounds answered (0: nothing to measure, the box stood in; 1: the
    /// bounds were measured); -1 before the first.
    int GetBoundsAnswer() const { return m_BoundsAnswer; }
    /// The stored bounds no longer stand for a measure (the figure moved without measuring):
    /// a group's next update measures the figure again, as before its first UpdateBounds.
    void MarkBoundsStale() { m_BoundsAnswer = -1; }
    const CDPoint& GetNegLocPin() const { return m_NegLocPin; }

    // ---- Cell edits and links.

    /// Makes a cell ready for a plain value: nothing for a plain or guarded cell; otherwise its
    /// registry links are released and its formula cleared.
    void ClearCellFormula(CCell* cell, BOOL undo);
    /// Takes a cell whose formula is dropped or replaced out of the page's link registry.
    void ReleaseCellLinks(CCell* cell);
    /// Whether the text compiles as the cell's formula in this figure's scope; neither the cell
    /// nor the link registry changes.
    BOOL FormulaCompiles(const CCell& cell, const std::string& text);
    /// A formula edit: the cell takes the text as its formula (recording its old state while a
    /// step records), compiled in this figure's scope and calculated, and is reported changed
    /// so that the batch recalculates its dependants. FALSE, leaving the cell as it was, when the
    /// text does not compile.
    BOOL EditCellFormula(CCell* cell, const std::string& text);
    /// Drops the glue of the ends named by `ends` (EndFlag) that are glued to the target. TRUE
    /// when afterwards no end of this figure is glued to the target.
    BOOL Disconnect(CFigure* target, int ends);
    /// Makes the cell the base cell times the factor that keeps its value (a plain value when
    /// the base is nearly 0), recording a user formula it loses.
    void MakeCellProportional(CCell* cell, CCell* base);

    // ---- Undo.

    /// Whether the figure's drawing records an edit step now.
    BOOL IsRecordingUndo() const;
    /// Hands a record to the drawing's undo history, which keeps it only while a step records.
    void AddUndoRecord(std::unique_ptr<CEditRecord> record);

    // ---- Property runners: apply a value as undo, redo and the property commands do, through
    // the recording setters, and repaint.

    void ChangeLineStyle(int style);
    void ChangeLineWidth(int width);
    void ChangeLineColor(BYTE color);
    void ChangeBeginArrow(int arrow);
    void ChangeEndArrow(int arrow);
    void ChangeArrowSize(int size);
    void ChangeShadowPattern(int pattern);
    void ChangeShadowForegnd(BYTE color);
    void ChangeShadowBackgnd(BYTE color);
    void ChangeFillBackgnd(BYTE color);
    void ChangeFillPattern(int pattern);
    /// Nothing for a guarded FillForegnd; otherwise its formula goes (with undo) first.
    void ChangeFillForegnd(BYTE color);
    // The protection and behaviour runners record nothing: the commands record the old value.
    void SetLockBegin(BOOL locked);
    void SetLockDelete(BOOL locked);
    void SetLockEnd(BOOL locked);
    void SetLockHeight(BOOL locked);
    void SetLockAspect(BOOL locked);
    void SetLockWidth(BOOL locked);
    void SetLockMoveX(BOOL locked);
    void SetLockMoveY(BOOL locked);
    void SetLockVertex(BOOL locked);
    void SetLockCalcWH(BOOL locked);
    void SetAlignBox(BOOL on);
    void SetCtrlHandles(BOOL on);
    void SetObjHandles(BOOL on);
    void SetNonPrinting(BOOL on);
    /// 1 keeps the size when the parent group is resized: the size formulas go; any other
    /// value ties the size to the parent group again.
    void ChangeResizeBehaviour(int behaviour);
    /// Toggles the glue mode of the begin (0) or the end (other values) between point and
    /// dynamic glue.
    void ToggleGlueKind(int end);

    // ---- Undoable placement changes.

    BOOL CanResizeWidth();
    BOOL CanResizeHeight();
    BOOL CanMoveX();
    BOOL CanMoveY();
    BOOL CanRotate();
    /// Turns the figure about its pin by delta radians, recording the turn.
    void RotateByUndoable(double delta);
    /// Changes the size by (dW, dH) with undo. anchorX -1 keeps the side at x = Width, 0 the
    /// centre, other values the side at x = 0; anchorY likewise. A locked side keeps its length.
    void ResizeByUndoable(double dW, double dH, int anchorX, int anchorY);
    /// Where handle `index` (0..7) goes, as a page point, when nudged by the page vector v.
    CDPoint ConstrainHandleNudge(CDPoint& out, CDPoint v, int index);
    /// Where control `index` goes, as a page point, when nudged by the page vector v.
    CDPoint ConstrainControlNudge(CDPoint& out, CDPoint v, int index);
    /// Moves the pin to a page point without moving the figure.
    void SetPinPosition(CDPoint pagePoint);
    /// Puts the local pin on a page point, keeping it proportional to the size.
    void SetLocPinToPagePoint(CDPoint pagePoint);
    /// Places OriginX and OriginY (when plain values) where the local pin lies, after a paste.
    void PlaceOriginAtPin();
    POINT LocalToDevice(CDPoint local);

    // ---- Small queries.

    /// The pin's page position, also written to `out`.
    CDPoint GetPinInPage(CDPoint& out);
    double GetLocPinX() const { return LocPinX.GetValue(); }
    double GetLocPinY() const { return LocPinY.GetValue(); }
    /// Whether the other figure has this one's size (within 0.001) and covers the same place.
    BOOL IsCongruentWith(CFigure& other);
    /// The index in the parent's member list; -1 without a parent group.
    int GetZOrderIndex() const;
    /// Moves the figure to the index of its parent's member list (clamped to the list).
    void SetZOrderIndex(int index);

    // ---- Rows of the figure's own sections with undo. RemoveControl, RemoveConnectionPoint,
    // RemoveVariable and RemoveAction hand the row to a record; the Insert...Row and
    // Remove...Row operations are the runners of those records and answer FALSE (or none) for
    // an index outside the rows. A refused row stays with the caller.

    BOOL RemoveControl(int index);
    BOOL RemoveConnectionPoint(int index);
    BOOL RemoveVariable(int index);
    BOOL RemoveAction(int index);
    BOOL InsertConnectionPoint(std::unique_ptr<CConnectRow>&& row, int index);
    [[nodiscard]] std::unique_ptr<CConnectRow> RemoveConnectionRow(int index);
    BOOL InsertControlRow(std::unique_ptr<CControlRow>&& row, int index);
    [[nodiscard]] std::unique_ptr<CControlRow> RemoveControlRow(int index);
    BOOL InsertVariableRow(std::unique_ptr<CVariableRow>&& row, int index);
    [[nodiscard]] std::unique_ptr<CVariableRow> RemoveVariableRow(int index);
    BOOL InsertActionRow(std::unique_ptr<CActionRow>&& row, int index);
    [[nodiscard]] std::unique_ptr<CActionRow> RemoveActionRow(int index);

    // ---- Formulas on the parent group.

    /// Rewrites the placement cells that hold no formula or a generated one as formulas of the
    /// parent group's size (not compiled). A cell that would be divided by a parent side of no
    /// size becomes a plain value instead.
    void MakeFormulasRelativeToParent();
    /// Rewrites a cell after SETF stored a number in it, by how the cell relates to the figure
    /// (the formula engine's cell relation: 1 x-like ... 14 a control Y by YBehaviour).
    void RewriteRelativeFormula(CCell* cell, int relation);

    // ---- Accessors.

    CFigure* GetParent() const { return m_pParent; }
    CDrawContext* GetContext() const { return m_pContext; }
    /// The page of the figure's context, or none.
    CPage* GetPage() const;
    /// The link registry of the figure's page, or none.
    CLinkRegistry* GetLinkRegistry() const;
    int GetLayer() const { return m_Layer; }
    int GetTrackMode() const { return m_TrackMode; }
    BOOL IsTracked() const { return m_TrackMode != -1; }
    /// The width and height of the box: while a sizing handle is dragged the tracked ones (a
    /// 1-D figure keeps its width), else the figure's own.
    CDPoint GetTrackedSize() const;
    void SetActiveHandle(int handle) { m_ActiveHandle = handle; }
    DWORD GetChangeFlags() const { return m_ChangeFlags; }
    DWORD GetLockFlags() const { return m_LockFlags; }
    void SetLockFlags(DWORD flags) { m_LockFlags = flags; }
    DWORD GetMiscFlags() const { return m_MiscFlags; }
    void SetMiscFlags(DWORD flags) { m_MiscFlags = flags; }
    BOOL GetLockWidth() const { return HasLock(LockFlag::Width); }
    BOOL GetLockHeight() const { return HasLock(LockFlag::Height); }
    BOOL GetLockMoveX() const { return HasLock(LockFlag::MoveX); }
    BOOL GetLockMoveY() const { return HasLock(LockFlag::MoveY); }
    BOOL GetLockRotate() const { return HasLock(LockFlag::Rotate); }
    BOOL GetLockDelete() const { return HasLock(LockFlag::Delete); }
    BOOL GetLockAspect() const { return HasLock(LockFlag::Aspect); }
    BOOL GetLockBegin() const { return HasLock(LockFlag::Begin); }
    BOOL GetLockEnd() const { return HasLock(LockFlag::End); }
    BOOL GetLockVertex() const { return HasLock(LockFlag::Vertex); }
    BOOL GetLockCalcWH() const { return HasLock(LockFlag::CalcWH); }
    BOOL IsFlipXLocked() const { return HasLock(LockFlag::FlipHorizontal); }
    BOOL IsFlipYLocked() const { return HasLock(LockFlag::FlipVertical); }
    BOOL GetObjHandles() const { return HasMisc(MiscFlag::ObjHandles); }
    BOOL GetCtrlHandles() const { return HasMisc(MiscFlag::CtrlHandles); }
    BOOL GetAlignBox() const { return HasMisc(MiscFlag::AlignBox); }
    BOOL GetNonPrinting() const { return HasMisc(MiscFlag::NonPrinting); }
    BOOL Is2D() const { return m_Is2D != 0; }
    int GetResizeBehaviour() const { return m_ResizeBehaviour; }
    void SetResizeBehaviour(int behaviour) { m_ResizeBehaviour = behaviour; }
    const LineFormat& GetLineFormat() const { return m_Line; }
    const FillFormat& GetFillFormat() const { return m_Fill; }
    FillFormat& GetFillFormat() { return m_Fill; }
    int GetLineStyle() const { return m_Line.LineStyle; }
    BYTE GetLineColor() const { return m_Line.LineColor; }
    int GetFillPattern() const { return m_Fill.FillPattern; }
    /// The colour a fill is painted in: the pattern colour for the patterned fills 2 to 49,
    /// otherwise the fill colour.
    int GetFillColorIndex() const
    {
        if (m_Fill.FillPattern >= 2 && m_Fill.FillPattern <= 49)
            return m_Fill.FillBackgnd;
        return static_cast<int>(m_Fill.FillForegnd.GetValue()) & 0xFF;
    }
    const DoubleClickSettings& GetDblClickSettings() const { return m_DblClick; }
    int GetDblClickPage() const { return m_DblClick.page; }
    void SetDblClickPage(int page) { m_DblClick.page = page; }
    /// The root group of the hyperlink's target page; none without a hyperlink.
    CFigure* GetHyperlinkPage() const;
    /// Sets the hyperlink's target page; nothing without a hyperlink.
    void SetHyperlinkPage(CFigure* pageRoot);
    DoubleClickSettings& GetDblClickSettings() { return m_DblClick; }
    /// The double-click's name and prompt texts (stored with the settings; the prompt is the
    /// title of the figure's image map area).
    const std::string& GetDblClickName() const
    {
        return m_pTexts ? m_pTexts->clickName : EmptyText();
    }
    void SetDblClickName(std::string name);
    const std::string& GetDblClickPrompt() const
    {
        return m_pTexts ? m_pTexts->clickPrompt : EmptyText();
    }
    void SetDblClickPrompt(std::string prompt);
    CHyperlink* GetHyperlink() const { return m_pHyperlink.get(); }
    void SetHyperlink(std::unique_ptr<CHyperlink> hyperlink)
    {
        m_pHyperlink = std::move(hyperlink);
    }
    [[nodiscard]] std::unique_ptr<CHyperlink> TakeHyperlink() { return std::move(m_pHyperlink); }
    /// The two texts of the Information dialog: the figure's name and its information text.
    const std::string& GetName() const { return m_pTexts ? m_pTexts->name : EmptyText(); }
    void SetName(std::string name);
    const std::string& GetInfoText() const { return m_pTexts ? m_pTexts->info : EmptyText(); }
    void SetInfoText(std::string text);
    /// The handle records: none before the figure is placed, else eight.
    HandleRecords GetHandles() const
    {
        return {m_HandleSize, m_HandleCount, m_HandlesOff, m_HandlesGlued};
    }
    const CDRect& GetDisplayRectValue() const { return m_DisplayRect; }
    void SetDisplayRectValue(const CDRect& rect)
    {
        const CDRect before = m_DisplayRect;
        m_DisplayRect = rect;
        if (!(before == m_DisplayRect))
            NoteDisplayRectChanged();
    }
    /// Tells the spatial indexes holding this figure's group that its display rectangle moved.
    void NoteDisplayRectChanged() const;
    // The shape table's sections that the user hid or collapsed, as SectionKind bits kept with
    // the figure. The setters set or clear the given bits; the tests answer TRUE when any of
    // the given bits is set.
    void ShowSections(DWORD kinds) { m_nShownSections |= kinds; }
    void HideSections(DWORD kinds) { m_nShownSections &= ~kinds; }
    void CollapseSections(DWORD kinds) { m_nCollapsedSections |= kinds; }
    void ExpandSections(DWORD kinds) { m_nCollapsedSections &= ~kinds; }
    BOOL IsSectionShown(DWORD kinds) const { return (m_nShownSections & kinds) != 0; }
    BOOL IsSectionCollapsed(DWORD kinds) const { return (m_nCollapsedSections & kinds) != 0; }
    int GetNextAction() const { return m_NextAction; }
    void SetNextAction(int index) { m_NextAction = index; }

    // Rows of the figure's own sections.
    std::span<const std::unique_ptr<CConnectRow>> GetConnectionPoints() const
    {
        return m_ConnectionPoints;
    }
    std::span<const std::unique_ptr<CControlRow>> GetControls() const
    {
        return m_Controls.GetRows();
    }
    std::span<const std::unique_ptr<CVariableRow>> GetUserCells() const
    {
        return m_UserCells.GetRows();
    }
    std::span<const std::unique_ptr<CActionRow>> GetActions() const
    {
        return m_Actions.GetRows();
    }
    /// The connection-point row at the index, or none.
    CConnectRow* GetConnectionPoint(int index) const;
    CConnectRow& AppendConnectionPoint(std::unique_ptr<CConnectRow> row);
    CControlRow& AppendControl(std::unique_ptr<CControlRow> row);
    CVariableRow& AppendUserCell(std::unique_ptr<CVariableRow> row);
    CActionRow& AppendAction(std::unique_ptr<CActionRow> row);
    /// Appends a control at the box centre, proportional to the size, with undo; its index, -1
    /// when none could be made.
    int AddControl();
    /// Appends a connection point at (0, 0), proportional to the size, with undo; its index.
    int AppendConnectionPoint();
    /// Append a variable (an action) with undo; its index.
    int AddVariable();
    int AddAction();
    void DeleteConnectionRows() { m_ConnectionPoints.clear(); }
    void DeleteControlRows() { m_Controls.clear(); }

    // ---- The shape table's row counts and geometry rows.

    int GetControlCount() const { return static_cast<int>(m_Controls.size()); }
    int GetConnectionPointCount() const { return static_cast<int>(m_ConnectionPoints.size()); }
    int GetVariableCount() const { return static_cast<int>(m_UserCells.size()); }
    int GetActionCount() const { return static_cast<int>(m_Actions.size()); }
    /// Appends a row to the geometry section at the index, continuing its last real point; the
    /// section's last row index, negative when the figure has no such section. The caller
    /// records the undo.
    virtual int AddGeometryRow(int /*section*/) { return -1; }

    // Glue of the 1-D ends.
    CFigure* GetBeginConnect() const { return m_pBeginConnect; }
    CFigure* GetEndConnect() const { return m_pEndConnect; }
    void SetBeginConnect(CFigure* target) { m_pBeginConnect = target; }
    void SetEndConnect(CFigure* target) { m_pEndConnect = target; }
    int GetBeginConnectKind() const { return m_BeginConnectKind; }
    int GetEndConnectKind() const { return m_EndConnectKind; }
    void SetBeginConnectKind(int kind) { m_BeginConnectKind = kind; }
    void SetEndConnectKind(int kind) { m_EndConnectKind = kind; }
    void Set2DFlag(BOOL is2D) { m_Is2D = is2D ? 1 : 0; }
    /// The point of handle record `index` in local units; (0, 0) for a missing record.
    CDPoint HandleRecordPoint(int index) const;
    /// The box centre: x of handle record 3, y of handle record 1.
    CDPoint BoxCentre() const;
    /// The page extent of the handle records; answers their number.
    int GetHandleExtent(CDPoint& min, CDPoint& max);
    /// FALSE for a 1-D figure glued at both ends when a listed figure holds one of its targets.
    BOOL IsFreeOfTargets(const CFigureList& figures);
    /// Glues an end (FALSE the begin) again as the record says and registers the glue.
    void RestoreGlue(const GlueRecordPayload& glue, BOOL end);
    /// Puts an end (FALSE the begin) at (x, y) in parent units, free of its target.
    void SetEndpointFromRecord(double x, double y, BOOL end);
    void SetOriginX(double x);
    void SetOriginY(double y);
    /// Finds the targets of the ends named by flags (1 begin, 2 end, 4 add, 8 dragging) again
    /// from their positions.
    void RecalcConnectorGlue(int flags);
    /// The Width, Angle and Origin formulas of a 1-D figure on its endpoints.
    void Write1DFormulas();
    /// Sets Glued on the handle records on a vertical line through x (axis 1) or a horizontal
    /// line through y (axis 2).
    void MarkHandlesOnLine(double x, double y, int axis);
    /// Glues a just-placed control to a neighbour's connection point or to guides.
    void GlueControl(CControlRow& control);
    [[nodiscard]] std::unique_ptr<PlacementSnapshot> SavePlacement();
    void RestorePlacement(const PlacementSnapshot& snapshot);
    // The sides of dynamic glue. Side codes: 0 least x, 1 greatest y, 2 greatest x, 3 least y.
    int ExtremeSide(int side);
    void SideBounds(CDRect& bounds);
    int NearestSideTo(CDPoint pagePoint);
    int FindFacingSide(CDPoint pagePoint);
    void NearestSidePair(int& beginIndex, int& endIndex);
    void ChooseDynamicGlueSides(int& beginIndex, int& endIndex);
    /// Handle index of X's side p unless the way from it to Y's side s is blocked by partners
    /// and the way from side a is not.
    int ChooseSide(CFigure& x, const CFigureList& partnersX, CFigure& y,
                   const CFigureList& partnersY, int p, int a, int s);

    // ---- The cells, named as formulas name them. The transform cells come first, in the
    // order in which code walks them.

    CDoubleCell Width;
    CDoubleCell Height;
    CDoubleCell Angle;   // radians, counter-clockwise, about the pin
    CDoubleCell OriginX; // the pin in parent units
    CDoubleCell OriginY;
    CBoolCell FlipX;
    CBoolCell FlipY;
    CDoubleCell LocPinX; // the pin in local units
    CDoubleCell LocPinY;

    // The ends of a 1-D figure in parent units, and the cells of the glue target that they
    // follow. Only 1-D figures use them, so they live in a part made on first use. The
    // non-const accessors make the part; the const ones read a plain 0.0 cell (a reference
    // to no target) when there is none, which is what a part made then would hold.
    CDoubleCell& BeginX() { return Ends().cells[0]; }
    CDoubleCell& BeginY() { return Ends().cells[1]; }
    CDoubleCell& EndX() { return Ends().cells[2]; }
    CDoubleCell& EndY() { return Ends().cells[3]; }
    CRefCell& BeginXRef() { return Ends().refs[0]; }
    CRefCell& BeginYRef() { return Ends().refs[1]; }
    CRefCell& EndXRef() { return Ends().refs[2]; }
    CRefCell& EndYRef() { return Ends().refs[3]; }
    const CDoubleCell& BeginX() const { return m_pEnds ? m_pEnds->cells[0] : PlainEndCell(); }
    const CDoubleCell& BeginY() const { return m_pEnds ? m_pEnds->cells[1] : PlainEndCell(); }
    const CDoubleCell& EndX() const { return m_pEnds ? m_pEnds->cells[2] : PlainEndCell(); }
    const CDoubleCell& EndY() const { return m_pEnds ? m_pEnds->cells[3] : PlainEndCell(); }
    const CRefCell& BeginXRef() const { return m_pEnds ? m_pEnds->refs[0] : PlainEndRef(); }
    const CRefCell& BeginYRef() const { return m_pEnds ? m_pEnds->refs[1] : PlainEndRef(); }
    const CRefCell& EndXRef() const { return m_pEnds ? m_pEnds->refs[2] : PlainEndRef(); }
    const CRefCell& EndYRef() const { return m_pEnds ? m_pEnds->refs[3] : PlainEndRef(); }
    /// The begin and end points (BeginX, BeginY; EndX, EndY), read without making the part.
    CDPoint GetBeginPoint() const { return {BeginX().GetValue(), BeginY().GetValue()}; }
    CDPoint GetEndPoint() const { return {EndX().GetValue(), EndY().GetValue()}; }
    /// Sets BeginX, BeginY, EndX, EndY to the plain values of the two points, in that order,
    /// and gives the four cells for reporting the change.
    std::span<CDoubleCell, 4> SetEndPoints(CDPoint begin, CDPoint end)
    {
        std::array<CDoubleCell, 4>& cells = Ends().cells;
        cells[0].SetDouble(begin.x);
        cells[1].SetDouble(begin.y);
        cells[2].SetDouble(end.x);
        cells[3].SetDouble(end.y);
        return cells;
    }
    /// Whether the end cells have been made. A figure without them has never handed out one
    /// of them: no formula reads them, no registry knows them, and each reads as a new cell.
    bool HasEndCells() const { return m_pEnds != nullptr; }
    /// The four end cells BeginX, BeginY, EndX, EndY when made, else none: for the passes over
    /// a figure's cells that would do nothing to a new plain cell.
    std::span<CDoubleCell> FindEndCells()
    {
        return m_pEnds ? std::span<CDoubleCell>(m_pEnds->cells) : std::span<CDoubleCell>();
    }
    /// Whether the cell is one of the end cells or their references (none when not made).
    bool IsEndCell(const CCell* cell) const
    {
        if (!m_pEnds)
            return false;
        for (int i = 0; i < 4; ++i) {
            if (cell == &m_pEnds->cells[i] || cell == &m_pEnds->refs[i])
                return true;
        }
        return false;
    }

protected:
    /// A figure with the defaults, no parent and no context.
    CFigure();
    /// A new figure inside the parent (not yet added to it) at a page point, with the parent's
    /// context, the page's next id, one drawing unit of size and its pin at the box centre.
    CFigure(CFigure* parent, CDPoint pagePoint);

    /// The initialisation both constructors end with.
    void Init();
    /// Gives a figure without handle records its eight (at size 0, in use, not glued); a
    /// figure that has them keeps them.
    void PlaceHandleRecords();
    /// Marks every handle record not glued.
    void ClearHandlesGlued() { m_HandlesGlued = 0; }
    /// Marks handle record `index` (0..7) glued or not, in use or not.
    void SetHandleGlued(int index, bool glued)
    {
        const auto bit = static_cast<BYTE>(1u << index);
        m_HandlesGlued = static_cast<BYTE>(glued ? m_HandlesGlued | bit : m_HandlesGlued & ~bit);
    }
    void SetHandleInUse(int index, bool inUse)
    {
        const auto bit = static_cast<BYTE>(1u << index);
        m_HandlesOff = static_cast<BYTE>(inUse ? m_HandlesOff & ~bit : m_HandlesOff | bit);
    }

    CDRect m_DisplayRect;
    LineFormat m_Line;
    DWORD m_LockFlags = 0;
    DWORD m_MiscFlags = MiscFlag::Default;
    int m_ResizeBehaviour = 2; // 1: keeps its size when the parent group is resized
    DoubleClickSettings m_DblClick;
    int m_Layer = -1;
    std::unique_ptr<CHyperlink> m_pHyperlink;
    // The name and information texts and the double-click's name and prompt, made when one
    // of them is first set: most figures have none.
    struct InfoTexts {
        std::string name;
        std::string info;
        std::string clickName;
        std::string clickPrompt;
    };
    std::unique_ptr<InfoTexts> m_pTexts;
    CDPoint m_NegLocPin; // (-LocPinX, -LocPinY), the cache every mapping uses
    // The tracked box, made when a drag first sets it.
    CTrackedBoxPart::Box& Track() { return m_Track.Make(); }
    const CTrackedBoxPart::Box& TrackState() const { return m_Track.Read(); }
    CTrackedBoxPart m_Track;
    FigureTransform m_ParentTransform;
    // The sine and cosine of the last angles LocalToParent turned by: a figure's points are
    // mapped many at a time with the same angles.
    struct TurnCache {
        double angle = 0.0;
        double sine = 0.0;
        double cosine = 1.0;
        void Set(double turn)
        {
            if (turn == angle)
                return;
            angle = turn;
            sine = std::sin(turn);
            cosine = std::cos(turn);
        }
    };
    TurnCache m_OwnTurn;
    TurnCache m_OuterTurn;
    CFigure* m_pParent = nullptr;
    CDrawContext* m_pContext = nullptr;
    // The handle records are made from the size ResetHandleRecords last placed them for (see
    // HandleRecords), with their flags beside m_BoundsAnswer.
    CDPoint m_HandleSize;
    std::vector<std::unique_ptr<CConnectRow>> m_ConnectionPoints;
    COptionalRowList<CControlRow> m_Controls;
    COptionalRowList<CVariableRow> m_UserCells;
    COptionalRowList<CActionRow> m_Actions;
    int m_ActiveHandle = -1; // 0..7 a handle; -1 none; -2 / -3 the begin / end end stays glued
    // The cell formula count (CCell::GetFormulaEpoch) at which none of the fixed cells that
    // AttachToContext compiles (FixedCompiledCells) held a formula; 0: not known. Noted after
    // each full compile and after a read, which loads the cells without moving the count.
    std::uint32_t m_PlainCellsEpoch = 0;
    FillFormat m_Fill;
    int m_TrackMode = -1;
    signed char m_BoundsAnswer = -1; // see GetBoundsAnswer
    BYTE m_HandleCount = 0;          // of the handle records: 0 until placed, then 8
    BYTE m_HandlesOff = 0;           // bit i: handle record i not in use
    BYTE m_HandlesGlued = 0;         // bit i: handle record i lies on a glued line
    CDPoint m_BoundsMin; // page units
    CDPoint m_BoundsMax;
    int m_ObjID = 0;
    DWORD m_ChangeFlags = 0;
    DWORD m_nShownSections = SectionKind::All;
    DWORD m_nCollapsedSections = 0;
    int m_BeginConnectKind = GlueMode::Point;
    int m_EndConnectKind = GlueMode::Point;
    CFigure* m_pBeginConnect = nullptr;
    CFigure* m_pEndConnect = nullptr;
    int m_Is2D = 1;
    int m_NextAction = 0;

private:
    inline static std::uint64_t s_ContextEpoch = 0; // see GetContextEpoch
    struct EndPart {
        std::array<CDoubleCell, 4> cells; // BeginX, BeginY, EndX, EndY
        std::array<CRefCell, 4> refs;     // BeginXRef, BeginYRef, EndXRef, EndYRef
    };
    std::unique_ptr<EndPart> m_pEnds; // see BeginX
    EndPart& Ends()
    {
        if (!m_pEnds)
            m_pEnds = std::make_unique<EndPart>();
        return *m_pEnds;
    }
    static const CDoubleCell& PlainEndCell();
    static const CRefCell& PlainEndRef();
    static const std::string& EmptyText();
    /// Parts of the stored figure base (figure_file.cpp).
    void SerializeOwnRows(CArchiveEx& ar, int version);
    void SerializeFormats(CArchiveEx& ar, int version);
    void SerializeHyperlink(CArchiveEx& ar, int version);
    void SerializeEnds(CArchiveEx& ar, int version);

    BOOL HasLock(DWORD bit) const { return (m_LockFlags & bit) != 0; }
    BOOL HasMisc(DWORD bit) const { return (m_MiscFlags & bit) != 0; }
    void RebaseScaledCell(CCell& cell, CCell& base);
    void MakeCellParentRelative(CCell& cell, const char* parentSide, double parentSize);
    void MakeSizeCellParentRelative(CCell& cell, double kx, double ky);
    void ReglueEnd(int end);
    void RebindCell(CCell& cell, CCell& base);
    void CompileCell(CCell& cell);
    /// The figure's own cells that AttachToContext compiles for every kind of figure.
    std::array<CCell*, 8> FixedCompiledCells()
    {
        return {&Width, &Height, &Angle, &OriginX, &OriginY, &FlipX, &FlipY, &m_Fill.FillForegnd};
    }
    void ReglueEndsByPosition(CFigureList* figures);

    // Steps of a drag.
    void BeginRotateTracking(CFigureList* dragList);
    void BeginMoveTracking(CFigureList* dragList);
    /// Glues the begin point of a 1-D figure being drawn to what lies under it.
    void GlueBeginToFigureBelow();
    BOOL GlueBeginToCandidate(CFigure& candidate, CDPoint pagePoint);
    void GlueBeginToConnectionPoint(CFigure& target, int index);
    BOOL SnapBeginIntoGroups(const CFigureList& siblings, CDPoint pagePoint);
    void EndResizeTracking();
    /// Resizes the tracked box from the dragged handle to the pointer (page units).
    void ResizeTrackedBox(CDPoint pagePoint, BOOL alternate);
    void ResizeTrackedThickness(CDPoint pagePoint);
    /// Whether a width or height lock forbids what dragging the sizing handle changes.
    BOOL IsHandleLockedAgainstResize(int handle);
    /// After a resize: a scaled pin puts plain position cells where it lies now; otherwise
    /// PlacePin leaves that to the change processing.
    void PlacePinAfterResize();
    BOOL CanUseResizeHandle(int index);
};
