#pragma once

#include "platform/win_types.h"

#include <string_view>

/// The command numbers of the text formatting commands and of the line-end picker.
struct TextCommandId {
    static constexpr UINT TextTool = 1189;
    static constexpr UINT TextBoxTool = 1190;
    static constexpr UINT IncreaseFontSize = 1173;
    static constexpr UINT DecreaseFontSize = 1174;
    static constexpr UINT Bold = 1176;
    static constexpr UINT Italic = 1177;
    static constexpr UINT Underline = 1178;
    static constexpr UINT AlignLeft = 1179;
    static constexpr UINT AlignCentre = 1180;
    static constexpr UINT AlignRight = 1181;
    static constexpr UINT AlignTop = 1183;
    static constexpr UINT AlignMiddle = 1184;
    static constexpr UINT AlignBottom = 1185;
    static constexpr UINT FontNameCombo = 1187;
    static constexpr UINT FontSizeCombo = 1188;
    static constexpr UINT TextColor = 1199;
    static constexpr UINT TextBackground = 1250;
    static constexpr UINT TransparentBackground = 1251;
    static constexpr UINT MoreTextColors = 32992;
    static constexpr UINT MoreBackgroundColors = 32993;
    static constexpr UINT EditText = 32851;
    static constexpr UINT TextData = 32926;
    static constexpr UINT TextAutoExpand = 33236;
    static constexpr UINT FitToText = 33238;
    // The line-end picker.
    static constexpr UINT NoArrows = 32945;
    static constexpr UINT MoreArrows = 32955;
};

/// The notification codes the text toolbar's combo boxes send (the combo box's own numbers).
struct TextComboCode {
    static constexpr int KillFocus = 4;
    static constexpr int SelEndOk = 9;
};

/// The (begin, end) line-end types of a line-end command; FALSE for another command.
BOOL GetLineEndPair(UINT command, int& beginType, int& endType);

/// What a typed font size reads as.
struct FontSizeEntry {
    enum Result { Valid, NotValid, NotPositive };
    Result result = NotValid;
    int points = 0;
};

/// Reads a typed font size: a number, optionally followed by a unit abbreviation of the unit
/// table (leading blanks and one trailing period ignored; another unit than points converts to
/// points; an unknown word is ignored), rounded half up to whole points. 0 (or no number) is
/// not valid, and neither is a size that is not finite or beyond 32767 points; a negative size
/// is not positive.
FontSizeEntry ParseFontSizeEntry(std::string_view text);
