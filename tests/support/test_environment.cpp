#include <gtest/gtest.h>

#include <clocale>

namespace {

/// Every test executable runs with the decimal point of the "C" locale for numbers, as the
/// program does.
class CProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override { std::setlocale(LC_NUMERIC, "C"); }
};

const auto* const g_Environment = ::testing::AddGlobalTestEnvironment(new CProgramEnvironment);

} // namespace
