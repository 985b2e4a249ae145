/*
 * Drives CRichEditCtrl through key events, input method events and direct calls, and checks what
 * its parent is told and what the control then holds. CParent logs the notifications and can
 * refuse a protected change; RichEditTest supplies a shown control in such a parent, and its Start
 * resets text, selection and log before a scenario. The tests cover permission requests,
 * notification order, character positions, charsets and formats. At the end, two hidden controls
 * run the same script, one with its toolkit editor made at once and one with it made when needed,
 * and their outcomes must match.
 */
#include "platform/controls/rich_edit.h"
#include "platform/framework/wnd_host.h"
#include "platform/text/code_page.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

/// One notification as the parent saw it.
struct Seen {
    // Fields that a notification does not use stay 0, so whole records can be compared: a caret
    // move to 3 is {EN_SELCHANGE, 0, 0, 3, 3}.
    int code = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LONG min = 0;
    LONG max = 0;

    bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print readable records. The stream is set back to decimal after the
// message number, or the positions would come out in hex.
std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << "{code " << seen.code << ", msg 0x" << std::hex << seen.msg << std::dec << ", "
               << seen.wParam << ", [" << seen.min << ", " << seen.max << ")}";
}

/// A top-level window that notes its control's notifications and refuses protected changes
/// while asked to.
class CParent : public CWnd, public CNotifyTarget {
public:
    // The code decides which larger structure the header belongs to, so it must be tested before
    // the cast. Other codes are logged with their code alone.
    LRESULT OnNotify(NMHDR* header) override
    {
        Seen seen;
        seen.code = header->code;
        if (header->code == EN_PROTECTED) {
            const auto* request = reinterpret_cast<ENPROTECTED*>(header);
            seen.msg = request->msg;
            seen.wParam = request->wParam;
            seen.min = request->chrg.cpMin;
            seen.max = request->chrg.cpMax;
            // The control's text is still the old one while it asks.
            m_TextWhenAsked = static_cast<CRichEditCtrl*>(header->hwndFrom)->GetWindowText();
        } else if (header->code == EN_SELCHANGE) {
            const auto* change = reinterpret_cast<SELCHANGE*>(header);
            seen.min = change->chrg.cpMin;
            seen.max = change->chrg.cpMax;
        }
        m_Seen.push_back(seen);
        // A nonzero answer refuses the change. It is given only to EN_PROTECTED, so the setting
        // does not alter the replies to other notifications.
        return header->code == EN_PROTECTED && m_bRefuse ? 1 : 0;
    }

    std::vector<Seen> m_Seen;
    // Holds the text at the latest request; Start does not reset it, so it means something only
    // after a request has been logged.
    std::string m_TextWhenAsked;
    bool m_bRefuse = false;
};

class RichEditTest : public ::testing::Test {
public:
    RichEditTest()
    {
        // Uses EXPECT because the ASSERT macros return from the function, which a constructor does
        // not allow.
        EXPECT_TRUE(m_Parent.CreateEx(0, RECT{0, 0, 300, 200}, nullptr, 0));
        EXPECT_TRUE(
            m_Edit.Create(WS_VISIBLE | ES_MULTILINE, RECT{10, 10, 210, 110}, &m_Parent, 77));
        // The parent hears of an event only if its bit is set here; the later tests count on all
        // four.
        m_Edit.SetEventMask(ENM_CHANGE | ENM_PROTECTED | ENM_SELCHANGE | ENM_REQUESTRESIZE);
        CHARFORMAT format;
        format.dwMask = CFM_ALL;
        // The height is in twips, twentieths of a point, so 200 is 10 points.
        format.yHeight = 200;
        std::snprintf(format.szFaceName, sizeof(format.szFaceName), "Arial");
        m_Edit.SetDefaultCharFormat(format);
    }

    // The editor belongs to the control's host widget. The pointer is looked up anew at each call
    // and must not be deleted.
    QTextEdit* Editor() { return m_Edit.GetHost()->findChild<QTextEdit*>(); }

    // Events are sent and not posted, so the control has handled them and the parent has its
    // notifications when this returns. The text is passed apart from the key code, because Qt
    // takes the typed characters from it.
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QCoreApplication::sendEvent(Editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
        QCoreApplication::sendEvent(Editor(), &release);
    }

    // Setting the text is itself a change that asks the parent and notifies it, so the log is
    // cleared last. For the same reason m_bRefuse must be off on entry, or the old text would
    // stay.
    void Start(const std::string& text, long start, long end)
    {
        m_Edit.SetWindowText(text);
        m_Edit.SetSel(start, end);
        m_Edit.SetModify(FALSE);
        m_Parent.m_Seen.clear();
    }

    // Declared before the control, so the control is destroyed first and does not outlive its
    // parent.
    CParent m_Parent;
    CRichEditCtrl m_Edit;
};

} // namespace

TEST_F(RichEditTest, EveryEditIsAskedFirstAndARefusalChangesNothing)
{
    QGuiApplication::clipboard()->setText("PQ");
    struct Case {
        const char* name;
        long selStart;
        long selEnd;
        std::function<void(RichEditTest&)> act;
        Seen asked;
        const char* after;
    };
    // `asked` is the request expected first and `after` the text once it is allowed. The range
    // names what the edit would replace, not just the caret: with the caret at 2, Backspace asks
    // for 1 to 2 and Delete for 2 to 3, while setting the text asks for the full 0 to 6.
    const Case cases[] = {
        {"typed character",
         2,
         2,
         [](RichEditTest& t) { t.Key(Qt::Key_X, Qt::NoModifier, "x"); },
         {EN_PROTECTED, WM_CHAR, 'x', 2, 2},
         "abxcdef"},
        {"typed over a selection",
         1,
         3,
         [](RichEditTest& t) { t.Key(Qt::Key_Z, Qt::ShiftModifier, "Z"); },
         {EN_PROTECTED, WM_CHAR, 'Z', 1, 3},
         "aZdef"},
        {"backspace",
         2,
         2,
         [](RichEditTest& t) { t.Key(Qt::Key_Backspace); },
         {EN_PROTECTED, WM_KEYDOWN, VK_BACK, 1, 2},
         "acdef"},
        {"delete",
         2,
         2,
         [](RichEditTest& t) { t.Key(Qt::Key_Delete); },
         {EN_PROTECTED, WM_KEYDOWN, VK_DELETE, 2, 3},
         "abdef"},
        {"input method",
         6,
         6,
         [](RichEditTest& t) {
             // A committed text comes without a key press, yet must ask like typing does. The
             // UTF-8 bytes C3 A9 are U+00E9, which the request carries as a character code and the
             // control's text holds as the single byte 0xE9.
             QInputMethodEvent commit;
             commit.setCommitString(QString::fromUtf8("\xC3\xA9"));
             QCoreApplication::sendEvent(t.Editor(), &commit);
         },
         {EN_PROTECTED, WM_CHAR, 0xE9, 6, 6},
         "abcdef\xE9"},
        {"cut",
         0,
         2,
         [](RichEditTest& t) { t.Key(Qt::Key_X, Qt::ControlModifier); },
         {EN_PROTECTED, WM_CUT, 0, 0, 2},
         "cdef"},
        {"shift delete cuts",
         0,
         2,
         [](RichEditTest& t) { t.Key(Qt::Key_Delete, Qt::ShiftModifier); },
         {EN_PROTECTED, WM_CUT, 0, 0, 2},
         "cdef"},
        {"paste",
         1,
         1,
         [](RichEditTest& t) {
             // Set again here because the cut cases before it have replaced the clipboard's
             // content.
             QGuiApplication::clipboard()->setText("PQ");
             t.Key(Qt::Key_V, Qt::ControlModifier);
         },
         {EN_PROTECTED, WM_PASTE, 0, 1, 1},
         "aPQbcdef"},
        {"shift insert pastes",
         1,
         1,
         [](RichEditTest& t) {
             QGuiApplication::clipboard()->setText("PQ");
             QKeyEvent paste(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier);
             QCoreApplication::sendEvent(t.Editor(), &paste);
         },
         {EN_PROTECTED, WM_PASTE, 0, 1, 1},
         "aPQbcdef"},
        {"replace",
         1,
         4,
         [](RichEditTest& t) { t.m_Edit.ReplaceSel("12"); },
         {EN_PROTECTED, EM_REPLACESEL, 0, 1, 4},
         "a12ef"},
        {"clear",
         4,
         6,
         [](RichEditTest& t) { t.m_Edit.Clear(); },
         {EN_PROTECTED, WM_CLEAR, 0, 4, 6},
         "abcd"},
        {"set text",
         0,
         0,
         [](RichEditTest& t) { t.m_Edit.SetWindowText("new"); },
         {EN_PROTECTED, WM_SETTEXT, 0, 0, 6},
         "new"},
    };
    for (const Case& c : cases) {
        for (const bool refuse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (refuse ? " refused" : " allowed"));
            Start("abcdef", c.selStart, c.selEnd);
            m_Parent.m_bRefuse = refuse;
            c.act(*this);
            // Switched off before the checks, since Start in the next round could not put its text
            // in place against a refusing parent.
            m_Parent.m_bRefuse = false;
            ASSERT_FALSE(m_Parent.m_Seen.empty());
            // The request has to be the very first notification; a selection change sent before it
            // would show up here.
            Seen asked = m_Parent.m_Seen.front();
            if (c.asked.msg != WM_KEYDOWN && c.asked.msg != WM_CHAR)
                asked.wParam = 0; // the text travels in lParam
            EXPECT_EQ(asked, c.asked);
            EXPECT_EQ(m_Parent.m_TextWhenAsked, "abcdef");
            if (refuse) {
                EXPECT_EQ(m_Edit.GetWindowText(), "abcdef");
                // One entry means that the request was all: a refused edit reports neither a moved
                // selection nor a change.
                EXPECT_EQ(m_Parent.m_Seen.size(), 1U);
                continue;
            }
            EXPECT_EQ(m_Edit.GetWindowText(), c.after);
            // The change comes last, after the selection moved.
            EXPECT_EQ(m_Parent.m_Seen.back().code, EN_CHANGE);
        }
    }
}

TEST_F(RichEditTest, NotificationsFollowTheChangeAndTheEventMask)
{
    Start("ab", 2, 2);
    Key(Qt::Key_C, Qt::NoModifier, "c");
    // Stops the test before the fixed indexes are used on a shorter list. More than three entries
    // are allowed, as others may come before the final change.
    ASSERT_GE(m_Parent.m_Seen.size(), 3U);
    EXPECT_EQ(m_Parent.m_Seen[0].code, EN_PROTECTED);
    EXPECT_EQ(m_Parent.m_Seen[1], (Seen{EN_SELCHANGE, 0, 0, 3, 3}));
    EXPECT_EQ(m_Parent.m_Seen.back().code, EN_CHANGE);
    EXPECT_TRUE(m_Edit.GetModify());

    // A line feed makes the text higher: the control asks for more room before the change.
    m_Parent.m_Seen.clear();
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    std::vector<int> codes;
    for (const Seen& seen : m_Parent.m_Seen)
        codes.push_back(seen.code);
    // The order is checked in full: permission, moved caret, wish for more room, then the change
    // itself.
    EXPECT_EQ(codes, (std::vector<int>{EN_PROTECTED, EN_SELCHANGE, EN_REQUESTRESIZE, EN_CHANGE}));

    // Moving the caret reports the selection only; without the mask bit nothing.
    m_Parent.m_Seen.clear();
    Key(Qt::Key_Left);
    // The caret stood at 4, behind the new line feed, and steps back over it to 3.
    EXPECT_EQ(m_Parent.m_Seen, (std::vector<Seen>{{EN_SELCHANGE, 0, 0, 3, 3}}));
    m_Edit.SetEventMask(ENM_CHANGE);
    m_Parent.m_Seen.clear();
    // With the selection bit gone, the selection still changes and only the report is missing. The
    // caret runs from 3 to 0, and GetSel gives the lower end first.
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_TRUE(m_Parent.m_Seen.empty());
    long start = 0;
    long end = 0;
    m_Edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
}

TEST_F(RichEditTest, OnePositionPerCharacterAndPerLineFeed)
{
    // Positions: a 0, b 1, line feed 2, c 3, d 4, line feeds 5 and 6, x 7. That makes a length of
    // 8, and position 6 is the blank line.
    Start("ab\ncd\n\nx", 0, 0);
    EXPECT_EQ(m_Edit.GetTextLength(), 8);
    EXPECT_EQ(m_Edit.GetWindowText(), "ab\ncd\n\nx");
    struct Case {
        long start;
        long end;
        const char* text;
    };
    // An end of -1 means up to the end of the text, an end past it is cut back to it, and a start
    // behind the end gives an empty text.
    const Case cases[] = {{2, 4, "\nc"},          {5, 7, "\n\n"}, {6, 8, "\nx"},
                          {0, -1, "ab\ncd\n\nx"}, {7, 100, "x"},  {4, 2, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(m_Edit.GetTextRange(c.start, c.end), c.text) << c.start << ".." << c.end;
    // The positions after a line feed lie on the next line.
    EXPECT_GT(m_Edit.PosFromChar(3).y, m_Edit.PosFromChar(2).y);
    EXPECT_EQ(m_Edit.PosFromChar(3).x, m_Edit.PosFromChar(0).x);
    EXPECT_GT(m_Edit.PosFromChar(7).y, m_Edit.PosFromChar(6).y);
    // Typing after the blank line lands there.
    m_Edit.SetSel(7, 7);
    Key(Qt::Key_Y, Qt::NoModifier, "y");
    EXPECT_EQ(m_Edit.GetWindowText(), "ab\ncd\n\nyx");
    // Backspace over a line feed joins the lines.
    m_Edit.SetSel(3, 3);
    // The caret at 3 is at the start of the second line, so the character before it is the line
    // feed at 2.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(m_Edit.GetWindowText(), "abcd\n\nyx");
}

TEST_F(RichEditTest, TextsInTheirCharsetsKeepTheirBytes)
{
    std::string bytes;
    // The printable range from 0x20 to 0xFF without 0x7F, 223 bytes in all, including some that a
    // code page may leave undefined.
    for (int b = 0x20; b < 0x100; ++b) {
        if (b != 0x7F)
            bytes.push_back(static_cast<char>(b));
    }
    for (const BYTE charset : {BYTE{238}, BYTE{204}}) {
        SCOPED_TRACE(static_cast<int>(charset));
        CHARFORMAT format;
        format.dwMask = CFM_CHARSET;
        format.bCharSet = charset;
        m_Edit.SetDefaultCharFormat(format);
        m_Edit.SetWindowText(bytes);
        // Compared with a plain conversion there and back, not with the input: the control may
        // lose no more than the charset conversion itself does.
        EXPECT_EQ(m_Edit.GetWindowText(), Utf16ToCharset(CharsetToUtf16(bytes, charset), charset));
        // Bytes a code page defines come back unchanged.
        const std::string letters = "\xC0\xC1\xE0\xE1\xC8\xEC";
        m_Edit.SetWindowText(letters);
        EXPECT_EQ(m_Edit.GetWindowText(), letters);
        // A stretch given another charset keeps its bytes and reads back in its own charset.
        m_Edit.SetSel(2, 4);
        CHARFORMAT other;
        other.dwMask = CFM_CHARSET;
        other.bCharSet = charset == 238 ? 204 : 238;
        m_Edit.SetSelectionCharFormat(other);
        EXPECT_EQ(m_Edit.GetWindowText(), letters);
        CHARFORMAT read;
        // The returned mask has the charset bit only if the charset is the same throughout the
        // selection, so `read.bCharSet` means something only after this check.
        EXPECT_NE(m_Edit.GetSelectionCharFormat(read) & CFM_CHARSET, 0U);
        EXPECT_EQ(read.bCharSet, other.bCharSet);
        // Typed text takes the caret's charset.
        m_Edit.SetSel(6, 6);
        // The caret at 6 follows letters that kept the outer charset. U+0160 is 0x8A in code page
        // 1250 and U+0416 is 0xC6 in 1251; under the other stretch's charset they would not give
        // these bytes.
        Key(Qt::Key_unknown, Qt::NoModifier, QString(QChar(charset == 238 ? 0x0160 : 0x0416)));
        EXPECT_EQ(m_Edit.GetWindowText(), letters + (charset == 238 ? "\x8A" : "\xC6"));
    }
}

TEST_F(RichEditTest, FormatsReadBackWithTheMaskOfUniformProperties)
{
    Start("abcdef", 0, 6);
    CHARFORMAT bold;
    // Only the properties named in the mask are applied, so the face name stays the fixture's
    // "Arial", as checked further down.
    bold.dwMask = CFM_BOLD | CFM_SIZE | CFM_COLOR;
    bold.dwEffects = CFE_BOLD;
    bold.yHeight = 300;
    bold.crTextColor = RGB(255, 0, 0);
    m_Edit.SetSel(0, 2);
    m_Edit.SetSelectionCharFormat(bold);
    struct Case {
        long start;
        long end;
        DWORD differing;
    };
    // Bold ends at 2. The ranges 0 to 2 and 2 to 6 are uniform and return the full mask, while 1
    // to 3 spans both formats and loses the three bits that differ.
    const Case cases[] = {{0, 2, 0}, {2, 6, 0}, {1, 3, CFM_BOLD | CFM_SIZE | CFM_COLOR}};
    for (const Case& c : cases) {
        m_Edit.SetSel(c.start, c.end);
        CHARFORMAT read;
        EXPECT_EQ(m_Edit.GetSelectionCharFormat(read), CFM_ALL & ~c.differing) << c.start;
    }
    m_Edit.SetSel(0, 1);
    CHARFORMAT read;
    m_Edit.GetSelectionCharFormat(read);
    EXPECT_EQ(read.yHeight, 300);
    EXPECT_EQ(read.crTextColor, RGB(255, 0, 0));
    EXPECT_EQ(read.dwEffects & CFE_BOLD, CFE_BOLD);
    EXPECT_STREQ(read.szFaceName, "Arial");
    // The search gives the first position at which a property in the mask changes, here 2. Where
    // nothing changes, it gives the limit, 6.
    EXPECT_EQ(m_Edit.FindFormatChange(0, 6, CFM_BOLD), 2);
    EXPECT_EQ(m_Edit.FindFormatChange(2, 6, CFM_BOLD), 6);
    EXPECT_EQ(m_Edit.FindFormatChange(0, 6, CFM_ITALIC), 6);

    PARAFORMAT para;
    para.dwMask = PFM_STARTINDENT | PFM_ALIGNMENT | PFM_TABSTOPS | PFM_OFFSET | PFM_RIGHTINDENT;
    para.dxStartIndent = 720;
    para.dxRightIndent = 144;
    para.dxOffset = -360;
    para.wAlignment = PFA_CENTER;
    para.cTabCount = 2;
    para.rgxTabs[0] = 100;
    para.rgxTabs[1] = 200;
    EXPECT_TRUE(m_Edit.SetParaFormat(para));
    PARAFORMAT back;
    m_Edit.GetParaFormat(back);
    EXPECT_EQ(back.dxStartIndent, 720);
    EXPECT_EQ(back.dxRightIndent, 144);
    EXPECT_EQ(back.dxOffset, -360);
    EXPECT_EQ(back.wAlignment, PFA_CENTER);
    // An assertion, because the tab entry read next has a meaning only if two tabs came back.
    ASSERT_EQ(back.cTabCount, 2);
    EXPECT_EQ(back.rgxTabs[1], 200);
}

namespace {

/// What a control shows and answers after a script of edits: the notifications, text,
/// selection, caret positions, formats and the toolkit editor's look and state.
struct EditOutcome {
    std::vector<Seen> seen;
    std::string text;
    long selStart = 0;
    long selEnd = 0;
    std::vector<std::pair<LONG, LONG>> positions;
    std::vector<int> lineHeights;
    DWORD formatMask = 0;
    DWORD effects = 0;
    LONG height = 0;
    QRect viewGeometry;
    QRect viewport;
    QColor base;
    QColor highlight;
    bool visible = false;
    bool updates = false;
    bool overwrite = false;

    bool operator==(const EditOutcome&) const = default;
};

/// A control made in its own parent, hidden; `early` asks it a question at once, which makes
/// its toolkit editor right away, as every control once did.
struct MadeEdit {
    // The parent comes first here too, so that it is destroyed after its control.
    CParent parent;
    CRichEditCtrl edit;

    explicit MadeEdit(bool early)
    {
        EXPECT_TRUE(parent.CreateEx(0, RECT{0, 0, 300, 200}, nullptr, 0));
        EXPECT_TRUE(edit.Create(ES_MULTILINE, RECT{10, 10, 210, 110}, &parent, 77));
        if (early)
            (void)edit.GetOverwriteMode();
    }
    // Returns null as long as no editor exists, and searching does not create one. The test uses
    // this to tell the late control from the early one.
    QTextEdit* Editor() { return edit.GetHost()->findChild<QTextEdit*>(); }

    EditOutcome Run()
    {
        edit.SetEventMask(ENM_CHANGE | ENM_PROTECTED | ENM_SELCHANGE | ENM_REQUESTRESIZE);
        CHARFORMAT format;
        format.dwMask = CFM_ALL;
        format.yHeight = 200;
        std::snprintf(format.szFaceName, sizeof(format.szFaceName), "Arial");
        edit.SetDefaultCharFormat(format);
        // Positions run to 7. The selection 1 to 3 makes "ne" bold, and after Return and 'x' at
        // the end, "Z" replaces "on" and leaves the bold 'e' in place.
        edit.SetWindowText("one\ntwo");
        edit.SetSel(1, 3);
        CHARFORMAT bold;
        bold.dwMask = CFM_BOLD;
        bold.dwEffects = CFE_BOLD;
        edit.SetSelectionCharFormat(bold);
        edit.SetSel(7, 7);
        edit.TypeKey(VK_RETURN, u"\r", false, false, false);
        edit.TypeKey('X', u"x", false, false, false);
        edit.TypeKey(VK_INSERT, {}, false, false, false);
        edit.TypeKey('Y', u"y", false, false, false);
        edit.SetSel(0, 2);
        edit.ReplaceSel("Z");

        EditOutcome outcome;
        // The log is not cleared beforehand, so notifications caused by a case's preparation are
        // compared as well.
        outcome.seen = parent.m_Seen;
        outcome.text = edit.GetWindowText();
        // The log and the selection must be taken before the SetSel(0, 4) further down, which
        // moves the selection and can add another notification to the parent's log.
        edit.GetSel(outcome.selStart, outcome.selEnd);
        // Runs up to and including the length, because the caret can also stand behind the last
        // character.
        for (long p = 0; p <= edit.GetTextLength(); ++p) {
            const POINT at = edit.PosFromChar(p);
            outcome.positions.emplace_back(at.x, at.y);
            outcome.lineHeights.push_back(edit.GetLineHeightAt(p));
        }
        CHARFORMAT read;
        // The range holds the bold 'e' and the plain 't' of the next line, so the mask must come
        // back without the bold bit.
        edit.SetSel(0, 4);
        outcome.formatMask = edit.GetSelectionCharFormat(read);
        outcome.effects = read.dwEffects;
        outcome.height = read.yHeight;
        QTextEdit* editor = Editor();
        EXPECT_NE(editor, nullptr);
        // The missing editor is already reported above; returning here keeps the lines below from
        // using a null pointer, and the comparison then fails on the defaults.
        if (!editor)
            return outcome;
        outcome.viewGeometry = editor->geometry();
        outcome.viewport = editor->viewport()->geometry();
        outcome.base = editor->viewport()->palette().color(QPalette::Base);
        outcome.highlight = editor->palette().color(QPalette::Highlight);
        outcome.visible = editor->isVisible();
        // Asked of the editor's parent widget, so a lock given before the editor existed can be
        // compared too.
        outcome.updates = editor->parentWidget()->updatesEnabled();
        outcome.overwrite = edit.GetOverwriteMode() != FALSE;
        return outcome;
    }
};

} // namespace

TEST(RichEditMadeLateTest, AnEditorMadeAtFirstNeedEditsAsOneMadeWithTheWindow)
{
    struct Case {
        const char* name;
        std::function<void(MadeEdit&)> before; // given while the late control has no editor
        bool shows;                             // the window is shown before the edits
    };
    const Case cases[] = {
        {"nothing given", [](MadeEdit&) {}, false},
        {"border, format rectangle, then a move",
         [](MadeEdit& m) {
             // Given to a control without an editor, these settings have to be kept and applied
             // once the editor is made. The move comes after the format rectangle, so the late
             // editor must end up where the early one was moved to.
             m.edit.SetDottedBorder(TRUE, RGB(10, 20, 30));
             m.edit.SetRect(RECT{4, 3, 190, 95});
             m.edit.MoveWindow(RECT{20, 20, 260, 160});
         },
         false},
        {"background, hidden selection, border off again",
         [](MadeEdit& m) {
             m.edit.SetBackgroundColor(FALSE, RGB(250, 240, 200));
             m.edit.HideSelection(TRUE);
             // The border is on while the rectangle is set and off afterwards. The late control
             // must reach the state that the early one reached step by step, not one worked out
             // from the final values alone.
             m.edit.SetDottedBorder(TRUE, RGB(0, 0, 255));
             m.edit.SetRect(RECT{2, 2, 150, 80});
             m.edit.SetDottedBorder(FALSE, RGB(0, 0, 255));
         },
         false},
        {"locked for updates", [](MadeEdit& m) { m.edit.LockWindowUpdate(); }, false},
        {"shown in a shown parent",
         [](MadeEdit& m) {
             m.parent.ShowWindow(SW_SHOW);
             m.edit.MoveWindow(RECT{5, 5, 205, 65});
             m.edit.ShowWindow(SW_SHOW);
         },
         true},
        {"shown with its parent",
         [](MadeEdit& m) {
             // The control is shown while its parent is still hidden and becomes visible through
             // the parent, the reverse of the case before. The editor must exist by the end of
             // both orders.
             m.edit.ShowWindow(SW_SHOW);
             m.parent.ShowWindow(SW_SHOW);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair for each case, each control in its own parent, so that neither settings nor
        // logged notifications carry over.
        MadeEdit early(true);
        MadeEdit late(false);
        ASSERT_NE(early.Editor(), nullptr);
        EXPECT_EQ(late.Editor(), nullptr);
        c.before(early);
        c.before(late);
        // A shown window shows its editor; until then nothing made it.
        EXPECT_EQ(late.Editor() != nullptr, c.shows);
        if (c.shows) {
            EXPECT_TRUE(late.Editor()->isVisible());
        }
        // Before any edit the late control answers as an empty editor.
        EXPECT_EQ(late.edit.GetTextLength(), early.edit.GetTextLength());
        EXPECT_EQ(late.edit.GetWindowText(), early.edit.GetWindowText());
        const EditOutcome a = early.Run();
        const EditOutcome b = late.Run();
        EXPECT_EQ(a.seen, b.seen);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.selStart, b.selStart);
        EXPECT_EQ(a.selEnd, b.selEnd);
        EXPECT_EQ(a.positions, b.positions);
        EXPECT_EQ(a.lineHeights, b.lineHeights);
        EXPECT_EQ(a.formatMask, b.formatMask);
        EXPECT_EQ(a.effects, b.effects);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.viewGeometry, b.viewGeometry);
        EXPECT_EQ(a.viewport, b.viewport);
        EXPECT_EQ(a.base, b.base);
        EXPECT_EQ(a.highlight, b.highlight);
        EXPECT_EQ(a.visible, b.visible);
        EXPECT_EQ(a.updates, b.updates);
        EXPECT_EQ(a.overwrite, b.overwrite);
        // The lines above name the field that differs. This one also covers a field added to
        // EditOutcome without a line of its own.
        EXPECT_TRUE(a == b);
    }
}
