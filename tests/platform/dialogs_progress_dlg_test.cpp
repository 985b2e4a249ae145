/*
 * Drives CProgressDlg through its public calls and, once it is shown, through the Qt widgets
 * behind it. The first two tests check the position arithmetic without showing the window. The
 * next three show it and check that stepping reaches the bar without the program's event loop, and
 * the last reads the records left behind by dialogs that are gone. FindShownBar leads from a
 * caption to the widgets, so a dialog must be created and shown before the search can succeed.
 * PaintCounter, installed as an event filter, tells a real repaint from a mere change of value.
 */
#include "platform/dialogs/progress_dlg.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The shown progress window's bar, found as a user would: the visible top-level window with
// the caption.
QProgressBar* FindShownBar(const char* caption)
{
    // Hidden windows are passed over, so the same search also shows that a destroyed window has
    // left the screen.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == QString::fromLatin1(caption))
            return widget->findChild<QProgressBar*>();
    }
    return nullptr;
}

TEST(ProgressDlgTest, StepsThroughTheRangeAndStartsAgainPastItsEnd)
{
    // Passing the upper bound restarts at the lower one and does not carry the excess over: in
    // 0..10 with step 4, 8 + 4 = 12 gives 0, not 1 or 2. Landing exactly on the bound stays there,
    // as 3 does in 0..3. In the INT_MAX case the second sum does not fit an int, and the position
    // must still come out as 0.
    const struct {
        int lower;
        int upper;
        int step;
        std::vector<int> positions; // after each StepIt
    } cases[] = {
        {0, 3, 1, {1, 2, 3, 0, 1}},
        {0, 10, 4, {4, 8, 0, 4}},
        {5, 7, 1, {6, 7, 5}},
        {0, 0, 1, {0, 0}},
        {0, INT_MAX, INT_MAX, {INT_MAX, 0}},
        {10, 20, -3, {10, 10}}, // a negative step below the lower bound starts again there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " step " << c.step);
        CProgressDlg progress;
        ASSERT_TRUE(progress.Create());
        progress.SetRange(c.lower, c.upper);
        progress.SetStep(c.step);
        // Read after SetRange, because the range can move the position: in 5..7 the first step
        // must reach 6, so it has to start from 5.
        int before = progress.GetPos();
        for (const int expected : c.positions) {
            // StepIt answers the position it left, so this value trails one entry behind the
            // expected list.
            EXPECT_EQ(progress.StepIt(), before);
            EXPECT_EQ(progress.GetPos(), expected);
            before = expected;
        }
    }
}

TEST(ProgressDlgTest, RangeHoldsThePosition)
{
    CProgressDlg progress;
    progress.Create();
    progress.SetRange(0, 100000); // far beyond 16 bits: a page of many figures
    EXPECT_EQ(progress.SetPos(70000), 0);
    EXPECT_EQ(progress.GetPos(), 70000);
    // Narrowing the range pulls the position to the nearest bound, here from 70000 down to 50.
    progress.SetRange(0, 50);
    EXPECT_EQ(progress.GetPos(), 50);
    progress.SetRange(60, 10); // an upper bound below the lower one is the lower one
    int lower = 0;
    int upper = 0;
    progress.GetRange(lower, upper);
    EXPECT_EQ(lower, 60);
    EXPECT_EQ(upper, 60);
    // The range is now 60..60, so the position is lifted from 50 to the only value left.
    EXPECT_EQ(progress.GetPos(), 60);
}

TEST(ProgressDlgTest, ShownWindowShowsCaptionAndBarAndRepaintsWhileStepping)
{
    CProgressDlg progress;
    ASSERT_TRUE(progress.Create());
    // A second Create on a living window is refused, and the first window goes on working, as the
    // lines below show.
    EXPECT_FALSE(progress.Create());
    EXPECT_EQ(progress.GetWindowText(), "Process...");
    progress.SetWindowText("Open Document plan.sgd");
    progress.SetRange(0, 4);
    progress.ShowWindow(5);
    EXPECT_TRUE(progress.IsWindowVisible());
    QProgressBar* bar = FindShownBar("Open Document plan.sgd");
    ASSERT_NE(bar, nullptr);

    // The window has no message loop of its own: work queued for the program's loop waits
    // until the command that steps the window has ended.
    bool ran = false;
    // A zero timer fires only when events are processed, so the flag shows whether any call in
    // between ran the loop.
    QTimer::singleShot(0, [&ran] { ran = true; });
    progress.StepIt();
    progress.SetText("Combine...");
    progress.StepIt();
    EXPECT_FALSE(ran);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 2);

    // Running the loop now fires the timer. This shows that the flag stayed false because no
    // events were processed, and it uses up the reference to the local flag before the test
    // returns.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);

    EXPECT_TRUE(progress.DestroyWindow());
    EXPECT_FALSE(progress.IsWindowVisible());
    // The earlier bar pointer is not used from here on, since its window has been destroyed.
    EXPECT_EQ(FindShownBar("Open Document plan.sgd"), nullptr);
    EXPECT_FALSE(progress.DestroyWindow());
}

/// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The base class answers false, so the event goes on to the widget and it still paints.
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

TEST(ProgressDlgTest, TextAndStepsPaintAtOnceWithoutProcessingEvents)
{
    CProgressDlg progress(nullptr);
    ASSERT_TRUE(progress.Create());
    progress.SetRange(0, 10);
    progress.ShowWindow(5);
    QProgressBar* bar = FindShownBar("Process...");
    ASSERT_NE(bar, nullptr);
    QWidget* window = bar->window();
    QLabel* label = window->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    // The window gets on the screen while the program waits (before the command's work).
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Qt delivers paints only to an exposed window. Without this the counters below could stay at
    // zero for a reason that has nothing to do with the dialog.
    ASSERT_TRUE(window->windowHandle() && window->windowHandle()->isExposed());
    // Uses up paints still queued from showing the window, before the counters are installed.
    QCoreApplication::processEvents();

    PaintCounter barPaints;
    PaintCounter labelPaints;
    bar->installEventFilter(&barPaints);
    label->installEventFilter(&labelPaints);
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });

    progress.StepIt();
    // No events have been processed since the filter went in, so this paint must have happened
    // inside StepIt.
    EXPECT_GT(barPaints.paints, 0);
    EXPECT_EQ(bar->value(), 1);
    progress.SetText("Assembling...");
    EXPECT_GT(labelPaints.paints, 0);
    EXPECT_EQ(label->text(), QStringLiteral("Assembling..."));
    EXPECT_FALSE(ran);
    bar->removeEventFilter(&barPaints);
    label->removeEventFilter(&labelPaints);
    progress.DestroyWindow();
    // The timer's lambda refers to a local variable, so it has to fire before the test ends.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(ProgressDlgTest, ALongRunPaintsTheBarOncePerThousandthAndEndsAtTheEnd)
{
    CProgressDlg progress(nullptr);
    ASSERT_TRUE(progress.Create());
    // One thousandth of this range is 100 steps.
    constexpr int kSteps = 100000;
    progress.SetRange(0, kSteps);
    progress.ShowWindow(5);
    QProgressBar* bar = FindShownBar("Process...");
    ASSERT_NE(bar, nullptr);
    QWidget* window = bar->window();
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window->windowHandle() && window->windowHandle()->isExposed());
    QCoreApplication::processEvents();

    PaintCounter barPaints;
    bar->installEventFilter(&barPaints);
    for (int i = 0; i < kSteps / 2; ++i)
        progress.StepIt();
    EXPECT_EQ(progress.GetPos(), kSteps / 2);
    // 50000 is a whole number of thousandths, so the bar agrees with the position here; between
    // two of them it may lag behind.
    EXPECT_EQ(bar->value(), kSteps / 2);
    for (int i = kSteps / 2; i < kSteps; ++i)
        progress.StepIt();
    EXPECT_EQ(bar->value(), kSteps);
    // Each thousandth is shown (a paint or two each), not each of the steps.
    EXPECT_GE(barPaints.paints, 1000);
    // Two paints for each of 1001 positions make 2002, far below the 100000 that a paint per step
    // would give.
    EXPECT_LE(barPaints.paints, 2002);
    // A new range shows at once.
    progress.SetRange(0, 7);
    EXPECT_EQ(bar->maximum(), 7);
    bar->removeEventFilter(&barPaints);
    progress.DestroyWindow();
}

TEST(ProgressDlgTest, RecorderKeepsWhatEachWindowDidAfterItIsGone)
{
    std::vector<CProgressRecord> records;
    // The recorder is shared by the whole class and points at this local vector, so it must be
    // taken away before the vector goes.
    CProgressDlg::SetRecorder(&records);
    {
        CProgressDlg first;
        first.Create();
        first.ShowWindow(5);
        first.SetWindowText("Open Document a");
        first.SetText("line");
        first.SetRange(0, 3);
        first.StepIt();
        first.StepIt();
        CProgressDlg second; // never created
    }
    CProgressDlg::SetRecorder(nullptr);
    CProgressDlg unrecorded;
    unrecorded.Create();

    // The dialog that was never created has a record too, while the one made after the recorder
    // was removed has none.
    ASSERT_EQ(records.size(), 2u);
    // Records stand in order of construction: the second dialog is destroyed first, yet the first
    // one's record comes first.
    EXPECT_EQ(records[0].caption, "Open Document a");
    EXPECT_EQ(records[0].text, "line");
    EXPECT_EQ(records[0].lower, 0);
    EXPECT_EQ(records[0].upper, 3);
    EXPECT_EQ(records[0].steps, 2);
    EXPECT_EQ(records[0].position, 2);
    EXPECT_TRUE(records[0].created);
    EXPECT_TRUE(records[0].shown);
    // Nothing called DestroyWindow, so leaving the scope was enough to mark the window destroyed.
    EXPECT_TRUE(records[0].destroyed);
    EXPECT_FALSE(records[1].created);
    EXPECT_FALSE(records[1].shown);
}

} // namespace
