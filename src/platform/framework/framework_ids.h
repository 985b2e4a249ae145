#pragma once

#include "platform/win_types.h"

// Command numbers the framework itself handles or fills in.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_CLOSE = 57602;
inline constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
/// The recent-file slot of a menu; the list's entries take this number and the next three.
inline constexpr UINT ID_FILE_MRU_FILE1 = 57616;
inline constexpr UINT ID_FILE_MRU_FILE4 = 57619;
inline constexpr UINT ID_WINDOW_ARRANGE = 57649;
inline constexpr UINT ID_WINDOW_CASCADE = 57650;
inline constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
inline constexpr UINT ID_WINDOW_TILE_VERT = 57652;
inline constexpr UINT ID_APP_EXIT = 57665;

// Control ids of the framework's windows.
inline constexpr UINT AFX_IDW_TOOLBAR = 59392;
inline constexpr UINT AFX_IDW_STATUS_BAR = 59393;
inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 59419;
inline constexpr UINT AFX_IDW_DOCKBAR_LEFT = 59420;
inline constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 59421;
inline constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 59422;
inline constexpr UINT AFX_IDW_PANE_FIRST = 59648;

// String numbers of the framework's texts.
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;
inline constexpr UINT AFX_IDS_SCCLOSE = 61190;
inline constexpr UINT AFX_IDS_PREVIEW_CLOSE = 61445;
inline constexpr UINT AFX_IDS_UNREGISTER_OK = 61707;
inline constexpr UINT AFX_IDS_UNREGISTER_FAILED = 61708;
