// zf-assemble: writes the one self-contained HTML document of the app.
//
//   zf-assemble ROOT MANIFEST CORE_JS OUT_HTML
//
// The manifest (app/manifest.txt) lists, line by line and in document order:
//   template PATH              the document with the markers <!--ZF:STYLES--> <!--ZF:PAGES-->
//                              <!--ZF:SCRIPTS--> and the fields {{CSP}} {{ICON}} {{LOGO}}
//   pages PATH                 the page table: [{"id","title","area","desc"}] in page order
//   logo PATH                  the logo as SVG markup
//   css GLOB | html GLOB | js GLOB
//                              files in that order; a glob may use * and ? in any path part and
//                              names each file once, at its first match, in name order
//   core                       where the WebAssembly core (CORE_JS) is placed among the scripts
//   data NAME GLOB [gzip]      a content block: the files' text (JSON arrays are concatenated),
//                              as <script type="application/json"> or, with gzip, base64 of gzip
//   data * GLOB [gzip]         one block per file, named after the file without its extension
//                              (tables.json -> id zfdata-tables); JSON files are checked and
//                              written compactly
// Every page of the table whose section no html file provides gets a section saying that the
// module is not available yet, so that navigation works on every page.
#include <fnmatch.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> splitPath(const std::string& s) {
    std::vector<std::string> parts;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

void globInto(const fs::path& dir, const std::vector<std::string>& parts, size_t i,
              std::vector<fs::path>& out) {
    if (i == parts.size()) {
        if (fs::is_regular_file(dir)) out.push_back(dir);
        return;
    }
    const std::string& pat = parts[i];
    if (pat.find_first_of("*?[") == std::string::npos) {
        fs::path next = dir / pat;
        if (fs::exists(next)) globInto(next, parts, i + 1, out);
        return;
    }
    if (!fs::is_directory(dir)) return;
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());
    for (const auto& e : entries)
        if (fnmatch(pat.c_str(), e.filename().c_str(), 0) == 0) globInto(e, parts, i + 1, out);
}

std::vector<fs::path> glob(const fs::path& root, const std::string& pattern) {
    std::vector<fs::path> out;
    globInto(root, splitPath(pattern), 0, out);
    return out;
}

// Inline scripts must not close their own element early.
std::string scriptSafe(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/' &&
            text.compare(i + 2, 6, "script") == 0) {
            out += "<\\/";
            ++i;
            continue;
        }
        if (text[i] == '<' && text.compare(i, 4, "<!--") == 0) {
            out += "<\\!--";
            i += 3;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string gzip(const std::string& data) {
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    out.resize(zs.total_out);
    return out;
}

std::string base64(const std::string& data) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                     (static_cast<unsigned char>(data[i + 1]) << 8) |
                     static_cast<unsigned char>(data[i + 2]);
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += t[v & 63];
    }
    if (i < data.size()) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += i + 1 < data.size() ? t[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string escHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string placeholderSection(const Json& page) {
    std::string id = page.at("id").get<std::string>();
    std::string title = escHtml(page.at("title").get<std::string>());
    std::string desc = escHtml(page.value("desc", ""));
    std::ostringstream s;
    s << "<section class=\"page\" id=\"" << id << "\" data-zf-pending=\"1\">\n"
      << "<div class=\"sectionhead\"><h2>" << title << "</h2><p>" << desc << "</p>"
      << "<div class=\"sample-row\"><button type=\"button\" class=\"howto-btn\" "
         "onclick=\"zfOpenHelp('" << id << "')\">? How to use</button></div></div>\n"
      << "<div class=\"module-guide\"><details><summary><span>ⓘ</span> How to use " << title
      << " <small>Tap to open guide</small></summary><div class=\"guide-body\">" << desc
      << "</div></details></div>\n"
      << "<article class=\"card zf-pending\"><h3>" << title << " is not available yet</h3>"
      << "<p class=\"desc\">This module is not yet available in this version of ZEFRA ENGINE. "
         "The other modules work as usual.</p></article>\n</section>\n";
    return s.str();
}

const char* kCsp =
    "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; "
    "style-src 'unsafe-inline'; img-src data: blob:; font-src data:; media-src data: blob:; "
    "connect-src data: blob:; worker-src blob:; frame-src blob: data:; child-src blob:; "
    "form-action 'none'; base-uri 'none'";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: zf-assemble ROOT MANIFEST CORE_JS OUT_HTML\n";
        return 2;
    }
    try {
        fs::path root = argv[1];
        std::string manifest = readFile(argv[2]);
        fs::path coreJs = argv[3];
        fs::path outPath = argv[4];

        std::string tmpl, styles, pagesHtml, scripts, logo;
        Json pages = Json::array();
        std::set<fs::path> used;
        std::set<std::string> sectionIds;
        std::regex sectionRe("<section\\b[^>]*\\bid=\"([^\"]+)\"");

        std::istringstream lines(manifest);
        std::string line;
        int lineNo = 0;
        while (std::getline(lines, line)) {
            ++lineNo;
            auto hash = line.find('#');
            if (hash != std::string::npos) line = line.substr(0, hash);
            std::istringstream words(line);
            std::string kind, arg, opt;
            words >> kind >> arg >> opt;
            if (kind.empty()) continue;
            auto fresh = [&](const std::string& pattern) {
                std::vector<fs::path> files;
                for (const auto& f : glob(root, pattern))
                    if (used.insert(fs::weakly_canonical(f)).second) files.push_back(f);
                return files;
            };
            if (kind == "template") {
                tmpl = readFile(root / arg);
            } else if (kind == "pages") {
                pages = Json::parse(readFile(root / arg));
            } else if (kind == "logo") {
                logo = readFile(root / arg);
                while (!logo.empty() && (logo.back() == '\n' || logo.back() == ' ')) logo.pop_back();
            } else if (kind == "css") {
                for (const auto& f : fresh(arg))
                    styles += "<style>/* " + fs::relative(f, root).string() + " */\n" +
                              readFile(f) + "\n</style>\n";
            } else if (kind == "html") {
                for (const auto& f : fresh(arg)) {
                    std::string html = readFile(f);
                    for (std::sregex_iterator it(html.begin(), html.end(), sectionRe), end;
                         it != end; ++it)
                        if (!sectionIds.insert((*it)[1].str()).second)
                            throw std::runtime_error("two sections with id " + (*it)[1].str());
                    pagesHtml += "<!-- " + fs::relative(f, root).string() + " -->\n" + html + "\n";
                }
            } else if (kind == "js") {
                for (const auto& f : fresh(arg))
                    scripts += "<script>/* " + fs::relative(f, root).string() + " */\n" +
                               scriptSafe(readFile(f)) + "\n</script>\n";
            } else if (kind == "core") {
                scripts += "<script>/* WebAssembly core */\n" + scriptSafe(readFile(coreJs)) +
                           "\n</script>\n";
            } else if (kind == "data") {
                if (arg.empty()) throw std::runtime_error("data needs a name");
                std::string pattern, mode;
                words.clear();
                std::istringstream again(line);
                std::string k, n;
                again >> k >> n >> pattern >> mode;
                auto files = fresh(pattern);
                if (files.empty()) continue;
                auto block = [&](const std::string& name, std::string text, bool json) {
                    if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                                            std::string::npos)
                        throw std::runtime_error("manifest line " + std::to_string(lineNo) +
                                                 ": block name \"" + name + "\" is not a plain name");
                    if (json && mode != "gzip") {
                        // Inside JSON a '<' can only stand in a string, where \u003c reads the same.
                        std::string safe;
                        for (char c : text) safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
                        text = std::move(safe);
                    } else if (mode != "gzip") {
                        text = scriptSafe(text);
                    }
                    if (mode == "gzip")
                        scripts += "<script type=\"application/octet-stream\" id=\"zfdata-" + name +
                                   "\" data-gzip=\"1\">" + base64(gzip(text)) + "</script>\n";
                    else
                        scripts += "<script type=\"application/json\" id=\"zfdata-" + name + "\">" +
                                   text + "</script>\n";
                };
                if (n == "*") {
                    for (const auto& f : files) {
                        std::string text = readFile(f);
                        bool json = f.extension() == ".json";
                        if (json) {
                            try {
                                text = Json::parse(text).dump();
                            } catch (const Json::exception& e) {
                                throw std::runtime_error(f.string() + ": " + e.what());
                            }
                        }
                        block(f.stem().string(), text, json);
                    }
                    continue;
                }
                std::string text;
                if (files.size() == 1) {
                    text = readFile(files[0]);
                } else {
                    Json all = Json::array();
                    for (const auto& f : files) {
                        Json part = Json::parse(readFile(f));
                        if (!part.is_array()) throw std::runtime_error(f.string() + " is not an array");
                        for (auto& item : part) all.push_back(std::move(item));
                    }
                    text = all.dump();
                }
                block(n, text, false);
            } else {
                throw std::runtime_error("manifest line " + std::to_string(lineNo) +
                                         ": unknown kind " + kind);
            }
        }
        if (tmpl.empty()) throw std::runtime_error("the manifest names no template");

        // Sections for the pages no module provides yet, and the page table for the shell.
        Json table = Json::array();
        for (const auto& page : pages) {
            std::string id = page.at("id").get<std::string>();
            table.push_back(Json::array({id, page.at("title")}));
            if (!sectionIds.count(id)) pagesHtml += placeholderSection(page);
        }
        scripts = "<script>var ZF_PAGE_TABLE = " + scriptSafe(table.dump()) + ";</script>\n" + scripts;

        std::string icon = "data:image/svg+xml;base64," + base64(logo);
        auto replaceAll = [](std::string& s, const std::string& from, const std::string& to) {
            size_t pos = 0, count = 0;
            while ((pos = s.find(from, pos)) != std::string::npos) {
                s.replace(pos, from.size(), to);
                pos += to.size();
                ++count;
            }
            return count;
        };
        for (const char* marker : {"<!--ZF:STYLES-->", "<!--ZF:PAGES-->", "<!--ZF:SCRIPTS-->"})
            if (tmpl.find(marker) == std::string::npos)
                throw std::runtime_error(std::string("the template lacks ") + marker);
        // Fields first (the inserted files may contain such text themselves).
        replaceAll(tmpl, "{{CSP}}", kCsp);
        replaceAll(tmpl, "{{ICON}}", icon);
        replaceAll(tmpl, "{{LOGO}}", logo);
        replaceAll(tmpl, "<!--ZF:STYLES-->", styles);
        replaceAll(tmpl, "<!--ZF:PAGES-->", pagesHtml);
        replaceAll(tmpl, "<!--ZF:SCRIPTS-->", scripts);

        fs::create_directories(outPath.parent_path().empty() ? "." : outPath.parent_path());
        fs::path tmp = outPath;
        tmp += ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary);
            out << tmpl;
            if (!out) throw std::runtime_error("cannot write " + tmp.string());
        }
        fs::rename(tmp, outPath);
        std::cout << "assembled " << outPath.string() << " (" << fs::file_size(outPath)
                  << " bytes, " << pages.size() << " pages, " << sectionIds.size()
                  << " with their module)\n";
    } catch (const std::exception& e) {
        std::cerr << "zf-assemble: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
