// Inserting picture files into the shown group: raster pictures, metafiles, and PICT pictures
// and DXF drawings as groups of editable shapes.

#include "commands/picture_file_kind.h"
#include "core/font_table.h"
#include "document/drawing.h"
#include "document/drawing_setup_record.h"
#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "exchange/dxf_importer.h"
#include "exchange/dxf_palette.h"
#include "exchange/pict_importer.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "platform/dialogs/file_dialog_preview.h"
#include "platform/dialogs/open_file_dialog.h"
#include "platform/files/file_access.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wait_cursor.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/metafile/enh_metafile.h"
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
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

constexpr UINT IDS_INSERT_PICTURE_FAILED = 33171;
constexpr UINT IDS_CANNOT_OPEN_FILE = 33140;
constexpr UINT IDS_INSERT_PICTURE = 33243;
constexpr UINT ID_INSERT_PICTURE = 33060;
constexpr UINT ID_INSERT_PICTURE_LIMITED = 32794;
constexpr UINT ID_INSERT_METAFILE = 33043;
constexpr UINT IDD_PICTURE_PREVIEW = 306;
constexpr UINT IDS_WMF_FILTER = 33132;
constexpr const char* kFileNotFound = "The file cannot be opened.";
constexpr DWORD kPictureDialogFlags = 0x1004; // the file must exist; no read-only box

// Extensions stand in upper case without the dot, because PictureFileKindOf raises the name it is
// given to upper case and compares it exactly. An entry whose kind were 0 could not be told from
// no match.
struct PictureExtension {
    const char* extension;
    int kind;
    bool limited; // offered by the limited dialog too
};

// DXF has no entry, so the Insert Picture dialogs refuse such a file; that kind reaches
// InsertPictureFile only from a caller that passes the kind itself. The limited marks agree with
// those in BuildPictureFilter, and a new format needs an entry in both tables.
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
    // Closed before the result is looked at, so a file that cannot be read is closed as well.
    std::fclose(file);
    if (!dib)
        return 0;
    // The packed DIB is only a step on the way and is freed here whether or not the conversion
    // gives a bitmap. The bitmap belongs to the caller.
    const HBITMAP bitmap = DibToBitmap(dib);
    GlobalFree(dib);
    return bitmap;
}

/// The longer side, in pixels, of the previews of metafiles.
constexpr int kMetafilePreviewSide = 256;

/// A metafile drawn on white into a device bitmap of its frame's proportions; 0 when the file
/// is no readable metafile.
HBITMAP MakeMetafilePreview(const std::string& path, int kind)
{
    // The figure serves only as a loader here: it gets no context or parent, and it goes at the
    // end of the function, so the metafile must be played before that.
    CMetafileFigure metafile;
    try {
        const BOOL loaded = kind == PictureFileKind::Wmf
                                ? metafile.LoadFile(path.c_str())
                                : metafile.LoadEnhancedFile(path.c_str());
        if (!loaded || !metafile.GetMetafile())
            return 0;
    } catch (...) {
        return 0;
    }
    ENHMETAHEADER header;
    if (GetEnhMetaFileHeader(metafile.GetMetafile(), sizeof header, &header) == 0)
        return 0;
    const double frameWidth =
        std::fabs(static_cast<double>(header.rclFrame.right) - header.rclFrame.left);
    const double frameHeight =
        std::fabs(static_cast<double>(header.rclFrame.bottom) - header.rclFrame.top);
    // A frame without width or height has no proportions to keep, and with both at zero the scale
    // below would divide by zero.
    if (!(frameWidth > 0.0) || !(frameHeight > 0.0))
        return 0;
    // The longer side becomes 256 pixels: a frame of 20000 by 10000 gives a scale of 0.0128 and a
    // bitmap of 256 by 128. The lower limit of 1 matters for very thin frames: 10000 by 10 would
    // round to a height of 0.
    const double scale = kMetafilePreviewSide / std::max(frameWidth, frameHeight);
    const int width = std::max(1, static_cast<int>(std::lround(frameWidth * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(frameHeight * scale)));
    CDC dc;
    CBitmap bitmap;
    if (!dc.CreateCompatibleDC(nullptr) || !bitmap.CreateCompatibleBitmap(&dc, width, height))
        return 0;
    CBitmap* former = dc.SelectObject(&bitmap);
    CBrush white(RGB(255, 255, 255));
    const RECT area{0, 0, width, height};
    // A new bitmap has no defined contents and a metafile need not paint its background, so the
    // white has to go down before it is played.
    dc.FillRect(&area, &white);
    PlayEnhMetaFile(&dc, metafile.GetMetafile(), &area);
    // The bitmap must be out of the device context before its handle is given away. Detach then
    // keeps the CBitmap destructor from deleting what the caller now owns.
    dc.SelectObject(former);
    return static_cast<HBITMAP>(bitmap.Detach());
}

/// The first pixel image of a PICT picture; 0 when it holds none (a drawing of shapes only) or
/// cannot be read.
HBITMAP MakePictPreview(const std::string& path)
{
    // No drawing is involved in a preview, so the scale is plainly 1.0, where InsertPictureFile
    // passes the scale of the drawing.
    CPictImporter importer(1.0);
    if (importer.Load(path) != 0)
        return 0;
    for (const std::unique_ptr<CVectorItem>& item : importer.m_items) {
        if (item->m_kind != VectorItemKind::Bitmap)
            continue;
        // The test of m_kind just above is what makes this cast valid.
        auto& image = static_cast<CVectorBitmap&>(*item);
        CPixelMapItem pixels;
        pixels.right = image.m_width;
        pixels.bottom = image.m_height;
        // Pixels and colour table are moved out, not copied. The importer is local and each item
        // is visited once, so nobody reads the emptied image afterwards.
        pixels.rows = std::move(image.m_pBits);
        pixels.colorTable = std::move(image.m_pColorTable);
        pixels.bytesPerRow = image.m_rowBytes;
        pixels.width = image.m_width;
        pixels.height = image.m_height;
        pixels.bitsPerPixel = image.m_bitsPerPixel;
        CPictureFigure picture;
        // An image the figure refuses with an int is passed over and the next one is tried, so one
        // odd image does not cost the whole preview.
        try {
            picture.SetFromPixelMap(pixels);
        } catch (int) {
            continue;
        }
        // The figure keeps its bitmap: the preview is a copy.
        const HGLOBAL dib = picture.GetBitmap() ? BitmapToDib(picture.GetBitmap(), 0) : 0;
        if (!dib)
            continue;
        const HBITMAP copy = DibToBitmap(dib);
        GlobalFree(dib);
        if (copy)
            return copy;
    }
    return 0;
}

} // namespace

// Takes the extension without its dot, in any case: "Tif" and "tiff" both give the Tiff kind. With
// limited set, an entry not marked for it counts as unknown, so "wmf" gives 0 there and the Wmf
// kind otherwise.
int CSchematView::PictureFileKindOf(std::string_view extension, BOOL limited)
{
    std::string upper(extension);
    // The lambda takes an unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const PictureExtension& entry : kPictureExtensions)
        if (upper == entry.extension && (entry.limited || !limited))
            return entry.kind;
    return 0;
}

// Runs as the preview callback of the file dialog that ChoosePictureFile opens. It chooses the
// reader by extension, as the insertion does, but puts nothing into the drawing and shows no
// message: whatever fails gives 0. The caller gets a bitmap of its own.
HBITMAP CSchematView::MakePicturePreview(const std::string& path)
{
    // The dot may belong to a folder, but that does no harm: "a.bmp/photo" gives the extension
    // "bmp/photo", which matches no entry and so ends in 0.
    const std::size_t dot = path.find_last_of('.');
    const int kind = dot == std::string::npos
                         ? 0
                         : PictureFileKindOf(std::string_view(path).substr(dot + 1), FALSE);
    switch (kind) {
    case PictureFileKind::Bmp: return ReadPictureFileBitmap(path, ReadDibStream);
    case PictureFileKind::Tiff: return ReadPictureFileBitmap(path, ReadTiffFile);
    case PictureFileKind::Png: return ReadPictureFileBitmap(path, ReadPngFile);
    case PictureFileKind::Tga: return ReadPictureFileBitmap(path, ReadTgaFile);
    case PictureFileKind::Wmf:
    case PictureFileKind::Emf: return MakeMetafilePreview(path, kind);
    case PictureFileKind::Pict: return MakePictPreview(path);
    case PictureFileKind::JpegGif: {
        const CRasterImage image(path);
        if (!image.GetImpl() || !image.IsValid())
            return 0;
        std::unique_ptr<CBitmap> bitmap = image.CreateBitmap();
        return bitmap ? static_cast<HBITMAP>(bitmap->Detach()) : 0;
    }
    default: return 0;
    }
}

// Turns what an importer has read into one group with its pin at the given point, in the
// coordinates of the shown figure. The group is not yet a child of that figure: AddInsertedFigure
// does that. Failure is reported by throwing 0, which InsertPictureFile catches, and the caller
// owns the returned pointer.
CGroupFigure* CSchematView::BuildImportedGroup(CVectorImporter* importer,
                                               const FigureTransform& parentTransform,
                                               CDPoint point)
{
    CDrawing& drawing = *m_pContext->GetDrawing();
    // Building the figures may add fonts to the drawing. The count taken beforehand tells the new
    // ones apart later.
    const std::size_t fontCount = drawing.GetFonts().size();
    auto made = std::make_unique<CGroupFigure>();
    CGroupFigure* group = made.get();
    group->SetContext(m_pContext.get());
    group->SetParent(m_pShownFigure);
    group->AssignNewId();
    group->CFigure::SetLayer(drawing.GetCurrentLayer());
    // Any result but 0 is a failure; the unique_ptr then deletes the group with what was built so
    // far.
    if (importer->BuildFigures(group, this) != 0)
        throw 0;
    const double width = importer->m_frame.right - importer->m_frame.left;
    const double height = importer->m_frame.bottom - importer->m_frame.top;
    group->SetParentTransform(parentTransform);
    // A frame without area says nothing about the size, so the group is fitted to its contents.
    // Otherwise the frame decides, even if the shapes fill only part of it.
    if (width == 0.0 || height == 0.0) {
        group->FitToContents();
        group->OriginX.SetValue(point.x);
        group->OriginY.SetValue(point.y);
    } else {
        group->Angle.SetValue(0.0);
        group->Width.SetValue(width);
        group->Height.SetValue(height);
        // The pin goes to the middle, so the centre of the picture falls on the point: a frame of
        // 4 by 2 gives a pin at 2, 1. The pin is then tied to Width and Height by the factor 0.5.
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
    // Needed after both branches, since each of them settles the pin; for the 4 by 2 frame this is
    // -2, -1. The parent transform is given once more, and children and bounds are updated last,
    // when size, pin and origin are final.
    group->SetNegLocPin(-group->LocPinX.GetValue(), -group->LocPinY.GetValue());
    group->SetParentTransform(parentTransform);
    group->UpdateChildrenRecursive();
    group->UpdateBounds();
    // Only fonts added by this import are handed on, under their index in the drawing: with 12
    // before and 14 now, those are 12 and 13.
    if (drawing.GetFonts().size() > fontCount) {
        CFontTable table;
        for (std::size_t i = fontCount; i < drawing.GetFonts().size(); ++i)
            table.Add(static_cast<WORD>(i), drawing.GetFonts()[i]);
        m_pDoc->RegisterMissingFonts(table);
    }
    // Until here a throw would have deleted the group; from now on the caller must.
    made.release();
    return group;
}

// The form used by the dialog. It shows one fixed message and uses the reason only as a sign: an
// empty one means that there was no reader or nothing to insert into, and then it stays silent.
void CSchematView::InsertPictureFile(const std::string& path, int kind)
{
    std::string reason;
    if (!InsertPictureFile(path, kind, reason) && !reason.empty())
        AfxMessageBox(IDS_INSERT_PICTURE_FAILED, MB_OK);
}

// Deletes the children of the shown figure through DeleteFigure; ImportFileToView calls it to make
// room for the file.
void CSchematView::ApplyToRootChildren()
{
    if (!m_pShownFigure)
        return;
    // Last first; a figure that stays keeps its place, so the walk goes on below it.
    for (std::size_t i = m_pShownFigure->GetChildCount(); i > 0; --i) {
        // The count is read anew because one deletion may take other children along. If deleting
        // the last of 5 leaves 3, index 3 is skipped and the walk goes on at index 2.
        if (i - 1 < m_pShownFigure->GetChildCount())
            DeleteFigure(m_pShownFigure->GetChild(i - 1), FALSE);
    }
}

// Replaces the contents of the active drawing view by the file. It shows no message: the reason is
// left for the caller, and it stays empty when the active view is no drawing view.
BOOL CSchematDoc::ImportFileToView(const std::string& path, int kind, std::string& reason)
{
    reason.clear();
    auto* view = dynamic_cast<CSchematView*>(GetActiveView());
    if (!view)
        return FALSE;
    // Must come before the insertion, or the new figure would be deleted along with the old ones.
    view->ApplyToRootChildren();
    return view->InsertPictureFile(path, kind, reason);
}

// Builds a figure from the file first and adds it to the drawing only at the end, so a failure
// leaves no half-made figure behind. Each branch fails by throwing 0, which the single handler
// below turns into a reason. Returning FALSE with an empty reason means that there is no reader or
// no place to insert.
BOOL CSchematView::InsertPictureFile(const std::string& path, int kind, std::string& reason)
{
    reason.clear();
    if (!m_pDoc || !m_pShownFigure || !m_pContext)
        return FALSE;
    CWaitCursor wait;
    CDrawing& drawing = *m_pContext->GetDrawing();
    const FigureTransform frame = GetShownGroupFrame();
    CDPoint point = m_pShownFigure->PageToLocal(CenterInDocument());
    // The steps a new figure needs before its picture is loaded or attached. Imported groups do
    // not pass through here, as BuildImportedGroup does the same for them.
    const auto bind = [&](CFigure& figure) {
        figure.SetContext(m_pContext.get());
        figure.SetParent(m_pShownFigure);
        figure.AssignNewId();
        figure.SetParentTransform(frame);
    };
    // A DXF drawing brings its colours, paper, scale and units: the former ones are kept for
    // Undo, and put back at once when the drawing cannot be inserted.
    std::optional<DrawingSetup> formerSetup;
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
                return FALSE; // no reader for the extension: nothing is inserted
            if (!image->IsValid())
                throw 0;
            std::unique_ptr<CBitmap> bitmap = image->CreateBitmap();
            if (!bitmap)
                throw 0;
            // The decoded image is let go as soon as the bitmap exists, so a large picture is not
            // held twice while the figure is made.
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
            // The reader gives 0 alike for a file that cannot be opened and for one it cannot
            // decode; the handler tells the two apart as far as it can.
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
        case PictureFileKind::Dxf: {
            CDxfImporter importer(&drawing);
            importer.Import(path);
            // Colour indices of the imported figures are DXF colour numbers; the page takes
            // the paper and scale the file asks for, and the drawing goes on its middle.
            formerSetup = drawing.GetSetup();
            // The former setup is saved before the first colour changes. From here on, formerSetup
            // holding a value is the sign that the drawing itself was altered and that a failure
            // has to restore it.
            for (int i = 0; i < CDrawing::kColorCount; ++i)
                drawing.SetColor(static_cast<BYTE>(i), AciPalette[static_cast<std::size_t>(i)]);
            importer.ApplyPageSetup();
            m_pDoc->RelayoutViews(drawing.GetScaleFactor() != formerSetup->scaleFactor ? TRUE
                                                                                       : FALSE);
            // The middle of the page is asked for only after the page setup is applied, since the
            // file may bring another paper. It replaces the view centre taken at the start.
            CDPoint centre;
            importer.GetPageCentre(centre);
            point = m_pShownFigure->PageToLocal(centre);
            figure.reset(BuildImportedGroup(&importer, frame, point));
            // The failure flag is read once the group is built; the throw then drops the group and
            // brings the former setup back.
            if (importer.m_bFailed)
                throw 0;
            break;
        }
        default:
            return FALSE; // no reader: nothing changes
        }
        // A vector picture of which nothing could be drawn is not inserted.
        if (const auto* group = dynamic_cast<const CGroupFigure*>(figure.get());
            group && group->GetChildCount() == 0)
            throw 0;
    } catch (...) {
        // The unfinished figure goes first, before the drawing gets its former setup back.
        figure.reset();
        if (formerSetup) {
            // The scale the file brought is noted before it is overwritten, so that the views
            // learn whether the scale changes on the way back.
            const double factor = drawing.GetScaleFactor();
            drawing.ApplySetup(*formerSetup);
            m_pDoc->RelayoutViews(drawing.GetScaleFactor() != factor ? TRUE : FALSE);
            m_pDoc->UpdateScrollRanges();
            m_pDoc->RefreshAllViews(nullptr, FALSE);
        }
        // With an error code, is_regular_file does not throw, which matters inside this handler. A
        // missing file or a folder gives the text about opening; a file that is there but
        // unreadable gives the general one.
        std::error_code error;
        reason = std::filesystem::is_regular_file(path, error)
                     ? LoadString(IDS_INSERT_PICTURE_FAILED)
                     : std::string(kFileNotFound);
        return FALSE;
    }
    std::unique_ptr<CEditRecord> setupRecord;
    if (formerSetup) {
        // The record is made when the drawing already has the setup from the file, so its payload
        // is replaced by the former one, which is what Undo must restore.
        setupRecord = MakeDrawingSetupRecord(drawing);
        setupRecord->GetPayloadAs<DrawingSetupPayload>()->setup = *formerSetup;
    }
    AddInsertedFigure(std::move(figure), TRUE, std::move(setupRecord));
    // Only a DXF drawing changes the paper and scale, so the other kinds leave the zoom alone.
    if (formerSetup)
        OnWholePage();
    return TRUE;
}

// The common end of all insertions here: it puts the figure into the shown one, selects it and
// records the step for Undo. The parent takes ownership, and the plain pointer kept in added is
// used from then on.
CFigure* CSchematView::AddInsertedFigure(std::unique_ptr<CFigure> figure, BOOL connect,
                                         std::unique_ptr<CEditRecord> firstRecord)
{
    CFigure* added = figure.get();
    // Asked for while the former selection still stands, because the next steps clear it.
    CFigure* target = connect ? FindConnectionTarget() : nullptr;
    added->SetLayer(m_pContext->GetDrawing()->GetCurrentLayer());
    DeselectByLayer(-1);
    if (added->GetType() == FigureType::Group) {
        // A group of shapes goes in as the document puts a figure back, its members' formulas
        // made relative to it, so that Redo gives the same figures.
        m_pDoc->InsertFigure(std::move(figure), *m_pShownFigure, -1);
    } else {
        m_pShownFigure->AddChild(std::move(figure));
        added->MakeYRelativeToParent();
        added->MakeXRelativeToParent();
    }
    SelectFigure(added, TRUE);
    // All records between BeginEdit and EndEdit belong to one step, so the setup of a DXF drawing,
    // the new figure and its connection are undone together. The record is of kind RemoveFigure
    // because taking the figure out is what undoes an insertion.
    m_pDoc->BeginEdit();
    if (firstRecord)
        m_pDoc->RecordEdit(std::move(firstRecord));
    m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
        EditKind::RemoveFigure, added, std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    ConnectPasted(target, {added});
    m_pDoc->EndEdit();
    FinishPaste();
    return added;
}

// Inserts a WMF file by its own dialog, without the table of extensions: whatever is chosen goes
// to LoadFile. Unlike the other insertions it passes FALSE for connect, so the figure is not
// joined to a selected one.
void CSchematView::OnInsertMetafile()
{
    if (!m_pDoc || !m_pShownFigure || !m_pContext)
        return;
    COpenFileDialog dialog(TRUE, "wmf", "*.wmf", kPictureDialogFlags,
                           LoadString(IDS_WMF_FILTER) + "|*.wmf|", this);
    if (dialog.DoModal() != IDOK) {
        // The folder the user went to is kept even when the dialog is cancelled, so the next one
        // can start there.
        if (!dialog.m_strFolder.empty())
            SetCurrentFolder(dialog.m_strFolder);
        return;
    }
    auto metafile = std::make_unique<CMetafileFigure>();
    metafile->SetContext(m_pContext.get());
    metafile->SetParent(m_pShownFigure);
    metafile->AssignNewId();
    metafile->SetParentTransform(GetShownGroupFrame());
    const CDPoint point = m_pShownFigure->PageToLocal(CenterInDocument());
    metafile->SetPinPosition(point.x, point.y);
    // A loader that throws and one that returns FALSE lead to the same message below, and the
    // figure is deleted with its unique_ptr.
    BOOL loaded = FALSE;
    try {
        loaded = metafile->LoadFile(dialog.GetPathName().c_str());
    } catch (...) {
        loaded = FALSE;
    }
    // A file that is no metafile would leave an empty figure: nothing is inserted.
    if (!loaded) {
        AfxMessageBox(IDS_INSERT_PICTURE_FAILED, MB_OK);
        return;
    }
    AddInsertedFigure(std::move(metafile), FALSE, nullptr);
}

// Builds the list of file types as pairs of name and pattern parted by bars. The joint entry comes
// first, then one per format; the limited list leaves out wmf, emf and tga, as kPictureExtensions
// does.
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
    // Each pattern brings the bars on both its sides, so the names can be joined on directly:
    // name, "|*.bmp|", next name, "|*.jpg|". The bar added on return makes the list end in two,
    // which closes it.
    std::string filter = LoadString(33129);
    filter += limited ? "|*.bmp;*.jpg;*.gif;*.pct;*.tif;*.png|"
                      : "|*.bmp;*.jpg;*.gif;*.wmf;*.emf;*.pct;*.tif;*.tiff;*.png;*.tga|";
    for (const Entry& entry : kEntries)
        if (entry.limited || !limited)
            filter += LoadString(entry.name) + entry.pattern;
    return filter + "|";
}

// Without a shown figure this also takes the limited way; InsertPictureFile then declines without
// a message.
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
    CFileDialogWithPreview dialog(TRUE, std::string(), std::string(), kPictureDialogFlags,
                                  BuildPictureFilter(limited), this);
    dialog.SetTemplate(IDD_PICTURE_PREVIEW, IDD_PICTURE_PREVIEW);
    // The limited dialog sets its own value outright, while the full one adds bits to those the
    // dialog already has.
    dialog.m_nPreviewKinds = limited ? 0x67 : dialog.m_nPreviewKinds | 0xE0;
    dialog.m_previewMaker = &CSchematView::MakePicturePreview;
    if (dialog.DoModal() != IDOK) {
        if (!dialog.m_strFolder.empty())
            SetCurrentFolder(dialog.m_strFolder);
        return;
    }
    const std::string path = dialog.GetPathName();
    // A dot before the last slash belongs to a folder: in "/pics.old/photo" the dot is at 5 and
    // the slash at 9, so the extension is empty and the file is refused below.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string()
                                                                                 : path.substr(dot + 1);
    const int kind = PictureFileKindOf(extension, limited);
    // The filter only narrows what is listed, and a name can still be typed in. The kind is
    // therefore checked again here, and a typed "x.wmf" is refused by the limited dialog.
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

// The handlers capture this view, so they must not outlive it. Insert Metafile gets no update
// handler here and relies on the checks in its own method.
void CSchematView::AddPictureCommands()
{
    AddCommand(ID_INSERT_PICTURE, [this] { OnInsertPicture(); });
    AddCommand(ID_INSERT_PICTURE_LIMITED, [this] { OnInsertPictureLimited(); });
    AddCommand(ID_INSERT_METAFILE, [this] { OnInsertMetafile(); });
    for (UINT id : {ID_INSERT_PICTURE, ID_INSERT_PICTURE_LIMITED})
        AddUpdate(id, [this](CCmdUI& ui) { OnUpdateInsertPicture(ui); });
    // Paste Special and Insert Object are registered along with the picture commands, so whoever
    // calls this method need not add them separately.
    AddPasteSpecialCommands();
}
