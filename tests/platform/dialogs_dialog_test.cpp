#include "platform/dialogs/dialog.h"
#include "support/framework_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A dialog as the program's are: members filled before DoModal and read back after OK.
class CNameDlg : public CDialog {
public:
    CNameDlg() : CDialog(500) {}
    const char* GetRuntimeClassName() const override { return "CNameDlg"; }
    std::string m_strName;
    int m_nCount = 0;
};

class CCountPage : public CPropertyPage {
public:
    explicit CCountPage(std::vector<std::string>& log, std::string name)
        : CPropertyPage(600), m_Log(log), m_Name(std::move(name))
    {
    }
    BOOL OnSetActive() override
    {
        m_Log.push_back(m_Name + " shown");
        return TRUE;
    }
    BOOL OnKillActive() override
    {
        m_Log.push_back(m_Name + " left");
        return m_bValid;
    }
    void OnOK() override { m_Log.push_back(m_Name + " ok"); }
    int m_nValue = 0;
    BOOL m_bValid = TRUE;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

TEST(DialogsDialogTest, AScriptFillsTheMembersAndGivesTheResult)
{
    struct Case {
        int answer;
        const char* name;
    };
    for (const Case c : {Case{IDOK, "filled"}, Case{IDCANCEL, "ignored"}}) {
        SCOPED_TRACE(c.answer);
        CDialogScript script;
        script.Answer("CNameDlg", [&](CWnd& window) {
            auto& dialog = dynamic_cast<CNameDlg&>(window);
            EXPECT_EQ(dialog.m_nCount, 3); // what the program set before
            dialog.m_strName = c.name;
            return c.answer;
        });
        CNameDlg dialog;
        dialog.m_nCount = 3;
        EXPECT_EQ(dialog.DoModal(), c.answer);
        EXPECT_EQ(dialog.m_strName, c.name);
        EXPECT_EQ(dialog.GetResult(), c.answer);
    }
}

TEST(DialogsDialogTest, AnUnscriptedOrUnexpectedDialogGoesToTheProblemHandler)
{
    std::vector<std::string> problems;
    auto previous = CDialogHook::Get().SetProblemHandler(
        [&](std::string_view className, std::string_view problem) {
            problems.push_back(std::string(className) + ": " + std::string(problem));
            return IDCANCEL;
        });
    CDialogHook::Get().Reset();
    CNameDlg unscripted;
    EXPECT_EQ(unscripted.DoModal(), IDCANCEL);
    CDialogHook::Get().ScriptAnswer("CStartDlg", [](CWnd&) { return IDOK; });
    CNameDlg wrongClass;
    EXPECT_EQ(wrongClass.DoModal(), IDCANCEL);
    CDialogHook::Get().SetProblemHandler(std::move(previous));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].rfind("CNameDlg", 0), 0u);
    EXPECT_NE(problems[1].find("CStartDlg"), std::string::npos);
    EXPECT_EQ(CDialogHook::Get().GetScriptedAnswerCount(), 0u);
}

TEST(DialogsDialogTest, ASheetOpensAtItsStartPageAndItsButtonsAskThePages)
{
    std::vector<std::string> log;
    CCountPage first(log, "first");
    CCountPage second(log, "second");
    CPropertySheet sheet("Preferences", nullptr, 1);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    {
        CDialogScript script;
        script.Answer("CPropertySheet", [&](CWnd& window) {
            auto& shown = dynamic_cast<CPropertySheet&>(window);
            EXPECT_EQ(shown.GetActiveIndex(), 1);
            second.m_nValue = 7;
            return IDOK;
        });
        EXPECT_EQ(sheet.DoModal(), IDOK);
    }
    EXPECT_EQ(second.m_nValue, 7);

    // The buttons as the user presses them: a page that refuses to be left keeps the sheet.
    log.clear();
    ASSERT_TRUE(sheet.SetActivePage(0));
    second.m_bValid = FALSE;
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_FALSE(sheet.PressButton(PSBTN_OK));
    second.m_bValid = TRUE;
    EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
    EXPECT_EQ(log, (std::vector<std::string>{"second left", "first shown", "first left",
                                             "second shown", "second left", "second left",
                                             "second left", "first ok", "second ok"}));
}

} // namespace
