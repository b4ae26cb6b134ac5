// params_lines.cpp: what a plan file holds beyond its values: the lines the
// writer keeps (the user's comments, keys the program does not use), the
// warnings about lines the reader does not read, and why each value in error
// is in error, with its text as the user wrote it.
#include "params_lines.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ini.h"
#include "params.h"

namespace {

struct Warning {
    int line;
    std::string text;
};
std::vector<Warning> warnings;
std::vector<std::string> kept;
std::vector<std::string> kept_head;  // keys that come before any section line

using FlagId = std::pair<const unsigned char*, int>;
std::map<FlagId, std::string> reasons;
std::map<FlagId, std::string> texts;

// The lines the program writes itself: the header, the separator, and the
// title of the kept lines. Kept again they would pile up with every save.
constexpr const char* HEADER1 = "# Zelvaron Simulation parameter file.  Saved by Zelvaron";
constexpr const char* HEADER2 = "# OK to manually edit this file, see docs for parameter descriptions.";
constexpr const char* SEPARATOR = "#============================================";

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool same_name(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

// Edits (insert, delete, change, or swap two neighbours) from a to b, letter
// case aside; stops counting past 3.
int edits(const std::string& a, const std::string& b) {
    const size_t n = a.size(), m = b.size();
    if ((n > m ? n - m : m - n) > 2) return 3;
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = int(i);
    for (size_t j = 0; j <= m; ++j) d[0][j] = int(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            const int cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return std::min(d[n][m], 3);
}

// The known key nearest to `key` within two edits, or "".
std::string nearest_key(const char* key) {
    std::string best;
    int best_edits = 3;
    for (const std::string& k : INI_AskedKeys()) {
        const int e = edits(key, k);
        if (e < best_edits) best = k, best_edits = e;
    }
    return best;
}

bool is_known(const char* key) {
    for (const std::string& k : INI_AskedKeys())
        if (same_name(k.c_str(), key)) return true;
    return false;
}

void collect() {
    warnings.clear();
    kept.clear();
    kept_head.clear();
    // The kept lines in file order: the comments and the unread keys merged.
    struct Line {
        int number;
        std::string text;
        const char* section;  // a key's section; nullptr for a comment
    };
    std::vector<Line> lines;
    const std::vector<IniComment>& comments = INI_Comments();
    for (size_t i = 0; i < comments.size(); ++i) {
        const IniComment& c = comments[i];
        // A lone '#' is the header's own only right after its second line.
        const bool header_hash =
            c.text == "#" && i > 0 && comments[i - 1].text == HEADER2 && comments[i - 1].line == c.line - 1;
        if (c.text == HEADER1 || c.text == HEADER2 || c.text == SEPARATOR || c.text == PLAN_KEPT_TITLE || header_hash)
            continue;
        lines.push_back({c.line, c.text, nullptr});
        if (c.cut)
            warnings.push_back({c.line, "a comment longer than " + std::to_string(INI_MAX_COMMENT_TEXT) +
                                            " characters; only its start is kept"});
    }
    for (const IniEntry* e = INI_Entries(); e; e = e->next) {
        if (e->line == 0 || e->asked) continue;  // a value set later, or one the reader read
        // A key before any section line stays there, where no reading reads it.
        // A repeat of a known key is kept as a comment: written as a key, it
        // would be read in place of the first whenever the program does not
        // write that key itself (a key at its default), and change the plan.
        const bool repeat = same_name(e->section, PARAM_SECTION) && is_known(e->key);
        if (e->section[0] == '\0')
            kept_head.push_back(e->text);
        else
            lines.push_back({e->line, repeat ? "# " + std::string(e->text) : std::string(e->text),
                             repeat ? nullptr : e->section});
        const std::string key = e->key;
        std::string why;
        if (!same_name(e->section, PARAM_SECTION)) {
            why = "key '" + key + "' " +
                  (e->section[0] ? "is in section [" + std::string(e->section) + "], not [" + PARAM_SECTION + "]"
                                 : "comes before the [" + std::string(PARAM_SECTION) + "] line") +
                  "; it is not read";
        } else if (is_known(e->key)) {
            int first = 0;
            for (const IniEntry* f = INI_Entries(); f && !first; f = f->next)
                if (f->asked && same_name(f->key, e->key) && same_name(f->section, PARAM_SECTION)) first = f->line;
            why = "key '" + key + "' repeats line " + std::to_string(first) + "; only the first is read";
        } else {
            why = "unknown key '" + key + "'";
            const std::string near = nearest_key(e->key);
            if (!near.empty()) why += " (did you mean " + near + "?)";
        }
        warnings.push_back({e->line, why});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.number < b.number; });
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    // A key of another section goes back under its own section line; the
    // writer's lines are in [Zelvaron].
    std::string section = PARAM_SECTION;
    for (const Line& l : lines) {
        if (l.section && !same_name(l.section, section.c_str())) {
            section = l.section;
            kept.push_back("[" + section + "]");
        }
        kept.push_back(l.text);
    }
}

}  // namespace

void note_plan_lines() {
    try {
        collect();
    } catch (const std::bad_alloc&) {
        // Without memory nothing can be kept; say so rather than lose lines unseen.
        kept.clear();
        kept_head.clear();
        warnings.assign(1, {0, "not enough memory to keep the file's comments and unknown keys"});
    }
}

std::vector<std::string> plan_warnings(const char* name) {
    std::vector<std::string> out;
    const std::string file = name ? name : "";
    for (const Warning& w : warnings)
        out.push_back(w.line > 0 ? file + ", line " + std::to_string(w.line) + ": " + w.text : file + ": " + w.text);
    return out;
}

const std::vector<std::string>& plan_kept_lines() { return kept; }
const std::vector<std::string>& plan_kept_head() { return kept_head; }

void plan_forget_lines() {
    warnings.clear();
    kept.clear();
    kept_head.clear();
    reasons.clear();
    texts.clear();
}

void forget_flag_notes() {
    reasons.clear();
    texts.clear();
}

std::string param_flag_reason(int k) {
    if (k < 1 || k >= NPERROR || !Perror[k]) return std::string();
    const auto it = reasons.find({Perror, k});
    return it == reasons.end() ? std::string() : it->second;
}

std::string batch_flag_reason(int k) {
    if (k < 1 || k >= NBERROR || !Berror[k]) return std::string();
    const auto it = reasons.find({Berror, k});
    return it == reasons.end() ? std::string() : it->second;
}

void note_flag_reason(const unsigned char* flags, int k, const std::string& why) {
    if (why.empty())
        reasons.erase({flags, k});
    else
        reasons[{flags, k}] = why;
}

void note_error_text(const unsigned char* flags, int k, const char* text) {
    if (!text)
        texts.erase({flags, k});
    else
        texts[{flags, k}] = text;
}

const char* error_text(const unsigned char* flags, int k) {
    const auto it = texts.find({flags, k});
    return it == texts.end() ? nullptr : it->second.c_str();
}
