// Between figures and enhanced metafiles: a metafile picture broken into a group of editable
// shapes (Ungroup), and Convert, which writes each selected figure as a metafile file.

#include "core/font_table.h"
#include "core/kept_formulas.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "document/undo_history.h"
#include "exchange/emf_importer.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/metafile_figure.h"
#include "platform/framework/message_box.h"
#include "platform/gdi/dc.h"
#include "platform/metafile/metafile_dc.h"
#include "render/gdi_surface.h"
#include "view/area_draw_context.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

/// Switches the history's recording off for the scope and back to what it was after.
class CRecordingPause {
public:
    explicit CRecordingPause(CUndoHistory& history)
        : m_History(history), m_Recording(history.IsRecording())
    {
        history.SetRecording(FALSE);
    }
    CRecordingPause(const CRecordingPause&) = delete;
    CRecordingPause& operator=(const CRecordingPause&) = delete;
    ~CRecordingPause() { m_History.SetRecording(m_Recording); }

private:
    CUndoHistory& m_History;
    BOOL m_Recording;
};

} // namespace

CGroupFigure* CSchematView::MetafileToGroup(CMetafileFigure* figure)
{
    if (!figure || !m_pShownFigure || !m_pDoc)
        return nullptr;
    CGroupFigure& shown = *m_pShownFigure;
    const int index = shown.IndexOf(figure);
    // A figure without a readable metafile (an empty one) stays as it is: the reader would
    // refuse it only after the figure had left the drawing.
    if (index < 0 || !ParseEnhMetaHeader(GetEnhMetaFileBytes(figure->GetMetafile())))
        return nullptr;

    figure->Invalidate();
    CDrawing& drawing = m_pDoc->GetDrawing();
    const std::size_t fontCount = drawing.GetFonts().size();
    m_pDoc->CollectWindowsOfFigure(figure);
    m_pDoc->CloseCollectedWindows();

    const double scale = m_pContext->GetDrawingScale();
    const double width = figure->Width.GetValue() / scale;
    const double height = figure->Height.GetValue() / scale;
    CDPoint frameCorner;
    if (const std::optional<ENHMETAHEADER> header =
            ParseEnhMetaHeader(GetEnhMetaFileBytes(figure->GetMetafile()))) {
        const RECT frame = header->rclFrame;
        const double frameWidth = static_cast<double>(frame.right) - frame.left;
        const double frameHeight = static_cast<double>(frame.bottom) - frame.top;
        if (frameWidth != 0)
            frameCorner.x = frame.left * figure->Width.GetValue() / frameWidth;
        if (frameHeight != 0)
            frameCorner.y = frame.top * figure->Height.GetValue() / frameHeight;
    }
    const FigureTransform placement = figure->GetParentTransform();
    const HENHMETAFILE metafile = figure->GetMetafile();

    // The picture leaves the drawing; the record keeps it and puts it back at its place.
    figure->Unlink(TRUE);
    std::unique_ptr<CFigure> removed = m_pDoc->RemoveFigure(*figure, shown);
    if (!removed)
        return nullptr;
    auto payload = std::make_unique<FigureRestorePayload>();
    payload->figure = std::move(removed);
    payload->index = index;
    payload->parent = &shown;
    m_pDoc->RecordEdit(
        std::make_unique<CEditRecord>(EditKind::RestoreFigure, figure, std::move(payload)));

    auto made = std::make_unique<CGroupFigure>();
    CGroupFigure* group = made.get();
    group->SetContext(m_pContext.get());
    group->SetParent(&shown);
    group->AssignNewId();
    group->CFigure::SetLayer(drawing.GetCurrentLayer());
    group->SetParentTransform(GetShownGroupFrame());
    {
        // The figure's metafile lives in the undo record, which keeps it while the shapes are
        // made. The shapes are new, in a group whose insertion the step records whole: what
        // they set while being made needs no records of its own.
        CUndoHistory& history = drawing.GetUndoHistory();
        const CRecordingPause pause(history);
        CEmfImporter importer(metafile, width, height, scale);
        importer.BuildFigures(group, this);
    }

    group->FitToContents();
    // The group's pin goes where the picture showed that point: item coordinates count from
    // the frame's logical origin, the picture's box from the frame's corner.
    const CDPoint itemPin(group->OriginX.GetValue(), group->OriginY.GetValue());
    const CDPoint placed = figure->LocalToParent(
        FigureTransform(), CDPoint(itemPin.x - frameCorner.x, itemPin.y - frameCorner.y));
    group->OriginX.SetValue(placed.x);
    group->OriginY.SetValue(placed.y);
    group->SetNegLocPin(-group->LocPinX.GetValue(), -group->LocPinY.GetValue());
    group->SetParentTransform(placement);
    group->UpdateChildrenRecursive();
    group->UpdateBounds();
    group->ResetHandleRecords();

    if (drawing.GetFonts().size() > fontCount) {
        CFontTable table;
        for (std::size_t i = fontCount; i < drawing.GetFonts().size(); ++i)
            table.Add(static_cast<WORD>(i), drawing.GetFonts()[i]);
        m_pDoc->RegisterMissingFonts(table);
    }
    // Inserting makes the group's placement relative to the shown group and compiles the
    // formulas of the group and its shapes. The shapes were made under the group in this
    // context: what they compiled then stays, only the formulas that tie them to the group are
    // new.
    {
        const CKeptFigureFormulas kept(*group, *m_pContext, CKeptFigureFormulas::Reach::Members);
        m_pDoc->InsertFigure(std::move(made), shown, index);
    }
    SelectFigure(group, TRUE);
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, group, std::make_unique<FigureRemovePayload>(&shown)));
    if (CPage* page = m_pContext->GetPage()) {
        page->SetExtentPending(TRUE);
        page->FlushUpdates();
    }
    m_pDoc->UpdateScrollRanges();
    return group;
}

// ---- Convert

namespace {

constexpr UINT ID_CONVERT_TO_METAFILES = 33044;

bool IsConvertible(CFigure& figure)
{
    switch (figure.GetType()) {
    case FigureType::None:
    case FigureType::Picture:
    case FigureType::OleObject:
    case FigureType::Metafile: return false;
    default: return true;
    }
}

/// The figure's box on the page: the smallest and largest x and y of its four corners.
CDRect PageBoxOf(CFigure& figure)
{
    const double w = figure.Width.GetValue();
    const double h = figure.Height.GetValue();
    CDRect box;
    bool first = true;
    for (const CDPoint corner : {CDPoint(0, 0), CDPoint(0, h), CDPoint(w, h), CDPoint(w, 0)}) {
        const CDPoint p = figure.LocalToPage(corner);
        if (first) {
            box = CDRect(p.x, p.y, p.x, p.y);
            first = false;
            continue;
        }
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

} // namespace

void CSchematView::AddMetafileCommands()
{
    AddCommand(ID_CONVERT_TO_METAFILES, [this] { OnConvertToMetafiles(); });
}

void CSchematView::OnConvertToMetafiles()
{
    const std::vector<std::string> failed = ConvertSelectionToMetafiles();
    if (failed.empty())
        return;
    std::string text = "These metafile files could not be written:";
    for (const std::string& name : failed)
        text += "\n" + name;
    AfxMessageBox(text, MB_ICONWARNING);
}

std::vector<std::string> CSchematView::ConvertSelectionToMetafiles()
{
    std::vector<std::string> failed;
    if (m_Selection.empty() || !m_pDoc)
        return failed;
    CDrawing& drawing = m_pDoc->GetDrawing();
    for (const SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry->pFigure;
        if (!figure || (entry->pActive && entry->pActive != figure) || !IsConvertible(*figure))
            continue;
        const CDRect box = PageBoxOf(*figure);
        const CDRect bounds(0, 0, std::trunc(box.right - box.left), std::trunc(box.bottom - box.top));

        CDC display;
        if (!display.CreateDC("DISPLAY", nullptr, nullptr, nullptr))
            continue;
        const int dpiX = std::max(display.GetDeviceCaps(LOGPIXELSX), 1);
        const int dpiY = std::max(display.GetDeviceCaps(LOGPIXELSY), 1);
        const double previousScale = drawing.GetScaleFactor();
        CAreaDrawContext area;
        area.SetDrawing(&drawing);
        area.GetOrigin() = CDPoint(0, 0);
        area.GetScrollOffset() = CDPoint(0, 0);
        area.SetAreaOrigin(CDPoint(box.left, box.top));
        area.SetPageWidth(drawing.GetPageWidth());
        area.SetPageHeight(drawing.GetPageHeight());
        area.SetPixelsPerUnitX(dpiX / 254.0);
        area.SetPixelsPerUnitY(dpiY / 254.0);
        area.SetZoom(1.0);
        area.SetDrawingScale(1.0);
        area.RecalcScale();

        // The area maps page points from its origin: the bounds are taken there.
        RECT frame = area.DocToDeviceRect(CDRect(box.left + bounds.left, box.top + bounds.top,
                                                 box.left + bounds.right,
                                                 box.top + bounds.bottom));
        frame.right += 2;
        frame.bottom += 2;
        frame = {frame.left * 2540 / dpiX, frame.top * 2540 / dpiY, frame.right * 2540 / dpiX,
                 frame.bottom * 2540 / dpiY};
        const std::string title = m_pDoc->GetTitle();
        const int id = figure->GetId();
        std::string description = "Schemat-" + title + "-" + std::to_string(id);
        description.append(2, '\0');
        const std::string fileName = title + "_" + std::to_string(id) + ".emf";
        CMetaFileDC metafile;
        if (!metafile.CreateEnhanced(&display, fileName.c_str(), &frame, description.c_str())) {
            drawing.SetScaleFactor(previousScale);
            failed.push_back(fileName);
            continue;
        }
        metafile.SetMapMode(MM_TEXT);
        area.SetDC(&metafile);
        area.GetSurface()->SetDeviceKind(SurfaceKind::Metafile);
        CDrawContext* previous = figure->GetContext();
        figure->SetContext(&area);
        figure->GetDisplayRect();
        // The whole figure is to be drawn: the change rectangle is in page units.
        area.SetChangeRect(figure->GetDisplayRectValue());
        figure->Draw();
        area.SetDC(nullptr);
        const HENHMETAFILE written = metafile.CloseEnhanced();
        if (written)
            DeleteEnhMetaFile(written);
        else
            failed.push_back(fileName);
        figure->SetContext(previous);
        figure->GetDisplayRect();
        drawing.SetScaleFactor(previousScale);
    }
    return failed;
}
