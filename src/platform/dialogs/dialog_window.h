#pragma once

// How the dialogs of the layer stand on the screen; only the platform layer includes this.

#include <string_view>

class CWnd;
class QDialog;
class QWidget;

/// The toolkit window a dialog belongs to: its owner's top-level window, else the program's
/// active window; none without either.
QWidget* DialogOwnerWidget(const CWnd* owner);

/// The least width at which a window shows its whole title: the title's width in the title
/// font and room for the window's icon and buttons, all from the screen's font metrics.
int TitleFitWidth(std::string_view title);

/// Readies a dialog made of toolkit controls before it runs: it belongs to the owner's window
/// (none: the active window) and the window manager treats it as a dialog; it gets its title
/// and is wide enough to show it whole; it stands centred on the owner's window. Escape
/// cancels it and Enter presses its default button (the toolkit's dialog behaviour).
void PrepareDialogWindow(QDialog& dialog, std::string_view title, const CWnd* owner);

/// Centres the top-level window on the owner's window (on the screen without one), kept
/// inside the screen.
void CentreOnOwner(QWidget& window, const QWidget* owner);
