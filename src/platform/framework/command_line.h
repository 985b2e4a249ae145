#pragma once

#include "platform/win_types.h"

#include <span>
#include <string>
#include <vector>

/// What the command line asks the program to do. File names are made absolute against the
/// folder the program started in.
///
/// Options (each also with one leading dash): "--print FILE" (or "-p"), "--print-to FILE
/// PRINTER DRIVER PORT" ("-pt"), "--dde", "--embedding", "--automation", "--unregister"
/// ("--unregserver"), "--no-splash" ("--nologo"); "--" ends the options, everything after it
/// is a file name. Options of the program itself that the framework does not know are left to
/// the program (`m_Unknown`), as is a second file name (`m_ExtraFiles`); the program reports
/// them (ReportCommandLineProblems) and goes on with what it understood.
class CCommandLineInfo {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppUnregister,
        FileNothing = -1,
    };

    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;
    CCommandLineInfo(const CCommandLineInfo&) = default;
    CCommandLineInfo& operator=(const CCommandLineInfo&) = default;

    /// One argument after the program name: `isFlag` when it was an option, given without its
    /// dashes; `last` for the final argument.
    virtual void ParseParam(const char* param, BOOL isFlag, BOOL last);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;
    /// Options the framework does not know, as given.
    std::vector<std::string> m_Unknown;
    /// File names after the first one.
    std::vector<std::string> m_ExtraFiles;
    /// An option that lacks its arguments ("--print-to" without a printer, say).
    std::vector<std::string> m_Incomplete;

private:
    friend void ParseCommandLine(CCommandLineInfo& info, std::span<const std::string> arguments,
                                 const std::string& startFolder);
    /// Arguments an option still waits for: "print-to" takes the file, then three more.
    int m_nPending = 0;
    std::string m_strPendingOption;
};

/// Parses the arguments after the program name into the record; relative file names are
/// made absolute against `startFolder` (the current folder when empty).
void ParseCommandLine(CCommandLineInfo& info, std::span<const std::string> arguments,
                      const std::string& startFolder = {});

/// Tells the user, in one message box, about the options not understood and the file names
/// not used; nothing when there were none. Answers whether there were.
BOOL ReportCommandLineProblems(const CCommandLineInfo& info);
