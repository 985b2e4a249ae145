#include "platform/dialogs/dialog.h"
#include "platform/framework/message_box.h"
#include "platform/framework/menu.h"
#include "resources/bitmap_resources.h"
#include "resources/menu_resources.h"
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string_view>

namespace {

// A message box that no test scripted fails the running test; it is answered with Cancel so
// that the code under test takes its most cautious path.
int FailOnUnscriptedBox(const CMessageBoxRequest& box, std::string_view problem)
{
    ADD_FAILURE() << problem << ": \"" << box.text << "\" (caption \"" << box.caption
                  << "\", string " << box.promptId << ", type 0x" << std::hex << box.type << ")";
    return IDCANCEL;
}

/// Every test executable runs as the program does: with the decimal point of the "C" locale
/// for numbers and the program's string table and bitmaps; no message box ever waits for a user.
class CProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::setlocale(LC_NUMERIC, "C");
        RegisterResourceStrings();
        RegisterResourceBitmaps();
        RegisterResourceMenus();
        // A pop-up menu that no test answers fails the running test instead of waiting.
        SetTrackPopupMenuHook([](const CMenu&, int, int, CWnd*) -> UINT {
            ADD_FAILURE() << "unexpected pop-up menu";
            return 0;
        });
        CMessageBoxHook::Get().SetProblemHandler(FailOnUnscriptedBox);
        // ---- framework: dialogs nobody scripted fail the test.
        CDialogHook::Get().SetProblemHandler([](std::string_view className,
                                                std::string_view problem) {
            ADD_FAILURE() << problem << ": " << className;
            return IDCANCEL;
        });
        // ---- end of framework
    }
};

/// Each test starts without answers or records left by the one before.
class CMessageBoxReset : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& /*test*/) override
    {
        CMessageBoxHook::Get().Reset();
    }
};

const auto* const g_Environment = ::testing::AddGlobalTestEnvironment(new CProgramEnvironment);

const bool g_ListenerAdded = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CMessageBoxReset);
    return true;
}();

} // namespace
