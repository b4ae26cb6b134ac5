// safe_write_test.cpp: whole-or-nothing writes, by the helper itself and by
// every writer that goes through it (the plan, the reports, Batch.txt): a write
// that fails part-way leaves the earlier files byte for byte and no stray file.
#include "safe_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "Simulation.h"
#include "crt.h"
#include "params.h"
#include "reports.h"
#include "reports_fixture.h"

namespace {

namespace fs = std::filesystem;

// The names in a folder, sub-folders included.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(e.path().lexically_relative(dir).generic_string());
    return names;
}

// Most tests here lend `results` an array of their own.
class SafeWrite : public ReportsTest {
protected:
    void TearDown() override {
        safe_write_fail_after(nullptr, 0);
        safe_write_fail_place(nullptr);
        ReportsTest::TearDown();
    }
    // Writes `text` to `path` through the helper; the result of the commit.
    static int write_through(const std::string& path, const std::string& text) {
        SafeFile f;
        if (safe_open(&f, path.c_str()) != 0) return -1;
        std::fputs(text.c_str(), f.stream);
        return safe_commit(&f);
    }
};

}  // namespace

TEST_F(SafeWrite, ReplacesWholeAndLeavesNothingBeside) {
    write_file("a.txt", "old\n");
    EXPECT_EQ(write_through("a.txt", "new content\n"), 0);
    EXPECT_EQ(read_text("a.txt"), "new content\n");
    EXPECT_EQ(write_through((dir_ / "b.txt").string(), "fresh\n"), 0);
    EXPECT_EQ(read_text("b.txt"), "fresh\n");
    EXPECT_EQ(listing(dir_), (std::set<std::string>{"a.txt", "b.txt"}));
}

// Until the commit the earlier file is untouched, and a discard leaves it so.
TEST_F(SafeWrite, NothingChangesBeforeTheCommitOrAfterADiscard) {
    write_file("a.txt", "old\n");
    SafeFile f;
    ASSERT_EQ(safe_open(&f, "a.txt"), 0);
    std::fputs("half of the new", f.stream);
    std::fflush(f.stream);
    EXPECT_EQ(read_file("a.txt"), "old\n");
    errno = ENOSPC;
    safe_discard(&f);
    EXPECT_EQ(errno, ENOSPC);  // the caller still reports the first failure
    EXPECT_EQ(read_file("a.txt"), "old\n");
    EXPECT_EQ(listing(dir_), std::set<std::string>{"a.txt"});
}

TEST_F(SafeWrite, InjectedFailurePartWay) {
    write_file("a.txt", "old\n");
    safe_write_fail_after("a.txt", 5);
    errno = 0;
    EXPECT_EQ(write_through("a.txt", "a much longer new content\n"), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(read_file("a.txt"), "old\n");
    EXPECT_EQ(listing(dir_), std::set<std::string>{"a.txt"});
    // It fires once.
    EXPECT_EQ(write_through("a.txt", "a much longer new content\n"), 0);
}

TEST_F(SafeWrite, OpenErrorsAsOpeningTheFileWouldGive) {
    fs::create_directory("folder");
    struct Case {
        const char* what;
        const char* path;
        int error;
    };
    const Case cases[] = {
        {"no path", nullptr, EINVAL},
        {"empty path", "", ENOENT},
        {"no such folder", "missing/a.txt", ENOENT},
        {"a folder in the way", "folder", FOLDER_OPEN_ERRNO},
        {"a folder named with its separator", "folder/", FOLDER_OPEN_ERRNO},
        {"a missing folder named with its separator", "missing/", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SafeFile f;
        errno = 0;
        EXPECT_EQ(safe_open(&f, c.path), -1);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(f.stream, nullptr);
    }
    EXPECT_EQ(listing(dir_), std::set<std::string>{"folder"});
}

#ifndef _WIN32
// A plan reached through a symbolic link is replaced at its target: the link
// stays a link, and the target keeps its permissions.
TEST_F(SafeWrite, SymbolicLinksAndPermissions) {
    fs::create_directory("real");
    write_file("real/plan.ini", "old\n");
    ASSERT_EQ(chmod("real/plan.ini", 0640), 0);
    fs::create_symlink("real/plan.ini", "link.ini");
    fs::create_symlink("link.ini", "link2.ini");  // a chain of links
    EXPECT_EQ(write_through("link2.ini", "new\n"), 0);
    EXPECT_TRUE(fs::is_symlink("link.ini"));
    EXPECT_TRUE(fs::is_symlink("link2.ini"));
    EXPECT_EQ(read_file("real/plan.ini"), "new\n");
    struct stat st;
    ASSERT_EQ(stat("real/plan.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(dir_), (std::set<std::string>{"real", "real/plan.ini", "link.ini", "link2.ini"}));

    // A new file gets what the umask leaves of 0666, as fopen gives it.
    const mode_t mask = umask(027);
    EXPECT_EQ(write_through("fresh.txt", "x\n"), 0);
    umask(mask);
    ASSERT_EQ(stat("fresh.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A dangling link is written through, as fopen would.
    fs::create_symlink("real/new.ini", "dangling.ini");
    EXPECT_EQ(write_through("dangling.ini", "made\n"), 0);
    EXPECT_TRUE(fs::is_symlink("dangling.ini"));
    EXPECT_EQ(read_file("real/new.ini"), "made\n");

    // A relative link in another folder is followed from its own folder, not
    // from the current one, through a chain that climbs out of it too.
    fs::create_directories("plans/sub");
    write_file("plans/plan.ini", "old\n");
    fs::create_symlink("plan.ini", "plans/link.ini");
    fs::create_symlink("../link.ini", "plans/sub/up.ini");
    EXPECT_EQ(write_through("plans/sub/up.ini", "through\n"), 0);
    EXPECT_TRUE(fs::is_symlink("plans/link.ini"));
    EXPECT_TRUE(fs::is_symlink("plans/sub/up.ini"));
    EXPECT_EQ(read_file("plans/plan.ini"), "through\n");
    EXPECT_FALSE(fs::exists("plan.ini"));
    EXPECT_FALSE(fs::exists("link.ini") && !fs::is_symlink("link.ini"));

    // A loop of links is refused as opening it would be.
    fs::create_symlink("loop2", "loop1");
    fs::create_symlink("loop1", "loop2");
    errno = 0;
    EXPECT_EQ(write_through("loop1", "x\n"), -1);
    EXPECT_EQ(errno, ELOOP);
}

// A device holds nothing to keep: it is written in place, and its errors count.
TEST_F(SafeWrite, DevicesAreWrittenInPlace) {
    EXPECT_EQ(write_through("/dev/null", "anything\n"), 0);
    if (fs::exists("/dev/full")) {
        errno = 0;
        EXPECT_EQ(write_through("/dev/full", "anything\n"), -1);
        EXPECT_EQ(errno, ENOSPC);
    }
}

// A real file-size limit (as on a small quota) in a child process: the plan
// saved over itself fails part-way and stays as it was.
TEST_F(SafeWrite, PlanUnderAFileSizeLimit) {
    const std::string old_plan = "[Zelvaron]\nstart_amount = 12345\nnum_sims = 77\n";
    write_file("plan.ini", old_plan);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        init_params();
        if (read_params("plan.ini", 1) != 0) _exit(10);
        crt_clear_error();
        const int rc = save_params("plan.ini");
        const bool too_large = std::strcmp(crt_last_error(), "Parameter file error: File too large") == 0;
        _exit(rc != 0 && too_large ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: plan not read; 11: the save did not fail with \"File too large\"";
    EXPECT_EQ(read_file("plan.ini"), old_plan);
    EXPECT_EQ(listing(dir_), std::set<std::string>{"plan.ini"});
}
#endif

// The plan saved over itself fails part-way: the old plan stays byte for byte.
TEST_F(SafeWrite, PlanFailingPartWay) {
    const std::string old_plan = "[Zelvaron]\nstart_amount = 12345\nnum_sims = 77\n";
    write_file("plan.ini", old_plan);
    init_params();
    ASSERT_EQ(read_params("plan.ini", 1), 0);
    safe_write_fail_after("plan.ini", 1024);
    crt_clear_error();
    EXPECT_NE(save_params("plan.ini"), 0);
    EXPECT_EQ(std::string(crt_last_error()), std::string("Parameter file error: ") + std::strerror(ENOSPC));
    EXPECT_EQ(read_file("plan.ini"), old_plan);
    EXPECT_EQ(listing(dir_), std::set<std::string>{"plan.ini"});
    // Without the failure the same save replaces it.
    EXPECT_EQ(save_params("plan.ini"), 0);
    init_params();
    ASSERT_EQ(read_params("plan.ini", 1), 0);
    EXPECT_EQ(params.num_sims, 77u);
}

// The summary report and the histogram file go in together: when either fails
// part-way, neither earlier file changes, and the failure names the file.
TEST_F(SafeWrite, ReportsGoInTogether) {
    struct Case {
        const char* failing;
        const char* error;
    };
    const Case cases[] = {{"Summary.txt", "Summary.txt"}, {"Histogram.csv", "Histogram.csv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        write_file("plan.ini", "[Zelvaron]\nnum_sims = 5\n");
        write_file("Summary.txt", "old summary\n");
        write_file("Histogram.csv", "old histogram\n");
        std::vector<SimResult> run = make_run(FIVE_TRIALS);
        install_run(run);
        params.histogram = true;
        params.detail_summary = true;
        safe_write_fail_after(c.failing, 100);
        crt_clear_error();
        EXPECT_EQ(save_results((dir_ / "plan.ini").string().c_str()), 2);
        EXPECT_EQ(std::string(crt_last_error()), std::string("report file error: ") + std::strerror(ENOSPC));
        EXPECT_EQ(fs::path(save_results_file()).filename(), c.error);
        EXPECT_EQ(read_file("Summary.txt"), "old summary\n");
        EXPECT_EQ(read_file("Histogram.csv"), "old histogram\n");
        EXPECT_EQ(listing(dir_), (std::set<std::string>{"plan.ini", "Summary.txt", "Histogram.csv"}));
    }
    // Without a failure both are replaced.
    std::vector<SimResult> run = make_run(FIVE_TRIALS);
    install_run(run);
    EXPECT_EQ(save_results((dir_ / "plan.ini").string().c_str()), 0) << crt_last_error();
    EXPECT_EQ(read_text("Summary.txt"), expected_report("summary_5_full.txt"));
    EXPECT_EQ(read_text("Histogram.csv"), expected_report("histogram_5.csv"));
    EXPECT_EQ(listing(dir_), (std::set<std::string>{"plan.ini", "Summary.txt", "Histogram.csv"}));
}

// When the histogram's rename is refused after the summary's went through,
// the earlier summary is put back (or the new one removed where there was
// none); a refused first rename leaves both as well. No stray file remains.
TEST_F(SafeWrite, ReportsPutInPlaceTogether) {
    struct Case {
        const char* why;
        const char* refused;  // the rename that fails
        bool old_summary;     // an earlier summary stands
        bool old_histogram;   // an earlier histogram file stands
    };
    const Case cases[] = {
        {"second rename refused", "Histogram.csv", true, true},
        {"second rename refused, no earlier summary", "Histogram.csv", false, true},
        {"second rename refused, no earlier files", "Histogram.csv", false, false},
        {"first rename refused", "Summary.txt", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        write_file("plan.ini", "[Zelvaron]\nnum_sims = 5\n");
        std::set<std::string> before = {"plan.ini"};
        if (c.old_summary) write_file("Summary.txt", "old summary\n"), before.insert("Summary.txt");
        if (c.old_histogram) write_file("Histogram.csv", "old histogram\n"), before.insert("Histogram.csv");
#ifndef _WIN32
        if (c.old_summary) ASSERT_EQ(chmod("Summary.txt", 0640), 0);
#endif
        std::vector<SimResult> run = make_run(FIVE_TRIALS);
        install_run(run);
        params.histogram = true;
        params.detail_summary = true;
        safe_write_fail_place(c.refused);
        crt_clear_error();
        EXPECT_EQ(save_results((dir_ / "plan.ini").string().c_str()), 2);
        EXPECT_EQ(std::string(crt_last_error()), std::string("report file error: ") + std::strerror(EACCES));
        EXPECT_EQ(fs::path(save_results_file()).filename(), c.refused);
        EXPECT_EQ(listing(dir_), before);
        if (c.old_summary) EXPECT_EQ(read_file("Summary.txt"), "old summary\n");
        if (c.old_histogram) EXPECT_EQ(read_file("Histogram.csv"), "old histogram\n");
#ifndef _WIN32
        struct stat st;
        if (c.old_summary) {
            ASSERT_EQ(stat("Summary.txt", &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0640u);
        }
#endif
        // The next save, without a refusal, replaces both.
        install_run(run);
        EXPECT_EQ(save_results((dir_ / "plan.ini").string().c_str()), 0) << crt_last_error();
        EXPECT_EQ(read_text("Summary.txt"), expected_report("summary_5_full.txt"));
        EXPECT_EQ(read_text("Histogram.csv"), expected_report("histogram_5.csv"));
        EXPECT_EQ(listing(dir_), (std::set<std::string>{"plan.ini", "Summary.txt", "Histogram.csv"}));
    }
}

// Batch.txt that fails part-way keeps the earlier list; the grid is filled all
// the same.
TEST_F(SafeWrite, BatchListFailingPartWay) {
    init_params();
    params.num_sims = 3;
    BatchDat.Batch_Stash4 = 1000;  // no spending: every trial keeps it
    write_file("Batch.txt", "old list\n");
    safe_write_fail_after("Batch.txt", 50);
    crt_clear_error();
    EXPECT_EQ(run_batch(), 0);
    EXPECT_EQ(std::string(crt_last_error()), std::string("Batch file error: ") + std::strerror(ENOSPC));
    EXPECT_EQ(read_file("Batch.txt"), "old list\n");
    EXPECT_EQ(listing(dir_), std::set<std::string>{"Batch.txt"});
    EXPECT_EQ(batch_results[4].success_rate[0], 100);
    sims_done();  // the batch's results are the engine's own block
}
