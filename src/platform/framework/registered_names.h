#pragma once

#include "platform/win_types.h"

/// A message number for the name, the same for every call with that name (compared without
/// regard to case), from 0xC000 on; 0 for an empty name.
UINT RegisterWindowMessage(const char* name);

/// A clipboard format number for the name, the same for every call with that name (compared
/// without regard to case), from 0xC000 on in a range of its own; 0 for an empty name.
UINT RegisterClipboardFormat(const char* name);
/// The name of a registered clipboard format; empty for another number.
const char* GetClipboardFormatName(UINT format);
