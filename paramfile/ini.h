// ini.h: reader of sectioned files of "key = value" lines.
//
// INI_ParseFile reads a whole file into a list of entries; the lookups answer
// by section and key, comparing names without regard to ASCII letter case.
#pragma once

#include <string>
#include <vector>

// Longest texts the reader stores, in characters. A line over a limit makes the
// parse fail as malformed; nothing is ever cut silently. The value limit leaves
// room for every value the parameter file writer produces (a path of 259
// characters after "= ").
constexpr int INI_MAX_SECTION = 99;      // section name
constexpr int INI_MAX_KEY_TEXT = 99;     // text before the first '=', blanks included
constexpr int INI_MAX_VALUE_TEXT = 399;  // text after the first '=', blanks included

struct IniEntry {
    char* section;  // section in force for the line; "" before the first section line
    char* key;      // trimmed
    char* value;    // trimmed; may be empty
    IniEntry* next;
    bool asked;  // INI_GetString has answered with this entry
    int line;    // line of the file it was read from, counting from 1; 0 when set later
    char* text;  // that line as written, trimmed at both ends; "" when set later
};

// A comment line of the file as read: its number and its text from the '#'
// on, at most INI_MAX_COMMENT_TEXT characters (`cut` says the rest was
// passed over).
constexpr int INI_MAX_COMMENT_TEXT = 4000;
struct IniComment {
    int line;
    std::string text;
    bool cut;
};

struct IniIterator {
    const char* section;  // borrowed: the caller keeps it alive while iterating
    const char* key;
    IniEntry* position;  // next entry to examine
};

// Reads the file at `path`, replacing the entries of an earlier parse.
// Returns 0 read completely; 1 the file cannot be opened (or memory ran out:
// the list is then empty); 2 a line is malformed (INI_ErrorLine() gives its
// number, counting from 1; the entries of the lines before it are kept).
// A file is read in memory that does not grow with its longest line: a comment
// line is kept up to INI_MAX_COMMENT_TEXT characters and the rest of a longer
// one passed over as it is read, and a line that passes the
// limits above is refused as malformed as soon as it does (its rest is not
// read). A UTF-8 byte-order mark at the start of the file is skipped.
int INI_ParseFile(const char* path);

// The comment lines of the last INI_ParseFile, in file order.
const std::vector<IniComment>& INI_Comments();

// The entries of the last INI_ParseFile (as set since), in file order; the
// list is the reader's own and valid until the next INI_ParseFile.
const IniEntry* INI_Entries();

// The keys INI_GetString was asked for since the last INI_ParseFile (found
// or not), each once, in the order first asked.
const std::vector<std::string>& INI_AskedKeys();

// Line number of the malformed line of the last INI_ParseFile that returned 2;
// 0 otherwise.
int INI_ErrorLine();

// Value of the first entry matching section and key, or nullptr. Valid until
// the next INI_ParseFile.
const char* INI_GetString(const char* section, const char* key);

// Makes the first entry matching section and key hold `value`, as if the
// file's line had said so; an entry is added at the end of the list when none
// matches. `value` is taken as the reader keeps a line's value: trimmed of
// white space at both ends. Returns 0 done; 1 memory ran out (the list is as
// it was); 2 the value cannot stand in a line: it holds a line feed or a
// carriage return, or passes INI_MAX_VALUE_TEXT characters.
int INI_SetString(const char* section, const char* key, const char* value);

// Whether INI_GetString has answered with the entry of section and key (the
// first that matches) since it was read or set; false when none matches.
bool INI_WasAsked(const char* section, const char* key);

// The value read as atoi does, or -1 when no entry matches.
int INI_GetInteger(const char* section, const char* key);

// 1 if any entry carries that section name, else 0.
int INI_HasSection(const char* section);

// Every entry in list order to standard output, "[%s] %s = %s\n".
void INI_Print();

// Iteration over every value of one key, in file order.
IniIterator* INI_Iterate(const char* section, const char* key);
const char* INI_NextEntry(IniIterator* it);
void INI_StopIterating(IniIterator* it);
