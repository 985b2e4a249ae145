#pragma once

#include "core/font_table.h"
#include "platform/gdi/image_list.h"
#include "platform/gdi/rect.h"
#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CArchive;
class CArchiveEx;
class CBitmap;
class CDC;
class CFigure;
class CLibraryItem;

/// A shape library: a name with four further texts, the items (each a name, a prompt and one
/// figure), one 29 x 29 icon per item in an image list, and the table of the fonts the items'
/// texts refer to by id. Item i and icon i belong together: every operation that inserts,
/// removes or reorders items does the same to the icons.
class CShapeLibrary {
public:
    static constexpr int kHeaderCount = 4;
    /// The name of a library that has not been given one.
    static constexpr const char* kUnnamed = "Unnamed";
    /// The side of an item's icon, in pixels.
    static constexpr int kIconSize = 29;
    /// The small pictures: the tab's and the one before an item name in the text view.
    static constexpr int kTabIcon = 0;
    static constexpr int kItemNameIcon = 1;
    /// The two ways the bar shows items.
    static constexpr int kIconView = 0;
    static constexpr int kTextView = 1;

    CShapeLibrary();
    virtual ~CShapeLibrary();
    CShapeLibrary(const CShapeLibrary&) = delete;
    CShapeLibrary& operator=(const CShapeLibrary&) = delete;

    /// Empties the icon lists and loads the small pictures; not modified, the path "none.slf",
    /// the four further texts empty, a path of its own.
    void Init();

    // ---- Texts and path.

    const std::string& GetName() const { return m_Name; }
    void SetName(std::string name);
    /// The further texts 1 to 4; an index outside gives an empty text.
    const std::string& GetHeader(int index) const;
    void SetHeader(int index, std::string text);
    void SetHeader1(std::string text) { SetHeader(1, std::move(text)); }
    void SetHeader2(std::string text) { SetHeader(2, std::move(text)); }
    void SetHeader3(std::string text) { SetHeader(3, std::move(text)); }
    void SetHeader4(std::string text) { SetHeader(4, std::move(text)); }
    const std::string& GetPath() const { return m_Path; }
    /// The path the library was opened from or is saved to; its file name goes into the master
    /// names of the figures read.
    void SetPath(std::string path) { m_Path = std::move(path); }
    BOOL IsModified() const { return m_Modified; }
    void SetModified(BOOL modified) { m_Modified = modified; }
    /// FALSE only for a new library until it is saved under a chosen name.
    BOOL HasPath() const { return m_HasPath; }
    void SetHasPath(BOOL hasPath) { m_HasPath = hasPath; }

    // ---- Items.

    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    std::span<const std::unique_ptr<CLibraryItem>> GetItems() const { return m_Items; }
    /// The item at the index; none outside the list.
    CLibraryItem* GetItem(int index) const;
    /// The item's texts; empty outside the list.
    const std::string& GetItemName(int index) const;
    const std::string& GetItemPrompt(int index) const;
    /// The item's figure, still the item's; none outside the list.
    CFigure* GetItemFigure(int index) const;
    /// Set the item's text and mark the library modified; nothing outside the list.
    void SetItemName(int index, std::string name);
    void SetItemPrompt(int index, std::string prompt);
    /// Adds an item holding the figure (prepared for the library) at the position (-1: at the
    /// end) with the bitmap's picture as its icon, black transparent; the bitmap's handle moves
    /// into the library. Without a bitmap the icon is bitmap 211's picture. The item takes the
    /// figure's name and prompt when they are not empty. Answers the item's index.
    int AddItem(std::unique_ptr<CFigure> figure, int position, CBitmap* bitmap);
    /// Inserts the record at the position (-1 or beyond the end: appends), icons untouched;
    /// answers its index.
    int InsertItemRecord(std::unique_ptr<CLibraryItem> item, int position = -1);
    /// Deletes the item with its figure and its icon; FALSE outside the list.
    BOOL RemoveItem(int index);
    /// The bitmap's picture (no transparency) becomes the item's icon; nothing outside the list.
    void ReplaceIcon(int index, CBitmap* bitmap);
    /// The figure, prepared for the library, replaces the item's figure; FALSE, and nothing
    /// changes, for an index outside the list.
    BOOL ReplaceItemFigure(std::unique_ptr<CFigure> figure, int index);
    /// Exchange two items' records, and two items' icons; nothing when either is outside.
    void SwapItems(int first, int second);
    void SwapIcons(int first, int second);
    /// The figure of the first item whose name equals the text exactly; none when none does.
    CFigure* FindItemFigure(std::string_view name) const;

    // ---- Icons and fonts.

    /// The items' icons, image i for item i; after reading a file it may hold more.
    const CImageList& GetIcons() const
    {
        LoadPendingIcons();
        return m_Icons;
    }
    /// The item's icon; none outside the icons.
    const CImageList::Image* GetItemIcon(int index) const { return GetIcons().GetImage(index); }
    /// The small pictures kTabIcon and kItemNameIcon.
    const CImageList& GetSmallIcons() const { return m_SmallIcons; }
    /// The icons of all items side by side, as the packed DIB the file stores; empty for none.
    /// A strip read from a file is given back unchanged until an icon changes.
    std::vector<BYTE> GetIconStrip() const;
    /// Takes the strip as read from a file: its 29-pixel-wide pictures become the icons, black
    /// transparent, when the icons are first needed (a library opens without decoding them).
    void SetIconStrip(std::vector<BYTE> dib);
    CFontTable& GetFontTable() { return m_Fonts; }
    const CFontTable& GetFontTable() const { return m_Fonts; }
    /// Makes the fonts the figure's text uses, described by the source table, valid in this
    /// library's table, renumbering the figure's runs where the ids differ. FALSE without a
    /// figure or a source table.
    BOOL MergeFonts(CFigure* figure, const CFontTable* source);
    /// The fonts the items' texts use, with their fonts from the library's table, for writing.
    BOOL CollectItemFonts(CFontTable& target) const;

    // ---- Painting in the library bar.

    /// One item in its cell: its icon with a 2-pixel frame, red when selected (icon view), or
    /// the small picture and its name (text view).
    void DrawItem(CDC* dc, int index, const CRect& cell, BOOL selected, int viewMode) const;
    /// The library's tab: framed, sunken when current, the small picture and the name.
    void DrawTab(CDC* dc, const CRect& tab, BOOL current) const;

    // ---- Files (library_file.cpp).

    /// Reads the library file at the path into the library, which takes the path. A file of
    /// length 0 gives an empty library. The file is read into a fresh library that replaces
    /// this one only when the whole file was read: a damaged file, or one that cannot be opened,
    /// shows "Can't load library" with the path and changes nothing but the path. FALSE when it
    /// could not be read.
    BOOL Open(std::string_view path);
    /// Writes the library file to the path through a temporary file beside it, renamed over the
    /// target when complete. FALSE, and the library stays modified, when that fails.
    BOOL SaveToFile(std::string_view path);
    /// Writes the library to its path, asking for a name first when it has none of its own.
    /// FALSE when the user cancels or the write fails.
    BOOL Save();
    /// Before the library closes: asks whether to save its changes. FALSE keeps it open: the
    /// user cancelled, or the changes could not be written.
    BOOL SaveModified();
    /// The message of a failed read or write: the string and the path.
    void ShowFileError(UINT stringId) const;
    /// The flat library file, both directions by the archive's mode. Reading throws the
    /// archive's exception for damaged data; the library is then partly filled.
    void SerializeFile(CArchiveEx& ar);
    /// The compound form through the framework archive: no icons, no negative count and no
    /// format branches; the font table read is merged into the library's table.
    virtual void Serialize(CArchive& ar);

private:
    void WriteFile(CArchiveEx& ar);
    void ReadFile(CArchiveEx& ar);
    void WriteCompound(CArchiveEx& ar);
    void ReadCompound(CArchiveEx& ar);
    /// Asks for the file to save to; FALSE on Cancel. A read-only choice is refused with a
    /// message and the dialog comes again.
    BOOL ChooseSavePath(std::string& path) const;
    /// The icons changed: the strip as read no longer stands for them.
    void IconsChanged() { m_IconStrip.clear(); }
    /// Removes icons from the end until there are no more than items.
    void TrimIcons();
    /// Decodes the strip taken by SetIconStrip into the icons, once.
    void LoadPendingIcons() const;

    std::string m_Name = kUnnamed;
    std::array<std::string, kHeaderCount> m_Headers;
    std::string m_Path = "none.slf";
    /// Filled from m_IconStrip on first use while m_IconsPending.
    mutable CImageList m_Icons;
    mutable bool m_IconsPending = false;
    CImageList m_SmallIcons;
    CFontTable m_Fonts;
    /// The strip as read, written back while no icon changed; empty otherwise.
    std::vector<BYTE> m_IconStrip;
    std::vector<std::unique_ptr<CLibraryItem>> m_Items;
    BOOL m_Modified = FALSE;
    BOOL m_HasPath = TRUE;
};

/// The file dialogs' filter of library files.
std::string LibraryFileFilter();
/// The save dialog of a library, opened on the file name of the current path (or "*.sgl") in
/// the library folder, with the program folder current while it shows; a read-only choice is
/// refused with a message and the dialog comes again. FALSE on Cancel.
BOOL AskLibrarySavePath(const std::string& currentPath, std::string& chosen);

// ---- The PowerPoint objects' library.

/// Loads "PptObjs.sgl" from the program's "Data" folder or a folder below it, once; FALSE, with
/// the message "Can't load library PptObjs.sgl.", when it is missing, damaged or empty (the
/// next call tries again).
BOOL LoadPowerPointObjectsLibrary();
/// The figure of the loaded library's item; none when it is not loaded or has no such item.
CFigure* GetPptObjectsLibraryFigure(int index);
/// Deletes the loaded library.
void FreePptObjectsLibrary();
