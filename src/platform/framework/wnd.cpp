/*
 * Implements a window class in the MFC manner on top of Qt: a created CWnd owns a CWndHost widget,
 * whose event handlers turn Qt input into window messages or direct handler calls. Painting runs
 * the other way: invalidation gathers one update rectangle and schedules a Qt repaint, which runs
 * OnPaint and then copies the window's optional pixel image to the widget. Capture, focus, key
 * states, timers and the current cursor are shared by all windows without locks, so the code
 * belongs on the GUI thread. Until CreateEx has made the host, calls such as SetTimer, GetDC and
 * InvalidateRect do nothing.
 */
#include "platform/framework/wnd.h"

#include "platform/controls/scroll_bar.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/cursor_images.h"
#include "platform/framework/cursor_qt.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/key_data.h"
#include "platform/framework/view.h"
#include "platform/framework/wnd_host.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_object_store.h"
#include "platform/gdi/gui_application.h"
#include "platform/gdi/raster_backend.h"
#include "platform/gdi/rgn.h"
#include "platform/framework/program_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace {

// Non-owning. DestroyWindow and the destructor clear both pointers when they name the dying
// window, which keeps later mouse and focus handling from reaching a deleted object.
CWnd* g_pCapture = nullptr;
CWnd* g_pFocus = nullptr;
std::array<BYTE, 256> g_KeyStates{}; // bit 0x80 down, bit 1 toggled
HCURSOR g_Cursor = IDC_ARROW;

struct TimerRecord {
    UINT elapse = 0;
    std::unique_ptr<QTimer> timer;
};
// Keyed by window and id together, so two windows may use the same id. A record owns its QTimer:
// erasing the record is what stops the timer.
std::map<std::pair<CWnd*, UINT_PTR>, TimerRecord>& Timers()
{
    static std::map<std::pair<CWnd*, UINT_PTR>, TimerRecord> timers;
    return timers;
}

// Swaps crossed edges so that width and height cannot be negative: {10, 10, 4, 20} becomes {4, 10,
// 10, 20}.
CRect Normalised(const RECT& rect)
{
    CRect result(rect);
    result.NormalizeRect();
    return result;
}

/// A device over a window's image: draws into the image's pixels as a raster device does and
/// asks the window to show them again.
class CWindowBackend : public CDCBackend {
public:
    // The raster device stays bound to this one bitmap handle, so a replaced window image needs a
    // new backend.
    CWindowBackend(HBITMAP image, CWnd* window) : m_pWnd(window)
    {
        m_Raster.SetTargetBitmap(image);
    }

    int GetDeviceCaps(int index) const override { return m_Raster.GetDeviceCaps(index); }
    RECT GetDeviceBounds() const override { return m_Raster.GetDeviceBounds(); }
    const CBitmapObject* GetTargetBitmap() const override { return m_Raster.GetTargetBitmap(); }
    void FillRegion(const CRegion& area, const CFillSpec& fill, int rop2,
                    const CRegion* clip) override
    {
        m_Raster.FillRegion(area, fill, rop2, clip);
        Touched();
    }
    void FillRectangle(const RECT& rect, const CFillSpec& fill, int rop2,
                       const CRegion* clip) override
    {
        m_Raster.FillRectangle(rect, fill, rop2, clip);
        Touched();
    }
    void DrawThinLine(POINT from, POINT to, const CThinLineSpec& line, int& phase,
                      const CRegion* clip) override
    {
        m_Raster.DrawThinLine(from, to, line, phase, clip);
        Touched();
    }
    void DrawThinLines(std::span<const POINT> points, const CThinLineSpec& line, int& phase,
                       const CRegion* clip) override
    {
        m_Raster.DrawThinLines(points, line, phase, clip);
        Touched();
    }
    void FillMask(const CCoverageMask& mask, COLORREF color, const CRegion* clip) override
    {
        m_Raster.FillMask(mask, color, clip);
        Touched();
    }
    BOOL Blit(const CBlitSpec& blit, const CRegion* clip) override
    {
        const BOOL done = m_Raster.Blit(blit, clip);
        Touched();
        return done;
    }
    bool BlitMaskThenImage(const RECT& dest, const CBitmapObject& mask, POINT maskAt,
                           const CBitmapObject& image, POINT imageAt, const CRegion* clip) override
    {
        const bool done = m_Raster.BlitMaskThenImage(dest, mask, maskAt, image, imageAt, clip);
        if (done)
            Touched();
        return done;
    }
    void PrefetchArea(const RECT& area) override { m_Raster.PrefetchArea(area); }
    COLORREF GetPixel(int x, int y) const override { return m_Raster.GetPixel(x, y); }
    COLORREF SetPixel(int x, int y, COLORREF color, const CRegion* clip) override
    {
        const COLORREF previous = m_Raster.SetPixel(x, y, color, clip);
        Touched();
        return previous;
    }

private:
    // Schedules a repaint of the whole widget, not only of the part drawn. Qt merges queued
    // updates, so a run of drawing calls need not cost a paint each. The update rectangle is left
    // alone, so this repaint by itself copies the image without running OnPaint again.
    void Touched()
    {
        if (CWndHost* host = m_pWnd->GetHost())
            host->update();
    }

    CRasterBackend m_Raster;
    CWnd* m_pWnd;
};

// The image counts only once it has a bitmap handle. A window whose image was enabled before
// CreateEx, or one without an image, gets the information backend, as does a null window.
std::unique_ptr<CDCBackend> MakeWindowBackend(CWnd* window)
{
    if (window && window->HasWindowImage())
        return std::make_unique<CWindowBackend>(window->GetWindowImage(), window);
    return std::make_unique<CInformationBackend>();
}

// Gives the Windows virtual-key code, or 0 for a key without an entry, for which no key state is
// recorded. Letters, digits and function keys run in sequence in both numberings, so an offset is
// enough: F10 gives 0x70 + 9 = 0x79.
int VirtualKeyOfKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Menu: return VK_APPS;
    // ---- zoom accelerators: the plus and minus keys; the keypad's are told apart below
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Minus: return 0xBD;
    default: return 0;
    }
}

// LoadCursor returns its argument, so a cursor handle is a plain id and system constants can share
// one switch with numbers. SetCursor comes here only for cursors that IsProgramCursor turns down.
// The null handle hides the pointer, and an id without a case shows the arrow.
Qt::CursorShape CursorShapeOf(HCURSOR cursor)
{
    switch (cursor) {
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    // ---- sizing cursors: the system's, and the library bar's rows (148) and columns (149)
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case 148: return Qt::SplitVCursor;
    case 149: return Qt::SplitHCursor;
    // ---- end of sizing cursors
    case IDC_HAND: return Qt::PointingHandCursor;
    // ---- ruler and panning cursors
    case 0: return Qt::BlankCursor;
    case 260: return Qt::SplitVCursor; // a horizontal guide out of the top ruler
    case 261: return Qt::SplitHCursor;
    case 388:
    case 389:
    case 396: return Qt::SizeHorCursor;
    case 390:
    case 391:
    case 397: return Qt::SizeVerCursor;
    case 392:
    case 394: return Qt::SizeFDiagCursor;
    case 393:
    case 395: return Qt::SizeBDiagCursor;
    case 398: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// Qt gives the main and the keypad plus the same key code, and likewise for minus; only the keypad
// modifier tells them apart. A keypad plus arrives as 0xBB and leaves as 0x6B, while the main one
// stays 0xBB.
int VirtualKeyOf(const QKeyEvent* event)
{
    const int key = VirtualKeyOfKey(event->key());
    if ((event->modifiers() & Qt::KeypadModifier) != 0 && (key == 0xBB || key == 0xBD))
        return key == 0xBB ? 0x6B : 0x6D; // VK_ADD, VK_SUBTRACT
    return key;
}

// ---- The host widget.

namespace {
// Compared by address alone and never dereferenced. Whoever sets it must reset it once the event
// has been handled, since a later event may be created at the same address and would then skip
// pre-translation.
const QEvent* g_pPreTranslatedEvent = nullptr;
} // namespace

void SetPreTranslatedEvent(const QEvent* event)
{
    g_pPreTranslatedEvent = event;
}

bool IsPreTranslatedEvent(const QEvent* event)
{
    return event != nullptr && event == g_pPreTranslatedEvent;
}

// Finds the widget that carries the title and visibility of a window: a child's own host,
// otherwise the Qt window around the host, which is the host itself when nothing encloses it.
// Callers compare the result with the host so as not to apply a change twice. Null without a host.
QWidget* ShellOf(const CWnd* window)
{
    CWndHost* host = window ? window->GetHost() : nullptr;
    if (!host || (window->GetStyle() & WS_CHILD) != 0)
        return host;
    return host->window();
}

CWndHost::CWndHost(CWnd* window, QWidget* parent) : QWidget(parent), m_pWnd(window)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and OnMouseMove would miss
    // plain hovering.
    setMouseTracking(true);
}

CWndHost::~CWndHost()
{
    // The toolkit deletes the child widgets with this one: their windows no longer own them.
    for (QWidget* widget : findChildren<QWidget*>()) {
        // The search is recursive, so hosts at any depth are covered. Releasing the pointer
        // instead of resetting it prevents a second delete of the widget; the child's CWnd object
        // lives on without a host, as after DestroyWindow.
        auto* host = dynamic_cast<CWndHost*>(widget);
        if (host && host->m_pWnd && host->m_pWnd->m_Host.get() == host)
            (void)host->m_pWnd->m_Host.release();
    }
}

void CWndHost::SetInner(QWidget* inner)
{
    m_pInner = inner;
    if (inner)
        inner->setGeometry(rect());
}

void CWndHost::paintEvent(QPaintEvent* /*event*/)
{
    // Must come before the image is looked up: OnPaint may draw into the image or, by resizing the
    // window, replace it.
    m_pWnd->UpdateWindow();
    const CBitmapObject* image = FindBitmapObject(m_pWnd->GetWindowImage());
    if (!image || image->storage.empty()) {
        QPainter(this).fillRect(rect(), palette().window());
        return;
    }
    // QImage only wraps these pixels, so the bitmap has to stay unchanged until the drawing is
    // done. Rows follow each other without padding: a width of 100 means a stride of 400 bytes.
    const QImage picture(reinterpret_cast<const uchar*>(image->storage.data()),
                         static_cast<int>(image->width), static_cast<int>(image->height),
                         static_cast<qsizetype>(image->width) * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

void CWndHost::resizeEvent(QResizeEvent* /*event*/)
{
    if (m_pInner)
        m_pInner->setGeometry(rect());
    m_pWnd->HostResized(width(), height());
}

void CWndHost::keyPressEvent(QKeyEvent* event)
{
    const int key = VirtualKeyOf(event);
    // Recorded before the message goes out, so that a handler calling GetKeyState already sees the
    // key as down.
    if (key != 0 && !event->isAutoRepeat())
        RecordKeyState(key, true);
    const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
    const UINT message = alt || key == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    // ---- key data: the scan code, and a held key's repeats as presses of a key already down
    const LPARAM keyData = KeyDataOf(event, key, false);
    // The application's filter has already offered the key to the pre-translation chain.
    if (IsPreTranslatedEvent(event))
        m_pWnd->SendMessage(message, static_cast<WPARAM>(key), keyData);
    else
        m_pWnd->DispatchInput(message, static_cast<WPARAM>(key), keyData);
    // ---- end of key data
    const QByteArray text = event->text().toLatin1();
    // A character message follows its key-down and carries one Latin-1 byte. Presses with Control
    // produce none, so Ctrl+C reaches the window only as a key.
    if (!text.isEmpty() && (event->modifiers() & Qt::ControlModifier) == 0)
        m_pWnd->DispatchInput(WM_CHAR, static_cast<BYTE>(text[0]));
}

void CWndHost::keyReleaseEvent(QKeyEvent* event)
{
    // Held keys repeat presses only: the key stays down until its real release.
    if (event->isAutoRepeat())
        return;
    const int key = VirtualKeyOf(event);
    if (key != 0)
        RecordKeyState(key, false);
    // ---- key release: one key-up at the end of a held key
    if (key != 0) {
        // Qt reports a key event's modifiers as they stand after the event, so the release of Alt
        // no longer carries the Alt modifier. The test for VK_MENU still makes it a system key-up.
        const bool alt = (event->modifiers() & Qt::AltModifier) != 0 || key == VK_MENU;
        m_pWnd->DispatchInput(alt || key == VK_F10 ? WM_SYSKEYUP : WM_KEYUP,
                              static_cast<WPARAM>(key), KeyDataOf(event, key, true));
    }
    // ---- end of key release
}

void CWndHost::closeEvent(QCloseEvent* event)
{
    // The window decides itself (WM_CLOSE); the toolkit does not close it.
    event->ignore();
    // The default OnClose destroys the window and with it this host, so no member may be used
    // after this call.
    m_pWnd->SendMessage(WM_CLOSE);
}

// Qt's button set includes the button being pressed but not the one being released, so a left
// press carries MK_LBUTTON and a left release does not.
UINT CWndHost::MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

/// The window that holds the mouse capture takes the mouse messages, with the point in its
/// client coordinates; without a capture the window under the mouse does.
static CWnd* MouseTarget(CWnd* window, CPoint& point)
{
    CWnd* capture = CWnd::GetCapture();
    if (!capture || capture == window || !capture->GetHost())
        return window;
    // Converts by way of the screen. With no display, for top-level windows at (100, 50) and (20,
    // 10), the point (5, 5) in the first becomes (105, 55) and then (85, 45) in the second.
    window->ClientToScreen(&point);
    capture->ScreenToClient(&point);
    return capture;
}

void CWndHost::mousePressEvent(QMouseEvent* event)
{
    CPoint point(event->position().toPoint().x(), event->position().toPoint().y());
    const UINT flags = MouseFlags(event->buttons(), event->modifiers());
    // Chosen before the handler runs, so a handler that takes the capture redirects later events,
    // not this one.
    CWnd* target = MouseTarget(m_pWnd, point);
    if (event->button() == Qt::LeftButton) {
        RecordKeyState(VK_LBUTTON, true);
        target->OnLButtonDown(flags, point);
    } else if (event->button() == Qt::MiddleButton) {
        RecordKeyState(VK_MBUTTON, true);
        target->OnMButtonDown(flags, point);
    } else if (event->button() == Qt::RightButton) {
        RecordKeyState(VK_RBUTTON, true);
        target->OnRButtonDown(flags, point);
    }
}

/// Whether the point lies outside a view's client area while no window holds the capture: such
/// mouse messages belong to whatever lies under the pointer, not to the view (the toolkit's
/// implicit grab would deliver them to it). Other windows keep the toolkit's grab.
static bool OutsideWithoutCapture(CWnd* window, CPoint point)
{
    if (CWnd::GetCapture() || !dynamic_cast<CView*>(window))
        return false;
    RECT client{};
    window->GetClientRect(&client);
    // The right and bottom edges are exclusive: in a client area 100 wide, x = 99 is inside and x
    // = 100 is outside.
    return point.x < client.left || point.y < client.top || point.x >= client.right ||
           point.y >= client.bottom;
}

void CWndHost::mouseReleaseEvent(QMouseEvent* event)
{
    CPoint point(event->position().toPoint().x(), event->position().toPoint().y());
    // The view is not told of this release, but the button must still be recorded as up, or
    // GetKeyState would go on reporting it as held.
    if (OutsideWithoutCapture(m_pWnd, point)) {
        if (event->button() == Qt::LeftButton)
            RecordKeyState(VK_LBUTTON, false);
        else if (event->button() == Qt::MiddleButton)
            RecordKeyState(VK_MBUTTON, false);
        else if (event->button() == Qt::RightButton)
            RecordKeyState(VK_RBUTTON, false);
        m_pWnd->NotifyMouseLeave();
        return;
    }
    CWnd* target = MouseTarget(m_pWnd, point);
    if (event->button() == Qt::LeftButton) {
        RecordKeyState(VK_LBUTTON, false);
        target->OnLButtonUp(MouseFlags(event->buttons(), event->modifiers()), point);
    } else if (event->button() == Qt::MiddleButton) {
        RecordKeyState(VK_MBUTTON, false);
        target->OnMButtonUp(MouseFlags(event->buttons(), event->modifiers()), point);
    } else if (event->button() == Qt::RightButton) {
        RecordKeyState(VK_RBUTTON, false);
    }
}

void CWndHost::mouseMoveEvent(QMouseEvent* event)
{
    CPoint point(event->position().toPoint().x(), event->position().toPoint().y());
    if (OutsideWithoutCapture(m_pWnd, point)) {
        // While a button is held Qt keeps sending moves to this widget even when the pointer is
        // outside it, so the leave is reported from here. NotifyMouseLeave drops the repeats.
        m_pWnd->NotifyMouseLeave();
        return;
    }
    CWnd* target = MouseTarget(m_pWnd, point);
    target->OnMouseMove(MouseFlags(event->buttons(), event->modifiers()), point);
}

void CWndHost::wheelEvent(QWheelEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // Limited to the range of a short, so that the cast below cannot change the sign of a large
    // delta.
    const int delta = std::clamp(event->angleDelta().y(), -32768, 32767);
    // The point is passed in screen coordinates, unlike that of the button and move handlers, and
    // the capture plays no part. When the window declines, the ignored event goes on to the parent
    // widget.
    if (!m_pWnd->OnMouseWheel(MouseFlags(event->buttons(), event->modifiers()),
                              static_cast<short>(delta), CPoint(global.x(), global.y())))
        event->ignore();
}

void CWndHost::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint global = event->globalPos();
    const LPARAM position =
        static_cast<LPARAM>(MAKELONG(static_cast<WORD>(global.x()), static_cast<WORD>(global.y())));
    m_pWnd->DispatchInput(WM_CONTEXTMENU, 0, position);
}

// ---- mouse leave, double click, tooltips

void CWndHost::leaveEvent(QEvent* /*event*/)
{
    m_pWnd->NotifyMouseLeave();
}

void CWndHost::mouseDoubleClickEvent(QMouseEvent* event)
{
    CPoint point(event->position().toPoint().x(), event->position().toPoint().y());
    CWnd* target = MouseTarget(m_pWnd, point);
    if (event->button() == Qt::LeftButton) {
        // Recording a button that is already down does not flip its toggle bit, so this does no
        // harm after an ordinary press.
        RecordKeyState(VK_LBUTTON, true);
        target->OnLButtonDblClk(MouseFlags(event->buttons(), event->modifiers()), point);
    }
}

bool CWndHost::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    std::string text;
    if (m_pWnd->GetToolTipAt(CPoint(help->pos().x(), help->pos().y()), text) && !text.empty())
        QToolTip::showText(help->globalPos(), ProgramText(text), this);
    else
        QToolTip::hideText();
    // Handled even when there is no text, so that Qt does not go on to ask the parent widgets for
    // a tooltip.
    return true;
}

// Sends one leave message for each time tracking was switched on, however many events report the
// same leave. The flag is cleared before the message, so a handler that sets it again stays armed
// for the next leave.
void CWnd::NotifyMouseLeave()
{
    if (!m_bTrackLeave)
        return;
    m_bTrackLeave = false;
    SendMessage(WM_MOUSELEAVE);
}

// ---- end of mouse leave, double click, tooltips

void CWndHost::focusInEvent(QFocusEvent* /*event*/)
{
    // Serves focus changes that begin in Qt, such as a click. When CWnd::SetFocus started the
    // change, the pointer is already set and OnSetFocus is not called from here a second time.
    if (g_pFocus != m_pWnd) {
        CWnd* old = g_pFocus;
        g_pFocus = m_pWnd;
        m_pWnd->OnSetFocus(old);
    }
}

void CWndHost::focusOutEvent(QFocusEvent* /*event*/)
{
    m_pWnd->OnKillFocus(nullptr);
}

// ---- CWnd.

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (g_pCapture == this)
        g_pCapture = nullptr;
    if (g_pFocus == this)
        g_pFocus = nullptr;
    // The timer callbacks and the shared device context both hold a pointer to this window, so
    // they go while the object is still whole. OnDestroy is not called on this path; DestroyWindow
    // does that.
    std::erase_if(Timers(), [this](const auto& entry) { return entry.first.first == this; });
    m_pGetDC.reset();
    m_Host.reset();
}

CWnd* CWnd::FromHost(const CWndHost* host)
{
    return host ? host->GetWnd() : nullptr;
}

// Brings the window up in an order that handlers can rely on: style, id and parent, then host and
// rectangle, then OnCreate, the image, OnSize and last the showing. Returns FALSE if the window
// already exists or OnCreate refuses, and in the second case the host is gone again.
BOOL CWnd::CreateEx(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (m_Host)
        return FALSE;
    EnsureGuiApplication();
    m_dwStyle = style;
    m_nID = id;
    // A parent passed without WS_CHILD is dropped. Such a window gets no Qt parent here, and the
    // walks along m_pParent, for coordinates and pre-translation, end at it.
    m_pParent = (style & WS_CHILD) != 0 ? parent : nullptr;
    QWidget* parentWidget = m_pParent && m_pParent->m_Host ? m_pParent->m_Host.get() : nullptr;
    m_Host = std::make_unique<CWndHost>(this, parentWidget);
    m_WindowRect = Normalised(rect);
    m_Host->setGeometry(m_WindowRect.left, m_WindowRect.top, m_WindowRect.Width(),
                        m_WindowRect.Height());
    if (OnCreate() == -1) {
        m_Host.reset();
        return FALSE;
    }
    // An image enabled before creation gets its pixels here, ahead of OnSize, so that a size
    // handler can already draw. One enabled inside OnCreate has the right size and is left as it
    // is.
    if (m_pImage)
        ResizeWindowImage(m_WindowRect.Width(), m_WindowRect.Height());
    OnSize(SIZE_RESTORED, m_WindowRect.Width(), m_WindowRect.Height());
    InvalidateRect(nullptr, TRUE);
    if ((style & WS_VISIBLE) != 0)
        ShowWindow(SW_SHOW);
    else if (m_pParent)
        m_Host->setVisible(false); // stays hidden when the parent is shown
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_Host)
        return FALSE;
    // Runs while the host still exists, so the handler can reach the widget and its title.
    // Afterwards the object itself remains, and CreateEx may be called on it again.
    OnDestroy();
    if (g_pCapture == this)
        g_pCapture = nullptr;
    if (g_pFocus == this)
        g_pFocus = nullptr;
    m_Host.reset();
    m_bVisible = false;
    return TRUE;
}

CWnd* CWnd::GetTopLevelParent()
{
    CWnd* window = this;
    while ((window->m_dwStyle & WS_CHILD) != 0 && window->m_pParent)
        window = window->m_pParent;
    return window;
}

void CWnd::GetClientRect(RECT* rect) const
{
    // The client area is the whole window rectangle moved to the origin, with no border taken off:
    // {10, 20, 110, 70} gives {0, 0, 100, 50}.
    if (rect)
        *rect = RECT{0, 0, m_WindowRect.Width(), m_WindowRect.Height()};
}

void CWnd::GetWindowRect(RECT* rect) const
{
    if (!rect)
        return;
    // A document window's rectangle is its toolkit frame's, title bar and borders included,
    // in the main window's client area.
    if (const QWidget* frame = m_Host ? m_Host->parentWidget() : nullptr;
        frame && frame->inherits("QMdiSubWindow")) {
        // The far edges are computed from the size because QRect::right() is one less than a
        // RECT's right: left 10 and width 100 must give 110, not 109.
        const QRect place = frame->geometry();
        *rect = RECT{place.left(), place.top(), place.left() + place.width(),
                     place.top() + place.height()};
        return;
    }
    *rect = m_WindowRect;
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint)
{
    const CRect moved = Normalised(rect);
    const bool resized =
        moved.Width() != m_WindowRect.Width() || moved.Height() != m_WindowRect.Height();
    // Stored before setGeometry, since Qt may answer that with a resize event at once. HostResized
    // then finds the size unchanged and returns, and OnSize runs once, from here. A move without a
    // change of size calls neither OnSize nor Invalidate.
    m_WindowRect = moved;
    if (m_Host)
        m_Host->setGeometry(moved.left, moved.top, moved.Width(), moved.Height());
    if (resized && m_Host) {
        if (m_pImage)
            ResizeWindowImage(moved.Width(), moved.Height());
        OnSize(SIZE_RESTORED, moved.Width(), moved.Height());
    }
    if (repaint && resized)
        Invalidate(FALSE);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    MoveWindow(RECT{x, y, x + width, y + height}, repaint);
}

void CWnd::HostResized(int cx, int cy)
{
    // Goes on only for sizes that came from Qt, such as the user dragging a border. The image is
    // resized before OnSize, so the handler draws into pixels of the new size.
    if (cx == m_WindowRect.Width() && cy == m_WindowRect.Height())
        return;
    m_WindowRect.right = m_WindowRect.left + cx;
    m_WindowRect.bottom = m_WindowRect.top + cy;
    if (m_pImage)
        ResizeWindowImage(cx, cy);
    OnSize(SIZE_RESTORED, cx, cy);
    Invalidate(FALSE);
}

// ---- screen positions: a window shown on a real display is where the toolkit put it, below
// the menu band and inside the frames of the document windows, which the windows' own
// rectangles do not count.
static bool IsShownOnDisplay(const CWndHost* host)
{
    return host && host->isVisible() && QGuiApplication::platformName() != "offscreen";
}
// ---- end of screen positions

void CWnd::ClientToScreen(POINT* point) const
{
    if (!point)
        return;
    if (IsShownOnDisplay(m_Host.get())) { // ---- screen positions
        const QPoint global = m_Host->mapToGlobal(QPoint(point->x, point->y));
        point->x = global.x();
        point->y = global.y();
        return;
    }
    // Origins add up along the parents: a child at (10, 20) in a top-level window at (100, 200)
    // maps its point (1, 2) to (111, 222).
    for (const CWnd* window = this; window; window = window->m_pParent) {
        point->x += window->m_WindowRect.left;
        point->y += window->m_WindowRect.top;
    }
}

// Has to mirror ClientToScreen, including the test that picks the branch, or a point converted
// there and back would not return to its start.
void CWnd::ScreenToClient(POINT* point) const
{
    if (!point)
        return;
    if (IsShownOnDisplay(m_Host.get())) { // ---- screen positions
        const QPoint local = m_Host->mapFromGlobal(QPoint(point->x, point->y));
        point->x = local.x();
        point->y = local.y();
        return;
    }
    for (const CWnd* window = this; window; window = window->m_pParent) {
        point->x -= window->m_WindowRect.left;
        point->y -= window->m_WindowRect.top;
    }
}

BOOL CWnd::ShowWindow(int command)
{
    const BOOL wasVisible = m_bVisible ? TRUE : FALSE;
    m_bVisible = command != SW_HIDE;
    if (m_Host) {
        m_Host->setVisible(m_bVisible);
        if (QWidget* shell = ShellOf(this); shell != m_Host.get())
            shell->setVisible(m_bVisible);
    }
    // Only the change from hidden to shown asks for a full repaint. The return value is the
    // earlier visibility, not success.
    if (m_bVisible && !wasVisible)
        InvalidateRect(nullptr, TRUE);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_Host && m_bVisible ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    const BOOL wasDisabled = m_bEnabled ? FALSE : TRUE;
    m_bEnabled = enable != 0;
    if (m_Host)
        m_Host->setEnabled(m_bEnabled);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_Host && m_bEnabled ? TRUE : FALSE;
}

CWnd* CWnd::SetFocus()
{
    CWnd* old = g_pFocus;
    if (old == this)
        return old;
    // Set before either window is told, so GetFocus inside OnKillFocus already returns the new
    // window. A hidden window still becomes the focus window and gets OnSetFocus; only the
    // widget's own focus is skipped.
    g_pFocus = this;
    if (old)
        old->OnKillFocus(this);
    if (m_Host && m_Host->isVisible())
        m_Host->setFocus();
    OnSetFocus(old);
    return old;
}

CWnd* CWnd::GetFocus()
{
    return g_pFocus;
}

// The text is kept only as the host's title, so text set before CreateEx is lost, and
// GetWindowText is empty without a host.
void CWnd::SetWindowText(std::string_view text)
{
    if (m_Host) {
        const QString title = ProgramText(text);
        m_Host->setWindowTitle(title);
        if (QWidget* shell = ShellOf(this); shell != m_Host.get())
            shell->setWindowTitle(title);
    }
}

std::string CWnd::GetWindowText() const
{
    return m_Host ? FromProgramText(m_Host->windowTitle()) : std::string();
}

// ---- Painting.

void CWnd::InvalidateRect(const RECT* rect, BOOL /*erase*/)
{
    if (!m_Host)
        return;
    RECT client;
    GetClientRect(&client);
    CRect area = rect ? Normalised(*rect) : CRect(client);
    area.IntersectRect(&area, &client);
    if (area.IsRectEmpty())
        return;
    // One bounding rectangle stands for all waiting areas and may cover more than was asked: {0,
    // 0, 10, 10} and {90, 90, 100, 100} together give {0, 0, 100, 100}.
    if (m_UpdateRect.IsRectEmpty())
        m_UpdateRect = area;
    else
        m_UpdateRect.UnionRect(&m_UpdateRect, &area);
    m_Host->update(area.left, area.top, area.Width(), area.Height());
}

void CWnd::ValidateRect(const RECT* rect)
{
    if (!rect) {
        m_UpdateRect.SetRectEmpty();
        return;
    }
    // The update area is kept as one rectangle: validating a part that covers it empties it.
    const CRect area = Normalised(*rect);
    CRect common;
    common.IntersectRect(&area, &m_UpdateRect);
    // With {10, 10, 20, 20} waiting, validating {0, 0, 50, 50} empties it, while validating {10,
    // 10, 15, 20} leaves it as it was.
    if (common == m_UpdateRect)
        m_UpdateRect.SetRectEmpty();
}

BOOL CWnd::GetUpdateRect(RECT* rect) const
{
    if (rect)
        *rect = m_UpdateRect;
    return m_UpdateRect.IsRectEmpty() ? FALSE : TRUE;
}

void CWnd::ClearUpdateRect()
{
    m_UpdateRect.SetRectEmpty();
}

// Paints at once, inside the call. An OnPaint override has to create a CPaintDC or otherwise empty
// the update rectangle, or each later paint event would run it again.
void CWnd::UpdateWindow()
{
    if (m_Host && !m_UpdateRect.IsRectEmpty())
        OnPaint();
}

BOOL CWnd::RedrawWindow(const RECT* rect, UINT flags)
{
    if (!m_Host)
        return FALSE;
    if ((flags & RDW_INVALIDATE) != 0)
        InvalidateRect(rect, (flags & RDW_ERASE) != 0 ? TRUE : FALSE);
    if ((flags & RDW_UPDATENOW) != 0)
        UpdateWindow();
    return TRUE;
}

void CWnd::ScrollWindow(int dx, int dy, const RECT* scroll, const RECT* clip)
{
    if (!m_Host || (dx == 0 && dy == 0))
        return;
    RECT client;
    GetClientRect(&client);
    RECT update{};
    // With an image the pixels move and only the uncovered strip is repainted: a 100 by 50 window
    // scrolled by dy = -10 invalidates {0, 40, 100, 50}. Without one there is nothing to move, and
    // the whole client area is invalidated.
    if (m_pImage) {
        CClientDC dc(this);
        ScrollDC(&dc, dx, dy, scroll ? scroll : &client, clip ? clip : &client, nullptr, &update);
    } else {
        update = client;
    }
    // What was waiting for a paint moves with the pixels.
    if (!m_UpdateRect.IsRectEmpty())
        m_UpdateRect.OffsetRect(dx, dy);
    InvalidateRect(&update, FALSE);
}

// May be called before CreateEx: the empty bitmap then records the wish, and CreateEx gives it a
// size. Further calls keep the same image.
void CWnd::EnableWindowImage()
{
    if (!m_pImage)
        m_pImage = std::make_unique<CBitmap>();
    if (m_Host)
        ResizeWindowImage(m_WindowRect.Width(), m_WindowRect.Height());
}

bool CWnd::HasWindowImage() const
{
    return m_pImage && m_pImage->GetSafeHandle() != 0;
}

HBITMAP CWnd::GetWindowImage() const
{
    return m_pImage ? m_pImage->GetSafeHandle() : 0;
}

COLORREF CWnd::GetWindowPixel(int x, int y) const
{
    const CBitmapObject* image = FindBitmapObject(GetWindowImage());
    if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return CLR_INVALID;
    // The image stores 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so the bytes are taken apart:
    // 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF.
    const DWORD pixel = const_cast<CBitmapObject*>(image)->Row(y)[x];
    return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8),
               static_cast<BYTE>(pixel));
}

void CWnd::ResizeWindowImage(int cx, int cy)
{
    // The image keeps what it showed at its top-left corner; new parts are white until painted.
    const int width = std::max(cx, 1);
    // At least one pixel each way, so that a window of no size still asks for a bitmap that can
    // exist.
    const int height = std::max(cy, 1);
    // An image of the size already holds what a new one would: its own pixels, copied whole.
    if (const CBitmapObject* current = FindBitmapObject(GetWindowImage());
        current && current->width == width && current->height == height)
        return;
    // The screen's pixels, made white in the pass that makes them.
    auto image = std::make_unique<CBitmap>();
    // If the new bitmap cannot be made, the window keeps its old image at the old size.
    if (!image->Attach(AddFilledBitmapObject(width, height, 0x00FFFFFF)))
        return;
    if (m_pImage && m_pImage->GetSafeHandle() != 0) {
        CDC target;
        target.CreateCompatibleDC(nullptr);
        CBitmap* previous = target.SelectObject(image.get());
        CDC source;
        source.CreateCompatibleDC(nullptr);
        CBitmap* old = source.SelectObject(m_pImage.get());
        target.BitBlt(0, 0, width, height, &source, 0, 0, SRCCOPY);
        // Both bitmaps are taken out of their device contexts before the old one is freed and the
        // new one handed over, as a bitmap must not be destroyed while it is selected.
        source.SelectObject(old);
        target.SelectObject(previous);
    }
    // The shared context is bound to the old bitmap and goes with it. A pointer obtained from
    // GetDC is therefore not valid across a resize of the image.
    m_pGetDC.reset();
    m_pImage = std::move(image);
}

CDC* CWnd::GetDC()
{
    if (!m_Host)
        return nullptr;
    // Nested calls share one device context; the last release gives it up.
    if (!m_pGetDC)
        m_pGetDC = std::make_unique<CClientDC>(this);
    ++m_nGetDCCount;
    return m_pGetDC.get();
}

int CWnd::ReleaseDC(CDC* dc)
{
    // Accepts only the shared context that GetDC handed out; for null or another context the count
    // is not touched.
    if (!dc || dc != m_pGetDC.get())
        return 0;
    if (--m_nGetDCCount <= 0) {
        m_nGetDCCount = 0;
        m_pGetDC.reset();
    }
    return 1;
}

// ---- Timers, capture, cursor.

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse)
{
    if (!m_Host)
        return 0;
    // Finds or creates the record, so setting an id that is already running changes its interval
    // and restarts the same QTimer instead of adding a second one.
    TimerRecord& record = Timers()[{this, id}];
    record.elapse = elapse;
    if (!record.timer) {
        record.timer = std::make_unique<QTimer>();
        QObject::connect(record.timer.get(), &QTimer::timeout, [this, id] { FireTimer(id); });
    }
    // QTimer takes a signed int, so an elapse of 0xFFFFFFFF is cut to 0x7FFFFFFF and does not turn
    // negative.
    record.timer->start(static_cast<int>(std::min<UINT>(elapse, 0x7FFFFFFF)));
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return Timers().erase({this, id}) != 0 ? TRUE : FALSE;
}

bool CWnd::HasTimer(UINT_PTR id) const
{
    return Timers().contains({const_cast<CWnd*>(this), id});
}

UINT CWnd::GetTimerElapse(UINT_PTR id) const
{
    const auto found = Timers().find({const_cast<CWnd*>(this), id});
    return found == Timers().end() ? 0 : found->second.elapse;
}

// Runs the handler at once, whether called by the QTimer or directly; a direct call leaves the
// timer's schedule as it is. An unknown id runs nothing.
BOOL CWnd::FireTimer(UINT_PTR id)
{
    if (!HasTimer(id))
        return FALSE;
    OnTimer(id);
    return TRUE;
}

CWnd* CWnd::SetCapture()
{
    CWnd* previous = g_pCapture;
    // Switched before the message goes out, so the window that loses the capture already sees the
    // new holder through GetCapture.
    g_pCapture = this;
    // The window that loses the capture to another is told to cancel what it tracked.
    if (previous && previous != this)
        previous->SendMessage(WM_CANCELMODE);
    return previous;
}

CWnd* CWnd::GetCapture()
{
    return g_pCapture;
}

BOOL CWnd::ReleaseCapture()
{
    g_pCapture = nullptr;
    return TRUE;
}

// ---- Messages.

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Synchronous, and without the pre-translation chain that DispatchInput adds.
    return WindowProc(message, wParam, lParam);
}

void CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message runs later, from the event loop, so the caller's own handler finishes first.
    if (!m_Host)
        return;
    // Tied to the widget: a message for a window destroyed meanwhile is dropped.
    QMetaObject::invokeMethod(
        m_Host.get(),
        [host = m_Host.get(), message, wParam, lParam] {
            if (CWnd* window = host->GetWnd())
                window->SendMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // An lParam of 0x001E0001 splits into one repeat and the flags 0x001E. A sender that passes 0
    // still gives a repeat count of 1.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // ---- key messages: the repeat count and the flags word (scan code in its low byte)
        OnKeyDown(static_cast<UINT>(wParam), std::max<UINT>(1, static_cast<UINT>(lParam & 0xFFFF)),
                  static_cast<UINT>((lParam >> 16) & 0xFFFF));
        return 1;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        OnKeyUp(static_cast<UINT>(wParam), std::max<UINT>(1, static_cast<UINT>(lParam & 0xFFFF)),
                static_cast<UINT>((lParam >> 16) & 0xFFFF));
        return 1;
        // ---- end of key messages
    case WM_CHAR: OnChar(static_cast<UINT>(wParam), 1, 0); return 1;
    case WM_CONTEXTMENU: {
        // Each half is read as signed: a low word of 0xFFFB comes back as x = -5, a point left of
        // the primary screen.
        const auto packed = static_cast<DWORD>(lParam);
        OnContextMenu(
            this, CPoint(static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))));
        return 1;
    }
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_CLOSE: OnClose(); return 0;
    // ---- mouse leave, cancel mode
    case WM_CANCELMODE: OnCancelMode(); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    // ---- end of mouse leave, cancel mode
    // ---- double click: the point packed as a press's
    case WM_LBUTTONDBLCLK: {
        const auto packed = static_cast<DWORD>(lParam);
        OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(static_cast<short>(LOWORD(packed)),
                                                          static_cast<short>(HIWORD(packed))));
        return 0;
    }
    // ---- end of double click
    default: return 0;
    }
}

BOOL CWnd::PreTranslateMessage(MSG* /*message*/)
{
    return FALSE;
}

BOOL CWnd::DispatchInput(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg;
    msg.hwnd = this;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // The window is asked first, then its parents outwards. The first that returns TRUE consumes
    // the message, and this window's WindowProc does not get it.
    for (CWnd* window = this; window; window = window->m_pParent) {
        if (window->PreTranslateMessage(&msg))
            return TRUE;
    }
    return SendMessage(message, wParam, lParam) != 0 ? TRUE : FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/)
{
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    if (id == 0)
        return FALSE;
    // A command whose update handler disables it does not run, wherever it came from.
    CCmdUI state(id);
    OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
    // Reported as handled although the command's handler did not run.
    if (!state.IsEnabled())
        return TRUE;
    // Must be a named local: it lasts until the handler below has returned, where a temporary
    // would end before the call.
    const CCommandScope scope(wParam);
    return OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

void CWnd::OnClose()
{
    DestroyWindow();
}

void CWnd::BringWindowToTop()
{
    if (m_Host)
        m_Host->raise();
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // Starts at the parent, so a frame does not find itself but the frame around it.
    for (CWnd* window = GetParent(); window; window = window->GetParent()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(window))
            return frame;
    }
    return nullptr;
}

int CWnd::OnCreate()
{
    return 0;
}

void CWnd::OnSize(UINT /*type*/, int /*cx*/, int /*cy*/) {}

void CWnd::OnPaint()
{
    // The default paint validates the area; windows with an image keep their pixels.
    CPaintDC dc(this);
}

BOOL CWnd::OnEraseBkgnd(CDC* /*dc*/)
{
    return FALSE;
}

// ---- Device contexts of windows.

CClientDC::CClientDC(CWnd* window) : CDC(MakeWindowBackend(window)), m_pWnd(window) {}

CClientDC::~CClientDC() = default;

CPaintDC::CPaintDC(CWnd* window) : CClientDC(window)
{
    // The update rectangle is taken over and emptied at the start of the paint, so an
    // InvalidateRect made while painting begins a new one and leads to another paint. Drawing is
    // clipped to the area taken; if that is empty, no clip is set.
    m_rcPaint = window->m_UpdateRect;
    window->m_UpdateRect.SetRectEmpty();
    if (!m_rcPaint.IsRectEmpty())
        IntersectClipRect(&m_rcPaint);
}

// Moves pixels within a device context and reports what then needs painting. A null scroll
// rectangle stands for the clip box, and a null clip for the scroll area. When it returns FALSE,
// the two outputs have not been written.
BOOL ScrollDC(CDC* dc, int dx, int dy, const RECT* scroll, const RECT* clip, CRgn* updateRegion,
              RECT* update)
{
    if (!dc || !dc->HasOutput())
        return FALSE;
    CRect bounds;
    dc->GetClipBox(&bounds);
    const CRect area = scroll ? Normalised(*scroll) : bounds;
    CRect limit = clip ? Normalised(*clip) : area;
    CRect destination = area;
    destination.OffsetRect(dx, dy);
    // Pixels that would land outside the clip are dropped: {0, 0, 100, 50} moved by (30, 0) lands
    // at {30, 0, 130, 50} and is cut to {30, 0, 100, 50}.
    destination.IntersectRect(&destination, &limit);
    if (!destination.IsRectEmpty() && (dx != 0 || dy != 0)) {
        // Through a copy, since source and destination overlap.
        CDC copy;
        copy.CreateCompatibleDC(dc);
        CBitmap pixels;
        if (!pixels.CreateCompatibleBitmap(dc, destination.Width(), destination.Height()))
            return FALSE;
        CBitmap* previous = copy.SelectObject(&pixels);
        // The source is the cut destination shifted back, so only pixels that stay in view are
        // read: in that example, 70 columns from x = 0.
        copy.BitBlt(0, 0, destination.Width(), destination.Height(), dc, destination.left - dx,
                    destination.top - dy, SRCCOPY);
        dc->BitBlt(destination.left, destination.top, destination.Width(), destination.Height(),
                   &copy, 0, 0, SRCCOPY);
        copy.SelectObject(previous);
    }
    // What the move uncovered: the clip area less the moved pixels, as its bounds.
    CRect uncovered;
    if (dx == 0 && dy == 0) {
        uncovered.SetRectEmpty();
    } else if (destination.IsRectEmpty()) {
        // Everything moved out of the clip, so all of it needs painting.
        uncovered = limit;
    } else {
        uncovered.SetRectEmpty();
        // The strips above, below, left and right of the moved pixels. The move by (30, 0) leaves
        // just {0, 0, 30, 50}. A move by (30, 10) leaves a top and a left strip, whose common
        // bounds are the whole {0, 0, 100, 50}.
        const CRect bands[] = {
            {limit.left, limit.top, limit.right, destination.top},
            {limit.left, destination.bottom, limit.right, limit.bottom},
            {limit.left, limit.top, destination.left, limit.bottom},
            {destination.right, limit.top, limit.right, limit.bottom},
        };
        for (const CRect& band : bands) {
            if (band.IsRectEmpty())
                continue;
            if (uncovered.IsRectEmpty())
                uncovered = band;
            else
                uncovered.UnionRect(&uncovered, &band);
        }
    }
    if (update)
        *update = uncovered;
    if (updateRegion) {
        if (updateRegion->GetSafeHandle() == 0)
            updateRegion->CreateRectRgnIndirect(&uncovered);
        else
            updateRegion->SetRectRgn(&uncovered);
    }
    return TRUE;
}

// ---- Keys, the wheel, cursors.

short GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    const BYTE state = g_KeyStates[static_cast<std::size_t>(virtualKey)];
    // A key that is down gives a negative short, so callers may test the sign or the 0x8000 bit.
    // The low bit is the toggle state: a stored 0x81 returns 0x8001.
    return static_cast<short>(((state & 0x80) != 0 ? 0x8000 : 0) | (state & 1));
}

void RecordKeyState(int virtualKey, bool down)
{
    if (virtualKey < 0 || virtualKey > 255)
        return;
    BYTE& state = g_KeyStates[static_cast<std::size_t>(virtualKey)];
    // Flips only on the change from up to down. From a clear state, press, repeat, release and
    // press leave the toggle bit at 1, 1, 1 and 0.
    if (down && (state & 0x80) == 0)
        state ^= 1; // a press toggles
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
}

UINT GetMouseScrollLines()
{
    // Read once, at the first call, and then kept, so a later change of the setting is not seen
    // while the program runs.
    static const UINT lines = [] {
        EnsureGuiApplication();
        const int value = QApplication::wheelScrollLines();
        // The toolkit has no "a page per notch"; a non-positive setting means the default.
        return value > 0 ? static_cast<UINT>(value) : 3u;
    }();
    return lines;
}

HCURSOR LoadCursor(UINT id)
{
    return id;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = g_Cursor;
    g_Cursor = cursor;
    // The shape is applied to the window with the capture, or else to the focus window. With
    // neither, or without a host, the handle is only remembered for GetCursor.
    CWnd* window = g_pCapture ? g_pCapture : g_pFocus;
    if (window && window->GetHost())
        window->GetHost()->setCursor(IsProgramCursor(cursor) ? MakeProgramCursor(cursor)
                                                             : QCursor(CursorShapeOf(cursor)));
    return previous;
}

HCURSOR GetCursor()
{
    return g_Cursor;
}

int RunMessageLoop()
{
    EnsureGuiApplication();
    return QApplication::exec();
}
