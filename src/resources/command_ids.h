/*
 * Names the numbers by which menu items and tool buttons say which command was chosen. Each value
 * is below 65536 and so fits the low word of wParam, where Windows delivers a command in
 * WM_COMMAND. All but ID_EXPORT_HTML exceed 32767 and would turn negative in a signed 16-bit
 * variable. The table in command_prompts.cpp keys its texts by the same numbers written as digits,
 * so renumbering a command here also means changing and re-sorting its row there. The compiler
 * accepts two constants of equal value, so compare a new number with the others first.
 */
#pragma once

#include "platform/win_types.h"

// Command numbers of menu items and tool buttons.

inline constexpr UINT ID_VIEW_GRID = 32922;
inline constexpr UINT ID_DOCUMENT_PROPERTIES = 32965;
inline constexpr UINT ID_WINDOW_NEW_DRAWING = 32986;
inline constexpr UINT ID_FILE_SAVE_WORKSPACE = 33030;
inline constexpr UINT ID_FILE_SAVE_AS_TEMPLATE = 33036;
inline constexpr UINT ID_VIEW_GUIDES = 33037;
inline constexpr UINT ID_VIEW_CONNECTION_POINTS = 33038;
inline constexpr UINT ID_FILE_SEND = 33228;
inline constexpr UINT ID_VIEW_CONNECTION_POINTS_IN_GROUPS = 33231;
inline constexpr UINT ID_FILE_SAVE_COPY_AS = 33234;

// The framework's own command numbers.
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_SAVE_AS = 57604;
inline constexpr UINT ID_WINDOW_NEW = 57648;
// Start of a run of numbers: in MFC, verb n of an OLE object has this number plus n, so verb 2
// arrives as 57874.
inline constexpr UINT ID_OLE_VERB_FIRST = 57872;

// ---- zoom commands
inline constexpr UINT ID_ZOOM_IN = 32799;
inline constexpr UINT ID_ZOOM_LAST = 32802;
inline constexpr UINT ID_ZOOM_ACTUAL_SIZE = 32803;
inline constexpr UINT ID_ZOOM_PAGE_WIDTH = 32804;
inline constexpr UINT ID_ZOOM_WHOLE_PAGE = 32805;
inline constexpr UINT ID_ZOOM_400 = 32806;
inline constexpr UINT ID_ZOOM_200 = 32807;
inline constexpr UINT ID_ZOOM_150 = 32808;
inline constexpr UINT ID_ZOOM_100 = 32809;
inline constexpr UINT ID_ZOOM_75 = 32810;
inline constexpr UINT ID_ZOOM_50 = 32811;
inline constexpr UINT ID_ZOOM_CUSTOM = 32812;
inline constexpr UINT ID_ZOOM_OUT = 32813;
inline constexpr UINT ID_ZOOM_BOX = 32815;
// Lies outside the run from 32799 to 32815, as does ID_ZOOM_ALL_OBJECTS, so a range test from
// ID_ZOOM_IN to ID_ZOOM_BOX misses both.
inline constexpr UINT ID_ZOOM_125 = 33226;
inline constexpr UINT ID_ZOOM_ALL_OBJECTS = 33292;
// ---- arrange, hyperlink and Copy Object commands of the drawing view
inline constexpr UINT ID_VIEW_EDIT_GROUP = 32796;
inline constexpr UINT ID_VIEW_SHOW_TABLE = 32860;
inline constexpr UINT ID_ARRANGE_ALIGN_FIGURES = 32862;
inline constexpr UINT ID_ARRANGE_ALIGN_LEFT = 32863;
inline constexpr UINT ID_ARRANGE_ALIGN_CENTRE = 32864;
inline constexpr UINT ID_ARRANGE_ALIGN_RIGHT = 32865;
inline constexpr UINT ID_ARRANGE_ALIGN_TOP = 32866;
inline constexpr UINT ID_ARRANGE_ALIGN_MIDDLE = 32867;
inline constexpr UINT ID_ARRANGE_ALIGN_BOTTOM = 32868;
inline constexpr UINT ID_ARRANGE_DISTRIBUTE_FIGURES = 32869;
inline constexpr UINT ID_ARRANGE_DISTRIBUTE_HORZ_SPACING = 32870;
inline constexpr UINT ID_ARRANGE_DISTRIBUTE_LEFT = 32871;
inline constexpr UINT ID_ARRANGE_DISTRIBUTE_CENTRE = 32872;
inline constexpr UINT ID_ARRANGE_DISTRIBUTE_RIGHT = 32873;
inline constexpr UINT ID_ARRANGE_DISTRIBUTE_VERT_SPACING = 32874;
inline constexpr UINT ID_ARRANGE_DISTRIBUTE_TOP = 32875;
inline constexpr UINT ID_ARRANGE_DISTRIBUTE_MIDDLE = 32876;
inline constexpr UINT ID_ARRANGE_DISTRIBUTE_BOTTOM = 32877;
inline constexpr UINT ID_VIEW_INSERT_HYPERLINK = 32924;
inline constexpr UINT ID_VIEW_OPEN_HYPERLINK = 32927;
inline constexpr UINT ID_VIEW_COPY_OBJECT = 32985;
inline constexpr UINT ID_ARRANGE_MAKE_SAME = 32991;
inline constexpr UINT ID_ARRANGE_MAKE_SAME_HEIGHT = 33000;
inline constexpr UINT ID_ARRANGE_MAKE_SAME_SIZE = 33001;
inline constexpr UINT ID_ARRANGE_MAKE_SAME_WIDTH = 33002;
inline constexpr UINT ID_VIEW_REMOVE_HYPERLINK = 33029;

// ---- picture export
inline constexpr UINT ID_EXPORT_GRAPHIC_FILE = 33059;
inline constexpr UINT ID_EXPORT_BMP = 33354;
inline constexpr UINT ID_EXPORT_JPEG = 33355;
inline constexpr UINT ID_EXPORT_GIF = 33356;
inline constexpr UINT ID_EXPORT_EMF = 33357;
inline constexpr UINT ID_EXPORT_EPS = 33358;
inline constexpr UINT ID_EXPORT_DXF = 33359;
inline constexpr UINT ID_EXPORT_TIFF = 33360;
inline constexpr UINT ID_EXPORT_PNG = 33361;
inline constexpr UINT ID_EXPORT_TGA = 33362;
// Far below the other export numbers, so a range test from ID_EXPORT_BMP to ID_EXPORT_POWER_POINT
// does not cover it.
inline constexpr UINT ID_EXPORT_HTML = 1257; // ---- HTML export
inline constexpr UINT ID_EXPORT_TEXT_DATA = 33363;
inline constexpr UINT ID_EXPORT_POWER_POINT = 33366;
// ---- end of picture export
