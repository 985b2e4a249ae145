#pragma once

#include "platform/win_types.h"

class CStream;

/// True when the stream begins with the ZIP local-header signature, the bytes 50 4B 03 04: a
/// package rather than a compound file. An empty stream or one shorter than the signature is
/// no package. The position is put back.
BOOL IsZipStream(CStream* stream);
