#pragma once

#include <string>
#include <string_view>

/// The program's help window: a browser of the help folder's pages with Back, Forward and
/// Contents. There is one; showing a page brings it up.

/// Shows the page (a "file://" address, with an anchor when given) and brings the window to the
/// top; FALSE without a window system or for another address. The contents are the
/// "index.html" of the help folder (the folder holding "HelpHtml", else the page's own).
bool ShowHelpWindowPage(std::string_view fileUrl);

/// What the help window shows now.
struct CHelpWindowState {
    bool exists = false;
    bool visible = false;
    std::string source; // the address of the page shown
    std::string title;  // the page's title
    std::string text;   // the page's text without markup
    bool canGoBack = false;
    bool canGoForward = false;
};
CHelpWindowState GetHelpWindowState();

/// The three buttons of the window.
void HelpWindowBack();
void HelpWindowForward();
void HelpWindowContents();

/// Closes and deletes the window (the program's end; tests).
void CloseHelpWindow();
