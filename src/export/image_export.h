#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CGroupFigure;
class CImagePrompt;
class CPage;

/// What an export draws.
enum ExportRange : int {
    /// The whole page.
    ExportRangePage = 0,
    /// The page's figures, cropped to their common bounding box.
    ExportRangeFigures = 1,
    /// The selected figures, cropped to their common bounding box.
    ExportRangeSelection = 2,
};

/// The kind of file the Graphic File export writes, chosen by the file's extension.
enum class ExportFormat : int {
    Bmp = 1,
    Jpeg = 2,
    Gif = 3,
    Emf = 4,
    Eps = 5,
    Html = 6,
    Dxf = 7,
    Tiff = 8,
    Png = 9,
    Tga = 10,
};

/// The parameters of one picture rendering: what to draw, at which size, and what the
/// rendering found out about the mapping.
struct ImageExportRequest {
    CPage* m_Page = nullptr;
    int m_Range = ExportRangePage;
    /// 0: the picture is exactly m_Width x m_Height pixels and the area is stretched onto it;
    /// non-zero: the picture's size follows m_Zoom.
    int m_UseZoom = 0;
    /// The bit count of the file a writer makes from the picture (and of the preview).
    std::int16_t m_BitCount = 24;
    int m_Width = 0;
    int m_Height = 0;
    double m_Zoom = 1.0;
    COLORREF m_Background = RGB(255, 255, 255);
    /// Selection mode: the group whose selected children give the area (the view's shown
    /// group when the exported page is another); the page's root without one.
    CGroupFigure* m_pBoundsRoot = nullptr;
    /// Result: the document point at the picture's top-left corner.
    CDPoint m_AreaOrigin{0, 0};
    /// Result: pixels per document unit in the picture.
    double m_DocToDeviceX = 0.0;
    double m_DocToDeviceY = 0.0;
};

/// With RenderToDib: the picture becomes a 32-bit bottom-up DIB section whose pixels the
/// caller reads through m_pBits; the section belongs to the returned bitmap.
struct DibSectionInfo {
    void* m_pBits = nullptr;
    int m_Width = 0;
    int m_Height = 0;
};

/// The options of an EPS export.
struct EpsExportOptions {
    int m_Range = ExportRangeFigures;
    int m_UseZoom = 0;
    int m_Width = 0;
    int m_Height = 0;
    double m_Zoom = 1.0;
    int* m_Pages = nullptr;
    int m_PageCount = 0;
};

/// The picture format of an HTML export's pages and buttons.
enum HtmlImageFormat : int {
    HtmlImageGif = 0,
    HtmlImageJpeg = 1,
    HtmlImagePng = 2,
};

/// The options of an HTML export, and the files it wrote.
struct HtmlExportOptions {
    int m_Range = ExportRangeFigures;
    int m_UseZoom = 1;
    int m_Width = 200;
    int m_Height = 200;
    double m_Zoom = 1.0;
    COLORREF m_Background = RGB(255, 255, 255);
    int m_ImageFormat = HtmlImageGif;
    int m_JpegQuality = 75;
    int m_ImageMap = 1;
    int m_Buttons = 1;
    int* m_Pages = nullptr;
    int m_PageCount = 0;
    /// The files written, in order: each page's file and picture, then the buttons.
    std::vector<std::string> m_Files;
};

/// The largest picture an export renders, in pixels.
inline constexpr std::int64_t kMaxExportPixels = std::int64_t{1} << 28;

/// The request a picture options dialog's choices describe: the view's zoom when the dialog
/// says so, else 100 %; a white background.
[[nodiscard]] ImageExportRequest MakeImageExportRequest(const CImagePrompt& prompt);

/// The format of a target path: its file name's last extension, compared without case; none
/// for an extension that names no format (".jpeg" among them) or a name without one.
[[nodiscard]] std::optional<ExportFormat> ExportFormatFromPath(std::string_view path);

/// The type list of the Graphic File dialog, in the framework's "Name|*.ext|...||" form.
[[nodiscard]] std::string BuildExportFilter();

/// The file name the Graphic File dialog offers: the document's path cut before its first
/// ".sgd", then before its first ".SGD".
[[nodiscard]] std::string DefaultExportName(std::string path);

/// The description of an exported metafile: "Schemograph", NUL, the title, two NULs.
[[nodiscard]] std::string MakeEmfDescription(const std::string& title);

/// The part of a path after its last '\', '/' or ':'.
[[nodiscard]] std::string ExportFileTitle(std::string_view path);
