#pragma once

#include "platform/dialogs/dialog.h"

#include <array>
#include <string>

/// Page 0 of the Preferences sheet: the measurement unit, the page of new drawings, the snap
/// tolerance, the template and the start options.
class CGeneralPage : public CPropertyPage {
public:
    const char* GetRuntimeClassName() const override { return "CGeneralPage"; }

    int m_nMeasureIndex = 7;
    int m_nPageSizeIndex = 2; // the paper group: 1 inches, 2 millimetres, else typed
    int m_nCasePageSize = 1;  // the row of the group's paper table
    std::string m_strPageWidth;
    std::string m_strPageHeight;
    std::string m_strSnapSensitive;
    std::string m_strPathTemplate; // shown only
    std::string m_strTemplateFile;
    int m_bShowStartDlg = 1;
    int m_bStartUsingTemplate = 1;
};

/// Page 1: the folders.
class CFoldersPage : public CPropertyPage {
public:
    const char* GetRuntimeClassName() const override { return "CFoldersPage"; }

    std::string m_strPathDraw;
    std::string m_strPathHelp;
    std::string m_strPathLibrary;
    std::string m_strPathTemplate;
};

/// Page 2: the browser and the search site.
class CInternetPage : public CPropertyPage {
public:
    const char* GetRuntimeClassName() const override { return "CInternetPage"; }

    std::string m_strPathBrowser;
    std::string m_strInetSearcher;
};

/// Page 3: the library bar, scrolling, zoom while editing, the colours, smart selection.
class CViewPage : public CPropertyPage {
public:
    const char* GetRuntimeClassName() const override { return "CViewPage"; }

    int m_bLibDocking = 1;
    int m_bAutoScrolling = 1;
    int m_bAutoZoomWhenEdit = 1;
    int m_nZoomMinCharSize = 7;
    COLORREF m_GridColor = RGB(192, 192, 192);
    COLORREF m_AppColor = RGB(171, 171, 171);
    int m_bSmartSelection = 0;
};

/// The Preferences sheet with its four pages, which the caller fills before DoModal and reads
/// back after IDOK. The sheet opens at the start page (0 general, 1 folders, 2 Internet,
/// 3 view); it has no Apply button. Tests answer it through the dialog hook.
class CDefaultSheet : public CPropertySheet {
public:
    static constexpr int kPageCount = 4;
    /// The context-help ids of the pages, in page order.
    static constexpr std::array<DWORD, kPageCount> kPageHelpIds = {2, 3, 4, 5};

    CDefaultSheet(std::string caption, CWnd* parent, int startPage);
    ~CDefaultSheet() override;

    const char* GetRuntimeClassName() const override { return "CDefaultSheet"; }
    INT_PTR DoModal() override;

    /// TRUE when the pages could not be made (the sheet is then unusable).
    BOOL IsNoValid() const { return m_bNoValid; }
    int GetStartPage() const { return static_cast<int>(m_nStartPage); }

    CGeneralPage m_GeneralPage;
    CFoldersPage m_FoldersPage;
    CInternetPage m_InternetPage;
    CViewPage m_ViewPage;

private:
    BOOL m_bNoValid = FALSE;
};
