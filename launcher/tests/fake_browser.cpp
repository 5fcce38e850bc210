// A stand-in browser for the launcher's tests under Wine: writes the command line it was started
// with, then each argument as Windows reads it back, one per line in UTF-8, to a file named like
// the program with ".args" added, and exits.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <string>

static std::string utf8(const wchar_t* s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring record(self, n);
    record += L".args";
    const wchar_t* line = GetCommandLineW();
    std::string text = utf8(line) + "\n";
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line, &argc);
    for (int i = 1; argv && i < argc; ++i) text += utf8(argv[i]) + "\n";
    // Written under another name first, so the test never reads half a record.
    const std::wstring partial = record + L".part";
    HANDLE h = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    DWORD wrote = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    CloseHandle(h);
    MoveFileExW(partial.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING);
    return 0;
}
