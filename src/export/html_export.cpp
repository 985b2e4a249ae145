// The HTML export: chosen pages as a small web site, a page file and a picture per page with an
// image map of the figures' links, Back and Next buttons between the pages, and the first page
// opened in the browser.

#include "app/app_settings.h"
#include "app/help_links.h"
#include "core/text_utilities.h"
#include "document/drawing.h"
#include "document/drawing_view_link.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "export/html_export.h"
#include "export/image_export.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/dialogs/export_dlgs.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/files/file_access.h"
#include "platform/framework/app.h"
#include "platform/framework/message_box.h"
#include "platform/framework/resource_bitmap.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_object.h"
#include "platform/memory/global_memory.h"
#include "platform/shell/shell_launcher.h"
#include "platform/text/win_format.h"
#include "render/color_quantizer.h"
#include "render/jpeg_file.h"
#include "render/packed_dib_conversion.h"
#include "render/png_file.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

inline constexpr UINT IDS_HTML_FILTER = 33134;
inline constexpr UINT IDS_HTML_CONVERTING = 33065;
inline constexpr UINT IDS_HTML_CANNOT_OPEN = 33140;
inline constexpr UINT IDS_HTML_GENERATOR = 33219;
inline constexpr UINT IDS_HTML_FILE_PREFIX = 33137;
inline constexpr UINT IDS_HTML_READ_ONLY = 33178;
inline constexpr UINT IDS_HTML_SAVE_AS = 33173;
inline constexpr UINT IDS_HTML_SAVE_TITLE = 61441;

/// The text for HTML: '&', '<', '>' and '"' as entities, so that a title or a figure's text
/// cannot end an attribute or start a tag. Line breaks stay as they are.
std::string HtmlEscape(std::string_view text)
{
    std::string escaped;
    // The input length is a lower bound for the result, since each character yields at least one.
    // As every input character is looked at once, the '&' of an inserted entity is not escaped
    // again: "a<b" becomes "a&lt;b".
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

bool IsHtmlExtension(std::string_view extension)
{
    // The extension is expected without its dot, and case does not matter.
    std::string upper(extension);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper == "HTML" || upper == "HTM";
}

const char* HtmlPictureExtension(int format)
{
    // The result serves both as the file extension and inside the page's links. Any value other
    // than JPEG and PNG means GIF, matching the default branches of the writers below.
    switch (format) {
    case HtmlImageJpeg: return "jpg";
    case HtmlImagePng: return "png";
    default: return "gif";
    }
}

/// The folder part of a path, without its last '/'; empty for a bare name.
std::string HtmlFolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

/// A name in the folder: a relative name joined to it, an absolute one as it is.
std::string HtmlInFolder(const std::string& folder, const std::string& name)
{
    // An empty folder must not add a '/', which would turn a relative name into one at the root.
    if (folder.empty() || name.empty() || name.front() == '/')
        return name;
    return folder + "/" + name;
}

/// Writes the whole text; FALSE when the file cannot be made or written.
BOOL WriteHtmlText(const std::string& path, const std::string& text)
{
    // Binary mode keeps the "\r\n" of the page text as it is; text mode on Windows would expand
    // each "\n" once more.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return FALSE;
    BOOL written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may reach the disk only at the close, so a failing fclose counts as a failed
    // write even after a complete fwrite.
    if (std::fclose(file) != 0)
        written = FALSE;
    return written;
}

/// The pixels of a bitmap as red, green, blue bytes, rows from the top; empty when they
/// cannot be read.
std::vector<BYTE> HtmlBitmapRgb(HBITMAP bitmap, int& width, int& height)
{
    BITMAP description{};
    if (!GetObject(bitmap, sizeof(description), &description) || description.bmWidth <= 0 ||
        description.bmHeight <= 0)
        return {};
    width = description.bmWidth;
    height = description.bmHeight;
    // Pixels of 32 bits need no row padding, so width times height DWORDs are exactly what
    // GetDIBits fills.
    std::vector<DWORD> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks GetDIBits for the top row first; a positive one would deliver the
    // picture upside down for this use.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The return value is the number of rows copied, so anything but the full height is treated as
    // unreadable.
    if (GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                  DIB_RGB_COLORS) != height)
        return {};
    std::vector<BYTE> rgb;
    rgb.reserve(pixels.size() * 3);
    // Each DWORD is 0x00RRGGBB, so 0x00102030 is stored as the bytes 0x10, 0x20, 0x30. The unused
    // top byte is dropped.
    for (const DWORD pixel : pixels) {
        rgb.push_back(static_cast<BYTE>(pixel >> 16));
        rgb.push_back(static_cast<BYTE>(pixel >> 8));
        rgb.push_back(static_cast<BYTE>(pixel));
    }
    return rgb;
}

/// Writes a button picture from its bitmap resource in the format; FALSE when it could not be
/// written.
BOOL WriteHtmlButton(UINT resource, const std::string& path, int format, CProgressDlg& progress)
{
    const HBITMAP bitmap = LoadBitmapResource(resource);
    if (!bitmap)
        return FALSE;
    BOOL written = FALSE;
    if (format == HtmlImageJpeg) {
        // Encoded from memory: no temporary file beside the user's files.
        int width = 0;
        int height = 0;
        const std::vector<BYTE> rgb = HtmlBitmapRgb(bitmap, width, height);
        // An empty buffer means the bitmap could not be read, and the encoder is then not called.
        written = !rgb.empty() &&
                  JpegFile::SaveRgbBuffer(path, rgb.data(), static_cast<UINT>(width),
                                          static_cast<UINT>(height), TRUE, 100);
    } else if (format == HtmlImagePng) {
        // The DIB memory belongs to this block. It is unlocked after writing and freed on each
        // path, including the one where the file cannot be opened.
        if (const HGLOBAL dib = BitmapToDibEx(bitmap, 24, 0)) {
            if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
                if (const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib))) {
                    written = WritePngFile(header, file);
                    GlobalUnlock(dib);
                }
                if (std::fclose(file) != 0)
                    written = FALSE;
            }
            GlobalFree(dib);
        }
    } else {
        // Only this branch advances the progress bar while it encodes, which is why ExportHtml
        // allows extra steps for GIF buttons.
        written = SaveQuantizedImage(path, bitmap, [&progress] { progress.StepIt(); }) != 0;
    }
    // The bitmap is deleted here for all three formats, so the branches above must not delete it
    // or leave before this point.
    DeleteObject(bitmap);
    return written;
}

/// What the page file of one site page needs to know.
struct CHtmlPageInfo {
    int number = 1; // 1 to count
    int count = 1;
    std::string title;
    std::string pageName; // GetPageName: "Page-<n>" for a page without a name
    std::string ownName;  // the page's own name, possibly empty
    std::string pictureRef;
    std::string baseRef;
    std::string ext;
    // This is plain text that BuildHtmlPage escapes.
    std::string description;
    // This is finished HTML that goes into the page unchanged, so whoever fills it has to do the
    // escaping. An empty string means a page without an image map.
    std::string areas;
    COLORREF background = RGB(255, 255, 255);
    BOOL buttons = FALSE;
};

std::string BuildHtmlPage(const CHtmlPageInfo& page)
{
    // The texts are escaped once here and the links below are built from the escaped forms, so
    // they must not be escaped again. The generator line and the areas are inserted as they are.
    const std::string title = HtmlEscape(page.title);
    const std::string pageName = HtmlEscape(page.pageName);
    const std::string baseRef = HtmlEscape(page.baseRef);
    const std::string pictureRef = HtmlEscape(page.pictureRef);
    const std::string ext = HtmlEscape(page.ext);
    const bool several = page.count > 1;
    std::string text = "<HTML>\r\n<HEAD>\r\n";
    if (several)
        text += "<TITLE>" + title + ":" + pageName + "</TITLE>\r\n";
    else
        text += "<TITLE>" + title + "</TITLE>\r\n";
    text += LoadString(IDS_HTML_GENERATOR) + "\r\n";
    text += "<META NAME=\"Keywords\" content=\"" + title;
    // The page's own name is used instead of pageName, so that a generated "Page-3" does not
    // become a keyword.
    if (!page.ownName.empty())
        text += ", " + HtmlEscape(page.ownName);
    text += "\">\r\n";
    if (!page.description.empty())
        text += "<META NAME=\"Description\" content=\"" + HtmlEscape(page.description) + "\">\r\n";
    text += "</HEAD>\r\n";
    text += "<BODY BGCOLOR=\"#" + ColorToHex(page.background) + "\" LEFTMARGIN=0 TOPMARGIN=0>\r\n";
    text += "<CENTER>\r\n";
    // A page without areas gets a plain picture with an alternative text. With areas the picture
    // refers to the map by name, and the MAP element of the same name is added near the end of the
    // page.
    if (page.areas.empty()) {
        text += "<IMG SRC=\"" + pictureRef + "\" vspace =10 ALT=\"" + title +
                (several ? ":" + pageName : std::string()) + "\" BORDER=\"0\">\r\n";
    } else {
        text += "<IMG SRC=\"" + pictureRef +
                "\" vspace =10 USEMAP=\"#SchemographMap\" ALT=\"\" BORDER=\"0\">\r\n";
    }
    text += "</CENTER>\r\n";
    if (several && page.buttons) {
        const int k = page.number;
        const int n = page.count;
        // Page 1 has no number in its file name. With the base "site", going back to page 1 links
        // to "site.html" and going back to page 2 links to "site2.html". The anchor is left open
        // for the caller to close.
        const auto backLink = [&](int target) {
            const std::string href =
                target == 1 ? baseRef + ".html" : baseRef + std::to_string(target) + ".html";
            return "<A HREF=\"" + href + "\"><IMG SRC=\"back." + ext +
                   "\" ALT=\"[Back]\"BORDER=\"0\">";
        };
        // The target here is 2 or higher, so the number is always part of the name.
        const auto nextLink = [&](int target) {
            return "<A HREF=\"" + baseRef + std::to_string(target) + ".html\"><IMG SRC=\"next." +
                   ext + "\" ALT=\"[Next]\"BORDER=\"0\">";
        };
        // The first page has no Back and the last has no Next. In a site of three pages, page 2
        // links back to "site.html" and on to "site3.html".
        if (k == 1) {
            text += "<P>\r\n<HR>\r\n<BR>\r\n<CENTER>\r\n" + nextLink(2) + "</A>\r\n</CENTER>\r\n";
        } else if (k < n) {
            text += "<P>\r\n<HR>\r\n<CENTER>\r\n" + backLink(k - 1) + "</A>\r\n" + nextLink(k + 1) +
                    "</A>\r\n</CENTER>\r\n<BR>\r\n";
        } else {
            text += "<P>\r\n<HR>\r\n<CENTER>\r\n" + backLink(n - 1) + "</A>\r\n</CENTER>\r\n<BR>\r\n";
        }
    }
    if (!page.areas.empty())
        text += "<MAP NAME=\"SchemographMap\">\r\n" + page.areas + "</MAP>\r\n";
    text += "</BODY>\r\n</HTML>\r\n";
    return text;
}

} // namespace

std::string HtmlBaseOfPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // A dot before the name belongs to a folder, and an extension other than HTML or HTM is part
    // of the name, so "/web/plan.v2" is kept whole while "/web/plan.htm" becomes "/web/plan".
    if (dot == std::string::npos || dot < nameStart || !IsHtmlExtension(path.substr(dot + 1)))
        return path;
    return path.substr(0, dot);
}

std::string BuildHtmlFileList(const std::vector<std::string>& files, const std::string& folder)
{
    std::string text;
    for (const std::string& file : files) {
        if (!text.empty())
            text += "\r\n";
        // ExportHtml lists the pages and pictures by the path it wrote but the buttons by bare
        // name. Joining gives "/web/back.gif" for the latter and leaves absolute paths alone.
        text += HtmlInFolder(folder, file);
    }
    return text;
}

BOOL CSchematDoc::ExportHtml(std::string& path, const std::string& name,
                             HtmlExportOptions& options)
{
    // The list reports what was written even when the export fails later, so entries from an
    // earlier run must go first.
    options.m_Files.clear();
    CDrawing& drawing = GetDrawing();
    const int count = options.m_Pages ? options.m_PageCount : 0;
    if (count <= 0)
        return FALSE;
    ImageExportRequest request;
    request.m_Range = options.m_Range;
    request.m_UseZoom = options.m_UseZoom;
    request.m_Width = options.m_Width;
    request.m_Height = options.m_Height;
    request.m_Zoom = options.m_Zoom;
    request.m_Background = options.m_Background;
    request.m_BitCount = 24;
    const std::string ext = HtmlPictureExtension(options.m_ImageFormat);
    // The view is set for the selection range alone, and further down a non-null view is what
    // limits the figures to the selected ones.
    CDrawingViewLink* view = options.m_Range == ExportRangeSelection ? GetActiveView() : nullptr;
    if (view) {
        CDrawContext* context = view->GetDrawContext();
        // The selection's bounds are measured among the children of the figure the view shows. If
        // it names none, the page root of the context is used.
        request.m_pBoundsRoot = view->GetShownFigure();
        if (!request.m_pBoundsRoot && context)
            request.m_pBoundsRoot = context->GetPageRoot();
    }

    const std::string base = HtmlBaseOfPath(path);
    // Files are written under the full base, but the pages refer to each other by the bare one, so
    // the links still work when the whole folder is moved.
    const std::string baseRef = HtmlBaseOfPath(name);
    const std::string folder = HtmlFolderOf(path);
    std::string title = drawing.GetTitle();
    if (title.empty()) {
        title = GetTitle();
        // The document title stands in for a missing drawing title and is cut at its first dot, so
        // "plan.sgd" becomes "plan".
        if (const std::size_t dot = title.find('.'); dot != std::string::npos)
            title.resize(dot);
    }
    const std::span<const int> pages(options.m_Pages, static_cast<std::size_t>(count));
    const bool several = count > 1;
    const BOOL buttons = several && options.m_Buttons;

    CProgressDlg progress;
    progress.Create();
    progress.ShowWindow(SW_SHOW);
    progress.SetText(LoadString(IDS_HTML_CONVERTING));
    const bool gif = ext == "gif";
    // A single page makes three steps of its own, and the GIF range of 12 leaves nine for the
    // writer. With several pages a GIF page counts ten, one of them made by the loop. Three GIF
    // pages with buttons thus give 10 * 3 + 11 = 41.
    if (!several)
        progress.SetRange(0, gif ? 12 : 3);
    else if (!gif)
        progress.SetRange(0, count + 1);
    else
        progress.SetRange(0, 10 * count + (buttons ? 11 : 1));

    // The progress window is closed before the message opens, and the FALSE returned lets callers
    // report and leave in one statement.
    const auto fail = [&](const std::string& file) {
        progress.DestroyWindow();
        AfxMessageBox(IDS_HTML_CANNOT_OPEN, file, MB_ICONEXCLAMATION);
        return FALSE;
    };
    // The buttons are shared by all pages and written first. If one fails, no page has been
    // written and m_Files is still empty.
    if (buttons) {
        for (const auto& [resource, stem] : {std::pair{IDB_HTML_BACK, "back."},
                                             std::pair{IDB_HTML_NEXT, "next."}}) {
            const std::string file = HtmlInFolder(folder, stem + ext);
            if (!WriteHtmlButton(resource, file, options.m_ImageFormat, progress))
                return fail(file);
        }
        progress.StepIt();
    }
    for (int k = 1; k <= count; ++k) {
        const int pageIndex = pages[static_cast<std::size_t>(k) - 1];
        CPage* page = drawing.GetPage(pageIndex);
        CGroupFigure* root = page ? page->GetRoot() : nullptr;
        // File names are numbered by position in the site, not by page index. For pages {0, 4} and
        // base "site" the page files are "site.html" and "site2.html".
        const std::string number = k == 1 ? std::string() : std::to_string(k);
        const std::string pageFile = base + number + ".html";
        const std::string pictureFile = base + number + "." + ext;
        if (!root)
            return fail(pictureFile);
        if (!several)
            progress.StepIt();
        // One request serves all pages and only its page changes. The picture has to be written
        // before the image map, which reads the request's area origin and scale factors.
        request.m_Page = page;
        BOOL pictured = FALSE;
        switch (options.m_ImageFormat) {
        case HtmlImageJpeg:
            pictured = WriteJpeg(pictureFile.c_str(), request, options.m_JpegQuality);
            break;
        case HtmlImagePng: pictured = WritePng(pictureFile.c_str(), request); break;
        default:
            pictured = WriteGif(pictureFile.c_str(), request, &progress, &request.m_Background);
            break;
        }
        if (!pictured) {
            progress.DestroyWindow(); // the writer has told why
            return FALSE;
        }
        if (!several)
            progress.StepIt();

        CHtmlPageInfo info;
        info.number = k;
        info.count = count;
        info.title = title;
        info.pageName = GetPageName(pageIndex);
        info.ownName = page->GetName();
        info.pictureRef = baseRef + number + "." + ext;
        info.baseRef = baseRef;
        info.ext = ext;
        info.background = options.m_Background;
        info.buttons = buttons;
        const auto& children = root->GetChildren();
        // Children are visited from last to first. Browsers take the first matching area of an
        // image map, so this order matters where figures overlap. Testing before the decrement
        // keeps the unsigned index from wrapping: three children give 2, 1, 0, and none skips the
        // loop.
        for (std::size_t i = children.size(); i-- > 0;) {
            CFigure* figure = children[i].get();
            // Skipping a figure does not renumber the others, so `i` passed on below remains the
            // position among all children of the root.
            if (!figure || (view && !view->IsFigureSelected(figure)))
                continue;
            // The text for the page description is gathered whether or not an image map is wanted.
            figure->AppendExportText(info.description);
            if (options.m_ImageMap)
                figure->WriteImageMapArea(info.areas, baseRef, static_cast<int>(i), pages, count,
                                          request.m_AreaOrigin, request.m_DocToDeviceX,
                                          request.m_DocToDeviceY);
        }
        if (!WriteHtmlText(pageFile, BuildHtmlPage(info))) {
            // The picture is already on disk although its page failed, so it is still listed for
            // the result dialog.
            options.m_Files.push_back(pictureFile);
            return fail(pageFile);
        }
        options.m_Files.push_back(pageFile);
        options.m_Files.push_back(pictureFile);
        progress.StepIt();
    }
    // The caller's path is changed to the first page really written, so a request for "site.htm"
    // comes back as "site.html".
    path = base + ".html";
    if (buttons) {
        options.m_Files.push_back("back." + ext);
        options.m_Files.push_back("next." + ext);
    }
    progress.DestroyWindow();
    return TRUE;
}

void CSchematDoc::RunHtmlExport(const std::string& path, const std::string& name,
                                const std::string& folder)
{
    CAppSettings& settings = GetAppSettings();
    CDrawing& drawing = GetDrawing();
    const int pageCount = drawing.GetPageCount();
    CHTMLProp dialog(AfxGetMainWnd());
    dialog.m_ImageFormat = settings.m_HtmlImageFormat;
    dialog.m_JpegQuality = settings.m_HtmlJpegQuality;
    dialog.m_Range = settings.m_HtmlRange;
    dialog.m_UseViewZoom = settings.m_HtmlUseViewZoom;
    dialog.m_UseZoom = settings.m_HtmlUseZoom;
    dialog.m_Width = settings.m_HtmlWidth;
    dialog.m_Height = settings.m_HtmlHeight;
    dialog.m_Background = settings.m_HtmlBackground;
    dialog.m_ImageMap = settings.m_HtmlImageMap;
    dialog.m_Buttons = settings.m_HtmlButtons;
    for (int i = 0; i < pageCount; ++i)
        dialog.m_PageNames.push_back(GetPageName(i));
    // There is room for every page of the drawing, and at least one element. The dialog and later
    // the options hold plain pointers into this vector, so it must not be resized or go out of
    // scope while they are used.
    std::vector<int> pages(static_cast<std::size_t>(std::max(pageCount, 1)), 0);
    dialog.m_pPages = pages.data();
    dialog.m_PageCount = 0;
    if (dialog.DoModal() != IDOK)
        return;

    HtmlExportOptions options;
    options.m_Range = dialog.m_Range;
    options.m_UseZoom = dialog.m_UseZoom;
    options.m_Width = dialog.m_Width;
    options.m_Height = dialog.m_Height;
    CDrawingViewLink* view = GetActiveView();
    CDrawContext* context = view ? view->GetDrawContext() : nullptr;
    // The view's zoom needs both the choice in the dialog and a view with a context; if either is
    // missing the scale is 1.0.
    options.m_Zoom = dialog.m_UseViewZoom && context ? context->GetZoom() : 1.0;
    options.m_Background = dialog.m_Background;
    options.m_ImageFormat = dialog.m_ImageFormat;
    options.m_JpegQuality = dialog.m_JpegQuality;
    options.m_ImageMap = dialog.m_ImageMap;
    options.m_Buttons = dialog.m_Buttons;
    options.m_Pages = pages.data();
    // The clamp keeps the count within the vector, since ExportHtml reads that many indices
    // through the pointer.
    options.m_PageCount = std::clamp(dialog.m_PageCount, 0, pageCount);
    settings.m_HtmlImageFormat = dialog.m_ImageFormat;
    settings.m_HtmlJpegQuality = dialog.m_JpegQuality;
    settings.m_HtmlRange = dialog.m_Range;
    settings.m_HtmlUseViewZoom = dialog.m_UseViewZoom;
    settings.m_HtmlUseZoom = dialog.m_UseZoom;
    settings.m_HtmlWidth = dialog.m_Width;
    settings.m_HtmlHeight = dialog.m_Height;
    settings.m_HtmlBackground = dialog.m_Background;
    settings.m_HtmlImageMap = dialog.m_ImageMap;
    settings.m_HtmlButtons = dialog.m_Buttons;
    // This test comes after the settings are stored, so the choices are remembered even when no
    // page was picked.
    if (options.m_PageCount <= 0)
        return;

    // ExportHtml rewrites its path argument, so it gets a copy that afterwards names the page to
    // open.
    std::string firstPage = path;
    BOOL exported = FALSE;
    {
        // The block ends the wait cursor before the result dialog appears.
        CWaitCursor wait;
        exported = ExportHtml(firstPage, name, options);
    }
    // The test is on the files and not on success, so after a partial export the user still sees
    // what was written. The browser below is opened only for a complete one.
    if (options.m_Files.empty())
        return;
    CHTMLResultDlg result(AfxGetMainWnd());
    result.m_Text = BuildHtmlFileList(options.m_Files, folder);
    if (result.DoModal() != IDOK || !exported || !CheckBrowser())
        return;
    // The page is one argument of the browser, whatever its name holds.
    CShellLauncher& launcher = CShellLauncher::Get();
    const std::string& browser = settings.m_strPathBrowser;
    const std::string argument[] = {firstPage};
    // Without a configured browser the page is handed to the launcher as a file to open; otherwise
    // the configured program is started with the page as its argument.
    const bool started =
        browser.empty() ? launcher.OpenFile(firstPage) : launcher.StartProgram(browser, argument);
    if (!started)
        ReportLaunchFailure();
}

void CSchematDoc::OnExportHtml()
{
    // The folder is noted before the dialog can change it and is restored on cancel.
    const std::string kept = GetCurrentFolder();
    std::string path;
    for (;;) {
        CFileDialog dialog(FALSE, "HTML", DefaultExportName(GetPathName()),
                           LoadString(IDS_HTML_FILTER) + "|*.html||");
        dialog.SetFlags(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
        dialog.SetTitle(LoadString(IDS_HTML_SAVE_TITLE));
        if (dialog.DoModal() != IDOK) {
            if (!kept.empty())
                SetCurrentFolder(kept);
            return;
        }
        path = dialog.GetPathName();
        // An existing read-only file brings the warning and then a fresh dialog, so the loop is
        // left with a usable choice or a cancel.
        if (FileExists(path.c_str()) && IsFileReadOnly(path.c_str())) {
            MessageBox(LoadString(IDS_HTML_FILE_PREFIX) + " " + path + " " +
                           LoadString(IDS_HTML_READ_ONLY),
                       LoadString(IDS_HTML_SAVE_AS), MB_ICONEXCLAMATION);
            continue;
        }
        break;
    }
    const std::string name = ExportFileTitle(path);
    const std::size_t dot = name.find_last_of('.');
    // Nothing is exported for a name with another extension or none, because the options dialog is
    // reached only past this test.
    if (dot == std::string::npos || !IsHtmlExtension(name.substr(dot + 1)))
        return;
    // The site needs the path in three forms: the full path for writing, the bare name for links
    // and the folder for the list of files.
    RunHtmlExport(path, name, HtmlFolderOf(path));
}

namespace {

/// A 32 x 32 button: a raised grey face and a dark blue arrow pointing left or right.
HBITMAP CreateHtmlButton(bool forward)
{
    constexpr int kSide = 32;
    constexpr DWORD kFace = 0xC0C0C0;
    constexpr DWORD kLight = 0xFFFFFF;
    constexpr DWORD kShadow = 0x808080;
    constexpr DWORD kDark = 0x000000;
    constexpr DWORD kArrow = 0x000080;
    std::vector<DWORD> pixels(static_cast<std::size_t>(kSide) * kSide, kFace);
    const auto at = [&](int x, int y) -> DWORD& {
        // Pixels are stored row by row, so x = 3, y = 2 is element 2 * 32 + 3 = 67.
        return pixels[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)];
    };
    // White top and left edges against a grey line in row and column 30 and a black one in row and
    // column 31 make the face look raised.
    for (int i = 0; i < kSide; ++i) {
        at(i, 0) = kLight;
        at(0, i) = kLight;
        at(i, kSide - 2) = kShadow;
        at(kSide - 2, i) = kShadow;
        at(i, kSide - 1) = kDark;
        at(kSide - 1, i) = kDark;
    }
    // The arrow: a triangle 16 pixels wide and 20 high, its point towards the direction.
    for (int column = 0; column < 16; ++column) {
        // The half height grows with the column: column 0 covers rows 15 and 16, and column 15 has
        // 15 * 10 / 16 = 9 and covers rows 6 to 25, the full 20.
        const int half = column * 10 / 16;
        const int x = forward ? 8 + column : 23 - column;
        for (int y = 15 - half; y <= 16 + half; ++y)
            at(x, y) = kArrow;
    }
    // CreateBitmap copies the pixels, so the local vector may go. The caller owns the returned
    // handle and has to release it with DeleteObject.
    return CreateBitmap(kSide, kSide, 1, 32, pixels.data());
}

} // namespace

HBITMAP CreateHtmlBackButton()
{
    return CreateHtmlButton(false);
}

HBITMAP CreateHtmlNextButton()
{
    return CreateHtmlButton(true);
}
