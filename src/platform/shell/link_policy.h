#pragma once

#include <string>
#include <string_view>
#include <vector>

/// How a web address from a document or the string table may be opened.
enum class WebAddressCheck {
    Open,   // http, https, ftp, mailto (and "www." as http): opened without asking
    Ask,    // any other scheme, or none: the user is asked first, shown the address
    Refuse, // empty, starting with '-' (it would read as an option), or holding control codes
};

struct CWebAddress {
    WebAddressCheck check = WebAddressCheck::Refuse;
    std::string address; // what is opened: "www." gains "http://", the rest stays as given
};

/// Classifies an address; blanks around it are dropped.
CWebAddress CheckWebAddress(std::string_view address);

/// The words of a program's argument text: blanks separate them, double quotes group blanks
/// into a word and are dropped. "-p \"my file.txt\"" gives "-p" and "my file.txt".
std::vector<std::string> SplitArgumentText(std::string_view text);

/// Whether a file is a program: it exists and may be executed, or its extension names a
/// script or a program of another system (".sh", ".py", ".exe", ".bat", ".desktop" …).
bool IsProgramFile(std::string_view path);

/// Whether the file exists (any kind).
bool PathExists(std::string_view path);

/// Asks a yes/no question whose detail lines (a target, a program and its arguments) are shown
/// in full beneath it; No is the default. TRUE for Yes.
bool AskToLaunch(std::string_view question, const std::vector<std::string>& details,
                 std::string_view caption);
