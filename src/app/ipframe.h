#pragma once

#include "platform/framework/frame_wnd.h"

#include <memory>
#include <string>
#include <vector>

class CComboBox;
class CComboEx;
class CFontCombo;
class CFontNameBox;
class CFontSizeBox;
class CIndicatorStatusBar;
class CLibraryBar;
class COleDropTarget;
class COwnerDrawMenu;
class CPopupToolWnd;
class CToolBarEx;
class CZoomBox;
class CZoomCombo;
struct OwnerDrawItem;
struct OwnerDrawMeasure;

/// The frame of a drawing edited inside another program's window: the view sits in it, and its
/// standard, format and text bars and the library bar live in the container's frame (owned by
/// this frame, which gets their commands and palette requests). It has no formula bar, and its
/// status bar is never made as a window, so the panes written through it change nothing.
/// The application's accessors answer its bars while it is the main window.
class CInPlaceFrame : public CFrameWnd {
public:
    static constexpr UINT kStandardBarId = 59392;
    static constexpr UINT kFormatBarId = 59392;
    static constexpr UINT kTextBarId = 59394;

    CInPlaceFrame();
    ~CInPlaceFrame() override;

    const char* GetRuntimeClassName() const override { return "CInPlaceFrame"; }

    /// Makes the frame as a child of the container's document window at the rectangle, then
    /// its bars in the container's frame; FALSE (nothing left) when either fails.
    BOOL CreateInPlace(CFrameWnd* containerFrame, CWnd* documentWindow, const RECT& rect);
    int OnCreate() override;
    /// The standard, format and text bars and the library bar in the container's frame, with
    /// the hosted boxes; FALSE when one cannot be made.
    virtual BOOL OnCreateControlBars(CFrameWnd* containerFrame, CFrameWnd* documentFrame);
    /// The bars live in the container's frame: they go first, explicitly.
    void OnDestroy() override;
    /// Ends the in-place activation (Esc, the view's cancel command): the bars leave the
    /// container's frame, the frame hides and the document is no longer active in place. The
    /// container destroys the frame; nothing of the document closes.
    void OnClose() override;

    // ---- Pop-up palettes, as the main frame's, with this frame's list and bars.

    LRESULT OnPopupToolbar(UINT id, const RECT* buttonRect);
    LRESULT OnClosePopup(CPopupToolWnd* palette);
    void OnExitMenuLoop();
    /// Menu items drawn by their owner-drawn menu, whatever their control id.
    BOOL OnDrawItem(OwnerDrawItem* item);
    BOOL OnMeasureItem(OwnerDrawMeasure* measure);
    BOOL PreTranslateMessage(MSG* message) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const std::vector<CPopupToolWnd*>& GetPopupList() const { return m_PopupList; }

    /// Open Library (Ctrl+Shift+O) while in place: the chosen libraries open in this frame's
    /// library bar, which shows once it holds one.
    void OnOpenLibrary();

    // ---- The bars and boxes, for the application's accessors.

    CIndicatorStatusBar* GetStatusBar() const { return m_pStatusBar.get(); }
    CToolBarEx* GetStandardToolBar() const { return m_pStandardBar.get(); }
    CToolBarEx* GetFormatToolBar() const { return m_pFormatBar.get(); }
    CToolBarEx* GetTextToolBar() const { return m_pTextBar.get(); }
    CLibraryBar* GetLibraryBar() const { return m_pLibraryBar.get(); }
    CZoomCombo* GetZoomCombo() const;
    CComboBox* GetLayerCombo() const { return m_pLayerCombo; }
    CFontCombo* GetFontNameCombo() const;
    CComboEx* GetFontSizeCombo() const;
    CFrameWnd* GetContainerFrame() const { return m_pContainerFrame; }
    BOOL IsDropTargetRegistered() const;

private:
    /// Tracks the owner-drawn menu of a menu palette below the point, this frame its owner.
    void TrackInPlaceMenu(COwnerDrawMenu& menu, UINT resourceId, POINT point);
    void ClosePalettes();
    void DestroyBars();

    // The status bar object exists, but no window is ever made for it.
    std::unique_ptr<CIndicatorStatusBar> m_pStatusBar;
    std::unique_ptr<CToolBarEx> m_pTextBar;
    std::unique_ptr<CToolBarEx> m_pStandardBar;
    std::unique_ptr<CToolBarEx> m_pFormatBar;
    // The boxes belong to their toolbars.
    CZoomBox* m_pZoomCombo = nullptr;
    CComboBox* m_pLayerCombo = nullptr;
    CFontNameBox* m_pFontNameCombo = nullptr;
    CFontSizeBox* m_pFontSizeCombo = nullptr;
    std::unique_ptr<CLibraryBar> m_pLibraryBar;
    std::unique_ptr<COleDropTarget> m_pDropTarget;
    std::vector<CPopupToolWnd*> m_PopupList;
    CFrameWnd* m_pContainerFrame = nullptr;
    // The boxes the documents reached before this frame made its own, given back as it goes.
    CFontCombo* m_pPreviousFontNames = nullptr;
    CComboEx* m_pPreviousFontSizes = nullptr;
};
