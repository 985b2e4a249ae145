// The application's list of document windows, the commands that walk it, and the accessors of
// the active top-level frame's bars and boxes.

#include "app/ipframe.h"
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "app/status_panes.h"
#include "app/toolbar.h"
#include "app/toolbar_calc_edit.h"
#include "library/library_bar.h"

#include <cstring>

namespace {

// Keeps the document windows in a list, steps through and closes them by command, and finds the
// bars and boxes of the frame in charge. Everything starts from m_pMainWnd, which may hold the
// program's own main frame, an in-place frame or nothing. The accessors ask for the in-place frame
// first and fall back on the main frame; both lookups test the same pointer against different
// class names, so at most one of them succeeds. Callers have to expect a null result.
constexpr UINT IDR_MAINFRAME = 110;
constexpr UINT ID_CLOSE_ACTIVE_WINDOW = 33062;
constexpr UINT ID_NEXT_WINDOW = 33063;

} // namespace

void CSchematApp::AddFrameListCommands()
{
    AddCommand(ID_NEXT_WINDOW, [this] { OnNextWindow(); });
    AddCommand(ID_CLOSE_ACTIVE_WINDOW, [this] { OnCloseActiveWindow(); });
}

BOOL CSchematApp::CreateMainWindow()
{
    m_pMainFrame = std::make_unique<CMainFrame>();
    // m_pMainFrame owns the window and m_pMainWnd only points to it. It is set before LoadFrame so
    // that the accessors already find the frame while it is being built, and cleared before the
    // reset on failure so that it does not dangle.
    m_pMainWnd = m_pMainFrame.get();
    if (m_pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return TRUE;
    m_pMainWnd = nullptr;
    m_pMainFrame.reset();
    return FALSE;
}

void CSchematApp::RegisterFrame(CFrameWnd* frame)
{
    m_FrameList.Add(frame);
}

void CSchematApp::UnregisterFrame(CFrameWnd* frame)
{
    m_FrameList.Remove(frame);
}

void CSchematApp::OnNextWindow()
{
    auto* main = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    // With a single window there is nothing to switch to, so the command does nothing.
    if (!main || m_FrameList.GetCount() < 2)
        return;
    CFrameWnd* next = m_FrameList.GetNext(main->GetActiveFrame());
    if (!next)
        return;
    // A document window inside the main window becomes its active child as it comes up.
    if (auto* child = dynamic_cast<CMDIChildWnd*>(next); child && child->GetMDIFrame())
        child->GetMDIFrame()->MDIActivate(child);
    else
        next->BringWindowToTop();
}

void CSchematApp::OnCloseActiveWindow()
{
    auto* main = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    if (!main)
        return;
    CFrameWnd* active = main->GetActiveFrame();
    // GetActiveFrame can answer the main frame itself when no document window is active. The class
    // name check keeps this command from closing the whole program in that case.
    if (active && std::strcmp(active->GetRuntimeClassName(), "CMainFrame") != 0)
        active->SendMessage(WM_CLOSE);
}

CMainFrame* CSchematApp::GetActiveMainFrame() const
{
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    // The name must match exactly, so a frame class that reports a runtime name of its own is not
    // taken for the main window, even if it derives from CMainFrame.
    if (!frame || std::strcmp(frame->GetRuntimeClassName(), "CMainFrame") != 0)
        return nullptr;
    return dynamic_cast<CMainFrame*>(frame);
}

CInPlaceFrame* CSchematApp::GetActiveInPlaceFrame() const
{
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    if (!frame || std::strcmp(frame->GetRuntimeClassName(), "CInPlaceFrame") != 0)
        return nullptr;
    return dynamic_cast<CInPlaceFrame*>(frame);
}

CIndicatorStatusBar* CSchematApp::GetStatusBar() const
{
    // The toolbar, combo and library bar accessors below follow this same pattern; a new kind of
    // top-level frame would need a branch in each of them.
    if (CInPlaceFrame* inPlace = GetActiveInPlaceFrame())
        return inPlace->GetStatusBar();
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetStatusBar() : nullptr;
}

CToolBarEx* CSchematApp::GetStandardToolBar() const
{
    if (CInPlaceFrame* inPlace = GetActiveInPlaceFrame())
        return inPlace->GetStandardToolBar();
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetStandardToolBar() : nullptr;
}

CToolBarEx* CSchematApp::GetFormatToolBar() const
{
    if (CInPlaceFrame* inPlace = GetActiveInPlaceFrame())
        return inPlace->GetFormatToolBar();
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetFormatToolBar() : nullptr;
}

CToolBarEx* CSchematApp::GetTextToolBar() const
{
    if (CInPlaceFrame* inPlace = GetActiveInPlaceFrame())
        return inPlace->GetTextToolBar();
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetTextToolBar() : nullptr;
}

CToolBarEx* CSchematApp::GetFormulaBar() const
{
    // The in-place frame is not asked, so this is null while a drawing is edited inside another
    // program. GetFormulaEdit behaves the same way.
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetFormulaBar() : nullptr;
}

CLibraryBar* CSchematApp::GetLibraryBar() const
{
    if (CInPlaceFrame* inPlace = GetActiveInPlaceFrame())
        return inPlace->GetLibraryBar();
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetLibraryBar() : nullptr;
}

CZoomCombo* CSchematApp::GetZoomCombo() const
{
    if (CInPlaceFrame* inPlace = GetActiveInPlaceFrame())
        return inPlace->GetZoomCombo();
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetZoomCombo() : nullptr;
}

CComboBox* CSchematApp::GetLayerCombo() const
{
    if (CInPlaceFrame* inPlace = GetActiveInPlaceFrame())
        return inPlace->GetLayerCombo();
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetLayerCombo() : nullptr;
}

CFontCombo* CSchematApp::GetFontNameCombo() const
{
    if (CInPlaceFrame* inPlace = GetActiveInPlaceFrame())
        return inPlace->GetFontNameCombo();
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetFontNameCombo() : nullptr;
}

CComboEx* CSchematApp::GetFontSizeCombo() const
{
    if (CInPlaceFrame* inPlace = GetActiveInPlaceFrame())
        return inPlace->GetFontSizeCombo();
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetFontSizeCombo() : nullptr;
}

CCalcEdit* CSchematApp::GetFormulaEdit() const
{
    CMainFrame* frame = GetActiveMainFrame();
    return frame ? frame->GetFormulaEdit() : nullptr;
}
