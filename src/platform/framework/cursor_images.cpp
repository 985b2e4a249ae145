// The program's own cursors, drawn by code into monochrome pictures: arrows, cross-hairs with
// the glyph of their tool, double arrows, hands, the magnifier, the stamp and the shape table's
// arrows with a cell, a minus or a plus. Each picture is made once and kept, so that choosing
// a cursor again is a look-up.

#include "platform/framework/cursor_images.h"

#include "platform/framework/cursor_qt.h"
#include "platform/framework/wnd_host.h"

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

constexpr char kClear = '.';
constexpr char kBlack = '#';
constexpr char kWhite = 'o';

/// A picture being drawn.
class Canvas {
public:
    Canvas(int width, int height) : m_Width(width), m_Height(height)
    {
        m_Pixels.assign(static_cast<std::size_t>(width * height), kClear);
    }

    void Set(int x, int y, char c)
    {
        if (x >= 0 && y >= 0 && x < m_Width && y < m_Height)
            m_Pixels[static_cast<std::size_t>(y * m_Width + x)] = c;
    }
    char Get(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
            return kClear;
        return m_Pixels[static_cast<std::size_t>(y * m_Width + x)];
    }
    /// Both ends included.
    void Line(int x0, int y0, int x1, int y1, char c = kBlack)
    {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                return;
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x0 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    void Frame(int left, int top, int right, int bottom, char c = kBlack)
    {
        Line(left, top, right, top, c);
        Line(right, top, right, bottom, c);
        Line(right, bottom, left, bottom, c);
        Line(left, bottom, left, top, c);
    }
    void Fill(int left, int top, int right, int bottom, char c)
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                Set(x, y, c);
    }
    /// The outline of an ellipse about (cx, cy), sampled finely enough to leave no gaps.
    void Ellipse(double cx, double cy, double rx, double ry, char c = kBlack, double from = 0.0,
                 double to = 360.0)
    {
        for (double a = from; a <= to; a += 2.0) {
            const double r = a * 3.1415926535 / 180.0;
            Set(static_cast<int>(std::lround(cx + rx * std::cos(r))),
                static_cast<int>(std::lround(cy - ry * std::sin(r))), c);
        }
    }
    /// Copies rows of text onto the picture at (x, y); blanks stay as they are.
    void Blit(std::initializer_list<const char*> rows, int x, int y, bool inverse = false)
    {
        int row = 0;
        for (const char* text : rows) {
            for (int column = 0; text[column] != '\0'; ++column) {
                char c = text[column];
                if (c == ' ')
                    continue;
                if (inverse && (c == kBlack || c == kWhite))
                    c = c == kBlack ? kWhite : kBlack;
                Set(x + column, y + row, c);
            }
            ++row;
        }
    }
    /// A white border around every black pixel, so that the picture shows on dark ground.
    void Halo()
    {
        Canvas copy = *this;
        for (int y = 0; y < m_Height; ++y)
            for (int x = 0; x < m_Width; ++x) {
                if (copy.Get(x, y) != kClear)
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (copy.Get(x + dx, y + dy) == kBlack)
                            Set(x, y, kWhite);
            }
    }

    CursorImage Finish(int hotX, int hotY) const
    {
        CursorImage image;
        image.width = m_Width;
        image.height = m_Height;
        image.hotSpot = POINT{hotX, hotY};
        image.pixels = m_Pixels;
        return image;
    }

private:
    int m_Width;
    int m_Height;
    std::string m_Pixels;
};

// ---- Parts of the pictures.

/// The standard arrow with its tip at (x, y): a white body with a black outline, or (black) a
/// black body with a white outline.
void DrawArrow(Canvas& canvas, int x, int y, bool black)
{
    canvas.Blit({"#", "##", "#o#", "#oo#", "#ooo#", "#oooo#", "#ooooo#", "#oooooo#", "#ooooooo#",
                 "#oooooooo#", "#ooooo#####", "#oo#oo#", "#o# #oo#", "##  #oo#", "#    #oo#",
                 "     #oo#", "      ##"},
                x, y, black);
}

/// A cross-hair of arms `arm` pixels long about (x, y).
void DrawCross(Canvas& canvas, int x, int y, int arm = 5)
{
    canvas.Line(x - arm, y, x + arm, y);
    canvas.Line(x, y - arm, x, y + arm);
}

/// An arrow head at the tip (x, y) pointing along (dx, dy) (each -1, 0 or 1), `depth` deep.
void DrawHead(Canvas& canvas, int x, int y, int dx, int dy, int depth = 3)
{
    if (dx != 0 && dy != 0) { // a diagonal head: two legs along the axes
        canvas.Line(x - dx * depth, y, x, y);
        canvas.Line(x, y - dy * depth, x, y);
        return;
    }
    for (int i = 1; i <= depth; ++i) {
        if (dx != 0)
            canvas.Line(x - dx * i, y - i, x - dx * i, y + i);
        else
            canvas.Line(x - i, y - dy * i, x + i, y - dy * i);
    }
}

/// An arrow from (x0, y0) with its head at (x1, y1).
void DrawSingleArrow(Canvas& canvas, int x0, int y0, int x1, int y1, int depth = 2)
{
    canvas.Line(x0, y0, x1, y1);
    DrawHead(canvas, x1, y1, (x1 > x0) - (x1 < x0), (y1 > y0) - (y1 < y0), depth);
}

/// A double arrow from (x0, y0) to (x1, y1), both ends with heads.
void DrawDoubleArrow(Canvas& canvas, int x0, int y0, int x1, int y1, int depth = 3)
{
    canvas.Line(x0, y0, x1, y1);
    const int dx = (x1 > x0) - (x1 < x0);
    const int dy = (y1 > y0) - (y1 < y0);
    DrawHead(canvas, x1, y1, dx, dy, depth);
    DrawHead(canvas, x0, y0, -dx, -dy, depth);
}

/// A four-headed arrow about (x, y) with arms `arm` long.
void DrawFourArrow(Canvas& canvas, int x, int y, int arm, int depth)
{
    DrawDoubleArrow(canvas, x - arm, y, x + arm, y, depth);
    DrawDoubleArrow(canvas, x, y - arm, x, y + arm, depth);
}

/// The stamp glyph with its top left at (x, y): a knob on a handle over a wide foot.
void DrawStamp(Canvas& canvas, int x, int y)
{
    canvas.Blit(
        {"  ###  ", "  ###  ", "   #   ", "   #   ", "#######", "#######", "       ", "#######"}, x,
        y);
}

/// A small X mark about (x, y).
void DrawXMark(Canvas& canvas, int x, int y)
{
    canvas.Line(x - 2, y - 2, x + 2, y + 2);
    canvas.Line(x - 2, y + 2, x + 2, y - 2);
}

/// Scissors with their joint at (x, y): two blades up and right, two finger rings below.
void DrawScissors(Canvas& canvas, int x, int y)
{
    canvas.Line(x - 3, y + 3, x + 5, y - 5);
    canvas.Line(x + 3, y + 3, x - 5, y - 5);
    canvas.Ellipse(x - 5, y + 5, 2, 2);
    canvas.Ellipse(x + 5, y + 5, 2, 2);
}

/// The magnifier: a lens about (x, y) with a handle to the lower right, plus or minus inside.
void DrawMagnifier(Canvas& canvas, int x, int y, bool plus)
{
    canvas.Ellipse(x, y, 5, 5);
    canvas.Line(x + 4, y + 4, x + 10, y + 10);
    canvas.Line(x + 5, y + 4, x + 11, y + 10);
    canvas.Line(x - 2, y, x + 2, y);
    if (plus)
        canvas.Line(x, y - 2, x, y + 2);
}

/// A hand with its finger tip at (x, y); open with spread fingers, or closed as a fist.
void DrawHand(Canvas& canvas, int x, int y, bool open)
{
    if (open) {
        canvas.Blit({"    ##  ##       ", "   #oo##oo# ##   ", "   #oo#oo#o#oo#  ",
                     "   #oo#oo#o#oo#  ", "## #oo#oo#o#oo#  ", "#o##oooooooooo#  ",
                     "#oo#ooooooooooo# ", " #ooooooooooooo# ", "  #oooooooooooo# ",
                     "   #ooooooooooo# ", "   #oooooooooo#  ", "    #ooooooooo#  ",
                     "     #oooooooo#  ", "     #oooooooo#  ", "     ##########  "},
                    x, y);
        return;
    }
    canvas.Blit({"                 ", "    ## ## ##     ", "   #oo#oo#oo##   ", "   #oooooooo#o#  ",
                 "  ##oooooooooo#  ", " #o#ooooooooooo# ", " #ooooooooooooo# ", "  #oooooooooooo# ",
                 "   #ooooooooooo# ", "   #oooooooooo#  ", "    #ooooooooo#  ", "     #oooooooo#  ",
                 "     ##########  "},
                x, y);
}

// ---- The pictures by id.

CursorImage Draw(UINT id)
{
    Canvas c(32, 32);
    switch (id) {
    case 103: // arrow with a small right-angled connector line
        DrawArrow(c, 0, 0, false);
        c.Line(12, 18, 17, 18);
        c.Line(17, 18, 17, 24);
        c.Line(17, 24, 22, 24);
        return c.Finish(0, 0);
    case 105: // arrow with a small straight diagonal line
        DrawArrow(c, 0, 0, false);
        c.Line(12, 24, 21, 15);
        return c.Finish(0, 0);
    case 107: // cross-hair with a small straight diagonal line, hot spot at the corner
        DrawCross(c, 5, 5);
        c.Line(10, 18, 19, 9);
        return c.Finish(0, 0);
    case 130: DrawCross(c, 5, 5); return c.Finish(5, 5);
    case 131: DrawCross(c, 6, 8); return c.Finish(6, 8);
    case 138: // small circle with a cross in it
        c.Ellipse(4, 4, 4, 4);
        DrawCross(c, 4, 4, 2);
        return c.Finish(4, 4);
    case 142: // cross-hair with a small right-angled connector line
        DrawCross(c, 5, 5);
        c.Line(10, 12, 15, 12);
        c.Line(15, 12, 15, 18);
        c.Line(15, 18, 20, 18);
        return c.Finish(5, 5);
    case 143: // small X mark above a pointing arrow
        DrawXMark(c, 6, 4);
        DrawArrow(c, 6, 9, false);
        return c.Finish(6, 4);
    case 144: DrawFourArrow(c, 16, 15, 10, 4); return c.Finish(16, 15);
    case 146: DrawDoubleArrow(c, 10, 21, 22, 9, 4); return c.Finish(16, 15);
    case 147: DrawDoubleArrow(c, 5, 7, 17, 19, 4); return c.Finish(11, 13);
    case 148: DrawDoubleArrow(c, 15, 10, 15, 28, 4); return c.Finish(15, 19);
    case 149: DrawDoubleArrow(c, 1, 8, 19, 8, 4); return c.Finish(10, 8);
    case 153: // cross-hair with a stamp glyph and an arrow pointing right
    case 154: // cross-hair with a stamp glyph
    case 157: // cross-hair with a stamp glyph and an arrow pointing left
        DrawCross(c, 5, 5);
        DrawStamp(c, 12, 12);
        if (id == 153)
            DrawSingleArrow(c, 12, 23, 19, 23);
        else if (id == 157)
            DrawSingleArrow(c, 19, 23, 12, 23);
        return c.Finish(0, 0);
    case 155: // arrow with a stamp glyph and an arrow pointing right
    case 156: // arrow with a stamp glyph
    case 158: // arrow with a stamp glyph and an arrow pointing left
        DrawArrow(c, 0, 0, false);
        DrawStamp(c, 13, 16);
        if (id == 155)
            DrawSingleArrow(c, 13, 27, 20, 27);
        else if (id == 158)
            DrawSingleArrow(c, 20, 27, 13, 27);
        return c.Finish(0, 0);
    case 190: DrawCross(c, 5, 5), c.Frame(11, 11, 19, 17); return c.Finish(5, 5);
    case 191: DrawCross(c, 5, 5), c.Line(11, 17, 19, 11); return c.Finish(5, 5);
    case 192: // a rounded right-angle corner: a quarter circle with its two radii
        DrawCross(c, 5, 5);
        c.Ellipse(11, 19, 8, 8, kBlack, 0, 90);
        c.Line(11, 19, 19, 19);
        c.Line(11, 19, 11, 11);
        return c.Finish(5, 5);
    case 193: DrawCross(c, 5, 5), c.Ellipse(15, 19, 6, 6, kBlack, 0, 180); return c.Finish(5, 5);
    case 194: // a spline: two arcs bending opposite ways
        DrawCross(c, 5, 5);
        c.Ellipse(14, 16, 3, 3, kBlack, 0, 180);
        c.Ellipse(20, 16, 3, 3, kBlack, 180, 360);
        return c.Finish(5, 5);
    case 195: DrawCross(c, 5, 5), c.Ellipse(16, 15, 5, 4); return c.Finish(5, 5);
    case 214: // a small framed text box with lines of text
        DrawCross(c, 5, 5);
        c.Frame(11, 11, 21, 19);
        c.Line(13, 14, 19, 14);
        c.Line(13, 16, 17, 16);
        return c.Finish(5, 5);
    case 215: // dotted frame with a dot
        for (int x = 0; x <= 18; x += 2)
            c.Set(x, 0, kBlack), c.Set(x, 12, kBlack);
        for (int y = 0; y <= 12; y += 2)
            c.Set(0, y, kBlack), c.Set(18, y, kBlack);
        c.Fill(8, 5, 10, 7, kBlack);
        return c.Finish(9, 6);
    case 246: DrawXMark(c, 6, 4), DrawScissors(c, 16, 12); return c.Finish(6, 4);
    case 253: DrawArrow(c, 0, 0, false); return c.Finish(0, 0);
    case 254: DrawHand(c, 1, 0, true), c.Fill(5, 0, 6, 1, kBlack); return c.Finish(5, 0);
    case 255:
        c.Ellipse(5, 5, 4, 4);
        DrawCross(c, 5, 5, 2);
        DrawScissors(c, 16, 12);
        return c.Finish(5, 5);
    case 264: // black arrow with a small plus (copy)
        DrawArrow(c, 0, 0, true);
        c.Fill(13, 16, 19, 22, kWhite);
        c.Line(14, 19, 18, 19);
        c.Line(16, 17, 16, 21);
        return c.Finish(0, 0);
    case 268: // I-beam
        c.Line(1, 0, 2, 0), c.Line(4, 0, 5, 0);
        c.Line(3, 1, 3, 14);
        c.Line(1, 15, 2, 15), c.Line(4, 15, 5, 15);
        c.Line(1, 6, 5, 6);
        return c.Finish(3, 6);
    case 314: DrawMagnifier(c, 6, 6, true); return c.Finish(6, 6);
    case 315: DrawMagnifier(c, 6, 6, false); return c.Finish(6, 6);
    case 335: // circular arrow about a small cross
        c.Ellipse(10, 10, 8, 8, kBlack, 30, 330);
        DrawHead(c, 17, 6, 0, -1, 3);
        DrawCross(c, 10, 10, 2);
        return c.Finish(10, 10);
    case 374: DrawFourArrow(c, 6, 6, 6, 2); return c.Finish(6, 6);
    case 379: DrawArrow(c, 0, 0, true); return c.Finish(0, 0);
    case 1191: // the table's entry: an arrow with a cell
        DrawArrow(c, 0, 0, false);
        c.Fill(13, 15, 25, 21, kWhite);
        c.Frame(13, 15, 25, 21);
        c.Line(16, 18, 22, 18);
        return c.Finish(0, 0);
    case 1193: // the table's open caption: an arrow with a box holding a minus (collapse)
        DrawArrow(c, 0, 0, false);
        c.Fill(14, 14, 22, 22, kWhite);
        c.Frame(14, 14, 22, 22);
        c.Line(16, 18, 20, 18);
        return c.Finish(0, 0);
    case 1194: // the table's collapsed caption: an arrow with a box holding a plus (expand)
        DrawArrow(c, 0, 0, false);
        c.Fill(14, 14, 22, 22, kWhite);
        c.Frame(14, 14, 22, 22);
        c.Line(16, 18, 20, 18);
        c.Line(18, 16, 18, 20);
        return c.Finish(0, 0);
    case 1195: DrawHand(c, 0, 0, true); return c.Finish(0, 0);
    case 1196: DrawHand(c, 0, 0, false); return c.Finish(0, 0);
    default: return {};
    }
}

const std::vector<UINT> kIds = {103, 105, 107, 130, 131, 138, 142, 143, 144,  146,
                                147, 148, 149, 153, 154, 155, 156, 157, 158,  190,
                                191, 192, 193, 194, 195, 214, 215, 246, 253,  254,
                                255, 264, 268, 314, 315, 335, 374, 379, 1191, 1193,
                                1194, 1195, 1196};

struct Cache {
    std::mutex lock;
    std::map<UINT, CursorImage> large;
    CursorImage small;
    bool smallMade = false;
};

Cache& GetCache()
{
    static Cache cache;
    return cache;
}

/// The four-headed arrow 144 at 16 x 16.
CursorImage DrawSmallMoveArrow()
{
    Canvas c(16, 16);
    DrawFourArrow(c, 8, 7, 6, 2);
    return c.Finish(8, 7);
}

} // namespace

const std::vector<UINT>& GetProgramCursorIds()
{
    return kIds;
}

bool IsProgramCursor(HCURSOR cursor)
{
    return std::binary_search(kIds.begin(), kIds.end(), cursor);
}

const CursorImage* GetProgramCursorImage(UINT id, int size)
{
    if (!IsProgramCursor(id) || (size != 32 && (size != 16 || id != 144)))
        return nullptr;
    Cache& cache = GetCache();
    const std::lock_guard<std::mutex> guard(cache.lock);
    if (size == 16) {
        if (!cache.smallMade) {
            cache.small = DrawSmallMoveArrow();
            cache.smallMade = true;
        }
        return &cache.small;
    }
    auto found = cache.large.find(id);
    if (found == cache.large.end())
        found = cache.large.emplace(id, Draw(id)).first;
    return &found->second;
}

std::string FormatCursorImage(const CursorImage& image)
{
    std::string text =
        "hotspot " + std::to_string(image.hotSpot.x) + " " + std::to_string(image.hotSpot.y) + "\n";
    for (int y = 0; y < image.height; ++y) {
        text.append(image.pixels, static_cast<std::size_t>(y * image.width),
                    static_cast<std::size_t>(image.width));
        text += '\n';
    }
    return text;
}

QCursor MakeProgramCursor(HCURSOR cursor)
{
    const CursorImage* image = GetProgramCursorImage(cursor);
    if (!image)
        return QCursor(Qt::ArrowCursor);
    // Black and inverting pixels set the picture's bit; black and white ones the mask's.
    QImage bits(image->width, image->height, QImage::Format_MonoLSB);
    QImage mask(image->width, image->height, QImage::Format_MonoLSB);
    bits.fill(0);
    mask.fill(0);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const char c = image->At(x, y);
            if (c == '#' || c == '~')
                bits.setPixel(x, y, 1);
            if (c == '#' || c == 'o')
                mask.setPixel(x, y, 1);
        }
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask),
                   static_cast<int>(image->hotSpot.x), static_cast<int>(image->hotSpot.y));
}

void SetWindowCursor(CWnd* window, HCURSOR cursor)
{
    if (!window || !window->GetHost() || !IsProgramCursor(cursor))
        return;
    window->GetHost()->setCursor(MakeProgramCursor(cursor));
}
