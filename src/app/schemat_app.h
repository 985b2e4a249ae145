#pragma once

#include "platform/framework/app.h"

#include <memory>
#include <string>

class CArchive;
class CMainFrame;
class CSchematDoc;

/// The program's application object: it reads the settings, makes the document template and
/// the main window, carries out the command line (with the start dialog) and keeps the lists
/// of open documents and library files.
class CSchematApp : public CWinApp {
public:
    /// The exit code when the program is asked to run as an embedding or automation server.
    static constexpr int kExitNoServer = 2;

    CSchematApp();
    ~CSchematApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL ProcessShellCommand(CCommandLineInfo& info) override;
    /// Asks to save every modified document; FALSE when the user cancels. Otherwise closes
    /// the first document of the first template.
    virtual BOOL SaveAllAndCloseFirstDocument();

    // ---- Settings.

    void LoadSettings();
    void SaveSettings();
    /// The Preferences sheet, open at the page (0 general, 1 folders, 2 Internet, 3 view).
    void ShowPreferences(int page);

    // ---- Documents.

    void RegisterDocument(CSchematDoc* document);
    void UnregisterDocument(CSchematDoc* document);
    BOOL SerializeLibraryList(CArchive& ar);

    // ---- Commands.

    void OnFileNew() override;
    /// The template browser: a template file is chosen in the templates folder.
    void OnBrowseTemplates();
    void OnPreferences() { ShowPreferences(0); }

    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }

    // ---- printer metrics (schemat_app_printer.cpp)
    /// Refreshes the application's printer record (0.1 mm; all 0 without a printer) from the
    /// printer settings; the document, when given, takes the printer's orientation and scale
    /// and recomputes its fit scales.
    static void UpdatePrinterMetrics(CSchematDoc* activeDocument = nullptr);
    /// Writes the orientation (1 or 2) and the scale (percent, 100 when not positive) into the
    /// printer settings when they differ, then refreshes the metrics.
    static void SetPrinterOrientationAndScale(int orientation, int scale,
                                              CSchematDoc* activeDocument = nullptr);
    // ---- end of printer metrics

    // Copies of the folder settings, following the user's last dialogs.
    std::string m_strDrawFolder;
    std::string m_strLibraryFolder;
    std::string m_strTemplateFolder;
    /// The help file in the help folder.
    std::string m_strHelpFilePath;
    /// 1: the in-place text editor inserts; 0: it overwrites.
    int m_nInsertMode = 1;

private:
    void CopyFolders();

    std::unique_ptr<CMainFrame> m_pMainFrame;
};

/// The program's application object; none when another one (a test's) runs.
CSchematApp* GetSchematApp();
