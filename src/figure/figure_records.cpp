#include "figure/figure_records.h"

namespace {

constexpr BYTE kWhite = 15;

} // namespace

FillFormat::FillFormat()
{
    FillForegnd.SetValue(kWhite);
}

FillFormat::FillFormat(const FillFormat& other)
{
    *this = other;
}

FillFormat& FillFormat::operator=(const FillFormat& other)
{
    if (this == &other)
        return *this;
    FillForegnd.CopyFrom(other.FillForegnd);
    FillBackgnd = other.FillBackgnd;
    ShadowForegnd = other.ShadowForegnd;
    ShadowBackgnd = other.ShadowBackgnd;
    FillPattern = other.FillPattern;
    ShadowPattern = other.ShadowPattern;
    return *this;
}
