#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <string>
#include <string_view>

class CFrameWnd;

/// The name a print job goes by: the document's name cut to at most 31 bytes, never in the
/// middle of a character (names are UTF-8, as file names are).
[[nodiscard]] std::string MakePrintJobName(std::string_view name);

/// Command 57608 of the main window (printing without the dialog): the active document window's
/// drawing view prints on the default printer. FALSE when there is no drawing view to print or
/// nothing was printed.
BOOL PrintActiveViewDirect(CFrameWnd* mainFrame);
