// Opening and creating documents: extensions, the Open dialog with several files, an open
// drawing opened again, the start template, Browse Templates, the command-line file, files
// held by another program, and bad input of every kind.

#include "app/document_windows_fixture.h"
#include "core/archive_ex.h"
#include "library/library_bar.h"
#include "platform/dialogs/default_sheet.h"
#include "platform/dialogs/open_file_dialog.h"
#include "platform/files/file.h"
#include "platform/files/win16_file.h"
#include "support/message_box_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The tests compare this text whole, including the closing full stop. The missing-template case
// adds a line break and advice after it.
std::string CannotOpen(const std::string& path)
{
    return "Cannot open the file " + path + ".";
}

/// The start of the message for a picture that gives no drawing (its reason follows).
std::string PictureRefused(const std::string& path)
{
    // The text ends in a line break, so whatever reason the box gives starts on a line of its own,
    // after this prefix.
    return "Schemograph cannot open the picture.\n" + path + "\n";
}

/// Whether the box answered shows the picture's refusal.
bool ShowsPictureRefused(const CAnsweredMessageBox& box, const std::string& path)
{
    // Giving rfind the position 0 makes this a starts-with test. The size comparison then demands
    // at least one character after the prefix, so a refusal that gives no reason fails.
    return box.request.text.rfind(PictureRefused(path), 0) == 0 &&
           box.request.text.size() > PictureRefused(path).size();
}

/// Bytes that are no document: a fixed pseudo-random sequence.
std::string NoiseBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    unsigned state = 12345;
    for (char& byte : bytes) {
        // Unsigned arithmetic wraps by definition, so the overflow is harmless and every run
        // yields the same bytes. With a 32-bit unsigned the first step gives 3554416254, whose
        // bits 16 to 23 make the first byte 0xDC. The low bits are passed over because they repeat
        // after short periods in a generator of this form.
        state = state * 1103515245U + 12345U;
        byte = static_cast<char>((state >> 16) & 0xFF);
    }
    return bytes;
}

bool Has(const std::vector<CSchematDoc*>& documents, const CSchematDoc* document)
{
    // Compares addresses and does not look inside the document, so callers may ask about one that
    // has since been closed.
    return std::find(documents.begin(), documents.end(), document) != documents.end();
}

} // namespace

TEST(OpenExtensions, TheExtensionComesFromTheFileNameAndSaysWhatToDo)
{
    using FileClass = CSchematApp::FileClass;
    // One path with the answers expected from four calls. openCommand is the class when
    // ClassifyExtension gets true, elsewhere the class when it gets false; pictureKind is 0 for a
    // file that is no picture.
    struct Case {
        const char* path;
        const char* extension;
        FileClass openCommand;
        FileClass elsewhere;
        int pictureKind;
    };
    // Pictures, text data and PowerPoint files have a class of their own in the openCommand column
    // and fall to Other in the next. A dot in a folder name must not count, so
    // "/d/plans.v2/sketch" has no extension; neither does "/d/trailing.", and both are taken for
    // drawings. Extensions come back in capitals whatever the spelling, as with "shapes.Sgl".
    const Case cases[] = {
        {"/d/plan.sgd", "SGD", FileClass::Drawing, FileClass::Drawing, 0},
        {"/d/old.SMT", "SMT", FileClass::Drawing, FileClass::Drawing, 0},
        {"/d/plans.v2/sketch", "", FileClass::Drawing, FileClass::Drawing, 0},
        {"/d/work.sgw", "SGW", FileClass::Workspace, FileClass::Workspace, 0},
        {"/d/Blank Drawing.sgt", "SGT", FileClass::Template, FileClass::Template, 0},
        {"/d/shapes.Sgl", "SGL", FileClass::Library, FileClass::Library, 0},
        {"/d/photo.bmp", "BMP", FileClass::Picture, FileClass::Other, 1},
        {"/d/a.wmf", "WMF", FileClass::Picture, FileClass::Other, 2},
        {"/d/a.emf", "EMF", FileClass::Picture, FileClass::Other, 3},
        {"/d/a.jpg", "JPG", FileClass::Picture, FileClass::Other, 4},
        {"/d/a.gif", "GIF", FileClass::Picture, FileClass::Other, 4},
        {"/d/a.pct", "PCT", FileClass::Picture, FileClass::Other, 5},
        {"/d/a.vsd", "VSD", FileClass::Picture, FileClass::Other, 6},
        {"/d/a.dxf", "DXF", FileClass::Picture, FileClass::Other, 7},
        {"/d/scan.tiff", "TIFF", FileClass::Picture, FileClass::Other, 8},
        {"/d/scan.tif", "TIF", FileClass::Picture, FileClass::Other, 8},
        {"/d/a.png", "PNG", FileClass::Picture, FileClass::Other, 9},
        {"/d/a.tga", "TGA", FileClass::Picture, FileClass::Other, 10},
        {"/d/data.txt", "TXT", FileClass::TextData, FileClass::Other, 0},
        {"/d/talk.ppt", "PPT", FileClass::PowerPoint, FileClass::Other, 0},
        {"/d/a.xyz", "XYZ", FileClass::Other, FileClass::Other, 0},
        {"/d/trailing.", "", FileClass::Drawing, FileClass::Drawing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The extension worked out here feeds the three calls below, so one wrong result can fail
        // several checks for the same path.
        const std::string extension = CSchematApp::GetFileExtension(c.path);
        EXPECT_EQ(extension, c.extension);
        EXPECT_EQ(CSchematApp::ClassifyExtension(extension, true), c.openCommand);
        EXPECT_EQ(CSchematApp::ClassifyExtension(extension, false), c.elsewhere);
        EXPECT_EQ(CSchematApp::GetImportFileKind(extension), c.pictureKind);
    }
}

TEST(OpenExtensions, TheDialogKeepsTheFolderItShowedWithATrailingSeparator)
{
    // The folder is everything up to and including the last separator. A path that already ends in
    // one comes back unchanged, and a bare file name has no folder at all.
    EXPECT_EQ(COpenFileDialog::FolderOfPathName("/home/u/drawings/plan.sgd"), "/home/u/drawings/");
    EXPECT_EQ(COpenFileDialog::FolderOfPathName("/home/u/drawings/"), "/home/u/drawings/");
    EXPECT_EQ(COpenFileDialog::FolderOfPathName("plan.sgd"), "");
    EXPECT_EQ(COpenFileDialog::FolderOfPathName(""), "");

    // The hook is reached through a shared Get(), and this is a plain TEST with no fixture around
    // it. It is therefore reset before use and again after the dialog, so that no scripted answer
    // passes from one test to another.
    CFileDialogHook::Get().Reset();
    CFileDialogHook::Get().BeginScript();
    // An answer with no paths plays a cancelled dialog that was showing the given folder. The
    // folder has no trailing separator here, which lets the check after DoModal show that the
    // dialog adds it.
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{{}, "/srv/elsewhere"});
    COpenFileDialog dialog(TRUE, "sgd", "*.sgd", OFN_HIDEREADONLY, "All|*.*||");
    EXPECT_NE(dialog.GetFlags() & OFN_EXPLORER, 0u);
    dialog.m_strFolder = "/start/";
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_strFolder, "/srv/elsewhere/");
    CFileDialogHook::Get().Reset();

    const std::string filter = CSchematApp::BuildOpenFilter();
    EXPECT_EQ(filter.rfind("All Schemograph Files|*.sgd; *.sgt; *.sgw; *.sgl|", 0), 0u);
    EXPECT_NE(filter.find("|TIFF Files (*.tif, *.tiff)|*.tif; *tiff|"), std::string::npos);
    // The expected ending is 21 characters long, so substr takes exactly that tail. Changing the
    // text means changing the number with it. The double bar closes the filter list.
    EXPECT_EQ(filter.substr(filter.size() - 21), "All Files (*.*)|*.*||");
}

TEST_F(DocumentWindowsTest, AnOpenDrawingComesForwardAndAModifiedOneAsks)
{
    StartEmpty();
    // Both files are written before either is opened. Their names differ in letter case alone, so
    // the test needs a file system that keeps such names apart.
    const std::string plan = SaveDrawing("plan.sgd");
    const std::string upper = SaveDrawing("PLAN.sgd");
    auto* first = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(plan.c_str()));
    ASSERT_NE(first, nullptr);
    CChildFrame* frame = FrameOf(first);
    ASSERT_NE(frame, nullptr);
    // Takes the frame out of its maximized state, so that the IsZoomed check below shows that
    // opening the drawing again has maximized it.
    frame->MDIRestore();

    // The same path, also spelled with "." and "..", brings the open drawing forward.
    const std::string roundabout = m_Folder.File("./sub/../plan.sgd");
    EXPECT_EQ(m_App->OpenDocumentFile(roundabout.c_str()), first);
    EXPECT_EQ(LiveDocuments().size(), 1u);
    EXPECT_TRUE(frame->IsZoomed());
    EXPECT_EQ(Main().MDIGetActive(), frame);

    // Other letter case is another file.
    CDocument* second = m_App->OpenDocumentFile(upper.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(LiveDocuments().size(), 2u);

    // Modified: Cancel just brings it forward with its changes.
    first->SetModifiedFlag(TRUE);
    {
        CMessageBoxScript boxes;
        // The same question is answered twice in this test, here with Cancel and below with OK, so
        // the difference in outcome comes from the answer alone.
        boxes.Answer(IDCANCEL, 33256);
        EXPECT_EQ(m_App->OpenDocumentFile(plan.c_str()), first);
    }
    EXPECT_TRUE(first->IsModified());
    EXPECT_TRUE(Has(LiveDocuments(), first));
    // OK drops the changes and reads the file again.
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, 33256);
        auto* again = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(plan.c_str()));
        ASSERT_NE(again, nullptr);
        EXPECT_FALSE(again->IsModified());
        EXPECT_EQ(again->GetPathName(), plan);
    }
    // From here on first is used as an address to look for and must not be dereferenced, since its
    // document is expected to be gone.
    EXPECT_FALSE(Has(LiveDocuments(), first));
    // Still two: the drawing read again has taken the place of the first one, and the one with the
    // capital name was left alone.
    EXPECT_EQ(LiveDocuments().size(), 2u);
}

TEST_F(DocumentWindowsTest, TenMixedFilesOpenInTheDialogsOrderEachByItsKind)
{
    StartEmpty();
    // The order matters: boxes and documents are expected in this sequence, and the checks below
    // pick paths by index, such as paths[2] for c.bmp and paths[9] for the last drawing. A new
    // entry in the middle shifts those numbers.
    std::vector<std::string> paths = {
        SaveDrawing("a.sgd"),   m_Folder.File("b.sgt"),  m_Folder.File("c.bmp"),
        m_Folder.File("d.vsd"), m_Folder.File("e.xyz"),  m_Folder.File("noext"),
        SaveDrawing("g.sgd"),   m_Folder.File("h.tiff"), m_Folder.File("i.sgt"),
        SaveDrawing("plain"),
    };
    for (const char* name : {"b.sgt", "i.sgt"})
        ASSERT_TRUE(WriteBlankTemplate(m_Folder.File(name).c_str()));
    // The noise gives each of these names content that no reader should accept. For "noext" the
    // name raises no objection, because an empty extension counts as a drawing, so its refusal has
    // to come from the bytes.
    for (const char* name : {"c.bmp", "d.vsd", "e.xyz", "noext", "h.tiff"})
        m_Folder.WriteFile(name, NoiseBytes(300));
    std::filesystem::rename(m_Folder.File("plain"), m_Folder.File("plain-drawing"));
    // The list must follow the rename, or the dialog would hand over a path that no longer exists.
    paths.back() = m_Folder.File("plain-drawing");

    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{paths, m_Folder.GetPath()});
    {
        // Answers are given in the order the boxes appear. Five of the ten files raise one; the
        // three drawings and two templates must open without a question.
        CMessageBoxScript boxes;
        const std::string foreign = "Schemograph cannot open the file because it's not a "
                                    "SCHEMOGRAPH file";
        boxes.Answer(IDOK); // c.bmp, unreadable
        boxes.Answer(IDOK); // d.vsd
        boxes.Answer(IDOK, foreign); // e.xyz
        boxes.Answer(IDOK, foreign); // noext: no extension and not a document
        boxes.Answer(IDOK); // h.tiff, unreadable
        // Sends the command to the main window, so its routing is tested along with the handler.
        // Other tests here call OnFileOpen directly.
        EXPECT_TRUE(FrameworkDriver::SendCommand(&Main(), 57601));
        // This has to be an ASSERT, because the lines below index into the list of boxes.
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 5u);
        EXPECT_TRUE(ShowsPictureRefused(boxes.GetAnsweredBoxes()[0], paths[2]));
        EXPECT_TRUE(ShowsPictureRefused(boxes.GetAnsweredBoxes()[1], paths[3]));
        EXPECT_TRUE(ShowsPictureRefused(boxes.GetAnsweredBoxes()[4], paths[7]));
    }
    // A single entry shows that the dialog came up once for all ten files, with the pattern of the
    // first filter.
    EXPECT_EQ(CFileDialogHook::Get().GetAskedNames(),
              std::vector<std::string>{"*.sgd; *.sgt; *.sgw; *.sgl"});
    // a, b (from the template), g, i, and the drawing without an extension; the pictures
    // give no drawing.
    const std::vector<CSchematDoc*> documents = LiveDocuments();
    ASSERT_EQ(documents.size(), 5u);
    EXPECT_EQ(documents[0]->GetPathName(), paths[0]);
    // An empty path marks an untitled drawing. The two made from templates, at 1 and 3, must not
    // take the template's path, or a later save could overwrite the template.
    EXPECT_EQ(documents[1]->GetPathName(), "");
    EXPECT_EQ(documents[2]->GetPathName(), paths[6]);
    EXPECT_EQ(documents[3]->GetPathName(), "");
    EXPECT_EQ(documents[4]->GetPathName(), paths[9]);
}

// An unreadable picture takes the same road whether it is chosen in the Open dialog or named on
// the command line: one message that says why it cannot be opened, and no drawing.
TEST_F(DocumentWindowsTest, APictureIsRefusedAlikeFromTheDialogAndTheCommandLine)
{
    StartEmpty();
    const std::string picture = m_Folder.File("photo.png");
    m_Folder.WriteFile("photo.png", NoiseBytes(300));
    {
        SCOPED_TRACE("command line");
        CMessageBoxScript boxes;
        boxes.Answer(IDOK);
        // The call returns true although the picture is refused; the refusal shows in the box and
        // in the absence of a drawing.
        EXPECT_TRUE(m_App->OpenFileFromCommandLine(picture.c_str()));
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        EXPECT_TRUE(ShowsPictureRefused(boxes.GetAnsweredBoxes()[0], picture));
    }
    {
        SCOPED_TRACE("Open dialog");
        CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{{picture}, m_Folder.GetPath()});
        CMessageBoxScript boxes;
        boxes.Answer(IDOK);
        m_App->OnFileOpen();
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        EXPECT_TRUE(ShowsPictureRefused(boxes.GetAnsweredBoxes()[0], picture));
    }
    // Idle work runs before the count, so that anything put off until idle time is done when the
    // documents are listed.
    FrameworkDriver::RunIdle();
    EXPECT_TRUE(LiveDocuments().empty());
}

TEST_F(DocumentWindowsTest, CancellingAfterBrowsingMovesTheDrawingsFolder)
{
    StartEmpty();
    // Kept for comparison, because the first dialog shows another folder and ends with OK, which
    // must leave this value alone.
    const std::string before = m_App->m_strDrawFolder;
    // OK keeps the drawings folder, wherever the file was.
    CFileDialogHook::Get().ScriptAnswer(
        CFileDialogAnswer{{SaveDrawing("kept.sgd")}, m_Folder.GetPath()});
    m_App->OnFileOpen();
    EXPECT_EQ(m_App->m_strDrawFolder, before);
    // Cancel after browsing makes the folder shown the drawings folder.
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{{}, "/srv/drawings"});
    m_App->OnFileOpen();
    // The drawings folder is stored without a trailing separator, unlike the folder held by the
    // dialog itself.
    EXPECT_EQ(m_App->m_strDrawFolder, "/srv/drawings");
}

TEST_F(DocumentWindowsTest, NewFollowsStartUsingTemplateAndAMissingTemplateIsReported)
{
    {
        SCOPED_TRACE("without the template");
        StartEmpty();
        CSchematDoc* document = m_App->NewDocument();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetDrawing().GetPageCount(), 1);
        EXPECT_EQ(document->GetPathName(), "");
        // The test runs several sessions in one body, so it calls TearDown and SetUp by hand
        // between them. The framework calls TearDown once more after the body, which means the
        // fixture must accept a TearDown with no SetUp since the last one.
        TearDown();
    }
    {
        SCOPED_TRACE("from the start template");
        SetUp();
        ASSERT_TRUE(Start("ShowStartDlg=0\n", {"--dde"}));
        CSchematDoc* document = m_App->NewDocument();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetPathName(), "");
        // Filling the drawing from the template must not count as a change, or closing an
        // untouched new drawing would ask to save it.
        EXPECT_FALSE(document->IsModified());
        EXPECT_EQ(document->GetDrawing().GetPageCount(), 1);
        EXPECT_TRUE(FrameOf(document)->IsWindowVisible());
        TearDown();
    }
    // Both turns start with a template path that leads nowhere. In the first the setting stays
    // wrong; in the second it is put right while the sheet is open. Either way NewDocument must
    // return a drawing of one page.
    for (const bool fixedInPreferences : {false, true}) {
        SCOPED_TRACE(fixedInPreferences ? "fixed in Preferences" : "still missing");
        SetUp();
        // The folder "gone" is not created here, so the path cannot be opened.
        const std::string missing = m_Folder.File("gone/Start.sgt");
        ASSERT_TRUE(Start("ShowStartDlg=0\nTemplateFile=" + missing + "\n", {"--dde"}));
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, CannotOpen(missing).substr(0, CannotOpen(missing).size()) + "\n" +
                               "To set the right path, choose Preferences from the Edit menu "
                               "and specify the path in the Template File area.");
        CDialogScript dialogs;
        dialogs.Answer("CDefaultSheet", [&](CWnd& window) {
            auto& sheet = dynamic_cast<CDefaultSheet&>(window);
            EXPECT_EQ(sheet.GetStartPage(), 0);
            if (!fixedInPreferences)
                return IDCANCEL;
            // The setting is written directly instead of through the sheet's controls. The sheet
            // is closed with IDCANCEL in both turns, so its result does not tell them apart.
            GetAppSettings().m_strTemplateFile = TemplatePath();
            return IDCANCEL;
        });
        CSchematDoc* document = m_App->NewDocument();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetDrawing().GetPageCount(), 1);
        // One box in both turns: the missing template is reported once and not again after the
        // sheet closes.
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), 1u);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Open Template");
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.type, MB_OK | MB_ICONEXCLAMATION);
        TearDown();
    }
}

TEST_F(DocumentWindowsTest, TemplatesGiveUntitledDrawingsAndBadOnesAreReported)
{
    StartEmpty();
    // A template of two named pages with two library entries.
    const std::string flat = m_Folder.File("Two pages.sgt");
    {
        CSchematDoc source;
        // OnNewDocument supplies page 0, so it must run before the second page is added and before
        // either page is named.
        ASSERT_TRUE(source.OnNewDocument());
        auto page = std::make_unique<CPage>();
        // The new page gets its root group before the drawing takes ownership of it through the
        // move; the local pointer is empty afterwards.
        page->SetRoot(std::make_unique<CGroupFigure>());
        source.GetDrawing().AddPage(std::move(page));
        source.GetDrawing().GetPage(0)->SetName("Cover");
        source.GetDrawing().GetPage(1)->SetName("Body");
        source.RenumberPages();
        ASSERT_TRUE(
            WriteTemplateFile(source, flat.c_str(), "/lib", {"/lib/Flow.sgl", "/lib/Net.sgl"}));
    }
    // The tail is read: its libraries join the open library files.
    {
        CSchematDoc target;
        CFile file;
        ASSERT_TRUE(file.Open(flat.c_str(), CFile::modeRead));
        CArchiveEx ar(&file, CArchiveEx::load, 4096);
        // The archive must know its document before reading starts, because code that loads from
        // it can look the document up through this member.
        ar.m_pDocument = &target;
        // One name is placed in the list beforehand, so the check can tell joining from replacing:
        // it must stay first, with the template's two names after it in their stored order.
        GetOpenDocuments().m_LibraryFiles = {"/lib/Kept.sgl"};
        EXPECT_TRUE(m_App->SerializeTemplateFile(ar, target));
        EXPECT_EQ(GetOpenDocuments().m_LibraryFiles,
                  (std::vector<std::string>{"/lib/Kept.sgl", "/lib/Flow.sgl", "/lib/Net.sgl"}));
        EXPECT_EQ(GetOpenDocuments().m_strBaseFolder, "/lib");
        // The archive works on the file through a pointer, so it is closed while the file is still
        // open.
        ar.Close();
        file.Close();
    }

    // The libraries it names lie beside the template now: they open in the library bar.
    m_Folder.WriteFile("Flow.sgl", "");
    m_Folder.WriteFile("Net.sgl", "");
    CFileDialogHook::Get().ScriptAnswer(flat);
    m_App->OnBrowseTemplates();
    ASSERT_EQ(Main().GetLibraryBar()->GetLibraryCount(), 2);
    // The template stores "/lib/Net.sgl", yet the bar must hold the file of that name in the
    // template's own folder. Index 1 also shows that the stored order is kept.
    EXPECT_EQ(Main().GetLibraryBar()->GetLibraryPath(1), m_Folder.File("Net.sgl"));
    std::vector<CSchematDoc*> documents = LiveDocuments();
    ASSERT_EQ(documents.size(), 1u);
    CSchematDoc* made = documents.front();
    EXPECT_EQ(made->GetPathName(), "");
    EXPECT_FALSE(made->IsModified());
    EXPECT_EQ(made->GetDrawing().GetPageCount(), 2);
    EXPECT_EQ(made->GetPageName(1), "Body");
    EXPECT_TRUE(GetOpenDocuments().m_LibraryFiles.empty()); // read, then handed on
    // The count must be back at 0 once the template is open. It is checked again after the failed
    // templates below, so the error paths have to restore it too.
    EXPECT_EQ(GetOpenDocuments().m_nOpeningTemplate, 0);
    EXPECT_EQ(m_App->m_strTemplateFolder, m_Folder.GetPath());
    CLayerBar* tabs = FrameOf(made)->GetPageTabBar();
    ASSERT_EQ(tabs->GetTabCount(), 2);
    EXPECT_EQ(tabs->GetTab(0).name, "Cover");
    EXPECT_EQ(tabs->GetTab(1).name, "Body");

    // Browse Templates refuses a file that is not a template.
    CFileDialogHook::Get().ScriptAnswer(SaveDrawing("drawing.sgd"));
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, std::string("This isn't a Schemograph template file."));
        m_App->OnBrowseTemplates();
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Open Template");
    }

    // An empty template, a cut one, and noise.
    m_Folder.WriteFile("empty.sgt", "");
    const std::string whole = m_Folder.ReadFile("Two pages.sgt");
    // Half of a valid template begins correctly and then runs out, which leads to a different
    // report from that for the empty file and for the noise.
    m_Folder.WriteFile("cut.sgt", whole.substr(0, whole.size() / 2));
    m_Folder.WriteFile("noise.sgt", NoiseBytes(400));
    // Counted before the three failures and compared after idle work, so a half-made document left
    // behind by one of them would show.
    const std::size_t open = LiveDocuments().size();
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, CannotOpen(m_Folder.File("empty.sgt")));
        EXPECT_EQ(m_App->NewDocumentFromTemplate(m_Folder.File("empty.sgt").c_str()), nullptr);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Open Template");
    }
    {
        // A body cut short is a damaged file: the framework's report.
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC);
        EXPECT_EQ(m_App->NewDocumentFromTemplate(m_Folder.File("cut.sgt").c_str()), nullptr);
    }
    {
        // Bytes the reader refuses outright: the template cannot be opened.
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, CannotOpen(m_Folder.File("noise.sgt")));
        EXPECT_EQ(m_App->NewDocumentFromTemplate(m_Folder.File("noise.sgt").c_str()), nullptr);
        EXPECT_EQ(boxes.GetAnsweredBoxes()[0].request.caption, "Open Template");
    }
    EXPECT_EQ(GetOpenDocuments().m_nOpeningTemplate, 0);
    FrameworkDriver::RunIdle();
    EXPECT_EQ(LiveDocuments().size(), open);
}

TEST_F(DocumentWindowsTest, BadFilesAreReportedAndNothingOpenIsLost)
{
    StartEmpty();
    auto* kept = dynamic_cast<CSchematDoc*>(m_App->OpenDocumentFile(nullptr));
    ASSERT_NE(kept, nullptr);
    // The changed flag gives this drawing something to lose. After every failed open below, the
    // same document must still be there and still be marked as changed.
    kept->SetModifiedFlag(TRUE);
    const std::string good = SaveDrawing("good.sgd");
    const std::string whole = m_Folder.ReadFile("good.sgd");
    // Three kinds of damage: the last 40 bytes missing, little more than a beginning of 50 bytes,
    // and bytes that were never a drawing. All three must end in the same report.
    m_Folder.WriteFile("cut.sgd", whole.substr(0, whole.size() - 40));
    m_Folder.WriteFile("short.sgd", whole.substr(0, 50));
    m_Folder.WriteFile("noise.sgd", NoiseBytes(500));
    // A folder whose name ends like a drawing's: the path exists, but it cannot be opened as a
    // file.
    std::filesystem::create_directories(m_Folder.File("folder.sgd"));

    struct Case {
        const char* name;
        std::vector<std::string> boxes; // texts, or "#61697" for the framework's report
    };
    const std::vector<Case> cases = {
        {"missing.sgd", {CannotOpen(m_Folder.File("missing.sgd"))}},
        {"folder.sgd", {CannotOpen(m_Folder.File("folder.sgd"))}},
        // A damaged drawing is told once, by the document that read it.
        {"cut.sgd", {"#61697"}},
        {"short.sgd", {"#61697"}},
        {"noise.sgd", {"#61697"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxScript boxes;
        for (const std::string& text : c.boxes) {
            // The marker selects the form of Answer that expects a message number; other entries
            // are matched by their text.
            if (text == "#61697")
                boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC);
            else
                boxes.Answer(IDOK, text);
        }
        EXPECT_TRUE(m_App->OpenFileFromCommandLine(m_Folder.File(c.name).c_str()));
        // Checked with ASSERT before back() is used below. Each case must list at least one box,
        // since back() on an empty list is undefined.
        ASSERT_EQ(boxes.GetAnsweredBoxes().size(), c.boxes.size());
        // The caption is checked for the application's own message and not for the framework's
        // report.
        if (c.boxes.back() != "#61697") {
            EXPECT_EQ(boxes.GetAnsweredBoxes().back().request.caption, "Open");
        }
        FrameworkDriver::RunIdle();
        // The whole list is compared, so a failed document that stayed open would fail the test
        // just as a lost one would.
        EXPECT_EQ(LiveDocuments(), std::vector<CSchematDoc*>{kept});
        EXPECT_TRUE(kept->IsModified());
    }
    // A foreign extension on the command line.
    {
        m_Folder.WriteFile("notes.xyz", "text");
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, std::string("Schemograph cannot open the file because it's not a "
                                       "SCHEMOGRAPH file"));
        EXPECT_TRUE(m_App->OpenFileFromCommandLine(m_Folder.File("notes.xyz").c_str()));
    }
    // Through the Open dialog, the good files of a mixed choice still open.
    CFileDialogHook::Get().ScriptAnswer(CFileDialogAnswer{
        {m_Folder.File("noise.sgd"), good, m_Folder.File("cut.sgd")}, m_Folder.GetPath()});
    {
        // Two answers serve three files. The good one lies between the bad ones, which shows that
        // a failure neither stops the loop nor undoes what follows.
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC); // noise.sgd
        boxes.Answer(IDOK, AFX_IDP_FAILED_TO_OPEN_DOC); // cut.sgd
        m_App->OnFileOpen();
        EXPECT_EQ(boxes.GetAnsweredBoxes().size(), 2u);
    }
    FrameworkDriver::RunIdle();
    ASSERT_EQ(LiveDocuments().size(), 2u);
    // Documents are listed in the order they were opened, so the good file comes after the drawing
    // kept from the start.
    EXPECT_EQ(LiveDocuments()[1]->GetPathName(), good);
}

TEST_F(DocumentWindowsTest, TheStartupBlankGivesWayOnlyToASuccessfulOpen)
{
    // goodFile decides whether the path can be opened, touchBlank whether the blank is marked as
    // changed first, and blankStays whether it should still be open at the end.
    struct Case {
        const char* name;
        bool goodFile;
        bool touchBlank;
        bool blankStays;
    };
    const Case cases[] = {
        {"a good file replaces the untouched blank", true, false, false},
        {"a failed open keeps it", false, false, true},
        {"a blank the user drew in stays", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp before the body, so the first turn runs it a second
        // time with no TearDown between. The fixture must allow for that.
        SetUp();
        const std::string path =
            c.goodFile ? SaveDrawing("file.sgd") : m_Folder.File("missing.sgd");
        ASSERT_TRUE(Start("ShowStartDlg=0\nStartUsingTemplate=0\n"));
        // Makes sure the session did start with a blank that can give way; without it the check at
        // the end would prove nothing.
        ASSERT_EQ(GetOpenDocuments().m_nStartupBlank, 1);
        CSchematDoc* blank = LiveDocuments().front();
        if (c.touchBlank)
            blank->SetModifiedFlag(TRUE);
        CMessageBoxScript boxes;
        // An answer is scripted for the missing file alone, because a good file should open
        // without a box.
        if (!c.goodFile)
            boxes.Answer(IDOK, CannotOpen(path));
        m_App->OpenFileFromCommandLine(path.c_str());
        FrameworkDriver::RunIdle();
        // The blank may be closed by now, so it is looked up by address and not used.
        EXPECT_EQ(Has(LiveDocuments(), blank), c.blankStays);
        TearDown();
    }
}

TEST_F(DocumentWindowsTest, AFileHeldByAnotherProgramAsksToRetry)
{
    StartEmpty();
    const std::string path = SaveDrawing("held.sgd");
    OFSTRUCT record;
    // Stands in for the other program: the handle stays open and denies writing to everyone else
    // until it is closed below.
    const HFILE holder = OpenFile(path.c_str(), &record, OF_READWRITE | OF_SHARE_DENY_WRITE);
    ASSERT_NE(holder, HFILE_ERROR);
    {
        CMessageBoxScript boxes;
        // Retry leads to a second attempt while the file is still held, so a second box follows.
        // Cancel there ends the attempts, and the call returns null.
        boxes.Answer(IDRETRY);
        boxes.Answer(IDCANCEL);
        EXPECT_EQ(m_App->OpenDocumentFile(path.c_str()), nullptr);
        const auto answered = boxes.GetAnsweredBoxes();
        ASSERT_EQ(answered.size(), 2u);
        EXPECT_EQ(answered[0].request.caption, "Open");
        EXPECT_EQ(answered[0].request.type, MB_RETRYCANCEL | MB_ICONHAND);
        // The first box carries the stop sign and the one after a retry the information sign, with
        // the same two buttons.
        EXPECT_EQ(answered[1].request.type, MB_RETRYCANCEL | MB_ICONASTERISK);
        EXPECT_NE(answered[0].request.text.find("being used by another process"),
                  std::string::npos);
    }
    // Releases the file with the counterpart of OpenFile. The last check then shows that the
    // earlier refusals left nothing behind that blocks a normal open.
    _lclose(holder);
    EXPECT_NE(m_App->OpenDocumentFile(path.c_str()), nullptr);
}
