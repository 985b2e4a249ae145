#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/gdi/printer_setup.h"

#include <memory>
#include <string>

// Flags of the print dialog.
inline constexpr DWORD PD_ALLPAGES = 0x00000000;
inline constexpr DWORD PD_SELECTION = 0x00000001;
inline constexpr DWORD PD_PAGENUMS = 0x00000002;
inline constexpr DWORD PD_NOSELECTION = 0x00000004;
inline constexpr DWORD PD_PRINTTOFILE = 0x00000020;
inline constexpr DWORD PD_PRINTSETUP = 0x00000040;
inline constexpr DWORD PD_RETURNDEFAULT = 0x00000400;

/// The print dialog's record: flags, the range of sheets chosen and the range offered, and the
/// copies.
struct PRINTDLG {
    DWORD Flags = PD_ALLPAGES;
    WORD nFromPage = 0xFFFF;
    WORD nToPage = 0xFFFF;
    WORD nMinPage = 1;
    WORD nMaxPage = 0xFFFF;
    WORD nCopies = 1;
};

/// The framework's print dialog: the printer with its paper and orientation (m_Setup, taken
/// from the application's printer settings and given back to them after OK), the range of
/// sheets (all, or from and to) and printing to a file. Tests answer it through the dialog hook
/// by its class name "CPrintDialog", filling m_pd and m_Setup.
class CPrintDialog : public CDialog {
public:
    explicit CPrintDialog(BOOL printSetupOnly = FALSE, DWORD flags = PD_ALLPAGES,
                          CWnd* parent = nullptr);

    const char* GetRuntimeClassName() const override { return "CPrintDialog"; }
    /// IDOK or IDCANCEL. After OK the chosen printer, paper and orientation become the
    /// application's printer settings.
    INT_PTR DoModal() override;
    /// The default printer without asking: the application's printer settings; FALSE when
    /// there is no printer.
    BOOL GetDefaults();

    BOOL PrintAll() const { return (m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)) == 0; }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    BOOL PrintToFile() const { return (m_pd.Flags & PD_PRINTTOFILE) != 0; }
    int GetFromPage() const { return m_pd.nFromPage; }
    int GetToPage() const { return m_pd.nToPage; }
    std::string GetDeviceName() const { return m_Setup.deviceName; }
    std::string GetPortName() const { return m_Setup.portName; }

    PRINTDLG m_pd;
    CPrinterSetup m_Setup;
    /// The file the dialog offers for printing to a file (in), and the file it named when the
    /// user chose printing to a file there (out; empty when the dialog named none).
    std::string m_strProposedFile;
    std::string m_strOutputFile;

private:
    /// The toolkit's print dialog, for a run with a window system.
    INT_PTR ShowPrintDialog();
};

/// What the print loop and the print preview pass to a view's printing steps: the print dialog
/// (its range and printer), whether printing goes without the dialog or to the preview, the
/// sheet being printed (from 1) and the rectangle drawn in.
struct CPrintInfo {
    CPrintInfo();

    void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = ClampPage(page); }
    void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = ClampPage(page); }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
    UINT GetToPage() const { return m_pPD->m_pd.nToPage; }

    std::unique_ptr<CPrintDialog> m_pPD;
    BOOL m_bDirect = FALSE;
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    RECT m_rectDraw{};

private:
    static WORD ClampPage(UINT page) { return static_cast<WORD>(page > 0xFFFF ? 0xFFFF : page); }
};
