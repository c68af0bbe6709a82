// The last resort: a fault anywhere is reported in two boxes and the
// process ends with exit code 0.
#include "core/crash.h"

#include <exception>

#include "records/app_state.h"
#include "platform/platform.h"

struct FaultText {
    DWORD code;
    const char* text;
};

static const FaultText kFaultTexts[] = {
    {0xC0000094, "Attempted division by zero"},
    {0xC0000005, "An attemped read or write to/from an address to which that process isn't allowed"},
    {0xC0000096, "The instruction is not allowed in the current ring (inport, outport & control register manipulation usually)"},
    {0xC000001D, "Try to execute an invalid instruction -such as MMX opcodes on a non MMX system"},
    {0xC0000025, "The exception filter returned EXCEPTION_CONTINUE_EXCEPTION when the exception raised isn't restartable"},
    {0xC00000FD, "Stack overflow.Can occur during errant recursion, or when a function creates a particularly large array on the stack."},
    {0xC0000026, "INVALID_DISPOSITION Whatever number the exception filter returned, it wasn't a value the OS knows about."},
    {0xC0000008, "INVALID_HANDLE The API call was passed a handle to a kernel object which was invalid -usually because that handle has already been closed."},
    {0xC0000142, "EXCEPTION_DLL_Initialisation_Failure raised when DllMain() returns false (?)"},
    {0xC000008D, "FLOAT_DENORMAL_OPERAND One of the operands in a floating-point operation is too small to be represented in a floating-point value."},
    {0xC000008E, "FLOAT_DIVIDE_BY_ZERO The thread tried to divide a floating-point value by zero."},
    {0xC000008F, "FLOAT_INEXACT_RESULT The accuracy of the last floating point operation is worse than usual as it is impossible to represent in the float accurately,"},
    {0xC0000090, "FLOAT_INVALID_OPERATION Any other floating-point exception."},
    {0xC0000091, "FLOAT_OVERFLOW The result was too big to represent"},
    {0xC0000092, "FLOAT_STACK_CHECK A floating point stack overflowed or underflow. This related to the baroque design of the floating point unit."},
    {0xC0000093, "FLT_UNDERFLOW The result was too small to represent"},
    {0xC000013A, "CONTROL_C_EXIT Lets the debugger know the user hit Ctrl-C. "},
    {0x80000003, "BREAKPOINT A breakpoint was encountered."},
    {0x80000004, "SINGLE_STEP The CPU has signalled that one instruction has been executed.Only of interest to Debuggers"},
    {0, "No Error"},
};

// Enough for two message boxes; the stack of the faulting thread may be gone.
static const SIZE_T kReportStackSize = 256 * 1024;

const char* faultDescription(DWORD code)
{
    for (const FaultText& fault : kFaultTexts) {
        if (fault.code == code) {
            return fault.text;
        }
    }
    return "UNKNOWN Error";
}

// What the report thread shows, set once by the first fault.
static DWORD faultCode = 0;
static DWORD faultingThread = 0;
static volatile LONG reporting = 0;
static volatile DWORD reportThread = 0;

// The report thread beats while its boxes wait for the user. A fault taken
// while holding a lock the report needs (the loader lock in a shell
// extension's start-up, the heap lock) keeps it from starting or from
// opening a box: after this long without a beat the process ends anyway.
static const UINT kReportBeatMs = 100;
static const DWORD kReportStallMs = 5000;
static volatile LONG reportBeats = 0;

static VOID CALLBACK beatReport(HWND, UINT, UINT_PTR, DWORD)
{
    InterlockedIncrement(&reportBeats);
}

// The boxes need a stack of their own: a thread whose stack is used up
// could not even open them. Windows of the faulting thread are left alone,
// since that thread answers no message until the process ends.
static DWORD WINAPI showFaultBoxes(LPVOID)
{
    reportThread = GetCurrentThreadId();
    InterlockedIncrement(&reportBeats);
    SetTimer(nullptr, 0, kReportBeatMs, beatReport);  // the boxes' message loops run it
    faultBox("errorbeschreibung", faultDescription(faultCode), faultingThread);
    // The program keeps no source line numbers.
    faultBox("errorzeile", "-1", faultingThread);
    return 0;
}

// Returns when the report thread has ended or has stopped beating.
static void waitForReport(HANDLE reporter)
{
    LONG seen = reportBeats;
    DWORD silentMs = 0;
    while (WaitForSingleObject(reporter, kReportBeatMs) == WAIT_TIMEOUT && silentMs < kReportStallMs) {
        LONG beats = reportBeats;
        silentMs = beats == seen ? silentMs + kReportBeatMs : 0;
        seen = beats;
    }
}

// Runs on the faulting thread and does as little as it can there.
[[noreturn]] static void reportFault(DWORD code)
{
    if (InterlockedExchange(&reporting, 1) != 0) {
        // A second fault: the first report ends the process. If the
        // report itself faulted, nothing more can be shown.
        if (GetCurrentThreadId() == reportThread) {
            TerminateProcess(GetCurrentProcess(), 0);
        }
        Sleep(INFINITE);
    }
    faultCode = code;
    faultingThread = GetCurrentThreadId();
    HANDLE reporter = CreateThread(nullptr, kReportStackSize, showFaultBoxes, nullptr, 0, nullptr);
    if (reporter) {
        waitForReport(reporter);
    } else {
        showFaultBoxes(nullptr);
    }
    // Hidden desktop icons come back, as at every other way out.
    showDesktopIcons();
    // Releasing gives back only what the faulting thread may touch (nothing
    // off the GUI thread, where drawing may be under way), and never on a
    // stack that is used up.
    if (code != EXCEPTION_STACK_OVERFLOW) {
        releasePlatform();
    }
    TerminateProcess(GetCurrentProcess(), 0);
    ExitProcess(0);
}

LONG WINAPI crashHandler(EXCEPTION_POINTERS* fault)
{
    reportFault(fault && fault->ExceptionRecord ? fault->ExceptionRecord->ExceptionCode : 0);
}

// A C++ exception that nobody catches is a fault too.
[[noreturn]] static void uncaughtException()
{
    reportFault(0xE06D7363);
}

// A used-up stack is caught before the system walks the faulting thread's
// frames to look for a handler: that walk needs more stack than is left,
// and the filter above would never run.
static LONG CALLBACK stackOverflowHandler(EXCEPTION_POINTERS* fault)
{
    if (fault && fault->ExceptionRecord && fault->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
        reportFault(EXCEPTION_STACK_OVERFLOW);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

typedef LONG(CALLBACK* VectoredHandler)(EXCEPTION_POINTERS*);
typedef PVOID(WINAPI* AddVectoredHandler)(ULONG, VectoredHandler);

void installCrashHandler()
{
    SetUnhandledExceptionFilter(crashHandler);
    std::set_terminate(uncaughtException);
    // Windows 2000 has no vectored handlers; there the filter alone serves.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    AddVectoredHandler addHandler = reinterpret_cast<AddVectoredHandler>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "AddVectoredExceptionHandler")));
    if (addHandler) {
        addHandler(1, stackOverflowHandler);
    }
}
