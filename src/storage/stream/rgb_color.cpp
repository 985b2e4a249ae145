#include "storage/stream/rgb_color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::array<DWORD, CRgbColor::kPredefinedCount> kPredefinedColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF,
    0x000000, 0xC0C0C0, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000,
};

constexpr double kContrastStep = 0.4985;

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
    return NearestLong(sum * 0.3333333333);
}

void CRgbColor::IncreaseLuminance(BYTE amount)
{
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
    ApplyContrast((128.0 - amount * kContrastStep) / 128.0);
}

void CRgbColor::ApplyContrast(double factor)
{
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

DWORD CRgbColor::GetPredefinedColor(WORD index)
{
    return index < kPredefinedCount ? kPredefinedColors[index] : 0;
}
