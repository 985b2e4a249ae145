// Key events as the window system delivers them: the scan code of the native key code (X key
// codes, as the X server sends them) or of the key, a held key as repeated key-downs and one
// key-up, and the left Shift key's state in the drawing view.

#include "platform/framework/key_data.h"
#include "platform/framework/wnd.h"
#include "platform/framework/wnd_host.h"
#include "interaction/keys_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <vector>

namespace {

struct KeyMessage {
    bool down;
    UINT key;
    UINT repeat;
    UINT flags;
};

/// A window that notes its key messages.
class CKeyNotingWnd : public CWnd {
public:
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override
    {
        m_Messages.push_back({true, key, repeat, flags});
    }
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override
    {
        m_Messages.push_back({false, key, repeat, flags});
    }
    std::vector<KeyMessage> m_Messages;
};

void Send(CWnd& window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 native,
          bool autoRepeat)
{
    QKeyEvent event(type, key, modifiers, native, 0, 0, QString(), autoRepeat);
    QApplication::sendEvent(window.GetHost(), &event);
}

} // namespace

TEST(KeyEvents, ScanCodesOfXKeyCodesAndOfKeys)
{
    const struct {
        UINT x;
        UINT scan;
        bool extended;
    } xCodes[] = {
        {50, 0x2A, false}, // left Shift
        {62, 0x36, false}, // right Shift
        {9, 0x01, false},  // Esc
        {38, 0x1E, false}, // A
        {96, 0x58, false}, // F12
        {113, 0x4B, true}, // Left
        {111, 0x48, true}, // Up
        {114, 0x4D, true}, // Right
        {116, 0x50, true}, // Down
        {105, 0x1D, true}, // right Ctrl
        {0, 0, false},     // none
        {250, 0, false},   // unknown
    };
    for (const auto& c : xCodes) {
        bool extended = !c.extended;
        EXPECT_EQ(ScanCodeOfXKeycode(c.x, extended), c.scan) << c.x;
        EXPECT_EQ(extended, c.extended) << c.x;
    }
    const struct {
        int key;
        UINT scan;
        bool extended;
    } keys[] = {
        {VK_SHIFT, 0x2A, false}, {VK_CONTROL, 0x1D, false}, {'A', 0x1E, false},
        {'Z', 0x2C, false},      {'1', 0x02, false},        {VK_LEFT, 0x4B, true},
        {VK_DOWN, 0x50, true},   {VK_DELETE, 0x53, true},   {0x70, 0x3B, false}, // F1
        {0x0A, 0, false},
    };
    for (const auto& c : keys) {
        bool extended = !c.extended;
        EXPECT_EQ(ScanCodeOfVirtualKey(c.key, extended), c.scan) << c.key;
        EXPECT_EQ(extended, c.extended) << c.key;
    }
    // The data word: repeat count 1, the scan code, the extended, previous-state and release
    // bits.
    EXPECT_EQ(MakeKeyData(0x4D, true, false, false), LPARAM{0x014D0001});
    EXPECT_EQ(MakeKeyData(0x4D, true, true, false), LPARAM{0x414D0001});
    EXPECT_EQ(MakeKeyData(0x2A, false, false, true), LPARAM{0xC02A0001});
}

// A held key: the press and its repeats are key-downs (the repeats with the key already down);
// the toolkit's repeated releases are dropped and the real release is the one key-up.
TEST(KeyEvents, HeldKeyIsRepeatedKeyDownsAndOneKeyUp)
{
    CKeyNotingWnd window;
    ASSERT_TRUE(window.CreateEx(0, RECT{0, 0, 50, 40}, nullptr, 0));
    ASSERT_NE(window.GetHost(), nullptr);
    Send(window, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, 114, false);
    for (int i = 0; i < 2; ++i) {
        Send(window, QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, 114, true);
        Send(window, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, 114, true);
    }
    EXPECT_LT(GetKeyState(VK_RIGHT), 0);
    Send(window, QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, 114, false);
    EXPECT_GE(GetKeyState(VK_RIGHT), 0);

    ASSERT_EQ(window.m_Messages.size(), 4U);
    for (std::size_t i = 0; i < 3; ++i) {
        const KeyMessage& m = window.m_Messages[i];
        EXPECT_TRUE(m.down);
        EXPECT_EQ(m.key, static_cast<UINT>(VK_RIGHT));
        EXPECT_EQ(m.repeat, 1U);
        EXPECT_EQ(m.flags & 0xFF, 0x4DU);
        EXPECT_NE(m.flags & 0x100, 0U);                 // extended
        EXPECT_EQ((m.flags & 0x4000) != 0, i > 0) << i; // the key was already down
    }
    const KeyMessage& up = window.m_Messages.back();
    EXPECT_FALSE(up.down);
    EXPECT_EQ(up.key, static_cast<UINT>(VK_RIGHT));
    EXPECT_EQ(up.flags & 0xFF, 0x4DU);
    EXPECT_NE(up.flags & 0x8000, 0U); // released
}

// The view keeps the left Shift key's state from the scan code: X key code 50 is the left Shift
// key, 62 the right one; an event without a native code counts as the left key.
TEST(KeyEvents, ViewFollowsTheLeftShiftKey)
{
    const struct {
        quint32 native;
        bool left;
    } cases[] = {{50, true}, {62, false}, {0, true}};
    for (const auto& c : cases) {
        KeyWindow window;
        ASSERT_NE(window.view.GetHost(), nullptr);
        Send(window.view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, c.native, false);
        EXPECT_EQ(window.view.m_bLeftShiftDown != 0, c.left) << c.native;
        Send(window.view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, c.native, true);
        EXPECT_EQ(window.view.m_bLeftShiftDown != 0, c.left) << c.native;
        Send(window.view, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, c.native, false);
        EXPECT_FALSE(window.view.m_bLeftShiftDown) << c.native;
    }
}

// Keys through the window system move the selection as the messages do: one step per held key.
TEST(KeyEvents, HeldArrowThroughTheWindowMovesAndMakesOneStep)
{
    KeyWindow window;
    CFigure& box = window.AddRectangle({100, 500}, {100, 200}, display_colors::kRed);
    window.Select({&box});
    Send(window.view, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, 114, false);
    Send(window.view, QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, 114, true);
    Send(window.view, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, 114, true);
    EXPECT_EQ(window.Steps(), 0);
    Send(window.view, QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, 114, false);
    EXPECT_EQ(window.Steps(), 1);
    EXPECT_NEAR(KeyWindow::Bounds(box).right, 205.0, 1e-9);
}
