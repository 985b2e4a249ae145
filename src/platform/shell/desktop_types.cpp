/*
 * Registers a program and its file types with a freedesktop desktop for the current user, and
 * answers questions about MIME types. RegisterWithDesktop drives the first part: it writes the
 * desktop entry, the MIME package and the icons below the user's data folder, then runs the tools
 * that rebuild the caches from them, so the files must come first. It stops at the first required
 * step that fails and leaves what was already written in place. The external tools all run through
 * RunProgramAndWait, which blocks the caller.
 */
#include "platform/shell/desktop_types.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QProcess>
#include <QRectF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Has to agree with the "48x48" icon folder in RegisterWithDesktop and with the fixed coordinates
// in WriteIcon.
constexpr int kIconSize = 48;
constexpr int kCacheTimeoutMs = 60000;

/// A value of a desktop entry: backslashes, line breaks and tabs escaped.
std::string EscapeEntryValue(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

/// One argument of the Exec key: quoted, with the characters the quoting reserves escaped and
/// a percent sign doubled (it would start a field code).
std::string QuoteExecArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        // The reserved characters get a backslash, while a percent sign is doubled instead: a$b%c
        // becomes "a\$b%%c", quotes included.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

std::string EscapeXml(std::string_view text)
{
    std::string escaped;
    // Each source character is looked at once, so the ampersands of inserted entities are not
    // escaped again. Apostrophes can stay because the attributes built here use double quotes.
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

bool WriteTextFile(const fs::path& path, const std::string& text, std::string& error)
{
    std::error_code code;
    // The result is not checked here: if the folder is missing, opening the file fails and the
    // check after closing reports it.
    fs::create_directories(path.parent_path(), code);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, is still
    // seen by the check below.
    file.close();
    if (!file) {
        error = "Cannot write " + path.string() + ".";
        return false;
    }
    return true;
}

/// A page with a folded corner, a band of the colour and the letter on it.
bool WriteIcon(const fs::path& path, COLORREF band, char letter, std::string& error)
{
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter before the image is saved; painting has to be
        // finished by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color(GetRValue(band), GetGValue(band), GetBValue(band));
        // The corner is cut from (32, 2) to (42, 12); the two lines drawn later from (32, 2) over
        // (32, 12) to (42, 12) make the fold.
        const QPolygonF page({QPointF(8, 2), QPointF(32, 2), QPointF(42, 12), QPointF(42, 46),
                              QPointF(8, 46)});
        painter.setPen(QPen(QColor(64, 64, 64), 1.5));
        painter.setBrush(Qt::white);
        painter.drawPolygon(page);
        // The band covers 9 to 41 across and 28 to 45 down, one pixel inside the page's edges at
        // 8, 42 and 46, so the outline stays visible.
        painter.fillRect(QRectF(9, 28, 32, 17), color);
        painter.drawLine(QPointF(32, 2), QPointF(32, 12));
        painter.drawLine(QPointF(32, 12), QPointF(42, 12));
        QFont font;
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(9, 28, 32, 17), Qt::AlignCenter, QString(QChar(letter)));
    }
    if (!image.save(QString::fromStdString(path.string()), "PNG")) {
        error = "Cannot write " + path.string() + ".";
        return false;
    }
    return true;
}

} // namespace

std::string GetDesktopDataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative path is ignored, as the XDG base directory rules ask, and the folder below HOME
    // is used.
    if (data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

std::string MakeDesktopEntry(const CDesktopRegistration& registration)
{
    std::string types;
    // Every type ends with a semicolon, the last one too: two types give "a/b;c/d;".
    for (const CDesktopFileType& type : registration.types)
        types += type.mimeType + ";";
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Version=1.4\n";
    entry += "Name=" + EscapeEntryValue(registration.name) + "\n";
    entry += "Comment=" + EscapeEntryValue(registration.comment) + "\n";
    // Two layers of escaping, in this order: the Exec quoting first, then that of entry values,
    // which a reader undoes first. A '$' in the path thus stands in the file as \\$. The %f stays
    // outside the quotes and is not doubled, so it remains a field code for the opened file.
    entry += "Exec=" + EscapeEntryValue(QuoteExecArgument(registration.programPath)) + " %f\n";
    // TryExec holds a plain path and not a command line, so it gets no Exec quoting.
    entry += "TryExec=" + EscapeEntryValue(registration.programPath) + "\n";
    entry += "Icon=" + EscapeEntryValue(registration.iconName) + "\n";
    entry += "Terminal=false\n"
             "StartupNotify=true\n"
             "Categories=Graphics;2DGraphics;VectorGraphics;\n";
    entry += "MimeType=" + types + "\n";
    return entry;
}

std::string MakeMimePackage(const CDesktopRegistration& registration)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const CDesktopFileType& type : registration.types) {
        xml += "  <mime-type type=\"" + EscapeXml(type.mimeType) + "\">\n";
        xml += "    <comment>" + EscapeXml(type.description) + "</comment>\n";
        xml += "    <icon name=\"" + EscapeXml(type.iconName) + "\"/>\n";
        // The dot is added here, so the extension must come without one: "abc" gives "*.abc".
        xml += "    <glob pattern=\"*." + EscapeXml(type.extension) + "\"/>\n";
        xml += "  </mime-type>\n";
    }
    return xml + "</mime-info>\n";
}

bool RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                       int timeoutMs, std::string* output)
{
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A child that reads its input gets end of file at once instead of waiting for it until the
    // timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(program), list);
    if (!process.waitForStarted(timeoutMs))
        return false;
    // The limit counts anew here, so a call can last up to twice timeoutMs, plus the second
    // allowed for the killed process to end.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // The output is filled even when the exit code is not zero; it stays untouched when the
    // program did not start or ran out of time.
    if (output)
        *output = process.readAllStandardOutput().toStdString();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool RegisterWithDesktop(const CDesktopRegistration& registration, std::string& error)
{
    const fs::path data = GetDesktopDataFolder();
    // The id names both the entry and the package, so registering again under the same id
    // overwrites the earlier files.
    const fs::path entry = data / "applications" / (registration.desktopId + ".desktop");
    const fs::path package = data / "mime" / "packages" / (registration.desktopId + ".xml");
    if (!WriteTextFile(entry, MakeDesktopEntry(registration), error) ||
        !WriteTextFile(package, MakeMimePackage(registration), error))
        return false;
    const fs::path icons = data / "icons" / "hicolor" / "48x48";
    if (!WriteIcon(icons / "apps" / (registration.iconName + ".png"), RGB(0, 96, 160), 'S',
                   error))
        return false;
    for (const CDesktopFileType& type : registration.types) {
        if (!WriteIcon(icons / "mimetypes" / (type.iconName + ".png"), type.iconColor,
                       type.iconLetter, error))
            return false;
    }
    const QString updateMime = QStandardPaths::findExecutable("update-mime-database");
    // This step is required: a missing tool and a failed run both end the registration with the
    // same message.
    if (updateMime.isEmpty() ||
        !RunProgramAndWait(updateMime.toStdString(), {(data / "mime").string()}, kCacheTimeoutMs)) {
        error = "The desktop's MIME database could not be updated (update-mime-database).";
        return false;
    }
    // The menu cache is optional: desktops without it read the entries themselves.
    const QString updateDesktop = QStandardPaths::findExecutable("update-desktop-database");
    // The result is ignored on purpose, so a failure here still counts as registered.
    if (!updateDesktop.isEmpty())
        RunProgramAndWait(updateDesktop.toStdString(), {(data / "applications").string()},
                          kCacheTimeoutMs);
    return true;
}

std::string GetMimeTypeOfExtension(std::string_view extension)
{
    // The lookup wants a file name, so one is made up: "txt" and ".txt" both give "file.txt".
    std::string name = "file";
    if (extension.empty() || extension.front() != '.')
        name += '.';
    name += extension;
    const QMimeDatabase database;
    // MatchExtension goes by the name alone, so no such file has to exist.
    const QMimeType type =
        database.mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
    // Qt answers an unknown extension with its default type, application/octet-stream, which
    // counts as no type here.
    if (!type.isValid() || type.isDefault())
        return {};
    return type.name().toStdString();
}

bool HasDefaultApplication(std::string_view mimeType)
{
    if (mimeType.empty())
        return false;
    const QString query = QStandardPaths::findExecutable("xdg-mime");
    if (query.isEmpty())
        return false;
    std::string output;
    if (!RunProgramAndWait(query.toStdString(), {"query", "default", std::string(mimeType)},
                           10000, &output))
        return false;
    // Success of the tool is not enough: blank output means that no application is set for the
    // type.
    return output.find_first_not_of(" \t\r\n") != std::string::npos;
}
