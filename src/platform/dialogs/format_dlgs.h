#pragma once

// The line and the fill-and-shadow dialogs of the drawing view. The program fills the values,
// the drawing's colour table and the tab to open first before DoModal; after IDOK it reads the
// chosen values and, for each, whether the user changed it. Tests answer them through
// CDialogHook.

#include "platform/dialogs/dialog.h"

/// The line format: style, width, colour, the two line ends and their size. Tab 0 shows the
/// width, the colour and the line ends, tab 1 the style, tab 2 the palette's widths.
class CLinepropDlg : public CDialog {
public:
    explicit CLinepropDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CLinepropDlg"; }
    INT_PTR DoModal() override;

    int m_LineStyle = 1;
    int m_LineWidth = 1;
    int m_LineColor = 0;
    int m_BeginArrow = 0;
    int m_EndArrow = 0;
    int m_ArrowSize = 2;
    /// Which values the user changed, in the order of the values above.
    BOOL m_bLineStyleChanged = FALSE;
    BOOL m_bLineWidthChanged = FALSE;
    BOOL m_bLineColorChanged = FALSE;
    BOOL m_bBeginArrowChanged = FALSE;
    BOOL m_bEndArrowChanged = FALSE;
    BOOL m_bArrowSizeChanged = FALSE;
    /// The drawing's colour table and its count (256).
    const COLORREF* m_pColors = nullptr;
    int m_nColors = 0;
    /// The tab shown first: 0, 1 or 2.
    int m_StartTab = 0;
};

/// The fill and the shadow: pattern and two colours each. Tab 0 shows the fill colours, tab 1
/// the fill pattern, tab 2 the shadow.
class CFillShadowDlg : public CDialog {
public:
    explicit CFillShadowDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CFillShadowDlg"; }
    INT_PTR DoModal() override;

    int m_FillForegnd = 0;
    int m_FillBackgnd = 0;
    int m_FillPattern = 1;
    int m_ShadowForegnd = 0;
    int m_ShadowBackgnd = 15;
    int m_ShadowPattern = 0;
    /// Which values the user changed, in the order of the values above.
    BOOL m_bFillForegndChanged = FALSE;
    BOOL m_bFillBackgndChanged = FALSE;
    BOOL m_bFillPatternChanged = FALSE;
    BOOL m_bShadowForegndChanged = FALSE;
    BOOL m_bShadowBackgndChanged = FALSE;
    BOOL m_bShadowPatternChanged = FALSE;
    /// The drawing's colour table and its count (256).
    const COLORREF* m_pColors = nullptr;
    int m_nColors = 0;
    /// The monochrome patterns 2 to 38: m_nPatterns bitmaps of 8 rows, each row a word of which
    /// the low byte holds the pixels, the most significant bit leftmost.
    const WORD* m_pPatterns = nullptr;
    int m_nPatterns = 0;
    /// The tab shown first: 0, 1 or 2.
    int m_StartTab = 0;
};
