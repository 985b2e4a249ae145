#pragma once

#include "core/font_table.h"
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
class CFigure;
class CLibraryItem;

/// A shape library: a name with four further texts, the items (each a name, a prompt and one
/// figure), the icons of the items as one strip side by side in item order, and the table of
/// the fonts the items' texts refer to by id. The library window and its image lists are not
/// here: the icon strip is kept as the packed DIB the file stores.
class CShapeLibrary {
public:
    static constexpr int kHeaderCount = 4;
    /// The name of a library that has not been given one.
    static constexpr const char* kUnnamed = "Unnamed";

    CShapeLibrary();
    virtual ~CShapeLibrary();
    CShapeLibrary(const CShapeLibrary&) = delete;
    CShapeLibrary& operator=(const CShapeLibrary&) = delete;

    // ---- Texts and path.

    const std::string& GetName() const { return m_Name; }
    void SetName(std::string name);
    /// The further texts 1 to 4; an index outside gives an empty text.
    const std::string& GetHeader(int index) const;
    void SetHeader(int index, std::string text);
    const std::string& GetPath() const { return m_Path; }
    /// The path the library was opened from or is saved to; its file name goes into the master
    /// names of the figures read.
    void SetPath(std::string path) { m_Path = std::move(path); }
    BOOL IsModified() const { return m_Modified; }
    void SetModified(BOOL modified) { m_Modified = modified; }

    // ---- Items.

    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    std::span<const std::unique_ptr<CLibraryItem>> GetItems() const { return m_Items; }
    /// The item at the index; none outside the list.
    CLibraryItem* GetItem(int index) const;
    /// Appends the item and returns its index.
    int InsertItemRecord(std::unique_ptr<CLibraryItem> item);
    /// The figure of the first item whose name equals the text exactly; none when none does.
    CFigure* FindItemFigure(std::string_view name) const;

    // ---- Icons and fonts.

    /// The icons of all items side by side, as a packed DIB; empty for none.
    const std::vector<BYTE>& GetIconStrip() const { return m_IconStrip; }
    void SetIconStrip(std::vector<BYTE> dib) { m_IconStrip = std::move(dib); }
    CFontTable& GetFontTable() { return m_Fonts; }
    const CFontTable& GetFontTable() const { return m_Fonts; }
    /// The fonts the items' texts use, with their fonts from the library's table, for writing.
    void CollectItemFonts(CFontTable& target) const;

    // ---- Files (library_file.cpp).

    /// Reads the library file at the path into the library, which takes the path. A file of
    /// length 0 gives an empty library. The file is read into a fresh library that replaces
    /// this one only when the whole file was read: a damaged file shows "Can't load library"
    /// with the path and changes nothing but the path. FALSE when it could not be read.
    BOOL Open(std::string_view path);
    /// Writes the library file to the path through a temporary file beside it, renamed over the
    /// target when complete. FALSE, and the library stays modified, when that fails.
    BOOL SaveToFile(std::string_view path);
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

    std::string m_Name = kUnnamed;
    std::array<std::string, kHeaderCount> m_Headers;
    std::string m_Path = "none.slf";
    std::vector<BYTE> m_IconStrip;
    CFontTable m_Fonts;
    std::vector<std::unique_ptr<CLibraryItem>> m_Items;
    BOOL m_Modified = FALSE;
};
