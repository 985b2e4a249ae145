/*
 * Builds small metafiles in memory, loads or assigns them to metafile figures, and checks the
 * resulting size, stored header, bounds and painted pixels. The byte builders produce Windows
 * metafiles that go to a scratch folder and come back through the figure's loaders, while enhanced
 * metafiles are mostly handed over as handles. The fixture owns the folder and sets up the drawing
 * context, whose scale, device kind and export flag tests change and must put back. Drawing tests
 * attach a bitmap surface to that context just for one draw, then count pixels of one flat colour
 * against the page colour.
 */
#include "document/drawing.h"
#include "support/test_paths.h"
#include "figure/figure_fixtures.h"
#include "figures/figure_factory.h"
#include "figures/metafile_figure.h"
#include "platform/metafile/metafile_dc.h"
#include "render/gdi_surface.h"
#include "support/gdi_test_surface.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kPage = RGB(240, 240, 255);

// An enhanced metafile whose frame (0.01 mm) is filled red: drawn over 96-dpi pixels.
HENHMETAFILE MakeRedEmf(LONG frameWidth, LONG frameHeight)
{
    // The frame fixes the picture's physical size, and the filled rectangle is derived from it so
    // that red covers the frame. There are 2540 frame units to an inch, so 2540 gives 96 pixels
    // and 1270 gives 48. The division truncates: 10000 gives 377, and a frame of 2 gives an empty
    // rectangle, which still yields a metafile with a valid frame.
    const RECT frame{0, 0, frameWidth, frameHeight};
    std::unique_ptr<CMetaFileDC> dc = CreateEnhMetaFile(nullptr, nullptr, &frame, nullptr);
    const int width = static_cast<int>(frameWidth * 96 / 2540);
    const int height = static_cast<int>(frameHeight * 96 / 2540);
    dc->FillSolidRect(0, 0, width, height, kRed);
    // The caller receives the raw handle. Tests that pass it to SetMetafile do not delete it
    // afterwards; a test that only reads its bytes has to.
    return CloseEnhMetaFile(std::move(dc));
}

// Little-endian bytes of a Windows metafile.
class CWmfBytes {
public:
    // Only the low 16 bits are kept, low byte first, so 0x020B is stored as 0B 02. Returning the
    // builder lets a record be written as one chain.
    CWmfBytes& Word(unsigned value)
    {
        m_Bytes.push_back(static_cast<BYTE>(value & 0xFF));
        m_Bytes.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
        return *this;
    }
    // The low word goes first, which together with Word gives full little-endian order: 0x9AC6CDD7
    // becomes D7 CD C6 9A.
    CWmfBytes& Dword(std::uint32_t value) { return Word(value & 0xFFFF).Word(value >> 16); }
    const std::vector<BYTE>& Get() const { return m_Bytes; }

private:
    std::vector<BYTE> m_Bytes;
};

// A Windows metafile of the type: a window of 1440 x 720 twips, a rectangle, the end record.
// `claimedWords` replaces the size field when not 0.
std::vector<BYTE> Wmf(unsigned type, std::uint32_t claimedWords = 0)
{
    CWmfBytes body;
    // Each record starts with its own length in 16-bit words, counting the two words of the length
    // and the one of the function number. Here that is 2 + 1 + 2 parameters = 5. Parameters are
    // stored in reverse order of the GDI call, so the rectangle lists bottom, right, top, left.
    body.Dword(5).Word(0x020B).Word(0).Word(0);                          // SetWindowOrg
    body.Dword(5).Word(0x020C).Word(720).Word(1440);                     // SetWindowExt (y, x)
    body.Dword(7).Word(0x041B).Word(600).Word(1200).Word(100).Word(100); // Rectangle
    body.Dword(3).Word(0);                                               // end
    // The size field counts words for the whole file, including the 18-byte header. The four
    // records take 5 + 5 + 7 + 3 = 20 words, or 40 bytes, so the result is (18 + 40) / 2 = 29.
    const auto words = static_cast<std::uint32_t>((18 + body.Get().size()) / 2);
    CWmfBytes header;
    header.Word(type).Word(9).Word(0x300).Dword(claimedWords != 0 ? claimedWords : words);
    // The 7 is the length in words of the largest record, the rectangle; it must follow if a
    // longer record is added to the body.
    header.Word(0).Dword(7).Word(0);
    std::vector<BYTE> bytes = header.Get();
    bytes.insert(bytes.end(), body.Get().begin(), body.Get().end());
    return bytes;
}

// Puts the 22-byte placeable header in front of a metafile, with left and top at 0 so that right
// and bottom are the extents. The checksum is the same number whatever the bounds, so the tests
// depend on a loader that accepts it without comparing, and can recognise it when it is read back.
std::vector<BYTE> Placeable(short right, short bottom, unsigned unitsPerInch,
                            const std::vector<BYTE>& wmf)
{
    CWmfBytes header;
    header.Dword(0x9AC6CDD7).Word(0).Word(0).Word(0).Word(static_cast<WORD>(right));
    header.Word(static_cast<WORD>(bottom)).Word(unitsPerInch).Dword(0).Word(0x1234);
    std::vector<BYTE> bytes = header.Get();
    bytes.insert(bytes.end(), wmf.begin(), wmf.end());
    return bytes;
}

// Sets 0.4 pixels per drawing unit at zoom 1, which is the basis of the pixel counts below: a box
// of 100 x 50 units covers 40 x 20 pixels.
class MetafileFigureTest : public FigureTreeTest {
protected:
    MetafileFigureTest()
    {
        m_Context.SetPixelsPerUnitX(0.4);
        m_Context.SetPixelsPerUnitY(0.4);
        m_Context.SetZoom(1.0);
        m_Context.RecalcScale();
    }
    ~MetafileFigureTest() override
    {
        // Undoes what a test may have left behind, also when a failed assertion ended it early: no
        // DC, a screen device and no export.
        m_Context.SetDC(nullptr);
        m_Context.GetSurface()->SetDeviceKind(SurfaceKind::Screen);
        m_Context.SetExportFlag(0);
    }

    // The context derives its factors from the drawing's scale, so it must be recalculated after
    // every change.
    void SetDrawingScale(double scale)
    {
        Drawing().SetScaleFactor(scale);
        m_Context.RecalcScale();
    }

    // The reference is taken before ownership moves to the root; it stays valid because the object
    // itself does not move. The parent transform is set only after the figure has joined the tree.
    CMetafileFigure& AddMetafile()
    {
        auto made = std::make_unique<CMetafileFigure>();
        CMetafileFigure& figure = *made;
        figure.SetContext(&m_Context);
        Root().AddChild(std::move(made));
        figure.SetParentTransform(Root().GetChildTransform());
        return figure;
    }

    std::string WriteFile(const std::string& name, const std::vector<BYTE>& bytes)
    {
        const std::string path = m_Folder.File(name);
        // Opening for writing truncates, so a loop may reuse one file name for all its cases. An
        // empty vector still creates a file, of zero length, and skips fwrite because its data
        // pointer may be null.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }

    // Prepares and draws this one figure and returns the result of Draw. The huge change rectangle
    // keeps the figure from falling outside the area to repaint, and bounds and display rectangle
    // are refreshed before drawing because the tests have just moved or resized it. The DC is
    // detached at the end since the surface belongs to the calling test and dies before the
    // context.
    int DrawOn(CTestSurface& surface, CFigure& figure)
    {
        m_Context.SetDC(&surface.GetDC());
        m_Context.SetChangeRect(CDRect(-1e6, -1e6, 1e6, 1e6));
        figure.UpdateBounds();
        figure.GetDisplayRect();
        const int drawn = figure.Draw();
        m_Context.SetDC(nullptr);
        return drawn;
    }

    CScratchFolder m_Folder;
};

TEST_F(MetafileFigureTest, ANewFigureIsLockedAgainstTurnsAndFlips)
{
    CMetafileFigure figure;
    EXPECT_EQ(figure.GetType(), FigureType::Metafile);
    EXPECT_TRUE(figure.GetLockRotate());
    EXPECT_TRUE(figure.IsFlipXLocked());
    EXPECT_TRUE(figure.IsFlipYLocked());
    EXPECT_EQ(figure.GetMetafile(), HENHMETAFILE{0});
    EXPECT_EQ(figure.GetStoredPlaceable(), (std::array<BYTE, 24>{}));
    // The factory must map type number 7 to the metafile figure.
    const std::unique_ptr<CFigure> made = CreateFigureOfType(7);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetType(), FigureType::Metafile);
}

TEST_F(MetafileFigureTest, EnhancedMetafilesAreSizedByTheirFrameAndTheDrawingScale)
{
    struct Case {
        const char* what;
        double scale;
        LONG frameWidth;
        LONG frameHeight;
        double width;
        double height;
    };
    // At scale 1 one unit is 0.1 mm, so a frame of 10000 (100 mm) gives 1000 units, and scale 10
    // multiplies that to 10000. The tiny frame of 0.02 mm would give 0.2 x 10 = 2 units and is
    // raised to 10, one drawing unit at that scale.
    const Case cases[] = {
        {"100 mm at 1:1", 1.0, 10000, 5000, 1000, 500},
        {"100 mm at scale 10", 10.0, 10000, 5000, 10000, 5000},
        {"tiny: one drawing unit", 10.0, 2, 2, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDrawingScale(c.scale);
        const HENHMETAFILE emf = MakeRedEmf(c.frameWidth, c.frameHeight);
        ENHMETAHEADER header;
        ASSERT_NE(GetEnhMetaFileHeader(emf, sizeof header, &header), 0u);
        CMetafileFigure& figure = AddMetafile();
        figure.SetPinPosition(30, 40);
        EXPECT_TRUE(figure.SetMetafile(emf));
        EXPECT_EQ(figure.GetMetafile(), emf);
        EXPECT_NEAR(figure.Width.GetValue(), c.width, c.scale * 0.01 * 2) << header.rclFrame.right;
        EXPECT_NEAR(figure.Height.GetValue(), c.height, c.scale * 0.01 * 2);
        // The tolerance above would let a size slightly under the minimum pass; this holds the
        // lower limit exactly.
        EXPECT_GE(figure.Width.GetValue(), c.scale);
        // Resizing keeps the pin where it was put and moves the local pin to the middle of the new
        // width.
        EXPECT_EQ(figure.OriginX.GetValue(), 30.0);
        EXPECT_EQ(figure.LocPinX.GetValue(), figure.Width.GetValue() / 2);
    }
    SetDrawingScale(1.0);
}

TEST_F(MetafileFigureTest, WindowsMetafilesIgnoreTheDrawingScale)
{
    // With scale 10 in force, 1440 twips must still be one inch, 254 units. The scale matters only
    // for the minimum: 2 twips are about 0.35 units and become 10. A resolution of 0 is read as
    // 1440 per inch, and both header types 1 and 2 load.
    SetDrawingScale(10.0);
    struct Case {
        const char* what;
        std::vector<BYTE> file;
        double width;
        double height;
    };
    // 5669 twips are 100 mm.
    const Case cases[] = {
        {"placeable, 100 mm wide", Placeable(5669, 2835, 1440, Wmf(1)), 1000, 500},
        {"placeable without resolution", Placeable(1440, 720, 0, Wmf(2)), 254, 127},
        {"no placeable header: the window at 1440 per inch", Wmf(1), 254, 127},
        {"tiny: one drawing unit", Placeable(2, 2, 1440, Wmf(1)), 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMetafileFigure& figure = AddMetafile();
        ASSERT_TRUE(figure.LoadFile(WriteFile("picture.wmf", c.file).c_str()));
        EXPECT_NE(figure.GetMetafile(), HENHMETAFILE{0});
        EXPECT_NEAR(figure.Width.GetValue(), c.width, 0.5);
        EXPECT_NEAR(figure.Height.GetValue(), c.height, 0.5);
    }
    CMetafileFigure& figure = AddMetafile();
    ASSERT_TRUE(figure.LoadFile(WriteFile("p.wmf", Placeable(5669, 2835, 1440, Wmf(1))).c_str()));
    const std::array<BYTE, 24> stored = figure.GetStoredPlaceable();
    const std::vector<BYTE> file = Placeable(5669, 2835, 1440, Wmf(1));
    // The figure keeps 24 bytes, the 22 from the file followed by two zero bytes of padding.
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 22, file.begin()));
    EXPECT_EQ(stored[22], 0);
    EXPECT_EQ(stored[23], 0);
    EXPECT_EQ(figure.GetPlaceable().checksum, 0x1234);
    SetDrawingScale(1.0);
}

TEST_F(MetafileFigureTest, BadWindowsMetafilesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<BYTE> file;
    };
    const std::vector<BYTE> wmf = Wmf(1);
    // The cases stop the reader at successive points: an unknown type, two bytes of a four-byte
    // key, a full key with a cut-off header, and 10 of the 18 metafile header bytes. A refusal
    // returns false and leaves the handle null.
    const Case cases[] = {
        {"header type 3", Wmf(3)},
        {"header type 0 behind a placeable header", Placeable(100, 100, 1440, Wmf(0))},
        {"shorter than the key", {0xD7, 0xCD}},
        {"short placeable header", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0}},
        {"short metafile header", std::vector<BYTE>(wmf.begin(), wmf.begin() + 10)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMetafileFigure& figure = AddMetafile();
        EXPECT_FALSE(figure.LoadFile(WriteFile("bad.wmf", c.file).c_str()));
        EXPECT_EQ(figure.GetMetafile(), HENHMETAFILE{0});
    }
    CMetafileFigure& figure = AddMetafile();
    EXPECT_FALSE(figure.LoadFile(m_Folder.File("missing.wmf").c_str()));
}

TEST_F(MetafileFigureTest, ASizeFieldBeyondTheFileReadsOnlyTheFile)
{
    CMetafileFigure& figure = AddMetafile();
    // The file really holds 29 words, while the field claims almost 4 GB. Loading must succeed
    // using the bytes present.
    EXPECT_TRUE(figure.LoadFile(WriteFile("claims.wmf", Wmf(1, 0x7FFFFFFF)).c_str()));
    EXPECT_NE(figure.GetMetafile(), HENHMETAFILE{0});
}

TEST_F(MetafileFigureTest, EnhancedFilesLoadOrThrow)
{
    const HENHMETAFILE emf = MakeRedEmf(2540, 1270);
    const std::span<const BYTE> bytes = GetEnhMetaFileBytes(emf);
    // The bytes are copied into a vector and written out before the handle they came from is
    // deleted.
    const std::string good = WriteFile("good.emf", std::vector<BYTE>(bytes.begin(), bytes.end()));
    DeleteEnhMetaFile(emf);
    CMetafileFigure& figure = AddMetafile();
    EXPECT_TRUE(figure.LoadEnhancedFile(good.c_str()));
    EXPECT_NEAR(figure.Width.GetValue(), 254, 0.5);
    EXPECT_NEAR(figure.Height.GetValue(), 127, 0.5);

    // Unlike LoadFile, which returns false, this loader reports both wrong content and a missing
    // file by throwing the int 0, and the figure stays without a metafile.
    for (const std::string& path : {WriteFile("bad.emf", Wmf(1)), m_Folder.File("none.emf")}) {
        CMetafileFigure& other = AddMetafile();
        bool thrown = false;
        try {
            other.LoadEnhancedFile(path.c_str());
        } catch (int code) {
            thrown = code == 0;
        }
        EXPECT_TRUE(thrown) << path;
        EXPECT_EQ(other.GetMetafile(), HENHMETAFILE{0});
    }
}

TEST_F(MetafileFigureTest, ATurnedFigureStillPlaysUpright)
{
    CMetafileFigure& figure = AddMetafile();
    figure.SetMetafile(MakeRedEmf(2540, 2540));
    // 100 x 50 units, turned by a quarter about its middle at (50, 50): the device points of
    // (0, 0) and (Width, Height) span 20 x 40 pixels around (20, 20).
    Place(figure, {.width = 100,
                   .height = 50,
                   .originX = 50,
                   .originY = 50,
                   .angleDegrees = 90,
                   .pinX = 50,
                   .pinY = 25});
    CTestSurface surface(40, 40, kPage);
    EXPECT_EQ(DrawOn(surface, figure), 1);
    // The picture must fill x from 10 to 30 and y from 0 to 40. The first two probes lie just
    // inside opposite corners; the next two lie left and right of it, where the unturned 40 x 20
    // box would have painted.
    EXPECT_EQ(surface.GetPixel(11, 1), kRed);
    EXPECT_EQ(surface.GetPixel(28, 38), kRed);
    EXPECT_EQ(surface.GetPixel(5, 20), kPage);
    EXPECT_EQ(surface.GetPixel(35, 20), kPage);
    EXPECT_EQ(surface.CountPixels(kRed), 20 * 40);
}

TEST_F(MetafileFigureTest, MetafileOutputPlacesThePictureUnlessExporting)
{
    struct Case {
        const char* what;
        SurfaceKind kind;
        int exportFlag;
        int redPixels;
    };
    // A 0.5-inch picture (48 pixels at its own size) in a box of 20 x 10 pixels at (4, 4).
    const Case cases[] = {
        {"screen: stretched", SurfaceKind::Screen, 0, 20 * 10},
        {"metafile: placed at its own size", SurfaceKind::Metafile, 0, 48 * 48},
        {"metafile while exporting: stretched", SurfaceKind::Metafile, 1, 20 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMetafileFigure& figure = AddMetafile();
        figure.SetMetafile(MakeRedEmf(1270, 1270));
        Place(figure, {.width = 50, .height = 25, .originX = 10, .originY = 10});
        // Device kind and export flag together choose the branch, so both are set before drawing.
        // The box at 10 units starts at pixel 4, and the unstretched picture ends at 4 + 48 = 52,
        // within the 64-pixel surface, so no red is cut off.
        m_Context.GetSurface()->SetDeviceKind(c.kind);
        m_Context.SetExportFlag(c.exportFlag);
        CTestSurface surface(64, 64, kPage);
        EXPECT_EQ(DrawOn(surface, figure), 1);
        EXPECT_EQ(surface.CountPixels(kRed), c.redPixels);
        EXPECT_EQ(surface.GetPixel(4, 4), kRed) << "from the box's top-left corner";
    }
}

TEST_F(MetafileFigureTest, TheBoundsGrowByTheShadowThoughNoneIsDrawn)
{
    Drawing().SetShadowOffsetX(-10);
    Drawing().SetShadowOffsetY(20);
    CMetafileFigure& figure = AddMetafile();
    figure.SetMetafile(MakeRedEmf(2540, 2540));
    Place(figure, {.width = 100, .height = 50});
    figure.SetShadowPattern(1);
    CDPoint min;
    CDPoint max;
    EXPECT_EQ(figure.GetRotatedBounds(Root().GetChildTransform(), min, max, 0), 1);
    // The bounds are the union of the box and the box moved by the shadow offset. In x, 0..100
    // joined with -10..90 gives -10..100; in y, 0..50 joined with 20..70 gives 0..70.
    ExpectNear(min, CDPoint(-10, 0));
    ExpectNear(max, CDPoint(100, 70));

    CTestSurface surface(64, 64, kPage);
    EXPECT_EQ(DrawOn(surface, figure), 1);
    EXPECT_EQ(surface.CountPixels(kRed), 40 * 20) << "the picture only, no shadow";
}

TEST_F(MetafileFigureTest, CloneCopiesTheMetafileAndItsHeader)
{
    CMetafileFigure& figure = AddMetafile();
    ASSERT_TRUE(figure.LoadFile(WriteFile("p.wmf", Placeable(1440, 720, 1440, Wmf(1))).c_str()));
    const std::unique_ptr<CFigure> copy = figure.Clone();
    ASSERT_TRUE(copy);
    auto& cloned = static_cast<CMetafileFigure&>(*copy);
    ASSERT_NE(cloned.GetMetafile(), HENHMETAFILE{0});
    // Different handles with equal bytes show a real copy, so the two figures do not share one
    // metafile.
    EXPECT_NE(cloned.GetMetafile(), figure.GetMetafile());
    const std::span<const BYTE> a = GetEnhMetaFileBytes(figure.GetMetafile());
    const std::span<const BYTE> b = GetEnhMetaFileBytes(cloned.GetMetafile());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    EXPECT_EQ(cloned.GetStoredPlaceable(), figure.GetStoredPlaceable());
    EXPECT_EQ(cloned.Width.GetValue(), figure.Width.GetValue());

    CMetafileFigure other;
    other.SetStoredPlaceable(figure.GetStoredPlaceable());
    EXPECT_EQ(other.GetStoredPlaceable(), figure.GetStoredPlaceable());
    // An empty span clears the header to zeros; the figure held a real one just before, so keeping
    // the old bytes would fail.
    other.SetStoredPlaceable(std::span<const BYTE>());
    EXPECT_EQ(other.GetStoredPlaceable(), (std::array<BYTE, 24>{}));
}

TEST_F(MetafileFigureTest, EveryWindowsMetafileOfTheCorpusLoadsAndDraws)
{
    // The environment variable takes precedence over the compiled-in path; unset and empty are
    // treated alike.
    const char* root = std::getenv("SCHEMOGRAPH_CORPUS");
    const std::filesystem::path corpus =
        std::filesystem::path(root && *root ? root : SCHEMOGRAPH_CORPUS) / "wmf";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && extension == ".wmf")
            files.push_back(entry.path());
    }
    // Guards against passing without having tested anything when the folder holds too few files.
    ASSERT_GE(files.size(), 5u) << corpus;
    int marked = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        CMetafileFigure& figure = AddMetafile();
        ASSERT_TRUE(figure.LoadFile(path.string().c_str()));
        EXPECT_GE(figure.Width.GetValue(), 1.0);
        EXPECT_GE(figure.Height.GetValue(), 1.0);
        // At 0.4 pixels per unit, 250 x 200 units fill the 100 x 80 surface exactly, whatever size
        // the file asked for.
        Place(figure, {.width = 250, .height = 200});
        CTestSurface surface(100, 80, kPage);
        EXPECT_EQ(DrawOn(surface, figure), 1);
        marked += surface.IsFilledWith(kPage) ? 0 : 1;
    }
    // A picture may leave the page blank, so only three quarters must leave a mark. The integer
    // division rounds down: 5 files need 3, and 7 need 5.
    EXPECT_GE(marked, static_cast<int>(files.size()) * 3 / 4);
}

} // namespace
