#pragma once

// The settings dialogs of the drawing view: the snapping and gluing switches of one window, and
// the drawing's table of 256 colours. Filled through their members before DoModal and read
// after IDOK; tests answer them through CDialogHook.

#include "platform/dialogs/color_pal_dlg.h"
#include "platform/dialogs/dialog.h"

#include <memory>

/// The snap and glue switches of one drawing window.
class CSnapDialog : public CDialog {
public:
    explicit CSnapDialog(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CSnapDialog"; }
    INT_PTR DoModal() override;

    int m_bSnap = 1;
    int m_bGlue = 1;
    int m_bSnapToRuler = 0;
    int m_bSnapToGrid = 1;
    int m_bSnapToGeometry = 0;
    int m_bSnapToGuides = 1;
    /// Read only: 0 greys the guides' switch (a window showing a group has no guides of its
    /// own); the dialog starts with 1.
    int m_bGuidesAvailable = 1;
    int m_bSnapToHandles = 0;
    int m_bSnapToVertices = 0;
    int m_bSnapToConnectionPoints = 1;
};

/// The drawing's 256 colours as a 16 x 16 grid; with m_bEditColors set, a click on a cell lets
/// the user choose that entry's colour.
class CPaletteDlg : public CDialog {
public:
    explicit CPaletteDlg(CWnd* parent = nullptr);
    ~CPaletteDlg() override;
    const char* GetRuntimeClassName() const override { return "CPaletteDlg"; }
    INT_PTR DoModal() override;

    /// The colours shown and edited, in index order.
    CPaletteWeb& GetPalette() { return *m_pPalette; }
    /// Sets one entry as the user would (tests); an index outside 0..255 changes nothing.
    void SetEntry(int index, COLORREF color);

    int m_bEditColors = 0;

private:
    std::unique_ptr<CPaletteWeb> m_pPalette;
};
