// commands_test.cpp: the menu commands played with a scripted front end that
// writes down everything it is asked to do and answers from a script.
#include "commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>

#include "messages.h"
#include "params.h"
#include "params_flows.h"
#include "state.h"

namespace {

// Plays the menu commands against a fake front end and compares the ordered list of what each
// asked for with the list expected. The commands work on global state (params, Perror, Berror,
// SimRun, srcfile, plan_changed), which the fixture resets around each test. A test sets that
// state, queues answers or form handlers, calls a command, then checks the transcript and the
// globals. The transcript keeps growing across calls, so a test with several steps clears it in
// between.
const char* form_name(FormId f) {
    switch (f) {
        case FormId::DataInput:
            return "Data Input";
        case FormId::Returns:
            return "Market Returns";
        case FormId::Flows:
            return "Cash Flows";
        case FormId::Strategies:
            return "Spending Strategies";
        case FormId::Batch:
            return "Batch variations";
        case FormId::SaveResults:
            return "Save Results";
        case FormId::SaveBatchResults:
            return "Save Batch Results";
        case FormId::Solve:
            return "Solve";
    }
    // Reached by a value that no case names; it shows up as a transcript mismatch instead of
    // running off the end of the function.
    return "?";
}

// Each call writes its line before it answers, so the transcript keeps the order of the calls.
// With nothing scripted, questions get the refusing answer, so a command takes its cautious path
// unless a test says otherwise.
class ScriptedFrontEnd : public FrontEnd {
public:
    std::vector<std::string> transcript;
    std::deque<bool> yes_no;                       // answers to ask(); no when none is left
    std::deque<Answer> three_way;                  // answers to ask_cancel(); Cancel when none is left
    std::map<FormId, std::function<int()>> forms;  // what OK or Cancel of a form does
    bool save_works = true;

    void tell(const std::string& text) override { transcript.push_back("tell: " + text); }
    bool ask(const std::string& text) override {
        transcript.push_back("ask: " + text);
        if (yes_no.empty()) return false;
        const bool yes = yes_no.front();
        yes_no.pop_front();
        return yes;
    }
    Answer ask_cancel(const std::string& text) override {
        transcript.push_back("ask_cancel: " + text);
        if (three_way.empty()) return Answer::Cancel;
        const Answer a = three_way.front();
        three_way.pop_front();
        return a;
    }
    // A handler plays the user: it changes the globals as the form would, and its return value
    // goes back to the command. A form without a handler gives 0.
    int show_form(FormId form) override {
        transcript.push_back(std::string("form: ") + form_name(form));
        // Looked up with find because operator[] would insert an empty std::function, and calling
        // that throws.
        auto f = forms.find(form);
        return f == forms.end() ? 0 : f->second();
    }
    // Runs the job at once and hands its result to done before returning, so a test can check the
    // outcome as soon as the command is back.
    void run_long(const char* label, std::function<int()> job, std::function<void(int)> done) override {
        transcript.push_back(std::string("run_long: ") + label);
        done(job());
    }
    void repaint() override { transcript.push_back("repaint"); }
    bool save_plan() override {
        transcript.push_back("save_plan");
        // A failed save leaves the plan marked as changed.
        if (save_works) plan_changed = false;
        return save_works;
    }
};

// Flags and their reasons are kept apart, so both are cleared; a leftover reason could otherwise
// turn up in the next test's message.
void forget_flags() {
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    plan_forget_lines();  // the reasons and the texts in error with them
}

// The test framework builds a new fixture, and so an empty fe, for each test; the globals outlive
// it and need SetUp.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_params();
        forget_flags();
        srcfile[0] = '\0';
        SimRun = 0;
        plan_changed = false;
    }
    // Resets again afterwards so that other suites in the same program don't inherit flags, a path
    // or a run.
    void TearDown() override { SetUp(); }
    // Compares the whole transcript: an extra, missing or reordered call fails.
    void expect(const std::vector<std::string>& want) { EXPECT_EQ(fe.transcript, want); }
    ScriptedFrontEnd fe;
};

// The rows without a file have the right kind of run, so only the missing file can explain the
// refusal.
TEST_F(CommandsTest, SaveResultsNeedAFileAndTheirKindOfRun) {
    struct Case {
        const char* why;
        const char* file;
        // SimRun as the rows use it: 0 is no run, 1 a single run, 2 a batch.
        unsigned char run;
        bool batch;
        const char* said;
    };
    const Case cases[] = {
        {"no file", "", 1, false, "tell: Please load/save source data first."},
        {"no run", "/p/a.ini", 0, false, "tell: Please run a single simulation first."},
        {"a batch is no single run", "/p/a.ini", 2, false, "tell: Please run a single simulation first."},
        {"a single run", "/p/a.ini", 1, false, "form: Save Results"},
        {"batch: no file", "", 2, true, "tell: Please load/save source data first."},
        {"batch: a single run is no batch", "/p/a.ini", 1, true, "tell: Please run a batch simulation first."},
        {"batch: a batch run", "/p/a.ini", 2, true, "form: Save Batch Results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fe.transcript.clear();
        std::strcpy(srcfile, c.file);
        SimRun = c.run;
        c.batch ? command_save_batch(fe) : command_save_results(fe);
        expect({c.said});
        EXPECT_EQ(SimRun, c.run);  // saving keeps the results current
    }
}

TEST_F(CommandsTest, DataInputClearsTheResultsAndNamesTheValuesInError) {
    SimRun = 1;
    fe.forms[FormId::DataInput] = [] {
        // Index 0 is the any-error flag and goes with the flags of single values, which start at
        // 1.
        Perror[1] = Perror[0] = 1;
        note_flag_reason(Perror, 1, "'12x' is not a number: only its start reads, as 12");
        Perror[14] = 1;  // Min Spend of group 1, no reason known
        std::strcpy(params.cat1_expense_name, " Housing ");
        params.logs = true;
        // One trial above the limit: 11 with logs on brings the warning, 10 does not.
        params.num_sims = 11;
        // This form's 0 is no Cancel: the command still repaints, reports and clears SimRun.
        return 0;
    };
    command_input(fe);
    // A value with a known reason gets its own line; one without is only named. The group's name
    // appears without its outer spaces.
    expect({"form: Data Input", "repaint",
            "tell: Errors in input data.  Fields in error are highlighted in red.\n\n"
            "Stash: '12x' is not a number: only its start reads, as 12\nMin Spend, Housing",
            std::string("tell: ") + MSG_LOG_WARNING});
    EXPECT_EQ(SimRun, 0);
}

TEST_F(CommandsTest, DataInputWithNothingWrongSaysNothing) {
    SimRun = 2;
    params.logs = true;
    params.num_sims = 10;  // ten trials make no large log
    command_input(fe);
    expect({"form: Data Input", "repaint"});
    EXPECT_EQ(SimRun, 0);
}

TEST_F(CommandsTest, ReturnsCancelLeavesTheResults) {
    SimRun = 1;
    // Set before the form opens: Cancel passes over these flags in silence, and the later OK
    // reports the same ones.
    Perror[0] = Perror[37] = 1;
    command_returns(fe);  // the form gives 0: Cancel
    expect({"form: Market Returns"});
    EXPECT_EQ(SimRun, 1);

    fe.transcript.clear();
    // Changes nothing, yet returning 1 is enough to drop the results.
    fe.forms[FormId::Returns] = [] { return 1; };
    command_returns(fe);
    expect({"form: Market Returns", "repaint",
            "tell: Errors in input data.  Fields in error are highlighted in red.\n\nFile"});
    EXPECT_EQ(SimRun, 0);
}

TEST_F(CommandsTest, CashFlowsOkSaysOnlyThatValuesAreInError) {
    SimRun = 1;
    command_flows(fe);  // Cancel
    expect({"form: Cash Flows"});
    EXPECT_EQ(SimRun, 1);

    fe.transcript.clear();
    fe.forms[FormId::Flows] = [] {
        Perror[0] = Perror[FLOW_FLAG0 + 1] = 1;  // the form showed it red, with why
        return 1;
    };
    command_flows(fe);
    expect({"form: Cash Flows", "repaint", "tell: Errors in input data.  Fields in error are highlighted in red."});
    EXPECT_EQ(SimRun, 0);
}

TEST_F(CommandsTest, StrategiesOkAsCashFlows) {
    SimRun = 1;
    command_strategies(fe);  // Cancel
    expect({"form: Spending Strategies"});
    EXPECT_EQ(SimRun, 1);

    fe.transcript.clear();
    fe.forms[FormId::Strategies] = [] { return 1; };
    command_strategies(fe);
    expect({"form: Spending Strategies", "repaint"});
    EXPECT_EQ(SimRun, 0);

    fe.transcript.clear();
    fe.forms[FormId::Strategies] = [] {
        Perror[0] = Perror[STRATEGY_FLAG0 + 2] = 1;
        return 1;
    };
    command_strategies(fe);
    expect({"form: Spending Strategies", "repaint",
            "tell: Errors in input data.  Fields in error are highlighted in red."});
}

TEST_F(CommandsTest, BatchInputNamesOnlyTheBatchValues) {
    params.start_age = 62;
    Perror[0] = Perror[1] = 1;  // the plan's own: not this form's
    fe.forms[FormId::Batch] = [] {
        // Flag 2 is named by age: 61, one below the retirement age of 62.
        Berror[0] = Berror[2] = 1;
        return 0;
    };
    command_batch_input(fe);
    expect({"form: Batch variations", "repaint",
            "tell: Errors in input data.  Fields in error are highlighted in red.\n\nBatch stash, age 61"});
}

TEST_F(CommandsTest, SolveAsksAboutValuesInErrorFirst) {
    Perror[0] = Perror[2] = Perror[29] = 1;
    Berror[0] = Berror[6] = 1;  // a solve runs no batch: not named
    SimRun = 1;
    command_solve(fe);  // no: nothing opens
    expect({"ask: The plan holds values in error (Retirement Year, Number of Sims). Run it as it is?"});

    fe.transcript.clear();
    fe.yes_no = {true};
    // The refusal above left the flags alone, so the same question comes again; they are cleared
    // only once it has been answered.
    fe.forms[FormId::Solve] = [] {
        std::memset(Perror, 0, sizeof Perror);
        return 1;
    };
    command_solve(fe);
    expect({"ask: The plan holds values in error (Retirement Year, Number of Sims). Run it as it is?", "form: Solve",
            "repaint"});
    EXPECT_EQ(SimRun, 0);
}

TEST_F(CommandsTest, ChangesSettledAsksOnlyAboutChanges) {
    EXPECT_TRUE(changes_settled(fe));
    expect({});

    plan_changed = true;
    // The question shows only the part after the last slash.
    std::strcpy(srcfile, "/home/a/couple-62.ini");
    struct Case {
        const char* why;
        Answer answer;
        bool save_works;
        bool go_on;
        std::vector<std::string> transcript;
    };
    const Case cases[] = {
        {"cancel stops", Answer::Cancel, true, false, {"ask_cancel: Save changes to couple-62.ini?"}},
        {"no goes on unsaved", Answer::No, true, true, {"ask_cancel: Save changes to couple-62.ini?"}},
        {"yes saves", Answer::Yes, true, true, {"ask_cancel: Save changes to couple-62.ini?", "save_plan"}},
        {"a failed save stops", Answer::Yes, false, false, {"ask_cancel: Save changes to couple-62.ini?", "save_plan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fe.transcript.clear();
        fe.three_way = {c.answer};
        fe.save_works = c.save_works;
        // A row that saves clears this, and the next row would then be asked nothing.
        plan_changed = true;
        EXPECT_EQ(changes_settled(fe), c.go_on);
        expect(c.transcript);
    }

    fe.transcript.clear();
    // With no path the plan is called Untitled. The rows used up their answers, so this question
    // gets Cancel.
    srcfile[0] = '\0';
    plan_changed = true;
    changes_settled(fe);
    expect({"ask_cancel: Save changes to Untitled?"});
}

TEST_F(CommandsTest, NewStartsAgainUnlessCancelled) {
    params.start_age = 70;
    Perror[0] = Perror[3] = 1;
    note_error_text(Perror, 3, "7o");
    std::strcpy(srcfile, "/p/a.ini");
    SimRun = 1;
    plan_changed = true;
    command_new(fe);  // Cancel: nothing changes
    expect({"ask_cancel: Save changes to a.ini?"});
    EXPECT_EQ(params.start_age, 70u);
    EXPECT_STREQ(srcfile, "/p/a.ini");

    fe.transcript.clear();
    fe.three_way = {Answer::No};
    command_new(fe);
    expect({"ask_cancel: Save changes to a.ini?", "repaint"});
    // Copy what the command left before init_params overwrites params with the defaults to compare
    // against. BatchDat stands on both sides, so only params can differ.
    SimParams fresh = params;
    init_params();
    EXPECT_TRUE(same_plan(fresh, BatchDat, params, BatchDat));
    EXPECT_EQ(Perror[0], 0);
    EXPECT_EQ(Perror[3], 0);
    EXPECT_EQ(error_text(Perror, 3), nullptr);
    EXPECT_STREQ(srcfile, "");
    EXPECT_EQ(SimRun, 0);
    EXPECT_FALSE(plan_changed);
}

TEST_F(CommandsTest, SaveQuestionNamesBatchValuesToo) {
    Perror[0] = Perror[26] = 1;
    Berror[0] = Berror[7] = 1;
    // An empty name falls back to "Group 1" in the question.
    std::strcpy(params.cat1_expense_name, "");
    fe.yes_no = {true};
    EXPECT_TRUE(save_errors_accepted(fe));
    expect({"ask: The plan holds values in error (Social Security Start Amount, Apply to Group 1). Save it as it is?"});
    forget_flags();
    fe.transcript.clear();
    EXPECT_TRUE(save_errors_accepted(fe));
    // The scripted yes is spent, so any question here would get a no and fail the check.
    EXPECT_TRUE(run_errors_accepted(fe, true));
    expect({});
}

TEST_F(CommandsTest, UnknownCommand) {
    command_unknown(fe);
    expect({"tell: Oops, unknown menu function!"});
}

}  // namespace
