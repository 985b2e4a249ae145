/*
 * Turns the drag events Qt sends to a window's widget into drag operations on a view. An event
 * filter on the host widget translates each event and calls the target's begin, continue, end or
 * finish step. These steps keep the state of the drag (attached data, last effect, dragging flag)
 * and call the overridable operations, which reach the window when it is a CView. BeginDrag has to
 * come first, since the other steps do nothing without a drag; leaving, dropping and revoking all
 * release the data.
 */
#include "platform/framework/ole_drop_target.h"

#include "platform/framework/view.h"
#include "platform/framework/wnd.h"
#include "platform/framework/wnd_host.h"
#include "platform/ole/clipboard.h"

#include <QtCore/QMimeData>
#include <QtCore/QObject>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>

#include <map>

namespace {

DWORD KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= 0x0002; // MK_RBUTTON
    if (buttons & Qt::MiddleButton)
        state |= 0x0010; // MK_MBUTTON
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    return state;
}

CPoint PointOf(const QDropEvent& event)
{
    // The cast cuts the fraction toward zero: 10.7 becomes 10.
    const QPointF position = event.position();
    return CPoint(static_cast<int>(position.x()), static_cast<int>(position.y()));
}

/// The desktop's action for an effect: the program's own effects copy (16, 64) or move (32).
Qt::DropAction ActionOf(DROPEFFECT effect)
{
    // The tests run in order, so an effect with both the move and the link bit is a move. 32 and
    // 128 are compared as whole values, while 16 and 64 fall through to the copy below.
    if (effect & DROPEFFECT_MOVE || effect == 32 || effect == 128)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    if (effect != DROPEFFECT_NONE)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

/// Another program's data as a data source; none when nothing of it can be taken in.
std::unique_ptr<COleDataSource> TakeForeignData(const QMimeData* mime)
{
    std::map<UINT, HGLOBAL> formats;
    ReadMimeFormats(mime, formats);
    // File names are no text to drop: the toolkit offers them as text too.
    if (mime && mime->hasUrls() && !mime->hasFormat(QStringLiteral("text/plain"))) {
        // The locale goes together with the text it belongs to. If these two were the only
        // formats, the map is now empty and the drag is turned down below.
        for (const UINT format : {CF_TEXT, CF_LOCALE}) {
            if (const auto found = formats.find(format); found != formats.end()) {
                // The map holds bare handles, so erasing the entry alone would leak the block.
                GlobalFree(found->second);
                formats.erase(found);
            }
        }
    }
    if (formats.empty())
        return nullptr;
    auto source = std::make_unique<COleDataSource>();
    for (const auto& [format, block] : formats)
        source->CacheGlobalData(format, block);
    return source;
}

/// Watches the window's widget for the desktop's drag events.
class CDropEventFilter : public QObject {
public:
    // The target owns the filter through m_pFilter, so the reference stays valid as long as the
    // filter exists.
    explicit CDropEventFilter(COleDropTarget& target) : m_Target(target) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            // A drag that began in this program is recognised by its mime data and read from its
            // own source; a new source is built only for foreign data.
            COleDataSource* own = DataSourceOfMime(enter->mimeData());
            std::unique_ptr<COleDataSource> foreign;
            if (!own) {
                foreign = TakeForeignData(enter->mimeData());
                if (!foreign)
                    return false; // left to the windows behind
            }
            const DROPEFFECT effect =
                m_Target.BeginDrag(std::move(foreign), own,
                                   KeyStateOf(enter->buttons(), enter->modifiers()),
                                   PointOf(*enter));
            // An accepted enter needs a real action, so the proposed one stands in when the
            // window's effect maps to IgnoreAction. The refusal shows later, when a move with
            // DROPEFFECT_NONE is ignored.
            enter->setDropAction(ActionOf(effect) == Qt::IgnoreAction ? enter->proposedAction()
                                                                        : ActionOf(effect));
            enter->accept();
            return true;
        }
        case QEvent::DragMove: {
            auto* move = static_cast<QDragMoveEvent*>(event);
            // With no drag begun, for instance because the enter found nothing to take in, the
            // event goes on to the widget.
            if (!m_Target.IsDragging())
                return false;
            const DROPEFFECT effect = m_Target.ContinueDrag(
                KeyStateOf(move->buttons(), move->modifiers()), PointOf(*move));
            if (effect == DROPEFFECT_NONE) {
                move->ignore();
            } else {
                move->setDropAction(ActionOf(effect));
                move->accept();
            }
            // The event is handled even when refused: ignore() tells the desktop that no drop is
            // possible here, and true keeps the widget from seeing the event.
            return true;
        }
        case QEvent::DragLeave:
            if (!m_Target.IsDragging())
                return false;
            m_Target.EndDragOutside();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!m_Target.IsDragging())
                return false;
            const bool own = DataSourceOfMime(drop->mimeData()) != nullptr;
            const DROPEFFECT effect = m_Target.FinishDrag(PointOf(*drop));
            if (effect == DROPEFFECT_NONE) {
                drop->ignore();
            } else {
                // The full effect is recorded for a drag inside the program, because ActionOf
                // folds several into one: 16 and 64 both reach Qt as a plain copy.
                if (own)
                    SetInProcessDropEffect(effect);
                drop->setDropAction(ActionOf(effect));
                drop->accept();
            }
            return true;
        }
        default: return QObject::eventFilter(watched, event);
        }
    }

private:
    COleDropTarget& m_Target;
};

} // namespace

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget()
{
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* window)
{
    if (!window || !window->IsWindow())
        return FALSE;
    // An earlier registration ends first, even for the same window, so a host never carries two
    // filters of this target.
    Revoke();
    m_pWnd = window;
    // A window without a host still counts as registered. It gets no desktop events, but the drag
    // steps can be called directly.
    if (CWndHost* host = window->GetHost()) {
        m_pFilter = std::make_unique<CDropEventFilter>(*this);
        host->installEventFilter(m_pFilter.get());
        host->setAcceptDrops(true);
    }
    return TRUE;
}

void COleDropTarget::Revoke()
{
    // The window may be going: the drag is forgotten without telling it.
    if (m_bDragging)
        ReleaseData();
    // The window is asked for its host here, so a registration with a filter has to be revoked
    // while the window object still exists.
    if (m_pFilter && m_pWnd) {
        if (CWndHost* host = m_pWnd->GetHost()) {
            host->removeEventFilter(m_pFilter.get());
            host->setAcceptDrops(false);
        }
    }
    m_pFilter.reset();
    m_pWnd = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState,
                                       CPoint point)
{
    // As in the three operations below, a window that is not a CView refuses the drag; a derived
    // target can override this.
    auto* view = dynamic_cast<CView*>(window);
    return view ? view->OnDragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState,
                                      CPoint point)
{
    auto* view = dynamic_cast<CView*>(window);
    return view ? view->OnDragOver(data, keyState, point) : DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd* window)
{
    if (auto* view = dynamic_cast<CView*>(window))
        view->OnDragLeave();
}

BOOL COleDropTarget::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point)
{
    auto* view = dynamic_cast<CView*>(window);
    return view ? view->OnDrop(data, effect, point) : FALSE;
}

DROPEFFECT COleDropTarget::BeginDrag(std::unique_ptr<COleDataSource> foreign,
                                     COleDataSource* own, DWORD keyState, CPoint point)
{
    // A second enter without a leave ends the earlier drag first, so the window sees a leave
    // before the new enter.
    if (m_bDragging)
        EndDragOutside();
    m_pForeign = std::move(foreign);
    // The program's own source takes precedence. Otherwise the foreign one is attached, and
    // m_pForeign keeps it alive for the length of the drag.
    m_Data.Attach(own ? own : m_pForeign.get());
    m_bDragging = TRUE;
    m_LastEffect = OnDragEnter(m_pWnd, &m_Data, keyState, point);
    return m_LastEffect;
}

DROPEFFECT COleDropTarget::ContinueDrag(DWORD keyState, CPoint point)
{
    if (!m_bDragging)
        return DROPEFFECT_NONE;
    m_LastEffect = OnDragOver(m_pWnd, &m_Data, keyState, point);
    return m_LastEffect;
}

void COleDropTarget::EndDragOutside()
{
    if (!m_bDragging)
        return;
    OnDragLeave(m_pWnd);
    ReleaseData();
}

DROPEFFECT COleDropTarget::FinishDrag(CPoint point)
{
    if (!m_bDragging)
        return DROPEFFECT_NONE;
    // The drop uses the effect of the last enter or move; the window is not asked again for the
    // drop point.
    DROPEFFECT effect = m_LastEffect;
    if (effect == DROPEFFECT_NONE) {
        // A drop after a refusal counts as leaving, so the window gets its OnDragLeave and no
        // OnDrop.
        OnDragLeave(m_pWnd);
    } else if (!OnDrop(m_pWnd, &m_Data, effect, point)) {
        effect = DROPEFFECT_NONE;
    }
    ReleaseData();
    return effect;
}

void COleDropTarget::ReleaseData()
{
    // The data object may be attached to the source that m_pForeign owns, so it lets go before
    // that source is destroyed.
    m_Data.Release();
    m_pForeign.reset();
    m_LastEffect = DROPEFFECT_NONE;
    m_bDragging = FALSE;
}
