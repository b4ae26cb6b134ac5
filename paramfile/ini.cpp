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

void release_entries() {
    while (entries) {
        IniEntry* e = entries;
        entries = e->next;
        std::free(e->section);
        std::free(e->key);
        std::free(e->value);
        delete e;
    }
    last = nullptr;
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

// Reads one physical line, whatever its length, without its line feed.
// Returns false at the end of the file when nothing was read.
bool read_line(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(f)) != EOF) {
        if (c == '\n') return true;
        line.push_back(char(c));
    }
    return !line.empty();
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void ini_CreateKeyValuePair(const char* section, const char* key, const char* value) {
    IniEntry* e = new IniEntry{nullptr, nullptr, nullptr, nullptr};
    try {
        e->section = copy_text(section);
        e->key = copy_text(key);
        e->value = copy_text(value);
    } catch (const std::bad_alloc&) {
        std::free(e->section);
        std::free(e->key);
        delete e;
        throw;
    }
    if (last)
        last->next = e;
    else
        entries = e;
    last = e;
}

// Handles one line; false when it is malformed.
bool parse_line(std::string& line, std::string& section) {
    // A NUL byte cannot be part of any name or value: only a comment may hold one.
    if (line.find('\0') != std::string::npos) {
        size_t first = 0;
        while (first < line.size() && is_white(line[first])) ++first;
        return first < line.size() && line[first] == '#';
    }
    trimwhite(line.data());
    line.resize(std::strlen(line.c_str()));
    if (line.empty() || line[0] == '#') return true;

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
    ini_CreateKeyValuePair(section.c_str(), key.c_str(), value.c_str());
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
        for (int number = 1; read_line(f, line); ++number) {
            if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
            if (!parse_line(line, section)) {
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

const char* INI_GetString(const char* section, const char* key) {
    for (const IniEntry* e = entries; e; e = e->next)
        if (matches(e, section, key)) return e->value;
    return nullptr;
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
