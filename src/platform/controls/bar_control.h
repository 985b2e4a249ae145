#pragma once

#include "platform/framework/wnd.h"

#include <string>

class CFont;

/// What the small controls a toolbar hosts (labels, edit boxes, combo boxes) have in common:
/// a run-time class name, a font set by the bar, and a plain face drawn into their window.
class CBarControl : public CWnd {
public:
    /// The run-time class name of the control ("CStatic", "CEdit", "CComboBox" ...).
    virtual const char* GetRuntimeClassName() const = 0;
    /// The font the control draws its text with; none: the system's.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const { return m_pFont; }
    /// The text the control shows.
    virtual std::string GetShownText() const { return GetWindowText(); }
    /// Repaints the control when the text it shows changed since its last paint (the idle
    /// pass: boxes that show a model's state).
    void RefreshShownText();

protected:
    void OnPaint() override;
    /// Draws the control's face into the client rectangle.
    virtual void DrawFace(CDC* dc, const CRect& client);

private:
    CFont* m_pFont = nullptr;
    std::string m_strPainted;
};
