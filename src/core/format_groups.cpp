/*
 * Copies and compares the groups of cells that make up fill, transform, text block, character and
 * paragraph formats. Every function names its cells one by one, so a new cell has to be added by
 * hand to the copy and, for the two run types, to the comparison as well. The run types copy
 * through CopyFormat, which their copy constructors share.
 */
#include "core/format_groups.h"

FillFormat::FillFormat()
{
    FillForegnd.SetValue(15);
}

// The members are built with their own defaults first and then overwritten by the assignment, so
// the 15 of the default constructor plays no part here.
FillFormat::FillFormat(const FillFormat& other)
{
    *this = other;
}

FillFormat& FillFormat::operator=(const FillFormat& other)
{
    if (this == &other)
        return *this;
    // Only this member is copied through CopyFrom; the other five use their own assignment.
    FillForegnd.CopyFrom(other.FillForegnd);
    FillBackgnd = other.FillBackgnd;
    ShadowForegnd = other.ShadowForegnd;
    ShadowBackgnd = other.ShadowBackgnd;
    FillPattern = other.FillPattern;
    ShadowPattern = other.ShadowPattern;
    return *this;
}

TransformCells& TransformCells::operator=(const TransformCells& other)
{
    if (this == &other)
        return *this;
    Width.CopyFrom(other.Width);
    Height.CopyFrom(other.Height);
    Angle.CopyFrom(other.Angle);
    OriginX.CopyFrom(other.OriginX);
    OriginY.CopyFrom(other.OriginY);
    FlipX.CopyFrom(other.FlipX);
    FlipY.CopyFrom(other.FlipY);
    LocPinX.CopyFrom(other.LocPinX);
    LocPinY.CopyFrom(other.LocPinY);
    return *this;
}

TextTransform& TextTransform::operator=(const TextTransform& other)
{
    if (this == &other)
        return *this;
    TextWidth.CopyFrom(other.TextWidth);
    TextHeight.CopyFrom(other.TextHeight);
    TextAngle.CopyFrom(other.TextAngle);
    TextOriginX.CopyFrom(other.TextOriginX);
    TextOriginY.CopyFrom(other.TextOriginY);
    TextPinX.CopyFrom(other.TextPinX);
    TextPinY.CopyFrom(other.TextPinY);
    return *this;
}

TextBlockFormat& TextBlockFormat::operator=(const TextBlockFormat& other)
{
    if (this == &other)
        return *this;
    VerticalAlign.CopyFrom(other.VerticalAlign);
    TopMargin.CopyFrom(other.TopMargin);
    BottomMargin.CopyFrom(other.BottomMargin);
    LeftMargin.CopyFrom(other.LeftMargin);
    RightMargin.CopyFrom(other.RightMargin);
    TextBkgnd.CopyFrom(other.TextBkgnd);
    return *this;
}

// The size is set as an integer and is read back with GetInt in the comparison and in
// GetAttribute.
CharRun::CharRun()
{
    Size.SetInt(10);
}

CharRun::CharRun(const CharRun& other)
{
    CopyFormat(other);
}

// End is copied along with the cells, so a caller that wants to keep its own End has to save it
// first.
void CharRun::CopyFormat(const CharRun& other)
{
    if (this == &other)
        return;
    End = other.End;
    Font.CopyFrom(other.Font);
    Color.CopyFrom(other.Color);
    Style.CopyFrom(other.Style);
    Spare1.CopyFrom(other.Spare1);
    Size.CopyFrom(other.Size);
}

// End takes part too: two runs that look alike but end at different places are not the same. Of
// each cell only the value its getter returns is compared.
BOOL CharRun::IsSameFormat(const CharRun& other) const
{
    return End == other.End && Font.GetInt() == other.Font.GetInt() &&
           Color.GetByte() == other.Color.GetByte() && Style.GetByte() == other.Style.GetByte() &&
           Spare1.GetByte() == other.Spare1.GetByte() && Size.GetInt() == other.Size.GetInt();
}

// Answers one attribute per call. mask goes in as the set of wanted attributes and comes out as
// the one answered, chosen in the fixed order of the tests below: asked for Size and Color
// together, it returns the size and leaves mask at Size.
DWORD CharRun::GetAttribute(DWORD& mask) const
{
    // One bit of the group is enough, and mask then becomes the whole group. The result is the
    // full style byte, as it is for StyleBit, so picking out single bits is left to the caller.
    if (mask & CharFormatMask::Effects) {
        mask = CharFormatMask::Effects;
        return Style.GetByte();
    }
    if (mask & CharFormatMask::StyleBit) {
        mask = CharFormatMask::StyleBit;
        return Style.GetByte();
    }
    if (mask & CharFormatMask::Size) {
        mask = CharFormatMask::Size;
        return static_cast<DWORD>(Size.GetInt());
    }
    if (mask & CharFormatMask::Color) {
        mask = CharFormatMask::Color;
        return Color.GetByte();
    }
    if (mask & CharFormatMask::FaceAndCharset) {
        mask = CharFormatMask::FaceAndCharset;
        return static_cast<DWORD>(Font.GetInt());
    }
    // Nothing matched and mask is unchanged. Since 0 can also be a real value, the result alone
    // does not show this.
    return 0;
}

ParaRun::ParaRun(const ParaRun& other)
{
    CopyFormat(other);
}

// As with CharRun, End travels with the cells, and copying a run onto itself does nothing.
void ParaRun::CopyFormat(const ParaRun& other)
{
    if (this == &other)
        return;
    End = other.End;
    LeftInd.CopyFrom(other.LeftInd);
    RightInd.CopyFrom(other.RightInd);
    FirstInd.CopyFrom(other.FirstInd);
    SpacingBefore.CopyFrom(other.SpacingBefore);
    SpacingAfter.CopyFrom(other.SpacingAfter);
    SpacingBetween.CopyFrom(other.SpacingBetween);
    HAlign.CopyFrom(other.HAlign);
}

// Values are compared with == and no tolerance, so indents or spacings that differ only by
// rounding make the runs different.
BOOL ParaRun::IsSameFormat(const ParaRun& other) const
{
    return End == other.End && LeftInd.GetValue() == other.LeftInd.GetValue() &&
           RightInd.GetValue() == other.RightInd.GetValue() &&
           FirstInd.GetValue() == other.FirstInd.GetValue() &&
           SpacingBefore.GetValue() == other.SpacingBefore.GetValue() &&
           SpacingAfter.GetValue() == other.SpacingAfter.GetValue() &&
           SpacingBetween.GetInt() == other.SpacingBetween.GetInt() &&
           HAlign.GetByte() == other.HAlign.GetByte();
}
