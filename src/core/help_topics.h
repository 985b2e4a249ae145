#pragma once

#include "platform/win_types.h"

#include <string>

/// The topic of a help context number inside the help file ("::/HelpHtml/Pages.html#GotoPage"
/// for 15); empty for 26, 27 and every number outside 1 to 38.
std::string HelpTopicPath(int number);

/// Shows the topic of a help context number from the help file (a path ending in ".chm", which
/// stands for the folder of HTML pages of the same name). FALSE for a number without a topic or
/// when the topic cannot be shown.
BOOL ShowHelpTopic(const std::string& helpFile, int number);
