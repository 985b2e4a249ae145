/*
 * Paints the splash picture in memory from filled rectangles and two texts, background first
 * because later steps paint over earlier ones, and returns the finished bitmap to the caller, who
 * then owns it.
 */
#include "resources/splash_picture.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/version.h"

#include <string>

namespace {
constexpr int kSplashWidth = 400;
constexpr int kSplashHeight = 220;
} // namespace

HBITMAP MakeSplashPicture()
{
    CBitmap bitmap;
    if (!bitmap.CreateBitmap(kSplashWidth, kSplashHeight, 1, 32, nullptr))
        return 0;
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return 0;
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, kSplashWidth, kSplashHeight, RGB(0, 72, 128));
    dc.FillSolidRect(0, kSplashHeight - 56, kSplashWidth, 56, RGB(255, 255, 255));
    // A small diagram: two boxes joined by a connector.
    dc.FillSolidRect(40, 70, 70, 40, RGB(255, 204, 0));
    dc.FillSolidRect(170, 110, 70, 40, RGB(120, 200, 255));
    // Runs down from the first box's lower edge at y 110 to 131, where its last three rows overlap
    // the bar that leads right to the second box at x 170.
    dc.FillSolidRect(74, 110, 3, 21, RGB(255, 255, 255));
    dc.FillSolidRect(74, 128, 96, 3, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    CFont title;
    title.CreatePointFont(260, "Liberation Sans", &dc);
    CFont* oldFont = dc.SelectObject(&title);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.TextOut(20, 14, "Schemograph");
    CFont small;
    small.CreatePointFont(100, "Liberation Sans", &dc);
    dc.SelectObject(&small);
    dc.SetTextColor(RGB(0, 72, 128));
    dc.TextOut(20, kSplashHeight - 40, std::string("Version ") + GetProgramVersion());
    // Both leave the context first, because GDI does not delete a selected font and a bitmap can
    // be selected into only one context at a time.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBitmap);
    return static_cast<HBITMAP>(bitmap.Detach());
}
