/*
 * Prints font metrics and a picture of drawn text for reading by eye. Nothing is asserted, so the
 * test passes as long as it runs to its end.
 */
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_engine.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>
#include <cstring>
#include <iostream>

TEST(ScratchTest, Fonts)
{
    for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
        for (int size : {8, 10, 12, 13, 16, 20, 24, 32, 48, 72}) {
            LOGFONT lf;
            // Negative, so the size is the character height without the internal leading.
            lf.lfHeight = -size;
            std::strcpy(lf.lfFaceName, face);
            const TEXTMETRIC tm = GetFontTextMetrics(lf);
            const auto adv = GetTextAdvances(lf, u"Hello");
            int sum = 0; for (int a : adv) sum += a;
            // The pitch byte is cast to int because a stream would print it as a character.
            std::cout << face << " " << size << " -> " << GetResolvedFaceName(lf) << " h=" << tm.tmHeight << " a=" << tm.tmAscent
                      << " d=" << tm.tmDescent << " il=" << tm.tmInternalLeading << " el=" << tm.tmExternalLeading
                      << " avg=" << tm.tmAveCharWidth << " max=" << tm.tmMaxCharWidth << " pf=" << int(tm.tmPitchAndFamily) << " Hello=" << sum << "\n";
        }
    }
    CTestSurface s(60, 30, RGB(255,255,255));
    CFont f; f.CreateFont(-16, 0,0,0,400,0,0,0,0,0,0,0,0,"Arial");
    s.GetDC().SelectObject(&f);
    s.GetDC().SetBkMode(TRANSPARENT);
    s.GetDC().TextOut(2, 2, "Hello");
    std::cout << s.Picture(RGB(0,0,0));
    // The font is destroyed before the surface, so it is taken out of the context first.
    s.GetDC().SelectStockObject(SYSTEM_FONT);
}
