#pragma once

#include "core/geometric_types.h"
#include "document/server_item_link.h"
#include "library/library_object.h"
#include "platform/ole/data_source.h"

#include <memory>
#include <optional>
#include <span>

class CArchive;
class CDC;
class CDrawContext;
class CFigure;
class CFontTable;
class CGroupFigure;
class CSchematDoc;

/// The name of the program's own clipboard and drag format.
inline constexpr const char* kNativeFormatName = "Schemograph Drawing";
/// The number of the program's own clipboard format, registered once per process by the first
/// call: every document makes the call as it is made, so the format is known while a document
/// exists; the server items and the readers of the data take the number from here.
UINT NativeClipboardFormat();
/// The page name of the one-page document of embedding data, spelt as it has always been.
inline constexpr const char* kEmbeddedPageName = "Schemograph Obejct";

/// What the native clipboard data holds, as its reader gives it back.
struct NativeClipboardData {
    LONG flags = 0;
    std::unique_ptr<CGroupFigure> figure;
    std::unique_ptr<CFontTable> fonts;
    std::optional<CDPoint> origin;
    // ---- library objects
    /// The library item's name, prompt and icon when the data came from the library bar.
    std::unique_ptr<CLibraryObject> libraryObject;
};

/// The document's server item: the provider of the program's own clipboard and drag data and
/// of the embedding data, standing for one figure (page 0's root group of an embedded
/// document, a group of copies of the selection, or a library item's figure). Its extent is in
/// HIMETRIC (document units × 10).
class CSchmSrvrItem : public CServerItemLink {
public:
    static constexpr LONG kHasOleFigure = 0x1;
    static constexpr LONG kHasOrigin = 0x2;
    /// Added to each side of the extent for the content aspect: a margin of 500 all round.
    static constexpr int kMargin = 1000;

    CSchmSrvrItem(CSchematDoc* document, CFigure* figure, BOOL ownsFigure);
    ~CSchmSrvrItem() override;
    CSchmSrvrItem(const CSchmSrvrItem&) = delete;
    CSchmSrvrItem& operator=(const CSchmSrvrItem&) = delete;

    CSchematDoc* GetDocument() const { return m_pDocument; }
    CFigure* GetFigure() const { return m_pFigure; }
    CDrawContext* GetDrawContext() const { return m_pContext.get(); }
    const RECT& GetExtentRect() const { return m_Extent; }

    SIZE GetExtent() const override;
    void SetExtent(SIZE extent) override;

    /// Storing: the native embedding data, a one-page document holding the figure. Loading
    /// does nothing (the document reads an embedded document itself).
    void Serialize(CArchive& ar);
    /// The content aspect: the extent grown by the margin, TRUE; other aspects FALSE.
    BOOL OnGetExtent(int aspect, SIZE& size);
    /// Verbs -2, -1, 0 and 1 open the item; no other verb is known.
    BOOL OnDoVerb(int verb);
    /// Draws the figure into the device context in HIMETRIC with a 500 margin all round.
    BOOL OnDraw(CDC* dc, SIZE& size);
    /// A new data source holding the native data; CF_ENHMETAFILE is rendered on request once
    /// DelayRenderData asks for it. The caller owns it.
    std::unique_ptr<COleDataSource> OnGetClipboardData(BOOL includeLink, const POINT* offset,
                                                       const SIZE* size);
    /// The native clipboard data, cached on the data source under the native format.
    void AddNativeData(COleDataSource& source);
    /// Only for lindex -1: CF_ENHMETAFILE; CF_METAFILEPICT is not rendered here.
    BOOL OnRenderData(const FORMATETC& request, STGMEDIUM& medium);
    BOOL RenderEnhMetaFile(const FORMATETC& request, STGMEDIUM& medium);
    /// Runs a drag of the item's data with the program's drop source; answers the drop effect.
    DROPEFFECT DoDragDrop(const RECT& itemRect, POINT offset, BOOL includeLink, DROPEFFECT effects,
                          const RECT* startRect);
    /// Puts the item's data on the clipboard; FALSE when it could not.
    BOOL CopyToClipboard(BOOL includeLink);

    /// Offers CF_ENHMETAFILE, rendered on request, on the data sources the item makes.
    void DelayEnhMetaFile() { m_bDelayEmf = TRUE; }
    void SetOrigin(CDPoint origin) { m_pOrigin = std::make_unique<CDPoint>(origin); }
    /// The font table to write instead of collecting one; written once, then forgotten.
    void SetFontTable(CFontTable* fonts) { m_pFontTable = fonts; }
    void SetNativeFormat(UINT format) { m_NativeFormat = format; }
    // ---- library objects
    /// The library item the data stands for, written after the font table; owned by the item.
    void SetLibraryObject(std::unique_ptr<CLibraryObject> object)
    {
        m_pLibraryObject = std::move(object);
    }
    UINT GetNativeFormat() const { return m_NativeFormat; }

    /// Reads native clipboard data (outside input: any bytes give the data or an archive
    /// exception). The figure is read as a group in the document.
    static NativeClipboardData ReadNativeData(HGLOBAL block, CSchematDoc* document);
    /// The same read from bytes where they lie (they are only read, never copied).
    static NativeClipboardData ReadNativeData(std::span<const BYTE> bytes, CSchematDoc* document);

private:
    void ComputeExtent();

    CSchematDoc* m_pDocument;
    CFigure* m_pFigure;
    std::unique_ptr<CDrawContext> m_pContext;
    RECT m_Extent{};
    CDRect m_Box; // the figure's box in document units, as the extent was taken
    std::unique_ptr<CDPoint> m_pOrigin;
    BOOL m_bOwnsFigure;
    BOOL m_bDelayEmf = FALSE;
    CFontTable* m_pFontTable = nullptr; // not owned
    UINT m_NativeFormat;
    std::unique_ptr<CLibraryObject> m_pLibraryObject; // ---- library objects
};

/// The drop source of the item's drags: a drag back over the view and page it started from
/// ends the drag there, and the view's own drop effects keep the target's cursor.
class CItemDropSource : public COleDropSource {
public:
    SCODE_DRAG QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    SCODE_DRAG GiveFeedback(DROPEFFECT effect) override;
};

/// The drag record of the main frame: where a drag of figures started and where the pointer
/// is now (the view and the figure each shows). The drawing view fills it.
struct CDragRecord {
    const void* startView = nullptr;
    const CFigure* startFigure = nullptr;
    const void* currentView = nullptr;
    const CFigure* currentFigure = nullptr;
};

/// The main frame's drag record; while the program has no main frame (a document on its own)
/// one record of the process serves.
CDragRecord& GetDragRecord();
