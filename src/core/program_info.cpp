/*
 * Hands out compile-time constants and numbers the actions consecutively from 33049, so the ten
 * command numbers must stay contiguous and in order.
 */
#include "core/program_info.h"

namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 5;
constexpr int kFirstActionCommandId = 33049;
constexpr int kActionCount = 10;

} // namespace

int GetVersionMajor()
{
    return kVersionMajor;
}

int GetVersionMinor()
{
    return kVersionMinor;
}

int ActionCommandId(int action)
{
    if (action < 1 || action > kActionCount)
        return 0;
    return kFirstActionCommandId + action - 1;
}
