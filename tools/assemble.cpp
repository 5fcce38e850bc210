// zf-assemble: writes the one self-contained HTML document of the app.
//
//   zf-assemble ROOT MANIFEST CORE_JS OUT_HTML
//
// The manifest (app/manifest.txt) lists, line by line and in document order:
//   template PATH              the document with the markers <!--ZF:STYLES--> <!--ZF:DRAWER-->
//                              <!--ZF:PAGEROW--> <!--ZF:PAGES--> <!--ZF:SCRIPTS--> and the fields
//                              {{CSP}} {{ICON}} {{LOGO}}
//   pages GLOB                 page tables: {"groups": [...], "pages": [...]} (see
//   app/shell/pages.json);
//                              the drawer, every page's section head and module guide and the
//                              shell's page table (script zfPageTable) are made from them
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
//   lib NAME PATH gzip|raw     a library the page loads only when it needs it: the file as
//                              base64 (of gzip data, or as it is) in an inert element with id
//                              zflib-NAME and data-gz "1" or "0"; nothing when PATH is missing
// A page section (class "page") must be in a page table, and brings no section head or module
// guide of its own: only its sample buttons, in a `sample-row` right after its section tag. Every
// page of the table whose section no html file provides gets a section saying that the module is
// not available yet, so that navigation works on every page.
#include <fnmatch.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text.hpp"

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

// Inside JSON a '<' can only stand in a string, where \u003c reads the same.
std::string jsonScriptSafe(const std::string& json) {
    std::string safe;
    for (char c : json) safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
    return safe;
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

std::string escHtml(const std::string& s) { return zf::escapeHtml(s); }

// ---- The page frame: the page table (app/shell/pages.json and any app/AREA/pages.json), and
// what is made from it: the drawer, each page's section head and module guide, the placeholder
// of a page whose module has not landed, and the table the shell and the home tiles read.

struct Group {
    std::string title, accent;
};

struct Page {
    std::string id, area, group, title, label, icon, line, desc, guide;
    bool nojump = false, row = false;
    Json tile;  // {name, keys, new}; null when the page has no home tile
};

struct PageTable {
    std::vector<Group> groups;
    std::vector<Page> pages;
    const Page* find(const std::string& id) const {
        for (const auto& p : pages)
            if (p.id == id) return &p;
        return nullptr;
    }
};

bool plainName(const std::string& s) {
    return !s.empty() && s.find_first_not_of(
                             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                             "0123456789_-") == std::string::npos;
}

std::string textField(const Json& entry, const char* name, const std::string& where,
                      bool required) {
    auto it = entry.find(name);
    if (it == entry.end() || it->is_null()) {
        if (required) throw std::runtime_error(where + ": \"" + name + "\" is missing");
        return "";
    }
    if (!it->is_string()) throw std::runtime_error(where + ": \"" + name + "\" must be a text");
    return it->get<std::string>();
}

bool flagField(const Json& entry, const char* name, const std::string& where) {
    auto it = entry.find(name);
    if (it == entry.end()) return false;
    if (!it->is_boolean())
        throw std::runtime_error(where + ": \"" + name + "\" must be true or false");
    return it->get<bool>();
}

// One page table file: {"groups": [{title, accent}], "pages": [{id, area, group, title, label,
// icon, desc, guide, tile, nojump, row}]}. Groups not known yet are added in file order.
void addPageTable(PageTable& table, const std::string& text, const std::string& file) {
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    if (!doc.is_object() || !doc.contains("pages") || !doc["pages"].is_array())
        throw std::runtime_error(file + ": a page table is an object with a list \"pages\"");
    if (doc.contains("groups")) {
        if (!doc["groups"].is_array())
            throw std::runtime_error(file + ": \"groups\" must be a list");
        for (const auto& g : doc["groups"]) {
            std::string where = file + ": a group";
            if (!g.is_object()) throw std::runtime_error(where + " must be an object");
            Group group{textField(g, "title", where, true), textField(g, "accent", where, false)};
            bool known = std::any_of(table.groups.begin(), table.groups.end(),
                                     [&](const Group& k) { return k.title == group.title; });
            if (!known) table.groups.push_back(group);
        }
    }
    for (const auto& e : doc["pages"]) {
        if (!e.is_object()) throw std::runtime_error(file + ": every page must be an object");
        Page p;
        p.id = textField(e, "id", file + ": a page", true);
        std::string where = file + ": page " + p.id;
        if (!plainName(p.id))
            throw std::runtime_error(where + ": an id is letters, digits, _ and -");
        if (table.find(p.id)) throw std::runtime_error(where + " is in a page table twice");
        p.area = textField(e, "area", where, true);
        p.group = textField(e, "group", where, true);
        p.title = textField(e, "title", where, true);
        p.label = textField(e, "label", where, false);
        if (p.label.empty()) p.label = p.title;
        p.icon = textField(e, "icon", where, true);
        p.line = textField(e, "line", where, false);
        if (p.line.find_first_not_of("MmLlHhVvCcSsQqTtAaZz0123456789.,- ") != std::string::npos)
            throw std::runtime_error(where +
                                     ": line must be SVG path data (letters of path commands, "
                                     "numbers, spaces, commas)");
        p.desc = textField(e, "desc", where, true);
        p.guide = textField(e, "guide", where, false);
        if (p.guide.empty()) p.guide = p.desc;
        p.nojump = flagField(e, "nojump", where);
        p.row = flagField(e, "row", where);
        if (e.contains("tile")) {
            const Json& t = e["tile"];
            if (!t.is_object()) throw std::runtime_error(where + ": \"tile\" must be an object");
            std::string name = textField(t, "name", where + " tile", false);
            p.tile = Json{{"name", name.empty() ? p.label : name},
                          {"keys", textField(t, "keys", where + " tile", false)},
                          {"new", flagField(t, "new", where + " tile")}};
        }
        bool grouped = std::any_of(table.groups.begin(), table.groups.end(),
                                   [&](const Group& g) { return g.title == p.group; });
        if (!grouped) throw std::runtime_error(where + ": no group is titled \"" + p.group + "\"");
        table.pages.push_back(std::move(p));
    }
}

// The guide's information mark, drawn inline so that it never depends on a font the machine lacks.
const char* const kInfoMark =
    "<svg class=\"zf-gi\" viewBox=\"0 0 16 16\" width=\"1em\" height=\"1em\" aria-hidden=\"true\">"
    "<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\"/>"
    "<circle cx=\"8\" cy=\"4.6\" r=\"1\" fill=\"currentColor\"/>"
    "<path d=\"M8 7v5\" stroke=\"currentColor\" stroke-width=\"1.6\" "
    "stroke-linecap=\"round\"/></svg>";

std::string sectionHead(const Page& p, const std::string& moduleButtons) {
    std::string title = escHtml(p.title);
    std::ostringstream s;
    s << "\n<div class=\"sectionhead\"><h2>" << title << "</h2><p>" << escHtml(p.desc) << "</p>"
      << "<div class=\"sample-row\">" << moduleButtons
      << "<button type=\"button\" class=\"howto-btn\" onclick=\"zfOpenHelp('" << p.id
      << "')\">? How to use</button></div></div>\n"
      << "<div class=\"module-guide\"><details><summary>" << kInfoMark << " "
      << "How to use " << title
      << " <small>Tap to open guide</small></summary><div class=\"guide-body\">" << escHtml(p.guide)
      << "</div></details></div>\n";
    return s.str();
}

// A section start tag with the page's options as attributes.
std::string sectionTag(std::string tag, const Page& p) {
    if (p.nojump && tag.find("data-zf-nojump") == std::string::npos)
        tag.insert(tag.size() - 1, " data-zf-nojump");
    return tag;
}

std::string placeholderSection(const Page& p) {
    std::string title = escHtml(p.title);
    std::ostringstream s;
    s << sectionTag("<section class=\"page\" id=\"" + p.id + "\" data-zf-pending=\"1\">", p)
      << sectionHead(p, "") << "<article class=\"card zf-pending\"><h3>" << title
      << " is not available yet</h3>"
      << "<p class=\"desc\">This module is not yet available in this version of ZEFRA ENGINE. "
         "The other modules work as usual.</p></article>\n</section>\n";
    return s.str();
}

std::string attribute(const std::string& tag, const char* name) {
    std::regex re(std::string("\\s") + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(tag, m, re) ? m[1].str() : "";
}

// One html file with each page's frame put in: the options on its section tag, then its section
// head and module guide. A module's sample buttons stay its own: a `sample-row` right after the
// section tag becomes the head's sample row.
std::string framePages(const std::string& html, const std::string& file, const PageTable& table,
                       std::set<std::string>& seen) {
    static const std::regex ownHead(
        "class=\"(?:[^\"]*\\s)?(sectionhead|module-guide)(?:\\s[^\"]*)?\"");
    std::smatch m;
    if (std::regex_search(html, m, ownHead))
        throw std::runtime_error(
            file + ": the " + m[1].str() +
            " of a page is made from its page table "
            "(app/shell/pages.json); keep only the page's sample-row right after "
            "its section tag");
    static const std::regex sectionRe("<section\\b[^>]*>");
    const std::string rowOpen = "<div class=\"sample-row\">";
    std::string out;
    size_t pos = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), sectionRe), end; it != end; ++it) {
        size_t at = static_cast<size_t>(it->position());
        if (at < pos) continue;
        std::string tag = it->str();
        std::string cls = " " + attribute(tag, "class") + " ";
        if (cls.find(" page ") == std::string::npos) continue;
        std::string id = attribute(tag, "id");
        const Page* page = table.find(id);
        if (!page)
            throw std::runtime_error(file + ": section \"" + id +
                                     "\" is in no page table (app/shell/pages.json "
                                     "or app/AREA/pages.json)");
        if (!seen.insert(id).second) throw std::runtime_error("two sections with id " + id);
        out += html.substr(pos, at - pos) + sectionTag(tag, *page);
        pos = at + tag.size();
        size_t next = html.find_first_not_of(" \t\r\n", pos);
        std::string buttons;
        if (next != std::string::npos && html.compare(next, rowOpen.size(), rowOpen) == 0) {
            size_t close = html.find("</div>", next);
            size_t inner = next + rowOpen.size();
            if (close == std::string::npos ||
                html.substr(inner, close - inner).find("<div") != std::string::npos)
                throw std::runtime_error(file + ": the sample-row of " + id +
                                         " holds buttons only");
            buttons = html.substr(inner, close - inner);
            auto first = buttons.find_first_not_of(" \t\r\n"),
                 last = buttons.find_last_not_of(" \t\r\n");
            buttons = first == std::string::npos ? "" : buttons.substr(first, last - first + 1);
            pos = close + 6;
        }
        out += sectionHead(*page, buttons);
    }
    return out + html.substr(pos);
}

// A drawer badge of a few letters stands as it is; a symbol, which a machine's fonts may lack, is
// drawn as the page's line icon.
std::string drawerIcon(const Page& p) {
    bool letters = std::all_of(p.icon.begin(), p.icon.end(), [](unsigned char c) {
        return c < 0x80 && (std::isalnum(c) || c == ' ');
    });
    if (letters || p.line.empty()) return "<span class=\"zf-ic\">" + escHtml(p.icon) + "</span>";
    return "<span class=\"zf-ic zf-ic-line\" data-icon=\"" + escHtml(p.icon) +
           "\"><svg viewBox=\"0 0 24 24\" width=\"18\" height=\"18\" aria-hidden=\"true\" "
           "focusable=\"false\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
           "stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"" +
           p.line + "\"/></svg></span>";
}

std::string drawerLinks(const PageTable& table) {
    std::ostringstream s;
    for (const auto& g : table.groups) {
        std::string links;
        for (const auto& p : table.pages)
            if (p.group == g.title)
                links += "  <button type=\"button\" class=\"zf-link\" data-page=\"" + p.id + "\">" +
                         drawerIcon(p) + "<span>" + escHtml(p.label) + "</span></button>\n";
        if (links.empty()) continue;
        s << "<div class=\"zf-group\">";
        if (!g.title.empty()) s << "<div class=\"zf-group-t\">" << escHtml(g.title) << "</div>";
        s << "\n" << links << "</div>\n";
    }
    return s.str();
}

std::string pageRow(const PageTable& table) {
    std::string s;
    for (const auto& p : table.pages)
        if (p.row)
            s += "<button type=\"button\" data-page=\"" + p.id + "\" tabindex=\"-1\">" +
                 escHtml(p.title) + "</button>";
    return s;
}

// What the shell reads: every page's title, drawer label, icon, group and home tile.
Json shellTable(const PageTable& table) {
    Json groups = Json::array(), pages = Json::array();
    for (const auto& g : table.groups) groups.push_back({{"title", g.title}, {"accent", g.accent}});
    for (const auto& p : table.pages)
        pages.push_back({{"id", p.id},
                         {"title", p.title},
                         {"label", p.label},
                         {"icon", p.icon},
                         {"line", p.line},
                         {"group", p.group},
                         {"desc", p.desc},
                         {"tile", p.tile}});
    return {{"groups", groups}, {"pages", pages}};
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

        std::string tmpl, styles, scripts, logo, libs;
        PageTable pages;
        std::vector<std::pair<std::string, std::string>> htmlFiles;  // name, text
        std::set<fs::path> used;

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
                for (const auto& f : fresh(arg))
                    addPageTable(pages, readFile(f), fs::relative(f, root).string());
            } else if (kind == "logo") {
                logo = readFile(root / arg);
                while (!logo.empty() && (logo.back() == '\n' || logo.back() == ' '))
                    logo.pop_back();
            } else if (kind == "css") {
                for (const auto& f : fresh(arg))
                    styles += "<style>/* " + fs::relative(f, root).string() + " */\n" +
                              readFile(f) + "\n</style>\n";
            } else if (kind == "html") {
                for (const auto& f : fresh(arg))
                    htmlFiles.emplace_back(fs::relative(f, root).string(), readFile(f));
            } else if (kind == "js") {
                for (const auto& f : fresh(arg))
                    scripts += "<script>/* " + fs::relative(f, root).string() + " */\n" +
                               scriptSafe(readFile(f)) + "\n</script>\n";
            } else if (kind == "core") {
                scripts += "<script>/* WebAssembly core */\n" + scriptSafe(readFile(coreJs)) +
                           "\n</script>\n";
            } else if (kind == "lib") {
                std::istringstream again(line);
                std::string k, name, path, mode;
                again >> k >> name >> path >> mode;
                if (!plainName(name) || path.empty() || (mode != "gzip" && mode != "raw"))
                    throw std::runtime_error("manifest line " + std::to_string(lineNo) +
                                             ": lib NAME PATH gzip|raw");
                // Like a js line, a file that is not there adds nothing (the page then says
                // that its import pack is missing when the user imports).
                auto files = fresh(path);
                if (files.empty()) continue;
                std::string bytes = readFile(files[0]);
                libs += "<script type=\"application/octet-stream\" id=\"zflib-" + name +
                        "\" data-gz=\"" + (mode == "gzip" ? "1" : "0") + "\">" +
                        base64(mode == "gzip" ? gzip(bytes) : bytes) + "</script>\n";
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
                    if (name.empty() ||
                        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                            std::string::npos)
                        throw std::runtime_error("manifest line " + std::to_string(lineNo) +
                                                 ": block name \"" + name +
                                                 "\" is not a plain name");
                    if (json && mode != "gzip") {
                        text = jsonScriptSafe(text);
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
                        if (!part.is_array())
                            throw std::runtime_error(f.string() + " is not an array");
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

        // Every page's frame; sections for the pages no module provides yet; the page table for
        // the shell.
        std::string pagesHtml;
        std::set<std::string> sectionIds;
        for (const auto& [name, html] : htmlFiles)
            pagesHtml +=
                "<!-- " + name + " -->\n" + framePages(html, name, pages, sectionIds) + "\n";
        for (const auto& page : pages.pages)
            if (!sectionIds.count(page.id)) pagesHtml += placeholderSection(page);
        scripts = "<script type=\"application/json\" id=\"zfPageTable\">" +
                  jsonScriptSafe(shellTable(pages).dump()) + "</script>\n" + scripts;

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
        for (const char* marker : {"<!--ZF:STYLES-->", "<!--ZF:DRAWER-->", "<!--ZF:PAGEROW-->",
                                   "<!--ZF:PAGES-->", "<!--ZF:SCRIPTS-->"})
            if (tmpl.find(marker) == std::string::npos)
                throw std::runtime_error(std::string("the template lacks ") + marker);
        // Fields first (the inserted files may contain such text themselves).
        replaceAll(tmpl, "{{CSP}}", kCsp);
        replaceAll(tmpl, "{{ICON}}", icon);
        replaceAll(tmpl, "{{LOGO}}", logo);
        replaceAll(tmpl, "<!--ZF:DRAWER-->", drawerLinks(pages));
        replaceAll(tmpl, "<!--ZF:PAGEROW-->", pageRow(pages));
        replaceAll(tmpl, "<!--ZF:STYLES-->", styles);
        replaceAll(tmpl, "<!--ZF:PAGES-->", pagesHtml);
        replaceAll(tmpl, "<!--ZF:SCRIPTS-->", scripts + libs);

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
                  << " bytes, " << pages.pages.size() << " pages, " << sectionIds.size()
                  << " with their module)\n";
    } catch (const std::exception& e) {
        std::cerr << "zf-assemble: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
