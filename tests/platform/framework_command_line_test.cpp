/*
 * Runs argument lists through ParseCommandLine with "/start" as the directory that relative file
 * names are resolved against, then compares the CCommandLineInfo it fills with the expected state.
 * A table holds lists that must parse without leftovers. A second test mixes in an unknown option
 * and a second file, then hands the same info to ReportCommandLineProblems, whose message box is
 * answered from a script.
 */
#include "platform/framework/command_line.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Shell = CCommandLineInfo::ShellCommand;

TEST(FrameworkCommandLineTest, ParsesTheSwitchesAndFiles)
{
    // One argument list with the complete state expected after parsing. The file is the resolved
    // path: "../up/plan.sgd" from "/start" must become "/up/plan.sgd", while an absolute path
    // stays as it is.
    struct Case {
        std::vector<std::string> arguments;
        Shell command;
        const char* file;
        BOOL splash;
        BOOL embedded;
        BOOL automated;
        const char* printer;
    };
    // Options are accepted with one dash or two. After a bare "--" even "--print" counts as a file
    // name, hence "/start/--print".
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, "", TRUE, FALSE, FALSE, ""},
        {{"plan.sgd"}, CCommandLineInfo::FileOpen, "/start/plan.sgd", TRUE, FALSE, FALSE, ""},
        {{"/abs/plan.sgd"}, CCommandLineInfo::FileOpen, "/abs/plan.sgd", TRUE, FALSE, FALSE, ""},
        {{"../up/plan.sgd"}, CCommandLineInfo::FileOpen, "/up/plan.sgd", TRUE, FALSE, FALSE, ""},
        {{"--print", "plan.sgd"},
         CCommandLineInfo::FilePrint,
         "/start/plan.sgd",
         TRUE,
         FALSE,
         FALSE,
         ""},
        {{"-p", "plan.sgd"},
         CCommandLineInfo::FilePrint,
         "/start/plan.sgd",
         TRUE,
         FALSE,
         FALSE,
         ""},
        {{"--print-to", "plan.sgd", "Laser", "drv", "lp0"},
         CCommandLineInfo::FilePrintTo,
         "/start/plan.sgd",
         TRUE,
         FALSE,
         FALSE,
         "Laser"},
        {{"--dde"}, CCommandLineInfo::FileDDE, "", TRUE, FALSE, FALSE, ""},
        {{"--embedding"}, CCommandLineInfo::FileNew, "", FALSE, TRUE, FALSE, ""},
        {{"-automation"}, CCommandLineInfo::FileNew, "", FALSE, FALSE, TRUE, ""},
        {{"--unregister"}, CCommandLineInfo::AppUnregister, "", TRUE, FALSE, FALSE, ""},
        {{"--no-splash", "a.sgd"},
         CCommandLineInfo::FileOpen,
         "/start/a.sgd",
         FALSE,
         FALSE,
         FALSE,
         ""},
        {{"--", "--print"}, CCommandLineInfo::FileOpen, "/start/--print", TRUE, FALSE, FALSE, ""},
        // A print switch without its file prints nothing and opens nothing.
        {{"--print"}, CCommandLineInfo::FileNew, "", TRUE, FALSE, FALSE, ""},
    };
    for (const Case& c : cases) {
        // The joined arguments name the failing row, since the rows have no names of their own.
        std::string trace;
        for (const std::string& argument : c.arguments)
            trace += argument + " ";
        SCOPED_TRACE(trace);
        // A new object for each row, so that the untouched fields show their defaults and nothing
        // carries over from the row before.
        CCommandLineInfo info;
        ParseCommandLine(info, c.arguments, "/start");
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_bShowSplash, c.splash);
        EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
        EXPECT_EQ(info.m_bRunAutomated, c.automated);
        EXPECT_EQ(info.m_strPrinterName, c.printer);
        // This also covers "drv" and "lp0" after the printer name: --print-to has to consume them,
        // or they would turn up here as extra files.
        EXPECT_TRUE(info.m_Unknown.empty());
        EXPECT_TRUE(info.m_ExtraFiles.empty());
    }
}

TEST(FrameworkCommandLineTest, AnUnknownOptionAndASecondFileAreReportedAndTheRestIsKept)
{
    CCommandLineInfo info;
    // The valid switch comes last to show that parsing goes on after both problems.
    const std::vector<std::string> arguments{"--frobnicate", "first.sgd", "second.sgd",
                                             "--no-splash"};
    ParseCommandLine(info, arguments, "/start");
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_EQ(info.m_strFileName, "/start/first.sgd");
    EXPECT_FALSE(info.m_bShowSplash);
    // The unknown option is kept as typed, dashes included, while the extra file below is resolved
    // like the first one.
    EXPECT_EQ(info.m_Unknown, (std::vector<std::string>{"--frobnicate"}));
    EXPECT_EQ(info.m_ExtraFiles, (std::vector<std::string>{"/start/second.sgd"}));

    CMessageBoxScript boxes;
    // The answer has to be scripted before the call that opens the box.
    boxes.Answer(IDOK);
    EXPECT_TRUE(ReportCommandLineProblems(info));
    // One box has to cover both problems. The assertion stops the test before element 0 is read
    // from an empty list.
    ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
    const std::string& text = boxes.GetAnsweredBoxes()[0].request.text;
    EXPECT_NE(text.find("--frobnicate"), std::string::npos) << text;
    EXPECT_NE(text.find("/start/second.sgd"), std::string::npos) << text;

    CCommandLineInfo clean;
    ParseCommandLine(clean, std::vector<std::string>{"a.sgd"}, "/start");
    EXPECT_FALSE(ReportCommandLineProblems(clean)); // no box
}

} // namespace
