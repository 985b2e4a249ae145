/*
 * Keeps the scroll state in m_Info and treats the Qt bar as a mere display of it. Program changes
 * pass through SetScrollInfo, which corrects page and position and then calls ShowState to refresh
 * the widget. User actions travel the other way: Qt's signals become scroll codes in
 * SendScrollCode, and the position changes only if the parent's handler sets it. m_bTracking
 * decides whether the drag position or the settled one is reported.
 */
#include "platform/controls/scroll_bar.h"

#include "platform/framework/wnd_host.h"

#include <QScrollBar>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

int ClampToInt(std::int64_t value)
{
    // The bounds are compared in 64 bits before the cast, so 2147483648 becomes 2147483647 rather
    // than wrapping to a negative number.
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

BOOL CScrollBar::Create(int bar, const RECT& rect, CWnd* parent, UINT id)
{
    m_nBar = bar == SB_VERT ? SB_VERT : SB_HORZ;
    if (!CreateEx(WS_CHILD, rect, parent, id))
        return FALSE;
    auto* widget = new QScrollBar(m_nBar == SB_VERT ? Qt::Vertical : Qt::Horizontal, GetHost());
    GetHost()->SetInner(widget);
    GetHost()->setFocusPolicy(Qt::NoFocus);
    // Qt emits actionTriggered after moving sliderPosition but before it copies that into the
    // value, so the position set at the end of this handler is the one that sticks.
    QObject::connect(widget, &QAbstractSlider::actionTriggered, [this, widget](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: SendScrollCode(SB_LINEDOWN); break;
        case QAbstractSlider::SliderSingleStepSub: SendScrollCode(SB_LINEUP); break;
        case QAbstractSlider::SliderPageStepAdd: SendScrollCode(SB_PAGEDOWN); break;
        case QAbstractSlider::SliderPageStepSub: SendScrollCode(SB_PAGEUP); break;
        case QAbstractSlider::SliderToMinimum: SendScrollCode(SB_TOP); break;
        case QAbstractSlider::SliderToMaximum: SendScrollCode(SB_BOTTOM); break;
        case QAbstractSlider::SliderMove:
            SendScrollCode(SB_THUMBTRACK, widget->sliderPosition());
            break;
        default: break;
        }
        // The view sets the position itself; the toolkit's own step is undone.
        widget->setSliderPosition(m_bTracking ? m_Info.nTrackPos : m_Info.nPos);
    });
    QObject::connect(widget, &QAbstractSlider::sliderReleased, [this] {
        // The drag flag is still set during this call, so a parent that asks GetTrackPos gets the
        // drop position; by SB_ENDSCROLL it gets nPos.
        SendScrollCode(SB_THUMBPOSITION, m_Info.nTrackPos);
        m_bTracking = false;
        SendScrollCode(SB_ENDSCROLL);
    });
    ShowState();
    return TRUE;
}

BOOL CScrollBar::SetScrollInfo(const SCROLLINFO* info, BOOL /*redraw*/)
{
    if (!info)
        return FALSE;
    if ((info->fMask & SIF_RANGE) != 0) {
        m_Info.nMin = info->nMin;
        m_Info.nMax = info->nMax;
    }
    if ((info->fMask & SIF_PAGE) != 0)
        m_Info.nPage = info->nPage;
    // Computed in 64 bits because a full int range holds 2^32 positions. Range 0..99 gives 100, so
    // a page of 200 is cut to 100 and the limit becomes 0.
    const std::int64_t span = std::int64_t{m_Info.nMax} - m_Info.nMin + 1;
    if (span <= 0)
        m_Info.nPage = 0;
    else if (m_Info.nPage > span)
        m_Info.nPage = static_cast<UINT>(span);
    if ((info->fMask & SIF_POS) != 0)
        m_Info.nPos = info->nPos;
    // Runs whatever the mask, since a new range or page can push the old position out. The inner
    // max keeps the upper bound from falling below nMin, which std::clamp requires: range 0..-1
    // has limit -1, so the position becomes 0.
    m_Info.nPos = std::clamp(m_Info.nPos, m_Info.nMin, std::max(m_Info.nMin, GetScrollLimit()));
    ShowState();
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask) const
{
    if (!info)
        return FALSE;
    // Replaces the caller's mask with the argument; fields outside it keep what the caller had in
    // them.
    info->fMask = mask;
    if ((mask & SIF_RANGE) != 0) {
        info->nMin = m_Info.nMin;
        info->nMax = m_Info.nMax;
    }
    if ((mask & SIF_PAGE) != 0)
        info->nPage = m_Info.nPage;
    if ((mask & SIF_POS) != 0)
        info->nPos = m_Info.nPos;
    if ((mask & SIF_TRACKPOS) != 0)
        info->nTrackPos = GetTrackPos();
    return TRUE;
}

int CScrollBar::SetScrollPos(int position, BOOL redraw)
{
    const int previous = m_Info.nPos;
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(&info, redraw);
    return previous;
}

void CScrollBar::SetScrollRange(int minimum, int maximum, BOOL redraw)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minimum;
    info.nMax = maximum;
    SetScrollInfo(&info, redraw);
}

void CScrollBar::GetScrollRange(int* minimum, int* maximum) const
{
    if (minimum)
        *minimum = m_Info.nMin;
    if (maximum)
        *maximum = m_Info.nMax;
}

int CScrollBar::GetScrollLimit() const
{
    const std::int64_t page = std::max<std::int64_t>(m_Info.nPage, 1);
    return ClampToInt(std::int64_t{m_Info.nMax} - page + 1);
}

void CScrollBar::SendScrollCode(UINT code, int trackPosition)
{
    if (code == SB_THUMBTRACK) {
        m_bTracking = true;
        m_Info.nTrackPos = trackPosition;
    }
    // The message carries only 16 bits: a track position of 70000 arrives as 4464. GetTrackPos
    // gives the parent the full value.
    const UINT position = static_cast<UINT>(static_cast<WORD>(trackPosition));
    if (CWnd* parent = GetParent()) {
        if (m_nBar == SB_VERT)
            parent->OnVScroll(code, position, this);
        else
            parent->OnHScroll(code, position, this);
    }
    if (code == SB_ENDSCROLL)
        m_bTracking = false;
}

void CScrollBar::ShowState()
{
    CWndHost* host = GetHost();
    auto* widget = host ? dynamic_cast<QScrollBar*>(host->GetInner()) : nullptr;
    if (!widget)
        return;
    // Keeps valueChanged and rangeChanged from going out for a refresh the user did not make.
    const QSignalBlocker blocker(widget);
    // Qt's maximum is the last reachable position, not the end of the content: 0..99 with page 10
    // becomes 0..90. It must precede setValue, which clamps to the current range.
    widget->setRange(m_Info.nMin, std::max(m_Info.nMin, GetScrollLimit()));
    widget->setPageStep(static_cast<int>(std::min<UINT>(m_Info.nPage, 0x7FFFFFFF)));
    widget->setValue(m_Info.nPos);
}
