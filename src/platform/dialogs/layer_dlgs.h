#pragma once

// The layer dialogs of the drawing view: Set Layer moves the selection to a layer (and may
// rename layers); the layer properties dialog edits the nine layer records and the current
// layer. Filled through their members before DoModal and read after IDOK; tests answer them
// through CDialogHook.

#include "platform/dialogs/dialog.h"

#include <array>
#include <string>
#include <vector>

/// Chooses the layer for the selected figures.
class CSetLayerDlg : public CDialog {
public:
    static constexpr int kLayers = 9;

    explicit CSetLayerDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CSetLayerDlg"; }
    INT_PTR DoModal() override;

    std::array<std::string, kLayers> m_strLayerNames;
    std::array<int, kLayers> m_bLayerLocked{};
    /// In: the layer of the first selected figure. Out: the position of the chosen layer among
    /// the unlocked layers, from 0 in layer order.
    int m_nLayer = 0;
};

/// One layer as the layer properties dialog shows and returns it.
struct tagLayerProperty {
    std::string name;
    BOOL bCurrent = FALSE;
    BOOL bVisible = TRUE;
    BOOL bLocked = FALSE;
    BOOL bUseColor = FALSE;
    COLORREF color = 0;
};

/// Edits the nine layers: names, visibility, locks, colours and the current layer.
class CLeydlgDlg : public CDialog {
public:
    explicit CLeydlgDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CLeydlgDlg"; }
    INT_PTR DoModal() override;

    /// Appends a layer, in layer order.
    void AddLeyer(const std::string& name, BOOL current, BOOL visible, BOOL locked,
                  BOOL useColor, COLORREF color);
    /// The states of the three "all" boxes: every layer visible, every layer but the current
    /// one locked, every layer using its colour.
    void UpdatebAllVisible(BOOL all) { m_bAllVisible = all; }
    void UpdatebAllLock(BOOL all) { m_bAllLock = all; }
    void UpdatebAllColor(BOOL all) { m_bAllColor = all; }
    /// The layer at the index (after IDOK, as the user left it); a default one outside.
    tagLayerProperty GetLayer(int index) const;
    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
    /// Lets a caller (or a test) change a layer as the user would.
    tagLayerProperty* GetLayerToEdit(int index);

    /// The drawing's 256 colours.
    std::vector<COLORREF> colors;
    BOOL m_bAllVisible = FALSE;
    BOOL m_bAllLock = FALSE;
    BOOL m_bAllColor = FALSE;

private:
    std::vector<tagLayerProperty> m_Layers;
};
