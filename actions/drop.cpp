// Programs, shortcuts and folders dropped onto a free slot become entries.
#include "actions/drop.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "bar/slide.h"
#include "bar/slot_faces.h"
#include "records/app_state.h"
#include "records/objects.h"
#include "platform/platform.h"

// A folder is a path inside which a directory search finds something.
static bool isFolder(const std::string& path)
{
    std::string pattern = path;
    if (pattern.empty() || pattern.back() != '\\') {
        pattern += '\\';
    }
    pattern += "*.*";
    WIN32_FIND_DATAA found;
    NativeFiles native;
    std::string name = beginNativeFiles(pattern, native);
    HANDLE scan = FindFirstFileA(name.c_str(), &found);
    endNativeFiles(native);
    if (scan == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(scan);
    return true;
}

static std::string readField(IShellLinkA* link, HRESULT (STDMETHODCALLTYPE IShellLinkA::*get)(LPSTR, int))
{
    std::vector<char> buffer(1024, '\0');
    (link->*get)(buffer.data(), static_cast<int>(buffer.size()));
    buffer.back() = '\0';
    return buffer.data();
}

static void readFields(IShellLinkA* link, ShortcutInfo& info)
{
    std::vector<char> buffer(1024, '\0');
    link->GetPath(buffer.data(), static_cast<int>(buffer.size()), nullptr, 0);
    buffer.back() = '\0';
    info.targetPath = buffer.data();
    info.description = readField(link, &IShellLinkA::GetDescription);
    info.workingDirectory = readField(link, &IShellLinkA::GetWorkingDirectory);
    info.arguments = readField(link, &IShellLinkA::GetArguments);
    WORD hotkey = 0;
    link->GetHotkey(&hotkey);
    info.hotkeyKey = LOBYTE(hotkey);
    info.hotkeyModifiers = HIBYTE(hotkey);
    int show = 0;
    link->GetShowCmd(&show);
    info.showCommand = show;
    std::fill(buffer.begin(), buffer.end(), '\0');
    int index = 0;
    link->GetIconLocation(buffer.data(), static_cast<int>(buffer.size()), &index);
    buffer.back() = '\0';
    info.iconPath = buffer.data();
    info.iconIndex = index;
    // An installer's ("advertised") shortcut names the installer's cached
    // icon file as its path, which exists and starts nothing.
    IShellLinkDataList* data = nullptr;
    DWORD flags = 0;
    if (SUCCEEDED(link->QueryInterface(IID_IShellLinkDataList, reinterpret_cast<void**>(&data)))) {
        info.advertised = SUCCEEDED(data->GetFlags(&flags)) && (flags & SLDF_HAS_DARWINID) != 0;
        data->Release();
    }
}

static bool wideFileExists(const wchar_t* path)
{
    return path[0] != L'\0' && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// A target outside the code page comes back from the ANSI interface with
// '?' in it (from Wine's wide one too, while the link's item list keeps the
// name): when it names no file, the wide forms are asked, and the short
// name of the file they name opens it.
static void readWideTarget(IShellLinkA* link, ShortcutInfo& info)
{
    if (info.targetPath.empty() || nativeFileAttributes(info.targetPath) != INVALID_FILE_ATTRIBUTES) {
        return;
    }
    IShellLinkW* wide = nullptr;
    if (FAILED(link->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(&wide)))) {
        return;
    }
    std::vector<wchar_t> path(1024, L'\0');
    wide->GetPath(path.data(), static_cast<int>(path.size()), nullptr, 0);
    path.back() = L'\0';
    LPITEMIDLIST list = nullptr;
    if (!wideFileExists(path.data()) && wide->GetIDList(&list) == S_OK && list) {
        path.assign(MAX_PATH, L'\0');
        SHGetPathFromIDListW(list, path.data());
        CoTaskMemFree(list);
    }
    if (wideFileExists(path.data())) {
        info.targetPath = ansiPath(path.data());
    }
    wide->Release();
}

bool readShortcut(const std::string& path, ShortcutInfo& info)
{
    int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> widePath(length > 0 ? length : 1, L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), length);
    }
    HRESULT initialised = CoInitialize(nullptr);
    bool read = false;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(widePath.data(), STGM_READ))) {
                info = ShortcutInfo();
                readFields(link, info);
                readWideTarget(link, info);
                read = true;
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(initialised)) {
        CoUninitialize();
    }
    return read;
}

// The sound starts before the entry is written; the bare icon shows at
// once, and the drawn faces replace it (the button releases it then).
static void addEntry(int slot, const std::string& target, HICON icon)
{
    int gadget = kFirstSlotGadget + slot;
    if (settings.sound == 1) {
        startThread(playAddedSound);
    }
    setGadgetIcon(gadget, icon);
    setGadgetToolTip(gadget, target);
    appendEntry(slot, target);
    rebuildSlotFaces();
    readEntries(entryTable);
    emptySlotUnlessStored(slot);
}

static std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The short form names a folder one way, whatever letters or trailing
// backslash the shortcut wrote.
static std::string folderKey(std::string folder)
{
    while (!folder.empty() && folder.back() == '\\') {
        folder.pop_back();
    }
    char shortName[MAX_PATH] = "";
    DWORD length = GetShortPathNameA(folder.c_str(), shortName, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        folder = shortName;
    }
    if (!folder.empty()) {
        CharLowerBuffA(&folder[0], static_cast<DWORD>(folder.size()));
    }
    return folder;
}

// Arguments, or a working directory other than the program's own folder
// (Explorer writes that one into every shortcut it makes), say how the
// program is to be started: only the shortcut itself keeps them.
static bool startsItsOwnWay(const ShortcutInfo& shortcut)
{
    if (!trimmed(shortcut.arguments).empty()) {
        return true;
    }
    std::string directory = trimmed(shortcut.workingDirectory);
    if (directory.empty()) {
        return false;
    }
    std::string::size_type slash = shortcut.targetPath.find_last_of('\\');
    std::string programFolder = slash == std::string::npos ? std::string() : shortcut.targetPath.substr(0, slash);
    return folderKey(directory) != folderKey(programFolder);
}

// A shortcut to a shell folder has no target, an installer's shortcut
// names a cached icon file, and one with arguments or a working directory
// of its own starts more than its program: the shortcut itself, opened by
// the shell, then starts what it starts.
static std::string shortcutEntry(const std::string& shortcutPath, const ShortcutInfo& shortcut)
{
    const std::string& target = shortcut.targetPath;
    if (shortcut.advertised || target.empty() || nativeFileAttributes(target) == INVALID_FILE_ATTRIBUTES ||
        startsItsOwnWay(shortcut)) {
        return shortcutPath;
    }
    return target;
}

// Each step asks afresh whether the slot is free, so a path that fits two
// kinds is stored once, by the first step that fits. Extensions are told
// apart as Windows does, letter case aside. A short name stands
// for a long one outside the code page; the long one says what was dropped
// (a short name's extension is upper case).
void applyDrop(int slot)
{
    const std::string path = appState.pendingDropPath;
    const std::string name = appState.pendingDropLongName.empty() ? path : appState.pendingDropLongName;
    if (!isSlotTaken(slot) && hasExtension(name, ".lnk")) {
        ShortcutInfo shortcut;
        if (readShortcut(path, shortcut)) {
            std::string entry = shortcutEntry(path, shortcut);
            addEntry(slot, entry, extractIcon(entry, 0));
        }
    }
    if (hasExtension(name, ".exe") && !isSlotTaken(slot)) {
        addEntry(slot, path, extractIcon(path, 0));
    }
    if (isFolder(path) && !isSlotTaken(slot)) {
        addEntry(slot, path, extractIcon(systemLibraryPath("shell32.dll"), 4));
    }
}
