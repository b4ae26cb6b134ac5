// ini.cpp: reader of sectioned "key = value" files into a list of entries,
// with lookups that ignore ASCII letter case.
#include "ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "util.h"

namespace {

IniEntry* entries = nullptr;  // head of the list, in file order
IniEntry* last = nullptr;     // its tail, for appending
int error_line = 0;           // line of the last malformed line, or 0
std::vector<IniComment> comments;
std::vector<std::string> asked_keys;

void release_entries() {
    while (entries) {
        IniEntry* e = entries;
        entries = e->next;
        std::free(e->section);
        std::free(e->key);
        std::free(e->value);
        std::free(e->text);
        delete e;
    }
    last = nullptr;
    comments.clear();
    asked_keys.clear();
}

char* copy_text(const char* text) {
    const size_t n = std::strlen(text) + 1;
    char* c = static_cast<char*>(std::malloc(n));
    if (!c) throw std::bad_alloc();
    std::memcpy(c, text, n);
    return c;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool same_name(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

bool matches(const IniEntry* e, const char* section, const char* key) {
    return same_name(e->section, section) && same_name(e->key, key);
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void ini_CreateKeyValuePair(const char* section, const char* key, const char* value, int line = 0,
                            const char* text = "") {
    IniEntry* e = new IniEntry{nullptr, nullptr, nullptr, nullptr, false, line, nullptr};
    try {
        e->section = copy_text(section);
        e->key = copy_text(key);
        e->value = copy_text(value);
        e->text = copy_text(text);
    } catch (const std::bad_alloc&) {
        std::free(e->section);
        std::free(e->key);
        std::free(e->value);
        delete e;
        throw;
    }
    if (last)
        last->next = e;
    else
        entries = e;
    last = e;
}

// The file's bytes, with room to put back the few read while looking for a
// byte-order mark.
struct Bytes {
    std::FILE* f;
    int back[3];
    int nback = 0;
    int get() {
        if (nback > 0) return back[--nback];
#ifdef _WIN32
        return std::getc(f);
#else
        return getc_unlocked(f);  // the stream is this reader's alone
#endif
    }
    void put_back(int c) { back[nback++] = c; }
};

// Skips a UTF-8 byte-order mark at the start of the file.
void skip_bom(Bytes& in) {
    int b[3];
    int n = 0;
    while (n < 3 && (b[n] = in.get()) != EOF) ++n;
    if (n == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return;
    while (n > 0) in.put_back(b[--n]);
}

enum class LineKind {
    Text,       // `kept` holds the line trimmed at both ends
    Skip,       // a comment line, passed over
    Malformed,  // a line no entry can be made of; its rest is left unread
};

// Blanks inside a line are held back until a character follows them (blanks
// at the end are trimmed). Past this many they could only make the line too
// long for any entry: a section name, or a key and its value, with the '='.
constexpr size_t BLANKS_HELD = INI_MAX_KEY_TEXT + 1 + INI_MAX_VALUE_TEXT + 1;

// Whether the trimmed text read so far already passes what any entry can
// hold; `closed` is set once a section line's name has ended at its ']'.
bool past_limits(const std::string& kept, bool& closed) {
    if (kept[0] == '[' && kept.size() > 1 && kept[1] != ']') {
        if (kept.back() == ']') {
            closed = true;  // whatever follows the name is ignored
            return false;
        }
        return kept.size() - 1 > size_t(INI_MAX_SECTION);
    }
    const size_t eq = kept.find('=');
    if (eq == std::string::npos) return kept.size() > size_t(INI_MAX_KEY_TEXT);
    return eq > size_t(INI_MAX_KEY_TEXT) || kept.size() - eq - 1 > size_t(INI_MAX_VALUE_TEXT);
}

// Reads one physical line, up to its line feed, in memory that does not grow
// with its length: a comment is passed over as it is read, and a line is
// refused as soon as it passes the section, key or value limits (or holds a
// NUL byte outside a comment). Returns false at the end of the file when
// nothing was read.
bool read_line(Bytes& in, std::string& kept, LineKind& kind, bool& cut) {
    kept.clear();
    cut = false;
    kind = LineKind::Text;
    std::string blanks;  // white space not yet known to be inside the line
    bool too_many_blanks = false, closed = false, any = false;
    int c;
    while ((c = in.get()) != EOF && c != '\n') {
        any = true;
        const char ch = char(c);
        if (kept.empty()) {
            if (is_white(ch)) continue;  // leading white space is trimmed
            if (ch == '#') {
                // A comment is kept for the writer up to its limit; the rest
                // of a longer one is passed over as it is read.
                kept.push_back(ch);
                while ((c = in.get()) != EOF && c != '\n') {
                    if (kept.size() < size_t(INI_MAX_COMMENT_TEXT))
                        kept.push_back(char(c));
                    else
                        cut = true;
                }
                while (!kept.empty() && is_white(kept.back())) kept.pop_back();
                kind = LineKind::Skip;
                return true;
            }
        }
        // A NUL byte cannot be part of any name or value.
        if (ch == '\0') {
            kind = LineKind::Malformed;
            return true;
        }
        if (closed) continue;
        if (is_white(ch)) {
            if (blanks.size() < BLANKS_HELD)
                blanks.push_back(ch);
            else
                too_many_blanks = true;
            continue;
        }
        if (too_many_blanks) {
            kind = LineKind::Malformed;
            return true;
        }
        kept += blanks;
        blanks.clear();
        kept.push_back(ch);
        if (past_limits(kept, closed)) {
            kind = LineKind::Malformed;
            return true;
        }
    }
    return any || c == '\n';
}

// Handles one line, trimmed at both ends and free of NUL bytes; false when it
// is malformed.
bool parse_line(const std::string& line, std::string& section, int number) {
    if (line.empty()) return true;

    if (line[0] == '[' && line.size() > 1 && line[1] != ']') {
        // The name runs to the first ']' (or the end); what follows is ignored.
        const size_t close = line.find(']', 1);
        const size_t len = (close == std::string::npos ? line.size() : close) - 1;
        if (len > size_t(INI_MAX_SECTION)) return false;
        section.assign(line, 1, len);
        return true;
    }

    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    if (eq > size_t(INI_MAX_KEY_TEXT) || line.size() - eq - 1 > size_t(INI_MAX_VALUE_TEXT)) return false;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    trimwhite(key.data());
    trimwhite(value.data());
    ini_CreateKeyValuePair(section.c_str(), key.c_str(), value.c_str(), number, line.c_str());
    return true;
}

}  // namespace

int INI_ParseFile(const char* path) {
    release_entries();
    error_line = 0;
    // Binary mode: a carriage return before the line feed is trimmed like any
    // other white space, so both line ends read the same on every platform.
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 1;

    int result = 0;
    try {
        std::string line, section;
        Bytes in{f, {}, 0};
        skip_bom(in);
        LineKind kind;
        bool cut = false;
        for (int number = 1; read_line(in, line, kind, cut); ++number) {
            if (kind == LineKind::Skip) {
                comments.push_back({number, line, cut});
                continue;
            }
            if (kind == LineKind::Malformed || !parse_line(line, section, number)) {
                error_line = number;
                result = 2;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: no half-built list is left behind.
        release_entries();
        error_line = 0;
        result = 1;
    }
    std::fclose(f);
    return result;
}

int INI_ErrorLine() { return error_line; }

const std::vector<IniComment>& INI_Comments() { return comments; }

const IniEntry* INI_Entries() { return entries; }

const std::vector<std::string>& INI_AskedKeys() { return asked_keys; }

const char* INI_GetString(const char* section, const char* key) {
    if (key) {
        bool known = false;
        for (const std::string& k : asked_keys)
            if (same_name(k.c_str(), key)) {
                known = true;
                break;
            }
        try {
            if (!known) asked_keys.push_back(key);
        } catch (const std::bad_alloc&) {
            // Only the warnings' suggestions use the list.
        }
    }
    for (IniEntry* e = entries; e; e = e->next)
        if (matches(e, section, key)) {
            e->asked = true;
            return e->value;
        }
    return nullptr;
}

int INI_SetString(const char* section, const char* key, const char* value) {
    if (!section || !key || !value) return 2;
    for (const char* c = value; *c; ++c)
        if (*c == '\n' || *c == '\r') return 2;
    // Blanks around a value never reach it, as on a line of the file.
    std::string text = value;
    trimwhite(text.data());
    text.resize(std::strlen(text.c_str()));
    if (text.size() > size_t(INI_MAX_VALUE_TEXT)) return 2;
    IniEntry* found = nullptr;
    for (IniEntry* e = entries; e && !found; e = e->next)
        if (matches(e, section, key)) found = e;
    try {
        if (!found) {
            ini_CreateKeyValuePair(section, key, text.c_str());
            return 0;
        }
        char* copy = copy_text(text.c_str());
        std::free(found->value);
        found->value = copy;
        found->asked = false;
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

bool INI_WasAsked(const char* section, const char* key) {
    for (const IniEntry* e = entries; e; e = e->next)
        if (matches(e, section, key)) return e->asked;
    return false;
}

int INI_GetInteger(const char* section, const char* key) {
    const char* v = INI_GetString(section, key);
    if (!v) return -1;
    // As atoi reads it, but a number beyond the int range stops at its limit
    // instead of overflowing.
    while (*v == ' ' || (*v >= '\t' && *v <= '\r')) ++v;
    bool negative = false;
    if (*v == '+' || *v == '-') negative = *v++ == '-';
    long long n = 0;
    for (; *v >= '0' && *v <= '9'; ++v)
        if (n <= 2147483648LL) n = n * 10 + (*v - '0');
    if (negative) return n >= 2147483648LL ? -2147483647 - 1 : int(-n);
    return n > 2147483647LL ? 2147483647 : int(n);
}

int INI_HasSection(const char* section) {
    for (const IniEntry* e = entries; e; e = e->next)
        if (same_name(e->section, section)) return 1;
    return 0;
}

void INI_Print() {
    for (const IniEntry* e = entries; e; e = e->next) std::printf("[%s] %s = %s\n", e->section, e->key, e->value);
}

IniIterator* INI_Iterate(const char* section, const char* key) {
    return new (std::nothrow) IniIterator{section, key, entries};  // nullptr when memory ran out: iterates nothing
}

const char* INI_NextEntry(IniIterator* it) {
    if (!it) return nullptr;
    for (IniEntry* e = it->position; e; e = e->next) {
        if (matches(e, it->section, it->key)) {
            it->position = e->next;
            return e->value;
        }
    }
    it->position = nullptr;
    return nullptr;
}

void INI_StopIterating(IniIterator* it) { delete it; }
