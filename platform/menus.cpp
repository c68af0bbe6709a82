// The numbered popup menu with submenus and check marks.
#include "platform/internal.h"
#include "platform/platform.h"

// Builds popup menus top down: createPopupMenu starts one, and items, separators and submenus then
// go to the innermost open submenu until closeSubMenu steps back out. Finished menus are found by
// number, to set or read check marks and to show them.
const int kMaxMenus = 32;
const int kMaxMenuDepth = 8;

static HMENU menuTable[kMaxMenus];
// Where new items go: the menu being built and the submenus opened in it.
static HMENU buildStack[kMaxMenuDepth];
// Entries of buildStack in use; at 0 no menu is being built and the add calls do nothing.
static int buildDepth = 0;

HMENU menuHandle(int number)
{
    return number >= 0 && number < kMaxMenus ? menuTable[number] : nullptr;
}

static void destroyMenu(int number)
{
    if (menuHandle(number)) {
        DestroyMenu(menuTable[number]);  // frees its submenus too
        menuTable[number] = nullptr;
    }
}

void releaseMenus()
{
    buildDepth = 0;
    for (int n = 0; n < kMaxMenus; ++n) {
        destroyMenu(n);
    }
}

bool createPopupMenu(int number)
{
    if (number < 0 || number >= kMaxMenus) {
        return false;
    }
    destroyMenu(number);
    // The stack may still hold handles just destroyed, and must be empty if the creation below
    // fails.
    buildDepth = 0;
    menuTable[number] = CreatePopupMenu();
    if (!menuTable[number]) {
        return false;
    }
    buildStack[buildDepth++] = menuTable[number];
    return true;
}

static HMENU buildTarget()
{
    return buildDepth > 0 ? buildStack[buildDepth - 1] : nullptr;
}

void openSubMenu(const std::string& title)
{
    HMENU parent = buildTarget();
    // The menu itself takes one of the eight entries, so submenus nest at most seven deep.
    if (!parent || buildDepth == kMaxMenuDepth) {
        return;
    }
    HMENU sub = CreatePopupMenu();
    if (!sub) {
        return;
    }
    AppendMenuA(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), title.c_str());
    buildStack[buildDepth++] = sub;
}

void closeSubMenu()
{
    // The menu itself stays at the bottom, so one close too many changes nothing.
    if (buildDepth > 1) {
        --buildDepth;
    }
}

void addMenuItem(int item, const std::string& text)
{
    HMENU target = buildTarget();
    if (target) {
        AppendMenuA(target, MF_STRING, static_cast<UINT_PTR>(item), text.c_str());
    }
}

void addMenuSeparator()
{
    HMENU target = buildTarget();
    if (target) {
        AppendMenuA(target, MF_SEPARATOR, 0, nullptr);
    }
}

void setMenuItemState(int menu, int item, bool checked)
{
    HMENU handle = menuHandle(menu);
    if (handle) {
        // By command, the search reaches items in submenus too.
        CheckMenuItem(handle, static_cast<UINT>(item), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

bool menuItemState(int menu, int item)
{
    HMENU handle = menuHandle(menu);
    if (!handle) {
        return false;
    }
    UINT state = GetMenuState(handle, static_cast<UINT>(item), MF_BYCOMMAND);
    // A missing item gives -1, whose set bits would otherwise read as checked.
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

// The choice arrives later as a WM_COMMAND posted to the owner window.
void displayPopupMenu(int menu, int window, int x, int y)
{
    HMENU handle = menuHandle(menu);
    HWND owner = windowHandle(window);
    if (handle && owner) {
        TrackPopupMenu(handle, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
        PostMessageA(owner, WM_NULL, 0, 0);
    }
}
