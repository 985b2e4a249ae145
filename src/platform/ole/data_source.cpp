/*
 * Keeps clipboard-format blocks in two maps, one of finished blocks and one of requests still to
 * be rendered, and serves both the clipboard and Qt drags from them. GetData is the common path:
 * it turns a pending request into a cached block on first use, so copying to the clipboard and
 * answering a drop target share one rendering. For a drag, the source is wrapped in MIME data that
 * refers back to it, so the source must outlive that wrapper. The drag hook and the in-process
 * drop effect are static state shared by every source.
 */
#include "platform/ole/data_source.h"

#include "platform/framework/registered_names.h"
#include "platform/ole/clipboard.h"

#include <QtCore/QMimeData>
#include <QtCore/QObject>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>

#include <cstring>
#include <utility>

namespace {

// Starts empty, which DoDragDrop reads as no hook set; the reference lets SetDragHook replace it
// in place.
COleDataSource::DragHook& Hook()
{
    static COleDataSource::DragHook hook;
    return hook;
}

HGLOBAL CopyBlock(HGLOBAL block)
{
    const std::size_t size = GlobalSize(block);
    const HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (!copy)
        return 0;
    const void* from = GlobalLock(block);
    void* to = GlobalLock(copy);
    if (from && to && size > 0)
        std::memcpy(to, from, size);
    GlobalUnlock(copy);
    GlobalUnlock(block);
    return copy;
}

// QByteArray copies the bytes here, so the result stays valid after the block is unlocked or
// freed.
QByteArray BytesOfBlock(HGLOBAL block)
{
    const std::size_t size = GlobalSize(block);
    QByteArray bytes;
    if (const void* data = GlobalLock(block); data && size > 0)
        bytes = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
    GlobalUnlock(block);
    return bytes;
}

/// MIME data whose formats offered for later are rendered when the desktop asks for them.
class CSourceMimeData : public QMimeData {
public:
    explicit CSourceMimeData(COleDataSource& source) : m_Source(source)
    {
        // The list of types is fixed here: formats added to the source later do not appear in this
        // MIME data.
        for (const UINT format : source.GetFormats())
            m_Formats.insert({QString::fromStdString(MimeTypeOfFormat(format)), format});
    }

    COleDataSource& GetSource() const { return m_Source; }

    QStringList formats() const override
    {
        QStringList list;
        for (const auto& entry : m_Formats)
            list.append(entry.first);
        return list;
    }
    bool hasFormat(const QString& type) const override { return m_Formats.count(type) != 0; }

protected:
    // Rendering happens inside this call when the format is still pending; GetData keeps the
    // block, so a repeated request does not render again. An invalid QVariant means the type is
    // unknown or could not be rendered.
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        const auto it = m_Formats.find(type);
        if (it == m_Formats.end())
            return {};
        const HGLOBAL block = m_Source.GetData(it->second);
        return block ? QVariant(BytesOfBlock(block)) : QVariant();
    }

private:
    COleDataSource& m_Source;
    std::map<QString, UINT> m_Formats;
};

DROPEFFECT& InProcessEffect()
{
    static DROPEFFECT effect = DROPEFFECT_NONE;
    return effect;
}

} // namespace

// The cast also yields null for a null pointer, so a drop without MIME data needs no separate
// check.
COleDataSource* DataSourceOfMime(const QMimeData* mime)
{
    const auto* own = dynamic_cast<const CSourceMimeData*>(mime);
    return own ? &own->GetSource() : nullptr;
}

void SetInProcessDropEffect(DROPEFFECT effect)
{
    InProcessEffect() = effect;
}

SCODE_DRAG COleDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    constexpr DWORD kButtons = 0x1 | 0x2 | 0x10; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    // Escape is tested first, so it cancels even when the buttons are released in the same call.
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    if ((keyState & kButtons) == 0)
        return DRAGDROP_S_DROP;
    return 0;
}

SCODE_DRAG COleDropSource::GiveFeedback(DROPEFFECT /*effect*/)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// Registered names take the form Qt uses for native Windows formats. A format with no name falls
// back to its number, so 8 would give "application/x-schemograph-format;value=8".
std::string MimeTypeOfFormat(UINT format)
{
    if (format == CF_ENHMETAFILE)
        return "image/emf";
    if (format == CF_TEXT)
        return "text/plain";
    const std::string name = GetClipboardFormatName(format);
    if (!name.empty())
        return "application/x-qt-windows-mime;value=\"" + name + "\"";
    return "application/x-schemograph-format;value=" + std::to_string(format);
}

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource()
{
    for (const auto& entry : m_Cached)
        GlobalFree(entry.second);
}

// Replacing a format frees its earlier block, so a handle obtained from GetData for that format is
// invalid afterwards. Dropping the pending request leaves the new block as the only answer.
void COleDataSource::CacheGlobalData(UINT format, HGLOBAL block)
{
    if (const auto it = m_Cached.find(format); it != m_Cached.end())
        GlobalFree(it->second);
    m_Cached[format] = block;
    m_Delayed.erase(format);
}

// The request is copied, and its format is overwritten so that it agrees with the map key. A block
// already cached under the format still wins in GetData.
void COleDataSource::DelayRenderData(UINT format, const FORMATETC* request)
{
    FORMATETC entry;
    if (request)
        entry = *request;
    entry.cfFormat = format;
    m_Delayed[format] = entry;
}

BOOL COleDataSource::IsDataAvailable(UINT format) const
{
    return m_Cached.count(format) != 0 || m_Delayed.count(format) != 0 ? TRUE : FALSE;
}

std::set<UINT> COleDataSource::GetFormats() const
{
    std::set<UINT> formats;
    for (const auto& entry : m_Cached)
        formats.insert(entry.first);
    for (const auto& entry : m_Delayed)
        formats.insert(entry.first);
    return formats;
}

// A failed rendering leaves the request pending, so the next call tries again.
HGLOBAL COleDataSource::GetData(UINT format)
{
    if (const auto it = m_Cached.find(format); it != m_Cached.end())
        return it->second;
    const auto delayed = m_Delayed.find(format);
    if (delayed == m_Delayed.end() || !m_Renderer)
        return 0;
    STGMEDIUM medium;
    if (!m_Renderer(delayed->second, medium) || !medium.hGlobal)
        return 0;
    m_Cached[format] = medium.hGlobal;
    m_Delayed.erase(format);
    return medium.hGlobal;
}

BOOL COleDataSource::CopyToClipboard()
{
    std::map<UINT, HGLOBAL> copies;
    // GetFormats returns its own set, so GetData may move entries between the maps during this
    // loop.
    for (const UINT format : GetFormats()) {
        const HGLOBAL block = GetData(format);
        if (!block)
            continue; // a format that cannot be rendered is left out
        const HGLOBAL copy = CopyBlock(block);
        if (!copy) {
            for (const auto& entry : copies)
                GlobalFree(entry.second);
            return FALSE;
        }
        copies[format] = copy;
    }
    // Opened only once every copy exists, so a failed copy leaves the clipboard untouched. Until
    // SetClipboardData takes them, the copies belong to this function.
    if (!OpenClipboard(0)) {
        for (const auto& entry : copies)
            GlobalFree(entry.second);
        return FALSE;
    }
    EmptyClipboard();
    for (const auto& entry : copies)
        SetClipboardData(entry.first, entry.second);
    CloseClipboard();
    return TRUE;
}

void COleDataSource::SetDragHook(DragHook hook)
{
    Hook() = std::move(hook);
}

QMimeData* COleDataSource::CreateMimeData()
{
    return new CSourceMimeData(*this);
}

DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT allowed, const RECT* /*startRect*/,
                                      COleDropSource* source)
{
    COleDropSource defaultSource;
    COleDropSource& dropSource = source ? *source : defaultSource;
    // Comes before the application and mouse checks, so a hook works without a desktop.
    if (Hook())
        return Hook()(*this, allowed, dropSource);
    if (!QGuiApplication::instance())
        return DROPEFFECT_NONE;
    // The desktop's drag runs while a button is held; without one it would wait for a release
    // that never comes.
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        return DROPEFFECT_NONE;
    // Parent of the drag and context of both connections: the lambdas refer to dropSource, which
    // may be the local default, and are disconnected when this object goes.
    QObject owner;
    auto* drag = new QDrag(&owner);
    drag->setMimeData(CreateMimeData());
    Qt::DropActions actions;
    if (allowed & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (allowed & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (allowed & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    // The drop source may end the drag whenever the target changes (its own window).
    QObject::connect(drag, &QDrag::targetChanged, &owner, [&dropSource](QObject*) {
        // Passes no Escape and a held left button, so the default drop source never cancels here;
        // only an override can.
        if (dropSource.QueryContinueDrag(FALSE, 0x1) == DRAGDROP_S_CANCEL)
            QDrag::cancel();
    });
    // The cast holds because Qt's copy, move and link actions have the same values 1, 2 and 4. The
    // returned code is ignored.
    QObject::connect(drag, &QDrag::actionChanged, &owner, [&dropSource](Qt::DropAction action) {
        dropSource.GiveFeedback(static_cast<DROPEFFECT>(action));
    });
    // Cleared first so that an effect recorded outside this drag is not taken for its result.
    InProcessEffect() = DROPEFFECT_NONE;
    const Qt::DropAction result = drag->exec(actions);
    const DROPEFFECT inProcess = std::exchange(InProcessEffect(), DROPEFFECT_NONE);
    // If the target recorded 16 and Qt reports a copy, 16 is returned; if Qt reports the drop as
    // ignored, the recorded value is discarded and the answer is DROPEFFECT_NONE.
    if (inProcess != DROPEFFECT_NONE && result != Qt::IgnoreAction)
        return inProcess;
    switch (result) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
    }
}
