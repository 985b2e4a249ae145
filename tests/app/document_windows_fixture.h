#pragma once

// The program started without a display for the tests of document windows, opening and
// pages: the application object with its main window and templates, a profile and the start
// template in a scratch folder that is the program's folder.

#include "app/blank_template.h"
#include "app/child_frm.h"
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "document/drawing.h"
#include "document/open_documents.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/framework/app.h"
#include "platform/framework/doc_template.h"
#include "platform/settings/profile.h"
#include "storage/api/compound_storage_provider.h"
#include "support/framework_driver.h"
#include "support/scratch_folder.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class DocumentWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCompoundStorageProvider();
        m_StartFolder = std::filesystem::current_path();
        SetSettingsFilePath(m_Folder.File("Schemograph.ini"));
        ResetProfileCache();
        std::filesystem::create_directories(m_Folder.File("Libraries"));
        ASSERT_TRUE(WriteBlankTemplate(TemplatePath().c_str()));
        COpenDocuments& lists = GetOpenDocuments();
        lists.m_nStartupBlank = 0;
        lists.m_nOpeningTemplate = 0;
        lists.m_nWorkspaceLoading = 0;
        lists.m_nPendingPlacementFlags = 0;
        lists.m_LibraryFiles.clear();
        InstallPreTranslateFilter();
        CFileDialogHook::Get().Reset();
        CFileDialogHook::Get().BeginScript();
    }

    void TearDown() override
    {
        if (m_App) {
            if (m_App->m_pMainWnd)
                m_App->CloseAllDocuments(TRUE);
            FrameworkDriver::RunIdle();
            m_App.reset();
            FrameworkDriver::ProcessEvents();
        }
        GetOpenDocuments().m_nWorkspaceLoading = 0;
        GetOpenDocuments().m_nOpeningTemplate = 0;
        CFileDialogHook::Get().Reset();
        SetSettingsFilePath({});
        ResetProfileCache();
        std::filesystem::current_path(m_StartFolder);
    }

    std::string TemplatePath() const { return m_Folder.File("Libraries/Blank Drawing.sgt"); }

    /// Starts the program with the profile and the arguments; answers InitInstance's result.
    BOOL Start(const std::string& profile, std::vector<std::string> arguments = {})
    {
        m_Folder.WriteFile("Schemograph.ini", "[Default values]\n" + profile);
        m_App = std::make_unique<CSchematApp>();
        m_App->SetCommandLine(m_Folder.File("schemograph"), std::move(arguments));
        return m_App->InitInstance();
    }

    /// Started with no dialog and no document.
    void StartEmpty() { ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\n", {"--dde"})); }

    CMainFrame& Main() { return *m_App->GetMainFrame(); }

    /// The documents the program has open now (closed ones may wait for the idle pass).
    std::vector<CSchematDoc*> LiveDocuments() const
    {
        std::vector<CSchematDoc*> live;
        for (CDocument* document : m_App->GetDocTemplates().front()->GetDocuments())
            live.push_back(dynamic_cast<CSchematDoc*>(document));
        return live;
    }

    /// A drawing saved under the name with pages of the names ("" unnamed).
    std::string SaveDrawing(const std::string& name, const std::vector<std::string>& pages = {""})
    {
        const std::string path = m_Folder.File(name);
        CSchematDoc document;
        EXPECT_TRUE(document.OnNewDocument());
        CDrawing& drawing = document.GetDrawing();
        for (std::size_t i = 1; i < pages.size(); ++i) {
            auto page = std::make_unique<CPage>();
            page->SetRoot(std::make_unique<CGroupFigure>());
            page->SetId(static_cast<int>(i));
            drawing.AddPage(std::move(page));
        }
        for (std::size_t i = 0; i < pages.size(); ++i)
            drawing.GetPage(static_cast<int>(i))->SetName(pages[i]);
        document.RenumberPages();
        EXPECT_TRUE(document.OnSaveDocument(path.c_str()));
        return path;
    }

    /// The drawing frame of the document's first view.
    static CChildFrame* FrameOf(CSchematDoc* document)
    {
        if (!document || document->GetViews().empty())
            return nullptr;
        return dynamic_cast<CChildFrame*>(document->GetViews().front()->GetParentFrame());
    }

    static CSchematView* ViewOf(CSchematDoc* document, std::size_t index = 0)
    {
        if (!document || document->GetViews().size() <= index)
            return nullptr;
        return dynamic_cast<CSchematView*>(document->GetViews()[index]);
    }

    CScratchFolder m_Folder;
    std::filesystem::path m_StartFolder;
    std::unique_ptr<CSchematApp> m_App;
};
