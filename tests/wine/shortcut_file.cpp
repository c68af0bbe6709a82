/*
 * Builds a shell link in memory and saves it to disk: writeShortcutFile creates the COM object,
 * setFields fills it through IShellLinkW, and the same object's IPersistFile writes the file. An
 * ok flag guards the steps, so a recorded failure skips the later guarded calls while the clean-up
 * still runs.
 */
#include "tests/wine/shortcut_file.h"

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// Sets the fields on the link; false when one is refused.
bool setFields(IShellLinkW* link, const ShortcutFields& fields)
{
    bool ok = true;
    if (fields.myComputer) {
        LPITEMIDLIST drives = nullptr;
        ok = SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives)) && SUCCEEDED(link->SetIDList(drives));
        // The list is the caller's to free; CoTaskMemFree accepts null, so a failed lookup needs
        // no check here.
        CoTaskMemFree(drives);
    } else {
        link->SetPath(fields.target.c_str());  // S_FALSE for a target that does not exist: still written
    }
    if (!fields.arguments.empty()) ok = ok && SUCCEEDED(link->SetArguments(wideText(fields.arguments).c_str()));
    if (!fields.workingDirectory.empty())
        ok = ok && SUCCEEDED(link->SetWorkingDirectory(wideText(fields.workingDirectory).c_str()));
    if (!fields.description.empty()) ok = ok && SUCCEEDED(link->SetDescription(wideText(fields.description).c_str()));
    // The index counts only together with a file: iconIndex 3 with an empty iconFile is dropped.
    if (!fields.iconFile.empty())
        ok = ok && SUCCEEDED(link->SetIconLocation(wideText(fields.iconFile).c_str(), fields.iconIndex));
    if (fields.hotkey) ok = ok && SUCCEEDED(link->SetHotkey(fields.hotkey));
    return ok;
}

}  // namespace

bool writeShortcutFile(const std::string& file, const ShortcutFields& fields)
{
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&link)));
    ok = ok && setFields(link, fields);
    ok = ok && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)));
    ok = ok && SUCCEEDED(persist->Save(wideText(file).c_str(), TRUE));
    // Both pointers must be released before CoUninitialize; either is still null when an earlier
    // step failed.
    if (persist) persist->Release();
    if (link) link->Release();
    CoUninitialize();
    // Non-fatal, so the caller still gets false and decides whether to go on.
    EXPECT_TRUE(ok) << "cannot write the shortcut " << file;
    return ok;
}
