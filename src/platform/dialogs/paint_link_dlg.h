#pragma once

#include "platform/dialogs/dialog.h"

#include <string>
#include <string_view>
#include <vector>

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
    /// The link's option flag: 0 a link chosen here, 1 one made from a figure's text.
    int m_nLinkFlag = 0;
    /// The folder relative targets start from, the browser and the internet searcher.
    std::string m_strFolder;
    std::string m_strBrowser;
    std::string m_strSearcher;
    /// After IDOK: the user asked to follow the link at once.
    BOOL m_bFollow = FALSE;
};

/// Remembers a linked file so that it can be found again: the bytes a hyperlink stores with
/// a file or program target. Ours are a tag, a version byte and the path as it was given.
class CFileAlias {
public:
    static constexpr int kMaxPath = 4096;

    /// Makes the alias of the path; FALSE, leaving it empty, for an empty or overlong path.
    BOOL MakeAlias(std::string_view path);
    /// The path an alias names; empty for bytes that are not an alias of ours.
    static std::string ResolveAlias(const std::vector<BYTE>& bytes);
    const std::vector<BYTE>& GetBytes() const { return m_Bytes; }

private:
    std::vector<BYTE> m_Bytes;
};
