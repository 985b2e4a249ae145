/*
 * Puts a Win32-style rich edit control on top of a QTextEdit. CRichEditCtrl makes its
 * CRichEditWidget, a frame that holds a CRichEditView, lazily through Widget(); until then,
 * settings such as colors and margins wait in the control's fields. The view sends keys, composed
 * text and mouse events to the control. Text edits there ask the parent through AskProtected,
 * change the document while m_nInChange is raised, and end in AfterChange, which reports
 * selection, height and text changes. Win32 values are kept as user properties beside Qt's own, so
 * they read back as given.
 */
#include "platform/controls/rich_edit.h"

#include "platform/framework/wnd_host.h"
#include "platform/text/code_page.h"
#include "platform/text/locale_table.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Properties the control keeps on each character besides the toolkit's own.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;
// Qt has no protected text of its own, so the flag travels with the characters as a property and
// comes back as CFE_PROTECTED.
constexpr int kProtectedProperty = QTextFormat::UserProperty + 2;
// Kept beside the point size Qt draws with, so that a height of 195 twips (9.75 points) reads back
// as 195 without going through a floating-point size.
constexpr int kHeightProperty = QTextFormat::UserProperty + 3;     // twips
constexpr int kOffsetProperty = QTextFormat::UserProperty + 4;     // twips
constexpr int kFaceProperty = QTextFormat::UserProperty + 5;       // the face name as given
constexpr int kIndentProperty = QTextFormat::UserProperty + 6;     // start indent, twips
constexpr int kRightProperty = QTextFormat::UserProperty + 7;      // right indent, twips
constexpr int kOffsetParaProperty = QTextFormat::UserProperty + 8; // first-line offset, twips
constexpr int kAlignProperty = QTextFormat::UserProperty + 9;
constexpr int kTabsProperty = QTextFormat::UserProperty + 10;

// Fixed at 96 whatever the screen, so one twip is 96 / 1440 = 1/15 pixel and an indent of 720
// twips comes to 48 pixels.
int LogicalDpi()
{
    return 96;
}

QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF FromQColor(const QColor& color)
{
    return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()),
               static_cast<BYTE>(color.blue()));
}

BYTE CharsetOf(const QTextCharFormat& format)
{
    return static_cast<BYTE>(format.intProperty(kCharsetProperty));
}

/// The control's properties of one character format, as a CHARFORMAT with a full mask.
CHARFORMAT ToCharFormat(const QTextCharFormat& format)
{
    CHARFORMAT result;
    result.dwMask = CFM_ALL;
    // Bold is a threshold: weights from Bold upward count, lighter ones such as DemiBold do not.
    if (format.fontWeight() >= QFont::Bold)
        result.dwEffects |= CFE_BOLD;
    if (format.fontItalic())
        result.dwEffects |= CFE_ITALIC;
    if (format.fontUnderline())
        result.dwEffects |= CFE_UNDERLINE;
    if (format.fontStrikeOut())
        result.dwEffects |= CFE_STRIKEOUT;
    if (format.boolProperty(kProtectedProperty))
        result.dwEffects |= CFE_PROTECTED;
    result.yHeight = format.intProperty(kHeightProperty);
    result.yOffset = format.intProperty(kOffsetProperty);
    // A format without a foreground of its own reports color 0, which is black.
    result.crTextColor = format.hasProperty(QTextFormat::ForegroundBrush)
                             ? FromQColor(format.foreground().color())
                             : 0;
    result.bCharSet = CharsetOf(format);
    const QByteArray face = format.stringProperty(kFaceProperty).toLatin1();
    std::strncpy(result.szFaceName, face.constData(), sizeof(result.szFaceName) - 1);
    return result;
}

/// The mask bits on which two formats differ.
DWORD DifferingBits(const CHARFORMAT& a, const CHARFORMAT& b)
{
    // The xor leaves the effects that just one side has. The result serves as mask bits because an
    // effect and its mask share the same value: bold on one side only gives CFM_BOLD.
    DWORD bits = (a.dwEffects ^ b.dwEffects) &
                 (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED);
    if (a.yHeight != b.yHeight)
        bits |= CFM_SIZE;
    if (a.yOffset != b.yOffset)
        bits |= CFM_OFFSET;
    if (a.crTextColor != b.crTextColor)
        bits |= CFM_COLOR;
    if (a.bCharSet != b.bCharSet)
        bits |= CFM_CHARSET;
    if (std::strncmp(a.szFaceName, b.szFaceName, sizeof(a.szFaceName)) != 0)
        bits |= CFM_FACE;
    return bits;
}

/// Writes the masked properties of a CHARFORMAT into a toolkit format.
void MergeInto(QTextCharFormat& target, const CHARFORMAT& format)
{
    // Properties outside the mask keep what the target already holds, so a caller can lay a few
    // new values over a stretch's own format.
    const DWORD mask = format.dwMask;
    if ((mask & CFM_BOLD) != 0)
        target.setFontWeight((format.dwEffects & CFE_BOLD) != 0 ? QFont::Bold : QFont::Normal);
    if ((mask & CFM_ITALIC) != 0)
        target.setFontItalic((format.dwEffects & CFE_ITALIC) != 0);
    if ((mask & CFM_UNDERLINE) != 0)
        target.setFontUnderline((format.dwEffects & CFE_UNDERLINE) != 0);
    if ((mask & CFM_STRIKEOUT) != 0)
        target.setFontStrikeOut((format.dwEffects & CFE_STRIKEOUT) != 0);
    if ((mask & CFM_PROTECTED) != 0)
        target.setProperty(kProtectedProperty, (format.dwEffects & CFE_PROTECTED) != 0);
    if ((mask & CFM_SIZE) != 0) {
        // setFontPointSize needs a size above zero, so the height is held to at least 1 twip,
        // which is 0.05 points. A height of 240 twips becomes 12 points.
        const LONG height = std::clamp<LONG>(format.yHeight, 1, 32760 * 20);
        target.setProperty(kHeightProperty, static_cast<int>(height));
        target.setFontPointSize(std::max(0.05, height / 20.0));
    }
    if ((mask & CFM_OFFSET) != 0)
        target.setProperty(kOffsetProperty, static_cast<int>(format.yOffset));
    if ((mask & CFM_COLOR) != 0)
        target.setForeground(ToQColor(format.crTextColor));
    if ((mask & CFM_CHARSET) != 0)
        target.setProperty(kCharsetProperty, static_cast<int>(format.bCharSet));
    if ((mask & CFM_FACE) != 0) {
        // strnlen stops at the array's size, so a name that fills it without a terminator is not
        // read past its end.
        const QString face = QString::fromLatin1(
            format.szFaceName,
            static_cast<qsizetype>(strnlen(format.szFaceName, sizeof(format.szFaceName))));
        target.setProperty(kFaceProperty, face);
        target.setFontFamilies(QStringList{face});
    }
}

/// The text of a stretch in bytes of its charset.
std::string ToBytes(const QString& text, BYTE charset)
{
    std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()),
                         static_cast<std::size_t>(text.size()));
    // A QTextDocument marks paragraph and line ends with U+2029 and U+2028; they become plain
    // newlines before the conversion, as the control's callers count them.
    for (char16_t& unit : units) {
        if (unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator)
            unit = u'\n';
    }
    return Utf16ToCharset(units, charset);
}

QString FromUtf16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

/// The input language's locale id from the toolkit's input locale.
LCID LocaleIdOf(const QLocale& locale)
{
    struct LanguageLocale {
        QLocale::Language language;
        LCID id;
    };
    static constexpr LanguageLocale kTable[] = {
        {QLocale::English, 0x0409},   {QLocale::German, 0x0407},     {QLocale::French, 0x040C},
        {QLocale::Russian, 0x0419},   {QLocale::Ukrainian, 0x0422},  {QLocale::Bulgarian, 0x0402},
        {QLocale::Polish, 0x0415},    {QLocale::Czech, 0x0405},      {QLocale::Slovak, 0x041B},
        {QLocale::Hungarian, 0x040E}, {QLocale::Croatian, 0x041A},   {QLocale::Romanian, 0x0418},
        {QLocale::Greek, 0x0408},     {QLocale::Turkish, 0x041F},    {QLocale::Hebrew, 0x040D},
        {QLocale::Arabic, 0x0401},    {QLocale::Lithuanian, 0x0427}, {QLocale::Latvian, 0x0426},
        {QLocale::Estonian, 0x0425},  {QLocale::Vietnamese, 0x042A}, {QLocale::Thai, 0x041E},
        {QLocale::Japanese, 0x0411},  {QLocale::Korean, 0x0412},     {QLocale::Chinese, 0x0804},
    };
    // Only the language is compared, so British English also gives 0x0409. A language that is not
    // in the table falls back to US English.
    for (const LanguageLocale& entry : kTable) {
        if (entry.language == locale.language())
            return entry.id;
    }
    return kLocaleEnglishUs;
}

bool IsKeyDown(int key)
{
    // The high bit of a key state means the key is held down, and it makes the value negative.
    return GetKeyState(key) < 0;
}

} // namespace

// Gives 0 when the target is null or no CNotifyTarget, or the header is null. AskProtected reads 0
// as consent, so a parent that cannot answer refuses nothing.
LRESULT SendNotify(CWnd* target, NMHDR* header)
{
    auto* sink = dynamic_cast<CNotifyTarget*>(target);
    return sink && header ? sink->OnNotify(header) : 0;
}

// ---- The toolkit side: a frame that paints the border, around the text editor.

class CRichEditView : public QTextEdit {
public:
    CRichEditView(CRichEditCtrl* control, QWidget* parent) : QTextEdit(parent), m_pCtrl(control)
    {
        // Undo stays off because undoing would change the text without AskProtected or
        // AfterChange. The document margin is zeroed further down so that the viewport margins
        // alone decide where the text starts.
        setUndoRedoEnabled(false);
        setAcceptRichText(false);
        setFrameStyle(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAcceptDrops(false);
        document()->setDocumentMargin(0);
    }

    void SetMargins(int left, int top, int right, int bottom)
    {
        // A copy is kept for CharCell and SyncLayout, which both work the margins into their sums.
        m_Margins = QMargins(left, top, right, bottom);
        setViewportMargins(left, top, right, bottom);
    }
    const QMargins& Margins() const { return m_Margins; }

    /// Where the character's cell starts, in this widget's coordinates, and the height of its
    /// line, from the document's own layout (the widget may be hidden and not yet laid out).
    QRect CharCell(int position) const
    {
        QTextDocument* text = document();
        text->documentLayout(); // lays the document out when it has not been
        const QTextBlock block = text->findBlock(position);
        if (!block.isValid() || !block.layout())
            return QRect(m_Margins.left(), m_Margins.top(), 0, 0);
        const QTextLayout* layout = block.layout();
        const QRectF box = text->documentLayout()->blockBoundingRect(block);
        // The line lookup wants an offset within the block: position 12 in a block that starts at
        // 10 is offset 2.
        const int relative = position - block.position();
        QTextLine line = layout->lineForTextPosition(relative);
        // An offset that no line covers is taken to the block's last line, so a caret place still
        // comes out.
        if (!line.isValid() && layout->lineCount() > 0)
            line = layout->lineAt(layout->lineCount() - 1);
        const double x = line.isValid() ? line.cursorToX(relative) : 0.0;
        const double y = line.isValid() ? line.y() : 0.0;
        const double height = line.isValid() ? line.height() : box.height();
        // Document coordinates become widget coordinates by adding the margins and taking off the
        // scrolled distance: a line at y 40 with a top margin of 2 and a scroll of 30 lies at 12.
        return QRect(static_cast<int>(std::floor(box.x() + x)) + m_Margins.left() -
                         horizontalScrollBar()->value(),
                     static_cast<int>(std::floor(box.y() + y)) + m_Margins.top() -
                         verticalScrollBar()->value(),
                     1, static_cast<int>(std::ceil(height)));
    }

protected:
    // The base class is not called, so Qt neither edits nor moves the caret by itself. The key
    // goes to TypeKey with the text it produced, and the control does both through its own
    // messages.
    void keyPressEvent(QKeyEvent* event) override
    {
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        const std::u16string text(reinterpret_cast<const char16_t*>(event->text().utf16()),
                                  static_cast<std::size_t>(event->text().size()));
        m_pCtrl->TypeKey(VirtualKeyOf(event), text, (modifiers & Qt::ShiftModifier) != 0,
                         (modifiers & Qt::ControlModifier) != 0,
                         (modifiers & Qt::AltModifier) != 0);
    }

    // The counterpart of TypeKey, which records the same key as down. Without it the recorded
    // state would keep the key held after its release.
    void keyReleaseEvent(QKeyEvent* event) override
    {
        const int key = VirtualKeyOf(event);
        if (key != 0)
            RecordKeyState(key, false);
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        const QString commit = event->commitString();
        // The composition is shown by the toolkit; its result goes through the control.
        QInputMethodEvent preedit(event->preeditString(), event->attributes());
        // The event passed on carries the composition but no commit string, so Qt inserts nothing
        // final. Handing on the original would enter the text twice, once by Qt and once through
        // CommitInputText.
        QTextEdit::inputMethodEvent(&preedit);
        if (!commit.isEmpty()) {
            const std::u16string units(reinterpret_cast<const char16_t*>(commit.utf16()),
                                       static_cast<std::size_t>(commit.size()));
            m_pCtrl->CommitInputText(units);
        }
        event->accept();
    }

    // Leads Qt's own insertion route into Paste, which reads the clipboard itself and applies the
    // read-only test and the parent's say.
    void insertFromMimeData(const QMimeData* /*source*/) override { m_pCtrl->Paste(); }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (event->reason() == QContextMenuEvent::Mouse)
            return; // the button's release opens it
        const QPoint global = event->globalPos();
        // WM_CONTEXTMENU carries the screen point in one value, x in the low 16 bits and y in the
        // high 16 bits.
        m_pCtrl->DispatchInput(WM_CONTEXTMENU, 0,
                               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(global.x()),
                                                            static_cast<WORD>(global.y()))));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // A press never starts dragging the selection away: the text moves only through the
        // control's own reported changes.
        if (event->button() == Qt::LeftButton && textCursor().hasSelection())
            setTextCursor(cursorForPosition(event->position().toPoint()));
        QTextEdit::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTextEdit::mouseReleaseEvent(event);
        if (event->button() == Qt::RightButton) {
            // The event's point is relative to the viewport, which is shifted by margins and
            // border; OnRButtonUp needs it relative to the frame.
            const QPoint inFrame = viewport()->mapTo(parentWidget(), event->position().toPoint());
            m_pCtrl->OnRButtonUp(0, CPoint(inFrame.x(), inFrame.y()));
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QTextEdit::focusInEvent(event);
        m_pCtrl->OnSetFocus(nullptr);
    }

private:
    CRichEditCtrl* m_pCtrl;
    QMargins m_Margins;
};

// The frame around the view: it paints the background and the dotted border and keeps the view
// inside that border. It also holds the default character format that SetWindowText gives to new
// text.
class CRichEditWidget : public QWidget {
public:
    CRichEditWidget(CRichEditCtrl* control, QWidget* parent)
        : QWidget(parent), m_pView(new CRichEditView(control, this))
    {
        // Focus given to the frame goes on to the view, which is the widget that takes the keys.
        setFocusProxy(m_pView);
        Layout();
    }

    CRichEditView* View() const { return m_pView; }
    /// The format of text given without one (WM_SETTEXT).
    QTextCharFormat& DefaultFormat() { return m_DefaultFormat; }
    void SetBorder(bool on, COLORREF color)
    {
        m_bBorder = on;
        m_crBorder = color;
        Layout();
        update();
    }
    int Inset() const { return m_bBorder ? 1 : 0; }
    void SetBackground(COLORREF color)
    {
        m_crBackground = color;
        QPalette palette = m_pView->palette();
        // QTextEdit fills its viewport from the Base color, so the background is set there. The
        // frame paints the same color under its border in paintEvent.
        palette.setColor(QPalette::Base, ToQColor(color));
        m_pView->setPalette(palette);
        m_pView->viewport()->setPalette(palette);
        m_pView->viewport()->setAutoFillBackground(true);
        update();
    }

protected:
    void resizeEvent(QResizeEvent* /*event*/) override { Layout(); }

    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ToQColor(m_crBackground));
        if (!m_bBorder)
            return;
        // A one-pixel dotted line around the window: every other pixel, clockwise from the
        // top-left corner.
        painter.setPen(ToQColor(m_crBorder));
        // The last pixel is one less than the size. A width of 5 puts dots at x 0, 2 and 4 along
        // the top and bottom edges.
        const int right = width() - 1;
        const int bottom = height() - 1;
        for (int x = 0; x <= right; x += 2) {
            painter.drawPoint(x, 0);
            painter.drawPoint(x, bottom);
        }
        for (int y = 0; y <= bottom; y += 2) {
            painter.drawPoint(0, y);
            painter.drawPoint(right, y);
        }
    }

private:
    void Layout()
    {
        const int inset = Inset();
        // Without the lower bound, a window 1 pixel wide with an inset of 1 would ask for a width
        // of -1.
        m_pView->setGeometry(inset, inset, std::max(0, width() - 2 * inset),
                             std::max(0, height() - 2 * inset));
    }

    CRichEditView* m_pView;
    QTextCharFormat m_DefaultFormat;
    bool m_bBorder = false;
    COLORREF m_crBorder = 0;
    COLORREF m_crBackground = 0xFFFFFF;
};

/// Makes the control's editor when its window is shown (the only way the window becomes
/// visible), so that a shown control always shows its editor.
class CRichEditShowFilter : public QObject {
public:
    // The host is both the watched object and the filter's parent, so the filter is deleted
    // together with it.
    CRichEditShowFilter(CRichEditCtrl* control, QObject* parent)
        : QObject(parent), m_pCtrl(control)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            m_pCtrl->ShowWidget();
        // False lets the host handle the event as usual; the filter only watches.
        return false;
    }

private:
    CRichEditCtrl* m_pCtrl;
};

// ---- CRichEditCtrl.

CRichEditCtrl::CRichEditCtrl() = default;

CRichEditCtrl::~CRichEditCtrl() = default;

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateEx(style | WS_CHILD, rect, parent, id))
        return FALSE;
    m_pWidget = nullptr;
    // Allows Widget() to make the editor. OnDestroy clears it again, and from then on Widget()
    // gives null, which the methods take as having nothing to work on.
    m_bWidgetPending = true;
    // The toolkit editor is made on first need (see Widget); the window's host makes it at the
    // latest when it is shown.
    GetHost()->installEventFilter(new CRichEditShowFilter(this, GetHost()));
    // A host that is already visible sends no new show event for the filter to see, so the editor
    // is made at once.
    if (GetHost()->isVisible())
        ShowWidget();
    // The input method's language gives the charset of typed text.
    if (QInputMethod* method = QGuiApplication::inputMethod()) {
        // A locale whose charset is unknown leaves the current input charset as it is.
        const auto follow = [this, method] {
            if (const std::optional<BYTE> charset = CharsetOfLocale(LocaleIdOf(method->locale())))
                OnInputLangChange(*charset);
        };
        follow();
        // With the host as context object, the connection ends when the host is destroyed.
        QObject::connect(method, &QInputMethod::localeChanged, GetHost(), follow);
    }
    m_LastSel = CHARRANGE{0, 0};
    return TRUE;
}

CRichEditWidget* CRichEditCtrl::Widget() const
{
    // The cast lets const queries such as GetParaFormat make the editor on first use. The result
    // can still be null, so it has to be tested before use.
    if (!m_pWidget && m_bWidgetPending && GetHost())
        const_cast<CRichEditCtrl*>(this)->MakeWidget();
    return m_pWidget;
}

void CRichEditCtrl::MakeWidget()
{
    // Cleared before anything is built, so that a Widget() call made during construction does not
    // start a second editor.
    m_bWidgetPending = false;
    CWndHost* host = GetHost();
    m_pWidget = new CRichEditWidget(this, host);
    host->SetInner(m_pWidget);
    host->setFocusProxy(m_pWidget);
    CRichEditView* view = m_pWidget->View();
    // One caret move can raise both signals. ReportSelection drops a range equal to the last one
    // reported, so the parent hears of it once.
    QObject::connect(view, &QTextEdit::cursorPositionChanged, view, [this] { ReportSelection(); });
    QObject::connect(view, &QTextEdit::selectionChanged, view, [this] { ReportSelection(); });
    // What was given while there was no editor, in the order an editor made with the window
    // would have taken it: the background, the border, the selection's look, the margins
    // as last worked out, and the update lock.
    m_pWidget->SetBackground(m_crBackground);
    m_pWidget->SetBorder(m_bBorder, m_crBorder);
    if (m_bHideSelection)
        ApplyHideSelection();
    if (m_bMarginsSet)
        m_pWidget->View()->SetMargins(m_Margins.left, m_Margins.top, m_Margins.right,
                                      m_Margins.bottom);
    if (m_bLocked)
        m_pWidget->setUpdatesEnabled(false);
    // The starting height is remembered, so that the first AfterChange asks for a resize only when
    // the content's height has moved away from it.
    m_nLastHeight = ContentHeight();
    // A child made inside a shown window is shown by hand.
    if (host->isVisible())
        m_pWidget->show();
}

void CRichEditCtrl::OnDestroy()
{
    // The editor goes with the window's host.
    m_pWidget = nullptr;
    // With this left set, a later Widget() call could build a new editor on a host that is going
    // away.
    m_bWidgetPending = false;
}

void CRichEditCtrl::ShowWidget()
{
    // Calling Widget() is what makes the editor here. One that already exists is left alone, so
    // repeated show events do no more work.
    if (m_pWidget || !Widget())
        return;
    m_pWidget->show();
}

DWORD CRichEditCtrl::SetEventMask(DWORD mask)
{
    const DWORD old = m_dwEventMask;
    m_dwEventMask = mask;
    return old;
}

LRESULT CRichEditCtrl::Notify(NMHDR& header, DWORD maskBit)
{
    // A masked or suppressed notice also gives 0, which AskProtected reads as consent: without
    // ENM_PROTECTED in the mask, changes go through unasked.
    if ((m_dwEventMask & maskBit) == 0 || IsNotifySuppressed())
        return 0;
    header.hwndFrom = this;
    header.idFrom = GetDlgCtrlID();
    return SendNotify(GetParent(), &header);
}

// ---- Text.

void CRichEditCtrl::SetWindowText(std::string_view text)
{
    if (!Widget())
        return;
    // The request hands out a C string, and a string_view promises no terminator, so the text is
    // copied into a string that lives through the call.
    const std::string request(text);
    if (!AskProtected(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(request.c_str()), 0, GetTextLength()))
        return;
    CRichEditView* view = Widget()->View();
    QTextCursor cursor(view->document());
    const QTextCharFormat format = Widget()->DefaultFormat();
    // While this counter is above zero, ReportSelection and AfterChange return at once, so the
    // deletion, the insertion and the caret move raise no notices of their own. AfterChange at the
    // end reports the finished state once.
    ++m_nInChange;
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(format);
    cursor.removeSelectedText();
    // The incoming bytes are read in the default format's charset, the same format the inserted
    // text gets.
    const std::u16string units = CharsetToUtf16(text, CharsetOf(format));
    cursor.insertText(FromUtf16(units), format);
    // A new cursor stands at position 0, so the caret goes to the start of the new text.
    QTextCursor caret(view->document());
    view->setTextCursor(caret);
    --m_nInChange;
    // Text set as a whole counts as unmodified, unlike an edit through ReplaceRange, which sets
    // the flag.
    m_bModified = false;
    AfterChange();
}

std::string CRichEditCtrl::GetWindowText() const
{
    return GetTextRange(0, GetTextLength());
}

long CRichEditCtrl::GetTextLength() const
{
    // characterCount includes the separator that ends the last block, so an empty document counts
    // 1 and gives length 0. Testing m_pWidget keeps a mere question about the length from making
    // the editor.
    return m_pWidget ? std::max(0, Widget()->View()->document()->characterCount() - 1) : 0;
}

std::string CRichEditCtrl::GetTextRange(long start, long end) const
{
    std::string bytes;
    if (!m_pWidget)
        return bytes;
    const long length = GetTextLength();
    // A negative end, or one past the text, means up to the end.
    if (end < 0 || end > length)
        end = length;
    start = std::clamp<long>(start, 0, end);
    const QTextDocument* document = m_pWidget->View()->document();
    for (QTextBlock block = document->findBlock(static_cast<int>(start));
         block.isValid() && block.position() < end; block = block.next()) {
        // A fragment is a run of one format and is converted in its own charset, so one range can
        // mix charsets. Positions count UTF-16 units, so the number of bytes can differ from end
        // minus start.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Cuts the fragment to the range: for 3 to 8 and a fragment of length 6 at 5, first is
            // 5 and last is 8, which takes its first 3 characters.
            const long first = std::max<long>(start, fragment.position());
            const long last = std::min<long>(end, fragment.position() + fragment.length());
            if (first >= last)
                continue;
            const QString piece = fragment.text().mid(first - fragment.position(), last - first);
            bytes += ToBytes(piece, CharsetOf(fragment.charFormat()));
        }
        // Fragments leave out the character that ends a block, so its newline is added here. A
        // block at 10 with length 6 has text at 10 to 14 and its separator at 15. The last block's
        // separator lies at the text length, never below end, so no extra newline follows the
        // text.
        const long separator = block.position() + block.length() - 1;
        if (separator >= start && separator < end)
            bytes += '\n';
    }
    return bytes;
}

std::string CRichEditCtrl::GetSelText() const
{
    CHARRANGE range;
    GetSel(range);
    return GetTextRange(range.cpMin, range.cpMax);
}

void CRichEditCtrl::ReplaceSel(std::string_view text, BOOL /*canUndo*/)
{
    if (!Widget())
        return;
    CHARRANGE range;
    GetSel(range);
    const QTextCursor cursor = Widget()->View()->textCursor();
    // The bytes are read in the charset of the caret's format, because ReplaceRange gives the
    // inserted text that same format. Read-only is not tested here or in Clear; it holds for Cut,
    // Paste and typed keys.
    const BYTE charset = CharsetOf(cursor.charFormat());
    const std::string request(text);
    if (!AskProtected(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(request.c_str()), range.cpMin,
                      range.cpMax))
        return;
    ReplaceRange(range.cpMin, range.cpMax, CharsetToUtf16(text, charset));
}

void CRichEditCtrl::Clear()
{
    CHARRANGE range;
    GetSel(range);
    if (range.cpMin == range.cpMax)
        return;
    if (!AskProtected(WM_CLEAR, 0, 0, range.cpMin, range.cpMax))
        return;
    ReplaceRange(range.cpMin, range.cpMax, {});
}

void CRichEditCtrl::Copy()
{
    if (!Widget())
        return;
    // selectedText marks paragraph ends with U+2029, which becomes a newline for the clipboard.
    // With nothing selected, the clipboard keeps what it had.
    const QString text = Widget()->View()->textCursor().selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(
            QString(text).replace(QChar::ParagraphSeparator, '\n'));
}

void CRichEditCtrl::Cut()
{
    CHARRANGE range;
    GetSel(range);
    if (range.cpMin == range.cpMax || m_bReadOnly)
        return;
    // Asked before the copy, so a refused cut leaves the clipboard untouched.
    if (!AskProtected(WM_CUT, 0, 0, range.cpMin, range.cpMax))
        return;
    // Copy reads the live selection, so it has to run before ReplaceRange deletes it.
    Copy();
    ReplaceRange(range.cpMin, range.cpMax, {});
}

void CRichEditCtrl::Paste()
{
    if (!Widget() || m_bReadOnly)
        return;
    CHARRANGE range;
    GetSel(range);
    if (!AskProtected(WM_PASTE, 0, 0, range.cpMin, range.cpMax))
        return;
    QString text = QGuiApplication::clipboard()->text();
    // Line ends of two characters shrink to the newline alone, which ReplaceRange turns into one
    // paragraph end.
    text.remove(QChar('\r'));
    const std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<std::size_t>(text.size()));
    ReplaceRange(range.cpMin, range.cpMax, units);
}

// ---- Selection.

void CRichEditCtrl::GetSel(CHARRANGE& range) const
{
    // Asking for the selection does not make the editor; 0 to 0 is what a new one would answer.
    if (!m_pWidget) { // the caret of an empty editor
        range = CHARRANGE{};
        return;
    }
    const QTextCursor cursor = m_pWidget->View()->textCursor();
    range.cpMin = cursor.selectionStart();
    range.cpMax = cursor.selectionEnd();
}

void CRichEditCtrl::GetSel(long& start, long& end) const
{
    CHARRANGE range;
    GetSel(range);
    start = range.cpMin;
    end = range.cpMax;
}

void CRichEditCtrl::SetSel(long start, long end)
{
    if (!Widget())
        return;
    const long length = GetTextLength();
    if (end < 0 || end > length)
        end = length;
    // A negative start takes the place of the settled end and so leaves a bare caret: SetSel(-1,
    // 0) puts it at 0, and SetSel(-1, -1) at the end of the text. SetSel(0, -1) selects
    // everything.
    start = start < 0 ? end : std::min(start, length);
    CRichEditView* view = Widget()->View();
    QTextCursor cursor(view->document());
    ++m_nInChange;
    // The first call sets anchor and caret, the second moves the caret alone. A start beyond the
    // end therefore gives a selection made backwards, which GetSel still returns in rising order.
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    --m_nInChange;
    // The signals of setTextCursor were silenced by the counter, so the new selection is reported
    // here.
    ReportSelection();
}

void CRichEditCtrl::SelectAll()
{
    SetSel(0, GetTextLength());
}

void CRichEditCtrl::HideSelection(BOOL hide, BOOL /*changeStyle*/)
{
    m_bHideSelection = hide != FALSE;
    if (m_pWidget)
        ApplyHideSelection();
}

// Hiding only changes the paint: the highlight turns transparent and selected text takes the
// normal text color. The selection itself stays, and GetSel still returns it.
void CRichEditCtrl::ApplyHideSelection()
{
    CRichEditView* view = m_pWidget->View();
    QPalette palette = view->palette();
    const QPalette standard = QApplication::palette();
    palette.setColor(QPalette::Highlight,
                     m_bHideSelection ? Qt::transparent : standard.color(QPalette::Highlight));
    palette.setColor(QPalette::HighlightedText, m_bHideSelection
                                                    ? palette.color(QPalette::Text)
                                                    : standard.color(QPalette::HighlightedText));
    view->setPalette(palette);
}

// ---- Formats.

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& format) const
{
    if (!Widget())
        return 0;
    const QTextCursor cursor = Widget()->View()->textCursor();
    // A bare caret answers with the format the next inserted text would take.
    if (!cursor.hasSelection()) {
        format = ToCharFormat(cursor.charFormat());
        return format.dwMask;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument* document = Widget()->View()->document();
    // The first fragment's values fill the format, and each later fragment adds the properties in
    // which it differs. Bold text followed by plain text of the same size clears CFM_BOLD in the
    // returned mask and keeps CFM_SIZE.
    bool first = true;
    DWORD differing = 0;
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            const CHARFORMAT piece = ToCharFormat(fragment.charFormat());
            if (first)
                format = piece;
            else
                differing |= DifferingBits(format, piece);
            first = false;
        }
    }
    // A selection that holds only paragraph ends has no fragments, so the caret's format answers
    // for it.
    if (first)
        format = ToCharFormat(cursor.charFormat());
    format.dwMask = CFM_ALL & ~differing;
    return format.dwMask;
}

long CRichEditCtrl::FindFormatChange(long start, long end, DWORD mask) const
{
    // An empty range still answers one step forward, so a caller that walks the text by this
    // result cannot stall on it.
    if (!Widget() || start >= end)
        return start + 1;
    const QTextDocument* document = Widget()->View()->document();
    bool first = true;
    CHARFORMAT head;
    for (QTextBlock block = document->findBlock(static_cast<int>(start));
         block.isValid() && block.position() < end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            const CHARFORMAT piece = ToCharFormat(fragment.charFormat());
            // The format at start is the reference, and only differences inside the mask end the
            // run: with CFM_CHARSET as the mask, a change to bold is passed over. Without such a
            // difference the run reaches to end.
            if (first) {
                head = piece;
                first = false;
            } else if ((DifferingBits(head, piece) & mask) != 0) {
                return std::max<long>(start + 1, fragment.position());
            }
        }
    }
    return end;
}

BOOL CRichEditCtrl::SetSelectionCharFormat(const CHARFORMAT& format)
{
    if (!Widget())
        return FALSE;
    CRichEditView* view = Widget()->View();
    QTextCursor cursor = view->textCursor();
    ++m_nInChange;
    // With a bare caret no text changes, so the parent is neither asked nor told. The merged
    // format stays on the caret, and ReplaceRange gives it to the text inserted next.
    if (!cursor.hasSelection()) {
        QTextCharFormat caret = cursor.charFormat();
        MergeInto(caret, format);
        cursor.setCharFormat(caret);
        view->setTextCursor(cursor);
        --m_nInChange;
        return TRUE;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // The counter is put back before the test, so that 0 means this call stands alone. Inside
    // another change the parent is not asked again, since that change has its own request.
    --m_nInChange;
    if (m_nInChange == 0 && !AskProtected(EM_SETCHARFORMAT, 1, 0, start, end))
        return FALSE;
    ++m_nInChange;
    // Each fragment keeps its own other properties; a new charset converts the characters'
    // bytes into the new charset's characters, so the bytes stay the same.
    struct Piece {
        int position;
        int length;
        QTextCharFormat format;
        QString text;
    };
    // The pieces are collected first and edited afterwards, because inserting and formatting text
    // rebuilds the fragments the loop walks over.
    std::vector<Piece> pieces;
    QTextDocument* document = view->document();
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int first = std::max(start, fragment.position());
            const int last = std::min(end, fragment.position() + fragment.length());
            if (first < last)
                pieces.push_back({first, last - first, fragment.charFormat(),
                                  fragment.text().mid(first - fragment.position(), last - first)});
        }
        const int separator = block.position() + block.length() - 1;
        // A paragraph end belongs to no fragment, so each one inside the selection gets the merged
        // format here. Left out, it would keep its old size and font.
        if (separator >= start && separator < end) {
            QTextCursor mark(document);
            mark.setPosition(separator);
            mark.setPosition(separator + 1, QTextCursor::KeepAnchor);
            QTextCharFormat separatorFormat = mark.charFormat();
            MergeInto(separatorFormat, format);
            mark.setCharFormat(separatorFormat);
        }
    }
    for (const Piece& piece : pieces) {
        QTextCharFormat merged = piece.format;
        MergeInto(merged, format);
        QTextCursor edit(document);
        edit.setPosition(piece.position);
        edit.setPosition(piece.position + piece.length, QTextCursor::KeepAnchor);
        const BYTE oldCharset = CharsetOf(piece.format);
        const BYTE newCharset = CharsetOf(merged);
        if (oldCharset != newCharset) {
            // The old text goes back to bytes and is read again in the new charset: byte 0xC4, a
            // Latin A with diaeresis in Windows-1252, becomes the Cyrillic letter De in
            // Windows-1251.
            const std::u16string converted =
                CharsetToUtf16(ToBytes(piece.text, oldCharset), newCharset);
            // The text is replaced only when the length stays the same, since the positions
            // recorded for later pieces would no longer fit. Otherwise the characters stay and
            // only the format changes.
            if (converted.size() == static_cast<std::size_t>(piece.length)) {
                edit.insertText(FromUtf16(converted), merged);
                continue;
            }
        }
        edit.setCharFormat(merged);
    }
    QTextCursor restored(document);
    restored.setPosition(cursor.anchor());
    restored.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    view->setTextCursor(restored);
    --m_nInChange;
    AfterChange();
    return TRUE;
}

BOOL CRichEditCtrl::SetDefaultCharFormat(const CHARFORMAT& format)
{
    if (!Widget())
        return FALSE;
    QTextDocument* document = Widget()->View()->document();
    QTextCharFormat& merged = Widget()->DefaultFormat();
    // The reference points into the frame widget, so this merge already stores the new default.
    MergeInto(merged, format);
    // Existing text keeps its formats. In an empty document the default also goes to the paragraph
    // and to the view's current format, so that the first typed character has it.
    if (GetTextLength() == 0) {
        QTextCursor cursor(document);
        cursor.select(QTextCursor::Document);
        ++m_nInChange;
        cursor.setCharFormat(merged);
        cursor.setBlockCharFormat(merged);
        Widget()->View()->setCurrentCharFormat(merged);
        --m_nInChange;
    }
    return TRUE;
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& format) const
{
    if (!Widget())
        return 0;
    format = ToCharFormat(Widget()->DefaultFormat());
    return format.dwMask;
}

DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& format) const
{
    if (!Widget())
        return 0;
    const QTextCursor cursor = Widget()->View()->textCursor();
    const QTextBlockFormat block = cursor.blockFormat();
    // The values come from the stored twips and not from the pixel margins, so 100 twips (6.67
    // pixels) read back as 100. A paragraph that was never given a value reads 0 and left
    // alignment. With a selection, the paragraph holding the caret answers.
    format = PARAFORMAT{};
    format.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS;
    format.dxStartIndent = block.intProperty(kIndentProperty);
    format.dxRightIndent = block.intProperty(kRightProperty);
    format.dxOffset = block.intProperty(kOffsetParaProperty);
    format.wAlignment = block.hasProperty(kAlignProperty)
                            ? static_cast<WORD>(block.intProperty(kAlignProperty))
                            : PFA_LEFT;
    const QList<QTextOption::Tab> tabs = block.tabPositions();
    const QVariantList stored = block.property(kTabsProperty).toList();
    format.cTabCount = static_cast<short>(std::min<qsizetype>(stored.size(), MAX_TAB_STOPS));
    for (int i = 0; i < format.cTabCount; ++i)
        format.rgxTabs[i] = stored[i].toInt();
    return format.dwMask;
}

BOOL CRichEditCtrl::SetParaFormat(const PARAFORMAT& format)
{
    if (!Widget())
        return FALSE;
    CRichEditView* view = Widget()->View();
    QTextCursor cursor = view->textCursor();
    // Starts empty and receives just the masked properties, so mergeBlockFormat leaves the other
    // settings of each selected paragraph as they are.
    QTextBlockFormat block;
    const DWORD mask = format.dwMask;
    const double pixelsPerTwip = LogicalDpi() / 1440.0;
    if ((mask & PFM_STARTINDENT) != 0) {
        block.setProperty(kIndentProperty, static_cast<int>(format.dxStartIndent));
        // A negative indent is drawn as 0, while the property above keeps the value as given.
        block.setLeftMargin(std::max(0.0, format.dxStartIndent * pixelsPerTwip));
    }
    if ((mask & PFM_RIGHTINDENT) != 0) {
        block.setProperty(kRightProperty, static_cast<int>(format.dxRightIndent));
        block.setRightMargin(std::max(0.0, format.dxRightIndent * pixelsPerTwip));
    }
    if ((mask & PFM_OFFSET) != 0) {
        block.setProperty(kOffsetParaProperty, static_cast<int>(format.dxOffset));
        // A positive dxOffset hangs the first line out to the left, whereas Qt's text indent
        // counts to the right, so the sign flips: 360 twips give -24 pixels.
        block.setTextIndent(-format.dxOffset * pixelsPerTwip);
    }
    if ((mask & PFM_ALIGNMENT) != 0) {
        const WORD alignment = format.wAlignment;
        block.setProperty(kAlignProperty, static_cast<int>(alignment));
        // Any value other than center and right is drawn as left; the property still keeps the
        // value as given.
        block.setAlignment(alignment == PFA_CENTER  ? Qt::AlignHCenter
                           : alignment == PFA_RIGHT ? Qt::AlignRight
                                                    : Qt::AlignLeft);
    }
    if ((mask & PFM_TABSTOPS) != 0) {
        QList<QTextOption::Tab> tabs;
        QVariantList stored;
        // The count comes from the caller and is held to the array's size, so the loop cannot run
        // past rgxTabs.
        const int count = std::clamp<int>(format.cTabCount, 0, MAX_TAB_STOPS);
        for (int i = 0; i < count; ++i) {
            tabs.append(QTextOption::Tab(format.rgxTabs[i] * pixelsPerTwip, QTextOption::LeftTab));
            stored.append(static_cast<int>(format.rgxTabs[i]));
        }
        block.setTabPositions(tabs);
        block.setProperty(kTabsProperty, stored);
    }
    if (m_nInChange == 0 &&
        !AskProtected(EM_SETPARAFORMAT, 0, 0, cursor.selectionStart(), cursor.selectionEnd()))
        return FALSE;
    ++m_nInChange;
    cursor.mergeBlockFormat(block);
    --m_nInChange;
    AfterChange();
    return TRUE;
}

// ---- State.

BOOL CRichEditCtrl::GetOverwriteMode() const
{
    return Widget() && Widget()->View()->overwriteMode() ? TRUE : FALSE;
}

void CRichEditCtrl::SetOverwriteMode(BOOL overwrite)
{
    if (Widget())
        Widget()->View()->setOverwriteMode(overwrite != FALSE);
}

// ---- Layout and display.

void CRichEditCtrl::GetRect(RECT* rect) const
{
    if (!rect)
        return;
    // Until SetRect has been called, the formatting rectangle is the whole client area.
    if (m_bRectSet) {
        *rect = m_FormatRect;
        return;
    }
    GetClientRect(rect);
}

void CRichEditCtrl::SetRect(const RECT& rect)
{
    m_FormatRect = rect;
    m_bRectSet = true;
    ApplyClientInset();
}

void CRichEditCtrl::ApplyClientInset()
{
    if (!m_bRectSet || (!m_pWidget && !m_bWidgetPending))
        return;
    RECT client;
    GetClientRect(&client);
    const int inset = m_bBorder ? 1 : 0;
    // A margin is the distance inward from a window edge, less the border, because the view itself
    // begins inside the border. With a client width of 200, a border of 1 and a rectangle from 5
    // to 190, left is 5 - 0 - 1 = 4 and right is 200 - 1 - 190 = 9. A rectangle reaching outside
    // the window gives a negative distance, held to 0.
    const auto margin = [](LONG value) {
        return static_cast<int>(std::clamp<LONG>(value, 0, 30000));
    };
    // Worked out now, from the window as it is now, also while the editor is not yet made.
    m_Margins = RECT{margin(m_FormatRect.left - client.left - inset),
                     margin(m_FormatRect.top - client.top - inset),
                     margin(client.right - inset - m_FormatRect.right),
                     margin(client.bottom - inset - m_FormatRect.bottom)};
    m_bMarginsSet = true;
    if (m_pWidget)
        m_pWidget->View()->SetMargins(m_Margins.left, m_Margins.top, m_Margins.right,
                                      m_Margins.bottom);
}

void CRichEditCtrl::SyncLayout() const
{
    if (!Widget() || !GetHost())
        return;
    // The toolkit lays a hidden widget out only when it is shown: the sizes are set here.
    Widget()->setGeometry(GetHost()->rect());
    // The same sum as the frame's Layout, repeated because Qt holds back the resize event of a
    // hidden widget until it is shown.
    const int inset = Widget()->Inset();
    CRichEditView* view = Widget()->View();
    view->setGeometry(inset, inset, std::max(0, Widget()->width() - 2 * inset),
                      std::max(0, Widget()->height() - 2 * inset));
    const QMargins& margins = view->Margins();
    // This width decides where lines break, and so the heights and positions measured afterwards.
    // It is kept at 1 or more because Qt takes a negative text width as no wrapping.
    view->document()->setTextWidth(std::max(1, view->width() - margins.left() - margins.right()));
}

POINT CRichEditCtrl::PosFromChar(long position) const
{
    if (!Widget())
        return POINT{};
    SyncLayout();
    // The text length itself is allowed as a position, since the caret can stand after the last
    // character.
    const QRect cell = Widget()->View()->CharCell(
        static_cast<int>(std::clamp<long>(position, 0, GetTextLength())));
    const int inset = Widget()->Inset();
    // CharCell answers in the view's coordinates; adding the border's inset makes them the
    // window's.
    return POINT{cell.x() + inset, cell.y() + inset};
}

int CRichEditCtrl::GetLineHeightAt(long position) const
{
    if (!Widget())
        return 0;
    SyncLayout();
    return Widget()->View()
        ->CharCell(static_cast<int>(std::clamp<long>(position, 0, GetTextLength())))
        .height();
}

COLORREF CRichEditCtrl::SetBackgroundColor(BOOL useSystem, COLORREF color)
{
    const COLORREF old = m_crBackground;
    // The system choice means white here, not a color looked up from the system.
    m_crBackground = useSystem ? RGB(255, 255, 255) : color;
    if (m_pWidget)
        m_pWidget->SetBackground(m_crBackground);
    return old;
}

int CRichEditCtrl::ContentHeight() const
{
    if (!Widget())
        return 0;
    // The document's height depends on its line breaks, so the width has to be settled before it
    // is read.
    SyncLayout();
    return static_cast<int>(std::ceil(Widget()->View()->document()->size().height()));
}

void CRichEditCtrl::RequestResize()
{
    REQRESIZE request;
    request.nmhdr.code = EN_REQUESTRESIZE;
    RECT client;
    GetClientRect(&client);
    RECT format;
    GetRect(&format);
    const int height = ContentHeight();
    // Stored before the notice goes out, so that a parent which changes the control in reply does
    // not set off the same request again.
    m_nLastHeight = height;
    // The room above and below the formatting rectangle is added to the content: with a client
    // height of 100 and a rectangle from 3 to 95, extra is 3 + 5 = 8, and 40 pixels of text ask
    // for a height of 48.
    const int extra = static_cast<int>((format.top - client.top) + (client.bottom - format.bottom));
    request.rc = client;
    request.rc.bottom = request.rc.top + std::clamp(height + extra, 0, 30000);
    Notify(request.nmhdr, ENM_REQUESTRESIZE);
}

void CRichEditCtrl::LockWindowUpdate()
{
    m_bLocked = true;
    if (m_pWidget)
        m_pWidget->setUpdatesEnabled(false);
}

void CRichEditCtrl::UnlockWindowUpdate()
{
    m_bLocked = false;
    if (m_pWidget)
        m_pWidget->setUpdatesEnabled(true);
}

void CRichEditCtrl::SetDottedBorder(BOOL on, COLORREF color)
{
    m_bBorder = on != FALSE;
    m_crBorder = color;
    if (m_pWidget)
        m_pWidget->SetBorder(m_bBorder, color);
    // The border takes a pixel from each side of the view, so the margins are worked out again to
    // keep the formatting rectangle where it was.
    ApplyClientInset();
}

BYTE CRichEditCtrl::GetInputLanguageCharset() const
{
    return m_bInputCharset;
}

// ---- Changes.

bool CRichEditCtrl::AskProtected(UINT message, WPARAM wParam, LPARAM lParam, long start, long end)
{
    ENPROTECTED request;
    request.nmhdr.code = EN_PROTECTED;
    request.msg = message;
    request.wParam = wParam;
    request.lParam = lParam;
    request.chrg = CHARRANGE{static_cast<LONG>(start), static_cast<LONG>(end)};
    // Any nonzero answer from the parent refuses the change, and the caller must then leave the
    // text alone. A pointer passed in lParam needs to last only for this call.
    return Notify(request.nmhdr, ENM_PROTECTED) == 0;
}

void CRichEditCtrl::ReplaceRange(long start, long end, std::u16string_view text)
{
    if (!Widget())
        return;
    CRichEditView* view = Widget()->View();
    QTextCursor cursor = view->textCursor();
    ++m_nInChange;
    // When the range is already selected, the cursor is not moved, because moving it would drop a
    // format that was just given to a bare caret.
    const bool sameAsSelection = cursor.selectionStart() == start && cursor.selectionEnd() == end;
    if (!sameAsSelection) {
        cursor.setPosition(static_cast<int>(start));
        cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    }
    // The new text takes the caret's format (a format given to the caret first).
    const QTextCharFormat format = cursor.charFormat();
    QString replacement = FromUtf16(text);
    // insertText begins a new paragraph at each U+2029.
    replacement.replace(QChar('\n'), QChar::ParagraphSeparator);
    cursor.insertText(replacement, format);
    // The cursor now stands behind the inserted text, and this makes it the visible caret.
    view->setTextCursor(cursor);
    --m_nInChange;
    m_bModified = true;
    AfterChange();
}

void CRichEditCtrl::AfterChange()
{
    // Inside a larger change nothing is reported; the outermost one does it when the counter is
    // back at 0.
    if (m_nInChange > 0)
        return;
    // The parent hears of the selection first, then of a changed height, and of the text last, so
    // its EN_CHANGE handler finds the other two already reported.
    ReportSelection();
    const int height = ContentHeight();
    if (height != m_nLastHeight)
        RequestResize();
    NMHDR change;
    change.code = EN_CHANGE;
    Notify(change, ENM_CHANGE);
}

void CRichEditCtrl::ReportSelection()
{
    if (m_nInChange > 0 || !m_pWidget)
        return;
    CHARRANGE range;
    GetSel(range);
    if (range.cpMin == m_LastSel.cpMin && range.cpMax == m_LastSel.cpMax)
        return;
    // Remembered before the notice is sent, so a handler that sets the same selection again causes
    // no further report.
    m_LastSel = range;
    SELCHANGE change;
    change.nmhdr.code = EN_SELCHANGE;
    change.chrg = range;
    change.seltyp = range.cpMin == range.cpMax ? 0 : 1;
    Notify(change.nmhdr, ENM_SELCHANGE);
}

// ---- Messages.

void CRichEditCtrl::TypeKey(int virtualKey, std::u16string_view text, bool shift, bool control,
                            bool alt)
{
    // The modifiers are recorded from the event before any message goes out, because OnKeyDown
    // reads them back through IsKeyDown.
    RecordKeyState(VK_SHIFT, shift);
    RecordKeyState(VK_CONTROL, control);
    RecordKeyState(VK_MENU, alt);
    if (virtualKey != 0)
        RecordKeyState(virtualKey, true);
    // As on Windows, F10 and keys pressed with Alt travel as system keys.
    const UINT message = alt || virtualKey == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    MSG msg;
    msg.hwnd = this;
    msg.message = message;
    msg.wParam = static_cast<WPARAM>(virtualKey);
    // The control and then each parent in turn may take the key. A key taken here also enters no
    // characters, since the return skips the loop below.
    for (CWnd* window = this; window; window = window->GetParent()) {
        if (window->PreTranslateMessage(&msg))
            return;
    }
    SendMessage(message, static_cast<WPARAM>(virtualKey));
    // Combinations such as Ctrl+C have done their work in OnKeyDown, and the text Qt attaches to
    // them must not be typed.
    if (control || alt)
        return;
    for (const char16_t unit : text) {
        // Backspace and Escape also arrive as control characters, and Delete as 0x7F just below;
        // they were handled as keys. Return and Tab pass, because they enter text.
        if (unit < 0x20 && unit != u'\r' && unit != u'\t')
            continue;
        if (unit == 0x7F)
            continue;
        MSG character;
        character.hwnd = this;
        character.message = WM_CHAR;
        character.wParam = unit;
        bool consumed = false;
        for (CWnd* window = this; window && !consumed; window = window->GetParent())
            consumed = window->PreTranslateMessage(&character) != FALSE;
        if (!consumed)
            SendMessage(WM_CHAR, unit);
    }
}

void CRichEditCtrl::CommitInputText(std::u16string_view text)
{
    // Composed text goes in as one WM_CHAR for each UTF-16 unit, with no key-down message before
    // it.
    for (const char16_t unit : text)
        DispatchInput(WM_CHAR, unit);
}

void CRichEditCtrl::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    if (!Widget())
        return;
    const bool shift = IsKeyDown(VK_SHIFT);
    const bool control = IsKeyDown(VK_CONTROL);
    CRichEditView* view = Widget()->View();
    CHARRANGE range;
    GetSel(range);
    switch (key) {
    case VK_BACK:
    case VK_DELETE: {
        // Shift+Delete is the older shortcut for cutting. Cut tests read-only itself, so this can
        // come before the test below.
        if (key == VK_DELETE && shift) {
            Cut();
            return;
        }
        if (m_bReadOnly)
            return;
        long start = range.cpMin;
        long end = range.cpMax;
        // A bare caret takes one neighbor: at 5, Backspace gives the range 4 to 5 and Delete gives
        // 5 to 6. At the edge of the text the range stays empty.
        if (start == end) {
            if (key == VK_BACK)
                start = std::max(0L, start - 1);
            else
                end = std::min(GetTextLength(), end + 1);
        }
        // The parent is asked first, even about an empty range; after that an empty range changes
        // nothing.
        if (!AskProtected(WM_KEYDOWN, key, 0, start, end) || start == end)
            return;
        ReplaceRange(start, end, {});
        return;
    }
    case VK_INSERT:
        if (shift)
            Paste();
        else if (control)
            Copy();
        else
            view->setOverwriteMode(!view->overwriteMode());
        return;
    default: break;
    }
    if (control) {
        switch (key) {
        case 'X': Cut(); return;
        case 'C': Copy(); return;
        case 'V': Paste(); return;
        case 'A': SelectAll(); return;
        default: break;
        }
    }
    QTextCursor::MoveOperation move = QTextCursor::NoMove;
    switch (key) {
    case VK_LEFT: move = control ? QTextCursor::PreviousWord : QTextCursor::Left; break;
    case VK_RIGHT: move = control ? QTextCursor::NextWord : QTextCursor::Right; break;
    case VK_UP: move = QTextCursor::Up; break;
    case VK_DOWN: move = QTextCursor::Down; break;
    case VK_HOME: move = control ? QTextCursor::Start : QTextCursor::StartOfLine; break;
    case VK_END: move = control ? QTextCursor::End : QTextCursor::EndOfLine; break;
    // The page keys go to the very start and end of the text, not by a screenful.
    case VK_PRIOR: move = QTextCursor::Start; break;
    case VK_NEXT: move = QTextCursor::End; break;
    default: return;
    }
    QTextCursor cursor = view->textCursor();
    // Left and Right without Shift only collapse a selection: with 3 to 7 selected, Left goes to 3
    // and Right to 7. With Ctrl the operation is a word move, so it starts from the caret instead.
    if (!shift && cursor.hasSelection() &&
        (move == QTextCursor::Left || move == QTextCursor::Right)) {
        cursor.setPosition(move == QTextCursor::Left ? cursor.selectionStart()
                                                     : cursor.selectionEnd());
    } else {
        cursor.movePosition(move, shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    }
    view->setTextCursor(cursor);
    ReportSelection();
}

void CRichEditCtrl::OnChar(UINT ch, UINT /*repeat*/, UINT /*flags*/)
{
    if (!Widget() || m_bReadOnly)
        return;
    if (ch < 0x20 && ch != '\r' && ch != '\n' && ch != '\t')
        return;
    // Return arrives as a carriage return, while the text uses newlines, which ReplaceRange turns
    // into paragraph ends.
    const char16_t unit = ch == '\r' ? u'\n' : static_cast<char16_t>(ch);
    CHARRANGE range;
    GetSel(range);
    // Held apart from the selection because overtyping can widen it: a caret at 4 then replaces 4
    // to 5.
    long end = range.cpMax;
    // Overtype replaces the next character, never a line end.
    if (GetOverwriteMode() && range.cpMin == range.cpMax && unit != u'\n' &&
        end < GetTextLength()) {
        const QChar next = Widget()->View()->document()->characterAt(static_cast<int>(end));
        if (next != QChar::ParagraphSeparator)
            ++end;
    }
    if (!AskProtected(WM_CHAR, ch, 0, range.cpMin, range.cpMax))
        return;
    const char16_t text[1] = {unit};
    ReplaceRange(range.cpMin, end, std::u16string_view(text, 1));
}

void CRichEditCtrl::OnRButtonUp(UINT /*flags*/, CPoint point)
{
    // The point arrives in client coordinates and has to be turned into screen coordinates for
    // OnContextMenu.
    POINT screen{point.x, point.y};
    ClientToScreen(&screen);
    OnContextMenu(this, CPoint(screen.x, screen.y));
}

void CRichEditCtrl::OnInputLangChange(BYTE charset)
{
    // Only remembered, for GetInputLanguageCharset to return; text already entered keeps the
    // charset stored on its characters.
    m_bInputCharset = charset;
}

void CRichEditCtrl::OnSetFocus(CWnd* /*oldWnd*/)
{
    // The view's focusInEvent calls this method in turn, and the hasFocus test keeps the two from
    // calling each other without end.
    if (Widget() && !Widget()->View()->hasFocus())
        Widget()->View()->setFocus();
}
