#pragma once

#include "platform/framework/mdi.h"

#include <string>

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

    /// Once the window is up, writes the active drawing view's off-screen picture to the path
    /// as a binary PPM, and beside it ("path.txt") the page rectangle in client pixels and the
    /// client's top-left corner on the screen (the on-screen check compares the two).
    void WritePagePictureLater(std::string path);
    void OnTimer(UINT_PTR id) override;

private:
    void OnFilePrintDirect();
    void WritePagePicture() const;

    int m_nPrintRequests = 0;
    std::string m_strPicturePath;
};
