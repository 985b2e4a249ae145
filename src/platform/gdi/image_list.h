#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

#include <cstdint>
#include <vector>

class CDC;

/// A list of pictures of one size, each with its transparent pixels: a picture is added from
/// a strip bitmap (one picture per image width) whose pixels of the mask colour are
/// transparent. Pictures can be read, replaced and drawn with their transparency.
class CImageList {
public:
    /// Starts an empty list of pictures `cx` by `cy` pixels; FALSE for a size below 1.
    BOOL Create(int cx, int cy);
    /// Appends the pictures of the strip: as many as whole images fit in its width, each cut
    /// from its left; pixels of `mask` (a COLORREF) are transparent. Answers the index of the
    /// first picture added, -1 when the bitmap cannot be read or holds none.
    int Add(HBITMAP strip, COLORREF mask);
    int GetImageCount() const { return static_cast<int>(m_Images.size()); }
    int GetImageWidth() const { return m_cx; }
    int GetImageHeight() const { return m_cy; }

    /// One picture: pixels 0x00RRGGBB row by row from the top, and which of them are drawn.
    struct Image {
        std::vector<std::uint32_t> pixels;
        std::vector<bool> opaque;
    };
    /// The picture at index; none outside the list.
    const Image* GetImage(int index) const;
    /// Replaces the picture at index (index -1 appends); FALSE when the sizes differ or the
    /// index is outside the list.
    BOOL Replace(int index, const Image& image);

    // ---- pictures moved one at a time
    /// Puts the picture at index (the count: at the end), moving the later ones up; FALSE when
    /// the size differs or the index is outside 0 .. count.
    BOOL Insert(int index, const Image& image);
    /// Takes the picture at index out; FALSE outside the list.
    BOOL Remove(int index);
    /// Exchanges two pictures; FALSE when either index is outside the list.
    BOOL Swap(int first, int second);
    // ---- end of pictures moved one at a time

    /// Draws the picture's opaque pixels at (x, y); FALSE outside the list.
    BOOL Draw(CDC* dc, int index, POINT point) const;

private:
    int m_cx = 0;
    int m_cy = 0;
    std::vector<Image> m_Images;
};

/// Draws the area of the context embossed, as a disabled button shows its picture: every pixel
/// that differs from the face and highlight colours becomes a highlight pixel shifted by one
/// to the right and down, with a shadow pixel in its place; the rest takes the face colour.
void DrawEmbossed(CDC* dc, const RECT& area, COLORREF face, COLORREF highlight, COLORREF shadow);
