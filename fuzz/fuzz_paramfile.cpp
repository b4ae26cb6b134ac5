// fuzz_paramfile.cpp: libFuzzer target for the parameter file reader, the
// reading into the records, the writer, and the text and number conversions.
//
// Every input is used three ways: as the bytes of a file given to
// INI_ParseFile and read_params (a file that read_params accepts is then saved
// and must read back), and as text for the parsers and string helpers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ini.h"
#include "params.h"
#include "scratch.h"
#include "util.h"

namespace {

using scratch::in_path;
using scratch::out_path;

// A broken promise is a finding: report it and stop with a crash.
void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_paramfile: %s\n", what);
        std::abort();
    }
}

// Every value in error is saved as the user wrote it, and every other as the
// program writes it: the copy reads back with the very flags of the first
// reading (the returns file is looked for beside the copy as beside the
// original), and no flag comes or goes.
bool same_flags(const unsigned char* first) {
    for (int k = 1; k < NPERROR; ++k)
        if (bool(Perror[k]) != bool(first[k])) return false;
    return true;
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The file's lines without the blanks that end them: a name cut to its
// field may end in a blank that the reader then trims.
std::string file_lines(const std::string& path) {
    std::string text, line;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) {
            if (c != '\n') {
                line += char(c);
                continue;
            }
            while (!line.empty() && is_white(line.back())) line.pop_back();
            text += line + "\n";
            line.clear();
        }
        std::fclose(f);
    }
    return text + line;
}

void check_reader(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(in_path.c_str(), "wb");
    require(f != nullptr, "cannot write the scratch file");
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    const int rc = INI_ParseFile(in_path.c_str());
    require(rc == 0 || rc == 2, "INI_ParseFile gave an unknown result");
    require((rc == 2) == (INI_ErrorLine() > 0), "malformed result and line number disagree");

    // Lookups and iteration over whatever was stored.
    const char* keys[] = {"start_amount", "num_sims", "SummaryFile", "k", ""};
    for (const char* key : keys) {
        const char* v = INI_GetString(PARAM_SECTION, key);
        require(!v || std::strlen(v) <= size_t(INI_MAX_VALUE_TEXT), "a stored value is over its limit");
        INI_GetInteger("", key);
        IniIterator* it = INI_Iterate(PARAM_SECTION, key);
        int n = 0;
        while (INI_NextEntry(it)) ++n;
        require(n == 0 || v != nullptr, "iteration found what the lookup did not");
        INI_StopIterating(it);
    }
    INI_HasSection(PARAM_SECTION);

    init_params();
    const int code = read_params(in_path.c_str(), 1);
    require(code == 0 || code == 2 || code == 100 || code == 101, "read_params gave an unknown result");
    if (code == 2) return;
    require((code == 0) == (Perror[0] == 0), "read_params result and any-error flag disagree");

    // Every field holds a value the dialogs could show: finite, not negative.
    const float amounts[] = {params.start_amount,
                             params.mkt_return_avg1,
                             params.cat1_expense_amount_min,
                             params.cat3_expense_amount_max,
                             params.soc_sec_amt,
                             BatchDat.Batch_Stash4,
                             BatchDat.AltCPI};
    for (float a : amounts) require(std::isfinite(a) && a >= 0, "a parsed amount is negative or not finite");
    require(params.num_sims <= 2147483647u && params.start_year <= 2147483647u, "a count left the 32-bit range");

    // What the program writes, it must read back whole.
    unsigned char first_flags[NPERROR];
    std::memcpy(first_flags, Perror, sizeof first_flags);
    const SimParams saved = params;
    const BatchParams saved_batch = BatchDat;
    require(save_params(out_path.c_str()) == 0, "save_params failed on a scratch file");
    init_params();
    const int again = read_params(out_path.c_str(), 1);
    require(again == code || (code == 101 && again == 0) || (code == 0 && again == 101),
            "a saved file read back with another result");
    if (!same_flags(first_flags)) {
        for (int k = 1; k < NPERROR; ++k)
            if (bool(Perror[k]) != bool(first_flags[k]))
                std::fprintf(stderr, "fuzz_paramfile: flag %d is %d on reading back (first reading: %d)\n", k,
                             Perror[k], first_flags[k]);
        require(again != 100 && code != 100, "a saved file read back with other values in error");
    }
    // Saving what was read back gives the same file: the kept lines and the
    // values in error do not grow or change with every save.
    const std::string copy = file_lines(out_path);
    require(save_params(out_path.c_str()) == 0, "save_params failed on a scratch file");
    require(file_lines(out_path) == copy, "a saved plan saved again changed");
    char trimmed[260];
    std::snprintf(trimmed, sizeof trimmed, "%s", saved.SummaryFile);
    trimwhite(trimmed);
    require(std::strcmp(trimmed, params.SummaryFile) == 0, "a path did not read back");
    std::snprintf(trimmed, sizeof trimmed, "%s", saved.cat2_expense_name);
    trimwhite(trimmed);
    require(std::strcmp(trimmed, params.cat2_expense_name) == 0, "a name did not read back");
    require(saved.num_sims == params.num_sims && saved.start_year == params.start_year, "an integer did not read back");
    require(saved.debug == params.debug && saved_batch.BothSSIs == BatchDat.BothSSIs, "a flag did not read back");

    // The same bytes as a value given on the command line: "KEY=VALUE" read
    // as the plan's line for KEY.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return;
    const std::string key = text.substr(0, eq), value = text.substr(eq + 1);
    const int set = set_param(key.c_str(), value.c_str());
    require(set == 0 || set == 2 || set == 100 || set == 101, "set_param gave an unknown result");
    if (set != 2) require((set == 0) == (Perror[0] == 0), "set_param result and any-error flag disagree");
    if (set == 2)
        require(std::strlen(value.c_str()) > size_t(INI_MAX_VALUE_TEXT) || std::strpbrk(value.c_str(), "\r\n"),
                "set_param refused a value that fits a line");
}

void check_text(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();  // stops at the first NUL byte, as C text does

    int32_t i = -1;
    float f = -1;
    atoi_e(&i, t);
    require(i >= 0, "atoi_e produced a negative value");
    ctoi_e(&i, t);
    require(i >= 0, "ctoi_e produced a negative value");
    atof_e(&f, t);
    require(std::isfinite(f) && f >= 0, "atof_e produced a negative or infinite value");
    ctof_e(&f, t);
    require(std::isfinite(f) && f >= 0, "ctof_e produced a negative or infinite value");

    std::string buf = text;
    trimwhite(buf.data());
    const size_t n = std::strlen(buf.c_str());
    require(n == 0 || (!is_white(buf[0]) && !is_white(buf[n - 1])), "trimwhite left outer white space");
    buf = text;
    dequote(buf.data());
    require(std::strchr(buf.c_str(), '"') == nullptr, "dequote left a quote");

    // The same bytes as an integer and as a double for the amount texts.
    char out[16];
    int32_t v = 0;
    double d = 0;
    std::memcpy(&v, data, size < sizeof v ? size : sizeof v);
    if (size >= sizeof d) std::memcpy(&d, data + size - sizeof d, sizeof d);
    for (uint8_t digits = 0; digits <= 12; digits += 3) {
        itoc(out, v, digits, size ? char(data[0]) : '$', size > 1 ? char(data[1] & 1) : 1);
        require(std::strlen(out) < sizeof out, "itoc overran its 16 bytes");
    }
    amount_text(out, d);
    require(std::strlen(out) < sizeof out, "amount_text overran its 16 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch::make("fuzz_paramfile", ".ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_reader(data, size);
    check_text(data, size);
    return 0;
}
