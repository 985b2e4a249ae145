#pragma once

/// Makes the program's bitmap resources known to the framework (CBitmap::LoadBitmap by
/// number). The program calls it once at start; so does the test support.
void RegisterResourceBitmaps();
