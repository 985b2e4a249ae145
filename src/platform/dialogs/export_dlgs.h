#pragma once

#include "platform/dialogs/dialog.h"

#include <string>
#include <vector>

/// The options of the EPS export: what is drawn, the size, and the pages. The program fills
/// the members, the page names and an array with room for one index per page before DoModal;
/// after IDOK the array holds the chosen page indices, m_PageCount of them (at least one: OK
/// stays disabled while no page is chosen).
class CEPSProp : public CDialog {
public:
    explicit CEPSProp(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CEPSProp"; }
    INT_PTR DoModal() override;

    /// What is drawn: 0 the page, 1 its figures, 2 the selection.
    int m_Range = 1;
    int m_UseViewZoom = 0;
    /// Non-zero: the size follows the zoom instead of m_Width x m_Height.
    int m_UseZoom = 1;
    int m_Width = 200;
    int m_Height = 200;
    /// The names of the document's pages in page order.
    std::vector<std::string> m_PageNames;
    /// Room for one index per page (the caller's array); the chosen indices on return.
    int* m_pPages = nullptr;
    int m_PageCount = 0;
};

/// The options of the HTML export: the ten HTML settings and the pages, as CEPSProp.
class CHTMLProp : public CDialog {
public:
    explicit CHTMLProp(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CHTMLProp"; }
    INT_PTR DoModal() override;

    /// 0 GIF, 1 JPEG, 2 PNG.
    int m_ImageFormat = 0;
    int m_JpegQuality = 75;
    int m_Range = 1;
    int m_UseViewZoom = 0;
    int m_UseZoom = 1;
    int m_Width = 200;
    int m_Height = 200;
    COLORREF m_Background = RGB(255, 255, 255);
    int m_ImageMap = 1;
    int m_Buttons = 1;
    std::vector<std::string> m_PageNames;
    int* m_pPages = nullptr;
    int m_PageCount = 0;
};

/// The files an HTML export wrote, one per line; OK opens the first page in the browser.
class CHTMLResultDlg : public CDialog {
public:
    explicit CHTMLResultDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CHTMLResultDlg"; }
    INT_PTR DoModal() override;

    /// The written files, separated by "\r\n".
    std::string m_Text;
};
