/*
 * Drives a text edit control through synthetic Qt key events and direct calls, then checks its
 * text, formats, modes and notifications. The fixture nests three windows: a frame, a view in it
 * and the editor in the view. Protection requests and the Escape notice are read from the view's
 * lists, the insert mode notice from the frame's. Start brings the control to a known state and
 * empties the lists of codes and requests, so what follows is due to the test's own steps.
 */
#include "platform/framework/menu.h"
#include "platform/framework/wnd_host.h"
#include "text/editing/text_edit_ctrl.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

/// A window that notes the notification codes it gets (ids too) and answers 0.
class CNoteWnd : public CWnd, public CNotifyTarget {
public:
    // Records the code and id of each notification. The answer 0 to EN_PROTECTED lets the change
    // go ahead, so protected text can still be edited here.
    LRESULT OnNotify(NMHDR* header) override
    {
        m_Codes.push_back(header->code);
        m_Ids.push_back(header->idFrom);
        if (header->code == EN_PROTECTED) {
            // The cast relies on ENPROTECTED starting with its NMHDR, and holds only because the
            // code was checked first.
            const auto* request = reinterpret_cast<ENPROTECTED*>(header);
            m_Asked.push_back({request->msg, request->chrg.cpMin, request->chrg.cpMax});
        }
        return 0;
    }

    struct Ask {
        UINT msg;
        LONG min;
        LONG max;
        // Lets a test compare a whole list of requests in one EXPECT_EQ.
        bool operator==(const Ask&) const = default;
    };
    std::vector<int> m_Codes;
    std::vector<UINT> m_Ids;
    std::vector<Ask> m_Asked;
};

/// The main window, the view between, and the editor as the view's child 1172.
class TextEditCtrlTest : public ::testing::Test {
protected:
    // The windows are created from the outside in, as each one needs its parent. The checks are
    // EXPECT because gtest's fatal assertions cannot be used in a constructor.
    TextEditCtrlTest()
    {
        EXPECT_TRUE(m_Frame.CreateEx(0, RECT{50, 40, 450, 340}, nullptr, 0));
        EXPECT_TRUE(m_View.CreateEx(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &m_Frame, 1));
        EXPECT_TRUE(m_Edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{20, 30, 220, 90},
                                  &m_View, 1172));
        // The mask chooses what the editor reports. Without ENM_PROTECTED the view would not be
        // asked, and the checks of m_Asked would find nothing.
        m_Edit.SetEventMask(ENM_CHANGE | ENM_PROTECTED | ENM_SELCHANGE | ENM_REQUESTRESIZE);
        CHARFORMAT format;
        format.dwMask = CFM_ALL;
        // Heights are in twips, 20 to a point, so 200 is 10 points.
        format.yHeight = 200;
        // With protection in the default format, text set or typed later is protected too, and
        // changing it raises a request to the view.
        format.dwEffects = CFE_PROTECTED;
        std::snprintf(format.szFaceName, sizeof(format.szFaceName), "Arial");
        m_Edit.SetDefaultCharFormat(format);
    }

    QTextEdit* Editor() { return m_Edit.GetHost()->findChild<QTextEdit*>(); }

    // Sends the press and the release to the inner Qt widget. sendEvent delivers at once, so the
    // effect can be checked as soon as this returns.
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QCoreApplication::sendEvent(Editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
        QCoreApplication::sendEvent(Editor(), &release);
    }

    // The lists are emptied last, because setting the text and the selection may itself be
    // reported. m_Ids is not emptied, so look only at its last entry. The insert and overwrite
    // modes are not touched either.
    void Start(const std::string& text, long start, long end)
    {
        m_Edit.SetWindowText(text);
        m_Edit.SetSel(start, end);
        m_Edit.ResetTracking();
        m_View.m_Codes.clear();
        m_View.m_Asked.clear();
        m_Frame.m_Codes.clear();
    }

    // Reads the format by selecting the one character after the position. The selection stays
    // there, so set the caret again before typing.
    DWORD EffectsAt(long position)
    {
        m_Edit.SetSel(position, position + 1);
        CHARFORMAT format;
        m_Edit.GetSelectionCharFormat(format);
        return format.dwEffects;
    }

    // Members are destroyed in reverse order, so the editor goes before its view and the view
    // before the frame.
    CNoteWnd m_Frame;
    CNoteWnd m_View;
    CTextEditCtrl m_Edit;
};

/// Answers pop-up menus for one test, noting the menu, point and owner.
class MenuNote {
public:
    MenuNote()
    {
        // The hook takes the place of showing a menu, and its result 0 means that no command was
        // chosen. It captures this object, which is why copying is deleted.
        m_Previous = SetTrackPopupMenuHook([this](const CMenu& menu, int x, int y, CWnd* owner) {
            m_Items = menu.GetItems();
            m_Point = CPoint(x, y);
            m_pOwner = owner;
            ++m_Shown;
            return 0u;
        });
    }
    // Puts the former hook back, since the one set here must not outlive the object it points to.
    ~MenuNote() { SetTrackPopupMenuHook(std::move(m_Previous)); }
    MenuNote(const MenuNote&) = delete;
    MenuNote& operator=(const MenuNote&) = delete;

    std::vector<CMenu::Item> m_Items;
    CPoint m_Point;
    CWnd* m_pOwner = nullptr;
    int m_Shown = 0;

private:
    TrackPopupMenuHook m_Previous;
};

} // namespace

TEST_F(TextEditCtrlTest, EnterAndControlMStartALineInTheCaretsFormat)
{
    for (const bool controlM : {false, true}) {
        SCOPED_TRACE(controlM ? "Ctrl+M" : "Enter");
        Start("abc def", 0, 3);
        CHARFORMAT bold;
        bold.dwMask = CFM_BOLD;
        bold.dwEffects = CFE_BOLD;
        m_Edit.SetSelectionCharFormat(bold);
        // Drops whatever the formatting asked, so that the list holds only the request made by the
        // key.
        m_View.m_Asked.clear();
        if (controlM)
            Key(Qt::Key_M, Qt::ControlModifier);
        else
            Key(Qt::Key_Return, Qt::NoModifier, "\r");
        // The selected "abc" gives way to one line feed, which leaves the caret at 1.
        EXPECT_EQ(m_Edit.GetWindowText(), "\n def");
        // The line feed went in as a replacement of the selection, asked first.
        EXPECT_EQ(m_View.m_Asked, (std::vector<CNoteWnd::Ask>{{EM_REPLACESEL, 0, 3}}));
        Key(Qt::Key_X, Qt::NoModifier, "x");
        EXPECT_EQ(m_Edit.GetWindowText(), "\nx def");
        // In "\nx def" the typed x is at 1 and takes the bold of the replaced text, while the d at
        // 3 was never bold.
        EXPECT_EQ(EffectsAt(1) & CFE_BOLD, CFE_BOLD);
        EXPECT_EQ(EffectsAt(3) & CFE_BOLD, 0U);
    }
    // M without Ctrl is an ordinary letter.
    Start("", 0, 0);
    Key(Qt::Key_M, Qt::NoModifier, "m");
    EXPECT_EQ(m_Edit.GetWindowText(), "m");
}

TEST_F(TextEditCtrlTest, InsertKeyTogglesTheModeAndTellsTheMainWindow)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool toggles;
        const char* after; // the text after the key; clipboard "Z" for Shift+Insert
    };
    const Case cases[] = {
        {"Insert", Qt::NoModifier, true, "abc"},
        {"Shift+Insert pastes", Qt::ShiftModifier, false, "aZbc"},
        {"Ctrl+Insert copies", Qt::ControlModifier, false, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, so that no case depends on what an earlier one left on the
        // clipboard.
        QGuiApplication::clipboard()->setText("Z");
        Start("abc", 1, 1);
        // Insert and overwrite mode are set and read separately, so both are put to their starting
        // values before each key.
        m_Edit.SetInsertMode(TRUE);
        m_Edit.SetOverwriteMode(FALSE);
        Key(Qt::Key_Insert, c.modifiers);
        EXPECT_EQ(m_Edit.GetInsertMode(), c.toggles ? FALSE : TRUE);
        EXPECT_EQ(m_Edit.GetOverwriteMode(), c.toggles ? TRUE : FALSE);
        EXPECT_EQ(m_Edit.GetWindowText(), c.after);
        // A key that toggles sends the frame exactly one notice. The two that do not toggle must
        // send it nothing.
        const std::vector<int> expected =
            c.toggles ? std::vector<int>{CTextEditCtrl::kInsertModeNotify} : std::vector<int>{};
        EXPECT_EQ(m_Frame.m_Codes, expected);
    }
    // In overtype a typed character takes the next one's place, but never a line end.
    Start("abc\nd", 1, 1);
    m_Edit.SetOverwriteMode(TRUE);
    Key(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(m_Edit.GetWindowText(), "axc\nd");
    // Position 3 is just before the line feed in "axc\nd". The y is therefore inserted and the
    // lines stay apart, whereas the x at 1 replaced the b.
    m_Edit.SetSel(3, 3);
    Key(Qt::Key_Y, Qt::NoModifier, "y");
    EXPECT_EQ(m_Edit.GetWindowText(), "axcy\nd");
}

TEST_F(TextEditCtrlTest, SyncInsertModeSwitchesTheControlWithoutTellingTheMainWindow)
{
    // gtest builds a new fixture for each test, so the control is still in the insert mode it was
    // created with.
    Start("ab", 0, 0);
    m_Edit.SyncInsertMode(TRUE); // already in insert mode: nothing
    EXPECT_EQ(m_Edit.GetOverwriteMode(), FALSE);
    EXPECT_EQ(m_Edit.GetStyleFlags(), 0);
    m_Edit.SyncInsertMode(FALSE);
    EXPECT_EQ(m_Edit.GetInsertMode(), FALSE);
    EXPECT_EQ(m_Edit.GetOverwriteMode(), TRUE);
    EXPECT_EQ(m_Edit.GetStyleFlags() & CTextEditCtrl::kIgnoreNextInsert, 0);
    EXPECT_TRUE(m_Frame.m_Codes.empty());
    m_Edit.SyncInsertMode(TRUE);
    EXPECT_EQ(m_Edit.GetOverwriteMode(), FALSE);
    EXPECT_TRUE(m_Frame.m_Codes.empty());
}

TEST_F(TextEditCtrlTest, DeleteCharsDeletesAroundTheCaretOrTheSelection)
{
    struct Case {
        long start;
        long end;
        int n;
        const char* after;
    };
    // The sign of n gives the direction and its size the count: -3 at 3 removes "abc" and leaves
    // "d". A selection is deleted whole whatever n is, so 1 and -1 both turn "abcd" into "ad". At
    // either end of the text there may be nothing to delete.
    const Case cases[] = {
        {0, 0, -1, "abcd"}, {0, 0, 1, "bcd"}, {2, 2, -1, "acd"}, {2, 2, 1, "abd"},
        {4, 4, 1, "abcd"},  {1, 3, 1, "ad"},  {1, 3, -1, "ad"},  {3, 3, -3, "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.n));
        Start("abcd", c.start, c.end);
        m_Edit.DeleteChars(c.n);
        EXPECT_EQ(m_Edit.GetWindowText(), c.after);
        // Whatever is deleted is asked first as WM_CLEAR; nothing deleted, nothing asked.
        if (std::string(c.after) == "abcd") {
            EXPECT_TRUE(m_View.m_Asked.empty());
        } else {
            ASSERT_EQ(m_View.m_Asked.size(), 1U);
            EXPECT_EQ(m_View.m_Asked[0].msg, WM_CLEAR);
        }
    }
}

TEST_F(TextEditCtrlTest, FindUniformFormatEndStopsWhereAPropertyChanges)
{
    struct Case {
        const char* name;
        long boldStart;
        long boldEnd;
        DWORD mask; // what differs
        int start;
        int end;
        int expected;
    };
    // The result is the position where the format first changes, or the end if it does not. Bold
    // on 1 to 3, searched from 1, gives 3. The empty stretch at 2 gives 3, one past its end, so
    // the answer covers at least one character.
    const Case cases[] = {
        {"first character alone differs", 0, 1, CFM_BOLD, 0, 4, 1},
        {"uniform", 0, 0, CFM_BOLD, 0, 4, 4},
        {"change inside", 2, 4, CFM_BOLD, 0, 4, 2},
        {"from inside the bold", 1, 3, CFM_BOLD, 1, 4, 3},
        {"empty stretch", 0, 0, CFM_BOLD, 2, 2, 3},
        {"size", 3, 4, CFM_SIZE, 0, 4, 3},
        {"charset", 2, 4, CFM_CHARSET, 0, 4, 2},
        {"protection is not looked at", 1, 2, CFM_PROTECTED, 0, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("abcd", 0, 0);
        if (c.boldEnd > c.boldStart) {
            // One format carries all the changed values and the mask picks which of them is
            // applied, so each row differs in a single property. In the protection row the effects
            // lack CFE_PROTECTED, which takes the protection off character 1.
            CHARFORMAT change;
            change.dwMask = c.mask;
            change.dwEffects = CFE_BOLD;
            change.yHeight = 400;
            change.bCharSet = 238;
            m_Edit.SetSel(c.boldStart, c.boldEnd);
            m_Edit.SetSelectionCharFormat(change);
        }
        CHARFORMAT format;
        EXPECT_EQ(m_Edit.FindUniformFormatEnd(format, c.start, c.end), c.expected);
        // The format handed back must have every compared property marked as valid.
        EXPECT_EQ(format.dwMask & CTextEditCtrl::kUniformMask, CTextEditCtrl::kUniformMask);
    }
}

TEST_F(TextEditCtrlTest, TabEscapeAndTheContextMenu)
{
    Start("ab", 1, 1);
    Key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(m_Edit.GetWindowText(), "a\tb");

    // Only the codes are cleared, as the text with the tab is still needed to show that Escape
    // leaves it alone.
    m_View.m_Codes.clear();
    Key(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_EQ(m_View.m_Codes, (std::vector<int>{NM_RETURN}));
    EXPECT_EQ(m_View.m_Ids.back(), 1172U);
    EXPECT_EQ(m_Edit.GetWindowText(), "a\tb");

    MenuNote menus;
    Key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.m_Shown, 1);
    // The menu opened by key appears 5 pixels right of and below the client corner, in screen
    // coordinates, and belongs to the frame, not the view.
    POINT corner{0, 0};
    m_Edit.ClientToScreen(&corner);
    EXPECT_EQ(menus.m_Point, CPoint(corner.x + 5, corner.y + 5));
    EXPECT_EQ(menus.m_pOwner, &m_Frame);
    std::vector<UINT> ids;
    for (const CMenu::Item& item : menus.m_Items)
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<UINT>{57635, 57634, 57637, 57642, 0, 1176, 1177, 1178, 0, 32926}));
    EXPECT_EQ(menus.m_Items[3].text, "Sellect &All\tCtrl+A");
    // F10 alone opens nothing; the right button's release opens it where it was released.
    Key(Qt::Key_F10);
    EXPECT_EQ(menus.m_Shown, 1);
    // The point passed in is in client coordinates, so the menu must open at the corner plus (7,
    // 9).
    m_Edit.OnRButtonUp(0, CPoint(7, 9));
    ASSERT_EQ(menus.m_Shown, 2);
    EXPECT_EQ(menus.m_Point, CPoint(corner.x + 7, corner.y + 9));
}

TEST_F(TextEditCtrlTest, TheBorderIsADottedLineInTheBorderColour)
{
    m_Edit.SetBorderColor(RGB(255, 0, 0));
    m_Edit.SetBackgroundColor(FALSE, RGB(0, 0, 255));
    m_Edit.MoveWindow(RECT{20, 30, 120, 70}, TRUE);
    const QImage grab = m_Edit.GetHost()->grab().toImage();
    ASSERT_EQ(grab.width(), 100);
    ASSERT_EQ(grab.height(), 40);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    // Every other pixel along each side, the corners shared.
    for (int x = 0; x < grab.width() - 1; ++x) {
        const QRgb expected = x % 2 == 0 ? red : blue;
        EXPECT_EQ(grab.pixel(x, 0), expected) << x;
        EXPECT_EQ(grab.pixel(x, grab.height() - 1), expected) << x;
    }
    // Stops before the bottom corner, which follows the count along the bottom row: x = 0 is even
    // and so red, though y = 39 is odd.
    for (int y = 0; y < grab.height() - 1; ++y) {
        const QRgb expected = y % 2 == 0 ? red : blue;
        EXPECT_EQ(grab.pixel(0, y), expected) << y;
    }
    // Inside the border the client area shows the background.
    EXPECT_EQ(grab.pixel(1, 1), blue);
    RECT client{0, 0, 100, 40};
    // The client area gives up one pixel on each side to the border.
    m_Edit.OnNcCalcSize(&client);
    EXPECT_EQ(client, (RECT{1, 1, 99, 39}));
}

TEST_F(TextEditCtrlTest, TrackingStateAndTheBand)
{
    m_Edit.SetTrackY1(100);
    m_Edit.SetTrackY2(161);
    struct Case {
        BYTE align;
        int height;
        int top;
    };
    // The band from 100 to 161 is 61 high. Centring 20 gives 41 / 2 = 20, so 120; the bottom gives
    // 161 - 20 = 141; the unknown value 7 acts as top. Text taller than the band sticks out above:
    // for 80, -19 / 2 is cut toward zero to -9, which gives 91.
    const Case cases[] = {{0, 20, 100}, {1, 20, 120}, {1, 21, 120}, {2, 20, 141},
                          {7, 20, 100}, {1, 80, 91},  {2, 80, 81}};
    for (const Case& c : cases) {
        m_Edit.SetVerticalAlign(c.align);
        EXPECT_EQ(m_Edit.AlignInBand(c.height), c.top) << int(c.align) << " " << c.height;
    }

    Start("abc", 3, 3);
    // Typing sets the modified flag, and the calls below give the tracked values 1, 2, 1, 4 and 3,
    // so the reset has something to undo.
    Key(Qt::Key_D, Qt::NoModifier, "d");
    m_Edit.SetLastChangeKind(CTextEditCtrl::kChangeDelete);
    m_Edit.SetLastChangeRange(1, 2);
    m_Edit.SetCommitRange(1, 4);
    m_Edit.SetReplacedLength(3);
    ASSERT_TRUE(m_Edit.GetModify());
    m_Edit.ResetTracking();
    EXPECT_FALSE(m_Edit.GetModify());
    EXPECT_EQ(m_Edit.GetLastChangeKind(), CTextEditCtrl::kChangeOther);
    EXPECT_EQ(m_Edit.GetLastChangeStart() + m_Edit.GetLastChangeEnd() + m_Edit.GetCommitStart() +
                  m_Edit.GetCommitEnd() + m_Edit.GetReplacedLength(),
              0);

    // A format given to the caret is not reported and is marked pending.
    m_View.m_Codes.clear();
    CHARFORMAT italic;
    italic.dwMask = CFM_ITALIC;
    italic.dwEffects = CFE_ITALIC;
    m_Edit.ApplyCaretFormat(italic);
    EXPECT_TRUE(m_View.m_Codes.empty());
    EXPECT_EQ(m_Edit.GetStyleFlags() & CTextEditCtrl::kCaretFormatPending,
              CTextEditCtrl::kCaretFormatPending);
    EXPECT_FALSE(m_Edit.IsNotifySuppressed());
    Key(Qt::Key_E, Qt::NoModifier, "e");
    // The text was "abcd" with the caret at its end, so the typed e is at 4.
    EXPECT_EQ(EffectsAt(4) & CFE_ITALIC, CFE_ITALIC);

    // While updating nothing is reported, and the window does not paint.
    m_View.m_Codes.clear();
    m_Edit.BeginUpdate();
    EXPECT_TRUE(m_Edit.IsUpdateLocked());
    // Both this and the replacement below are changes that the event mask would otherwise have
    // reported.
    m_Edit.SetSel(0, 0);
    m_Edit.ReplaceSel("z");
    EXPECT_TRUE(m_View.m_Codes.empty());
    m_Edit.EndUpdate();
    EXPECT_FALSE(m_Edit.IsUpdateLocked());
    m_Edit.OnInputLangChange(204);
    EXPECT_EQ(m_Edit.GetInputCharset(), 204);
    EXPECT_EQ(m_Edit.GetInputLanguageCharset(), 204);
}
