#pragma once

#include "core/geometric_types.h"
#include "figure/link_registry.h"
#include "platform/win_types.h"
#include "render/gdi_surface.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

class CCell;
class CDC;
class CDrawing;
class CFigure;
class CGluePointIndex;
class CGroupFigure;
class CIntToIntMap;
class CPage;
struct FontDescription;

/// The mapping between document units and device pixels of one view, printout or export, and
/// what figures reach through it: the shown page and the drawing, the current tool and drag,
/// the glue switches, and the change bracket (BeginChange, CellChanged, EndChange) inside which
/// changed cells are collected and their dependants recalculated.
class CDrawContext {
public:
    CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;
    virtual ~CDrawContext();

    /// The screen's pixels per 0.1 mm (from the "DISPLAY" information context), zoom 1, no
    /// tool, glue on, empty rectangles.
    void Init();
    /// Pixels per 0.1 mm of a device with the dots per inch: the pixels per millimetre are
    /// rounded to a whole number first, so 96 dpi gives 0.4, 120 dpi 0.5 and 72 dpi 0.3.
    static double PixelsPerUnitFor(int logPixels);
    /// Recomputes the conversion factors after a change of zoom, drawing scale or resolution.
    void RecalcScale();

    // ---- The overridable conversions, in the order of their slots.

    virtual void SetExportFlag(int flag) { m_bExport = flag; }
    virtual int GetExportFlag() { return m_bExport; }
    virtual double DeviceToDocLength(const double& length, double angle);
    virtual CDRect DeviceToDocRect(RECT rect);
    virtual CDPoint& DeviceToDocSize(CDPoint& vector);
    virtual SIZE& DeviceToDocSizeInt(SIZE& vector);
    virtual CDPoint& DeviceToDocPoint(CDPoint& point);
    virtual double DeviceToDocX(const double& length) { return length * m_DevToDocX; }
    virtual double DeviceToDocY(const double& length) { return length * m_DevToDocY; }
    virtual double DocToDeviceLength(const double& length, double angle);
    virtual RECT DocToDeviceRect(CDRect rect);
    virtual POINT DocToDevicePoint(const CDPoint& point);
    /// DocToDevicePoint of each point, into `device` (as many as `points`).
    virtual void DocToDevicePoints(std::span<const CDPoint> points, std::span<POINT> device);
    virtual CDPoint& DocToDeviceSize(CDPoint& vector);
    virtual SIZE& DocToDeviceSizeInt(SIZE& vector);
    virtual CDPoint DocToDevicePointD(CDPoint point);
    virtual double UnitsToPixelsX(const double& length) { return length * m_PixelsPerUnitX; }
    virtual double UnitsToPixelsY(const double& length) { return length * m_PixelsPerUnitY; }
    virtual double DocToDeviceX(const double& length) { return length * m_DocToDevX; }
    virtual double DocToDeviceY(const double& length) { return length * m_DocToDevY; }
    virtual CDPoint GetAreaOrigin() { return {}; }
    virtual double GetPageWidth();
    virtual double GetPageHeight();
    virtual CDPoint GetPageCenter();
    virtual void SetPageWidth(double /*width*/) {}
    virtual void SetPageHeight(double /*height*/) {}
    virtual void IncludeFigure(CFigure* /*figure*/) {}

    // ---- What the context shows.

    CPage* GetPage() const { return m_pPage; }
    void SetPage(CPage* page) { m_pPage = page; }
    /// The root group of the shown page, or none.
    CGroupFigure* GetPageRoot() const;
    CDrawing* GetDrawing() const { return m_pDrawing; }
    void SetDrawing(CDrawing* drawing) { m_pDrawing = drawing; }
    void GetDrawingAndPage(CDrawing*& drawing, CPage*& page) const
    {
        drawing = m_pDrawing;
        page = m_pPage;
    }
    /// The next free figure id of the shown page; 0 without a page.
    int NextFreeId();
    /// The old-to-new id pairs of a paste or duplication under way, or none.
    CIntToIntMap* GetIdRenumberMap() const { return m_pIdRenumberMap; }
    void SetIdRenumberMap(CIntToIntMap* map) { m_pIdRenumberMap = map; }
    /// Makes the context's own id map (replacing an old one) and installs it while figures are
    /// inserted; DeleteHelper removes it again (and leaves a map installed by others alone).
    void CreateHelper();
    void DeleteHelper();
    /// The glue points of the page being bound to this context, while it is bound, or none.
    CGluePointIndex* GetBindGlueIndex() const { return m_pBindGlueIndex; }
    void SetBindGlueIndex(CGluePointIndex* index) { m_pBindGlueIndex = index; }
    int GetToolCode() const { return m_ToolCode; }
    void SetToolCode(int tool) { m_ToolCode = tool; }
    int GetDragAction() const { return m_DragAction; }
    void SetDragAction(int action) { m_DragAction = action; }
    int GetConnectionMode() const { return m_ConnectionMode; }
    void SetConnectionMode(int mode) { m_ConnectionMode = mode; }
    std::vector<CFigure*>& GetDragList() { return m_DragList; }
    CDRect& GetLimitRect() { return m_LimitRect; }
    void SetLimitRect(const CDRect& rect) { m_LimitRect = rect; }
    void SetChangeRect(const CDRect& rect) { m_ChangeRect = rect; }
    const CDRect& GetChangeRect() const { return m_ChangeRect; }
    /// Widens the pending repaint rectangle to take in the area; an empty area is ignored and
    /// an empty pending rectangle becomes the area.
    void AddChangeRect(const CDRect& rect);
    void SetClientRect(const RECT& rect) { m_ClientRect = rect; }
    const RECT& GetClientRect() const { return m_ClientRect; }
    BOOL IsGlueOn() const { return m_bGlue; }
    void SetGlueOn(BOOL on) { m_bGlue = on; }
    /// The five further glue switches; the second lets points glue to guides.
    std::array<int, 5>& GetGlueTargets() { return m_GlueTargets; }
    int GetPrintScale() const { return m_nPrintScale; }
    void SetPrintScale(int scale) { m_nPrintScale = scale; }

    // ---- Drawing surfaces.

    /// The surface figures draw through: the context's own screen surface unless printing or
    /// an export installed another.
    CGdiSurface* GetSurface() const { return m_pSurface.get(); }
    /// Installs another surface and hands back the previous one; none changes nothing.
    std::unique_ptr<CGdiSurface> SetSurface(std::unique_ptr<CGdiSurface> surface);
    /// Gives the current surface the device context of a paint or mouse action (none when done).
    void SetDC(CDC* dc) { m_pSurface->SetDC(dc); }
    CDC* GetDC() const { return m_pSurface->GetDC(); }
    /// The surface holding the handle glyph sheet while selection marks are drawn.
    CGdiSurface* GetGlyphSurface() { return &m_GlyphSurface; }
    void SetGlyphSurfaceDC(CDC* dc) { m_GlyphSurface.SetDC(dc); }

    // ---- Scales.

    double GetZoom() const { return m_Zoom; }
    /// The zoom, exactly 1 within 0.99 to 1.01 (both included): text drawn there is drawn as at 1.
    double GetSnappedZoom() const { return m_Zoom >= 0.99 && m_Zoom <= 1.01 ? 1.0 : m_Zoom; }
    /// A font size in points as device pixels at the current resolution and zoom, rounded by
    /// RoundToInt.
    int PointsToPixels(double points) const;
    /// The screen's vertical dots per inch and its pixels per 0.1 mm, as read at Init; printing
    /// changes the current pixels per unit but not these.
    int GetScreenDpiY() const { return m_nLogPixelsY; }
    double GetScreenPixelsPerUnitY() const { return PixelsPerUnitFor(m_nLogPixelsY); }
    /// Stores the zoom; RecalcScale applies it.
    void SetZoom(double zoom) { m_Zoom = zoom; }
    double GetScaleByZoom() const { return m_ScaleByZoom; }
    double GetDocToDeviceX() const { return m_DocToDevX; }
    double GetDocToDeviceY() const { return m_DocToDevY; }
    double GetDeviceScale() const { return m_DeviceScale; }
    double GetDeviceScaleX() const { return m_DeviceScaleX; }
    double GetDeviceScaleY() const { return m_DeviceScaleY; }
    double GetPixelsPerUnitX() const { return m_PixelsPerUnitX; }
    double GetPixelsPerUnitY() const { return m_PixelsPerUnitY; }
    void SetPixelsPerUnitX(double pixels) { m_PixelsPerUnitX = pixels; }
    void SetPixelsPerUnitY(double pixels) { m_PixelsPerUnitY = pixels; }
    CDPoint& GetOrigin() { return m_Origin; }
    CDPoint& GetScrollOffset() { return m_ScrollOffset; }
    /// A vector in document units that DocToDevicePoint adds to every point (a shadow is its
    /// figure drawn shifted by the drawing's shadow offsets); (0, 0) outside such a drawing.
    void SetDocumentShift(double dx, double dy) { m_DocumentShift.Set(dx, dy); }
    const CDPoint& GetDocumentShift() const { return m_DocumentShift; }
    /// Keeps the screen mapping (page offset, scroll origin, pixels per unit and zoom) while
    /// a printout puts the printer's values in its place.
    void SaveViewState();
    /// Exchanges the current mapping with the kept one.
    void SwapViewState();
    /// The drawing's scale factor; 1 without a drawing.
    double GetDrawingScale() const;
    void SetDrawingScale(double scale);
    double GetShadowOffsetX() const;
    double GetShadowOffsetY() const;

    // ---- Colours and fonts of the bound drawing.

    /// The colour at the index of the drawing's table; the default table's colour without a
    /// drawing, black outside 0 to 255.
    COLORREF GetColor(int index) const;
    /// The first index whose colour equals the colour exactly; -1 when none does or without a
    /// drawing.
    int FindColorIndex(COLORREF color) const;
    /// The drawing's font at the index (CDrawing::GetFontRecord); the default font without a
    /// drawing.
    const FontDescription& GetFontDescription(int index) const;

    // ---- Layers and undo.

    /// what 1: the layer is hidden; 2: locked; 3: either; other values and layers that name
    /// none answer FALSE.
    BOOL IsLayerBlocked(int layer, int what) const;
    /// Whether the drawing's undo history is recording a step; FALSE for no context.
    static BOOL IsRecordingUndo(const CDrawContext* context);

    // ---- The change bracket, forwarded to the shown page and its link registry. Without a
    // page they do nothing.

    void BeginChange();
    /// Schedules the dependants of a changed cell; FALSE when it is already pending.
    BOOL CellChanged(CCell* cell, CFigure* figure);
    /// Makes this context the formula evaluator's current one and ends the page's batch.
    RecalcResult EndChange();
    void SetPageModified(BOOL modified);
    void SetRepaintPending(BOOL pending);
    /// Asks the views to re-check the handles of their selections at the page's next flush.
    void RequestHandleCheck();
    void AddChangedFigure(CFigure* figure);
    BOOL IsCellNotPending(const CCell* cell) const;
    void UnscheduleCell(const CCell* cell);

    // ---- Glue and references, forwarded to the shown page's link registry.

    void AddGlue(CFigure* figure, CFigure* target);
    void RemoveGlue(CFigure* figure, CFigure* target, int ends);
    /// Unglues every figure glued to the target and forgets the target.
    void DetachAllFromTarget(CFigure* target);
    void DetachFromConnectionPoint(CFigure* target, int index);
    void MarkGluedForRecalc(CFigure* target);
    void CopyGlueList(CFigure* target, std::vector<CFigure*>& out) const;
    void GetGluedConnectors(CFigure* target, std::vector<CFigure*>& out) const;
    /// Moves the glue of `original` and its members to `replacement` and its members (the
    /// same order), both as targets and as glued figures.
    void ReplaceGlueTargets(CFigure* original, const std::vector<CFigure*>& originalMembers,
                            CFigure* replacement, const std::vector<CFigure*>& replacementMembers);
    /// Forgets the cell as a referenced cell; with clearCells its readers keep plain values.
    void RemoveReferences(CCell* cell, BOOL clearCells);
    /// Forgets the cell as a reader.
    void RemoveCellLinks(CCell* cell);

private:
    /// The mapping values that printing exchanges with the screen's.
    struct ViewState {
        CDPoint scrollOffset;
        CDPoint origin;
        double pixelsPerUnitX = 0.0;
        double pixelsPerUnitY = 0.0;
        double zoom = 1.0;
    };

    CLinkRegistry* GetLinks() const;

    CDRect m_ChangeRect;
    RECT m_ClientRect{};
    BOOL m_bGlue = TRUE;
    std::array<int, 5> m_GlueTargets{0, 1, 0, 0, 1};
    std::vector<CFigure*> m_DragList;
    CDRect m_LimitRect;
    int m_DragAction = 0;
    int m_ToolCode = 0;
    CPage* m_pPage = nullptr;
    CDrawing* m_pDrawing = nullptr;
    int m_ConnectionMode = 0;
    std::unique_ptr<CGdiSurface> m_pSurface = std::make_unique<CGdiSurface>();
    CGdiSurface m_GlyphSurface;
    int m_nLogPixelsX = 0;
    int m_nLogPixelsY = 0;
    double m_PixelsPerUnitX = 0.0;
    double m_PixelsPerUnitY = 0.0;
    double m_DevToDocX = 0.0;
    double m_DevToDocY = 0.0;
    double m_DocToDevX = 0.0;
    double m_DocToDevY = 0.0;
    double m_DeviceScaleX = 0.0;
    double m_DeviceScaleY = 0.0;
    double m_ScaleByZoom = 1.0;
    double m_DeviceScale = 0.0;
    double m_Zoom = 1.0;
    CDPoint m_Origin;
    CDPoint m_ScrollOffset;
    CDPoint m_DocumentShift;
    ViewState m_SavedViewState;
    int m_bExport = 0;
    int m_nPrintScale = 1;
    CIntToIntMap* m_pIdRenumberMap = nullptr;
    CGluePointIndex* m_pBindGlueIndex = nullptr;
    std::unique_ptr<CIntToIntMap> m_pHelper;
};
