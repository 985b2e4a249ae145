#pragma once

#include "platform/win_types.h"

#include <cstddef>

/// The standard CRC-32 (reflected polynomial 0xEDB88320, as in zlib, PKZIP and PNG) carried on
/// over count bytes. Starting from 0 it gives the CRC-32 of the bytes; a previous result
/// continues the computation. A null byte pointer answers the crc unchanged.
DWORD Crc32Update(DWORD crc, const void* bytes, std::size_t count);
