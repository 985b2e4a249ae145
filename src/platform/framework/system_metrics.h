#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

// System colours.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
// Captions and menus.
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_MENU = 4; // ---- owner-drawn menus

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
// ---- small icons
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
// ---- end of small icons

/// The colour of a display element. The program's windows draw with one fixed scheme, whatever
/// the desktop's theme, so that they look (and test) the same everywhere; an unknown index
/// gives black.
COLORREF GetSysColor(int index);

/// A size of the user interface in pixels, fixed as for a 96-dpi screen of 1024 × 768; an
/// unknown index gives 0.
int GetSystemMetrics(int index);

/// The font the desktop shows its user-interface texts in (the toolkit's default font): its
/// character height in pixels (a negative lfHeight), its weight and its face, a sans-serif face
/// of variable pitch. Without a toolkit application (another one than Qt's), the usual 9 points at
/// 96 dots per inch.
LOGFONT GetScreenFont();
