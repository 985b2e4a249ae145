/*
 * Makes documents and their windows from three factories and keeps the documents of each template.
 * Opening follows a fixed order: a document is made and stored, a window is made for it and handed
 * to the main frame, the document is filled as new or from a path, and last the frame gets its
 * initial update. A document let go moves from the live list to a second one, so searches and save
 * prompts no longer meet it while pointers to it stay valid until the purge.
 */
#include "platform/framework/doc_template.h"

#include "platform/framework/app.h"
#include "platform/framework/document.h"
#include "platform/framework/mdi.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/view.h"
#include "platform/framework/wait_cursor.h"

#include <algorithm>
#include <utility>

namespace {

/// The framework's message for a window that could not be made.
constexpr UINT kFailedToCreateDoc = 61700;

} // namespace

// ---- CDocTemplate.

CDocTemplate::CDocTemplate(UINT resourceId, CDocumentFactory makeDocument, CFrameFactory makeFrame,
                           CViewFactory makeView)
    : m_nIDResource(resourceId), m_MakeDocument(std::move(makeDocument)),
      m_MakeFrame(std::move(makeFrame)), m_MakeView(std::move(makeView))
{
    // A virtual call from a constructor reaches this class's version, so an override in a derived
    // template does not run here.
    LoadTemplate();
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate()
{
    // The menu is loaded into a local object first, so a failed load leaves the member as it was,
    // null after construction.
    auto menu = std::make_unique<CMenu>();
    if (menu->LoadMenu(m_nIDResource))
        m_pSharedMenu = std::move(menu);
}

BOOL CDocTemplate::GetDocString(std::string& text, DocStringIndex index) const
{
    return AfxExtractSubString(text, LoadString(m_nIDResource), static_cast<int>(index));
}

std::unique_ptr<CView> CDocTemplate::MakeView() const
{
    return m_MakeView ? m_MakeView() : nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_MakeDocument)
        return nullptr;
    std::unique_ptr<CDocument> document = m_MakeDocument();
    if (!document)
        return nullptr;
    CDocument* made = document.get();
    made->SetDocTemplate(this);
    AddDocument(std::move(document));
    return made;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other)
{
    auto* mainFrame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!mainFrame || !m_MakeFrame)
        return nullptr;
    std::unique_ptr<CMDIChildWnd> frame = m_MakeFrame();
    if (!frame)
        return nullptr;
    CCreateContext context;
    context.m_pCurrentDoc = document;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = other;
    context.m_pLastView = other ? other->GetActiveView() : nullptr;
    CMDIChildWnd* made = frame.get();
    // The main frame takes ownership before LoadFrame runs, so from here on only the raw pointer
    // is usable, and a failed load has to be reported to the main frame through ChildDestroyed.
    mainFrame->AdoptChild(std::move(frame));
    if (!made->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, mainFrame,
                         &context)) {
        mainFrame->ChildDestroyed(made);
        return nullptr;
    }
    return made;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible)
{
    if (frame)
        frame->InitialUpdateFrame(document, makeVisible);
}

BOOL CDocTemplate::SaveAllModified()
{
    for (CDocument* document : GetDocuments()) {
        if (!document->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL /*endSession*/)
{
    // GetDocuments returns a separate vector of pointers, so a document that leaves the template's
    // list while closing does not upset this loop.
    for (CDocument* document : GetDocuments())
        document->OnCloseDocument();
}

CDocument* CDocTemplate::FindOpenDocument(const std::string& path) const
{
    if (path.empty())
        return nullptr;
    for (CDocument* document : GetDocuments()) {
        if (document->GetPathName() == path)
            return document;
    }
    return nullptr;
}

void CDocTemplate::SetDefaultTitle(CDocument* document)
{
    std::string name;
    if (!GetDocString(name, docName) || name.empty())
        name = "Untitled";
    // The count rises only after OnNewDocument succeeds: with a count of 2 the title ends in 3,
    // and a failed attempt leaves that number for the next document.
    document->SetTitle(name + std::to_string(m_nUntitledCount + 1));
}

// ---- CMultiDocTemplate.

CMultiDocTemplate::~CMultiDocTemplate()
{
    // Documents go without their frames' help: they are unlinked from views first.
    m_Removed.clear();
    m_Documents.clear();
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible)
{
    CDocument* document = CreateNewDocument();
    if (!document) {
        AfxMessageBox(kFailedToCreateDoc);
        return nullptr;
    }
    // Nothing closes the document while its window is being made.
    const BOOL autoDelete = document->m_bAutoDelete;
    document->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(document, nullptr);
    document->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(kFailedToCreateDoc);
        // Without a frame there is no window whose end could take the document along, so it is
        // taken off the list directly.
        RemoveDocument(document);
        return nullptr;
    }
    if (!path) {
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            frame->DestroyWindow();
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        const CWaitCursor wait;
        if (!document->OnOpenDocument(path)) {
            // The document reported what went wrong; it goes with its window.
            frame->DestroyWindow();
            return nullptr;
        }
        // The path is set only after a successful load; FindOpenDocument compares against the
        // document's path name.
        document->SetPathName(path);
    }
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

std::vector<CDocument*> CMultiDocTemplate::GetDocuments() const
{
    std::vector<CDocument*> documents;
    documents.reserve(m_Documents.size());
    for (const auto& document : m_Documents)
        documents.push_back(document.get());
    return documents;
}

void CMultiDocTemplate::AddDocument(std::unique_ptr<CDocument> document)
{
    if (document)
        m_Documents.push_back(std::move(document));
}

void CMultiDocTemplate::RemoveDocument(CDocument* document)
{
    const auto found =
        std::find_if(m_Documents.begin(), m_Documents.end(),
                     [document](const auto& entry) { return entry.get() == document; });
    if (found == m_Documents.end())
        return;
    // The pointer is moved out before the erase; erasing first would delete the document while
    // callers may still be using it. An unknown document never gets this far.
    m_Removed.push_back(std::move(*found));
    m_Documents.erase(found);
}

void CMultiDocTemplate::PurgeRemovedDocuments()
{
    m_Removed.clear();
}
