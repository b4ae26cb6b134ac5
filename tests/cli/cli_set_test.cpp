// cli_set_test.cpp: --set against the plan file edited to say the same, and
// --set keys and values in error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace {

// What one command leaves: its exit status, its standard output, and the
// files it writes (the saved plan, Batch.txt).
struct Outcome {
    // A command stopped for a usage error gives 2 and one stopped for values in error gives 3, as
    // KeysAndValuesInError checks; SetReadsAsTheEditedPlan wants 0.
    int status;
    std::string out, saved, batch_list;
};

// SetReadsAsTheEditedPlan calls outcome() twice for each command, once with --set words and once
// on the edited plan, and compares the two results. KeysAndValuesInError builds its command lines
// itself, because it also needs standard error and a second run with --force.
class CliSet : public CliTest {
protected:
    // Runs `command` on `plan` in a fresh `folder`, `extra` after its words.
    Outcome outcome(const std::vector<std::string>& command, const fs::path& plan, const fs::path& folder,
                    const std::vector<std::string>& extra) {
        // The two folders are used again for each case and command, so a saved.ini or Batch.txt
        // left by the command before would otherwise be read as this one's.
        fs::remove_all(folder);
        InFolder in(folder);
        // The plan goes straight after the command word and the other words follow it: {"solve",
        // "--for", "spending"} with extra {"--set", "end_age=92"} becomes solve PLAN --for
        // spending --set end_age=92.
        std::vector<std::string> args = {command[0], native(plan)};
        // save takes the path to write as its second operand, so it must come before the options.
        if (command[0] == "save") args.push_back(native(folder / "saved.ini"));
        args.insert(args.end(), command.begin() + 1, command.end());
        args.insert(args.end(), extra.begin(), extra.end());
        const CliResult r = cli(args);
        return {r.status, r.out, read_file(folder / "saved.ini"), read_file(folder / "Batch.txt")};
    }
};

TEST_F(CliSet, SetReadsAsTheEditedPlan) {
    struct Case {
        const char* why;
        Keys file;                      // the plan as written
        // Order counts: END_AGE=85 followed by end_age=92 names one key twice, and the plan to
        // match holds 92.
        std::vector<std::string> sets;  // the --set words, in order
        Keys edited;                    // the plan edited by hand to say the same
        // The edited plan holds the same error as the --set words make, so both commands get
        // --force.
        bool force;
    };
    // The two "mended" cases have no --force although the file alone is in error: they pass only
    // if the plan is checked after the --set values are in. For example, end_age 60 is below the
    // small plan's start until start_age=58 is set, and 12x is never judged once 500000 replaces
    // it.
    const Case cases[] = {
        {"a value replaced", small_plan(), {"start_amount=650000"}, small_plan({{"start_amount", "650000"}}), false},
        {"keys the plan lacks",
         small_plan(),
         {"cat3_expense_name=Travel", "cat3_expense_amount_max=5000", "cat3_expense_amount_min=1000"},
         small_plan({{"cat3_expense_name", "Travel"},
                     {"cat3_expense_amount_max", "5000"},
                     {"cat3_expense_amount_min", "1000"}}),
         false},
        {"the key in capitals, the later value winning",
         small_plan(),
         {"END_AGE=85", "end_age=92"},
         small_plan({{"end_age", "92"}}),
         false},
        {"an equals sign in the value: the first one ends the key",
         small_plan(),
         {"SummaryFile=a=b.txt"},
         small_plan({{"SummaryFile", "a=b.txt"}}),
         false},
        {"blanks around the key", small_plan(), {" \tend_age =92"}, small_plan({{"end_age", "92"}}), false},
        {"blanks around a name",
         small_plan(),
         {"cat1_expense_name=  Rent and food  "},
         small_plan({{"cat1_expense_name", "Rent and food"}}),
         false},
        {"the file's value in error, mended",
         small_plan({{"start_amount", "12x"}}),
         {"start_amount=500000"},
         small_plan({{"start_amount", "500000"}}),
         false},
        {"an end age below the start, mended by the start",
         small_plan({{"end_age", "60"}}),
         {"start_age=58"},
         small_plan({{"end_age", "60"}, {"start_age", "58"}}),
         false},
        {"a rate in error, forced",
         small_plan(),
         {"mkt_return_avg1=-2"},
         small_plan({{"mkt_return_avg1", "-2"}}),
         true},
        {"a minimum above its maximum, forced",
         small_plan(),
         {"cat2_expense_amount_min=9500"},
         small_plan({{"cat2_expense_amount_min", "9500"}}),
         true},
        {"strategies and their rates",
         small_plan(),
         {"strategies=vpw, percent", "vpw_rate=5", "percent_rate=3.25"},
         small_plan({{"strategies", "vpw, percent"}, {"vpw_rate", "5"}, {"percent_rate", "3.25"}}),
         false},
        {"batch settings",
         small_plan(),
         {"AltCPI=4.25", "UseAltCPI2=Y", "BothSSIs=y", "Batch_Stash4=500000"},
         small_plan({{"AltCPI", "4.25"}, {"UseAltCPI2", "Y"}, {"BothSSIs", "y"}, {"Batch_Stash4", "500000"}}),
         false},
    };
    // The --json form of run is listed apart from its lines, so that both kinds of output are
    // compared. The solve is held to one mode.
    const std::vector<std::vector<std::string>> commands = {
        {"run"}, {"run", "--json"}, {"save"}, {"batch"}, {"solve", "--for", "spending", "--mode", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
            std::vector<std::string> with_sets, plain;
            // Each word becomes two arguments, --set and then KEY=VALUE, in the order of the case.
            for (const std::string& s : c.sets) with_sets.insert(with_sets.end(), {"--set", s});
            if (c.force) with_sets.push_back("--force"), plain.push_back("--force");
            // The same path for both, so that the lines naming the plan agree.
            const fs::path plan = put_cli_plan("plan.ini", plan_text(c.file));
            // This command must finish before the next line writes the edited plan over the same
            // path. Its results are held as strings, so nothing is read again later.
            const Outcome set = outcome(command, plan, dir_ / "set", with_sets);
            put_cli_plan("plan.ini", plan_text(c.edited));
            const Outcome edited = outcome(command, plan, dir_ / "edited", plain);
            // Checked against 0 and not only against the other status, since two commands that
            // failed in the same way would agree in everything below.
            EXPECT_EQ(set.status, 0);
            EXPECT_EQ(set.status, edited.status);
            EXPECT_EQ(set.out, edited.out);
            EXPECT_EQ(set.saved, edited.saved);
            EXPECT_EQ(set.batch_list, edited.batch_list);
        }
    }
}

// Status 2 stands for a --set word that cannot be used at all: no equals sign, no key, an unknown
// key or a value too long. Status 3 stands for a word that was taken but leaves the plan with
// values in error, and only there does --force let the command go on.
TEST_F(CliSet, KeysAndValuesInError) {
    struct Case {
        const char* why;
        std::vector<std::string> args;  // after the command and the plan
        const char* command;
        int status;
        // Looked for anywhere in standard error, so it may be just the end of a line, as with
        // "holds values in error: end_age".
        std::string message;  // the line on standard error that says why
    };
    // One character more than the 399 that the message allows.
    const std::string long_value(400, '5');
    // In the second case start_amount=x comes first, yet Nope is the one reported and the status
    // is 2: the keys of all the words are checked before any value. An error may also be laid to a
    // key that was not set, as start_age=91 is reported under end_age.
    const Case cases[] = {
        {"a key plans do not have",
         {"--set", "start_amounts=1"},
         "run",
         2,
         "kestrovanda-cli: --set start_amounts: plans have no key of that name\n"},
        {"an unknown key before a value in error",
         {"--set", "start_amount=x", "--set", "Nope=1"},
         "batch",
         2,
         "kestrovanda-cli: --set Nope: plans have no key of that name\n"},
        {"no equals sign",
         {"--set", "start_amount"},
         "run",
         2,
         "kestrovanda-cli: --set needs KEY=VALUE, not 'start_amount'\n"},
        {"no key", {"--set", " =5"}, "solve", 2, "kestrovanda-cli: --set needs KEY=VALUE, not ' =5'\n"},
        {"a value too long for a line",
         {"--set", "start_amount=" + long_value},
         "run",
         2,
         "kestrovanda-cli: --set start_amount: the value cannot stand in a plan line (a line break, or longer "
         "than 399 characters)\n"},
        {"a value in error", {"--set", "start_amount=12x"}, "run", 3, "holds values in error: start_amount\n"},
        {"a switch in error", {"--set", "UseAltCPI3=maybe"}, "batch", 3, "holds values in error: UseAltCPI3\n"},
        {"an end age made to fall below the start",
         {"--set", "start_age=91"},
         "save",
         3,
         "holds values in error: end_age\n"},
        {"a minimum made to pass its maximum",
         {"--set", "cat1_expense_amount_max=100"},
         "solve",
         3,
         "an expense minimum is above its maximum: cat1_expense_amount_min, cat1_expense_amount_max\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path plan = put_cli_plan("plan.ini", plan_text(small_plan()));
        // The case's own words name its folder, so they must differ between cases and be fit for a
        // file name. A folder of its own keeps what the save writes under --force out of the next
        // case's check for an empty folder.
        const fs::path folder = dir_ / c.why;
        fs::create_directories(folder);
        InFolder in(folder);
        std::vector<std::string> args = {c.command, native(plan)};
        if (std::string(c.command) == "save") args.push_back(native(folder / "out.ini"));
        // solve is told what to solve for, so that the --set word is the only thing wrong with the
        // command.
        if (std::string(c.command) == "solve") args.insert(args.end(), {"--for", "stash"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Mode"), std::string::npos) << "nothing ran";
        // This has to come before the run with --force below, which may write out.ini here.
        EXPECT_TRUE(files_in(folder).empty()) << "nothing written";
        if (c.status == 3) {
            EXPECT_NE(r.err.find("with the --set values"), std::string::npos) << r.err;
            // --force goes on with the values as read.
            args.push_back("--force");
            EXPECT_EQ(cli(args).status, 0);
        }
    }
    // The new command does not take --set, even with a key that plans do have.
    EXPECT_EQ(cli({"new", "x.ini", "--set", "start_amount=1"}).status, 2);
}

}  // namespace
