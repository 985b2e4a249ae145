#pragma once

#include "platform/framework/mdi.h"

/// The main window: the frame around the document windows, with the menu and accelerators of
/// resource 110. It accepts dropped files and writes the settings when it closes.
class CMainFrame : public CMDIFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;

    const char* GetRuntimeClassName() const override { return "CMainFrame"; }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    /// Closing the main window writes the settings first.
    void OnClose() override;

    /// The direct-print requests received (command 57608).
    int GetPrintRequestCount() const { return m_nPrintRequests; }

private:
    void OnFilePrintDirect();

    int m_nPrintRequests = 0;
};
