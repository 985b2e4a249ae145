/*
 * Runs a flat toolbar that lays out, hit-tests, paints and tracks its own buttons. The layout is a
 * row of positions, and drop-down groups, the pressed button and the hot button all refer to them
 * by index, so SetButtons has to run before calls that take an index or look up a command. A press
 * refreshes the button's state from the frame's update handlers, captures the mouse and may open
 * the picker or ask the owner for a palette. The release sends the command to the owner. Hosted
 * controls sit over separator positions as wide as they are.
 */
#include "app/toolbar.h"

#include "app/toolbar_calc_edit.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/edit.h"
#include "platform/controls/static_ctrl.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/framework_ids.h"
#include "platform/framework/registered_names.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT IDB_TOOLBAR_ARROW = 137;
constexpr UINT IDB_GRIPPER = 228;
constexpr UINT IDB_GRIPPER_ROLLED = 226;
/// The highest a hosted control stands on the bar.
constexpr int kControlHeight = 18;

/// A button's command state as its update handlers leave it.
class CToolBarExCmdUI : public CControlBarCmdUI {
public:
    using CControlBarCmdUI::CControlBarCmdUI;

    // Only the disabled bit is rewritten, so a button keeps its pressed, hot and checked bits when
    // its command is enabled or disabled in the middle of a click.
    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        auto* bar = static_cast<CToolBarEx*>(m_pBar);
        UINT state = bar->GetButtonState(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
        if (!on)
            state |= TBBS_DISABLED;
        bar->SetButtonState(static_cast<int>(m_nIndex), state);
    }
    // Only 1 counts as checked; 0 and the indeterminate 2 both clear the bit. With check 1 a plain
    // state 0x0004 becomes 0x0054: button, checked and checkbox.
    void SetCheck(int check) override
    {
        CCmdUI::SetCheck(check);
        auto* bar = static_cast<CToolBarEx*>(m_pBar);
        UINT state = bar->GetButtonState(static_cast<int>(m_nIndex)) & ~TBBS_CHECKED;
        if (check == 1)
            state |= TBBS_CHECKED;
        bar->SetButtonState(static_cast<int>(m_nIndex), state | TBBS_CHECKBOX);
    }
    // The buttons show pictures only, so a text set by an update handler is dropped here.
    void SetText(std::string_view /*text*/) override {}
};

/// The message a pop-up button sends its owner when it is pressed.
UINT PopupToolbarMessage()
{
    // Registering the same string gives the same number everywhere in a Windows session, so the
    // owner recognises the message by registering this name too.
    static const UINT message = RegisterWindowMessage("Popup toolbar");
    return message;
}

/// Copies the bitmap resource's pixels at (x, y) of the context, `width` x `height` from its
/// top-left corner.
void DrawResourceBitmap(CDC* dc, UINT id, int x, int y, int width, int height)
{
    CBitmap bitmap;
    // A missing resource draws nothing and leaves the context as it was.
    if (!bitmap.LoadBitmap(id))
        return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return;
    CBitmap* old = memory.SelectObject(&bitmap);
    dc->BitBlt(x, y, width, height, &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back first because a GDI bitmap still selected into a context cannot be
    // deleted. The context, declared last, is then destroyed before the bitmap.
    memory.SelectObject(old);
}

} // namespace

CToolBarEx::CToolBarEx()
    : m_crShadow(GetSysColor(COLOR_BTNSHADOW)), m_crLight(GetSysColor(COLOR_BTNFACE)),
      m_crFace(GetSysColor(COLOR_BTNFACE)), m_crHighlight(GetSysColor(COLOR_BTNHIGHLIGHT))
{
    m_cyTopBorder = 3;
    m_cyBottomBorder = 3;
    m_Images.Create(kImageWidth, kImageHeight);
}

CToolBarEx::~CToolBarEx()
{
    // The hosted controls go before the bar's window, which holds theirs.
    for (auto& control : m_Controls) {
        if (control->IsWindow())
            control->DestroyWindow();
    }
    m_Controls.clear();
    if (m_Picker.IsWindow())
        m_Picker.DestroyWindow();
}

BOOL CToolBarEx::Create(CWnd* parent, DWORD style, UINT id)
{
    if (id == AFX_IDW_TOOLBAR)
        style |= CBRS_HIDE_INPLACE;
    if (!CreateBar(parent, style, id))
        return FALSE;
    // The picker takes the bar as its parent, so it can only be made once the bar's own window
    // exists.
    if (!m_Picker.Create(this))
        return FALSE;
    // The size is in tenths of a point, so 80 means 8 points. InsertControl gives this font to
    // each hosted control, which is why the font lives as long as the bar.
    m_Font.CreatePointFont(80, "MS Sans Serif");
    return TRUE;
}

BOOL CToolBarEx::LoadBitmap(UINT bitmapId)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId))
        return FALSE;
    // Creating the list anew replaces the pictures instead of appending to them. It happens after
    // the load has succeeded, so a missing resource leaves the old pictures in place.
    m_Images.Create(kImageWidth, kImageHeight);
    return m_Images.Add(bitmap, kMaskColor) >= 0 ? TRUE : FALSE;
}

BOOL CToolBarEx::SetButtons(const UINT* ids, int count)
{
    if (count < 0)
        return FALSE;
    m_Buttons.assign(static_cast<std::size_t>(count), ToolBarButton{});
    // Without ids the positions stay blank records, ready to be filled through SetButtonInfo.
    if (!ids)
        return TRUE;
    // Separators use up no picture: ids {100, 0, 101} give picture 0, a separator 8 pixels wide,
    // then picture 1. The bitmap therefore holds pictures for the buttons alone, in their order.
    int image = 0;
    for (int i = 0; i < count; ++i) {
        ToolBarButton& button = m_Buttons[static_cast<std::size_t>(i)];
        button.nID = ids[i];
        if (ids[i] == 0) {
            button.nState = TBBS_SEPARATOR;
            button.iImage = kSeparatorWidth;
        } else {
            button.nState = TBBS_BUTTON;
            button.iImage = image++;
        }
    }
    if (GetDockingFrame())
        GetDockingFrame()->DelayRecalcLayout();
    Invalidate();
    return TRUE;
}

// The first match wins, and 0 finds the first separator. A drop-down button is found only under
// the command it holds at the moment, so code that must find it after a choice should keep its
// index.
int CToolBarEx::CommandToIndex(UINT id) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_Buttons[static_cast<std::size_t>(i)].nID == id)
            return i;
    }
    return -1;
}

// The result 0 means either a separator or an index outside the bar.
UINT CToolBarEx::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_Buttons[static_cast<std::size_t>(index)].nID : 0;
}

// An index outside the bar reads as 0 and SetButtonState ignores the same indexes, so callers can
// read, change and write back a state without checking the range.
UINT CToolBarEx::GetButtonState(int index) const
{
    return index >= 0 && index < GetCount() ? m_Buttons[static_cast<std::size_t>(index)].nState : 0;
}

UINT CToolBarEx::GetButtonStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_Buttons[static_cast<std::size_t>(index)].nStyle : 0;
}

int CToolBarEx::GetButtonExtra(int index) const
{
    return index >= 0 && index < GetCount() ? m_Buttons[static_cast<std::size_t>(index)].nExtra : 0;
}

void CToolBarEx::GetButtonInfo(int index, UINT& id, UINT& state, int& image) const
{
    // An index outside the bar leaves the three outputs untouched, so the caller should set them
    // beforehand.
    if (index < 0 || index >= GetCount())
        return;
    const ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    id = button.nID;
    state = button.nState;
    image = button.iImage;
}

// The last argument is a width in pixels when the state has TBBS_SEPARATOR and a picture index
// otherwise. The position's style and extra space stay as they are.
void CToolBarEx::SetButtonInfo(int index, UINT id, UINT state, int image)
{
    if (index < 0 || index >= GetCount())
        return;
    ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    button.nID = id;
    button.nState = state;
    button.iImage = image;
    InvalidateButton(index);
}

void CToolBarEx::SetButtonState(int index, UINT state)
{
    if (index < 0 || index >= GetCount())
        return;
    ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    const UINT old = button.nState;
    button.nState = state;
    // Update handlers write the same state over and over; leaving here keeps those calls from
    // repainting the button each time.
    if (old == state)
        return;
    if ((old & TBBS_PRESSED) != 0 && (state & TBBS_PRESSED) != 0 &&
        (old & ~TBBS_PRESSED) == (state & ~TBBS_PRESSED))
        return;
    InvalidateButton(index);
}

const CImageList::Image* CToolBarEx::GetButtonImage(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    const ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    // A separator's iImage is a width, so it must not be used to look up a picture.
    if ((button.nState & TBBS_SEPARATOR) != 0)
        return nullptr;
    return m_Images.GetImage(button.iImage);
}

// ---- Drop-down and pop-up buttons.

CToolBarEx::DropDownGroup* CToolBarEx::FindGroup(int index)
{
    // The pointer returned goes into the vector itself and is good only until SetButtonImages adds
    // another group, so callers use it at once and do not store it.
    for (DropDownGroup& group : m_Groups) {
        if (group.index == index)
            return &group;
    }
    return nullptr;
}

int CToolBarEx::OfferedCells(const DropDownGroup& group)
{
    // Only pictures that have a command make a cell: a cell without one would send nothing.
    const int images = group.images ? group.images->GetImageCount() : 0;
    // With 6 pictures and 4 commands the picker offers 4 cells; before SetButtonAlternatives has
    // run it offers none.
    return std::min(images, static_cast<int>(group.commands.size()));
}

void CToolBarEx::SetButtonImages(int index, UINT bitmapId, int imageWidth)
{
    if (index < 0 || index >= GetCount())
        return;
    ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    // A button gets its pictures once: a second call for the same position changes nothing, so
    // there is at most one group per index.
    if ((button.nStyle & TBSTYLE_DROPDOWN) != 0)
        return;
    button.nStyle |= TBSTYLE_DROPDOWN;
    DropDownGroup group;
    group.index = index;
    group.images = std::make_unique<CImageList>();
    CBitmap bitmap;
    if (group.images->Create(imageWidth, kImageHeight) && bitmap.LoadBitmap(bitmapId))
        group.images->Add(bitmap, kMaskColor);
    // The group is kept even when the bitmap did not load; with no pictures it offers no cells.
    // The button is now 15 pixels wider for its arrow, which moves everything to its right.
    m_Groups.push_back(std::move(group));
    if (GetDockingFrame())
        GetDockingFrame()->DelayRecalcLayout();
    Invalidate();
}

// The commands go into the group made by SetButtonImages, so that call comes first; without a
// group nothing is stored.
void CToolBarEx::SetButtonAlternatives(int index, const UINT* ids, int count)
{
    for (DropDownGroup& group : m_Groups) {
        if (group.index != index)
            continue;
        // The ids are copied, so the caller's array may go away afterwards. A negative count acts
        // as 0 and empties the list.
        group.commands.assign(ids, ids + std::max(count, 0));
    }
}

void CToolBarEx::ShowAlternativePicture(int index, int cell)
{
    DropDownGroup* group = FindGroup(index);
    if (!group || cell < 0 || cell >= OfferedCells(*group))
        return;
    // The picture is copied over the button's own slot in the bar's list and iImage stays the
    // same: for a button with picture 3, cell 2 overwrites picture 3 and no other button changes.
    if (const CImageList::Image* image = group->images->GetImage(cell))
        m_Images.Replace(m_Buttons[static_cast<std::size_t>(index)].iImage, *image);
    InvalidateButton(index);
}

// Groups are searched in order and the first cell with the command wins. The button takes on the
// command and its picture, but nothing is sent to the owner.
BOOL CToolBarEx::SelectAlternative(UINT id)
{
    for (DropDownGroup& group : m_Groups) {
        const int cells = OfferedCells(group);
        for (int cell = 0; cell < cells; ++cell) {
            if (group.commands[static_cast<std::size_t>(cell)] != id)
                continue;
            ToolBarButton& button = m_Buttons[static_cast<std::size_t>(group.index)];
            button.nID = id;
            if (const CImageList::Image* image = group.images->GetImage(cell))
                m_Images.Replace(button.iImage, *image);
            InvalidateButton(group.index);
            return TRUE;
        }
    }
    return FALSE;
}

void CToolBarEx::SetPopupButton(UINT id)
{
    // The button is looked up by its present command, so this has no effect until SetButtons has
    // placed that command on the bar.
    const int index = CommandToIndex(id);
    if (index < 0)
        return;
    ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    if ((button.nStyle & TBSTYLE_POPUP) != 0)
        return;
    button.nStyle |= TBSTYLE_POPUP;
    InvalidateButton(index);
}

void CToolBarEx::ReleasePressedButtons()
{
    // While the pop-up flag is set the mouse handlers ignore the buttons, so this call is what
    // brings the bar back to life after a palette. m_nCaptured stays set here; the next mouse move
    // finds no capture and clears it.
    if (!m_bPopupOpen || m_nCaptured < 0)
        return;
    if (GetCapture() == this)
        ReleaseCapture();
    UpdateButton(m_nCaptured);
    SetButtonState(m_nCaptured, GetButtonState(m_nCaptured) & ~(TBBS_PRESSED | TBBS_HOT));
    m_bPopupOpen = FALSE;
    UpdateButton(m_nCaptured);
    UpdateWindow();
}

// ---- Rolling.

void CToolBarEx::SetRolled(BOOL rolled)
{
    // BOOL is an int, so any nonzero value is first made TRUE. Otherwise SetRolled(2) on a rolled
    // bar would look like a change and widen the gripper from 30 to 90.
    rolled = rolled ? TRUE : FALSE;
    if (rolled == m_bRolled)
        return;
    m_bRolled = rolled;
    // The gripper goes from 10 to 30 pixels and back. The rolled picture is drawn from x 4 to 29,
    // so a click on it still lands on the gripper and unrolls the bar.
    m_nGripperWidth = rolled ? m_nGripperWidth * 3 : m_nGripperWidth / 3;
    for (auto& control : m_Controls) {
        if (control->IsWindow())
            control->ShowWindow(rolled ? SW_HIDE : SW_SHOW);
    }
    Invalidate();
    // CalcFixedLayout reads m_bRolled, so the flag has to be set before the frame lays out its
    // bars again.
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout(TRUE);
}

// ---- Hosted controls.

CBarControl* CToolBarEx::InsertControl(std::string_view className, std::string_view text,
                                       const RECT& rect, int index, UINT id, DWORD style)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    std::unique_ptr<CBarControl> control;
    // Only the size of the rectangle counts: {-100, -200, 0, 0} becomes {0, 0, 100, 200}. The
    // other overload moves the control to its place.
    const RECT zero{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    style |= WS_CHILD | WS_VISIBLE;
    BOOL made = FALSE;
    if (className == "CComboBox") {
        auto combo = std::make_unique<CComboBox>();
        made = combo->Create(style, zero, this, id);
        control = std::move(combo);
    } else if (className == "CCalcEdit") {
        auto edit = std::make_unique<CCalcEdit>();
        made = edit->Create(style, zero, this, id);
        control = std::move(edit);
    } else if (className == "CEdit") {
        auto edit = std::make_unique<CEdit>();
        made = edit->Create(style, zero, this, id);
        control = std::move(edit);
    } else if (className == "CStatic") {
        auto label = std::make_unique<CStatic>();
        made = label->Create(text, style, zero, this, id);
        control = std::move(label);
    }
    // An unknown class name ends up here as well, since nothing was made.
    if (!made)
        return nullptr;
    return InsertControl(std::move(control), rect, index);
}

CBarControl* CToolBarEx::InsertControl(std::unique_ptr<CBarControl> control, const RECT& rect,
                                       int index)
{
    // The bar owns the control from the call on, so a control refused here is deleted on return
    // and the caller must not keep a pointer to it.
    if (!control || !control->IsWindow() || index < 0 || index >= GetCount())
        return nullptr;
    const int width = rect.right - rect.left;
    // A combo box passes its dropped height, say 200; it is capped at 18 and the control is then
    // centred 2 pixels below the top of the 22-pixel row.
    const int height = std::min<int>(rect.bottom - rect.top, kControlHeight);
    ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    // The position takes the control's id, so CommandToIndex finds it, and becomes a separator, so
    // HitTest passes over it and clicks never press it.
    button.nID = control->GetDlgCtrlID();
    button.nState = TBBS_SEPARATOR;
    button.nStyle = 0;
    // The width pushes later positions to the right. A width above kSeparatorWidth also tells
    // DoPaint to draw no separator line there.
    button.iImage = width;
    InvalidateButton(index);
    CRect item;
    GetItemRect(index, &item);
    control->MoveWindow(item.left, item.top + (kButtonSize - height) / 2, width, height, FALSE);
    control->SetFont(&m_Font);
    if (!m_bRolled)
        control->ShowWindow(SW_SHOW);
    else
        control->ShowWindow(SW_HIDE);
    m_Controls.push_back(std::move(control));
    // The control lives on the heap, so this pointer stays good when the vector grows. It ends
    // with the bar.
    return m_Controls.back().get();
}

// ---- Layout and hits.

CRect CToolBarEx::GetInsideRect() const
{
    CRect inside;
    GetClientRect(&inside);
    CalcInsideRect(inside, TRUE);
    // Painting, hit tests and item rectangles all start from this rectangle, so the extra pixel
    // above and below moves them together.
    inside.top -= 1;
    inside.bottom += 1;
    return inside;
}

// The index must be valid, as there is no check here. A plain button is 22 wide, a drop-down
// button 22 + 15 = 37, and a separator as wide as its iImage.
int CToolBarEx::GetItemWidth(int index) const
{
    const ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    if ((button.nState & TBBS_SEPARATOR) != 0)
        return button.iImage;
    return kButtonSize + ((button.nStyle & TBSTYLE_DROPDOWN) != 0 ? kArrowWidth : 0);
}

void CToolBarEx::GetItemRect(int index, RECT* rect) const
{
    if (!rect || index < 0 || index >= GetCount())
        return;
    const CRect inside = GetInsideRect();
    // Positions follow one another from the gripper's right edge: after a plain button and a
    // normal separator the third one starts at inside.left + 10 + 22 + 8. HitTest walks the same
    // way, so a change to one needs the same change in the other.
    int x = inside.left + m_nGripperWidth;
    for (int i = 0; i < index; ++i)
        x += GetItemWidth(i) + m_Buttons[static_cast<std::size_t>(i)].nExtra;
    rect->left = x;
    rect->right = x + GetItemWidth(index);
    rect->top = inside.top;
    rect->bottom = inside.top + kButtonSize;
}

int CToolBarEx::HitTest(CPoint point) const
{
    if (m_Buttons.empty())
        return -1;
    const CRect inside = GetInsideRect();
    if (point.y < inside.top || point.y >= inside.top + kButtonSize)
        return -1;
    int x = inside.left + m_nGripperWidth;
    for (int i = 0; i < GetCount() && point.x >= x; ++i) {
        const int width = GetItemWidth(i);
        const ToolBarButton& button = m_Buttons[static_cast<std::size_t>(i)];
        // Separators, and the extra space after a button, belong to no button, so a point there
        // falls through to -1.
        if ((button.nState & TBBS_SEPARATOR) == 0 && point.x < x + width)
            return i;
        x += width + button.nExtra;
    }
    return -1;
}

CSize CToolBarEx::CalcFixedLayout(BOOL /*stretch*/, BOOL /*horz*/)
{
    // The length asked for is constant; only the height follows the rolled state, 27 or 10.
    return CSize(kBarLength, m_bRolled ? kRolledHeight : kBarHeight);
}

CFrameWnd* CToolBarEx::GetTargetFrame() const
{
    // The owner is preferred when it is a frame, otherwise the parent frame serves. The result can
    // be null, which callers check.
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetOwner()))
        return frame;
    return GetParentFrame();
}

void CToolBarEx::UpdateButton(int index)
{
    CFrameWnd* frame = GetTargetFrame();
    if (!frame || index < 0 || index >= GetCount())
        return;
    const ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    if ((button.nState & TBBS_SEPARATOR) != 0)
        return;
    // The handlers answer through Enable and SetCheck of this object, which write straight into
    // the button's state. A click is thus judged by the command's state now, not by that of the
    // last idle update.
    CToolBarExCmdUI ui(button.nID);
    ui.m_pBar = this;
    ui.m_nIndex = static_cast<UINT>(index);
    ui.m_nIndexMax = static_cast<UINT>(GetCount());
    ui.DoUpdate(frame, frame->m_bAutoMenuEnable);
}

void CToolBarEx::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    for (int i = 0; i < GetCount(); ++i) {
        const ToolBarButton& button = m_Buttons[static_cast<std::size_t>(i)];
        if ((button.nState & TBBS_SEPARATOR) != 0)
            continue;
        CToolBarExCmdUI ui(button.nID);
        ui.m_pBar = this;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_nIndexMax = static_cast<UINT>(GetCount());
        ui.DoUpdate(target, disableIfNoHandler);
    }
    // The hosted controls are enabled as their commands are.
    for (auto& control : m_Controls) {
        // Labels get their text refreshed too, so this comes before they are skipped.
        control->RefreshShownText();
        if (dynamic_cast<CStatic*>(control.get()))
            continue;
        CCmdUI ui(control->GetDlgCtrlID());
        ui.m_pOther = control.get();
        // FALSE keeps a control without an update handler as it is, where a button without one may
        // be greyed.
        ui.DoUpdate(target, FALSE);
    }
}

int CToolBarEx::OnToolHitTest(CPoint point, std::string& text) const
{
    text.clear();
    // HitTest does not look at the disabled bit, so greyed buttons give a tip as well.
    const int index = HitTest(point);
    if (index < 0)
        return -1;
    const UINT id = m_Buttons[static_cast<std::size_t>(index)].nID;
    if (CFrameWnd* frame = GetTargetFrame())
        frame->GetToolTipText(id, text);
    return static_cast<int>(id);
}

void CToolBarEx::InvalidateButton(int index)
{
    if (!IsWindow() || index < 0 || index >= GetCount())
        return;
    CRect rect;
    GetItemRect(index, &rect);
    // No background erase is needed because DrawButton fills the button's whole rectangle first,
    // which avoids flicker.
    InvalidateRect(&rect, FALSE);
}

// ---- Painting.

void CToolBarEx::OnPaint()
{
    // A short record of what each paint covered: hot tracking repaints single buttons.
    constexpr std::size_t kKept = 16;
    if (m_PaintedRects.size() == kKept)
        m_PaintedRects.erase(m_PaintedRects.begin());
    // The rectangle is read before the base class paints, since painting empties the update
    // region.
    m_PaintedRects.push_back(PendingUpdateRect());
    CControlBar::OnPaint();
}

void CToolBarEx::DoPaint(CDC* dc)
{
    if (m_bRolled) {
        DrawResourceBitmap(dc, IDB_GRIPPER_ROLLED, 4, 3, 25, 6);
        return;
    }
    DrawResourceBitmap(dc, IDB_GRIPPER, 4, 4, 6, 19);
    const CRect inside = GetInsideRect();
    for (int i = 0; i < GetCount(); ++i) {
        CRect rect;
        GetItemRect(i, &rect);
        const ToolBarButton& button = m_Buttons[static_cast<std::size_t>(i)];
        if ((button.nState & TBBS_SEPARATOR) == 0) {
            DrawButton(dc, i, rect);
            continue;
        }
        if (button.iImage > kSeparatorWidth)
            continue; // carries a hosted control
        // The two-pixel line is centred: a separator from 32 to 40 gets it at 35 and 36, with
        // three pixels free on either side.
        const int middle = (rect.left + rect.right) / 2 - 1;
        dc->Draw3dRect(middle, inside.top + 2, 2, inside.Height() - 4, m_crShadow, m_crHighlight);
    }
}

void CToolBarEx::DrawButton(CDC* dc, int index, const CRect& rect)
{
    const ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    const bool disabled = (button.nState & TBBS_DISABLED) != 0;
    const bool dropDown = (button.nStyle & TBSTYLE_DROPDOWN) != 0;
    const int x = rect.left;
    const int y = rect.top;
    dc->FillSolidRect(&rect, m_crFace);
    m_Images.Draw(dc, button.iImage,
                  POINT{x + (kButtonSize - kImageWidth) / 2, y + (kButtonSize - kImageHeight) / 2});
    if (disabled) {
        const RECT area{x, y, x + kButtonSize, y + kButtonSize};
        // Embossing works on what is already drawn, so it follows the picture. The arrow is
        // embossed separately below, once it has been drawn.
        DrawEmbossed(dc, area, m_crFace, m_crHighlight, m_crShadow);
    }
    if (dropDown) {
        CBitmap arrow;
        CDC memory;
        if (arrow.LoadBitmap(IDB_TOOLBAR_ARROW) && memory.CreateCompatibleDC(dc)) {
            CBitmap* old = memory.SelectObject(&arrow);
            // The bitmap's first 9 columns are combined with AND as a mask, then the next 9 with
            // OR as the picture. The order matters: the mask must clear the pixels before the
            // picture is added.
            dc->BitBlt(x + 25, y, 9, kImageHeight, &memory, 0, 0, SRCAND);
            dc->BitBlt(x + 25, y, 9, kImageHeight, &memory, 9, 0, SRCPAINT);
            memory.SelectObject(old);
        }
        if (disabled) {
            const RECT area{x + 25, y, x + 33, y + kButtonSize};
            DrawEmbossed(dc, area, m_crFace, m_crHighlight, m_crShadow);
        }
    }
    const CRect face(x, y, x + kButtonSize, y + kButtonSize);
    // This case comes before the pressed one because the button is also marked pressed while its
    // column is open. Here the arrow part is sunken and the face raised.
    if (dropDown && m_bPickerShown && index == m_nCaptured) {
        const CRect arrowPart(x + kButtonSize, y, x + kButtonSize + kArrowWidth, y + kButtonSize);
        dc->Draw3dRect(&arrowPart, m_crShadow, m_crHighlight);
        dc->Draw3dRect(&face, m_crHighlight, m_crShadow);
    } else if ((button.nState & (TBBS_PRESSED | TBBS_CHECKED)) != 0) {
        dc->Draw3dRect(&face, m_crShadow, m_crHighlight);
    } else if ((button.nState & TBBS_HOT) != 0) {
        dc->Draw3dRect(&rect, m_crHighlight, m_crShadow);
        if (dropDown)
            dc->Draw3dRect(x + 21, y + 1, 2, kButtonSize - 2, m_crShadow, m_crHighlight);
    }
}

// ---- Mouse.

void CToolBarEx::SendToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* owner = GetOwner())
        owner->SendMessage(message, wParam, lParam);
}

void CToolBarEx::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    // The gripper is tested before the rolled state; otherwise a rolled bar could not be opened
    // again by a click.
    if (point.x < m_nGripperWidth) {
        SetRolled(!m_bRolled);
        // The setting is written only on a click, not by SetRolled, and the byte must stay valid
        // as long as the bar points to it.
        if (m_pRolledSetting)
            *m_pRolledSetting = m_bRolled ? 1 : 0;
        return;
    }
    if (m_bRolled || m_bPopupOpen)
        return;
    m_nCaptured = HitTest(point);
    if (m_nCaptured < 0)
        return;
    const int index = m_nCaptured;
    // The state is refreshed first, so a command that has just become unavailable drops the press
    // here.
    UpdateButton(index);
    if ((GetButtonState(index) & TBBS_DISABLED) != 0) {
        m_nCaptured = -1;
        return;
    }
    SetButtonState(index, GetButtonState(index) | TBBS_PRESSED);
    ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
    CRect rect;
    GetItemRect(index, &rect);
    // Only clicks right of the 22-pixel face open the column: with the button at 10, x 33 opens it
    // and x 32 is an ordinary press.
    if ((button.nStyle & TBSTYLE_DROPDOWN) != 0 && point.x > rect.left + kButtonSize) {
        if (DropDownGroup* group = FindGroup(index)) {
            m_Picker.SetImageList(group->images.get(), OfferedCells(*group));
            POINT corner{rect.left - 1, rect.bottom};
            ClientToScreen(&corner);
            m_Picker.Show(corner.x, corner.y, kButtonSize, kButtonSize);
            m_bPickerShown = TRUE;
            // Moving over the cells overwrites the button's command, so the old one is saved for a
            // release without a choice.
            m_nIdBeforePicker = button.nID;
        }
    }
    InvalidateButton(index);
    UpdateWindow();
    if ((button.nStyle & TBSTYLE_POPUP) != 0 && button.nID != 0) {
        // The flag is set before the message because SendMessage returns only after the owner has
        // handled it, and ReleasePressedButtons does nothing while the flag is clear.
        m_bPopupOpen = TRUE;
        RECT screen = rect;
        POINT topLeft{screen.left, screen.top};
        POINT bottomRight{screen.right, screen.bottom};
        ClientToScreen(&topLeft);
        ClientToScreen(&bottomRight);
        screen = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        // The rectangle is a local variable, so the owner must copy it during the call and not
        // keep the pointer. A pop-up button takes no mouse capture.
        SendToOwner(PopupToolbarMessage(), button.nID, reinterpret_cast<LPARAM>(&screen));
        return;
    }
    SendToOwner(WM_SETMESSAGESTRING, button.nID, 0);
    // With the capture the bar also receives moves and the release outside its window, which the
    // picker column and a press that slides off the button need.
    if (GetCapture() != this)
        SetCapture();
}

void CToolBarEx::OnMouseMove(UINT /*flags*/, CPoint point)
{
    // Windows reports the pointer leaving once per request, so OnMouseLeave clears this flag and
    // the next move asks again.
    if (!m_bTrackingLeave) {
        TrackMouseLeave();
        m_bTrackingLeave = TRUE;
    }
    if (m_bRolled || m_bPopupOpen)
        return;
    if (m_nCaptured >= 0 && m_bPickerShown) {
        POINT screen = point;
        // The picker is a window of its own, so the captured mouse position is passed on in screen
        // coordinates.
        ClientToScreen(&screen);
        m_Picker.TrackPoint(screen);
        const int cell = m_Picker.GetHotCell();
        DropDownGroup* group = FindGroup(m_nCaptured);
        if (cell >= 0 && group && cell < static_cast<int>(group->commands.size())) {
            const UINT id = group->commands[static_cast<std::size_t>(cell)];
            // The button takes the hovered cell's command for now. Outside the cells it keeps the
            // last one until the release settles the choice.
            m_Buttons[static_cast<std::size_t>(m_nCaptured)].nID = id;
            if (id != 0)
                SendToOwner(WM_SETMESSAGESTRING, id, 0);
        }
        return;
    }
    if (m_nCaptured >= 0) {
        const int index = m_nCaptured;
        // The button counts as raised unless the bar still has the capture and the pointer is over
        // it, so it rises when the pointer slides off and sinks when it returns. A lost capture
        // ends the press without a command.
        UINT state = GetButtonState(index) & ~TBBS_PRESSED;
        if (GetCapture() != this) {
            m_nCaptured = -1;
            SendToOwner(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
        } else if (HitTest(point) == index) {
            state |= TBBS_PRESSED;
        }
        SetButtonState(index, state);
        UpdateWindow();
        return;
    }
    int hot = HitTest(point);
    // A disabled button is never lit and is treated like empty space.
    if (hot >= 0 && (GetButtonState(hot) & TBBS_DISABLED) != 0)
        hot = -1;
    if (hot == m_nHot)
        return;
    if (m_nHot >= 0) {
        SetButtonState(m_nHot, GetButtonState(m_nHot) & ~TBBS_HOT);
        UpdateWindow();
    }
    m_nHot = hot;
    if (hot >= 0) {
        SetButtonState(hot, GetButtonState(hot) | TBBS_HOT);
        UpdateWindow();
    }
}

void CToolBarEx::OnLButtonUp(UINT /*flags*/, CPoint point)
{
    if (m_nCaptured < 0 || m_bRolled || m_bPopupOpen)
        return;
    // The capture is given up before the command is sent, because its handler may open a dialog
    // that needs the mouse.
    if (GetCapture() == this)
        ReleaseCapture();
    const int index = m_nCaptured;
    if (m_bPickerShown) {
        const int cell = m_Picker.GetHotCell();
        m_Picker.Hide();
        m_bPickerShown = FALSE;
        DropDownGroup* group = FindGroup(index);
        if (cell < 0 || !group || cell >= OfferedCells(*group)) {
            // Nothing chosen: the button keeps its command and rises again.
            m_Buttons[static_cast<std::size_t>(index)].nID = m_nIdBeforePicker;
            SetButtonState(index, GetButtonState(index) & ~TBBS_PRESSED);
            InvalidateButton(index);
            UpdateWindow();
            SendToOwner(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
            m_nCaptured = -1;
            return;
        }
        ToolBarButton& button = m_Buttons[static_cast<std::size_t>(index)];
        button.nID = group->commands[static_cast<std::size_t>(cell)];
        if (const CImageList::Image* image = group->images->GetImage(cell))
            m_Images.Replace(button.iImage, *image);
        InvalidateButton(index);
        CRect rect;
        GetItemRect(index, &rect);
        // The real release point lies over the picker column, so a point inside the button
        // replaces it. The hit test below then succeeds, and the choice is sent just like an
        // ordinary click.
        point = CPoint(rect.left + 5, rect.top + 5);
    }
    if (HitTest(point) == index) {
        // After a choice from the column this asks about the newly chosen command, and if that one
        // is disabled no command is sent.
        UpdateButton(index);
        const UINT state = GetButtonState(index);
        const UINT id = (state & TBBS_DISABLED) != 0 ? 0 : GetItemID(index);
        SendToOwner(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
        if (id != 0)
            SendToOwner(WM_COMMAND, id, 0);
        // This writes back the state read before the command ran, without the pressed and hot
        // bits. The update after it is needed to pick up what the command changed, such as a new
        // check mark.
        SetButtonState(index, state & ~(TBBS_PRESSED | TBBS_HOT));
        UpdateButton(index);
        UpdateWindow();
    } else {
        SetButtonState(index, GetButtonState(index) & ~TBBS_PRESSED);
        UpdateWindow();
    }
    m_nCaptured = -1;
}

void CToolBarEx::OnCancelMode()
{
    // No command is sent when a press is cancelled; with m_nCaptured back at -1 a later button
    // release is ignored.
    if (m_nCaptured < 0)
        return;
    if (GetCapture() == this)
        ReleaseCapture();
    SetButtonState(m_nCaptured, GetButtonState(m_nCaptured) & ~TBBS_PRESSED);
    UpdateWindow();
    m_nCaptured = -1;
}

void CToolBarEx::OnMouseLeave()
{
    if (m_nHot >= 0) {
        SetButtonState(m_nHot, GetButtonState(m_nHot) & ~TBBS_HOT);
        UpdateWindow();
    }
    m_nHot = -1;
    m_bTrackingLeave = FALSE;
}

void CToolBarEx::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    for (auto& control : m_Controls) {
        // Only the calculator edits follow the bar's new width; other hosted controls keep the
        // size they were inserted with.
        if (auto* edit = dynamic_cast<CCalcEdit*>(control.get()))
            edit->FitToWidth(cx, this);
    }
}

BOOL CToolBarEx::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CWnd* owner = GetOwner();
    // The owner's nonzero answer counts as handled; without an owner the command is reported as
    // not handled. The bar's own buttons bypass this and send to the owner directly.
    return owner && owner->SendMessage(WM_COMMAND, wParam, lParam) != 0 ? TRUE : FALSE;
}

void CToolBarEx::OnDestroy()
{
    // The picker goes while the bar's window still exists. The destructor checks its window again
    // because this may already have run.
    if (m_Picker.IsWindow())
        m_Picker.DestroyWindow();
    CControlBar::OnDestroy();
}
