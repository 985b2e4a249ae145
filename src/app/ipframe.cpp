// The in-place frame: the bars a drawing edited inside another program's window puts into that
// program's frame, with their boxes and palettes, and its own Open Library.

#include "app/ipframe.h"

#include "app/main_frm.h"
#include "app/palette_popups.h"
#include "app/popup_tool_wnd.h"
#include "app/schemat_app.h"
#include "app/status_panes.h"
#include "app/toolbar.h"
#include "app/toolbar_boxes.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "library/library_bar.h"
#include "platform/controls/static_ctrl.h"
#include "platform/dialogs/open_file_dialog.h"
#include "platform/files/file_access.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/ole_drop_target.h"
#include "platform/framework/owner_draw_menu.h"
#include "platform/framework/string_table.h"
#include "resources/toolbar_bitmaps.h"

#include <algorithm>
#include <array>

namespace {

constexpr UINT kInPlaceToolBarStyle =
    WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_HIDE_INPLACE;

constexpr UINT kInPlaceLabelId = 32897;
constexpr UINT kInPlaceZoomId = 1171;
constexpr UINT kInPlaceLayerId = 1192;
constexpr UINT kInPlaceFontNameId = 1187;
constexpr UINT kInPlaceFontSizeId = 1188;
constexpr UINT kInPlaceOpenLibrary = 32852;
constexpr UINT kInPlaceInsertHyperlink = 32845;
constexpr UINT kInPlaceOpenHyperlink = 32927;
constexpr UINT kInPlaceMakeSame = 32991;
constexpr UINT kInPlaceSameStyle = 33235;

constexpr UINT kInPlaceLineLabel = 33187;
constexpr UINT kInPlaceFillLabel = 33188;
constexpr UINT kInPlaceTextLabel = 33189;
constexpr UINT kInPlaceLibrariesTitle = 33190;
constexpr UINT kInPlaceLayerText = 33194;
constexpr UINT kInPlaceLibraryFilter = 33136;

// A 0 is an entry without a command. Entries 29 and 34 are the places of the zoom and layer boxes,
// so adding or removing an entry before them means changing those indexes in OnCreateControlBars
// as well.
constexpr std::array<UINT, 36> kInPlaceStandardButtons{
    57600, 57601, 57603, 0,     57607, 57609, 0,     57635, 57634, 57637, 0,     57643,
    57644, 0,     32852, 0,     32774, 32778, 0,     32777, 32787, 32788, 32789, 32790,
    32791, 0,     32823, 1189,  0,     0,     32799, 32813, 32815, 0,     0,     0};

// Entries 0 and 6 are the places of the line and fill labels; OnCreateControlBars addresses them
// by these indexes.
constexpr std::array<UINT, 29> kInPlaceFormatButtons{
    0,     32899, 32900, 32901, 32896, 0,     0,     32786, 32902, 32854,
    0,     32862, 32869, 32991, 0,     32841, 33158, 0,     32792, 32793,
    32784, 32785, 0,     32843, 33159, 0,     32845, 32847, 0};

// The first three entries are the places of the label, the font name box and the font size box, in
// that order.
constexpr std::array<UINT, 18> kInPlaceTextButtons{0,    0,    0,    1173, 1174, 1175,
                                                   1176, 1177, 1178, 0,    1179, 1180,
                                                   1181, 0,    1183, 1184, 1185, 0};

constexpr std::array<UINT, 6> kInPlaceAlignCommands{32863, 32864, 32865, 32866, 32867, 32868};
constexpr std::array<UINT, 8> kInPlaceDistributeCommands{32870, 32871, 32872, 32873,
                                                         32874, 32875, 32876, 32877};
constexpr std::array<UINT, 3> kInPlaceSameCommands{33002, 33000, 33001};
constexpr std::array<UINT, 2> kInPlaceConnectorCommands{32823, 32824};
constexpr std::array<UINT, 2> kInPlaceTextCommands{1189, 1190};
constexpr std::array<UINT, 7> kInPlacePopups{32900, 32901, 32896, 32902, 32899, 32786, 32854};

constexpr std::array<int, 17> kInPlaceFontSizes{6,  8,  9,  10, 11, 12, 14, 16, 18,
                                                20, 22, 24, 26, 28, 36, 48, 72};

// Gives the size as negative left and top with right and bottom at zero: 55 by 150 becomes {-55,
// -150, 0, 0}, which is still 55 wide and 150 high.
RECT InPlaceControlRect(int width, int height)
{
    return RECT{-width, -height, 0, 0};
}

// Creates the control as a child of the bar, then hands its ownership to the bar and returns a
// borrowed pointer. The pointer is good just as long as the bar keeps the control. The result is
// null when the control's window cannot be made, and the unfinished box is then freed here.
template <typename Box>
Box* InsertInPlaceBox(CToolBarEx& bar, int index, UINT id, DWORD style, int width, int height)
{
    auto box = std::make_unique<Box>();
    if (!box->Create(style | WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, &bar, id))
        return nullptr;
    return static_cast<Box*>(
        bar.InsertControl(std::move(box), InPlaceControlRect(width, height), index));
}

/// A bar of the container's frame owned by the in-place frame, with the main frame's pictures
/// of its commands: the in-place lists hold fewer buttons than the main frame's strips.
BOOL MakeInPlaceBar(std::unique_ptr<CToolBarEx>& bar, CInPlaceFrame* owner, CFrameWnd* container,
                    UINT id, UINT bitmap, const UINT* ids, int count)
{
    bar = std::make_unique<CToolBarEx>();
    // Parent and owner differ: the bar's window lies in the container's frame, while the in-place
    // frame is named as its owner before the window is created.
    bar->SetOwner(owner);
    if (!bar->Create(container, kInPlaceToolBarStyle, id) || !bar->LoadBitmap(bitmap) ||
        !bar->SetButtons(ids, count))
        return FALSE;
    for (int index = 0; index < count; ++index) {
        // A working copy for the picture lookup alone. The button keeps the id from the list, so
        // swapping the copy below changes what is drawn and not which command is sent.
        UINT command = ids[index];
        if (command == 0)
            continue;
        // "Insert HyperLink" shows the hyperlink picture; "Make Same..." gets its group's.
        if (command == kInPlaceInsertHyperlink)
            command = kInPlaceOpenHyperlink;
        if (command == kInPlaceMakeSame)
            command = kInPlaceSameStyle;
        const int picture = GetMainBarPicture(bitmap, command);
        // A negative result means that no picture was found; the button then keeps what SetButtons
        // gave it.
        if (picture >= 0)
            bar->SetButtonInfo(index, ids[index], bar->GetButtonState(index), picture);
    }
    return TRUE;
}

} // namespace

CInPlaceFrame::CInPlaceFrame() : m_pStatusBar(std::make_unique<CIndicatorStatusBar>())
{
    AddCommand(kInPlaceOpenLibrary, [this] { OnOpenLibrary(); });
}

// Destroying the window runs OnDestroy, which already takes the bars down. The second DestroyBars
// serves a frame that has no window, and otherwise finds nothing left to do.
CInPlaceFrame::~CInPlaceFrame()
{
    if (IsWindow())
        DestroyWindow();
    DestroyBars();
}

// Makes the frame as a child of the document window and then puts the bars into the container's
// frame. It fails without a container; a document window that is not a frame window is accepted.
BOOL CInPlaceFrame::CreateInPlace(CFrameWnd* containerFrame, CWnd* documentWindow,
                                  const RECT& rect)
{
    if (!containerFrame || !CreateEx(WS_CHILD | WS_VISIBLE, rect, documentWindow, 0))
        return FALSE;
    if (!OnCreateControlBars(containerFrame, dynamic_cast<CFrameWnd*>(documentWindow))) {
        // Destroying the window also removes the bars that were made before the failure, through
        // OnDestroy and DestroyBars.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

int CInPlaceFrame::OnCreate()
{
    // A result of -1 makes the creation of the window fail, so nothing more is set up after it.
    if (CFrameWnd::OnCreate() == -1)
        return -1;
    // The container sizes this frame itself: no resize bar of its own is needed around it.
    m_pDropTarget = std::make_unique<COleDropTarget>();
    // Registration needs an existing window, so it is done here and not in the constructor;
    // OnDestroy revokes it.
    m_pDropTarget->Register(this);
    return 0;
}

BOOL CInPlaceFrame::IsDropTargetRegistered() const
{
    return m_pDropTarget && m_pDropTarget->GetWindow() == this ? TRUE : FALSE;
}

// Builds the bars in stages and returns FALSE at the first failure, leaving what exists in the
// members. CreateInPlace then cleans up by destroying the window.
BOOL CInPlaceFrame::OnCreateControlBars(CFrameWnd* containerFrame, CFrameWnd* /*documentFrame*/)
{
    if (!containerFrame)
        return FALSE;
    // Stored before the first bar is made, so that DestroyBars can take bars out of the container
    // even after a failure halfway.
    m_pContainerFrame = containerFrame;
    if (!MakeInPlaceBar(m_pStandardBar, this, containerFrame, kStandardBarId, IDB_STANDARD_BAR,
                        kInPlaceStandardButtons.data(),
                        static_cast<int>(kInPlaceStandardButtons.size())) ||
        !MakeInPlaceBar(m_pFormatBar, this, containerFrame, kFormatBarId, IDB_FORMAT_BAR,
                        kInPlaceFormatButtons.data(),
                        static_cast<int>(kInPlaceFormatButtons.size())) ||
        !MakeInPlaceBar(m_pTextBar, this, containerFrame, kTextBarId, IDB_TEXT_BAR,
                        kInPlaceTextButtons.data(), static_cast<int>(kInPlaceTextButtons.size())))
        return FALSE;

    const auto dropDown = [](CToolBarEx& bar, UINT id, UINT bitmap, const UINT* ids, int count) {
        // The button is found by its command id, so the id must be in the bar's list: 32862 is
        // entry 11 of the format bar.
        const int index = bar.CommandToIndex(id);
        bar.SetButtonImages(index, bitmap, CToolBarEx::kImageWidth);
        bar.SetButtonAlternatives(index, ids, count);
    };
    CToolBarEx& format = *m_pFormatBar;
    dropDown(format, 32862, IDB_ALIGN_ALTERNATIVES, kInPlaceAlignCommands.data(),
             static_cast<int>(kInPlaceAlignCommands.size()));
    dropDown(format, 32869, IDB_DISTRIBUTE_ALTERNATIVES, kInPlaceDistributeCommands.data(),
             static_cast<int>(kInPlaceDistributeCommands.size()));
    dropDown(format, kInPlaceMakeSame, IDB_SAME_SIZE_ALTERNATIVES, kInPlaceSameCommands.data(),
             static_cast<int>(kInPlaceSameCommands.size()));
    // The button starts with the picture of alternative 0, which belongs to command 33002.
    format.ShowAlternativePicture(format.CommandToIndex(kInPlaceMakeSame), 0);
    dropDown(*m_pStandardBar, 32823, IDB_CONNECTOR_ALTERNATIVES,
             kInPlaceConnectorCommands.data(), static_cast<int>(kInPlaceConnectorCommands.size()));
    dropDown(*m_pStandardBar, 1189, IDB_TEXT_ALTERNATIVES, kInPlaceTextCommands.data(),
             static_cast<int>(kInPlaceTextCommands.size()));
    for (const UINT id : kInPlacePopups)
        format.SetPopupButton(id);

    // The hosted controls, at their plain sizes.
    const auto label = [](CToolBarEx& bar, int index, UINT text) {
        // The index names one of the 0 entries of the bar's list. The three labels share one
        // control id, so they cannot be told apart by it.
        return bar.InsertControl("CStatic", LoadString(text), InPlaceControlRect(30, 50), index,
                                 kInPlaceLabelId, SS_SIMPLE) != nullptr;
    };
    if (!label(format, 0, kInPlaceLineLabel) || !label(format, 6, kInPlaceFillLabel))
        return FALSE;
    m_pZoomCombo = InsertInPlaceBox<CZoomBox>(
        *m_pStandardBar, 29, kInPlaceZoomId,
        CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_TABSTOP | WS_VSCROLL, 55, 150);
    if (!m_pZoomCombo)
        return FALSE;
    m_pZoomCombo->LimitText(static_cast<int>(CZoomCombo::kTextLimit));
    // The window's list is filled from the model in the model's order. The box has no CBS_SORT
    // style, so positions agree and the model's selection index can be used for the window as
    // well.
    for (const std::string& entry : m_pZoomCombo->GetModel().GetEntries())
        m_pZoomCombo->AddString(entry);
    m_pZoomCombo->SetCurSel(m_pZoomCombo->GetModel().GetCurSel());
    m_pLayerCombo = InsertInPlaceBox<CComboBox>(
        *m_pStandardBar, 34, kInPlaceLayerId,
        CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP | WS_VSCROLL, 65, 150);
    if (!m_pLayerCombo)
        return FALSE;
    m_pLayerCombo->LimitText(10);
    const std::string layer = LoadString(kInPlaceLayerText);
    // Adds nine entries, the layer text followed by 1 to 9, and gives each the item data 1. The
    // number in the text is one more than the entry's index: index 0 shows 1.
    for (int i = 1; i <= 9; ++i)
        m_pLayerCombo->SetItemData(m_pLayerCombo->AddString(layer + " " + std::to_string(i)), 1);
    m_pLayerCombo->SetCurSel(0);

    CToolBarEx& text = *m_pTextBar;
    if (!label(text, 0, kInPlaceTextLabel))
        return FALSE;
    // The new boxes become the ones the documents reach; the previous ones come back later.
    m_pPreviousFontNames = ::GetFontNameCombo();
    m_pPreviousFontSizes = ::GetFontSizeCombo();
    m_pFontNameCombo = InsertInPlaceBox<CFontNameBox>(
        text, 1, kInPlaceFontNameId,
        CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_AUTOHSCROLL | CBS_SORT | CBS_HASSTRINGS |
            WS_TABSTOP | WS_VSCROLL,
        200, 150);
    if (!m_pFontNameCombo)
        return FALSE;
    m_pFontNameCombo->GetModel().EnumFontFamiliesExA(nullptr, 1);
    m_pFontSizeCombo = InsertInPlaceBox<CFontSizeBox>(
        text, 2, kInPlaceFontSizeId, CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_VSCROLL,
        55, 150);
    if (!m_pFontSizeCombo)
        return FALSE;
    m_pFontSizeCombo->LimitText(4);
    // The sizes go into the window's list and into the model, which keep separate entries. A size
    // added to one alone would put their indexes out of step.
    for (const int size : kInPlaceFontSizes) {
        m_pFontSizeCombo->AddString(std::to_string(size));
        m_pFontSizeCombo->GetModel().AddString(std::to_string(size));
    }

    for (CToolBarEx* bar : {m_pStandardBar.get(), m_pFormatBar.get(), m_pTextBar.get()})
        bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);

    m_pLibraryBar = std::make_unique<CLibraryBar>();
    if (!m_pLibraryBar->Create(LoadString(kInPlaceLibrariesTitle), containerFrame,
                               CLibraryBar::kBarId,
                               WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT))
        return FALSE;
    m_pLibraryBar->SetBarStyle(m_pLibraryBar->GetBarStyle() | CBRS_BORDER_LEFT | CBRS_TOOLTIPS |
                               CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    // Both the bar and the container's frame must allow docking before DockControlBar is called.
    m_pLibraryBar->EnableDocking(CBRS_ALIGN_ANY);
    containerFrame->EnableDocking(CBRS_ALIGN_ANY);
    containerFrame->DockControlBar(m_pLibraryBar.get(), AFX_IDW_DOCKBAR_LEFT);
    // The library bar starts hidden, and OnOpenLibrary shows it once it holds a library. The last
    // TRUE puts off the new layout, so hiding two bars in a row need not lay the frame out twice.
    containerFrame->ShowControlBar(m_pLibraryBar.get(), FALSE, TRUE);
    containerFrame->ShowControlBar(m_pTextBar.get(), FALSE, TRUE);
    return TRUE;
}

// Null before the bars are made and again after DestroyBars, so callers must test it. The model
// belongs to the box and goes with it, so the pointer must not be kept. The two font getters below
// follow the same rule.
CZoomCombo* CInPlaceFrame::GetZoomCombo() const
{
    return m_pZoomCombo ? &m_pZoomCombo->GetModel() : nullptr;
}

CFontCombo* CInPlaceFrame::GetFontNameCombo() const
{
    return m_pFontNameCombo ? &m_pFontNameCombo->GetModel() : nullptr;
}

CComboEx* CInPlaceFrame::GetFontSizeCombo() const
{
    return m_pFontSizeCombo ? &m_pFontSizeCombo->GetModel() : nullptr;
}

void CInPlaceFrame::OnDestroy()
{
    // Palettes and bars go while this frame's window still exists, and the base class finishes
    // last.
    ClosePalettes();
    DestroyBars();
    if (m_pDropTarget)
        m_pDropTarget->Revoke();
    CFrameWnd::OnDestroy();
}

// Closing takes down the palettes and bars and tells the document that in-place editing has ended,
// but it just hides this window. A later OnDestroy repeats the first two steps, so these must
// stand being run twice.
void CInPlaceFrame::OnClose()
{
    ClosePalettes();
    DestroyBars();
    if (auto* document = dynamic_cast<CSchematDoc*>(GetActiveDocument()))
        document->SetInPlaceActive(FALSE);
    ShowWindow(SW_HIDE);
}

// Takes the bars out of the container and puts the previous font boxes back. It may run several
// times: the pointers it clears make a second call do nothing.
void CInPlaceFrame::DestroyBars()
{
    // Noted before the pointers are cleared, because it decides further down whether the font
    // boxes are to be restored.
    const bool hadBoxes = m_pFontNameCombo || m_pFontSizeCombo;
    // The boxes belong to the bars and die with them. Clearing the pointers first makes the
    // getters answer null while the bars are being taken down.
    m_pZoomCombo = nullptr;
    m_pLayerCombo = nullptr;
    m_pFontNameCombo = nullptr;
    m_pFontSizeCombo = nullptr;
    CControlBar* bars[] = {m_pTextBar.get(), m_pStandardBar.get(), m_pFormatBar.get(),
                           m_pLibraryBar.get()};
    for (CControlBar* bar : bars) {
        if (!bar)
            continue;
        if (bar->IsWindow())
            bar->DestroyWindow();
        // The container must drop its pointer before the resets below delete the bar, or it would
        // be left pointing at freed memory.
        if (m_pContainerFrame)
            m_pContainerFrame->RemoveControlBar(bar);
    }
    m_pTextBar.reset();
    m_pStandardBar.reset();
    m_pFormatBar.reset();
    m_pLibraryBar.reset();
    // Without this test a repeated call would put the old boxes back over those that another frame
    // may have set since.
    if (hadBoxes) {
        SetFontNameCombo(m_pPreviousFontNames);
        SetFontSizeCombo(m_pPreviousFontSizes);
    }
    // Lets the container close the gaps the bars leave; it is skipped when the container's own
    // window is already gone.
    if (m_pContainerFrame && m_pContainerFrame->IsWindow())
        m_pContainerFrame->RecalcLayout();
    m_pContainerFrame = nullptr;
}

// ---- Pop-up palettes.

LRESULT CInPlaceFrame::OnPopupToolbar(UINT id, const RECT* buttonRect)
{
    // The palette opens at the button's lower left corner: a button with left 100 and bottom 40
    // gives (100, 40). Without a rectangle it opens at (0, 0).
    const POINT point = buttonRect ? POINT{buttonRect->left, buttonRect->bottom} : POINT{0, 0};
    // Only the format bar's colour palettes: the in-place text bar has plain colour buttons.
    PaletteHost host{this, m_PopupList, [this, point](COwnerDrawMenu& menu, UINT resourceId) {
                         TrackInPlaceMenu(menu, resourceId, point);
                     }};
    // A result of 0 means that the palette was opened. Otherwise the popup state is cleaned up
    // through OnClosePopup and the caller gets -1. The document is null when the active one is of
    // another class.
    if (OpenBarPalette(host, id, point, dynamic_cast<const CSchematDoc*>(GetActiveDocument()),
                       FALSE) == 0)
        return 0;
    OnClosePopup(nullptr);
    return -1;
}

void CInPlaceFrame::TrackInPlaceMenu(COwnerDrawMenu& menu, UINT resourceId, POINT point)
{
    if (!menu.LoadOwnerDrawMenu(resourceId)) {
        // No menu loop runs when the menu cannot be loaded, so no WM_EXITMENULOOP will come. The
        // handler is called directly, or the pressed button would stay down.
        OnExitMenuLoop();
        return;
    }
    menu.TrackOwnerDrawPopup(0, 0, point.x, point.y, this);
}

LRESULT CInPlaceFrame::OnClosePopup(CPopupToolWnd* palette)
{
    CloseBarPalette(m_PopupList, palette, m_pFormatBar.get(), m_pTextBar.get());
    return 0;
}

void CInPlaceFrame::OnExitMenuLoop()
{
    // The bar may already have been destroyed when a menu loop ends.
    if (m_pFormatBar)
        m_pFormatBar->ReleasePressedButtons();
}

BOOL CInPlaceFrame::OnDrawItem(OwnerDrawItem* item)
{
    // The item data leads to the menu item's record, and the record to the menu that can draw it.
    // FALSE, when either is absent, lets WindowProc pass the message to the base class.
    // OnMeasureItem works the same way.
    auto* record = item ? static_cast<COwnerDrawMenu::MenuItemData*>(item->itemData) : nullptr;
    if (!record || !record->owner)
        return FALSE;
    record->owner->DrawItem(item);
    return TRUE;
}

BOOL CInPlaceFrame::OnMeasureItem(OwnerDrawMeasure* measure)
{
    auto* record =
        measure ? static_cast<COwnerDrawMenu::MenuItemData*>(measure->itemData) : nullptr;
    if (!record || !record->owner)
        return FALSE;
    record->owner->MeasureItem(measure);
    return TRUE;
}

BOOL CInPlaceFrame::PreTranslateMessage(MSG* message)
{
    // Open palettes see the message before the frame does. When they take it, TRUE keeps it from
    // being handled further.
    if (!m_PopupList.empty() && PreTranslateForPalettes(m_PopupList, message))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(message);
}

LRESULT CInPlaceFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The two popup messages get their numbers from function calls, so they are compared here and
    // not as case labels. The first brings the button's id in wParam and its rectangle in lParam.
    if (message == GetPopupToolbarMessage())
        return OnPopupToolbar(static_cast<UINT>(wParam), reinterpret_cast<const RECT*>(lParam));
    if (message == GetClosePopupMessage())
        return OnClosePopup(reinterpret_cast<CPopupToolWnd*>(lParam));
    switch (message) {
    case WM_EXITMENULOOP: OnExitMenuLoop(); return 0;
    case WM_MEASUREITEM:
        // Returning 1 says that the item was measured; other items fall through to the base class.
        // WM_DRAWITEM below follows the same pattern.
        if (OnMeasureItem(reinterpret_cast<OwnerDrawMeasure*>(lParam)))
            return 1;
        break;
    case WM_DRAWITEM:
        if (OnDrawItem(reinterpret_cast<OwnerDrawItem*>(lParam)))
            return 1;
        break;
    default: break;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CInPlaceFrame::ClosePalettes()
{
    DeleteBarPalettes(m_PopupList);
}

// ---- Open Library.

void CInPlaceFrame::OnOpenLibrary()
{
    CSchematApp* app = GetSchematApp();
    // Several existing files may be chosen at once. The dialog belongs to the application's main
    // window, or to none when no application object exists.
    COpenFileDialog dialog(TRUE, "sgl", "*.sgl", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                           LoadString(kInPlaceLibraryFilter) + "|*.sgl|",
                           app ? app->m_pMainWnd : nullptr);
    if (app) {
        SetCurrentFolder(app->GetProgramFolder());
        dialog.SetInitialFolder(app->m_strLibraryFolder);
    }
    // The bar is tested after the dialog closes, because messages are handled while it is open and
    // the bars can be taken down in that time.
    if (dialog.DoModal() != IDOK || !m_pLibraryBar)
        return;
    for (const std::string& path : dialog.GetPathNames()) {
        m_pLibraryBar->OpenLibraryFile(path);
        // The count covers libraries opened earlier too. If the first file ever chosen adds no
        // library, the bar stays hidden; with one already open, the bar is shown whatever became
        // of this file.
        if (m_pLibraryBar->GetLibraryCount() > 0 && m_pContainerFrame)
            m_pContainerFrame->ShowControlBar(m_pLibraryBar.get(), TRUE, TRUE);
    }
}
