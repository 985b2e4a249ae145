#pragma once

#include "platform/framework/control_bar.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CShapeLibrary;

/// The bar of the open shape libraries ("Libraries", id 182), docked on the left of the main
/// frame. It holds the open libraries in order with the current one, shows their items as
/// icons or as text, and keeps the sizes it takes docked along a side and floating.
class CLibraryBar : public CControlBar {
public:
    static constexpr UINT kBarId = 182;
    static constexpr int kDefaultWidth = 120;

    CLibraryBar();
    ~CLibraryBar() override;

    const char* GetRuntimeClassName() const override { return "CLibraryBar"; }

    BOOL Create(std::string_view title, CWnd* parent, UINT id, DWORD style);
    const std::string& GetTitle() const { return m_strTitle; }
    /// Asks to save every modified library and closes them all; FALSE when the user cancels.
    BOOL CloseAllLibraries();
    /// The tooltip of item `item`; FALSE when it has none.
    BOOL GetItemToolTipText(int item, std::string& text) const;
    /// Whether the screen point lies over the visible bar.
    BOOL HitTestScreenPoint(POINT screenPoint) const;
    /// A wheel turn over the bar scrolls its list; answers whether it scrolled.
    BOOL OnWheelScroll(UINT flags, short delta, CPoint point);
    /// The bar's docking sides follow the "LibDocking" setting: any side when it is non-zero.
    void ApplyDockingSetting(int libDocking);

    // ---- The open libraries.

    int GetLibraryCount() const { return static_cast<int>(m_Libraries.size()); }
    /// The library at the index; none outside the list.
    CShapeLibrary* GetLibrary(int index) const;
    /// The file path of the library at the index; empty outside the list.
    std::string GetLibraryPath(int index) const;
    /// The index of the current library; -1 without libraries.
    int GetCurrentLibrary() const { return m_nCurrent; }
    /// Shows the bar's content for the library of that path: an open one becomes current,
    /// otherwise the file is read into a new library that is appended and made current. FALSE
    /// when the file could not be read (reported by the library; nothing is added).
    BOOL OpenLibraryFile(const std::string& path);
    /// Writes the library at the index to its file. FALSE when the write failed (reported with
    /// the file's name; the library stays modified) or there is no such library.
    BOOL SaveLibrary(int index);

    /// 1: the items show as text; 0: as icons.
    BYTE IsShowAsText() const { return m_bShowAsText; }
    void SetShowAsText(BYTE showAsText);

    /// The width and height the bar takes docked along the top or bottom, along the left or
    /// right, and floating.
    enum SizeKind { kHorizontalSize = 0, kVerticalSize = 1, kFloatingSize = 2 };
    CSize GetBarSize(SizeKind kind) const { return m_Sizes[static_cast<std::size_t>(kind)]; }
    void SetBarSize(SizeKind kind, CSize size);

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void DoPaint(CDC* dc) override;

private:
    std::string m_strTitle;
    std::vector<std::unique_ptr<CShapeLibrary>> m_Libraries;
    int m_nCurrent = -1;
    BYTE m_bShowAsText = 0;
    std::array<CSize, 3> m_Sizes{CSize(kStretchedLength, kDefaultWidth),
                                 CSize(kDefaultWidth, kStretchedLength), CSize(kDefaultWidth, 300)};
};
