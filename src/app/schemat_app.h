#pragma once

#include "app/frame_list.h"
#include "platform/framework/app.h"

#include <memory>
#include <string>

class CArchive;
class CCalcEdit;
class CComboBox;
class CComboEx;
class CFontCombo;
class CFrameWnd;
class CIndicatorStatusBar;
class CLibraryBar;
class CMainFrame;
class CSchematDoc;
class CToolBarEx;
class CZoomCombo;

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
    /// Makes the main window from resource 110 (start-up; tests); FALSE when it cannot be made.
    BOOL CreateMainWindow();

    // ---- Document windows (in the order they were made).

    /// A document window joins the list (its constructor); Ctrl+F6 cycles in list order.
    void RegisterFrame(CFrameWnd* frame);
    /// Removes the frame's first occurrence; nothing when it is not there.
    void UnregisterFrame(CFrameWnd* frame);
    const CFrameList& GetFrameList() const { return m_FrameList; }
    /// Ctrl+F6, Ctrl+Tab (33063): brings the window after the active one in the list to the
    /// top, from the last back to the first; nothing with fewer than two.
    void OnNextWindow();
    /// Ctrl+F4 (33062): WM_CLOSE to the active document window; nothing without one.
    void OnCloseActiveWindow();

    // ---- The bars and boxes of the active top-level frame (none without one).

    /// The main window's own frame class, when it is one.
    CMainFrame* GetActiveMainFrame() const;
    CIndicatorStatusBar* GetStatusBar() const;
    CToolBarEx* GetStandardToolBar() const;
    CToolBarEx* GetFormatToolBar() const;
    CToolBarEx* GetTextToolBar() const;
    CToolBarEx* GetFormulaBar() const;
    CLibraryBar* GetLibraryBar() const;
    CZoomCombo* GetZoomCombo() const;
    CComboBox* GetLayerCombo() const;
    CFontCombo* GetFontNameCombo() const;
    CComboEx* GetFontSizeCombo() const;
    CCalcEdit* GetFormulaEdit() const;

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
    void AddFrameListCommands();

    // The frame list outlives the main window, whose document windows leave it as they go.
    CFrameList m_FrameList;
    std::unique_ptr<CMainFrame> m_pMainFrame;
};

/// The program's application object; none when another one (a test's) runs.
CSchematApp* GetSchematApp();
