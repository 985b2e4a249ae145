#pragma once

/// Makes sure a Qt GUI application object exists, which fonts, text rendering and dialogs need.
/// When the program has none yet (tests, command-line runs), a widget application is made and
/// kept to the end of the process; without a display it uses the offscreen platform.
/// Afterwards numbers are formatted in the "C" locale again, which Qt's start-up changes to the
/// user's.
void EnsureGuiApplication();
