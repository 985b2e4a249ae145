// Measuring texts laid out with the block's formats, for the formula functions TEXTWIDTH and
// TEXTHEIGHT.

#include "core/format_groups.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {

constexpr double kTabStep = 127.0; // 0.1 mm, at drawing scale 1

enum class PieceKind { Word, Space, Tab, Hyphen, Newline };

// A measured piece of a line: a word, spaces, a tab, a hyphen (a line may break after it) or a
// newline (which begins the next line).
struct Piece {
    PieceKind kind = PieceKind::Word;
    int begin = 0;
    int end = 0;
    int run = 0;
    double width = 0.0;
    double height = 0.0;
    bool endsParagraph = false; // a newline that ends its paragraph run
};

// The screen's pixels per 0.1 mm, rounded to whole pixels per millimetre as the layout measures.
double ScreenPixelsPerUnit(int pixelsPerInch)
{
    return std::floor(pixelsPerInch / 25.4 + 0.5) / 10.0;
}

} // namespace

double CTextBlock::NextTabStop(double x) const
{
    const double step = kTabStep * GetScale();
    if (!(step > 0.0))
        return x;
    return std::floor(x / step) * step + step;
}

double CTextBlock::MeasureTextWidth(const std::string& text, double width, int wrap)
{
    const Extent extent = Layout(text, width, wrap != 0);
    return extent.width + GetScale() * (LeftMargin.GetValue() + RightMargin.GetValue());
}

double CTextBlock::MeasureTextHeight(const std::string& text, double width)
{
    const Extent extent = Layout(text, width, true);
    return extent.height + GetScale() * (TopMargin.GetValue() + BottomMargin.GetValue());
}

// Lays the text out with the block's runs in a box of the given width, measuring at screen
// resolution, and answers the extent the placed lines cover. Each character run is measured
// with its own font; the last run reaches to the end of the text. With wrapAndAlign, lines
// break after spaces and hyphens (a word longer than the line is split) and are aligned.
CTextBlock::Extent CTextBlock::Layout(const std::string& text, double width, bool wrapAndAlign)
{
    const double scale = GetScale();
    const double marginAvail =
        std::max(width - scale * (LeftMargin.GetValue() + RightMargin.GetValue()), 0.0);
    if (m_Character.empty() || m_Paragraf.empty() || !(scale > 0.0))
        return {};

    CDC dc;
    if (!dc.CreateIC("DISPLAY", nullptr, nullptr, nullptr))
        return {};
    const double sx = ScreenPixelsPerUnit(dc.GetDeviceCaps(LOGPIXELSX)) / scale;
    const double sy = ScreenPixelsPerUnit(dc.GetDeviceCaps(LOGPIXELSY)) / scale;
    if (!(sx > 0.0) || !(sy > 0.0))
        return {};

    // One font per character run: the face and character set of its entry in the drawing's
    // font list; a font that is missing here is measured as Arial.
    CDrawContext* context = GetContext();
    CDrawing* drawing = context ? context->GetDrawing() : nullptr;
    std::vector<std::unique_ptr<CFont>> fonts;
    fonts.reserve(m_Character.size());
    for (const auto& runPointer : m_Character) {
        const CharRun& run = *runPointer;
        LOGFONT logFont;
        const BYTE style = run.Style.GetByte();
        logFont.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
        logFont.lfItalic = (style & 2) ? 1 : 0;
        logFont.lfUnderline = (style & 4) ? 1 : 0;
        logFont.lfStrikeOut = (style & 8) ? 1 : 0;
        const int index = run.Font.GetInt();
        const std::string face = drawing ? drawing->GetFontFaceName(index) : "Arial";
        std::strncpy(logFont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        if (drawing)
            logFont.lfCharSet = drawing->GetFontRecord(index).charset;
        const int height = TruncateToInt(sy * scale * run.Size.GetInt() * 254.0 / 72.0 + 0.5);
        logFont.lfHeight = height > 0 ? -height : -1;
        auto font = std::make_unique<CFont>();
        font->CreateFontIndirect(&logFont);
        fonts.push_back(std::move(font));
    }
    CFont* previousFont = dc.SelectObject(fonts.front().get());
    auto selectRun = [&](int run, TEXTMETRIC& metrics) {
        dc.SelectObject(fonts[static_cast<std::size_t>(run)].get());
        dc.GetTextMetrics(&metrics);
    };

    // ---- The pieces, run by run.
    const int length = static_cast<int>(text.size());
    std::vector<Piece> pieces;
    std::vector<double> newlineHeights(m_Character.size(), 0.0);
    int position = 0;
    std::size_t paragraph = 0;
    for (std::size_t r = 0; r < m_Character.size() && (position < length || r == 0); ++r) {
        const int run = static_cast<int>(r);
        TEXTMETRIC metrics;
        selectRun(run, metrics);
        const double extLead = metrics.tmExternalLeading / sy;
        newlineHeights[r] = dc.GetTextExtent("\n").cy / sy + extLead;
        const bool lastRun = r + 1 == m_Character.size();
        const int runEnd = lastRun ? length : std::clamp(m_Character[r]->End, position, length);
        auto measure = [&](int begin, int end) {
            const CSize size = dc.GetTextExtent(std::string_view(text).substr(
                static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
            return std::pair{(size.cx - metrics.tmOverhang) / sx, size.cy / sy + extLead};
        };
        int wordStart = position;
        auto flushWord = [&](int end) {
            if (end <= wordStart)
                return;
            const auto [w, h] = measure(wordStart, end);
            pieces.push_back({PieceKind::Word, wordStart, end, run, w, h});
        };
        for (; position < runEnd; ++position) {
            const char c = text[static_cast<std::size_t>(position)];
            PieceKind kind;
            if (c == '\t')
                kind = PieceKind::Tab;
            else if (c == '\n')
                kind = PieceKind::Newline;
            else if (c == ' ')
                kind = PieceKind::Space;
            else if (c == '-')
                kind = PieceKind::Hyphen;
            else
                continue;
            flushWord(position);
            wordStart = position + 1;
            auto [w, h] = measure(position, position + 1);
            if (kind == PieceKind::Newline) {
                w = 0.0;
                h = newlineHeights[r];
            }
            if (kind == PieceKind::Space && !pieces.empty() &&
                pieces.back().kind == PieceKind::Space && pieces.back().end == position &&
                pieces.back().run == run) {
                pieces.back().width += w;
                pieces.back().end = position + 1;
                continue;
            }
            Piece piece{kind, position, position + 1, run, w, h};
            if (kind == PieceKind::Newline && paragraph + 1 < m_Paragraf.size() &&
                position + 1 >= m_Paragraf[paragraph]->End) {
                piece.endsParagraph = true;
                ++paragraph;
            }
            pieces.push_back(piece);
        }
        flushWord(runEnd);
    }

    // ---- Lines: broken at newlines and, when wrapping, where the room ends.
    struct Line {
        double width = 0.0;
        double height = 0.0;
        std::size_t paragraph = 0;
        bool first = true; // the first line of its paragraph
    };
    std::vector<Line> lines;
    Line line;
    line.height = newlineHeights.front();
    double lineWidth = 0.0; // up to the end of the last piece that is not spaces
    double spaces = 0.0;    // spaces after it
    bool hasContent = false;
    std::size_t lastBreak = 0; // index + 1 of the piece after which the line may break
    double widthAtBreak = 0.0; // the line's width and height when it breaks there
    double heightAtBreak = 0.0;
    std::size_t lineStart = 0;
    auto lineLeft = [&](const Line& l) {
        const ParaRun& para = *m_Paragraf[std::min(l.paragraph, m_Paragraf.size() - 1)];
        return para.LeftInd.GetValue() + (l.first ? para.FirstInd.GetValue() : 0.0);
    };
    auto lineAvail = [&](const Line& l) {
        const ParaRun& para = *m_Paragraf[std::min(l.paragraph, m_Paragraf.size() - 1)];
        return marginAvail - scale * (para.RightInd.GetValue() + lineLeft(l));
    };
    auto endLine = [&](std::size_t nextStart, bool newParagraph, double nextHeight) {
        line.width = hasContent ? lineWidth : spaces;
        lines.push_back(line);
        Line next;
        next.paragraph = line.paragraph + (newParagraph ? 1 : 0);
        next.first = newParagraph;
        next.height = nextHeight;
        line = next;
        lineWidth = spaces = 0.0;
        hasContent = false;
        lastBreak = 0;
        lineStart = nextStart;
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        if (piece.kind == PieceKind::Newline) {
            endLine(i + 1, piece.endsParagraph, piece.height);
            continue;
        }
        if (i == lineStart)
            line.height = 0.0; // an empty line's newline height lasts only while it is empty
        if (piece.kind == PieceKind::Space) {
            spaces += piece.width;
            line.height = std::max(line.height, piece.height);
            if (hasContent) {
                lastBreak = i + 1;
                widthAtBreak = lineWidth;
                heightAtBreak = line.height;
            }
            continue;
        }
        const double x = lineWidth + spaces;
        if (piece.kind == PieceKind::Tab) {
            const double t = scale * lineLeft(line) + x;
            piece.width = NextTabStop(t) - t;
        }
        const double avail = lineAvail(line);
        if (wrapAndAlign && x + piece.width - avail > avail * 0.001) {
            if (lastBreak > 0) {
                i = lastBreak - 1; // the walk goes on after the break
                lineWidth = widthAtBreak;
                spaces = 0.0;
                line.height = heightAtBreak;
                endLine(lastBreak, false, 0.0);
                continue;
            }
            if (piece.kind != PieceKind::Word) {
                if (x > 0.0) {
                    endLine(i, false, 0.0);
                    --i; // the piece starts the next line
                    continue;
                }
            } else {
                // A word longer than the room: split it where the room ends.
                TEXTMETRIC metrics;
                selectRun(piece.run, metrics);
                const std::string_view word = std::string_view(text).substr(
                    static_cast<std::size_t>(piece.begin),
                    static_cast<std::size_t>(piece.end - piece.begin));
                const int maxExtent = TruncateToInt(std::max(avail - x, 0.0) * sx);
                // Only a prefix can fit (a character is a pixel wide at least), so a long word
                // split over many lines is not measured whole again for each of them.
                const std::string_view prefix = word.substr(
                    0, std::min<std::size_t>(word.size(), static_cast<std::size_t>(maxExtent) + 1));
                std::vector<int> extents(prefix.size(), 0);
                int fit = 0;
                SIZE whole{};
                dc.GetTextExtentExPoint(prefix, maxExtent, &fit, extents.data(), &whole);
                fit = std::clamp(fit, 0, static_cast<int>(prefix.size()));
                double fitWidth = fit > 0 ? extents[static_cast<std::size_t>(fit) - 1] / sx : 0.0;
                if (fit == 0 && x <= 0.0) {
                    fit = 1;
                    fitWidth = (dc.GetTextExtent(word.substr(0, 1)).cx - metrics.tmOverhang) / sx;
                }
                if (fit == 0) {
                    endLine(i, false, 0.0);
                    --i;
                    continue;
                }
                if (fit < static_cast<int>(word.size())) {
                    Piece rest = piece;
                    rest.begin = piece.begin + fit;
                    rest.width = std::max(piece.width - fitWidth, 0.0);
                    piece.end = rest.begin;
                    piece.width = fitWidth;
                    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
                    Piece& head = pieces[i];
                    lineWidth = x + head.width;
                    spaces = 0.0;
                    hasContent = true;
                    line.height = std::max(line.height, head.height);
                    endLine(i + 1, false, 0.0);
                    continue;
                }
            }
        }
        lineWidth = x + piece.width;
        spaces = 0.0;
        hasContent = true;
        line.height = std::max(line.height, piece.height);
        if (piece.kind == PieceKind::Hyphen) {
            lastBreak = i + 1;
            widthAtBreak = lineWidth;
            heightAtBreak = line.height;
        }
    }
    line.width = hasContent ? lineWidth : spaces;
    lines.push_back(line);
    dc.SelectObject(previousFont);

    // ---- Placement: each line's left end and extent; the extent of them all.
    Extent extent;
    double minX = 0.0;
    double maxX = 0.0;
    bool first = true;
    for (const Line& l : lines) {
        extent.height += l.height;
        const ParaRun& para = *m_Paragraf[std::min(l.paragraph, m_Paragraf.size() - 1)];
        double x = scale * LeftMargin.GetValue() + scale * lineLeft(l);
        double lineExtent = l.width;
        if (wrapAndAlign) {
            const double room = std::max(
                marginAvail - (scale * para.RightInd.GetValue() + scale * lineLeft(l)), 0.0);
            const double free = std::max(room - l.width, 0.0);
            if (para.HAlign.GetByte() == 1)
                x += free / 2;
            else if (para.HAlign.GetByte() == 2)
                x += free;
        } else {
            lineExtent = l.width + scale * (para.LeftInd.GetValue() + para.FirstInd.GetValue() +
                                            para.RightInd.GetValue());
        }
        minX = first ? x : std::min(minX, x);
        maxX = first ? x + lineExtent : std::max(maxX, x + lineExtent);
        first = false;
    }
    extent.width = maxX - minX;
    return extent;
}
