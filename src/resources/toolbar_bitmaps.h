#pragma once

#include "platform/gdi/gdi_types.h"

// The toolbar pictures, by resource number: strips of 16 x 15 images on the mask colour
// RGB(192, 192, 192), the drop-down arrow and the grippers.
inline constexpr UINT IDB_STANDARD_BAR = 125;
inline constexpr UINT IDB_FORMAT_BAR = 133;
inline constexpr UINT IDB_TOOLBAR_ARROW = 137;
inline constexpr UINT IDB_TEXT_BAR = 198;
inline constexpr UINT IDB_FORMULA_BAR = 207;
inline constexpr UINT IDB_ALIGN_ALTERNATIVES = 210;
inline constexpr UINT IDB_DISTRIBUTE_ALTERNATIVES = 212;
inline constexpr UINT IDB_GRIPPER_ROLLED = 226;
inline constexpr UINT IDB_GRIPPER = 228;
inline constexpr UINT IDB_SAME_STYLE_ALTERNATIVES = 243;
// ---- the in-place frame's drop-downs: two, two and three pictures in the order of their commands
inline constexpr UINT IDB_CONNECTOR_ALTERNATIVES = 141;
inline constexpr UINT IDB_TEXT_ALTERNATIVES = 200;
inline constexpr UINT IDB_SAME_SIZE_ALTERNATIVES = 244;

/// Makes the toolbar bitmaps known to the framework (CBitmap::LoadBitmap by number).
void RegisterToolbarBitmaps();
