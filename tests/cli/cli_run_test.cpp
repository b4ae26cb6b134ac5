// cli_run_test.cpp: kestrovanda-cli end to end: what it prints and writes for
// good plans, compared with the same work done in process through the core.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli_support.h"

namespace {

class Cli : public CliTest {};

// The save-results dialog's fields as a test sets them.
struct ReportFields {
    std::optional<std::string> summary, histogram_file;
    std::optional<bool> detail, histogram;
};

void set_fields(const ReportFields& f) {
    if (f.summary) std::snprintf(params.SummaryFile, sizeof params.SummaryFile, "%s", f.summary->c_str());
    if (f.histogram_file)
        std::snprintf(params.HistogramFile, sizeof params.HistogramFile, "%s", f.histogram_file->c_str());
    if (f.detail) params.detail_summary = *f.detail;
    if (f.histogram) params.histogram = *f.histogram;
}

TEST_F(Cli, RunPrintsTheWindowLinesOfEachRun) {
    struct Case {
        const char* name;
        std::string text;  // empty: the sample plan of that name
        uint32_t repeat;
    };
    const Case cases[] = {
        {"couple-62.ini", "", 1},
        {"lean-60.ini", "", 2},
        {"widow-70.ini", "", 1},
        {"small.ini", plan_text(small_plan()), 1},
        {"small3.ini", plan_text(small_plan()), 3},  // the generator carries on from run to run
        {"one-trial.ini", plan_text(small_plan({{"num_sims", "1"}})), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(c.repeat));
        const fs::path plan = c.text.empty() ? put_example(c.name) : put_plan(c.name, c.text);
        std::vector<std::string> args = {"run", native(plan)};
        if (c.repeat != 1) args.insert(args.end(), {"--repeat", std::to_string(c.repeat)});
        const CliResult r = cli(args);

        std::string expected = reading_line(plan);
        {
            InFolder in(oracle());
            ASSERT_EQ(open_in_process(oracle() / c.name), 0);
            for (uint32_t i = 0; i < c.repeat; ++i) {
                ASSERT_EQ(run_sims(), 0);
                expected += window_lines();
            }
        }
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
        // A run without --save writes nothing: no reports, no run log.
        EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"cli-io", "oracle", "plans"}));
        for (const std::string& f : files_in(plans())) EXPECT_EQ(fs::path(f).extension(), ".ini") << f;
    }
}

TEST_F(Cli, PlansWithFixedReturnsGiveTheirObviousRates) {
    // No randomness: every year earns 0 %. Five years of spending `max` from 1000.
    struct Case {
        const char* max;
        const char* rate;  // what every mode must show
        const char* count;
    };
    const Case cases[] = {
        {"100", "100", "    7"},  // 500 left in modes 0 and 1, 500 in mode 2 (its reserve covers two years)
        {"300", "  0", "    0"},  // 1500 spent from 1000: every mode runs dry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        const fs::path plan = put_plan("fixed.ini", plan_text({{"start_amount", "1000"},
                                                               {"start_age", "65"},
                                                               {"end_age", "69"},
                                                               {"cat1_expense_amount_min", c.max},
                                                               {"cat1_expense_amount_max", c.max},
                                                               {"num_sims", "7"}}));
        const CliResult r = cli({"run", native(plan)});
        std::string expected = reading_line(plan);
        for (int m = 0; m < 3; ++m)
            expected += "Mode " + std::to_string(m) + ": " + c.count + " of     7 successes for " + c.rate +
                        "% success rate.\n";
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected);
    }
}

TEST_F(Cli, SaveWritesTheReportsAsTheSaveResultsDialogDoes) {
    struct Case {
        const char* why;
        std::vector<std::string> options;
        ReportFields fields;
        uint32_t runs;
        std::vector<std::string> written;  // files the reports add to the plan's folder
    };
    const Case cases[] = {
        {"plan's own fields, histogram off", {"--save"}, {}, 1, {"Summary.txt"}},
        {"histogram on", {"--save", "--histogram"}, {{}, {}, {}, true}, 1, {"Histogram.csv", "Summary.txt"}},
        {"all four fields",
         {"--save", "--summary", "My report.txt", "--histogram-file=spread.csv", "--detail", "--histogram"},
         {"My report.txt", "spread.csv", true, true},
         1,
         {"My report.txt", "spread.csv"}},
        {"last run of three", {"--repeat", "3", "--save", "--detail"}, {{}, {}, true, {}}, 3, {"Summary.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(plans());
        fs::remove_all(oracle());
        const fs::path plan = put_plan("plan.ini", plan_text(small_plan()));
        std::vector<std::string> args = {"run", native(plan)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        {
            InFolder in(oracle());
            ASSERT_EQ(open_in_process(oracle() / "plan.ini"), 0);
            for (uint32_t i = 0; i < c.runs; ++i) ASSERT_EQ(run_sims(), 0);
            set_fields(c.fields);
            ASSERT_EQ(save_results(native(fs::absolute(oracle() / "plan.ini")).c_str()), 0);
        }
        std::vector<std::string> expected_files = c.written;
        expected_files.push_back("plan.ini");
        std::sort(expected_files.begin(), expected_files.end());
        EXPECT_EQ(files_in(plans()), expected_files);
        for (const std::string& f : c.written) {
            SCOPED_TRACE(f);
            EXPECT_EQ(read_text(plans() / f), read_text(oracle() / f));
        }
    }
}

TEST_F(Cli, NoHistogramOverridesThePlan) {
    const fs::path plan = put_plan("plan.ini", plan_text(small_plan({{"histogram", "Y"}})));
    const CliResult r = cli({"run", native(plan), "--save", "--no-histogram"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(files_in(plans()), (std::vector<std::string>{"Summary.txt", "plan.ini"}));
}

TEST_F(Cli, RelativePlanIsTakenFromTheCurrentFolder) {
    // Also with forward slashes, which a Windows user may type as well.
    for (const std::string& given : {native(fs::path("plans") / "plan.ini"), std::string("plans/plan.ini")}) {
        SCOPED_TRACE(given);
        fs::remove_all(plans());
        const fs::path plan = put_plan("plan.ini", plan_text(small_plan({{"histogram", "Y"}})));
        const CliResult r = cli({"run", given, "--save"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, reading_line(plan).size()), reading_line(plan));
        EXPECT_EQ(files_in(plans()), (std::vector<std::string>{"Histogram.csv", "Summary.txt", "plan.ini"}));
    }
}

TEST_F(Cli, RunLogGoesToTheCurrentFolder) {
    const fs::path plan =
        put_plan("plan.ini", plan_text(small_plan({{"num_sims", "3"}, {"logs", "Y"}, {"debug", "Y"}})));
    const CliResult r = cli({"run", native(plan), "--repeat", "2"});
    EXPECT_EQ(r.status, 0);
    {
        InFolder in(oracle());
        ASSERT_EQ(open_in_process(oracle() / "plan.ini"), 0);
        ASSERT_EQ(run_sims(), 0);
        ASSERT_EQ(run_sims(), 0);
    }
    ASSERT_TRUE(fs::exists(dir_ / "Debug.txt"));
    EXPECT_FALSE(fs::exists(plans() / "Debug.txt"));
    EXPECT_EQ(read_text(dir_ / "Debug.txt"), read_text(oracle() / "Debug.txt"));
    EXPECT_NE(read_text(dir_ / "Debug.txt"), "");
}

TEST_F(Cli, BatchPrintsEveryCellAndWritesItsList) {
    struct Case {
        const char* why;
        Keys keys;
    };
    const Case cases[] = {
        {"one column", small_plan()},
        {"both social-security variants", small_plan({{"BothSSIs", "Y"}})},
        {"full grid", small_plan({{"BothSSIs", "Y"}, {"UseAltCPI1", "Y"}, {"UseAltCPI3", "Y"}})},
        {"sample plan", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove(dir_ / "Batch.txt");
        fs::remove(oracle() / "Batch.txt");
        const fs::path plan = c.keys.empty() ? put_example("couple-62.ini") : put_plan("plan.ini", plan_text(c.keys));
        const std::string name = plan.filename().string();
        const CliResult r = cli({"batch", native(plan)});
        std::string expected = reading_line(plan);
        {
            InFolder in(oracle());
            ASSERT_EQ(open_in_process(oracle() / name), 0);
            ASSERT_EQ(run_batch(), 0);
            expected += grid_lines();
        }
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, expected);
        ASSERT_TRUE(fs::exists(dir_ / "Batch.txt"));
        EXPECT_EQ(read_text(dir_ / "Batch.txt"), read_text(oracle() / "Batch.txt"));
    }
}

TEST_F(Cli, BatchSaveReportsTheLastCell) {
    const fs::path plan = put_plan("plan.ini", plan_text(small_plan({{"BothSSIs", "Y"}})));
    const CliResult r = cli({"batch", native(plan), "--save", "--summary", "batch.txt", "--histogram"});
    ASSERT_EQ(r.status, 0) << r.err;
    {
        InFolder in(oracle());
        ASSERT_EQ(open_in_process(oracle() / "plan.ini"), 0);
        ASSERT_EQ(run_batch(), 0);
        set_fields({"batch.txt", {}, {}, true});
        ASSERT_EQ(save_results(native(fs::absolute(oracle() / "plan.ini")).c_str()), 0);
    }
    EXPECT_EQ(files_in(plans()), (std::vector<std::string>{"Histogram.csv", "batch.txt", "plan.ini"}));
    EXPECT_EQ(read_text(plans() / "batch.txt"), read_text(oracle() / "batch.txt"));
    EXPECT_EQ(read_text(plans() / "Histogram.csv"), read_text(oracle() / "Histogram.csv"));
}

TEST_F(Cli, NewWritesTheDefaultPlan) {
    fs::create_directories(plans());
    const CliResult r = cli({"new", native(plans() / "fresh.ini")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_text(plans() / "fresh.ini"), read_file(fs::path(KV_CLI_DATA) / "defaults.ini"));
#ifdef _WIN32
    // Written in text mode: every line ends with CR LF.
    const std::string raw = read_file(plans() / "fresh.ini");
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '\n') ++lf, crlf += i > 0 && raw[i - 1] == '\r';
    EXPECT_EQ(crlf, lf);
    EXPECT_GT(lf, 0u);
#endif
}

// The program's keys in its layout, then every line it does not read, kept.
TEST_F(Cli, SaveTidiesAHandEditedPlan) {
    const fs::path hand = put_plan("hand.ini", read_file(fs::path(KV_CLI_DATA) / "hand-edited.ini"));
    const std::string tidy = read_file(fs::path(KV_CLI_DATA) / "hand-edited.tidy.ini");
    const CliResult r = cli({"save", native(hand), native(plans() / "tidy.ini")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, reading_line(hand));
    EXPECT_EQ(read_text(plans() / "tidy.ini"), tidy);

    // In place, too: the plan is read whole before it is written.
    const CliResult again = cli({"save", native(hand), native(hand)});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_text(hand), tidy);

    // The tidy plan runs exactly as the hand-edited one.
    const CliResult a = cli({"run", native(plans() / "tidy.ini")});
    const CliResult b = cli({"run", native(oracle() / "hand.ini")});
    EXPECT_EQ(a.out.substr(a.out.find("Mode")), b.out.substr(b.out.find("Mode")));
}

TEST_F(Cli, ForceGoesOnWithTheValuesAsRead) {
    // 12x reads as 12 and is flagged; the desktop program would still run it.
    const Keys keys = small_plan({{"start_amount", "12x"}, {"num_sims", "40"}, {"BothSSIs", "maybe"}});
    const fs::path plan = put_plan("plan.ini", plan_text(keys));
    const std::string flagged = "holds values in error: start_amount, BothSSIs";

    const CliResult run = cli({"run", native(plan), "--force"});
    const CliResult batch = cli({"batch", native(plan), "--force"});
    const CliResult save = cli({"save", native(plan), native(plans() / "out.ini"), "--force"});
    std::string expected_run = reading_line(plan), expected_batch = reading_line(plan);
    {
        InFolder in(oracle());
        ASSERT_EQ(open_in_process(oracle() / "plan.ini"), 100);
        ASSERT_EQ(run_sims(), 0);
        expected_run += window_lines();
        ASSERT_EQ(open_in_process(oracle() / "plan.ini"), 100);
        ASSERT_EQ(run_batch(), 0);
        expected_batch += grid_lines();
        ASSERT_EQ(save_params("out.ini"), 0);
    }
    for (const CliResult* r : {&run, &batch, &save}) {
        EXPECT_EQ(r->status, 0);
        EXPECT_NE(r->err.find(flagged), std::string::npos) << r->err;
    }
    EXPECT_EQ(run.out, expected_run);
    EXPECT_EQ(batch.out, expected_batch);
    EXPECT_EQ(read_text(plans() / "out.ini"), read_text(oracle() / "out.ini"));
    // A value in error is saved as the user wrote it, not as the 12 read from it.
    EXPECT_NE(read_text(plans() / "out.ini").find("start_amount            = 12x\n"), std::string::npos);
    EXPECT_NE(read_text(plans() / "out.ini").find("BothSSIs                = maybe\n"), std::string::npos);
}

TEST_F(Cli, PlanWithEitherLineEndRunsAlike) {
    std::string lf = plan_text(small_plan()), crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const fs::path a = put_plan("lf.ini", lf), b = put_plan("crlf.ini", crlf);
    const CliResult ra = cli({"run", native(a)}), rb = cli({"run", native(b)});
    EXPECT_EQ(ra.status, 0);
    EXPECT_EQ(rb.status, 0);
    EXPECT_EQ(rb.err, "");
    EXPECT_EQ(ra.out.substr(reading_line(a).size()), rb.out.substr(reading_line(b).size()));
    EXPECT_NE(rb.out.find("Mode 2:"), std::string::npos);

    const CliResult sa = cli({"save", native(a), native(plans() / "a.ini")});
    const CliResult sb = cli({"save", native(b), native(plans() / "b.ini")});
    EXPECT_EQ(sb.status, 0);
    EXPECT_EQ(read_file(plans() / "a.ini"), read_file(plans() / "b.ini"));
}

TEST_F(Cli, PlanWithoutTheSectionRunsTheDefaultsWithAWarning) {
    const fs::path plan = put_plan("other.ini", "[Elsewhere]\nstart_amount = 5\n");
    const CliResult r = cli({"run", native(plan)});
    std::string expected = reading_line(plan);
    {
        InFolder in(oracle());
        ASSERT_EQ(open_in_process(oracle() / "other.ini"), 0);
        ASSERT_EQ(run_sims(), 0);
        expected += window_lines();
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_NE(r.err.find("has no [Zelvaron] section"), std::string::npos) << r.err;
}

TEST_F(Cli, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        std::string must_hold;
    };
    const Case cases[] = {
        {{"--help"}, "kestrovanda-cli save PLAN OUT [--force]"},
        {{"-h"}, "kestrovanda-cli batch PLAN [--save]"},
        {{"solve", "--help"}, "kestrovanda-cli solve PLAN --for stash|spending|horizon [--target RATE]"},
        {{"run", "x.ini", "--help"}, "Exit status:"},
        {{"--version"}, std::string("kestrovanda-cli ") + KV_VERSION + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(c.must_hold), std::string::npos) << r.out;
    }
    EXPECT_EQ(cli({"--version"}).out, std::string("kestrovanda-cli ") + KV_VERSION + "\n");
}

}  // namespace
