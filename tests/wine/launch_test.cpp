// Clicks on slots, observed from outside: a recorder program of the tests
// stands in for every target and writes down how it was started.
#include "tests/wine/launcher_helpers.h"

#include <shlobj.h>

#include <fstream>
#include <sstream>

using namespace harness;

namespace {

std::string withoutTrailingBackslash(std::string path)
{
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

::testing::AssertionResult startedAs(const LaunchRecord& record, const std::string& program,
                                     const std::string& commandLine, const std::string& directory)
{
    if (lower(record.program) != lower(program) || record.commandLine != commandLine ||
        lower(record.directory) != lower(withoutTrailingBackslash(directory)))
        return ::testing::AssertionFailure()
               << "started " << record.program << " as [" << record.commandLine << "] in " << record.directory
               << "\n expected " << program << " as [" << commandLine << "] in " << directory;
    return ::testing::AssertionSuccess();
}

// Clicks each slot of the list, then a slot that surely launches: its
// record must be the only one, so the others launched nothing.
void expectNothingLaunched(HWND bar, LaunchLog& log, std::initializer_list<int> slots, int sentinelSlot,
                           const std::string& sentinelProgram)
{
    log.clear();
    DWORD programId = 0;
    GetWindowThreadProcessId(bar, &programId);
    const std::vector<DWORD> threadsBefore = programThreads(programId);
    for (int slot : slots) clickSlot(bar, slot);
    clickSlot(bar, sentinelSlot);
    ASSERT_EQ(log.waitFor(1).size(), 1u);
    // The sentinel's start comes after every click above was handled, but
    // each click starts on a worker of its own: once those workers and the
    // programs they started have ended, each start has written its line.
    std::string running;
    EXPECT_TRUE(waitForStartsToEnd(programId, threadsBefore, 10000, &running)) << "still running: " << running;
    std::vector<LaunchRecord> records = log.records();
    std::string started;
    for (const LaunchRecord& record : records) started += "\n  " + record.program + " [" + record.commandLine + "]";
    ASSERT_EQ(records.size(), 1u) << "started, in the order of their creation:" << started;
    EXPECT_EQ(lower(records[0].program), lower(sentinelProgram));
}

class Launch : public OrniloTest {};

TEST_F(Launch, ProgramsAndSystemEntriesStartInTheBarsOwnDirectory)
{
    LaunchLog log;
    ProgramCopy copy(true);
    const std::string barFolder = folderOf(copy.exe());
    // The program's own folder comes first on the search path: the stand-ins
    // for explorer.exe, iexplore.exe and rundll32.exe lie there.
    for (const char* name : {"explorer.exe", "iexplore.exe", "rundll32.exe", "arbeitsplatz.exe"})
        placeRecorder(barFolder, name);
    // Should a shell open a folder for an empty target, the folder stand-in
    // records it (Wine's shell opens nothing for one).
    const std::string folderOpener = placeRecorder(barFolder, "ordner.exe");
    ClassesValue folders("Folder\\shell\\open\\command", "\"" + folderOpener + "\" \"%1\"");
    TempFolder elsewhere("Ornilo Programme mit Leerzeichen");
    const std::string spaced = placeRecorder(elsewhere.path(), "Mein Programm.exe");
    const std::string second = placeRecorder(elsewhere.path(), "Zweites.exe");
    writeEntries({{"0", spaced},
                  {"1", "\"" + spaced + "\" --aus-der-datei"},
                  {"2", "Arbeitsplatz"},
                  {"3", "Internet Explorer"},
                  {"4", "Netzwerkumgebung"},
                  {"5", "Systemsteuerung"},
                  {"6", "Drucker"},
                  {"7", "Papierkorb"},
                  {"8", spaced},
                  {"9", "arbeitsplatz"},
                  {"8", second},
                  {"10", "Arbeitsplatz "},
                  {"11", ""},
                  {"-89", spaced},
                  {"4294967396", spaced}});
    Program program(copy.exe());
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);

    const std::string explorer = barFolder + "explorer.exe";
    const struct {
        int slot;
        std::string program, commandLine;
    } cases[] = {
        {0, spaced, "\"" + spaced + "\""},
        {1, spaced, "\"" + spaced + "\" --aus-der-datei"},  // no second pair of quotes
        {2, explorer, "\"explorer.exe\" file://"},
        {3, barFolder + "iexplore.exe", "\"iexplore.exe\""},
        {4, explorer, "\"explorer.exe\" ::{208D2C60-3AEA-1069-A2D7-08002B30309D}"},
        {5, barFolder + "rundll32.exe", "\"rundll32.exe\" shell32.dll,Control_RunDLL"},
        {6, explorer, "\"explorer.exe\" ::{2227A280-3AEA-1069-A2DE-08002B30309D}"},
        {7, explorer, "\"explorer.exe\" ::{645FF040-5081-101B-9F08-00AA002F954E}"},
        // Not the system entry: a path, found as arbeitsplatz.exe.
        {9, barFolder + "arbeitsplatz.exe", "\"arbeitsplatz\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        log.clear();
        clickSlot(bar, c.slot);
        std::vector<LaunchRecord> records = log.waitFor(1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(startedAs(records[0], c.program, c.commandLine, barFolder));
    }

    // Two entries on one slot: both, in file order.
    log.clear();
    clickSlot(bar, 8);
    std::vector<LaunchRecord> both = log.waitFor(2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(startedAs(both[0], spaced, "\"" + spaced + "\"", barFolder));
    EXPECT_TRUE(startedAs(both[1], second, "\"" + second + "\"", barFolder));

    // An empty slot, the arrow (slot line "-89" would make it 11), a system
    // entry name with a trailing blank, and an empty target (a shortcut to a
    // shell folder left one before) launch nothing. The blank-ended name is
    // a path to the program, not the system entry, and the shell it goes to
    // may drop the blank and find arbeitsplatz.exe in the current folder
    // (Wine 10 does, Wine 8 does not): without that file, only the stand-in
    // explorer.exe of the system entry could start.
    ASSERT_TRUE(DeleteFileA((barFolder + "arbeitsplatz.exe").c_str()));
    expectNothingLaunched(bar, log, {12, 10, 11}, 0, spaced);
    PostMessageA(bar, WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(bar, 11)));
    expectNothingLaunched(bar, log, {}, 0, spaced);
    EXPECT_TRUE(program.running());
}

// The language file of a program copy, with the given "web" group instead.
void setWebGroup(const ProgramCopy& copy, const std::string& group)
{
    const std::string path = folderOf(copy.exe()) + "lang\\germ_eng.lang";
    std::string labels = fileBytes(path);
    labels = labels.substr(0, labels.find("[web]"));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << labels << group;
}

TEST_F(Launch, DocumentsFoldersAndWebPagesGoToTheShell)
{
    LaunchLog log;
    TempFolder tools("Ornilo Werkzeug");
    const std::string recorder = placeRecorder(tools.path(), "oeffner.exe");
    const std::string open = "\"" + recorder + "\" \"%1\"";
    ClassesValue type(".ornitest", "OrniloTest.Document");
    ClassesValue document("OrniloTest.Document\\shell\\open\\command", open);
    ClassesValue folders("Folder\\shell\\open\\command", open);
    ClassesValue web("http\\shell\\open\\command", open);

    TempFolder files("Ornilo Dokumente");
    const std::string letter = files.path() + "Brief an Anna.ornitest";
    std::ofstream(letter) << "Liebe Anna";
    const std::string folder = files.path() + "Unterordner";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // The documents folder as the shell names it (under Wine with a
    // trailing backslash, being a link): opened with the text up to its
    // last backslash as working directory.
    char documents[MAX_PATH] = "";
    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list), S_OK);
    ASSERT_TRUE(SHGetPathFromIDListA(list, documents));
    CoTaskMemFree(list);

    writeEntries({{"0", letter}, {"1", folder}, {"2", "Eigene Dateien"}});
    ProgramCopy copy(true);
    setWebGroup(copy, "[web]\r\nhome = http://ornilo.test/start\r\ndownload = http://ornilo.test/laden\r\n");
    Program program(copy.exe());
    HWND bar = program.waitForBar();
    ASSERT_NE(bar, nullptr);

    const struct {
        const char* name;
        WPARAM command;
        LPARAM control;
        std::string argument, directory;
    } cases[] = {
        {"document", 100, 0, letter, files.path()},
        {"folder", 101, 0, folder, files.path()},
        {"documents folder", 102, 0, documents, folderOf(documents)},
        {"home page", 50, -1, "http://ornilo.test/start", ""},
        {"download page", 52, -1, "http://ornilo.test/laden", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        if (c.control == 0)
            clickSlot(bar, static_cast<int>(c.command) - 100);
        else
            PostMessageA(bar, WM_COMMAND, c.command, 0);
        std::vector<LaunchRecord> records = log.waitFor(1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(lower(records[0].program), lower(recorder));
        EXPECT_NE(records[0].commandLine.find("\"" + c.argument + "\""), std::string::npos)
            << records[0].commandLine;
        if (!c.directory.empty())
            EXPECT_EQ(lower(records[0].directory), lower(withoutTrailingBackslash(c.directory)));
    }

    // The help page has no address in this language file: nothing opens.
    log.clear();
    PostMessageA(bar, WM_COMMAND, 51, 0);
    PostMessageA(bar, WM_COMMAND, 50, 0);
    ASSERT_EQ(log.waitFor(1).size(), 1u);
    Sleep(500);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_NE(log.records()[0].commandLine.find("http://ornilo.test/start"), std::string::npos);
}

}  // namespace
