// The Power Point and Text Data export commands: the save dialog, the forced extension and the
// writers behind them.

#include "app/app_settings.h"
#include "document/drawing.h"
#include "document/drawing_view_link.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "export/image_export.h"
#include "platform/dialogs/export_text_prop.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/file_access.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "ppt/export/ppt_writer.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Runs the two export commands from target path to finished file. Both take a path from the caller
// or ask for one through AskExportFilePath, then force the extension on it. The presentation is
// written to a temporary name and renamed over the target, with one message at the end for any
// failure. The text export instead asks for its separators and leaves the writing to the active
// schematic view.
inline constexpr UINT IDS_PPT_FILES = 33369;
inline constexpr UINT IDS_TEXT_FILES = 33135;
inline constexpr UINT IDS_CANNOT_OPEN_FILE = 33140;
inline constexpr UINT IDS_READ_ONLY_PREFIX = 33137;
inline constexpr UINT IDS_READ_ONLY_SUFFIX = 33178;
inline constexpr UINT IDS_READ_ONLY_CAPTION = 33173;
inline constexpr UINT IDS_SAVE_FILE_TITLE = 61441;

/// The path with the extension appended unless its file name already ends in it (any case).
std::string WithForcedExtension(const std::string& path, std::string_view extension)
{
    // Only a dot after the last separator counts, so a dotted folder is not taken for an
    // extension: "/a.b/plan" becomes "/a.b/plan.ppt". "plan.PPT" stays as it is, while "plan.v2"
    // becomes "plan.v2.ppt".
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot >= nameStart) {
        std::string current = path.substr(dot + 1);
        std::transform(current.begin(), current.end(), current.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::string wanted(extension);
        std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (current == wanted)
            return path;
    }
    return path + "." + std::string(extension);
}

/// A name in the target's folder for writing before the target is replaced.
std::string TemporaryPathBeside(const std::string& target)
{
    // Tries "x.ppt.~tmp", then "x.ppt.~tmp1", "x.ppt.~tmp2" and so on until a name is free, so a
    // leftover or unrelated file is not overwritten. The name is only looked up, not reserved.
    for (int i = 0;; ++i) {
        const std::string candidate = target + ".~tmp" + (i == 0 ? "" : std::to_string(i));
        if (!FileExists(candidate.c_str()))
            return candidate;
    }
}

} // namespace

// Asks until the user picks a file that can be replaced or cancels; cancelling gives nullopt,
// which callers treat as a quiet end without a message. A path passed in by the caller does not go
// through this read-only check.
std::optional<std::string> CSchematDoc::AskExportFilePath(UINT filterString, const char* pattern,
                                                          const char* extension)
{
    for (;;) {
        // The dialog is built anew on each round, so after a read-only refusal it starts again
        // from the name derived from the document's path.
        CFileDialog dialog(FALSE, extension, DefaultExportName(GetPathName()),
                           LoadString(filterString) + pattern);
        dialog.SetFlags(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
        dialog.SetTitle(LoadString(IDS_SAVE_FILE_TITLE));
        if (dialog.DoModal() != IDOK)
            return std::nullopt;
        const std::string path = dialog.GetPathName();
        if (FileExists(path.c_str()) && IsFileReadOnly(path.c_str())) {
            MessageBox(LoadString(IDS_READ_ONLY_PREFIX) + " " + path + " " +
                           LoadString(IDS_READ_ONLY_SUFFIX),
                       LoadString(IDS_READ_ONLY_CAPTION), MB_ICONEXCLAMATION);
            continue;
        }
        return path;
    }
}

void CSchematDoc::ExportPowerPointFile(const char* path)
{
    // Remembered before the dialog opens, because browsing in it can change the current folder; a
    // cancelled export puts it back.
    const std::string folder = GetCurrentFolder();
    std::string target;
    if (path != nullptr) {
        target = path;
    } else {
        std::optional<std::string> chosen = AskExportFilePath(IDS_PPT_FILES, "|*.ppt||", "ppt");
        if (!chosen) {
            if (!folder.empty())
                SetCurrentFolder(folder);
            return;
        }
        target = std::move(*chosen);
    }
    // This must come before the temporary name is chosen, since that name and the final rename are
    // both based on the finished target.
    target = WithForcedExtension(target, "ppt");

    BOOL written = FALSE;
    // Staying in the target's folder keeps the rename within one file system.
    const std::string temporary = TemporaryPathBeside(target);
    {
        // The block ends the wait cursor before the failure message below is shown.
        CWaitCursor wait;
        // Every page is laid out before its figures are measured.
        CDrawingViewLink* view = GetActiveView();
        // Without a view or a draw context the layout step is skipped and the export still runs.
        if (CDrawContext* context = view != nullptr ? view->GetDrawContext() : nullptr) {
            CDrawing& drawing = GetDrawing();
            for (int i = 0; i < drawing.GetPageCount(); ++i)
                if (CPage* page = drawing.GetPage(i))
                    BindPageToContext(*page, *context);
        }
        // The presentation is written beside the target and replaces it only when complete.
        written = ExportPowerPoint(temporary.c_str(), this);
        // The error_code overload reports a failed rename here instead of throwing, so the cleanup
        // below still runs.
        std::error_code error;
        if (written)
            std::filesystem::rename(temporary, target, error);
        if (!written || error) {
            // The failure is recorded in written first, because the remove call reuses error and
            // would overwrite the rename's result. An earlier target file is left untouched on
            // this path.
            written = FALSE;
            std::filesystem::remove(temporary, error);
        }
    }
    if (!written)
        AfxMessageBox(LoadString(IDS_CANNOT_OPEN_FILE) + " " + target, MB_ICONEXCLAMATION);
}

void CSchematDoc::ExportTextDataFile(const char* path)
{
    const std::string folder = GetCurrentFolder();
    std::string target;
    if (path != nullptr) {
        target = path;
    } else {
        std::optional<std::string> chosen = AskExportFilePath(IDS_TEXT_FILES, "|*.txt||", "txt");
        if (!chosen) {
            if (!folder.empty())
                SetCurrentFolder(folder);
            return;
        }
        target = std::move(*chosen);
    }
    // Applies to a path from the caller as well as to one from the dialog.
    target = WithForcedExtension(target, "txt");
    // The options start from the last export's and are kept for the next one.
    auto* view = dynamic_cast<CSchematView*>(GetActiveView());
    if (view == nullptr)
        return;
    CExportTextProp options(view);
    options.m_Separators = GetAppSettings().m_TextDataSeparators;
    if (options.DoModal() != IDOK)
        return;
    // Stored only after OK, so cancelling the options keeps the previous separators. They are
    // saved before the writing starts, and so are kept whatever its outcome.
    GetAppSettings().m_TextDataSeparators = options.m_Separators;
    // The view's writer reports a file it cannot open and an outline without a selection.
    view->ExportTextData(target.c_str(), options.m_Separators);
}
