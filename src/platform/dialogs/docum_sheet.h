#pragma once

#include "platform/dialogs/dialog.h"

#include <array>
#include <functional>
#include <string>

/// The Document Properties sheet: the document's property texts, its page (paper, size,
/// orientation, display unit, shadow offsets), its drawing scale, the undo limit and screen
/// tolerance, and its print settings. The caller fills the members before DoModal and reads them
/// back after IDOK; lengths travel as texts in the display unit. Tests answer it through the
/// dialog hook.
///
/// The print page shows the printer's default orientation and may change it while the sheet is
/// open: a change takes effect at once through the handler, so that a caller that is cancelled
/// can put the old orientation back.
class CDocumSheet : public CPropertySheet {
public:
    CDocumSheet(std::string caption, CWnd* parent);
    ~CDocumSheet() override;

    const char* GetRuntimeClassName() const override { return "CDocumSheet"; }
    INT_PTR DoModal() override;
    /// The context-help ids of the tabs shown: properties, page, scale and settings, print.
    static constexpr std::array<DWORD, 4> kTabHelpIds = {11, 12, 13, 14};
    /// TRUE when the sheet could not be made (it is then unusable).
    BOOL IsNoValid() const { return m_bNoValid; }

    /// The print page changes the printer's default orientation (1 portrait, 2 landscape): the
    /// member follows and the handler is told at once.
    void ChangePrinterOrientation(int orientation);

    // Properties.
    std::string m_strAuthor;
    std::string m_strCompany;
    std::string m_strProperty3;
    std::string m_strProperty4;
    std::string m_strTitle;
    // Page.
    int m_nOrientation = 1; // 1 portrait, 2 landscape
    int m_nPaperFamily = 2; // 1 inch papers, 2 metric papers, else a typed size
    int m_nPaperIndex = 1;
    std::string m_strPageWidth;
    std::string m_strPageHeight;
    int m_nUnits = 7;
    std::string m_strShadowOffsetX;
    std::string m_strShadowOffsetY;
    // Scale.
    std::string m_strScaleNumerator;
    std::string m_strScaleDenominator;
    int m_nScaleMode = 1; // 1 a preset, else the texts
    int m_nScalePreset = 11;
    // General.
    std::string m_strUndoLevels;
    std::string m_strScreenTolerance;
    // Print.
    int m_nPrintOrder = 1;
    int m_nPrintPlacement = 2;
    int m_nPrintOrientation = 1;
    int m_nPrintFitMode = 0;
    int m_nPrintSheets = 0;
    /// The printer's default orientation as the print page shows it; 0 without a printer.
    int m_nPrinterOrientation = 0;
    std::function<void(int orientation)> m_OnPrinterOrientationChanged;

private:
    CPropertyPage m_PropertiesPage;
    CPropertyPage m_PagePage;
    CPropertyPage m_ScalePage;
    CPropertyPage m_GeneralPage;
    CPropertyPage m_PrintPage;
    BOOL m_bNoValid = FALSE;
};
