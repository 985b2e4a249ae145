// Records of the figure tree and the pages: who owns what they carry, what their inverses hold,
// and what undo and redo do in the drawing views.

#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document_snapshot.h"
#include "figure/figure_fixtures.h"
#include "recording_view.h"
#include "text/text_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A box that counts its destructions.
class CCountedBox : public CBoxFigure {
public:
    using CBoxFigure::CBoxFigure;
    ~CCountedBox() override { ++s_Deleted; }

    // The counter is shared by all tests in the program and does not reset itself. A test that
    // reads it sets it to 0 first, after building the figures it needs, and reads it before the
    // fixture is torn down.
    static int s_Deleted;
};

int CCountedBox::s_Deleted = 0;

/// A group that counts its destructions.
class CCountedGroup : public CGroupFigure {
public:
    using CGroupFigure::CGroupFigure;
    ~CCountedGroup() override { ++s_Deleted; }

    static int s_Deleted;
};

int CCountedGroup::s_Deleted = 0;

/// A page that counts its destructions.
class CCountedPage : public CPage {
public:
    ~CCountedPage() override { ++s_Deleted; }

    static int s_Deleted;
};

int CCountedPage::s_Deleted = 0;

// Gives the tests two ways to run a record: Apply makes a complete undo step of it, while direct
// calls to RunEditRecord and MakeInverseRecord look at one record alone.
class StructureUndoTest : public FigureTreeTest {
protected:
    CCountedBox& AddCounted(CGroupFigure& parent, const Placement& placement)
    {
        // The reference is taken before the move and stays valid, since the move passes on
        // ownership and leaves the object where it is. The context is set before the new id is
        // asked for.
        auto box = std::make_unique<CCountedBox>(&parent, CDPoint());
        CCountedBox& added = *box;
        Place(added, placement);
        parent.AddChild(std::move(box));
        added.SetContext(&m_Context);
        added.AssignNewId();
        return added;
    }

    // A second page, shown through a context of its own.
    CPage& AddSecondPage(std::unique_ptr<CPage> page)
    {
        // The root must exist before the context can be handed to it below. There is one m_Second,
        // so a second call would point it away from the page added earlier.
        page->SetRoot(std::make_unique<CGroupFigure>());
        CPage& added = Drawing().AddPage(std::move(page));
        m_Document.RenumberPages();
        m_Second.SetDrawing(&Drawing());
        m_Second.SetPage(&added);
        added.GetRoot()->SetContext(&m_Second);
        return added;
    }

    // Runs one record as a whole undo step. The record itself dies with this call, so what a later
    // Undo uses is what the history recorded. EndEdit is expected to succeed, which makes this
    // helper unfit for changes that should be refused; those tests call RunEditRecord directly.
    BOOL Apply(std::unique_ptr<CEditRecord> change)
    {
        m_Document.BeginEdit();
        m_Context.BeginChange();
        const BOOL done = m_Document.ApplyEditRecord(*change);
        m_Context.EndChange();
        EXPECT_TRUE(m_Document.EndEdit());
        return done;
    }

    // The index goes in unchecked, so tests can also name a page that does not exist.
    std::unique_ptr<CEditRecord> RemovePageRecord(int index)
    {
        auto payload = std::make_unique<PageRemovePayload>();
        payload->index = index;
        payload->renumber = TRUE;
        return std::make_unique<CEditRecord>(EditKind::RemovePage, nullptr, std::move(payload));
    }

    // A context of its own for the second page, so that m_Context can stay on the first one.
    CDrawContext m_Second;
};

// ---- Ownership

TEST_F(StructureUndoTest, AFigureOfARecordNeverRunIsDeletedWithIt)
{
    CCountedBox::s_Deleted = 0;
    {
        auto payload = std::make_unique<FigureRestorePayload>();
        payload->figure = std::make_unique<CCountedBox>(&Root(), CDPoint());
        payload->parent = &Root();
        // Read before the payload is moved into the record: within a single call the order in
        // which the arguments are evaluated is not fixed, and the pointer could be taken from an
        // emptied payload.
        CFigure* figure = payload->figure.get();
        CEditRecord record(EditKind::RestoreFigure, figure, std::move(payload));
    }
    // The record was not run, so the box never became a child of Root and the payload was its sole
    // owner. Leaving the block deletes record, payload and box, which makes one deletion.
    EXPECT_EQ(CCountedBox::s_Deleted, 1);
}

TEST_F(StructureUndoTest, AFigurePutBackByUndoStaysWhenItsRecordGoes)
{
    CCountedBox& box = AddCounted(Root(), {.originX = 100, .originY = 100});
    CCountedBox::s_Deleted = 0;
    ASSERT_TRUE(Apply(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, &box, std::make_unique<FigureRemovePayload>(&Root()))));
    EXPECT_EQ(Root().IndexOf(&box), -1);
    EXPECT_EQ(CCountedBox::s_Deleted, 0) << "the step keeps the removed figure";

    m_Document.Undo(); // the kind-47 record runs and is deleted
    EXPECT_EQ(Root().IndexOf(&box), 0);
    EXPECT_EQ(CCountedBox::s_Deleted, 0);
    // The undo left a redo step that would remove the box again. Clearing the history deletes that
    // step, and the box must survive it because Root owns it once more.
    Drawing().GetUndoHistory().Clear();
    EXPECT_EQ(CCountedBox::s_Deleted, 0);
    EXPECT_EQ(Root().IndexOf(&box), 0);
}

TEST_F(StructureUndoTest, AGroupNeverRebuiltIsDeletedEmptyWithoutItsFormerMembers)
{
    CCountedBox& a = AddCounted(Root(), {.originX = 100, .originY = 100});
    CCountedBox& b = AddCounted(Root(), {.originX = 300, .originY = 100});
    CCountedBox::s_Deleted = 0;
    CCountedGroup::s_Deleted = 0;
    {
        auto payload = std::make_unique<GroupPayload>();
        payload->group = std::make_unique<CCountedGroup>(&Root(), CDPoint());
        // The members are plain pointers to boxes that Root still owns. The new group has no
        // children until the record runs, so deleting it takes one group and no box along.
        payload->members = {&a, &b};
        payload->parent = &Root();
        CFigure* group = payload->group.get();
        CEditRecord record(EditKind::Regroup, group, std::move(payload));
    }
    EXPECT_EQ(CCountedGroup::s_Deleted, 1);
    EXPECT_EQ(CCountedBox::s_Deleted, 0);
    EXPECT_EQ(Root().GetChildCount(), 2u);
}

TEST_F(StructureUndoTest, APageOfARedoStepDroppedByANewStepIsDeleted)
{
    CCountedPage::s_Deleted = 0;
    auto payload = std::make_unique<PageRestorePayload>();
    payload->page = std::make_unique<CCountedPage>();
    payload->page->SetRoot(std::make_unique<CGroupFigure>());
    // Index 1 is the place after the only page, so the drawing then holds pages 0 and 1.
    payload->index = 1;
    ASSERT_TRUE(
        Apply(std::make_unique<CEditRecord>(EditKind::RestorePage, nullptr, std::move(payload))));
    ASSERT_EQ(Drawing().GetPageCount(), 2);
    m_Document.Undo(); // the page leaves the drawing; the redo step holds it
    ASSERT_EQ(Drawing().GetPageCount(), 1);
    EXPECT_EQ(CCountedPage::s_Deleted, 0);

    CBoxFigure& box = AddBox(Root());
    // A new step, here a plain layer change, drops the redo step. That step was the last owner of
    // the page, so the counter goes from 0 to 1 at this point and not earlier.
    m_Document.BeginEdit();
    CEditRecord layer(EditKind::SetLayer, &box, 2);
    ASSERT_TRUE(m_Document.ApplyEditRecord(layer));
    ASSERT_TRUE(m_Document.EndEdit());
    EXPECT_EQ(CCountedPage::s_Deleted, 1);
}

TEST_F(StructureUndoTest, PropertyAndRemovalRecordsFreeNothing)
{
    CCountedBox& box = AddCounted(Root(), {});
    CCountedBox::s_Deleted = 0;
    // These records are built and destroyed without being run. They name the box by a plain
    // pointer; a record that deleted it would leave Root holding a dangling child.
    for (int kind : {49, 59, 63, 67, 68, 78, 120, EditKind::SendToBack}) {
        CEditRecord local(kind, &box, 1);
    }
    {
        CEditRecord removal(EditKind::RemoveFigure, &box,
                            std::make_unique<FigureRemovePayload>(&Root()));
    }
    EXPECT_EQ(CCountedBox::s_Deleted, 0);
    EXPECT_EQ(Root().IndexOf(&box), 0);
}

TEST_F(StructureUndoTest, AGroupPutBackTakesTheIdsOfAllItsMembersBack)
{
    CGroupFigure& group = AddGroup(Root());
    group.SetContext(&m_Context);
    group.AssignNewId();
    CCountedBox& a = AddCounted(group, {.originX = 10, .originY = 10});
    CCountedBox& b = AddCounted(group, {.originX = 60, .originY = 10});
    ASSERT_TRUE(Apply(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, &group, std::make_unique<FigureRemovePayload>(&Root()))));
    // Removal frees the ids of the group and of both boxes, although the figures live on in the
    // history. Undo must take all three ids out of this list again: reclaiming just the group's
    // would let a new figure share an id with one of the boxes.
    const std::vector<int>& free = m_Page->GetFreeIds();
    for (const CFigure* figure :
         {static_cast<CFigure*>(&group), static_cast<CFigure*>(&a), static_cast<CFigure*>(&b)})
        EXPECT_NE(std::find(free.begin(), free.end(), const_cast<CFigure*>(figure)->GetId()),
                  free.end());
    m_Document.Undo();
    EXPECT_TRUE(m_Page->GetFreeIds().empty()) << "an id of the group is handed out twice";
    // The box is not a direct child of the page's root, so it has to be found through its group. A
    // figure without a parent belongs to no page and gives -1.
    EXPECT_EQ(m_Document.GetPageIndexOfFigure(&b), 0);
    CCountedBox loose(nullptr, CDPoint());
    EXPECT_EQ(m_Document.GetPageIndexOfFigure(&loose), -1);
}

// ---- Inverses

TEST_F(StructureUndoTest, RemovingAPageKeepsTheVeryPageAcrossRedoAndUndo)
{
    CPage& second = AddSecondPage(std::make_unique<CPage>());
    AddBox(*second.GetRoot());
    ASSERT_TRUE(Apply(RemovePageRecord(1)));
    ASSERT_EQ(Drawing().GetPageCount(), 1);
    // The second round undoes a step that has already been redone, so the page has to survive
    // passing between history and drawing more than once. Pointers are compared, which a rebuilt
    // copy of the page would fail.
    for (int round = 0; round < 2; ++round) {
        m_Document.Undo();
        ASSERT_EQ(Drawing().GetPageCount(), 2);
        EXPECT_EQ(Drawing().GetPage(1), &second);
        m_Document.Redo();
        EXPECT_EQ(Drawing().GetPageCount(), 1);
        EXPECT_EQ(Drawing().GetPage(0), m_Page);
    }
}

TEST_F(StructureUndoTest, PageIdsAreRenumberedWhenTheRecordSaysSo)
{
    AddSecondPage(std::make_unique<CPage>());
    auto third = std::make_unique<CPage>();
    third->SetRoot(std::make_unique<CGroupFigure>());
    Drawing().AddPage(std::move(third));
    // The ids 10, 11 and 12 differ from the indexes, so a skipped renumbering would show. Once
    // page 0 is gone, the pages with 11 and 12 must read 0 and 1; after the undo the first page
    // has 0 and the last has 2.
    for (int i = 0; i < 3; ++i)
        Drawing().GetPage(i)->SetId(10 + i);
    ASSERT_TRUE(Apply(RemovePageRecord(0)));
    EXPECT_EQ(Drawing().GetPage(0)->GetId(), 0);
    EXPECT_EQ(Drawing().GetPage(1)->GetId(), 1);
    m_Document.Undo();
    EXPECT_EQ(Drawing().GetPage(0), m_Page);
    EXPECT_EQ(Drawing().GetPage(0)->GetId(), 0);
    EXPECT_EQ(Drawing().GetPage(2)->GetId(), 2);
}

TEST_F(StructureUndoTest, AMoveInvertsToTheOppositeMoveOfTheSameFigures)
{
    CBoxFigure& a = AddBox(Root());
    CBoxFigure& b = AddBox(Root());
    auto payload = std::make_unique<PointListPayload>();
    payload->point = CDPoint(10, -5);
    payload->figures = {&a, &b};
    const CEditRecord move(EditKind::MoveObject, &a, std::move(payload));
    // The move is inverted without having been run. The offset (10, -5) turns into (-10, 5), while
    // the figures keep their order and the angle stays 0.
    const std::unique_ptr<CEditRecord> inverse = m_Document.MakeInverseRecord(move);
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->GetKind(), EditKind::MoveObject);
    EXPECT_EQ(inverse->GetObject(), &a);
    const auto* back = inverse->GetPayloadAs<PointListPayload>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->point.x, -10);
    EXPECT_EQ(back->point.y, 5);
    EXPECT_EQ(back->angle, 0);
    EXPECT_EQ(back->figures, (std::vector<CFigure*>{&a, &b}));
}

TEST_F(StructureUndoTest, ReplacingTextOfAFigureWithoutATextBlockHasNoInverse)
{
    CBoxFigure& box = AddBox(Root());
    const CEditRecord replace(TextEditKind::ReplaceText, &box,
                              std::make_unique<TextRangeChange>("new", 0, 2));
    // Null is a regular answer here, meaning that there is nothing to undo, so a caller has to
    // test the result before using it.
    EXPECT_EQ(m_Document.MakeInverseRecord(replace), nullptr);
    CEditRecord run(TextEditKind::ReplaceText, &box,
                    std::make_unique<TextRangeChange>("new", 0, 2));
    const std::vector<FigureSnapshot> before = TakeDocumentSnapshot(m_Document);
    m_Document.RunEditRecord(run, TRUE);
    ExpectSameDocument(TakeDocumentSnapshot(m_Document), before, "nothing to replace");
}

TEST_F(StructureUndoTest, TextRecordsOnAFigureWithoutATextBlockChangeNothingAndSucceed)
{
    CBoxFigure& box = AddBox(Root());
    CGroupFigure& empty = AddGroup(Root()); // a group answers a member's block, here none
    const std::vector<FigureSnapshot> before = TakeDocumentSnapshot(m_Document);
    // Builds the payload type that goes with each kind. The kinds with a type of their own are
    // picked by the switch; what falls through is split into paragraph formats and, for the rest,
    // block formats. A new text kind with another payload needs a case here, or it would be run
    // with a block format.
    const auto payloadFor = [](int kind) -> std::unique_ptr<CEditPayload> {
        switch (kind) {
        case TextEditKind::RotateText: return std::make_unique<TextTurnPayload>(CDPoint(), 0.5);
        case TextEditKind::SetTextBox: return std::make_unique<TextBoxState>();
        case TextEditKind::MoveText: return std::make_unique<PointPayload>(CDPoint(4, 2));
        case TextEditKind::CharFormat:
            return std::make_unique<CharFormatChange>(1, CharRun::kBold, 0, -1);
        case TextEditKind::InsertCharRun:
            return std::make_unique<CharRunPayload>(std::make_unique<CharRun>(), 0, 0);
        case TextEditKind::InsertParaRun:
            return std::make_unique<ParaRunPayload>(std::make_unique<ParaRun>(), 0, 0);
        case TextEditKind::SetCharRunEnd: return std::make_unique<RunEndPayload>(0, 3);
        case TextEditKind::ReplaceText: return std::make_unique<TextRangeChange>("new", 0, 2);
        default: break;
        }
        if (TextEditKind::IsParagraphKind(kind))
            return std::make_unique<ParaFormatChange>(2, 0, -1);
        return std::make_unique<BlockFormatChange>(2);
    };
    int kinds = 0;
    // The casts give the list one element type; a box pointer and a group pointer side by side
    // would not deduce to a common one.
    for (CFigure* figure : {static_cast<CFigure*>(&box), static_cast<CFigure*>(&empty)}) {
        for (int kind = 2; kind <= 130; ++kind) {
            if (!TextEditKind::IsTextKind(kind))
                continue;
            SCOPED_TRACE(testing::Message() << "kind " << kind);
            ++kinds;
            // The two removal kinds carry a plain number instead of a payload, so payloadFor is
            // not asked for them.
            CEditRecord record =
                kind == TextEditKind::RemoveCharRun || kind == TextEditKind::RemoveParaRun
                    ? CEditRecord(kind, figure, 0)
                    : CEditRecord(kind, figure, payloadFor(kind));
            EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE));
            ExpectSameDocument(TakeDocumentSnapshot(m_Document), before, "no text block");
        }
    }
    // Guards against a filter that lets too little through, since a loop that skips everything
    // would pass. Each figure gets 4 single kinds, 5 from 82 to 86 and 14 from 89 to 102, which is
    // 23, and two figures make 46.
    EXPECT_EQ(kinds, 2 * 23); // 12, 14, 43, 79, 82 to 86 and 89 to 102
}

TEST_F(StructureUndoTest, RegroupingRecordsTheMembersPlacesAmongTheirSiblings)
{
    // A group of the first and third figures: undoing it must put each back between the others.
    CBoxFigure& a = AddBox(Root());
    CBoxFigure& b = AddBox(Root());
    CBoxFigure& c = AddBox(Root());
    CBoxFigure& d = AddBox(Root());
    for (CBoxFigure* box : {&a, &b, &c, &d})
        box->AssignNewId();
    auto group = std::make_unique<CGroupFigure>(&Root(), CDPoint());
    group->SetContext(&m_Context);
    group->AssignNewId();
    CGroupFigure* made = group.get();
    auto payload = std::make_unique<GroupPayload>();
    payload->group = std::move(group);
    payload->members = {&a, &c};
    payload->parent = &Root();
    // Counted among the siblings that remain once the members have left: a and c go, b and d stay,
    // and place 1 lies between them.
    payload->index = 1;
    CEditRecord regroup(EditKind::Regroup, made, std::move(payload));
    // The inverse is made before the record runs, because the members' places can be read only
    // while they are still children of the parent. The positions 0 and 2 count all four boxes,
    // unlike the index above.
    const std::unique_ptr<CEditRecord> inverse = m_Document.MakeInverseRecord(regroup);
    ASSERT_NE(inverse, nullptr);
    ASSERT_EQ(inverse->GetKind(), EditKind::Ungroup);
    EXPECT_EQ(inverse->GetPayloadAs<UngroupPayload>()->positions, (std::vector<int>{0, 2}));
    EXPECT_EQ(inverse->GetPayloadAs<UngroupPayload>()->index, 1);

    // The payload moves on to a new record, which leaves regroup without one. The pointer in made
    // stays good because the group itself does not move in memory.
    ASSERT_TRUE(Apply(
        std::make_unique<CEditRecord>(EditKind::Regroup, made, std::move(regroup.TakePayload()))));
    ASSERT_EQ(Root().GetChildCount(), 3u);
    EXPECT_EQ(Root().GetChild(0), &b);
    EXPECT_EQ(Root().GetChild(1), made);
    EXPECT_EQ(Root().GetChild(2), &d);
    EXPECT_EQ(made->GetChild(0), &a);
    EXPECT_EQ(made->GetChild(1), &c);
    // From b, group, d the group leaves, giving b, d. Putting a back at 0 gives a, b, d, and then
    // c at 2 gives a, b, c, d. Both places are right only if the lower one is filled first.
    m_Document.Undo();
    ASSERT_EQ(Root().GetChildCount(), 4u);
    EXPECT_EQ(Root().GetChild(0), &a);
    EXPECT_EQ(Root().GetChild(1), &b);
    EXPECT_EQ(Root().GetChild(2), &c);
    EXPECT_EQ(Root().GetChild(3), &d);
    m_Document.Redo();
    EXPECT_EQ(Root().GetChild(1), made);
    EXPECT_EQ(made->GetChildCount(), 2u);
}

TEST_F(StructureUndoTest, OnALongListRegroupingRecordsEachPlaceAndRefusesAFigureGoneElsewhere)
{
    // A parent longer than a short search, its table of places built by a look-up or not; the
    // members named out of their order, and in the last two cases one of another group.
    const struct {
        const char* name;
        bool tableFirst;
        bool gone;
    } cases[] = {
        {"without the table", false, false},
        {"with the table", true, false},
        {"a member elsewhere, without the table", false, true},
        {"a member elsewhere, with the table", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGroupFigure& parent = AddGroup(Root());
        CGroupFigure& elsewhere = AddGroup(Root());
        std::vector<CBoxFigure*> boxes;
        for (int i = 0; i < 80; ++i) {
            boxes.push_back(&AddBox(parent, CDPoint(10.0 * i, 20.0)));
            boxes.back()->AssignNewId();
        }
        // Positions are expected in the order in which the members are named, not sorted, so each
        // place can be matched with its figure.
        std::vector<CFigure*> members = {boxes[70], boxes[3], boxes[41], boxes[79]};
        std::vector<int> places = {70, 3, 41, 79};
        if (c.gone) {
            // Makes the third member a child of another group. The expected places become 70, 3,
            // -1, 41, 79, where -1 marks a figure that is not among the parent's children.
            members.insert(members.begin() + 2, &AddBox(elsewhere));
            places.insert(places.begin() + 2, -1);
        }
        if (c.tableFirst) {
            // This look-up is there for its side effect on the parent as much as for its result:
            // the same regrouping must come out alike with and without it.
            ASSERT_EQ(parent.IndexOf(boxes[10]), 10);
        }
        auto group = std::make_unique<CGroupFigure>(&parent, CDPoint());
        group->SetContext(&m_Context);
        group->AssignNewId();
        CGroupFigure* made = group.get();
        auto payload = std::make_unique<GroupPayload>();
        payload->group = std::move(group);
        payload->members = members;
        payload->parent = &parent;
        payload->index = 5;
        CEditRecord regroup(EditKind::Regroup, made, std::move(payload));
        // Making the inverse does not refuse the misplaced member, it just records -1 for it. The
        // refusal comes when the record is run.
        const std::unique_ptr<CEditRecord> inverse = m_Document.MakeInverseRecord(regroup);
        ASSERT_NE(inverse, nullptr);
        EXPECT_EQ(inverse->GetPayloadAs<UngroupPayload>()->positions, places);

        const std::vector<FigureSnapshot> before = TakeDocumentSnapshot(m_Document);
        if (c.gone) {
            // One wrong member refuses the whole record: the four boxes that are in the parent
            // must not have moved either. The look-up of box 70 afterwards checks that the places
            // still answer correctly.
            EXPECT_FALSE(m_Document.RunEditRecord(regroup, TRUE));
            ExpectSameDocument(TakeDocumentSnapshot(m_Document), before, "refused");
            EXPECT_EQ(parent.IndexOf(boxes[70]), 70);
            continue;
        }
        ASSERT_TRUE(m_Document.RunEditRecord(regroup, TRUE));
        // 80 boxes less 4 members plus the new group make 77 children.
        ASSERT_EQ(parent.GetChildCount(), 77u);
        EXPECT_EQ(parent.GetChild(5), made);
        ASSERT_EQ(made->GetChildCount(), 4u);
        // Taken in the parent's order.
        EXPECT_EQ(made->GetChild(0), boxes[3]);
        EXPECT_EQ(made->GetChild(1), boxes[41]);
        EXPECT_EQ(made->GetChild(2), boxes[70]);
        EXPECT_EQ(made->GetChild(3), boxes[79]);
        EXPECT_EQ(parent.IndexOf(boxes[80 - 1]), -1);
        // Boxes 3, 41 and 70 left from before box 78, which takes it to 75, and the group put in
        // at 5 pushes it to 76.
        EXPECT_EQ(parent.IndexOf(boxes[78]), 76);
    }
}

TEST_F(StructureUndoTest, RecordsNamingFiguresOrPagesThatAreNotThereAreRefused)
{
    CBoxFigure& box = AddBox(Root());
    CGroupFigure& other = AddGroup(Root());
    const std::vector<FigureSnapshot> before = TakeDocumentSnapshot(m_Document);
    // Takes the record over, so a refused record is deleted with its payload at the end of each
    // call. The single snapshot serves for all calls, because none of them may change the
    // document.
    const auto refuse = [&](std::unique_ptr<CEditRecord> record) {
        SCOPED_TRACE(testing::Message() << "kind " << record->GetKind());
        EXPECT_FALSE(m_Document.RunEditRecord(*record, TRUE));
        ExpectSameDocument(TakeDocumentSnapshot(m_Document), before, "refused");
    };
    // The drawing has one page, so 3 lies past the end and -1 before the start. Unlike the
    // ungrouping at the end of this test, a page removal does not accept -1 as a request to do
    // nothing.
    refuse(RemovePageRecord(3));
    refuse(RemovePageRecord(-1));
    // The box is a child of Root, but the payload names another group as its parent, so the two
    // contradict each other.
    refuse(std::make_unique<CEditRecord>(EditKind::RemoveFigure, &box,
                                         std::make_unique<FigureRemovePayload>(&other)));
    auto ungroup = std::make_unique<UngroupPayload>();
    ungroup->parent = &Root();
    ungroup->index = 0; // the box, not a group
    refuse(std::make_unique<CEditRecord>(EditKind::Ungroup, nullptr, std::move(ungroup)));
    auto restore = std::make_unique<PageRestorePayload>(); // no page to put back
    refuse(std::make_unique<CEditRecord>(EditKind::RestorePage, nullptr, std::move(restore)));
    for (int kind : {EditKind::Regroup, EditKind::Ungroup, EditKind::RemovePage,
                     EditKind::RestorePage, EditKind::RestoreFigure, EditKind::RemoveFigure})
        refuse(std::make_unique<CEditRecord>(kind, &box, 0)); // no payload
    // An ungrouping of index -1 does nothing and succeeds.
    auto nothing = std::make_unique<UngroupPayload>();
    nothing->parent = &Root();
    CEditRecord none(EditKind::Ungroup, nullptr, std::move(nothing));
    EXPECT_TRUE(m_Document.RunEditRecord(none, TRUE));
    ExpectSameDocument(TakeDocumentSnapshot(m_Document), before, "index -1");
}

// ---- The views

class ViewUndoTest : public StructureUndoTest {
protected:
    // The caller owns the view, and destroying it is how a test closes it. Held in a local
    // variable, it goes before the fixture's document does.
    std::unique_ptr<CRecordingView> OpenView(int page = 0)
    {
        return std::make_unique<CRecordingView>(m_Document, page);
    }
};

TEST_F(ViewUndoTest, UndoingAPageDeletionPutsEveryViewOnTheRestoredPage)
{
    CPage& second = AddSecondPage(std::make_unique<CPage>());
    second.SetName("Plan");
    auto third = std::make_unique<CPage>();
    third->SetRoot(std::make_unique<CGroupFigure>());
    Drawing().AddPage(std::move(third));
    m_Document.RenumberPages();
    for (int i = 0; i < 3; ++i)
        Drawing().GetPage(i)->SetId(i);
    std::vector<std::unique_ptr<CRecordingView>> views;
    for (int page : {0, 1, 2})
        views.push_back(OpenView(page));
    // A copy, since the view's own list shrinks with the deletion and has to be compared with this
    // one after the undo.
    const std::vector<std::string> tabs = views[0]->m_Tabs;
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[1], "Plan");

    ASSERT_TRUE(Apply(RemovePageRecord(1)));
    // The first view keeps its page. The view of the deleted page falls back to page 0, and the
    // last view keeps its page too, whose index drops from 2 to 1.
    EXPECT_EQ(views[0]->m_nPage, 0);
    EXPECT_EQ(views[1]->m_nPage, 0);
    EXPECT_EQ(views[2]->m_nPage, 1);
    for (const auto& view : views)
        EXPECT_EQ(view->m_Tabs.size(), 2u);

    m_Document.Undo();
    // Undo does not return the views to where they were: all three go to the restored page, even
    // the two that were not showing it before the deletion.
    for (const auto& view : views) {
        EXPECT_EQ(view->m_nPage, 1);
        EXPECT_EQ(view->m_pShown, second.GetRoot());
        EXPECT_EQ(view->m_Tabs, tabs);
        EXPECT_EQ(view->m_nSelectedTab, 1);
    }
}

TEST_F(ViewUndoTest, UndoingTheAdditionOfTheFirstPageLeavesEachViewOnPageZero)
{
    auto view = OpenView();
    auto payload = std::make_unique<PageRestorePayload>();
    payload->page = std::make_unique<CPage>();
    payload->page->SetRoot(std::make_unique<CGroupFigure>());
    // The new page goes in front of the existing one, so the undo removes page 0 itself. A view
    // that stepped back by one would land on -1; it must stay on 0 and show the root of the page
    // that has moved up.
    payload->index = 0;
    ASSERT_TRUE(
        Apply(std::make_unique<CEditRecord>(EditKind::RestorePage, nullptr, std::move(payload))));
    EXPECT_EQ(view->m_nPage, 0);
    EXPECT_EQ(view->m_Tabs.size(), 2u);
    m_Document.Undo();
    EXPECT_EQ(view->m_nPage, 0);
    EXPECT_EQ(view->m_pShown, m_Page->GetRoot());
    EXPECT_EQ(view->m_Tabs.size(), 1u);
}

TEST_F(ViewUndoTest, UndoClearsEverySelectionAndReselectsWhatItChanged)
{
    CBoxFigure& box = AddBox(Root());
    CBoxFigure& other = AddBox(Root());
    auto first = OpenView();
    auto second = OpenView();
    box.SetContext(&first->m_Context);
    other.SetContext(&first->m_Context);
    // Selects a figure that the edit does not touch, in one view only, to show that undo replaces
    // the selection instead of adding to it.
    first->m_Selection = {&other};
    m_Document.BeginEdit();
    box.MoveByUndoable({10, 20}, nullptr);
    ASSERT_TRUE(m_Document.EndEdit());
    m_Document.Undo();
    for (CRecordingView* view : {first.get(), second.get()}) {
        // Deselecting has to be the first call: done after the reselection, it would drop the
        // changed box again. The second view gets the same selection although nothing was selected
        // in it.
        EXPECT_EQ(view->m_Calls.front(), "DeselectByLayer -1");
        EXPECT_EQ(view->m_Selection, (std::vector<CFigure*>{&box}));
        EXPECT_GT(view->m_nRedraws, 0);
    }
}

TEST_F(ViewUndoTest, AfterRedoingADeletionTheFigureIsInNoSelection)
{
    CCountedBox& box = AddCounted(Root(), {.originX = 50, .originY = 50});
    auto view = OpenView();
    ASSERT_TRUE(Apply(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, &box, std::make_unique<FigureRemovePayload>(&Root()))));
    m_Document.Undo();
    EXPECT_EQ(view->m_Selection, (std::vector<CFigure*>{&box})); // put back and reselected
    // The redo hands the box back to the history. A view that kept it selected, or kept a copy of
    // the selection, would point at a figure no longer in the tree.
    m_Document.Redo();
    EXPECT_TRUE(view->m_Selection.empty());
    EXPECT_GT(view->m_nSelectionCopiesCleared, 0);
}

TEST_F(ViewUndoTest, RegroupingSelectsTheGroupWhereItsMembersWereSelected)
{
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure& a = AddBox(group);
    CBoxFigure& b = AddBox(group);
    group.AssignNewId();
    auto selecting = OpenView();
    auto other = OpenView();
    auto payload = std::make_unique<UngroupPayload>();
    payload->parent = &Root();
    payload->index = 0;
    payload->positions = {0, 1};
    // The group is selected in one view only, so the checks below can tell a selection that
    // follows the figures from one that is set in every view.
    selecting->m_Selection = {&group};
    ASSERT_TRUE(
        Apply(std::make_unique<CEditRecord>(EditKind::Ungroup, nullptr, std::move(payload))));
    EXPECT_EQ(selecting->m_Selection, (std::vector<CFigure*>{&a, &b}));
    EXPECT_TRUE(other->m_Selection.empty());

    // The record that the Ungroup left, run as a command would run it, with the members
    // selected in one view.
    CEditRecord& regroup = *Drawing().GetUndoHistory().GetCurrentStep()->GetAt(0);
    ASSERT_EQ(regroup.GetKind(), EditKind::Regroup);
    EXPECT_TRUE(m_Document.RunEditRecord(regroup, TRUE));
    EXPECT_EQ(selecting->m_Selection, (std::vector<CFigure*>{&group}));
    EXPECT_TRUE(other->m_Selection.empty());
    // Neither view was showing the group as its own figure, so regrouping has no window to close.
    EXPECT_EQ(selecting->m_nCloseRequests + other->m_nCloseRequests, 0);
    EXPECT_EQ(Root().GetChild(0), &group);
    Drawing().GetUndoHistory().Clear(); // the record has handed its group to the page
    EXPECT_EQ(Root().GetChild(0), &group);
}

TEST_F(ViewUndoTest, UndoingAGroupClosesAWindowEditingTheGroup)
{
    CBoxFigure& a = AddBox(Root());
    CBoxFigure& b = AddBox(Root());
    auto group = std::make_unique<CGroupFigure>(&Root(), CDPoint());
    group->SetContext(&m_Context);
    CGroupFigure* made = group.get();
    auto payload = std::make_unique<GroupPayload>();
    payload->group = std::move(group);
    payload->members = {&a, &b};
    payload->parent = &Root();
    ASSERT_TRUE(Apply(std::make_unique<CEditRecord>(EditKind::Regroup, made, std::move(payload))));
    auto page = OpenView();
    auto editing = OpenView();
    // This window shows the group itself and not the page. The undo takes the group out of the
    // tree, which would leave the window on a figure without members, so it is asked to close,
    // while the view of the page stays open.
    editing->SetShownFigure(made);
    m_Document.Undo();
    EXPECT_EQ(editing->m_nCloseRequests, 1);
    EXPECT_EQ(page->m_nCloseRequests, 0);
    EXPECT_EQ(Root().GetChild(0), &a);
}

TEST_F(ViewUndoTest, TheEditorBracketReachesOnlyALiveView)
{
    CBoxFigure& box = AddBox(Root());
    auto view = OpenView();
    auto closed = OpenView();
    // The address is taken while the view is alive and dangles after the reset, so it may only be
    // compared, not followed. The cast to the link type comes first because a void pointer loses
    // its type, and a base part may lie at another address than the whole view.
    void* gone = static_cast<CDrawingViewLink*>(closed.get());
    closed.reset();
    for (void* target : {static_cast<void*>(static_cast<CDrawingViewLink*>(view.get())), gone}) {
        for (int kind : {EditKind::SuspendTextEditor, EditKind::RestoreTextSelection}) {
            auto payload = std::make_unique<TextSelectionPayload>();
            payload->start = 2;
            payload->end = -5;
            payload->applyFormats = 1;
            payload->pageIndex = 0;
            payload->view = target;
            CEditRecord record(kind, &box, std::move(payload));
            // A record for a closed view still succeeds, so undoing a longer step does not fail
            // because a window is gone.
            EXPECT_TRUE(m_Document.RunEditRecord(record, TRUE));
            // Each of the two kinds inverts to the other, and the view pointer is carried over
            // unchanged even when that view is closed.
            const std::unique_ptr<CEditRecord> inverse = m_Document.MakeInverseRecord(record);
            ASSERT_NE(inverse, nullptr);
            EXPECT_EQ(inverse->GetKind(), kind == EditKind::SuspendTextEditor
                                              ? EditKind::RestoreTextSelection
                                              : EditKind::SuspendTextEditor);
            EXPECT_EQ(inverse->GetPayloadAs<TextSelectionPayload>()->view, target);
        }
    }
    // Four records ran but two calls arrived, both from the live view. The numbers 2 -5 1 0 are
    // start, end, applyFormats and pageIndex, passed on as they were set.
    EXPECT_EQ(view->m_Calls,
              (std::vector<std::string>{"SuspendTextEditor", "RestoreTextSelection 2 -5 1 0"}));
}

TEST_F(ViewUndoTest, AFormatRecordIsMirroredOnlyInItsOwnLiveView)
{
    CBoxFigure& box = AddBox(Root());
    auto view = OpenView();
    auto other = OpenView();
    void* mine = static_cast<CDrawingViewLink*>(view.get());
    CEditRecord format(TextEditKind::CharFormat, &box,
                       std::make_unique<CharFormatChange>(3, CharChangeMask::Color, 0, -1, mine));
    // The box has no text block, so the text change itself does nothing; the view named in the
    // payload is told of the format all the same.
    m_Document.RunEditRecord(format, TRUE);
    CEditRecord block(TextEditKind::TopMargin, &box,
                      std::make_unique<BlockFormatChange>(4.0, mine));
    m_Document.RunEditRecord(block, TRUE);
    EXPECT_EQ(view->m_Calls,
              (std::vector<std::string>{"MirrorCharFormat", "MirrorTextBlockFormat 98"}));
    EXPECT_TRUE(other->m_Calls.empty());
    // Passes the address of a figure where a view is expected. It has to be looked up among the
    // document's views before use, and as none matches, no call is made.
    CEditRecord stray(TextEditKind::CharFormat, &box,
                      std::make_unique<CharFormatChange>(3, CharChangeMask::Color, 0, -1, &box));
    m_Document.RunEditRecord(stray, TRUE); // names no view of the document
    EXPECT_EQ(view->m_Calls.size(), 2u);
}

} // namespace
