// The drawing view's in-place text editing: opening the editor on a figure's text, tracking the
// user's changes as undoable units, writing them back into the text block, and the undo hooks
// of the editor's records.

#include "app/main_frm.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "interaction/mouse_states.h"
#include "platform/settings/profile.h"
#include "platform/text/code_page.h"
#include "platform/text/win_format.h"
#include "text/text_block.h"
#include "text/text_records.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Read by OnTextEditChange after each change of the text: when set, the editor is laid out again
// at once; when clear, a pending resize request commits the typed unit instead. BeginTextEdit and
// EndTextEdit clear it while they work and put the old value back.
BOOL g_bTextAutoExpand = FALSE;
// Shared by all views, so a newly opened editor starts in the insert or overtype mode last set:
// BeginTextEdit passes it to SyncInsertMode.
BOOL g_bAppInsertMode = TRUE;

/// Saves the editor's suppression flag, sets it, and restores it at the end of the scope.
class SuppressNotifications {
public:
    explicit SuppressNotifications(CTextEditCtrl& editor)
        : m_Editor(editor), m_bSaved(editor.IsNotifySuppressed())
    {
        // The old value is already held in m_bSaved here, so scopes may nest: an inner one puts
        // back TRUE, and suppression lasts until the outermost scope ends.
        editor.SetNotifySuppressed(TRUE);
    }
    ~SuppressNotifications() { m_Editor.SetNotifySuppressed(m_bSaved); }
    // A copy would restore the flag a second time, at the wrong moment.
    SuppressNotifications(const SuppressNotifications&) = delete;
    SuppressNotifications& operator=(const SuppressNotifications&) = delete;

private:
    CTextEditCtrl& m_Editor;
    BOOL m_bSaved;
};

/// The largest zoom automatic zoom goes to.
constexpr double kMaxEditZoom = 16.0;

/// A number of the settings ("Default values"), or the default.
double ReadSetting(const char* key, const char* defaultValue)
{
    const std::string text = GetProfileString("Default values", key, defaultValue);
    char* end = nullptr;
    const double value = ParseDoubleC(text.c_str(), &end);
    // An end pointer still at the start means no number was read, as with an empty or purely
    // textual setting; the default is then parsed instead.
    return end == text.c_str() ? ParseDoubleC(defaultValue) : value;
}

/// Scrolls the view so that the page point comes to the client's centre.
void CentreViewOn(CSchematView& view, CDPoint pagePoint)
{
    CDrawContext* context = view.GetContext();
    const POINT device = context->DocToDevicePoint(pagePoint);
    const CPoint centre = view.GetClientCenter();
    // The point's distance from the centre is added to the present scroll position. With the
    // position at 100, the point at 500 and the centre at 400, the view scrolls to 200.
    view.ScrollToPosition(view.GetScrollPosition(SB_HORZ) + device.x - centre.x,
                          view.GetScrollPosition(SB_VERT) + device.y - centre.y, FALSE);
}

bool CanEditText(CFigure& figure)
{
    const FigureType type = figure.GetType();
    return type == FigureType::Geometry || type == FigureType::Connector;
}

std::string WithoutCarriageReturns(std::string text)
{
    // The text must hold one character per line end, a line feed, because paragraph ends are
    // counted from line feeds and positions in the string are used as positions in the block.
    std::erase(text, '\r');
    return text;
}

} // namespace

BOOL CSchematView::IsTextAutoExpand()
{
    return g_bTextAutoExpand;
}

void CSchematView::SetTextAutoExpand(BOOL on)
{
    g_bTextAutoExpand = on ? TRUE : FALSE;
}

BOOL CSchematView::GetAppInsertMode()
{
    return g_bAppInsertMode;
}

void CSchematView::SetAppInsertMode(BOOL insert)
{
    g_bAppInsertMode = insert ? TRUE : FALSE;
}

CTextBlock* CSchematView::GetEditedBlock() const
{
    // Null when no figure is being edited, so callers test the block and need not test the figure
    // first.
    return m_pTextFigure ? m_pTextFigure->GetTextBlock(0) : nullptr;
}

// ---- Formats between the runs and the editor.

LONG CSchematView::LengthToTwips(double length, BOOL vertical) const
{
    // The length is rounded to whole screen pixels before it becomes twips, 1440 to the inch: 48
    // pixels at 96 dpi give 720. The product is taken in 64 bits because 1440 times a large pixel
    // count at a high zoom would overflow an int.
    const double pixelsPerUnit =
        vertical ? m_pContext->GetPixelsPerUnitY() : m_pContext->GetPixelsPerUnitX();
    const int dpi = std::max(1, m_pContext->GetScreenDpiY());
    return static_cast<LONG>(
        static_cast<long long>(RoundToInt(length * pixelsPerUnit * m_pContext->GetZoom())) * 1440 /
        dpi);
}

LONG CSchematView::PointsToTwips(double points) const
{
    // A resolution of 0 would divide by zero, so at least 1 is used.
    const int dpi = std::max(1, m_pContext->GetScreenDpiY());
    // 72 points are 254 drawing units, which then go through pixels and zoom to twips. At 96 dpi,
    // zoom 1 and 96/254 pixels per unit, 10 points give 200 twips; at zoom 2 they give 400, so the
    // editor's text grows with the drawing.
    const double twips = points * 254.0 / 72.0 * m_pContext->GetPixelsPerUnitY() *
                         m_pContext->GetZoom() * 1440.0 / dpi;
    // The control takes sizes from 1 to 1638 points.
    return std::clamp<LONG>(RoundToInt(twips), 20, 32760);
}

int CSchematView::TwipsToPoints(LONG twips) const
{
    const int dpi = std::max(1, m_pContext->GetScreenDpiY());
    // The twips one point takes at the present zoom, by the same factors as PointsToTwips; the two
    // must change together, or committing text would alter its size. With 20 twips to the point,
    // 200 twips come back as 10 points.
    const double perPoint =
        254.0 / 72.0 * m_pContext->GetPixelsPerUnitY() * m_pContext->GetZoom() * 1440.0 / dpi;
    // Without a usable scale there is nothing to divide by, and the smallest size is the answer.
    if (perPoint <= 0.0)
        return 1;
    return std::max(1, RoundToInt(twips / perPoint));
}

void CSchematView::BuildCharFormat(CHARFORMAT& format, const CharRun& run, DWORD mask)
{
    format = CHARFORMAT{};
    // A mask of 0 asks for the whole format.
    format.dwMask = mask != 0 ? mask : CFM_ALL;
    // The low four style bits are used directly as the control's bold, italic, underline and
    // strikeout effects. The protected effect makes the control send EN_PROTECTED before it
    // changes the text; change tracking and undo units rest on that notification, so text in the
    // editor must keep it.
    format.dwEffects = (run.Style.GetByte() & 0x0F) | CFE_PROTECTED;
    const int size = run.Size.GetInt();
    // Sizes below 2, zero and negative ones included, are shown as 1 point.
    format.yHeight = PointsToTwips(size < 2 ? 1 : size);
    format.crTextColor = m_pContext->GetColor(run.Color.GetByte());
    const FontDescription& font = m_pContext->GetFontDescription(run.Font.GetInt());
    const std::string_view face = font.GetName();
    // One place is left for the terminating zero, which the clearing of the structure above has
    // already put there; a longer face name is cut.
    const std::size_t length = std::min(face.size(), sizeof(format.szFaceName) - 1);
    std::memcpy(format.szFaceName, face.data(), length);
    format.bCharSet = font.charset;
    format.yOffset = 0;
}

void CSchematView::BuildParaFormat(PARAFORMAT& format, const ParaRun& run)
{
    format = PARAFORMAT{};
    format.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS;
    // The control measures the first line from the margin and the other lines from the first. With
    // a left indent of 100 and a first-line indent of 20, the first line starts at 120 and the
    // offset of -20 brings the others back to 100.
    format.dxStartIndent = LengthToTwips(run.FirstInd.GetValue() + run.LeftInd.GetValue(), FALSE);
    format.dxOffset = -LengthToTwips(run.FirstInd.GetValue(), FALSE);
    format.dxRightIndent = LengthToTwips(run.RightInd.GetValue(), FALSE);
    switch (run.HAlign.GetByte()) {
    case 1: format.wAlignment = PFA_CENTER; break;
    case 2: format.wAlignment = PFA_RIGHT; break;
    default: format.wAlignment = PFA_LEFT; break;
    }
    format.cTabCount = MAX_TAB_STOPS;
    // Tab stops stand 127 units apart, half an inch, and pass through LengthToTwips so that they
    // follow the zoom.
    for (int i = 0; i < MAX_TAB_STOPS; ++i)
        format.rgxTabs[i] = LengthToTwips(127.0 * (i + 1), FALSE);
}

// Fills in what the format's mask marks as valid. The size is put in as raw twips;
// CopyEditorFormats, which knows the zoom, overwrites it with points.
void CSchematView::CharRunFromFormat(CharRun& run, const CHARFORMAT& format)
{
    const DWORD mask = format.dwMask;
    if ((mask & CFM_SIZE) != 0)
        run.Size.SetValue(static_cast<int>(format.yHeight));
    // The mask bits of these four effects have the same values as the effects themselves, so an
    // effect the mask does not vouch for counts as off.
    run.Style.SetValue(static_cast<BYTE>(format.dwEffects & mask & 0x0F));
    if ((mask & CFM_COLOR) != 0) {
        // A colour outside the drawing's table is stored as colour 0.
        const int index = m_pContext->FindColorIndex(format.crTextColor);
        run.Color.SetValue(static_cast<BYTE>(index < 0 ? 0 : index));
    }
    // The drawing's fonts are looked up by face and charset together, so one without the other
    // cannot name a font.
    if ((mask & CFM_FACE) != 0 && (mask & CFM_CHARSET) != 0 && m_pDoc) {
        const std::string_view face(format.szFaceName,
                                    strnlen(format.szFaceName, sizeof(format.szFaceName)));
        // A face the drawing's table does not have leaves the run's font as it is.
        const int font = m_pDoc->GetDrawing().FindFont(face, format.bCharSet);
        if (font >= 0)
            run.Font.SetValue(font);
    }
}

// ---- Opening and closing.

BOOL CSchematView::BeginTextEdit(CFigure* figure, const CHARRANGE* selection, BOOL keepSize,
                                 BOOL autoZoom)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !editor->IsWindow())
        return FALSE;
    // Without a figure given, the first selected one is taken, and within it the active figure if
    // that is another one.
    if (!figure && !m_Selection.empty()) {
        const SelectionEntry* entry = m_Selection.front();
        figure = entry->pFigure;
        if (entry->pActive && entry->pActive != figure)
            figure = entry->pActive;
    }
    CTextBlock* block = figure ? figure->GetTextBlock(0) : nullptr;
    if (!block || !CanEditText(*figure)) {
        // Clearing the figure makes GetEditedBlock return null and the notification handlers do
        // nothing.
        m_pTextFigure = nullptr;
        return FALSE;
    }
    if (keepSize)
        m_MinTextSize.Set(block->GetTextWidth(), block->GetTextHeight());
    // Choosing the text tool shows them; editing with it leaves them as they are.
    if (GetTool() != ToolText)
        ShowTextAndFormatBars();
    // Filling and placing the editor must not lay it out as if the user had typed. The refusals
    // above return before this point, so the value is put back on the one path that follows.
    const BOOL autoExpand = IsTextAutoExpand();
    SetTextAutoExpand(FALSE);
    // Zero means that no automatic zoom is in force; EndTextEdit restores a zoom only for a value
    // above it.
    editor->SetZoomBeforeAutoZoom(0.0F);

    // Automatic zoom: small text is edited at a zoom that shows it at a readable size.
    if (RoundToInt(ReadSetting("AutoZoomWhenEdit", "1")) != 0 && autoZoom) {
        const int minimum = RoundToInt(ReadSetting("ZoomMinCharSize", "7"));
        int smallest = 0;
        bool first = true;
        for (const auto& run : block->GetCharRuns()) {
            // The first run sets the value whatever its size, so 0 can stand both for no runs and
            // for a run of size 0; either way the zoom is left alone below.
            if (first || run->Size.GetInt() < smallest)
                smallest = run->Size.GetInt();
            first = false;
        }
        const double contextZoom = m_pContext->GetZoom();
        // Text below 1 point never reaches the size; the zoom stops at the largest one.
        if (smallest >= 1 && RoundToInt(contextZoom * smallest) < minimum) {
            // The old zoom is noted before SetEditZoom replaces it, and is reset to 0 if that call
            // fails.
            editor->SetZoomBeforeAutoZoom(static_cast<float>(m_dZoom));
            double zoom = contextZoom;
            // With a smallest size of 5, a minimum of 7 and a zoom of 1, the steps give 6.25,
            // which rounds to 6, and then 7.5, which is enough: the text is edited at zoom 1.5.
            while (RoundToInt(smallest * zoom) < minimum && zoom < kMaxEditZoom)
                zoom = std::min(kMaxEditZoom, zoom + 0.25);
            m_SavedScrollOffset = m_pContext->GetScrollOffset();
            // The origin is kept with its signs turned, as the scroll position that EndTextEdit
            // passes to ScrollToPosition.
            m_SavedOrigin.Set(-m_pContext->GetOrigin().x, -m_pContext->GetOrigin().y);
            if (SetEditZoom(zoom)) {
                block->SetDrawExtent(0);
                const double w = block->GetTextWidth() / 2.0;
                const double h = block->GetTextHeight() / 2.0;
                CentreViewOn(*this, block->TextToPage(CDPoint(w, h)));
                Redraw();
            } else {
                editor->SetZoomBeforeAutoZoom(0.0F);
            }
        }
    }

    editor->SetVerticalAlign(block->GetVAlign());
    editor->HideSelection(TRUE);
    if (PositionTextEditor(block, nullptr, 0))
        Invalidate(FALSE);

    // Holds back the drawing of the steps that fill the editor, up to EndUpdate below.
    editor->BeginUpdate();
    const RunList<CharRun>& chars = block->GetCharRuns();
    const RunList<ParaRun>& paras = block->GetParaRuns();
    // A block without runs still needs a format for what will be typed, so a default run stands
    // in.
    if (!chars.empty())
        BuildCharFormat(m_HeldCharFormat, *chars.front(), 0);
    else
        BuildCharFormat(m_HeldCharFormat, CharRun(), 0);
    if (!paras.empty())
        BuildParaFormat(m_HeldParaFormat, *paras.front());
    else
        BuildParaFormat(m_HeldParaFormat, ParaRun());
    editor->SetDefaultCharFormat(m_HeldCharFormat);
    editor->SetWindowText(block->GetText());
    editor->SelectAll();
    // The first run's formats go over the whole text, and the loops below then overwrite the
    // stretches of the later runs, so each loop starts at 1.
    editor->SetSelectionCharFormat(m_HeldCharFormat);
    editor->SetParaFormat(m_HeldParaFormat);
    for (std::size_t i = 1; i < chars.size(); ++i) {
        CHARFORMAT format;
        BuildCharFormat(format, *chars[i], 0);
        // A run stores its end alone and starts where the one before it ends: with ends at 5 and
        // 9, the second run covers 5 to 9.
        editor->SetSel(chars[i - 1]->End, chars[i]->End);
        editor->SetSelectionCharFormat(format);
    }
    for (std::size_t i = 1; i < paras.size(); ++i) {
        PARAFORMAT format;
        BuildParaFormat(format, *paras[i]);
        editor->SetSel(paras[i - 1]->End, paras[i]->End);
        editor->SetParaFormat(format);
    }
    // Comes after the text and formats are in place, so that loading them does not count as a
    // user's change to be committed.
    editor->ResetTracking();
    // With this flag set, OnTextEditProtected refuses insertions and deletions.
    if (block->GetTheTextCell().IsGuarded())
        editor->AddStyleFlags(CTextEditCtrl::kReadOnly);

    editor->SetFocus();
    // The handlers ignore notifications while there is no text figure, so when no edit was open
    // before, the filling above goes untracked. From here on changes are the user's.
    m_pTextFigure = figure;
    m_bEditorHidden = false;
    SetTextEditorBackground(block->GetTextBkgnd());
    if (selection)
        editor->SetSel(*selection);
    else
        editor->SelectAll();
    editor->HideSelection(FALSE);
    const DWORD mask = editor->GetSelectionCharFormat(m_HeldCharFormat);
    // The charset the next insertion is compared with in OnTextEditProtected. A selection of mixed
    // charsets has no single value, and 255 is held instead.
    m_nInputCharset = (mask & CFM_CHARSET) != 0 ? m_HeldCharFormat.bCharSet : 255;
    editor->EndUpdate();
    editor->ShowWindow(SW_SHOW);

    SetTextEditorMargins(block);
    editor->SyncInsertMode(GetAppInsertMode());
    editor->RequestResize();
    // The opening's own request only places the editor; it leaves no resize pending for the
    // first change, which would otherwise end the first unit after one character.
    m_nPendingResize = 0;
    editor->OnNcPaint();
    figure->Invalidate();
    SetTextAutoExpand(autoExpand);
    return TRUE;
}

// Returns FALSE when nothing is being edited. The order matters: the pending unit is written while
// the editor still has its text and m_pTextFigure is still set, since CommitTextEdit needs both.
BOOL CSchematView::EndTextEdit(BOOL restoreZoom)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !editor->IsWindow() || !m_pTextFigure || !GetEditedBlock())
        return FALSE;
    // An editor that is invisible because the view hid it is still open and must be committed; one
    // that is invisible for another reason has nothing to end.
    if (!editor->IsWindowVisible() && !m_bEditorHidden)
        return FALSE;
    m_nPendingResize = 0;
    const BOOL autoExpand = IsTextAutoExpand();
    SetTextAutoExpand(FALSE);
    // Notifications stay suppressed until the next opening.
    editor->SetNotifySuppressed(TRUE);
    editor->ShowWindow(SW_HIDE);
    // Dropping the flags also drops a pending caret format, so the commit below does not put one
    // back into an editor that is closing.
    editor->SetStyleFlags(0);
    if (editor->GetModify())
        CommitTextEdit(TRUE, TRUE);
    editor->SetWindowText("");
    m_pTextFigure->Invalidate();
    m_pTextFigure = nullptr;
    m_bEditorHidden = false;
    if (IsWindow())
        SetFocus();

    const float before = editor->GetZoomBeforeAutoZoom();
    if (before > 0.0F) {
        bool restored = false;
        if (restoreZoom && SetEditZoom(before)) {
            // The saved offset and position belong to the old zoom, so they go back after the zoom
            // does.
            m_pContext->GetScrollOffset() = m_SavedScrollOffset;
            UpdateScrollPositions();
            ScrollToPosition(RoundToInt(m_SavedOrigin.x), RoundToInt(m_SavedOrigin.y), FALSE);
            Redraw();
            restored = true;
        }
        // If the zoom was not restored, by request or by failure, its value stays in the editor
        // and the flag marks it as still owed.
        if (!restored)
            editor->AddStyleFlags(CTextEditCtrl::kZoomRestorePending);
        else
            editor->SetZoomBeforeAutoZoom(0.0F);
    }
    m_pContext->SetDragAction(0);
    SetTextAutoExpand(autoExpand);
    return TRUE;
}

void CSchematView::CommitOpenTextEdit()
{
    // The editor stays open and no hyperlink is made from the text, which may still be unfinished.
    if (IsEditingText() && m_pTextEditor && m_pTextEditor->GetModify())
        CommitTextEdit(FALSE, TRUE);
}

// ---- Writing the pending unit.

void CSchematView::BeginTypingStep()
{
    if (!m_pDoc || !m_pTextFigure)
        return;
    CUndoHistory& history = m_pDoc->GetDrawing().GetUndoHistory();
    history.BeginStep();
    // A record without a payload, alone in its step, marks that typing has begun, so undo has a
    // step before the text is written. CommitTextEdit recognises the marker by exactly these
    // traits; a change here needs the same change there.
    history.AddRecord(std::make_unique<CEditRecord>(TextEditKind::ReplaceText, m_pTextFigure));
    history.EndStep();
    m_pDoc->UpdateUndoMenu();
}

void CSchematView::CommitTextEdit(BOOL updateHyperlink, BOOL ownStep)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !m_pTextFigure || !m_pDoc)
        return;
    CUndoHistory& history = m_pDoc->GetDrawing().GetUndoHistory();
    // The typing marker step gives way to the real unit.
    if (const CEditStep* step = history.GetCurrentStep();
        step && step->GetSize() == 1 && step->GetAt(0)->GetKind() == TextEditKind::ReplaceText &&
        !step->GetAt(0)->GetPayload())
        history.RemoveCurrentStep();
    ComputeHandleBounds();
    // When undo is already being recorded, the change joins the step that is open, and whoever
    // opened that step ends it.
    if (CDrawContext::IsRecordingUndo(m_pContext.get()))
        ownStep = FALSE;
    else
        history.BeginStep();
    m_pContext->BeginChange();
    const int start = editor->GetCommitStart();
    // Start and replaced length give the range in the block, which still has the old text; start
    // and commit end give the range in the editor. If "ab" was typed over a selection from 3 to 6,
    // the block's 3 to 6 is replaced by the editor's 3 to 5.
    CommitTextRange(start, start + editor->GetReplacedLength(), editor->GetCommitEnd(), ownStep);
    if (updateHyperlink)
        MakeLinkFromText(m_pTextFigure);
    m_pContext->EndChange();
    if (ownStep)
        m_pDoc->EndEdit();
}

void CSchematView::CommitTextRange(int start, int oldEnd, int newEnd, BOOL closingRecord)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    CTextBlock* block = GetEditedBlock();
    if (!editor || !block || !m_pDoc)
        return;
    auto* self = static_cast<CDrawingViewLink*>(this);
    const auto selectionRecord = [&](int kind, int first, int last) {
        auto payload = std::make_unique<TextSelectionPayload>();
        payload->start = first;
        payload->end = last;
        payload->applyFormats = 1;
        payload->pageIndex = static_cast<WORD>(m_nPageIndex);
        payload->view = self;
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(kind, m_pTextFigure, std::move(payload)));
    };
    // Recorded ahead of the text change, with the range the old text had. Together with the
    // closing record below it encloses the change.
    selectionRecord(EditKind::RestoreTextSelection, start, oldEnd);

    SuppressNotifications suppress(*editor);
    CHARRANGE saved;
    editor->GetSel(saved);
    CHARFORMAT caret;
    const bool caretPending = (editor->GetStyleFlags() & CTextEditCtrl::kCaretFormatPending) != 0;
    // A format set at a bare caret, waiting for the next character, is lost when the selection
    // moves; it is read here and set again at the end.
    if (caretPending)
        editor->GetSelectionCharFormat(caret);
    editor->HideSelection(TRUE);

    editor->SetSel(start, newEnd);
    const std::string text = editor->GetSelText();
    // The block gets the plain text first. CopyEditorFormats then works on positions of the new
    // text and must not run before this.
    block->ReplaceRange(TextRangeChange(text, start, oldEnd, self), TRUE);
    if (newEnd > start)
        CopyEditorFormats(start, newEnd, text);
    if (closingRecord)
        selectionRecord(EditKind::SuspendTextEditor, start, -newEnd);

    editor->SetSel(saved);
    if (caretPending)
        editor->SetSelectionCharFormat(caret);
    editor->HideSelection(FALSE);
    // Ends the unit: OnTextEditProtected joins a change to the one before only while the editor
    // counts as modified, so the next change starts a new unit.
    editor->SetModify(FALSE);
    m_pDoc->SetModifiedFlag(TRUE);
}

// Gives the range from start to end, already replaced in the block, the paragraphs and character
// formats it has in the editor. Positions count the same in both.
BOOL CSchematView::CopyEditorFormats(int start, int end, const std::string& newText)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    CTextBlock* block = GetEditedBlock();
    if (!editor || !block)
        return FALSE;
    auto* self = static_cast<CDrawingViewLink*>(this);

    // Paragraphs: each line feed of the new text starts a copy of the current paragraph.
    int last = 0;
    int para = block->FindParaRange(start, end, &last);
    if (para >= 0) {
        for (std::size_t i = 0; i < newText.size(); ++i) {
            if (newText[i] != '\n')
                continue;
            const ParaRun* current = block->GetParaRun(para);
            if (!current)
                break;
            auto copy = std::make_unique<ParaRun>(*current);
            // The current paragraph now ends just after its line feed: for "ab\ncd" inserted at
            // 10, the feed is at index 2 and the end is 13.
            const int previousEnd = start + static_cast<int>(i) + 1;
            if (block->InsertParaRun(std::move(copy), para + 1, previousEnd, TRUE))
                ++para;
        }
    }

    // Characters: each uniform stretch of the editor becomes the format of its range.
    const int runIndex = block->CharRunIndexAt(start);
    const CharRun* holding = runIndex >= 0 ? block->GetCharRun(runIndex) : nullptr;
    if (!holding)
        return FALSE;
    CharFormatChange change(0, 0, start, start, self);
    // A copy, because the runs of the block are changed in the loop below.
    CharRun previous(*holding);
    // BuildCharFormat shows such a size as 1 point and TwipsToPoints gives no less than 1, so
    // without this an untouched run would seem to have changed its size.
    if (previous.Size.GetInt() < 1)
        previous.Size.SetValue(1);
    int pos = start;
    while (pos < end) {
        CHARFORMAT format;
        const int stretchEnd = editor->FindUniformFormatEnd(format, pos, end);
        CharRun current;
        CharRunFromFormat(current, format);
        if ((format.dwMask & CFM_SIZE) != 0)
            current.Size.SetValue(TwipsToPoints(format.yHeight));
        else
            current.Size.SetValue(previous.Size.GetInt());
        if ((format.dwMask & CFM_COLOR) == 0)
            current.Color.SetValue(previous.Color.GetByte());
        if ((format.dwMask & (CFM_FACE | CFM_CHARSET)) != (CFM_FACE | CFM_CHARSET))
            current.Font.SetValue(previous.Font.GetInt());
        change.start = pos;
        change.end = std::min(stretchEnd, end);
        block->ApplyRunDifferences(previous, current, change);
        previous.CopyFormat(current);
        // At least one character is passed each time, so the loop ends even if the stretch found
        // is empty.
        pos = std::max(pos + 1, stretchEnd);
    }
    return TRUE;
}

// ---- Change tracking.

LRESULT CSchematView::OnNotify(NMHDR* header)
{
    if (!header || header->idFrom != kTextEditId)
        return 0;
    switch (header->code) {
    case EN_PROTECTED: return OnTextEditProtected(*reinterpret_cast<ENPROTECTED*>(header));
    case EN_CHANGE: OnTextEditChange(); return 0;
    case EN_REQUESTRESIZE: OnTextEditRequestResize(*reinterpret_cast<REQRESIZE*>(header)); return 0;
    case EN_SELCHANGE: OnTextEditSelChange(); return 0;
    case NM_RETURN: OnEditReturn(); return 0;
    default: return 0;
    }
}

// The control asks here before it changes protected text: 0 lets the change through, 1 refuses it.
// Because the text is still the old one, this is where an earlier unit is closed and the range
// about to be replaced is noted; OnTextEditChange notes the result afterwards.
LRESULT CSchematView::OnTextEditProtected(const ENPROTECTED& request)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    // Changes made by the view itself run with notifications suppressed and pass without being
    // tracked.
    if (!editor || editor->IsNotifySuppressed() || !m_pTextFigure)
        return 0;
    int min = request.chrg.cpMin;
    int max = request.chrg.cpMax;
    int kind = CTextEditCtrl::kChangeOther;
    switch (request.msg) {
    case WM_CUT:
    case WM_PASTE: return 1; // the view's own commands cut and paste
    case WM_CLEAR: kind = CTextEditCtrl::kChangeDelete; break;
    case WM_CHAR:
        kind = CTextEditCtrl::kChangeInsert;
        if (!editor->GetInsertMode() && min == max && request.wParam != '\n' &&
            request.wParam != '\r') {
            // Overtype: the typed character takes the next one's place, never a line end.
            if (min < editor->GetTextLength()) {
                const std::string next = editor->GetTextRange(min, min + 1);
                if (!next.empty() && next[0] != '\n')
                    ++max;
            }
        }
        break;
    case WM_SETTEXT:
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<const char*>(request.lParam);
        // Replacing the selection with empty text is a deletion.
        kind = text && *text != 0 ? CTextEditCtrl::kChangeInsert : CTextEditCtrl::kChangeDelete;
        break;
    }
    case WM_KEYDOWN:
        if (request.wParam == static_cast<WPARAM>(VK_BACK) ||
            request.wParam == static_cast<WPARAM>(VK_DELETE))
            kind = CTextEditCtrl::kChangeDelete;
        break;
    default: break;
    }
    if (kind == CTextEditCtrl::kChangeOther) {
        editor->SetLastChangeKind(CTextEditCtrl::kChangeOther);
        return 0;
    }
    if ((editor->GetStyleFlags() & CTextEditCtrl::kReadOnly) != 0)
        return 1;
    // Nothing would be removed, and letting it on would begin an empty undo unit.
    if (kind == CTextEditCtrl::kChangeDelete && min == max)
        return 1;

    bool merged = false;
    if (editor->GetModify() && kind == editor->GetLastChangeKind()) {
        const int lastStart = editor->GetLastChangeStart();
        const int lastEnd = editor->GetLastChangeEnd();
        if (kind == CTextEditCtrl::kChangeDelete) {
            // Ranges are kept in positions of the text before the unit. Backspace over 7 to 8 and
            // then 6 to 7 gives 6 to 8.
            if (min < lastStart && max == lastStart) {
                max = lastEnd; // Backspace goes on leftwards
                merged = true;
            } else if (min == lastStart) {
                // The text closes up after each Delete, so the same place comes again: 5 to 6
                // twice gives 5 to 7.
                max = lastEnd + (max - min); // Delete goes on at the same place
                merged = true;
            }
        } else if (request.chrg.cpMin == request.chrg.cpMax && max >= min &&
                   request.chrg.cpMax == editor->GetCommitEnd()) {
            min = editor->GetCommitStart(); // typing goes on at the caret
            merged = true;
        }
    }
    if (!merged) {
        if (editor->GetModify())
            CommitTextEdit(FALSE, TRUE);
        else if (m_pDoc)
            m_pDoc->SetModifiedFlag(TRUE);
        BeginTypingStep();
    }
    editor->SetLastChangeRange(min, max);
    if (!merged)
        editor->SetReplacedLength(max - min);
    else if (kind == CTextEditCtrl::kChangeDelete)
        editor->SetReplacedLength(max - min);
    editor->SetLastChangeKind(kind);

    // Text typed in another input language takes that language's charset.
    if (kind == CTextEditCtrl::kChangeInsert && editor->GetInputCharset() != m_nInputCharset) {
        m_nInputCharset = editor->GetInputCharset();
        CHARFORMAT format;
        format.dwMask = CFM_CHARSET;
        format.bCharSet = m_nInputCharset;
        // The text is protected, so setting its format would otherwise call this handler again.
        SuppressNotifications suppress(*editor);
        editor->SetSelectionCharFormat(format);
    }
    return 0;
}

void CSchematView::OnTextEditChange()
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || editor->IsNotifySuppressed() || !m_pTextFigure)
        return;
    CHARRANGE selection;
    editor->GetSel(selection);
    // After the change the caret stands behind the new text, which gives its end. After a deletion
    // it stands at the start, and the range of new text is empty.
    editor->SetCommitRange(editor->GetLastChangeStart(), selection.cpMax);
    if (editor->GetLastChangeKind() == CTextEditCtrl::kChangeOther)
        editor->SetModify(FALSE); // formatting alone is no change of the text
    if (IsTextAutoExpand()) {
        LayoutTextEditor();
        m_nPendingResize = 0;
    } else if (m_nPendingResize != 0) {
        if (editor->GetModify()) {
            m_pTextFigure->Invalidate();
            // A resize asked for by the control ends the unit now, so the figure takes the text
            // and can be laid out with it.
            CommitTextEdit(TRUE, TRUE);
            CommitChange();
        }
        m_nPendingResize = static_cast<BYTE>(m_nPendingResize & ~1);
    }
}

// ---- Undo hooks of the editor's records.

void CSchematView::SuspendTextEditor()
{
    if (!IsEditingText() || !m_pTextEditor)
        return;
    // RestoreTextSelection calls the matching EndUpdate. CommitTextRange records the two kinds on
    // either side of the text change, so the editor is not redrawn while the change is replayed.
    m_pTextEditor->BeginUpdate();
    m_pTextEditor->HideSelection(TRUE);
}

void CSchematView::RestoreTextSelection(CFigure* figure, int start, int end, BOOL applyFormats,
                                        int pageIndex)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor)
        return;
    if (applyFormats && end < 0) {
        end = -end;
        start = end; // the caret after the redone text
    }
    if (IsEditingText()) {
        CTextBlock* block = GetEditedBlock();
        if (applyFormats && block) {
            const auto& runs = block->GetCharRuns();
            int previousEnd = 0;
            for (const auto& run : runs) {
                // Runs touching the range get their format again, whole. A bare caret counts as
                // one character: at 5, with runs ending at 5 and 9, the second run is taken and
                // the first is not.
                if (run->End > start && previousEnd < std::max(end, start + 1)) {
                    CHARFORMAT format;
                    BuildCharFormat(format, *run, 0);
                    editor->SetSel(previousEnd, run->End);
                    editor->SetSelectionCharFormat(format);
                }
                previousEnd = run->End;
            }
        }
        editor->EndUpdate();
        // Replayed text is already in the block and must not be committed as a new unit.
        editor->SetModify(FALSE);
        SuppressNotifications suppress(*editor);
        editor->SetSel(start, end);
        editor->HideSelection(FALSE);
        return;
    }
    // With no edit open, the editor is opened on the figure with this selection, provided its page
    // is the one shown.
    if (!figure || pageIndex != m_nPageIndex)
        return;
    if (IsWindow())
        SetFocus();
    CHARRANGE selection{start, end};
    BeginTextEdit(figure, &selection, FALSE, TRUE);
}

void CSchematView::ReplayTextReplace(const TextRangeChange& change)
{
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (!editor || !IsEditingText())
        return;
    // The replay must not start a unit or a commit of its own while history is being applied.
    SuppressNotifications suppress(*editor);
    editor->SetSel(change.start, change.end);
    editor->ReplaceSel(change.text, FALSE);
}

// ---- Text from outside the editor.

BOOL CSchematView::InsertText(std::string text, BYTE charset, CDPoint at)
{
    text = WithoutCarriageReturns(std::move(text));
    CTextEditCtrl* editor = m_pTextEditor.get();
    if (IsEditingText() && editor) {
        CHARFORMAT caret;
        const DWORD mask = editor->GetSelectionCharFormat(caret);
        if ((mask & CFM_CHARSET) == 0 || caret.bCharSet != charset) {
            // Setting the charset is no change of the text, so the modified flag is put back as it
            // was and a pending unit stays as it is.
            const BOOL modified = editor->GetModify();
            CHARFORMAT format;
            format.dwMask = CFM_CHARSET;
            format.bCharSet = charset;
            {
                SuppressNotifications suppress(*editor);
                editor->SetSelectionCharFormat(format);
            }
            editor->SetModify(modified);
            editor->SetInputCharset(charset);
        }
        // This kind differs from that of typing, so text inserted here does not join the
        // characters typed before it.
        editor->SetLastChangeKind(CTextEditCtrl::kChangeProgramInsert);
        editor->ReplaceSel(text, FALSE);
        editor->UpdateWindow();
        return TRUE;
    }
    CFigure* figure = GetFirstActiveFigure();
    CTextBlock* block = figure ? figure->GetTextBlock(0) : nullptr;
    if (block && m_pDoc) {
        m_pDoc->BeginEdit();
        SetFigureText(block, text, charset);
        m_pDoc->EndEdit();
        return TRUE;
    }
    // Without a figure to take it, the text becomes a new text figure at the point.
    if (!m_pDoc || !m_pShownFigure || text.empty())
        return FALSE;
    m_pDoc->BeginEdit();
    CFigure* added = AddFigureToShownGroup(CreateTextFigureAt(at, text, {}, 0), TRUE);
    m_pDoc->EndEdit();
    if (added)
        added->Invalidate();
    return added ? TRUE : FALSE;
}

// Replaces the whole text of the block. It opens no undo step itself; InsertText wraps the call in
// BeginEdit and EndEdit.
void CSchematView::SetFigureText(CTextBlock* block, const std::string& text, BYTE charset)
{
    if (!block)
        return;
    m_pContext->BeginChange();
    block->ReplaceRange(TextRangeChange(text, 0, block->GetTextLength()), TRUE);
    const CharRun* first = block->GetCharRun(0);
    if (first && m_pDoc) {
        const FontDescription& font = m_pContext->GetFontDescription(first->Font.GetInt());
        if (font.charset != charset) {
            // The same face is looked up with the wanted charset and laid over all of the new
            // text, so the font keeps its look and the characters are read in their own code page.
            const int id = m_pDoc->GetDrawing().FindFont(font.GetName(), charset);
            block->ApplyCharFormat(
                CharFormatChange(id, CharChangeMask::Font, 0, static_cast<int>(text.size())), TRUE,
                TRUE);
        }
    }
    m_pContext->EndChange();
    CommitChange();
}
