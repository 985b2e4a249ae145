// The text operations of CStream: lines, byte-order marks, numbers as text and scrambling.
#include "storage/stream/stream.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Counted in units, so a chunk is 256 bytes for byte text and 512 for 16-bit text. The size
// affects speed alone, since ReadLineOf seeks back to the end of the line afterwards.
constexpr std::uint32_t kLineChunk = 256; // units read at a time
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint32_t kMaxNumberText = 20;
constexpr std::uint32_t kScramblePiece = 1024;
// Texts up to this length are widened in a stack array; longer ones use a heap vector.
constexpr std::size_t kLocalWideUnits = 384;

/// Switches the calling thread to the "C" numeric conventions for as long as it lives, so that
/// numbers as text always use '.' whatever the user's locale.
class CNumericCLocale {
public:
    // uselocale changes the calling thread alone, so other threads keep their conventions. The "C"
    // locale object is made once and shared by later instances. If it can't be made, m_Previous
    // stays 0 and the destructor restores nothing.
    CNumericCLocale()
    {
        static const locale_t s_C = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
        if (s_C != static_cast<locale_t>(0))
            m_Previous = uselocale(s_C);
    }
    ~CNumericCLocale()
    {
        if (m_Previous != static_cast<locale_t>(0))
            uselocale(m_Previous);
    }
    // A copy would restore the previous locale a second time, possibly after another switch had
    // been made.
    CNumericCLocale(const CNumericCLocale&) = delete;
    CNumericCLocale& operator=(const CNumericCLocale&) = delete;

private:
    locale_t m_Previous = static_cast<locale_t>(0);
};

// XORs with the mask, then exchanges the two halves of the byte: 0x41 with mask 0x0F becomes 0x4E,
// then 0xE4. With mask 0 the halves are still exchanged, so 0x41 gives 0x14.
std::uint8_t ScrambleByte(std::uint8_t byte, std::uint8_t mask)
{
    const auto x = static_cast<std::uint8_t>(byte ^ mask);
    return static_cast<std::uint8_t>((x << 4) | (x >> 4));
}

// Undoes ScrambleByte by taking its steps in reverse order: 0xE4 becomes 0x4E, and XOR with 0x0F
// gives 0x41 again.
std::uint8_t UnscrambleByte(std::uint8_t byte, std::uint8_t mask)
{
    const auto x = static_cast<std::uint8_t>((byte << 4) | (byte >> 4));
    return static_cast<std::uint8_t>(x ^ mask);
}

std::uint16_t SwapUnit(std::uint16_t unit)
{
    return static_cast<std::uint16_t>((unit << 8) | (unit >> 8));
}

} // namespace

// Lines

template <class Unit>
BOOL CStream::ReadLineOf(std::string& text)
{
    // The line is read in chunks that usually run past its end, so the start is kept and the final
    // position is computed from the length. For the bytes "ab", CR, LF, "cd" at offset 0, the text
    // is "ab" and next is 3; the LF found there belongs to the same end, which leaves the position
    // at 4.
    const std::uint32_t start = Tell();
    text.clear();
    bool found = false;
    std::uint32_t lineEnd = 0; // the unit that ended the line, 0 for none
    std::array<Unit, kLineChunk> chunk{};
    while (!found && m_error == kStreamNoError) {
        const std::uint32_t got =
            Read(chunk.data(), static_cast<std::uint32_t>(sizeof(Unit) * kLineChunk)) /
            sizeof(Unit);
        // For 16-bit text a single leftover byte also gives 0 here, because the byte count is
        // divided by the unit size. An empty text at this point means that there was no line at
        // all, as opposed to an empty line.
        if (got == 0) {
            if (text.empty()) {
                m_flags |= kEof;
                return FALSE;
            }
            break;
        }
        for (std::uint32_t i = 0; i < got; ++i) {
            std::uint32_t unit = chunk[i];
            if (sizeof(Unit) == 2 && (m_flags & kSwap) != 0)
                unit = SwapUnit(static_cast<std::uint16_t>(unit));
            if (unit == kLineFeed || unit == kCarriageReturn) {
                found = true;
                lineEnd = unit;
                break;
            }
            // Tested after the line-end check, so a line of exactly kMaxLineLength units still
            // takes its own line end. Otherwise the current unit is not consumed and lineEnd stays
            // 0, so the next call starts with it.
            if (text.size() >= kMaxLineLength) {
                found = true; // the rest becomes the next line
                break;
            }
            // Just the low byte of a 16-bit unit is kept: 0x0141 becomes 0x41. One char per unit
            // is what lets text.size() serve as the unit count when next is computed.
            text += static_cast<char>(unit & 0xFF);
        }
    }
    if (!found && m_error == kStreamNoError && !text.empty())
        found = true; // the last line needs no line end
    std::uint32_t next = start + static_cast<std::uint32_t>(text.size() * sizeof(Unit)) +
                         (lineEnd != 0 ? static_cast<std::uint32_t>(sizeof(Unit)) : 0);
    Seek(next);
    if (found && lineEnd != 0) {
        // CR LF and LF CR end one line; CR CR and LF LF end two.
        Unit pair = 0;
        std::uint32_t other = 0;
        if (Read(&pair, sizeof(Unit)) == sizeof(Unit)) {
            other = pair;
            if (sizeof(Unit) == 2 && (m_flags & kSwap) != 0)
                other = SwapUnit(static_cast<std::uint16_t>(other));
        }
        // Goes back when the unit is not the other half of a pair. With CR CR the second CR must
        // remain, to be read as an empty line. A failed read leaves other at 0 and ends here as
        // well.
        if (other == lineEnd || (other != kLineFeed && other != kCarriageReturn))
            Seek(next);
    }
    // Reading ahead may have touched the end of the stream although a line was delivered. A caller
    // looping until the end would lose that line if the flag stayed set.
    if (found)
        m_flags &= ~kEof;
    return found ? TRUE : FALSE;
}

BOOL CStream::ReadByteLine(std::string& text)
{
    return ReadLineOf<std::uint8_t>(text);
}

BOOL CStream::ReadWideLine(std::string& text)
{
    return ReadLineOf<std::uint16_t>(text);
}

// Any encoding value other than kWideTextEncoding is read as bytes.
BOOL CStream::ReadLine(std::string& text, std::uint16_t encoding)
{
    return encoding == kWideTextEncoding ? ReadWideLine(text) : ReadByteLine(text);
}

// Widens each byte to one 16-bit unit with a zero high byte. The units go out through the raw
// Write, so the byte swap is applied here: 'A' becomes 0x0041, or 0x4100 when swapping.
BOOL CStream::WriteWideText(std::string_view text)
{
    const bool swap = (m_flags & kSwap) != 0;
    std::array<std::uint16_t, kLocalWideUnits> local{};
    std::vector<std::uint16_t> heap;
    std::uint16_t* units = local.data();
    if (text.size() > kLocalWideUnits) {
        heap.resize(text.size());
        units = heap.data();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The step through uint8_t prevents sign extension: where char is signed, 0xE9 would
        // otherwise become 0xFFE9 instead of 0x00E9.
        const auto unit = static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]));
        units[i] = swap ? SwapUnit(unit) : unit;
    }
    if (!text.empty())
        Write(units, static_cast<std::uint32_t>(text.size() * 2));
    // The result reflects the stream's error state, so an error left from an earlier operation
    // also gives FALSE, even for an empty text.
    return m_error == kStreamNoError ? TRUE : FALSE;
}

BOOL CStream::WriteText(std::string_view text, std::uint16_t encoding)
{
    if (encoding == kWideTextEncoding)
        return WriteWideText(text);
    if (!text.empty())
        Write(text.data(), static_cast<std::uint32_t>(text.size()));
    return m_error == kStreamNoError ? TRUE : FALSE;
}

// The results of the single writes are not checked in between; the line end is attempted even
// after a failed text, and m_error decides at the end.
BOOL CStream::WriteLine(std::string_view text, std::uint16_t encoding)
{
    WriteText(text, encoding);
    if (encoding == kWideTextEncoding)
        WriteWideLineEnd();
    else
        WriteLineEnd();
    return m_error == kStreamNoError ? TRUE : FALSE;
}

void CStream::WriteCharEncoded(char c, std::uint16_t encoding)
{
    if (encoding == kWideTextEncoding)
        WriteUInt16(static_cast<std::uint8_t>(c));
    else
        WriteChar(c);
}

// m_lineEnd selects the style: 0 is CR, 1 is LF, and any other value is CR LF. WriteWideLineEnd
// must keep the same mapping.
void CStream::WriteLineEnd()
{
    if (m_lineEnd == 0) {
        WriteByte(kCarriageReturn);
    } else if (m_lineEnd == 1) {
        WriteByte(kLineFeed);
    } else {
        WriteByte(kCarriageReturn);
        WriteByte(kLineFeed);
    }
}

void CStream::WriteWideLineEnd()
{
    if (m_lineEnd == 0) {
        WriteUInt16(kCarriageReturn);
    } else if (m_lineEnd == 1) {
        WriteUInt16(kLineFeed);
    } else {
        WriteUInt16(kCarriageReturn);
        WriteUInt16(kLineFeed);
    }
}

void CStream::WriteLineEndFor()
{
    if (m_textEncoding == kWideTextEncoding)
        WriteWideLineEnd();
    else
        WriteLineEnd();
}

// Swapping is turned off before the mark is written and stays off, so that the text that follows
// has the same byte order as the mark.
BOOL CStream::WriteByteOrderMark()
{
    SetByteSwap(FALSE);
    WriteUInt16(0xFEFF);
    return m_error == kStreamNoError ? TRUE : FALSE;
}

// Looks for a mark at the current position and consumes it if there is one. A missing mark is no
// failure: the position is restored and the result is still TRUE.
BOOL CStream::ReadByteOrderMark()
{
    const std::uint32_t start = Tell();
    std::uint16_t mark = 0;
    ReadUInt16(mark);
    if (IsEof() || m_error != kStreamNoError) {
        Seek(start); // fewer than two bytes: nothing to consume
    } else if (mark == 0xFFFE) {
        // 0xFFFE is the mark seen with its bytes reversed under the current setting, so the
        // setting is toggled, not simply switched on. If swapping was already on, it goes off.
        SetByteSwap(IsByteSwapped() ? FALSE : TRUE);
    } else if (mark != 0xFEFF) {
        Seek(start);
    }
    return m_error == kStreamNoError ? TRUE : FALSE;
}

// Finding the first other byte means reading it, so the position is moved back by one afterwards.
// At the end of the stream no such byte was read, and stepping back would return to whitespace
// already passed.
void CStream::SkipWhitespace()
{
    std::uint8_t byte = 0;
    for (;;) {
        ReadByte(byte);
        if (IsEof() || m_error != kStreamNoError || std::isspace(byte) == 0)
            break;
    }
    if (!IsEof())
        SeekRelative(-1);
}

// Numbers as text

void CStream::SetFillChar(char fill)
{
    m_fillChar = fill;
    BuildFormat();
}

// A radix outside 2 to 36 is ignored and the old one stays. The radix is not part of m_format, so
// no rebuild is needed.
void CStream::SetRadix(std::uint8_t radix)
{
    if (radix >= 2 && radix <= 36)
        m_radix = radix;
}

void CStream::SetPrecision(std::uint8_t precision)
{
    m_precision = precision;
    BuildFormat();
}

void CStream::SetWidth(std::uint8_t width)
{
    m_width = width;
    BuildFormat();
}

void CStream::SetLeftJustify(BOOL left)
{
    m_leftJustify = left ? 1 : 0;
    BuildFormat();
}

// Builds the shared front of the printf pattern and notes in m_formatArgs which '*' arguments it
// needs: 0 none, 1 width, 2 precision, 3 both. Width 8, fill '0' and precision 2 give "%0*.*" and
// 3. Zero means "not set" for width and precision, so a double with precision 0 gets printf's
// default of six decimals.
void CStream::BuildFormat()
{
    m_format = "%";
    m_formatArgs = 0;
    if (m_leftJustify != 0)
        m_format += '-';
    if (m_width != 0) {
        if (m_fillChar != ' ')
            m_format += '0';
        m_format += '*';
        m_formatArgs = 1;
    }
    if (m_precision != 0) {
        m_format += ".*";
        m_formatArgs = m_formatArgs == 1 ? 3 : 2;
    }
}

// kind tells what value points to: 0 is int32_t, 1 is uint32_t, anything else is double. The
// conversion must agree with it, because the integers are passed as long or unsigned long to suit
// the 'l' in the pattern.
BOOL CStream::WriteNumberPattern(const char* conversion, const void* value, int kind)
{
    // The pattern is made only of "%", "-", "0", "*", ".*" and a fixed conversion.
    const std::string pattern = m_format + conversion;
    // Large enough for the longest double: a sign, 309 digits, a point and 255 decimals make 566
    // characters.
    std::array<char, 1024> text{};
    const int width = m_width;
    const int precision = m_precision;
    int length = 0;
    CNumericCLocale numeric;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The arguments passed must follow m_formatArgs exactly, as printf can't check them against
    // the pattern. Width and precision are int because '*' takes an int.
    auto print = [&](auto number) {
        switch (m_formatArgs) {
        case 1: return std::snprintf(text.data(), text.size(), pattern.c_str(), width, number);
        case 2: return std::snprintf(text.data(), text.size(), pattern.c_str(), precision, number);
        case 3:
            return std::snprintf(text.data(), text.size(), pattern.c_str(), width, precision,
                                 number);
        default: return std::snprintf(text.data(), text.size(), pattern.c_str(), number);
        }
    };
#pragma GCC diagnostic pop
    if (kind == 0)
        length = print(static_cast<long>(*static_cast<const std::int32_t*>(value)));
    else if (kind == 1)
        length = print(static_cast<unsigned long>(*static_cast<const std::uint32_t*>(value)));
    else
        length = print(*static_cast<const double*>(value));
    // A negative length means that formatting failed, and nothing is written. snprintf returns the
    // length it wanted, so the count is capped at what the buffer holds without its final zero.
    if (length > 0)
        Write(text.data(), std::min<std::uint32_t>(static_cast<std::uint32_t>(length),
                                                   static_cast<std::uint32_t>(text.size() - 1)));
    return m_error == kStreamNoError ? TRUE : FALSE;
}

// With radix 16 or 8 the value goes through uint32_t first: -1 prints as ffffffff, where widening
// it directly to a 64-bit long would give sixteen digits. Any other radix prints signed decimal.
CStream& CStream::WriteNumberText(std::int32_t value)
{
    if (m_radix == 16 || m_radix == 8) {
        // The 32-bit pattern of the value, as the unsigned conversions show it.
        const auto bits = static_cast<std::uint32_t>(value);
        WriteNumberPattern(m_radix == 16 ? "lx" : "lo", &bits, 1);
    } else {
        WriteNumberPattern("ld", &value, 0);
    }
    return *this;
}

CStream& CStream::WriteNumberText(std::uint32_t value)
{
    WriteNumberPattern(m_radix == 16 ? "lx" : (m_radix == 8 ? "lo" : "lu"), &value, 1);
    return *this;
}

CStream& CStream::WriteNumberText(double value)
{
    WriteNumberPattern("lf", &value, 2);
    return *this;
}

template <class T, class Convert>
CStream& CStream::ReadNumberWith(T& value, Convert convert)
{
    // Reads ahead up to 20 characters, converts, and seeks to the first one not used. With "
    // 42,7" at offset 0, start is 2, two characters are consumed and the position ends at 4, on
    // the comma.
    SkipWhitespace();
    if (!IsEof() && m_error == kStreamNoError) {
        const std::uint32_t start = Tell();
        // The extra element stays zero and terminates the text even when all 20 characters are
        // filled.
        std::array<char, kMaxNumberText + 1> text{};
        const std::uint32_t got = Read(text.data(), kMaxNumberText);
        if (got != 0 && m_error == kStreamNoError) {
            char* end = text.data();
            {
                CNumericCLocale numeric;
                errno = 0;
                value = convert(text.data(), &end);
            }
            const auto consumed = static_cast<std::uint32_t>(end - text.data());
            // The conversion leaves end at the beginning when it finds no number. In that case
            // value has already been overwritten with the converter's result, and the error below
            // tells the caller not to use it.
            if (consumed != 0) {
                Seek(start + consumed);
                // The read-ahead may have met the end of the stream although the number itself was
                // complete.
                m_flags &= ~kEof;
                return *this;
            }
        }
        // Returns to the character that could not be converted; the whitespace before it stays
        // skipped.
        Seek(start);
    }
    SetError(kStreamGeneralError);
    return *this;
}

CStream& CStream::ReadNumberText(std::int32_t& value)
{
    const int radix = m_radix;
    return ReadNumberWith(value, [radix](const char* text, char** end) {
        const long number = std::strtol(text, end, radix);
        // long can be wider than 32 bits, so the value is limited before narrowing: "5000000000"
        // gives 2147483647 instead of a wrapped number.
        return static_cast<std::int32_t>(
            std::clamp<long>(number, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()));
    });
}

CStream& CStream::ReadNumberText(std::uint32_t& value)
{
    const int radix = m_radix;
    return ReadNumberWith(value, [radix](const char* text, char** end) {
        const unsigned long number = std::strtoul(text, end, radix);
        constexpr unsigned long kTop = std::numeric_limits<std::uint32_t>::max();
        // A negated number wraps to 32 bits as it would in a 32-bit unsigned long.
        if (number > kTop && number < std::numeric_limits<unsigned long>::max() - kTop)
            return std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t>(number);
    });
}

CStream& CStream::ReadNumberText(double& value)
{
    return ReadNumberWith(value,
                          [](const char* text, char** end) { return std::strtod(text, end); });
}

// Scrambling

std::uint8_t CStream::DeriveScrambleMask(const std::uint8_t* key, std::size_t length,
                                         std::uint32_t version)
{
    // No key gives mask 0, whereas a key whose bytes cancel out gets kFallbackScrambleMask at the
    // end.
    if (key == nullptr || length == 0)
        return 0;
    std::uint8_t mask = 0;
    for (std::size_t i = 0; i < length; ++i) {
        mask ^= key[i];
        // Rotating after each byte makes the order of the key matter. Without it, bytes 1, 2 and
        // 2, 1 both give 3. With it, 2, 1 gives 10, while 1, 2 cancels to 0 and takes the
        // fallback.
        if (version > kScrambleVersionThreshold)
            mask = static_cast<std::uint8_t>((mask << 1) | (mask >> 7));
    }
    return mask != 0 ? mask : kFallbackScrambleMask;
}

void CStream::SetScrambleKey(std::string_view key)
{
    // What is buffered belongs to the old mask: it goes to the medium, or is read again.
    SetBufferSize(m_bufferSize);
    // The mask is computed with the m_version in force at this moment.
    m_scrambleKey = std::string(key);
    m_scrambleMask = DeriveScrambleMask(reinterpret_cast<const std::uint8_t*>(key.data()),
                                        key.size(), m_version);
}

// Works through a scratch buffer because the caller's data must stay unchanged; 2500 bytes go out
// as 1024, 1024 and 452. Scrambling keeps the length, so the result counts source bytes, and a
// short DoWrite ends the loop with what was accepted so far.
std::uint32_t CStream::WriteScrambled(const void* data, std::uint32_t count)
{
    std::array<std::uint8_t, kScramblePiece> scratch{};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t written = 0;
    while (written < count) {
        const std::uint32_t piece = std::min(count - written, kScramblePiece);
        for (std::uint32_t i = 0; i < piece; ++i)
            scratch[i] = ScrambleByte(bytes[written + i], m_scrambleMask);
        const std::uint32_t put = DoWrite(scratch.data(), piece);
        written += put;
        if (put < piece)
            break;
    }
    return written;
}

// Works in place. Each byte depends on the mask alone and not on its position, so a buffer filled
// from any offset can be converted by itself.
void CStream::UnscrambleBuffer(void* data, std::uint32_t count) const
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    for (std::uint32_t i = 0; i < count; ++i)
        bytes[i] = UnscrambleByte(bytes[i], m_scrambleMask);
}
