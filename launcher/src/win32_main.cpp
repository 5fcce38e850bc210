// The Windows launcher: the Win32 side of Platform, and the entry point.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <string>

#include "launcher.hpp"

extern "C" const unsigned char zf_page_data[];
extern "C" const unsigned long long zf_page_size;

namespace {

std::wstring wide(const std::string& s) {
    const std::u16string w = zfl::toUtf16(s);
    return std::wstring(w.begin(), w.end());
}

std::string narrow(const wchar_t* s, std::size_t n) {
    return zfl::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(s), n));
}

zfl::SysError lastError() {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n && text ? narrow(text, n) : std::string();
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    if (out.empty()) out = "System error " + std::to_string(code) + ".";
    return {static_cast<long>(code), out};
}

// Looks a function up in a system library the first time it is needed.
void (*systemFunction(const wchar_t* library, const char* name))() {
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<void (*)()>(GetProcAddress(module, name)) : nullptr;
}

class Win32Platform final : public zfl::Platform {
  public:
    char separator() const override { return '\\'; }

    std::string env(const std::string& name) override {
        const std::wstring n = wide(name);
        DWORD size = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
        if (size == 0) return {};
        std::wstring value(size, L'\0');
        size = GetEnvironmentVariableW(n.c_str(), value.data(), size);
        return narrow(value.data(), size);
    }

    std::string tempDir() override {
        wchar_t buffer[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
        return n ? narrow(buffer, n) : std::string();
    }

    std::optional<zfl::SysError> makeDirs(const std::string& path) override {
        const std::wstring w = wide(path);
        // Parents first; their failures show in the last step, which names the folder asked for.
        for (std::size_t i = 1; i < w.size(); ++i) {
            if (w[i] != L'\\' && w[i] != L'/') continue;
            const std::wstring prefix = w.substr(0, i);
            if (prefix.empty() || prefix.back() == L':' || prefix.back() == L'\\' ||
                prefix.back() == L'/')
                continue;
            CreateDirectoryW(prefix.c_str(), nullptr);
        }
        if (CreateDirectoryW(w.c_str(), nullptr)) return std::nullopt;
        const auto error = lastError();
        const DWORD attributes = GetFileAttributesW(w.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::nullopt;
        return error;
    }

    std::optional<std::string> readFile(const std::string& path) override {
        HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return std::nullopt;
        std::optional<std::string> out;
        LARGE_INTEGER size{};
        if (GetFileSizeEx(h, &size) && size.QuadPart >= 0 && size.QuadPart < (1LL << 31)) {
            std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
            std::size_t done = 0;
            DWORD got = 0;
            while (done < bytes.size() &&
                   ReadFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got,
                            nullptr) &&
                   got)
                done += got;
            if (done == bytes.size()) out = std::move(bytes);
        }
        CloseHandle(h);
        return out;
    }

    std::optional<zfl::SysError> writeFile(const std::string& path,
                                           std::string_view bytes) override {
        HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return lastError();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
            DWORD wrote = 0;
            if (!WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
                const auto error = lastError();
                CloseHandle(h);
                return error;
            }
            done += wrote;
        }
        if (!CloseHandle(h)) return lastError();
        return std::nullopt;
    }

    void removeFile(const std::string& path) override { DeleteFileW(wide(path).c_str()); }

    std::optional<zfl::SysError> renameFile(const std::string& from,
                                            const std::string& to) override {
        if (MoveFileW(wide(from).c_str(), wide(to).c_str())) return std::nullopt;
        return lastError();
    }

    bool exists(const std::string& path) override {
        const DWORD attributes = GetFileAttributesW(wide(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    long regOpen(zfl::Hive hive, const std::string& subKey, std::uint32_t options,
                 std::uint32_t access, std::uintptr_t& key) override {
        HKEY root = hive == zfl::Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        HKEY opened = nullptr;
        const LONG status = RegOpenKeyExW(root, wide(subKey).c_str(), options, access, &opened);
        key = reinterpret_cast<std::uintptr_t>(opened);
        return status;
    }

    long regQueryDefault(std::uintptr_t key, void* data, std::uint32_t& size) override {
        DWORD length = size;
        const LONG status = RegQueryValueExW(reinterpret_cast<HKEY>(key), nullptr, nullptr, nullptr,
                                             static_cast<BYTE*>(data), &length);
        size = length;
        return status;
    }

    void regClose(std::uintptr_t key) override { RegCloseKey(reinterpret_cast<HKEY>(key)); }

    bool startProcess(const std::string& exe, const std::vector<std::string>& args) override {
        const std::wstring application = wide(exe);
        std::wstring command = wide(zfl::commandLine(exe, args));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &process))
            return false;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }

    std::uintptr_t shellOpen(const std::string& path) override {
        using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
        static const auto shellExecute =
            reinterpret_cast<ShellExecuteFn>(systemFunction(L"shell32.dll", "ShellExecuteW"));
        if (!shellExecute) return 0;
        const std::wstring file = wide(path);
        return reinterpret_cast<std::uintptr_t>(
            shellExecute(nullptr, L"open", file.c_str(), nullptr, nullptr, 1));
    }

    void messageBox(const std::string& text, std::uint32_t flags) override {
        using MessageBoxFn = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
        static const auto messageBoxW =
            reinterpret_cast<MessageBoxFn>(systemFunction(L"user32.dll", "MessageBoxW"));
        if (!messageBoxW) return;
        messageBoxW(nullptr, wide(text).c_str(), L"ZEFRA ENGINE", flags);
    }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Win32Platform platform;
    try {
        zfl::runWindows(platform, std::string_view(reinterpret_cast<const char*>(zf_page_data),
                                                   static_cast<std::size_t>(zf_page_size)));
    } catch (...) {
        // Out of memory and the like: nothing more can be done, and the status stays 0.
    }
    return 0;
}
