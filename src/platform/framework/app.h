#pragma once

#include "platform/framework/cmd_target.h"
#include "platform/framework/command_line.h"
#include "platform/framework/recent_file_list.h"
#include "platform/framework/wnd.h"

#include <memory>
#include <string>
#include <vector>

class CDocTemplate;
class CDocument;
class CMenu;

/// The application object: one for the whole run, made before the program's entry routine
/// (AfxWinMain) runs. The framework calls InitInstance, runs the message loop with an idle pass
/// (OnIdle: the command states of the main window's bars and panes) and calls ExitInstance,
/// whose result is the program's exit code. Commands that no window handles reach the
/// application last.
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    /// Starts the program; FALSE ends it at once.
    virtual BOOL InitInstance();
    /// Runs the message loop until the quit message; answers ExitInstance's result.
    virtual int Run();
    /// The end of the run: writes the recent-file list; answers the exit code.
    virtual int ExitInstance();
    /// The idle pass, called with 0, 1, ... while it answers TRUE (more to do): the main
    /// window's bars and panes bring their states up to date; closed windows and documents are
    /// deleted.
    virtual BOOL OnIdle(LONG count);
    /// Runs the idle pass to its end (the test driver and the message loop).
    void RunIdle();
    /// Every key and mouse message first: the main window's chain (palettes, accelerators).
    /// TRUE when it was consumed.
    virtual BOOL PreTranslateMessage(MSG* message);

    /// The main window; none before InitInstance makes it.
    CWnd* m_pMainWnd = nullptr;
    /// How the main window is to be shown (SW_SHOW...), from the command line.
    int m_nCmdShow = SW_SHOWNORMAL;
    std::string m_pszAppName;
    /// The program file's name without folder and extension.
    std::string m_pszExeName;
    /// The folder of the program file, without a trailing separator.
    const std::string& GetProgramFolder() const { return m_strProgramFolder; }
    /// The folder the program started in.
    const std::string& GetStartFolder() const { return m_strStartFolder; }
    /// The arguments after the program name, as AfxWinMain passed them.
    const std::vector<std::string>& GetArguments() const { return m_Arguments; }
    /// Sets the program file's path and the arguments (AfxWinMain; tests).
    void SetCommandLine(const std::string& programPath, std::vector<std::string> arguments);

    // ---- Command line.

    void ParseCommandLine(CCommandLineInfo& info);
    /// Carries out the command line's shell command: a new document, opening a file, printing
    /// it (then ending), unregistering. FALSE ends the program.
    virtual BOOL ProcessShellCommand(CCommandLineInfo& info);
    /// The command line being carried out while a file is printed from it; none otherwise.
    CCommandLineInfo* m_pCmdInfo = nullptr;

    // ---- Documents.

    /// Adds a document template; the application owns it.
    void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const
    {
        return m_Templates;
    }
    /// Opens the file with the first template (an open document of that file is activated
    /// instead); a failed open is reported and its entry leaves the recent-file list.
    virtual CDocument* OpenDocumentFile(const char* path);
    /// A new document of the first template (ID_FILE_NEW).
    virtual void OnFileNew();
    /// The file dialog, then OpenDocumentFile (ID_FILE_OPEN).
    virtual void OnFileOpen();
    /// Asks every modified document of every template; FALSE when the user cancels.
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    /// The number of open documents of all templates.
    std::size_t GetOpenDocumentCount() const;

    // ---- Settings.

    /// Reads the recent-file list of that size (0: none).
    void LoadStdProfileSettings(UINT maxRecentFiles = 4);
    void SaveStdProfileSettings();
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
    std::string GetProfileString(const char* section, const char* entry,
                                 const char* defaultValue = "");
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    /// Puts the path at the top of the recent-file list (when the list is kept).
    virtual void AddToRecentFileList(const char* path);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
    /// Puts the recent-file entries into the menu in place of its recent-file slot (greyed
    /// "Recent File" while the list is empty).
    void UpdateRecentFileMenu(CMenu& menu) const;
    /// The recent-file entries ID_FILE_MRU_FILE1 + n: opens entry n.
    BOOL OnOpenRecentFile(UINT id);

    /// The exit code PostQuitMessage asked for.
    int GetExitCode() const { return m_nExitCode; }

protected:
    friend void PostQuitMessage(int exitCode);

    std::unique_ptr<CRecentFileList> m_pRecentFileList;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_Templates;
    std::vector<std::string> m_Arguments;
    std::string m_strProgramFolder;
    std::string m_strStartFolder;
    int m_nExitCode = 0;
    BOOL m_bQuit = FALSE;
};

/// The application object; none before it is made.
CWinApp* AfxGetApp();
/// The application's main window; none without one.
CWnd* AfxGetMainWnd();
/// Ends the message loop when control next returns to it, with the exit code.
void PostQuitMessage(int exitCode);
/// Whether PostQuitMessage was called since the loop started.
BOOL IsQuitPosted();

/// The program's entry: the toolkit's application is made (after the process-wide objects),
/// then InitInstance, Run and ExitInstance of the application object. Answers the exit code.
int AfxWinMain(int argc, char** argv);

/// The event filter that gives every key and mouse message to the application's
/// PreTranslateMessage chain (installed by AfxWinMain and the test driver).
void InstallPreTranslateFilter();
