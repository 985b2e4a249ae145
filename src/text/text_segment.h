#pragma once

#include <cstdint>

/// Flags of a laid-out piece of text (TextSegment::Flags).
struct SegmentFlag {
    static constexpr std::uint16_t SegLineStart = 0x1; // begins a line inside a paragraph
    static constexpr std::uint16_t SegParaStart =
        0x2; // begins a paragraph; the first segment has it
    static constexpr std::uint16_t SegRunStart = 0x4; // first segment a character run produced
    static constexpr std::uint16_t SegWord = 0x10;    // text to draw: a word or a hyphen
    static constexpr std::uint16_t SegSpace = 0x100;  // one or more spaces
    static constexpr std::uint16_t SegBreakAfter =
        0x200;                                         // a line may break after it (hyphen: 0x210)
    static constexpr std::uint16_t SegTab = 0x400;     // a tab
    static constexpr std::uint16_t SegNewline = 0x800; // a newline character (0x801 or 0x802)
    static constexpr std::uint16_t LineHead = SegLineStart | SegParaStart;
};

/// One laid-out piece of a text block's text, in document units. The layout keeps a flat list of
/// them: every line is its head (a segment with SegLineStart or SegParaStart) followed by the
/// pieces up to the next head. A newline character is itself the head of the line that follows it.
struct TextSegment {
    /// Text index just after the piece's last character; for a line head, where the line begins.
    int End = 0;
    /// The piece's width; for a line head, the line's width while breaking lines and, once the
    /// lines are placed, the x of the line's left end.
    double Width = 0.0;
    /// The extent height plus the font's external leading; for a head, the line's height.
    double Height = 0.0;
    /// The font's ascent; for a head, the ascent of the line's tallest piece.
    double Ascent = 0.0;
    std::uint16_t Flags = 0;

    bool IsLineHead() const { return (Flags & SegmentFlag::LineHead) != 0; }
    bool IsParaStart() const { return (Flags & SegmentFlag::SegParaStart) != 0; }
    bool IsRunStart() const { return (Flags & SegmentFlag::SegRunStart) != 0; }
    bool IsWord() const { return (Flags & SegmentFlag::SegWord) != 0; }
    bool IsSpace() const { return (Flags & SegmentFlag::SegSpace) != 0; }
    bool IsTab() const { return (Flags & SegmentFlag::SegTab) != 0; }
    bool IsNewline() const { return (Flags & SegmentFlag::SegNewline) != 0; }
    bool IsBreakAfter() const { return (Flags & SegmentFlag::SegBreakAfter) != 0; }

    friend bool operator==(const TextSegment&, const TextSegment&) = default;
};
