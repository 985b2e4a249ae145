#pragma once

#include "platform/framework/key_data.h"
#include "platform/framework/wnd.h"
#include "interaction/finish_fixture.h"
#include "interaction/mouse_states.h"

#include <cmath>

namespace keys_test {

inline constexpr double kPi = 3.14159265358979323846;

inline double Degrees(double radians)
{
    return radians * 180.0 / kPi;
}

/// A key held while it lives, as the input side records it.
class HeldKey {
public:
    explicit HeldKey(int key) : m_Key(key) { RecordKeyState(key, true); }
    ~HeldKey() { RecordKeyState(m_Key, false); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    int m_Key;
};

} // namespace keys_test

/// A drawing view at zoom 1 (0.4 pixels per 0.1 mm: a pixel is 2.5 units) on a page of
/// 2000 x 1500 units in a client of 400 x 300 pixels, snapping off, to which a test sends key
/// messages as the window receives them.
struct KeyWindow : FinishWindow {
    KeyWindow()
    {
        document.SetGridShown(FALSE);
        view.m_bSnap = FALSE;
    }

    CUndoHistory& History() { return document.GetDrawing().GetUndoHistory(); }
    int Steps() { return History().GetStepCount(); }

    /// A key-down of the virtual key with its usual scan code (or the one given); a repeat has
    /// the key already down.
    void Down(int key, bool repeat = false, UINT scanCode = 0)
    {
        bool extended = false;
        UINT scan = ScanCodeOfVirtualKey(key, extended);
        if (scanCode != 0)
            scan = scanCode;
        view.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key),
                         MakeKeyData(scan, extended, repeat, false));
    }
    void Up(int key, UINT scanCode = 0)
    {
        bool extended = false;
        UINT scan = ScanCodeOfVirtualKey(key, extended);
        if (scanCode != 0)
            scan = scanCode;
        view.SendMessage(WM_KEYUP, static_cast<WPARAM>(key),
                         MakeKeyData(scan, extended, true, true));
    }
    /// A held key: the press and repeats - 1 auto-repeats, then its release.
    void Hold(int key, int presses)
    {
        for (int i = 0; i < presses; ++i)
            Down(key, i > 0);
        Up(key);
    }

    /// The figure's bounds on the page.
    static CDRect Bounds(CFigure& figure)
    {
        CDPoint low;
        CDPoint high;
        if (!figure.GetBounds(low, high)) {
            low = figure.GetBoundsMin();
            high = figure.GetBoundsMax();
        }
        return CDRect(low.x, low.y, high.x, high.y);
    }

    /// A rectangle turned by the angle about its top-left corner.
    CProbeGeometryFigure& AddTurnedRectangle(CDPoint at, CDPoint size, double degrees)
    {
        CProbeGeometryFigure& figure = AddRectangle(at, size, display_colors::kBlue);
        figure.Angle.SetValue(degrees * keys_test::kPi / 180.0);
        figure.SetParentTransform(Root().GetChildTransform());
        figure.Refresh();
        figure.ResetHandleRecords();
        figure.GetDisplayRect();
        return figure;
    }

    /// Gives the figure a text block over its own box.
    static CTextBlock& GiveTextBlock(CFigure& figure)
    {
        CTextBlock& block = *figure.GetTextBlock(0);
        const double w = figure.Width.GetValue();
        const double h = figure.Height.GetValue();
        for (CCell* cell :
             {static_cast<CCell*>(&block.TextWidth), static_cast<CCell*>(&block.TextHeight),
              static_cast<CCell*>(&block.TextPinX), static_cast<CCell*>(&block.TextPinY),
              static_cast<CCell*>(&block.TextOriginX), static_cast<CCell*>(&block.TextOriginY),
              static_cast<CCell*>(&block.TextAngle)})
            cell->ClearFormula();
        block.TextWidth.SetValue(w);
        block.TextHeight.SetValue(h);
        block.TextPinX.SetValue(w / 2);
        block.TextPinY.SetValue(h / 2);
        block.TextOriginX.SetValue(w / 2);
        block.TextOriginY.SetValue(h / 2);
        block.TextAngle.SetValue(0.0);
        block.RecalcTransform();
        figure.ProcessChangeFlags();
        return block;
    }
};
