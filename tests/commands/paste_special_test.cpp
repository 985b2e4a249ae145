// Paste Special chooses the clipboard format (the program's own figures win unless a picture is
// chosen), Insert Object says no object can be made, and Copy Object's update.

#include "commands/commands_fixture.h"
#include "figures/group_figure.h"
#include "platform/dialogs/paste_special_dlg.h"
#include "platform/ole/clipboard.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "render/dib_file.h"
#include "support/framework_driver.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace command_ids;

constexpr UINT kPasteSpecial = 57639;
constexpr UINT kInsertObject = 32925;
constexpr UINT kCopyObject = 32985;
constexpr UINT kCopyCommand = 57634;

/// Adds a format to the clipboard's contents (emptied first when asked).
void AddToClipboard(UINT format, const std::vector<BYTE>& bytes, bool empty)
{
    // A failed ASSERT leaves only this helper, so the calling test runs on with whatever the
    // clipboard held before.
    ASSERT_TRUE(OpenClipboard(0));
    // Without emptying, the new format joins those already there, which is how a test offers
    // figures, a picture and text together.
    if (empty)
        EmptyClipboard();
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    // The clipboard owns the block from here on, so it is not freed in this function.
    SetClipboardData(format, block);
    CloseClipboard();
}

std::vector<BYTE> SpecialTextBytes(const std::string& text)
{
    std::vector<BYTE> bytes(text.begin(), text.end());
    // CF_TEXT data ends at a null byte, so "Pump" is put on the clipboard as five bytes.
    bytes.push_back(0);
    return bytes;
}

std::vector<BYTE> SmallDib()
{
    const HGLOBAL dib = CreateDib(24, 8, 6);
    // The bytes are copied out at the block's full allocated size, header and pixels alike. The
    // block stays this function's own and is freed below; AddToClipboard allocates another one for
    // the clipboard.
    std::vector<BYTE> bytes(GlobalSize(dib));
    std::memcpy(bytes.data(), GlobalLock(dib), bytes.size());
    GlobalUnlock(dib);
    GlobalFree(dib);
    return bytes;
}

void EmptyTheClipboard()
{
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
}

/// Answers the next Paste Special with the entry of that name, or Cancel without one; the
/// offered names are kept.
void ChooseInPasteSpecial(CDialogScript& script, std::string name,
                          std::vector<std::string>* offered = nullptr)
{
    // The answer runs later, when the dialog comes up inside the command. The name is therefore
    // captured by value, while `offered` is only a pointer and its vector must outlive that run.
    script.Answer("COlePasteSpecialDialog", [name, offered](CWnd& window) {
        // The cast to a reference throws std::bad_cast if the window is of another class, so a
        // wrong dialog cannot pass unnoticed.
        auto& dialog = dynamic_cast<COlePasteSpecialDialog&>(window);
        // The names are collected before the choice is made, so a cancelled dialog reports them
        // too.
        if (offered) {
            for (const COlePasteSpecialDialog::Entry& entry : dialog.GetOfferedEntries())
                offered->push_back(entry.name);
        }
        if (name.empty())
            return IDCANCEL;
        // A missing entry marks the test failed but does not stop it; the dialog is still closed
        // with OK.
        EXPECT_TRUE(dialog.SelectByName(name)) << name;
        return IDOK;
    });
}

} // namespace

TEST(PasteSpecial, TheChosenFormatDecidesButOwnFiguresWinOverText)
{
    struct Case {
        const char* name;
        bool ownData;
        bool bitmap;
        const char* choice;
        // The copied box and a figure made from text are both Geometry, so the type alone tells
        // only the picture case apart; the text comparisons at the end of the loop separate the
        // other two.
        FigureType pasted;
    };
    const Case cases[] = {
        {"own figures chosen as text", true, false, "Text", FigureType::Geometry},
        {"own figures and a bitmap chosen", true, true, "Device Independent Bitmap",
         FigureType::Picture},
        {"text alone", false, false, "Text", FigureType::Geometry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsWindow window;
        CFigure* box = window.Box({100, 100});
        const std::string text = "Pump";
        if (c.ownData) {
            window.Select({box});
            window.Run(kCopyCommand);
            // Must come after Copy and must not empty the clipboard, or the figures that the text
            // competes with would be gone.
            AddToClipboard(CF_TEXT, SpecialTextBytes(text), false);
        } else {
            // The clipboard outlives each case's window. Emptying it here drops the figures and
            // the bitmap of the case before, so that text really is alone.
            AddToClipboard(CF_TEXT, SpecialTextBytes(text), true);
        }
        if (c.bitmap)
            AddToClipboard(CF_DIB, SmallDib(), false);
        // Copying left the box selected in two of the cases; clearing the selection starts every
        // paste alike and shows that the command does not need one.
        window.Select({});
        EXPECT_TRUE(window.IsEnabled(kPasteSpecial));
        const auto before = window.Model();
        const int steps = window.History().GetStepCount();
        std::vector<std::string> offered;
        {
            CDialogScript script;
            ChooseInPasteSpecial(script, c.choice, &offered);
            window.Run(kPasteSpecial);
        }
        // The own formats first, named as the program names them, then pictures, then text.
        if (c.ownData) {
            // Calling front() on an empty vector is undefined, so the test has to stop here if
            // nothing was offered.
            ASSERT_FALSE(offered.empty());
            EXPECT_EQ(offered.front(), "Schemograph Object");
        }
        EXPECT_EQ(offered.back(), "Text");
        EXPECT_EQ(window.History().GetStepCount(), steps + 1);
        const std::vector<CFigure*> order = window.Order();
        // The box and exactly one pasted figure, which comes after it in the order; the ASSERT
        // also guards the index below.
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(order[1]->GetType(), c.pasted);
        // Own figures come as the copied rectangle; text alone makes a text figure.
        if (c.ownData && !c.bitmap) {
            EXPECT_EQ(order[1]->GetText(), box->GetText());
        }
        if (!c.ownData) {
            EXPECT_EQ(order[1]->GetText(), text);
        }
        window.ExpectUndoRedo(before, window.Model());
    }
}

TEST(PasteSpecial, CancelPastesNothing)
{
    CommandsWindow window;
    // There is text to paste, so an unchanged document is the result of Cancel and not of an empty
    // clipboard.
    AddToClipboard(CF_TEXT, SpecialTextBytes("Valve"), true);
    const auto before = window.Model();
    const int steps = window.History().GetStepCount();
    {
        CDialogScript script;
        ChooseInPasteSpecial(script, "");
        window.Run(kPasteSpecial);
    }
    EXPECT_EQ(window.History().GetStepCount(), steps);
    ExpectSameDocument(window.Model(), before, "after Cancel", 0.0);
}

TEST(PasteSpecial, EnabledOutsideTextEditingWhileTheClipboardOffersSomethingToPaste)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can capture nothing and get the window and the
        // box as arguments.
        void (*fill)(CommandsWindow&, CFigure*);
        bool editing;
        BOOL enabled;
    };
    // The rows share one window and one clipboard, so each fill has to set the contents it needs.
    // The last row repeats the text of the second and differs only in the open editor, which alone
    // must disable the command.
    const Case cases[] = {
        {"empty clipboard", [](CommandsWindow&, CFigure*) { EmptyTheClipboard(); }, false, FALSE},
        {"text", [](CommandsWindow&, CFigure*) { AddToClipboard(CF_TEXT, SpecialTextBytes("a"), true); },
         false, TRUE},
        {"a bitmap", [](CommandsWindow&, CFigure*) { AddToClipboard(CF_DIB, SmallDib(), true); },
         false, TRUE},
        {"own figures",
         [](CommandsWindow& w, CFigure* figure) {
             w.Select({figure});
             w.Run(kCopyCommand);
         },
         false, TRUE},
        {"text while editing text",
         [](CommandsWindow&, CFigure*) { AddToClipboard(CF_TEXT, SpecialTextBytes("a"), true); }, true,
         FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill(window, box);
        if (c.editing) {
            ASSERT_TRUE(window.view.BeginTextEdit(box, nullptr, FALSE, FALSE));
        }
        // Checked while the editor is still open. EXPECT does not leave the loop on failure, so
        // the editing below is ended before the next row either way.
        EXPECT_EQ(window.IsEnabled(kPasteSpecial), c.enabled);
        if (c.editing)
            window.view.EndTextEdit(TRUE);
    }
}

TEST(InsertObject, SaysNoObjectCanBeMadeAndChangesNothing)
{
    CommandsWindow window;
    CFigure* box = window.Box({100, 100});
    window.Select({box});
    EXPECT_TRUE(window.IsEnabled(kInsertObject));
    const auto before = window.Model();
    const int steps = window.History().GetStepCount();
    {
        CMessageBoxScript script;
        // The answer has to be in place before the command runs, since the message box comes up
        // during Run.
        script.Answer(IDOK, std::string("Failed To Create Object"));
        window.Run(kInsertObject);
    }
    EXPECT_EQ(window.History().GetStepCount(), steps);
    ExpectSameDocument(window.Model(), before, "after Insert Object", 0.0);
    ASSERT_EQ(window.view.GetSelection().size(), 1u);
    // Not while text is edited in place.
    ASSERT_TRUE(window.view.BeginTextEdit(box, nullptr, FALSE, FALSE));
    // The same box was selected when the command was enabled above; the open editor is the
    // difference.
    EXPECT_FALSE(window.IsEnabled(kInsertObject));
    window.view.EndTextEdit(TRUE);
}

TEST(CopyObject, DisabledForAMemberInsideAGroupWhileCopyIsEnabled)
{
    CommandsWindow window;
    CFigure* a = window.Box({100, 100});
    CFigure* b = window.Box({300, 100});
    EXPECT_FALSE(window.IsEnabled(kCopyObject)); // nothing selected
    window.Select({a});
    EXPECT_TRUE(window.IsEnabled(kCopyObject));
    window.Select({a, b});
    window.Run(kGroup);
    EXPECT_TRUE(window.IsEnabled(kCopyObject));
    // The group's entry stays in the selection and only its active member changes. Copy, checked
    // next in the same state, stays enabled, so the two commands follow different rules here.
    window.view.GetSelection().at(0)->pActive = a; // a member walked into
    EXPECT_FALSE(window.IsEnabled(kCopyObject));
    EXPECT_TRUE(window.IsEnabled(kCopyCommand));
    // Not while text is edited in place.
    CFigure* c = window.Box({600, 100});
    window.Select({c});
    // Selecting a figure outside the group enables the command again, so that the FALSE below can
    // come only from the text editing.
    EXPECT_TRUE(window.IsEnabled(kCopyObject));
    ASSERT_TRUE(window.view.BeginTextEdit(c, nullptr, FALSE, FALSE));
    EXPECT_FALSE(window.IsEnabled(kCopyObject));
    window.view.EndTextEdit(TRUE);
}
