#pragma once

#include "platform/win_types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The dialog template of the progress window.
inline constexpr UINT IDD_PROGRESS = 256;

/// What one progress window went through, kept while recording is on (tests).
struct CProgressRecord {
    std::string caption;
    std::string text;
    int lower = 0;
    int upper = 0;
    int position = 0;
    int steps = 0; // calls of StepIt
    BOOL created = FALSE;
    BOOL shown = FALSE;
    BOOL destroyed = FALSE;
};

class CWnd;

/// The modeless "Process..." window: a line of text over a progress bar. Callers create it,
/// show it, give it a caption, a range and steps, then destroy it.
///
/// The window has no message loop of its own: setting its text, its range or its position and
/// stepping repaint it at once, and no event of the program is processed meanwhile (no input,
/// no timer, no posted work), so nothing can re-enter the command that runs it. Without a
/// widget application (a command-line run) the window keeps its state without showing
/// anything.
class CProgressDlg {
public:
    CProgressDlg();
    /// A window placed over the parent's window (the screen's centre for none).
    explicit CProgressDlg(CWnd* parent);
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;
    ~CProgressDlg();

    /// Makes the window, hidden, with the caption "Process...", the range 0 to 100 and the
    /// step 1. FALSE when it already exists.
    BOOL Create();
    BOOL ShowWindow(int show);
    BOOL DestroyWindow();
    BOOL IsWindowVisible() const;

    void SetWindowText(std::string_view caption);
    std::string GetWindowText() const;
    /// The line of text above the bar.
    void SetText(std::string_view text);

    /// The bar's range. An upper bound below the lower one is taken as the lower one; the
    /// position is brought into the range.
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    void SetStep(int step);
    /// Advances the bar by the step; past the upper bound it starts again from the lower one.
    /// Returns the position before the step.
    int StepIt();
    int SetPos(int position);
    int GetPos() const;

    /// While records are given, every window made from now on appends its record to them and
    /// keeps it up to date (also after the window is deleted). Null stops recording.
    static void SetRecorder(std::vector<CProgressRecord>* records);

private:
    struct Impl;

    CProgressRecord* Record();
    void UpdateBar();
    /// Paints the shown window now, without processing any event.
    void RepaintNow();

    std::unique_ptr<Impl> m_pImpl;
    CWnd* m_pParent = nullptr;
    std::string m_strCaption = "Process...";
    std::string m_strText;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    int m_nStep = 1;
    BOOL m_bCreated = FALSE;
    BOOL m_bVisible = FALSE;
    std::vector<CProgressRecord>* m_pRecords = nullptr; // the recorder when this window was made
    std::size_t m_nRecord = 0;
};
