#pragma once

#include "platform/controls/static_ctrl.h"
#include "platform/dialogs/dialog.h"

#include <array>
#include <memory>
#include <string>

/// An invisible child window that marks one clickable area of the About box; it remembers its
/// parent and the corner it was made at.
class CLinkStatic : public CStatic {
public:
    const char* GetRuntimeClassName() const override { return "CLinkStatic"; }
    /// Makes the area (never shown, id 0xFFFF) at the rectangle of the parent's client area.
    BOOL Create(int left, int top, int right, int bottom, CWnd* parent);
    /// Whether the point (the parent's client coordinates) lies in the area.
    BOOL Contains(CPoint point) const;
    /// A click at the point: inside the area, the address of the string opens.
    void OnClick(CPoint point, UINT stringId);
    /// Opens the address in the browser; FALSE when it did not open.
    BOOL OpenLink(const std::string& address);
    RECT GetArea() const;

private:
    CWnd* m_pParentWnd = nullptr;
    CPoint m_Corner;
    SIZE m_Size{};
};

/// The About box (dialog 100): the program's picture with four clickable areas around the
/// centre of its client area, and OK.
class CAboutDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 100;
    static constexpr UINT kHandCursor = 254;
    static constexpr UINT kArrowCursor = 253;
    static constexpr int kClientWidth = 520;
    static constexpr int kClientHeight = 452;
    /// The strings the areas open and show, by area (1 to 4).
    static constexpr std::array<UINT, 4> kAreaStrings = {1141, 1143, 1141, 33277};

    explicit CAboutDlg(CWnd* parent = nullptr);
    ~CAboutDlg() override;
    const char* GetRuntimeClassName() const override { return "CAboutDlg"; }

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

    /// The rectangle of area 1 to 4 for a client area's centre.
    static RECT GetAreaRect(int area, CPoint centre);
    /// The area (1 to 4) under the point; 0 for none.
    int HitArea(CPoint point) const;
    /// The area, none before the window exists.
    const CLinkStatic* GetLinkArea(int area) const;
    /// The rectangle of the OK button (client coordinates).
    RECT GetOkRect() const;

private:
    CPoint GetClientCentre() const;
    std::array<std::unique_ptr<CLinkStatic>, 4> m_Links;
};
