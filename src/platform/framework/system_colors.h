#pragma once

#include "platform/win_types.h"

/// The colours of the desktop's scheme that the control bars paint with.
enum class SystemColor { ButtonFace, ButtonHighlight, ButtonShadow };

/// The colour from the toolkit's palette (read anew on every call, so a scheme change shows at
/// the next paint).
COLORREF GetSystemColor(SystemColor which);
