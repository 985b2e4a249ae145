#pragma once

#include "platform/gdi/gdi_object.h"
#include "platform/gdi/gdi_types.h"

class CDC;

/// A font from its description; the face name is read up to its terminator within the 32
/// bytes. Faces resolve when the font is used: "Arial", "Times New Roman" and "Courier New" (and
/// faces the system does not have) to the Liberation faces of the same metrics.
HFONT CreateFontIndirect(const LOGFONT* logFont);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* faceName);

/// number × numerator / denominator, rounded half away from zero; -1 when the denominator is 0
/// or the result does not fit in an int.
int MulDiv(int number, int numerator, int denominator);

/// The framework's font object.
class CFont : public CGdiObject {
public:
    static CFont* FromHandle(HFONT font);
    operator HFONT() const { return m_hObject; } // NOLINT: converts like the framework's

    BOOL CreateFontIndirect(const LOGFONT* logFont);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const char* faceName);
    /// A font of pointSize tenths of a point at the device context's vertical resolution (96
    /// dots per inch without one): lfHeight = -MulDiv(pointSize, LOGPIXELSY, 720).
    BOOL CreatePointFont(int pointSize, const char* faceName, CDC* dc = nullptr);
    /// The same from a LOGFONT whose lfHeight holds tenths of a point.
    BOOL CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* logFont) const;
};
