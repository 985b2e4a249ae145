#pragma once

#include "platform/framework/wnd.h"
#include "platform/gdi/bitmap.h"

#include <memory>

class CPreviewBar;
class CPrinterDC;
class CSchematView;
struct CPrintInfo;

/// The print preview: the sheets that Print would give, drawn by the view's OnPrint at the
/// printer's resolution and shown scaled, in the main window's client area in place of the
/// document windows. It shows the whole sheet, or zoomed in, where the middle button pans it
/// (not with Ctrl) and the wheel scrolls it (not with Shift or Ctrl; unzoomed it turns the
/// sheets). Escape closes it. Its background is the setting "AppColor".
class CPrView : public CWnd {
public:
    static constexpr const char* kClassName = "CPrView";
    /// The preview's bar of commands.
    static constexpr UINT kToolbarId = 30723;
    // Commands of the preview's bar.
    static constexpr UINT kPrintCommand = 57607;
    static constexpr UINT kNextCommand = 59921;
    static constexpr UINT kPreviousCommand = 59922;
    static constexpr UINT kZoomInCommand = 59924;
    static constexpr UINT kZoomOutCommand = 59925;
    static constexpr UINT kCloseCommand = 59926;
    /// The zoom steps: the whole sheet in the window, the sheet's real size, twice that.
    static constexpr int kMaxZoom = 2;

    CPrView();
    ~CPrView() override;
    virtual const char* GetRuntimeClassName() const { return kClassName; }

    /// Makes the window over the parent's client area, below the bar of buttons.
    BOOL Create(CWnd* parent);
    /// Lays the bar and the preview over the parent's client area again (the parent was
    /// resized).
    void FitToParent();
    /// The bar of buttons above the preview; none before Create.
    CPreviewBar* GetToolBar() const { return m_pToolBar.get(); }
    /// Takes the print view: its preparation for the preview (the default printer, the tiles,
    /// the first sheet of the page it shows) and the start of printing. FALSE when the printer
    /// cannot be prepared.
    BOOL SetPrintView(CSchematView* view);
    CSchematView* GetPrintView() const { return m_pPrintView; }
    /// Ends the preview: printing ends, the window goes and the document windows come back.
    void ClosePreview();

    /// The sheet shown (from 1) and the number of sheets.
    UINT GetCurrentSheet() const;
    UINT GetSheetCount() const;
    BOOL SetCurrentSheet(UINT sheet);
    /// The sheet as it prints: the whole paper at the printer's resolution. FALSE for a sheet
    /// that does not exist.
    BOOL RenderSheet(UINT sheet, CBitmap& image);

    int GetZoomState() const { return m_nZoom; }
    void SetZoomState(int zoom);
    /// The scroll position (pixels of the zoomed sheet) and its largest values.
    POINT GetScrollPosition() const { return m_Scroll; }
    SIZE GetScrollLimit() const;
    /// Pans by (dx, dy) within the limits; FALSE when nothing moved.
    BOOL PanBy(int dx, int dy);
    /// Where the sheet is drawn in the client area.
    RECT GetSheetRect() const;

    /// The preview window alive now, or none.
    static CPrView* GetActive();

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnMButtonDown(UINT flags, CPoint point) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

private:
    /// The bar's buttons follow the sheet and the zoom.
    void UpdateToolBar();
    /// Brings the shown sheet's image up to date.
    BOOL UpdateSheetImage();
    /// The window's scroll styles follow whether the zoomed sheet is larger than the client.
    void UpdateScrollStyles();

    CSchematView* m_pPrintView = nullptr;
    std::unique_ptr<CPreviewBar> m_pToolBar;
    std::unique_ptr<CPrintInfo> m_pInfo;
    std::unique_ptr<CPrinterDC> m_pPreviewDC;
    CBitmap m_Sheet;
    SIZE m_SheetSize{};
    UINT m_nImageSheet = 0; // the sheet m_Sheet holds; 0 for none
    int m_nZoom = 0;
    POINT m_Scroll{};
    bool m_bPrinting = false;
};
