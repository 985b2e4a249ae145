#pragma once

/// Makes the program's string table known to the framework (LoadString, AfxMessageBox by
/// number). The program calls it once at start, before anything loads a text; so does the
/// test support.
void RegisterResourceStrings();
