// The File menu's Import commands: pictures become new drawings, presentations go the Open
// command's way, and the text-data import waits for its reader.

#include "app/app_settings.h"
#include "app/schemat_app.h"
#include "core/length_text.h"
#include "core/file_utilities.h"
#include "document/schemat_doc.h"
#include "export/text_data.h"
#include "library/library.h"
#include "platform/dialogs/import_outline_dlg.h"
#include "platform/dialogs/file_dialog_preview.h"
#include "platform/dialogs/open_file_dialog.h"
#include "platform/files/file.h"
#include "platform/files/file_access.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/memory/global_memory.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"
#include "platform/shell/desktop_types.h"
#include "platform/shell/shell_launcher.h"
#include "render/dib_file.h"
#include "render/jpeg_codec.h"
#include "render/png_file.h"
#include "render/raster_image.h"
#include "render/raster_io.h"
#include "render/tga_file.h"
#include "render/tiff_file.h"
#include "view/schemat_view.h"

#include <array>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Turns pictures, presentations and text data into new drawings. A picture either goes straight to
// the document's own file import or is loaded into a global memory block and pasted into the first
// drawing view of a new document. Presentations are handed to OpenChosenFile one by one. Text data
// passes through an options dialog whose answers are stored in the application settings, and
// ImportTextDataFile reads them back from there. The process-wide current folder is shared by all
// of this, so the commands save it and put back either the old folder or the one the user chose
// last.
constexpr UINT ID_IMPORT_GRAPHIC_FILE = 33064;
constexpr UINT ID_IMPORT_POWER_POINT = 33367;
constexpr UINT ID_IMPORT_TEXT_DATA = 1253;
constexpr UINT ID_RUN_CONVERTER = 33349;
/// The preview panel the picture dialogs add to the file dialog.
constexpr UINT kPicturePreviewTemplate = 306;
/// The framework's title of open dialogs.
constexpr UINT kOpenFileTitle = 61440;
constexpr UINT IDS_CONVERTER_PAGE = 33351;
/// The converter's file in the program folder.
constexpr const char* kConverterFile = "/SchematConvert";
constexpr UINT IDS_TEXT_DATA_ERRORS = 33371;
constexpr UINT IDS_PPT_FILTER = 33369;
constexpr UINT IDS_OPEN_CAPTION = 33142;

/// A picture file is read whole only up to this size.
constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{64} << 20;

constexpr UINT IDS_TEXT_FILTER = 33135;

/// A text-data file is read whole only up to this size.
constexpr std::uintmax_t kMaxTextDataBytes = std::uintmax_t{64} << 20;

constexpr const char* kNotImportedText = "These files were not imported:";

/// A DIB of a raster file by its kind and extension; 0 with the reason when it cannot be read.
HGLOBAL ReadRasterDib(const std::string& path, int kind, const std::string& extension,
                      std::string& reason)
{
    // The kind numbers are those of GetImportFileKind. Only kinds 1, 4, 8, 9 and 10 lead to a
    // reader here; ImportPictureAsDrawing deals with the others before it calls this function.
    if (kind == 1)
        return ReadDibFile(path, &reason);
    // JPEG and GIF files share kind 4, so the extension decides between them. The comparison
    // relies on GetFileExtension answering in upper case.
    if (kind == 4 && extension == "GIF") {
        const CRasterImage image(path, kImageFormatGif);
        const CImageImpl* impl = image.IsValid() ? image.GetImpl() : nullptr;
        const HGLOBAL source = impl ? impl->GetDibHandle() : 0;
        const std::size_t size = source ? GlobalSize(source) : 0;
        // The image object owns its DIB and is gone when this block ends, so the caller gets a
        // copy of its own. A missing or empty source gives size 0, and then nothing is allocated.
        const HGLOBAL copy = size ? GlobalAlloc(GMEM_MOVEABLE, size) : 0;
        if (!copy)
            return 0;
        std::memcpy(GlobalLock(copy), GlobalLock(source), size);
        GlobalUnlock(source);
        GlobalUnlock(copy);
        return copy;
    }
    const CUniqueFile file = OpenRasterFile(path, "rb");
    if (!file)
        return 0;
    switch (kind) {
    case 4: return ReadJpegStream(file.get(), &reason);
    case 8: return ReadTiffFile(file.get(), &reason);
    case 9: return ReadPngFile(file.get(), &reason);
    case 10: return ReadTgaFile(file.get(), &reason);
    default: return 0;
    }
}

/// The whole file in a movable block; 0 when it cannot be read or is too large.
HGLOBAL ReadFileBlock(const std::string& path, std::string& reason)
{
    std::error_code error;
    // The error_code form reports a missing or unreadable file through its argument instead of
    // throwing. Such a file and an empty one both give 0 without a reason, and the caller puts in
    // a general text.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0)
        return 0;
    // The size is checked before any memory is taken. A file of exactly 64 MiB (67,108,864 bytes)
    // still passes; one byte more is refused.
    if (size > kMaxPictureFileBytes) {
        reason = "The file is too large.";
        return 0;
    }
    const CUniqueFile file = OpenRasterFile(path, "rb");
    const HGLOBAL block = file ? GlobalAlloc(GMEM_MOVEABLE, size) : 0;
    if (!block)
        return 0;
    const std::size_t read = std::fread(GlobalLock(block), 1, size, file.get());
    GlobalUnlock(block);
    // A short read means that the file shrank or failed meanwhile. The half-filled block is freed
    // here, since the caller only sees 0 and could not free it.
    if (read != size) {
        GlobalFree(block);
        return 0;
    }
    return block;
}

CSchematView* FirstViewOf(CSchematDoc& document)
{
    // Views of other classes are skipped, and the result is null when the document has no drawing
    // view, so each caller tests it.
    for (CView* view : document.GetViews()) {
        if (auto* drawing = dynamic_cast<CSchematView*>(view))
            return drawing;
    }
    return nullptr;
}

/// The import filter: every picture kind, ".tif" and ".tiff" alike.
std::string BuildFilter()
{
    struct Entry {
        UINT name;
        const char* pattern;
    };
    // The first entry joins the patterns of all the others, so a new picture kind has to be added
    // there as well as in a line of its own.
    static constexpr std::array kEntries{
        Entry{33129, "|*.bmp;*.jpg;*.gif;*.wmf;*.emf;*.pct;*.dxf;*.tif;*.tiff;*.png;*.tga|"},
        Entry{33130, "|*.bmp|"},
        Entry{33131, "|*.jpg|"},
        Entry{33161, "|*.gif|"},
        Entry{33132, "|*.wmf|"},
        Entry{33133, "|*.emf|"},
        Entry{33221, "|*.pct|"},
        Entry{33287, "|*.dxf|"},
        Entry{33318, "|*.tif;*.tiff|"},
        Entry{33216, "|*.png|"},
        Entry{33319, "|*.tga|"},
    };
    std::string filter;
    for (const Entry& entry : kEntries)
        filter += LoadString(entry.name) + entry.pattern;
    // Each entry ends with a bar already, so this one makes the double bar that closes an MFC
    // filter string: a single entry named N would give "N|*.bmp||".
    return filter + "|";
}

} // namespace

// Page Setup is registered here too, although it imports nothing. The handlers capture this object
// and must not be called after it is gone.
void CSchematApp::AddImportCommands()
{
    AddCommand(ID_IMPORT_GRAPHIC_FILE, [this] { OnImportGraphicFile(); });
    AddCommand(ID_IMPORT_POWER_POINT, [this] { OnImportPowerPoint(); });
    AddCommand(kPageSetupCommand, [this] { OnFilePageSetup(); });
    AddCommand(ID_IMPORT_TEXT_DATA, [this] { OnImportTextData(); });
    AddCommand(ID_RUN_CONVERTER, [this] { OnRunConverter(); });
}

BOOL HasClassesRootValue(const char* key)
{
    // A null key answers FALSE before the lookup. The key keeps its dot, as in ".vsd".
    return key && HasDefaultApplication(GetMimeTypeOfExtension(key)) ? TRUE : FALSE;
}

std::string CSchematApp::GetConverterPath() const
{
    return GetProgramFolder() + kConverterFile;
}

void CSchematApp::OnRunConverter()
{
    const std::string converter = GetConverterPath();
    std::error_code error;
    // The file has to be a regular one with at least one of the three execute bits set; a folder
    // or a plain data file of that name does not count.
    const bool present =
        fs::is_regular_file(converter, error) &&
        (fs::status(converter, error).permissions() &
         (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
    if (present && HasClassesRootValue(".vsd")) {
        // Once the converter has been found, a failed start is reported and ends the command; the
        // web page is opened only when the converter or the desktop's program for ".vsd" files is
        // missing.
        if (!CShellLauncher::Get().StartProgram(converter, {}))
            MessageBox(CShellLauncher::Get().GetLastErrorText() + "\n" + converter,
                       LoadString(IDS_OPEN_CAPTION), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    OpenUrlString(IDS_CONVERTER_PAGE);
}

std::string CSchematApp::BuildGraphicFileFilter()
{
    return BuildFilter();
}

CSchematDoc* CSchematApp::ImportPictureAsDrawing(const std::string& path, std::string& reason)
{
    // Cleared first so that a reason left from an earlier file cannot be shown for this one. It
    // may still be empty on return, when NewDocument has already reported the trouble itself.
    reason.clear();
    const std::string extension = GetFileExtension(path);
    const int kind = GetImportFileKind(extension);
    // GetImportFileKind gives 0 for an unknown extension, while kind 6 has a number but no reader
    // in this function. Both are refused before a drawing is made.
    if (kind == 0 || kind == 6) {
        reason = "This kind of file cannot be imported.";
        return nullptr;
    }
    // Metafiles, PICT pictures and DXF drawings are read by the view's picture insertion.
    if (kind == 2 || kind == 5 || kind == 7) {
        CSchematDoc* document = NewDocument();
        CSchematView* view = document ? FirstViewOf(*document) : nullptr;
        if (!view)
            return nullptr; // NewDocument reported its failure
        // This way needs the drawing first, as the document reads the file into its view. On
        // failure the new drawing is closed again, and the document must not be used after that
        // call.
        if (!document->ImportFileToView(path, kind, reason)) {
            document->OnCloseDocument();
            if (reason.empty())
                reason = "The picture cannot be read.";
            return nullptr;
        }
        return document;
    }
    COleDataSource source;
    const UINT format = kind == 3 ? CF_ENHMETAFILE : CF_BITMAP;
    // The file is read before NewDocument is called, so an unreadable picture leaves no empty
    // drawing to clean up. Kind 3 is loaded as raw file bytes, the raster kinds as a decoded DIB,
    // and the clipboard format above is chosen to match.
    const HGLOBAL block =
        kind == 3 ? ReadFileBlock(path, reason) : ReadRasterDib(path, kind, extension, reason);
    if (!block) {
        if (reason.empty())
            reason = "The picture cannot be read.";
        return nullptr;
    }
    // From here on the block belongs with the data source, and no path below frees it. The data
    // object is attached to the address of the source, so the source is declared first and is
    // destroyed last.
    source.CacheGlobalData(format, block);
    COleDataObject data;
    data.Attach(&source);
    CSchematDoc* document = NewDocument();
    CSchematView* view = document ? FirstViewOf(*document) : nullptr;
    if (!view)
        return nullptr; // NewDocument reported its failure
    // The picture takes the same way as a paste, with a data object standing in for the clipboard.
    // A null figure means that the data could not be turned into a picture.
    const CFigure* picture =
        kind == 3 ? view->PasteMetafile(data, 0, 0) : view->PasteBitmap(data, 0, 0);
    if (!picture) {
        // The drawing made for nothing goes again.
        document->OnCloseDocument();
        reason = "The picture cannot be read.";
        return nullptr;
    }
    return document;
}

void CSchematApp::OnImportGraphicFile()
{
    // TRUE from CheckFreeResources means stop, the reverse of what the name suggests.
    if (CheckFreeResources())
        return;
    // The flags demand an existing folder but not an existing file, so a mistyped name can come
    // through. It then fails in ImportPictureAsDrawing and is listed with the other failures.
    CFileDialogWithPreview dialog(TRUE, "", "",
                                  OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST,
                                  BuildGraphicFileFilter(), m_pMainWnd);
    dialog.m_nPreviewKinds |= 0xE0;
    // The preview settings and the template must be in place before DoModal, which runs the dialog
    // to its end.
    dialog.m_previewMaker = &CSchematView::MakePicturePreview;
    dialog.SetTemplate(kPicturePreviewTemplate, kPicturePreviewTemplate);
    dialog.SetTitle(LoadString(kOpenFileTitle));
    const bool chosen = dialog.DoModal() == IDOK;
    // The folder shown last stays current, also after Cancel.
    if (!dialog.m_strFolder.empty())
        SetCurrentFolder(dialog.m_strFolder);
    if (!chosen)
        return;
    std::string failures;
    for (const std::string& path : dialog.GetPathNames()) {
        std::string reason;
        // One bad file does not stop the rest. Each failure adds its path on a new line and, when
        // there is one, the reason indented below it, as in "/tmp/a.tif" followed by "The picture
        // cannot be read."
        if (!ImportPictureAsDrawing(path, reason))
            failures += "\n" + path + (reason.empty() ? std::string() : "\n    " + reason);
    }
    // Every file that gave no drawing is named in one message after the loop.
    if (!failures.empty())
        MessageBox(kNotImportedText + failures, LoadString(IDS_OPEN_CAPTION),
                   MB_OK | MB_ICONEXCLAMATION);
}

void CSchematApp::OnImportPowerPoint()
{
    const std::string keptFolder = GetCurrentFolder();
    // Typed shapes are copies of the library's items: without it (its message said so)
    // nothing is imported.
    const BOOL loaded = LoadPowerPointObjectsLibrary();
    // Put back before the result is looked at, so the folder is the same whether or not the
    // library could be loaded.
    SetCurrentFolder(keptFolder);
    if (!loaded || CheckFreeResources())
        return;
    COpenFileDialog dialog(TRUE, "ppt", "",
                           OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                           LoadString(IDS_PPT_FILTER) + "|*.ppt||", m_pMainWnd);
    dialog.SetTitle(LoadString(kOpenFileTitle));
    if (dialog.DoModal() != IDOK) {
        // The folder browsed to is kept after Cancel as well, as in the picture import.
        if (!dialog.m_strFolder.empty())
            SetCurrentFolder(dialog.m_strFolder);
        return;
    }
    // A presentation takes the Open command's way, which hands ".ppt" files to the
    // presentation import; other files chosen are skipped.
    for (const std::string& path : dialog.GetPathNames()) {
        // The test uses the upper-cased extension, so "talk.ppt" and "talk.PPT" both pass.
        if (GetFileExtension(path) == "PPT")
            OpenChosenFile(path, keptFolder);
    }
    const std::vector<std::string>& paths = dialog.GetPathNames();
    // The folder of the last chosen file becomes current, even when that file was skipped for its
    // extension. The test for an empty list protects back().
    if (!paths.empty())
        SetCurrentFolder(COpenFileDialog::FolderOfPathName(paths.back()));
}

void CSchematApp::FillImportOutline(CImportOutline& dialog, const OutlineImportSettings& settings,
                                    int measureIndex)
{
    // ReadImportOutline derives its unit in the same way. Both must be given the same
    // measureIndex, or a distance written in one unit would be read back in another.
    const int unit = DecimalUnitOf(measureIndex);
    dialog.m_nFormat = settings.format;
    dialog.m_cFieldSeparator = static_cast<char>(settings.fieldSeparator);
    dialog.m_cTextDelimiter = static_cast<char>(settings.textDelimiter);
    dialog.m_cCommentChar = static_cast<char>(settings.commentChar);
    dialog.m_strDistanceX = FormatLength(settings.distanceX, unit, TRUE);
    dialog.m_strDistanceY = FormatLength(settings.distanceY, unit, TRUE);
    dialog.m_nConnectType = settings.connectType;
    dialog.m_nArrange = settings.arrange;
}

void CSchematApp::ReadImportOutline(const CImportOutline& dialog, OutlineImportSettings& settings,
                                    int measureIndex)
{
    const int unit = DecimalUnitOf(measureIndex);
    settings.format = dialog.m_nFormat;
    // Going through signed char gives bytes above 127 the same value whether plain char is signed
    // or not: 0xA7 becomes -89 on every platform, and the cast in FillImportOutline turns -89 back
    // into 0xA7.
    settings.fieldSeparator = static_cast<signed char>(dialog.m_cFieldSeparator);
    settings.textDelimiter = static_cast<signed char>(dialog.m_cTextDelimiter);
    settings.commentChar = static_cast<signed char>(dialog.m_cCommentChar);
    settings.connectType = dialog.m_nConnectType;
    settings.arrange = dialog.m_nArrange;
    // A text without a digit cannot be read: the distance stays.
    const auto read = [unit](const std::string& text, double& distance) {
        if (text.find_first_of("0123456789") == std::string::npos)
            return;
        const double value = ParseLength(text, unit);
        // Zero is a valid distance, but a negative one is dropped like an unreadable text. With
        // 12.5 stored, "abc" and "-3" both leave 12.5, while "0" sets 0.
        if (value >= 0.0)
            distance = value;
    };
    read(dialog.m_strDistanceX, settings.distanceX);
    read(dialog.m_strDistanceY, settings.distanceY);
}

void CSchematApp::ImportTextData(const char* path)
{
    if (CheckFreeResources())
        return;
    // Taken before the file dialog, which may move the current folder, so that cancelling the
    // options dialog can return to where the user started.
    const std::string keptFolder = GetCurrentFolder();
    std::vector<std::string> paths;
    if (path) {
        paths.emplace_back(path);
    } else {
        COpenFileDialog files(TRUE, "txt", "",
                              OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                              LoadString(IDS_TEXT_FILTER) + "|*.txt||", m_pMainWnd);
        files.SetTitle(LoadString(kOpenFileTitle));
        if (files.DoModal() != IDOK) {
            if (!files.m_strFolder.empty())
                SetCurrentFolder(files.m_strFolder);
            return;
        }
        paths = files.GetPathNames();
    }
    CAppSettings& settings = GetAppSettings();
    CImportOutline options(m_pMainWnd);
    FillImportOutline(options, settings.m_OutlineImport, settings.m_nMeasureIndex);
    if (options.DoModal() != IDOK) {
        SetCurrentFolder(keptFolder);
        return;
    }
    // Must come before the loop, because ImportTextDataFile takes the separator, delimiter and
    // comment characters from the settings, not from the dialog. The options are asked for once
    // and hold for all chosen files.
    ReadImportOutline(options, settings.m_OutlineImport, settings.m_nMeasureIndex);
    for (const std::string& file : paths) {
        // Files with another extension are passed over without a message.
        if (GetFileExtension(file) != "TXT")
            continue;
        // Format 0 is parsed as records, which may name a template. Every other format gets a new
        // drawing here, and its view reads the file as an outline.
        if (settings.m_OutlineImport.format == 0) {
            ImportTextDataFile(file);
        } else if (CSchematDoc* document = NewDocument()) {
            if (CSchematView* view = FirstViewOf(*document))
                view->ImportOutline(file);
        }
    }
    // A path given by the caller leaves the current folder as it was; files picked in the dialog
    // move it to the folder of the last one.
    if (path || paths.empty())
        SetCurrentFolder(keptFolder);
    else
        SetCurrentFolder(COpenFileDialog::FolderOfPathName(paths.back()));
}

BOOL CSchematApp::ImportTextDataFile(const std::string& path)
{
    std::string text;
    {
        // The inner block closes the file before parsing and building begin, so it is not held
        // open while the drawing is made or a message is shown for it.
        CFile file;
        CFileException error;
        if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error)) {
            MessageBox(error.GetErrorMessage() + "\n" + path, LoadString(IDS_OPEN_CAPTION),
                       MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        const auto length = static_cast<std::uintmax_t>(file.GetLength());
        // Besides limiting memory, this bound keeps the cast to UINT below exact, as 64 MiB fits
        // easily into 32 bits.
        if (length > kMaxTextDataBytes) {
            MessageBox("The text file is too large to import (more than 64 MB).\n" + path,
                       LoadString(IDS_OPEN_CAPTION), MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        text.resize(static_cast<std::size_t>(length));
        UINT read = 0;
        try {
            // An empty file skips the read and passes the length check below with 0 equal to 0, so
            // it goes on to the parser as an empty text.
            read = text.empty() ? 0 : file.Read(text.data(), static_cast<UINT>(length));
        } catch (const CFileException& readError) {
            MessageBox(readError.GetErrorMessage() + "\n" + path, LoadString(IDS_OPEN_CAPTION),
                       MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (read != length) {
            MessageBox("The text file could not be read whole.\n" + path,
                       LoadString(IDS_OPEN_CAPTION), MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    }
    // Saved again here, because opening a template or making a drawing may change the folder. It
    // is restored before the closing message whatever happened in between.
    const std::string keptFolder = GetCurrentFolder();
    CAppSettings& settings = GetAppSettings();
    CTextDataParser parser;
    parser.m_Text = std::move(text);
    parser.m_LibraryBar = GetLibraryBar();
    parser.m_CommentChar = static_cast<char>(settings.m_OutlineImport.commentChar);
    parser.m_QuoteChar = static_cast<char>(settings.m_OutlineImport.textDelimiter);
    parser.m_SeparatorChar = static_cast<char>(settings.m_OutlineImport.fieldSeparator);
    parser.m_LibraryFolder = settings.m_strPathLibrary;

    // The template the file names, found in the template folder or below; a name with a
    // folder or a wildcard is not looked for.
    bool errors = false;
    CSchematDoc* document = nullptr;
    std::string templateName;
    // The conditions run from cheap to costly, so the folder search starts only for a plain ".sgt"
    // name with a template folder set. If one of them fails, the error flag is set and an empty or
    // start drawing serves instead. A template that is found but cannot be read does not set the
    // flag, since its own reader reports that.
    if (parser.FindTemplate(templateName) && GetFileExtension(templateName) == "SGT" &&
        IsPlainFileName(templateName) && !settings.m_strPathTemplate.empty() &&
        FindFileRecursive(templateName, settings.m_strPathTemplate.c_str()))
        document = NewDocumentFromTemplateFile(templateName);
    else
        errors = true;
    if (!document)
        document = NewDocument();
    if (document) {
        std::string title = fs::path(path).filename().string();
        // The title ends at the first dot, not the last: "plan.v2.txt" gives "plan".
        document->SetTitle(title.substr(0, title.find('.')));
        // When parsing fails, the new drawing stays open with its title but nothing is built into
        // it.
        if (parser.Parse()) {
            if (CSchematView* view = FirstViewOf(*document))
                view->BuildFromTextData(parser);
        }
        // Set after the build so that the drawing counts as unsaved, whether or not parsing
        // succeeded.
        document->SetModifiedFlag(TRUE);
    }
    SetCurrentFolder(keptFolder);
    // Read only after parsing and building have ended, so template and data errors share one
    // message. The result below says only whether a drawing was made, so it can be TRUE after this
    // warning.
    if (errors || parser.m_HasErrors)
        AfxMessageBox(IDS_TEXT_DATA_ERRORS, MB_OK | MB_ICONWARNING);
    return document != nullptr;
}
