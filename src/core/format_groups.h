#pragma once

#include "core/cell.h"
#include "platform/win_types.h"

#include <cstdint>

// The small format groups that figures and text blocks keep as runs of members, each copied as
// a whole. Cells are copied with their formula text, kind and state and then their value; the
// compiled formula is not copied, so a copied formula is compiled again for its new owner.

/// A figure's line: style (0 none, 1 solid, 2..16 dashed), width, colour index, line ends.
struct LineFormat {
    int LineStyle = 1;
    int LineWidth = 1;
    BYTE LineColor = 0;
    int BeginArrow = 0;
    int EndArrow = 0;
    int ArrowSize = 2;

    friend bool operator==(const LineFormat&, const LineFormat&) = default;
};

/// A figure's fill and shadow: colour indexes and fill pattern numbers. Only the foreground
/// colour is a cell (it may hold a formula).
struct FillFormat {
    FillFormat();
    FillFormat(const FillFormat& other);
    FillFormat& operator=(const FillFormat& other);

    CByteCell FillForegnd;
    BYTE FillBackgnd = 0;
    BYTE ShadowForegnd = 0;
    BYTE ShadowBackgnd = 15;
    int FillPattern = 1;
    int ShadowPattern = 0;
};

/// A figure's placement cells, in the order in which code walks them.
struct TransformCells {
    TransformCells() = default;
    TransformCells(const TransformCells& other) { *this = other; }
    TransformCells& operator=(const TransformCells& other);

    CDoubleCell Width;
    CDoubleCell Height;
    CDoubleCell Angle;
    CDoubleCell OriginX;
    CDoubleCell OriginY;
    CBoolCell FlipX;
    CBoolCell FlipY;
    CDoubleCell LocPinX;
    CDoubleCell LocPinY;
};

/// The size, angle and placement of a text block's rectangle inside its figure.
struct TextTransform {
    TextTransform() = default;
    TextTransform(const TextTransform& other) { *this = other; }
    TextTransform& operator=(const TextTransform& other);

    CDoubleCell TextWidth;
    CDoubleCell TextHeight;
    CDoubleCell TextAngle;
    CDoubleCell TextOriginX;
    CDoubleCell TextOriginY;
    CDoubleCell TextPinX;
    CDoubleCell TextPinY;
};

/// A text block's vertical alignment, margins and background colour index.
struct TextBlockFormat {
    TextBlockFormat() = default;
    TextBlockFormat(const TextBlockFormat& other) { *this = other; }
    TextBlockFormat& operator=(const TextBlockFormat& other);

    CByteCell VerticalAlign;
    CDoubleCell TopMargin;
    CDoubleCell BottomMargin;
    CDoubleCell LeftMargin;
    CDoubleCell RightMargin;
    CByteCell TextBkgnd;
};

/// Character-format mask bits of the rich-edit control that name attribute groups of a run.
struct CharFormatMask {
    static constexpr DWORD Effects = 0x0000000F; // bold, italic, underline, strikeout
    static constexpr DWORD StyleBit = 0x01000000;
    static constexpr DWORD FaceAndCharset = 0x28000000;
    static constexpr DWORD Color = 0x40000000;
    static constexpr DWORD Size = 0x80000000;
};

/// One character-format run of a text block: it covers the text up to, not including, End.
struct CharRun {
    static constexpr BYTE kBold = 0x01;
    static constexpr BYTE kItalic = 0x02;
    static constexpr BYTE kUnderline = 0x04;
    static constexpr BYTE kStrikeout = 0x08;
    static constexpr BYTE kStyleBit20 = 0x20;

    /// End 0, Font 0, Size 10, Style 0, Color 0, spares 0.
    CharRun();
    /// New cells, then CopyFormat.
    CharRun(const CharRun& other);
    CharRun& operator=(const CharRun&) = delete;

    /// Copies End, Font, Size, Style, Color and Spare1; Spare2 stays as it is.
    void CopyFormat(const CharRun& other);
    /// End, Font, Color, Style, Spare1 and Size all equal; Spare2 is not compared.
    BOOL IsSameFormat(const CharRun& other) const;

    BOOL IsBold() const { return (Style.GetByte() & kBold) != 0; }
    BOOL IsItalic() const { return (Style.GetByte() & kItalic) != 0; }
    BOOL IsUnderline() const { return (Style.GetByte() & kUnderline) != 0; }
    BOOL IsStrikeout() const { return (Style.GetByte() & kStrikeout) != 0; }
    BOOL IsStyleBit20() const { return (Style.GetByte() & kStyleBit20) != 0; }

    /// The value of the first attribute group the mask touches, narrowing the mask to that
    /// group: the effect bits (0x0F) or the style bit (0x01000000) give Style, 0x80000000 Size,
    /// 0x40000000 Color, face or character set (0x28000000) Font. Another mask stays and gives 0.
    DWORD GetAttribute(DWORD& mask) const;

    int End = 0;
    // The cell formula count at which none of the cells held a formula (0: not known); a copy
    // starts unknown. Compiling the run passes over it while the count has not moved.
    std::uint32_t PlainEpoch = 0;
    CIntCell Font;
    CIntCell Size;
    CByteCell Style;
    CByteCell Color;
    CByteCell Spare1;
    CByteCell Spare2;
};

/// One paragraph-format run of a text block.
struct ParaRun {
    ParaRun() = default;
    /// New cells, then CopyFormat.
    ParaRun(const ParaRun& other);
    ParaRun& operator=(const ParaRun&) = delete;

    /// Copies End and all seven cells.
    void CopyFormat(const ParaRun& other);
    /// End and all seven cells equal.
    BOOL IsSameFormat(const ParaRun& other) const;

    BOOL IsCentered() const { return HAlign.GetByte() == 1; }
    BOOL IsRightAligned() const { return HAlign.GetByte() == 2; }

    int End = 0;
    std::uint32_t PlainEpoch = 0; // as CharRun's
    CDoubleCell LeftInd;
    CDoubleCell RightInd;
    CDoubleCell FirstInd;
    CDoubleCell SpacingBefore;
    CDoubleCell SpacingAfter;
    CIntCell SpacingBetween;
    CByteCell HAlign; // 0 left, 1 centre, 2 right
};
