#pragma once

#include "platform/framework/wnd.h"

#include <QCursor>

/// The toolkit's cursor for one of the program's own cursors (an arrow for any other id).
QCursor MakeProgramCursor(HCURSOR cursor);
