/*
 * Keeps a document, its views and the frames around them in step, and carries the save and close
 * sequences. Saving runs from SaveModified or DoFileSave into DoSave, which gets a missing name
 * from PromptSavePath, writes through OnSaveDocument and then takes the path. The view list is the
 * shared state: AddView and RemoveView keep it in agreement with each view's own document pointer,
 * and frames are found through it. Removing the last view can itself close the document, so
 * OnCloseDocument switches m_bAutoDelete off while it takes the views down.
 */
#include "platform/framework/document.h"

#include "platform/dialogs/file_dialog.h"
#include "platform/framework/app.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"

#include <algorithm>

CDocument::~CDocument()
{
    // Views that outlive the document no longer show it.
    for (CView* view : std::vector<CView*>(m_Views))
        view->SetDocument(nullptr);
}

void CDocument::SetTitle(std::string_view title)
{
    m_strTitle = title;
    // The windows show the new name at once (a Save As names the document anew).
    UpdateFrameCounts();
}

void CDocument::SetPathName(std::string_view path, BOOL addToRecentFiles)
{
    m_strPathName = path;
    // "C:\data\plan.txt" gives the title "plan.txt", and so does "C:plan.txt"; a path with no
    // separator is the title as it stands, and one that ends in a separator gives an empty title.
    const std::size_t folderEnd = path.find_last_of("\\/:");
    SetTitle(folderEnd == std::string_view::npos ? path : path.substr(folderEnd + 1));
    if (addToRecentFiles && !m_strPathName.empty()) {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName.c_str());
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    // Cleared last, so that a DeleteContents override that marks the document modified does not
    // leave a new document asking to be saved.
    SetModifiedFlag(FALSE);
    return TRUE;
}

namespace {

unsigned g_nLoadReports = 0;

} // namespace

void CDocument::ReportSaveLoadException(std::string_view path, const CException* /*exception*/,
                                        BOOL saving, UINT defaultPromptId)
{
    if (!saving)
        ++g_nLoadReports;
    AfxMessageBox(defaultPromptId, path, MB_ICONEXCLAMATION); // the path says which file
}

unsigned CDocument::GetLoadReportCount()
{
    return g_nLoadReports;
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    std::string prompt = LoadString(AFX_IDP_ASK_TO_SAVE);
    const std::string title = m_strTitle.empty() ? std::string("Untitled") : m_strTitle;
    // Only the first %1 is replaced; a prompt without it is shown unchanged.
    if (const std::size_t at = prompt.find("%1"); at != std::string::npos)
        prompt.replace(at, 2, title);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.empty() ? nullptr : m_strPathName.c_str());
}

BOOL CDocument::DoSave(const char* path, BOOL replace)
{
    // A copy is needed: DoFileSave passes a pointer into m_strPathName, which SetPathName assigns
    // anew below.
    std::string target = path ? path : "";
    if (target.empty() && !PromptSavePath(target))
        return FALSE;
    if (target.empty() || !OnSaveDocument(target.c_str()))
        return FALSE;
    // The path is taken only after the write succeeded, so a failed Save As leaves the document
    // with its old name.
    if (replace)
        SetPathName(target);
    return TRUE;
}

BOOL CDocument::PromptSavePath(std::string& path)
{
    std::string filter;
    std::string extension;
    if (m_pDocTemplate) {
        std::string name;
        m_pDocTemplate->GetDocString(name, CDocTemplate::filterName);
        m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt);
        if (!name.empty() && !extension.empty())
            filter = name + "|*" + extension + "|";
    }
    // With the name "Text (*.txt)" and the extension ".txt" the filter becomes "Text
    // (*.txt)|*.txt|All Files (*.*)|*.*||"; the double bar ends the list. Without a template only
    // the last entry is offered.
    filter += "All Files (*.*)|*.*||";
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    CFileDialog dialog(FALSE, extension, m_strTitle, filter);
    dialog.SetFlags(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    path = dialog.GetPathName();
    return TRUE;
}

// ---- Views, frames and the template.

void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_Views.begin(), m_Views.end(), view) != m_Views.end())
        return;
    m_Views.push_back(view);
    // The view is already in the list here, so a SetDocument that called AddView back would stop
    // at the duplicate check.
    if (view->GetDocument() != this)
        view->SetDocument(this);
    UpdateFrameCounts();
}

void CDocument::RemoveView(CView* view)
{
    const auto found = std::find(m_Views.begin(), m_Views.end(), view);
    if (found == m_Views.end())
        return;
    m_Views.erase(found);
    if (view->GetDocument() == this)
        view->SetDocument(nullptr);
    // A document of a template closes with its last view.
    if (m_bAutoDelete && m_Views.empty() && m_pDocTemplate)
        OnCloseDocument();
    else
        UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    // Number the distinct frames of the visible views in view order.
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_Views) {
        if (!view->IsWindowVisible())
            continue;
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Views in frames A, A and B number A as 1 and B as 2; once B is gone A gets 0 and its
        // title loses the number. Frames whose views are all hidden are passed over and keep their
        // last number.
        frames[i]->m_nWindow = frames.size() == 1 ? 0 : static_cast<int>(i + 1);
        frames[i]->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Another window of the document stays open: no question.
    for (CView* view : m_Views) {
        if (view->GetParentFrame() != frame)
            return TRUE;
    }
    return SaveModified();
}

BOOL CDocument::OnOpenDocument(const char* /*path*/)
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // The frames go first; the document stays while they do.
    const BOOL autoDelete = m_bAutoDelete;
    // With the flag still set, RemoveView would call OnCloseDocument again as the last view
    // leaves.
    m_bAutoDelete = FALSE;
    while (!m_Views.empty()) {
        // The list is read afresh on each pass, because destroying one frame may remove several
        // views.
        CView* view = m_Views.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && frame->IsWindow()) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        }
        // A view without a frame window leaves the document itself.
        if (!m_Views.empty() && m_Views.front() == view)
            RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete && m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra, handlerInfo) ? TRUE
                                                                                  : FALSE;
}
