/*
 * Checks the figure tree from single cells up to whole pages: what a new figure starts with,
 * locks, copying, member order, ids and handle records. Tests on FigureDataTest build boxes and
 * groups under the fixture's Root(), where ids are given out from 1 in the order of creation; the
 * other tests build their own figures, contexts or pages. Parents own their members, so the
 * references and raw pointers that tests keep are good only while the tree holds the figure.
 * Several calls change state as they answer, so the order of steps within a test matters.
 */
#include "figure/figure.h"
#include "figure/figure_handles.h"
#include "figure_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using FigureDataTest = FigureTreeTest;

// A figure made without a parent has no page to number it and no drawing to take formats from, so
// these are the values of the class itself: id 0, layer -1 and a line format equal to a default
// LineFormat.
TEST(FigureDefaultsTest, DefaultFigureHasClassFormatsAndEightHandles)
{
    CBoxFigure figure;
    EXPECT_EQ(figure.GetLineFormat(), LineFormat{});
    EXPECT_EQ(figure.GetLineFormat().ArrowSize, 2);
    EXPECT_EQ(figure.GetFillFormat().FillForegnd.GetByte(), 15);
    EXPECT_EQ(figure.GetFillFormat().FillPattern, 1);
    EXPECT_EQ(figure.GetFillFormat().ShadowBackgnd, 15);
    EXPECT_EQ(figure.GetHandles().size(), 8u);
    EXPECT_EQ(figure.GetMiscFlags(), MiscFlag::Default);
    EXPECT_EQ(figure.GetDblClick(), 1);
    EXPECT_EQ(figure.GetLayer(), -1);
    EXPECT_EQ(figure.GetId(), 0);
    EXPECT_FALSE(figure.IsTracked());
    // Width and Height count as referenced from the start while Angle does not: a pin cell such as
    // LocPinX is a formula whose tokens point at a size cell.
    EXPECT_TRUE(figure.Width.IsReferenced());
    EXPECT_TRUE(figure.Height.IsReferenced());
    EXPECT_FALSE(figure.Angle.IsReferenced());
}

// The drawing's default line and scale factor are set before the boxes are added, so that the new
// figures can pick them up. The width of 2.0 equals the scale factor set here.
TEST_F(FigureDataTest, FigureInsideParentTakesIdSizePinAndDrawingFormats)
{
    LineFormat line;
    line.LineColor = 4;
    line.LineWidth = 3;
    Drawing().SetDefaultLine(line);
    Drawing().SetScaleFactor(2.0);

    CBoxFigure& first = AddBox(Root(), {30, 40});
    CBoxFigure& second = AddBox(Root(), {0, 0});

    EXPECT_EQ(first.GetId(), 1);
    EXPECT_EQ(second.GetId(), 2);
    EXPECT_EQ(first.GetParent(), &Root());
    EXPECT_EQ(first.GetContext(), &m_Context);
    EXPECT_EQ(first.Width.GetValue(), 2.0);
    EXPECT_EQ(first.OriginX.GetValue(), 30.0);
    EXPECT_EQ(first.OriginY.GetValue(), 40.0);
    EXPECT_EQ(first.GetLineFormat(), line);
    EXPECT_EQ(first.GetTrackMode(), 8);
    EXPECT_TRUE(first.GetChangeFlags() & ChangeBit::PlacePin);
    // The assertion must stop the test here, because the next lines dereference the tokens. Token
    // 1 is the cell the value depends on and token 2 the factor: with a width of 2.0 and a factor
    // of 0.5 the pin lies at 1.0, the middle.
    ASSERT_TRUE(first.LocPinX.IsScaled());
    EXPECT_EQ(first.LocPinX.GetTokens()->GetAt(1).cell, &first.Width);
    EXPECT_EQ(first.LocPinX.GetTokens()->GetAt(2).value.number, 0.5);
}

// The context reaches the child through its parent, so it has to be set on the parent before the
// child is constructed. Without a page there is no counter to draw an id from, and the child keeps
// 0.
TEST(FigureDefaultsTest, FigureInsideParentWithoutPageGetsIdZero)
{
    CDrawContext context; // shows no page
    CGroupFigure parent;
    parent.SetContext(&context);
    CBoxFigure child(&parent, {5, 5});
    EXPECT_EQ(child.GetId(), 0);
    EXPECT_EQ(child.GetContext(), &context);
}

TEST(FigureLockTest, LockCodesFollowTheProtectionBits)
{
    struct Case {
        const char* what;
        DWORD flags;
        LockCode code;
        BOOL locked;
    };
    // Size is a combined code: width with height, or aspect with width, locks it, while one of
    // these bits alone does not. The last two cases set every bit, so a FALSE there can only come
    // from the code being unknown.
    const Case cases[] = {
        {"aspect alone does not lock the size", LockFlag::Aspect, LockCode::Size, FALSE},
        {"aspect with width locks the size", LockFlag::Aspect | LockFlag::Width, LockCode::Size,
         TRUE},
        {"width and height lock the size", LockFlag::Width | LockFlag::Height, LockCode::Size,
         TRUE},
        {"width alone does not lock the size", LockFlag::Width, LockCode::Size, FALSE},
        {"rotate", LockFlag::Rotate, LockCode::Rotate, TRUE},
        {"delete", LockFlag::Delete, LockCode::Delete, TRUE},
        {"horizontal flip", LockFlag::FlipHorizontal, LockCode::FlipHorizontal, TRUE},
        {"vertical flip is another bit", LockFlag::FlipHorizontal, LockCode::FlipVertical, FALSE},
        {"code 2 names nothing", 0xFFFFFFFF, static_cast<LockCode>(2), FALSE},
        {"codes beyond 13 name nothing", 0xFFFFFFFF, static_cast<LockCode>(14), FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBoxFigure figure;
        figure.SetLockFlags(c.flags);
        EXPECT_EQ(figure.IsLocked(c.code), c.locked);
    }
}

// The Delete bit sits two levels down, so the group must search nested groups to find it. The
// Width bit on the same member does not count for the group until the group gets that bit itself.
TEST_F(FigureDataTest, GroupLockOfOneMemberBlocksRotateAndDeleteOnly)
{
    CGroupFigure& group = AddGroup(Root());
    CGroupFigure& inner = AddGroup(group);
    CBoxFigure& deep = AddBox(inner);
    AddBox(group);
    deep.SetLockFlags(LockFlag::Delete | LockFlag::Width);

    EXPECT_TRUE(group.IsLocked(LockCode::Delete));
    EXPECT_FALSE(group.IsLocked(LockCode::Width)); // the group's own bits decide
    group.SetLockFlags(LockFlag::Width);
    EXPECT_TRUE(group.IsLocked(LockCode::Width));
}

TEST_F(FigureDataTest, CopyRebasesScaledCellsOnTheCopysOwnSize)
{
    CBoxFigure& source = AddBox(Root());
    source.Width.SetValue(200);
    source.Height.SetValue(0); // no factor can come from a height of 0
    // The factor in a copy is worked out from value and size, not taken over from the source's
    // formula: 50 on a width of 200 gives 0.25, although a new pin starts with 0.5.
    source.LocPinX.SetValue(50);
    source.LocPinY.SetValue(7);
    CConnectRow& point = source.AppendConnectionPoint(std::make_unique<CConnectRow>());
    point.X.MakeScaled(&source.Width, 0.25);
    point.X.SetValue(50);
    // This cell is scaled on the zero height with a valid factor of 0.5, yet the copy turns it
    // into a plain value, just like LocPinY.
    point.Y.MakeScaled(&source.Height, 0.5);
    point.Y.SetValue(3);
    auto link = std::make_unique<CHyperlink>();
    link->SetKind(CHyperlink::Page);
    link->SetTarget("next");
    link->SetTargetPage(&Root());
    link->SetAlias({1, 2, 3});
    source.SetHyperlink(std::move(link));
    source.SetBeginConnect(&Root());

    const std::unique_ptr<CFigure> copy = source.Clone();
    ASSERT_TRUE(copy);

    EXPECT_EQ(copy->GetId(), source.GetId()); // until the page gives it a new one
    EXPECT_TRUE(copy->LocPinX.IsScaled());
    ASSERT_TRUE(copy->LocPinX.GetTokens());
    // The formula must point at the copy's own Width. Pointing at the source's cell would make the
    // copy follow another figure, and would dangle once the source is destroyed.
    EXPECT_EQ(copy->LocPinX.GetTokens()->GetAt(1).cell, &copy->Width);
    EXPECT_DOUBLE_EQ(copy->LocPinX.GetTokens()->GetAt(2).value.number, 0.25);
    EXPECT_TRUE(copy->LocPinY.IsPlainValue());
    EXPECT_EQ(copy->LocPinY.GetValue(), 7.0);
    ASSERT_EQ(copy->GetConnectionPoints().size(), 1u);
    EXPECT_EQ(copy->GetConnectionPoints()[0]->X.GetTokens()->GetAt(1).cell, &copy->Width);
    EXPECT_TRUE(copy->GetConnectionPoints()[0]->Y.IsPlainValue());
    ASSERT_TRUE(copy->GetHyperlink());
    EXPECT_EQ(copy->GetHyperlink()->GetTarget(), "next");
    // The target page is a reference to a figure outside the copied one, so the copy links to the
    // same page. The alias bytes set above are left behind.
    EXPECT_EQ(copy->GetHyperlink()->GetTargetPage(), &Root());
    EXPECT_TRUE(copy->GetHyperlink()->GetAlias().empty());
    EXPECT_EQ(copy->GetBeginConnect(), nullptr); // glue is not copied
    EXPECT_TRUE(copy->Width.IsReferenced());
}

// Copying goes down through every level: each member is a new object whose parent is the copied
// group around it, while the ids stay those of the source.
TEST_F(FigureDataTest, CloneOfGroupSharesNoFigure)
{
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure& a = AddBox(group);
    CGroupFigure& inner = AddGroup(group);
    CBoxFigure& b = AddBox(inner);

    const std::unique_ptr<CFigure> copy = group.Clone();
    ASSERT_TRUE(copy);
    auto& copied = static_cast<CGroupFigure&>(*copy);
    ASSERT_EQ(copied.GetChildCount(), 2u);
    // The count includes the group itself: the group, a, inner and b make 4.
    EXPECT_EQ(copied.CountFigures(0), 4);
    EXPECT_NE(copied.GetChild(0), &a);
    EXPECT_EQ(copied.GetChild(0)->GetParent(), &copied);
    // The casts rely on the copy keeping the order of members: the box at 0 and the inner group at
    // 1.
    auto* copiedInner = static_cast<CGroupFigure*>(copied.GetChild(1));
    EXPECT_NE(copiedInner, &inner);
    EXPECT_EQ(copiedInner->GetChild(0)->GetParent(), copiedInner);
    EXPECT_NE(copiedInner->GetChild(0), &b);
    EXPECT_EQ(copiedInner->GetChild(0)->GetId(), b.GetId());
    EXPECT_FALSE(copied.Contains(&b));
}

// One member that cannot be copied makes the whole copy fail with a null result, not a group with
// a gap. The source group keeps both members.
TEST_F(FigureDataTest, CloneOfGroupWithAnUncopyableMemberIsNone)
{
    CGroupFigure& group = AddGroup(Root());
    AddBox(group);
    AddBox(group).m_FailClone = true;
    EXPECT_EQ(group.Clone(), nullptr);
    EXPECT_EQ(group.GetChildCount(), 2u);
}

TEST_F(FigureDataTest, DestroyingThePageReleasesTheWholeTree)
{
    // Run under the address sanitizer: every row, hyperlink and member must be freed.
    CGroupFigure& group = AddGroup(Root());
    for (int i = 0; i < 3; ++i) {
        CBoxFigure& box = AddBox(group);
        box.AppendConnectionPoint(std::make_unique<CConnectRow>());
        box.AppendControl(std::make_unique<CControlRow>());
        box.AppendUserCell(std::make_unique<CVariableRow>());
        box.AppendAction(std::make_unique<CActionRow>());
        box.SetHyperlink(std::make_unique<CHyperlink>());
    }
    auto link = std::make_unique<CHyperlink>();
    link->SetTargetPage(&group);
    // The handle is a number that stands for the target figure and is resolved by lookup. It can
    // outlive the figure, so it is the one thing that may still be used after the tree is gone.
    const DWORD handle = link->GetTargetPageHandle();
    AddBox(Root()).SetHyperlink(std::move(link));
    EXPECT_EQ(LookupFigureHandle(handle), &group);

    // Root, the group, its three boxes and the linked box make 6.
    EXPECT_EQ(Root().CountFigures(0), 6);
    // The context lets go of the page first, so it does not show a page whose root is being
    // destroyed. Clearing the root then destroys every figure below it, and the reference to the
    // group must not be used afterwards.
    m_Context.SetPage(nullptr);
    m_Page->SetRoot(nullptr);
    EXPECT_EQ(LookupFigureHandle(handle), nullptr); // the handle died with the figure
}

TEST_F(FigureDataTest, AddChildKeepsGuidesAtTheEnd)
{
    // The index is where AddChild should put the new member: a guide goes at the end, any other
    // figure in front of the first guide. With two figures and two guides present, a figure lands
    // at 2.
    struct Case {
        const char* what;
        std::vector<bool> existingGuides;
        bool addGuide;
        int index;
    };
    const Case cases[] = {
        {"a guide goes last", {false, false}, true, 2},
        {"a figure goes before the guides", {false, false, true, true}, false, 2},
        {"before a lone guide", {true}, false, 0},
        {"into an empty group", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGroupFigure group;
        for (bool guide : c.existingGuides) {
            auto member = std::make_unique<CBoxFigure>();
            // The type has to be set before the member is added, because AddChild chooses the
            // position by it.
            member->m_Type = guide ? FigureType::Guide : FigureType::Geometry;
            group.AddChild(std::move(member));
        }
        auto added = std::make_unique<CBoxFigure>();
        added->m_Type = c.addGuide ? FigureType::Guide : FigureType::Geometry;
        // The raw pointer is taken before the move, which leaves the unique_ptr empty.
        CFigure* figure = added.get();
        EXPECT_EQ(group.AddChild(std::move(added)), c.index);
        EXPECT_EQ(group.GetChild(static_cast<std::size_t>(c.index)), figure);
        EXPECT_EQ(figure->GetParent(), &group);
    }
}

// HasInvalidTransform is more than a question: it removes members whose placement is not a number,
// nested ones included, and groups left empty by that. It answers true only when no valid member
// remains.
TEST_F(FigureDataTest, GroupDropsMembersWithBrokenPlacement)
{
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure& good = AddBox(group);
    AddBox(group).OriginY.SetValue(std::numeric_limits<double>::quiet_NaN());
    CGroupFigure& inner = AddGroup(group);
    AddBox(inner).Angle.SetValue(std::numeric_limits<double>::quiet_NaN());

    EXPECT_FALSE(group.HasInvalidTransform());
    ASSERT_EQ(group.GetChildCount(), 1u); // the empty inner group went too
    EXPECT_EQ(group.GetChild(0), &good);

    // This uses the box while the group still holds it. The next call removes it, so it must not
    // be touched after that.
    good.OriginX.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(group.HasInvalidTransform()); // nothing valid left
    EXPECT_EQ(group.GetChildCount(), 0u);
}

TEST_F(FigureDataTest, IdsAreFoundAndSortedThroughTheTree)
{
    // Ids follow the order of creation, not the depth in the tree, hence 2 for the nested box and
    // 3 for the one added to the root later.
    CGroupFigure& group = AddGroup(Root()); // 1
    CBoxFigure& a = AddBox(group);          // 2
    CBoxFigure& b = AddBox(Root());         // 3
    EXPECT_EQ(Root().FindById(2), &a);
    EXPECT_EQ(Root().FindById(3), &b);
    EXPECT_EQ(Root().FindById(9), nullptr);

    // The id goes in at its sorted place and an equal one is kept: 7 into 3, 7, 9 gives 3, 7, 7,
    // 9.
    std::vector<int> ids{3, 7, 9};
    CBoxFigure seven;
    seven.SetId(7);
    seven.InsertIdSorted(ids);
    EXPECT_EQ(ids, (std::vector<int>{3, 7, 7, 9}));
    EXPECT_TRUE(Root().Contains(&a));
    EXPECT_FALSE(group.Contains(&b));
}

// Both directions wrap around at the ends and pass over members on hidden layers. Member 0 stays
// on layer -1, the default, which does not hide it.
TEST_F(FigureDataTest, NavigationSkipsMembersOnBlockedLayers)
{
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure* members[4];
    for (auto& member : members)
        member = &AddBox(group);
    Drawing().GetLayer(1).bVisible = 0;
    members[1]->SetLayer(1);
    members[2]->SetLayer(1);
    members[3]->SetLayer(0);

    // Forward from 0, members 1 and 2 are skipped and 3 is found; backward from 0 the walk wraps
    // to the end and finds 3 at once.
    EXPECT_EQ(group.NextMember(0), members[3]);
    EXPECT_EQ(group.PreviousMember(0), members[3]);
    members[3]->SetLayer(1);
    // With members 1 to 3 hidden the walk comes back to its start and returns that member, whereas
    // an empty group gives null.
    EXPECT_EQ(group.NextMember(0), members[0]); // every other member is hidden
    EXPECT_EQ(CGroupFigure().NextMember(0), nullptr);
}

TEST(PageIdTest, FreedIdsAfterThePurgeAreReusedMostRecentFirst)
{
    CPage page;
    EXPECT_EQ(page.NextFreeId(), 1);
    EXPECT_EQ(page.NextFreeId(), 2);
    EXPECT_EQ(page.NextFreeId(), 3);
    // A freed id is used before the counter moves on: 3 is handed out again, then the counter
    // continues with 4. Removing an id that is not in the list does nothing.
    page.AddFreeId(3);
    EXPECT_EQ(page.NextFreeId(), 3);
    EXPECT_EQ(page.NextFreeId(), 4);
    page.RemoveFreeId(42);
    EXPECT_TRUE(page.GetFreeIds().empty());
}

// With no counter stored, the purge takes the highest id in use, 5, as the counter and lists the
// unused numbers below it, 0 included.
TEST(PageIdTest, PurgeWithoutStoredCounterListsTheGaps)
{
    CPage page;
    page.SetRoot(std::make_unique<CGroupFigure>());
    for (int id : {1, 2, 5}) {
        auto box = std::make_unique<CBoxFigure>();
        box->SetId(id);
        page.GetRoot()->AddChild(std::move(box));
    }
    page.PurgeIds();
    EXPECT_EQ(page.GetIdCounter(), 5);
    EXPECT_EQ(page.GetFreeIds(), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(page.NextFreeId(), 6); // purged ids are never handed out again
}

TEST(PageIdTest, PurgeWithStoredCounterFindsIdsInNestedGroups)
{
    CPage page;
    page.SetRoot(std::make_unique<CGroupFigure>());
    page.SetIdCounter(6);
    auto group = std::make_unique<CGroupFigure>();
    group->SetId(2);
    auto inner = std::make_unique<CBoxFigure>();
    inner->SetId(4);
    group->AddChild(std::move(inner));
    page.GetRoot()->AddChild(std::move(group));
    page.PurgeIds();
    // The stored counter of 6 sets the range, though the highest id in use is 4: of 0 to 5, all
    // but 2 and 4 are listed. Id 4 is found inside the nested group.
    EXPECT_EQ(page.GetFreeIds(), (std::vector<int>{0, 1, 3, 5}));
    page.AddFreeId(7);
    // The first 7 comes from the list of freed ids. Taking it does not move the counter, which
    // then goes from 6 to 7 and gives 7 as well.
    EXPECT_EQ(page.NextFreeId(), 7);
    EXPECT_EQ(page.NextFreeId(), 7);
}

TEST(PageIdTest, PurgeGivesMembersWithoutAnIdOfTheirOwnNewIds)
{
    struct Case {
        const char* what;
        int storedCounter;
        std::vector<int> ids; // the members in page order; the second is a group holding the third
        std::vector<int> expected;
        int counter;
    };
    // New ids count on from the larger of the stored counter and the highest id in use. In the
    // first case that is 3, so the two zeros become 4 and 5; in the second it is 9, so the
    // repeated fives become 10 and 11; in the fourth the stored 2 gives way to 6.
    const Case cases[] = {
        {"the root's id 0", 0, {0, 3, 0, 2}, {4, 3, 5, 2}, 5},
        {"a repeated id: the first holder keeps it", 9, {5, 5, 7, 5}, {5, 10, 7, 11}, 11},
        {"a negative id", 4, {-2, 1, 2, 3}, {5, 1, 2, 3}, 5},
        {"a counter stored below the ids in use", 2, {6, 1, 0, 2}, {6, 1, 7, 2}, 7},
        {"ids of their own are kept", 8, {1, 2, 3, 4}, {1, 2, 3, 4}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPage page;
        page.SetRoot(std::make_unique<CGroupFigure>());
        page.SetIdCounter(c.storedCounter);
        std::vector<CFigure*> members;
        auto first = std::make_unique<CBoxFigure>();
        auto group = std::make_unique<CGroupFigure>();
        auto inner = std::make_unique<CBoxFigure>();
        auto last = std::make_unique<CBoxFigure>();
        // Raw pointers are collected before the figures move into the tree, in the order in which
        // the purge meets them: the group comes before the member inside it. That order decides
        // who keeps a repeated id.
        members = {first.get(), group.get(), inner.get(), last.get()};
        for (std::size_t i = 0; i < members.size(); ++i)
            members[i]->SetId(c.ids[i]);
        group->AddChild(std::move(inner));
        page.GetRoot()->AddChild(std::move(first));
        page.GetRoot()->AddChild(std::move(group));
        page.GetRoot()->AddChild(std::move(last));
        page.PurgeIds();
        std::vector<int> ids;
        for (CFigure* member : members)
            ids.push_back(member->GetId());
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(page.GetIdCounter(), c.counter);
        // No number in the free list may belong to a member, or it could later be given to a
        // second figure.
        for (const int id : page.GetFreeIds())
            EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << "free id " << id;
        EXPECT_EQ(page.NextFreeId(), c.counter + 1);
    }
}

// Listing every unused number below the largest int would exhaust memory, so the list is held to
// at most 2^20 entries. The counter cannot go up either, as adding 1 would overflow, so the
// largest int itself is returned.
TEST(PageIdTest, HugeStoredCounterDoesNotListBillionsOfIds)
{
    CPage page;
    page.SetRoot(std::make_unique<CGroupFigure>());
    page.SetIdCounter(std::numeric_limits<int>::max());
    page.PurgeIds();
    EXPECT_LE(page.GetFreeIds().size(), std::size_t{1} << 20);
    EXPECT_EQ(page.NextFreeId(), std::numeric_limits<int>::max()); // no wrap to negative ids
}

// Renumbering also puts each root back in place: the origin of 40 returns to 0 and the parent
// transform to its default. Numbers start at 0, so with two pages index 2 is out of range and
// gives -1.
TEST_F(FigureDataTest, RenumberingGivesRunningNumbersAndPagePlacement)
{
    auto second = std::make_unique<CPage>();
    second->SetRoot(std::make_unique<CGroupFigure>());
    CPage& page = Drawing().AddPage(std::move(second));
    page.GetRoot()->OriginX.SetValue(40);
    page.GetRoot()->SetParentTransform({1, 2, 0.5, -1, 1});

    m_Document.RenumberPages();
    EXPECT_EQ(m_Page->GetNumber(), 0);
    EXPECT_EQ(page.GetNumber(), 1);
    EXPECT_EQ(page.GetRoot()->OriginX.GetValue(), 0.0);
    EXPECT_EQ(page.GetRoot()->GetParentTransform(), FigureTransform{});
    EXPECT_EQ(Drawing().FindPageIndexByRoot(page.GetRoot()), 1);
    EXPECT_EQ(Drawing().FindPageByNumber(1), &page);
    EXPECT_EQ(Drawing().GetPageNumberAt(2), -1);
}

// A figure can lead to a page in two ways: by a hyperlink of kind Page, or by double-click action
// 9 with the page's number. The search goes into groups and lists figures in tree order. The last
// box names page 0 too, but its action is not a jump.
TEST_F(FigureDataTest, FiguresLinkingToAPageAreCollected)
{
    CBoxFigure& linked = AddBox(Root());
    auto link = std::make_unique<CHyperlink>();
    link->SetKind(CHyperlink::Page);
    link->SetTargetPage(&Root());
    linked.SetHyperlink(std::move(link));
    CGroupFigure& group = AddGroup(Root());
    CBoxFigure& jumping = AddBox(group);
    jumping.GetDblClickSettings().action = 9;
    jumping.GetDblClickSettings().page = 0;
    AddBox(group).GetDblClickSettings().page = 0; // action 1: no jump

    CFigureList figures;
    Root().CollectFiguresLinkingToPage(figures, &Root());
    EXPECT_EQ(figures, (CFigureList{&linked, &jumping}));
}

// The eight records as placing them on a box of this size gives: corners and side middles.
std::vector<HandlePoint> PlacedRecords(double w, double h)
{
    // The order matters, since handles are addressed by index: even indexes are corners, odd ones
    // side middles. A 40 by 20 box gives (0,0), (0,10), (0,20), (20,20), (40,20), (40,10), (40,0),
    // (20,0), so 0 to 2 share x 0.
    const CDPoint places[8] = {{0, 0}, {0, h / 2}, {0, h}, {w / 2, h},
                               {w, h}, {w, h / 2}, {w, 0}, {w / 2, 0}};
    std::vector<HandlePoint> records;
    for (const CDPoint& place : places)
        records.push_back({.x = place.x, .y = place.y});
    return records;
}

std::vector<HandlePoint> RecordsOf(const CFigure& figure)
{
    // The records are copied out, so a later change to the figure does not alter a result already
    // taken.
    std::vector<HandlePoint> records;
    for (const HandlePoint& record : figure.GetHandles())
        records.push_back(record);
    return records;
}

TEST(HandleRecordsTest, RecordsLieWhereTheSizeLastPlacedThemBitForBit)
{
    // The smallest double shows up a different way of computing the middle: half of it rounds to
    // 0, while w - w / 2 would give the value itself. Likewise (w + w) / 2 would overflow at
    // 1e308.
    const double kTiny = std::numeric_limits<double>::denorm_min();
    const struct {
        double w;
        double h;
    } sizes[] = {{0, 0}, {100, 50}, {1.0 / 3, 2.0 / 7}, {-20, 30.5}, {kTiny, 3 * kTiny},
                 {1e308, -1e308}, {0.1, 0.7}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
        CBoxFigure figure;
        figure.Width.SetValue(size.w);
        figure.Height.SetValue(size.h);
        // A new figure has its records at size 0 until they are placed.
        EXPECT_EQ(RecordsOf(figure), PlacedRecords(0, 0));
        // Setting the size does not move the records; this call places them at the current size.
        figure.ResetHandleRecords();
        const std::vector<HandlePoint> placed = PlacedRecords(size.w, size.h);
        const std::vector<HandlePoint> records = RecordsOf(figure);
        ASSERT_EQ(records.size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            // The same doubles, not near ones: the records' bytes feed the glue and snaps.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(records[i].x),
                      std::bit_cast<std::uint64_t>(placed[i].x));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(records[i].y),
                      std::bit_cast<std::uint64_t>(placed[i].y));
            EXPECT_EQ(records[i].InUse, 1);
            EXPECT_EQ(records[i].Glued, 0);
            const HandlePoint& indexed = figure.GetHandles()[i]; // a copy that lives on
            EXPECT_EQ(indexed, records[i]);
            EXPECT_EQ(figure.HandleRecordPoint(static_cast<int>(i)),
                      CDPoint(placed[i].x, placed[i].y));
        }
        // Until placed again, the records stay where they were.
        figure.Width.SetValue(size.w + 1);
        EXPECT_EQ(RecordsOf(figure), records);
        // An index outside 0 to 7 gives a default point.
        EXPECT_EQ(figure.HandleRecordPoint(8), CDPoint());
        EXPECT_EQ(figure.HandleRecordPoint(-1), CDPoint());
    }
}

// Flags live in the records beside the positions. The test follows them through marking, copying,
// switching off, release and a new binding, each step building on the state the last one left.
TEST_F(FigureDataTest, HandleRecordFlagsFollowTheFigureThroughCopiesAndRelease)
{
    CBoxFigure& box = AddBox(Root(), {100, 100});
    box.Width.SetValue(40);
    box.Height.SetValue(20);
    box.ResetHandleRecords();
    // The three handles on the box's left edge (its local x 0) lie on a line of constant x.
    const CDPoint left = box.LocalToParent(FigureTransform(), {0, 0});
    box.MarkHandlesOnLine(left.x, 0, 1);
    std::vector<HandlePoint> expected = PlacedRecords(40, 20);
    for (const std::size_t i : {0u, 1u, 2u})
        expected[i].Glued = 1;
    EXPECT_EQ(RecordsOf(box), expected);

    std::unique_ptr<CFigure> copy = box.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(RecordsOf(*copy), expected);

    // This changes InUse on all eight records and leaves Glued alone, so the three marks stay in
    // the expected list.
    box.SetHandleFlags(0);
    for (HandlePoint& record : expected)
        record.InUse = 0;
    EXPECT_EQ(RecordsOf(box), expected);
    EXPECT_EQ(RecordsOf(*copy).front().InUse, 1); // the copy keeps its own flags
    box.SetHandleFlags(1);
    EXPECT_EQ(RecordsOf(box).back().InUse, 1);

    // Releasing drops the records altogether. The calls that follow must cope with an empty list,
    // and neither placing nor setting flags may bring records back.
    box.ReleaseSections();
    EXPECT_TRUE(box.GetHandles().empty());
    CDPoint min;
    CDPoint max;
    EXPECT_EQ(box.GetHandleExtent(min, max), 0);
    box.ResetHandleRecords(); // no records to place
    EXPECT_TRUE(box.GetHandles().empty());
    box.SetHandleFlags(0);
    // Binding gives it eight fresh records again, at its size.
    box.AttachToContext(&m_Context, nullptr);
    // The records are new, not restored: the Glued marks are gone and InUse is 1 again despite the
    // flags cleared just before. They are placed at 40 by 20 without a call to ResetHandleRecords.
    EXPECT_EQ(RecordsOf(box), PlacedRecords(40, 20));
    EXPECT_EQ(box.GetHandleExtent(min, max), 8);
}

} // namespace
