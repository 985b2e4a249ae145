#pragma once

/// The program's name and version, as shown to the user.
const char* GetProgramName();
const char* GetProgramVersion();
