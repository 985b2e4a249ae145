/*
 * Shows a start-up picture in a window of its own, with at most one alive at a time, held in
 * g_pSplash. EnableSplash must have turned the splash on before ShowSplash does anything, as the
 * flag starts FALSE. The timer and the key and button presses seen by PreTranslateAppMessage both
 * end in HideSplashScreen, which destroys the window and lets the heap object delete itself later.
 */
#include "app/splash_wnd.h"

#include "platform/framework/frame_wnd.h"
#include "platform/framework/popup_window.h"
#include "platform/framework/system_metrics.h"
#include "platform/gdi/dc.h"

namespace {

constexpr UINT_PTR kSplashTimer = 1;
// Presses on a window's frame with the right or middle button also close the splash.
constexpr UINT kNcRightButtonDown = 0x00A4;
constexpr UINT kNcMiddleButtonDown = 0x00A7;

BOOL g_bSplashEnabled = FALSE;
CSplashWnd* g_pSplash = nullptr;

} // namespace

CSplashWnd::~CSplashWnd()
{
    if (g_pSplash == this)
        g_pSplash = nullptr;
}

void CSplashWnd::EnableSplash(BOOL enable)
{
    g_bSplashEnabled = enable;
}

CSplashWnd* CSplashWnd::GetSplash()
{
    return g_pSplash;
}

void CSplashWnd::ShowSplash(CFrameWnd* mainFrame)
{
    if (!g_bSplashEnabled || g_pSplash)
        return;
    auto* splash = new CSplashWnd;
    if (!splash->m_Bitmap.LoadBitmap(kBitmapId)) {
        delete splash;
        return;
    }
    BITMAP picture{};
    splash->m_Bitmap.GetBitmap(&picture);
    splash->m_pOwner = mainFrame;
    // Set before the window is created. If creation fails, the destructor clears it again, so no
    // dangling pointer stays behind and a later call can try anew.
    g_pSplash = splash;
    // A frameless window above the program that never takes the activation.
    if (!splash->CreateEx(0, RECT{0, 0, picture.bmWidth, picture.bmHeight}, nullptr, 0)) {
        delete splash;
        return;
    }
    MakeToolPopup(splash);
    splash->CenterWindow();
    splash->ShowWindow(SW_SHOWNOACTIVATE);
    splash->UpdateWindow();
}

BOOL CSplashWnd::PreTranslateAppMessage(const MSG* message)
{
    if (!g_pSplash || !message)
        return FALSE;
    switch (message->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case kNcRightButtonDown:
    case kNcMiddleButtonDown:
        g_pSplash->HideSplashScreen();
        return TRUE;
    default: return FALSE;
    }
}

int CSplashWnd::OnCreate()
{
    SetTimer(kSplashTimer, kDelay);
    return 0;
}

void CSplashWnd::CenterWindow()
{
    // The screen is the fallback, also when the owner's rectangle is empty.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (m_pOwner && m_pOwner->IsWindow()) {
        RECT owner{};
        m_pOwner->GetWindowRect(&owner);
        if (owner.right > owner.left && owner.bottom > owner.top)
            area = owner;
    }
    RECT own{};
    GetWindowRect(&own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // The sum of the area's edges less the picture's size, halved, leaves equal space on both
    // sides. An owner from 100 to 900 and a picture 400 wide give (100 + 900 - 400) / 2 = 300,
    // which is 200 free on each side.
    MoveWindow((area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, width,
               height, FALSE);
}

void CSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return;
    BITMAP picture{};
    m_Bitmap.GetBitmap(&picture);
    CBitmap* old = memory.SelectObject(&m_Bitmap);
    dc.BitBlt(0, 0, picture.bmWidth, picture.bmHeight, &memory, 0, 0, SRCCOPY);
    // The bitmap is taken out of the memory context before that context goes, so the next paint
    // can select it again.
    memory.SelectObject(old);
}

void CSplashWnd::OnTimer(UINT_PTR id)
{
    if (id == kSplashTimer)
        HideSplashScreen();
}

void CSplashWnd::HideSplashScreen()
{
    // Cleared before the window goes, so that a press handled during the closing no longer reaches
    // this object.
    if (g_pSplash == this)
        g_pSplash = nullptr;
    if (IsWindow()) {
        KillTimer(kSplashTimer);
        DestroyWindow();
    }
    // Paints the main window at once where the splash has covered it, instead of at the next idle
    // moment.
    if (m_pOwner && m_pOwner->IsWindow())
        m_pOwner->UpdateWindow();
    // The object goes once the message that closed it is handled.
    PostDeferredCall([this] { delete this; });
}
