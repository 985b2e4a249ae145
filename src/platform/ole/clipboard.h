#pragma once

#include "platform/memory/global_memory.h"
#include "platform/win_types.h"

#include <map>

class QMimeData;

// The clipboard as Windows programs use it: open it for a window, empty it to own it, hand it
// global memory blocks by format, close it again. Reading takes blocks that stay the clipboard's.
//
// The clipboard is kept in this process. With the system mirror switched on (the program does
// so at its start; tests never do unless they test the mirror), closing a changed clipboard also
// puts its contents on the desktop's clipboard: text as Unicode with the character set beside
// it in a private type, the program's own registered formats under their names, enhanced
// metafiles as "image/emf" and bitmaps (CF_DIB) as "image/bmp". Opening it, or asking for a
// format, takes in what another program put there since the desktop last reported a change:
// text, the program's own formats, enhanced metafiles and any picture Qt decodes (as a 24-bit
// CF_DIB), each within a size limit. Everything runs on the user-interface thread.

/// A window, by its handle from the registry of live windows; 0 is none.
using HWND = DWORD;

/// 8-bit text in the code page of the text's locale (Windows-1252 without one), ending at a zero
/// byte.
inline constexpr UINT CF_TEXT = 1;
/// 4 bytes: the locale (LCID) of the CF_TEXT beside it; its low 16 bits are the language.
inline constexpr UINT CF_LOCALE = 16;

/// The MIME type that carries the Windows character set number of mirrored text, in decimal.
inline constexpr const char* kCharsetMimeType = "application/x-schemograph-charset";

/// Opens the clipboard for a window (0 is allowed). FALSE while another window holds it open.
BOOL OpenClipboard(HWND owner);
/// Closes the clipboard; FALSE when it was not open. Mirrors a changed clipboard to the system.
BOOL CloseClipboard();
/// Frees every block on the clipboard; the window that opened it becomes its owner. FALSE when
/// the clipboard is not open.
BOOL EmptyClipboard();
/// Puts a block on the clipboard under a format, replacing (and freeing) the format's block
/// before. The clipboard owns the block from then on. Returns the block; 0 when the clipboard is
/// not open, or no block was given (rendering on request is not supported): the block then
/// stays the caller's.
HGLOBAL SetClipboardData(UINT format, HGLOBAL data);
/// The block of a format, owned by the clipboard (never free it); 0 when the clipboard is not
/// open or holds no such format.
HGLOBAL GetClipboardData(UINT format);
/// Whether the clipboard holds the format; the clipboard need not be open.
BOOL IsClipboardFormatAvailable(UINT format);
/// The window that last emptied the clipboard; 0 when none.
HWND GetClipboardOwner();

/// Where the clipboard's contents go besides this process.
enum class ClipboardMirror {
    InProcess, // nowhere: the default, deterministic under test
    System,    // the desktop's clipboard, when a QGuiApplication exists
};

void SetClipboardMirror(ClipboardMirror mirror);
ClipboardMirror GetClipboardMirror();

// ---- data dropped from other programs
/// Adds the formats of another program's MIME data as the clipboard takes them in (text with
/// its locale, the program's own formats, enhanced metafiles, pictures as a packed DIB), each
/// within the clipboard's size limit; formats already in `formats` stay. The blocks are the
/// caller's.
void ReadMimeFormats(const QMimeData* mime, std::map<UINT, HGLOBAL>& formats);
// ---- end of data dropped from other programs
