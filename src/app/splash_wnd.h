#pragma once

#include "platform/framework/wnd.h"
#include "platform/gdi/bitmap.h"

class CFrameWnd;

/// The picture shown while the program starts: centred over the main window, it goes after
/// 750 ms or at the first key or button press, which it eats.
class CSplashWnd : public CWnd {
public:
    static constexpr UINT kBitmapId = 101;
    static constexpr UINT kDelay = 750;

    ~CSplashWnd() override;

    /// Whether a splash may show (the command line's no-splash switch turns it off).
    static void EnableSplash(BOOL enable);
    /// Shows the splash over the main frame when enabled and none is up.
    static void ShowSplash(CFrameWnd* mainFrame);
    /// A key or button press while the splash is up closes it: TRUE, and the message is dropped.
    static BOOL PreTranslateAppMessage(const MSG* message);
    /// The splash up now; none.
    static CSplashWnd* GetSplash();

    const char* GetRuntimeClassName() const { return "CSplashWnd"; }
    int OnCreate() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;

private:
    CSplashWnd() = default;
    /// Destroys the window, repaints the main window and deletes the object.
    void HideSplashScreen();
    /// Centres the window over its owner (over the screen without one).
    void CenterWindow();

    CBitmap m_Bitmap;
    CWnd* m_pOwner = nullptr;
};
