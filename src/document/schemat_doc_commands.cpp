// The document's own file commands: Save As Template, the workspace and template writers of
// Save As, and Send with the mail hand-off.

#include "app/schemat_app.h"
#include "document/open_documents.h"
#include "document/schemat_doc.h"
#include "document/template_file.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/shell/mail.h"

#include <memory>
#include <optional>
#include <string>

namespace {

constexpr UINT IDS_SAVE_CHANGES_TO = 33120;
constexpr UINT IDS_SEND = 33148;

} // namespace

BOOL CSchematDoc::SaveWorkspace(const char* path)
{
    // The application's Save Workspace writes it: the same questions, documents, libraries and
    // library bar as the menu command. Without the application there is no working set.
    auto* app = dynamic_cast<CSchematApp*>(AfxGetApp());
    return app ? app->SaveWorkspace(path) : FALSE;
}

BOOL CSchematDoc::SaveTemplate(const char* path)
{
    return WriteTemplateFile(*this, path);
}

void CSchematDoc::OnFileSaveAsTemplate()
{
    CommitTextEditing();
    const std::string ownPath = GetPathName();
    const std::string ownTitle = GetTitle();
    std::string name = ProposedTemplateName(ownPath);
    if (SaveAsTemplate(*this, name)) {
        SetPathName(name); // the template joins the recent files
        RememberFolder(name);
    }
    // The document keeps its own file and title.
    m_strPathName = ownPath;
    SetTitle(ownTitle);
}

void CSchematDoc::OnSend()
{
    if (m_bOpenedAsItem) {
        // Only a copy that was written is mailed; a copy that failed sends nothing.
        std::string copyPath;
        if (SaveCopyAs(copyPath))
            SendMail(copyPath);
        return;
    }
    if (IsModified() || GetPathName().empty()) {
        const std::string question = LoadString(IDS_SAVE_CHANGES_TO) + GetTitle() + "?";
        if (MessageBox(question, LoadString(IDS_SEND), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
            return;
        if (GetPathName().empty()) {
            // A document without a file asks for one, as Save As does.
            const std::optional<std::string> path = AskSavePath();
            if (!path || IsOpenElsewhere(*path) || !OnSaveDocument(path->c_str()))
                return;
        } else if (!DoFileSave()) {
            return;
        }
    }
    SendMail(GetPathName());
}

BOOL CSchematDoc::SendMail(const std::string& path)
{
    // The mail command runs on while the program goes on; its result is reported when it ends,
    // whether or not the document is still open then.
    auto ended = std::make_shared<std::optional<MailResult>>();
    CMailSender::Get().StartAttachment(path, [ended](MailResult result) {
        *ended = result;
        const std::string message = GetMailResultMessage(result);
        if (!message.empty())
            AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    });
    return !*ended || **ended == MailResult::Success ? TRUE : FALSE;
}
