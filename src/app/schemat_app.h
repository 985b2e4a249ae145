#pragma once

#include "platform/framework/app.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CArchive;
class CArchiveEx;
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

    // Copies of the folder settings, following the user's last dialogs.
    std::string m_strDrawFolder;
    std::string m_strLibraryFolder;
    std::string m_strTemplateFolder;
    /// The help file in the help folder.
    std::string m_strHelpFilePath;
    /// 1: the in-place text editor inserts; 0: it overwrites.
    int m_nInsertMode = 1;

    // ---- opening and creating documents (schemat_app_open*.cpp, template_read.cpp)
    /// What a file is by its extension.
    enum class FileClass {
        Drawing,
        Workspace,
        Template,
        Library,
        Picture,
        TextData,
        PowerPoint,
        Other
    };
    /// The Open command: several files of any kind, each handled by its extension.
    void OnFileOpen() override;
    /// Opens a drawing (an open one comes forward), a workspace, a template or a library by
    /// the path's extension; a new untitled drawing for none. The drawing, or none.
    CDocument* OpenDocumentFile(const char* path) override;
    /// The file of the command line; every failure is reported and the program keeps
    /// running (TRUE in every case).
    BOOL OpenFileFromCommandLine(const char* path);
    /// A new drawing: empty, or from the start template when "StartUsingTemplate" is set.
    CSchematDoc* NewDocument();
    /// Reads a template (or a drawing file) into a new untitled, unchanged drawing; none when
    /// it cannot be read (reported).
    CSchematDoc* NewDocumentFromTemplate(const char* path);
    /// Reads a template file: the document body, then the tail with the base folder and the
    /// library files, which are appended to the open library files. FALSE when the body is
    /// refused; a damaged tail throws the archive's error.
    BOOL SerializeTemplateFile(CArchiveEx& ar, CSchematDoc& document);
    /// Warns when the system runs short of resources: TRUE stops the command. There is always
    /// enough here.
    virtual BOOL CheckFreeResources();
    /// Opens a workspace file.
    virtual BOOL OpenWorkspace(const char* path);

    /// The upper-cased text after the last '.' of the path's file name; empty without one.
    static std::string GetFileExtension(std::string_view path);
    /// The class of an extension (without its dot); the Open command knows the pictures, text
    /// data and presentations, the other ways of opening only the program's own files.
    static FileClass ClassifyExtension(std::string_view extension, bool openCommand);
    /// The picture kind of an extension (1 BMP ... 10 TGA); 0 for none.
    static int GetImportFileKind(std::string_view extension);
    /// The Open dialog's filter.
    static std::string BuildOpenFilter();
    /// The path made absolute with "." and ".." taken out (letter case kept).
    static std::string NormalizePath(std::string_view path);
    /// A Macintosh path: up to and including its first colon, a backslash, then the rest with
    /// every colon a backslash. FALSE (the path unchanged) without a colon.
    static BOOL ConvertColonPath(std::string& path);
    // ---- end of opening and creating documents

private:
    void CopyFolders();
    // ---- opening and creating documents
    /// Opens a drawing file through the drawing template, or brings an open one forward.
    CSchematDoc* OpenDrawingFile(const std::string& path);
    /// After a drawing was opened: the untouched start-up drawing gives way to it.
    void CloseStartupBlank(const CDocument* opened);
    /// Handles one file chosen in the Open dialog.
    void OpenChosenFile(const std::string& path, const std::string& keptFolder);
    /// NewDocumentFromTemplate with the opening-template flag set around it.
    CSchematDoc* NewDocumentFromTemplateFile(const std::string& path);
    /// The full path of the file, when it can be opened for reading.
    static std::optional<std::string> FindReadableFile(const std::string& path);
    // ---- end of opening and creating documents

    std::unique_ptr<CMainFrame> m_pMainFrame;
};

/// The program's application object; none when another one (a test's) runs.
CSchematApp* GetSchematApp();
