/*
 * Walks pattern and text with one index each, without recursion or allocation. CScan yields '\0'
 * past either end, so looking ahead needs no bounds check, while IsEnd tells a real end from a
 * zero character in the data.
 */
#include "storage/stream/wildcard.h"

#include <cstddef>

namespace {

/// A view read as a zero-terminated string: '\0' past its end.
class CScan {
public:
    explicit CScan(std::string_view text) : m_Text(text) {}

    char At(std::size_t i) const { return i < m_Text.size() ? m_Text[i] : '\0'; }
    bool IsEnd(std::size_t i) const { return i >= m_Text.size(); }

private:
    std::string_view m_Text;
};

} // namespace

int MatchWildcard(std::string_view patternText, std::string_view textText)
{
    const CScan pattern(patternText);
    const CScan text(textText);
    std::size_t p = 0;
    std::size_t t = 0;
    bool starSeen = false;
    std::size_t back = 0; // pattern steps since the last '*'

    // The loop continues past the pattern's end while a '*' is active, since leftover text can
    // still be absorbed. With "*b" and "bab", the first 'b' uses up the pattern, the mismatch with
    // 'a' resumes the search, and the last 'b' completes the match.
    while (!pattern.IsEnd(p) || starSeen) {
        // Decided before a backslash is skipped, so the '*' in "\*" is compared as an ordinary
        // character.
        bool asStar = pattern.At(p) == '*';
        if (pattern.At(p) == '?') {
            if (text.IsEnd(t))
                return 0;
        } else if (!asStar) {
            if (pattern.At(p) == '\\' && (pattern.At(p + 1) == '?' || pattern.At(p + 1) == '*'))
                ++p;
            if (pattern.At(p) != text.At(t)) {
                if (back == 0)
                    return 0;
                // Try the part after the last '*' again, further on in the text.
                p = back <= p ? p - back : 0;
                asStar = true;
            }
        }
        if (asStar) {
            while (pattern.At(p) == '*')
                ++p;
            // A '*' at the end accepts whatever text remains, even none.
            if (pattern.IsEnd(p))
                return 1;
            starSeen = true;
            back = 0;
            if (text.IsEnd(t))
                return pattern.IsEnd(p) ? 1 : 0;
            while (text.At(t) != pattern.At(p)) {
                if (pattern.At(p) == '?') {
                    ++p;
                    while (pattern.At(p) == '*')
                        ++p;
                }
                ++t;
                if (text.IsEnd(t))
                    return pattern.IsEnd(p) ? 1 : 0;
            }
        }
        if (!pattern.IsEnd(p))
            ++p;
        if (!text.IsEnd(t))
            ++t;
        else
            starSeen = false;
        if (starSeen)
            ++back;
    }
    return text.IsEnd(t) && pattern.IsEnd(p) ? 1 : 0;
}
