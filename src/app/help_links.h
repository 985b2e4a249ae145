#pragma once

#include "platform/win_types.h"

#include <string>
#include <string_view>

// Opening web addresses, files and programs named by links, and the program's help.

/// The questions and refusals of links.
inline constexpr UINT IDS_ASK_OPEN_LINKED_FILE = 33460;
inline constexpr UINT IDS_ASK_RUN_LINKED_PROGRAM = 33461;
inline constexpr UINT IDS_ASK_OPEN_ADDRESS = 33462;
inline constexpr UINT IDS_ADDRESS_REFUSED = 33463;

/// TRUE when web addresses can be opened: "PathBrowser" is empty (the desktop's opener) or
/// names an existing file. Otherwise message 33342 (caption 33341), the Preferences sheet on
/// its Internet page, and the test again.
BOOL CheckBrowser();

/// Opens a web address in the browser, passed as exactly one argument. An address starting
/// with '-' (or empty) is refused; one whose scheme is not http, https, ftp or mailto (or
/// "www.") is shown in a question first. A failed start shows the system's text, then 33108
/// (caption 33110), then, with preferencesOnFailure, the Preferences sheet on page 2. TRUE when
/// the address was handed over.
BOOL OpenWebAddress(std::string_view address, BOOL preferencesOnFailure);

/// Shows a failed start: the launcher's error text under "Warning".
void ReportLaunchFailure();

/// The help file (the help folder's "SchemographHelp.chm", standing for the folder of pages of
/// that name).
std::string GetHelpFile();

/// Shows a topic of the help ("" the contents, "::/HelpHtml/Page.html#Anchor" a page) in the
/// help window. FALSE when it cannot be shown.
BOOL ShowHelpTopicText(std::string_view topic);

/// The topic of a context-help id ("::/HelpHtml/Settings.html#Settings" for 2); empty for an
/// id without a topic.
void GetHelpTopicForContext(std::string& topic, DWORD contextId);
