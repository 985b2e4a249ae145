#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/memory/global_memory.h"
#include "platform/win_types.h"

#include <cstdint>
#include <vector>

class CArchive;
class CDC;

inline constexpr int DVASPECT_CONTENT = 1;
inline constexpr int DVASPECT_THUMBNAIL = 2;
inline constexpr int DVASPECT_ICON = 4;
inline constexpr int OLEIVERB_PRIMARY = 0;
inline constexpr int OLEIVERB_OPEN = -2;
inline constexpr int OLEIVERB_HIDE = -3;
inline constexpr DWORD OLEMISC_INSIDEOUT = 0x80;

/// The stand-in for an OLE client item: an object of another program kept in a document.
/// No other program's object can be run here, so the item keeps what was stored of it: its
/// draw aspect, its content and icon extents (HIMETRIC), a cached presentation (an enhanced
/// metafile, or none) and the object's own data as opaque bytes, all of which round-trip
/// through Serialize unchanged. Verbs and activation answer "not supported".
///
/// The stored item record, little-endian:
///
/// | bytes | field                                                  |
/// |-------|--------------------------------------------------------|
/// | 4     | item number                                            |
/// | 2     | draw aspect (1 content, 4 icon)                        |
/// | 4 + 4 | content extent cx, cy (HIMETRIC)                       |
/// | 4 + 4 | icon extent cx, cy (HIMETRIC)                          |
/// | 4 + n | presentation: size, then the bytes of an enhanced metafile |
/// | 4 + n | object data: size, then the bytes                      |
///
/// Sizes are checked against the data as it is read; a size beyond the data ends the read
/// with the archive's end-of-file exception before more than the data is held.
class COleClientItem {
public:
    /// The document the item belongs to (not owned; may be none).
    explicit COleClientItem(void* document = nullptr);
    virtual ~COleClientItem();
    COleClientItem(const COleClientItem&) = delete;
    COleClientItem& operator=(const COleClientItem&) = delete;

    void* GetDocument() const { return m_pDocument; }

    virtual void Serialize(CArchive& ar);

    /// The object's extent (HIMETRIC) for the aspect (-1: the current one); FALSE when the
    /// object gives none (a zero extent).
    BOOL GetExtent(SIZE* size, int aspect = -1) const;
    void SetExtent(SIZE size, int aspect = DVASPECT_CONTENT);
    int GetDrawAspect() const { return m_nDrawAspect; }
    void SetDrawAspect(int aspect) { m_nDrawAspect = aspect; }
    /// A METAFILEPICT block of the icon presentation with the icon extent; the caller frees it.
    /// 0 when the item has no icon extent.
    HGLOBAL GetIconicMetafile() const;

    /// Draws the cached presentation into the rectangle, or without one a framed placeholder
    /// (a frame and its two diagonals). FALSE without a device context.
    BOOL Draw(CDC* dc, const RECT* rect, int aspect = -1);
    /// Forgets the object; the item stays, empty.
    void Delete(BOOL autoDelete = TRUE);

    /// Other programs' objects are not run here: every verb is refused.
    BOOL DoVerb(int verb, void* view);
    /// Never active in place.
    BOOL IsInPlaceActive() const { return FALSE; }
    virtual BOOL CanActivate() { return FALSE; }
    virtual void OnActivate() {}
    virtual void OnDeactivateUI(BOOL /*undoable*/) {}
    virtual void OnChange(int notification, DWORD parameter);
    virtual void OnGetItemPosition(RECT& position) { position = RECT{}; }
    virtual BOOL OnChangeItemPosition(const RECT& /*position*/) { return TRUE; }
    /// The object's miscellaneous status bits; 0 here.
    DWORD GetMiscStatus() const { return 0; }

    DWORD GetItemNumber() const { return m_dwItemNumber; }
    void SetItemNumber(DWORD number) { m_dwItemNumber = number; }
    const std::vector<BYTE>& GetPresentation() const { return m_Presentation; }
    void SetPresentation(std::vector<BYTE> emf) { m_Presentation = std::move(emf); }
    const std::vector<BYTE>& GetObjectData() const { return m_ObjectData; }
    void SetObjectData(std::vector<BYTE> data) { m_ObjectData = std::move(data); }

private:
    void* m_pDocument;
    DWORD m_dwItemNumber = 0;
    int m_nDrawAspect = DVASPECT_CONTENT;
    SIZE m_Extent{};
    SIZE m_IconExtent{};
    std::vector<BYTE> m_Presentation;
    std::vector<BYTE> m_ObjectData;
};
