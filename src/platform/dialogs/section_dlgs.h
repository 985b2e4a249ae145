#pragma once

#include "platform/dialogs/dialog.h"

/// The shape table's Insert Section dialog: which of the five addable section kinds (geometry,
/// controls, variables, connection points, actions, in this order) may be added, and which the
/// user chose.
class CInsSectionDlg : public CDialog {
public:
    static constexpr int kKinds = 5;

    explicit CInsSectionDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CInsSectionDlg"; }
    INT_PTR DoModal() override;

    /// Set before DoModal: the kinds that may be added.
    BOOL m_bCan[kKinds] = {};
    /// Read after IDOK: the kinds chosen (only kinds that may be added).
    BOOL m_bAdd[kKinds] = {};
};

/// The shape table's View Sections dialog: per section kind whether the table shows it and
/// whether the figure has it. The kinds, in order: Transform, Geometry, Line Properties, Fill
/// Format, Protection, Miscellaneous, Connect, Controls, Variables, Text Block Format, Text
/// Transform, Character Format, Paragraph Format, Actions, Text Field, Endpoints.
class CViewSectionDlg : public CDialog {
public:
    static constexpr int kKinds = 16;

    explicit CViewSectionDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CViewSectionDlg"; }
    INT_PTR DoModal() override;

    /// The kind's name in the dialog.
    static const char* GetKindName(int index);

    /// Before DoModal: shown now; after IDOK: to be shown. Kinds the figure lacks keep their
    /// value.
    BOOL m_bShow[kKinds] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE,
                            TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
    /// Set before DoModal: the kinds the figure has; only these can be changed.
    BOOL m_bHas[kKinds] = {};
};
