#pragma once

#include "platform/dialogs/dialog.h"

#include <string>

/// The grid dialog of a drawing view: the fixed spacing and the origin of the grid lines as
/// texts in the drawing's unit, the densities of the automatic grid and its two switches. The
/// program fills the members before DoModal and reads them back after IDOK; tests answer it
/// through CDialogHook.
class CRulGridDlg : public CDialog {
public:
    explicit CRulGridDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CRulGridDlg"; }
    INT_PTR DoModal() override;

    std::string m_strSpacingX;
    std::string m_strSpacingY;
    std::string m_strOriginX;
    std::string m_strOriginY;
    /// The densities of the automatic grid: 0 fine, 1 normal, 2 coarse.
    int m_nDensityX = 1;
    int m_nDensityY = 1;
    /// 1: the automatic grid; 0: the fixed spacing.
    int m_bVariableGrid = 1;
    /// 1: printing draws the grid too.
    int m_bPrintGrid = 0;
    /// The unit the texts are written in (a decimal one).
    int m_nUnits = 0;
    /// The drawing scale.
    double m_dScale = 1.0;
};
