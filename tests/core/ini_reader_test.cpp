// ini_reader_test.cpp: the key/value file reader: line rules, limits, line
// numbers of malformed lines, lookups and iteration.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#endif

#include "ini.h"
#include "test_support.h"

using namespace std::string_literals;

namespace {

class IniReader : public TempDirTest {
protected:
    // Writes `text` to a file, parses it and returns the result code.
    int parse(const std::string& text) {
        write_file("in.ini", text);
        return INI_ParseFile("in.ini");
    }
    // Every entry as INI_Print writes it.
    static std::string dump() {
        testing::internal::CaptureStdout();
        INI_Print();
        return testing::internal::GetCapturedStdout();
    }
};

struct ParseCase {
    const char* why;
    std::string text;
    int rc;
    int error_line;
    std::string entries;  // INI_Print output after the parse
};

}  // namespace

TEST_F(IniReader, LineRules) {
    const std::string x1000(1000, 'x');
    const ParseCase cases[] = {
        {"keys before the first section have the empty section", "a=1\n[Zelvaron]\nkey = value\n", 0, 0,
         "[] a = 1\n[Zelvaron] key = value\n"},
        {"blanks around key, equals sign and value are trimmed", "[S]\nk=v\n   k   =   v   \n\tk\t=\tv\t\n", 0, 0,
         "[S] k = v\n[S] k = v\n[S] k = v\n"},
        {"comments are whole lines only", "  # comment\n#x=1\n[S]\nk = v # not a comment\n", 0, 0,
         "[S] k = v # not a comment\n"},
        {"a second equals sign belongs to the value", "[S]\nk=a=b\nurl = x==y\n", 0, 0,
         "[S] k = a=b\n[S] url = x==y\n"},
        {"nothing after the equals sign gives an empty value", "[S]\nk=\nj =   \n", 0, 0, "[S] k = \n[S] j = \n"},
        {"blank and empty lines are skipped", "\n   \n\t\n[S]\n\nk=v\n\n", 0, 0, "[S] k = v\n"},
        {"the section name is not trimmed", "[ Zelvaron ]\nk=1\n", 0, 0, "[ Zelvaron ] k = 1\n"},
        {"text after the closing bracket is ignored", "[S] trailing = text\nk=1\n", 0, 0, "[S] k = 1\n"},
        {"a section without closing bracket runs to the line end", "[Unclosed\nk=1\n", 0, 0, "[Unclosed] k = 1\n"},
        {"a section line may be indented", "\t [S]\nk=1\n", 0, 0, "[S] k = 1\n"},
        {"a later section replaces the earlier", "[A]\nk=1\n[B]\nk=2\n", 0, 0, "[A] k = 1\n[B] k = 2\n"},
        {"duplicates are kept in file order", "[S]\nk=1\nK=2\n", 0, 0, "[S] k = 1\n[S] K = 2\n"},
        {"carriage return and line feed read as line feed", "[S]\r\nk = v\r\n#c\r\n\r\nj=w\r\n", 0, 0,
         "[S] k = v\n[S] j = w\n"},
        {"a last line without a line end is read", "[S]\nk=v", 0, 0, "[S] k = v\n"},
        {"a byte-order mark at the start is skipped", "\xEF\xBB\xBF[S]\nk=v\n", 0, 0, "[S] k = v\n"},
        {"a byte-order mark before a key is skipped", "\xEF\xBB\xBFk=v\n", 0, 0, "[] k = v\n"},
        {"an empty file", "", 0, 0, ""},
        {"a long comment stays one comment",
         "[S]\n#" + x1000 + "smuggled=1\n" + "#" + std::string(5000, '=') + "\nk=v\n", 0, 0, "[S] k = v\n"},
        {"a NUL byte inside a comment", "[S]\n# a\0b\nk=v\n"s, 0, 0, "[S] k = v\n"},

        {"a lone word", "[S]\na=1\nword\nb=2\n", 2, 3, "[S] a = 1\n"},
        {"a line that begins with an equals sign", "[S]\na=1\n= x\n", 2, 3, "[S] a = 1\n"},
        {"a semicolon does not start a comment", "[S]\na=1\n; note\n", 2, 3, "[S] a = 1\n"},
        {"an opening bracket alone", "a=1\n[\n", 2, 2, "[] a = 1\n"},
        {"an empty section name", "a=1\n[]\n", 2, 2, "[] a = 1\n"},
        {"line numbers count blank lines and comments", "\n\n# c\n  \n[S]\nbad\n", 2, 6, ""},
        {"line numbers count lines ended by carriage return and line feed", "[S]\r\nk=v\r\nbad\r\n", 2, 3,
         "[S] k = v\n"},
        {"a long key line cannot smuggle in a second entry", "[S]\nk=" + x1000 + "smuggled=1\n", 2, 2, ""},
        {"a NUL byte in a key line", "[S]\nk=a\0b\n"s, 2, 2, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(parse(c.text), c.rc);
        EXPECT_EQ(INI_ErrorLine(), c.error_line);
        EXPECT_EQ(dump(), c.entries);
    }
}

TEST_F(IniReader, TextsOverTheirLimitsAreMalformedNeverCut) {
    const std::string v399(INI_MAX_VALUE_TEXT, 'v');
    const std::string k99(INI_MAX_KEY_TEXT, 'k');
    const std::string s99(INI_MAX_SECTION, 's');
    const ParseCase cases[] = {
        {"value text at its limit", "k=" + v399 + "\n", 0, 0, "[] k = " + v399 + "\n"},
        {"value text one over", "k=" + v399 + "v\n", 2, 1, ""},
        {"blanks around the value count", "k= " + v399 + "\n", 2, 1, ""},
        {"trailing line white space is not part of the value", "k=" + v399 + "  \r\n", 0, 0, "[] k = " + v399 + "\n"},
        {"key text at its limit", k99 + "=1\n", 0, 0, "[] " + k99 + " = 1\n"},
        {"key text one over", k99 + "k=1\n", 2, 1, ""},
        {"blanks around the key count", k99 + " =1\n", 2, 1, ""},
        {"section name at its limit", "[" + s99 + "]\nk=1\n", 0, 0, "[" + s99 + "] k = 1\n"},
        {"section name one over", "a=1\n[" + s99 + "s]\nk=1\n", 2, 2, "[] a = 1\n"},
        {"unclosed section name one over", "[" + s99 + "s\n", 2, 1, ""},
        // White space at the ends of a line is no part of any text, however long.
        {"long blanks around a line", std::string(5000, ' ') + "k=v" + std::string(5000, '\t') + "\n", 0, 0,
         "[] k = v\n"},
        {"long blanks inside a value count", "k=v" + std::string(5000, ' ') + "w\n", 2, 1, ""},
        {"long blanks inside a key count", "k" + std::string(5000, ' ') + "=1\n", 2, 1, ""},
        {"a long text after a section name is ignored", "[S] " + std::string(100000, 'x') + "\nk=1\n", 0, 0,
         "[S] k = 1\n"},
        {"but a NUL byte in it is not", "[S] " + std::string(1000, 'x') + "\0\nk=1\n"s, 2, 1, ""},
        // The parameter file writer puts a path of 259 characters after "= ".
        {"the longest path the writer writes", "SummaryFile             = " + std::string(259, 'p') + "\n", 0, 0,
         "[] SummaryFile = " + std::string(259, 'p') + "\n"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(parse(c.text), c.rc);
        EXPECT_EQ(INI_ErrorLine(), c.error_line);
        EXPECT_EQ(dump(), c.entries);
    }
}

TEST_F(IniReader, LookupsIgnoreLetterCase) {
    ASSERT_EQ(parse("top = 1\n[Zelvaron]\nStart_Amount = 5000\n[ Zelvaron ]\nstart_amount = 9\n[Empty]\n"), 0);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"Zelvaron", "start_amount", "5000"},
        {"ZELVARON", "START_AMOUNT", "5000"},
        {"zelvaron", "Start_Amount", "5000"},
        {" Zelvaron ", "start_amount", "9"},
        {"", "top", "1"},
        {"", "TOP", "1"},
        {"Zelvaron", "top", nullptr},
        {"Zelvaron", "start_amoun", nullptr},
        {"Zelvaro", "start_amount", nullptr},
        {"Other", "start_amount", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.section << "] " << c.key);
        const char* v = INI_GetString(c.section, c.key);
        if (c.value)
            EXPECT_STREQ(v, c.value);
        else
            EXPECT_EQ(v, nullptr);
    }
    EXPECT_EQ(INI_HasSection("zelVARON"), 1);
    EXPECT_EQ(INI_HasSection(""), 1);
    EXPECT_EQ(INI_HasSection(" Zelvaron "), 1);
    // A section line with no key line after it leaves no trace.
    EXPECT_EQ(INI_HasSection("Empty"), 0);
    EXPECT_EQ(INI_HasSection("Other"), 0);
}

TEST_F(IniReader, GetIntegerReadsAsAtoiWithoutOverflow) {
    ASSERT_EQ(parse("[S]\na=42\nb=-1\nc=  17abc\nd=abc\ne=\nf=+8\ng=99999999999\nh=-99999999999\ni=-2147483648\n"), 0);
    struct Case {
        const char* key;
        int value;
    };
    const Case cases[] = {
        {"a", 42}, {"b", -1},      {"c", 17},      {"d", 0},       {"e", 0},
        {"f", 8},  {"g", INT_MAX}, {"h", INT_MIN}, {"i", INT_MIN}, {"missing", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(INI_GetInteger("S", c.key), c.value);
    }
}

TEST_F(IniReader, DuplicateKeysFirstWinsAndIterationGivesAll) {
    ASSERT_EQ(parse("[S]\nk=first\nother=x\nK=second\n[T]\nk=elsewhere\n[s]\nk=third\n"), 0);
    EXPECT_STREQ(INI_GetString("S", "k"), "first");

    IniIterator* it = INI_Iterate("S", "K");
    ASSERT_NE(it, nullptr);
    EXPECT_STREQ(INI_NextEntry(it), "first");
    EXPECT_STREQ(INI_NextEntry(it), "second");
    EXPECT_STREQ(INI_NextEntry(it), "third");
    EXPECT_EQ(INI_NextEntry(it), nullptr);
    EXPECT_EQ(INI_NextEntry(it), nullptr);
    INI_StopIterating(it);

    it = INI_Iterate("S", "absent");
    EXPECT_EQ(INI_NextEntry(it), nullptr);
    INI_StopIterating(it);
}

TEST_F(IniReader, EachParseReplacesTheEntries) {
    ASSERT_EQ(parse("[S]\nfirst=1\nshared=a\n"), 0);
    ASSERT_EQ(parse("[S]\nsecond=2\nshared=b\n"), 0);
    EXPECT_EQ(INI_GetString("S", "first"), nullptr);
    EXPECT_STREQ(INI_GetString("S", "second"), "2");
    EXPECT_STREQ(INI_GetString("S", "shared"), "b");

    // A malformed file leaves the lines before the bad one, and no line number
    // outlives the next parse.
    ASSERT_EQ(parse("[S]\nkept=1\nbad\n"), 2);
    EXPECT_EQ(INI_ErrorLine(), 3);
    EXPECT_STREQ(INI_GetString("S", "kept"), "1");
    EXPECT_EQ(INI_GetString("S", "second"), nullptr);

    // A file that cannot be opened empties the list.
    EXPECT_EQ(INI_ParseFile("no-such-file.ini"), 1);
    EXPECT_EQ(INI_ErrorLine(), 0);
    EXPECT_EQ(INI_GetString("S", "kept"), nullptr);
    EXPECT_EQ(INI_HasSection("S"), 0);
    EXPECT_EQ(dump(), "");
    EXPECT_EQ(INI_ParseFile(nullptr), 1);
}

#ifndef _WIN32
namespace {

// What a parse in a child process gave, and how far the child's peak resident
// memory grew during it.
struct ChildParse {
    int rc = -1;
    int error_line = -1;
    char num_sims[16] = "";
    long grown_kb = -1;
};

long peak_kb() {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;  // kilobytes on Linux
}

// Parses `path` in a child process while `feed` (when given) writes the file
// into it as a pipe, so that no test file of that size is ever stored.
ChildParse parse_in_child(const std::string& path, void (*feed)(int fd)) {
    int report[2];
    if (pipe(report) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        signal(SIGPIPE, SIG_IGN);  // the feeder learns from EPIPE that the reader stopped
        std::thread feeder;
        if (feed)
            feeder = std::thread([&] {
                const int fd = open(path.c_str(), O_WRONLY);
                if (fd < 0) return;
                feed(fd);
                close(fd);
            });
        ChildParse r;
        const long before = peak_kb();
        r.rc = INI_ParseFile(path.c_str());
        r.grown_kb = peak_kb() - before;
        r.error_line = INI_ErrorLine();
        if (const char* v = INI_GetString("Zelvaron", "num_sims"))
            std::snprintf(r.num_sims, sizeof r.num_sims, "%s", v);
        if (feeder.joinable()) feeder.join();
        const ssize_t n = write(report[1], &r, sizeof r);
        _exit(n == ssize_t(sizeof r) ? 0 : 1);
    }
    close(report[1]);
    ChildParse r;
    if (child < 0 || read(report[0], &r, sizeof r) != ssize_t(sizeof r)) r = ChildParse();
    close(report[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return r;
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A comment line of 100 MB between two ordinary lines.
void feed_long_comment(int fd) {
    const std::string start = "[Zelvaron]\n#", end = "\nnum_sims = 7\n";
    const std::string chunk(1 << 16, 'c');
    if (!write_all(fd, start.data(), start.size())) return;
    for (int i = 0; i < 100 * 16; ++i)
        if (!write_all(fd, chunk.data(), chunk.size())) return;
    write_all(fd, end.data(), end.size());
}

// A key line that does not end within 256 MB (a reader that held it whole
// would still come to an end), or the same of NUL bytes.
void feed_line_of(int fd, char c) {
    const std::string chunk(1 << 16, c);
    if (!write_all(fd, "[Zelvaron]\nnum_sims = 7\n", 24)) return;
    for (int i = 0; i < 256 * 16; ++i)
        if (!write_all(fd, chunk.data(), chunk.size())) return;
}
void feed_endless_line(int fd) { feed_line_of(fd, 'k'); }
void feed_endless_zeros(int fd) { feed_line_of(fd, '\0'); }

}  // namespace

// Memory does not grow with a line: a comment of any length is passed over as
// it is read, and a line that never ends is refused once it passes the limits.
TEST_F(IniReader, ReadsInBoundedMemory) {
    const long limit_kb = 16 * 1024;  // far below the 100 MB a whole line would take
    ASSERT_EQ(mkfifo("comment.fifo", 0600), 0);
    const ChildParse comment = parse_in_child("comment.fifo", feed_long_comment);
    EXPECT_EQ(comment.rc, 0);
    EXPECT_STREQ(comment.num_sims, "7");
    EXPECT_GE(comment.grown_kb, 0);
    EXPECT_LT(comment.grown_kb, limit_kb);

    ASSERT_EQ(mkfifo("endless.fifo", 0600), 0);
    const ChildParse endless = parse_in_child("endless.fifo", feed_endless_line);
    EXPECT_EQ(endless.rc, 2);
    EXPECT_EQ(endless.error_line, 3);
    EXPECT_STREQ(endless.num_sims, "7");  // the lines before it are kept
    EXPECT_LT(endless.grown_kb, limit_kb);

    ASSERT_EQ(mkfifo("zeros.fifo", 0600), 0);
    const ChildParse zeros = parse_in_child("zeros.fifo", feed_endless_zeros);
    EXPECT_EQ(zeros.rc, 2);
    EXPECT_EQ(zeros.error_line, 3);
    EXPECT_LT(zeros.grown_kb, limit_kb);
}
#endif
