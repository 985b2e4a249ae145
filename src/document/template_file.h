#pragma once

#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

class CArchiveEx;
class CSchematDoc;

/// What a template file holds between the document body and its data blocks: the variant byte
/// and folder string of the application, and the library files a document made from the
/// template opens.
struct TemplateTail {
    BYTE variant = 0;
    std::string folder;
    std::vector<std::string> libraries;
};

/// The tail, both directions: a reserved int32 (0), the variant byte, the folder string, the
/// library count and paths. Reading ignores the reserved word and appends the paths.
void SerializeTemplateTail(CArchiveEx& ar, TemplateTail& tail);

/// The body of the document, then the tail with the application's variant byte, folder string
/// and open library files (kept with the open documents' lists); reading puts the tail back
/// into them. FALSE, with the tail not touched, when the body is refused.
BOOL SerializeTemplateFile(CArchiveEx& ar, CSchematDoc& document);

/// Writes the document as a template file to the path: body, tail and data blocks, through a
/// temporary file renamed over the target when complete. The folder string becomes the
/// template's folder first. FALSE, reported, when that fails; the document is not changed.
BOOL WriteTemplateFile(CSchematDoc& document, std::string_view path);
/// Reads a template file into a new document: body, tail and data blocks. FALSE when it could
/// not be read.
BOOL ReadTemplateFile(CSchematDoc& document, std::string_view path);

/// Asks for the template's file name, starting from the proposed path (without extension), and
/// writes the template there. The path written comes back; FALSE when cancelled or failed.
BOOL SaveAsTemplate(CSchematDoc& document, std::string& path);

/// The name Save As Template proposes: the path without the extension of its file name (a dot
/// in a folder name stays).
std::string ProposedTemplateName(std::string_view documentPath);
