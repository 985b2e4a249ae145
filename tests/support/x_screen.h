#pragma once

// Reading what the program showed on an X server (xvfb-run): window dumps of xwd, the PPM
// pictures the program writes, and the answers of xwininfo.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CSchematDoc;
class CSchematView;

struct CScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, rows from the top

    /// The pixel at (x, y); 0xFF000000 outside the image.
    std::uint32_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFF000000u;
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

/// A true-colour X window dump (xwd) in Z format; FALSE for anything else.
bool ReadXwd(const std::filesystem::path& path, CScreenImage& image);

/// A binary PPM (P6, maximum 255) as the program writes it.
bool ReadPpm(const std::filesystem::path& path, CScreenImage& image);

/// The lines of a text file.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

/// Whether the window tree (xwininfo -root -tree) holds a window of exactly this name.
bool HasWindowNamed(const std::filesystem::path& tree, const std::string& name);

/// A number of xwininfo's answer for one window ("  Width: 1024"); -1 when missing.
int WindowInfo(const std::filesystem::path& info, const std::string& label);

/// Fails the test unless xvfb-run, xwd and xwininfo are installed (scripts/deps).
void RequireXTools();

// ---- checks that play the mouse and keys with xdotool

/// The box of some pixels of a screen image (right and bottom excluded) and how many there are.
struct CPixelBox {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    long count = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

/// The box of the pixels of exactly the colour inside the area [left, right) x [top, bottom).
CPixelBox FindColor(const CScreenImage& screen, std::uint32_t pixel, int left = 0, int top = 0,
                    int right = 1 << 30, int bottom = 1 << 30);

/// How many pixels of [left, right) x [top, bottom) differ between the two images.
long CountDifferences(const CScreenImage& first, const CScreenImage& second, int left, int top,
                      int right, int bottom);

/// Where the part [left, right) x [top, bottom) of the screen shows exactly in the picture: the
/// offset (dx, dy) such that picture(x + dx, y + dy) == screen(x, y) over the whole part, with
/// |dx| and |dy| at most `reach`; (-1 << 30, -1 << 30) when nowhere.
std::pair<int, int> FindInPicture(const CScreenImage& screen, int left, int top, int right,
                                  int bottom, const CScreenImage& picture, int reach);

/// The shell lines that start the program under the X server with the configuration folder
/// (XDG_CONFIG_HOME) and the quoted arguments, wait for its main window, and leave the process
/// in $program and the window in $id; then `settle` seconds more for the first paint.
std::string StartProgramLines(const std::string& configFolder, const std::string& arguments,
                              const std::string& treeFile, double settle);

/// The shell lines that end the program started by StartProgramLines and exit with the status
/// of the last screen dump ($status).
std::string EndProgramLines();

/// Runs the shell script under a new X server of one 1024 x 768 x 24 screen;
/// true when it exits with 0.
bool RunUnderXvfb(const std::string& script);

/// The shell command that runs `command` under a private X server with the given screen
/// (tests/data/support/xvfb_run.sh: the server picks its own free display, so checks may run side
/// by side); a run that has not ended after five minutes is stopped and fails.
std::string XvfbCommand(const std::string& command, const std::string& screen = "1024x768x24");

/// Fails the test unless xdotool is installed besides the X tools (scripts/deps).
void RequireXdotool();

// ---- the program started on a drawing

/// A rectangle of a screen check's drawing: its box on the first page (0.1 mm, origin at the
/// page's top left) and the colour it is filled with.
struct CFilledRectangle {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    std::uint32_t color = 0; // 0x00RRGGBB, as the screen shows it
};

/// What a screen check's drawing holds: the filled rectangles on its first page, how many
/// (empty) pages follow, and the page size (0: the new document's).
struct CScreenDrawing {
    std::vector<CFilledRectangle> rectangles;
    int pages = 1;
    int pageWidth = 0;
    int pageHeight = 0;
};

/// Saves the drawing at the path as the program saves it; a failure fails the test.
void WriteScreenDrawing(const std::string& path, const CScreenDrawing& drawing);
/// Builds the drawing in a new document, as WriteScreenDrawing does before it saves; the
/// figures are made without a view, as an import makes them.
void BuildScreenDrawing(CSchematDoc& document, const CScreenDrawing& drawing);

/// The settings of a quiet start: no start dialog and no template asked for.
inline constexpr const char* kQuietStartSettings = "ShowStartDlg=0\nStartUsingTemplate=0\n";

/// The program of a screen check, kept in a folder: its settings under
/// "config/Schemograph/Schemograph.ini" (section "[Default values]"), the drawing it starts
/// on, and the scripts that play it under a private X server.
class CScreenProgram {
public:
    /// Writes the settings: the lines of "[Default values]".
    explicit CScreenProgram(std::filesystem::path folder,
                            const std::string& settings = kQuietStartSettings);

    /// Saves the drawing in the folder under the name; the program starts on it from then on.
    void WriteDrawing(const std::string& name, const CScreenDrawing& drawing = {});
    /// The path of the drawing the program starts on; empty before WriteDrawing.
    const std::string& Drawing() const { return m_Drawing; }
    /// The path of a file in the folder.
    std::string File(const std::string& name) const;
    /// The program sees only the fonts of WritePinnedFontConfig from then on, so that what it
    /// shows does not depend on the fonts a machine happens to have.
    void PinFonts();

    /// The shell lines that start the program on the drawing (StartProgramLines): $program, $id
    /// and $status are set after `settle` seconds.
    std::string StartLines(double settle) const;
    /// Plays the lines between the start (with `settle` seconds) and the end under a new X
    /// server of the screen; true when the script exits with 0, which is the last screen
    /// dump's status unless the lines set $status. Every play starts on the drawing as the
    /// first play after WriteDrawing found it, whatever an earlier play saved into it.
    bool Play(const std::string& lines, double settle,
              const std::string& screen = "1024x768x24") const;

private:
    std::filesystem::path m_Folder;
    std::string m_Drawing;
    std::string m_Environment; // shell lines run before the program starts
};

/// Writes a font configuration into the folder and gives its path: the program sees only the
/// DejaVu faces of fonts-dejavu-core (scripts/deps), copied into the folder, with DejaVu Sans as
/// the desktop's font, greyscale anti-aliasing and slight hinting. A face that is missing fails
/// the test.
std::string WritePinnedFontConfig(const std::filesystem::path& folder);

/// The shell line that dumps the whole screen to the path; a failed dump sets $status to 1.
std::string ScreenDumpLine(const std::string& path);

/// Shell lines that wait up to 20 s for a visible window whose name matches the pattern (an
/// xdotool --name pattern: "^Open$" for exactly "Open") and give it the focus; $dialog holds
/// the window, and $status becomes `failure` when it does not come.
std::string WaitForDialogFocusLines(const std::string& pattern, int failure);

/// The saved drawing painted by a drawing view off the screen, 1400 x 1000 pixels, large enough
/// for a whole page of a screen check; `prepare` (when given) sets the view up first, such as
/// selecting figures, and the view is painted afresh after it.
CScreenImage PaintedDrawing(const std::string& path,
                            const std::function<void(CSchematView&)>& prepare = {});
/// The same for a document already open or built.
CScreenImage PaintedDocument(CSchematDoc& document,
                             const std::function<void(CSchematView&)>& prepare = {});
/// What the view's window shows now (1400 x 1000 pixels, as PaintedDrawing's view), without
/// painting it afresh.
CScreenImage ViewPixels(CSchematView& view);
