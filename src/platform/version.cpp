#include "platform/version.h"

const char* GetProgramName()
{
    return "Schemograph";
}

const char* GetProgramVersion()
{
    return SCHEMOGRAPH_VERSION;
}
