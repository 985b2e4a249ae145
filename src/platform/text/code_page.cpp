#include "platform/text/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char kUnmappableByte = '?';

// One supported code page. The position in kCodePages also picks the converter's slot in
// GetConverter, and doubleByte decides between lookup tables and direct iconv calls.
struct CodePageEntry {
    int codePage;
    int charset;
    const char* iconvName;
    bool doubleByte;
};

// CP_ACP comes first: unknown code pages fall back to it.
constexpr CodePageEntry kCodePages[] = {
    {1252, 0, "CP1252", false},   {1250, 238, "CP1250", false}, {1251, 204, "CP1251", false},
    {1253, 161, "CP1253", false}, {1254, 162, "CP1254", false}, {1255, 177, "CP1255", false},
    {1256, 178, "CP1256", false}, {1257, 186, "CP1257", false}, {1258, 163, "CP1258", false},
    {874, 222, "CP874", false},   {932, 128, "CP932", true},    {936, 134, "CP936", true},
    {949, 129, "CP949", true},    {950, 136, "CP950", true},
};
// Guards the fallback: IndexOfCodePage returns 0 for an unknown number, so entry 0 has to remain
// CP_ACP when the table is reordered.
static_assert(kCodePages[0].codePage == CP_ACP);

std::size_t IndexOfCodePage(int codePage)
{
    for (std::size_t i = 0; i < std::size(kCodePages); ++i) {
        if (kCodePages[i].codePage == codePage)
            return i;
    }
    return 0;
}

// A byte without a Unicode mapping stands for itself in the C1 range or in a private-use range
// that none of the supported code pages uses for a real character.
char32_t StandInOf(unsigned char byte)
{
    // 0x81 becomes U+0081, and 0xA5 becomes 0xF800 + 0xA5 = U+F8A5. The two results cannot
    // collide, since the second range starts at U+F8A0.
    return byte < 0xA0 ? char32_t{byte} : char32_t{0xF800u + byte};
}

// Undoes StandInOf for bytes from 0x80 up: U+F8A5 gives 0xA5 again. Code points below 0x80 yield
// nothing here; ByteForUnconverted deals with them first.
std::optional<unsigned char> ByteOfStandIn(char32_t c)
{
    if (c >= 0x80 && c <= 0x9F)
        return static_cast<unsigned char>(c);
    if (c >= 0xF8A0 && c <= 0xF8FF)
        return static_cast<unsigned char>(c - 0xF800);
    return std::nullopt;
}

// The byte written for a code point the code page has no character for.
char ByteForUnconverted(char32_t c)
{
    if (c < 0x80)
        return static_cast<char>(c); // ASCII is common to all code pages
    const std::optional<unsigned char> standIn = ByteOfStandIn(c);
    return standIn ? static_cast<char>(*standIn) : kUnmappableByte;
}

// Lowest byte first, whatever the machine's own order, to match the "UTF-32LE" descriptors: U+20AC
// is written as AC 20 00 00.
void AppendUtf32Le(std::string& out, char32_t c)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((c >> shift) & 0xFF));
}

// Starts at the highest byte and shifts it up. The caller must ensure that four bytes exist from
// pos on.
char32_t ReadUtf32Le(std::string_view bytes, std::size_t pos)
{
    char32_t c = 0;
    for (int i = 3; i >= 0; --i)
        c = (c << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
    return c;
}

/// An iconv conversion descriptor, closed when the object goes.
class CIconv {
public:
    // After an error, `consumed` is the offset of the sequence that stopped the conversion;
    // callers step over it from there.
    struct Result {
        std::size_t consumed = 0; // input bytes converted
        int error = 0;            // 0 when all input was converted, else the errno of the stop
    };

    CIconv(const char* to, const char* from) : m_Handle(iconv_open(to, from)) {}
    ~CIconv()
    {
        if (IsOpen())
            iconv_close(m_Handle);
    }
    // A copy would close the same descriptor a second time.
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    /// Returns the descriptor to its initial shift state.
    void Reset()
    {
        // With no output buffer, iconv only resets its state; a character still held back is
        // dropped, not written.
        if (IsOpen())
            iconv(m_Handle, nullptr, nullptr, nullptr, nullptr);
    }

    /// Converts `in` and appends the result to `out`, stopping at the first sequence that cannot
    /// be converted (EILSEQ) or is cut off at the end (EINVAL). Output the descriptor held back
    /// (a character waiting for a combining mark) is written out before returning.
    Result Convert(std::string_view in, std::string& out);

    bool IsOpen() const { return m_Handle != reinterpret_cast<iconv_t>(-1); }

private:
    void Flush(std::string& out);

    iconv_t m_Handle;
};

CIconv::Result CIconv::Convert(std::string_view in, std::string& out)
{
    if (!IsOpen())
        return {0, EBADF};
    // iconv's interface lacks const on its input; it never writes through the pointer.
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::array<char, 1024> buffer{};
    int error = 0;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        // iconv moves the pointers and counts itself, so after E2BIG (the 1024-byte buffer was
        // full) the next round continues where this one stopped. Only -1 is an error; a positive
        // result counts irreversible conversions.
        const std::size_t result = iconv(m_Handle, &inPtr, &inLeft, &outPtr, &outLeft);
        error = result == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer.data(), buffer.size() - outLeft);
        if (error != 0 && error != E2BIG)
            break;
        error = 0;
    }
    // Flushed on errors as well: the caller appends a substitute for the bad sequence next, and a
    // held-back character belongs before it.
    Flush(out);
    return {in.size() - inLeft, error};
}

void CIconv::Flush(std::string& out)
{
    std::array<char, 64> buffer{};
    for (;;) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        // Null input with a real output buffer makes iconv write what it holds back and return to
        // its initial state. errno is meaningful only after -1, and E2BIG asks for another round.
        const std::size_t result = iconv(m_Handle, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (result != static_cast<std::size_t>(-1) || errno != E2BIG)
            return;
    }
}

/// Converts between one code page and Unicode code points. Single-byte code pages use tables
/// made from iconv once; double-byte code pages go through cached iconv descriptors.
class CCodePageConverter {
public:
    explicit CCodePageConverter(const CodePageEntry& entry);

    std::u32string Decode(std::string_view bytes) const;
    std::string Encode(std::u32string_view text) const;

private:
    void BuildSingleByteTables();
    std::u32string DecodeDoubleByte(std::string_view bytes) const;
    std::string EncodeDoubleByte(std::u32string_view text) const;
    // Encodes a code point missing from m_Encode, for single-byte pages only.
    void EncodeUnlisted(char32_t c, std::string& out) const;

    bool m_DoubleByte;
    // Code point for each byte value; filled only for single-byte code pages and unchanged once
    // the constructor ends, so reading it needs no lock.
    std::array<char32_t, 256> m_Decode{};
    std::vector<std::pair<char32_t, unsigned char>> m_Encode; // sorted by code point
    // iconv descriptors keep state between calls: one caller at a time.
    mutable std::mutex m_Mutex;
    // Mutable because converting changes iconv's state even in the const methods. After
    // construction, m_Mutex must be held to use either descriptor.
    mutable CIconv m_Decoder;
    mutable CIconv m_Encoder;
};

CCodePageConverter::CCodePageConverter(const CodePageEntry& entry)
    : m_DoubleByte(entry.doubleByte), m_Decoder("UTF-32LE", entry.iconvName),
      m_Encoder(entry.iconvName, "UTF-32LE")
{
    // Uses m_Decoder without the lock, which is fine because no other thread can reach the object
    // during construction.
    if (!m_DoubleByte)
        BuildSingleByteTables();
}

void CCodePageConverter::BuildSingleByteTables()
{
    // Each byte is decoded alone: code pages with combining marks (1255, 1258) then keep base
    // letter and mark apart, as Windows does, and every byte string round-trips.
    for (unsigned value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        std::string utf32;
        m_Decoder.Reset();
        const CIconv::Result result = m_Decoder.Convert(std::string_view(&byte, 1), utf32);
        const bool mapped = result.error == 0 && utf32.size() == 4;
        m_Decode[value] =
            mapped ? ReadUtf32Le(utf32, 0) : StandInOf(static_cast<unsigned char>(value));
    }
    m_Encode.reserve(256);
    for (unsigned value = 0; value < 256; ++value)
        m_Encode.emplace_back(m_Decode[value], static_cast<unsigned char>(value));
    // Stable: should two bytes share a code point, the lower byte is the one written.
    std::stable_sort(m_Encode.begin(), m_Encode.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::u32string CCodePageConverter::Decode(std::string_view bytes) const
{
    if (m_DoubleByte)
        return DecodeDoubleByte(bytes);
    std::u32string text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.push_back(m_Decode[static_cast<unsigned char>(byte)]);
    return text;
}

std::string CCodePageConverter::Encode(std::u32string_view text) const
{
    if (m_DoubleByte)
        return EncodeDoubleByte(text);
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        const auto it =
            std::lower_bound(m_Encode.begin(), m_Encode.end(), c,
                             [](const auto& entry, char32_t key) { return entry.first < key; });
        // lower_bound yields the first entry not below c, which may be a larger code point or the
        // end, so equality is tested separately. With equal code points it is the first entry,
        // hence the lowest byte.
        if (it != m_Encode.end() && it->first == c) {
            bytes.push_back(static_cast<char>(it->second));
            continue;
        }
        EncodeUnlisted(c, bytes);
    }
    return bytes;
}

// A code point without a byte of its own may still have a spelling in the code page: 1258 and
// 1255 write precomposed letters as base letter plus combining mark.
void CCodePageConverter::EncodeUnlisted(char32_t c, std::string& out) const
{
    std::string utf32;
    AppendUtf32Le(utf32, c);
    std::string spelled;
    {
        const std::lock_guard lock(m_Mutex);
        m_Encoder.Reset();
        // An error may leave part of a spelling behind; it is thrown away so that the output gets
        // either the full spelling or a single '?'.
        if (m_Encoder.Convert(utf32, spelled).error != 0)
            spelled.clear();
    }
    if (spelled.empty()) {
        out.push_back(kUnmappableByte);
        return;
    }
    out += spelled;
}

std::u32string CCodePageConverter::DecodeDoubleByte(std::string_view bytes) const
{
    std::string utf32;
    utf32.reserve(bytes.size() * 4);
    {
        // Held for the whole text, since another caller's conversion in between would disturb the
        // descriptor's state.
        const std::lock_guard lock(m_Mutex);
        m_Decoder.Reset();
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const CIconv::Result result = m_Decoder.Convert(bytes.substr(pos), utf32);
            // Now at the sequence that failed. For 41 81 in code page 932, the first round
            // converts 41 and stops at the cut-off lead byte: pos is 1, U+0081 is appended, and
            // the loop ends at pos 2.
            pos += result.consumed;
            if (result.error == 0)
                break;
            // A byte that starts no valid character (a stray or cut-off lead byte, or an
            // undefined single byte) stands for itself; decoding goes on with the next byte.
            AppendUtf32Le(utf32, StandInOf(static_cast<unsigned char>(bytes[pos])));
            // Only one byte is skipped, even when a pair was invalid, so the second byte gets its
            // own chance to start a character.
            ++pos;
            // The next byte is decoded from a fresh state, untouched by the failed sequence.
            m_Decoder.Reset();
        }
    }
    std::u32string text;
    text.reserve(utf32.size() / 4);
    for (std::size_t pos = 0; pos + 4 <= utf32.size(); pos += 4)
        text.push_back(ReadUtf32Le(utf32, pos));
    return text;
}

std::string CCodePageConverter::EncodeDoubleByte(std::u32string_view text) const
{
    std::string utf32;
    utf32.reserve(text.size() * 4);
    for (const char32_t c : text)
        AppendUtf32Le(utf32, c);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    const std::lock_guard lock(m_Mutex);
    m_Encoder.Reset();
    std::size_t pos = 0;
    while (pos < utf32.size()) {
        const CIconv::Result result = m_Encoder.Convert(std::string_view(utf32).substr(pos), bytes);
        pos += result.consumed;
        if (result.error == 0)
            break;
        // pos counts UTF-32 bytes, four per code point. If the second of three code points fails,
        // pos is 4 and index 1; its substitute byte is written and conversion resumes at byte 8.
        const std::size_t index = pos / 4;
        // Keeps text[index] in range should an error be reported after all input was consumed.
        if (index >= text.size())
            break;
        bytes.push_back(ByteForUnconverted(text[index]));
        pos = (index + 1) * 4;
        m_Encoder.Reset();
    }
    return bytes;
}

// Returns the shared converter for a code page, building it on the first request. Unknown numbers
// resolve to index 0 and so share the slot of 1252. call_once lets several threads ask at the same
// time while only one builds, and the reference stays valid because slots are never refilled.
const CCodePageConverter& GetConverter(int codePage)
{
    struct Slot {
        std::once_flag once;
        std::unique_ptr<CCodePageConverter> converter;
    };
    static std::array<Slot, std::size(kCodePages)> s_Slots;
    Slot& slot = s_Slots[IndexOfCodePage(codePage)];
    std::call_once(slot.once, [&slot, codePage] {
        slot.converter =
            std::make_unique<CCodePageConverter>(kCodePages[IndexOfCodePage(codePage)]);
    });
    return *slot.converter;
}

std::u32string DecodeBytes(std::string_view bytes, int codePage)
{
    // The symbol page is not in kCodePages, so GetConverter would treat it as 1252 and turn byte
    // 0x80 into U+20AC; here it must become U+0080.
    if (codePage != CP_SYMBOL)
        return GetConverter(codePage).Decode(bytes);
    std::u32string text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.push_back(static_cast<unsigned char>(byte));
    return text;
}

std::string EncodeText(std::u32string_view text, int codePage)
{
    if (codePage != CP_SYMBOL)
        return GetConverter(codePage).Encode(text);
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text)
        bytes.push_back(c <= 0xFF ? static_cast<char>(c) : kUnmappableByte);
    return bytes;
}

// Past the end of the text the answer is false, which makes a cut-off sequence invalid without
// further length checks. The narrower bounds serve the second byte of a sequence.
bool IsContinuation(std::string_view text, std::size_t pos, unsigned char low = 0x80,
                    unsigned char high = 0xBF)
{
    if (pos >= text.size())
        return false;
    const auto byte = static_cast<unsigned char>(text[pos]);
    return byte >= low && byte <= high;
}

// The length of the valid UTF-8 sequence at pos; 0 when the byte there starts none. Strict:
// overlong forms, surrogates and values above U+10FFFF are invalid.
std::size_t Utf8SequenceLength(std::string_view utf8, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        return IsContinuation(utf8, pos + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0, a second byte below A0 would be an overlong form of something under U+0800.
        // After ED, one above 9F would spell a surrogate: ED A0 80 would be U+D800.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        const bool valid =
            IsContinuation(utf8, pos + 1, low, high) && IsContinuation(utf8, pos + 2);
        return valid ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0, a second byte below 90 would encode a value under U+10000, which fits in three
        // bytes; after F4, one above 8F would pass U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        const bool valid = IsContinuation(utf8, pos + 1, low, high) &&
                           IsContinuation(utf8, pos + 2) && IsContinuation(utf8, pos + 3);
        return valid ? 4 : 0;
    }
    return 0;
}

// Every byte that starts no valid sequence gives one replacement character.
std::u32string DecodeUtf8(std::string_view utf8)
{
    std::u32string text;
    text.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t length = Utf8SequenceLength(utf8, pos);
        // Moving on by one byte lets a valid character right after a broken one survive: E2 82 41
        // gives two replacement characters and then "A".
        if (length == 0) {
            text.push_back(kReplacementChar);
            ++pos;
            continue;
        }
        const auto lead = static_cast<unsigned char>(utf8[pos]);
        // The shift leaves only the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths
        // 2, 3 and 4. For E2 82 AC, c starts as 2, becomes 0x82 and ends as 0x20AC.
        char32_t c = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (std::size_t i = 1; i < length; ++i)
            c = (c << 6) | (static_cast<unsigned char>(utf8[pos + i]) & 0x3Fu);
        text.push_back(c);
        pos += length;
    }
    return text;
}

std::string EncodeUtf8(std::u32string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values above U+10FFFF have no valid UTF-8 form; writing them would
        // produce bytes that DecodeUtf8 itself rejects.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = kReplacementChar;
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

std::u32string DecodeUtf16(std::u16string_view utf16)
{
    std::u32string text;
    text.reserve(utf16.size());
    for (std::size_t pos = 0; pos < utf16.size(); ++pos) {
        const char16_t unit = utf16[pos];
        if (unit < 0xD800 || unit > 0xDFFF) {
            text.push_back(unit);
            continue;
        }
        // A pair is a high surrogate directly followed by a low one. The length test comes before
        // the next unit is read, so a high surrogate at the end of the text counts as unpaired.
        const bool paired = unit <= 0xDBFF && pos + 1 < utf16.size() && utf16[pos + 1] >= 0xDC00 &&
                            utf16[pos + 1] <= 0xDFFF;
        if (!paired) {
            text.push_back(kReplacementChar);
            continue;
        }
        // For D83D DE00: 0x3D << 10 is 0xF400, the low unit adds 0x200, and with 0x10000 the
        // result is U+1F600.
        text.push_back(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (utf16[pos + 1] - 0xDC00));
        // Steps over the low surrogate, in addition to the loop's own increment.
        ++pos;
    }
    return text;
}

std::u16string EncodeUtf16(std::u32string_view text)
{
    std::u16string utf16;
    utf16.reserve(text.size());
    for (char32_t c : text) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = kReplacementChar;
        if (c < 0x10000) {
            utf16.push_back(static_cast<char16_t>(c));
            continue;
        }
        // The remaining 20 bits are split in half: U+1F600 leaves 0xF600, whose upper ten bits
        // 0x3D give D83D and lower ten bits 0x200 give DE00.
        c -= 0x10000;
        utf16.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        utf16.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
    return utf16;
}

} // namespace

int CodePageOfCharset(int charset)
{
    for (const CodePageEntry& entry : kCodePages) {
        if (entry.charset == charset)
            return entry.codePage;
    }
    return 0;
}

int CharsetOfCodePage(int codePage)
{
    for (const CodePageEntry& entry : kCodePages) {
        if (entry.codePage == codePage)
            return entry.charset;
    }
    // Zero cannot mean "none" here, as it is the character set of 1252. CP_SYMBOL has no table
    // entry and gives -1 too.
    return -1;
}

int TextCodePageOfCharset(int charset)
{
    // Tested before the table, which has no entry for the symbol set; otherwise symbol text would
    // fall through to CP_ACP.
    if (charset == kSymbolCharset)
        return CP_SYMBOL;
    const int codePage = CodePageOfCharset(charset);
    return codePage != 0 ? codePage : CP_ACP;
}

bool IsDbcsCodePage(int codePage)
{
    // This list has to agree with the doubleByte flags in kCodePages and with the lead ranges in
    // IsDbcsLeadByte.
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsDbcsLeadByte(int codePage, unsigned char byte)
{
    switch (codePage) {
    // In 932 the bytes A0 to DF between the two ranges are not lead bytes, so each of them counts
    // as a character by itself.
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

// pos must be at the start of a character: many trail values are also lead values, so starting in
// the middle of a pair could shift every later step.
std::size_t NextCharPos(std::string_view text, std::size_t pos, int codePage)
{
    if (pos >= text.size())
        return text.size();
    // A zero byte is never taken as a trail byte, so a stray lead byte before a terminator does
    // not carry the walk past it: for 81 00 the next position is 1.
    const bool paired = IsDbcsLeadByte(codePage, static_cast<unsigned char>(text[pos])) &&
                        pos + 1 < text.size() && text[pos + 1] != '\0';
    return pos + (paired ? 2 : 1);
}

std::string CodePageToUtf8(std::string_view bytes, int codePage)
{
    return EncodeUtf8(DecodeBytes(bytes, codePage));
}

std::string Utf8ToCodePage(std::string_view utf8, int codePage)
{
    // Each invalid UTF-8 byte reaches EncodeText as U+FFFD.
    return EncodeText(DecodeUtf8(utf8), codePage);
}

std::u16string CodePageToUtf16(std::string_view bytes, int codePage)
{
    return EncodeUtf16(DecodeBytes(bytes, codePage));
}

std::string Utf16ToCodePage(std::u16string_view text, int codePage)
{
    return EncodeText(DecodeUtf16(text), codePage);
}

std::string CharsetToUtf8(std::string_view bytes, int charset)
{
    // The character set is turned into a code page first, so unknown sets are converted as CP_ACP
    // and the symbol set byte for byte.
    return CodePageToUtf8(bytes, TextCodePageOfCharset(charset));
}

std::string Utf8ToCharset(std::string_view utf8, int charset)
{
    return Utf8ToCodePage(utf8, TextCodePageOfCharset(charset));
}

std::u16string CharsetToUtf16(std::string_view bytes, int charset)
{
    return CodePageToUtf16(bytes, TextCodePageOfCharset(charset));
}

std::string Utf16ToCharset(std::u16string_view text, int charset)
{
    return Utf16ToCodePage(text, TextCodePageOfCharset(charset));
}
