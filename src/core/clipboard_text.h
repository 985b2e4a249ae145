#pragma once

#include "platform/ole/clipboard.h"
#include "platform/win_types.h"

#include <string>

/// Empties the clipboard and puts the text on it as CF_TEXT (a shareable block with the text and
/// a terminating zero; the text ends at its first zero byte). With a character set that a known
/// locale uses, CF_LOCALE names that locale as well. FALSE when the clipboard cannot be opened or
/// the text block cannot be made; the clipboard is always closed again.
BOOL SetClipboardText(HWND owner, const std::string& text, const BYTE* charset);

/// Reads CF_TEXT from the clipboard into `text`. With a `charset` pointer, the character set of
/// the text's locale is stored there: the locale of CF_LOCALE when the clipboard has one, else
/// the user's; it stays unchanged when that locale has no character set. FALSE, and nothing
/// changed, without an owner window or text pointer, when the clipboard cannot be opened or
/// holds no text. The clipboard is always closed again.
BOOL GetClipboardText(HWND owner, std::string* text, BYTE* charset);
