/*
 * Tests how the document treats an open edit step that is rolled back, and how it pushes Undo and
 * Redo texts to the main menu. The roll-back tests move boxes and compare their origins before and
 * after. The menu tests register a link object in a static slot of CSchematDoc, call
 * UpdateUndoMenu and read the texts back from the link's map.
 */
#include "document/main_menu_link.h"
#include "document/schemat_doc.h"
#include "figure/figure_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

constexpr UINT kUndoItem = 57643;
constexpr UINT kRedoItem = 57644;

/// The menu of a main window, as far as the document writes to it.
class CMenuOfWindow : public CMainMenuLink {
public:
    explicit CMenuOfWindow(std::string className) : m_ClassName(std::move(className))
    {
        CSchematDoc::SetMainMenuLink(this);
    }
    // Resets the slot to null, not to an earlier link, so two of these objects must not be alive
    // at once.
    ~CMenuOfWindow() override { CSchematDoc::SetMainMenuLink(nullptr); }
    CMenuOfWindow(const CMenuOfWindow&) = delete;
    CMenuOfWindow& operator=(const CMenuOfWindow&) = delete;

    std::string_view GetWindowClassName() const override { return m_ClassName; }
    BOOL GetMenuItemText(UINT id, std::string& text) const override
    {
        const auto found = m_Items.find(id);
        if (found == m_Items.end())
            return FALSE;
        text = found->second;
        return TRUE;
    }
    void SetMenuItemText(UINT id, std::string_view text) override
    {
        // Creates the entry when the id is absent, so a write to an item the menu never had still
        // shows up in the map.
        m_Items[id] = std::string(text);
    }

    std::map<UINT, std::string> m_Items;

private:
    std::string m_ClassName;
};

class DocumentViewUpdatesTest : public FigureTreeTest {
protected:
    void MoveInStep(CFigure& figure, CDPoint offset)
    {
        // Each move gets its own BeginChange and EndChange, while the step opened by the caller's
        // BeginEdit stays open across several moves.
        m_Context.BeginChange();
        figure.MoveByUndoable(offset, nullptr);
        m_Context.EndChange();
    }
};

TEST_F(DocumentViewUpdatesTest, RollBackPutsMovedFiguresBackAndKeepsTheStepOpen)
{
    CBoxFigure& first = AddBox(Root(), {100, 100});
    CBoxFigure& second = AddBox(Root(), {300, 100});
    Place(first, {.originX = 100, .originY = 100});
    Place(second, {.originX = 300, .originY = 100});

    m_Document.BeginEdit();
    MoveInStep(first, {40, 10});
    MoveInStep(second, {40, 10});
    MoveInStep(first, {5, 5}); // the drag goes on
    // Two moves give 100 + 40 + 5 = 145; the second box moved once, so its y is 100 + 10 = 110.
    ASSERT_DOUBLE_EQ(first.OriginX.GetValue(), 145);
    ASSERT_DOUBLE_EQ(second.OriginY.GetValue(), 110);
    CUndoHistory& history = Drawing().GetUndoHistory();
    ASSERT_NE(history.GetRecordingStep(), nullptr);
    const std::size_t records = history.GetRecordingStep()->GetSize();
    ASSERT_GT(records, 0u);

    // The first box alone is passed, yet the second must return too: the whole step is run back,
    // not one figure's part of it.
    m_Document.RollBackRecordingStep(&first);
    EXPECT_DOUBLE_EQ(first.OriginX.GetValue(), 100);
    EXPECT_DOUBLE_EQ(first.OriginY.GetValue(), 100);
    EXPECT_DOUBLE_EQ(second.OriginX.GetValue(), 300);
    EXPECT_DOUBLE_EQ(second.OriginY.GetValue(), 100);

    // The step is still open and recording; running its records recorded nothing.
    ASSERT_NE(history.GetRecordingStep(), nullptr);
    EXPECT_TRUE(history.IsRecording());
    EXPECT_EQ(history.GetRecordingStep()->GetSize(), records);
    m_Document.CancelEdit();
    EXPECT_FALSE(m_Document.CanUndo());
}

TEST_F(DocumentViewUpdatesTest, RollBackWithoutAnOpenStepDoesNothing)
{
    CBoxFigure& box = AddBox(Root(), {100, 100});
    Place(box, {.originX = 100, .originY = 100});
    m_Document.RollBackRecordingStep(&box);
    EXPECT_DOUBLE_EQ(box.OriginX.GetValue(), 100);
    EXPECT_FALSE(m_Document.CanUndo());
}

TEST_F(DocumentViewUpdatesTest, UndoMenuTextsFollowTheHistoryOnlyInTheProgramsOwnFrame)
{
    struct Case {
        const char* windowClass;
        bool hasUndoItem;
        bool written;
    };
    const Case cases[] = {
        {"CMainFrame", true, true},
        {"CInPlaceFrame", true, false}, // edited inside another program: its menus stay
        {"CMainFrame", false, false},   // a menu without the Undo item
    };
    // The box and the history outlive each case. The case that gets written must come first: it
    // leaves a redo step behind, and its opening check for "Can't Redo" needs a history without
    // one.
    CBoxFigure& box = AddBox(Root(), {100, 100});
    Place(box, {.originX = 100, .originY = 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        CMenuOfWindow menu(c.windowClass);
        if (c.hasUndoItem)
            menu.m_Items[kUndoItem] = "&Undo\tCtrl+Z";
        m_Document.UpdateUndoMenu();
        if (!c.written) {
            // Uses count because operator[] would insert the very entry that is expected to be
            // missing.
            EXPECT_EQ(menu.m_Items.count(kRedoItem), 0u);
            continue;
        }
        EXPECT_EQ(menu.m_Items[kUndoItem], "Can't Undo");
        EXPECT_EQ(menu.m_Items[kRedoItem], "Can't Redo");

        m_Document.BeginEdit();
        MoveInStep(box, {10, 0});
        ASSERT_TRUE(m_Document.EndEdit());
        m_Document.UpdateUndoMenu();
        EXPECT_EQ(menu.m_Items[kUndoItem].rfind("&Undo ", 0), 0u) << menu.m_Items[kUndoItem];
        // The tab and the six characters of the shortcut make 7. The item read "Can't Undo" just
        // before, so the shortcut cannot come from the menu's present text.
        EXPECT_EQ(menu.m_Items[kUndoItem].substr(menu.m_Items[kUndoItem].size() - 7), "\tCtrl+Z");
        EXPECT_EQ(menu.m_Items[kRedoItem], "Can't Redo");
        m_Document.Undo();
        m_Document.UpdateUndoMenu();
        EXPECT_EQ(menu.m_Items[kUndoItem], "Can't Undo");
        EXPECT_EQ(menu.m_Items[kRedoItem].rfind("&Redo ", 0), 0u);
    }
}

TEST_F(DocumentViewUpdatesTest, UndoMenuWithoutAMainWindowIsLeftAlone)
{
    ASSERT_EQ(CSchematDoc::GetMainMenuLink(), nullptr);
    m_Document.UpdateUndoMenu(); // nothing to write to, no crash
    m_Document.UpdateFrameCounts();
}

} // namespace
