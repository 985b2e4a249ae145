#pragma once

// The program's own version numbers, as its EPS files name their creator, and the command
// numbers of a figure's actions.

/// 1: the major version of the program.
int GetVersionMajor();
/// 5: the minor version of the program.
int GetVersionMinor();

/// The command number of a figure's action 1 to 10 (33049 to 33058, the commands "Action1" to
/// "Action10" of the view's context menu); 0 for any other number.
int ActionCommandId(int action);
