#pragma once

#include "platform/memory/global_memory.h"
#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QMimeData;

using DROPEFFECT = DWORD;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_LINK = 4;

using SCODE_DRAG = std::int32_t;
inline constexpr SCODE_DRAG DRAGDROP_S_DROP = 0x00040100;
inline constexpr SCODE_DRAG DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr SCODE_DRAG DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_ENHMETAFILE = 14;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD TYMED_MFPICT = 32;
inline constexpr DWORD TYMED_ENHMF = 64;

/// What a request for data asks: the format, the aspect, the index and the media allowed.
struct FORMATETC {
    UINT cfFormat = 0;
    void* ptd = nullptr; // the target device; none here
    DWORD dwAspect = 1;
    LONG lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;
};

/// Where rendered data goes: a global block, or an enhanced metafile's bytes in a block.
struct STGMEDIUM {
    DWORD tymed = 0;
    HGLOBAL hGlobal = 0; // owned by the receiver
};

/// The drag loop's questions to the side the drag started from.
class COleDropSource {
public:
    virtual ~COleDropSource() = default;
    /// DRAGDROP_S_CANCEL on Esc, DRAGDROP_S_DROP when the button is released, else 0 (go on).
    virtual SCODE_DRAG QueryContinueDrag(BOOL escapePressed, DWORD keyState);
    /// DRAGDROP_S_USEDEFAULTCURSORS: the drag shows the default cursors.
    virtual SCODE_DRAG GiveFeedback(DROPEFFECT effect);
};

/// Data offered to the clipboard or to a drag, by format: blocks cached as they are, and
/// formats rendered only when asked for (through the renderer). On the desktop the formats
/// travel as MIME types: a registered format under its name (MIME_WINDOWS_FORMAT), an
/// enhanced metafile as "image/emf".
class COleDataSource {
public:
    using Renderer = std::function<BOOL(const FORMATETC& request, STGMEDIUM& medium)>;

    COleDataSource();
    virtual ~COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    /// Offers the block under the format; the data source owns it from then on.
    void CacheGlobalData(UINT format, HGLOBAL block);
    /// Offers the format for rendering on request by the renderer.
    void DelayRenderData(UINT format, const FORMATETC* request = nullptr);
    void SetRenderer(Renderer renderer) { m_Renderer = std::move(renderer); }

    BOOL IsDataAvailable(UINT format) const;
    /// The block of the format (rendered now when it was offered for later, and kept); the
    /// data source keeps it. 0 when the format is not offered or cannot be rendered.
    HGLOBAL GetData(UINT format);
    /// The formats offered, in number order.
    std::set<UINT> GetFormats() const;

    /// Puts every format on the clipboard, formats offered for later rendered now; FALSE
    /// when the clipboard cannot be opened or a block cannot be copied (the clipboard then
    /// keeps what it held).
    BOOL CopyToClipboard();
    /// Runs a drag with the allowed effects and answers the effect of the drop. The drop source
    /// is asked whether the drag goes on and which cursor it shows. Without a desktop (or with
    /// a test's drag hook) the hook decides.
    DROPEFFECT DoDragDrop(DROPEFFECT allowed, const RECT* startRect, COleDropSource* source);

    /// The data as MIME data for the desktop; formats offered for later are rendered when the
    /// desktop asks for them. The caller owns the result.
    QMimeData* CreateMimeData();

    /// Decides drags while set: tests script the drop effect and call the drop source.
    using DragHook = std::function<DROPEFFECT(COleDataSource&, DROPEFFECT, COleDropSource&)>;
    static void SetDragHook(DragHook hook);

private:
    std::map<UINT, HGLOBAL> m_Cached;
    std::map<UINT, FORMATETC> m_Delayed;
    Renderer m_Renderer;
};

/// The MIME type a clipboard format travels under.
std::string MimeTypeOfFormat(UINT format);

// ---- drops inside the program
/// The data source whose drag this MIME data carries (a drag started in this process); none
/// for another program's data.
COleDataSource* DataSourceOfMime(const QMimeData* mime);
/// The program's own drop target records the effect of a drop inside this process here: the
/// desktop's drag knows only copy, move and link, while the drawing views also answer 16, 32
/// and 64. DoDragDrop answers the recorded effect for such a drop.
void SetInProcessDropEffect(DROPEFFECT effect);
// ---- end of drops inside the program
