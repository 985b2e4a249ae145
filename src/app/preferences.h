#pragma once

#include "platform/win_types.h"

class CAppSettings;
class CDefaultSheet;

/// Writes the settings into the pages of the Preferences sheet: the page size as lengths in
/// the decimal variant of the measurement unit with the unit's name, the snap tolerance as its
/// whole part.
void FillPreferencesSheet(CDefaultSheet& sheet, const CAppSettings& settings);

/// Takes the pages' values back after OK. A standard paper of the chosen group replaces the
/// typed width and height; a row outside the group's table keeps them. Smart selection is
/// stored only when it changed; the result says whether it did.
BOOL ReadPreferencesSheet(const CDefaultSheet& sheet, CAppSettings& settings);
