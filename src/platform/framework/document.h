#pragma once

#include "platform/framework/cmd_target.h"
#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

class CDocTemplate;
class CException;
class CFrameWnd;
class CMenu;
class CView;

/// The framework's message for a document that could not be opened.
inline constexpr UINT AFX_IDP_FAILED_TO_OPEN_DOC = 61697;
/// The framework's message for a document that could not be saved.
inline constexpr UINT AFX_IDP_FAILED_TO_SAVE_DOC = 61698;
/// The framework's question before a modified document is closed; %1 is its title.
inline constexpr UINT AFX_IDP_ASK_TO_SAVE = 61699;

/// The framework's document: its title, the full path of its file, its modified flag, the
/// views that show it and the template that made it. Commands reach it from its views; those
/// it does not handle go on to its template. The document classes of the program derive from
/// it.
class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;
    ~CDocument() override;

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(std::string_view title);

    /// The full path; empty for a document never saved.
    const std::string& GetPathName() const { return m_strPathName; }
    /// Sets the path and makes its file name (without folder) the title. Stored paths may be
    /// Windows paths, so '\\', '/' and ':' all end a folder.
    virtual void SetPathName(std::string_view path, BOOL addToRecentFiles = TRUE);

    /// Empties the document before it is filled anew; the framework's documents hold nothing.
    virtual void DeleteContents() {}
    /// Makes the document new and empty: its contents deleted, no path, not modified.
    virtual BOOL OnNewDocument();

    /// Writes the document to the file at the path; FALSE when that fails. The framework's
    /// documents have nothing to write.
    virtual BOOL OnSaveDocument(const char* /*path*/) { return FALSE; }
    /// Asks whether the changes of a modified document are to be saved before it closes: Yes
    /// saves (TRUE only when that succeeds), No drops them, Cancel keeps the document open
    /// (FALSE). An unmodified document closes without a question.
    virtual BOOL SaveModified();
    /// Saves the document to its file; a document without one asks for a name first (DoSave).
    /// FALSE when the name was not given or the save failed.
    virtual BOOL DoFileSave();
    /// Saves the document to the file at the path; without a path, asks for a file name
    /// (PromptSavePath) first. With `replace` the document takes the path as its own. FALSE
    /// when no name was given or the save failed.
    virtual BOOL DoSave(const char* path, BOOL replace = TRUE);
    /// Asks for the name of the file to save the document in: the save dialog with the
    /// template's file type and the title as the suggested name. FALSE when cancelled.
    virtual BOOL PromptSavePath(std::string& path);

    /// Tells the user that reading (or, with saving, writing) the file at the path failed: the
    /// message of the string number `defaultPromptId`. The exception, when there is one, is
    /// what went wrong.
    virtual void ReportSaveLoadException(std::string_view path, const CException* exception,
                                         BOOL saving, UINT defaultPromptId);
    /// How many failed loads documents have reported so far: whoever opens a document can tell
    /// whether its failure was told already.
    static unsigned GetLoadReportCount();

    /// Whether the document holds changes not yet saved.
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    // ---- Views, frames and the template.

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CDocTemplate* docTemplate) { m_pDocTemplate = docTemplate; }
    /// The views showing the document, in the order they were added.
    const std::vector<CView*>& GetViews() const { return m_Views; }
    void AddView(CView* view);
    void RemoveView(CView* view);
    /// The windows' numbers follow the views: with one frame it has none (0), with several
    /// they are numbered 1, 2, ... in view order and their titles are brought up to date.
    virtual void UpdateFrameCounts();
    /// Whether the frame may close: the last frame of the document asks to save changes.
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    /// The last frame of the document is about to close.
    virtual void PreCloseFrame(CFrameWnd* /*frame*/) {}
    /// Reads the document from the file; the framework's documents have nothing to read.
    virtual BOOL OnOpenDocument(const char* path);
    /// Closes the document: its frames are destroyed, its contents deleted, and its template
    /// lets it go (an auto-delete document is then deleted at the next idle pass).
    virtual void OnCloseDocument();
    /// The menu for the document's windows; none to use the template's.
    virtual CMenu* GetDefaultMenu() { return nullptr; }
    /// Routes a command to the document's handlers, then to its template.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    /// Whether closing the last view deletes the document (TRUE for documents of templates).
    BOOL m_bAutoDelete = TRUE;

protected:
    std::string m_strTitle;
    std::string m_strPathName;
    BOOL m_bModified = FALSE;

private:
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_Views;
};
