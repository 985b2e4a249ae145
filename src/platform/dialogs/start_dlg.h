#pragma once

#include "platform/dialogs/dialog.h"

/// The dialog shown at start: a new drawing, the template browser or an existing file, with the
/// option "show at start". DoModal answers IDOK or IDCANCEL; GetCurState and GetShowThisDialog
/// tell the choice, also after Cancel. Tests answer it through the dialog hook.
class CStartDlg : public CDialog {
public:
    /// The choices GetCurState answers.
    enum State {
        kNothing = 0,
        kNewDrawing = 2,
        kBrowseTemplates = 3,
        kOpenFile = 4,
    };

    explicit CStartDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}

    const char* GetRuntimeClassName() const override { return "CStartDlg"; }
    INT_PTR DoModal() override;

    int GetCurState() const { return m_nCurState; }
    int GetShowThisDialog() const { return m_bShowThisDialog; }

    /// The chosen line; a new drawing until the user picks another.
    int m_nCurState = kNewDrawing;
    /// The "show at start" box: 1 ticked, 0 not.
    int m_bShowThisDialog = 1;
};
