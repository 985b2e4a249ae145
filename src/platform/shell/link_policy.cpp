/*
 * Decides how an address or a file named by a document may be opened, and asks the user where a
 * decision is needed. CheckWebAddress sorts addresses by their scheme, IsProgramFile and
 * PathExists look at the file system, and SplitArgumentText cuts an argument text into words
 * without a shell. The functions share no state and can be called in any order; acting on their
 * answers is left to the caller.
 */
#include "platform/shell/link_policy.h"

#include "platform/framework/message_box.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes of UTF-8 text can be.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// The scheme of an address (lower case), empty when it has none.
std::string SchemeOf(std::string_view address)
{
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    if (!std::isalpha(static_cast<unsigned char>(address[0])))
        return {};
    // The characters before the colon must be ones a scheme may hold, so "a/b:c" has no scheme. A
    // name with a port, such as "localhost:8080", does yield "localhost", which then falls under
    // Ask.
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return Lower(address.substr(0, colon));
}

QString FromNativePath(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

} // namespace

CWebAddress CheckWebAddress(std::string_view address)
{
    address = Trim(address);
    CWebAddress result;
    result.address = std::string(address);
    if (address.empty() || address.front() == '-')
        return result;
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; }))
        return result;
    if (Lower(address.substr(0, 4)) == "www.") {
        result.address = "http://" + result.address;
        result.check = WebAddressCheck::Open;
        return result;
    }
    const std::string scheme = SchemeOf(address);
    constexpr std::array<std::string_view, 4> kSafe = {"http", "https", "ftp", "mailto"};
    const bool safe = std::find(kSafe.begin(), kSafe.end(), scheme) != kSafe.end();
    result.check = safe ? WebAddressCheck::Open : WebAddressCheck::Ask;
    return result;
}

std::vector<std::string> SplitArgumentText(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even when nothing stands between the pair, so "" gives an
            // empty argument. Quotes may also sit inside a word: a"b c"d becomes the single word
            // ab cd. A quote left open groups everything to the end of the text.
            inWord = true;
        } else if (!quoted && IsBlank(c)) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

bool IsProgramFile(std::string_view path)
{
    if (path.empty())
        return false;
    const QFileInfo info(FromNativePath(path));
    // isFile keeps folders out, as their execute permission only means they may be entered.
    if (info.exists() && info.isFile() && info.isExecutable())
        return true;
    constexpr std::array<std::string_view, 24> kProgramExtensions = {
        "sh",  "bash", "csh", "ksh",     "zsh", "fish", "py",  "pl",
        "rb",  "php",  "js",  "jar",     "exe", "com",  "bat", "cmd",
        "vbs", "ps1",  "msi", "desktop", "run", "bin",  "scr", "appimage"};
    // Reached also for files that do not exist or lack the execute permission: the name alone
    // decides. Only the part after the last dot counts, so "a.txt.SH" is compared as "sh".
    const std::string extension = Lower(info.suffix().toUtf8().toStdString());
    return std::find(kProgramExtensions.begin(), kProgramExtensions.end(), extension) !=
           kProgramExtensions.end();
}

bool PathExists(std::string_view path)
{
    return !path.empty() && QFileInfo::exists(FromNativePath(path));
}

bool AskToLaunch(std::string_view question, const std::vector<std::string>& details,
                 std::string_view caption)
{
    std::string text(question);
    if (!details.empty())
        text += "\n";
    // With the newline added above, the first detail stands after an empty line: "Run?" with "a"
    // and "b" becomes "Run?\n\na\nb".
    for (const std::string& line : details)
        text += "\n" + line;
    return MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}
