/*
 * Converts between code page bytes and Qt strings, with UTF-16 as the step between.
 */
#include "platform/framework/program_text.h"

#include "platform/text/code_page.h"

QString ProgramText(std::string_view text)
{
    return QString::fromStdU16String(CodePageToUtf16(text, CP_ACP));
}

std::string FromProgramText(const QString& text)
{
    return Utf16ToCodePage(text.toStdU16String(), CP_ACP);
}
