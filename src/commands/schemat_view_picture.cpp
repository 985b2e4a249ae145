// Inserting picture files into the shown group: raster pictures, metafiles, and PICT pictures
// as groups of editable shapes.

#include "commands/picture_file_kind.h"
#include "core/font_table.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "exchange/pict_importer.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "platform/dialogs/open_file_dialog.h"
#include "platform/files/file_access.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "render/dib_file.h"
#include "render/packed_dib_conversion.h"
#include "render/png_file.h"
#include "render/raster_image.h"
#include "render/tga_file.h"
#include "render/tiff_file.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr UINT IDS_INSERT_PICTURE_FAILED = 33171;
constexpr UINT IDS_CANNOT_OPEN_FILE = 33140;
constexpr UINT IDS_INSERT_PICTURE = 33243;
constexpr UINT ID_INSERT_PICTURE = 33060;
constexpr UINT ID_INSERT_PICTURE_LIMITED = 32794;
constexpr DWORD kPictureDialogFlags = 0x1004; // the file must exist; no read-only box

struct PictureExtension {
    const char* extension;
    int kind;
    bool limited; // offered by the limited dialog too
};

constexpr PictureExtension kPictureExtensions[] = {
    {"BMP", PictureFileKind::Bmp, true},   {"JPG", PictureFileKind::JpegGif, true},
    {"GIF", PictureFileKind::JpegGif, true}, {"WMF", PictureFileKind::Wmf, false},
    {"EMF", PictureFileKind::Emf, false},  {"PCT", PictureFileKind::Pict, true},
    {"TIF", PictureFileKind::Tiff, true},  {"TIFF", PictureFileKind::Tiff, true},
    {"PNG", PictureFileKind::Png, true},   {"TGA", PictureFileKind::Tga, false},
};

/// A device bitmap of the file read by a packed-DIB reader; 0 when the file gives none.
HBITMAP ReadPictureFileBitmap(const std::string& path, HGLOBAL (*reader)(std::FILE*, std::string*))
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    const HGLOBAL dib = reader(file, nullptr);
    std::fclose(file);
    if (!dib)
        return 0;
    const HBITMAP bitmap = DibToBitmap(dib);
    GlobalFree(dib);
    return bitmap;
}

} // namespace

int CSchematView::PictureFileKindOf(std::string_view extension, BOOL limited)
{
    std::string upper(extension);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const PictureExtension& entry : kPictureExtensions)
        if (upper == entry.extension && (entry.limited || !limited))
            return entry.kind;
    return 0;
}

CGroupFigure* CSchematView::BuildImportedGroup(CVectorImporter* importer,
                                               const FigureTransform& parentTransform,
                                               CDPoint point)
{
    CDrawing& drawing = *m_pContext->GetDrawing();
    const std::size_t fontCount = drawing.GetFonts().size();
    auto made = std::make_unique<CGroupFigure>();
    CGroupFigure* group = made.get();
    group->SetContext(m_pContext.get());
    group->SetParent(m_pShownFigure);
    group->AssignNewId();
    group->CFigure::SetLayer(drawing.GetCurrentLayer());
    if (importer->BuildFigures(group, this) != 0)
        throw 0;
    const double width = importer->m_frame.right - importer->m_frame.left;
    const double height = importer->m_frame.bottom - importer->m_frame.top;
    group->SetParentTransform(parentTransform);
    if (width == 0.0 || height == 0.0) {
        group->FitToContents();
        group->OriginX.SetValue(point.x);
        group->OriginY.SetValue(point.y);
    } else {
        group->Angle.SetValue(0.0);
        group->Width.SetValue(width);
        group->Height.SetValue(height);
        group->LocPinX.SetValue(width / 2);
        group->LocPinY.SetValue(height / 2);
        group->LocPinX.MakeScaled(&group->Width, 0.5);
        group->LocPinY.MakeScaled(&group->Height, 0.5);
        group->OriginX.SetValue(point.x);
        group->OriginY.SetValue(point.y);
        group->ResetHandleRecords();
        group->AddChangeFlags(0x19E4C9);
        group->AddChangeFlags(0x200000);
    }
    group->SetNegLocPin(-group->LocPinX.GetValue(), -group->LocPinY.GetValue());
    group->SetParentTransform(parentTransform);
    group->UpdateChildrenRecursive();
    group->UpdateBounds();
    if (drawing.GetFonts().size() > fontCount) {
        CFontTable table;
        for (std::size_t i = fontCount; i < drawing.GetFonts().size(); ++i)
            table.Add(static_cast<WORD>(i), drawing.GetFonts()[i]);
        m_pDoc->RegisterMissingFonts(table);
    }
    made.release();
    return group;
}

void CSchematView::InsertPictureFile(const std::string& path, int kind)
{
    if (!m_pDoc || !m_pShownFigure || !m_pContext)
        return;
    std::optional<CWaitCursor> wait(std::in_place);
    const FigureTransform frame = GetShownGroupFrame();
    const CDPoint point = m_pShownFigure->PageToLocal(CenterInDocument());
    const auto bind = [&](CFigure& figure) {
        figure.SetContext(m_pContext.get());
        figure.SetParent(m_pShownFigure);
        figure.AssignNewId();
        figure.SetParentTransform(frame);
    };
    std::unique_ptr<CFigure> figure;
    try {
        switch (kind) {
        case PictureFileKind::Wmf:
        case PictureFileKind::Emf: {
            auto metafile = std::make_unique<CMetafileFigure>();
            bind(*metafile);
            metafile->SetPinPosition(point.x, point.y);
            const BOOL loaded = kind == PictureFileKind::Wmf ? metafile->LoadFile(path.c_str())
                                                             : metafile->LoadEnhancedFile(path.c_str());
            if (!loaded)
                throw 0;
            figure = std::move(metafile);
            break;
        }
        case PictureFileKind::JpegGif: {
            auto image = std::make_unique<CRasterImage>(path);
            if (!image->GetImpl())
                return; // no reader for the extension: nothing is inserted
            if (!image->IsValid())
                throw 0;
            std::unique_ptr<CBitmap> bitmap = image->CreateBitmap();
            if (!bitmap)
                throw 0;
            image.reset();
            auto picture = std::make_unique<CPictureFigure>();
            bind(*picture);
            picture->AttachBitmap(bitmap.get(), 0, point.x, point.y);
            figure = std::move(picture);
            break;
        }
        case PictureFileKind::Bmp:
        case PictureFileKind::Tiff:
        case PictureFileKind::Png:
        case PictureFileKind::Tga: {
            // The DIB reader takes the compressed and bit-field forms that other programs
            // write as well as the plain one.
            const HBITMAP bitmap = ReadPictureFileBitmap(
                path, kind == PictureFileKind::Bmp    ? ReadDibStream
                      : kind == PictureFileKind::Tiff ? ReadTiffFile
                      : kind == PictureFileKind::Png  ? ReadPngFile
                                                      : ReadTgaFile);
            if (!bitmap)
                throw 0;
            auto picture = std::make_unique<CPictureFigure>();
            bind(*picture);
            picture->SetBitmap(bitmap, 0, point.x, point.y);
            figure = std::move(picture);
            break;
        }
        case PictureFileKind::Pict: {
            CPictImporter importer(m_pContext->GetDrawingScale());
            // An unreadable file, one too short for a picture, or a picture with nothing
            // this reader draws (a QuickTime-compressed image alone) gives no figure.
            if (importer.Load(path) != 0 || importer.GetItems().empty())
                throw 0;
            figure.reset(BuildImportedGroup(&importer, frame, point));
            break;
        }
        default:
            return; // no reader: nothing changes
        }
    } catch (...) {
        wait.reset();
        AfxMessageBox(IDS_INSERT_PICTURE_FAILED, MB_OK);
        return;
    }
    if (figure->GetType() != FigureType::Group) {
        AddPastedPicture(std::move(figure));
        return;
    }
    // A group of shapes goes in as the document puts a figure back, its members' formulas
    // made relative to it, so that Redo gives the same figures.
    CFigure* added = figure.get();
    CFigure* target = FindConnectionTarget();
    added->SetLayer(m_pContext->GetDrawing()->GetCurrentLayer());
    DeselectByLayer(-1);
    m_pDoc->InsertFigure(std::move(figure), *m_pShownFigure, -1);
    SelectFigure(added, TRUE);
    m_pDoc->BeginEdit();
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, added, std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    ConnectPasted(target, {added});
    m_pDoc->EndEdit();
    FinishPaste();
}

std::string CSchematView::BuildPictureFilter(BOOL limited)
{
    struct Entry {
        UINT name;
        const char* pattern;
        bool limited;
    };
    static constexpr Entry kEntries[] = {
        {33130, "|*.bmp|", true},  {33132, "|*.wmf|", false}, {33133, "|*.emf|", false},
        {33131, "|*.jpg|", true},  {33161, "|*.gif|", true},  {33221, "|*.pct|", true},
        {33318, "|*.tif; *tiff|", true}, {33216, "|*.png|", true}, {33319, "|*.tga|", false},
    };
    std::string filter = LoadString(33129);
    filter += limited ? "|*.bmp;*.jpg;*.gif;*.pct;*.tif;*.png|"
                      : "|*.bmp;*.jpg;*.gif;*.wmf;*.emf;*.pct;*.tif;*.tiff;*.png;*.tga|";
    for (const Entry& entry : kEntries)
        if (entry.limited || !limited)
            filter += LoadString(entry.name) + entry.pattern;
    return filter + "|";
}

void CSchematView::OnInsertPicture()
{
    // An Edit Group window showing a nested group offers what the limited dialog offers.
    if (!m_pShownFigure || m_pShownFigure->GetParent()) {
        OnInsertPictureLimited();
        return;
    }
    ChoosePictureFile(FALSE);
}

void CSchematView::OnInsertPictureLimited()
{
    ChoosePictureFile(TRUE);
}

void CSchematView::ChoosePictureFile(BOOL limited)
{
    COpenFileDialog dialog(TRUE, std::string(), std::string(), kPictureDialogFlags,
                           BuildPictureFilter(limited), this);
    if (dialog.DoModal() != IDOK) {
        if (!dialog.m_strFolder.empty())
            SetCurrentFolder(dialog.m_strFolder);
        return;
    }
    const std::string path = dialog.GetPathName();
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string()
                                                                                 : path.substr(dot + 1);
    const int kind = PictureFileKindOf(extension, limited);
    if (kind == 0) {
        MessageBox(LoadString(IDS_CANNOT_OPEN_FILE) + " " + path + ".", LoadString(IDS_INSERT_PICTURE),
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    InsertPictureFile(path, kind);
}

void CSchematView::OnUpdateInsertPicture(CCmdUI& ui)
{
    ui.Enable(!IsEditingText());
}

void CSchematView::AddPictureCommands()
{
    AddCommand(ID_INSERT_PICTURE, [this] { OnInsertPicture(); });
    AddCommand(ID_INSERT_PICTURE_LIMITED, [this] { OnInsertPictureLimited(); });
    for (UINT id : {ID_INSERT_PICTURE, ID_INSERT_PICTURE_LIMITED})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateInsertPicture(ui); });
}
