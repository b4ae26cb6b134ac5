// returns_plan.cpp: the plan's returns model, its mixes, where its returns
// file is found, and reading that file for the plan.
#include "returns_plan.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "crt.h"

namespace fs = std::filesystem;

// Turns a plan's returns keys into a checked table in memory. load_plan_returns drives the work:
// it trims the file key, has returns_resolve pick a path, reads the table into a local, then runs
// mix_of_phase for the three phases to find bad mixes. The parsed mixes are thrown away there, and
// only the table and the key it came from stay in the two globals below. Both globals are emptied
// at the start of every load.
ReturnsTable plan_returns;
std::string plan_returns_for;

namespace {

// The unsigned char casts matter: isspace is undefined for negative char values, which UTF-8 bytes
// can be. Text that is all blanks ends with a equal to b and gives an empty string.
std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a])) ++a;
    while (b > a && std::isspace((unsigned char)s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool lower_equal(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
    // The loop stops at the end of the shorter text, so this holds only when both ended together:
    // "uni" against "uniform" compares the terminator with 'f' and fails.
    return *a == *b;
}

// The folder this program was started from; "" when the system will not say.
std::string program_folder() {
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A return equal to the buffer size means the path was cut short, so it is treated as unknown.
    if (n == 0 || n >= MAX_PATH) return std::string();
    return fs::path(std::string(path, n)).parent_path().string();
#else
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    // readlink writes no terminator, so the string is built from the returned length.
    return fs::path(std::string(path, size_t(n))).parent_path().string();
#endif
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    // The error_code overload reports a missing or unreachable path as false instead of throwing.
    return fs::is_regular_file(p, ec);
}

}  // namespace

const char* return_model_name(uint32_t model) {
    switch (model) {
        case RETURN_BOOTSTRAP:
            return "bootstrap";
        case RETURN_HISTORY:
            return "history";
        // Any value outside the enum is also named "uniform".
        default:
            return "uniform";
    }
}

bool return_model_parse(const char* text, uint32_t* model) {
    // Compares against return_model_name, so the names written and the names read cannot drift
    // apart.
    for (uint32_t m : {RETURN_UNIFORM, RETURN_BOOTSTRAP, RETURN_HISTORY})
        if (lower_equal(text, return_model_name(m))) {
            *model = m;
            return true;
        }
    return false;
}

bool mix_parse(const char* text, std::vector<MixPart>* parts, std::string* why) {
    // Parts collect here and move to *parts only at the end, so a refused text leaves the caller's
    // list as it was.
    std::vector<MixPart> out;
    const std::string all = trimmed(text ? text : "");
    if (all.empty()) {
        parts->clear();
        return true;
    }
    double sum = 0;
    size_t at = 0;
    for (;;) {
        const size_t comma = all.find(',', at);
        // A trailing comma, as in "a:100,", leaves one more empty item, which is refused for
        // lacking a colon.
        const std::string item = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const size_t colon = item.find(':');
        if (colon == std::string::npos) {
            *why = "'" + trimmed(item) + "' is not name:weight";
            return false;
        }
        MixPart part;
        part.name = trimmed(item.substr(0, colon));
        const std::string weight = trimmed(item.substr(colon + 1));
        if (part.name.empty()) {
            *why = "a weight without a column name";
            return false;
        }
        for (char c : part.name)
            if (!std::isalnum((unsigned char)c) && c != '_' && c != '-') {
                *why = "'" + part.name + "' is not a column name";
                return false;
            }
        char* end = nullptr;
        part.weight = std::strtod(weight.c_str(), &end);
        // strtod alone would take a sign, "inf" or "nan", so the first character must be a digit
        // or a point. The end check then refuses "50%", and isfinite refuses "1e999".
        const bool digit_first = !weight.empty() && ((weight[0] >= '0' && weight[0] <= '9') || weight[0] == '.');
        if (!digit_first || *end != '\0' || !std::isfinite(part.weight)) {
            *why = "'" + weight + "' is not a weight";
            return false;
        }
        if (part.weight < 0) {
            *why = "a weight below 0";
            return false;
        }
        sum += part.weight;
        out.push_back(part);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // The tolerance lets thirds through: three weights of 33.3333 sum to 99.9999 and pass, while
    // three of 33.33 sum to 99.99 and fail.
    if (std::fabs(sum - 100.0) > 0.001) {
        *why = "the weights do not sum to 100";
        return false;
    }
    *parts = std::move(out);
    return true;
}

bool mix_of_phase(const SimParams& p, int phase, const ReturnsTable& table, std::vector<MixPart>* parts,
                  std::string* why) {
    // `phase` indexes this array unchecked, so it must be 0, 1 or 2.
    const char* const texts[3] = {p.returns_mix1, p.returns_mix2, p.returns_mix3};
    if (!mix_parse(texts[phase], parts, why)) return false;
    if (parts->empty()) {
        if (table.columns.empty()) {
            *why = "the returns file has no column";
            return false;
        }
        parts->push_back({table.columns[0], 100.0});
        return true;
    }
    // On a missing column *parts already holds the parsed mix, so callers must go by the return
    // value.
    for (const MixPart& part : *parts)
        if (returns_column(table, part.name) < 0) {
            *why = "the returns file " + table.file + " has no column '" + part.name + "'";
            return false;
        }
    return true;
}

std::string returns_resolve(const std::string& value, const std::string& plan_folder) {
    const fs::path given(value);
    // Returned without looking for the file; if it is missing, the read that follows reports it.
    if (given.is_absolute()) return value;
    // With no plan folder the path is relative to the current directory.
    const fs::path in_plan = plan_folder.empty() ? given : fs::path(plan_folder) / given;
    if (is_file(in_plan)) return in_plan.string();
    // Only a bare name is looked for elsewhere.
    if (!given.has_parent_path()) {
        std::vector<fs::path> folders;
        const std::string program = program_folder();
        if (!program.empty()) {
            folders.push_back(fs::path(program));
            folders.push_back(fs::path(program) / "data");
            folders.push_back(fs::path(program) / ".." / "share" / "kestrovanda" / "data");
        }
#ifdef KV_SOURCE_DATA_DIR
        folders.push_back(fs::path(KV_SOURCE_DATA_DIR));
#endif
#ifdef KV_INSTALL_DATA_DIR
        folders.push_back(fs::path(KV_INSTALL_DATA_DIR));
#endif
        // Folders are tried in the order added, and the first that holds the file wins.
        for (const fs::path& folder : folders)
            if (is_file(folder / given)) return (folder / given).string();
    }
    return in_plan.string();
}

uint32_t history_periods(uint64_t file_years, uint64_t plan_years) {
    // Tested before the subtraction, which is unsigned and would wrap. For example, 100 file years
    // and a 30-year plan give 71 periods.
    if (plan_years == 0 || file_years < plan_years) return 0;
    return uint32_t(file_years - plan_years + 1);
}

bool load_plan_returns(const std::string& plan_folder) {
    SimParams& p = params;
    plan_returns = ReturnsTable();
    plan_returns_for.clear();
    bool ok = true;
    // Marks key k and also slot 0, so one look at slot 0 shows that something was flagged.
    auto flag = [&ok](int k, const std::string& why) {
        Perror[k] = 1;
        Perror[0] = 1;
        note_flag_reason(Perror, k, why);
        ok = false;
    };
    const std::string value = trimmed(p.returns_file);
    if (value.empty()) {
        // Without a file only the band can give the year's rate.
        if (p.return_model != RETURN_UNIFORM)
            flag(37, std::string("the ") + return_model_name(p.return_model) + " model needs a returns file");
        return ok;
    }
    ReturnsTable table;
    std::string error;
    if (returns_read(returns_resolve(value, plan_folder), table, error) != 0) {
        crt_error(error.c_str());
        flag(37, error);
        // Stops here with both globals still empty; checking mixes against an unread table would
        // only add misleading flags.
        return ok;
    }
    for (int phase = 0; phase < 3; ++phase) {
        std::vector<MixPart> parts;
        std::string why;
        // Phases 0, 1 and 2 flag slots 38, 39 and 40. The loop goes on after a failure, so every
        // bad mix is reported in one pass.
        if (!mix_of_phase(p, phase, table, &parts, &why)) flag(38 + phase, why);
    }
    if (p.returns_real && table.cpi < 0)
        flag(42, "the returns file has no cpi column, which returns after inflation need");
    // The table is kept even when a mix or the cpi check was flagged, so a false result does not
    // mean that plan_returns is empty.
    plan_returns = std::move(table);
    // Stores the key as written, not the trimmed `value`, so a comparison with params.returns_file
    // must use the untrimmed text.
    plan_returns_for = p.returns_file;
    return ok;
}
