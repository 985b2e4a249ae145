/*
 * Turns program arguments into a CCommandLineInfo record and tells the user what could not be
 * used. ParseCommandLine tells options from values, makes file names absolute and hands them to
 * the virtual ParseParam, which fills the record. Both rely on m_nPending, the number of values a
 * print option still waits for, so the order of arguments matters. Problems are collected in lists
 * instead of stopping the parse, and ReportCommandLineProblems reads them afterwards.
 */
#include "platform/framework/command_line.h"

#include "platform/framework/message_box.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace {

/// The switches, by their spellings without dashes.
std::string_view CanonicalOption(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kSpellings{{
        {"print", "print"},
        {"p", "print"},
        {"print-to", "print-to"},
        {"pt", "print-to"},
        {"dde", "dde"},
        {"embedding", "embedding"},
        {"automation", "automation"},
        {"unregister", "unregister"},
        {"unregserver", "unregister"},
        {"no-splash", "no-splash"},
        {"nologo", "no-splash"},
        {"nosplash", "no-splash"},
        {"regserver", "regserver"},
    }};
    // The match is exact and case-sensitive. An unknown spelling gives an empty view, which
    // matches no branch in ParseParam.
    for (const auto& [spelling, canonical] : kSpellings) {
        if (spelling == name)
            return canonical;
    }
    return {};
}

// Joins a relative path to the start folder and tidies it as text, so the file need not exist:
// "../a.txt" against "/home/u" gives "/home/a.txt". An empty or absolute path comes back
// unchanged, as does a relative one when the current folder cannot be read.
std::string Absolute(const std::string& path, const std::string& startFolder)
{
    if (path.empty() || path.front() == '/')
        return path;
    std::error_code error;
    std::filesystem::path base = startFolder.empty() ? std::filesystem::current_path(error)
                                                     : std::filesystem::path(startFolder);
    if (error)
        return path;
    return (base / path).lexically_normal().string();
}

} // namespace

void CCommandLineInfo::ParseParam(const char* param, BOOL isFlag, BOOL /*last*/)
{
    const std::string_view text = param ? param : "";
    if (isFlag) {
        const std::string_view option = CanonicalOption(text);
        if (option == "print") {
            m_nShellCommand = FilePrint;
            m_nPending = 1;
        } else if (option == "print-to") {
            m_nShellCommand = FilePrintTo;
            m_nPending = 4;
        } else if (option == "dde") {
            m_nShellCommand = FileDDE;
        } else if (option == "embedding") {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (option == "automation") {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        } else if (option == "unregister") {
            m_nShellCommand = AppUnregister;
        } else if (option == "no-splash") {
            m_bShowSplash = FALSE;
        } else if (option == "regserver") {
            // Registration happens at every start; the switch only asks for nothing else.
            m_nShellCommand = FileNothing;
        } else {
            m_Unknown.emplace_back(text);
            return;
        }
        // Read only if values are missing at the end. ParseCommandLine takes no option while
        // values are pending, so it then names the print option that waits.
        m_strPendingOption = std::string(option);
        return;
    }
    // A file name, or one of the fields a print option waits for.
    if (m_nPending > 0) {
        // Turns the countdown into a field index. For print-to, 4 pending gives 0 (the file), 3
        // gives 1 (the printer), 2 the driver and 1 the port; print starts with 1 pending and so
        // has only field 0.
        const int field = (m_nShellCommand == FilePrintTo ? 4 : 1) - m_nPending;
        --m_nPending;
        switch (field) {
        case 0: m_strFileName = std::string(text); return;
        case 1: m_strPrinterName = std::string(text); return;
        case 2: m_strDriverName = std::string(text); return;
        default: m_strPortName = std::string(text); return;
        }
    }
    if (m_strFileName.empty()) {
        m_strFileName = std::string(text);
        // Only the default command turns into an open; after "--dde" a file name leaves the
        // command alone.
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
        return;
    }
    m_ExtraFiles.emplace_back(text);
}

void ParseCommandLine(CCommandLineInfo& info, std::span<const std::string> arguments,
                      const std::string& startFolder)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const BOOL last = i + 1 == arguments.size() ? TRUE : FALSE;
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // An option's fields are taken as they come, even when they start with a dash.
        const bool isOption =
            !optionsEnded && info.m_nPending == 0 && argument.size() > 1 && argument.front() == '-';
        if (isOption) {
            const std::size_t dashes = argument.compare(0, 2, "--") == 0 ? 2 : 1;
            // A longer list after the call is the sign of an unknown option. An override of
            // ParseParam that handles an option itself leaves the list as it was.
            const std::size_t unknown = info.m_Unknown.size();
            info.ParseParam(argument.c_str() + dashes, TRUE, last);
            // The message names the option as it was written.
            if (info.m_Unknown.size() > unknown)
                info.m_Unknown.back() = argument;
            continue;
        }
        const int pendingBefore = info.m_nPending;
        // Printer, driver and port names must stay as typed, so only a file name goes through
        // Absolute. The file is a print option's first value, met while the full count is pending:
        // 4 for print-to, 1 for print.
        const bool fileField =
            pendingBefore == 0 ||
            (info.m_nShellCommand == CCommandLineInfo::FilePrintTo ? pendingBefore == 4
                                                                   : pendingBefore == 1);
        const std::string value = fileField ? Absolute(argument, startFolder) : argument;
        info.ParseParam(value.c_str(), FALSE, last);
    }
    // With "--print-to a.txt" 3 values are still missing here, so the option is listed as
    // incomplete and a.txt is opened. A file named earlier counts too, as in "a.txt --print".
    if (info.m_nPending > 0) {
        info.m_Incomplete.push_back("--" + info.m_strPendingOption);
        info.m_nPending = 0;
        // Printing without a file (or a printer) prints nothing; whatever file came is opened.
        if (info.m_nShellCommand == CCommandLineInfo::FilePrint ||
            info.m_nShellCommand == CCommandLineInfo::FilePrintTo)
            info.m_nShellCommand =
                info.m_strFileName.empty() ? CCommandLineInfo::FileNew : CCommandLineInfo::FileOpen;
    }
}

BOOL ReportCommandLineProblems(const CCommandLineInfo& info)
{
    std::string text;
    for (const std::string& option : info.m_Unknown)
        text += "The option \"" + option + "\" is not known and was ignored.\n";
    for (const std::string& option : info.m_Incomplete)
        text += "The option \"" + option + "\" lacks its arguments and was ignored.\n";
    for (const std::string& file : info.m_ExtraFiles)
        text += "Only one file can be named; \"" + file + "\" was not opened.\n";
    if (text.empty())
        return FALSE;
    // Drops the line break after the last message.
    text.pop_back();
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}
