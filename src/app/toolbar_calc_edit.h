#pragma once

#include "platform/controls/edit.h"

/// The formula bar's edit box: its own Backspace, Delete, Enter and Esc reach it before the
/// accelerators of the active view; Enter and Esc send their commands to the active view, and
/// every change of the text sends the change command there.
class CCalcEdit : public CEdit {
public:
    const char* GetRuntimeClassName() const override { return "CCalcEdit"; }

    void SetEnterCommand(UINT id) { m_nEnterCommand = id; }
    void SetEscapeCommand(UINT id) { m_nEscapeCommand = id; }
    void SetChangeCommand(UINT id) { m_nChangeCommand = id; }
    UINT GetEnterCommand() const { return m_nEnterCommand; }
    UINT GetEscapeCommand() const { return m_nEscapeCommand; }
    UINT GetChangeCommand() const { return m_nChangeCommand; }

    /// Stretches the box to end 10 pixels before `cx`, the width of the bar.
    void FitToWidth(int cx, CWnd* bar);

    BOOL PreTranslateMessage(MSG* message) override;
    void OnSetFocus(CWnd* oldWnd) override;

protected:
    void OnChange() override;

private:
    UINT m_nEnterCommand = 0;
    UINT m_nEscapeCommand = 0;
    UINT m_nChangeCommand = 0;
};

/// The active view of the main window's active frame; none without one.
CWnd* GetActiveViewOfMainWindow();
