// The Graphic File export: the target file, its format from the extension, the options dialog
// of the format and the writer; the nine commands that open it with a type preselected.

#include "app/app_settings.h"
#include "document/drawing_view_link.h"
#include "document/schemat_doc.h"
#include "export/image_export.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/image_prompt.h"
#include "platform/files/file_access.h"
#include "platform/framework/message_box.h"
#include "platform/framework/registered_names.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "platform/framework/wnd.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

namespace {

inline constexpr UINT IDS_FILE_PREFIX = 33137;
inline constexpr UINT IDS_IS_READ_ONLY = 33178;
inline constexpr UINT IDS_SAVE_AS_CAPTION = 33173;
inline constexpr UINT IDS_SAVE_TITLE = 61441;

/// The lines of the type list: string number and pattern.
constexpr std::array<std::pair<UINT, const char*>, 9> kFilterLines{{
    {33130, "|*.bmp|"},
    {33131, "|*.jpg|"},
    {33161, "|*.gif|"},
    {33133, "|*.emf|"},
    {33227, "|*.eps|"},
    {33285, "|*.dxf|"},
    {33318, "|*.tif; *tiff|"},
    {33216, "|*.png|"},
    {33319, "|*.tga|"},
}};

std::string Upper(std::string_view text)
{
    std::string upper(text);
    // The parameter is unsigned char because std::toupper has undefined behaviour for negative
    // values, which a plain char above 127 may be.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

/// The most pixels the options dialog's preview is rendered with.
constexpr double kMaxPreviewPixels = 1024.0 * 1024.0;

/// Answers the picture options dialog's preview with the document's rendering.
class CImageExportPreview : public CImagePreviewSource {
public:
    CImageExportPreview(CSchematDoc& document, CWnd* view) : m_Document(document), m_pView(view) {}

    std::unique_ptr<CBitmap> MakeImagePreview(const CImagePrompt& prompt,
                                              SIZE& pictureSize) override
    {
        // The request is a local copy, so shrinking it for the preview changes neither the prompt
        // nor the size reported through pictureSize.
        ImageExportRequest request = MakeImageExportRequest(prompt);
        const std::optional<SIZE> size = m_Document.MeasureExportPicture(request);
        pictureSize = size.value_or(SIZE{0, 0});
        if (!size)
            return nullptr;
        // A large picture is previewed at a reduced size: the dialog shows it smaller anyway.
        const double pixels = static_cast<double>(size->cx) * size->cy;
        if (pixels > kMaxPreviewPixels) {
            // Both sides shrink by the square root of the pixel ratio, which keeps the
            // proportions. A 4096 x 4096 picture has 16 times the limit, so the factor is 0.25 and
            // the preview is 1024 x 1024.
            const double factor = std::sqrt(kMaxPreviewPixels / pixels);
            // With a zoom the size follows from m_Zoom, so scaling that is enough. Otherwise the
            // explicit width and height carry the size.
            if (request.m_UseZoom) {
                request.m_Zoom *= factor;
            } else {
                // The lower bound of 1 keeps a very long, thin picture from being rounded down to
                // a side of no pixels.
                request.m_Width = std::max(1, static_cast<int>(request.m_Width * factor));
                request.m_Height = std::max(1, static_cast<int>(request.m_Height * factor));
            }
        }
        // The dialog's parent, the drawing view, answers the registered request.
        static const UINT message = RegisterWindowMessage("ImageExport Preview Notify");
        if (!m_pView)
            return nullptr;
        // The view's answer is read as a CBitmap pointer that passes into the unique_ptr's
        // ownership, so the handler must return one made with new, or 0. SendMessage returns after
        // the message is handled, so the pointer to the local request is valid for that long and
        // must not be kept.
        return std::unique_ptr<CBitmap>(reinterpret_cast<CBitmap*>(
            m_pView->SendMessage(message, 0, reinterpret_cast<LPARAM>(&request))));
    }

private:
    CSchematDoc& m_Document;
    CWnd* m_pView;
};

} // namespace

ImageExportRequest MakeImageExportRequest(const CImagePrompt& prompt)
{
    ImageExportRequest request;
    request.m_Page = prompt.m_pPage;
    request.m_Range = prompt.m_Range;
    request.m_UseZoom = prompt.m_UseZoom;
    request.m_Width = prompt.m_Width;
    request.m_Height = prompt.m_Height;
    // The view's zoom applies only when the prompt asks for it. In other cases the picture is made
    // at 1.0, even if m_ViewZoom holds another value.
    request.m_Zoom = prompt.m_UseViewZoom ? prompt.m_ViewZoom : 1.0;
    request.m_BitCount = static_cast<std::int16_t>(prompt.m_BitCount);
    request.m_Background = RGB(255, 255, 255);
    return request;
}

std::optional<ExportFormat> ExportFormatFromPath(std::string_view path)
{
    // The folder is cut off before the dot is searched, so a dot in a folder name is not taken for
    // an extension: "/out.v2/plan" gives no format.
    const std::size_t separator = path.find_last_of("/\\");
    const std::string_view name =
        separator == std::string_view::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    // The comparison ignores case, so "plan.Png" is found as PNG. A name ending in a dot yields an
    // empty extension, which matches no entry.
    const std::string extension = Upper(name.substr(dot + 1));
    static constexpr std::array<std::pair<std::string_view, ExportFormat>, 12> kExtensions{{
        {"BMP", ExportFormat::Bmp},
        {"JPG", ExportFormat::Jpeg},
        {"GIF", ExportFormat::Gif},
        {"EMF", ExportFormat::Emf},
        {"EPS", ExportFormat::Eps},
        {"HTML", ExportFormat::Html},
        {"HTM", ExportFormat::Html},
        {"DXF", ExportFormat::Dxf},
        {"TIF", ExportFormat::Tiff},
        {"TIFF", ExportFormat::Tiff},
        {"PNG", ExportFormat::Png},
        {"TGA", ExportFormat::Tga},
    }};
    for (const auto& [text, format] : kExtensions) {
        if (extension == text)
            return format;
    }
    return std::nullopt;
}

std::string BuildExportFilter()
{
    std::string filter;
    // Each entry becomes description, bar, pattern, bar, and the bar added after the loop makes
    // the double bar that ends the filter list. The order of kFilterLines is the order of the
    // types, so the stored filter index depends on it.
    for (const auto& [id, pattern] : kFilterLines)
        filter += LoadString(id) + pattern;
    return filter + "|";
}

std::string DefaultExportName(std::string path)
{
    for (const char* extension : {".sgd", ".SGD"}) {
        // The path is cut where the extension begins, so "plan.sgd" becomes "plan" and the save
        // dialog can propose the name with an extension of its own.
        if (const std::size_t at = path.find(extension); at != std::string::npos)
            path.resize(at);
    }
    return path;
}

std::string ExportFileTitle(std::string_view path)
{
    // A colon also ends the folder part, so a drive-relative name such as "C:plan.html" yields
    // "plan.html".
    const std::size_t separator = path.find_last_of("\\/:");
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

// ---- The document's export services

CDrawingViewLink* CSchematDoc::GetActiveView() const
{
    CDrawingViewLink* active = GetActiveDrawingView();
    // The active view counts only if its frame is a CChildFrame. Otherwise the first drawing view
    // stands in, and callers must still expect a null result.
    if (active && active->GetFrameClassName() == "CChildFrame")
        return active;
    return GetFirstDrawingView();
}

BOOL CSchematDoc::ContainsOleFigure(CFigure* figure)
{
    if (!figure)
        return FALSE;
    if (figure->GetType() == FigureType::OleObject)
        return TRUE;
    if (figure->GetType() != FigureType::Group)
        return FALSE;
    // Groups are searched depth first, so an OLE figure nested several groups down is found, and
    // the search stops at the first one. Figures of other types have no children to visit here.
    for (const auto& child : static_cast<CGroupFigure*>(figure)->GetChildren()) {
        if (ContainsOleFigure(child.get()))
            return TRUE;
    }
    return FALSE;
}

void CSchematDoc::OnExportGraphicFile()
{
    ExportGraphicFile(nullptr);
}

void CSchematDoc::OnExportTyped(int filterIndex)
{
    // The index travels through the settings, where AskExportPath reads it to preselect the type.
    // It therefore also stays in force for the next untyped export.
    GetAppSettings().m_ExportFilterIndex = filterIndex;
    ExportGraphicFile(nullptr);
}

std::optional<std::string> CSchematDoc::AskExportPath()
{
    CAppSettings& settings = GetAppSettings();
    // Each pass builds a new dialog, and the loop ends with a cancel or with a file that is not an
    // existing read-only one.
    for (;;) {
        CFileDialog dialog(FALSE, "BMP", DefaultExportName(GetPathName()), BuildExportFilter());
        dialog.SetFlags(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
        dialog.SetTitle(LoadString(IDS_SAVE_TITLE));
        dialog.SetFilterIndex(settings.m_ExportFilterIndex);
        if (dialog.DoModal() != IDOK)
            return std::nullopt;
        const std::string path = dialog.GetPathName();
        // The type is stored before the read-only check, so the dialog that opens again after the
        // warning shows the type just chosen.
        settings.m_ExportFilterIndex = dialog.GetFilterIndex();
        if (FileExists(path.c_str()) && IsFileReadOnly(path.c_str())) {
            MessageBox(LoadString(IDS_FILE_PREFIX) + " " + path + " " + LoadString(IDS_IS_READ_ONLY),
                       LoadString(IDS_SAVE_AS_CAPTION), MB_ICONEXCLAMATION);
            continue;
        }
        return path;
    }
}

void CSchematDoc::ExportGraphicFile(const char* path)
{
    // The current folder is noted before the file dialog can change it, and is put back if the
    // user cancels.
    const std::string folder = GetCurrentFolder();
    std::string target;
    if (path) {
        target = path;
    } else {
        std::optional<std::string> chosen = AskExportPath();
        if (!chosen) {
            if (!folder.empty())
                SetCurrentFolder(folder);
            return;
        }
        target = std::move(*chosen);
    }
    // The extension of the name decides the format, whatever line of the type list was selected.
    const std::optional<ExportFormat> format = ExportFormatFromPath(target);
    if (!format)
        return;
    switch (*format) {
    case ExportFormat::Bmp:
    case ExportFormat::Jpeg:
    case ExportFormat::Gif:
    case ExportFormat::Tiff:
    case ExportFormat::Png:
    case ExportFormat::Tga: ExportPictureFile(target, *format); return;
    case ExportFormat::Dxf: {
        BOOL written = FALSE;
        {
            // The inner block ends the wait cursor before the message box below can open.
            CWaitCursor wait;
            written = ExportDxf(target.c_str());
        }
        if (!written)
            MessageBox("The file " + target + " could not be written.",
                       LoadString(IDS_SAVE_AS_CAPTION), MB_ICONEXCLAMATION);
        return;
    }
    case ExportFormat::Emf: ExportPictureFile(target, *format); return;
    case ExportFormat::Eps: ExportEpsFile(target); return;
    case ExportFormat::Html: {
        const std::size_t slash = target.find_last_of('/');
        RunHtmlExport(target, ExportFileTitle(target),
                      slash == std::string::npos ? std::string() : target.substr(0, slash));
        return;
    }
    }
}

BOOL CSchematDoc::ExportPictureFile(const std::string& path, ExportFormat format)
{
    CAppSettings& settings = GetAppSettings();
    CDrawingViewLink* view = GetActiveView();
    CDrawContext* context = view ? view->GetDrawContext() : nullptr;
    if (!context || !context->GetPage()) {
        AfxMessageBox("There is no drawing window whose page could be exported.", MB_ICONEXCLAMATION);
        return FALSE;
    }
    CImagePrompt prompt(dynamic_cast<CWnd*>(view));
    prompt.m_Width = settings.m_ExportWidth;
    prompt.m_Height = settings.m_ExportHeight;
    // These three formats use the stored colour depth. For the others the prompt gets 0, and the
    // stored depth is neither shown nor overwritten.
    const bool ownDepth = format == ExportFormat::Bmp || format == ExportFormat::Tiff ||
                          format == ExportFormat::Png;
    prompt.m_BitCount = ownDepth ? settings.m_ExportBitCount : 0;
    prompt.m_UseZoom = settings.m_ExportUseZoom;
    BOOL anySelected = FALSE;
    if (CGroupFigure* root = context->GetPageRoot()) {
        for (const auto& child : root->GetChildren())
            anySelected = anySelected || view->IsFigureSelected(child.get());
    }
    // A stored choice of the selection makes no sense when no child of the page root is selected,
    // so the dialog then starts with the range of all figures.
    prompt.m_Range = settings.m_ExportRange == ExportRangeSelection && !anySelected
                         ? ExportRangeFigures
                         : settings.m_ExportRange;
    prompt.m_UseViewZoom = settings.m_ExportUseViewZoom;
    switch (format) {
    case ExportFormat::Tiff: prompt.m_FormatKind = 8; break;
    case ExportFormat::Jpeg:
        prompt.m_FormatKind = 1;
        prompt.m_JpegQuality = settings.m_ExportJpegQuality;
        break;
    case ExportFormat::Gif:
    case ExportFormat::Tga:
    case ExportFormat::Emf: prompt.m_FormatKind = 2; break;
    case ExportFormat::Png: prompt.m_FormatKind = 0; break;
    default: break;
    }
    prompt.m_ExtraOption = settings.m_ExportExtraOption;
    prompt.m_pPage = context->GetPage();
    prompt.m_ViewZoom = context->GetZoom();
    // The prompt keeps a plain pointer to this object, so it has to exist until DoModal has
    // returned. If the view is not a CWnd the preview gets a null window and returns no bitmap.
    CImageExportPreview preview(*this, dynamic_cast<CWnd*>(view));
    prompt.m_pPreviewSource = &preview;
    // A cancel leaves before any setting is written, so changes made in a cancelled dialog are not
    // remembered.
    if (prompt.DoModal() != IDOK)
        return FALSE;

    // The choices are kept for the next export while the program runs.
    settings.m_ExportWidth = prompt.m_Width;
    settings.m_ExportHeight = prompt.m_Height;
    // Without this test a JPEG or GIF export would replace the remembered depth with the 0 its
    // prompt started from.
    if (ownDepth)
        settings.m_ExportBitCount = prompt.m_BitCount;
    settings.m_ExportUseZoom = prompt.m_UseZoom;
    settings.m_ExportRange = prompt.m_Range;
    settings.m_ExportUseViewZoom = prompt.m_UseViewZoom;
    // The quality was loaded into the prompt for JPEG alone, so storing it after another format
    // would save a value that never came from the settings.
    if (format == ExportFormat::Jpeg)
        settings.m_ExportJpegQuality = prompt.m_JpegQuality;

    ImageExportRequest request = MakeImageExportRequest(prompt);
    CWaitCursor wait;
    switch (format) {
    case ExportFormat::Bmp: return WriteBmp(path.c_str(), request);
    case ExportFormat::Jpeg: return WriteJpeg(path.c_str(), request, prompt.m_JpegQuality);
    case ExportFormat::Gif: return WriteGif(path.c_str(), request, nullptr, &request.m_Background);
    case ExportFormat::Png: return WritePng(path.c_str(), request);
    case ExportFormat::Tiff: return WriteTiff(path.c_str(), request);
    case ExportFormat::Tga: return WriteTga(path.c_str(), request);
    case ExportFormat::Emf: return ExportEmf(path, MakeEmfDescription(GetTitle()), request);
    default: return FALSE;
    }
}
