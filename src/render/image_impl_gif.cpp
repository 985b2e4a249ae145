/*
 * Decodes a GIF by painting its images onto a canvas the size of the logical screen, then copies
 * the canvas into a DIB; encoding goes the other way, from DIB indices to one full-size image.
 * ReadStream checks the header and size, ReadBlocks walks the blocks and gives each image to
 * CGifCanvas::Draw, and the canvas decides between indices and colours. Errors travel as
 * CRasterFormatError: before the first image has started the canvas they fail the read, afterwards
 * the pixels drawn so far are kept. The canvas counts rows from the top, the DIB from the bottom,
 * so both directions flip them.
 */
#include "render/image_impl_gif.h"

#include "platform/framework/message_box.h"
#include "render/gif_lzw.h"
#include "render/packed_dib.h"
#include "render/picture_limit.h"
#include "render/raster_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr BYTE kExtensionIntroducer = '!';
constexpr BYTE kImageSeparator = ',';
constexpr BYTE kGraphicControlLabel = 0xF9;
// Used for the flags of the screen descriptor and of each image descriptor alike; in both, the low
// three bits give the table size.
constexpr BYTE kTableFlag = 0x80;
constexpr BYTE kInterlaceFlag = 0x40;
constexpr int kDisposeToBackground = 2;
constexpr int kDisposeToPrevious = 3;

using Palette = std::vector<PALETTEENTRY>;

struct GraphicControl {
    int disposal = 0;
    // -1 means no transparency: it never equals a pixel, since pixels are bytes from 0 to 255.
    int transparentIndex = -1;
};

struct ImageDescriptor {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
};

Palette ReadColorTable(CFileReader& in, BYTE flags)
{
    // The low three bits hold an exponent: 0 gives 2 entries, 7 gives 2 << 7 = 256.
    Palette palette(std::size_t{2} << (flags & 7));
    for (PALETTEENTRY& entry : palette) {
        std::array<std::uint8_t, 3> rgb{};
        in.ReadBytes(rgb);
        entry = PALETTEENTRY{rgb[0], rgb[1], rgb[2], 0};
    }
    return palette;
}

/// Skips data sub-blocks up to the empty one; the end of the file ends them too.
void SkipSubBlocks(CFileReader& in)
{
    while (in.GetBytesLeft() > 0) {
        const std::uint8_t size = in.ReadU8();
        if (size == 0)
            return;
        // A last block that claims more bytes than the file has is cut to what is left, so the
        // loop then ends at the end of the file.
        in.Skip(std::min<std::uint64_t>(size, in.GetBytesLeft()));
    }
}

// Returns the control to use for the next image. Extensions of other kinds hand back the one
// passed in, so a comment between a graphic control and its image does not lose the disposal or
// the transparent index.
GraphicControl ReadExtension(CFileReader& in, GraphicControl control)
{
    if (in.ReadU8() != kGraphicControlLabel) {
        SkipSubBlocks(in);
        return control;
    }
    const std::uint8_t size = in.ReadU8();
    if (size >= 4) {
        std::array<std::uint8_t, 4> data{};
        in.ReadBytes(data);
        // A longer block is accepted; the surplus is skipped so that the next read is at the
        // following sub-block.
        in.Skip(size - 4u);
        // Bits 2 to 4 are the disposal and bit 0 says whether the fourth byte is a transparent
        // index. A first byte of 0x09 gives disposal 2 with transparency.
        control.disposal = (data[0] >> 2) & 7;
        control.transparentIndex = (data[0] & 1) != 0 ? data[3] : -1;
    } else {
        in.Skip(size);
    }
    SkipSubBlocks(in);
    return control;
}

/// Hands out the picture rows of an image's lines in their stored order: top to bottom, or the
/// four interlace passes (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd
/// from 1). -1 once every row has had its line.
class CRowOrder {
public:
    CRowOrder(int height, bool interlaced) : m_Height(height), m_Interlaced(interlaced) {}

    int Next()
    {
        if (m_Row >= m_Height)
            return -1;
        const int row = m_Row;
        m_Row += m_Interlaced ? kSteps[m_Pass] : 1;
        // A loop, not a single step, because low pictures have passes without rows. With height 2,
        // row 0 is followed by 8, then the starts 4 and 2 are also outside, and pass 3 gives row
        // 1. With height 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        while (m_Interlaced && m_Row >= m_Height && m_Pass < 3) {
            ++m_Pass;
            m_Row = kStarts[m_Pass];
        }
        return row;
    }

private:
    static constexpr std::array<int, 4> kStarts = {0, 4, 2, 1};
    static constexpr std::array<int, 4> kSteps = {8, 8, 4, 2};

    int m_Height;
    bool m_Interlaced;
    int m_Pass = 0;
    int m_Row = 0;
};

// Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7, the layout TakeColors
// unpacks.
std::uint32_t ColorOf(const Palette& palette, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= palette.size())
        return 0; // indices beyond the table show black
    const PALETTEENTRY& entry = palette[static_cast<std::size_t>(index)];
    return (std::uint32_t{entry.peRed} << 16) | (std::uint32_t{entry.peGreen} << 8) | entry.peBlue;
}

/// The logical screen the images are drawn onto, rows from the top: 8-bit indices while every
/// image uses the same colours, colours (0x00RRGGBB) once an image brings other ones.
class CGifCanvas {
public:
    CGifCanvas(int width, int height, int background)
        : m_Width(width), m_Height(height), m_Background(background)
    {
    }

    bool IsStarted() const { return m_Started; }
    bool IsTrueColor() const { return m_TrueColor; }
    const std::vector<BYTE>& GetIndices() const { return m_Indices; }
    const std::vector<std::uint32_t>& GetColors() const { return m_Colors; }
    const Palette& GetPalette() const { return m_Palette; }
    int GetTransparentIndex() const { return m_TransparentIndex; }

    void Draw(CFileReader& in, const ImageDescriptor& image, const Palette& colors,
              const GraphicControl& control)
    {
        // The order of the next steps matters. Prepare may switch the buffers from indices to
        // colours, including the saved copy, so the disposal that follows restores in the current
        // form. The disposal must precede the new snapshot, or the snapshot would still contain
        // the image that is due to be removed.
        Prepare(colors, control);
        ApplyPendingDisposal();
        if (control.disposal == kDisposeToPrevious) {
            m_PreviousIndices = m_Indices;
            m_PreviousColors = m_Colors;
        }
        CRowOrder rows(image.height, image.interlaced);
        const auto sink = [&](std::span<const BYTE> line) {
            const int row = rows.Next();
            // Data with more lines than the image has rows must not wrap round or write outside
            // the area, so the extra lines are refused.
            if (row < 0)
                return false; // a line beyond the last row
            PutLine(image.left, image.top + row, line, colors, control.transparentIndex);
            return true;
        };
        int badCodes = 0;
        if (image.width > 0 && image.height > 0)
            LzwDecode(in, image.width, sink, badCodes);
        else
            in.ReadU8(); // the code size of an image without pixels
        // Passes over what remains of the image data, so that ReadBlocks goes on at the next block
        // introducer.
        SkipSubBlocks(in);
        // Only noted here; the next Draw carries it out on this image's area.
        m_PendingDisposal = control.disposal;
        m_PendingArea = image;
    }

    /// Starts the picture with the first image; an image with other colours turns the indices
    /// drawn so far into colours.
    void Prepare(const Palette& colors, const GraphicControl& control)
    {
        if (!m_Started) {
            m_Started = true;
            m_Palette = colors;
            m_TransparentIndex = control.transparentIndex;
            // Pixels no image covers keep this value, so the whole screen is defined even when the
            // first image is smaller.
            m_Indices.assign(GetPixelCount(), GetEmptyIndex());
            return;
        }
        // The comparison includes the number of entries, so a table of another length counts as
        // other colours. Once in colour mode, the canvas stays there.
        if (m_TrueColor || colors == m_Palette)
            return;
        m_TrueColor = true;
        m_Colors = ToColors(m_Indices);
        m_Indices.clear();
        // The snapshot is still waiting for its disposal at this point and has to change form
        // together with the picture, or the restore would find nothing to swap in.
        if (!m_PreviousIndices.empty())
            m_PreviousColors = ToColors(m_PreviousIndices);
        m_PreviousIndices.clear();
    }

private:
    std::size_t GetPixelCount() const
    {
        return static_cast<std::size_t>(m_Width) * static_cast<std::size_t>(m_Height);
    }

    std::vector<std::uint32_t> ToColors(const std::vector<BYTE>& indices) const
    {
        std::vector<std::uint32_t> colors(indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i)
            colors[i] = ColorOf(m_Palette, indices[i]);
        return colors;
    }

    BYTE GetEmptyIndex() const
    {
        // Both candidates come from single bytes of the file, so the casts lose nothing.
        if (m_TransparentIndex >= 0)
            return static_cast<BYTE>(m_TransparentIndex);
        return static_cast<BYTE>(m_Background);
    }

    void PutLine(int left, int y, std::span<const BYTE> line, const Palette& colors,
                 int transparentIndex)
    {
        // The check on left also protects the subtraction below: a negative difference would
        // become a huge unsigned count.
        if (y < 0 || y >= m_Height || left >= m_Width)
            return;
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) +
                                  static_cast<std::size_t>(left);
        // Clips at the right edge: on a screen 100 wide, a line of 20 pixels at left 90 writes 10.
        const std::size_t count = std::min(line.size(), static_cast<std::size_t>(m_Width - left));
        for (std::size_t i = 0; i < count; ++i) {
            if (line[i] == transparentIndex)
                continue;
            if (m_TrueColor)
                m_Colors[start + i] = ColorOf(colors, line[i]);
            else
                m_Indices[start + i] = line[i];
        }
    }

    /// Disposal takes effect when the next image comes, so the last image always shows.
    void ApplyPendingDisposal()
    {
        if (m_PendingDisposal == kDisposeToPrevious) {
            // At most one snapshot is filled, the one for the current mode; the empty one must not
            // replace a picture buffer.
            if (!m_PreviousIndices.empty())
                m_Indices.swap(m_PreviousIndices);
            if (!m_PreviousColors.empty())
                m_Colors.swap(m_PreviousColors);
        } else if (m_PendingDisposal == kDisposeToBackground) {
            const ImageDescriptor& area = m_PendingArea;
            // The area may reach beyond the screen, so it is cut to it; an area wholly outside
            // leaves the loops empty. Two 16-bit values add up to at most 131070, which fits an
            // int.
            const int right = std::min(area.left + area.width, m_Width);
            const int bottom = std::min(area.top + area.height, m_Height);
            for (int y = area.top; y < bottom; ++y) {
                for (int x = area.left; x < right; ++x) {
                    const std::size_t i =
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) +
                        static_cast<std::size_t>(x);
                    if (m_TrueColor)
                        m_Colors[i] = ColorOf(m_Palette, GetEmptyIndex());
                    else
                        m_Indices[i] = GetEmptyIndex();
                }
            }
        }
        m_PendingDisposal = 0;
        m_PreviousIndices.clear();
        m_PreviousColors.clear();
    }

    int m_Width;
    int m_Height;
    int m_Background;
    bool m_Started = false;
    bool m_TrueColor = false;
    Palette m_Palette; // the colours of the first image
    int m_TransparentIndex = -1;
    // Pixel x of row y is at y * m_Width + x. After the start, m_Indices holds the picture until
    // m_TrueColor is set and m_Colors from then on; the other one is empty.
    std::vector<BYTE> m_Indices;
    std::vector<std::uint32_t> m_Colors;
    // Copies of the picture from before an image with disposal 3 was drawn, kept until the next
    // disposal step.
    std::vector<BYTE> m_PreviousIndices;
    std::vector<std::uint32_t> m_PreviousColors;
    int m_PendingDisposal = 0;
    ImageDescriptor m_PendingArea;
};

// Hands the flags back too, because the caller needs them to find and size a local colour table.
ImageDescriptor ReadDescriptor(CFileReader& in, BYTE& flags)
{
    ImageDescriptor image;
    image.left = in.ReadU16();
    image.top = in.ReadU16();
    image.width = in.ReadU16();
    image.height = in.ReadU16();
    flags = in.ReadU8();
    image.interlaced = (flags & kInterlaceFlag) != 0;
    return image;
}

/// Reads the blocks after the screen descriptor until the trailer, an unknown block or the end
/// of the file; a file that ends inside a block keeps what was drawn before.
/// A picture without any colour table shows black and white.
Palette OrDefault(Palette colors)
{
    if (colors.empty())
        colors = {PALETTEENTRY{0, 0, 0, 0}, PALETTEENTRY{255, 255, 255, 0}};
    return colors;
}

void ReadBlocks(CFileReader& in, const Palette& global, CGifCanvas& canvas)
{
    GraphicControl control;
    try {
        while (in.GetBytesLeft() > 0) {
            const BYTE introducer = in.ReadU8();
            if (introducer == kExtensionIntroducer) {
                control = ReadExtension(in, control);
                continue;
            }
            if (introducer != kImageSeparator)
                return;
            BYTE flags = 0;
            const ImageDescriptor image = ReadDescriptor(in, flags);
            // An image without pixels still shows the screen, even when the file ends
            // before its colours and data.
            if (image.width == 0 || image.height == 0)
                canvas.Prepare(OrDefault(global), control);
            // The image's own table wins over the global one and follows its descriptor directly,
            // so it has to be read before the pixel data.
            const Palette colors =
                OrDefault((flags & kTableFlag) != 0 ? ReadColorTable(in, flags) : global);
            canvas.Draw(in, image, colors, control);
            // A graphic control covers one image only; without the reset, later images would
            // inherit its transparency and disposal.
            control = GraphicControl{};
        }
    } catch (const CRasterFormatError&) {
        // Draw starts the canvas before it decodes pixels, so even damage in the first image's
        // data keeps a picture.
        if (!canvas.IsStarted())
            throw;
    }
}

// Writes the low byte first: 300, or 0x012C, becomes 2C 01.
void PutU16(std::vector<BYTE>& out, int value)
{
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
}

} // namespace

int CImageImplGIF::ReadFile(const std::string& fileName)
{
    CUniqueFile file = OpenRasterFile(TakeFileName(fileName), "rb");
    if (!file) {
        FreeDib();
        SetReadMessage({});
        return 0;
    }
    return ReadStream(file.get());
}

int CImageImplGIF::ReadStream(std::FILE* file)
{
    FreeDib();
    SetReadMessage({});
    try {
        CFileReader in(file);
        std::array<std::uint8_t, 13> header{};
        in.ReadBytes(header);
        // Four letters are compared, so the 87a and 89a signatures both pass.
        if (std::memcmp(header.data(), "GIF8", 4) != 0)
            return 0;
        // Sizes are stored low byte first: 0x40 0x01 gives 64 + 256 = 320.
        const int width = header[6] | (header[7] << 8);
        const int height = header[8] | (header[9] << 8);
        // The picture is as large as the screen the header declares, whatever the images hold.
        CheckPictureLimit(width, height);
        // The size is checked before the canvas allocates its buffer of one byte per pixel.
        if (!IsDibSizeAllowed(width, height, 8))
            return 0;
        const Palette global =
            (header[10] & kTableFlag) != 0 ? ReadColorTable(in, header[10]) : Palette{};
        CGifCanvas canvas(width, height, header[11]);
        ReadBlocks(in, global, canvas);
        if (!canvas.IsStarted())
            return 0;
        if (canvas.IsTrueColor())
            return TakeColors(canvas.GetColors(), width, height);
        if (!Create(width, height, 8, -1))
            return 0;
        for (int y = 0; y < height; ++y) {
            // Canvas row 0 is the top one and goes to the highest DIB row, height - 1.
            std::memcpy(GetRow(height - 1 - y),
                        canvas.GetIndices().data() +
                            static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                        static_cast<std::size_t>(width));
        }
        // The transparent entry is kept as an index and shows black wherever the picture is
        // drawn without its transparency.
        Palette colors = canvas.GetPalette();
        const int transparent = canvas.GetTransparentIndex();
        // The file may name an index beyond its table; then there is no entry to blacken.
        if (transparent >= 0 && static_cast<std::size_t>(transparent) < colors.size())
            colors[static_cast<std::size_t>(transparent)] = PALETTEENTRY{0, 0, 0, 0};
        auto imagePalette = std::make_unique<CImagePalette>();
        if (imagePalette->CreateFromEntries(colors))
            AttachPalette(std::move(imagePalette));
        SetTransparentIndex(transparent);
        return 1;
    } catch (const CRasterFormatError& error) {
        // The error may come after Create, so the DIB is freed to keep the rule that 0 means no
        // picture.
        FreeDib();
        SetReadMessage(error.what());
        return 0;
    } catch (const std::bad_alloc&) {
        FreeDib();
        return 0;
    }
}

// Swaps the byte order as well as the rows: a 24-bit DIB stores blue, green, red, so 0x00FF8000
// becomes 00 80 FF.
int CImageImplGIF::TakeColors(const std::vector<std::uint32_t>& colors, int width, int height)
{
    if (!Create(width, height, 24, -1))
        return 0;
    for (int y = 0; y < height; ++y) {
        BYTE* row = GetRow(height - 1 - y);
        const std::uint32_t* source =
            colors.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<BYTE>(source[x] & 0xFF);
            row[x * 3 + 1] = static_cast<BYTE>((source[x] >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<BYTE>((source[x] >> 16) & 0xFF);
        }
    }
    return 1;
}

std::vector<BYTE> CImageImplGIF::Encode() const
{
    std::vector<BYTE> out;
    const BITMAPINFOHEADER* dib = GetDib();
    const int width = GetWidth();
    const int height = GetHeight();
    // GIF sizes are 16-bit fields, so a side above 65535 cannot be written; the empty result tells
    // the caller.
    if (!dib || GetBitCount() > 8 || width > 0xFFFF || height > 0xFFFF)
        return out;
    std::vector<BYTE> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // GetPixelIndex counts rows from the bottom, so the walk starts at the last row to give GIF
    // order.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<BYTE>(GetPixelIndex(x, y)));
    }
    const std::vector<BYTE> data = LzwEncode(pixels, 9);

    out.insert(out.end(), {'G', 'I', 'F', '8', '7', 'a'});
    PutU16(out, width);
    PutU16(out, height);
    // The low three bits of 0xE7 are 7, which promises 256 entries; the loop below must write
    // exactly that many, whatever the palette holds.
    out.insert(out.end(), {0xE7, 0, 0}); // a global table of 256 colours
    const CImagePalette* palette = GetPalette();
    for (UINT i = 0; i < 256; ++i) {
        BYTE red = 0;
        BYTE green = 0;
        BYTE blue = 0;
        if (!palette || !palette->GetEntry(static_cast<int>(i), red, green, blue)) {
            // Entries past the end of an attached palette become black; the DIB's own table is
            // used only when no palette is attached.
            const RGBQUAD entry = palette ? RGBQUAD{} : DibColorEntry(dib, i);
            red = entry.rgbRed;
            green = entry.rgbGreen;
            blue = entry.rgbBlue;
        }
        out.insert(out.end(), {red, green, blue});
    }
    out.push_back(kImageSeparator);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(0); // no local table, not interlaced
    out.push_back(8); // minimum code size
    out.insert(out.end(), data.begin(), data.end());
    // The empty sub-block that ends the image data, followed by the trailer.
    out.push_back(0);
    out.push_back(';');
    return out;
}

int CImageImplGIF::SaveFile(const std::string& fileName)
{
    const std::string& path = TakeFileName(fileName);
    if (!GetDib())
        return 0;
    // Checked ahead of Encode, whose empty result could not tell the user the reason.
    if (GetBitCount() > 8) {
        AfxMessageBox("GIF Images must be 8 bit or less");
        return 0;
    }
    const std::vector<BYTE> bytes = Encode();
    const auto write = [&bytes](std::FILE* file) {
        // An empty encoding counts as a failed write, so an image too large for the format ends in
        // the write error message.
        return !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    };
    switch (WriteFileReplacing(path, write)) {
    case FileWriteResult::Written: return 1;
    case FileWriteResult::CannotCreate: AfxMessageBox("Can't open GIF for writing"); return 0;
    case FileWriteResult::Failed: AfxMessageBox("Write Error in GIF file"); return 0;
    }
    return 0;
}
