#pragma once

// The page dialogs of the drawing view: delete a page, reorder the pages, name a page and go to
// a page. Each is filled through its members before DoModal and read after IDOK; tests answer
// them through CDialogHook.

#include "platform/dialogs/dialog.h"

#include <string>
#include <vector>

/// Chooses the page to delete.
class CDeletePagesDlg : public CDialog {
public:
    explicit CDeletePagesDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CDeletePagesDlg"; }
    INT_PTR DoModal() override;

    /// The names of the pages (m_nPages of them).
    int m_nPages = 0;
    const std::string* m_pPageNames = nullptr;
    /// The page chosen (the view's page to begin with); -1 for none.
    int m_nPage = -1;
    /// Whether the pages after it take their new positions as their numbers.
    BOOL m_bRenumber = TRUE;
};

/// Puts the pages in a new order.
class CReorderPageDlg : public CDialog {
public:
    explicit CReorderPageDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CReorderPageDlg"; }
    INT_PTR DoModal() override;

    int m_nPages = 0;
    const std::string* m_pPageNames = nullptr;
    /// Entry i: the former index of the page that goes to position i (m_nPages entries).
    int* m_pOrder = nullptr;
    BOOL m_bRenumber = TRUE;
    int m_nCurPage = 0;
};

/// The name of a page.
class CPagePropertyDlg : public CDialog {
public:
    explicit CPagePropertyDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CPagePropertyDlg"; }
    INT_PTR DoModal() override;

    std::string m_strName;
};

/// Chooses a page to show.
class CGoToPage : public CDialog {
public:
    explicit CGoToPage(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CGoToPage"; }
    INT_PTR DoModal() override;

    int m_nPages = 0;
    const std::string* m_pPageNames = nullptr;
    int m_nCurPage = 0;
    /// The page chosen; -1 for none.
    int m_nPage = -1;
};
