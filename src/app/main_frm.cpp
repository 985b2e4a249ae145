/*
 * Builds and runs the main window's outer parts: toolbars with hosted boxes, a status bar and a
 * library bar. Window creation reaches OnCreate, which calls CreateBars, and LoadFrame docks the
 * library bar once that has succeeded. Afterwards commands arrive through handlers registered in
 * the constructor, while box notifications and prompts are passed on to the active drawing view.
 * Closing runs in a fixed order, from saving settings through the checks that may refuse to
 * destroying the window. The free functions at the end find the frame through the application
 * object and do nothing useful without it.
 */
#include "app/main_frm.h"
#include "app/splash_wnd.h" // ---- the splash
#include "platform/gdi/installed_fonts.h" // ---- printer fonts

#include "app/app_settings.h"
#include "app/schemat_app.h"
#include "app/status_panes.h"
#include "app/toolbar.h"
#include "app/toolbar_boxes.h"
#include "app/toolbar_calc_edit.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "interaction/layer_box.h"
#include "library/library_bar.h"
#include "platform/controls/static_ctrl.h"
#include "platform/framework/document.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"
#include "platform/text/win_format.h"
#include "text/editing/text_edit_ctrl.h"
#include "view/pr_view.h"
#include "view/schemat_view.h"
#include "view/schemat_view_print.h" // ---- printing

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr UINT IDB_STANDARD_BAR = 125;
constexpr UINT IDB_FORMAT_BAR = 133;
constexpr UINT IDB_TEXT_BAR = 198;
constexpr UINT IDB_FORMULA_BAR = 207;
constexpr UINT IDB_ALIGN = 210;
constexpr UINT IDB_DISTRIBUTE = 212;
constexpr UINT IDB_SAME_STYLE = 243;

constexpr UINT ID_TEXT_BAR = 59394;
constexpr UINT ID_FORMULA_BAR = 59395;
constexpr UINT ID_LABEL = 32897;
constexpr UINT ID_ZOOM_COMBO = 1171;
constexpr UINT ID_LAYER_COMBO = 1192;
constexpr UINT ID_FONT_NAME_COMBO = 1187;
constexpr UINT ID_FONT_SIZE_COMBO = 1188;
constexpr UINT ID_FORMULA_EDIT = 32878;
constexpr UINT ID_FORMULA_CANCEL = 32879;
constexpr UINT ID_FORMULA_ACCEPT = 32880;
constexpr UINT ID_FORMULA_CHANGE = 32979;
constexpr UINT ID_CLOSE_ALL = 33205;
constexpr UINT ID_CLOSE_WINDOW = 33370;
constexpr UINT ID_VIEW_STATUS_BAR = 1260;
// Both ends belong to the range, so ten ids, 33049 to 33058, get their prompt from the active
// drawing view instead of the string table.
constexpr UINT ID_FIRST_ACTION = 33049;
constexpr UINT ID_LAST_ACTION = 33058;
constexpr UINT ID_TEXT_EDITOR = 1172;

constexpr UINT IDS_LINE_LABEL = 33187;
constexpr UINT IDS_FILL_LABEL = 33188;
constexpr UINT IDS_TEXT_LABEL = 33189;
constexpr UINT IDS_LIBRARIES = 33190;
constexpr UINT IDS_LAYER = 33194;

// Shared by the standard, format and text bars; the formula bar spells out its own style, without
// CBRS_HIDE_INPLACE.
constexpr UINT kToolBarStyle =
    WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_HIDE_INPLACE;

// A 0 is a separator and takes a place in the bar but no picture in the bitmap strip. CreateBars
// puts the zoom box at index 34, the middle one of the three zeros near the end, so adding or
// removing an entry before it means changing that index too.
constexpr std::array<UINT, 40> kStandardButtons{
    57600, 57601, 57603, 0, 57607, 57609, 0,     57635, 57634, 57637, 0, 57643, 57644, 0,     32852,
    0,     32774, 32778, 0, 32777, 32787, 32788, 32789, 32790, 32791, 0, 32823, 33214, 32824, 33224,
    0,     1189,  1190,  0, 0,     0,     32799, 32813, 32815, 33027};

// The zeros at indexes 0 and 6 are the places of the two labels, and the last one, index 33, is
// the place of the layer box.
constexpr std::array<UINT, 34> kFormatButtons{
    0,     32899, 32900, 32901, 32896, 0,     0,     32786, 32902, 32854, 0,     32862,
    32869, 33235, 33238, 0,     32841, 33215, 33232, 33233, 33158, 0,     32792, 32793,
    32784, 32785, 0,     32843, 33159, 0,     32927, 32847, 0,     0};

// The first three zeros hold the text label, the font-name box and the font-size box, in that
// order.
constexpr std::array<UINT, 20> kTextButtons{0,    0,    0,    1173, 1174, 1175, 1249,
                                            1176, 1177, 1178, 0,    1179, 1180, 1181,
                                            0,    1183, 1184, 1185, 0,    33236};

// The formula edit is placed over the zero at index 2.
constexpr std::array<UINT, 4> kFormulaButtons{ID_FORMULA_CANCEL, ID_FORMULA_ACCEPT, 0, 0};

constexpr std::array<UINT, 6> kAlignCommands{32863, 32864, 32865, 32866, 32867, 32868};
constexpr std::array<UINT, 8> kDistributeCommands{32870, 32871, 32872, 32873,
                                                  32874, 32875, 32876, 32877};
constexpr std::array<UINT, 4> kSameStyleCommands{33235, 33002, 33000, 33001};

constexpr std::array<UINT, 7> kFormatPopups{32900, 32901, 32896, 32902, 32899, 32786, 32854};
constexpr std::array<UINT, 2> kTextPopups{1175, 1249};

// The size box has no CBS_SORT style, so the list shows this order. Sorting as text would put "10"
// before "6".
constexpr std::array<int, 17> kFontSizes{6,  8,  9,  10, 11, 12, 14, 16, 18,
                                         20, 22, 24, 26, 28, 36, 48, 72};

/// A control's rectangle as InsertControl takes it: (-width, -height, 0, 0).
RECT ControlRect(int width, int height)
{
    // The negative left and top carry the size: a width of 55 and a height of 185 become (-55,
    // -185, 0, 0).
    return RECT{-width, -height, 0, 0};
}

/// A box made by the frame over a separator of the bar; none when it cannot be made.
template <typename Box>
Box* InsertBox(CToolBarEx& bar, int index, UINT id, DWORD style, int width, int height)
{
    // Until InsertControl takes it over, the box is owned here, so a failed Create deletes it and
    // the caller's pointer stays null.
    auto box = std::make_unique<Box>();
    if (!box->Create(style | WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, &bar, id))
        return nullptr;
    // Ownership moves to the bar and the frame keeps a plain pointer. The cast back is sound
    // because the control handed over is a Box.
    return static_cast<Box*>(bar.InsertControl(std::move(box), ControlRect(width, height), index));
}

} // namespace

int GetMainBarPicture(UINT bitmapId, UINT command)
{
    // Pictures are counted by skipping separators, so a picture number differs from a button
    // index. In the standard bar 57607 stands at index 4, but one zero comes before it, which
    // makes its picture 3.
    const auto find = [command](const auto& buttons) {
        int picture = 0;
        for (const UINT id : buttons) {
            // The test against 0 keeps a command of 0 from matching a separator; such a call ends
            // with -1.
            if (id == command && id != 0)
                return picture;
            if (id != 0)
                ++picture;
        }
        return -1;
    };
    switch (bitmapId) {
    case IDB_STANDARD_BAR: return find(kStandardButtons);
    case IDB_FORMAT_BAR: return find(kFormatButtons);
    case IDB_TEXT_BAR: return find(kTextButtons);
    default: return -1;
    }
}

CMainFrame::CMainFrame() : m_pDragRecord(std::make_unique<CDragRecord>())
{
    // The documents reach the menu texts through this one shared link, which the destructor takes
    // back.
    CSchematDoc::SetMainMenuLink(this);
    AddCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    AddCommand(ID_CLOSE_ALL, [this] { OnCloseAll(); });
    AddCommand(ID_CLOSE_WINDOW, [this] { OnCloseWindow(); });
    AddCommand(ID_VIEW_STATUS_BAR, [this] { OnViewStatusBar(); });
    // The check mark follows the bar's real visibility, not the stored setting, and stays off
    // while there is no bar.
    AddUpdate(ID_VIEW_STATUS_BAR, [this](CCmdUI& ui) {
        ui.SetCheck(m_pStatusBar && m_pStatusBar->IsWindowVisible() ? 1 : 0);
    });
    // The zoom box's notifications reach the active drawing view.
    AddCommand(ID_ZOOM_COMBO, [this] { OnZoomBoxNotify(GetCommandHighWord()); });
    // ---- the layer box: a usable layer chosen in its list becomes the current layer
    AddCommand(ID_LAYER_COMBO, [this] {
        auto* view = dynamic_cast<CSchematView*>(GetActiveViewOfMainWindow());
        if (GetCommandHighWord() != CBN_CLOSEUP || !m_pLayerCombo || !view ||
            !view->GetSchematDoc())
            return;
        ChooseLayerFromCombo(*m_pLayerCombo, view->GetSchematDoc()->GetDrawing());
        // The focus goes back to the drawing, so that the next keys reach the view and not the
        // box.
        view->SetFocus();
    });
    // ---- end of the layer box
    // The boxes serve the active document window.
    for (const UINT id : {ID_ZOOM_COMBO, ID_LAYER_COMBO, ID_FONT_NAME_COMBO, ID_FONT_SIZE_COMBO}) {
        // Without an open document window the boxes are disabled, as there is no view to take
        // their choice.
        AddUpdate(id, [this](CCmdUI& ui) { ui.Enable(MDIGetActive() != nullptr); });
    }
    // ---- library commands
    AddLibraryCommands();
    // ---- end of library commands
}

CMainFrame::~CMainFrame()
{
    // The document windows (and their views) go while the bars they reach still exist.
    if (IsWindow())
        DestroyWindow();
    // The link is cleared only while it still points here, so a frame that registered later keeps
    // its own.
    if (CSchematDoc::GetMainMenuLink() == this)
        CSchematDoc::SetMainMenuLink(nullptr);
}

// The text is emptied first, so a missing menu, an unknown id or an item without text leaves it
// empty along with the FALSE.
BOOL CMainFrame::GetMenuItemText(UINT id, std::string& text) const
{
    const CMenu* menu = GetMenu();
    text.clear();
    return menu && menu->GetMenuString(id, text, MF_BYCOMMAND) > 0 ? TRUE : FALSE;
}

void CMainFrame::SetMenuItemText(UINT id, std::string_view text)
{
    // The pop-up shows the menu's texts each time it opens.
    if (CMenu* menu = GetMenu())
        menu->SetMenuItemText(id, text);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // This replaces whatever style the caller of LoadFrame passed; the window starts maximized.
    cs.style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE | WS_MAXIMIZE;
    // A title that is already set wins; the name here is the fallback.
    if (GetTitle().empty())
        SetTitle("Schemograph");
    return CMDIFrameWnd::PreCreateWindow(cs);
}

// ---- Creation.

BOOL CMainFrame::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // The base call creates the window and so runs OnCreate, which makes the library bar docked
    // below. Docking any earlier would find no bar.
    if (!CMDIFrameWnd::LoadFrame(resourceId, style, parent, context))
        return FALSE;
    // The dock areas belong to the window the frame shows in, which exists from here on.
    if (m_pLibraryBar)
        DockControlBar(m_pLibraryBar.get(), AFX_IDW_DOCKBAR_LEFT);
    return TRUE;
}

int CMainFrame::OnCreate()
{
    // Returning -1 makes window creation fail, so a bar that cannot be built stops the whole
    // frame.
    if (CMDIFrameWnd::OnCreate() == -1)
        return -1;
    if (!CreateBars())
        return -1;
    CSplashWnd::ShowSplash(this); // ---- the splash
    // ---- printer fonts: the system's fonts changed, the font box and the documents follow
    m_nFontListener = CInstalledFonts::Get().AddListener([] {
        if (CSchematApp* app = GetSchematApp())
            app->OnWinIniChange();
    });
    return 0;
}

BOOL CMainFrame::CreateBars()
{
    CAppSettings& settings = GetAppSettings();
    // The steps stop at the first failure, but the member already holds the bar by then. A set
    // pointer therefore does not prove that the bar is complete.
    auto makeBar = [this](std::unique_ptr<CToolBarEx>& bar, DWORD style, UINT id, UINT bitmap,
                          const UINT* ids, int count) {
        bar = std::make_unique<CToolBarEx>();
        return bar->Create(this, style, id) && bar->LoadBitmap(bitmap) &&
               bar->SetButtons(ids, count);
    };
    if (!makeBar(m_pStandardBar, kToolBarStyle, AFX_IDW_TOOLBAR, IDB_STANDARD_BAR,
                 kStandardButtons.data(), static_cast<int>(kStandardButtons.size())))
        return FALSE;
    if (!makeBar(m_pFormatBar, kToolBarStyle, AFX_IDW_TOOLBAR, IDB_FORMAT_BAR,
                 kFormatButtons.data(), static_cast<int>(kFormatButtons.size())))
        return FALSE;
    if (!makeBar(m_pTextBar, kToolBarStyle, ID_TEXT_BAR, IDB_TEXT_BAR, kTextButtons.data(),
                 static_cast<int>(kTextButtons.size())))
        return FALSE;
    if (!makeBar(m_pFormulaBar, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
                 ID_FORMULA_BAR, IDB_FORMULA_BAR, kFormulaButtons.data(),
                 static_cast<int>(kFormulaButtons.size())))
        return FALSE;

    // The drop-down and pop-up buttons of the format and text bars.
    CToolBarEx& format = *m_pFormatBar;
    // The button is looked up by command because separators count in the index. The images come
    // from a bitmap of their own, not from the bar's strip.
    auto dropDown = [&format](UINT id, UINT bitmap, const UINT* ids, int count) {
        const int index = format.CommandToIndex(id);
        format.SetButtonImages(index, bitmap, CToolBarEx::kImageWidth);
        format.SetButtonAlternatives(index, ids, count);
    };
    dropDown(32862, IDB_ALIGN, kAlignCommands.data(), static_cast<int>(kAlignCommands.size()));
    dropDown(32869, IDB_DISTRIBUTE, kDistributeCommands.data(),
             static_cast<int>(kDistributeCommands.size()));
    dropDown(33235, IDB_SAME_STYLE, kSameStyleCommands.data(),
             static_cast<int>(kSameStyleCommands.size()));
    for (const UINT id : kFormatPopups)
        format.SetPopupButton(id);

    // The boxes, sized for the screen's resolution.
    CClientDC dc(this);
    const int dpi = dc.GetDeviceCaps(LOGPIXELSX);
    // At 96 dpi, or when the reading is not positive, the factor is 1. At 120 dpi it is 1.25, and
    // the zoom box's 55 becomes 68.75, cut to 68. Box widths are scaled; heights are passed as
    // they are.
    const double f = dpi != 96 && dpi > 0 ? dpi / 96.0 : 1.0;
    auto scaled = [f](int width) { return static_cast<int>(width * f); };

    // The bar's font is selected so that the width measured for a label is the width its text will
    // really need.
    CFont* oldFont = dc.SelectObject(format.GetBarFont());
    auto label = [&dc](CToolBarEx& bar, int index, UINT stringId) {
        const std::string text = LoadString(stringId);
        const int width = dc.GetTextExtent(text).cx;
        bar.InsertControl("CStatic", text, ControlRect(width, 18), index, ID_LABEL, SS_SIMPLE);
    };
    // Indexes here and below count entries of the button arrays, zeros included. Each must name a
    // zero, and placing a control does not shift the ones after it.
    label(format, 0, IDS_LINE_LABEL);
    label(format, 6, IDS_FILL_LABEL);

    m_pZoomCombo = InsertBox<CZoomBox>(
        *m_pStandardBar, 34, ID_ZOOM_COMBO,
        CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_TABSTOP | WS_VSCROLL, scaled(55), 185);
    if (m_pZoomCombo) {
        m_pZoomCombo->LimitText(static_cast<int>(CZoomCombo::kTextLimit));
        // The entries come from the model in the same order and the box does not sort, so an index
        // means the same entry in both. That is what lets the selection be copied by number.
        for (const std::string& entry : m_pZoomCombo->GetModel().GetEntries())
            m_pZoomCombo->AddString(entry);
        m_pZoomCombo->SetCurSel(m_pZoomCombo->GetModel().GetCurSel());
    }
    m_pLayerCombo = InsertBox<CComboBox>(format, 33, ID_LAYER_COMBO,
                                         CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                                             WS_TABSTOP | WS_VSCROLL,
                                         scaled(65), 150);
    if (m_pLayerCombo) {
        m_pLayerCombo->LimitText(10);
        const std::string layer = LoadString(IDS_LAYER);
        for (int i = 1; i <= 9; ++i) {
            // The nine entries are the loaded word, a space and a number from 1 to 9. Item data
            // goes to the index AddString answers, not to the loop counter, which is one ahead.
            const int index = m_pLayerCombo->AddString(layer + " " + std::to_string(i));
            m_pLayerCombo->SetItemData(index, 1);
        }
        m_pLayerCombo->SetCurSel(0);
    }

    CToolBarEx& text = *m_pTextBar;
    // The text bar's label is measured in that bar's own font, which replaces the format bar's.
    dc.SelectObject(text.GetBarFont());
    label(text, 0, IDS_TEXT_LABEL);
    m_pFontNameCombo =
        InsertBox<CFontNameBox>(text, 1, ID_FONT_NAME_COMBO,
                                CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_AUTOHSCROLL | CBS_SORT |
                                    CBS_HASSTRINGS | WS_TABSTOP | WS_VSCROLL,
                                scaled(200), 200);
    if (m_pFontNameCombo)
        m_pFontNameCombo->GetModel().FillFromSystem();
    m_pFontSizeCombo = InsertBox<CFontSizeBox>(
        text, 2, ID_FONT_SIZE_COMBO, CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_VSCROLL,
        scaled(45), 150);
    if (m_pFontSizeCombo) {
        m_pFontSizeCombo->LimitText(8);
        for (const int size : kFontSizes) {
            m_pFontSizeCombo->AddString(std::to_string(size));
            // Sizes go into the window's list and into the model, because the views see the model
            // alone and must find the same entries there.
            m_pFontSizeCombo->GetModel().AddString(std::to_string(size));
        }
    }
    for (const UINT id : kTextPopups)
        text.SetPopupButton(id);

    // The control is made from its class name, so the cast holds only as long as that name creates
    // a CCalcEdit.
    m_pFormulaEdit = static_cast<CCalcEdit*>(m_pFormulaBar->InsertControl(
        "CCalcEdit", "", ControlRect(600, 18), 2, ID_FORMULA_EDIT, ES_AUTOHSCROLL | WS_BORDER));
    if (m_pFormulaEdit) {
        // Enter and Escape in the edit send the same commands as the bar's two buttons, so both
        // ways share one handler.
        m_pFormulaEdit->SetEnterCommand(ID_FORMULA_ACCEPT);
        m_pFormulaEdit->SetEscapeCommand(ID_FORMULA_CANCEL);
        m_pFormulaEdit->SetChangeCommand(ID_FORMULA_CHANGE);
    }

    m_pStatusBar = std::make_unique<CIndicatorStatusBar>();
    if (!m_pStatusBar->Create(
            this, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP | CBRS_HIDE_INPLACE,
            AFX_IDW_STATUS_BAR) ||
        !m_pStatusBar->SetUpPanes())
        return FALSE;

    // The new flags are added to the current style, which leaves each bar's alignment and border
    // as created.
    for (CToolBarEx* bar :
         {m_pStandardBar.get(), m_pFormatBar.get(), m_pFormulaBar.get(), m_pTextBar.get()})
        bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);

    m_pStandardBar->SetRolled(settings.m_nRollMainToolBar != 0);
    // The bar keeps a pointer into the settings object, so that object must outlive the bar.
    m_pStandardBar->SetRolledSetting(&settings.m_nRollMainToolBar);
    // The format bar's rolled state is kept in m_nRollHelpToolBar, despite the field's name.
    m_pFormatBar->SetRolled(settings.m_nRollHelpToolBar != 0);
    m_pFormatBar->SetRolledSetting(&settings.m_nRollHelpToolBar);
    m_pTextBar->SetRolled(settings.m_nRollTextToolBar != 0);
    m_pTextBar->SetRolledSetting(&settings.m_nRollTextToolBar);

    ShowControlBar(m_pStatusBar.get(), settings.m_nViewStatusBar != 0, TRUE);
    dc.SelectObject(oldFont);

    m_pLibraryBar = std::make_unique<CLibraryBar>();
    if (!m_pLibraryBar->Create(LoadString(IDS_LIBRARIES), this, CLibraryBar::kBarId,
                               WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT))
        return FALSE;
    m_pLibraryBar->SetBarStyle(m_pLibraryBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY |
                               CBRS_SIZE_DYNAMIC | CBRS_BORDER_LEFT);
    m_pLibraryBar->ApplyDockingSetting(settings.m_nLibDocking);
    EnableDocking(CBRS_ALIGN_ANY);

    // The library and formula bars start hidden and the text bar shown. The last TRUE delays each
    // change, so the RecalcLayout below arranges them all in one pass.
    ShowControlBar(m_pLibraryBar.get(), FALSE, TRUE);
    ShowControlBar(m_pTextBar.get(), TRUE, TRUE);
    ShowControlBar(m_pFormulaBar.get(), FALSE, TRUE);
    RecalcLayout();
    return TRUE;
}

void CMainFrame::OnDestroy()
{
    CInstalledFonts::Get().RemoveListener(m_nFontListener); // ---- printer fonts
    ClosePalettesForExit(); // ---- pop-up palettes
    // The document windows go first: their views still reach the bars as they leave.
    CMDIFrameWnd::OnDestroy();
}

// ---- The boxes.

CZoomCombo* CMainFrame::GetZoomCombo() const
{
    // Each hosted box has two sides: a window, used for layout and focus, and a model, which the
    // views work with. Both kinds of getter answer null when the box was not made.
    return m_pZoomCombo ? &m_pZoomCombo->GetModel() : nullptr;
}

CFontCombo* CMainFrame::GetFontNameCombo() const
{
    return m_pFontNameCombo ? &m_pFontNameCombo->GetModel() : nullptr;
}

CComboEx* CMainFrame::GetFontSizeCombo() const
{
    return m_pFontSizeCombo ? &m_pFontSizeCombo->GetModel() : nullptr;
}

CComboBox* CMainFrame::GetZoomBox() const
{
    return m_pZoomCombo;
}

CComboBox* CMainFrame::GetFontNameBox() const
{
    return m_pFontNameCombo;
}

CComboBox* CMainFrame::GetFontSizeBox() const
{
    return m_pFontSizeCombo;
}

void CMainFrame::OnZoomBoxNotify(UINT code)
{
    auto* view = dynamic_cast<CSchematView*>(GetActiveViewOfMainWindow());
    if (!view || !m_pZoomCombo)
        return;
    // The view must have the model before any of the calls below, since they work on the box
    // through it.
    view->SetZoomCombo(&m_pZoomCombo->GetModel());
    switch (code) {
    case CBN_DROPDOWN: view->OnZoomComboDropDown(); break;
    case CBN_CLOSEUP: view->OnZoomComboCloseUp(); break;
    case CBN_SELENDOK: view->OnZoomComboEdit(); break;
    default: break;
    }
    // This runs for unhandled codes too, so the window shows the model's text again whatever the
    // view made of the notification.
    m_pZoomCombo->RefreshShownText();
}

CZoomCombo* GetMainFrameZoomCombo()
{
    CSchematApp* app = GetSchematApp();
    return app ? app->GetZoomCombo() : nullptr;
}

// ---- Prompts.

UINT CMainFrame::SetStatusText(UINT id, const char* text)
{
    // The handler is called directly instead of through a message; the text pointer travels in the
    // LPARAM, as the message would carry it.
    return static_cast<UINT>(OnSetMessageString(id, reinterpret_cast<LPARAM>(text)));
}

LRESULT CMainFrame::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    return CMDIFrameWnd::OnSetMessageString(wParam, lParam);
}

void CMainFrame::GetMessageString(UINT id, std::string& text) const
{
    // Prompts the framework asks for take the same path as the frame's own, so the figure actions
    // get their view's text there too.
    GetCommandPrompt(id, text);
}

void CMainFrame::GetCommandPrompt(UINT id, std::string& text) const
{
    text.clear();
    if (id >= ID_FIRST_ACTION && id <= ID_LAST_ACTION) {
        // The Prompt of the row the command runs, from the active drawing view; empty without
        // one.
        if (CMDIChildWnd* child = MDIGetActive())
            if (auto* view = dynamic_cast<CSchematView*>(child->GetActiveView()))
                view->GetActionPrompt(id, text);
        return;
    }
    text = GetPromptText(LoadString(id));
}

void CMainFrame::OnTextBoxNotify()
{
    if (CSchematApp* app = GetSchematApp()) {
        // The flag is flipped, not read from the editor, so this must run exactly once for each
        // change; a second call would undo the first. Any nonzero value counts as on and becomes
        // 0.
        app->m_nInsertMode = app->m_nInsertMode != 0 ? 0 : 1;
        CSchematView::SetAppInsertMode(app->m_nInsertMode != 0);
    }
    if (m_pStatusBar && m_pStatusBar->IsWindow())
        m_pStatusBar->RedrawWindow(nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT CMainFrame::OnNotify(NMHDR* header)
{
    // Both the control's id and the notice code must match, so other controls' notices leave the
    // insert flag alone.
    if (header && header->idFrom == ID_TEXT_EDITOR &&
        header->code == CTextEditCtrl::kInsertModeNotify)
        OnTextBoxNotify();
    return 0;
}

void CMainFrame::ToggleEditorInsertMode()
{
    auto* view = dynamic_cast<CSchematView*>(GetActiveViewOfMainWindow());
    CTextEditCtrl* editor = view ? view->GetTextEditCtrl() : nullptr;
    if (!editor || !editor->IsWindow() || !editor->IsWindowVisible())
        return;
    // The new mode is taken from the editor itself, then the application's flag and the status bar
    // follow through OnTextBoxNotify.
    const BOOL insert = editor->GetInsertMode() ? FALSE : TRUE;
    editor->SetInsertMode(insert);
    editor->SyncInsertMode(insert);
    OnTextBoxNotify();
}

// ---- Commands.

BOOL CMainFrame::CanCloseAll()
{
    // The frame's own view (a print preview) has a document of its own; the documents of the
    // document windows are all asked below, not only the active window's, whose other
    // windows close as well.
    CView* own = CFrameWnd::GetActiveView();
    CDocument* document = own ? own->GetDocument() : nullptr;
    if (document && !document->CanCloseFrame(this))
        return FALSE;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this && !document && !app->SaveAllModified())
        return FALSE;
    return TRUE;
}

void CMainFrame::OnClose()
{
    // The settings are written before anything can cancel the close.
    if (CSchematApp* app = GetSchematApp())
        app->SaveSettings();
    if (!CanCloseAll())
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // A library can still refuse here, so this comes before the window is hidden: the frame
        // stays visible and the documents open. The settings have been written by then.
        if (m_pLibraryBar && !m_pLibraryBar->CloseAllLibraries())
            return;
        // Nothing after this point can cancel the close. The documents gave their consent in
        // CanCloseAll.
        ShowWindow(SW_HIDE);
        app->CloseAllDocuments(FALSE);
    }
    DestroyWindow();
}

void CMainFrame::OnCloseAll()
{
    // Unlike OnClose, this neither saves settings nor touches the libraries, and the frame stays.
    if (!CanCloseAll())
        return;
    if (CWinApp* app = AfxGetApp())
        app->CloseAllDocuments(FALSE);
}

void CMainFrame::OnCloseWindow()
{
    CFrameWnd* active = GetActiveFrame();
    // With no document window open the active frame is the main window itself; the comparison
    // keeps this command from closing the program.
    if (active && active != this)
        active->SendMessage(WM_CLOSE);
}

void CMainFrame::OnViewStatusBar()
{
    if (!m_pStatusBar)
        return;
    const BOOL show = m_pStatusBar->IsWindowVisible() ? FALSE : TRUE;
    ShowControlBar(m_pStatusBar.get(), show, FALSE);
    // Only the setting in memory changes here; OnClose has it written. Hiding a visible bar stores
    // 0.
    GetAppSettings().m_nViewStatusBar = show ? 1 : 0;
}

void CMainFrame::OnSize(UINT type, int cx, int cy)
{
    // The base class lays out the frame first, so the preview is fitted to the new size and not
    // the old one.
    CMDIFrameWnd::OnSize(type, cx, cy);
    if (CPrView* preview = CPrView::GetActive(); preview && preview->IsWindow())
        preview->FitToParent();
}

BOOL CMainFrame::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    // FALSE tells the caller the wheel was not used, so turns with Shift or Ctrl held reach
    // neither the preview nor the library bar.
    if ((flags & (MK_SHIFT | MK_CONTROL)) != 0)
        return FALSE;
    // An open print preview takes the wheel.
    if (CPrView* preview = CPrView::GetActive(); preview && preview->IsWindow())
        return preview->OnMouseWheel(flags, delta, point);
    // The test takes the pointer's screen position, so the library bar scrolls under the pointer
    // even without the focus.
    if (m_pLibraryBar && m_pLibraryBar->HitTestScreenPoint(point))
        return m_pLibraryBar->OnWheelScroll(flags, delta, point);
    return FALSE;
}

void CMainFrame::OnExitMenuLoop()
{
    if (m_pFormatBar)
        m_pFormatBar->ReleasePressedButtons();
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // ---- pop-up palettes
    BOOL handled = FALSE;
    // The palettes see each message before the frame does, and one they handle never reaches the
    // base class.
    const LRESULT result = RoutePaletteMessage(message, wParam, lParam, handled);
    if (handled)
        return result;
    // ---- end of pop-up palettes
    return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnFilePrintDirect()
{
    // ---- printing: the active drawing view prints on the default printer, without the dialog.
    ++m_nPrintRequests;
    // The request has been counted by now, so the count includes requests for which nothing gets
    // printed.
    PrintActiveViewDirect(this);
}

void UpdateFormatAndTextBars()
{
    CSchematApp* app = GetSchematApp();
    CMainFrame* frame = app ? app->GetActiveMainFrame() : nullptr;
    if (!frame)
        return;
    for (CToolBarEx* bar : {frame->GetFormatToolBar(), frame->GetTextToolBar()}) {
        // The buttons are updated directly, without waiting for the next idle pass. The frame's
        // own flag decides whether commands without a handler are greyed.
        if (bar && bar->IsWindow())
            bar->OnUpdateCmdUI(frame, frame->m_bAutoMenuEnable);
    }
}

void ShowTextAndFormatBars()
{
    CSchematApp* app = GetSchematApp();
    CMainFrame* frame = app ? app->GetActiveMainFrame() : nullptr;
    if (!frame)
        return;
    for (CToolBarEx* bar : {frame->GetTextToolBar(), frame->GetFormatToolBar()}) {
        if (bar && bar->IsWindow())
            frame->ShowControlBar(bar, TRUE, FALSE);
    }
}

BOOL DropDownFontNameBox()
{
    CSchematApp* app = GetSchematApp();
    CMainFrame* frame = app ? app->GetActiveMainFrame() : nullptr;
    CComboBox* box = frame ? frame->GetFontNameBox() : nullptr;
    if (!box || !box->IsWindow())
        return FALSE;
    // The focus is set before the list drops, so that the keys typed next go to the open list.
    box->SetFocus();
    box->ShowDropDown(TRUE);
    return TRUE;
}
