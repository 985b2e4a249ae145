#pragma once

// The drawing view's per-figure settings dialogs: behaviour, protection, double-click and
// information. The program fills the members before DoModal and reads them back after IDOK;
// tests answer them through CDialogHook.

#include "platform/dialogs/dialog.h"

#include <string>

/// 1-D or 2-D, the handles shown, the alignment box and the behaviour when the parent group
/// is resized. A changed flag per value says what the user changed.
class CBehaviorDlg : public CDialog {
public:
    explicit CBehaviorDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CBehaviorDlg"; }
    INT_PTR DoModal() override;

    BOOL m_b2D = TRUE;
    BOOL m_ObjHandles = TRUE;
    BOOL m_CtrlHandles = TRUE;
    BOOL m_AlignBox = TRUE;
    int m_ResizeBehaviour = 0;
    /// FALSE: the 1-D or 2-D choice is not offered.
    BOOL m_bCanSwitch1D = TRUE;
    BOOL m_b2DChanged = FALSE;
    BOOL m_bObjHandlesChanged = FALSE;
    BOOL m_bCtrlHandlesChanged = FALSE;
    BOOL m_bAlignBoxChanged = FALSE;
    BOOL m_bResizeBehaviourChanged = FALSE;
};

/// The nine locks, with a changed flag each.
class CProtectDlg : public CDialog {
public:
    explicit CProtectDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CProtectDlg"; }
    INT_PTR DoModal() override;

    BOOL m_LockWidth = FALSE;
    BOOL m_LockHeight = FALSE;
    BOOL m_LockAspect = FALSE;
    BOOL m_LockMoveX = FALSE;
    BOOL m_LockMoveY = FALSE;
    BOOL m_LockRotate = FALSE;
    BOOL m_LockBegin = FALSE;
    BOOL m_LockEnd = FALSE;
    BOOL m_LockDelete = FALSE;
    BOOL m_bLockWidthChanged = FALSE;
    BOOL m_bLockHeightChanged = FALSE;
    BOOL m_bLockAspectChanged = FALSE;
    BOOL m_bLockMoveXChanged = FALSE;
    BOOL m_bLockMoveYChanged = FALSE;
    BOOL m_bLockRotateChanged = FALSE;
    BOOL m_bLockBeginChanged = FALSE;
    BOOL m_bLockEndChanged = FALSE;
    BOOL m_bLockDeleteChanged = FALSE;
};

/// What a double-click on the figure does (actions 1 to 10, each offered when allowed) and,
/// for action 9, the page to go to.
class CDblClickDlg : public CDialog {
public:
    explicit CDblClickDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CDblClickDlg"; }
    INT_PTR DoModal() override;

    int m_Action = 1;
    /// The index of the page among m_pPageNames.
    int m_nPage = 0;
    int m_nPages = 0;
    const std::string* m_pPageNames = nullptr;
    int m_nCurPage = 0;
    BOOL m_bAllow1 = TRUE;
    BOOL m_bAllow2 = TRUE;
    BOOL m_bAllow3 = TRUE;
    BOOL m_bAllow4 = TRUE;
    BOOL m_bAllow5 = TRUE;
    BOOL m_bAllow6 = TRUE;
    BOOL m_bAllow7 = FALSE;
    BOOL m_bAllow8 = FALSE;
    BOOL m_bAllow9 = TRUE;
    BOOL m_bAllow10 = FALSE;

    /// Whether the action (1 to 10) may be chosen.
    BOOL IsAllowed(int action) const;
};

/// The figure's id and position (shown only), its name and its information text.
class CInformationDlg : public CDialog {
public:
    explicit CInformationDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CInformationDlg"; }
    INT_PTR DoModal() override;

    std::string m_strObjID;
    std::string m_strIndex;
    std::string m_strName;
    std::string m_strInfo;
};
