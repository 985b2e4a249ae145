#pragma once

#include "app/frame_list.h"
#include "document/print_setup.h"
#include "platform/framework/app.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CArchive;
class CCommandLineInfo;
class CSingleInstance;
class CArchiveEx;
class CCalcEdit;
class CComboBox;
class CComboEx;
class CFontCombo;
class CFrameWnd;
class CImportOutline;
class CInPlaceFrame;
class CIndicatorStatusBar;
struct OutlineImportSettings;
class CLibraryBar;
class CMainFrame;
class CSchematDoc;
class CToolBarEx;
class CZoomCombo;
struct LibraryBarState;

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
    /// The in-place frame while a drawing is edited inside another program's window (it is
    /// the main window then): the accessors answer its bars, and none for the formula bar.
    CInPlaceFrame* GetActiveInPlaceFrame() const;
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

    // ---- printer metrics (schemat_app_printer.cpp)
    /// What a printer's device context tells of its page, in its dots.
    struct PrinterCaps {
        int dpiX = 0;
        int dpiY = 0;
        int physicalWidth = 0;
        int physicalHeight = 0;
        int offsetX = 0;
        int offsetY = 0;
        int horzRes = 0;
        int vertRes = 0;
    };
    /// The record of a printer's page (0.1 mm, every value truncated toward zero; the
    /// printable size is computed before truncation). All 0 without a resolution.
    static PrinterRecord MeasurePrinterRecord(const PrinterCaps& caps);
    /// Refreshes the application's printer record (0.1 mm; all 0 without a printer, the
    /// orientation and scale then kept) from the printer settings, read anew from the default
    /// printer when `reread` is set; the document, when given, takes the printer's orientation
    /// and scale and recomputes its fit scales.
    static void UpdatePrinterMetrics(CSchematDoc* activeDocument = nullptr, BOOL reread = FALSE);
    /// Writes the orientation (1 or 2) and the scale (percent, 100 when not positive; never to
    /// a printer without scaling) into the printer settings, then refreshes the metrics and
    /// repaints the main window; nothing when both are the current ones or without a printer.
    static void SetPrinterOrientationAndScale(int orientation, int scale,
                                              CSchematDoc* activeDocument = nullptr);
    /// Page Setup (Ctrl+Shift+P): the printer setup dialog, then the metrics and a repaint.
    void OnFilePageSetup();
    /// The system's fonts changed: the active frame's font box is filled anew and every open
    /// document takes the fonts it lacks.
    void OnWinIniChange();
    /// The main window and its children drawn anew.
    static void RepaintMainWindow();
    // ---- end of printer metrics

    // Copies of the folder settings, following the user's last dialogs.
    std::string m_strDrawFolder;
    std::string m_strLibraryFolder;
    std::string m_strTemplateFolder;
    /// The folder of the drawing read or saved last; the drawings folder stays as it is.
    std::string m_strLastFolder;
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
    /// The file of the command line, handled as a file chosen in the Open dialog; every
    /// failure is reported and the program keeps running (TRUE in every case).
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
    // ---- presentations
    /// Reads a PowerPoint 97 presentation into a new drawing titled with the file's name, one
    /// page per slide, marked changed. A file that is no presentation closes that drawing and
    /// shows "Cannot open the file" with the path; none is answered then.
    CSchematDoc* ImportPowerPoint(const std::string& path);
    // ---- end of presentations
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

    // ---- workspaces, library files and templates (workspace*.cpp)
    /// Save Workspace (Ctrl+Alt+S).
    void OnSaveWorkspace();
    /// Writes the working set to the path, or to one asked for with a save dialog (none):
    /// first every modified or untitled document is offered for saving (No leaves an untitled
    /// one out; Cancel stops). Failures are reported; an older file stays whole. TRUE when
    /// the file was written. Save As to a ".sgw" name comes here too.
    BOOL SaveWorkspace(const char* path);
    /// Looks for a library file a workspace or template names: in the folder of the file read,
    /// at its stored path, in the program's "Libraries" folder, in the libraries folder, at the
    /// stored path moved from the recorded base folder; then asks the user (caption "Open
    /// Template" while a template is read, else "Open Workspace"). TRUE with the path found;
    /// FALSE with the last path tried.
    BOOL FindLibraryFile(std::string& found, const std::string& stored, const std::string& folder,
                         BOOL openingTemplate);
    /// Save As Template: asks for the file name (the path holds the suggestion on entry and the
    /// path written on return, empty when nothing was written) and writes the document with the
    /// open libraries' paths. FALSE when cancelled or failed (reported).
    BOOL SaveDocumentAsTemplate(CSchematDoc& document, std::string& path, BOOL ask);
    /// Puts the library bar where a workspace recorded it: its sizes, items as text, floating
    /// at its position or docked in its dock area. A placement-only record changes nothing.
    void ApplyLibraryBarState(CLibraryBar& bar, const LibraryBarState& entry, bool placementOnly);
    /// Opens the library file in the library bar (an open one becomes current) and shows the
    /// bar when it holds libraries; the libraries folder becomes the file's folder. FALSE when
    /// the file could not be read (reported).
    BOOL OpenLibraryFile(const std::string& path);
    // ---- end of workspaces, library files and templates

    // ---- import commands (schemat_app_import.cpp)
    /// File > Import > Graphic File: every chosen picture becomes a new drawing holding it;
    /// the files that give none are named in one message afterwards.
    void OnImportGraphicFile();
    /// File > Import > Power Point: the chosen presentations go the Open command's way; nothing
    /// when the PowerPoint objects' library cannot be loaded (its message says so).
    void OnImportPowerPoint();
    /// The drawing converter (33349): started when it lies in the program folder and the
    /// desktop has a program for the other diagramming program's drawings; otherwise the
    /// converter's web page.
    void OnRunConverter();
    /// The converter's file in the program folder.
    std::string GetConverterPath() const;
    /// A new drawing (empty or from the start template) holding the picture file; none with
    /// the reason when the picture cannot be read (no drawing is left behind).
    CSchematDoc* ImportPictureAsDrawing(const std::string& path, std::string& reason);
    /// The Graphic File dialog's filter.
    static std::string BuildGraphicFileFilter();
    static constexpr UINT kPageSetupCommand = 57606;
    /// File > Import > Text Data: ImportTextData without a path.
    void OnImportTextData() { ImportTextData(nullptr); }
    /// Imports the text file (the Open command's ".txt"), or asks for files without one, after
    /// the options dialog; the format chosen there decides how each file is read.
    void ImportTextData(const char* path);
    /// One text-data file into a new drawing titled after it, made from the template the file
    /// names and built from its records; FALSE (reported) when the file cannot be read whole
    /// or is larger than 64 MiB. Errors in the data are reported after the build.
    BOOL ImportTextDataFile(const std::string& path);
    /// The options dialog's fields from the settings: distances in the decimal variant of the
    /// measurement unit, with the unit's name.
    static void FillImportOutline(CImportOutline& dialog, const OutlineImportSettings& settings,
                                  int measureIndex);
    /// The settings from the dialog after OK; a distance that cannot be read keeps its value.
    static void ReadImportOutline(const CImportOutline& dialog, OutlineImportSettings& settings,
                                  int measureIndex);
    // ---- end of import commands

    // ---- the desktop: file types and one running program (schemat_app_desktop.cpp)
    /// The program's name becomes the title of its file name: the text after the last '\\',
    /// '/' or ':', cut before its first '.'.
    void SetShortExeName();
    /// Makes the program and its four file types (drawings, libraries, workspaces, templates)
    /// known to the desktop of the user: a desktop entry, a shared-mime-info package and the
    /// icons under the user's data folder. FALSE with the reason when that failed.
    BOOL RegisterFileTypes(std::string& error);
    /// An open request of the desktop, "[open("path")]": the path goes the command line's way.
    /// FALSE for any other command (nothing is printed or run).
    BOOL OnDDECommand(const std::string& command);
    /// The program started from main() serves as the one running program; tests do not.
    static void EnableSingleInstance(bool enable);
    /// The program started from main() greets with the splash unless the command line says
    /// not to; tests ask for it themselves.
    static void AllowSplash(bool allow);
    /// The splash sees the presses first and eats the one that closes it.
    BOOL PreTranslateMessage(MSG* message) override;
    /// A running program took the files of the command line: this start ends (status 0).
    BOOL HandOverToRunningInstance(const CCommandLineInfo& info);
    /// From now on this program takes the files of later starts.
    void ListenForLaterStarts();
    /// Whether the command line holds "--register" (the program's own option), which it then
    /// no longer holds.
    static BOOL TakeRegisterOption(CCommandLineInfo& info);
    /// The splash shows when allowed and the command line does not switch it off.
    static void EnableSplashFor(const CCommandLineInfo& info);
    // ---- end of the desktop

    // ---- help, web links and the About box (help_commands.cpp)
    /// TRUE when web addresses can be opened (see the free CheckBrowser).
    BOOL CheckBrowser();
    /// Opens the address held in the string in the browser.
    void OpenUrlString(UINT id);
    /// Shows a topic of the help file ("" the contents).
    void ShowHelpTopic(std::string_view topic);
    void OnWebSite();
    void OnTechnicalSupport();
    void OnHelpContents();
    void OnWhatsNew();
    void OnAppAbout();
    /// Context help for the id: its topic; with Shift, Ctrl or Alt down, or for an id without a
    /// topic, the contents. TRUE.
    BOOL OnHelpInfo(DWORD contextId);
    /// F1 (with or without Shift, Ctrl or Alt).
    void OnHelpKey();
    /// The id of the command F1 sends.
    static constexpr UINT kHelpKeyCommand = 33464;
    void AddHelpCommands();
    // ---- end of help, web links and the About box

private:
    void CopyFolders();
    void AddWorkspaceCommands();
    // ---- opening and creating documents
    /// Opens a drawing file through the drawing template, or brings an open one forward.
    CSchematDoc* OpenDrawingFile(const std::string& path);
    /// After a drawing was opened: the untouched start-up drawing gives way to it.
    void CloseStartupBlank(const CDocument* opened);
    /// Handles one file chosen in the Open dialog (or named on the command line): by its
    /// extension, with one message for a file that is not opened.
    void OpenChosenFile(const std::string& path, const std::string& keptFolder);
    /// NewDocumentFromTemplate with the opening-template flag set around it.
    CSchematDoc* NewDocumentFromTemplateFile(const std::string& path);
    /// The full path of the file, when it can be opened for reading.
    static std::optional<std::string> FindReadableFile(const std::string& path);
    // ---- end of opening and creating documents
    void AddFrameListCommands();
    void AddImportCommands(); // ---- import commands

    // The frame list outlives the main window, whose document windows leave it as they go.
    CFrameList m_FrameList;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CSingleInstance> m_pSingleInstance; // ---- the desktop
};

/// Whether the desktop has a program for the files the key (an extension such as ".vsd")
/// stands for.
BOOL HasClassesRootValue(const char* key);

/// The program's application object; none when another one (a test's) runs.
CSchematApp* GetSchematApp();
