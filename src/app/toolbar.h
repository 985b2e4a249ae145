#pragma once

#include "app/image_picker_wnd.h"
#include "platform/framework/control_bar.h"
#include "platform/gdi/font.h"
#include "platform/gdi/image_list.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CBarControl;

// Button states of a toolbar position.
inline constexpr UINT TBBS_HOT = 0x0001;
inline constexpr UINT TBBS_BUTTON = 0x0004;
inline constexpr UINT TBBS_SEPARATOR = 0x0008;
inline constexpr UINT TBBS_CHECKBOX = 0x0010;
inline constexpr UINT TBBS_CHECKED = 0x0040;
inline constexpr UINT TBBS_PRESSED = 0x0080;
inline constexpr UINT TBBS_DISABLED = 0x0100;
// Button styles.
inline constexpr UINT TBSTYLE_DROPDOWN = 0x0002;
inline constexpr UINT TBSTYLE_POPUP = 0x0010;

/// One position of a toolbar.
struct ToolBarButton {
    UINT nID = 0;    // the command; 0 for a separator
    UINT nState = 0; // TBBS_*
    UINT nStyle = 0; // TBSTYLE_*
    int nExtra = 0;  // added after the button in the layout
    int iImage = 0;  // a button's picture index; a separator's width
};

/// The program's toolbar: flat buttons drawn from an image list, lit under the mouse, sunken
/// while pressed and embossed while disabled; drop-down buttons whose column of alternatives
/// changes the button's command and picture; pop-up buttons that ask the owner frame for a
/// palette ("Popup toolbar"); controls hosted over separators; and a gripper at the left end
/// that rolls the bar to a thin strip and back.
class CToolBarEx : public CControlBar {
public:
    static constexpr int kButtonSize = 22;
    static constexpr int kImageWidth = 16;
    static constexpr int kImageHeight = 15;
    static constexpr int kArrowWidth = 15;
    static constexpr int kGripperWidth = 10;
    static constexpr int kSeparatorWidth = 8;
    /// The length the bar asks for along the frame.
    static constexpr int kBarLength = 32676;
    static constexpr int kBarHeight = 27;
    static constexpr int kRolledHeight = 10;
    /// The mask colour of the button pictures.
    static constexpr COLORREF kMaskColor = RGB(192, 192, 192);

    CToolBarEx();
    ~CToolBarEx() override;

    const char* GetRuntimeClassName() const override { return "CToolBarEx"; }

    BOOL Create(CWnd* parent, DWORD style, UINT id);
    /// The bar's pictures from the bitmap resource (16-pixel images); FALSE when it is missing.
    BOOL LoadBitmap(UINT bitmapId);
    /// One position per id: 0 a separator, any other id a button with the next picture.
    BOOL SetButtons(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_Buttons.size()); }
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    UINT GetButtonState(int index) const;
    UINT GetButtonStyle(int index) const;
    int GetButtonExtra(int index) const;
    void GetButtonInfo(int index, UINT& id, UINT& state, int& image) const;
    /// Writes the position's record; the position repaints.
    void SetButtonInfo(int index, UINT id, UINT state, int image);
    /// Stores the state; the button repaints when it changes (not while it stays pressed).
    void SetButtonState(int index, UINT state);
    /// The picture of the button, for checks of what the bar shows.
    const CImageList::Image* GetButtonImage(int index) const;

    // ---- Drop-down and pop-up buttons.

    void SetButtonImages(int index, UINT bitmapId, int imageWidth);
    void SetButtonAlternatives(int index, const UINT* ids, int count);
    BOOL SelectAlternative(UINT id);
    /// The drop-down button at index shows its group's picture of the cell; its command stays.
    void ShowAlternativePicture(int index, int cell);
    void SetPopupButton(UINT id);
    void ReleasePressedButtons();
    CImagePickerWnd& GetPicker() { return m_Picker; }
    BOOL IsPickerShown() const { return m_bPickerShown; }
    BOOL IsPopupOpen() const { return m_bPopupOpen; }

    // ---- Rolling.

    void SetRolled(BOOL rolled);
    BOOL IsRolled() const { return m_bRolled; }
    /// The settings byte that follows the rolled state when the gripper is clicked.
    void SetRolledSetting(BYTE* setting) { m_pRolledSetting = setting; }
    int GetGripperWidth() const { return m_nGripperWidth; }

    // ---- Hosted controls.

    /// Makes a control of the class ("CComboBox", "CEdit", "CCalcEdit", "CStatic") over the
    /// separator at index; `rect` is (-width, -height, 0, 0), the height a combo box's dropped
    /// height. Answers the control (the bar owns it), none when it cannot be made.
    CBarControl* InsertControl(std::string_view className, std::string_view text, const RECT& rect,
                               int index, UINT id, DWORD style);
    /// Takes a control made by the caller (created as the bar's child) over the separator.
    CBarControl* InsertControl(std::unique_ptr<CBarControl> control, const RECT& rect, int index);
    const std::vector<std::unique_ptr<CBarControl>>& GetControls() const { return m_Controls; }
    CFont* GetBarFont() { return &m_Font; }

    // ---- Layout and hits.

    virtual void GetItemRect(int index, RECT* rect) const;
    virtual int HitTest(CPoint point) const;
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    int OnToolHitTest(CPoint point, std::string& text) const override;
    void DoPaint(CDC* dc) override;

    // ---- Messages.

    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    /// The hosted controls' commands and notifications go on to the owner frame.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    /// The capture went elsewhere: the pressed button rises.
    void OnCancelMode() override;
    /// The pointer left the bar: the hot button loses its frame.
    void OnMouseLeave() override;
    /// A double click does what a single one did.
    void OnLButtonDblClk(UINT /*flags*/, CPoint /*point*/) override {}

    int GetCapturedButton() const { return m_nCaptured; }
    /// The rectangles the paints since the last reset covered, oldest first.
    const std::vector<CRect>& GetPaintedRects() const { return m_PaintedRects; }
    void ResetPaintedRects() { m_PaintedRects.clear(); }
    void OnPaint() override;
    int GetHotButton() const { return m_nHot; }

private:
    struct DropDownGroup {
        int index = 0;
        std::unique_ptr<CImageList> images;
        std::vector<UINT> commands;
    };

    CRect GetInsideRect() const;
    /// The width of the position's span (the arrow part included).
    int GetItemWidth(int index) const;
    void InvalidateButton(int index);
    /// Refreshes the button's command state from the handlers (the owner frame's route).
    void UpdateButton(int index);
    CFrameWnd* GetTargetFrame() const;
    DropDownGroup* FindGroup(int index);
    /// How many cells the picker offers for the group: pictures that have a command.
    static int OfferedCells(const DropDownGroup& group);
    void SendToOwner(UINT message, WPARAM wParam, LPARAM lParam);
    void DrawButton(CDC* dc, int index, const CRect& rect);

    std::vector<ToolBarButton> m_Buttons;
    BYTE* m_pRolledSetting = nullptr;
    std::vector<DropDownGroup> m_Groups;
    CImagePickerWnd m_Picker;
    COLORREF m_crShadow = 0;
    COLORREF m_crLight = 0;
    COLORREF m_crFace = 0;
    COLORREF m_crHighlight = 0;
    BOOL m_bPickerShown = FALSE;
    int m_nGripperWidth = kGripperWidth;
    int m_nCaptured = -1;
    int m_nHot = -1;
    /// The drop-down button's command when its column opened, kept when nothing is chosen.
    UINT m_nIdBeforePicker = 0;
    CImageList m_Images;
    CFont m_Font;
    BOOL m_bRolled = FALSE;
    BOOL m_bPopupOpen = FALSE;
    std::vector<std::unique_ptr<CBarControl>> m_Controls;
    BOOL m_bTrackingLeave = FALSE;
    std::vector<CRect> m_PaintedRects;
};
