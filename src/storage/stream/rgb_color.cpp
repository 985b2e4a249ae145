/*
 * Does component arithmetic on a packed colour and carries it through a stream, as a 32-bit value
 * or as a record. The adjusting methods unpack the three bytes, compute in a wider type, clamp
 * where needed and repack with RGB. A record opens with a flags word: with its top bit set,
 * component data follows in a plain or compressed layout; without it, the word is an index into
 * the predefined colours.
 */
#include "storage/stream/rgb_color.h"

#include "storage/stream/compressed_values.h"
#include "storage/stream/stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Indexed by the flags word of a record without components, so the order belongs to the stored
// format. The bytes follow CRgbColor's layout, red lowest: index 9 gives 0x0000FF, pure red.
constexpr std::array<DWORD, CRgbColor::kPredefinedCount> kPredefinedColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF,
    0x000000, 0xC0C0C0, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000,
};

// Keeps the contrast divisor above zero: the largest amount, 255, gives 128 - 127.1175 = 0.8825.
constexpr double kContrastStep = 0.4985;

constexpr WORD kHasComponents = 0x8000;
constexpr WORD kTwoBytes = 0x2;
constexpr WORD kOneByte = 0x1;
constexpr int kComponentCount = 3;

/// The record's components in their order: the bytes of bits 16-23, 8-15 and 0-7, each
/// widened to 16 bits by repeating it.
std::array<WORD, kComponentCount> ComponentsOf(DWORD value)
{
    std::array<WORD, kComponentCount> components{};
    // Multiplying by 257 repeats a byte: 0x80 becomes 0x8080. Component 0 comes from bits 16-23,
    // which is blue.
    for (int i = 0; i < kComponentCount; ++i)
        components[i] = static_cast<WORD>(((value >> (16 - 8 * i)) & 0xFF) * 257);
    return components;
}

/// The colour built from the high bytes of the record's components.
DWORD ValueOf(const std::array<WORD, kComponentCount>& components)
{
    DWORD value = 0;
    for (int i = 0; i < kComponentCount; ++i)
        value |= static_cast<DWORD>(components[i] >> 8) << (16 - 8 * i);
    return value;
}

WORD ComponentBits(WORD flags, int component)
{
    // Each component has four flag bits, of which the lower two count: 0x8200 gives 2 for
    // component 2 and 0 for the others.
    return static_cast<WORD>((flags >> (4 * component)) & 0x3);
}

BYTE ClampToByte(LONG value)
{
    return static_cast<BYTE>(std::clamp<LONG>(value, 0, 255));
}

} // namespace

LONG NearestLong(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    // The limits are checked before the cast, since casting a double outside LONG's range is
    // undefined.
    if (rounded >= static_cast<double>(std::numeric_limits<LONG>::max()))
        return std::numeric_limits<LONG>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<LONG>::min()))
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(rounded);
}

void CRgbColor::SetRed(BYTE red)
{
    m_Value = RGB(red, GetGreen(), GetBlue());
}

void CRgbColor::SetGreen(BYTE green)
{
    m_Value = RGB(GetRed(), green, GetBlue());
}

void CRgbColor::SetBlue(BYTE blue)
{
    m_Value = RGB(GetRed(), GetGreen(), blue);
}

LONG CRgbColor::GetColorError(const CRgbColor& other) const
{
    const int sum = std::abs(GetRed() - other.GetRed()) + std::abs(GetGreen() - other.GetGreen()) +
                    std::abs(GetBlue() - other.GetBlue());
    // A sum of 2 gives 0.67 and so 1; the largest sum, 765, gives 255.
    return NearestLong(sum * 0.3333333333);
}

void CRgbColor::IncreaseLuminance(BYTE amount)
{
    // The operands are promoted to int, so 200 + 100 reaches the clamp as 300 instead of wrapping
    // to 44.
    m_Value = RGB(ClampToByte(GetRed() + amount), ClampToByte(GetGreen() + amount),
                  ClampToByte(GetBlue() + amount));
}

void CRgbColor::DecreaseLuminance(BYTE amount)
{
    m_Value = RGB(ClampToByte(GetRed() - amount), ClampToByte(GetGreen() - amount),
                  ClampToByte(GetBlue() - amount));
}

void CRgbColor::IncreaseContrast(BYTE amount)
{
    if (amount == 0)
        return;
    ApplyContrast(128.0 / (128.0 - amount * kContrastStep));
}

void CRgbColor::DecreaseContrast(BYTE amount)
{
    if (amount == 0)
        return;
    // The reciprocal of the factor IncreaseContrast uses for the same amount; rounding and
    // clamping can still keep the pair from restoring a colour.
    ApplyContrast((128.0 - amount * kContrastStep) / 128.0);
}

void CRgbColor::ApplyContrast(double factor)
{
    // The offset holds 128 fixed. With a factor of 2 it is -128, so 100 becomes 72 and 200 becomes
    // 272, clamped to 255.
    const double offset = 128.0 - factor * 128.0;
    const auto stretch = [&](BYTE component) {
        return ClampToByte(NearestLong(component * factor + offset));
    };
    m_Value = RGB(stretch(GetRed()), stretch(GetGreen()), stretch(GetBlue()));
}

void CRgbColor::Invert()
{
    m_Value = RGB(static_cast<BYTE>(255 - GetRed()), static_cast<BYTE>(255 - GetGreen()),
                  static_cast<BYTE>(255 - GetBlue()));
}

CStream& CRgbColor::Write(CStream& stream, ColorForm form) const
{
    if (form == ColorForm::Value)
        return stream.WriteUInt(m_Value);
    return WriteRecord(stream);
}

CStream& CRgbColor::Read(CStream& stream, ColorForm form)
{
    if (form == ColorForm::Record)
        return ReadRecord(stream);
    DWORD value = 0;
    stream.ReadUInt(value);
    // The top byte is cleared whatever was stored, since comparison covers the whole value.
    m_Value = value & 0x00FFFFFF;
    return stream;
}

CStream& CRgbColor::WriteRecord(CStream& stream) const
{
    const auto components = ComponentsOf(m_Value);
    if (stream.GetCompressMode() != kCompressedForm) {
        stream.WriteUInt16(kHasComponents);
        for (const WORD component : components)
            stream.WriteUInt16(component);
        return stream;
    }

    // The flags tell the reader how many bytes each component takes, and zero components take
    // none. For 0x0000FF, components 0 and 1 are zero and component 2 is 0xFFFF, so the flags are
    // 0x8200 and two bytes follow.
    WORD flags = kHasComponents;
    std::array<BYTE, 2 * kComponentCount> bytes{};
    std::uint32_t length = 0;
    for (int i = 0; i < kComponentCount; ++i) {
        const auto low = static_cast<BYTE>(components[i] & 0xFF);
        const auto high = static_cast<BYTE>(components[i] >> 8);
        if (low != 0) {
            flags = static_cast<WORD>(flags | (kTwoBytes << (4 * i)));
            bytes[length++] = low;
            bytes[length++] = high;
        } else if (high != 0) {
            flags = static_cast<WORD>(flags | (kOneByte << (4 * i)));
            bytes[length++] = high;
        }
    }
    stream.WriteUInt16(flags);
    stream.Write(bytes.data(), length);
    return stream;
}

CStream& CRgbColor::ReadRecord(CStream& stream)
{
    WORD flags = 0;
    stream.ReadUInt16(flags);
    if ((flags & kHasComponents) == 0) {
        m_Value = GetPredefinedColor(flags);
        return stream;
    }

    std::array<WORD, kComponentCount> components{};
    if (stream.GetCompressMode() != kCompressedForm) {
        for (WORD& component : components)
            stream.ReadUInt16(component);
        m_Value = ValueOf(components);
        return stream;
    }
    for (int i = 0; i < kComponentCount; ++i) {
        const WORD bits = ComponentBits(flags, i);
        BYTE first = 0;
        // The two-byte bit wins when both are set; with neither, nothing is read and the component
        // stays 0.
        if ((bits & kTwoBytes) != 0) {
            BYTE second = 0;
            stream.ReadByte(first).ReadByte(second);
            components[i] = static_cast<WORD>(first * 256 + second);
        } else if ((bits & kOneByte) != 0) {
            stream.ReadByte(first);
            components[i] = static_cast<WORD>(first * 256);
        }
    }
    m_Value = ValueOf(components);
    return stream;
}

DWORD CRgbColor::GetPredefinedColor(WORD index)
{
    return index < kPredefinedCount ? kPredefinedColors[index] : 0;
}
