/* A shell extension gone wrong: its attach routine, which the system runs
   while it holds the loader lock, uses up its thread's stack. Loaded into
   the program in place of the shell link object's server, so the fault
   comes with the loader lock held, as such a fault does in real use. Plain
   C, built for both bitnesses of the program under test. */
#include <malloc.h>
#include <windows.h>

static void useUpStack(void)
{
    for (;;) {
        volatile char* page = (volatile char*)alloca(4096);
        page[0] = 1;
    }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        useUpStack();
    }
    return TRUE;
}
