// The picture size limit: every raster reader refuses a file that declares a picture beyond it,
// with the refusal message and before allocating anything for the picture, and the limit
// follows the "MaxPictureMegapixels" setting.

#include "app/app_settings.h"
#include "raster_test_support.h"
#include "render/bmp_file_reader.h"
#include "render/dib_file.h"
#include "render/image_impl_bmp.h"
#include "render/image_impl_gif.h"
#include "render/image_impl_jpg.h"
#include "render/jpeg_codec.h"
#include "render/packed_dib.h"
#include "render/packed_dib_conversion.h"
#include "render/picture_limit.h"
#include "render/png_file.h"
#include "render/raster_image.h"
#include "render/tga_file.h"
#include "render/tiff_file.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, while Clang is asked through __has_feature
// below. That question sits in an #if of its own because a preprocessor without __has_feature
// could not parse the call.
#define SCHEMOGRAPH_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCHEMOGRAPH_ALLOCATION_HOOKS 1
#endif
#endif

#ifdef SCHEMOGRAPH_ALLOCATION_HOOKS
// Declared by hand and only under the macro, because the definition comes from the sanitizer
// runtime and any other build would fail to link.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

/// The largest single allocation made while it watches, seen through the address sanitizer's
/// allocation hooks (all of malloc, new and the global blocks pass through them).
class CLargestAllocation {
public:
    // The record and the switch are static, so only one object may be alive at a time: a second
    // one would clear the first one's record, and its destructor would stop the watching for both.
    CLargestAllocation()
    {
#ifdef SCHEMOGRAPH_ALLOCATION_HOOKS
        // The hooks stay installed for the rest of the process. The static makes later objects
        // reuse the first outcome instead of installing the pair again.
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        m_Available = installed;
#endif
        // Cleared before the watching starts; in the other order an allocation counted in between
        // would be lost.
        s_Largest = 0;
        s_Watching = true;
    }
    ~CLargestAllocation()
    {
        s_Watching = false;
    }
    CLargestAllocation(const CLargestAllocation&) = delete;
    CLargestAllocation& operator=(const CLargestAllocation&) = delete;

    // False in a build without the sanitizer or when the hooks could not be installed. Get() then
    // stays at 0, which would pass any upper bound, so callers must ask here first.
    bool IsAvailable() const
    {
        return m_Available;
    }
    std::size_t Get() const
    {
        return s_Largest;
    }

private:
    // Runs inside each allocation of the process, on whichever thread makes it. It must not
    // allocate itself, or it would call itself again, so it touches nothing but the two atomics.
    static void OnMalloc(const volatile void* /*block*/, std::size_t size)
    {
        if (!s_Watching)
            return;
        std::size_t largest = s_Largest;
        // A failed exchange reloads `largest`, so the loop ends once this size is stored or
        // another thread has stored one at least as large. With 100 on record and a size of 500, a
        // rival storing 800 makes the exchange fail, and 500 > 800 ends the loop.
        while (size > largest && !s_Largest.compare_exchange_weak(largest, size)) {
        }
    }
    static void OnFree(const volatile void* /*block*/) {}

    // Static because the hooks are plain function pointers that carry no object, and atomic
    // because several threads may allocate at once.
    static inline std::atomic<std::size_t> s_Largest{0};
    static inline std::atomic<bool> s_Watching{false};
    bool m_Available = false;
};

// Low byte first, and bits above the sixteenth are dropped without notice: 11390 (0x2C7E) becomes
// 7E 2C.
void PutU16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(Bytes& out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// PNG stores its numbers high byte first, unlike the other formats built with PutU16 and PutU32:
// 11390 becomes 00 00 2C 7E.
void PutU32BigEndian(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

/// A screen of the size with one 1 x 1 image: 26 bytes.
Bytes GifDeclaring(int width, int height)
{
    Bytes bytes = {'G', 'I', 'F', '8', '9', 'a'};
    PutU16(bytes, static_cast<std::uint32_t>(width));
    PutU16(bytes, static_cast<std::uint32_t>(height));
    // Zero flags mean no colour table. The comma opens an image at 0, 0 of 1 x 1, then come the
    // code size 2, an empty data block and the trailer. Only the screen size is large, so a reader
    // has to check that and not just the image's own size.
    bytes.insert(bytes.end(), {0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 0, ';'});
    return bytes;
}

/// The file and info headers of a 24-bit .bmp file, without pixels: 54 bytes.
Bytes BmpDeclaring(int width, int height)
{
    Bytes bytes = {'B', 'M'};
    PutU32(bytes, 54);
    PutU32(bytes, 0);
    // The pixels would start at 54, after 14 bytes of file header and 40 of info header, which is
    // exactly where the file ends.
    PutU32(bytes, 54);
    PutU32(bytes, 40);
    PutU32(bytes, static_cast<std::uint32_t>(width));
    PutU32(bytes, static_cast<std::uint32_t>(height));
    PutU16(bytes, 1);
    PutU16(bytes, 24);
    // Compression, image size, two resolutions and two colour counts; zero compression means plain
    // rows.
    for (int field = 0; field < 6; ++field)
        PutU32(bytes, 0);
    return bytes;
}

/// The 18-byte header of an uncompressed 24-bit Targa file.
Bytes TgaDeclaring(int width, int height)
{
    // The 2 is the image type, uncompressed true colour. The other zeros say that there is no
    // identification text and no colour map, so pixels would follow the header directly.
    Bytes bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU16(bytes, static_cast<std::uint32_t>(width));
    PutU16(bytes, static_cast<std::uint32_t>(height));
    bytes.insert(bytes.end(), {24, 0});
    return bytes;
}

// The length counts the data alone, but the checksum covers type and data, hence the joined copy.
// `type` must have at least four characters.
void PutPngChunk(Bytes& out, const char* type, const Bytes& data)
{
    PutU32BigEndian(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutU32BigEndian(
        out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

/// Signature, the header of an 8-bit RGB picture, no pixel data and the end chunk: 57 bytes.
Bytes PngDeclaring(int width, int height)
{
    Bytes bytes = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    Bytes header;
    PutU32BigEndian(header, static_cast<std::uint32_t>(width));
    PutU32BigEndian(header, static_cast<std::uint32_t>(height));
    // Eight bits per sample, colour type 2 (RGB), then compression, filter and interlace methods
    // 0. With these the header has the 13 bytes the format demands.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutPngChunk(bytes, "IHDR", header);
    PutPngChunk(bytes, "IDAT", {});
    PutPngChunk(bytes, "IEND", {});
    return bytes;
}

/// A greyscale picture of one uncompressed strip whose bytes the file does not hold: 122 bytes.
Bytes TiffDeclaring(int width, int height)
{
    Bytes bytes = {'I', 'I', 42, 0};
    PutU32(bytes, 8);
    const std::uint32_t w = static_cast<std::uint32_t>(width);
    const std::uint32_t h = static_cast<std::uint32_t>(height);
    // Each row is tag, field type (3 short, 4 long) and value, in the ascending tag order TIFF
    // requires. Rows per strip (278) equals the height, which makes it one strip, and its byte
    // count (279) is a mere 1.
    const std::uint32_t entries[][3] = {{256, 4, w}, {257, 4, h}, {258, 3, 8},
                                        {259, 3, 1}, {262, 3, 1}, {273, 4, 8},
                                        {277, 3, 1}, {278, 4, h}, {279, 4, 1}};
    // Nine entries of 12 bytes, with 8 bytes of header, 2 of count and 4 for the next directory,
    // make the 122 bytes.
    PutU16(bytes, static_cast<std::uint32_t>(std::size(entries)));
    for (const auto& entry : entries) {
        PutU16(bytes, entry[0]);
        PutU16(bytes, entry[1]);
        PutU32(bytes, 1);
        PutU32(bytes, entry[2]); // a short value sits in the field's first two bytes
    }
    PutU32(bytes, 0);
    return bytes;
}

/// A real 8 x 8 JPEG file whose frame header is made to declare the size.
Bytes JpegDeclaring(int width, int height)
{
    CUniqueFile file(std::tmpfile());
    JpegWriteSettings settings;
    settings.width = 8;
    settings.height = 8;
    const auto grey = [](int /*y*/, std::span<BYTE> row) {
        std::fill(row.begin(), row.end(), 128);
    };
    if (!file || !WriteJpegStream(file.get(), settings, grey))
        return {};
    Bytes bytes = FileContents(file.get());
    // Looks for the baseline frame header, FF C0. Two bytes of length and one of precision follow
    // the marker, so the height is at i + 5 and the width at i + 7, high byte first: 1001 becomes
    // 03 E9. Both fields have 16 bits, so sizes above 65535 cannot be declared.
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
            return bytes;
        }
    }
    // Without a frame header the result is empty, which ExpectEveryReaderRefuses reports as a
    // failure instead of testing a file with the wrong size.
    return {};
}

/// The 40-byte header of a 1-bit packed DIB and its two colours: rows of a few bits per pixel
/// that the block does not hold.
Bytes PackedDibDeclaring(int width, int height)
{
    Bytes bytes;
    PutU32(bytes, 40);
    PutU32(bytes, static_cast<std::uint32_t>(width));
    PutU32(bytes, static_cast<std::uint32_t>(height));
    PutU16(bytes, 1);
    PutU16(bytes, 1);
    for (int field = 0; field < 6; ++field)
        PutU32(bytes, 0);
    PutU32(bytes, 0);
    PutU32(bytes, 0xFFFFFF);
    return bytes;
}

/// Reads the bytes with one reader: true when a picture came out, otherwise the reader's reason
/// in `message`.
using ReadFunction =
    std::function<bool(const Bytes& bytes, const CScratchFolder& folder, std::string& message)>;

// `make` takes the size as arguments so that one case serves a refused size and, under a higher
// limit, the same size again.
struct ReaderCase {
    const char* reader;
    Bytes (*make)(int width, int height);
    ReadFunction read;
};

// For image classes that read from a stream. The message is fetched after the read, since that is
// what sets it.
template <typename Image>
bool ReadImage(Image& image, const Bytes& bytes, std::string& message)
{
    CUniqueFile file = FileWithBytes(bytes);
    const bool read = image.ReadStream(file.get()) != 0;
    message = image.GetReadMessage();
    return read;
}

// For the readers that open a file by name. The length is passed along because the bytes contain
// zeros, at which a plain C string would end.
std::string WriteFile(const CScratchFolder& folder, const char* name, const Bytes& bytes)
{
    folder.WriteFile(name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return folder.File(name);
}

bool ReadRgbBuffer(const Bytes& bytes, bool zeroMissingRows, std::string& message)
{
    CBmpFileReader reader;
    reader.SetZeroMissingRows(zeroMissingRows);
    CUniqueFile file = FileWithBytes(bytes);
    UINT width = 0;
    UINT height = 0;
    const bool read = !reader.LoadBmpStream(file.get(), width, height).empty();
    message = reader.GetStatus();
    return read;
}

// The reader is a template argument, so each function of this signature fits without a wrapper of
// its own.
template <HGLOBAL (*Read)(std::FILE*, std::string*)>
bool ReadDib(const Bytes& bytes, std::string& message)
{
    CUniqueFile file = FileWithBytes(bytes);
    COwnedDib dib(Read(file.get(), &message));
    return static_cast<bool>(dib);
}

// Built at the first call and shared by both tests; a reader added here is covered by both.
const std::vector<ReaderCase>& GetReaderCases()
{
    static const std::vector<ReaderCase> cases = {
        {"GIF image", GifDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             CImageImplGIF image("");
             return ReadImage(image, bytes, message);
         }},
        {"GIF through the image class", GifDeclaring,
         [](const Bytes& bytes, const CScratchFolder& folder, std::string& message) {
             CRasterImage image(WriteFile(folder, "huge.gif", bytes));
             message = image.GetImpl() ? image.GetImpl()->GetReadMessage() : "";
             return image.IsValid() != FALSE;
         }},
        {"BMP image", BmpDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             CImageImplBMP image("");
             return ReadImage(image, bytes, message);
         }},
        {"BMP packed DIB", BmpDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             return ReadDib<ReadDibStream>(bytes, message);
         }},
        {"BMP file to packed DIB", BmpDeclaring,
         [](const Bytes& bytes, const CScratchFolder& folder, std::string& message) {
             // Starts at zero so that `owned` holds nothing if the reader fails without setting
             // it.
             HGLOBAL dib = 0;
             const BOOL read =
                 ReadBmpFileToDib(WriteFile(folder, "huge.bmp", bytes), dib, nullptr, &message);
             COwnedDib owned(dib);
             return read != FALSE;
         }},
        {"BMP RGB buffer", BmpDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             return ReadRgbBuffer(bytes, false, message);
         }},
        {"BMP RGB buffer with missing rows as zero", BmpDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             return ReadRgbBuffer(bytes, true, message);
         }},
        {"JPEG image", JpegDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             CImageImplJPG image("", 75);
             return ReadImage(image, bytes, message);
         }},
        {"JPEG packed DIB", JpegDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             return ReadDib<ReadJpegStream>(bytes, message);
         }},
        {"PNG", PngDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             return ReadDib<ReadPngFile>(bytes, message);
         }},
        {"TIFF", TiffDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             return ReadDib<ReadTiffFile>(bytes, message);
         }},
        {"Targa", TgaDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             return ReadDib<ReadTgaFile>(bytes, message);
         }},
        {"packed DIB to bitmap", PackedDibDeclaring,
         [](const Bytes& bytes, const CScratchFolder&, std::string& message) {
             const HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
             if (!block)
                 return false;
             // The temporary lock lasts to the end of this statement, which covers the whole copy.
             std::memcpy(CGlobalLock(block).Get(), bytes.data(), bytes.size());
             const HBITMAP bitmap = DibToBitmap(block, &message);
             GlobalFree(block);
             // The handle is only compared with zero after this, so deleting the bitmap first does
             // no harm.
             if (bitmap)
                 DeleteObject(bitmap);
             return bitmap != 0;
         }},
    };
    return cases;
}

/// Runs the settings through the profile, as the program loads them, and puts the old ones
/// back at the end of the test.
class PictureLimitTest : public ::testing::Test {
protected:
    void TearDown() override { GetAppSettings() = m_Saved; }

    // Goes through LoadAppSettings, so the rule that turns the text into a limit is tested too.
    // The profile answers for one key and gives the default or an empty text for the others, which
    // means the whole settings object is replaced, not just the limit.
    void LoadLimitSetting(const char* megapixels)
    {
        class CLimitProfile : public CSettingsProfile {
        public:
            explicit CLimitProfile(const char* value) : m_Value(value) {}
            std::string GetString(const char* key) override
            {
                return std::string_view(key) == "MaxPictureMegapixels" ? m_Value : "";
            }
            int GetInt(const char* key, int defaultValue) override
            {
                return std::string_view(key) == "MaxPictureMegapixels" ? std::atoi(m_Value)
                                                                       : defaultValue;
            }
            void WriteString(const char*, const std::string&) override {}
            void WriteInt(const char*, int) override {}

        private:
            // Not a copy: the text must outlive the profile, as the literals passed by the tests
            // do.
            const char* m_Value;
        };
        CLimitProfile profile(megapixels);
        LoadAppSettings(GetAppSettings(), profile, "/opt/sg");
    }

    /// Each reader refuses a file declaring the size, with the refusal message and without an
    /// allocation anywhere near the declared picture.
    void ExpectEveryReaderRefuses(int width, int height)
    {
        const std::string expected = GetPictureTooLargeMessage(width, height);
        // Equality with `expected` proves little if the message is generic, so it must name both
        // dimensions first.
        ASSERT_NE(expected.find(std::to_string(width)), std::string::npos) << expected;
        ASSERT_NE(expected.find(std::to_string(height)), std::string::npos) << expected;
        // Widened before multiplying, because an int product would overflow for larger sizes.
        const std::size_t pixels =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        for (const ReaderCase& c : GetReaderCases()) {
            SCOPED_TRACE(c.reader);
            const Bytes bytes = c.make(width, height);
            ASSERT_FALSE(bytes.empty());
            CScratchFolder folder;
            std::string message;
            bool read = false;
            std::size_t largest = 0;
            bool watched = false;
            {
                // The file and the folder are made before this scope and the checks come after it,
                // so only the reader's allocations are counted.
                CLargestAllocation allocations;
                read = c.read(bytes, folder, message);
                largest = allocations.Get();
                watched = allocations.IsAvailable();
            }
            EXPECT_FALSE(read);
            EXPECT_EQ(message, expected);
            if (watched) {
                // One bit per pixel is the smallest picture buffer in question, so an eighth of
                // the pixel count catches even that. For 1001 x 1000 the bound is 125125 bytes,
                // while 1-bit rows of 128 bytes would need 128000.
                EXPECT_LT(largest, pixels / 8) << "an allocation of " << largest << " bytes";
            }
        }
    }

private:
    // Copied when the fixture is constructed, before the test body can load other settings.
    CAppSettings m_Saved = GetAppSettings();
};

TEST_F(PictureLimitTest, EveryReaderRefusesAHugeDeclaredPictureBeforeAllocatingIt)
{
    EXPECT_EQ(GetMaxPicturePixels(), 100000000u);
    EXPECT_EQ(GifDeclaring(11390, 12595).size(), 26u);
    // 143 million pixels: within what a packed DIB may hold, beyond the default limit.
    ExpectEveryReaderRefuses(11390, 12595);
}

TEST_F(PictureLimitTest, TheLimitIsTheSettingInMillionsOfPixels)
{
    LoadLimitSetting("1");
    EXPECT_EQ(GetMaxPicturePixels(), 1000000u);
    // 1001000 pixels, a single column more than the limit allows.
    ExpectEveryReaderRefuses(1001, 1000);

    // A picture of exactly the limit is read.
    COwnedDib pattern(MakePatternDib(1000, 1000, 8));
    CUniqueFile file(std::tmpfile());
    ASSERT_TRUE(WriteDibStream(pattern.GetHeader(), file.get()));
    // Writing left the position at the end of the file, where the reader would find nothing.
    std::rewind(file.get());
    std::string message;
    COwnedDib read(ReadDibStream(file.get(), &message));
    EXPECT_TRUE(read) << message;

    // Without the setting, the same small files fail for what they lack, not for their size.
    LoadLimitSetting("-1");
    EXPECT_EQ(GetMaxPicturePixels(), 100000000u);
    const std::string refusal = GetPictureTooLargeMessage(1001, 1000);
    for (const ReaderCase& c : GetReaderCases()) {
        SCOPED_TRACE(c.reader);
        CScratchFolder folder;
        // The result is ignored on purpose: whether a reader accepts such a file is not the point
        // here, only that size is not its reason.
        c.read(c.make(1001, 1000), folder, message);
        EXPECT_NE(message, refusal);
    }

    // A setting below one million pixels is no setting.
    LoadLimitSetting("0");
    EXPECT_EQ(GetMaxPicturePixels(), 100000000u);
}

} // namespace
