// The HTML and RTF forms of a text block: its text written run by run with each character
// run's font, size, colour and style, for documents that other programs read.

#include "core/font_table.h"
#include "core/text_utilities.h"
#include "platform/text/win_format.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <string_view>

namespace {

/// The runs' style bits and the HTML element and RTF control word of each, in writing order.
struct StyleWord {
    BYTE bit;
    const char* html;
    const char* rtf;
};
constexpr StyleWord kStyleWords[] = {
    {CharRun::kBold, "b", "\\b"},
    {CharRun::kItalic, "i", "\\i"},
    {CharRun::kUnderline, "u", "\\ul"},
    {CharRun::kStrikeout, "s", "\\strike"},
};

/// Appends the text with the characters HTML reserves written as entities.
void AppendHtmlEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
}

/// The index of the first colour of the table with the same red, green and blue; -1 when none.
int FindColor(const std::vector<COLORREF>& colors, COLORREF color)
{
    const COLORREF rgb = color & 0x00FFFFFF;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if ((colors[i] & 0x00FFFFFF) == rgb)
            return static_cast<int>(i);
    }
    return -1;
}

void WriteText(std::FILE* file, const std::string& text)
{
    if (file && !text.empty())
        std::fwrite(text.data(), 1, text.size(), file);
}

} // namespace

void CTextBlock::BuildHtml(std::string& out) const
{
    const std::string text = TheText.GetText();
    const int length = static_cast<int>(text.size());
    int previousEnd = 0;
    for (const auto& run : m_Character) {
        if (!run)
            continue;
        const CDrawContext* context = GetContext();
        const FontDescription& font =
            context ? context->GetFontDescription(run->Font.GetInt()) : g_DefaultFontDescription;
        out += FormatWin("<font size=%d face=\"", FontSizeToHtmlSize(run->Size.GetInt()));
        AppendHtmlEscaped(out, font.GetName());
        out += ",Arial,Helvetica,Tahoma,Verdana,Geneva\" color=\"#";
        out += ColorToHex(ColorOf(run->Color.GetByte()));
        out += "\">";
        const BYTE style = run->Style.GetByte();
        for (const StyleWord& word : kStyleWords) {
            if (style & word.bit)
                out += std::string("<") + word.html + ">";
        }
        // Runs whose End lies outside the text, or before the previous one, write what
        // lies between.
        const int end = std::clamp(static_cast<int>(run->End), previousEnd, length);
        for (int i = previousEnd; i < end; ++i) {
            if (text[i] == '\n')
                out += "<BR>";
            else
                AppendHtmlEscaped(out, std::string_view(&text[i], 1));
        }
        previousEnd = end;
        for (auto word = std::rbegin(kStyleWords); word != std::rend(kStyleWords); ++word) {
            if (style & word->bit)
                out += std::string("</") + word->html + ">";
        }
        out += "</font>\n";
    }
}

void CTextBlock::WriteHtml(std::FILE* file) const
{
    std::string out;
    BuildHtml(out);
    WriteText(file, out);
}

void CTextBlock::BuildRtf(std::string& out, const std::vector<COLORREF>& colors) const
{
    const std::string text = TheText.GetText();
    if (text.empty())
        return;
    const int length = static_cast<int>(text.size());
    out += "{";
    if (TextBkgnd.GetByte() != 0) {
        const int k = FindColor(colors, ColorOf(TextBkgnd.GetByte() - 1));
        if (k >= 0)
            out += FormatWin("\\highlight%d", k);
    }
    int colorIndex = 1;
    bool paragraphSeen = false;
    int previousEnd = 0;
    for (const auto& run : m_Character) {
        if (!run)
            continue;
        const int found = FindColor(colors, ColorOf(run->Color.GetByte()));
        if (found >= 0)
            colorIndex = found;
        const BYTE style = run->Style.GetByte();
        for (const StyleWord& word : kStyleWords) {
            if (style & word.bit)
                out += word.rtf;
        }
        out +=
            FormatWin("\\f%d\\fs%d\\cf%d ", run->Font.GetInt(), 2 * run->Size.GetInt(), colorIndex);
        const int end = std::clamp(static_cast<int>(run->End), previousEnd, length);
        for (int i = previousEnd; i < end; ++i) {
            if (text[i] == '\n') {
                // Each control word keeps its delimiting space, so that a letter or digit
                // after the line feed stays text ("\par d", not "\pard").
                out += "\\par ";
                if (!paragraphSeen)
                    out += "\\sb0 ";
                paragraphSeen = true;
            } else {
                const char c[2] = {text[i], '\0'};
                out += c[0] == '\0' ? std::string() : RtfEscapeChar(c);
            }
        }
        previousEnd = end;
        for (auto word = std::rbegin(kStyleWords); word != std::rend(kStyleWords); ++word) {
            if (style & word->bit)
                out += std::string(word->rtf) + "0";
        }
    }
    out += "}\\par\\sb0";
}

void CTextBlock::WriteRtf(std::FILE* file, const void* /*unused*/,
                          const std::vector<COLORREF>& colors) const
{
    std::string out;
    BuildRtf(out, colors);
    WriteText(file, out);
}
