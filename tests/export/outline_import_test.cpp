// The outline import: boxed texts laid out in one of four directions and joined by connectors.

#include "export/text_data_view_fixture.h"

#include "app/hyperlink.h"
#include "platform/dialogs/progress_dlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The expected places below treat the origin as the centre of a box, which is why half of W or H
// enters the distances.
double Ox(CFigure* figure)
{
    return figure->OriginX.GetValue();
}
double Oy(CFigure* figure)
{
    return figure->OriginY.GetValue();
}
double W(CFigure* figure)
{
    return figure->Width.GetValue();
}
double H(CFigure* figure)
{
    return figure->Height.GetValue();
}

} // namespace

TEST(OutlineImportTest, OneLineGivesOneBoxPlacedByTheRootRuleAndNoConnector)
{
    // The arrangement picks the side of the page where the root stands: 0 left, 1 top, 2 right, 3
    // bottom. Across that direction the root is centred on the page. The gaps of 100 along X and
    // 60 along Y differ, so a mix-up of the axes shows.
    for (BYTE arrangement = 0; arrangement < 4; ++arrangement) {
        OutlineSettingsScope settings(arrangement, 100, 60);
        TextDataWindow window;
        window.view.ImportOutlineText("Plant");
        ASSERT_EQ(window.Boxes().size(), 1u);
        EXPECT_TRUE(window.Lines().empty());
        // The size is read back from the box that was made, so the expected places don't depend on
        // how large the text turns out.
        CFigure* root = window.Boxes()[0];
        EXPECT_EQ(root->GetText(), "Plant");
        EXPECT_EQ(root->GetLineFormat().LineStyle, 1);
        EXPECT_EQ(root->GetFillFormat().FillPattern, 1);
        const CDPoint c = window.Context().GetPageCenter();
        const CDPoint expected[4] = {{W(root) / 2 + 100, c.y},
                                     {c.x, H(root) / 2 + 60},
                                     {window.view.GetPageWidth() - 100 - W(root) / 2, c.y},
                                     {c.x, window.view.GetPageHeight() - 60 - H(root) / 2}};
        EXPECT_NEAR(Ox(root), expected[arrangement].x, 1e-6) << int(arrangement);
        EXPECT_NEAR(Oy(root), expected[arrangement].y, 1e-6) << int(arrangement);
    }
}

TEST(OutlineImportTest, ChildrenStandBesideTheirParentByTheArrangement)
{
    for (BYTE arrangement = 0; arrangement < 4; ++arrangement) {
        OutlineSettingsScope settings(arrangement, 100, 60);
        TextDataWindow window;
        // The number of leading tabs gives the depth, so this is a chain of three levels.
        window.view.ImportOutlineText("Root\n\tOnly child\n\t\tGrandchild");
        CFigure* root = window.WithText("Root");
        CFigure* child = window.WithText("Only child");
        CFigure* grandchild = window.WithText("Grandchild");
        ASSERT_TRUE(root && child && grandchild);
        // One child each: nothing to spread, so every child stands right beside its parent.
        for (auto [parent, figure] : {std::pair{root, child}, std::pair{child, grandchild}}) {
            // Centres lie half the parent, the gap and half the child apart: with widths 80 and 40
            // and a gap of 100 that is 40 + 100 + 20 = 160. Arrangements 2 and 3 mirror 0 and 1 by
            // turning the sign. The other coordinate stays that of the parent.
            switch (arrangement) {
            case 0:
                EXPECT_NEAR(Ox(figure), Ox(parent) + W(parent) / 2 + 100 + W(figure) / 2, 1e-6);
                EXPECT_NEAR(Oy(figure), Oy(parent), 1e-6);
                break;
            case 1:
                EXPECT_NEAR(Oy(figure), Oy(parent) + H(parent) / 2 + 60 + H(figure) / 2, 1e-6);
                EXPECT_NEAR(Ox(figure), Ox(parent), 1e-6);
                break;
            case 2:
                EXPECT_NEAR(Ox(figure), Ox(parent) - W(parent) / 2 - 100 - W(figure) / 2, 1e-6);
                EXPECT_NEAR(Oy(figure), Oy(parent), 1e-6);
                break;
            default:
                EXPECT_NEAR(Oy(figure), Oy(parent) - H(parent) / 2 - 60 - H(figure) / 2, 1e-6);
                EXPECT_NEAR(Ox(figure), Ox(parent), 1e-6);
                break;
            }
        }
    }
}

TEST(OutlineImportTest, SubtreesSpreadSideBySideAroundTheirParent)
{
    // The worked example: subtrees 300 and 500 wide, dX 100, downwards.
    OutlineSettingsScope settings(1, 100, 60);
    TextDataWindow window;
    // Both children start at the same place, so their distance afterwards comes from
    // ArrangeSubtree alone.
    CFigure& root = window.AddBox({1000, 200}, {100, 50});
    CFigure& left = window.AddBox({1000, 400}, {300, 50});
    CFigure& right = window.AddBox({1000, 400}, {200, 50});
    CFigure& below = window.AddBox({1000, 600}, {500, 50}); // under the right child
    CIdTree tree(&root);
    tree.GetRoot().AddChild(&left);
    tree.GetRoot().AddChild(&right);
    // The right child was added second and so has index 1. Its subtree counts as 500 wide, since
    // the box below is wider than its own 200.
    tree.GetRoot().GetChild(1)->AddChild(&below);
    const CDRect box = window.view.ArrangeSubtree(tree.GetRoot());
    // Together the subtrees take 300 + 100 + 500 = 900, centred on the root from 550 to 1450. The
    // left one covers 550 to 850 with its centre at 700; the right one covers 950 to 1450 with its
    // centre at 1200.
    EXPECT_NEAR(Ox(&left), 1000 - 300, 1e-6);
    EXPECT_NEAR(Ox(&right), 1000 + 200, 1e-6);
    EXPECT_NEAR(Ox(&below), 1000 + 200, 1e-6); // the subtree moves with its child
    EXPECT_NEAR(Ox(&root), 1000, 1e-6);
    // The returned box spans the whole subtree, not just the root, whose own width is only 100.
    EXPECT_NEAR(box.left, 1000 - 450, 1e-6);
    EXPECT_NEAR(box.right, 1000 + 450, 1e-6);

    // Along Y for the sideways arrangements, with the gap dY.
    OutlineSettingsScope sideways(0, 100, 60);
    CFigure& hub = window.AddBox({200, 1000}, {50, 100});
    CFigure& upper = window.AddBox({400, 1000}, {50, 300});
    CFigure& lower = window.AddBox({400, 1000}, {50, 500});
    CIdTree across(&hub);
    across.GetRoot().AddChild(&upper);
    across.GetRoot().AddChild(&lower);
    window.view.ArrangeSubtree(across.GetRoot());
    // The heights take 300 + 60 + 500 = 860, so the span starts at 1000 - 430 = 570. The upper
    // centre is 570 + 150 = 720; the lower box starts 300 + 60 further down, which puts its centre
    // at 1180.
    EXPECT_NEAR(Oy(&upper), 1000 - 430 + 150, 1e-6);
    EXPECT_NEAR(Oy(&lower), 1000 - 430 + 360 + 250, 1e-6);
}

TEST(OutlineImportTest, EveryParentIsJoinedToEachChildDeeperLevelsFirst)
{
    OutlineSettingsScope settings(1, 100, 100);
    std::vector<CProgressRecord> records;
    CProgressDlg::SetRecorder(&records);
    TextDataWindow window;
    window.view.ImportOutlineText("Root\n\tA\n\tB\n\t\tC");
    // The recorder points to a local vector, so it is taken away before the first ASSERT, which
    // could leave the test early and let the pointer outlive the vector.
    CProgressDlg::SetRecorder(nullptr);
    ASSERT_EQ(window.Boxes().size(), 4u);
    const std::vector<CFigure*> lines = window.Lines();
    ASSERT_EQ(lines.size(), 3u);
    CFigure* root = window.WithText("Root");
    CFigure* a = window.WithText("A");
    CFigure* b = window.WithText("B");
    CFigure* c = window.WithText("C");
    ASSERT_TRUE(root && a && b && c);
    // B to C comes first because it joins the deepest level; the two connectors from the root
    // follow in the order of the children.
    EXPECT_EQ(lines[0]->GetBeginConnect(), b);
    EXPECT_EQ(lines[0]->GetEndConnect(), c);
    EXPECT_EQ(lines[1]->GetBeginConnect(), root);
    EXPECT_EQ(lines[1]->GetEndConnect(), a);
    EXPECT_EQ(lines[2]->GetBeginConnect(), root);
    EXPECT_EQ(lines[2]->GetEndConnect(), b);
    // The children spread across the root; B's child stays under it.
    EXPECT_LT(Ox(a), Ox(root));
    EXPECT_GT(Ox(b), Ox(root));
    EXPECT_NEAR(Ox(c), Ox(b), 1e-6);
    EXPECT_NEAR(Oy(a), Oy(b), 1e-6);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].lower, 0);
    // Four items give an upper end of 11: three steps for each item, counted from 0.
    EXPECT_EQ(records[0].upper, 3 * 4 - 1);
    EXPECT_EQ(records[0].text, "Generate Diagram...");
    EXPECT_TRUE(records[0].destroyed);
}

TEST(OutlineImportTest, NotesAndLinksGoToTheirFigures)
{
    OutlineSettingsScope settings(1, 100, 100);
    TextDataWindow window;
    // A note or link line belongs to the item line before it. The text ends its lines with CR LF,
    // and the expected strings show that no CR may stay behind in a name, note or target.
    window.view.ImportOutlineText("Plant\r\n\tPump\r\n>>Note: spare\r\n>>Link: www.x.org\r\n"
                                  "\tPlan\r\n>>Link: Plan.SGD\r\n\tManual\r\n>>Link: a.pdf");
    CFigure* pump = window.WithText("Pump");
    ASSERT_TRUE(pump);
    EXPECT_EQ(pump->GetInfoText(), "spare");
    ASSERT_TRUE(pump->GetHyperlink());
    EXPECT_EQ(pump->GetHyperlink()->GetTarget(), "www.x.org");
    // The kind follows from the target: a web address gives 3, the .SGD file below 1 and the PDF
    // 2.
    EXPECT_EQ(pump->GetHyperlink()->GetKind(), 3);
    EXPECT_EQ(pump->GetDblClick(), 5);
    ASSERT_TRUE(window.WithText("Plan") && window.WithText("Plan")->GetHyperlink());
    EXPECT_EQ(window.WithText("Plan")->GetHyperlink()->GetKind(), 1);
    ASSERT_TRUE(window.WithText("Manual") && window.WithText("Manual")->GetHyperlink());
    EXPECT_EQ(window.WithText("Manual")->GetHyperlink()->GetKind(), 2);
    // The root has no link line of its own, so a link of a later item must not end up on it.
    EXPECT_FALSE(window.WithText("Plant")->GetHyperlink());
}

TEST(OutlineImportTest, TheImportReplacesWhatThePageHeldButLockedFigures)
{
    OutlineSettingsScope settings(1, 100, 100);
    TextDataWindow window;
    window.AddBox({100, 100}, {50, 50});
    CFigure& locked = window.AddBox({300, 100}, {50, 50});
    // The flag is added to those already set, so the box differs from the first one only in its
    // protection from deletion.
    locked.SetLockFlags(locked.GetLockFlags() | static_cast<DWORD>(LockFlag::Delete));
    window.view.ImportOutlineText("One\n\tTwo");
    // The three are the locked box and the two imported ones; the unlocked box is gone.
    EXPECT_EQ(window.Boxes().size(), 3u);
    // The count alone would not tell which of the two old boxes stayed.
    EXPECT_EQ(window.Root().IndexOf(&locked) >= 0, true);
}

TEST(OutlineImportTest, AnUnreadableFileLeavesThePageAlone)
{
    TextDataWindow window;
    window.AddBox({100, 100}, {50, 50});
    // Unlike ImportOutlineText this takes a path. Clearing the page must wait until the file has
    // been read, or a failed import would lose the box.
    window.view.ImportOutline("/nonexistent/folder/outline.txt");
    EXPECT_EQ(window.Boxes().size(), 1u);
}

TEST(OutlineImportTest, ADeepOutlineIsLaidOutWithoutRecursion)
{
    OutlineSettingsScope settings(1, 10, 10);
    TextDataWindow window;
    // Each line is one tab deeper than the one before, which makes a single chain of 1000 items
    // and 999 connectors. Layout that called itself for each level would need stack in proportion
    // to that depth.
    std::string text = "root";
    for (int depth = 1; depth < 1000; ++depth)
        text += "\n" + std::string(static_cast<std::size_t>(depth), '\t') + "x";
    window.view.ImportOutlineText(text);
    EXPECT_EQ(window.Boxes().size(), 1000u);
    EXPECT_EQ(window.Lines().size(), 999u);
}

namespace {

/// One line per figure of the shown group, in the group's order: kind, text, origin, for a line
/// its ends and the group indexes of the figures glued to them (4 decimals).
std::vector<std::string> OutlinePageRows(TextDataWindow& window)
{
    std::vector<std::string> rows;
    CGroupFigure& group = window.Root();
    // An end glued to nothing gets -1, which can't be a group index.
    const auto indexOf = [&](CFigure* figure) { return figure ? group.IndexOf(figure) : -1; };
    for (const auto& child : group.GetChildren()) {
        CFigure* figure = child.get();
        char buffer[256];
        // The lead word and the fields differ by kind: a box gives its text and size, a line its
        // glue and both ends. Four decimals hide tiny rounding differences, but a change in a
        // printed digit changes the hash.
        if (figure->Is2D())
            std::snprintf(buffer, sizeof buffer, "box %s %.4f %.4f %.4f %.4f",
                          figure->GetText().c_str(), Ox(figure), Oy(figure), W(figure),
                          H(figure));
        else
            std::snprintf(buffer, sizeof buffer, "line %d-%d %.4f %.4f %.4f %.4f",
                          indexOf(figure->GetBeginConnect()), indexOf(figure->GetEndConnect()),
                          figure->BeginX().GetValue(), figure->BeginY().GetValue(),
                          figure->EndX().GetValue(), figure->EndY().GetValue());
        rows.emplace_back(buffer);
    }
    return rows;
}

std::uint64_t RowsHash(const std::vector<std::string>& rows)
{
    std::uint64_t hash = 14695981039346656037ull;
    // The line break goes into the hash too, so moving characters from one row to the next changes
    // it. As each step builds on the last, the order of the rows counts as well.
    for (const std::string& row : rows)
        for (const char c : row + "\n") {
            // The cast keeps bytes above 127 from being sign-extended where char is signed, so the
            // hash is the same on each platform. The product wraps modulo 2^64, which is well
            // defined for unsigned types.
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    return hash;
}

} // namespace

TEST(OutlineImportTest, ALargerOutlineKeepsItsFigureOrderPlacesAndGlue)
{
    // Forty items over four levels, with runs of siblings and returns to shallower levels.
    std::string text = "Root";
    // The depths run 2, 3, 4, 1, 2, 3, 1 and then repeat. Item 1 thus stands two tabs below the
    // root, so the outline also covers a skipped level.
    for (int i = 1; i < 40; ++i)
        text += "\n" + std::string(static_cast<std::size_t>(1 + (i % 7) % 4), '\t') + "Item " +
                std::to_string(i);
    // The figures of each arrangement and connector kind as the import first laid them out:
    // figure order (boxes front to back, connectors after them), places and glue stay the same.
    // Both connector kinds end at the same points.
    struct Case {
        BYTE arrangement;
        BYTE connectType;
        std::uint64_t hash;
    };
    // The rows hold the ends and the glue of a connector but not its path, so a change in routing
    // alone leaves these hashes as they are.
    const Case cases[] = {
        {0, 0, 14037762206981649925ull}, {1, 0, 4799449401156072286ull},
        {2, 0, 13097075804703042294ull}, {3, 0, 7766776473867349221ull},
        {1, 1, 4799449401156072286ull},
    };
    for (const Case& c : cases) {
        OutlineSettingsScope settings(c.arrangement, 100, 60, c.connectType);
        TextDataWindow window;
        window.view.ImportOutlineText(text);
        ASSERT_EQ(window.Boxes().size(), 40u);
        ASSERT_EQ(window.Lines().size(), 39u);
        // The boxes fill rows 0 to 39 and the connectors the rest. Item 38 is the last item at the
        // deepest level, since 38 % 7 = 3 gives four tabs, while Item 39 has only one.
        const std::vector<std::string> rows = OutlinePageRows(window);
        // The box placed last stands in front, the root behind every other box.
        EXPECT_EQ(rows[0].rfind("box Item 38 ", 0), 0u) << rows[0];
        // A search limited to position 0 tests for a prefix, and the blank after the name keeps a
        // longer name from matching.
        EXPECT_EQ(rows[39].rfind("box Root ", 0), 0u) << rows[39];
        // A hash can't show which row moved, so a mismatch prints all rows for comparison.
        std::string all;
        for (const std::string& row : rows)
            all += row + "\n";
        EXPECT_EQ(RowsHash(rows), c.hash)
            << "arrangement " << int(c.arrangement) << " connect " << int(c.connectType) << "\n"
            << all;
    }
}
