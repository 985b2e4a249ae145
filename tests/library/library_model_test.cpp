// The library's items and their icons kept in step, texts and fonts.

#include "document/rich_document.h"
#include "figure/figure.h"
#include "library/library.h"
#include "library/library_object.h"
#include "platform/gdi/bitmap.h"
#include "resources/library_pictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

/// A 29 x 29 bitmap of one colour.
HBITMAP SolidIcon(DWORD pixel)
{
    // 29 x 29 gives 841 pixels of 32 bits, so rows follow each other without padding.
    std::vector<DWORD> pixels(29 * 29, pixel);
    CBitmap bitmap;
    bitmap.CreateBitmap(29, 29, 1, 32, pixels.data());
    // Detach hands the handle to the caller; otherwise the CBitmap would delete it on leaving.
    // AddNamed attaches it to a bitmap of its own.
    return static_cast<HBITMAP>(bitmap.Detach());
}

/// The top-left pixel of the item's icon (0x00RRGGBB).
std::uint32_t IconPixel(const CShapeLibrary& library, int index)
{
    const CImageList::Image* image = library.GetIcons().GetImage(index);
    // The value for a missing icon has its top byte set, which a 0x00RRGGBB colour does not, so it
    // cannot pass for a real pixel.
    return image ? image->pixels[0] : 0xFFFFFFFFu;
}

// Adds an item with a solid icon and returns its index. The name is set after adding, because
// AddItem takes the name from the figure. A distinct colour per item lets a test tell whose icon
// stands at an index.
int AddNamed(CShapeLibrary& library, const char* name, int position, DWORD pixel)
{
    CBitmap icon;
    icon.Attach(SolidIcon(pixel));
    const int index = library.AddItem(rich_document::MakeGeometry(1, nullptr), position, &icon);
    library.SetItemName(index, name);
    EXPECT_EQ(icon.GetSafeHandle(), HGDIOBJ{}) << "the bitmap moves into the library";
    return index;
}

TEST(LibraryModelTest, AddingToAnEmptyLibraryGivesIndexZeroOneIconAndAChange)
{
    CShapeLibrary library;
    EXPECT_FALSE(library.IsModified());
    EXPECT_TRUE(library.HasPath());
    // A fresh library already carries this path, so HasPath being true does not mean that a file
    // was ever read or written.
    EXPECT_EQ(library.GetPath(), "none.slf");
    EXPECT_EQ(AddNamed(library, "First", -1, 0x102030), 0);
    EXPECT_EQ(library.GetItemCount(), 1);
    EXPECT_EQ(library.GetIcons().GetImageCount(), 1);
    EXPECT_TRUE(library.IsModified());
    EXPECT_EQ(IconPixel(library, 0), 0x102030u);
}

TEST(LibraryModelTest, AddingAtZeroShiftsTheItemsAndTheirIcons)
{
    CShapeLibrary library;
    AddNamed(library, "A", -1, 0x0000A0);
    AddNamed(library, "B", -1, 0x0000B0);
    AddNamed(library, "C", -1, 0x0000C0);
    // Position 0 inserts in front. Both lists have to shift together, otherwise "A" would show the
    // icon of "New".
    EXPECT_EQ(AddNamed(library, "New", 0, 0x0000F0), 0);
    ASSERT_EQ(library.GetItemCount(), 4);
    ASSERT_EQ(library.GetIcons().GetImageCount(), 4);
    const char* names[] = {"New", "A", "B", "C"};
    const std::uint32_t pixels[] = {0xF0, 0xA0, 0xB0, 0xC0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(library.GetItemName(i), names[i]);
        EXPECT_EQ(IconPixel(library, i), pixels[i]);
    }
    // In the middle, too.
    EXPECT_EQ(AddNamed(library, "Mid", 2, 0x0000D0), 2);
    // The order is now New, A, Mid, B, C, so B has moved from 2 to 3.
    EXPECT_EQ(library.GetItemName(3), "B");
    EXPECT_EQ(IconPixel(library, 2), 0xD0u);
    EXPECT_EQ(IconPixel(library, 3), 0xB0u);
}

TEST(LibraryModelTest, AnItemAddedWithoutABitmapTakesTheDefaultPicture)
{
    CShapeLibrary library;
    library.AddItem(rich_document::MakeGeometry(1, nullptr), -1, nullptr);
    CImageList expected;
    expected.Create(29, 29);
    CBitmap picture;
    ASSERT_TRUE(picture.LoadBitmap(IDB_LIBRARY_ITEM));
    // Black is the mask colour here, so the comparison covers the transparent pixels as well as
    // the colours.
    ASSERT_EQ(expected.Add(picture, RGB(0, 0, 0)), 0);
    ASSERT_EQ(library.GetIcons().GetImageCount(), 1);
    EXPECT_EQ(library.GetIcons().GetImage(0)->pixels, expected.GetImage(0)->pixels);
    EXPECT_EQ(library.GetIcons().GetImage(0)->opaque, expected.GetImage(0)->opaque);
}

TEST(LibraryModelTest, AnItemTakesItsFiguresNameAndPrompt)
{
    CShapeLibrary library;
    auto figure = rich_document::MakeGeometry(1, nullptr);
    // The figure's info text becomes the item's prompt; a figure without a name gives "Unnamed".
    figure->SetInfoText("Drop me");
    library.AddItem(std::move(figure), -1, nullptr);
    EXPECT_EQ(library.GetItemName(0), "Unnamed");
    EXPECT_EQ(library.GetItemPrompt(0), "Drop me");
}

TEST(LibraryModelTest, RemovingTheOnlyItemLeavesNoIcon)
{
    CShapeLibrary library;
    AddNamed(library, "Only", -1, 0x123456);
    // Adding set the flag; clearing it lets the later check show that removing sets it by itself.
    library.SetModified(FALSE);
    EXPECT_TRUE(library.RemoveItem(0));
    EXPECT_EQ(library.GetItemCount(), 0);
    EXPECT_EQ(library.GetIcons().GetImageCount(), 0);
    EXPECT_TRUE(library.IsModified());
    // With no item left, index 0 is refused instead of reaching past the end.
    EXPECT_FALSE(library.RemoveItem(0));
}

TEST(LibraryModelTest, ReplacingTheFigureOfNoItemChangesNothing)
{
    CShapeLibrary library;
    AddNamed(library, "Box", -1, 0x123456);
    library.SetModified(FALSE);
    // Index -1, the value for no item, is refused before anything changes, so the flag stays clear
    // too.
    EXPECT_FALSE(library.ReplaceItemFigure(rich_document::MakeGeometry(2, nullptr), -1));
    EXPECT_FALSE(library.IsModified());
    auto replacement = rich_document::MakeGeometry(3, nullptr);
    // Taken before the move, to show that the library keeps this very object and not a copy.
    CFigure* figure = replacement.get();
    EXPECT_TRUE(library.ReplaceItemFigure(std::move(replacement), 0));
    EXPECT_EQ(library.GetItemFigure(0), figure);
    EXPECT_TRUE(library.IsModified());
}

TEST(LibraryModelTest, FindingAFigureByNameHeedsLetterCase)
{
    CShapeLibrary library;
    AddNamed(library, "Box", -1, 0x123456);
    EXPECT_EQ(library.FindItemFigure("box"), nullptr);
    EXPECT_EQ(library.FindItemFigure("Box"), library.GetItemFigure(0));
}

TEST(LibraryModelTest, SwappingExchangesItemsAndIconsApart)
{
    CShapeLibrary library;
    AddNamed(library, "A", -1, 0xA0);
    AddNamed(library, "B", -1, 0xB0);
    library.SwapItems(0, 1);
    EXPECT_EQ(library.GetItemName(0), "B");
    // SwapItems leaves the icons alone, so item B shows A's icon until SwapIcons is called with
    // the same indexes. A caller must make both calls to keep the pairs together.
    EXPECT_EQ(IconPixel(library, 0), 0xA0u);
    library.SwapIcons(0, 1);
    EXPECT_EQ(IconPixel(library, 0), 0xB0u);
    library.SwapItems(0, 5); // outside: nothing
    EXPECT_EQ(library.GetItemName(0), "B");
}

TEST(LibraryModelTest, AReplacedIconHasNoTransparentPixels)
{
    CShapeLibrary library;
    AddNamed(library, "A", -1, 0xA0);
    library.SetModified(FALSE);
    CBitmap black;
    // Black is the telling colour: it is the mask when the default picture is added, but
    // ReplaceIcon must keep all 841 pixels opaque.
    black.Attach(SolidIcon(0));
    library.ReplaceIcon(0, &black);
    const CImageList::Image* image = library.GetIcons().GetImage(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::count(image->opaque.begin(), image->opaque.end(), true), 29 * 29);
    EXPECT_TRUE(library.IsModified());
}

TEST(LibraryModelTest, MergingFontsTheLibraryHoldsUnderTheSameIdsLeavesTheRuns)
{
    CShapeLibrary library;
    FontDescription font;
    // Ids 0 and 2 are the ones the figure's two runs use; id 1 is left free on purpose for the
    // numbering check further down.
    library.GetFontTable().Add(0, font.Set("Arial", 0, 0));
    library.GetFontTable().Add(2, font.Set("Courier New", 0, 0));
    auto figure = rich_document::MakeGeometry(1, nullptr); // runs in fonts 0 and 2
    CFontTable source;
    source.Add(0, font.Set("Arial", 0, 0));
    source.Add(2, font.Set("Courier New", 0, 0));
    EXPECT_TRUE(library.MergeFonts(figure.get(), &source));
    EXPECT_EQ(figure->GetTextBlock()->GetCharRun(0)->Font.GetInt(), 0);
    EXPECT_EQ(figure->GetTextBlock()->GetCharRun(1)->Font.GetInt(), 2);
    // Equal fonts under equal ids are recognised, so the table does not grow.
    EXPECT_EQ(library.GetFontTable().GetSize(), 2);

    // A font held under another id renumbers the run; a new one is added.
    CFontTable other;
    // The ids are crossed. Run 1 uses id 2, which is Arial here and id 0 in the library, so it
    // becomes 0. Run 0 uses id 0, which is Symbol here and new to the library, so it becomes 3,
    // one above the highest id; the gap at 1 is not filled. Each run must be mapped once from its
    // old id: a second pass would turn run 1's new 0 into 3.
    other.Add(2, font.Set("Arial", 0, 0));
    other.Add(0, font.Set("Symbol", 2, 0));
    EXPECT_TRUE(library.MergeFonts(figure.get(), &other));
    EXPECT_EQ(figure->GetTextBlock()->GetCharRun(1)->Font.GetInt(), 0);
    EXPECT_EQ(figure->GetTextBlock()->GetCharRun(0)->Font.GetInt(), 3);
    // Without a figure or a source table there is nothing to merge, and the call reports failure.
    EXPECT_FALSE(library.MergeFonts(nullptr, &other));
    EXPECT_FALSE(library.MergeFonts(figure.get(), nullptr));
}

TEST(LibraryModelTest, AnIconStripRoundTripsThroughTheIcons)
{
    CShapeLibrary library;
    AddNamed(library, "A", -1, 0xA0);
    AddNamed(library, "B", -1, 0xB0B0B0);
    AddNamed(library, "C", -1, 0x808080);
    // Three different greys and blues, so that the order of the icons in the strip can be checked
    // and not just their number.
    const std::vector<BYTE> strip = library.GetIconStrip();
    ASSERT_FALSE(strip.empty());
    CShapeLibrary reread;
    reread.SetIconStrip(strip);
    ASSERT_EQ(reread.GetIcons().GetImageCount(), 3);
    // The strip holds 8-bit colours of the default palette: one of its colours stays, another
    // takes the nearest (0xAAAAAA), and the strip comes back unchanged.
    EXPECT_EQ(IconPixel(reread, 2), 0x808080u);
    EXPECT_EQ(IconPixel(reread, 1), 0xAAAAAAu);
    // The colours are rounded to the palette only the first time. Afterwards each is a palette
    // entry, so repeated saving does not make the icons drift.
    EXPECT_EQ(reread.GetIconStrip(), strip);
    // The strip starts with the bitmap header; the icons lie side by side, giving a width of 87
    // pixels for three.
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(strip.data());
    EXPECT_EQ(header->biBitCount, 8);
    EXPECT_EQ(header->biWidth, 3 * 29);
}

} // namespace
