#include "platform/ole/clipboard.h"

#include "platform/framework/registered_names.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"

#include "platform/text/code_page.h"
#include "platform/text/locale_table.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QString>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

/// Marks mirrored contents with this process and the contents' serial number, so that opening
/// the clipboard can tell its own text from text another program put there since.
constexpr const char* kOriginMimeType = "application/x-schemograph-clipboard-origin";

class CClipboardState {
public:
    CClipboardState() = default;
    CClipboardState(const CClipboardState&) = delete;
    CClipboardState& operator=(const CClipboardState&) = delete;
    ~CClipboardState() { FreeAll(); }

    void FreeAll()
    {
        for (const auto& [format, block] : formats)
            GlobalFree(block);
        formats.clear();
    }

    bool open = false;
    HWND openedBy = 0;
    HWND owner = 0;
    bool changed = false;
    std::map<UINT, HGLOBAL> formats; // owned
    ClipboardMirror mirror = ClipboardMirror::InProcess;
    std::uint64_t serial = 0; // of the contents last put on the system clipboard
    // The desktop's clipboard is read again only after it told of a change: the update
    // handlers ask for formats on every idle pass.
    bool stale = true;
    bool watching = false;
};

CClipboardState& State()
{
    static CClipboardState state;
    return state;
}

QClipboard* SystemClipboard()
{
    if (State().mirror != ClipboardMirror::System)
        return nullptr;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    QClipboard* system = QGuiApplication::clipboard();
    CClipboardState& state = State();
    if (system && !state.watching) {
        QObject::connect(system, &QClipboard::changed, [](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                State().stale = true;
        });
        state.watching = true;
        state.stale = true;
    }
    return system;
}

QByteArray OriginMark(std::uint64_t serial)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(static_cast<qulonglong>(serial));
}

/// The bytes of a block, up to its first zero byte or its end.
std::string TextOfBlock(HGLOBAL block)
{
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return {};
    const std::size_t size = GlobalSize(block);
    const void* zero = std::memchr(bytes, 0, size);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : size;
    std::string text(bytes, length);
    GlobalUnlock(block);
    return text;
}

/// The locale of a CF_LOCALE block; none when the block is shorter than an LCID.
std::optional<LCID> LocaleOfBlock(HGLOBAL block)
{
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    if (!bytes)
        return std::nullopt;
    std::optional<LCID> locale;
    if (GlobalSize(block) >= 4)
        locale = static_cast<LCID>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                   (static_cast<LCID>(bytes[3]) << 24));
    GlobalUnlock(block);
    return locale;
}

HGLOBAL MakeBlock(const void* bytes, std::size_t size)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (block == 0)
        return 0;
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

HGLOBAL FormatBlock(UINT format)
{
    const auto& formats = State().formats;
    const auto it = formats.find(format);
    return it == formats.end() ? 0 : it->second;
}

/// The most bytes taken of one format another program offers.
constexpr qsizetype kMaxSystemFormatBytes = qsizetype{256} << 20;
/// The largest side of a picture taken from another program.
constexpr int kMaxSystemImageSide = 32768;
/// The MIME types under which other programs offer enhanced metafiles.
constexpr const char* kEmfMimeTypes[] = {"image/emf", "image/x-emf"};
constexpr const char* kWindowsFormatPrefix = "application/x-qt-windows-mime;value=\"";
constexpr const char* kOwnFormatPrefix = "Schemograph ";

QByteArray BlockBytes(HGLOBAL block)
{
    const std::size_t size = GlobalSize(block);
    QByteArray bytes;
    if (const void* data = GlobalLock(block); data && size > 0)
        bytes = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
    GlobalUnlock(block);
    return bytes;
}

void PutLE(QByteArray& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// A packed DIB as a .bmp file: the 14-byte file header before it.
QByteArray BmpFileOfDib(const QByteArray& dib)
{
    if (dib.size() < 40)
        return {};
    const auto* header = reinterpret_cast<const unsigned char*>(dib.constData());
    const std::uint32_t headerSize = header[0] | (header[1] << 8) | (header[2] << 16);
    const int bits = header[14] | (header[15] << 8);
    std::uint32_t colours = header[32] | (header[33] << 8) | (header[34] << 16);
    if (colours == 0 && bits <= 8)
        colours = 1u << bits;
    QByteArray file("BM");
    PutLE(file, static_cast<std::uint32_t>(14 + dib.size()), 4);
    PutLE(file, 0, 4);
    PutLE(file, 14 + headerSize + colours * 4, 4);
    file.append(dib);
    return file;
}

/// A picture as a packed 24-bit DIB, rows bottom-up; empty for a picture beyond the limits.
QByteArray DibOfImage(const QImage& image)
{
    if (image.isNull() || image.width() > kMaxSystemImageSide ||
        image.height() > kMaxSystemImageSide)
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    const qsizetype stride = (qsizetype{rgb.width()} * 3 + 3) & ~qsizetype{3};
    if (stride * rgb.height() > kMaxSystemFormatBytes)
        return {};
    QByteArray dib;
    PutLE(dib, 40, 4);
    PutLE(dib, static_cast<std::uint32_t>(rgb.width()), 4);
    PutLE(dib, static_cast<std::uint32_t>(rgb.height()), 4);
    PutLE(dib, 1, 2);
    PutLE(dib, 24, 2);
    PutLE(dib, 0, 4);
    PutLE(dib, static_cast<std::uint32_t>(stride * rgb.height()), 4);
    PutLE(dib, 3780, 4);
    PutLE(dib, 3780, 4);
    PutLE(dib, 0, 4);
    PutLE(dib, 0, 4);
    const qsizetype rowBytes = qsizetype{rgb.width()} * 3;
    for (int y = rgb.height() - 1; y >= 0; --y) {
        dib.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rowBytes);
        dib.append(QByteArray(stride - rowBytes, '\0'));
    }
    return dib;
}

/// Puts the clipboard's text on the desktop's clipboard: Unicode text, the character set of
/// its code page, and the mark of its origin. Without text the desktop's clipboard is cleared.
void PushToSystem(QClipboard& system)
{
    CClipboardState& state = State();
    ++state.serial;
    auto mime = std::make_unique<QMimeData>();
    mime->setData(kOriginMimeType, OriginMark(state.serial));
    if (const HGLOBAL textBlock = FormatBlock(CF_TEXT)) {
        int codePage = CP_ACP;
        if (const HGLOBAL localeBlock = FormatBlock(CF_LOCALE)) {
            const std::optional<LCID> locale = LocaleOfBlock(localeBlock);
            if (locale && AnsiCodePageOfLocale(*locale) != 0)
                codePage = AnsiCodePageOfLocale(*locale);
        }
        const std::u16string text = CodePageToUtf16(TextOfBlock(textBlock), codePage);
        mime->setText(QString(reinterpret_cast<const QChar*>(text.data()),
                              static_cast<qsizetype>(text.size())));
        const int charset = CharsetOfCodePage(codePage);
        if (charset >= 0)
            mime->setData(kCharsetMimeType, QByteArray::number(charset));
    }
    // The other formats travel as they are: the program's own under their names, a metafile
    // as "image/emf", a bitmap as a .bmp file.
    for (const auto& [format, block] : state.formats) {
        if (format == CF_TEXT || format == CF_LOCALE)
            continue;
        const QByteArray bytes = BlockBytes(block);
        if (format == CF_DIB) {
            if (const QByteArray file = BmpFileOfDib(bytes); !file.isEmpty())
                mime->setData("image/bmp", file);
            continue;
        }
        mime->setData(QString::fromStdString(MimeTypeOfFormat(format)), bytes);
    }
    system.setMimeData(mime.release()); // the clipboard takes ownership
}

/// The character set named by a mirrored text's private type; none when absent or unknown.
std::optional<int> CharsetOfMime(const QMimeData& mime)
{
    if (!mime.hasFormat(kCharsetMimeType))
        return std::nullopt;
    bool ok = false;
    const int charset = mime.data(kCharsetMimeType).trimmed().toInt(&ok);
    if (!ok || charset < 0 || charset > 255 || CodePageOfCharset(charset) == 0)
        return std::nullopt;
    return charset;
}

/// Takes in another program's registered formats (by their names), enhanced metafiles and
/// pictures (as a packed DIB), each within the limits.
void TakeFormatsFromSystem(const QMimeData& mime, std::map<UINT, HGLOBAL>& formats)
{
    const auto take = [&formats](UINT format, const QByteArray& bytes) {
        if (bytes.isEmpty() || bytes.size() > kMaxSystemFormatBytes || formats.contains(format))
            return;
        if (const HGLOBAL block = MakeBlock(bytes.constData(), static_cast<std::size_t>(bytes.size())))
            formats[format] = block;
    };
    for (const QString& type : mime.formats()) {
        const std::string name = type.toStdString();
        if (name.starts_with(kWindowsFormatPrefix) && name.size() > std::strlen(kWindowsFormatPrefix) + 1 &&
            name.back() == '"') {
            const std::string formatName =
                name.substr(std::strlen(kWindowsFormatPrefix),
                            name.size() - std::strlen(kWindowsFormatPrefix) - 1);
            // Only the program's own formats: other names would only fill the table.
            if (formatName.starts_with(kOwnFormatPrefix))
                take(RegisterClipboardFormat(formatName.c_str()), mime.data(type));
        }
    }
    for (const char* type : kEmfMimeTypes) {
        if (mime.hasFormat(type))
            take(CF_ENHMETAFILE, mime.data(type));
    }
    if (mime.hasImage())
        take(CF_DIB, DibOfImage(qvariant_cast<QImage>(mime.imageData())));
}

/// Takes in what another program put on the desktop's clipboard: its text as CF_TEXT in the
/// code page of the character set that came with it (Windows-1252 without one), and CF_LOCALE
/// for that character set when one came.
/// Takes the formats and the text of MIME data into the blocks (see TakeFromSystem).
void TakeMimeData(const QMimeData* mime, std::map<UINT, HGLOBAL>& formats)
{
    if (!mime)
        return;
    TakeFormatsFromSystem(*mime, formats);
    if (!mime->hasText())
        return;
    const std::optional<int> charset = CharsetOfMime(*mime);
    const int codePage = charset ? CodePageOfCharset(*charset) : CP_ACP;
    const QString unicode = mime->text();
    std::string bytes =
        Utf16ToCodePage(std::u16string_view(reinterpret_cast<const char16_t*>(unicode.utf16()),
                                            static_cast<std::size_t>(unicode.size())),
                        codePage);
    bytes.push_back('\0');
    if (const HGLOBAL text = MakeBlock(bytes.data(), bytes.size()))
        formats[CF_TEXT] = text;
    if (!charset || !formats.contains(CF_TEXT))
        return;
    if (const std::optional<LCID> locale = LocaleOfCharset(*charset)) {
        const BYTE lcid[4] = {static_cast<BYTE>(*locale), static_cast<BYTE>(*locale >> 8),
                              static_cast<BYTE>(*locale >> 16), static_cast<BYTE>(*locale >> 24)};
        if (const HGLOBAL block = MakeBlock(lcid, sizeof lcid))
            formats[CF_LOCALE] = block;
    }
}

void TakeFromSystem(const QMimeData* mime)
{
    CClipboardState& state = State();
    state.FreeAll();
    state.owner = 0;
    TakeMimeData(mime, state.formats);
}

/// Brings the in-process clipboard up to date with the desktop's when another program changed
/// it since this process last put something there.
void SyncFromSystem()
{
    QClipboard* system = SystemClipboard();
    if (!system || !State().stale)
        return;
    State().stale = false;
    const QMimeData* mime = system->mimeData();
    if (mime && mime->data(kOriginMimeType) == OriginMark(State().serial))
        return; // still ours
    TakeFromSystem(mime);
}

} // namespace

void ReadMimeFormats(const QMimeData* mime, std::map<UINT, HGLOBAL>& formats)
{
    TakeMimeData(mime, formats);
}

BOOL OpenClipboard(HWND owner)
{
    CClipboardState& state = State();
    if (state.open && state.openedBy != owner)
        return FALSE;
    if (!state.open)
        SyncFromSystem();
    state.open = true;
    state.openedBy = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    CClipboardState& state = State();
    if (!state.open)
        return FALSE;
    state.open = false;
    state.openedBy = 0;
    if (!state.changed)
        return TRUE;
    state.changed = false;
    if (QClipboard* system = SystemClipboard())
        PushToSystem(*system);
    return TRUE;
}

BOOL EmptyClipboard()
{
    CClipboardState& state = State();
    if (!state.open)
        return FALSE;
    state.FreeAll();
    state.owner = state.openedBy;
    state.changed = true;
    return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL data)
{
    CClipboardState& state = State();
    if (!state.open || data == 0)
        return 0;
    HGLOBAL& slot = state.formats[format];
    if (slot != 0 && slot != data)
        GlobalFree(slot);
    slot = data;
    state.changed = true;
    return data;
}

HGLOBAL GetClipboardData(UINT format)
{
    if (!State().open)
        return 0;
    return FormatBlock(format);
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (!State().open)
        SyncFromSystem();
    return FormatBlock(format) != 0 ? TRUE : FALSE;
}

HWND GetClipboardOwner()
{
    return State().owner;
}

void SetClipboardMirror(ClipboardMirror mirror)
{
    State().mirror = mirror;
    State().stale = true;
}

ClipboardMirror GetClipboardMirror()
{
    return State().mirror;
}
