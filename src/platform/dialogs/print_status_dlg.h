#pragma once

#include "platform/framework/wnd.h"
#include "platform/win_types.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

/// The template of the printing-progress dialog and its items: the document, the printer, the
/// port or file, and the sheet being printed.
inline constexpr UINT AFX_IDD_PRINTDLG = 30722;
inline constexpr int AFX_IDC_PRINT_DOCNAME = 201;
inline constexpr int AFX_IDC_PRINT_PRINTERNAME = 202;
inline constexpr int AFX_IDC_PRINT_PORTNAME = 203;
inline constexpr int AFX_IDC_PRINT_PAGENUM = 204;

/// The small modeless window that shows what is printing, with a Cancel button. Creating it
/// clears the user-abort flag; Cancel sets it and closes the window. While sheets print, the
/// abort procedure (PrintAbortProc) lets it repaint and lets Cancel be pressed. Without a
/// widget application it keeps its texts without showing anything.
class CPrintStatusDlg {
public:
    CPrintStatusDlg();
    CPrintStatusDlg(const CPrintStatusDlg&) = delete;
    CPrintStatusDlg& operator=(const CPrintStatusDlg&) = delete;
    ~CPrintStatusDlg();

    /// Makes the window, hidden and centred on the parent (the screen for none), with the
    /// caption; FALSE when it exists already.
    BOOL Create(CWnd* parent, std::string_view caption);
    BOOL ShowWindow(int show);
    /// Repaints the window now.
    void UpdateWindow();
    BOOL DestroyWindow();
    BOOL IsWindow() const { return m_bCreated; }
    BOOL IsWindowVisible() const { return m_bVisible; }
    std::string GetWindowText() const { return m_strCaption; }

    /// Items 201 to 204.
    void SetDlgItemText(int id, std::string_view text);
    std::string GetDlgItemText(int id) const;

    /// The Cancel button: sets the user-abort flag and closes the window.
    void OnCancel();

    /// The status window alive now, or none.
    static CPrintStatusDlg* GetActive();

private:
    struct Impl;

    std::unique_ptr<Impl> m_pImpl;
    std::string m_strCaption;
    std::array<std::string, 4> m_Items;
    BOOL m_bCreated = FALSE;
    BOOL m_bVisible = FALSE;
};

/// The user-abort flag of printing: set by the status window's Cancel.
BOOL IsPrintUserAbort();
void SetPrintUserAbort(BOOL abort);

/// The abort procedure of a print job: lets the pending messages of the program run (the
/// status window paints, its Cancel may be pressed); FALSE once the user aborted.
BOOL PrintAbortProc();
