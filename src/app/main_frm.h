#pragma once

#include "document/main_menu_link.h"
#include "platform/controls/rich_edit.h"
#include "platform/framework/mdi.h"

#include <memory>
#include <string>
#include <vector>

class CCalcEdit;
class CComboBox;
class CComboEx;
struct CDragRecord;
class CFontCombo;
class CIndicatorStatusBar;
class CLibraryBar;
class COwnerDrawMenu;
class CPopupToolWnd;
class CCmdUI;
class CSchematView;
class CFontNameBox;
class CFontSizeBox;
class CToolBarEx;
class CZoomBox;
class CZoomCombo;

/// The main window: the frame around the document windows, with the menu and accelerators of
/// resource 110, the standard, format, text and formula toolbars with their boxes, the status
/// bar and the library bar. It accepts dropped files, shows command prompts and writes the
/// settings when it closes.
class CMainFrame : public CMDIFrameWnd, public CNotifyTarget, public CMainMenuLink {
public:
    CMainFrame();
    ~CMainFrame() override;

    // ---- the Undo and Redo items, whose texts the documents renew (the menu shown)
    std::string_view GetWindowClassName() const override { return GetRuntimeClassName(); }
    BOOL GetMenuItemText(UINT id, std::string& text) const override;
    void SetMenuItemText(UINT id, std::string_view text) override;

    const char* GetRuntimeClassName() const override { return "CMainFrame"; }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    /// Makes the window; the library bar then docks in the left dock area of the window.
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    /// Closing the main window writes the settings first, whatever follows.
    void OnClose() override;

    // ---- The bars and boxes (each bar by its member: two toolbars share the id 59392).

    CIndicatorStatusBar* GetStatusBar() const { return m_pStatusBar.get(); }
    CToolBarEx* GetStandardToolBar() const { return m_pStandardBar.get(); }
    CToolBarEx* GetFormatToolBar() const { return m_pFormatBar.get(); }
    CToolBarEx* GetTextToolBar() const { return m_pTextBar.get(); }
    CToolBarEx* GetFormulaBar() const { return m_pFormulaBar.get(); }
    CLibraryBar* GetLibraryBar() const { return m_pLibraryBar.get(); }
    /// The zoom box (1171) of the standard bar, as the view sees it.
    CZoomCombo* GetZoomCombo() const;
    /// The layer box (1192) of the format bar.
    CComboBox* GetLayerCombo() const { return m_pLayerCombo; }
    /// The font-name box (1187) of the text bar, as the documents and views see it.
    CFontCombo* GetFontNameCombo() const;
    /// The font-size box (1188) of the text bar, as the views see it.
    CComboEx* GetFontSizeCombo() const;
    /// The formula edit (32878) of the formula bar.
    CCalcEdit* GetFormulaEdit() const { return m_pFormulaEdit; }
    /// The hosted box windows, for layout and painting.
    CComboBox* GetZoomBox() const;
    CComboBox* GetFontNameBox() const;
    CComboBox* GetFontSizeBox() const;

    // ---- Prompts.

    /// Sets the status bar's message pane: the text when given, else the prompt of the id
    /// (empty for 0). Answers the previous message id.
    UINT SetStatusText(UINT id, const char* text);
    /// The prompt of a command: its string up to the first newline; for the figure actions
    /// 33049 to 33058 the active drawing view's prompt (empty without one).
    void GetCommandPrompt(UINT id, std::string& text) const;
    void GetMessageString(UINT id, std::string& text) const override;
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam) override;
    /// The in-place text editor changed its insert mode: the flag follows and the status bar
    /// repaints at once.
    void OnTextBoxNotify();
    /// The in-place text editor's notices (its insert mode changed).
    LRESULT OnNotify(NMHDR* header) override;
    /// Switches the insert mode of the open in-place text editor (a double click on OVR);
    /// nothing while none is open.
    void ToggleEditorInsertMode();

    // ---- Commands and messages.

    /// Close All: the same checks as closing, then every document closes; the program stays.
    void OnCloseAll();
    /// Close Window: WM_CLOSE to the active document window, when there is one.
    void OnCloseWindow();
    /// Status Bar: shows or hides the bar at once; "ViewStatusBar" follows.
    void OnViewStatusBar();
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    // ---- context help
    /// A help request: the help shows the topic of its context (help_commands.cpp).
    BOOL OnHelpInfo(HELPINFO* info) override;
    // ---- end of context help
    /// An open print preview follows the window's size.
    void OnSize(UINT type, int cx, int cy) override;
    /// A notification of the zoom box (its code): the active drawing view drops the list,
    /// takes the focus back or applies the box's text.
    void OnZoomBoxNotify(UINT code);
    /// The pressed buttons of the format and text bars come up when a menu loop ends.
    void OnExitMenuLoop();
    int OnCreate() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The direct-print requests received (command 57608).
    int GetPrintRequestCount() const { return m_nPrintRequests; }

    // ---- Drag and drop between drawing views.

    /// Where a drag of figures started and where the pointer is now (the views and the
    /// figures they showed); all zero while no drag runs. The drawing views fill it.
    CDragRecord& GetDragRecord() { return *m_pDragRecord; }

    // ---- Library commands (main_frm_library.cpp).

    /// Open Library: the chosen library files open in the library bar, which shows.
    void OnOpenLibrary();
    /// New Library: an untitled library in the libraries folder; the bar shows.
    void OnNewLibrary();
    /// A new untitled document in the object-editing window ("EditObject" template).
    void OnEditObject();
    /// Libraries (F4): shows the library bar, or hides it when it is shown.
    void OnViewLibraries();
    /// Checked while the bar shows; enabled while it shows or a library is open.
    void OnUpdateViewLibraries(CCmdUI& ui);
    /// The commands the library bar carries out, by id.
    void OnLibraryCommand(UINT id);
    void OnUpdateAlwaysEnabled(CCmdUI& ui);
    /// Enabled while the bar shows a current library.
    void OnUpdateLibraryCommand(CCmdUI& ui);
    void OnUpdateLibraryItemCommand(CCmdUI& ui);
    /// Paste Item: the clipboard's figures become a new item of the current library.
    void OnPasteLibraryItem();
    /// Enabled while the clipboard offers a drawing's figures or a library item.
    void OnUpdatePasteLibraryItem(CCmdUI& ui);
    void OnUpdateCopyLibraryItem(CCmdUI& ui);
    void OnUpdateCutLibraryItem(CCmdUI& ui);

    // ---- Pop-up palettes (main_frm_palettes.cpp).

    /// "Popup toolbar": opens the palette of the button's command below its screen rectangle;
    /// -1 for a command without a palette.
    LRESULT OnPopupToolbar(UINT id, const RECT* buttonRect);
    /// "Close popup": the palette leaves the list and the pressed buttons of the format and
    /// text bars rise.
    LRESULT OnClosePopup(CPopupToolWnd* palette);
    /// The open palettes take every message of the thread first.
    BOOL PreTranslateMessage(MSG* message) override;
    /// The colour palettes open now, oldest first.
    const std::vector<CPopupToolWnd*>& GetPopupList() const { return m_PopupList; }

private:
    /// Registers the library commands and their states.
    void AddLibraryCommands();
    /// Tracks the owner-drawn menu of a menu palette below the point.
    void TrackPaletteMenu(COwnerDrawMenu& menu, UINT resourceId, POINT point);
    /// The palettes' messages: the two registered ones, the menu loop's end and the owner-drawn
    /// items; `handled` FALSE for any other.
    LRESULT RoutePaletteMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    /// Deletes the open palettes as the frame goes.
    void ClosePalettesForExit();

    void OnFilePrintDirect();
    /// Builds the bars and their boxes; FALSE when one cannot be made.
    BOOL CreateBars();
    /// Closes as far as Close All and closing share: FALSE when something refused.
    BOOL CanCloseAll();

    std::unique_ptr<CDragRecord> m_pDragRecord;
    std::unique_ptr<CIndicatorStatusBar> m_pStatusBar;
    std::unique_ptr<CToolBarEx> m_pFormulaBar;
    std::unique_ptr<CToolBarEx> m_pTextBar;
    std::unique_ptr<CToolBarEx> m_pStandardBar;
    std::unique_ptr<CToolBarEx> m_pFormatBar;
    std::unique_ptr<CLibraryBar> m_pLibraryBar;
    // The boxes belong to their toolbars.
    CZoomBox* m_pZoomCombo = nullptr;
    CComboBox* m_pLayerCombo = nullptr;
    CFontNameBox* m_pFontNameCombo = nullptr;
    CFontSizeBox* m_pFontSizeCombo = nullptr;
    CCalcEdit* m_pFormulaEdit = nullptr;
    int m_nPrintRequests = 0;
    std::size_t m_nFontListener = 0; // ---- printer fonts: the notice of changed fonts
    /// The colour palettes open, from their creation to their "Close popup".
    std::vector<CPopupToolWnd*> m_PopupList;
};

/// The format and text bars of the main frame bring their buttons up to date from the command
/// handlers (a drawing view takes the focus); nothing without the program's main frame.
void UpdateFormatAndTextBars();

/// The in-place text editor opens: the main frame shows its text and format bars (at once, so
/// that the view has its new size before the editor is placed); nothing without the program's
/// main frame.
void ShowTextAndFormatBars();

/// The picture of the command in the main frame's strip of its standard (125), format (133) or
/// text (198) bar; -1 when the bar has no such button.
int GetMainBarPicture(UINT bitmapId, UINT command);

/// The main frame's zoom box as the drawing views see it; none without the program's frame.
CZoomCombo* GetMainFrameZoomCombo();

/// Ctrl+F while a text is edited: the main frame's font-name box takes the focus and drops
/// its list down; FALSE without the program's frame.
BOOL DropDownFontNameBox();
