#pragma once

/// Shows the wait cursor for as long as it lives (the framework's CWaitCursor). Nested
/// instances keep the cursor until the outermost one goes. The number of times the cursor was
/// put up is counted, so that a test can see that a long operation showed it.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    /// Puts the cursor up (the first time) and takes it down (the last time) without an
    /// object, for pairs of calls that span more than one scope.
    static void Begin();
    static void End();

    /// Whether a wait cursor is up now.
    static bool IsShown();
    /// How many times the wait cursor has been put up since the program started.
    static int GetShowCount();
};
