// reports_save_test.cpp: saving the reports of the current run next to the
// parameter file: the folder, the two paths, the sections and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crt.h"
#include "reports.h"
#include "reports_fixture.h"

namespace {

namespace fs = std::filesystem;

// A path written with '/' in the platform's own separator.
std::string native(std::string path) {
    for (char& c : path)
        if (c == '/') c = PATH_SEP;
    return path;
}

class SaveResults : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        run_ = make_run(FIVE_TRIALS);
        install_run(run_);
    }
    std::string plan() const { return (dir_ / "plan.ini").string(); }
    std::vector<SimResult> run_;
};

}  // namespace

TEST(FolderOf, CutsAtTheLastSeparator) {
    struct Case {
        const char* srcfile;
        const char* folder;
    };
    const Case cases[] = {
        {"C:/plans/retire.ini", "C:/plans"},
        {"C:/retire.ini", "C:"},
        {"/home/ann/plans/retire.ini", "/home/ann/plans"},
        {"plans/retire.ini", "plans"},
        {"/retire.ini", ""},  // the only separator at position 0
        {"retire.ini", ""},
        {"", ""},
        {"/plans/", "/plans"},
        {"//retire.ini", "/"},
    };
    for (const Case& c : cases) {
        const std::string src = native(c.srcfile);
        SCOPED_TRACE(src);
        char folder[260];
        std::memset(folder, '#', sizeof folder);
        folder_of(src.c_str(), folder);
        EXPECT_STREQ(folder, native(c.folder).c_str());
    }
#ifdef _WIN32
    // Windows takes the slash as a separator too, and the file choosers give
    // paths written with it.
    const Case slashes[] = {
        {"C:/plans/retire.ini", "C:/plans"},
        {"C:\\plans/sub\\retire.ini", "C:\\plans/sub"},
        {"C:\\plans\\sub/retire.ini", "C:\\plans\\sub"},
        {"/retire.ini", ""},
    };
    for (const Case& c : slashes) {
        const std::string src = c.srcfile;
        SCOPED_TRACE(src);
        char folder[260];
        std::memset(folder, '#', sizeof folder);
        folder_of(src.c_str(), folder);
        EXPECT_STREQ(folder, c.folder);
    }
#endif
}

// A srcfile longer than the buffer is cut to 259 characters first.
TEST(FolderOf, StaysInsideItsBuffer) {
    const std::string src = native("/" + std::string(300, 'a') + "/plan.ini");
    char folder[260];
    folder_of(src.c_str(), folder);
    EXPECT_STREQ(folder, "");
    const std::string src2 = native("/" + std::string(250, 'b') + "/" + std::string(100, 'c'));
    folder_of(src2.c_str(), folder);
    EXPECT_EQ(std::string(folder), native("/" + std::string(250, 'b')));
}

TEST_F(SaveResults, WholeSummaryAndHistogramBesideThePlan) {
    params.detail_summary = true;
    params.histogram = true;
    EXPECT_EQ(save_results(plan().c_str()), 0) << crt_last_error();
    EXPECT_STREQ(save_results_file(), "");
    EXPECT_EQ(read_text(dir_ / "Summary.txt"), expected_report("summary_5_full.txt"));
    EXPECT_EQ(read_text(dir_ / "Histogram.csv"), expected_report("histogram_5.csv"));
    EXPECT_STREQ(crt_last_error(), "");

    // Saving the same run again writes the same report.
    fs::remove(dir_ / "Summary.txt");
    EXPECT_EQ(save_results(plan().c_str()), 0);
    EXPECT_EQ(read_text(dir_ / "Summary.txt"), expected_report("summary_5_full.txt"));
}

TEST_F(SaveResults, WithoutDetailOrHistogram) {
    run_ = make_run(FOUR_TRIALS);
    install_run(run_);
    write_file(dir_ / "Histogram.csv", "old content\n");
    EXPECT_EQ(save_results(plan().c_str()), 0);
    EXPECT_EQ(read_text(dir_ / "Summary.txt"), expected_report("summary_4_plain.txt"));
    EXPECT_EQ(read_text(dir_ / "Histogram.csv"), "old content\n");
}

TEST_F(SaveResults, PathsWithAndWithoutAFolder) {
    fs::create_directories(dir_ / "sub");
    struct Case {
        const char* what;
        std::string srcfile;
        fs::path folder;
    };
    const Case cases[] = {
        {"plan in a folder", (dir_ / "sub" / "retire.ini").string(), dir_ / "sub"},
        {"relative folder", native("sub/retire.ini"), dir_ / "sub"},
        {"plan in the current directory", "retire.ini", dir_},
    };
    params.histogram = true;
    std::strcpy(params.SummaryFile, "out.txt");
    std::strcpy(params.HistogramFile, "out.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir_ / "out.txt");
        fs::remove(dir_ / "out.csv");
        fs::remove(dir_ / "sub" / "out.txt");
        fs::remove(dir_ / "sub" / "out.csv");
        install_run(run_);
        EXPECT_EQ(save_results(c.srcfile.c_str()), 0) << crt_last_error();
        EXPECT_TRUE(fs::exists(c.folder / "out.txt"));
        EXPECT_EQ(read_text(c.folder / "out.csv"), expected_report("histogram_5.csv"));
    }
}

#ifdef _WIN32
// A plan path written with slashes, as the file choosers give it on Windows,
// has its reports in its own folder, not in the current directory.
TEST_F(SaveResults, PlanPathWithSlashesOnWindows) {
    fs::create_directories(dir_ / "sub");
    std::string srcfile = (dir_ / "sub" / "retire.ini").string();
    std::replace(srcfile.begin(), srcfile.end(), '\\', '/');
    params.histogram = true;
    EXPECT_EQ(save_results(srcfile.c_str()), 0) << crt_last_error();
    EXPECT_TRUE(fs::exists(dir_ / "sub" / "Summary.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "sub" / "Histogram.csv"));
    EXPECT_FALSE(fs::exists(dir_ / "Summary.txt"));

    // Nor may a report named like the plan replace it.
    write_file(dir_ / "sub" / "retire.ini", "[Zelvaron]\n");
    std::strcpy(params.SummaryFile, "RETIRE.INI");
    EXPECT_EQ(save_results(srcfile.c_str()), 1);
    EXPECT_STREQ(crt_last_error(), "report file error: the summary report would replace the parameter file");
    EXPECT_EQ(read_file(dir_ / "sub" / "retire.ini"), "[Zelvaron]\n");
}
#endif

// A full path is at most 259 characters: one more is refused before any file
// is touched; exactly 259 is tried (and here fails only because the folder
// does not exist).
TEST_F(SaveResults, FullPathLengthLimit) {
    const std::string folder = (dir_ / "missing").string();
    const std::string srcfile = folder + PATH_SEP + "plan.ini";
    const size_t room = 259 - folder.size() - 1;  // characters left for a file name
    ASSERT_GT(room, 20u);
    struct Case {
        const char* what;
        size_t summary_len, histogram_len;
        bool histogram;
        int result;
    };
    const Case cases[] = {
        {"summary path of 259", room, 5, true, 2},
        {"summary path of 260", room + 1, 5, true, 1},
        {"histogram path of 260", 5, room + 1, true, 1},
        {"histogram path of 260, histogram off", 5, room + 1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install_run(run_);
        params.histogram = c.histogram;
        std::strcpy(params.SummaryFile, std::string(c.summary_len, 's').c_str());
        std::strcpy(params.HistogramFile, std::string(c.histogram_len, 'h').c_str());
        crt_clear_error();
        EXPECT_EQ(save_results(srcfile.c_str()), c.result);
        const std::string message = crt_last_error();
        if (c.result == 1) {
            const std::string name = c.summary_len > room ? params.SummaryFile : params.HistogramFile;
            EXPECT_EQ(message, "report file error: the full path of " + name + " would be longer than 259 characters");
        } else {
            EXPECT_EQ(message, std::string("report file error: ") + std::strerror(ENOENT));
        }
    }
    // A long name in the current directory fits where it would not beside a folder.
    std::strcpy(params.SummaryFile, std::string(250, 'n').c_str());
    params.histogram = false;
    EXPECT_EQ(save_results("plan.ini"), 0) << crt_last_error();
    EXPECT_TRUE(fs::exists(dir_ / std::string(250, 'n')));
}

// A parameter file whose own path is longer than 259 characters (the command
// line takes any path) still has its reports in its own folder or nowhere:
// never in a folder made from a cut-off copy of the path.
TEST_F(SaveResults, PlanPathLongerThanTheBuffer) {
    struct Case {
        const char* what;
        fs::path plan_folder;   // created; the plan lies in it
        fs::path wrong_folder;  // where a cut-off path would put the reports
    };
    const Case cases[] = {
        {"long folder name", dir_ / std::string(255, 'f'), dir_},
        {"long relative folder", fs::path(std::string(200, 'a')) / std::string(100, 'b'), std::string(200, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#ifndef _WIN32
        // (Windows without long paths cannot make these folders; the save must
        // refuse all the same.)
        fs::create_directories(c.plan_folder);
#endif
        const std::string srcfile = (c.plan_folder / "plan.ini").string();
        ASSERT_GT(srcfile.size(), 259u);
        install_run(run_);
        params.histogram = true;
        crt_clear_error();
        EXPECT_EQ(save_results(srcfile.c_str()), 1);
        EXPECT_STREQ(crt_last_error(),
                     "report file error: the full path of Summary.txt would be longer than 259 characters");
        EXPECT_FALSE(fs::exists(c.wrong_folder / "Summary.txt"));
        EXPECT_FALSE(fs::exists(c.wrong_folder / "Histogram.csv"));
        EXPECT_FALSE(fs::exists("Summary.txt"));
    }
    // A long file name in a short folder keeps the reports beside it.
    const std::string long_name = (dir_ / (std::string(250, 'p') + ".ini")).string();
    ASSERT_GT(long_name.size(), 259u);
    install_run(run_);
    EXPECT_EQ(save_results(long_name.c_str()), 0) << crt_last_error();
    EXPECT_TRUE(fs::exists(dir_ / "Summary.txt"));
}

TEST_F(SaveResults, FilesThatCannotBeCreated) {
    struct Case {
        const char* what;
        std::string srcfile;
        const char* summary;
        const char* histogram;
        int error;
    };
    const Case cases[] = {
        {"folder missing", (dir_ / "missing" / "plan.ini").string(), "Summary.txt", "Histogram.csv", ENOENT},
        {"empty summary name: the folder itself", plan(), "", "Histogram.csv", FOLDER_OPEN_ERRNO},
        {"empty summary name, no folder", "plan.ini", "", "Histogram.csv", ENOENT},
        {"empty summary name, empty plan path", "", "", "Histogram.csv", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install_run(run_);
        params.histogram = true;
        std::strcpy(params.SummaryFile, c.summary);
        std::strcpy(params.HistogramFile, c.histogram);
        crt_clear_error();
        EXPECT_EQ(save_results(c.srcfile.c_str()), 2);
        EXPECT_EQ(std::string(crt_last_error()), std::string("report file error: ") + std::strerror(c.error));
        EXPECT_FALSE(fs::exists(dir_ / "Histogram.csv"));
        // The front ends name the file that failed: here the summary.
        const std::string failed = save_results_file();
        EXPECT_TRUE(failed.size() >= std::strlen(c.summary) &&
                    failed.compare(failed.size() - std::strlen(c.summary), std::string::npos, c.summary) == 0)
            << failed;
        EXPECT_EQ(failed.find("Histogram"), std::string::npos) << failed;
    }
}

// The histogram file cannot be created: the summary is not written either,
// and an earlier summary stays as it was.
TEST_F(SaveResults, HistogramFileCannotBeCreated) {
    params.detail_summary = true;
    params.histogram = true;
    fs::create_directories(dir_ / "Histogram.csv");  // a folder stands where the file would go
    write_file(dir_ / "Summary.txt", "earlier summary\n");
    EXPECT_EQ(save_results(plan().c_str()), 2);
    EXPECT_EQ(std::string(crt_last_error()), std::string("report file error: ") + std::strerror(FOLDER_OPEN_ERRNO));
    EXPECT_EQ(fs::path(save_results_file()), dir_ / "Histogram.csv");
    EXPECT_EQ(read_file(dir_ / "Summary.txt"), "earlier summary\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Histogram.csv", "Summary.txt"}));
}

// A report name that leads out of the plan's folder is refused before
// anything is written, with the key and the name; a sub-folder is taken.
TEST_F(SaveResults, ReportNamesStayInThePlansFolder) {
    struct Case {
        const char* summary;
        const char* histogram;
        bool histogram_on;
        const char* refused_key;  // nullptr: written
    };
    const Case cases[] = {
        {"../x", "Histogram.csv", true, "SummaryFile"},
        {"/abs/x", "Histogram.csv", false, "SummaryFile"},
        {"C:\\x", "Histogram.csv", false, "SummaryFile"},
        {"C:x", "Histogram.csv", false, "SummaryFile"},
        {"\\x", "Histogram.csv", false, "SummaryFile"},
        {"\\\\server\\share\\x", "Histogram.csv", false, "SummaryFile"},
        {"sub/../../x", "Histogram.csv", false, "SummaryFile"},
        {"sub\\..\\..\\x", "Histogram.csv", false, "SummaryFile"},
        {"..", "Histogram.csv", false, "SummaryFile"},
        {"Summary.txt", "../x", true, "HistogramFile"},
        {"Summary.txt", "/abs/x", true, "HistogramFile"},
        {"Summary.txt", "../x", false, nullptr},  // not written: not refused
        {"sub/x", "sub/y", true, nullptr},
        {"..x", "x..", true, nullptr},  // dots inside a name are no component of their own
        {"./here.txt", "sub/./y", true, nullptr},
    };
    fs::create_directories(dir_ / "plans" / "sub");
    const std::string srcfile = (dir_ / "plans" / "plan.ini").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.summary) + " / " + c.histogram);
        install_run(run_);
        std::strcpy(params.SummaryFile, c.summary);
        std::strcpy(params.HistogramFile, c.histogram);
        params.histogram = c.histogram_on;
        crt_clear_error();
        const int rc = save_results(srcfile.c_str());
        size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) files += e.is_regular_file();
        if (c.refused_key) {
            const std::string name = c.refused_key[0] == 'S' ? c.summary : c.histogram;
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(std::string(crt_last_error()),
                      std::string("report file error: ") + c.refused_key + " \"" + name +
                          "\" names a file outside the plan's folder; give a file name in that folder (or in one of "
                          "its sub-folders)");
            EXPECT_EQ(files, 0u);
        } else {
            EXPECT_EQ(rc, 0) << crt_last_error();
            EXPECT_TRUE(fs::exists(dir_ / "plans" / c.summary));
            if (c.histogram_on) {
                EXPECT_TRUE(fs::exists(dir_ / "plans" / c.histogram));
            }
            EXPECT_EQ(files, c.histogram_on ? 2u : 1u);
            fs::remove_all(dir_ / "plans");
            fs::create_directories(dir_ / "plans" / "sub");
        }
    }
}

#ifndef _WIN32
// A sub-folder (or a report file) that is a symbolic link leading out of the
// plan's real folder is refused before anything is written; links that stay
// inside it, and a plan folder reached through a link, are taken.
TEST_F(SaveResults, SymbolicLinksMayNotLeadOutOfThePlansFolder) {
    struct Case {
        const char* why;
        const char* summary;
        const char* histogram;    // written too
        const char* refused_key;  // nullptr: written
        const char* lands_in;     // where the summary lands (under dir_) when written
    };
    const Case cases[] = {
        {"sub-folder linked outside", "out/Summary.txt", "Histogram.csv", "SummaryFile", nullptr},
        {"linked sub-folder of a linked sub-folder", "in/out/x.txt", "Histogram.csv", "SummaryFile", nullptr},
        {"histogram in a sub-folder linked outside", "Summary.txt", "out/h.csv", "HistogramFile", nullptr},
        {"report file linked outside", "file-out.txt", "Histogram.csv", "SummaryFile", nullptr},
        {"sub-folder linked to the plan's parent", "up/Summary.txt", "Histogram.csv", "SummaryFile", nullptr},
        // "plans-twin" starts with the plan folder's name but lies beside it.
        {"sub-folder linked to a sibling named like the plan's folder", "twin/Summary.txt", "Histogram.csv",
         "SummaryFile", nullptr},
        {"histogram in a sub-folder linked to that sibling", "Summary.txt", "twin/h.csv", "HistogramFile", nullptr},
        {"sub-folder linked to another inside", "in/Summary.txt", "in/h.csv", nullptr, "plans/real-sub/Summary.txt"},
        {"sub-folder linked to the plan's own folder", "self/Summary.txt", "h.csv", nullptr, "plans/Summary.txt"},
        {"report file linked inside", "file-in.txt", "h.csv", nullptr, "plans/real-sub/target.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir_ / "plans");
        fs::remove_all(dir_ / "elsewhere");
        fs::remove_all(dir_ / "plans-twin");
        fs::create_directories(dir_ / "plans-twin");
        fs::create_directories(dir_ / "plans" / "real-sub");
        fs::create_directories(dir_ / "elsewhere" / "out");
        fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "plans" / "out");
        fs::create_directory_symlink("real-sub", dir_ / "plans" / "in");
        fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "plans" / "real-sub" / "out");
        fs::create_directory_symlink("..", dir_ / "plans" / "up");
        fs::create_directory_symlink(".", dir_ / "plans" / "self");
        fs::create_directory_symlink(dir_ / "plans-twin", dir_ / "plans" / "twin");
        fs::create_symlink(dir_ / "elsewhere" / "victim.txt", dir_ / "plans" / "file-out.txt");
        fs::create_symlink("real-sub/target.txt", dir_ / "plans" / "file-in.txt");
        write_file(dir_ / "elsewhere" / "victim.txt", "kept\n");
        install_run(run_);
        std::strcpy(params.SummaryFile, c.summary);
        std::strcpy(params.HistogramFile, c.histogram);
        params.histogram = true;
        params.detail_summary = true;
        crt_clear_error();
        // The plan named through a linked folder of its own: its real folder counts.
        fs::create_directory_symlink(dir_ / "plans", dir_ / "plans-link");
        const std::string srcfile = (dir_ / "plans-link" / "plan.ini").string();
        const int rc = save_results(srcfile.c_str());
        fs::remove(dir_ / "plans-link");
        if (c.refused_key) {
            const std::string name = c.refused_key[0] == 'S' ? c.summary : c.histogram;
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(std::string(crt_last_error()),
                      std::string("report file error: ") + c.refused_key + " \"" + name +
                          "\" leads outside the plan's folder through a symbolic link; give a file name in that "
                          "folder (or in one of its sub-folders)");
            size_t files = 0;
            for (const auto& e : fs::recursive_directory_iterator(dir_))
                files += e.is_regular_file() && !e.is_symlink();
            EXPECT_EQ(files, 1u) << "only the file outside, untouched";
            EXPECT_EQ(read_text(dir_ / "elsewhere" / "victim.txt"), "kept\n");
            EXPECT_TRUE(fs::is_empty(dir_ / "plans-twin"));
        } else {
            EXPECT_EQ(rc, 0) << crt_last_error();
            std::string want = expected_report("summary_5_full.txt");
            const std::string names = "Summary file............ Summary.txt\nHistogram file.......... Histogram.csv\n";
            ASSERT_NE(want.find(names), std::string::npos);
            want.replace(want.find(names), names.size(),
                         std::string("Summary file............ ") + c.summary + "\nHistogram file.......... " +
                             c.histogram + "\n");
            EXPECT_EQ(read_text(dir_ / c.lands_in), want);
            EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere" / "out"));
            EXPECT_EQ(read_text(dir_ / "elsewhere" / "victim.txt"), "kept\n");
        }
    }
}
#endif

TEST_F(SaveResults, RefusedWithoutMatchingResults) {
    struct Case {
        const char* what;
        SimResult* array;
        uint32_t count, num_sims;
    };
    std::vector<SimResult> run = make_run(FIVE_TRIALS);
    const Case cases[] = {
        {"no run yet", nullptr, 0, 500},
        {"num_sims changed after the run", run.data(), 5, 500},
        {"both zero", run.data(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install_run(run);
        results = c.array;
        num_results = c.count;
        params.num_sims = c.num_sims;
        crt_clear_error();
        EXPECT_EQ(save_results(plan().c_str()), 1);
        EXPECT_STREQ(crt_last_error(),
                     "report file error: there are no current results of num_sims trials; run the simulation first");
        EXPECT_FALSE(fs::exists(dir_ / "Summary.txt"));
    }
}

TEST_F(SaveResults, HistogramMayNotOverwriteTheSummary) {
    params.histogram = true;
    std::strcpy(params.HistogramFile, "Summary.txt");
    EXPECT_EQ(save_results(plan().c_str()), 1);
    EXPECT_STREQ(crt_last_error(), "report file error: the summary and the histogram file have the same name");
    EXPECT_FALSE(fs::exists(dir_ / "Summary.txt"));
    // Without the histogram the same names do no harm.
    params.histogram = false;
    EXPECT_EQ(save_results(plan().c_str()), 0);
}

// A report named like the parameter file would replace the plan itself.
TEST_F(SaveResults, ReportsMayNotReplaceThePlan) {
    struct Case {
        const char* what;
        std::string srcfile;
        const char* summary;
        const char* histogram;
        bool histogram_on;
        const char* message;
    };
    const char* const summary_msg = "report file error: the summary report would replace the parameter file";
    const char* const histogram_msg = "report file error: the histogram file would replace the parameter file";
    const Case cases[] = {
        {"summary beside the plan", plan(), "plan.ini", "Histogram.csv", false, summary_msg},
        {"summary in the current directory", "plan.ini", "plan.ini", "Histogram.csv", true, summary_msg},
        {"histogram beside the plan", plan(), "Summary.txt", "plan.ini", true, histogram_msg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir_ / "plan.ini", "[Zelvaron]\nnum_sims = 5\n");
        install_run(run_);
        std::strcpy(params.SummaryFile, c.summary);
        std::strcpy(params.HistogramFile, c.histogram);
        params.histogram = c.histogram_on;
        crt_clear_error();
        EXPECT_EQ(save_results(c.srcfile.c_str()), 1);
        EXPECT_STREQ(crt_last_error(), c.message);
        EXPECT_EQ(read_file(dir_ / "plan.ini"), "[Zelvaron]\nnum_sims = 5\n");
        EXPECT_FALSE(fs::exists(dir_ / "Summary.txt"));
    }
    // The histogram's name does no harm while the histogram is off.
    std::strcpy(params.SummaryFile, "Summary.txt");
    std::strcpy(params.HistogramFile, "plan.ini");
    params.histogram = false;
    EXPECT_EQ(save_results(plan().c_str()), 0) << crt_last_error();
    EXPECT_EQ(read_file(dir_ / "plan.ini"), "[Zelvaron]\nnum_sims = 5\n");
}

// With the engine's own results: a run leaves the medians unknown, the save
// fills them from the run, and a change of num_sims after the run is refused.
TEST_F(SaveResults, AfterARealRun) {
    results = nullptr;  // the engine owns the array it sizes
    num_results = 0;
    params.num_sims = 41;
    params.mkt_return_avg1 = 6;
    params.mkt_return_range1 = 15;
    params.cat1_expense_amount_min = 3;
    params.cat1_expense_amount_max = 9;
    ASSERT_EQ(run_sims(), 0);
    ASSERT_EQ(num_results, 41u);
    for (const ModeSummary& s : summaries) EXPECT_FALSE(s.median_known);
    std::vector<SimResult> run(results, results + num_results);

    EXPECT_EQ(save_results(plan().c_str()), 0) << crt_last_error();
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        std::vector<float> estates;
        for (const SimResult& r : run) estates.push_back(r.estate[m]);
        std::sort(estates.begin(), estates.end());
        EXPECT_TRUE(summaries[m].median_known);
        EXPECT_EQ(summaries[m].median, estates[20]);
    }
    const std::string summary = read_text(dir_ / "Summary.txt");
    EXPECT_NE(summary.find("\nMode0: " + std::to_string(summaries[0].successes) + " of 41 successes"),
              std::string::npos);

    params.num_sims = 42;
    EXPECT_EQ(save_results(plan().c_str()), 1);
    ASSERT_EQ(run_sims(), 0);
    for (const ModeSummary& s : summaries) EXPECT_FALSE(s.median_known);
    EXPECT_EQ(save_results(plan().c_str()), 0) << crt_last_error();
    sims_done();
}
