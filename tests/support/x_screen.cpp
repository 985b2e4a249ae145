/*
 * Runs the built program on a virtual X screen and judges the pixels it shows. CScreenProgram
 * prepares a folder with settings, fonts and a drawing; its Play joins StartLines, the caller's
 * lines and EndProgramLines into one shell script, whose parts share the variables program, id and
 * status, and runs it through XvfbCommand. The dumps a script leaves are read back into
 * CScreenImage and searched or compared there. PaintedDrawing and PaintedDocument paint a document
 * off-screen in the test's own process, in the same pixel layout, so that both can be compared.
 */
#include "x_screen.h"

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "geometry/figure_draw_fixtures.h"
#include "platform/framework/frame_wnd.h"
#include "test_paths.h"
#include "view/schemat_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <sys/wait.h>

namespace {

/// The status of a play script whose program showed no window.
constexpr int kNoWindowStatus = 3;
/// The ending of the copy of the drawing as the first play found it.
constexpr const char* kStartCopy = ".start";

std::vector<unsigned char> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes, most significant first, so `at + 3` must lie inside the bytes; the caller
// checks the size beforehand.
std::uint32_t BigEndian(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Counts the zero bits below the mask's lowest set bit: 0x00FF0000 gives 16. A zero mask gives 0
// instead of looping for ever.
int ShiftOf(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

// Reads a dump of xwd into pixels of the form 0xRRGGBB. The image's width and height are written
// before they are checked, so after a false answer the image must not be used.
bool ReadXwd(const std::filesystem::path& path, CScreenImage& image)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    // The fixed part of an XWD header is 25 words of 4 bytes, so the fields below can be read
    // without further checks.
    if (bytes.size() < 100)
        return false;
    const std::uint32_t headerSize = BigEndian(bytes, 0);
    const std::uint32_t format = BigEndian(bytes, 8);
    image.width = static_cast<int>(BigEndian(bytes, 16));
    image.height = static_cast<int>(BigEndian(bytes, 20));
    const std::uint32_t byteOrder = BigEndian(bytes, 28);
    const std::uint32_t bitsPerPixel = BigEndian(bytes, 44);
    const std::uint32_t bytesPerLine = BigEndian(bytes, 48);
    const std::uint32_t masks[3] = {BigEndian(bytes, 56), BigEndian(bytes, 60),
                                    BigEndian(bytes, 64)};
    const std::uint32_t colours = BigEndian(bytes, 76);
    const std::uint32_t bytesPerPixel = bitsPerPixel / 8;
    // Format 2 is ZPixmap, in which the whole pixels of a row follow each other. The limits also
    // keep the size sums below from overflowing.
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || image.width <= 0 ||
        image.height <= 0 || image.width > 10000 || image.height > 10000 || colours > 65536)
        return false;
    // The header size includes the window's name, and the colour table of 12 bytes an entry lies
    // before the pixels. A header of 107 bytes with 256 colours puts them at 107 + 3072 = 3179.
    const std::size_t start = std::size_t{headerSize} + std::size_t{colours} * 12;
    // Rows may be padded, so a line may be longer than its pixels but not shorter. Together the
    // two tests keep every read below inside the file.
    if (bytes.size() < start + std::size_t{bytesPerLine} * static_cast<std::size_t>(image.height) ||
        std::size_t{bytesPerLine} < static_cast<std::size_t>(image.width) * bytesPerPixel)
        return false;
    image.pixels.clear();
    image.pixels.reserve(static_cast<std::size_t>(image.width) *
                         static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p =
                &bytes[start + std::size_t{bytesPerLine} * static_cast<std::size_t>(y) +
                       static_cast<std::size_t>(x) * bytesPerPixel];
            std::uint32_t value = 0;
            // Order 0 has the least significant byte first: the bytes 33 22 11 00 (hex) become
            // 0x00112233. The other order takes the same bytes from the far end.
            for (std::uint32_t i = 0; i < bytesPerPixel; ++i)
                value |= std::uint32_t{byteOrder == 0 ? p[i] : p[bytesPerPixel - 1 - i]} << (8 * i);
            std::uint32_t rgb = 0;
            // The masks come in the order red, green, blue, so with 8-bit masks the first ends in
            // bits 16 to 23 and the last in bits 0 to 7.
            for (const std::uint32_t mask : masks)
                rgb = (rgb << 8) | ((value & mask) >> ShiftOf(mask));
            image.pixels.push_back(rgb);
        }
    }
    return true;
}

bool ReadPpm(const std::filesystem::path& path, CScreenImage& image)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    // Only the first 64 bytes are parsed as text, which spares a copy of all the pixels. A comment
    // in the header makes a number fail to parse and the file is refused.
    std::istringstream head(
        std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64)));
    std::string magic;
    int maximum = 0;
    head >> magic >> image.width >> image.height >> maximum;
    if (!head || magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0 ||
        image.width > 100000 || image.height > 100000)
        return false;
    // One white space separates the largest value from the pixels. After "P6", "1400 1000" and
    // "255" on lines of their own the stream stands at 16, so the pixels start at 17.
    const auto start = static_cast<std::size_t>(head.tellg()) + 1;
    const std::size_t count =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (bytes.size() < start + count * 3)
        return false;
    image.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* rgb = &bytes[start + i * 3];
        image.pixels[i] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
    return true;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool HasWindowNamed(const std::filesystem::path& tree, const std::string& name)
{
    // xwininfo prints titles in quotes, so with the quotes the whole title must match: "Page" does
    // not find a window called "Page 1".
    const std::string quoted = "\"" + name + "\"";
    for (const std::string& line : ReadLines(tree)) {
        if (line.find(quoted) != std::string::npos)
            return true;
    }
    return false;
}

// Answers the number after the first "label:" in a saved xwininfo report, so "Width" on the line
// "Width: 800" gives 800. It is -1 when no line has the label, which is also what a missing file
// gives.
int WindowInfo(const std::filesystem::path& info, const std::string& label)
{
    for (const std::string& line : ReadLines(info)) {
        const std::size_t at = line.find(label + ":");
        if (at != std::string::npos)
            return std::atoi(line.c_str() + at + label.size() + 1);
    }
    return -1;
}

void RequireXTools()
{
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null && command -v xwd >/dev/null && "
                          "command -v xwininfo >/dev/null"),
              0)
        << "xvfb-run, xwd and xwininfo are needed: the packages xvfb, x11-apps and x11-utils "
           "(scripts/deps)";
}

// ---- checks that play the mouse and keys with xdotool

CPixelBox FindColor(const CScreenImage& screen, std::uint32_t pixel, int left, int top, int right,
                    int bottom)
{
    // The area is clipped to the screen, so a caller may name one that reaches beyond it. The
    // right and bottom edges of the box are exclusive.
    CPixelBox box;
    for (int y = std::max(top, 0); y < std::min(bottom, screen.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, screen.width); ++x) {
            if (screen.At(x, y) != pixel)
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
            ++box.count;
        }
    }
    return box;
}

// The area is not clipped here, unlike in FindColor, so it must lie inside both images.
long CountDifferences(const CScreenImage& first, const CScreenImage& second, int left, int top,
                      int right, int bottom)
{
    long count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (first.At(x, y) != second.At(x, y))
                ++count;
        }
    }
    return count;
}

// Looks for the screen's rectangle in the picture and answers the offset (dx, dy) at which every
// pixel is equal. The picture must hold the rectangle moved by `reach` in each direction, as
// nothing is clipped. Offsets are tried from (-reach, -reach) row by row and the first match wins,
// not the nearest: a rectangle of one colour on a ground of that colour answers (-reach, -reach).
// The area should therefore hold something distinctive.
std::pair<int, int> FindInPicture(const CScreenImage& screen, int left, int top, int right,
                                  int bottom, const CScreenImage& picture, int reach)
{
    const auto matches = [&](int dx, int dy) {
        // A few pixels first, so that most offsets are refused at once.
        for (int y = top; y < bottom; y += 7) {
            for (int x = left; x < right; x += 5) {
                if (picture.At(x + dx, y + dy) != screen.At(x, y))
                    return false;
            }
        }
        // The coarse grid can only refuse; a difference between its points, such as at (left + 1,
        // top), is found here.
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (picture.At(x + dx, y + dy) != screen.At(x, y))
                    return false;
            }
        }
        return true;
    };
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            if (matches(dx, dy))
                return {dx, dy};
        }
    }
    // Lies far outside any sensible reach, so that it cannot be taken for an offset, as (0, 0) or
    // (-1, -1) could.
    return {-1 << 30, -1 << 30};
}

// Writes the shell lines that start the program in the background and wait for a window whose
// title starts with Schemograph: 300 tries with 0.1 s between them, so at least 30 s. The window's
// number stays in $id and the process in $program for the lines that follow. The paths stand in
// plain single quotes and so must not contain one, while `arguments` goes in as it is and must be
// quoted by the caller.
std::string StartProgramLines(const std::string& configFolder, const std::string& arguments,
                              const std::string& treeFile, double settle)
{
    // The checks judge the screen: a leak report at File > Exit would only slow the end.
    return "ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" + configFolder +
           "' QT_QPA_PLATFORM=xcb '" + std::string(SCHEMOGRAPH_PROGRAM) + "' " + arguments +
           " &\n"
           "program=$!\n"
           "id=\n"
           "for i in $(seq 300); do xwininfo -root -tree > '" +
           treeFile + "'; id=$(grep '\"Schemograph' '" + treeFile +
           "' | head -n 1 | awk '{print $1}'); [ -n \"$id\" ] && break; sleep 0.1; done\n"
           // A program that shows no window ends the script at once, with its own status.
           "if [ -z \"$id\" ]; then kill $program 2>/dev/null; wait $program; exit " +
           std::to_string(kNoWindowStatus) +
           "; fi\n"
           "sleep " +
           std::to_string(settle) +
           "\n"
           "xdotool windowactivate --sync \"$id\" 2>/dev/null; xdotool windowfocus --sync \"$id\"\n"
           "status=0\n";
}

// The script ends with $status, which the played lines set, and not with the status of the
// program, which has just been killed.
std::string EndProgramLines()
{
    return "kill $program\n"
           "wait $program\n"
           "exit $status\n";
}

// After 300 s timeout asks the run to end and 10 s later kills it, so a hanging program cannot
// hold up the tests. The command is put in as shell text, so its paths must already be quoted.
std::string XvfbCommand(const std::string& command, const std::string& screen)
{
    return "timeout -k 10 300 sh '" + std::string(SCHEMOGRAPH_TEST_DATA) +
           "/support/xvfb_run.sh' " + screen + " " + command;
}

bool RunUnderXvfb(const std::string& script)
{
    return std::system(XvfbCommand("sh '" + script + "'").c_str()) == 0;
}

void RequireXdotool()
{
    // A failed assertion there leaves only RequireXTools, so a missing xdotool is still reported
    // as well.
    RequireXTools();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is needed: the package xdotool (scripts/deps)";
}

// ---- the program started on a drawing

void WriteScreenDrawing(const std::string& path, const CScreenDrawing& drawing)
{
    CSchematDoc document;
    BuildScreenDrawing(document, drawing);
    ASSERT_TRUE(document.OnSaveDocument(path.c_str())) << path;
}

// Fills the document with the drawing's pages and puts all its rectangles on page 0. A page size
// of 0 or less keeps the one the new document has.
void BuildScreenDrawing(CSchematDoc& document, const CScreenDrawing& drawing)
{
    ASSERT_TRUE(document.OnNewDocument());
    CDrawing& content = document.GetDrawing();
    if (drawing.pageWidth > 0)
        content.SetPageWidth(drawing.pageWidth);
    if (drawing.pageHeight > 0)
        content.SetPageHeight(drawing.pageHeight);
    // The new document already has page 0, so the count starts at 1: three pages add the ids 1 and
    // 2.
    for (int id = 1; id < drawing.pages; ++id) {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        page->SetId(id);
        content.AddPage(std::move(page));
    }
    document.RenumberPages();

    // Each colour takes the next entry of the drawing's colours from 2 on.
    std::vector<std::uint32_t> colors;
    CGroupFigure& root = *content.GetPage(0)->GetRoot();
    for (const CFilledRectangle& rectangle : drawing.rectangles) {
        auto known = std::find(colors.begin(), colors.end(), rectangle.color);
        if (known == colors.end()) {
            // The iterator is taken again because push_back may move the vector. The first colour
            // makes the size 1 and goes to entry 2, the second to entry 3; SetFillForegnd below
            // reaches the same entries as index + 2.
            colors.push_back(rectangle.color);
            known = colors.end() - 1;
            content.SetColor(static_cast<BYTE>(colors.size() + 1),
                             RGB((rectangle.color >> 16) & 0xFF, (rectangle.color >> 8) & 0xFF,
                                 rectangle.color & 0xFF));
        }
        auto owned = std::make_unique<CProbeGeometryFigure>(&root, CDPoint());
        // The reference is taken before the ownership moves to the root; the figure itself stays
        // where it is on the heap.
        CProbeGeometryFigure& figure = *owned;
        root.AddChild(std::move(owned));
        figure.ClearSections();
        Place(figure, {.width = rectangle.width,
                       .height = rectangle.height,
                       .originX = rectangle.left,
                       .originY = rectangle.top});
        figure.SetParentTransform(root.GetChildTransform());
        figure.SetTrackMode(-1);
        figure.AddRectangle(0, 0, rectangle.width, rectangle.height);
        figure.SetFillPattern(1);
        figure.SetFillForegnd(static_cast<int>(known - colors.begin()) + 2);
        figure.Refresh();
    }
}

CScreenProgram::CScreenProgram(std::filesystem::path folder, const std::string& settings)
    : m_Folder(std::move(folder))
{
    // StartLines names this config folder as XDG_CONFIG_HOME, so the program finds these settings
    // and not the user's own. The caller's settings are lines that belong under the heading
    // written first.
    std::filesystem::create_directories(m_Folder / "config/Schemograph");
    std::ofstream(m_Folder / "config/Schemograph/Schemograph.ini", std::ios::binary)
        << "[Default values]\n"
        << settings;
}

void CScreenProgram::WriteDrawing(const std::string& name, const CScreenDrawing& drawing)
{
    m_Drawing = File(name);
    WriteScreenDrawing(m_Drawing, drawing);
    // Without this, the next Play would put the copy of an earlier drawing of this name back over
    // the new one.
    std::filesystem::remove(m_Drawing + kStartCopy);
}

std::string CScreenProgram::File(const std::string& name) const
{
    return (m_Folder / name).string();
}

void CScreenProgram::PinFonts()
{
    // StartLines puts this export before the program's start, so PinFonts has an effect only on
    // plays that come after it.
    m_Environment = "export FONTCONFIG_FILE='" + WritePinnedFontConfig(m_Folder / "fonts") + "'\n";
}

// Copies six DejaVu faces into the folder and writes a font configuration that lists this folder
// alone, so that text looks the same whatever fonts the machine has. The smoothing and hinting are
// fixed for the same reason, and the cache has its own folder.
std::string WritePinnedFontConfig(const std::filesystem::path& folder)
{
    const std::filesystem::path faces = "/usr/share/fonts/truetype/dejavu";
    std::filesystem::create_directories(folder / "cache");
    for (const char* face :
         {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf",
          "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}) {
        std::error_code error;
        std::filesystem::copy_file(faces / face, folder / face,
                                   std::filesystem::copy_options::overwrite_existing, error);
        // A missing face fails the test, but the loop goes on and names each of the others that is
        // missing too.
        EXPECT_FALSE(error) << (faces / face).string()
                            << " is needed: the package fonts-dejavu-core (scripts/deps)";
    }
    const std::filesystem::path config = folder / "fonts.conf";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is handed out.
    std::ofstream(config, std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>" << folder.string() << "</dir>\n"
        << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n"
        << "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer>"
           "</alias>\n"
        << "  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer>"
           "</alias>\n"
        << "  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family>"
           "</prefer></alias>\n"
        << "  <match target=\"font\">\n"
           "    <edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>\n"
           "    <edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>\n"
           "    <edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit>\n"
           "    <edit name=\"rgba\" mode=\"assign\"><const>none</const></edit>\n"
           "  </match>\n"
        << "</fontconfig>\n";
    return config.string();
}

std::string CScreenProgram::StartLines(double settle) const
{
    return m_Environment + StartProgramLines(File("config"),
                                             m_Drawing.empty() ? "" : "'" + m_Drawing + "'",
                                             File("tree.txt"), settle);
}

// Writes the script and runs it, and is true only when it ended with status 0. The played lines
// should not set status to 3: that is kNoWindowStatus, and the whole script would be played again
// as if no window had shown.
bool CScreenProgram::Play(const std::string& lines, double settle, const std::string& screen) const
{
    const std::string script = File("play.sh");
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << StartLines(settle) << lines << EndProgramLines();
    // Every play starts on the drawing as the first play found it: a play that saved into it
    // (Ctrl+S) and then failed must not hand its figures to the play tried after it.
    const std::string start = m_Drawing + kStartCopy;
    // The first run finds no copy and makes one; each later run, whether a retry or a new Play,
    // copies it back over the drawing.
    const auto restart = [&] {
        if (m_Drawing.empty())
            return;
        const auto copy = std::filesystem::copy_options::overwrite_existing;
        if (std::filesystem::exists(start))
            std::filesystem::copy_file(start, m_Drawing, copy);
        else if (std::filesystem::exists(m_Drawing))
            std::filesystem::copy_file(m_Drawing, start, copy);
    };
    // A window that never showed is tried again on a new server: the server may have named a
    // display that went away under the program.
    for (int attempt = 1;; ++attempt) {
        restart();
        const int result = std::system(XvfbCommand("sh '" + script + "'", screen).c_str());
        // Only a normal exit with status 3 is worth another try, and the third try is the last. A
        // run that timeout stops ends with another status and is not repeated.
        if (result == -1 || !WIFEXITED(result) || WEXITSTATUS(result) != kNoWindowStatus ||
            attempt == 3)
            return result == 0;
    }
}

// Three failed dumps set status to 1, but the script goes on, so the lines after it still run.
std::string ScreenDumpLine(const std::string& path)
{
    // A window that goes away while xwd reads the screen fails the dump (BadDrawable): the
    // dump is tried again on the screen as it then stands.
    return "dumped=0; for i in 1 2 3; do xwd -root -silent -out '" + path +
           "' && { dumped=1; break; }; sleep 0.5; done; [ $dumped = 1 ] || status=1\n";
}

// Looks 200 times, 0.1 s apart, for a visible window whose name matches the pattern, which xdotool
// reads as a regular expression. When none comes, status becomes `failure` and the script still
// goes on; the window's number stays in $dialog for the lines after it.
std::string WaitForDialogFocusLines(const std::string& pattern, int failure)
{
    return "dialog=\nfor i in $(seq 200); do dialog=$(xdotool search --onlyvisible --name '" +
           pattern +
           "' | head -n 1); [ -n \"$dialog\" ] && break; sleep 0.1; done\n"
           "[ -z \"$dialog\" ] && status=" +
           std::to_string(failure) +
           "\nsleep 1\nxdotool windowfocus --sync \"$dialog\" 2>/dev/null\n";
}

namespace {

// The off-screen view's size: a whole page of a screen check.
constexpr int kPaintedWidth = 1400;
// ViewPixels reads exactly this size, so the view it is given must be at least as large.
constexpr int kPaintedHeight = 1000;

} // namespace

CScreenImage PaintedDrawing(const std::string& path,
                            const std::function<void(CSchematView&)>& prepare)
{
    CSchematDoc document;
    // A drawing that does not open fails the test without ending it; the document is painted as it
    // then stands.
    EXPECT_TRUE(document.OnOpenDocument(path.c_str())) << path;
    return PaintedDocument(document, prepare);
}

CScreenImage PaintedDocument(CSchematDoc& document,
                             const std::function<void(CSchematView&)>& prepare)
{
    // Declared before the view, which has it as parent, so that it is destroyed after the view.
    CFrameWnd frame;
    const int bar = CFrameWnd::kScrollBarSize;
    frame.CreateFrame(RECT{0, 0, kPaintedWidth + bar, kPaintedHeight + bar}, nullptr, true);
    CSchematView view;
    view.Create(0, RECT{0, 0, kPaintedWidth, kPaintedHeight}, &frame, 1, &document);
    view.OnInitialUpdate();
    // Runs after OnInitialUpdate, so that the view's first set-up cannot undo what it changes, and
    // before the painting, so that the picture shows it.
    if (prepare)
        prepare(view);
    // Marks the whole view for painting and paints it at once, since no message loop runs here to
    // do so before the pixels are read.
    view.Invalidate(FALSE);
    view.UpdateWindow();
    return ViewPixels(view);
}

CScreenImage ViewPixels(CSchematView& view)
{
    CScreenImage image;
    image.width = kPaintedWidth;
    image.height = kPaintedHeight;
    image.pixels.reserve(static_cast<std::size_t>(kPaintedWidth) * kPaintedHeight);
    for (int y = 0; y < kPaintedHeight; ++y) {
        for (int x = 0; x < kPaintedWidth; ++x) {
            const COLORREF color = view.GetWindowPixel(x, y);
            // COLORREF has red in the lowest byte; the pixels are turned into 0xRRGGBB, as ReadXwd
            // and ReadPpm give them, so that the images can be compared directly.
            image.pixels.push_back((std::uint32_t{GetRValue(color)} << 16) |
                                   (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color));
        }
    }
    return image;
}
