// cli_files_test.cpp: kestrovanda-cli and the user's files: a plan saved over
// itself that fails part-way stays as it was, a plan reached through a link is
// replaced at its target, report names never lead out of the plan's folder,
// and a plan that never ends is refused at once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli_support.h"

namespace {

class CliFiles : public CliTest {};

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names in a folder, sub-folders included.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(e.path().lexically_relative(dir).generic_string());
    return names;
}

// A plan written by hand: three lines, none of the writer's layout.
const char* const HAND_PLAN = "[Zelvaron]\nstart_amount = 250000\nnum_sims = 77\n";

}  // namespace

// A plan from someone else cannot make --save write outside its folder: the
// name is refused with the key and the value, exit status 1, nothing written.
// A sub-folder inside the plan's folder is taken.
TEST_F(CliFiles, ReportNamesStayInThePlansFolder) {
    struct Case {
        const char* key;
        std::string value;
        bool refused;
    };
    fs::create_directories(dir_ / "abs");
    const std::string absolute = native(dir_ / "abs" / "x");  // a folder an unguarded save could write to
    const Case cases[] = {
        {"SummaryFile", "../x", true},     {"SummaryFile", absolute, true},   {"SummaryFile", "C:\\x", true},
        {"HistogramFile", "../x", true},   {"HistogramFile", absolute, true}, {"SummaryFile", "sub/x", false},
        {"HistogramFile", "sub/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        fs::remove_all(plans());
        fs::create_directories(plans() / "sub");
        write_file(dir_ / "x", "keep\n");  // what ../x would replace
        const fs::path plan = plans() / "plan.ini";
        write_file(plan, plan_text(small_plan({{"num_sims", "20"}, {"histogram", "Y"}, {c.key, c.value}})));
        const CliResult r = cli({"run", native(plan), "--save"});
        EXPECT_EQ(read_file(dir_ / "x"), "keep\n");
        EXPECT_FALSE(fs::exists(dir_ / "abs" / "x"));
        if (c.refused) {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_TRUE(holds(r.err, std::string("report file error: ") + c.key + " \"" + c.value +
                                         "\" names a file outside the plan's folder"))
                << r.err;
            EXPECT_EQ(listing(plans()), (std::set<std::string>{"plan.ini", "sub"}));
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fs::exists(plans() / "sub" / "x"));
            EXPECT_EQ(listing(plans()).size(), 4u);  // the plan, sub, sub/x and the other report
        }
    }
}

#ifndef _WIN32
// The hand-edited plan saved over itself under a file-size limit of less than
// the new layout: the save fails, and the plan stays byte for byte.
TEST_F(CliFiles, PlanSavedOverItselfUnderAFileSizeLimit) {
    const fs::path plan = put_cli_plan("plan.ini", HAND_PLAN);
    // ulimit -f counts blocks of 512 or 1024 bytes, by shell; either is less
    // than the 58 lines of the writer's layout. The signal is ignored so the
    // write fails instead of ending the program.
    const CliResult r = cli({"save", native(plan), native(plan), "--force"}, "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(holds(r.err, "Parameter file error: File too large")) << r.err;
    EXPECT_EQ(read_file(plan), HAND_PLAN);
    EXPECT_EQ(listing(plans()), std::set<std::string>{"plan.ini"});
    // Without the limit the same save replaces it.
    const CliResult ok = cli({"save", native(plan), native(plan), "--force"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(holds(read_file(plan), "num_sims                = 77\n"));
}

// A plan reached through a symbolic link is replaced at its target; the link
// stays a link.
TEST_F(CliFiles, PlanThroughASymbolicLink) {
    fs::create_directories(plans() / "real");
    write_file(plans() / "real" / "plan.ini", HAND_PLAN);
    fs::create_symlink("real/plan.ini", plans() / "link.ini");
    const std::string link = native(plans() / "link.ini");
    const CliResult r = cli({"save", link, link, "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(plans() / "link.ini"));
    EXPECT_TRUE(holds(read_file(plans() / "real" / "plan.ini"), "start_amount            = 250000\n"));
    EXPECT_EQ(listing(plans()), (std::set<std::string>{"link.ini", "real", "real/plan.ini"}));
}

// A plan that never ends is refused at its first line, in little memory: under
// a limit of 1 GB of address space a reader that held the line would run out.
// AddressSanitizer reserves far more address space than any such limit lets
// it, so under it the bound is its own: at most 512 MB resident and no single
// block above 256 MB (the program is stopped beyond either).
TEST_F(CliFiles, EndlessPlanIsRefusedAtOnce) {
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit =
        "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=512:max_allocation_size_mb=256:"
        "allocator_may_return_null=0\"; ";
#else
    const std::string limit = "ulimit -v 1048576; ";
#endif
    const CliResult r = cli({"run", "/dev/zero"}, limit);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(holds(r.err, "parameter file \"/dev/zero\", line 1: malformed line")) << r.err;
    EXPECT_EQ(r.out, reading_line("/dev/zero"));
}
#endif
