#include "library/table_reader.hpp"

#include "core/utf8.hpp"

namespace zf::library {

namespace {

// Writes through a pointer into preallocated text (one call per text, not per character: in the
// page's core every call that may throw is a round trip through JavaScript).
class Reader {
  public:
    explicit Reader(std::string_view s)
        : p_(s.data()), begin_(s.data()), end_(s.data() + s.size()) {}

    bool table(std::vector<Row>& rows) {
        skip();
        if (!eat('[')) return fail("the table must be one list");
        skip();
        if (eat(']')) return atEnd();
        for (;;) {
            skip();
            Row row;
            if (!object(row)) return false;
            rows.push_back(std::move(row));
            skip();
            if (eat(',')) continue;
            if (eat(']')) return atEnd();
            return fail("expected , or ] after an entry");
        }
    }
    const std::string& error() const { return error_; }

  private:
    const char* p_;
    const char* begin_;
    const char* end_;
    std::string error_;

    bool fail(const char* what) {
        if (error_.empty())
            error_ = std::string(what) + " (at character " + std::to_string(p_ - begin_) + ")";
        return false;
    }
    void skip() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool eat(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        skip();
        return p_ == end_ ? true : fail("text after the end of the table");
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool hex4(const char*& q, unsigned& v) {
        if (end_ - q < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex(q[i]);
            if (h < 0) return false;
            v = v * 16 + static_cast<unsigned>(h);
        }
        q += 4;
        return true;
    }

    bool string(std::string& out) {
        if (!eat('"')) return fail("expected a text in quotes");
        const char* start = p_;
        bool escaped = false;
        while (p_ < end_ && *p_ != '"') {
            if (static_cast<unsigned char>(*p_) < 0x20)
                return fail("a control character in a text");
            if (*p_ == '\\') {
                escaped = true;
                if (++p_ == end_) break;
            }
            ++p_;
        }
        if (p_ >= end_) return fail("a text without its closing quote");
        const char* stop = p_++;
        if (!escaped) {
            out.assign(start, stop);
            return true;
        }
        out.assign(static_cast<size_t>(stop - start), '\0');  // never longer once decoded
        char* w = out.data();
        for (const char* q = start; q < stop;) {
            if (*q != '\\') {
                *w++ = *q++;
                continue;
            }
            ++q;
            char c = *q++;
            switch (c) {
                case '"':
                    *w++ = '"';
                    break;
                case '\\':
                    *w++ = '\\';
                    break;
                case '/':
                    *w++ = '/';
                    break;
                case 'b':
                    *w++ = '\b';
                    break;
                case 'f':
                    *w++ = '\f';
                    break;
                case 'n':
                    *w++ = '\n';
                    break;
                case 'r':
                    *w++ = '\r';
                    break;
                case 't':
                    *w++ = '\t';
                    break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(q, cp)) return fail("a bad \\u escape");
                    if (cp >= 0xD800 && cp <= 0xDBFF && stop - q >= 6 && q[0] == '\\' &&
                        q[1] == 'u') {
                        const char* r = q + 2;
                        unsigned lo = 0;
                        if (hex4(r, lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                            q = r;
                        }
                    }
                    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
                    utf8::put(w, cp);
                    break;
                }
                default:
                    return fail("a bad escape in a text");
            }
        }
        out.resize(static_cast<size_t>(w - out.data()));
        return true;
    }

    // A number, true, false or null: skipped.
    bool scalar() {
        const char* start = p_;
        while (p_ < end_ &&
               (std::string_view("+-.0123456789eEtrufalsn").find(*p_) != std::string_view::npos))
            ++p_;
        return p_ > start ? true : fail("expected a value");
    }

    bool textObject(TextObject& o) {
        if (!eat('{')) return fail("expected an object");
        skip();
        if (eat('}')) return true;
        for (;;) {
            skip();
            std::string key, value;
            if (!string(key)) return false;
            skip();
            if (!eat(':')) return fail("expected : after a member name");
            skip();
            if (p_ < end_ && *p_ == '"') {
                if (!string(value)) return false;
                o.emplace_back(std::move(key), std::move(value));
            } else if (!scalar()) {
                return false;
            }
            skip();
            if (eat(',')) continue;
            if (eat('}')) return true;
            return fail("expected , or } in an object");
        }
    }

    bool list(Cell& cell) {
        ++p_;  // [
        skip();
        if (eat(']')) return true;
        for (;;) {
            skip();
            if (p_ < end_ && *p_ == '"') {
                std::string t;
                if (!string(t)) return false;
                cell.texts.push_back(std::move(t));
            } else if (p_ < end_ && *p_ == '{') {
                TextObject o;
                if (!textObject(o)) return false;
                cell.objects.push_back(std::move(o));
            } else if (!scalar()) {
                return false;
            }
            skip();
            if (eat(',')) continue;
            if (eat(']')) return true;
            return fail("expected , or ] in a list");
        }
    }

    bool object(Row& row) {
        if (p_ >= end_ || *p_ != '{') return fail("every entry must be an object");
        ++p_;
        skip();
        if (eat('}')) return true;
        for (;;) {
            skip();
            std::string key;
            if (!string(key)) return false;
            skip();
            if (!eat(':')) return fail("expected : after a member name");
            skip();
            Cell cell;
            if (p_ < end_ && *p_ == '"') {
                if (!string(cell.text)) return false;
            } else if (p_ < end_ && *p_ == '[') {
                if (!list(cell)) return false;
            } else if (!scalar()) {
                return false;
            }
            row.members.emplace_back(std::move(key), std::move(cell));
            skip();
            if (eat(',')) continue;
            if (eat('}')) return true;
            return fail("expected , or } in an entry");
        }
    }
};

}  // namespace

const Cell* Row::find(std::string_view key) const {
    for (const auto& m : members)
        if (m.first == key) return &m.second;
    return nullptr;
}
std::string Row::text(std::string_view key) const {
    const Cell* c = find(key);
    return c ? c->text : std::string();
}
std::vector<std::string> Row::texts(std::string_view key) const {
    const Cell* c = find(key);
    return c ? c->texts : std::vector<std::string>();
}

std::string memberOf(const TextObject& o, std::string_view key) {
    for (const auto& m : o)
        if (m.first == key) return m.second;
    return "";
}

TableRead readTable(std::string_view json) {
    TableRead out;
    Reader r(json);
    out.ok = r.table(out.rows);
    if (!out.ok) {
        out.error = r.error();
        out.rows.clear();
    }
    return out;
}

}  // namespace zf::library
