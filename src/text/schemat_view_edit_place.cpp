// Where the in-place editor goes and how large it is: placement over the text box at the zoom,
// the formatting rectangle and background, the control's own resize requests, the caret kept
// in view, the zoom automatic zoom sets, and the growth of the figure with its text.

#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>

namespace {

// Largest width or height in pixels that the placement code gives the editor, and the furthest
// from zero that an edge of its window may lie. It stays below 32767, the end of the signed 16-bit
// range.
constexpr int kEditorLimit = 30000;
// Distance in pixels that a point must keep from both ends of a client axis before
// ScrollTargetOnAxis lets the scroll position stand.
constexpr int kVisibleMargin = 4;
// Zoom factors, not percentages: automatic zoom stays between 5% and 1600%.
constexpr double kMinEditZoom = 0.05;
constexpr double kMaxEditZoom = 16.0;

// Clamps each edge by itself, so the size can change: left 31000 and right 31500 both become 30000
// and the width drops to 0. PositionTextEditor therefore caps the size first and applies this
// last, just before the window moves.
RECT ClampToDeviceRange(RECT rect)
{
    const auto clamp = [](LONG value) {
        return std::clamp<LONG>(value, -kEditorLimit, kEditorLimit);
    };
    return RECT{clamp(rect.left), clamp(rect.top), clamp(rect.right), clamp(rect.bottom)};
}

void OffsetPlaceRect(RECT& rect, int dx, int dy)
{
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

/// The scroll position that shows the coordinate v of an axis of the given size, from the
/// current position: unchanged when v lies within the margin, centred when it is more than a
/// client size outside, else just inside the margin.
int ScrollTargetOnAxis(int current, int v, int size)
{
    // With size 400 and current 100: v = 420 gives 100 + 420 - 396 = 124, which leaves the point
    // at 396, just inside the margin. v = 900 is beyond 800 and gives 100 + 900 - 200 = 800, which
    // centres it at 200. v = -10 gives 86 and leaves it at 4.
    if (v >= kVisibleMargin && v <= size - kVisibleMargin)
        return current;
    if (v < -size || v > 2 * size)
        return current + v - size / 2;
    if (v < kVisibleMargin)
        return current + v - kVisibleMargin;
    return current + v - (size - kVisibleMargin);
}

/// The editor's window rectangle in the view's client coordinates.
RECT EditorRect(CWnd& editor)
{
    RECT rect;
    editor.GetWindowRect(&rect);
    return rect;
}

} // namespace

// Closes the open editor's text into the document, changes the scale and then opens the editor
// again on the same figure with the same selection. Returns FALSE, with nothing touched, when the
// clamped zoom is the one already set.
BOOL CSchematView::SetEditZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinEditZoom, kMaxEditZoom);
    if (zoom == m_pContext->GetZoom())
        return FALSE;
    // An open editor writes its text and is rebuilt at the new zoom.
    CTextEditCtrl* editor = m_pTextEditor.get();
    // The figure is remembered so that the end of the method can tell whether the same one is
    // still being edited; the editor is reopened only then.
    CFigure* edited = editor && IsEditingText() ? m_pTextFigure : nullptr;
    CHARRANGE selection{};
    if (edited) {
        // Typed text is committed while the old zoom still holds, and the selection is read after
        // that. The flag makes OnTextEditRequestResize fit the control directly instead of leaving
        // a growth of the figure pending, and a hidden editor has its resize requests ignored.
        if (editor->GetModify())
            CommitTextEdit(FALSE, TRUE);
        editor->GetSel(selection);
        editor->AddStyleFlags(CTextEditCtrl::kRebuildAfterZoom);
        editor->ShowWindow(SW_HIDE);
    }
    // Automatic zoom sets the exact factor it stepped to: grid fitting would move it off the
    // step, and the zoom modes and the combo box follow at the next zoom command.
    m_dZoom = zoom;
    m_pContext->SetZoom(zoom);
    m_pContext->RecalcScale();
    if (IsWindow()) {
        RECT client;
        GetClientRect(&client);
        m_pContext->SetClientRect(client);
    }
    // Runs after the context has its new scale and client rectangle, and before the editor is
    // placed again, so that the placement starts from the final scroll position.
    UpdateScrollPositions();
    if (edited && m_pTextFigure == edited)
        ReopenTextEditAfterZoom(selection);
    return TRUE;
}

// Begins the edit anew on the same figure and carries the state that must outlive it: the style
// flags and the zoom from before automatic zoom. The editor pointer is taken before BeginTextEdit
// and used after it, so that call has to keep the same control object.
void CSchematView::ReopenTextEditAfterZoom(const CHARRANGE& selection)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !m_pTextFigure)
        return;
    const WORD flags = editor->GetStyleFlags();
    const float before = editor->GetZoomBeforeAutoZoom();
    BeginTextEdit(m_pTextFigure, &selection, FALSE, FALSE);
    // The saved flags go back without the rebuild flag, which ends the special handling of resize
    // requests that SetEditZoom began.
    editor->SetStyleFlags(static_cast<WORD>(flags & ~CTextEditCtrl::kRebuildAfterZoom));
    editor->SetZoomBeforeAutoZoom(before);
}

// The point is in client coordinates, since it is measured against the client size. Each axis is
// worked out alone, and a null point or a view with no window scrolls nothing.
BOOL CSchematView::EnsureVisible(const POINT* point, const RECT* /*rect*/)
{
    if (!point || !IsWindow())
        return FALSE;
    RECT client;
    GetClientRect(&client);
    const int x = GetScrollPosition(SB_HORZ);
    const int y = GetScrollPosition(SB_VERT);
    const int targetX = ScrollTargetOnAxis(x, point->x, client.right - client.left);
    const int targetY = ScrollTargetOnAxis(y, point->y, client.bottom - client.top);
    if (targetX == x && targetY == y)
        return FALSE;
    ScrollToPosition(targetX, targetY, FALSE);
    // The position is read back because the scroll may stop short of the target. Callers shift the
    // editor on TRUE, so it must mean that the page really moved.
    return GetScrollPosition(SB_HORZ) != x || GetScrollPosition(SB_VERT) != y ? TRUE : FALSE;
}

// Without a rectangle the place is computed from the block's text box; with one, the caller's
// place is taken and only its size is capped. Both ways then scroll the place into view and move
// the window. Returns whether the view scrolled, which tells the caller to redraw.
BOOL CSchematView::PositionTextEditor(CTextBlock* block, const RECT* rect, UINT /*swpFlags*/)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !editor->IsWindow() || !block)
        return FALSE;
    RECT place{};
    POINT keep{};
    if (!rect) {
        // The unrotated text box around the page position of its centre.
        const double width = block->GetTextWidth();
        const double height = block->GetTextHeight();
        const CDPoint half(width / 2.0, height / 2.0);
        const CDPoint centre = block->TextToPage(half);
        // The band from the top to the bottom of the text box in device pixels. It is set before
        // AlignInBand is asked for the editor's top; LayoutTextEditor keeps the same order.
        editor->SetTrackY1(m_pContext->DocToDevicePoint(CDPoint(0.0, centre.y - half.y)).y);
        editor->SetTrackY2(m_pContext->DocToDevicePoint(CDPoint(0.0, centre.y + half.y)).y);
        // TRUE is also what LayoutTextEditor passes when the width may not grow.
        CDPoint measured = block->MeasureText(TRUE);
        // An empty text has no height of its own: the editor takes the box's.
        if (measured.y <= 0.0 || block->GetTextLength() == 0)
            measured.y = height;
        // The editor is at least as wide as the text box, so short text still gives the whole box
        // to type in.
        if (measured.x < width)
            measured.x = width;
        const int w = TruncateToInt(m_pContext->DocToDeviceX(measured.x));
        int h = TruncateToInt(m_pContext->DocToDeviceY(measured.y));
        const POINT corner =
            m_pContext->DocToDevicePoint(CDPoint(centre.x - half.x, centre.y - half.y));
        place.left = corner.x;
        place.right = corner.x + w;
        if (block->GetDrawExtent() != 0)
            place.right -= block->GetDrawExtent();
        if (place.right - place.left > kEditorLimit)
            place.right = place.left + kEditorLimit;
        // A width of exactly zero would leave no window to type in, so it becomes 10 pixels.
        if (place.right == place.left)
            place.right = place.left + 10;
        h = std::min(h, kEditorLimit);
        place.top = editor->AlignInBand(h);
        place.bottom = place.top + h;
        // Room around the text: a content of 100 by 20 pixels becomes a window of 103 by 22.
        place.left -= 1;
        place.top -= 1;
        place.right += 2;
        place.bottom += 1;
        // With no rectangle given, the middle of the editor is the point kept in view; in the
        // other branch it is the caret.
        keep = POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    } else {
        place = *rect;
        if (place.right - place.left > kEditorLimit)
            place.right = place.left + kEditorLimit;
        if (place.bottom - place.top > kEditorLimit)
            place.bottom = place.top + kEditorLimit;
        // The end of the selection stands for the caret. Its position counts from the editor's
        // corner, so the corner of the place is added before it is compared with the view. The
        // place is the coming one, not where the window stands now.
        long start = 0;
        long end = 0;
        editor->GetSel(start, end);
        const POINT caret = editor->PosFromChar(end);
        keep = POINT{caret.x + place.left, caret.y + place.top};
    }

    // The origin is noted before the scroll because the place was computed against it. If it moves
    // from 40 to 16, dx is -24 and the place goes 24 pixels left with the page.
    const CDPoint origin = m_pContext->GetOrigin();
    const BOOL scrolled = EnsureVisible(&keep, &place);
    if (scrolled) {
        const int dx = RoundToInt(m_pContext->GetOrigin().x - origin.x);
        const int dy = RoundToInt(m_pContext->GetOrigin().y - origin.y);
        OffsetPlaceRect(place, dx, dy);
        // The band moves with the page too, or the next AlignInBand would answer for the position
        // before the scroll.
        editor->SetTrackY1(editor->GetTrackY1() + dy);
        editor->SetTrackY2(editor->GetTrackY2() + dy);
    }
    // The earlier state is put back rather than FALSE, so a caller that already holds
    // notifications back keeps them held after this move.
    const BOOL suppressed = editor->IsNotifySuppressed();
    editor->SetNotifySuppressed(TRUE);
    editor->MoveWindow(ClampToDeviceRange(place), TRUE);
    editor->SetNotifySuppressed(suppressed);
    return scrolled;
}

// Sets the rectangle inside the control where text is laid out: its client area less the block's
// margins at the current zoom. Returns TRUE only when that rectangle changed.
BOOL CSchematView::SetTextEditorMargins(CTextBlock* block)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !block)
        return FALSE;
    RECT format;
    editor->GetClientRect(&format);
    editor->OnNcCalcSize(&format);
    const double zoom = m_pContext->GetZoom();
    // Margins of zero or less take nothing off. A margin of 0.05 at 96 pixels per unit and zoom 2
    // is 9.6 and gives 9 pixels.
    const auto inset = [&](double margin, double pixelsPerUnit) {
        return margin > 0.0 ? TruncateToInt(margin * pixelsPerUnit * zoom) : 0;
    };
    format.top += inset(block->GetTopMargin(), m_pContext->GetPixelsPerUnitY());
    format.left += inset(block->GetLeftMargin(), m_pContext->GetPixelsPerUnitX());
    format.bottom -= inset(block->GetBottomMargin(), m_pContext->GetPixelsPerUnitY());
    format.right -= inset(block->GetRightMargin(), m_pContext->GetPixelsPerUnitX());
    RECT current;
    editor->GetRect(&current);
    // An equal rectangle ends the method here, which spares the control a new layout and the
    // selection a reset.
    if (current.left == format.left && current.top == format.top && current.right == format.right &&
        current.bottom == format.bottom)
        return FALSE;
    editor->SetRect(format);
    // The selection is set once more after the new rectangle, with notifications held so that
    // OnTextEditSelChange does not act on it.
    CHARRANGE selection;
    editor->GetSel(selection);
    const BOOL suppressed = editor->IsNotifySuppressed();
    editor->SetNotifySuppressed(TRUE);
    editor->SetSel(selection);
    editor->SetNotifySuppressed(suppressed);
    return TRUE;
}

// Picks the colour behind the edited text. The stored value is a colour index plus one, so 5 means
// index 4; with 0 the owner's fill foreground is used if it has a fill pattern, else index 15.
void CSchematView::SetTextEditorBackground(BYTE textBkgnd)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    CTextBlock* block = GetEditedBlock();
    if (!editor || !block)
        return;
    // The colour of the first run stands for the whole text in the comparison below; a block with
    // no run counts as index 0.
    const CharRun* first = block->GetCharRun(0);
    const int textIndex = first ? first->Color.GetByte() : 0;
    int backgroundIndex = 15;
    if (textBkgnd != 0) {
        backgroundIndex = textBkgnd - 1;
    } else if (CFigure* owner = block->GetOwner();
               owner && owner->GetFillFormat().FillPattern != 0) {
        backgroundIndex = owner->GetFillFormat().FillForegnd.GetByte();
    }
    // Text in the background's own colour stays readable on the inverted colour.
    const COLORREF colour = textIndex == backgroundIndex
                                ? (m_pContext->GetColor(textIndex) ^ 0xFFFFFF)
                                : m_pContext->GetColor(backgroundIndex);
    editor->SetBackgroundColor(FALSE, colour);
}

// Keeps the editor's height and moves only its top and bottom to where AlignInBand now puts them.
// ApplyBlockFormatToEditor calls it once the control has its new vertical alignment.
void CSchematView::RealignTextEditor()
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !IsEditingText())
        return;
    RECT rect = EditorRect(*editor);
    const int height = rect.bottom - rect.top;
    rect.top = editor->AlignInBand(height);
    rect.bottom = rect.top + height;
    if (PositionTextEditor(GetEditedBlock(), &rect, 0))
        Invalidate(FALSE);
}

// Answers the control's wish for another height. With automatic expansion on, the request is only
// noted, as growing is left to the figure; otherwise, or while the editor is rebuilt after a zoom,
// the window takes the height at once and keeps its left and right edges.
void CSchematView::OnTextEditRequestResize(const REQRESIZE& request)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !IsEditingText() || !editor->IsWindowVisible())
        return;
    const int requested = request.rc.bottom - request.rc.top;
    RECT rect = EditorRect(*editor);
    if (requested == rect.bottom - rect.top)
        return;
    if (IsTextAutoExpand() && (editor->GetStyleFlags() & CTextEditCtrl::kRebuildAfterZoom) == 0) {
        m_nPendingResize = 2; // the next change grows the figure
        return;
    }
    m_nPendingResize = 1;
    // Negative requests become 0 and large ones stop at 30000, before AlignInBand derives the top
    // from the height.
    const int height = std::min(std::max(requested, 0), kEditorLimit);
    rect.top = editor->AlignInBand(height);
    rect.bottom = rect.top + height;
    if (PositionTextEditor(GetEditedBlock(), &rect, 0))
        Invalidate(FALSE);
    SetTextEditorMargins(GetEditedBlock());
}

// Follows each caret move: confines the caret of a read-only text, takes over the format at the
// selection and scrolls the caret into view. It does nothing while notifications are suppressed,
// which is how the other methods move the selection without starting it.
void CSchematView::OnTextEditSelChange()
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !IsEditingText() || editor->IsNotifySuppressed())
        return;
    if ((editor->GetStyleFlags() & CTextEditCtrl::kReadOnly) != 0) {
        // The caret of a guarded text only jumps between the two ends.
        const BOOL suppressed = editor->IsNotifySuppressed();
        editor->SetNotifySuppressed(TRUE);
        CHARRANGE selection;
        editor->GetSel(selection);
        const long length = editor->GetTextLength();
        // With length 8, a step left from the end lands on 7 and goes to 0, and a step right from
        // the start lands on 1 and goes to 8. A selection that is not empty becomes the whole
        // text.
        if (selection.cpMin != selection.cpMax)
            editor->SelectAllText();
        else if (selection.cpMin == 0 || selection.cpMin == length - 1)
            editor->SetSel(0, 0);
        else
            editor->SetSel(length, length);
        editor->SetNotifySuppressed(suppressed);
    }
    // The returned mask says which members of the held format apply to the selection; if the
    // character set is not among them, 255 is stored instead.
    const DWORD mask = editor->GetSelectionCharFormat(m_HeldCharFormat);
    editor->ClearStyleFlags(CTextEditCtrl::kCaretFormatPending);
    m_nInputCharset = (mask & CFM_CHARSET) != 0 ? m_HeldCharFormat.bCharSet : 255;

    // The caret stays in view: its top, else its bottom.
    if (!IsWindow())
        return;
    long start = 0;
    long end = 0;
    editor->GetSel(start, end);
    const RECT rect = EditorRect(*editor);
    const POINT caret = editor->PosFromChar(end);
    POINT point{caret.x + rect.left, caret.y + rect.top};
    RECT client;
    GetClientRect(&client);
    const int x = GetScrollPosition(SB_HORZ);
    const int y = GetScrollPosition(SB_VERT);
    CPoint target(ScrollTargetOnAxis(x, point.x, client.right),
                  ScrollTargetOnAxis(y, point.y, client.bottom));
    if (target.x == x && target.y == y) {
        // The bottom is tried only when the top needs no scroll. In a client height of 400, a
        // caret at 390 passes, but with a line height of 16 its bottom is at 406 and the view
        // scrolls by 10.
        point.y += editor->GetLineHeightAt(end);
        target = CPoint(ScrollTargetOnAxis(x, point.x, client.right),
                        ScrollTargetOnAxis(y, point.y, client.bottom));
    }
    if (target.x != x || target.y != y) {
        ScrollToPosition(target.x, target.y, TRUE);
        Invalidate(FALSE);
    }
}

// Fits the text box, or the figure around it, to the text and puts the editor over the result.
// Typed text is committed first, then the text is measured, the size changed as an undoable step,
// the window moved and the selection put back. Returns TRUE when the editor was placed anew.
BOOL CSchematView::LayoutTextEditor()
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    CTextBlock* block = GetEditedBlock();
    CFigure* figure = m_pTextFigure;
    if (!editor || !block || !figure || !m_pDoc)
        return FALSE;
    const double scale = m_pContext->GetDrawingScale();
    // The height of the layout before the commit. It is compared with the new measure further down
    // to notice that the text got taller or shorter even where no box may grow.
    const double extra = (block->GetLaidOutMax().y - block->GetLaidOutMin().y) +
                         scale * (block->GetTopMargin() + block->GetBottomMargin());
    // Noted before the commit, which may start a step itself. The end of the method closes the
    // step only if none was being recorded here.
    const BOOL wasRecording = CDrawContext::IsRecordingUndo(m_pContext.get());
    CHARRANGE selection;
    editor->GetSel(selection);
    const double oldWidth = block->GetTextWidth();
    if (editor->GetModify())
        CommitTextEdit(TRUE, FALSE);

    // The figure to resize: the edited one, or the group around it that shows the same box.
    const double tolerance = 0.001;
    const auto near = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
    // True when the text box is unrotated, as large as the figure and pinned at its middle: for a
    // figure of 2 by 1 the pin must be at 1 and 0.5. Only then may the figure grow in place of the
    // box.
    const bool coincides = block->GetTextAngle() == 0.0 &&
                           near(block->GetTextWidth(), figure->Width.GetValue()) &&
                           near(block->GetTextHeight(), figure->Height.GetValue()) &&
                           near(block->GetTextPinX(), figure->Width.GetValue() / 2.0) &&
                           near(block->GetTextPinY(), figure->Height.GetValue() / 2.0);
    CFigure* target = figure;
    if (coincides && figure->GetParent() && figure->GetParent() != m_pShownFigure) {
        CFigure* ancestor = figure;
        // Climbs to the outermost group below the shown figure. That group takes the edited
        // figure's place only if it shows the same block at the same size and can be resized along
        // at least one axis.
        while (ancestor->GetParent() && ancestor->GetParent() != m_pShownFigure)
            ancestor = ancestor->GetParent();
        if (ancestor != figure && ancestor->GetTextBlock(0) == block &&
            near(ancestor->Width.GetValue(), figure->Width.GetValue()) &&
            near(ancestor->Height.GetValue(), figure->Height.GetValue()) &&
            (ancestor->CanResizeWidth() || ancestor->CanResizeHeight()))
            target = ancestor;
    }
    // Each axis grows with the figure when the box is the figure's and the figure may be
    // resized along it, else with the text box when its own cell is free.
    const bool figureX = coincides && target->CanResizeWidth();
    const bool figureY = coincides && target->CanResizeHeight();
    const bool widthMayGrow = figureX || block->CanChangeTextWidth();
    const bool heightMayGrow = figureY || block->CanChangeTextHeight();
    const bool followsFigure = figureX || figureY;

    // FALSE where the width may grow and TRUE where it is fixed. The result is then raised to
    // m_MinTextSize, so that deleting text does not shrink the box below that.
    CDPoint measured = block->MeasureText(widthMayGrow ? FALSE : TRUE);
    measured.x = std::max(measured.x, m_MinTextSize.x);
    measured.y = std::max(measured.y, m_MinTextSize.y);
    // The test is for a difference, not for more, so a box also shrinks: width 2.0 with a measure
    // of 1.5 gives a dx of -0.5.
    const bool growWidth = widthMayGrow && block->GetTextWidth() != measured.x;
    const bool growHeight = heightMayGrow && block->GetTextHeight() != measured.y;
    const bool relayout = block->GetTextWidth() != oldWidth || measured.y != extra;

    BOOL placed = FALSE;
    if (growWidth || growHeight || relayout) {
        // It is put back after PositionTextEditor below. A return added between the two would
        // leave the view without its edited figure.
        m_pTextFigure = nullptr; // the editing logic leaves the figure alone meanwhile
        if (growWidth || growHeight) {
            // Called while the figure still has its old size, so that the area it leaves is
            // redrawn too.
            figure->Invalidate();
            const double dx = growWidth ? measured.x - block->GetTextWidth() : 0.0;
            const double dy = growHeight ? measured.y - block->GetTextHeight() : 0.0;
            // Which edge stays: the one the alignment starts from, as the page shows it.
            CDPoint left;
            CDPoint right;
            CDPoint top;
            CDPoint bottom;
            // The middles of the four edges as page points. Their order on the page shows whether
            // the figure or the box is flipped.
            if (followsFigure) {
                const double w = target->Width.GetValue();
                const double h = target->Height.GetValue();
                left = target->LocalToPage(CDPoint(0.0, h / 2.0));
                right = target->LocalToPage(CDPoint(w, h / 2.0));
                top = target->LocalToPage(CDPoint(w / 2.0, 0.0));
                bottom = target->LocalToPage(CDPoint(w / 2.0, h));
            } else {
                const double w = block->GetTextWidth();
                const double h = block->GetTextHeight();
                left = block->TextToPage(CDPoint(0.0, h / 2.0));
                right = block->TextToPage(CDPoint(w, h / 2.0));
                top = block->TextToPage(CDPoint(w / 2.0, 0.0));
                bottom = block->TextToPage(CDPoint(w / 2.0, h));
            }
            int last = 0;
            // The paragraph at the end of the selection decides the horizontal direction, so that
            // paragraphs of different alignment still give one answer.
            const int paraIndex = block->FindParaRange(selection.cpMax, selection.cpMax, &last);
            const ParaRun* para = paraIndex >= 0 ? block->GetParaRun(paraIndex) : nullptr;
            const int hAlign = para ? para->HAlign.GetByte() : 0;
            // 1 when left is left on the page, -1 when flipped. Right alignment reverses it and
            // centred text gives 0: a flipped, right-aligned box goes from -1 back to 1. The
            // vertical direction below is found the same way.
            int dirX = left.x <= right.x ? 1 : -1;
            if (hAlign == 2)
                dirX = -dirX;
            else if (hAlign == 1)
                dirX = 0;
            int dirY = top.y <= bottom.y ? 1 : -1;
            if (block->GetVAlign() == 2)
                dirY = -dirY;
            else if (block->GetVAlign() == 1)
                dirY = 0;
            CUndoHistory& history = m_pDoc->GetDrawing().GetUndoHistory();
            // A step already open, for instance one begun by a format command, is joined instead
            // of starting a second one.
            if (!CDrawContext::IsRecordingUndo(m_pContext.get()))
                history.BeginStep();
            m_pContext->BeginChange();
            // Each axis goes to exactly one of the two. If only the width follows the figure, the
            // figure gets (dx, 0) and the block (0, dy); if both do, the block is not called.
            if (followsFigure)
                target->ResizeByUndoable(figureX ? dx : 0.0, figureY ? dy : 0.0, dirX, dirY);
            if (!figureX || !figureY)
                block->GrowBy(figureX ? 0.0 : dx, figureY ? 0.0 : dy, dirX, dirY);
            m_pContext->EndChange();
        }

        // The editor over the new box.
        const double width = block->GetTextWidth();
        // The box is read again here because the step above may have changed its size and centre.
        const double height = block->GetTextHeight();
        const CDPoint half(width / 2.0, height / 2.0);
        const CDPoint centre = block->TextToPage(half);
        const POINT corner =
            m_pContext->DocToDevicePoint(CDPoint(centre.x - half.x, centre.y - half.y));
        const int w = RoundToInt(m_pContext->DocToDeviceX(width));
        // The window is as high as the text, while the band set below spans the whole box;
        // AlignInBand then gives the top for that height.
        const int h = RoundToInt(m_pContext->DocToDeviceY(measured.y));
        editor->SetTrackY1(corner.y);
        editor->SetTrackY2(corner.y + TruncateToInt(m_pContext->DocToDeviceY(height)));
        RECT rect;
        rect.left = corner.x;
        rect.right = corner.x + w;
        rect.top = editor->AlignInBand(h);
        rect.bottom = rect.top + h;
        double overhang = block->GetDrawExtent() - 1;
        // A positive overhang narrows the window and a negative one widens it by more than its own
        // size. A draw extent of 0 gives -1, doubled to -2, so the right edge moves out by 2; an
        // extent of -5 gives -6, then -8.
        if (overhang < 0)
            overhang = overhang > -4 ? overhang * 2 : TruncateToInt(overhang * 1.25 - 0.5);
        rect.right -= static_cast<LONG>(overhang);
        rect.left -= 1;
        rect.top -= 1;
        rect.right += 2;
        rect.bottom += 1;

        {
            const BOOL suppressed = editor->IsNotifySuppressed();
            editor->SetNotifySuppressed(TRUE);
            // PositionTextEditor keeps the end of the selection in view, so with the caret at 0 it
            // is the start of the text that is brought into view. The real selection returns at
            // the end of this block.
            editor->SetSel(0, 0);
            editor->SetNotifySuppressed(suppressed);
        }
        const BOOL scrolled = PositionTextEditor(block, &rect, 0);
        m_pTextFigure = figure;
        if (m_pContext->GetSnappedZoom() != 1.0) {
            // With automatic expansion on, OnTextEditRequestResize would only note the request and
            // leave the height as it is. Turning it off for this one call makes the control take
            // its height now.
            const BOOL autoExpand = IsTextAutoExpand();
            SetTextAutoExpand(FALSE);
            editor->RequestResize();
            SetTextAutoExpand(autoExpand);
        }
        SetTextEditorMargins(block);
        if (scrolled)
            Invalidate(FALSE);
        else
            CommitChange();
        const BOOL suppressed = editor->IsNotifySuppressed();
        editor->SetNotifySuppressed(TRUE);
        editor->SetSel(selection);
        editor->SetNotifySuppressed(suppressed);
        placed = TRUE;
    }

    // True only when the step began inside this method. The record keeps the selection and the
    // page, and the step is closed here; a step opened by a caller stays open for that caller to
    // end.
    if (!wasRecording && CDrawContext::IsRecordingUndo(m_pContext.get())) {
        auto payload = std::make_unique<TextSelectionPayload>();
        payload->start = selection.cpMin;
        payload->end = selection.cpMax;
        payload->applyFormats = 1;
        payload->pageIndex = static_cast<WORD>(m_nPageIndex);
        payload->view = static_cast<CDrawingViewLink*>(this);
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(EditKind::SuspendTextEditor, figure, std::move(payload)));
        m_pDoc->EndEdit();
    }
    return placed;
}
