#pragma once

#include <cstdint>

/// Sets the Font of the character run the stored bytes give (RunList::PutStored), as setting
/// the Font cell of the run made from them to the number does (text_block_file.cpp).
void SetStoredCharRunFont(std::uint8_t* bytes, int font);
