// The vector exports: a page, its figures or the selection as an enhanced metafile, and chosen
// pages as one Encapsulated PostScript file, placed and sized as the raster pictures are.

#include "app/app_settings.h"
#include "core/file_utilities.h"
#include "document/drawing.h"
#include "document/drawing_view_link.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "export/export_area.h"
#include "export/image_export.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/dialogs/export_dlgs.h"
#include "platform/files/temp_file.h"
#include "platform/framework/app.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wait_cursor.h"
#include "platform/framework/wnd.h"
#include "platform/memory/global_memory.h"
#include "platform/metafile/metafile_dc.h"
#include "render/postscript_surface.h"
#include "view/area_draw_context.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

inline constexpr UINT IDS_EMF_CANNOT_OPEN = 33140;
inline constexpr UINT IDS_EMF_NO_MEMORY = 33197;

/// Byte offsets of the header's reference sizes.
inline constexpr std::size_t kSzlDeviceOffset = 72;
inline constexpr std::size_t kSzlMillimetersOffset = 80;

DWORD ReadLittleDword(const BYTE* bytes)
{
    return DWORD{bytes[0]} | (DWORD{bytes[1]} << 8) | (DWORD{bytes[2]} << 16) |
           (DWORD{bytes[3]} << 24);
}

void WriteLittleDword(BYTE* bytes, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

/// A file written under a temporary name beside its target and renamed over the target once
/// complete, so that a failed write leaves any former file as it was.
class CReplacingFile {
public:
    explicit CReplacingFile(const std::string& path) : m_Path(path)
    {
        const std::string prefix = "." + GetFileNameOfPath(path).substr(0, 100) + ".";
        m_Temporary = CTemporaryFile::Create(prefix, ".tmp", GetFolderOfPath(path.c_str()));
        if (m_Temporary)
            m_File = std::fopen(m_Temporary->GetPath().c_str(), "wb");
    }
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;
    ~CReplacingFile()
    {
        if (m_File)
            std::fclose(m_File);
    }

    /// The open temporary file; null when it could not be made.
    std::FILE* Get() const { return m_File; }

    /// Closes the file and renames it over the target; FALSE when anything failed, and then
    /// the temporary file goes.
    BOOL Commit()
    {
        if (!m_File)
            return FALSE;
        std::FILE* file = std::exchange(m_File, nullptr);
        if (std::ferror(file) != 0) {
            std::fclose(file);
            return FALSE;
        }
        if (std::fclose(file) != 0)
            return FALSE;
        // The temporary file is private to the user; the export gets the usual permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(m_Temporary->GetPath().c_str(), 0666 & ~mask);
        if (std::rename(m_Temporary->GetPath().c_str(), m_Path.c_str()) != 0)
            return FALSE;
        m_Temporary->Release();
        return TRUE;
    }

private:
    std::string m_Path;
    std::optional<CTemporaryFile> m_Temporary;
    std::FILE* m_File = nullptr;
};

/// The selected children of the group the view shows, in the group's order.
std::vector<CFigure*> SelectedFiguresOfView(CDrawingViewLink* view)
{
    std::vector<CFigure*> figures;
    CDrawContext* context = view ? view->GetDrawContext() : nullptr;
    CGroupFigure* shown = view ? view->GetShownFigure() : nullptr;
    if (!shown && context)
        shown = context->GetPageRoot();
    if (!shown)
        return figures;
    for (const auto& child : shown->GetChildren()) {
        if (child && view->IsFigureSelected(child.get()))
            figures.push_back(child.get());
    }
    return figures;
}

} // namespace

std::string MakeEmfDescription(const std::string& title)
{
    std::string description = "Schemograph";
    description += '\0';
    description += title;
    description += '\0';
    description += '\0';
    return description;
}

BOOL CSchematDoc::ExportEmf(const std::string& path, const std::string& description,
                            ImageExportRequest& request)
{
    CDC display;
    if (!display.CreateIC("DISPLAY", nullptr, nullptr, nullptr))
        return FALSE;
    const int dpiX = std::max(1, display.GetDeviceCaps(LOGPIXELSX));
    const int dpiY = std::max(1, display.GetDeviceCaps(LOGPIXELSY));

    CAreaDrawContext area;
    SIZE picture{0, 0};
    if (!PrepareExportArea(*this, request, area, picture)) {
        AfxMessageBox(IDS_EMF_NO_MEMORY, MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The frame in 0.01 mm, truncated as integers.
    const RECT frame{0, 0, static_cast<LONG>(std::int64_t{picture.cx} * 2540 / dpiX),
                     static_cast<LONG>(std::int64_t{picture.cy} * 2540 / dpiY)};
    std::unique_ptr<CMetaFileDC> recorder =
        CreateEnhMetaFile(&display, nullptr, &frame, description.c_str());
    if (!recorder)
        return FALSE;
    // The records go to the file as they are made; the header, known at the end, is written
    // over the room left for it at the file's start.
    CReplacingFile output(path);
    if (!output.Get() || !recorder->StreamTo(output.Get())) {
        request.m_DocToDeviceX = area.GetDocToDeviceX();
        request.m_DocToDeviceY = area.GetDocToDeviceY();
        AfxMessageBox(IDS_EMF_CANNOT_OPEN, path, MB_ICONEXCLAMATION);
        return TRUE;
    }
    recorder->SetAttribDC(&display);
    recorder->SetMapMode(MM_TEXT);
    area.SetDC(recorder.get());
    area.GetSurface()->SetDeviceKind(SurfaceKind::Metafile);
    area.SetChangeRect(area.DeviceToDocRect(RECT{0, 0, picture.cx, picture.cy}));
    area.SetExportFlag(1);

    CGroupFigure* root = request.m_Page->GetRoot();
    CDrawContext* previous = root->GetContext();
    {
        // As the view draws a page: geometry figures leave their pen selected for the next.
        CKeptPenScope keptPen(area.GetSurface());
        for (CFigure* figure : FiguresOfRange(*root, request.m_Range, GetActiveView())) {
            const FigureType type = figure->GetType();
            const bool geometry = type == FigureType::Geometry || type == FigureType::Connector;
            if (!geometry)
                keptPen.Suspend();
            figure->SetContext(&area);
            figure->Draw();
            figure->SetContext(previous);
            if (!geometry)
                keptPen.Resume();
        }
    }
    area.SetDC(nullptr);
    request.m_DocToDeviceX = area.GetDocToDeviceX();
    request.m_DocToDeviceY = area.GetDocToDeviceY();
    const std::optional<CByteBlock> written = recorder->CloseStreamed();
    recorder.reset();
    if (!written) {
        AfxMessageBox(IDS_EMF_CANNOT_OPEN, path, MB_ICONEXCLAMATION);
        return TRUE;
    }

    // The header is copied to set its reference size before it is written.
    const std::span<const BYTE> bytes = written->Bytes();
    const std::size_t headerSize = std::min(bytes.size(), kSzlMillimetersOffset + 8);
    const HGLOBAL block = headerSize ? GlobalAlloc(GMEM_MOVEABLE, headerSize) : 0;
    BYTE* header = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (!header) {
        AfxMessageBox(IDS_EMF_NO_MEMORY, MB_ICONEXCLAMATION);
    } else {
        std::memcpy(header, bytes.data(), headerSize);
        // The reference size in millimetres becomes the pixel size at the screen's resolution,
        // so that readers size the picture as the drawing.
        if (headerSize >= kSzlMillimetersOffset + 8) {
            const auto device = [&](std::size_t at) {
                return static_cast<std::int32_t>(ReadLittleDword(header + at));
            };
            const auto millimetres = [](std::int32_t pixels, int dpi) {
                return static_cast<std::int32_t>(pixels / (dpi / 25.4));
            };
            WriteLittleDword(header + kSzlMillimetersOffset,
                             static_cast<DWORD>(millimetres(device(kSzlDeviceOffset), dpiX)));
            WriteLittleDword(header + kSzlMillimetersOffset + 4,
                             static_cast<DWORD>(millimetres(device(kSzlDeviceOffset + 4), dpiY)));
        }
        std::FILE* file = output.Get();
        const std::span<const BYTE> rest = bytes.subspan(headerSize);
        const bool placed = std::fseek(file, 0, SEEK_SET) == 0 &&
                            std::fwrite(header, 1, headerSize, file) == headerSize &&
                            std::fwrite(rest.data(), 1, rest.size(), file) == rest.size();
        if (!placed || !output.Commit())
            AfxMessageBox(IDS_EMF_CANNOT_OPEN, path, MB_ICONEXCLAMATION);
        GlobalUnlock(block);
    }
    if (block)
        GlobalFree(block);
    return TRUE;
}

void CSchematDoc::ExportEps(const std::string& path, const std::string& title,
                            EpsExportOptions& options)
{
    CWaitCursor wait;
    CDrawingViewLink* view = GetActiveView();
    CDrawContext* viewContext = view ? view->GetDrawContext() : nullptr;
    CDrawing& drawing = GetDrawing();
    CClientDC viewDC(dynamic_cast<CWnd*>(view));

    auto owned = std::make_unique<CPostScriptSurface>(path);
    CPostScriptSurface* surface = owned.get();
    surface->SetDC(&viewDC);
    auto area = std::make_unique<CAreaDrawContext>();
    std::unique_ptr<CGdiSurface> previousSurface = area->SetSurface(std::move(owned));
    surface->SetDeviceKind(SurfaceKind::PostScript);

    CPage* shownPage = viewContext ? viewContext->GetPage() : nullptr;
    const std::vector<CFigure*> selection = options.m_Range == ExportRangeSelection
                                                ? SelectedFiguresOfView(view)
                                                : std::vector<CFigure*>{};
    CGroupFigure* selectionRoot = nullptr;
    if (!selection.empty())
        selectionRoot = dynamic_cast<CGroupFigure*>(selection.front()->GetParent());

    BOOL headerWritten = FALSE;
    for (int i = 0; i < options.m_PageCount && options.m_Pages; ++i) {
        const int pageIndex = options.m_Pages[i];
        CPage* page = drawing.GetPage(pageIndex);
        CGroupFigure* root = page ? page->GetRoot() : nullptr;
        if (!root)
            continue;
        if (viewContext)
            BindPageToContext(*page, *viewContext);
        float xs = 1.0f;
        float ys = -1.0f;
        CDPoint origin(0, 0);
        double width = 0.0;
        double height = 0.0;
        if (!PlaceExportArea(*this, page, options.m_Range, *area, origin, width, height,
                             selectionRoot))
            continue;
        const double scale = area->GetDrawingScale();
        int pageWidth = 0;
        int pageHeight = 0;
        if (options.m_UseZoom) {
            area->SetZoom(options.m_Zoom);
            area->RecalcScale();
            CDPoint size(width, height);
            area->DocToDeviceSize(size);
            const double limit = 1 << 24;
            pageWidth = static_cast<int>(std::min(std::trunc(size.x + 0.5) + 1.0, limit));
            pageHeight = static_cast<int>(std::min(std::trunc(size.y + 0.5) + 1.0, limit));
        } else {
            // One factor for both axes: the longer side of the request decides it.
            const double perUnitX = area->GetPixelsPerUnitX();
            const double perUnitY = area->GetPixelsPerUnitY();
            area->SetZoom(1.0);
            area->RecalcScale();
            SIZE target{options.m_Width, options.m_Height};
            area->DeviceToDocSizeInt(target);
            const double wide = target.cx;
            const double high = target.cy;
            // The drawing must stay inside the box once the page matrix has scaled the shorter
            // side: within wide x wide device units for a wide picture, high x high for a
            // tall one. The other side's factor is taken when it is the smaller.
            const double side = wide > high ? wide : high;
            const double factorX = side / std::max(width * scale, 0.1) * perUnitX;
            const double factorY = side / std::max(height * scale, 0.1) * perUnitY;
            const double factor = std::min(factorX, factorY);
            area->SetPixelsPerUnitX(factor);
            area->SetPixelsPerUnitY(factor);
            if (wide > high)
                ys = static_cast<float>(-(high / wide));
            else if (high > 0)
                xs = static_cast<float>(wide / high);
            area->RecalcScale();
            pageWidth = options.m_Width;
            pageHeight = options.m_Height;
        }
        area->SetChangeRect(area->DeviceToDocRect(RECT{0, 0, pageWidth, pageHeight}));
        area->SetExportFlag(1);
        if (!headerWritten) {
            headerWritten = TRUE;
            const int left = options.m_Range == ExportRangePage ? 0 : static_cast<int>(origin.x);
            const int top = options.m_Range == ExportRangePage ? 0 : static_cast<int>(origin.y);
            surface->WriteHeader(left, top, pageWidth, pageHeight, title);
        }
        // The page's top edge: the page height in device units, whatever the y scale, so that
        // the drawing starts at the top of the bounding box.
        surface->BeginPage(xs, ys, pageHeight, *page, pageIndex);

        if (options.m_Range != ExportRangeSelection) {
            CDrawContext* previous = root->GetContext();
            root->SetContext(area.get());
            root->Draw();
            root->SetContext(previous);
        } else {
            for (CFigure* figure : selection) {
                CDrawContext* own = figure->GetContext();
                figure->SetContext(area.get());
                figure->UpdateBounds();
                figure->GetDisplayRect();
                figure->Draw();
                figure->SetContext(own);
                figure->UpdateBounds();
                figure->GetDisplayRect();
            }
        }
        surface->ShowPage();
    }
    if (viewContext && shownPage && shownPage->GetRoot())
        BindPageToContext(*shownPage, *viewContext);

    std::unique_ptr<CGdiSurface> used = area->SetSurface(std::move(previousSurface));
    area.reset();
    // The surface was created on the path, so it is the one handed back.
    surface->SetDC(nullptr);
    if (!surface->Close())
        AfxMessageBox(IDS_EMF_CANNOT_OPEN, path, MB_ICONEXCLAMATION);
}

void CSchematDoc::ExportEpsFile(const std::string& path)
{
    CAppSettings& settings = GetAppSettings();
    CDrawing& drawing = GetDrawing();
    const int pageCount = drawing.GetPageCount();
    CEPSProp dialog(AfxGetMainWnd());
    dialog.m_Range = ExportRangeFigures;
    dialog.m_UseViewZoom = settings.m_ExportUseViewZoom;
    dialog.m_UseZoom = settings.m_ExportUseZoom;
    dialog.m_Width = settings.m_ExportWidth;
    dialog.m_Height = settings.m_ExportHeight;
    for (int i = 0; i < pageCount; ++i)
        dialog.m_PageNames.push_back(GetPageName(i));
    std::vector<int> pages(static_cast<std::size_t>(std::max(pageCount, 1)), 0);
    dialog.m_pPages = pages.data();
    dialog.m_PageCount = 0;
    if (dialog.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    EpsExportOptions options;
    options.m_Range = dialog.m_Range;
    options.m_UseZoom = dialog.m_UseZoom;
    options.m_Width = dialog.m_Width;
    options.m_Height = dialog.m_Height;
    CDrawingViewLink* view = GetActiveView();
    CDrawContext* context = view ? view->GetDrawContext() : nullptr;
    options.m_Zoom = dialog.m_UseViewZoom && context ? context->GetZoom() : 1.0;
    options.m_Pages = pages.data();
    options.m_PageCount = std::clamp(dialog.m_PageCount, 0, pageCount);
    settings.m_ExportUseViewZoom = dialog.m_UseViewZoom;
    settings.m_ExportWidth = dialog.m_Width;
    settings.m_ExportHeight = dialog.m_Height;
    settings.m_ExportUseZoom = dialog.m_UseZoom;
    ExportEps(path, ExportFileTitle(path), options);
}
