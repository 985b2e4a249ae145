#pragma once

#include "platform/framework/cmd_target.h"
#include "platform/framework/menu.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDocument;
class CFrameWnd;
class CMDIChildWnd;
class CView;

/// Makes the objects of a template: a document, a document window, a view (each not yet made
/// as a window).
using CDocumentFactory = std::function<std::unique_ptr<CDocument>()>;
using CFrameFactory = std::function<std::unique_ptr<CMDIChildWnd>()>;
using CViewFactory = std::function<std::unique_ptr<CView>()>;

/// A kind of document: the classes of its document, window and view, its menu and accelerators
/// (resource `resourceId`) and the newline-separated fields of its string of that number.
class CDocTemplate : public CCmdTarget {
public:
    /// The fields of the template's string, in order.
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };

    CDocTemplate(UINT resourceId, CDocumentFactory makeDocument, CFrameFactory makeFrame,
                 CViewFactory makeView);
    ~CDocTemplate() override;

    UINT GetResourceId() const { return m_nIDResource; }
    /// Field `index` of the template's string; FALSE (and empty) when it has no such field.
    BOOL GetDocString(std::string& text, DocStringIndex index) const;
    /// Loads the string, menu and accelerators of the resource number.
    virtual void LoadTemplate();
    CMenu* GetSharedMenu() const { return m_pSharedMenu.get(); }
    UINT GetAcceleratorId() const { return m_nIDResource; }

    /// Opens the file into a new document (none: a new untitled document) with a window,
    /// shown when `makeVisible`. None when that fails (the failure was reported).
    virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) = 0;
    /// A new view of the template's class; none without one.
    std::unique_ptr<CView> MakeView() const;
    /// A new document of the template, owned by it; not yet initialised.
    virtual CDocument* CreateNewDocument();
    /// A new window for the document, owned by the main frame; `other` is the frame a new
    /// window of the same document copies. None when it cannot be made.
    virtual CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible = TRUE);
    /// The open documents of the template, in opening order.
    virtual std::vector<CDocument*> GetDocuments() const = 0;
    virtual void AddDocument(std::unique_ptr<CDocument> document) = 0;
    /// Lets the document go: it is deleted at the next idle pass (or with the template).
    virtual void RemoveDocument(CDocument* document) = 0;
    /// Asks every modified document whether to save; FALSE when the user cancels.
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    /// Deletes the documents let go since the last call.
    virtual void PurgeRemovedDocuments() = 0;
    /// The document whose file is the path (compared as given); none when it is not open.
    CDocument* FindOpenDocument(const std::string& path) const;

protected:
    /// Sets the new document's title: the template's file-new name with the untitled count
    /// ("Schemograph1"...).
    virtual void SetDefaultTitle(CDocument* document);

    UINT m_nIDResource = 0;
    CDocumentFactory m_MakeDocument;
    CFrameFactory m_MakeFrame;
    CViewFactory m_MakeView;
    std::unique_ptr<CMenu> m_pSharedMenu;
    UINT m_nUntitledCount = 0;
};

/// A template for any number of documents, each in one or more document windows.
class CMultiDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    ~CMultiDocTemplate() override;

    CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) override;
    std::vector<CDocument*> GetDocuments() const override;
    void AddDocument(std::unique_ptr<CDocument> document) override;
    void RemoveDocument(CDocument* document) override;
    void PurgeRemovedDocuments() override;

private:
    std::vector<std::unique_ptr<CDocument>> m_Documents;
    std::vector<std::unique_ptr<CDocument>> m_Removed;
};

/// A factory making T.
template <class T, class Base>
std::function<std::unique_ptr<Base>()> MakeFactory()
{
    return [] { return std::unique_ptr<Base>(std::make_unique<T>()); };
}
