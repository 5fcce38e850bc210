#include "launcher.hpp"

#include <algorithm>
#include <cstring>

#include "core/utf8.hpp"

namespace zfl {

const char* const kNoBrowserWindows =
    "Microsoft Edge or Google Chrome is needed to run ZEFRA ENGINE.\n\n"
    "Please install Microsoft Edge, then open this program again.";
const char* const kNoBrowserLinux =
    "Microsoft Edge, Google Chrome or Chromium is needed to run ZEFRA ENGINE.\n\n"
    "Please install one of them (or name a browser in ZEFRA_BROWSER), then start zefra-engine "
    "again.";

namespace {

bool isSep(char c, char sep) { return c == sep || c == '/'; }

void msg(Platform& p, const std::string& text, std::uint32_t flags) { p.messageBox(text, flags); }

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

std::string join(char sep, std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    while (a.size() > 1 && isSep(a.back(), sep)) a.remove_suffix(1);
    while (!b.empty() && isSep(b.front(), sep)) b.remove_prefix(1);
    std::string out(a);
    if (!isSep(out.back(), sep)) out += sep;
    out += b;
    return out;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            std::size_t need = c >= 0xF0 && c < 0xF5   ? 4
                               : c >= 0xE0             ? 3
                               : c >= 0xC2 && c < 0xE0 ? 2
                                                       : 0;
            if (need && i + need <= s.size()) {
                char32_t v = c & (0xFF >> (need + 1));
                bool ok = true;
                for (std::size_t k = 1; k < need; ++k) {
                    const auto d = static_cast<unsigned char>(s[i + k]);
                    if ((d & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    v = (v << 6) | (d & 0x3F);
                }
                const char32_t minimum = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                if (ok && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    len = need;
                }
            }
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

std::string fromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        zf::utf8::put(out, cp);
    }
    return out;
}

namespace {

Paths pathsUnder(Platform& p, const std::string& base, const char* rootName) {
    const char sep = p.separator();
    Paths out;
    out.base = base;
    out.root = join(sep, base, rootName);
    out.app = join(sep, out.root, "app");
    out.profile = join(sep, out.root, "profile");
    out.page = join(sep, out.app, "ZEFRA-ENGINE.html");
    out.staging = out.page + ".new";
    return out;
}

}  // namespace

Paths windowsPaths(Platform& p) {
    std::string base = p.env("LOCALAPPDATA");
    if (base.empty()) base = p.tempDir();
    return pathsUnder(p, base, "ZEFRA ENGINE");
}

Paths linuxPaths(Platform& p) {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    std::string base = p.env("XDG_DATA_HOME");
    if (base.empty() || base.front() != '/') {
        const std::string home = p.env("HOME");
        base = home.empty() ? p.tempDir() : join('/', home, ".local/share");
    }
    return pathsUnder(p, base, "zefra-engine");
}

namespace {

// Why a folder cannot hold the page and the browser profile; empty when it can. In a sticky base
// folder of the user's own, others may add entries but cannot touch the user's root folder.
std::string folderRefusal(const FolderFacts& f, bool base) {
    if (!f.ownedByUser) return "It belongs to another user.";
    if (f.othersWrite && !(base && f.sticky)) return "Other users can change what is in it.";
    return {};
}

// Shows why the folder cannot be used, if it cannot. A folder not there yet passes; a file in its
// place is reported when the app folder cannot be made.
bool refuseFolder(Platform& p, const std::string& path, bool base) {
    const FolderFacts facts = p.folderFacts(path);
    const std::string why = facts.folder ? folderRefusal(facts, base) : std::string();
    if (why.empty()) return false;
    std::string text = "Could not use the folder:\n" + path + "\n\n" + why +
                       " ZEFRA ENGINE keeps the app and your records only in folders of your own.";
    if (base) text += "\nSet XDG_DATA_HOME to a folder of your own, then start zefra-engine again.";
    msg(p, text, kErrorBox);
    return true;
}

}  // namespace

bool installPage(Platform& p, const Paths& paths, std::string_view page, bool checkBase) {
    // Folders already there are examined before anything is made in them, and the root and app
    // folders once more when made, in case another user made them first.
    const auto refused = [&] {
        return (checkBase && refuseFolder(p, paths.base, true)) ||
               refuseFolder(p, paths.root, false) || refuseFolder(p, paths.app, false);
    };
    if (refused()) return false;
    if (auto e = p.makeDirs(paths.app)) {
        msg(p,
            "Could not create the app folder:\n" + paths.app + "\n\n" + "Creating the folder " +
                quoted(paths.app) + " failed: " + e->text,
            kErrorBox);
        return false;
    }
    if (refused()) return false;
    (void)p.makeDirs(paths.profile);  // the browser creates it itself if it can

    // One byte more than the page tells a longer file from an identical one.
    const Stored stored = p.readFile(paths.page, page.size() + 1);
    if (stored.state == Stored::State::NotRegular) {
        msg(p,
            "Could not read the app file:\nReading " + quoted(paths.page) +
                " failed: it is not a regular file (it is a folder, a link, a device or a pipe). "
                "Remove it, then open this program again.",
            kErrorBox);
        return false;
    }
    if (stored.state == Stored::State::Read && stored.bytes == page) return true;

    if (auto e = p.writeFile(paths.staging, page)) {
        p.removeFile(paths.staging);  // a part-written copy would only take up the space
        msg(p,
            "Could not write the app file:\nWriting " + quoted(paths.staging) +
                " failed: " + e->text,
            kErrorBox);
        return false;
    }
    // The rename replaces the old page in one step, so a failure leaves it as it was.
    if (auto e = p.renameFile(paths.staging, paths.page)) {
        p.removeFile(paths.staging);  // nor a copy that could not take the page's place
        msg(p,
            "Could not update the app file:\nRenaming " + quoted(paths.staging) + " to " +
                quoted(paths.page) + " failed: " + e->text,
            kErrorBox);
        return false;
    }
    return true;
}

std::string fileAddress(std::string_view path, std::string_view query) {
    // Letters, digits, the unreserved marks and the reserved characters stay as they are, except
    // "?" and "#": they would end the path (starting the query or the fragment), so they are
    // encoded like any other byte.
    static const char* const kept = "-_.~:/[]@!$&'()*+,;=";
    static const char* const hex = "0123456789ABCDEF";
    std::string out = "file://";
    if (path.empty() || (path.front() != '/' && path.front() != '\\')) out += '/';
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            (c != 0 && std::strchr(kept, c))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out += '?';
    out += query;
    return out;
}

std::vector<std::string> browserArgs(const std::string& address, const std::string& profile) {
    return {"--app=" + address,      "--user-data-dir=" + profile,
            "--no-first-run",        "--no-default-browser-check",
            "--disable-extensions",  "--disable-features=Translate",
            "--window-size=1280,860"};
}

std::string quoteArg(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(arg);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them; then each one is doubled.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');  // before the closing quote
    out += '"';
    return out;
}

std::string commandLine(std::string_view exe, const std::vector<std::string>& args) {
    // The program name is read up to the next quote, without backslash rules; a path holds no
    // quote, so plain quotes around it suffice.
    const bool plain = !exe.empty() && exe.find_first_of(" \t") == std::string_view::npos;
    std::string out;
    if (!plain) out += '"';
    out += exe;
    if (!plain) out += '"';
    for (const auto& a : args) {
        out += ' ';
        out += quoteArg(a);
    }
    return out;
}

std::string regDefault(Platform& p, Hive hive, const std::string& subKey) {
    std::uintptr_t key = 0;
    if (p.regOpen(hive, subKey, 0, kKeyQueryValue, key) != 0) return {};
    struct Closer {
        Platform& p;
        std::uintptr_t key;
        ~Closer() { p.regClose(key); }
    } closer{p, key};

    std::uint32_t size = 0;
    if (p.regQueryDefault(key, nullptr, size) != 0 || size == 0) return {};
    std::vector<char16_t> buffer(size / 2 + 1, u'\0');
    std::uint32_t length = size;
    if (p.regQueryDefault(key, buffer.data(), length) != 0) return {};
    const auto end = std::find(buffer.begin(), buffer.end(), u'\0');
    return fromUtf16(
        std::u16string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin())));
}

std::string appPath(Platform& p, const std::string& exeName) {
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + exeName;
    for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
        const std::string value = regDefault(p, hive, key);
        if (!value.empty() && p.exists(value)) return value;
    }
    return {};
}

std::vector<std::string> browserCandidates(Platform& p) {
    const std::string programFiles = p.env("ProgramFiles");
    const std::string programFilesX86 = p.env("ProgramFiles(x86)");
    const std::string localAppData = p.env("LOCALAPPDATA");
    // A candidate whose folder variable is unset is left out rather than tried as a relative
    // path, which would be looked up in whatever folder the launcher was started from.
    const auto under = [&](const std::string& base, const char* suffix) {
        return base.empty() ? std::string() : join(p.separator(), base, suffix);
    };
    const char* edge = "Microsoft\\Edge\\Application\\msedge.exe";
    const char* chrome = "Google\\Chrome\\Application\\chrome.exe";
    // Braced initialisation evaluates in order, so both registry look-ups always run.
    return {under(programFilesX86, edge), under(programFiles, edge),
            under(localAppData, edge),    appPath(p, "msedge.exe"),
            under(programFiles, chrome),  under(programFilesX86, chrome),
            under(localAppData, chrome),  appPath(p, "chrome.exe")};
}

std::string findBrowser(Platform& p) {
    for (const auto& c : browserCandidates(p))
        if (!c.empty() && p.exists(c)) return c;
    return {};
}

std::string findOnPath(Platform& p, const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return p.executable(name) ? name : std::string();
    const std::string path = p.env("PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string dir = path.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = join('/', dir, name);
            if (p.executable(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string findLinuxBrowser(Platform& p) {
    if (auto chosen = findOnPath(p, p.env("ZEFRA_BROWSER")); !chosen.empty()) return chosen;
    for (const char* name : {"microsoft-edge", "microsoft-edge-stable", "google-chrome",
                             "google-chrome-stable", "chromium", "chromium-browser"})
        if (auto found = findOnPath(p, name); !found.empty()) return found;
    return {};
}

std::string shellWords(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        const bool plain = !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   (c != 0 && std::strchr("_@%+=:,./-", c) != nullptr);
        });
        if (plain) {
            out += w;
            continue;
        }
        out += '\'';
        for (char c : w) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += '\'';
    }
    return out;
}

int runWindows(Platform& p, std::string_view page) {
    const Paths paths = windowsPaths(p);
    if (!installPage(p, paths, page, false)) return 0;
    const std::string address = fileAddress(paths.page, "zfp=win");
    const std::string browser = findBrowser(p);
    if (!browser.empty() && p.startProcess(browser, browserArgs(address, paths.profile))) return 0;
    if (p.shellOpen(paths.page) <= 32) msg(p, kNoBrowserWindows, kWarningBox);
    return 0;
}

int runLinux(Platform& p, std::string_view page) {
    const Paths paths = linuxPaths(p);
    if (!installPage(p, paths, page, true)) return 0;
    const std::string address = fileAddress(paths.page, "zfp=linux");
    const std::string browser = findLinuxBrowser(p);
    auto args = browserArgs(address, paths.profile);
    if (p.runsAsRoot())
        args.push_back("--no-sandbox");  // Chromium refuses to start as root without it
    const std::string opener = findOnPath(p, "xdg-open");

    if (p.env("DISPLAY").empty() && p.env("WAYLAND_DISPLAY").empty()) {
        std::string text =
            "No display here (DISPLAY and WAYLAND_DISPLAY are unset).\nZEFRA ENGINE is installed "
            "at " +
            paths.page + "\n";
        if (!browser.empty()) {
            std::vector<std::string> words{browser};
            words.insert(words.end(), args.begin(), args.end());
            text += "With a display it would open as:\n  " + shellWords(words) + "\n";
        } else if (!opener.empty()) {
            text += "No Edge, Chrome or Chromium found; with a display it would open with:\n  " +
                    shellWords({opener, paths.page}) + "\n";
        } else {
            text +=
                "No Edge, Chrome or Chromium found, and no xdg-open: open that file in a "
                "browser.\n";
        }
        p.say(text);
        return 0;
    }

    if (!browser.empty() && p.startProcess(browser, args)) return 0;
    if (!opener.empty() && p.startProcess(opener, {paths.page})) return 0;
    msg(p, kNoBrowserLinux, kWarningBox);
    return 0;
}

}  // namespace zfl
