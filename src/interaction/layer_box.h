#pragma once

// The layer box of the format bar (1192): it lists the drawing's nine layers and chooses the
// current one, the layer new figures go to.

#include "platform/win_types.h"

class CComboBox;
class CDrawing;

/// Empties the box, lists the nine layer names in order (item data 1 for a layer that is
/// visible and not locked, 0 otherwise) and selects the current layer.
void FillLayerCombo(CComboBox& box, CDrawing& drawing);
/// The same for the active main frame's box; nothing when there is none.
void FillLayerCombo(CDrawing& drawing);
/// The box's list closed: the chosen layer becomes current when it is usable; the box is
/// filled again, so a refused choice shows the current layer once more. TRUE when the current
/// layer changed.
BOOL ChooseLayerFromCombo(CComboBox& box, CDrawing& drawing);
