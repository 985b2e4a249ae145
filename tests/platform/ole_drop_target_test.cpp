// The drop target on the desktop's drag events, and the multimedia timers of a drag.

#include "platform/framework/multimedia_timer.h"
#include "platform/framework/ole_drop_target.h"
#include "platform/framework/view.h"
#include "platform/framework/wnd_host.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Multimedia timers

std::vector<UINT>& Calls()
{
    // One list shared by both timer tests, since a plain callback has nowhere to keep its own;
    // each test clears it before setting timers.
    static std::vector<UINT> calls;
    return calls;
}

// Logs the id of the timer that ticked. The user value picks the behaviour: 0 just logs, 1 also
// kills the timer from inside its own call.
void Record(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    Calls().push_back(id);
    if (user == 1)
        timeKillEvent(id); // a procedure that stops its own timer
}

// Ticks are forced with FireMultimediaTimer and the test does not call processEvents, so the order
// of calls does not depend on the delays.
TEST(MultimediaTimer, OneShotEndsWithItsTickPeriodicGoesOnUntilKilled)
{
    Calls().clear();
    const UINT once = timeSetEvent(250, 0, Record, 0, TIME_ONESHOT);
    const UINT every = timeSetEvent(150, 5, Record, 0, TIME_PERIODIC);
    ASSERT_NE(once, 0u);
    ASSERT_NE(every, 0u);
    EXPECT_NE(once, every);
    EXPECT_EQ(GetMultimediaTimerDelay(once), 250u);
    EXPECT_TRUE(FireMultimediaTimer(once));
    EXPECT_FALSE(IsMultimediaTimerRunning(once));
    EXPECT_FALSE(FireMultimediaTimer(once));
    EXPECT_TRUE(FireMultimediaTimer(every));
    EXPECT_TRUE(FireMultimediaTimer(every));
    EXPECT_EQ(timeKillEvent(every), TIMERR_NOERROR);
    EXPECT_FALSE(FireMultimediaTimer(every));
    // The first kill already gave the id up, so a second one is an error and not a silent success.
    EXPECT_EQ(timeKillEvent(every), MMSYSERR_INVALPARAM);
    // Five fires were tried but only three are logged: the second fire of the one-shot and the
    // fire after the kill returned false without reaching Record.
    EXPECT_EQ(Calls(), (std::vector<UINT>{once, every, every}));
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_ONESHOT), 0u);

    // User value 1 makes Record kill the timer during its first tick. The fire must still report
    // true, as the procedure was called, and the periodic timer must be gone afterwards.
    const UINT self = timeSetEvent(150, 5, Record, 1, TIME_PERIODIC);
    EXPECT_TRUE(FireMultimediaTimer(self));
    EXPECT_FALSE(IsMultimediaTimerRunning(self));
}

TEST(MultimediaTimer, TheEventLoopFiresAndAKilledTimerNeverCalls)
{
    Calls().clear();
    const UINT fired = timeSetEvent(1, 0, Record, 0, TIME_ONESHOT);
    // Periodic at 1 ms, so a kill that failed would give this timer many chances to show up in the
    // list.
    const UINT killed = timeSetEvent(1, 0, Record, 0, TIME_PERIODIC);
    timeKillEvent(killed);
    QElapsedTimer clock;
    clock.start();
    // Polls until the first call arrives; the 5000 ms cap turns a timer that does not fire into a
    // failed check instead of a hang.
    while (Calls().empty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Further passes after the first call give a stray tick of the killed timer, or a second one
    // of the one-shot, time to be logged before the exact comparison.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(Calls(), std::vector<UINT>{fired});
}

// ---- The drop target

/// A view that notes the drag events it is given and answers the effect it is told.
class CDropView : public CView {
public:
    void OnDraw(CDC*) override {}
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point) override
    {
        return Note("enter", data, keyState, point);
    }
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, CPoint point) override
    {
        return Note("over", data, keyState, point);
    }
    void OnDragLeave() override { events.push_back("leave"); }
    // The effect handed in becomes part of the logged name, so 32 is noted as "drop 32". The key
    // state is noted as 0, and the answer comes from dropResult, not from effect.
    BOOL OnDrop(COleDataObject* data, DROPEFFECT dropped, CPoint point) override
    {
        Note("drop " + std::to_string(dropped), data, 0, point);
        return dropResult;
    }

    // Common path of enter, over and drop: logs the event, keeps its keys and point, and reads the
    // text afresh. Clearing text first means a failed read leaves it empty instead of showing the
    // previous event's text.
    DROPEFFECT Note(const std::string& what, COleDataObject* data, DWORD keyState, CPoint point)
    {
        events.push_back(what);
        lastKeys = keyState;
        lastPoint = point;
        text.clear();
        std::vector<BYTE> bytes;
        // The last byte is the terminating zero and is cut off: "dragged" comes as 8 bytes and 7
        // are kept. The check for empty keeps end() - 1 valid.
        if (data && data->GetBytes(CF_TEXT, bytes, 1000) && !bytes.empty())
            text.assign(bytes.begin(), bytes.end() - 1);
        return effect;
    }

    std::vector<std::string> events;
    DWORD lastKeys = 0;
    CPoint lastPoint;
    std::string text;
    DROPEFFECT effect = DROPEFFECT_NONE;
    BOOL dropResult = TRUE;
};

struct DropFixture {
    DropFixture()
    {
        // EXPECT is used because ASSERT macros cannot return from a constructor. The window must
        // be created before Widget() is used, which dereferences the host.
        EXPECT_TRUE(view.CreateEx(0, RECT{0, 0, 200, 100}, nullptr, 0));
        EXPECT_TRUE(target.Register(&view));
    }
    QWidget& Widget() { return *view.GetHost(); }
    // sendEvent delivers before it returns, so a test can check the event and the view on the next
    // line.
    bool Send(QEvent& event) { return QCoreApplication::sendEvent(&Widget(), &event); }

    CDropView view;
    // Declared after the view so that it is destroyed first, while the view it is registered with
    // still exists.
    COleDropTarget target;
};

TEST(OleDropTarget, DesktopDragEventsReachTheViewWithTheDataKeysAndPoint)
{
    DropFixture fixture;
    EXPECT_TRUE(fixture.Widget().acceptDrops());
    QMimeData mime;
    mime.setText("dragged");
    fixture.view.effect = DROPEFFECT_NONE;
    QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::ControlModifier);
    fixture.Send(enter);
    // The enter is accepted even with no effect: the desktop sends no moves otherwise.
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(fixture.view.text, "dragged");
    EXPECT_EQ(fixture.view.lastKeys, DWORD{MK_LBUTTON | MK_CONTROL});
    EXPECT_EQ(fixture.view.lastPoint, CPoint(10, 20));

    struct Case {
        DROPEFFECT effect;
        Qt::KeyboardModifiers modifiers;
        bool accepted;
        Qt::DropAction action;
    };
    // 16, 32 and 64 are not standard DROPEFFECT values, yet a view may answer them: each must be
    // accepted and turned into a Qt action, 32 into a move, 16 and 64 into a copy. The action of
    // the refused row is not compared.
    for (const Case& c : {Case{DROPEFFECT_NONE, Qt::NoModifier, false, Qt::IgnoreAction},
                          Case{DROPEFFECT_MOVE, Qt::ShiftModifier, true, Qt::MoveAction},
                          Case{32, Qt::NoModifier, true, Qt::MoveAction},
                          Case{16, Qt::ControlModifier, true, Qt::CopyAction},
                          Case{64, Qt::NoModifier, true, Qt::CopyAction},
                          Case{DROPEFFECT_LINK, Qt::ControlModifier | Qt::ShiftModifier, true,
                               Qt::LinkAction}}) {
        SCOPED_TRACE(c.effect);
        fixture.view.effect = c.effect;
        // Copy, move and link are all offered, so the expected action of each accepted row is one
        // the drag allows.
        QDragMoveEvent move(QPoint(30, 40), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                            &mime, Qt::LeftButton, c.modifiers);
        fixture.Send(move);
        EXPECT_EQ(move.isAccepted(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(move.dropAction(), c.action);
        }
        EXPECT_EQ(fixture.view.lastPoint, CPoint(30, 40));
    }
    // The answer to this last move is what the drop passes on: OnDrop receives 32, logged as "drop
    // 32", while the desktop is told of a move.
    fixture.view.effect = 32;
    QDragMoveEvent last(QPoint(50, 60), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    fixture.Send(last);
    QDropEvent drop(QPointF(50, 60), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    fixture.Send(drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    EXPECT_EQ(fixture.view.events.back(), "drop 32");
    EXPECT_EQ(fixture.view.text, "dragged");
    EXPECT_FALSE(fixture.target.IsDragging());
}

TEST(OleDropTarget, LeaveRefusedDropAndDataOfNoUseEndTheDrag)
{
    DropFixture fixture;
    QMimeData mime;
    mime.setText("x");
    {
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        fixture.Send(enter);
        QDragLeaveEvent leave;
        fixture.Send(leave);
        EXPECT_EQ(fixture.view.events, (std::vector<std::string>{"enter", "leave"}));
        EXPECT_FALSE(fixture.target.IsDragging());
    }
    {
        // A drop where the view answered no effect is a leave; a drop the view refuses is
        // reported as no effect.
        fixture.view.events.clear();
        // The effect is still the default DROPEFFECT_NONE here, so the drop must reach OnDragLeave
        // and not OnDrop.
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        fixture.Send(enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        fixture.Send(drop);
        EXPECT_FALSE(drop.isAccepted());
        EXPECT_EQ(fixture.view.events, (std::vector<std::string>{"enter", "leave"}));

        fixture.view.events.clear();
        fixture.view.effect = DROPEFFECT_COPY;
        fixture.view.dropResult = FALSE;
        QDragEnterEvent again(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        fixture.Send(again);
        QDropEvent refused(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        fixture.Send(refused);
        EXPECT_FALSE(refused.isAccepted());
        // DROPEFFECT_COPY is 1, hence "drop 1". The drop uses the answer given on enter without
        // asking OnDragOver again, and no leave follows a refused drop.
        EXPECT_EQ(fixture.view.events, (std::vector<std::string>{"enter", "drop 1"}));
    }
    {
        // File names only: nothing for the view, left to the windows behind.
        fixture.view.events.clear();
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile("/tmp/a.sgd")});
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        // Starts the event as not accepted, so the check below fails if the target accepts it.
        enter.ignore();
        fixture.Send(enter);
        EXPECT_FALSE(enter.isAccepted());
        EXPECT_TRUE(fixture.view.events.empty());
    }
}

TEST(OleDropTarget, ADragOfThisProgramIsReadFromItsDataSource)
{
    DropFixture fixture;
    COleDataSource source;
    const UINT own = RegisterClipboardFormat("Schemograph Drawing");
    // A movable block has to be locked to get a pointer and is unlocked before the source receives
    // it. Its 3 bytes carry no terminating zero, so the view compares them whole.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(block), "abc", 3);
    GlobalUnlock(block);
    source.CacheGlobalData(own, block);
    std::unique_ptr<QMimeData> mime(source.CreateMimeData());
    EXPECT_EQ(DataSourceOfMime(mime.get()), &source);
    // Mime data that no COleDataSource made, as in a drag from another program, has no source to
    // find.
    QMimeData other;
    EXPECT_EQ(DataSourceOfMime(&other), nullptr);

    // Reads the registered format while the enter is being handled, then lets the base class log
    // it. A failed read leaves seen false, as does any content other than "abc".
    struct CheckingView : CDropView {
        DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keys, CPoint point) override
        {
            std::vector<BYTE> bytes;
            seen = data->GetBytes(RegisterClipboardFormat("Schemograph Drawing"), bytes, 10) &&
                   std::string(bytes.begin(), bytes.end()) == "abc";
            return CDropView::OnDragEnter(data, keys, point);
        }
        bool seen = false;
    };
    CheckingView view;
    ASSERT_TRUE(view.CreateEx(0, RECT{0, 0, 50, 50}, nullptr, 0));
    COleDropTarget target;
    ASSERT_TRUE(target.Register(&view));
    QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(view.GetHost(), &enter);
    EXPECT_TRUE(view.seen);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view.GetHost(), &leave);
    target.Revoke();
    // Revoke undoes what Register switched on: the widget no longer takes drops.
    EXPECT_FALSE(view.GetHost()->acceptDrops());
}

} // namespace
