/*
 * Stands in for a real font, so that layout tests can work out their expected numbers by hand.
 * SelectFont stores the font, and every later metric and width is scaled from its height. Both
 * extent methods walk the text through ForEachCharacter, so they agree on character bounds and
 * advances. The public fields let a test set what is reported, count calls and hook into font
 * selection.
 */
#pragma once

#include "platform/text/code_page.h"
#include "text/text_measurer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

/// Fixed metrics at 96 dots per inch (0.4 pixels per 0.1 mm, so a pixel is 2.5 units at drawing
/// scale 1). A font of LOGFONT height -14 (10 points) has ascent 8, descent 2, external leading 1
/// and advances ' ' 2, '-' 2, '\t' 3, '\n' 0 and 4 for every other character; a double-byte
/// character of the font's code page advances 8. Other heights scale it all by height / 14.
class CFixedTextMeasurer : public CTextMeasurer {
public:
    bool IsScreenResolution() const override { return m_bScreen; }
    // Only reported: changing m_LogPixels does not scale the widths or metrics given here.
    int GetLogPixelsX() const override { return m_LogPixels; }
    int GetLogPixelsY() const override { return m_LogPixels; }
    void SelectFont(const LOGFONT& logFont) override
    {
        m_Font = logFont;
        ++m_Selections;
        // Called after the font is stored, so a hook that measures text already gets the new font.
        if (m_OnSelect)
            m_OnSelect(logFont);
    }
    // Does nothing, so the font selected last stays in effect.
    void RestoreFont() override {}
    TEXTMETRIC GetTextMetrics() const override
    {
        TEXTMETRIC tm{};
        tm.tmAscent = Scaled(8);
        tm.tmDescent = Scaled(2);
        // The sum of the rounded parts: at height -20 they are 11 and 3, giving 14.
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmExternalLeading = Scaled(1);
        return tm;
    }
    CSize GetTextExtent(std::string_view text) const override
    {
        int width = 0;
        // Each advance is rounded before it is added. At height -20 a letter takes 6, so three
        // take 18, not the 17 of rounding once.
        ForEachCharacter(text, [&](std::size_t, std::size_t, int advance) { width += advance; });
        const TEXTMETRIC tm = GetTextMetrics();
        return CSize(width, tm.tmHeight);
    }
    int GetTextExtentExPoint(std::string_view text, int maxExtent, std::vector<int>& extents,
                             SIZE& size) const override
    {
        // One place for each byte, not for each character.
        extents.assign(text.size(), 0);
        int total = 0;
        int fit = 0;
        bool fits = true;
        ForEachCharacter(text, [&](std::size_t pos, std::size_t bytes, int advance) {
            total += advance;
            fits = fits && total <= maxExtent;
            // Counts bytes, and takes a double-byte character whole or not at all. For "ab c" and
            // a limit of 9 the totals are 4, 8, 10 and 14, so 2 bytes fit.
            if (fits)
                fit += static_cast<int>(bytes);
            // Both bytes of a double-byte character get the total after it.
            for (std::size_t b = 0; b < bytes; ++b)
                extents[pos + b] = total;
        });
        // Covers the whole text, including what did not fit.
        size = SIZE{total, GetTextMetrics().tmHeight};
        ++m_ExtentExCalls;
        return fit;
    }

    int Scaled(int value) const
    {
        // Zero, as before the first selection, and positive heights count as 14, which leaves
        // values unscaled.
        const double height = m_Font.lfHeight < 0 ? -m_Font.lfHeight : 14;
        return static_cast<int>(std::lround(value * height / 14.0));
    }

    bool m_bScreen = true;
    int m_LogPixels = 96;
    LOGFONT m_Font{};
    int m_Selections = 0;
    mutable int m_ExtentExCalls = 0;
    std::function<void(const LOGFONT&)> m_OnSelect;

private:
    template <class F>
    void ForEachCharacter(std::string_view text, F f) const
    {
        const int codePage = TextCodePageOfCharset(m_Font.lfCharSet);
        // Ends only because NextCharPos moves past pos each time.
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t next = NextCharPos(text, pos, codePage);
            int advance = 4;
            if (next - pos == 2)
                advance = 8;
            else if (text[pos] == ' ' || text[pos] == '-')
                advance = 2;
            else if (text[pos] == '\t')
                advance = 3;
            else if (text[pos] == '\n')
                advance = 0;
            f(pos, next - pos, Scaled(advance));
            pos = next;
        }
    }
};
