#pragma once

#include "platform/dialogs/dialog.h"

#include <string>

/// The hyperlink dialog: what a figure's link leads to (none, a drawing, a file or program, a
/// web address, a page of this drawing), its target and, for a page, which one. The program
/// fills the members before DoModal and reads them back after IDOK.
class CPaintLinkDlg : public CDialog {
public:
    /// The dialog's context-help id.
    static constexpr DWORD kHelpId = 19;

    explicit CPaintLinkDlg(CWnd* parent = nullptr) : CDialog(0, parent)
    {
        SetWindowContextHelpId(kHelpId);
    }
    const char* GetRuntimeClassName() const override { return "CPaintLinkDlg"; }
    INT_PTR DoModal() override;

    /// The link's kind: -1 none, 1 a drawing, 2 a file or program, 3 a web address, 4 a page.
    int m_nKind = -1;
    /// The drawing, file, program (with its arguments) or address.
    std::string m_strTarget;
    /// The index of the linked page among m_pPageNames; -1 for none.
    int m_nPage = -1;
    /// The names of the document's pages (m_nPages of them) and the index of the page shown.
    int m_nPages = 0;
    const std::string* m_pPageNames = nullptr;
    int m_nCurPage = 0;
};
