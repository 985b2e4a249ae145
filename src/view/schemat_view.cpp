#include "view/schemat_view.h"

#include "view/pr_view.h"

#include "app/main_frm.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/server_item.h" // ---- a drag over the view
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "figures/group_figure.h"
#include "platform/controls/scroll_bar.h"
#include "platform/dialogs/font_combo.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/menu.h"
#include "platform/framework/multimedia_timer.h" // ---- a drag over the view
#include "platform/framework/registered_names.h"
#include "platform/framework/string_table.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// Commands of the update handlers and the keys of the text edit.
constexpr UINT ID_SHOW_TABLE = 32860;
constexpr UINT ID_PROTECTION = 32856;
constexpr UINT ID_BEHAVIOUR = 32861;
constexpr UINT ID_INFORMATION = 33025;
constexpr UINT ID_HYPERLINK = 32924;
constexpr UINT ID_OPEN_HYPERLINK = 32927;
constexpr UINT ID_REMOVE_HYPERLINK = 33029;
constexpr UINT ID_SEARCH_INTERNET = 32847;
constexpr UINT ID_DOUBLE_CLICK = 32904;
constexpr UINT ID_EDIT_GROUP = 32796;
constexpr UINT ID_PREVIOUS_PAGE = 32816;
constexpr UINT ID_NEXT_PAGE = 32817;
constexpr UINT ID_PAGE_BREAKS = 32923;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_FIT_TO_TEXT = 33238;
constexpr UINT ID_LAYER_VISIBLE = 32857;
constexpr UINT ID_SUBSTITUTE_OBJECT = 1280; // ---- Substitute
constexpr UINT ID_CANCEL_IN_PLACE = 32984;
constexpr UINT kAlwaysEnabled[] = {1175,  1249,  32786, 32850, 32854, 32896,
                                   32899, 32900, 32901, 32902, 32976, 33155};
constexpr UINT ID_TEXT_BOLD = 1176;
constexpr UINT ID_TEXT_UNDERLINE = 1178;
constexpr UINT ID_ALIGN_LEFT = 1179;
constexpr UINT ID_ALIGN_CENTRE = 1180;
constexpr UINT ID_ALIGN_RIGHT = 1181;

bool IsGuide(CFigure* figure)
{
    return figure && figure->GetType() == FigureType::Guide;
}

} // namespace

UINT CSchematView::GetImageExportPreviewMessage()
{
    static const UINT message = RegisterWindowMessage("ImageExport Preview Notify");
    return message;
}

UINT CSchematView::GetPopupToolbarMessage()
{
    static const UINT message = RegisterWindowMessage("Popup toolbar");
    return message;
}

UINT CSchematView::GetObjectDescriptorFormat()
{
    static const UINT format = RegisterClipboardFormat("Object Descriptor");
    return format;
}

// ---- Window life.

CSchematView::CSchematView()
    : m_pDrawPoints(std::make_unique<std::vector<CDPoint>>()),
      m_pContext(std::make_unique<CDrawContext>())
{
    m_pDrawPoints->reserve(100);
    m_pContext->Init();
    GetImageExportPreviewMessage();
    GetPopupToolbarMessage();
    GetObjectDescriptorFormat();
    SetScrollSizes(MM_TEXT, SIZE{0, 0});
    AddPrintCommands(); // ---- printing
    AddUndoCommands();  // ---- undo and redo
    AddCombineCommands(); // ---- combining and reversing
    AddLinkCommands();    // ---- double clicks and links
    AddSelectionCommands(); // ---- commands on the selection
    AddAlignCommands();     // ---- align, distribute, centre, make same
    AddMetafileCommands();  // ---- between figures and metafiles
    AddLibraryCommands();   // ---- figures to and from libraries
    AddNavigationCommands(); // ---- keyboard navigation and page keys
    AddPageCommands();       // ---- page commands
    AddLayerCommands();      // ---- layer commands
    AddFormatCommands();     // ---- line, fill and shadow
    AddGridCommands();       // ---- grid settings
    AddSettingsCommands();   // ---- snap and glue, colour table, document properties
    AddFigureDialogCommands(); // ---- behaviour, protection, double-click, information
    // Substitute, reached from the Figure menu and Ctrl+Space through the frame's routing.
    AddCommand(ID_SUBSTITUTE_OBJECT, [this] { OnSubstituteObject(); });
}

CSchematView::~CSchematView()
{
    // A preview of this view's sheets cannot outlive it.
    if (CPrView* preview = CPrView::GetActive(); preview && preview->GetPrintView() == this)
        preview->ClosePreview();
    LeaveDocument();
    if (m_OffscreenDC.HasDevice() && m_hOldBitmap)
        m_OffscreenDC.SelectObject(m_hOldBitmap);
    m_hOldBitmap = nullptr;
    // ---- a drag over the view ends with it: its timers stop and the drag record forgets it
    if (m_nScrollTimer != 0)
        timeKillEvent(m_nScrollTimer);
    if (m_nHoverTimer != 0)
        timeKillEvent(m_nHoverTimer);
    if (CDragRecord& record = GetDragRecord(); record.currentView == this) {
        record.currentView = nullptr;
        record.currentFigure = nullptr;
    }
    // ---- end of a drag over the view
    ClearSelectionEntries();
    ClearDragSnapshots();
    DeletePreviewFigures();
    ClearPageViewStates();
    m_TipWnd.DestroyWindow();
    if (m_pTextEditor)
        m_pTextEditor->DestroyWindow();
    DestroyWindow();
}

BOOL CSchematView::Create(DWORD style, const RECT& rect, CFrameWnd* parentFrame, UINT id,
                          CSchematDoc* document)
{
    m_pParentFrame = parentFrame;
    m_pDoc = document;
    SetDocument(document);
    if (!CreateEx(style | WS_CHILD, rect, parentFrame, id))
        return FALSE;
    if (m_pDoc)
        m_pDoc->AddDrawingView(this);
    // ---- a new view of an open document takes over the settings saved with it
    if (m_pDoc && m_pDoc->GetSavedViewState())
        LoadViewState(*m_pDoc->GetSavedViewState());
    if (parentFrame)
        parentFrame->SetView(this);
    return TRUE;
}

int CSchematView::OnCreate()
{
    EnableWindowImage();
    RECT client;
    GetClientRect(&client);
    CDC screen;
    screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    m_OffscreenDC.CreateCompatibleDC(&screen);
    ReplaceOffscreenPicture(client.right - client.left, client.bottom - client.top);

    m_pTextEditor = std::make_unique<CTextEditCtrl>();
    m_pTextEditor->Create(WS_CHILD | ES_MULTILINE | ES_WANTRETURN | ES_NOHIDESEL, RECT{}, this,
                        kTextEditId);
    m_pTextEditor->SetEventMask(ENM_CHANGE | ENM_REQUESTRESIZE | ENM_SELCHANGE | ENM_PROTECTED);
    m_pTextEditor->SetNotifySuppressed(TRUE);
    m_TipWnd.Create(this);
    if (!m_DropTarget.Register(this))
        return -1;
    return 0;
}

void CSchematView::ReplaceOffscreenPicture(int cx, int cy)
{
    const int width = std::max(std::abs(cx), 10);
    const int height = std::max(std::abs(cy), 10);
    // A picture of the size is kept as it is: the view is sized again right after it is made,
    // and a new picture costs a whole window of pixels.
    BITMAP current{};
    if (m_hOldBitmap && m_OffscreenBitmap.GetSafeHandle() != 0 &&
        m_OffscreenBitmap.GetBitmap(&current) && current.bmWidth == width &&
        current.bmHeight == height)
        return;
    if (m_hOldBitmap) {
        m_OffscreenDC.SelectObject(m_hOldBitmap);
        m_hOldBitmap = nullptr;
    }
    m_OffscreenBitmap.DeleteObject();
    CDC screen;
    screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!m_OffscreenBitmap.CreateCompatibleBitmap(&screen, width, height))
        return;
    m_hOldBitmap = m_OffscreenDC.SelectObject(&m_OffscreenBitmap);
}

void CSchematView::OnInitialUpdate()
{
    const CFrameWnd* frame = m_pParentFrame;
    m_bInPlace = frame && std::string_view(frame->GetRuntimeClassName()) == "CInPlaceFrame";
    SetActivePage(0);
    CView::OnInitialUpdate();
}

BOOL CSchematView::OnEraseBkgnd(CDC* /*dc*/)
{
    return TRUE;
}

void CSchematView::OnSize(UINT type, int cx, int cy)
{
    RECT client;
    GetClientRect(&client);
    m_pContext->SetClientRect(client);
    if (m_pDoc)
        m_pContext->SetDrawing(&m_pDoc->GetDrawing());

    if (m_bInPlace) {
        m_pContext->GetScrollOffset().Set(0.0, 0.0);
    } else {
        ComputePageOffset(cx, cy);
        const CDPoint origin = m_pContext->GetOrigin();
        m_bFreeScroll = 0;
        SetScrollSizes(MM_TEXT, ComputeScrollExtent());
        ScrollToPosition(RoundToInt(-origin.x), RoundToInt(-origin.y), TRUE);
        m_bFreeScroll = 1;
    }
    if (IsEditingText() && m_pTextEditor && m_pTextEditor->IsWindow())
        PositionTextEditor(GetEditedBlock(), nullptr, 0);
    CView::OnSize(type, cx, cy);
    RefitZoomToWindow(cx, cy);
    ReplaceOffscreenPicture(client.right - client.left, client.bottom - client.top);
}

void CSchematView::OnDestroy()
{
    if (m_pTextEditor && m_pTextEditor->IsWindow())
        m_pTextEditor->DestroyWindow();
    m_TipWnd.DestroyWindow();
    // The frame takes the view from its document with the window; the document may go before
    // the view object does.
    LeaveDocument();
}

void CSchematView::LeaveDocument()
{
    // A preview of a drag over the view goes while its page is certainly there: the document
    // may go before the view object does.
    DeletePreviewFigures();
    m_nPreviewCount = 0;
    if (m_pDoc) {
        m_pDoc->RemoveDrawingView(this);
        // A figure keeps one context, and this view's goes with it.
        m_pDoc->RebindOtherViews(this);
    }
    m_Highlights.clear();
    m_SelectionOrder.clear();
    ClearSelection();
    if (m_pShownFigure && m_pShownFigure->GetContext() == m_pContext.get())
        m_pShownFigure->SetContext(nullptr);
    m_pShownFigure = nullptr;
    m_pDoc = nullptr;
}

void CSchematView::OnSetFocus(CWnd* oldWnd)
{
    CView::OnSetFocus(oldWnd);
    UpdateFormatAndTextBars();
    FillLayerCombo(); // ---- the layer box shows this drawing's layers
    if (CZoomCombo* combo = GetMainFrameZoomCombo())
        SetZoomCombo(combo);
    UpdateZoomCombo();
    if (IsEditingText() && m_pTextEditor && m_pTextEditor->IsWindow())
        m_pTextEditor->SetFocus();
}

void CSchematView::OnToolbarReturn()
{
    SetFocus();
}

void CSchematView::OnEditReturn()
{
    if (EndTextEdit(TRUE))
        CommitChange();
}

void CSchematView::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (IsEditingText())
        return;
    const bool opensEdit = ch != 8 && ch != 13 && ch != 27 && ch != 32;
    if (m_pContext->GetDragAction() == 0 && !m_Selection.empty() && opensEdit) {
        // The figure's box is the least it keeps while Text Auto Expand grows it.
        if (BeginTextEdit(nullptr, nullptr, TRUE)) {
            // The character goes on to the editor: it replaces the selected text.
            m_pTextEditor->DispatchInput(WM_CHAR, ch);
            return;
        }
    }
    CView::OnChar(ch, repeat, flags);
}

BOOL CSchematView::PreTranslateMessage(MSG* message)
{
    m_TipWnd.RelayEvent(message);
    if (TranslateZoomAccelerator(message))
        return TRUE;
    if (TranslateEditKeys(message)) // ---- commands on the selection
        return TRUE;
    if (TranslateNavigationKeys(message)) // ---- keyboard navigation and page keys
        return TRUE;
    // ---- Esc
    // Esc takes back the mouse operation only when it is pressed in this window itself: the
    // in-place editor, the print preview and dialogs keep Esc for themselves, and so does a
    // window that holds the mouse (an open palette).
    const CWnd* capture = CWnd::GetCapture();
    if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE && message->hwnd == this &&
        (!capture || capture == this) && !IsPrintPreviewShown()) {
        SendMessage(WM_COMMAND, kEscapeCommand, 0);
        return TRUE;
    }
    // ---- end of Esc
    const bool f10 = (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) &&
                     message->wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0;
    if (f10 || message->message == WM_CONTEXTMENU) {
        POINT corner{0, 0};
        ClientToScreen(&corner);
        OnContextMenu(this, CPoint(corner.x + 5, corner.y + 5));
        return TRUE;
    }
    if (message->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 && IsEditingText()) {
        UINT command = 0;
        switch (message->wParam) {
        case 'B': command = ID_TEXT_BOLD; break;
        case 'E': command = ID_ALIGN_CENTRE; break;
        case 'L': command = ID_ALIGN_LEFT; break;
        case 'R': command = ID_ALIGN_RIGHT; break;
        case 'U': command = ID_TEXT_UNDERLINE; break;
        case 'F':
            // The main frame's font-name box takes the focus with its list dropped down.
            DropDownFontNameBox();
            return TRUE;
        default: break;
        }
        if (command != 0) {
            OnCommand(command, 0);
            return TRUE;
        }
    }
    return CView::PreTranslateMessage(message);
}

BOOL CSchematView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const auto command = static_cast<UINT>(LOWORD(static_cast<DWORD>(wParam)));
    if (OnZoomCommand(command))
        return TRUE;
    // ---- mouse: tool commands
    if (OnToolCommand(command))
        return TRUE;
    // ---- text formatting commands
    if (OnTextCommand(command, HIWORD(static_cast<DWORD>(wParam))))
        return TRUE;
    if (OnArrangeCommand(command))
        return TRUE;
    // ---- end of text formatting commands
    switch (command) {
    case ID_PREVIOUS_PAGE:
    case ID_NEXT_PAGE:
    case ID_LAYER_VISIBLE: return TRUE;
    case ID_CANCEL_IN_PLACE:
        // Esc while edited inside another program's window: the in-place frame ends the
        // activation (its bars leave the container, the document is no longer active there).
        if (m_bInPlace && m_pParentFrame)
            m_pParentFrame->SendMessage(WM_CLOSE);
        return TRUE;
    default: break;
    }
    if (m_pParentFrame)
        return m_pParentFrame->OnCommand(wParam, lParam);
    return FALSE;
}

CFigure* CSchematView::GetFirstActiveFigure() const
{
    if (m_Selection.empty())
        return nullptr;
    const SelectionEntry* entry = m_Selection.front();
    return entry->pActive ? entry->pActive : entry->pFigure;
}

void CSchematView::OnContextMenu(CWnd* /*window*/, CPoint point)
{
    if (GetCapture() == this)
        return;
    CMenu resource;
    if (!resource.LoadMenu(kContextMenuId))
        return;
    CMenu* menu = resource.GetSubMenu(0);
    if (!menu)
        return;
    if (CFigure* figure = GetFirstActiveFigure()) {
        if (figure->GetType() == FigureType::OleObject) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, kOleVerbCommand, "<<OLE VERBS GO HERE>>");
        }
        if (!figure->Is2D()) {
            menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, kReverseLinkCommand,
                             LoadString(kReverseLinkString));
            menu->InsertMenu(1, MF_BYPOSITION | MF_SEPARATOR);
        }
        AddActionItems(*menu, figure);
    }
    menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, GetTopLevelParent());
}

void CSchematView::AddActionItems(CMenu& menu, CFigure* figure)
{
    const auto actions = figure->GetActions();
    if (actions.empty())
        return;
    menu.InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR);
    UINT position = 0;
    int items = 0;
    for (const auto& row : actions) {
        if (items >= kMaxActionItems)
            break;
        if (row->Action.GetValue() != 0.0) {
            menu.InsertMenu(position++, MF_BYPOSITION | MF_SEPARATOR);
            continue;
        }
        ++items;
        const UINT check = row->Checked.GetValue() != 0.0 ? MF_CHECKED : MF_UNCHECKED;
        menu.InsertMenu(position++, MF_BYPOSITION | MF_STRING | check,
                        kFirstActionCommand + static_cast<UINT>(items - 1), row->Menu.GetText());
    }
}

// ---- Queries.

double CSchematView::GetPageWidth()
{
    return m_pContext->GetPageWidth();
}

double CSchematView::GetPageHeight()
{
    return m_pContext->GetPageHeight();
}

CPoint CSchematView::GetClientCenter() const
{
    RECT client;
    GetClientRect(&client);
    return CPoint((client.left + client.right) / 2, (client.top + client.bottom) / 2);
}

BOOL CSchematView::IsAltDown()
{
    return GetKeyState(VK_MENU) < 0 ? TRUE : FALSE;
}

namespace {
int g_AppTextEditState = 0;
}

int CSchematView::GetAppTextEditState() const
{
    return g_AppTextEditState;
}

void CSchematView::SetAppTextEditState(int state)
{
    g_AppTextEditState = state;
}

// ---- The selection: schemat_view_select.cpp.

void CSchematView::UpdateFrameTitle(BOOL addDocumentName)
{
    // The frame builds its own title (page, group, window number).
    if (m_pParentFrame && m_pDoc)
        m_pParentFrame->OnUpdateFrameTitle(addDocumentName);
}

// ---- Text editing (the rest is in schemat_view_edit.cpp).

// ---- text formatting commands: the editor follows a format change or its undo.
void CSchematView::MirrorCharFormat(const CharFormatChange& change)
{
    ApplyCharFormatToEditor(change);
}
void CSchematView::MirrorParagraphFormat(int kind, const ParaFormatChange& change)
{
    ApplyParaFormatToEditor(kind, change);
}
void CSchematView::MirrorTextBlockFormat(int kind, double value)
{
    ApplyBlockFormatToEditor(kind, value);
}
// ---- end of text formatting commands

void CSchematView::HideEditor()
{
    if (IsEditingText() && !m_bEditorHidden) {
        m_bEditorHidden = true;
        if (m_pTextEditor && m_pTextEditor->IsWindow())
            m_pTextEditor->ShowWindow(SW_HIDE);
    }
}

void CSchematView::ShowEditor()
{
    if (IsEditingText() && m_bEditorHidden) {
        m_bEditorHidden = false;
        if (m_pTextEditor && m_pTextEditor->IsWindow())
            m_pTextEditor->ShowWindow(SW_SHOW);
    }
}

void CSchematView::MoveEditorBy(int dx, int dy)
{
    if (!IsEditingText() || !m_pTextEditor || !m_pTextEditor->IsWindow())
        return;
    RECT rect;
    m_pTextEditor->GetWindowRect(&rect);
    const auto limit = [](LONG value) { return std::clamp<LONG>(value, -30000, 30000); };
    m_pTextEditor->MoveWindow(RECT{limit(rect.left + dx), limit(rect.top + dy),
                                 limit(rect.right + dx), limit(rect.bottom + dy)},
                            TRUE);
    // The band of the text box moves with the editor.
    m_pTextEditor->SetTrackY1(m_pTextEditor->GetTrackY1() + dy);
    m_pTextEditor->SetTrackY2(m_pTextEditor->GetTrackY2() + dy);
}

// ---- Update handlers.

void CSchematView::OnUpdateShowTable(CCmdUI& ui)
{
    ui.Enable(std::any_of(m_Selection.begin(), m_Selection.end(),
                          [](const SelectionEntry* entry) { return !IsGuide(entry->pFigure); }));
}

void CSchematView::OnUpdateNeedSelection(CCmdUI& ui)
{
    ui.Enable(!m_Selection.empty());
}

void CSchematView::OnUpdateHyperlink(CCmdUI& ui)
{
    ui.Enable(!m_Selection.empty() && !IsEditingText());
}

void CSchematView::OnUpdateRemoveHyperlink(CCmdUI& ui)
{
    const CFigure* figure = GetFirstActiveFigure();
    ui.Enable(figure && figure->GetHyperlink() != nullptr);
}

void CSchematView::OnUpdateAlways(CCmdUI& ui)
{
    ui.Enable(TRUE);
}

void CSchematView::OnUpdateEditGroup(CCmdUI& ui)
{
    CFigure* figure = GetFirstActiveFigure();
    ui.Enable(figure && !IsEditingText() && figure->GetType() == FigureType::Group);
}

void CSchematView::OnUpdatePageBreaks(CCmdUI& ui)
{
    ui.SetCheck(m_pDoc && *m_pDoc->GetPageBreaksFlag() ? 1 : 0);
}

void CSchematView::OnUpdateFilePrint(CCmdUI& ui)
{
    ui.Enable(m_pShownFigure && m_pShownFigure->GetParent() == nullptr);
}

void CSchematView::OnUpdateLayerVisible(CCmdUI& /*ui*/) {}

BOOL CSchematView::UpdateCommandUI(CCmdUI& ui)
{
    if (UpdateZoomCommandUI(ui))
        return TRUE;
    // ---- mouse: tool commands
    if (UpdateToolCommandUI(ui))
        return TRUE;
    switch (ui.m_nID) {
    case ID_SHOW_TABLE: OnUpdateShowTable(ui); return TRUE;
    case ID_PROTECTION:
    case ID_BEHAVIOUR:
    case ID_INFORMATION:
    case ID_OPEN_HYPERLINK:
    case ID_DOUBLE_CLICK:
    case ID_FIT_TO_TEXT: OnUpdateNeedSelection(ui); return TRUE;
    case ID_HYPERLINK: OnUpdateHyperlink(ui); return TRUE;
    case ID_REMOVE_HYPERLINK: OnUpdateRemoveHyperlink(ui); return TRUE;
    case ID_SEARCH_INTERNET:
    case ID_PREVIOUS_PAGE:
    case ID_NEXT_PAGE: OnUpdateAlways(ui); return TRUE;
    case ID_EDIT_GROUP: OnUpdateEditGroup(ui); return TRUE;
    case ID_PAGE_BREAKS: OnUpdatePageBreaks(ui); return TRUE;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW: OnUpdateFilePrint(ui); return TRUE;
    case ID_LAYER_VISIBLE: OnUpdateLayerVisible(ui); return TRUE;
    case ID_SUBSTITUTE_OBJECT: OnUpdateSubstituteObject(ui); return TRUE;
    default: break;
    }
    // ---- text formatting commands
    if (UpdateTextCommandUI(ui))
        return TRUE;
    // ---- end of text formatting commands
    if (std::find(std::begin(kAlwaysEnabled), std::end(kAlwaysEnabled), ui.m_nID) !=
        std::end(kAlwaysEnabled)) {
        OnUpdateAlways(ui);
        return TRUE;
    }
    return FALSE;
}

// ---- The stamp.

int CSchematView::GetStampState(BOOL fromLibraryOnly)
{
    // The library bar's selected item comes first.
    if (const int library = GetLibraryStampState(); library != 0)
        return library;
    if (fromLibraryOnly) {
        if (!m_pStampFigure)
            return 0;
        return m_pStampFigure->Is2D() ? 2 : 1;
    }
    int count = 0;
    CFigure* only = nullptr;
    for (const SelectionEntry* entry : m_Selection) {
        if (IsGuide(entry->pFigure))
            continue;
        ++count;
        only = entry->pActive ? entry->pActive : entry->pFigure;
    }
    if (count == 0)
        return 0;
    if (count > 1)
        return 2;
    return only->Is2D() ? 2 : 1;
}

void CSchematView::TakeStampFromSelection()
{
    // In a connection mode a figure selected with a line glued from it to another figure stamps
    // the figure alone: the copy is then joined to it as the line joins it.
    if (m_pContext->GetConnectionMode() != 0 && m_Selection.size() == 2) {
        const SelectionEntry* first = m_Selection[0];
        CFigure* line = m_Selection[1]->pFigure;
        CFigure* figure = first->pFigure;
        const bool whole = figure && (!first->pActive || first->pActive == figure);
        if (whole && !IsGuide(figure) && line && !IsGuide(line) && !line->Is2D() &&
            line->GetBeginConnectKind() == 1 && line->GetEndConnectKind() == 1 &&
            line->GetBeginConnect() && line->GetEndConnect() &&
            (line->GetBeginConnect() == figure || line->GetEndConnect() == figure)) {
            ClearStamp();
            m_pStampFigure = figure;
            return;
        }
    }
    CFigure* only = nullptr;
    int count = 0;
    for (const SelectionEntry* entry : m_Selection) {
        if (IsGuide(entry->pFigure))
            continue;
        ++count;
        only = entry->pActive ? entry->pActive : entry->pFigure;
    }
    if (count == 0)
        return; // nothing selected: the stamp stays as it was
    ClearStamp();
    if (count == 1) {
        m_pStampFigure = only;
        return;
    }
    if (!m_pShownFigure)
        return;
    // Several: a temporary group names the selected members of the shown group in stacking
    // order; the drawing keeps them.
    std::unordered_set<const CFigure*> selected;
    selected.reserve(m_Selection.size());
    for (const SelectionEntry* entry : m_Selection)
        selected.insert(entry->pFigure);
    for (const auto& child : m_pShownFigure->GetChildren()) {
        if (child && !IsGuide(child.get()) && selected.count(child.get()) != 0)
            m_StampMembers.push_back(child.get());
    }
    if (m_StampMembers.empty())
        return;
    m_pStampGroup = std::make_unique<CGroupFigure>();
    m_pStampFigure = m_pStampGroup.get();
    m_bStampIsSelectionGroup = 1;
}

void CSchematView::ClearStamp()
{
    m_pStampFigure = nullptr;
    m_bStampIsSelectionGroup = 0;
    m_pStampGroup.reset();
    m_StampMembers.clear();
}

// ---- Pages.

void CSchematView::BindToDrawing()
{
    RestoreViewSettings();
}

// SetActivePage, GoToPage and SetShownFigure: schemat_view_pages.cpp.

int CSchematView::GetTool() const
{
    return m_nTool;
}

void CSchematView::SetTool(int tool)
{
    m_nTool = tool;
    m_pContext->SetToolCode(tool);
}

std::string_view CSchematView::GetFrameClassName() const
{
    return m_pParentFrame ? m_pParentFrame->GetRuntimeClassName() : std::string_view();
}

// The page tabs and closing the frame: schemat_view_pages.cpp.

std::vector<FontDescription> CSchematView::GetFontComboEntries()
{
    // The fonts of the main frame's font-name box, with their character sets.
    std::vector<FontDescription> fonts;
    const CFontCombo* combo = ::GetFontNameCombo();
    if (!combo)
        return fonts;
    fonts.reserve(static_cast<std::size_t>(combo->GetCount()));
    for (int i = 0; i < combo->GetCount(); ++i) {
        const CFontDesc* data = combo->GetItemData(i);
        fonts.emplace_back().Set(combo->GetText(i), data ? data->charset : BYTE{0}, 0);
    }
    return fonts;
}

void CSchematView::SavePageViewState(const void* page)
{
    PageViewState* state = FindPageViewState(page);
    if (!state) {
        state = new PageViewState;
        state->pPage = page;
        m_PageViewStates.push_back(state);
    }
    state->dContextZoom = m_pContext->GetZoom();
    state->dLastZoom = m_dLastZoom;
    state->dZoomFactor = m_dZoom;
    state->dSavedContextZoom = m_dSavedContextZoom;
    state->dDrawingScale = m_pContext->GetDrawingScale();
    state->PageOffset = m_pContext->GetScrollOffset();
    state->nVertPos = GetScrollPosition(SB_VERT);
    state->nHorzPos = GetScrollPosition(SB_HORZ);
}

PageViewState* CSchematView::FindPageViewState(const void* page)
{
    for (PageViewState* state : m_PageViewStates) {
        if (state->pPage == page)
            return state;
    }
    return nullptr;
}

void CSchematView::RestorePageViewState()
{
    const PageViewState* state = FindPageViewState(m_pContext->GetPage());
    if (!state) {
        UpdateScrollPositions();
        return;
    }
    if (state->dContextZoom != 0.0 && state->dDrawingScale == m_pContext->GetDrawingScale()) {
        m_pContext->SetZoom(state->dContextZoom);
        m_dLastZoom = state->dLastZoom;
        m_dZoom = state->dZoomFactor;
        m_dSavedContextZoom = state->dSavedContextZoom;
        m_pContext->GetScrollOffset() = state->PageOffset;
        m_pContext->RecalcScale();
        UpdateZoomCombo();
    }
    UpdateScrollPositions();
    m_bFreeScroll = 0;
    ScrollToPosition(state->nHorzPos, state->nVertPos, TRUE);
    m_bFreeScroll = 1;
}

void CSchematView::RefreshAll()
{
    UpdateScrollPositions();
    RedrawRulers(TRUE, TRUE);
    Redraw();
}

// RelayoutKeepCentre: schemat_view_pages.cpp.

void CSchematView::OnTimer(UINT_PTR id)
{
    if (id == kAutoScrollTimer)
        AutoScrollTick();
    if (id == kDragPreviewTimer && m_nPreviewTimer != 0) // ---- rest timer
        OnRestTimer();
}
