#include "core/clipboard_text.h"

#include "core/font_table.h"
#include "platform/memory/global_memory.h"
#include "platform/text/locale_table.h"

#include <cstring>
#include <optional>

namespace {

/// Closes the clipboard when it goes out of scope, so that every exit closes it.
class CClipboardCloser {
public:
    CClipboardCloser() = default;
    CClipboardCloser(const CClipboardCloser&) = delete;
    CClipboardCloser& operator=(const CClipboardCloser&) = delete;
    ~CClipboardCloser() { CloseClipboard(); }
};

/// The text up to its first zero byte, as CF_TEXT holds it.
std::size_t TextLength(const std::string& text)
{
    const std::size_t zero = text.find('\0');
    return zero == std::string::npos ? text.size() : zero;
}

/// A shareable block of `size` bytes copied from `bytes` and a zero byte added when asked.
HGLOBAL MakeShareableBlock(const void* bytes, std::size_t size, std::size_t blockSize)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, blockSize);
    if (block == 0)
        return 0;
    void* data = GlobalLock(block);
    if (size > 0)
        std::memcpy(data, bytes, size); // the rest of a new block is zero
    GlobalUnlock(block);
    return block;
}

/// The locale in a CF_LOCALE block: its low 16 bits, the language; none for a short block.
std::optional<LCID> ReadLocaleBlock(HGLOBAL block)
{
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    if (!bytes)
        return std::nullopt;
    std::optional<LCID> locale;
    if (GlobalSize(block) >= 4)
        locale = static_cast<LCID>(bytes[0] | (bytes[1] << 8));
    GlobalUnlock(block);
    return locale;
}

} // namespace

BOOL SetClipboardText(HWND owner, const std::string& text, const BYTE* charset)
{
    LCID locale = 0;
    const bool hasLocale = charset && FindLocaleForCharset(*charset, &locale);

    if (!OpenClipboard(owner))
        return FALSE;
    const CClipboardCloser closer;
    EmptyClipboard();

    const std::size_t length = TextLength(text);
    const HGLOBAL textBlock = MakeShareableBlock(text.data(), length, length + 1);
    if (textBlock == 0)
        return FALSE;
    if (SetClipboardData(CF_TEXT, textBlock) == 0) {
        GlobalFree(textBlock); // refused: the block is still ours
        return FALSE;
    }
    if (!hasLocale)
        return TRUE;
    const BYTE lcid[4] = {static_cast<BYTE>(locale), static_cast<BYTE>(locale >> 8),
                          static_cast<BYTE>(locale >> 16), static_cast<BYTE>(locale >> 24)};
    const HGLOBAL localeBlock = MakeShareableBlock(lcid, sizeof lcid, sizeof lcid);
    if (localeBlock != 0 && SetClipboardData(CF_LOCALE, localeBlock) == 0)
        GlobalFree(localeBlock);
    return TRUE;
}

BOOL GetClipboardText(HWND owner, std::string* text, BYTE* charset)
{
    if (owner == 0 || !text)
        return FALSE;
    if (!OpenClipboard(owner))
        return FALSE;
    const CClipboardCloser closer;

    const HGLOBAL textBlock = GetClipboardData(CF_TEXT);
    const auto* bytes = textBlock ? static_cast<const char*>(GlobalLock(textBlock)) : nullptr;
    if (!bytes)
        return FALSE;
    // Bounded by the block: text from elsewhere need not end in a zero byte.
    const std::size_t size = GlobalSize(textBlock);
    const void* zero = std::memchr(bytes, 0, size);
    text->assign(bytes,
                 zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : size);
    GlobalUnlock(textBlock);

    if (charset) {
        std::optional<LCID> locale;
        if (const HGLOBAL localeBlock = GetClipboardData(CF_LOCALE))
            locale = ReadLocaleBlock(localeBlock);
        GetLocaleCharset(locale.value_or(GetUserDefaultLCID()), charset);
    }
    return TRUE;
}
