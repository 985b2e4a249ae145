/*
 * Tests RunLibraryDialog, which makes a dialog, fills it, shows it and applies its values, and the
 * starting state of two section dialogs. The steps are passed in as callables, so the tests can
 * record which of them ran. CDialogHook answers the dialog, and CMessageBoxScript answers the
 * message shown when none could be made.
 */
#include "platform/dialogs/library_dialog.h"
#include "platform/dialogs/section_dlgs.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

/// A section dialog that counts its deletions.
class CCountedInsDlg : public CInsSectionDlg {
public:
    explicit CCountedInsDlg(int& deleted) : m_rDeleted(deleted) {}
    ~CCountedInsDlg() override { ++m_rDeleted; }
    // A copy would add a deletion of its own to the shared counter, so copying is ruled out.
    CCountedInsDlg(const CCountedInsDlg&) = delete;
    CCountedInsDlg& operator=(const CCountedInsDlg&) = delete;

private:
    int& m_rDeleted;
};

} // namespace

TEST(DialogsLibraryDialogTest, ValuesAreReadBackOnlyOnOkAndTheDialogIsAlwaysDeleted)
{
    for (const int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer);
        CDialogHook::Get().Reset();
        // The script names the base class: CCountedInsDlg does not override the class name, so it
        // is still found as "CInsSectionDlg".
        CDialogHook::Get().ScriptAnswer("CInsSectionDlg", [answer](CWnd& wnd) {
            auto& dialog = dynamic_cast<CInsSectionDlg&>(wnd);
            // The fill step has already run when the script is called, so flag 0 is set and flag 1
            // keeps its default.
            EXPECT_TRUE(dialog.m_bCan[0]);
            EXPECT_FALSE(dialog.m_bCan[1]);
            dialog.m_bAdd[0] = TRUE;
            return answer;
        });
        int deleted = 0;
        std::vector<BOOL> read;
        const INT_PTR result = RunLibraryDialog<CInsSectionDlg>(
            [&] { return std::make_unique<CCountedInsDlg>(deleted); },
            [](CInsSectionDlg& dialog) { dialog.m_bCan[0] = TRUE; },
            [&](CInsSectionDlg& dialog) { read.assign(dialog.m_bAdd, dialog.m_bAdd + 5); });
        EXPECT_EQ(result, answer);
        // The dialog has to be gone by the time RunLibraryDialog returns, after Cancel as well as
        // OK.
        EXPECT_EQ(deleted, 1);
        // The apply step copies five flags, so a size of 0 proves that it did not run on Cancel.
        EXPECT_EQ(read.size(), answer == IDOK ? 5u : 0u);
        if (!read.empty()) {
            EXPECT_TRUE(read[0]);
        }
    }
}

// A maker may fail by returning null or by throwing std::bad_alloc. Both give -1 and skip the fill
// and apply steps; the notice alone decides whether a message box appears.
TEST(DialogsLibraryDialogTest, ADialogThatCannotBeMadeEndsTheCommandWithNothingApplied)
{
    struct Case {
        DialogFailureNotice notice;
        bool throws;
        bool message;
    } const cases[] = {
        {DialogFailureNotice::NotEnoughMemory, false, true},
        {DialogFailureNotice::NotEnoughMemory, true, true},
        {DialogFailureNotice::Silent, true, false},
    };
    for (const Case& c : cases) {
        CMessageBoxScript boxes;
        if (c.message)
            boxes.Answer(IDOK, kDialogNoMemoryPrompt);
        bool filled = false;
        bool applied = false;
        const INT_PTR result = RunLibraryDialog<CViewSectionDlg>(
            [&]() -> std::unique_ptr<CViewSectionDlg> {
                if (c.throws)
                    throw std::bad_alloc();
                return nullptr;
            },
            [&](CViewSectionDlg&) { filled = true; }, [&](CViewSectionDlg&) { applied = true; },
            c.notice);
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(filled);
        EXPECT_FALSE(applied);
    }
}

TEST(DialogsLibraryDialogTest, TheSectionDialogsStartWithEveryKindShownAndNoneAllowed)
{
    CInsSectionDlg insert;
    CViewSectionDlg view;
    // Each class has its own kKinds, so the two sets of arrays are walked in separate loops.
    for (int i = 0; i < CInsSectionDlg::kKinds; ++i) {
        EXPECT_FALSE(insert.m_bCan[i]);
        EXPECT_FALSE(insert.m_bAdd[i]);
    }
    for (int i = 0; i < CViewSectionDlg::kKinds; ++i) {
        EXPECT_TRUE(view.m_bShow[i]);
        EXPECT_FALSE(view.m_bHas[i]);
    }
    EXPECT_STREQ(CViewSectionDlg::GetKindName(2), "Line Properties");
    EXPECT_STREQ(CViewSectionDlg::GetKindName(15), "Endpoints");
    // An index past the last name gives an empty string and not null, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(CViewSectionDlg::GetKindName(16), "");
}
