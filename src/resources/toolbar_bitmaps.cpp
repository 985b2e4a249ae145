/*
 * Draws the toolbar pictures in memory from short text descriptions and registers one builder
 * function per resource number. A builder passes its list of descriptions to MakeStrip, which
 * creates a CStrip filled with the mask colour, lets DrawPicture carry out each description in its
 * own 16-pixel column, and turns the pixels into a bitmap. The arrow and the two grippers skip the
 * descriptions and draw on a CStrip directly. A picture's place in its list is its image index in
 * the strip, so the order of a list is part of its meaning.
 */
#include "resources/toolbar_bitmaps.h"

#include "platform/framework/resource_bitmap.h"
#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The width is also the step from one picture to the next: picture 3 starts at x = 48.
constexpr int kImageWidth = 16;
constexpr int kImageHeight = 15;
// The three bytes are equal, so red and blue cannot be confused here. No colour in ColourOf has
// this value, so a drawn pixel never looks like background.
constexpr DWORD kMask = 0xC0C0C0;

/// Pixels of a strip, 0x00RRGGBB, rows from the top.
class CStrip {
public:
    // Both sizes are widened before the multiplication, and every pixel starts as background, so
    // whatever is not drawn keeps that colour.
    CStrip(int width, int height, DWORD background)
        : m_Width(width), m_Height(height),
          m_Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background)
    {
    }

    // The other drawing methods all end here, so this is the single place that clips. The limits
    // are those of the whole strip and not of one picture: x = 16 counted from picture 0 is column
    // 0 of picture 1.
    void Set(int x, int y, DWORD color)
    {
        if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
            return;
        // Rows lie one after another: in a strip 32 pixels wide, x = 3 and y = 2 give index 2 * 32
        // + 3 = 67.
        m_Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) +
                 static_cast<std::size_t>(x)] = color;
    }

    // Bresenham's line in whole numbers, for any direction, with both end points drawn. Equal end
    // points give a single pixel.
    void Line(int x1, int y1, int x2, int y2, DWORD color)
    {
        const int dx = std::abs(x2 - x1);
        // Kept negative so that one error value can be compared with both distances.
        const int dy = -std::abs(y2 - y1);
        const int sx = x1 < x2 ? 1 : -1;
        const int sy = y1 < y2 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Set(x1, y1, color);
            if (x1 == x2 && y1 == y2)
                return;
            // Taken once before either step, so both tests see the same value and a diagonal step
            // can move x and y together. From (0,0) to (2,1) the error starts at 1, twice is 2,
            // both tests hold, and the pixels are (0,0), (1,1) and (2,1).
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x1 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y1 += sy;
            }
        }
    }

    // Goes round the rectangle corner by corner, with the corners inside the frame: 1 1 4 4 is 4 x
    // 4 pixels. The corners may come in either order, since Line runs both ways.
    void Frame(int x1, int y1, int x2, int y2, DWORD color)
    {
        Line(x1, y1, x2, y1, color);
        Line(x2, y1, x2, y2, color);
        Line(x2, y2, x1, y2, color);
        Line(x1, y2, x1, y1, color);
    }

    // Both corners belong to the area, so 4 3 12 5 covers 9 x 3 pixels. Unlike Frame it needs x1
    // <= x2 and y1 <= y2, otherwise nothing is drawn.
    void Fill(int x1, int y1, int x2, int y2, DWORD color)
    {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                Set(x, y, color);
    }

    // Tests each pixel of the bounding box by its squared distance from the centre, scaled so that
    // 1.0 is the edge. No outline is traced, so filled and hollow shapes have the same outer edge.
    void Ellipse(int x1, int y1, int x2, int y2, DWORD color, bool filled)
    {
        const double cx = (x1 + x2) / 2.0;
        const double cy = (y1 + y2) / 2.0;
        // A box from x1 to x2 is x2 - x1 + 1 pixels wide, and the radius is half of that: 2 to 13
        // gives 6. The added half also keeps the radius above zero for a box one pixel wide, so
        // the divisions below hold.
        const double rx = (x2 - x1) / 2.0 + 0.5;
        const double ry = (y2 - y1) / 2.0 + 0.5;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                const double u = (x - cx) / rx;
                const double v = (y - cy) / ry;
                const double d = u * u + v * v;
                const double inner = (1.0 - 1.0 / rx) * (1.0 - 1.0 / ry);
                // Since d is a squared distance, the inner limit is squared too. For the box 2 to
                // 13 both ways inner is 5/6 * 5/6, about 0.69, so the ring runs from there to 1.0,
                // a little under two pixels.
                if (d <= 1.0 && (filled || d >= inner * inner))
                    Set(x, y, color);
            }
        }
    }

    // One plane of 32 bits makes each DWORD one pixel and each row exactly four bytes per pixel,
    // so the array goes over without row padding.
    HBITMAP Make() const { return CreateBitmap(m_Width, m_Height, 1, 32, m_Pixels.data()); }

private:
    int m_Width;
    int m_Height;
    // Holds width * height entries from construction on; Set relies on that and never resizes it.
    std::vector<DWORD> m_Pixels;
};

// An unknown letter gives black and no error, so a mistyped colour shows up only in the picture.
DWORD ColourOf(char code)
{
    switch (code) {
    case 'k': return 0x000000; // black
    case 'w': return 0xFFFFFF; // white
    case 'r': return 0xC00000; // red
    case 'g': return 0x008000; // green
    case 'b': return 0x0000C0; // blue
    case 'y': return 0xF0D000; // yellow
    case 'n': return 0x000080; // navy
    case 'd': return 0x606060; // dark grey
    case 'l': return 0xA0A0A0; // light grey
    case 'c': return 0x00A0A0; // teal
    case 'o': return 0xE08000; // orange
    case 'm': return 0x800080; // purple
    default: return 0x000000;
    }
}

/// Draws one picture at column `image` of the strip from its description: commands separated
/// by ';', each a letter, a colour letter and four numbers: L line, R frame, F filled
/// rectangle, E ellipse, D filled ellipse, P pixel (two numbers).
void DrawPicture(CStrip& strip, int image, std::string_view picture)
{
    // Only x is shifted, because a strip is a single row of pictures.
    const int left = image * kImageWidth;
    std::istringstream in{std::string(picture)};
    std::string command;
    // The last command needs no ';' after it. An empty command leaves kind at 0 and falls through
    // to the default case.
    while (std::getline(in, command, ';')) {
        std::istringstream parts(command);
        char kind = 0;
        char colour = 0;
        int a = 0;
        int b = 0;
        int c = 0;
        int d = 0;
        // Reading with >> skips blanks, so the spaces between letters and numbers are free in
        // number.
        parts >> kind >> colour >> a >> b;
        if (kind != 'P')
            parts >> c >> d;
        const DWORD rgb = ColourOf(colour);
        // The same description lands wherever its index puts it: kAlignLeft is picture 7 of the
        // format bar, so its line at x = 2 is drawn at 112 + 2 = 114, while in the align drop-down
        // it is picture 0 and stays at 2.
        switch (kind) {
        case 'L': strip.Line(left + a, b, left + c, d, rgb); break;
        case 'R': strip.Frame(left + a, b, left + c, d, rgb); break;
        case 'F': strip.Fill(left + a, b, left + c, d, rgb); break;
        case 'E': strip.Ellipse(left + a, b, left + c, d, rgb, false); break;
        case 'D': strip.Ellipse(left + a, b, left + c, d, rgb, true); break;
        case 'P': strip.Set(left + a, b, rgb); break;
        default: break;
        }
    }
}

// The strip is as wide as the list is long: two pictures give 32 x 15 pixels. Inserting or
// removing an entry shifts the index of those after it.
HBITMAP MakeStrip(const std::vector<std::string_view>& pictures)
{
    CStrip strip(static_cast<int>(pictures.size()) * kImageWidth, kImageHeight, kMask);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        DrawPicture(strip, static_cast<int>(i), pictures[i]);
    return strip.Make();
}

// Pictures shared by several strips.
constexpr std::string_view kAlignLeft = "L k 2 1 2 13;F b 4 3 12 5;F b 4 9 9 11";
// Both bars are centred on the line at x = 8: 3 to 13 and 5 to 11.
constexpr std::string_view kAlignCentre = "L k 8 1 8 13;F b 3 3 13 5;F b 5 9 11 11";
constexpr std::string_view kAlignRight = "L k 13 1 13 13;F b 3 3 11 5;F b 6 9 11 11";
constexpr std::string_view kAlignTop = "L k 1 1 14 1;F b 3 3 5 12;F b 9 3 11 8";
// Both bars are centred on the line at y = 7, from 2 to 12 and from 4 to 10, and are drawn after
// it, so they cover it where they cross.
constexpr std::string_view kAlignMiddle = "L k 1 7 14 7;F b 3 2 5 12;F b 9 4 11 10";
constexpr std::string_view kAlignBottom = "L k 1 13 14 13;F b 3 2 5 11;F b 9 6 11 11";
constexpr std::string_view kTextLines = "L k 2 3 13 3;L k 2 6 13 6;L k 2 9 13 9;L k 2 12 13 12";

// Later commands paint over earlier ones. New, for example, fills its page white first and then
// draws the black frame and the folded corner; the other way round the fill would wipe out the
// frame's left, top and bottom edges.
HBITMAP MakeStandardBar()
{
    return MakeStrip({
        "F w 3 1 10 13;R k 3 1 12 13;L k 10 1 12 3;L k 10 1 10 3;L k 10 3 12 3", // New
        "F y 1 4 12 12;R k 1 4 12 12;L k 1 4 4 2;L k 4 2 7 2;L k 7 2 8 4",       // Open
        "F n 2 1 13 13;F w 4 2 11 6;F l 5 9 10 13;F n 7 10 8 12",                // Save
        "F l 2 6 13 10;R k 2 6 13 10;F w 4 1 11 5;R k 4 1 11 5;F w 4 11 11 13",  // Print
        "F w 2 1 10 13;R k 2 1 10 13;E k 7 5 13 11;L k 12 11 14 13",             // Preview
        "E k 2 9 6 13;E k 9 9 13 13;L k 5 9 10 1;L k 10 9 5 1",                  // Cut
        "F w 1 1 8 10;R k 1 1 8 10;F w 6 4 13 13;R k 6 4 13 13",                 // Copy
        "F o 2 2 11 13;R k 2 2 11 13;F w 6 5 14 13;R k 6 5 14 13;F l 5 1 8 3",   // Paste
        "L b 3 5 12 5;L b 12 5 12 11;L b 3 5 6 2;L b 3 5 6 8",                   // Undo
        "L b 12 5 3 5;L b 3 5 3 11;L b 12 5 9 2;L b 12 5 9 8",                   // Redo
        "F y 1 3 14 12;R k 1 3 14 12;F r 4 6 6 9;F b 9 6 11 9",                  // Open Library
        "L k 3 1 3 12;L k 3 1 11 9;L k 11 9 7 9;L k 7 9 10 14;L k 3 12 6 9",     // Select
        "E k 2 2 13 13;L k 13 7 13 2;L k 13 2 9 4",                              // Rotate
        "L k 2 13 13 2",                                                         // Line
        "L k 2 2 2 13;L k 2 13 13 13;E k -9 2 13 24",                            // Sector
        "E k 2 2 24 24",                                                         // Arc
        "L k 1 12 4 4;L k 4 4 7 8;L k 7 8 10 11;L k 10 11 14 2",                 // Spline
        "R k 2 3 13 12",                                                         // Rectangle
        "E k 1 3 14 12",                                                         // Ellipse
        "R k 1 1 4 4;R k 11 10 14 13;L k 4 3 8 3;L k 8 3 8 11;L k 8 11 11 11",   // Connector
        "R k 1 1 4 4;R k 11 10 14 13;L k 4 4 11 10",                             // Direct
        "R k 2 2 13 12;L b 7 0 7 4;L b 5 2 9 2",                                 // Connection Point
        "F r 5 1 10 6;F d 7 6 8 10;F k 2 11 13 13",                              // Stamp
        "L k 3 2 12 2;L k 7 2 7 13;L k 5 13 9 13",                               // Edit Text
        "R k 1 2 14 12;L k 5 4 10 4;L k 7 4 7 10",                               // Text Box
        "E k 1 1 10 10;L k 9 9 14 14;L k 3 5 8 5;L k 5 3 5 8",                   // Zoom In
        "E k 1 1 10 10;L k 9 9 14 14;L k 3 5 8 5",                               // Zoom Out
        "E k 1 1 10 10;L k 9 9 14 14;R d 3 3 8 8",                               // Zoom Box
        "F y 4 5 12 13;L k 4 5 4 1;L k 6 5 6 0;L k 8 5 8 0;L k 10 5 10 1",       // Hand
    });
}

// Where a description is split over two literals with no comma between them, the compiler joins
// them into one picture. A comma there would add a picture and shift those that follow. The bars
// of Line Color and Fill Color fill rows 13 and 14, the last two.
HBITMAP MakeFormatBar()
{
    return MakeStrip(
        {
            "L k 1 13 11 2;F r 0 13 15 14",            // Line Color
            "L k 1 2 14 2;F k 1 5 14 6;F k 1 9 14 11", // Line Width
            "L k 1 3 3 3;L k 6 3 8 3;L k 11 3 13 3;L k 1 8 14 8;P k 1 12;P k 4 12;P k 7 12;P k 10 "
            "12",                                                                // Styles Of Line
            "L k 1 7 13 7;L k 13 7 10 4;L k 13 7 10 10",                         // Styles Of Arrow
            "F y 2 2 13 10;R k 2 2 13 10;F y 0 13 15 14",                        // Fill Color
            "R k 1 1 14 13;L k 1 5 5 1;L k 1 9 9 1;L k 1 13 13 1;L k 5 13 14 4", // Fill Pattern
            "F d 4 4 14 13;F w 1 1 11 10;R k 1 1 11 10",                         // Shadow Style
            kAlignLeft,                                                          // Align Figures
            "F b 1 3 3 11;F b 7 3 9 11;F b 12 3 14 11",                          // Distribute
            "F r 2 2 7 7;F r 8 8 13 13;L k 7 4 11 4;L k 11 4 11 8",              // Same Style
            "R k 1 3 14 11;L k 4 6 11 6;L k 4 8 9 8",                            // Fit to text
            "R k 1 1 4 4;R k 11 10 14 13;L b 4 3 8 3;L b 8 3 8 11;L b 8 11 11 11", // Smart connect
            "R k 1 1 4 4;R k 11 10 14 13;L b 4 4 11 10",                           // Direct connect
            "L r 2 3 7 3;L r 7 3 7 11;L r 7 11 13 11",                             // Smart mode
            "L r 2 3 13 11",                                                       // Direct mode
            "L k 1 12 7 3;L k 7 3 14 12;F r 5 1 9 5",                              // Insert Vertex
            "L k 7 0 7 14;F b 1 4 5 10;R b 9 4 13 10",   // Flip Horizontally
            "L k 0 7 14 7;F b 4 1 10 5;R b 4 9 10 13",   // Flip Vertically
            "E k 2 2 13 13;L k 13 7 11 4;L k 13 7 15 4", // Rotate clockwise
            "E k 2 2 13 13;L k 2 7 0 4;L k 2 7 4 4",     // Rotate counterclockwise
            "P k 2 2;P k 6 2;P k 10 2;P k 2 6;P k 6 6;P k 10 6;P k 2 10;P k 6 10;P k 10 10;L r 12 "
            "12 14 14",                                 // Snap
            "F g 3 3 12 12;R k 3 3 12 12;L k 0 7 15 7", // Glue
            "E b 1 5 7 10;E b 8 5 14 10;L b 5 7 10 7",  // Open HyperLink
            "E b 1 1 14 14;L b 1 7 14 7;E b 5 1 10 14", // Search the Internet
        });
}

// Increase and Decrease share the letter and the horizontal stroke; the extra vertical stroke
// makes the plus sign.
HBITMAP MakeTextBar()
{
    return MakeStrip({
        "L k 2 12 6 2;L k 6 2 10 12;L k 4 8 8 8;L k 12 2 12 7;L k 10 4 14 4", // Increase
        "L k 2 12 6 2;L k 6 2 10 12;L k 4 8 8 8;L k 10 4 14 4",               // Decrease
        "L k 3 11 7 1;L k 7 1 11 11;L k 5 7 9 7;F r 0 13 15 14",              // Text Color
        "F l 1 1 14 11;L k 3 10 7 2;L k 7 2 11 10;F y 0 13 15 14",            // Background
        "F k 3 1 5 13;F k 5 1 10 2;F k 5 6 10 7;F k 5 12 11 13;F k 10 3 11 5;F k 11 8 12 11", // Bold
        "L k 6 1 12 1;L k 3 13 9 13;L k 10 1 6 13;L k 9 1 5 13", // Italic
        "L k 4 1 4 9;L k 11 1 11 9;L k 4 9 11 9;L k 2 12 13 12", // Underline
        "L k 1 2 14 2;L k 1 5 9 5;L k 1 8 14 8;L k 1 11 9 11",   // Align Left
        "L k 1 2 14 2;L k 4 5 11 5;L k 1 8 14 8;L k 4 11 11 11", // Align Centre
        "L k 1 2 14 2;L k 6 5 14 5;L k 1 8 14 8;L k 6 11 14 11", // Align Right
        "R d 1 1 14 13;L k 3 3 12 3;L k 3 5 12 5",               // To Top
        "R d 1 1 14 13;L k 3 6 12 6;L k 3 8 12 8",               // Middle
        "R d 1 1 14 13;L k 3 9 12 9;L k 3 11 12 11",             // To Bottom
        "R k 1 2 14 12;L b 4 7 11 7;L b 11 7 9 5;L b 11 7 9 9",  // Auto Expand
    });
}

// Each stroke is drawn twice, one pixel apart in x, to make it thicker.
HBITMAP MakeFormulaBar()
{
    return MakeStrip({
        "L r 3 3 12 12;L r 4 3 13 12;L r 12 3 3 12;L r 13 3 4 12", // Cancel
        "L g 2 8 6 12;L g 3 8 7 12;L g 6 12 13 3;L g 7 12 14 3",   // Accept
    });
}

// The first picture is the one the format bar shows for Align Figures, by way of the shared
// constant.
HBITMAP MakeAlignAlternatives()
{
    return MakeStrip(
        {kAlignLeft, kAlignCentre, kAlignRight, kAlignTop, kAlignMiddle, kAlignBottom});
}

// The first picture repeats the format bar's Distribute text, so a change to one has to be made in
// the other to keep them alike.
HBITMAP MakeDistributeAlternatives()
{
    return MakeStrip({
        "F b 1 3 3 11;F b 7 3 9 11;F b 12 3 14 11",                            // Horizontal spacing
        "L k 1 1 1 13;L k 7 1 7 13;L k 13 1 13 13;F b 2 4 4 10;F b 8 4 10 10", // Left
        "L k 3 1 3 13;L k 8 1 8 13;L k 13 1 13 13;F b 2 4 4 10;F b 7 4 9 10",  // Centre
        "L k 4 1 4 13;L k 9 1 9 13;L k 14 1 14 13;F b 2 4 3 10;F b 7 4 8 10",  // Right
        "F b 3 1 11 3;F b 3 6 11 8;F b 3 11 11 13",                            // Vertical spacing
        "L k 1 1 14 1;L k 1 7 14 7;F b 4 2 10 4;F b 4 8 10 10",                // Top
        "L k 1 3 14 3;L k 1 9 14 9;F b 4 2 10 4;F b 4 8 10 10",                // Middle
        "L k 1 5 14 5;L k 1 11 14 11;F b 4 2 10 4;F b 4 8 10 10",              // Bottom
    });
}

// The first picture repeats the format bar's Same Style text, and the last three are repeated in
// MakeSameSizeAlternatives.
HBITMAP MakeSameStyleAlternatives()
{
    return MakeStrip({
        "F r 2 2 7 7;F r 8 8 13 13;L k 7 4 11 4;L k 11 4 11 8",   // Same Style
        "F b 2 2 13 5;F b 2 9 13 12;L k 1 0 1 14;L k 14 0 14 14", // Same Width
        "F b 2 2 5 13;F b 9 2 12 13;L k 0 1 14 1;L k 0 14 14 14", // Same Height
        "F b 2 2 6 6;F b 9 9 13 13;R k 1 1 14 14",                // Same Size
    });
}

/// The drop-down arrow: a 9-pixel mask (black under the arrow, white elsewhere) and the 9-pixel
/// picture (black arrow on black, so SRCAND then SRCPAINT leaves the background).
HBITMAP MakeArrow()
{
    // Two halves of 9 pixels, the mask at x = 0 to 8 and the picture at 9 to 17. The strip starts
    // white, which is right for the mask half.
    CStrip strip(18, kImageHeight, 0xFFFFFF);
    strip.Fill(9, 0, 17, kImageHeight - 1, 0x000000);
    // Each row is one pixel shorter at both ends: x = 2 to 6 at y = 7, 3 to 5 at y = 8 and 4 alone
    // at y = 9, an arrow pointing down.
    for (int row = 0; row < 3; ++row) {
        strip.Line(2 + row, 7 + row, 6 - row, 7 + row, 0x000000);
        // The same shape nine pixels to the right. A different arrow colour would be set here,
        // with the mask left as it is.
        strip.Line(11 + row, 7 + row, 15 - row, 7 + row, 0x000000);
    }
    return strip.Make();
}

/// The gripper: two raised vertical lines, 6 x 20.
HBITMAP MakeGripper()
{
    // The background is a plain button grey and not kMask. White beside dark grey gives the raised
    // look; columns 2 and 5 keep the background and separate the lines.
    CStrip strip(6, 20, 0xD4D0C8);
    for (int x : {0, 3}) {
        strip.Line(x, 0, x, 19, 0xFFFFFF);
        strip.Line(x + 1, 0, x + 1, 19, 0x808080);
    }
    return strip.Make();
}

/// The rolled gripper: two raised horizontal lines, 25 x 6.
HBITMAP MakeRolledGripper()
{
    // The upright gripper turned on its side: the white row lies above the dark one, and rows 2
    // and 5 stay background.
    CStrip strip(25, 6, 0xD4D0C8);
    for (int y : {0, 3}) {
        strip.Line(0, y, 24, y, 0xFFFFFF);
        strip.Line(0, y + 1, 24, y + 1, 0x808080);
    }
    return strip.Make();
}

// ---- the in-place frame's drop-down pictures
HBITMAP MakeConnectorAlternatives()
{
    // Both descriptions are the same as in the standard bar, so button and drop-down show the same
    // picture.
    return MakeStrip({
        "R k 1 1 4 4;R k 11 10 14 13;L k 4 3 8 3;L k 8 3 8 11;L k 8 11 11 11", // Connector
        "R k 2 2 13 12;L b 7 0 7 4;L b 5 2 9 2",                               // Connection Point
    });
}

// These two also repeat their descriptions from the standard bar.
HBITMAP MakeTextAlternatives()
{
    return MakeStrip({
        "L k 3 2 12 2;L k 7 2 7 13;L k 5 13 9 13", // Edit Text
        "R k 1 2 14 12;L k 5 4 10 4;L k 7 4 7 10", // Text Box
    });
}

// The list of MakeSameStyleAlternatives without its first entry, so the indexes differ by one:
// Same Width is 0 here and 1 there.
HBITMAP MakeSameSizeAlternatives()
{
    return MakeStrip({
        "F b 2 2 13 5;F b 2 9 13 12;L k 1 0 1 14;L k 14 0 14 14", // Same Width
        "F b 2 2 5 13;F b 9 2 12 13;L k 0 1 14 1;L k 0 14 14 14", // Same Height
        "F b 2 2 6 6;F b 9 9 13 13;R k 1 1 14 14",                // Same Size
    });
}
// ---- end of the in-place frame's drop-down pictures

} // namespace

// Passes the addresses of the builders, so this function draws nothing itself. A new strip needs
// its number in the header, a builder and a line here.
void RegisterToolbarBitmaps()
{
    RegisterBitmapResource(IDB_STANDARD_BAR, &MakeStandardBar);
    RegisterBitmapResource(IDB_FORMAT_BAR, &MakeFormatBar);
    RegisterBitmapResource(IDB_TOOLBAR_ARROW, &MakeArrow);
    RegisterBitmapResource(IDB_TEXT_BAR, &MakeTextBar);
    RegisterBitmapResource(IDB_FORMULA_BAR, &MakeFormulaBar);
    RegisterBitmapResource(IDB_ALIGN_ALTERNATIVES, &MakeAlignAlternatives);
    RegisterBitmapResource(IDB_DISTRIBUTE_ALTERNATIVES, &MakeDistributeAlternatives);
    RegisterBitmapResource(IDB_GRIPPER_ROLLED, &MakeRolledGripper);
    RegisterBitmapResource(IDB_GRIPPER, &MakeGripper);
    RegisterBitmapResource(IDB_SAME_STYLE_ALTERNATIVES, &MakeSameStyleAlternatives);
    // ---- the in-place frame's drop-down pictures
    RegisterBitmapResource(IDB_CONNECTOR_ALTERNATIVES, &MakeConnectorAlternatives);
    RegisterBitmapResource(IDB_TEXT_ALTERNATIVES, &MakeTextAlternatives);
    RegisterBitmapResource(IDB_SAME_SIZE_ALTERNATIVES, &MakeSameSizeAlternatives);
}
