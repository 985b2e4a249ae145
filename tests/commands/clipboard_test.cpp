// Copy, Cut, Paste, Paste in Place and Duplicate of the drawing view through the in-process
// clipboard: transfer groups at drawing scale 1, the readers of own data, pictures, metafiles
// and text (damaged data included), and the drag of a selection that leaves the view.

#include "app/app_settings.h"
#include "commands/commands_fixture.h"
#include "commands/paste_fuzz.h"
#include "platform/framework/menu.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "figure/link_registry.h"
#include "platform/metafile/enh_metafile.h"
#include "platform/metafile/metafile_dc.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "render/dib_file.h"
#include "support/message_box_script.h"
#include "support/test_paths.h"
#include "text/editing/text_edit_ctrl.h"
#include "library/library_object.h"
#include "platform/files/file_exception.h"
#include "platform/framework/registered_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace command_ids;

// Paste, paste at the press point and paste in place are separate commands. Several tests below
// run more than one of them on the same data.
constexpr UINT kCopy = 57634;
constexpr UINT kCut = 57635;
constexpr UINT kPaste = 57637;
constexpr UINT kPasteAtPress = 33166;
constexpr UINT kPasteInPlace = 32772;
constexpr UINT kDuplicate = 32820;
// The text that the message box script expects, so a change of wording in the view makes the tests
// of damaged data fail.
constexpr const char* kUnreadable = "The clipboard data cannot be read.";

// Replaces the whole clipboard content with the given formats, in the given order. It returns void
// because the ASSERT needs that; a failed ASSERT leaves this helper but not the calling test.
void PutOnClipboard(const std::vector<std::pair<UINT, std::vector<BYTE>>>& formats)
{
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    for (const auto& [format, bytes] : formats) {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        // An empty vector is still offered as a format, with a block of zero bytes; only the
        // copying is skipped.
        if (!bytes.empty())
            std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        // From here on the clipboard owns the block, so it is not freed in this function.
        SetClipboardData(format, block);
    }
    CloseClipboard();
}

// Gives an empty vector when the clipboard cannot be attached. A caller that wants to cut the
// result into pieces has to check its size first.
std::vector<BYTE> ClipboardBytes(UINT format)
{
    COleDataObject data;
    std::vector<BYTE> bytes;
    if (data.AttachClipboard())
        data.GetBytes(format, bytes, std::size_t{1} << 30);
    return bytes;
}

// An empty list still opens, empties and closes the clipboard. Tests call this before a Copy, so
// that what is found afterwards must come from that Copy.
void ClearClipboard() { PutOnClipboard({}); }

// Makes a 24-bit DIB in the form in which CF_DIB holds it, without a file header. The bytes are
// copied out, so the block is freed here.
std::vector<BYTE> DibBytes(int width, int height)
{
    const HGLOBAL dib = CreateDib(24, width, height);
    std::vector<BYTE> bytes(GlobalSize(dib));
    std::memcpy(bytes.data(), GlobalLock(dib), bytes.size());
    GlobalUnlock(dib);
    GlobalFree(dib);
    return bytes;
}

std::vector<BYTE> EmfBytes()
{
    std::unique_ptr<CMetaFileDC> dc = CreateEnhMetaFile(nullptr, nullptr, nullptr, "test\0\0");
    dc->Rectangle(0, 0, 200, 100);
    const HENHMETAFILE emf = CloseEnhMetaFile(std::move(dc));
    // The span only looks at the data of the metafile handle. It has to be copied into the vector
    // before the handle is deleted.
    const std::span<const BYTE> span = GetEnhMetaFileBytes(emf);
    std::vector<BYTE> bytes(span.begin(), span.end());
    DeleteEnhMetaFile(emf);
    return bytes;
}

// The callers set the scale before they place figures, so that all sizes in a test belong to one
// scale.
void SetScale(CommandsWindow& window, double scale)
{
    window.Context().SetDrawingScale(scale);
    window.Context().RecalcScale();
}

// Measures the bounds and not the size cells. For a level line the y extent is therefore
// practically 0, whatever its Height cell holds.
CDPoint Size(CFigure* figure)
{
    return CDPoint(figure->GetBoundsMax().x - figure->GetBoundsMin().x,
                   figure->GetBoundsMax().y - figure->GetBoundsMin().y);
}

// Lists a step's records from the oldest to the newest, which means from the highest index down.
// Formula and move records are left out, so that the tests can state just the insertions and the
// glue. A missing step gives an empty list.
std::vector<int> StepKinds(CommandsWindow& window, int index)
{
    std::vector<int> kinds;
    const CEditStep* step = window.History().GetStep(index);
    for (std::size_t i = step ? step->GetSize() : 0; i-- > 0;) {
        const int kind = step->GetAt(i)->GetKind();
        if (kind != EditKind::CellEdit && kind != EditKind::MoveObject)
            kinds.push_back(kind);
    }
    return kinds;
}

// ---- Transfer groups

TEST(TransferGroup, SpansAtLeastOneDrawingScaleUnitAndComesToScaleOne)
{
    // Scale 1 alone would not show whether a length was divided by the scale, so the same checks
    // run with 10 as well.
    for (const double scale : {1.0, 10.0}) {
        SCOPED_TRACE(scale);
        CommandsWindow window;
        SetScale(window, scale);
        CFigure* a = window.Box({100, 100});
        // Both boxes have the same y, so the line that connects them is level. This gives a
        // selection without height, the case in which the group's minimum size takes effect.
        CFigure* b = window.Box({500, 100});
        window.Select({a, b});
        window.Run(kDirectConnect);
        CFigure* line = window.Order().back(); // level: no height at all
        ASSERT_LT(Size(line).y, 1e-6);
        window.Select({line});
        std::unique_ptr<CGroupFigure> group = window.view.BuildSelectionGroup(TRUE, nullptr);
        ASSERT_NE(group, nullptr);
        // The group may not be flat, so its height is raised to one unit of the drawing scale: 10
        // at scale 10. Removing the scale below divides this to 1, and the width becomes the
        // line's length divided by 10.
        EXPECT_NEAR(group->Height.GetValue(), scale, 1e-9);
        EXPECT_NEAR(group->Width.GetValue(), Size(line).x, 1e-6);
        EXPECT_NEAR(group->OriginX.GetValue(), 0.0, 1e-9);
        ASSERT_EQ(group->GetChildCount(), 1u);
        window.view.RemoveDrawingScaleFromGroup(*group);
        EXPECT_NEAR(group->Height.GetValue(), 1.0, 1e-9);
        EXPECT_NEAR(group->Width.GetValue(), Size(line).x / scale, 1e-9);
        // The drawing keeps its scale and its figures their sizes.
        EXPECT_EQ(window.Context().GetDrawingScale(), scale);
        EXPECT_NEAR(a->Width.GetValue(), 100.0, 1e-9);
    }
}

TEST(TransferGroup, WrappingAFigureBuildsAtScaleOneAndKeepsTheDrawingsScale)
{
    CommandsWindow window;
    // A scale other than 1 is needed here, since the wrapping works at scale 1 and has to put the
    // drawing's own scale back.
    SetScale(window, 10.0);
    CFigure* box = window.Box({100, 100}, {80, 40});
    std::unique_ptr<CGroupFigure> group = window.view.WrapFigureInGroup(*box);
    ASSERT_NE(group, nullptr);
    EXPECT_NEAR(group->Width.GetValue(), 80.0, 1e-6);
    // The local pin of the group lies at half its width, 40 of 80.
    EXPECT_NEAR(group->LocPinX.GetValue(), 40.0, 1e-6);
    // The group is not part of the drawing: it has no context and belongs to the caller through
    // the unique_ptr.
    EXPECT_EQ(group->GetContext(), nullptr);
    EXPECT_EQ(window.Context().GetDrawingScale(), 10.0);
}

// ---- Copy and the pastes of own data

TEST(PasteInPlace, LiesOverTheCopiedFiguresAtEveryScale)
{
    for (const double scale : {1.0, 10.0}) {
        SCOPED_TRACE(scale);
        CommandsWindow window;
        SetScale(window, scale);
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({300, 220}, {80, 40});
        // Selected in the reverse of the page order. The copies are expected in page order all the
        // same, a's copy below b's, and the new selection follows that order too.
        window.Select({b, a});
        window.Run(kCopy);
        // The data holds the block's pin at scale 1.
        NativeClipboardData data;
        {
            const std::vector<BYTE> bytes = ClipboardBytes(NativeClipboardFormat());
            // ReadNativeData wants a memory handle, so the bytes go into a block of their own. The
            // block stays with the test, which frees it after reading.
            const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
            GlobalUnlock(block);
            data = CSchmSrvrItem::ReadNativeData(block, &window.document);
            GlobalFree(block);
        }
        ASSERT_TRUE(data.origin.has_value());
        // The two boxes together span 100 to 380 in x and 100 to 260 in y, with the middle at
        // (240, 180). At scale 10 the data must hold (24, 18).
        EXPECT_NEAR(data.origin->x, (100 + 380) / 2.0 / scale, 1e-6);
        EXPECT_NEAR(data.origin->y, (100 + 260) / 2.0 / scale, 1e-6);

        const auto before = window.Model();
        window.Run(kPasteInPlace);
        const std::vector<CFigure*> order = window.Order();
        ASSERT_EQ(order.size(), 4u);
        // Exactly over them, at every scale.
        const double near = 1e-9;
        // Comparing both corners of the bounds checks place and size together. The ids must
        // differ, because the copies are figures of their own beside the originals.
        for (const auto& [copy, original] : {std::pair{order[2], a}, std::pair{order[3], b}}) {
            EXPECT_NEAR(copy->GetBoundsMin().x, original->GetBoundsMin().x, near);
            EXPECT_NEAR(copy->GetBoundsMin().y, original->GetBoundsMin().y, near);
            EXPECT_NEAR(copy->GetBoundsMax().x, original->GetBoundsMax().x, near);
            EXPECT_NEAR(copy->GetBoundsMax().y, original->GetBoundsMax().y, near);
            EXPECT_NE(copy->GetId(), original->GetId());
        }
        EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{order[2], order[3]}));
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(Paste, OwnDataFollowsTheScaleOfTheReceivingDrawing)
{
    struct Case {
        double from;
        double to;
        double factor; // of the pasted size to the copied one
    };
    // The data travels at scale 1, and the receiving drawing multiplies by its own scale. A box
    // 200 wide from scale 10 travels as 20 and stays 20 at scale 1; from scale 1 to scale 10 it
    // becomes 2000. With equal scales the two steps cancel out.
    for (const Case c : {Case{10, 1, 0.1}, Case{10, 10, 1}, Case{1, 1, 1}, Case{1, 10, 10}}) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        CommandsWindow source;
        SetScale(source, c.from);
        CFigure* a = source.Box({100, 100}, {200, 100});
        source.Select({a});
        source.Run(kCopy);

        // A second window receives the data, so the scale of the source can reach it only by way
        // of the clipboard.
        CommandsWindow target;
        SetScale(target, c.to);
        const auto before = target.Model();
        target.Run(kPaste);
        ASSERT_EQ(target.Order().size(), 1u);
        CFigure* pasted = target.Order()[0];
        EXPECT_NEAR(Size(pasted).x, Size(a).x * c.factor, 1e-6);
        EXPECT_NEAR(Size(pasted).y, Size(a).y * c.factor, 1e-6);
        // Centred in the window.
        const CDPoint centre = target.view.CenterInDocument();
        EXPECT_NEAR((pasted->GetBoundsMin().x + pasted->GetBoundsMax().x) / 2, centre.x, 1e-6);
        EXPECT_NEAR((pasted->GetBoundsMin().y + pasted->GetBoundsMax().y) / 2, centre.y, 1e-6);
        target.ExpectUndoRedo(before, target.Model());
    }
}

TEST(PasteInPlace, DataWithoutAPositionIsCentred)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    window.Select({a});
    // The group is built by hand and not by the Copy command, because the item has to be made
    // without the position that Paste in Place looks for.
    std::unique_ptr<CGroupFigure> group = window.view.BuildSelectionGroup(TRUE, nullptr);
    ASSERT_NE(group, nullptr);
    {
        // The release hands the group over to the item. The inner scope ends the item before the
        // paste runs, so the paste has to work from the clipboard alone.
        CSchmSrvrItem item(&window.document, group.release(), TRUE); // no position
        ASSERT_TRUE(item.CopyToClipboard(TRUE));
    }
    window.Run(kPasteInPlace);
    ASSERT_EQ(window.Order().size(), 2u);
    CFigure* pasted = window.Order()[1];
    const CDPoint centre = window.view.CenterInDocument();
    EXPECT_NEAR((pasted->GetBoundsMin().x + pasted->GetBoundsMax().x) / 2, centre.x, 1e-6);
    EXPECT_NEAR((pasted->GetBoundsMin().y + pasted->GetBoundsMax().y) / 2, centre.y, 1e-6);
}

TEST(CopyAndCut, AMemberSelectedInsideAGroupDisablesCutAndCopyTakesTheGroup)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    window.Select({a, b});
    window.Run(kGroup);
    auto* group = dynamic_cast<CGroupFigure*>(window.Order().at(0));
    ASSERT_NE(group, nullptr);
    // Sets the state directly that walking into a group leaves behind: the group stays the
    // selected figure and the member becomes the active one.
    window.view.GetSelection().at(0)->pActive = a; // a member walked into
    EXPECT_FALSE(window.IsEnabled(kCut));
    EXPECT_TRUE(window.IsEnabled(kCopy));
    ClearClipboard();
    window.Run(kCopy);
    window.Run(kPaste);
    ASSERT_EQ(window.Order().size(), 2u);
    auto* pasted = dynamic_cast<CGroupFigure*>(window.Order()[1]);
    ASSERT_NE(pasted, nullptr);
    // Both members must be there. A count of 1 would mean that only the active member had been
    // copied.
    EXPECT_EQ(pasted->GetChildCount(), 2u);
}

TEST(CopyAndCut, CutDeletesOnlyWhatTheClipboardHolds)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* guide = window.Guide(700);
    window.Select({guide});
    EXPECT_FALSE(window.IsEnabled(kCut));
    // A selection of only a guide builds no transfer group: nothing is deleted.
    {
        // Cut is run although it was just found disabled, to reach what it does when no transfer
        // group can be built. The script expects message 33197 and answers it with OK.
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, 33197);
        window.Run(kCut);
    }
    EXPECT_EQ(window.Order(), (std::vector<CFigure*>{a, guide}));
    window.Select({a});
    const auto before = window.Model();
    window.Run(kCut);
    EXPECT_EQ(window.Order(), (std::vector<CFigure*>{guide}));
    window.ExpectUndoRedo(before, window.Model());
    // ExpectUndoRedo leaves the Cut undone, so the rectangle is back. The clipboard is not
    // affected by Undo and still holds the cut figure, which makes three figures after the paste.
    ASSERT_EQ(window.Order(), (std::vector<CFigure*>{a, guide}));
    window.Run(kPaste);
    EXPECT_EQ(window.Order().size(), 3u);
}

// ---- The readers of other data

TEST(Paste, ABitmapAloneBecomesARasterPictureWithEitherPaste)
{
    for (const UINT command : {kPaste, kPasteAtPress}) {
        SCOPED_TRACE(command);
        CommandsWindow window;
        // PutOnClipboard empties the clipboard first, so the DIB is the only format and no earlier
        // data of another kind can be pasted in its place.
        PutOnClipboard({{CF_DIB, DibBytes(30, 20)}});
        EXPECT_TRUE(window.IsEnabled(command));
        const auto before = window.Model();
        window.Run(command);
        ASSERT_EQ(window.Order().size(), 1u);
        EXPECT_EQ(window.Order()[0]->GetType(), FigureType::Picture);
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(Paste, AnEnhancedMetafileBecomesAMetafileFigure)
{
    CommandsWindow window;
    // The metafile is the only format offered, so the type of the new figure shows which reader
    // took the data.
    PutOnClipboard({{CF_ENHMETAFILE, EmfBytes()}});
    window.Run(kPaste);
    ASSERT_EQ(window.Order().size(), 1u);
    EXPECT_EQ(window.Order()[0]->GetType(), FigureType::Metafile);
}

TEST(Paste, TextBecomesATextFigure)
{
    CommandsWindow window;
    // The clipboard separates lines by a carriage return and a line feed, the figure by a line
    // feed alone: 12 characters come in and 11 are stored. The bytes have no closing null, so the
    // reader must stop at the end of the block.
    const std::string text = "Pasted\r\nText";
    PutOnClipboard({{CF_TEXT, std::vector<BYTE>(text.begin(), text.end() + 0)}});
    window.Run(kPaste);
    ASSERT_EQ(window.Order().size(), 1u);
    EXPECT_EQ(window.Order()[0]->GetText(), "Pasted\nText");
}

TEST(Paste, ALocaleWithoutCharacterSetKeepsTheDefault)
{
    CommandsWindow window;
    const std::string text = "x";
    // 0x7F: the invariant locale, which names no code page of its own.
    PutOnClipboard({{CF_TEXT, std::vector<BYTE>(text.begin(), text.end())},
                    {CF_LOCALE, {0xFF, 0xFF, 0, 0}}});
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    // Calls the text reader directly and not through the Paste command, so that its return value
    // can be checked as well.
    EXPECT_TRUE(window.view.PasteText(data, CDPoint(500, 500)));
    ASSERT_EQ(window.Order().size(), 1u);
}

TEST(Paste, DamagedOwnDataShowsOneMessageAndChangesNothing)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    window.Select({a});
    window.Run(kCopy);
    const std::vector<BYTE> good = ClipboardBytes(NativeClipboardFormat());
    // The damaged variants below take the first 10 bytes and overwrite everything up to byte 40,
    // so the good data has to be longer than that.
    ASSERT_GT(good.size(), 40u);
    std::vector<BYTE> hugeCount = good;
    // Keeps the first four bytes and sets bytes 4 to 39 to 0xFF, so that any number stored there
    // reads as its largest unsigned value.
    for (std::size_t i = 4; i < 40; ++i)
        hugeCount[i] = 0xFF;
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"empty", {}},
        {"flags only", {2, 0, 0, 0}},
        {"cut after 10 bytes", std::vector<BYTE>(good.begin(), good.begin() + 10)},
        {"cut in half", std::vector<BYTE>(good.begin(), good.begin() + good.size() / 2)},
        {"counts of 0xFF", hugeCount},
        {"noise", std::vector<BYTE>(3000, 0xA5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutOnClipboard({{NativeClipboardFormat(), c.bytes}});
        const auto before = window.Model();
        const int steps = window.History().GetStepCount();
        for (const UINT command : {kPaste, kPasteInPlace, kPasteAtPress}) {
            // Each command gets a script of its own, so every one of the three pastes has to show
            // the message for itself.
            CMessageBoxScript boxes;
            boxes.Answer(IDOK, kUnreadable);
            window.Run(command);
        }
        // The tolerance is 0: a refused paste may not shift anything. Together with the unchanged
        // step count this shows that no half-made step is left in the history.
        ExpectSameDocument(window.Model(), before, "after the damaged paste", 0.0);
        EXPECT_EQ(window.History().GetStepCount(), steps);
    }
}

TEST(Paste, APictureConnectsToTheSelectedRectangleInOneStep)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* guide = window.Guide(900);
    // This is not the command that connects the selected figures at once. Run beforehand, it makes
    // the following paste draw a line from the selected rectangle to the new picture.
    window.Run(kDirectConnection);
    // The guide is selected first, yet the line must begin at the rectangle: a guide is passed
    // over as something to connect to.
    window.Select({guide, a});
    PutOnClipboard({{CF_DIB, DibBytes(30, 20)}});
    const auto before = window.Model();
    const int steps = window.History().GetStepCount();
    window.Run(kPaste);
    EXPECT_EQ(window.History().GetStepCount(), steps + 1);
    // The kinds name what Undo will do. An insertion is therefore recorded as RemoveFigure, once
    // for the picture and once for the line, and the two glued ends as UnglueBegin and UnglueEnd.
    EXPECT_EQ(StepKinds(window, steps),
              (std::vector<int>{EditKind::RemoveFigure, EditKind::RemoveFigure,
                                EditKind::UnglueBegin, EditKind::UnglueEnd}));
    const std::vector<CFigure*> order = window.Order();
    ASSERT_EQ(order.size(), 4u); // a, the picture, the new line, the guide
    EXPECT_EQ(order[1]->GetType(), FigureType::Picture);
    EXPECT_EQ(order[2]->GetBeginConnect(), a);
    EXPECT_EQ(order[2]->GetEndConnect(), order[1]);
    window.ExpectUndoRedo(before, window.Model());

    // With only a guide selected nothing is connected.
    window.Select({guide});
    window.Run(kPaste);
    // The undo check above left the rectangle and the guide on the page, so one new picture makes
    // three. A connecting line would have made four.
    EXPECT_EQ(window.Order().size(), 3u);
}

// ---- Duplicate

TEST(Duplicate, ClonesBesideTheSourcesInSelectionOrderKeepingTheirGlue)
{
    for (const double scale : {1.0, 10.0}) {
        SCOPED_TRACE(scale);
        CommandsWindow window;
        SetScale(window, scale);
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({500, 300});
        window.Select({a, b});
        window.Run(kDirectConnect);
        CFigure* line = window.Order().back();
        ASSERT_EQ(line->GetBeginConnect(), a);
        // The selection order b, a, line differs from the page order a, b, line. The clones keep
        // each order in its place: the page gets a2, b2, line2, while the new selection reads b2,
        // a2, line2.
        window.Select({b, a, line});
        const auto before = window.Model();
        const int steps = window.History().GetStepCount();
        window.Run(kDuplicate);
        EXPECT_EQ(window.History().GetStepCount(), steps + 1);
        const std::vector<CFigure*> order = window.Order();
        ASSERT_EQ(order.size(), 6u);
        CFigure* a2 = order[3];
        CFigure* b2 = order[4];
        CFigure* line2 = order[5];
        EXPECT_EQ(window.view.GetSelectedFigures(), (std::vector<CFigure*>{b2, a2, line2}));
        for (const auto& [copy, source] : {std::pair{a2, a}, std::pair{b2, b}}) {
            // The offset is 33 units times the drawing scale, so 33 at scale 1 and 330 at scale
            // 10.
            EXPECT_NEAR(copy->GetBoundsMin().x - source->GetBoundsMin().x, 33 * scale, 1e-6);
            EXPECT_NEAR(copy->GetBoundsMin().y - source->GetBoundsMin().y, 33 * scale, 1e-6);
        }
        // The cloned line must hold on to the cloned boxes. Glue that still led to a and b would
        // tie the copy to its source.
        EXPECT_EQ(line2->GetBeginConnect(), a2);
        EXPECT_EQ(line2->GetEndConnect(), b2);
        const auto after = window.Model();
        window.ExpectUndoRedo(before, after);
    }
}

// ---- The drag of the selection

struct DragScript {
    // The effect that the hook gives back as the outcome of the drag; the source decides by it
    // whether its own figures are deleted.
    DROPEFFECT effect = DROPEFFECT_NONE;
    bool backOverSource = false;
    // Has to be set whenever a target is set, because the hook compares the target's document with
    // this window's.
    CommandsWindow* source = nullptr;
    CSchematView* target = nullptr; // pastes the dragged data during the drag
    int recordingInsidePaste = -1;
};

void InstallDragHook(DragScript& script)
{
    // The hook takes the place of the system's drag loop and runs inside StartDrag. It holds the
    // script by reference, so each test removes the hook while its script still exists.
    COleDataSource::SetDragHook(
        [&script](COleDataSource& data, DROPEFFECT allowed, COleDropSource& dropSource) {
            // The allowed effects 0x33 are copy (1) and move (2) together with the values 16 and
            // 32, which tests below also return as outcomes.
            EXPECT_EQ(allowed, DROPEFFECT{0x33});
            if (script.backOverSource) {
                // Makes the shared drag record look as if the pointer were back over the figure
                // where the drag began. QueryContinueDrag must then cancel, even though Escape is
                // not pressed and the mouse button is still down.
                CDragRecord& record = GetDragRecord();
                record.currentView = record.startView;
                record.currentFigure = record.startFigure;
                EXPECT_EQ(dropSource.QueryContinueDrag(FALSE, 1), DRAGDROP_S_CANCEL);
                return DROPEFFECT_NONE;
            }
            if (script.target) {
                COleDataObject dropped;
                // Attaches to the dragged source itself, so this path does not touch the
                // clipboard.
                dropped.Attach(&data);
                CUndoHistory& history =
                    script.target->GetSchematDoc()->GetDrawing().GetUndoHistory();
                const bool same = script.target->GetSchematDoc() == &script.source->document;
                // Remembered before the paste. When source and target show the same document, a
                // step is already open for the drag, and the paste must go into that step without
                // closing it or starting another.
                const CEditStep* open = history.GetRecordingStep();
                EXPECT_TRUE(script.target->PasteNative(dropped, CDPoint(800, 800)));
                if (same) {
                    EXPECT_EQ(history.GetRecordingStep(), open);
                }
            }
            return script.effect;
        });
}

/// A second view of a window's document.
struct SecondView {
    explicit SecondView(CommandsWindow& window)
    {
        // The frame is larger than the view by the width of a scroll bar in both directions.
        const int bar = CFrameWnd::kScrollBarSize;
        EXPECT_TRUE(frame.CreateFrame(RECT{0, 0, 400 + bar, 300 + bar}, nullptr, true));
        EXPECT_TRUE(view.Create(0, RECT{0, 0, 400, 300}, &frame, 1, &window.document));
        view.OnInitialUpdate();
    }
    // The frame is declared before the view. Members are destroyed in reverse order, so the view
    // goes first while its parent frame still exists.
    CRecordingFrame frame;
    CSchematView view;
};

/// Presses on the figure and moves far enough for a move, then leaves the window.
void DragOut(CommandsWindow& window, CFigure* figure, const std::function<void()>& beforeLeave = {})
{
    const CDPoint centre((figure->GetBoundsMin().x + figure->GetBoundsMax().x) / 2,
                         (figure->GetBoundsMin().y + figure->GetBoundsMax().y) / 2);
    window.view.m_dRulerStepX = 10.0; // laid out
    // Snapping is off, so that the grid does not alter the short move made below.
    window.view.m_bSnap = FALSE;
    window.Context().SetToolCode(0);
    // The press goes to the middle of the figure, converted to device coordinates because the
    // mouse handlers take window positions.
    const POINT inside = window.Context().DocToDevicePoint(centre);
    window.view.OnLButtonDown(MK_LBUTTON, CPoint(inside.x, inside.y));
    window.view.OnMouseMove(MK_LBUTTON, CPoint(inside.x + 20, inside.y + 10));
    // The move must have brought the drag action to 34 before the drag can leave the window. A
    // failed ASSERT ends this helper but not the test that called it.
    ASSERT_EQ(window.Context().GetDragAction(), 34);
    if (beforeLeave)
        beforeLeave();
    // StartDrag is called directly in place of a pointer leaving the window. The hook runs inside
    // this call, so the drag is over when it returns.
    window.view.StartDrag();
    // Mouse capture is shared by all windows, so it is given back here, and the scroll timer is
    // stopped, before the test goes on or its windows are destroyed.
    if (CWnd::GetCapture() == &window.view)
        CWnd::ReleaseCapture();
    window.view.StopScrollTimer();
}

TEST(DragSource, AMoveIntoAnotherDocumentLeavesHereAndUndoRestores)
{
    CommandsWindow window;
    CommandsWindow other;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    CFigure* c = window.Box({100, 300});
    window.Select({a, b, c});
    const auto before = window.Model();
    DragScript script{.effect = DROPEFFECT_MOVE, .source = &window, .target = &other.view};
    InstallDragHook(script);
    // Only one of the three selected figures is pressed, but the whole selection must be carried
    // over to the other document.
    DragOut(window, a);
    COleDataSource::SetDragHook({});
    EXPECT_TRUE(window.Order().empty());
    EXPECT_EQ(other.Order().size(), 3u);
    // The source must have ended its drag completely: no action is left in the context, and the
    // shared record no longer names a start view.
    EXPECT_EQ(window.Context().GetDragAction(), 0);
    EXPECT_EQ(GetDragRecord().startView, nullptr);
    window.Run(kUndo);
    // One Undo must take back both the deletion and the move that came before the window was left.
    // Moving there and back adds and subtracts, hence the tolerance of 1e-6.
    ExpectSameDocument(window.Model(), before, "after Undo", 1e-6);
}

TEST(DragSource, CopyEffectsAndMembersLeaveTheFiguresHere)
{
    struct Case {
        const char* name;
        DROPEFFECT effect;
        bool member;
    };
    for (const Case c : {Case{"Ctrl: own data copied", 16, false},
                         Case{"copy", DROPEFFECT_COPY, false},
                         Case{"a member inside a group, moved", DROPEFFECT_MOVE, true}}) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        CommandsWindow other;
        CFigure* a = window.Box({100, 100});
        CFigure* b = window.Box({300, 100});
        // The other cases drag two separate figures; the last one groups them first and drags with
        // one member active.
        window.Select({a, b});
        if (c.member)
            window.Run(kGroup);
        // Taken after the grouping, so that the group counts as the starting state and not as a
        // change made by the drag.
        const auto before = window.Model();
        DragScript script{.effect = c.effect, .source = &window, .target = &other.view};
        InstallDragHook(script);
        // This runs after the move has begun and before StartDrag. The press itself changes what
        // is selected, so the walked-into member has to be set up at this point.
        DragOut(window, a, [&] {
            if (!c.member)
                return;
            // The group selected, the member walked into.
            window.Select({window.Order().at(0)});
            window.view.GetSelection().at(0)->pActive = a;
        });
        COleDataSource::SetDragHook({});
        ExpectSameDocument(window.Model(), before, "the source after the drag", 1e-6);
        // The grouped case delivers one figure, the group, and the others deliver both boxes, so 1
        // or 2 are expected.
        ASSERT_EQ(other.Order().size(), 1u + (c.member ? 0u : 1u));
    }
}

TEST(DragSource, BackOverTheSourceTheMoveGoesOn)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    window.Select({a});
    const auto before = window.Model();
    DragScript script{.backOverSource = true, .source = &window};
    InstallDragHook(script);
    DragOut(window, a);
    COleDataSource::SetDragHook({});
    // The short move made before the window was left must be taken back, since the pointer counts
    // as being where the drag began.
    ExpectSameDocument(window.Model(), before, "the figures are back in place", 1e-6);
    EXPECT_EQ(window.Context().GetDragAction(), 1);
    // The drag within the window goes on, so its step is still open. EndEdit closes it, so that
    // the test does not end with an edit in progress.
    EXPECT_NE(window.History().GetRecordingStep(), nullptr);
    window.document.EndEdit();
}

TEST(DragSource, ADropIntoTheSameDocumentIsOneStepWithTheDeletion)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    window.Select({a});
    const auto before = window.Model();
    const int steps = window.History().GetStepCount();
    // Shows the same document as the first view, so the paste and the deletion of the dragged
    // figure end up in one history.
    SecondView second(window);
    DragScript script{.effect = 32, .source = &window, .target = &second.view};
    InstallDragHook(script);
    DragOut(window, a);
    COleDataSource::SetDragHook({});
    ASSERT_EQ(window.Order().size(), 1u);
    // The figure that remains is the pasted one; the dragged original has been deleted. Both
    // changes share one step, so a single Undo must bring the original back.
    EXPECT_NE(window.Order()[0], a);
    EXPECT_EQ(window.History().GetStepCount(), steps + 1);
    window.Run(kUndo);
    ExpectSameDocument(window.Model(), before, "after Undo", 1e-6);
}

} // namespace

namespace {

TEST(Paste, AGluedLineComesWithItsInsertionAndBothGlueRecords)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({500, 300});
    window.Select({a, b});
    window.Run(kDirectConnect);
    CFigure* line = window.Order().back();
    // The line is copied together with both boxes it is glued to, so that the glue can be rebuilt
    // between the copies.
    window.Select({a, b, line});
    window.Run(kCopy);
    const auto before = window.Model();
    const int steps = window.History().GetStepCount();
    window.Run(kPaste);
    const std::vector<CFigure*> order = window.Order();
    ASSERT_EQ(order.size(), 6u);
    // The copies take places 3 to 5 in page order. The pasted line must be glued to the pasted
    // boxes and not to the originals at 0 and 1.
    EXPECT_EQ(order[5]->GetBeginConnect(), order[3]);
    EXPECT_EQ(order[5]->GetEndConnect(), order[4]);
    EXPECT_EQ(StepKinds(window, steps),
              (std::vector<int>{EditKind::RemoveFigure, EditKind::RemoveFigure,
                                EditKind::RemoveFigure, EditKind::UnglueBegin,
                                EditKind::UnglueEnd}));
    window.ExpectUndoRedo(before, window.Model());
}

TEST(Paste, ALibraryObjectLandsWithItsPinOnThePoint)
{
    CommandsWindow source;
    CFigure* box = source.Box({100, 100}, {120, 60});
    std::unique_ptr<CGroupFigure> group = source.view.WrapFigureInGroup(*box);
    ASSERT_NE(group, nullptr);
    {
        CSchmSrvrItem item(&source.document, group.release(), TRUE);
        // The data is offered under the library's format in place of the drawing's own, so the
        // paste has to recognise it by that name.
        item.SetNativeFormat(RegisterClipboardFormat("Schemograph Library Object"));
        item.SetLibraryObject(std::make_unique<CLibraryObject>("Box", "A box", std::vector<BYTE>{}));
        ASSERT_TRUE(item.CopyToClipboard(TRUE));
    }
    CommandsWindow target;
    EXPECT_TRUE(target.IsEnabled(kPaste));
    target.Run(kPaste);
    ASSERT_EQ(target.Order().size(), 1u);
    CFigure* pasted = target.Order()[0];
    const CDPoint centre = target.view.CenterInDocument();
    // Checks the pin and not the middle of the bounds, because a library object is placed by its
    // pin.
    EXPECT_NEAR(pasted->OriginX.GetValue(), centre.x, 1e-6);
    EXPECT_NEAR(pasted->OriginY.GetValue(), centre.y, 1e-6);
    EXPECT_NEAR(Size(pasted).x, 120.0, 1e-6);
}

TEST(EditorClipboard, CopyTakesOnlyTheSelectedTextWithCarriageReturns)
{
    CommandsWindow window;
    const std::string text = "one\ntwo";
    PutOnClipboard({{CF_TEXT, std::vector<BYTE>(text.begin(), text.end())}});
    window.Run(kPaste);
    ASSERT_EQ(window.Order().size(), 1u);
    CFigure* figure = window.Order()[0];
    ASSERT_TRUE(window.view.BeginTextEdit(figure, nullptr, FALSE, FALSE));
    CTextEditCtrl& editor = *window.view.GetTextEditCtrl();
    // From 0 to -1 selects the whole text, as in a Windows edit control.
    editor.SetSel(0, -1);
    EXPECT_TRUE(window.IsEnabled(kCopy));
    EXPECT_TRUE(window.IsEnabled(kCut));
    EXPECT_FALSE(window.IsEnabled(kDuplicate));
    ClearClipboard();
    window.Run(kCopy);
    const std::vector<BYTE> copied = ClipboardBytes(CF_TEXT);
    // The editor holds line feeds alone; the clipboard text must have carriage returns added and
    // end with a null, which counts as part of the copied bytes.
    EXPECT_EQ(std::string(copied.begin(), copied.end()), std::string("one\r\ntwo") + '\0');
    EXPECT_EQ(window.Order().size(), 1u); // no figure was copied

    // Paste while editing puts the clipboard's text into the editor.
    editor.SetSel(3, 3);
    const std::string more = "-and-";
    PutOnClipboard({{CF_TEXT, std::vector<BYTE>(more.begin(), more.end())}});
    window.Run(kPaste);
    EXPECT_EQ(window.Order().size(), 1u);
    editor.SetSel(0, -1);
    EXPECT_EQ(editor.GetSelText().substr(0, 8), "one-and-");
    window.view.EndTextEdit(TRUE);
}

TEST(Paste, ASmartSelectionRemembersTheNewFiguresAsTheLastOfThemJoiningLeavesIt)
{
    // Each new figure joins the selection; with "SmartSelection" the order remembered is the
    // selection once two or more are selected, and a single new figure leaves it as it was.
    struct Case {
        UINT command;
        int smart;
        int figures;
    };
    std::vector<Case> cases;
    // Three commands, two settings and two figure counts give twelve cases. One figure and three
    // figures are needed because the order is taken over only from two selected figures on.
    for (const UINT command : {kPaste, kPasteInPlace, kDuplicate}) {
        for (const int smart : {0, 1}) {
            for (const int figures : {1, 3})
                cases.push_back({command, smart, figures});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command) + ", smart " + std::to_string(c.smart) +
                     ", " + std::to_string(c.figures) + " figures");
        // The settings are shared by the whole program, so the old value is kept and put back at
        // the end of the round.
        const int saved = GetAppSettings().m_nSmartSelection;
        GetAppSettings().m_nSmartSelection = c.smart;
        CommandsWindow window;
        std::vector<CFigure*> sources;
        for (int i = 0; i < c.figures; ++i)
            sources.push_back(window.Box({100.0 + 150 * i, 100.0 + 40 * i}));
        // Selected last to first: the new figures join in the sources' selection order.
        window.Select(std::vector<CFigure*>(sources.rbegin(), sources.rend()));
        // Duplicate works from the selection itself and needs nothing on the clipboard.
        if (c.command != kDuplicate)
            window.Run(kCopy);
        // A recognisable order set by hand. It names source figures, so it cannot be mistaken for
        // the new selection, and the check below can tell whether it was replaced or left alone.
        const std::vector<CFigure*> prior = {sources.front(), sources.back()};
        window.view.m_SelectionOrder = prior;
        window.Run(c.command);
        const std::vector<CFigure*> selected = window.view.GetSelectedFigures();
        ASSERT_EQ(selected.size(), sources.size());
        for (CFigure* figure : selected)
            EXPECT_EQ(std::count(sources.begin(), sources.end(), figure), 0);
        if (c.command == kDuplicate) {
            const std::vector<CFigure*> order = window.Order();
            // The sources were selected from last to first while the clones lie on the page in the
            // sources' order, so the new selection has to be the end of the page order read
            // backwards.
            EXPECT_EQ(selected, std::vector<CFigure*>(order.rbegin(), order.rbegin() + c.figures));
        }
        if (c.smart != 0 && selected.size() > 1)
            EXPECT_EQ(window.view.m_SelectionOrder, selected);
        else
            EXPECT_EQ(window.view.m_SelectionOrder, prior);
        GetAppSettings().m_nSmartSelection = saved;
    }
}

TEST(Paste, UndoAndRedoBesideAGuideGiveTheDocumentBack)
{
    // Undo takes the new figures out after moving them back: a figure moved once it is out of
    // the page must not be glued to a guide by the page's pass, which would leave it reading
    // the guide and bring it back elsewhere on Redo, nor be selected again by its move.
    struct Case {
        double scale;
        UINT command;
        double guideY; // negative: no guide
        bool fromRuler;
    };
    // For each scale and command there is one case without a guide and six with one, from three
    // positions and two ways of making it. That makes 7 times 6, or 42 cases.
    std::vector<Case> cases;
    for (const double scale : {1.0, 10.0}) {
        for (const UINT command : {kPaste, kPasteInPlace, kDuplicate}) {
            cases.push_back({scale, command, -1, false});
            for (const double y : {100.0, 630.0, 5000.0}) {
                for (const bool fromRuler : {false, true})
                    cases.push_back({scale, command, y, fromRuler});
            }
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", command " << c.command
                                        << ", guide at " << c.guideY
                                        << (c.fromRuler ? " from the ruler" : ""));
        // The figures to paste come from a window of their own at its default scale, so the same
        // clipboard data meets both scales of the receiving window.
        CommandsWindow source;
        source.Box({100, 100});
        source.Box({300, 160}, {80, 40});
        source.Box({200, 600}, {50, 70});
        source.Run(kSelectAll);
        source.Run(kCopy);

        CommandsWindow window;
        window.Context().SetDrawingScale(c.scale);
        window.Context().RecalcScale();
        std::vector<CFigure*> selected{window.Box({500, 500})};
        CFigure* guide = nullptr;
        if (c.guideY >= 0 && c.fromRuler) {
            // Placing a guide from the ruler changes the document, so it is enclosed in an edit.
            // The other branch uses the fixture's guide, so that both origins are covered.
            window.document.BeginEdit();
            guide = CGuideFigure::PlaceFromRuler(window.Root(), {0, c.guideY}, TRUE);
            window.document.EndEdit();
        } else if (c.guideY >= 0) {
            guide = window.Guide(c.guideY);
        }
        // Duplicate ignores the clipboard, so the window gets two more boxes of its own and three
        // figures are cloned here as well.
        if (c.command == kDuplicate) {
            selected.push_back(window.Box({120, 110}));
            selected.push_back(window.Box({300, 640}, {80, 40}));
        }
        window.Select(selected);
        const auto before = window.Model();
        window.Run(c.command);
        const auto after = window.Model();
        // Without new figures the undo check would compare two equal documents and pass for
        // nothing.
        ASSERT_GT(after.size(), before.size());
        window.ExpectUndoRedo(before, after); // ends undone
        // Nothing that Undo took out stays selected.
        const std::vector<CFigure*> onPage = window.Order();
        for (CFigure* figure : window.view.GetSelectedFigures())
            EXPECT_EQ(std::count(onPage.begin(), onPage.end(), figure), 1);
        if (guide) {
            // Only figures on the page read the guide.
            const CLinkRegistry& links = window.Context().GetPage()->GetLinkRegistry();
            for (const CCell* cell : {&guide->OriginX, &guide->OriginY}) {
                const ReferenceEntry* entry = links.FindEntry(cell);
                // Without an entry no cell depends on this one, which is a valid outcome and
                // nothing to check.
                if (!entry)
                    continue;
                // A reader that is not in the page order is a figure that Undo took out but that
                // still depends on the guide.
                for (const ReferenceEntry::Item& reader : entry->GetDependants().GetItems())
                    EXPECT_EQ(std::count(onPage.begin(), onPage.end(), reader.extra.figure), 1);
            }
        }
    }
}

TEST(Paste, FuzzSeedsOfOwnDataPasteOrAreRefusedCleanly)
{
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "document" / "fuzz" / "clipboard";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    CommandsWindow window;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the compiler
        // would read the line as the declaration of a function.
        const std::vector<BYTE> seed((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
        // Tries the whole seed and then ever shorter beginnings, 97 bytes less each time. A seed
        // of 200 bytes is cut to 200, 103, 6 and 0. Once cut is 0 it stays 0, so the loop has to
        // be left by the break at its end.
        for (std::size_t cut = seed.size();; cut = cut > 97 ? cut - 97 : 0) {
            const std::vector<BYTE> bytes(seed.begin(), seed.begin() + static_cast<long>(cut));
            // Reads the data directly first, to learn whether it can be read. That answer decides
            // whether the pastes below must show the message or must run without one.
            bool readable = true;
            {
                const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
                if (!bytes.empty())
                    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
                GlobalUnlock(block);
                // A CException counts as a proper refusal. An exception of another type is not
                // caught here and makes the test fail.
                try {
                    CSchmSrvrItem::ReadNativeData(block, &window.document);
                } catch (const CException&) {
                    readable = false;
                }
                // Reached after a successful read and after a refusal alike, so the block is
                // released in both cases.
                GlobalFree(block);
            }
            PutOnClipboard({{NativeClipboardFormat(), bytes}});
            for (const UINT command : {kPaste, kPasteInPlace}) {
                CMessageBoxScript boxes;
                if (!readable)
                    boxes.Answer(IDOK, kUnreadable);
                window.Run(command);
            }
            if (cut == 0)
                break;
        }
    }
}

} // namespace

namespace {

/// Every file of a corpus folder (and its subfolders) whose name ends with the extension.
std::vector<std::filesystem::path> CorpusFiles(const char* folder, const char* extension)
{
    // A missing folder gives an empty list and not an exception, so a caller that needs files has
    // to check for them.
    std::vector<std::filesystem::path> files;
    const std::filesystem::path root = std::filesystem::path(SCHEMOGRAPH_CORPUS) / folder;
    if (!std::filesystem::is_directory(root))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        // Names are compared in lower case, so ".BMP" is found as well. The cast to unsigned char
        // matters because tolower is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && name.ends_with(extension))
            files.push_back(entry.path());
    }
    // A directory iterator promises no order; sorting makes the files come in the same order on
    // every run.
    std::sort(files.begin(), files.end());
    return files;
}

// Reads the whole file in binary mode. A file that cannot be opened gives an empty vector.
std::vector<BYTE> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Paste, EveryCorpusBitmapAndMetafilePastesOrIsRefusedCleanly)
{
    const auto bitmaps = CorpusFiles("bmp", ".bmp");
    const auto metafiles = CorpusFiles("emf", ".emf");
    ASSERT_FALSE(bitmaps.empty());
    ASSERT_FALSE(metafiles.empty());
    CommandsWindow window;
    // Counts every paste that added a figure; the others go into the second counter. Both outcomes
    // are allowed for a single file.
    int pictures = 0;
    int refused = 0;
    // Pastes one block and then takes the new figure back, so that each file starts from the same
    // document. One paste may add at most one figure.
    const auto paste = [&](UINT format, std::vector<BYTE> bytes) {
        PutOnClipboard({{format, std::move(bytes)}});
        const std::size_t before = window.Order().size();
        window.Run(kPaste);
        const std::size_t after = window.Order().size();
        EXPECT_LE(after, before + 1);
        (after == before + 1 ? pictures : refused) += 1;
        if (after > before)
            window.Run(kUndo);
    };
    for (const auto& path : bitmaps) {
        SCOPED_TRACE(path.string());
        std::vector<BYTE> bytes = FileBytes(path);
        // The clipboard holds the DIB without the file header.
        if (bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M')
            bytes.erase(bytes.begin(), bytes.begin() + 14);
        paste(CF_DIB, std::move(bytes));
    }
    // The counter goes on with the metafiles, so the number of bitmaps is kept here. A higher
    // total at the end then proves that at least one metafile was pasted too.
    const int bitmapPictures = pictures;
    for (const auto& path : metafiles) {
        SCOPED_TRACE(path.string());
        paste(CF_ENHMETAFILE, FileBytes(path));
    }
    EXPECT_GT(bitmapPictures, 0);
    EXPECT_GT(pictures, bitmapPictures);
    std::printf("%d bitmaps and %d metafiles pasted, %d refused\n", bitmapPictures,
                pictures - bitmapPictures, refused);
}

} // namespace

namespace {

TEST(PasteFuzzReplay, ClipboardSeedsAndTheirCutsPasteCleanly)
{
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "document" / "fuzz" / "clipboard";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<BYTE> seed = FileBytes(entry.path());
        ++seeds;
        EXPECT_EQ(paste_fuzz::Run(seed), 0);
        // Also runs beginnings of the seed, 211 bytes apart. For a seed of 500 bytes these are 0,
        // 211 and 422 bytes, after the full length was run above.
        for (std::size_t cut = 0; cut < seed.size(); cut += 211)
            EXPECT_EQ(paste_fuzz::Run(std::span(seed.data(), cut)), 0);
    }
    // An empty folder would leave the loop without a single check, so at least one seed is
    // required.
    EXPECT_GT(seeds, 0);
}

} // namespace

namespace {

TEST(Paste, TheViewsContextMenuPastesAtThePressPoint)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(CSchematView::kContextMenuId));
    std::string text;
    // Looks the item up by its command and not by its position, so the menu may be rearranged. A
    // length of 0 would mean that the command is missing from it.
    ASSERT_GT(menu.GetSubMenu(0)->GetMenuString(kPasteAtPress, text, MF_BYCOMMAND), 0);
    EXPECT_EQ(text, "Paste");
    CommandsWindow window;
    const std::string word = "here";
    PutOnClipboard({{CF_TEXT, std::vector<BYTE>(word.begin(), word.end())}});
    // Sets the press point by hand, in page coordinates, in place of a right click. The pasted
    // text must have its middle on this point and not in the centre of the window.
    window.view.m_ptPress = CDPoint(300, 200);
    window.Run(kPasteAtPress);
    ASSERT_EQ(window.Order().size(), 1u);
    CFigure* pasted = window.Order()[0];
    EXPECT_NEAR((pasted->GetBoundsMin().x + pasted->GetBoundsMax().x) / 2, 300, 1e-6);
    EXPECT_NEAR((pasted->GetBoundsMin().y + pasted->GetBoundsMax().y) / 2, 200, 1e-6);
}

} // namespace
