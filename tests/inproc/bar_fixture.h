// A real bar window of the program's own code, on the test's Wine screen,
// with a profile folder of its own.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class BarFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores a setting and runs the rebuild, as a menu command does.
    void applySetting(const char* key, int value);
    void applySetting(const char* key, const std::string& value);
    void storeEntry(int slot, const std::string& target);

    static std::string profile;
};

// The program sees this version class until the end of the scope.
class VersionClassForTest {
public:
    explicit VersionClassForTest(int versionClass);
    ~VersionClassForTest();
    VersionClassForTest(const VersionClassForTest&) = delete;
    VersionClassForTest& operator=(const VersionClassForTest&) = delete;
};

// Handles the GUI thread's messages until done() holds; false on time-out.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

int barX();
int barY();
int screenWidth();
int screenHeight();

// 40 x 40 pixels as 0xRRGGBB, row by row from the top.
typedef std::vector<unsigned> Pixels;
Pixels bitmapPixels(HBITMAP bitmap, int width, int height);
Pixels slotPixels(int slot);  // what slot button k shows
HBITMAP slotBitmap(int slot);
HBITMAP arrowBitmap();
HBITMAP imageBitmap(int image);
std::string slotToolTip(int slot);
// The entry list file as stored: slot text, target, slot text, ...
std::vector<std::string> storedEntryLines();
unsigned rgbOf(unsigned colorref);

// The same drawing done here: a background and an icon at (x, y).
Pixels expectedFace(const Pixels& background, HICON icon, int x, int y);
Pixels plainBackground();
// The face of a system entry on the plain colour: its icon at (4, 4), or the
// colour alone when the shell has no such icon (Wine's shell32 lacks some
// that Windows XP has, such as 220).
Pixels systemFace(HICON icon);

// Icon index of the system's shell32.dll (destroy it), and an icon of the
// program's own images (kept by the program).
HICON shellIcon(int index);
HICON ownIcon(int image);

// The process's own executable: a program whose first icon is known.
std::string ownExecutable();
