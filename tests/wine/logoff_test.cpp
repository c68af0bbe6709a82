// One real log-off, in a Wine session of its own (its ctest entry): the
// "Abmelden" entry asks Windows to end the session, and the session's other
// programs and the bar itself are closed.
#include "tests/wine/launcher_helpers.h"

using namespace harness;

namespace {

class RealLogOff : public OrniloTest {};

TEST_F(RealLogOff, AbmeldenEndsTheSessionsPrograms)
{
    writeEntries({{"0", "Abmelden"}});
    Program bystander("C:\\windows\\notepad.exe");
    ASSERT_TRUE(waitUntil([&] { return bystander.anyWindow() != nullptr; }, 10000));
    Program program;
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);
    clickSlot(bar, 0);
    DWORD code = 0;
    EXPECT_TRUE(program.waitForExit(20000, &code)) << "the bar was not closed by the log-off";
    EXPECT_TRUE(bystander.waitForExit(20000, &code)) << "the other program was not closed";
}

}  // namespace
