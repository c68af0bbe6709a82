// A fault on a worker thread is reported while the GUI thread runs on: the
// release on the way out must not free the images and windows that the GUI
// thread may be drawing with at that moment.
#include <windows.h>

#include "core/event_loop.h"
#include "records/objects.h"
#include "platform/platform.h"
#include "tests/inproc/bar_fixture.h"

namespace {

DWORD WINAPI releaseFromWorker(LPVOID)
{
    releasePlatform();
    return 0;
}

class FaultRelease : public BarFixture {};

TEST_F(FaultRelease, ReleaseFromAWorkerThreadLeavesTheGuiThreadsObjects)
{
    storeEntry(0, "Papierkorb");
    reloadBar();
    const int images[] = {kImageRestart,     kImageLogoff,      kImageShutdown, kImageDocuments,
                          kImagePlainSlot,   kImageArrowParked, kImageArrowShown, kImageFallback,
                          kImageFirstTexture, kImageFirstTexture + 8, kImageFirstFace};
    for (int image : images) {
        ASSERT_TRUE(isImage(image)) << image;
    }
    HANDLE worker = CreateThread(nullptr, 0, releaseFromWorker, nullptr, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
    CloseHandle(worker);
    for (int image : images) {
        EXPECT_TRUE(isImage(image)) << "image " << image << " was freed under the GUI thread";
    }
    EXPECT_TRUE(IsWindow(windowHandle(kBarWindow)));
    EXPECT_NE(gadgetHandle(kFirstSlotGadget), nullptr);
    // The GUI thread goes on drawing with them.
    applySetting("textur", 0);
    EXPECT_NE(slotPixels(0), Pixels());
    EXPECT_EQ(slotPixels(1), plainBackground());
}

}  // namespace
