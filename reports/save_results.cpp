// save_results.cpp: writes the reports of the current run into the folder of
// the parameter file: the summary report and, when asked for, the histogram
// file for a spreadsheet.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Simulation.h"
#include "crt.h"
#include "params.h"
#include "reports.h"
#include "safe_write.h"

namespace {

constexpr size_t PATH_BUF = 260;  // a full path is at most 259 characters and a NUL

// A separator between folder and name. Windows takes the slash as well as its
// own backslash, and its file choosers give paths written with slashes.
bool is_sep(char c) {
#ifdef _WIN32
    return c == PATH_SEP || c == '/';
#else
    return c == PATH_SEP;
#endif
}

// The last separator of `path`, or nullptr.
const char* last_sep_of(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (is_sep(*p)) last = p;
    return last;
}

// The folder and a separator, then `name`, into `path`. A parameter file named
// without any folder lies in the current directory, and so do its reports.
// Returns false, leaving `path` empty, when the whole would not fit.
bool build_path(char* path, const char* folder, bool in_current_dir, const char* name) {
    const size_t folder_len = std::strlen(folder);
    const size_t name_len = strnlen(name, PATH_BUF);
    const size_t total = (in_current_dir ? 0 : folder_len + 1) + name_len;
    path[0] = '\0';
    if (total > PATH_BUF - 1) return false;
    if (in_current_dir) {
        std::memcpy(path, name, name_len);
    } else {
        std::memcpy(path, folder, folder_len);
        path[folder_len] = PATH_SEP;
        std::memcpy(path + folder_len + 1, name, name_len);
    }
    path[total] = '\0';
    return true;
}

bool same_path(const char* a, const char* b) {
#ifdef _WIN32
    // Windows file names ignore case, and either separator names the same folder.
    auto fold = [](char c) { return is_sep(c) ? '\\' : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
#else
    return std::strcmp(a, b) == 0;
#endif
}

void path_too_long(const char* name) {
    char text[400];
    std::snprintf(text, sizeof text, "report file error: the full path of %.259s would be longer than %d characters",
                  name, int(PATH_BUF - 1));
    crt_error(text);
}

#ifndef _WIN32
// The folder `path` lies in once every symbolic link is followed, the folder's
// own links as well as a link at `path` itself; "" when it cannot be found.
std::string real_folder(const char* path) {
    std::string target;
    if (!safe_final_path(path, &target)) return std::string();
    const size_t sep = target.rfind('/');
    const std::string folder = sep == std::string::npos ? "." : sep == 0 ? "/" : target.substr(0, sep);
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string out = real;
    std::free(real);
    return out;
}
#endif

// 0 when the report `path` stays in the real folder of the plan, `plan_folder`
// ("" for none: the check is not made); 1, with a message naming `key` and
// `name`, when a symbolic link on the way (a sub-folder, or the report file
// itself) leads out of it. A folder that cannot be found passes: opening the
// report then says why. Windows paths are taken as named.
int report_folder_check(const std::string& plan_folder, const char* key, const char* name, const char* path) {
#ifndef _WIN32
    if (plan_folder.empty()) return 0;
    const std::string folder = real_folder(path);
    if (folder.empty() || folder == plan_folder) return 0;
    const std::string inside = plan_folder == "/" ? plan_folder : plan_folder + "/";
    if (folder.compare(0, inside.size(), inside) == 0) return 0;
    char text[700];
    std::snprintf(text, sizeof text,
                  "report file error: %s \"%.259s\" leads outside the plan's folder through a symbolic link; give "
                  "a file name in that folder (or in one of its sub-folders)",
                  key, name);
    crt_error(text);
    return 1;
#else
    (void)plan_folder, (void)key, (void)name, (void)path;
    return 0;
#endif
}

// A name separator wherever the plan was written: '/' and '\\' both.
bool is_any_sep(char c) { return c == '/' || c == '\\'; }

}  // namespace

int report_name_check(const char* key, const char* name) {
    bool outside = is_any_sep(name[0]) ||  // a root: /x, \x, \\server\x
                   (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':');  // a drive: C:\x, C:x
    // A ".." component anywhere: ../x, sub/../../x, sub\..
    for (const char* part = name; !outside && *part;) {
        const char* end = part;
        while (*end && !is_any_sep(*end)) ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.') outside = true;
        part = *end ? end + 1 : end;
    }
    if (!outside) return 0;
    char text[400];
    std::snprintf(text, sizeof text,
                  "report file error: %s \"%.259s\" names a file outside the plan's folder; give a file name in "
                  "that folder (or in one of its sub-folders)",
                  key, name);
    crt_error(text);
    return 1;
}

void folder_of(const char* srcfile, char* folder) {
    const size_t len = strnlen(srcfile, PATH_BUF - 1);
    std::memcpy(folder, srcfile, len);
    folder[len] = '\0';
    // The last separator at position 1 or later ends the folder; a separator
    // only at position 0 leaves it empty.
    for (size_t i = len; i-- > 1;) {
        if (is_sep(folder[i])) {
            folder[i] = '\0';
            return;
        }
    }
    folder[0] = '\0';
}

// The file the last save_results could not create or write, for the front
// ends to name beside the reason.
static char failed_file[PATH_BUF];

namespace {

// "<name without its extension> grid.csv", beside the summary report: the
// extension is what follows the last dot of the name's last component.
void grid_name_of(const char* summary, char* out) {
    const char* base = summary;
    for (const char* p = summary; *p; ++p)
        if (is_any_sep(*p)) base = p + 1;
    const char* dot = std::strrchr(base, '.');
    const size_t keep = dot && dot != base ? size_t(dot - summary) : std::strlen(summary);
    std::snprintf(out, PATH_BUF, "%.*s grid.csv", int(keep), summary);
}

// The batch grid: one line per cell in the order the batch filled them.
void write_grid(FILE* out) {
    std::fprintf(out, "cell,label,mode0,mode1,mode2\n");
    const int cells = 5 * nbatchc * nbatchs;
    for (int i = 0; i < cells && i < NBATCH; ++i) {
        const BatchCell& c = batch_results[i];
        std::fprintf(out, "%d,\"%.*s\",%d,%d,%d\n", i + 1, int(strnlen(c.label, sizeof c.label)), c.label,
                     int(c.success_rate[0]), int(c.success_rate[1]), int(c.success_rate[2]));
    }
}

int save_reports(const char* srcfile, bool with_grid);

}  // namespace

int save_results(const char* srcfile) { return save_reports(srcfile, false); }

int save_batch_results(const char* srcfile) { return save_reports(srcfile, true); }

namespace {

int save_reports(const char* srcfile, bool with_grid) {
    failed_file[0] = '\0';
    // The writers read params.num_sims elements of `results`: only the results
    // of a run of exactly that size may be saved.
    if (results == nullptr || num_results == 0 || num_results != results_trials()) {
        crt_error("report file error: there are no current results of num_sims trials; run the simulation first");
        return 1;
    }

    // A plan from someone else must not make the program write anywhere but
    // beside it: its report names stay in its folder.
    if (report_name_check("SummaryFile", params.SummaryFile) != 0) return 1;
    if (params.histogram && report_name_check("HistogramFile", params.HistogramFile) != 0) return 1;

    // The folder of a plan path longer than the buffer must not be taken from
    // a cut-off copy of it: that would name a parent folder (or none). When the
    // folder itself does not fit, no full path beside the plan can.
    const char* last_sep = last_sep_of(srcfile);
    if (last_sep != nullptr && last_sep != srcfile && size_t(last_sep - srcfile) > PATH_BUF - 2) {
        path_too_long(params.SummaryFile);
        return 1;
    }

    char folder[PATH_BUF];
    folder_of(srcfile, folder);
    const bool in_current_dir = last_sep == nullptr;

    char summary_path[PATH_BUF], histogram_path[PATH_BUF];
    if (!build_path(summary_path, folder, in_current_dir, params.SummaryFile)) {
        path_too_long(params.SummaryFile);
        return 1;
    }
    // The histogram path matters only when the histogram is written.
    if (!build_path(histogram_path, folder, in_current_dir, params.HistogramFile) && params.histogram) {
        path_too_long(params.HistogramFile);
        return 1;
    }
    if (params.histogram && same_path(summary_path, histogram_path)) {
        crt_error("report file error: the summary and the histogram file have the same name");
        return 1;
    }

    // Nor may a sub-folder that is a symbolic link (or a report file that is
    // one) lead the reports out of the plan's real folder.
    std::string plan_folder;
#ifndef _WIN32
    {
        char* real = realpath(in_current_dir ? "." : folder[0] == '\0' ? "/" : folder, nullptr);
        if (real != nullptr) {
            plan_folder = real;
            std::free(real);
        }
    }
#endif
    if (report_folder_check(plan_folder, "SummaryFile", params.SummaryFile, summary_path) != 0) return 1;
    if (params.histogram &&
        report_folder_check(plan_folder, "HistogramFile", params.HistogramFile, histogram_path) != 0)
        return 1;

    // A report named like the parameter file would replace the plan itself.
    const bool have_plan = srcfile[0] != '\0';
    if (have_plan && same_path(summary_path, srcfile)) {
        crt_error("report file error: the summary report would replace the parameter file");
        return 1;
    }
    if (have_plan && params.histogram && same_path(histogram_path, srcfile)) {
        crt_error("report file error: the histogram file would replace the parameter file");
        return 1;
    }

    char grid_name[PATH_BUF], grid_path[PATH_BUF];
    if (with_grid) {
        grid_name_of(params.SummaryFile, grid_name);
        if (!build_path(grid_path, folder, in_current_dir, grid_name)) {
            path_too_long(grid_name);
            return 1;
        }
        if (same_path(grid_path, summary_path) || (params.histogram && same_path(grid_path, histogram_path))) {
            crt_error("report file error: the grid file would have the name of another report");
            return 1;
        }
        if (have_plan && same_path(grid_path, srcfile)) {
            crt_error("report file error: the grid file would replace the parameter file");
            return 1;
        }
    }

    // The files are written whole beside the ones they replace, and put in
    // place only once all are complete.
    SafeFile summary, csv, grid;
    auto fail = [&](const char* path) {
        crt_perror("report file error:");
        safe_discard(&summary);
        safe_discard(&csv);
        safe_discard(&grid);
        std::snprintf(failed_file, sizeof failed_file, "%s", path);
        return 2;
    };
    if (safe_open(&summary, summary_path) != 0) return fail(summary_path);
    if (params.histogram && safe_open(&csv, histogram_path) != 0) return fail(histogram_path);
    if (with_grid && safe_open(&grid, grid_path) != 0) return fail(grid_path);
    if (with_grid) write_grid(grid.stream);

    FILE* stream = summary.stream;
    write_params(stream);
    // After a batch the inputs above are the base plan's and the figures
    // below its last variation's: the report says which.
    if (results_label[0] != '\0') std::fprintf(stream, "Figures below: the last variation, %s.\n", results_label);
    report_percentile(results, stream);
    report_histogram_to(summaries, results, stream, csv.stream);
    report_summaries(summaries, results, stream);

    // A write that failed (a full disk, say) must not pass for a saved report.
    if (safe_finish(&summary) != 0) return fail(summary_path);
    if (params.histogram && safe_finish(&csv) != 0) return fail(histogram_path);
    if (with_grid && safe_finish(&grid) != 0) return fail(grid_path);
    if (!params.histogram) {
        if (safe_place(&summary) != 0) return fail(summary_path);
    } else {
        // A rename refused between the two (the histogram in a sub-folder that
        // became unwritable meanwhile, say) puts the earlier summary back.
        const int placed = safe_place_both(&summary, &csv);
        if (placed != 0) return fail(placed == 1 ? summary_path : histogram_path);
    }
    // Only a rename refused after them could leave the new reports with an
    // old grid file.
    if (with_grid && safe_place(&grid) != 0) return fail(grid_path);
    return 0;
}

}  // namespace

const char* save_results_file() { return failed_file; }
