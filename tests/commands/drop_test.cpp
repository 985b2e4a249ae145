// Dropping onto a drawing view, scripted through its drop target: the effects by kind and keys,
// the XOR feedback and the window image after the drag, the scroll and hover timers, the
// previews of own figure data, pictures, metafiles and text, and the drop itself.

#include "app/app_settings.h"
#include "commands/commands_fixture.h"
#include "commands/drag_timer_procs.h"
#include "commands/transfer_support.h"
#include "document/page.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "library/library_object.h"
#include "platform/framework/multimedia_timer.h"
#include "platform/memory/global_memory.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/metafile_dc.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "render/dib_file.h"
#include "storage/api/compound_storage_provider.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace command_ids;

// Each of the four key states keeps the left button down, as it is throughout a left-button drag;
// they differ in Ctrl and Shift alone, which is what the effect cases vary.
constexpr DWORD kNoKey = MK_LBUTTON;
constexpr DWORD kCtrl = MK_LBUTTON | MK_CONTROL;
constexpr DWORD kShift = MK_LBUTTON | MK_SHIFT;
constexpr DWORD kCtrlShift = MK_LBUTTON | MK_CONTROL | MK_SHIFT;

// Copies the bytes into a new movable block. The caller owns the handle; in this file it goes
// straight to CacheGlobalData. The lock gives the address to copy to, and the unlock must follow
// before the handle is passed on, since a movable block is handed over unlocked.
HGLOBAL Block(const std::vector<BYTE>& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes; the cut-to-nothing and broken-data cases rely on empty input getting through here.
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

/// A data source holding copies of every format of another, rendered now.
std::unique_ptr<COleDataSource> Rendered(COleDataSource& from)
{
    // The copy is needed because the source passed in may depend on an object that is about to go:
    // OwnData and GroupReadingMembersAndItself pass what a local server item offers, and return
    // only this independent copy.
    auto data = std::make_unique<COleDataSource>();
    for (const UINT format : from.GetFormats()) {
        const HGLOBAL block = from.GetData(format);
        // A format that is listed but yields no block is left out of the copy, so it is absent
        // there and not present with empty contents.
        if (!block)
            continue;
        std::vector<BYTE> bytes(GlobalSize(block));
        if (!bytes.empty())
            std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
        GlobalUnlock(block);
        data->CacheGlobalData(format, Block(bytes));
    }
    return data;
}

/// The figures as a view's drag offers them (a transfer group at scale 1), or as the library
/// bar offers one figure.
std::unique_ptr<COleDataSource> OwnData(CommandsWindow& window, const std::vector<CFigure*>& figures,
                                        bool library = false)
{
    // The two branches take different figures: the library branch wraps only the first figure and
    // ignores the rest, while the other one groups whatever is selected in the window.
    std::unique_ptr<CGroupFigure> group;
    if (library) {
        group = window.view.WrapFigureInGroup(*figures.front());
    } else {
        // The group is built from the selection, so the figures have to be selected first. This
        // changes the selection of the source window, which a caller comparing that window's state
        // must allow for.
        window.Select(figures);
        group = window.view.BuildSelectionGroup(TRUE, nullptr);
        window.view.RemoveDrawingScaleFromGroup(*group);
    }
    EXPECT_NE(group, nullptr);
    // release() ends this function's ownership, so group is null from here on and any work on it,
    // such as removing the scale or the check above, has to come before.
    CSchmSrvrItem item(&window.document, group.release(), TRUE);
    if (library) {
        // The format and the library object are set before the item is asked for its data, so that
        // the offer comes out under the library format; the in-place test looks it up by exactly
        // that format.
        item.SetNativeFormat(LibraryObjectClipboardFormat());
        item.SetLibraryObject(std::make_unique<CLibraryObject>("Box", "A box", std::vector<BYTE>{}));
    }
    // The item is a local variable and ends with this function, so its offer is copied into plain
    // blocks before returning.
    std::unique_ptr<COleDataSource> offered = item.OnGetClipboardData(FALSE, nullptr, nullptr);
    return Rendered(*offered);
}

// Builds a data source from literal bytes, one block per pair. Since nothing checks the bytes, the
// tests can use it for damaged, cut and unknown data as well as for good data.
std::unique_ptr<COleDataSource> Formats(const std::vector<std::pair<UINT, std::vector<BYTE>>>& formats)
{
    auto data = std::make_unique<COleDataSource>();
    for (const auto& [format, bytes] : formats)
        data->CacheGlobalData(format, Block(bytes));
    return data;
}

// Clipboard text ends with a zero byte, so "Hello" becomes 6 bytes and "" becomes a single zero: a
// text block that exists but holds no character, which is the "nothing to show" case.
std::vector<BYTE> TextBytes(const std::string& text)
{
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Makes a 24-bit bitmap of the given size and returns its packed bytes. The temporary block is
// owned here, so it is freed once its contents are in the vector; the pixels are not set, as the
// tests use only kind, size and place.
std::vector<BYTE> DibBytes(int width, int height)
{
    const HGLOBAL dib = CreateDib(24, width, height);
    std::vector<BYTE> bytes(GlobalSize(dib));
    std::memcpy(bytes.data(), GlobalLock(dib), bytes.size());
    GlobalUnlock(dib);
    GlobalFree(dib);
    return bytes;
}

// Records one rectangle into a metafile held in memory and returns its bytes. The span only looks
// into the metafile behind the handle, so the copy into the vector must be made before the handle
// is deleted.
std::vector<BYTE> EmfBytes()
{
    std::unique_ptr<CMetaFileDC> dc = CreateEnhMetaFile(nullptr, nullptr, nullptr, "test\0\0");
    dc->Rectangle(0, 0, 200, 100);
    const HENHMETAFILE emf = CloseEnhMetaFile(std::move(dc));
    const std::span<const BYTE> span = GetEnhMetaFileBytes(emf);
    std::vector<BYTE> bytes(span.begin(), span.end());
    DeleteEnhMetaFile(emf);
    return bytes;
}

// The middle of the figure's bounds, not its pin: bounds from (10, 20) to (110, 80) give (60, 50).
// The library test compares the pin itself instead, through OriginX and OriginY.
CDPoint Centre(CFigure* figure)
{
    return CDPoint((figure->GetBoundsMin().x + figure->GetBoundsMax().x) / 2,
                   (figure->GetBoundsMin().y + figure->GetBoundsMax().y) / 2);
}

// The extent of the bounds, so bounds from (10, 20) to (110, 80) give (100, 60). For a turned
// figure this is the box around it and not its own width and height.
CDPoint Size(CFigure* figure)
{
    return CDPoint(figure->GetBoundsMax().x - figure->GetBoundsMin().x,
                   figure->GetBoundsMax().y - figure->GetBoundsMin().y);
}

/// A drop target window: laid out, snapping off, the drag record clean.
struct DropWindow : CommandsWindow {
    // Snapping has to be off because the tests compare drop positions with the pointer to within
    // 1e-6; a snapped position would be off by up to a part of the ruler step.
    DropWindow()
    {
        view.m_dRulerStepX = 10.0;
        view.m_bSnap = FALSE;
        // The drag record is reached through a free function and does not belong to the window, so
        // it would carry over from one test to the next. A test that fills it in must do so after
        // its last DropWindow is made, as each new one clears it.
        GetDragRecord() = CDragRecord{};
    }
    // A derived destructor body runs before the base is destroyed, so the record drops its
    // pointers, such as startView, while the view they point to still exists.
    ~DropWindow() { GetDragRecord() = CDragRecord{}; }

    COleDropTarget& Target() { return view.m_DropTarget; }
    // Enter, Over, Leave and Drop drive the drop target in the order a real drag does: one Enter,
    // any number of Over calls, then either Leave or Drop. The view keeps the preview between
    // these calls, so a script that skips the end leaves it alive.
    DROPEFFECT Enter(COleDataSource& data, CPoint point, DWORD keys = kNoKey)
    {
        return Target().BeginDrag(nullptr, &data, keys, point);
    }
    DROPEFFECT Over(CPoint point, DWORD keys = kNoKey) { return Target().ContinueDrag(keys, point); }
    void Leave() { Target().EndDragOutside(); }
    DROPEFFECT Drop(CPoint point) { return Target().FinishDrag(point); }

    // Turns a point of the window in pixels into document coordinates under the window's present
    // scroll position and scale. The conversion also changes its argument in place, which is why
    // it gets a local copy here; the two-view test uses that in-place result.
    CDPoint DocumentPoint(CPoint point)
    {
        CDPoint page(point.x, point.y);
        return Context().DeviceToDocPoint(page);
    }
    // The view's own list, by reference, not a copy. A leave empties it, so figure pointers or ids
    // needed afterwards have to be taken out before the leave.
    std::vector<CFigure*>& Preview() { return view.m_PreviewFigures; }
};

// Checks x and y separately, so the tolerance applies to each axis and not to the distance; the
// label tells which of several positions in a test was off.
void ExpectDropNear(CDPoint actual, CDPoint expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// ---- Effects

TEST(DropTarget, EffectsFollowTheKindOfDataAndTheKeys)
{
    // The dragged box comes from a window of its own, so the view under test is not the source of
    // the drag, which would answer with no effect.
    CommandsWindow source;
    CFigure* box = source.Box({100, 100});
    struct Case {
        const char* name;
        int kind; // 0 own figures, 1 library object, 2 text
        DWORD keys;
        DROPEFFECT effect;
        int cursor; // 0: not checked
    };
    // Own figures answer 32 or 16 and a library object 64, whatever the keys, in place of the OLE
    // values copy 1, move 2 and link 4. Text follows the usual OLE keys: Shift moves, Ctrl with
    // Shift links, Ctrl or no key copies.
    const Case cases[] = {
        {"own data, no key: moved", 0, kNoKey, 32, 379},
        {"own data, Ctrl: copied", 0, kCtrl, 16, 264},
        {"own data, Shift alone: moved", 0, kShift, 32, 379},
        {"library object", 1, kNoKey, 64, 379},
        {"library object with Ctrl and Shift", 1, kCtrlShift, 64, 379},
        {"text, Shift", 2, kShift, DROPEFFECT_MOVE, 0},
        {"text, Ctrl and Shift", 2, kCtrlShift, DROPEFFECT_LINK, 0},
        {"text, Ctrl", 2, kCtrl, DROPEFFECT_COPY, 0},
        {"text, no key", 2, kNoKey, DROPEFFECT_COPY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropWindow window;
        // Kind 2 offers text alone; kinds 0 and 1 share OwnData and differ in its library flag.
        std::unique_ptr<COleDataSource> data =
            c.kind == 2 ? Formats({{CF_TEXT, TextBytes("Hello")}}) : OwnData(source, {box}, c.kind == 1);
        // Cleared so that a cursor id found after the move must have been set by this drag and is
        // not left over from the window's setup.
        window.view.m_nCursorId = 0;
        // Without OLE nothing can be embedded: the enter itself reports no effect.
        EXPECT_EQ(window.Enter(*data, CPoint(200, 150), c.keys), DROPEFFECT_NONE);
        // The view numbers its kinds differently from the table: own figures (0) are 1 there, a
        // library object (1) is 5 and text (2) stays 2.
        EXPECT_EQ(window.view.m_nDropKind, c.kind == 0 ? 1 : c.kind == 1 ? 5 : 2);
        // The pointer goes 10 pixels to the right of the enter point, so this counts as a real
        // move; the repeated call below then covers the path for an unchanged point.
        EXPECT_EQ(window.Over(CPoint(210, 150), c.keys), c.effect);
        EXPECT_EQ(window.view.m_dwLastDropEffect, c.effect);
        if (c.cursor != 0) {
            EXPECT_EQ(window.view.m_nCursorId, c.cursor);
        }
        // The same point again answers at once, with the keys of now.
        EXPECT_EQ(window.Over(CPoint(210, 150), c.keys), c.effect);
        window.Leave();
        EXPECT_EQ(window.view.m_dwLastDropEffect, DROPEFFECT_NONE);
        EXPECT_TRUE(window.Preview().empty());
    }
}

TEST(DropTarget, BackOverTheSourceViewAndGroupGivesNoEffect)
{
    DropWindow window;
    CFigure* box = window.Box({100, 100});
    // The data is offered from the very window it is dropped on, the opposite of the effects test,
    // where source and target differ.
    std::unique_ptr<COleDataSource> data = OwnData(window, {box});
    // Fills in by hand what a drag started from this view would have recorded. Both the view and
    // the group it shows are set, since the test is about coming back over the same view and the
    // same group.
    GetDragRecord().startView = &window.view;
    GetDragRecord().startFigure = window.view.GetShownFigure();
    EXPECT_EQ(window.Enter(*data, CPoint(200, 150)), DROPEFFECT_NONE);
    EXPECT_EQ(GetDragRecord().currentView, &window.view);
    EXPECT_EQ(window.Over(CPoint(220, 160)), DROPEFFECT_NONE);
    EXPECT_TRUE(window.Preview().empty());
    EXPECT_EQ(window.Drop(CPoint(220, 160)), DROPEFFECT_NONE);
    // The refused drop must leave the original box alone on the page: neither a copy added nor the
    // original removed.
    EXPECT_EQ(window.Order().size(), 1u);
}

TEST(DropTarget, NothingToShowGivesNoEffectAndDamagedOwnDataSaysNothing)
{
    DropWindow window;
    CommandsWindow source;
    CFigure* box = source.Box({100, 100});
    std::unique_ptr<COleDataSource> own = OwnData(source, {box});
    // Takes the bytes of good own data and keeps the first half, so the block starts as valid data
    // and ends too early. GetData is asked for the same block each time, and the lock is released
    // before the bytes are cut.
    std::vector<BYTE> damaged(GlobalSize(own->GetData(NativeClipboardFormat())));
    std::memcpy(damaged.data(), GlobalLock(own->GetData(NativeClipboardFormat())), damaged.size());
    GlobalUnlock(own->GetData(NativeClipboardFormat()));
    damaged.resize(damaged.size() / 2);
    CMessageBoxScript boxes; // no message during the drag
    const std::vector<BYTE> empty;
    std::vector<std::pair<std::string, std::unique_ptr<COleDataSource>>> cases;
    // The bitmap beside the damaged own data is readable, yet the expected kind is 0: own data
    // that cannot be read does not make the view fall back to another format in the same offer.
    cases.emplace_back("damaged own data, a bitmap beside it",
                       Formats({{NativeClipboardFormat(), damaged}, {CF_DIB, DibBytes(10, 10)}}));
    cases.emplace_back("own data cut to nothing", Formats({{NativeClipboardFormat(), empty}}));
    cases.emplace_back("an empty text", Formats({{CF_TEXT, TextBytes("")}}));
    cases.emplace_back("a broken bitmap", Formats({{CF_DIB, std::vector<BYTE>(40, 0xFF)}}));
    cases.emplace_back("a broken metafile", Formats({{CF_ENHMETAFILE, std::vector<BYTE>(20, 1)}}));
    cases.emplace_back("an unknown format", Formats({{RegisterClipboardFormat("Other"), {1, 2, 3}}}));
    // One window serves all the cases, so each has to leave it as it was: a figure or a reserved
    // id left behind by one would show up in the next.
    for (auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        // Taken before the enter and compared after the drop: an attempt to read the data that
        // reserved ids for figures must have given them back when it failed, or the list would
        // differ.
        const std::vector<int> freeIds = window.document.GetDrawing().GetPage(0)->GetFreeIds();
        EXPECT_EQ(window.Enter(*data, CPoint(200, 150)), DROPEFFECT_NONE);
        EXPECT_EQ(window.view.m_nDropKind, 0);
        EXPECT_TRUE(window.Preview().empty());
        EXPECT_EQ(window.Over(CPoint(220, 150)), DROPEFFECT_NONE);
        EXPECT_EQ(window.Drop(CPoint(220, 150)), DROPEFFECT_NONE);
        EXPECT_TRUE(window.Order().empty());
        EXPECT_EQ(window.document.GetDrawing().GetPage(0)->GetFreeIds(), freeIds);
    }
}

// ---- Drops between views (through the drag of the selection)

/// Presses on the figure, moves it and lets it leave the window as a drag; the drag's hook
/// runs the script with the dragged data.
void DragOut(CommandsWindow& window, CFigure* figure,
             const std::function<DROPEFFECT(COleDataSource&)>& script)
{
    // The hook takes the place of the system's drag loop. StartDrag below calls it with the
    // dragged data, the script plays the part of the target, and its return value is the effect
    // the source sees as the result of the drag.
    COleDataSource::SetDragHook(
        [&script](COleDataSource& data, DROPEFFECT, COleDropSource&) { return script(data); });
    const CDPoint centre = Centre(figure);
    // The window may be a plain CommandsWindow, without DropWindow's setup, so the ruler step, the
    // snapping and the tool are set here for the gesture.
    window.view.m_dRulerStepX = 10.0;
    window.view.m_bSnap = FALSE;
    window.Context().SetToolCode(0);
    const POINT inside = window.Context().DocToDevicePoint(centre);
    window.view.OnLButtonDown(MK_LBUTTON, CPoint(inside.x, inside.y));
    window.view.OnMouseMove(MK_LBUTTON, CPoint(inside.x + 20, inside.y + 10));
    // The press and the move of 20 by 10 pixels must have begun dragging the figure before it can
    // leave the window. A fatal assertion needs a function returning void, so scripts hand their
    // results back through captured variables.
    ASSERT_EQ(window.Context().GetDragAction(), 34);
    window.view.StartDrag();
    // No button release follows in this script, so a capture taken by the press would otherwise
    // stay on the view and direct later mouse input to it.
    if (CWnd::GetCapture() == &window.view)
        CWnd::ReleaseCapture();
    window.view.StopScrollTimer();
    // The hook holds a reference to the script, which ends with this call, so it must not stay
    // installed for a later drag.
    COleDataSource::SetDragHook({});
}

/// A second view of a window's document.
struct SecondView {
    explicit SecondView(CommandsWindow& window)
    {
        const int bar = CFrameWnd::kScrollBarSize;
        // The frame is larger than the view by one scroll bar each way, which leaves room for the
        // bars beside a view of 400 by 300 pixels.
        EXPECT_TRUE(frame.CreateFrame(RECT{0, 0, 400 + bar, 300 + bar}, nullptr, true));
        // The view is attached to the window's existing document, so both views show the same
        // figures and share one undo history, which the move and copy test depends on.
        EXPECT_TRUE(view.Create(0, RECT{0, 0, 400, 300}, &frame, 1, &window.document));
        view.OnInitialUpdate();
        view.m_bSnap = FALSE;
    }
    // Declared before the view because members are destroyed in reverse order: the view goes
    // first, while its parent frame still exists.
    CRecordingFrame frame;
    CSchematView view;
};

TEST(DropTarget, BetweenTwoViewsOfOneDocumentAMoveIsOneUndoStepAndCtrlCopies)
{
    for (const bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl: copied" : "no key: moved");
        DropWindow window;
        CFigure* a = window.Box({100, 100});
        window.Select({a});
        // The model and the step count are taken after the selection and before the drag, so that
        // any change the drag makes is counted against them.
        const auto before = window.Model();
        const int steps = window.History().GetStepCount();
        SecondView second(window);
        const DWORD keys = ctrl ? kCtrl : kNoKey;
        DROPEFFECT over = 0;
        int cursor = 0;
        DragOut(window, a, [&](COleDataSource& data) {
            COleDropTarget& target = second.view.m_DropTarget;
            EXPECT_EQ(target.BeginDrag(nullptr, &data, keys, CPoint(100, 100)), DROPEFFECT_NONE);
            target.ContinueDrag(keys, CPoint(150, 120));
            over = target.ContinueDrag(keys, CPoint(200, 150));
            cursor = second.view.m_nCursorId;
            // The effect of the drop is returned to the source through the hook, and the source
            // acts on it: 32 makes it take the original away, 16 makes it keep it.
            return target.FinishDrag(CPoint(200, 150));
        });
        EXPECT_EQ(over, DROPEFFECT{ctrl ? 16u : 32u});
        EXPECT_EQ(cursor, ctrl ? 264 : 379);
        const std::vector<CFigure*> order = window.Order();
        // A copy leaves the original and adds one figure, so two; a move ends with one. Even then
        // the remaining figure is a new one and not the original put elsewhere, as the check below
        // shows.
        ASSERT_EQ(order.size(), ctrl ? 2u : 1u);
        CFigure* dropped = order.back();
        EXPECT_NE(dropped, a);
        // The point is converted by the second view, since it was given in that view's pixels and
        // the two views may be scrolled differently.
        CDPoint pointer(200, 150);
        second.view.GetContext()->DeviceToDocPoint(pointer);
        ExpectDropNear(Centre(dropped), pointer, 1e-6, "the drop point");
        EXPECT_EQ(second.view.GetSelectedFigures(), std::vector<CFigure*>{dropped});
        // Removing the original and adding the new figure happen in different views but must end
        // up in a single step, closed by the end of the drag, so that one Undo restores both.
        EXPECT_EQ(window.History().GetStepCount(), steps + 1);
        EXPECT_EQ(window.History().GetRecordingStep(), nullptr);
        window.Run(kUndo);
        ExpectSameDocument(window.Model(), before, "after one Undo", 1e-6);
    }
}

TEST(DropTarget, AnotherDocumentTakesTheFiguresAsItsOwnStep)
{
    DropWindow window;
    DropWindow other;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    window.Select({a, b});
    DragOut(window, a, [&](COleDataSource& data) {
        other.Enter(data, CPoint(100, 100));
        other.Over(CPoint(200, 150));
        return other.Drop(CPoint(200, 150));
    });
    // The drop came without Ctrl, so it is a move: the source document loses both boxes although
    // they land in another document.
    EXPECT_TRUE(window.Order().empty());
    ASSERT_EQ(other.Order().size(), 2u);
    // The block's centre lies at the pointer; the distance between the figures stays.
    const CDPoint pointer = other.DocumentPoint(CPoint(200, 150));
    // The block's corners are taken from the minimum of the first figure and the maximum of the
    // second. This works because the two boxes lie side by side with the first on the left, and
    // the drop keeps their order.
    const CDPoint middle((other.Order()[0]->GetBoundsMin().x + other.Order()[1]->GetBoundsMax().x) / 2,
                         (other.Order()[0]->GetBoundsMin().y + other.Order()[1]->GetBoundsMax().y) / 2);
    ExpectDropNear(middle, pointer, 1e-6, "the block's centre");
    // The boxes were made at x 100 and x 300, so their centres must still be 200 apart.
    EXPECT_NEAR(Centre(other.Order()[1]).x - Centre(other.Order()[0]).x, 200.0, 1e-6);
    // Each document has its own history: Undo in the target removes the dropped figures and brings
    // nothing back in the source, which needs its own Undo.
    other.Run(kUndo);
    EXPECT_TRUE(other.Order().empty());
    window.Run(kUndo);
    EXPECT_EQ(window.Order().size(), 2u);
}

// ---- Feedback

TEST(DropFeedback, FiveFiguresShowFiveOutlinesSixOneRectangle)
{
    // Five and six lie on either side of the limit: up to five figures are outlined one by one,
    // from six on a single rectangle stands for them all.
    for (const int count : {5, 6}) {
        SCOPED_TRACE(count);
        CommandsWindow source;
        std::vector<CFigure*> boxes;
        // Boxes 100 wide every 150 units leave gaps of 50 between them, so the sides of the inner
        // boxes fall well inside the common rectangle, where the scan below can find them.
        for (int i = 0; i < count; ++i)
            boxes.push_back(source.Box({100.0 + 150 * i, 100}, {100, 60}));
        std::unique_ptr<COleDataSource> data = OwnData(source, boxes);
        DropWindow window;
        window.Paint();
        // The picture without feedback, taken after a full paint. It is the reference both for
        // finding the changed pixels and for checking that the leave restores them.
        const std::vector<COLORREF> clean = window.Pixels();
        window.Enter(*data, CPoint(200, 150));
        EXPECT_EQ(window.view.m_nPreviewCount, count);
        window.Over(CPoint(205, 152));
        EXPECT_TRUE(window.view.m_bPreviewDrawn);
        const std::vector<COLORREF> shown = window.Pixels();
        // The changed pixels: on the border of the figures' box only, or also between them.
        CDRect box(1e9, 1e9, -1e9, -1e9);
        for (CFigure* figure : window.Preview()) {
            box.left = std::min(box.left, figure->GetBoundsMin().x);
            box.top = std::min(box.top, figure->GetBoundsMin().y);
            box.right = std::max(box.right, figure->GetBoundsMax().x);
            box.bottom = std::max(box.bottom, figure->GetBoundsMax().y);
        }
        // For six figures the drawn rectangle is the view's own rubber band; for five there is
        // none to ask, so the band is worked out from the previewed figures.
        const RECT band =
            window.Context().DocToDeviceRect(count > 5 ? window.view.m_RubberBand : box);
        int inside = 0;
        int changed = 0;
        RECT client;
        window.view.GetClientRect(&client);
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x) {
                // The pixels are stored row by row at the client's width: in a window 400 wide,
                // the point x 5, y 2 is at index 2 * 400 + 5 = 805.
                const std::size_t i = static_cast<std::size_t>(y) * client.right + x;
                if (shown[i] == clean[i])
                    continue;
                ++changed;
                // A margin of 2 pixels keeps the border itself, with its line width and rounding,
                // from counting as inside. The sides are ordered with min and max because the
                // conversion to pixels may swap left with right or top with bottom.
                if (x > std::min(band.left, band.right) + 2 && x < std::max(band.left, band.right) - 2 &&
                    y > std::min(band.top, band.bottom) + 2 && y < std::max(band.top, band.bottom) - 2) {
                    ++inside;
                }
            }
        }
        EXPECT_GT(changed, 0);
        if (count > 5) {
            EXPECT_EQ(inside, 0) << "one rectangle";
        } else {
            EXPECT_GT(inside, 0) << "an outline per figure";
        }
        window.Leave();
        // The feedback is drawn by XOR, so drawing it again at the same place restores the pixels.
        // One outline drawn an odd number of times, or at a shifted place, would leave a
        // difference here.
        EXPECT_EQ(window.Pixels(), clean) << "the feedback is gone after the leave";
    }
}

TEST(DropFeedback, AfterAnyScriptedDragTheWindowEqualsAFullRepaint)
{
    CommandsWindow source;
    CFigure* a = source.Box({100, 100});
    CFigure* b = source.Box({300, 200});
    enum class End { Leave, Drop };
    // Four runs: leave and drop, each with and without the hover image. With it, the image is on
    // the screen when the drag ends, so the end has to take away more than outlines.
    for (const End end : {End::Leave, End::Drop}) {
        for (const bool hover : {false, true}) {
            SCOPED_TRACE(std::string(end == End::Leave ? "leave" : "drop") + (hover ? ", hover" : ""));
            std::unique_ptr<COleDataSource> data = OwnData(source, {a, b});
            DropWindow window;
            // A figure already on the page near the drag's path, so that the feedback passes over
            // drawn content and not over blank paper alone.
            window.Box({50, 50});
            window.Paint();
            window.Enter(*data, CPoint(100, 100));
            window.Over(CPoint(120, 110));
            window.Over(CPoint(150, 140));
            if (hover) {
                // The timer is fired by the test rather than waited for, which keeps the run
                // independent of the clock; the delay of 250 ms is checked as a value.
                const UINT timer = window.view.m_nHoverTimer;
                EXPECT_EQ(GetMultimediaTimerDelay(timer), 250u);
                EXPECT_TRUE(FireMultimediaTimer(timer));
                EXPECT_TRUE(window.view.m_bHoverImageShown);
                window.Over(CPoint(160, 150)); // the image goes, the outlines move on
                EXPECT_FALSE(window.view.m_bHoverImageShown);
                EXPECT_TRUE(window.view.m_bPreviewDrawn);
                // The id is read from the view again and not taken from the variable above,
                // because the move in between may have started a new timer.
                EXPECT_TRUE(FireMultimediaTimer(window.view.m_nHoverTimer));
                EXPECT_TRUE(window.view.m_bHoverImageShown);
            }
            if (end == End::Leave)
                window.Leave();
            else
                EXPECT_NE(window.Drop(CPoint(170, 150)), DROPEFFECT_NONE);
            window.view.UpdateWindow(); // the paint the drop asked for
            // The window is captured before the full repaint and compared with the result of it.
            // The order matters: painting first would wipe out the very leftovers the test looks
            // for.
            const std::vector<COLORREF> after = window.Pixels();
            window.Paint();
            EXPECT_EQ(after, window.Pixels());
        }
    }
}

// ---- Timers

TEST(DropTimers, RestingInTheEdgeBandScrollsOneLinePerTick)
{
    CommandsWindow source;
    CFigure* box = source.Box({100, 100});
    struct Case {
        const char* name;
        CPoint point;
        int autoScrolling;
        bool scrolls;
    };
    CAppSettings& settings = GetAppSettings();
    // The settings are shared by the whole program, so the old value is kept here and put back at
    // the end, or later tests would run with the last case's value.
    const int kept = settings.m_nAutoScrolling;
    // Only x = 5 with the setting on scrolls. x = 0 lies at the very edge and is outside the band,
    // the middle is far from it, and with the setting at 0 the band has no effect.
    for (const Case& c : {Case{"left band", {5, 150}, 1, true}, Case{"x = 0", {0, 150}, 1, false},
                          Case{"middle", {200, 150}, 1, false},
                          Case{"left band, \"AutoScrolling\" 0", {5, 150}, 0, false}}) {
        SCOPED_TRACE(c.name);
        settings.m_nAutoScrolling = c.autoScrolling;
        std::unique_ptr<COleDataSource> data = OwnData(source, {box});
        DropWindow window;
        // Scrolled away from the start first, because the left band scrolls towards smaller
        // positions and two ticks need room to move.
        window.view.ScrollToPosition(200, 100, FALSE);
        const int before = window.Bar(SB_HORZ).GetScrollPos();
        ASSERT_GT(before, 0);
        window.Enter(*data, CPoint(200, 150));
        window.Over(c.point);
        const UINT timer = window.view.m_nScrollTimer;
        EXPECT_EQ(timer != 0, c.scrolls);
        // Just one of the two timers runs after a move: in the band the scroll timer, elsewhere
        // the hover timer, so no hover image is built while the view scrolls.
        EXPECT_EQ(window.view.m_nHoverTimer != 0, !c.scrolls);
        if (c.scrolls) {
            EXPECT_EQ(GetMultimediaTimerDelay(timer), 150u);
            EXPECT_TRUE(FireMultimediaTimer(timer));
            // One tick moves the bar by one line step to the left. A second tick of the same timer
            // id then makes it two steps, which shows that the timer repeats without being started
            // again.
            EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), before - window.view.GetLineStep().cx);
            EXPECT_TRUE(FireMultimediaTimer(timer)); // periodic
            EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), before - 2 * window.view.GetLineStep().cx);
            // The outlines are off the screen after the scroll ticks; XOR outlines left in place
            // would be shifted along with the scrolled content.
            EXPECT_FALSE(window.view.m_bPreviewDrawn);
        }
        window.Leave();
        // A tick after the leave does nothing: the timers are gone, and the procedures find
        // nothing to do.
        EXPECT_FALSE(IsMultimediaTimerRunning(timer));
        const int position = window.Bar(SB_HORZ).GetScrollPos();
        const std::vector<COLORREF> pixels = window.Pixels();
        // The procedures are called directly with the id of the ended timer, as a tick already
        // under way at the leave would do. They must find no drag to serve and change neither the
        // scroll position nor a pixel.
        DragScrollTimerProc(timer, 0, 0, 0, 0);
        DragHoverTimerProc(timer, 0, 0, 0, 0);
        EXPECT_EQ(window.Bar(SB_HORZ).GetScrollPos(), position);
        EXPECT_EQ(window.Pixels(), pixels);
    }
    settings.m_nAutoScrolling = kept;
}

TEST(DropTimers, AutoScrollingOffStartsNoScrollTimer)
{
    CAppSettings& settings = GetAppSettings();
    const int kept = settings.m_nAutoScrolling;
    for (const int setting : {1, 0}) {
        SCOPED_TRACE(setting);
        settings.m_nAutoScrolling = setting;
        DropWindow window;
        // This is the view's own window timer, started by a direct call with no drop involved; the
        // setting switches it off in the same way as the scroll timer of a drop.
        window.view.StartScrollTimer();
        EXPECT_EQ(window.view.HasTimer(CSchematView::kAutoScrollTimer), setting != 0);
        window.view.StopScrollTimer();
        EXPECT_FALSE(window.view.HasTimer(CSchematView::kAutoScrollTimer));
    }
    settings.m_nAutoScrolling = kept;
}

TEST(DropTimers, ATickAfterTheDropDoesNothing)
{
    CommandsWindow source;
    CFigure* box = source.Box({100, 100});
    std::unique_ptr<COleDataSource> data = OwnData(source, {box});
    DropWindow window;
    window.Enter(*data, CPoint(200, 150));
    window.Over(CPoint(210, 160));
    // The id is saved before the drop so that the test can still name the timer afterwards and
    // show that firing it fails.
    const UINT hover = window.view.m_nHoverTimer;
    ASSERT_NE(hover, 0u);
    window.Drop(CPoint(210, 160));
    EXPECT_FALSE(FireMultimediaTimer(hover));
    const std::vector<COLORREF> pixels = window.Pixels();
    // Bypasses the timer and calls its procedure: even then no hover image may appear over the
    // dropped figure.
    DragHoverTimerProc(hover, 0, 0, 0, 0);
    EXPECT_FALSE(window.view.m_bHoverImageShown);
    EXPECT_EQ(window.Pixels(), pixels);
}

// ---- Previews

TEST(DropPreview, OwnDataWinsOverABitmapAndPicturesAndTextLandAtThePointer)
{
    CommandsWindow source;
    CFigure* box = source.Box({100, 100}, {120, 80});
    std::unique_ptr<COleDataSource> own = OwnData(source, {box});
    // A bitmap is added to the own data, so the offer can be read in two ways; the first case
    // expects kind 1 and a geometry figure, not a picture.
    own->CacheGlobalData(CF_DIB, Block(DibBytes(20, 10)));
    struct Case {
        const char* name;
        std::unique_ptr<COleDataSource> data;
        int kind;
        FigureType type;
    };
    // Each case names the kind the view must choose and the type of the single figure it must
    // preview. The first takes over the own data, so the variable is empty from here on.
    Case cases[] = {
        {"own data and a bitmap", std::move(own), 1, FigureType::Geometry},
        {"a picture alone", Formats({{CF_DIB, DibBytes(40, 20)}}), 3, FigureType::Picture},
        {"a metafile", Formats({{CF_ENHMETAFILE, EmfBytes()}}), 6, FigureType::Metafile},
        {"plain text", Formats({{CF_TEXT, TextBytes("Dropped text")}}), 2, FigureType::Geometry},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropWindow window;
        const CPoint at(180, 140);
        window.Enter(*c.data, at);
        ASSERT_EQ(window.view.m_nDropKind, c.kind);
        ASSERT_EQ(window.Preview().size(), 1u);
        // The pointer is kept to compare with the page after the drop: the previewed figure itself
        // goes onto the page, and no second one is built from the data.
        CFigure* figure = window.Preview()[0];
        EXPECT_EQ(figure->GetType(), c.type);
        // The preview is centred on the pointer from the enter on, before the first move; the
        // check after the drop repeats this for the final point.
        ExpectDropNear(Centre(figure), window.DocumentPoint(at), 1e-6, "centred on the pointer");
        EXPECT_EQ(window.Over(CPoint(200, 150)), c.kind == 1 ? DROPEFFECT{32} : DROPEFFECT_COPY);
        EXPECT_TRUE(window.Drop(CPoint(200, 150)) != DROPEFFECT_NONE);
        ASSERT_EQ(window.Order().size(), 1u);
        EXPECT_EQ(window.Order()[0], figure);
        ExpectDropNear(Centre(figure), window.DocumentPoint(CPoint(200, 150)), 1e-6,
                       "dropped there");
        if (c.kind == 2) {
            ASSERT_NE(figure->GetTextBlock(0), nullptr);
            EXPECT_EQ(figure->GetTextBlock(0)->GetText(), "Dropped text");
        }
        // The figure must have been given an id, and it must be the whole selection, so that the
        // user can go on working with what was dropped.
        EXPECT_NE(figure->GetId(), 0);
        EXPECT_EQ(window.view.GetSelectedFigures(), std::vector<CFigure*>{figure});
        // The figure pointer is not used after this, since the page no longer holds the figure
        // once the drop is undone.
        window.Run(kUndo);
        EXPECT_TRUE(window.Order().empty());
    }
}

TEST(DropPreview, AMetafileDroppedIntoATurnedGroupLandsCentredOnThePointer)
{
    DropWindow window;
    CFigure* a = window.Box({300, 300}, {400, 300});
    window.Select({a});
    window.Run(kGroup);
    auto* group = static_cast<CGroupFigure*>(window.Order().at(0));
    window.Select({group});
    // The group is turned by 30 degrees and then opened, so the drop goes into a coordinate system
    // that is turned and shifted against the page. A position taken as page coordinates would land
    // in the wrong place.
    window.view.RotateSelectionBy(M_PI / 6, Centre(group), nullptr);
    window.view.SetShownFigure(group);
    std::unique_ptr<COleDataSource> data = Formats({{CF_ENHMETAFILE, EmfBytes()}});
    // Device points are whole pixels, so this is the pixel nearest the group's centre. The
    // expected position is therefore worked out from the pixel dropped on and not from the centre
    // itself.
    const CPoint at = [&] {
        const POINT p = window.Context().DocToDevicePoint(Centre(group));
        return CPoint(p.x, p.y);
    }();
    window.Enter(*data, at);
    window.Over(CPoint(at.x + 4, at.y + 3));
    window.Drop(CPoint(at.x + 4, at.y + 3));
    // The box grouped at the start is the first child and the metafile joins as the second, inside
    // the opened group and not beside it on the page.
    ASSERT_EQ(group->GetChildCount(), 2u);
    CFigure* metafile = group->GetChild(1);
    EXPECT_EQ(metafile->GetType(), FigureType::Metafile);
    const CDPoint pointer = window.DocumentPoint(CPoint(at.x + 4, at.y + 3));
    // The pin is given in the metafile's own coordinates and has to be taken through the turned
    // group to the page before it can be compared with the pointer.
    ExpectDropNear(
        metafile->LocalToPage(CDPoint(metafile->LocPinX.GetValue(), metafile->LocPinY.GetValue())),
        pointer, 1e-6, "its pin at the pointer");
    ExpectDropNear(Centre(metafile), pointer, 1e-6, "its centre at the pointer");
}

TEST(DropPreview, SixFiguresSpanTheRectangleAndTheDrawingScaleApplies)
{
    CommandsWindow source;
    std::vector<CFigure*> boxes;
    // Each box is 100 by 60 and lies 100 further right and 10 further along y than the one before,
    // so the six together span 5 * 100 + 100 = 600 by 5 * 10 + 60 = 110.
    for (int i = 0; i < 6; ++i)
        boxes.push_back(source.Box({100.0 + 100 * i, 100.0 + 10 * i}, {100, 60}));
    for (const double scale : {1.0, 10.0}) {
        SCOPED_TRACE(scale);
        std::unique_ptr<COleDataSource> data = OwnData(source, boxes);
        DropWindow window;
        window.Context().SetDrawingScale(scale);
        // The context is recalculated after the new scale is set and before the enter, because the
        // preview is sized with the scale in force at that moment.
        window.Context().RecalcScale();
        const CPoint at(200, 150);
        window.Enter(*data, at);
        ASSERT_EQ(window.Preview().size(), 6u);
        const CDRect band = window.view.m_RubberBand;
        // Own data travels at scale 1 and is enlarged on arrival: at scale 10 the span is 6000 by
        // 1100. The tolerance grows with the cube of the scale, from 1e-5 to 0.01.
        EXPECT_NEAR(band.right - band.left, 600 * scale, 1e-5 * scale * scale * scale);
        // The absolute value is taken because top and bottom of the rubber band may come in either
        // order.
        EXPECT_NEAR(std::fabs(band.bottom - band.top), 110 * scale, 1e-5 * scale * scale * scale);
        ExpectDropNear(CDPoint((band.left + band.right) / 2, (band.top + band.bottom) / 2),
                       window.DocumentPoint(at), 1e-6, "the rectangle's centre");
        EXPECT_NEAR(Size(window.Preview()[0]).x, 100 * scale, 0.01);
        // The rectangle follows the pointer.
        window.Over(CPoint(230, 170));
        const CDPoint moved = window.DocumentPoint(CPoint(230, 170));
        ExpectDropNear(
            CDPoint((window.view.m_RubberBand.left + window.view.m_RubberBand.right) / 2,
                    (window.view.m_RubberBand.top + window.view.m_RubberBand.bottom) / 2),
            moved, 1e-6, "the moved rectangle's centre");
        window.Leave();
    }
}

TEST(DropPreview, ALibraryObjectLandsWithItsPinAtThePointer)
{
    CommandsWindow source;
    CFigure* box = source.Box({100, 100}, {120, 60});
    std::unique_ptr<COleDataSource> data = OwnData(source, {box}, true);
    DropWindow window;
    window.Enter(*data, CPoint(200, 150));
    ASSERT_EQ(window.view.m_nDropKind, 5);
    ASSERT_EQ(window.Preview().size(), 1u);
    // Ctrl does not turn a library object into a copy of another kind; the effect stays 64.
    EXPECT_EQ(window.Over(CPoint(210, 160), kCtrl), DROPEFFECT{64});
    window.Drop(CPoint(210, 160));
    ASSERT_EQ(window.Order().size(), 1u);
    CFigure* dropped = window.Order()[0];
    // The origin is the place of the figure's pin on the page. A library object is placed by that
    // point, whereas own figures and pictures are placed by the centre of their bounds.
    ExpectDropNear(CDPoint(dropped->OriginX.GetValue(), dropped->OriginY.GetValue()),
                   window.DocumentPoint(CPoint(210, 160)), 1e-6, "the pin");
    EXPECT_NEAR(Size(dropped).x, 120.0, 1e-6);
}

TEST(DropPreview, ALeaveGivesTheIdsBackAndLeavesNoPreview)
{
    CommandsWindow source;
    CFigure* a = source.Box({100, 100});
    CFigure* b = source.Box({300, 100});
    std::unique_ptr<COleDataSource> data = OwnData(source, {a, b});
    DropWindow window;
    CPage& page = *window.document.GetDrawing().GetPage(0);
    window.Enter(*data, CPoint(200, 150));
    ASSERT_EQ(window.Preview().size(), 2u);
    // The ids are copied out now, because the leave frees the previewed figures and they could not
    // be asked afterwards.
    std::vector<int> taken;
    for (CFigure* figure : window.Preview())
        taken.push_back(figure->GetId());
    window.Over(CPoint(220, 160));
    window.Leave();
    EXPECT_TRUE(window.Preview().empty());
    EXPECT_EQ(window.view.m_dwLastDropEffect, DROPEFFECT_NONE);
    EXPECT_EQ(window.view.m_nPreviewCount, 0);
    std::vector<int> free = page.GetFreeIds();
    // Each id taken for the preview must be free again, or every drag passing over a page would
    // use up ids. The free list may hold others too, so it is searched and not compared as a
    // whole.
    for (const int id : taken)
        EXPECT_NE(std::find(free.begin(), free.end(), id), free.end()) << id;
    // The context's drag list is separate from the view's preview list and must be emptied as
    // well; an entry left in it would point to a freed figure.
    EXPECT_TRUE(window.Context().GetDragList().empty());
}

TEST(DropPreview, OwnDataReadWhereTheSourceHoldsItGivesWhatAFreshCopyGivesAndStaysIntact)
{
    // The preview reads own data where the dragged source holds it. The source's block must
    // come out unlocked and unchanged, and the drop must give what the same bytes give read
    // from a fresh copy of them; bytes cut short give no preview either way.
    RegisterCompoundStorageProvider();
    CommandsWindow source;
    std::vector<CFigure*> boxes;
    // The boxes differ in height, from 50 to 75, and in both coordinates, so figures read in the
    // wrong order or with mixed-up sizes would make the saved files differ.
    for (int i = 0; i < 6; ++i)
        boxes.push_back(source.Box({100.0 + 90 * i, 100.0 + 15 * i}, {80, 50 + 5.0 * i}));
    struct Case {
        const char* name;
        std::vector<CFigure*> figures;
        bool library;
        double scale;
        bool cut;
    };
    const Case cases[] = {
        {"one box", {boxes[0]}, false, 1, false},
        {"six boxes at scale 10", boxes, false, 10, false},
        {"six boxes at scale 0.5", boxes, false, 0.5, false},
        {"a library object at scale 4", {boxes[2]}, true, 4, false},
        {"six boxes cut short", boxes, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UINT format = c.library ? LibraryObjectClipboardFormat() : NativeClipboardFormat();
        // Locks, copies and unlocks in pairs, so that reading the bytes here does not itself
        // change the lock count checked after the enter.
        const auto bytesOf = [](HGLOBAL block) {
            std::vector<BYTE> bytes(GlobalSize(block));
            std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
            GlobalUnlock(block);
            return bytes;
        };
        std::unique_ptr<COleDataSource> held = OwnData(source, c.figures, c.library);
        // The cut data takes the place of the held source before the block is looked up, so both
        // windows read the same shortened bytes, one in place and one from a copy.
        if (c.cut) {
            std::vector<BYTE> cut = bytesOf(held->GetData(format));
            cut.resize(cut.size() / 2);
            held = Formats({{format, cut}});
        }
        const HGLOBAL block = held->GetData(format);
        ASSERT_NE(block, HGLOBAL{0});
        const std::vector<BYTE> bytes = bytesOf(block);
        std::unique_ptr<COleDataSource> fresh = Formats({{format, bytes}});

        DropWindow inPlace;
        DropWindow copied;
        std::vector<FigureSnapshot> before[2];
        for (DropWindow* window : {&inPlace, &copied}) {
            window->Context().SetDrawingScale(c.scale);
            window->Context().RecalcScale();
            // The comparison serves as an index here and below: 0 for the window reading in place,
            // 1 for the one reading the copy.
            before[window == &copied] = window->Model();
        }
        inPlace.Enter(*held, CPoint(180, 140));
        // Checked right after the enter: the view locked the block to read it in place, and the
        // source still owns it, so the lock count must be back at zero and the bytes the same as
        // before.
        EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
        EXPECT_TRUE(bytesOf(block) == bytes) << "the source's bytes";
        copied.Enter(*fresh, CPoint(180, 140));
        EXPECT_EQ(inPlace.view.m_nDropKind, copied.view.m_nDropKind);
        ASSERT_EQ(inPlace.Preview().size(), copied.Preview().size());
        // Cut data ends here for both windows: no preview, and the page equal to its state before
        // with a tolerance of 0, so half-read figures must not have touched it.
        if (c.cut) {
            EXPECT_TRUE(inPlace.Preview().empty());
            inPlace.Leave();
            copied.Leave();
            ExpectSameDocument(inPlace.Model(), before[0], "nothing left behind", 0);
            continue;
        }
        ASSERT_FALSE(inPlace.Preview().empty());
        for (DropWindow* window : {&inPlace, &copied}) {
            // Ctrl asks for a copy, so the drop adds the figures and leaves the source boxes
            // alone, which the following cases still need.
            window->Over(CPoint(200, 150), kCtrl);
            EXPECT_TRUE(window->Drop(CPoint(200, 150)) != DROPEFFECT_NONE);
        }
        ASSERT_EQ(inPlace.Order().size(), c.figures.size());
        CScratchFolder folders[2];
        std::string files[2];
        std::vector<BYTE> copies[2];
        for (DropWindow* window : {&inPlace, &copied}) {
            const int i = window == &copied;
            // Saving comes before Select All and Copy, so the two files are compared as the drop
            // left them. Byte for byte equality covers details of the figures that the model
            // snapshot may not.
            ASSERT_TRUE(window->document.OnSaveDocument(folders[i].File("dropped.sgd").c_str()));
            files[i] = folders[i].ReadFile("dropped.sgd");
            window->Run(kSelectAll);
            window->view.OnEditCopy();
            COleDataObject clipboard;
            ASSERT_TRUE(clipboard.AttachClipboard());
            // Each window's copy is read out before the next window copies, since the second Copy
            // replaces the clipboard's contents. The limit of 1 << 30 bytes is far above what
            // these figures need.
            clipboard.GetBytes(NativeClipboardFormat(), copies[i], std::size_t{1} << 30);
        }
        EXPECT_FALSE(files[0].empty());
        EXPECT_TRUE(files[0] == files[1]) << "the saved files";
        EXPECT_FALSE(copies[0].empty());
        EXPECT_TRUE(copies[0] == copies[1]) << "the bytes Copy gives";
        for (DropWindow* window : {&inPlace, &copied})
            window->ExpectUndoRedo(before[window == &copied], window->Model());
    }
}

// ---- The hover image

TEST(DropHover, TooLargeAnImageIsNeverBuiltAndTheOutlinesStay)
{
    struct Case {
        const char* name;
        double widthPixels;
        double heightPixels;
        bool built;
    };
    // The cases show two separate limits: 2000 by 1000 is refused for its 2,000,000 pixels, while
    // 40000 by 10 has only 400,000 and is refused for its length.
    for (const Case& c : {Case{"small", 60, 40, true},
                          Case{"two million pixels", 2000, 1000, false},
                          Case{"one side too long", 40000, 10, false}}) {
        SCOPED_TRACE(c.name);
        DropWindow window;
        CommandsWindow source;
        CDPoint unit(1, 1);
        // Converting a size of 1 by 1 gives the pixels per document unit, and dividing by it gives
        // a box of the wanted size in pixels: at 2 pixels per unit, 60 pixels need a box 30 wide.
        window.Context().DocToDeviceSize(unit);
        CFigure* box = source.Box({100, 100}, {c.widthPixels / std::fabs(unit.x),
                                               c.heightPixels / std::fabs(unit.y)});
        std::unique_ptr<COleDataSource> data = OwnData(source, {box});
        window.Enter(*data, CPoint(200, 150));
        window.Over(CPoint(210, 150));
        // Taken before the timer fires, so the later comparison shows whether the tick changed the
        // window at all.
        const std::vector<COLORREF> outlines = window.Pixels();
        ASSERT_TRUE(FireMultimediaTimer(window.view.m_nHoverTimer));
        EXPECT_EQ(window.view.m_bHoverImageShown, c.built);
        // A refused image also clears the enabled flag, while the outlines count as drawn in
        // either case; the drag goes on with them.
        EXPECT_EQ(window.view.m_bHoverImageEnabled, c.built);
        EXPECT_TRUE(window.view.m_bPreviewDrawn);
        if (!c.built) {
            EXPECT_EQ(window.Pixels(), outlines) << "the outlines stay";
        } else {
            EXPECT_NE(window.Pixels(), outlines);
        }
        window.Leave();
    }
}

// ---- Connecting the drop

TEST(DropConnect, AConnectorToolJoinsTheDroppedPictureToTheSelection)
{
    struct Case {
        const char* name;
        int tool;
        bool routed;
    };
    // Tool 12 joins with a routed connector and tool 18 with one that is not; the rest of the drop
    // is the same for both.
    for (const Case& c : {Case{"connector tool", 12, true}, Case{"direct connector tool", 18, false}}) {
        SCOPED_TRACE(c.name);
        DropWindow window;
        CFigure* rectangle = window.Box({100, 100});
        window.Select({rectangle});
        window.Context().SetToolCode(c.tool);
        std::unique_ptr<COleDataSource> data = Formats({{CF_DIB, DibBytes(30, 20)}});
        window.Enter(*data, CPoint(250, 200));
        window.Over(CPoint(260, 210));
        window.Drop(CPoint(260, 210));
        const std::vector<CFigure*> order = window.Order();
        // The expected order is the selected rectangle, then the picture, then the connector added
        // last. It runs from the selected figure to the dropped one, so the begin and end checks
        // are not interchangeable.
        ASSERT_EQ(order.size(), 3u);
        CFigure* picture = order[1];
        CFigure* connector = order[2];
        EXPECT_EQ(picture->GetType(), FigureType::Picture);
        EXPECT_EQ(connector->GetBeginConnect(), rectangle);
        EXPECT_EQ(connector->GetEndConnect(), picture);
        EXPECT_EQ(connector->IsRouted() != 0, c.routed);
        // The picture and its connector belong to one step: a single Undo takes both away and
        // leaves the rectangle.
        window.Run(kUndo);
        EXPECT_EQ(window.Order(), std::vector<CFigure*>{rectangle});
    }
    // A dropped guide is not joined.
    CommandsWindow source;
    CFigure* guide = source.Guide(300);
    std::unique_ptr<COleDataSource> data = OwnData(source, {guide}, true);
    DropWindow window;
    CFigure* rectangle = window.Box({100, 100});
    window.Select({rectangle});
    window.Context().SetToolCode(12);
    window.Enter(*data, CPoint(250, 200));
    window.Over(CPoint(260, 210));
    window.Drop(CPoint(260, 210));
    // With the same tool and selection as above, the page holds just the rectangle and the guide;
    // a connector would make it three.
    ASSERT_EQ(window.Order().size(), 2u);
    EXPECT_EQ(window.Order()[1]->GetType(), FigureType::Guide);
}

// ---- Transfer groups with formulas

std::vector<BYTE> SeedBytes(const char* name)
{
    // The bytes come from a file in the test data folder. Binary mode matters, because a
    // translated line end would change the data, and a file that cannot be opened fails the check
    // and gives an empty vector.
    const std::filesystem::path path =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "document" / "fuzz" / "clipboard" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Evaluates again every formula of the placement and the ends of the figure and its members:
/// a formula still reading a cell of a freed figure reads freed memory here.
void RecalcEveryFormula(CFigure& figure)
{
    // The nine placement cells are common to all figures; the end cells are asked for separately
    // because they depend on the figure. They are gathered as pointers to the base class so that
    // one loop can treat them alike.
    std::vector<CCell*> cells = {&figure.Width,   &figure.Height,  &figure.Angle,
                                 &figure.OriginX, &figure.OriginY, &figure.FlipX,
                                 &figure.FlipY,   &figure.LocPinX, &figure.LocPinY};
    for (CDoubleCell& end : figure.FindEndCells())
        cells.push_back(&end);
    for (CCell* cell : cells) {
        // Cells holding a plain value are skipped, since they read nothing. The evaluation is
        // forced because a cached result would hide a reference to a freed cell.
        if (cell->IsFormula())
            cell->ForceRecalc();
    }
    // Goes down into groups after the group's own cells, so calling it with the root covers the
    // whole page at any depth.
    if (auto* group = dynamic_cast<CGroupFigure*>(&figure)) {
        for (const auto& child : group->GetChildren())
            RecalcEveryFormula(*child);
    }
}

/// Reports the size and place of every figure of the page changed, so that whatever reads
/// them is recalculated, then evaluates every formula again.
void RecalcReaders(CommandsWindow& window)
{
    // Held in a std::function because a lambda cannot call itself by name otherwise; it has to, in
    // order to reach the members of nested groups. The casts give the listed cells one common
    // type.
    const std::function<void(CFigure&)> report = [&](CFigure& figure) {
        for (CCell* cell :
             {static_cast<CCell*>(&figure.Width), static_cast<CCell*>(&figure.Height),
              static_cast<CCell*>(&figure.OriginX), static_cast<CCell*>(&figure.OriginY)})
            window.Context().CellChanged(cell, &figure);
        if (auto* group = dynamic_cast<CGroupFigure*>(&figure)) {
            for (const auto& child : group->GetChildren())
                report(*child);
        }
    };
    // The reports are bracketed by BeginChange and EndChange, and the page is flushed after that.
    // The forced evaluation comes last, so a freed reader still listed is met by the reports and a
    // freed cell still read is met by the evaluation.
    window.Context().BeginChange();
    for (CFigure* figure : window.Order())
        report(*figure);
    window.Context().EndChange();
    window.Context().GetPage()->FlushUpdates();
    RecalcEveryFormula(window.Root());
}

/// A box and a line as a view's drag offers them: the transfer group makes their places
/// shares of its size, which read the shown group once they are bound into it.
std::unique_ptr<COleDataSource> BoxAndLine(CommandsWindow& source)
{
    CFigure* box = source.Box({100, 100});
    auto made =
        std::make_unique<CGeometryFigure>(&source.Root(), CDPoint(250, 120), CDPoint(330, 180));
    // The plain pointer is taken before the move, as the unique_ptr is empty once the root owns
    // the line. The setup below needs the figure in its place under the root.
    CFigure* line = made.get();
    source.Root().AddChild(std::move(made));
    line->SetContext(&source.Context());
    line->SetTrackMode(-1);
    line->UpdateBounds();
    return OwnData(source, {box, line});
}

/// Own figure data whose transfer group holds formulas: its width reads its first member and
/// its height its own width; a member's angle reads its parent, the shown group once bound.
std::unique_ptr<COleDataSource> GroupReadingMembersAndItself(CommandsWindow& source)
{
    // Two boxes are needed so that one member can be read by the group while the other reads the
    // group, giving references in both directions.
    CFigure* a = source.Box({100, 100});
    CFigure* b = source.Box({300, 120});
    source.Select({a, b});
    std::unique_ptr<CGroupFigure> group = source.view.BuildSelectionGroup(TRUE, nullptr);
    source.view.RemoveDrawingScaleFromGroup(*group);
    // The formulas are set after the scale is removed, so that step works on plain values. With a
    // first member 100 wide the group becomes 300 wide and, by its own width, 150 high.
    group->Width.SetFormula("Child1.Width*3");
    group->Height.SetFormula("Width*0.5");
    // Multiplying by 0 keeps the member unturned whatever the parent's width, yet the cell still
    // depends on the parent, and that dependency is what the test needs.
    group->GetChildren()[1]->Angle.SetFormula("Parent.Width*0");
    CSchmSrvrItem item(&source.document, group.release(), TRUE);
    std::unique_ptr<COleDataSource> offered = item.OnGetClipboardData(FALSE, nullptr, nullptr);
    return Rendered(*offered);
}

// Neither the transfer group, which goes with the data, nor the figures of a preview that is
// left stay listed or read: its group may read its members or itself, and the members may read
// the opened group they are previewed in. After a leave, after drops by either effect and
// after Undo and Redo, every change reported on the page and every formula evaluated again
// reads nothing freed, and undo and redo give the page back as it was.
TEST(DropPreview, NothingAPreviewFreesIsListedOrReadAfterwards)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<COleDataSource>(CommandsWindow&)> data;
        std::size_t members;
    };
    // The last number is how many figures the preview shows. The second group has no member, so it
    // is accepted as data but shows and drops nothing.
    const Case cases[] = {
        {"a group reading a member's text",
         [](CommandsWindow&) {
             return Formats({{NativeClipboardFormat(), SeedBytes("group-reading-a-member.bin")}});
         },
         1},
        {"a group cell reading another group cell",
         [](CommandsWindow&) {
             return Formats({{NativeClipboardFormat(), SeedBytes("group-reading-itself.bin")}});
         },
         0},
        {"a group reading its member and itself, read by a member", GroupReadingMembersAndItself,
         2},
        {"a box and a line", BoxAndLine, 2},
    };
    for (const Case& c : cases) {
        // With the four cases, the two targets, two scales and two key states make 32 runs, each
        // in fresh windows so that a failure cannot spread to the next.
        for (const bool opened : {false, true}) {
            for (const double scale : {1.0, 4.0}) {
                for (const DWORD keys : {kNoKey, kCtrl}) {
                    SCOPED_TRACE(testing::Message()
                                 << c.name
                                 << (opened ? ", into an opened group" : ", onto the page")
                                 << ", scale " << scale << ", keys " << keys);
                    CommandsWindow source;
                    std::unique_ptr<COleDataSource> data = c.data(source);
                    DropWindow window;
                    window.Context().SetDrawingScale(scale);
                    window.Context().RecalcScale();
                    CGroupFigure* into = &window.Root();
                    // A figure of the page beside the dropped ones, or the group they go into.
                    CFigure* box = window.Box({50, 50}, {400, 300});
                    // In the opened runs the box is wrapped in a group and that group becomes the
                    // drop's target, so the formulas reading a parent are bound to a group that
                    // outlives the preview.
                    if (opened) {
                        window.Select({box});
                        window.Run(kGroup);
                        into = static_cast<CGroupFigure*>(window.Order().at(0));
                        window.view.SetShownFigure(into);
                    }
                    // The count, the model and the step count are taken after the setup, which
                    // makes steps of its own when a group is built.
                    const std::size_t count = into->GetChildCount();
                    const auto before = window.Model();
                    const int steps = window.History().GetStepCount();

                    // Entered, moved over and left.
                    window.Enter(*data, CPoint(200, 150), keys);
                    // The preview must have been built with all its members; otherwise the checks
                    // after the leave would pass without having tested anything.
                    ASSERT_EQ(window.Preview().size(), c.members);
                    window.Over(CPoint(220, 160), keys);
                    window.Over(CPoint(240, 175), keys);
                    window.Leave();
                    EXPECT_TRUE(window.Preview().empty());
                    // Runs before the comparison on purpose: reporting the changes and evaluating
                    // again must also leave the page's values as they were.
                    RecalcReaders(window);
                    ExpectSameDocument(window.Model(), before, "after the leave", 1e-6);

                    // Entered again and dropped.
                    window.Enter(*data, CPoint(200, 150), keys);
                    window.Over(CPoint(230, 170), keys);
                    window.Drop(CPoint(230, 170));
                    // The target gains exactly the previewed members. The transfer group that
                    // carried them is not added, so a drop of two boxes adds two children and not
                    // one group.
                    ASSERT_EQ(into->GetChildCount(), count + c.members);
                    RecalcEveryFormula(window.Root());
                    if (c.members == 0) { // a group of no figure drops nothing
                        EXPECT_EQ(window.History().GetStepCount(), steps);
                        continue;
                    }
                    RecalcReaders(window);
                    const auto after = window.Model();
                    // The step is undone and redone here and again by hand below, with the
                    // formulas recalculated in between, because each change of direction takes
                    // figures off the page or puts them back.
                    window.ExpectUndoRedo(before, after);
                    RecalcReaders(window);
                    window.Run(kRedo);
                    ExpectSameDocument(window.Model(), after, "after the last Redo", 1e-6);
                    RecalcReaders(window);
                    window.Run(kUndo);
                    RecalcReaders(window);
                    ExpectSameDocument(window.Model(), before, "after the last Undo", 1e-6);
                }
            }
        }
    }
}

// Within a drag from a view of the same document, whose undo step a drop joins, a preview
// that is left and entered again adds nothing to the step: the drop alone is undone.
TEST(DropPreview, ALeftPreviewAddsNothingToTheStepOfADragFromTheSameDocument)
{
    for (const double scale : {1.0, 4.0}) {
        for (const DWORD keys : {kNoKey, kCtrl}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", keys " << keys);
            DropWindow window;
            window.Context().SetDrawingScale(scale);
            window.Context().RecalcScale();
            // Place and size are multiplied by the scale, so the box covers the same pixels at
            // scale 1 and 4 and the fixed drag points fit both.
            CFigure* a = window.Box({100 * scale, 100 * scale}, {200 * scale, 150 * scale});
            // Makes the height depend on the width: 200 * 0.5 = 100 at scale 1, and 800 * 0.5 =
            // 400 at scale 4. A formula in the dragged figure gives the preview something to bind,
            // which could end up recorded in the step.
            a->Height.SetFormula("Width*0.5");
            ASSERT_TRUE(a->Height.Compile(a));
            window.Select({a});
            const auto before = window.Model();
            const int steps = window.History().GetStepCount();
            SecondView second(window);
            // Starts at a value the check cannot accept, so the test also fails if the script
            // never runs.
            std::size_t recordsAfterLeave = 99;
            DragOut(window, a, [&](COleDataSource& data) {
                COleDropTarget& target = second.view.m_DropTarget;
                target.BeginDrag(nullptr, &data, keys, CPoint(100, 100));
                target.ContinueDrag(keys, CPoint(150, 120));
                target.EndDragOutside();
                // There may be no step being recorded at this point; that counts as zero records,
                // the same as an open step that is still empty.
                CEditStep* step = window.History().GetRecordingStep();
                recordsAfterLeave = step ? step->GetSize() : 0;
                // The second enter uses the same data after the leave, so the preview is built
                // twice within one drag while a single step is expected at the end.
                target.BeginDrag(nullptr, &data, keys, CPoint(100, 100));
                target.ContinueDrag(keys, CPoint(200, 150));
                return target.FinishDrag(CPoint(200, 150));
            });
            EXPECT_EQ(recordsAfterLeave, 0u);
            // As in the plain drag between two views, Ctrl leaves the original beside the copy and
            // no key leaves the moved figure alone; both count as one step.
            ASSERT_EQ(window.Order().size(), keys == kCtrl ? 2u : 1u);
            EXPECT_EQ(window.History().GetStepCount(), steps + 1);
            window.ExpectUndoRedo(before, window.Model());
        }
    }
}

// A preview that ends without a leave goes as a left one does: when its view is destroyed
// during the drag, or when the view gets an enter again, with data that shows something or
// nothing, and no leave before it. Its members read the group the view is opened into;
// afterwards a change of that group and every formula evaluated again read nothing freed, and
// the page is as it was.
TEST(DropPreview, APreviewEndedWithoutALeaveIsNoLongerListedAsAReader)
{
    struct Data {
        const char* name;
        std::function<std::unique_ptr<COleDataSource>(CommandsWindow&)> make;
        std::size_t members;
    };
    const Data datas[] = {
        {"a group reading its member and itself, read by a member", GroupReadingMembersAndItself,
         2},
        {"a box and a line", BoxAndLine, 2},
    };
    // The three ways a preview can end here without EndDragOutside having been called for it
    // first.
    enum class Ending { ViewDestroyed, EnteredAgain, EnteredAgainWithNothingToShow };
    const std::pair<Ending, const char*> endings[] = {
        {Ending::ViewDestroyed, "the view destroyed"},
        {Ending::EnteredAgain, "entered again"},
        {Ending::EnteredAgainWithNothingToShow, "entered again with nothing to show"},
    };
    for (const Data& d : datas) {
        for (const auto& [ending, endingName] : endings) {
            for (const double scale : {1.0, 4.0}) {
                SCOPED_TRACE(testing::Message()
                             << d.name << ", " << endingName << ", scale " << scale);
                CommandsWindow source;
                std::unique_ptr<COleDataSource> data = d.make(source);
                const std::unique_ptr<COleDataSource> nothing = Formats({{CF_TEXT, TextBytes("")}});
                DropWindow window;
                window.Context().SetDrawingScale(scale);
                window.Context().RecalcScale();
                CFigure* box = window.Box({50, 50}, {400, 300});
                window.Select({box});
                window.Run(kGroup);
                auto* into = static_cast<CGroupFigure*>(window.Order().at(0));
                // Taken before the second view exists, so whatever opening that view and showing
                // the preview does to the page must be gone at the end.
                const auto before = window.Model();

                // A second view, opened into the group, shows the preview.
                auto second = std::make_unique<SecondView>(window);
                second->view.SetShownFigure(into);
                COleDropTarget& target = second->view.m_DropTarget;
                target.BeginDrag(nullptr, data.get(), kNoKey, CPoint(200, 150));
                ASSERT_EQ(second->view.m_PreviewFigures.size(), d.members);
                target.ContinueDrag(kNoKey, CPoint(220, 160));
                // An enter the view gets with no leave before it, as nothing promises one.
                COleDataObject again;
                switch (ending) {
                case Ending::ViewDestroyed: second.reset(); break;
                case Ending::EnteredAgain:
                    again.Attach(data.get());
                    // Calls the view's own handler instead of the drop target's BeginDrag, so the
                    // view meets the second enter with the old preview still in place.
                    second->view.OnDragEnter(&again, kNoKey, CPoint(210, 140));
                    // The count must equal one preview's members and not twice as many: the old
                    // figures have gone before the new ones were listed.
                    EXPECT_EQ(second->view.m_PreviewFigures.size(), d.members);
                    break;
                case Ending::EnteredAgainWithNothingToShow:
                    again.Attach(nothing.get());
                    second->view.OnDragEnter(&again, kNoKey, CPoint(210, 140));
                    // Data that shows nothing must still end the earlier preview, so the clean-up
                    // cannot depend on a new preview being built.
                    EXPECT_TRUE(second->view.m_PreviewFigures.empty());
                    break;
                }
                // Comes straight after the ending, while a second view that still exists may show
                // its new preview, so the formulas are checked with that preview alive as well.
                RecalcReaders(window);
                // The pointer is null when the view was destroyed above. Otherwise the new preview
                // is ended by a leave and the view destroyed after it, with the formulas evaluated
                // again after each of the two.
                if (second) {
                    second->view.m_DropTarget.EndDragOutside();
                    EXPECT_TRUE(second->view.m_PreviewFigures.empty());
                    RecalcReaders(window);
                    second.reset();
                    RecalcReaders(window);
                }
                ExpectSameDocument(window.Model(), before, "after the preview ended", 1e-6);
            }
        }
    }
}

} // namespace
