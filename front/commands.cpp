// commands.cpp: the menu commands' flows.
#include "commands.h"

#include <cstring>

#include "labels.h"
#include "messages.h"
#include "params.h"
#include "state.h"

namespace {

// A run with the run log or the debug lines on writes a line for every year
// of every trial: more than ten trials make a very large file.
void warn_of_large_log(FrontEnd& fe) {
    if ((params.logs || params.debug) && params.num_sims > 10) fe.tell(MSG_LOG_WARNING);
}

// After a form that may have changed the plan: the results are no longer
// current, and the values in error are named.
void after_plan_form(FrontEnd& fe) {
    SimRun = 0;
    fe.repaint();
    if (Perror[0]) fe.tell(input_errors_text(true, false));
}

bool errors_accepted(FrontEnd& fe, const char* question, bool with_batch) {
    const std::vector<std::string> labels = labels_in_error(with_batch);
    if (labels.empty()) return true;
    return fe.ask(fill_in(question, {joined(labels, ", ")}));
}

}  // namespace

std::string plan_name() {
    std::string name = srcfile;
#ifdef _WIN32
    const size_t slash = name.find_last_of("/\\");
#else
    const size_t slash = name.find_last_of('/');
#endif
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return name.empty() ? MSG_UNTITLED : name;
}

bool changes_settled(FrontEnd& fe) {
    if (!plan_changed) return true;
    switch (fe.ask_cancel(fill_in(MSG_SAVE_CHANGES, {plan_name()}))) {
        case Answer::No:
            return true;
        case Answer::Yes:
            return fe.save_plan();
        case Answer::Cancel:
        default:
            return false;
    }
}

bool save_errors_accepted(FrontEnd& fe) { return errors_accepted(fe, MSG_SAVE_IN_ERROR, true); }

bool run_errors_accepted(FrontEnd& fe, bool with_batch) { return errors_accepted(fe, MSG_RUN_IN_ERROR, with_batch); }

std::string input_errors_text(bool with_params, bool with_batch) {
    const std::vector<std::string> details = error_details(with_params, with_batch);
    return details.empty() ? std::string(MSG_INPUT_ERRORS) : MSG_INPUT_ERRORS + ("\n\n" + joined(details, "\n"));
}

void command_new(FrontEnd& fe) {
    if (!changes_settled(fe)) return;
    // A new plan is no file's plan: the next Save asks for a name, so the
    // plan that was open is never overwritten by this one, and flags read
    // from that file no longer apply.
    init_params();
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    for (int k = 1; k < NPERROR; ++k) {
        note_flag_reason(Perror, k, std::string());
        note_error_text(Perror, k, nullptr);
    }
    for (int k = 1; k < NBERROR; ++k) {
        note_flag_reason(Berror, k, std::string());
        note_error_text(Berror, k, nullptr);
    }
    // Nor does it keep the comments and unknown lines of the file read before.
    plan_forget_lines();
    srcfile[0] = '\0';
    plan_changed = false;
    SimRun = 0;
    fe.repaint();
}

void command_input(FrontEnd& fe) {
    fe.show_form(FormId::DataInput);
    // OK or Cancel alike: the parameters may have changed.
    after_plan_form(fe);
    warn_of_large_log(fe);
}

void command_returns(FrontEnd& fe) {
    if (fe.show_form(FormId::Returns)) after_plan_form(fe);
}

namespace {

// After OK of a form that changed the plan: the results are no longer
// current, and a plan with values in error says so.
void after_changing_form(FrontEnd& fe, FormId form) {
    if (!fe.show_form(form)) return;
    SimRun = 0;
    fe.repaint();
    if (Perror[0]) fe.tell(MSG_INPUT_ERRORS);
}

}  // namespace

void command_flows(FrontEnd& fe) { after_changing_form(fe, FormId::Flows); }

void command_strategies(FrontEnd& fe) { after_changing_form(fe, FormId::Strategies); }

void command_batch_input(FrontEnd& fe) {
    fe.show_form(FormId::Batch);
    SimRun = 0;
    fe.repaint();
    if (Berror[0]) fe.tell(input_errors_text(false, true));
}

void command_save_results(FrontEnd& fe) {
    if (srcfile[0] == '\0')
        fe.tell(MSG_NEED_PLAN_FILE);
    else if (SimRun != 1)
        fe.tell(MSG_NEED_SINGLE_RUN);
    else
        fe.show_form(FormId::SaveResults);
}

void command_save_batch(FrontEnd& fe) {
    if (srcfile[0] == '\0')
        fe.tell(MSG_NEED_PLAN_FILE);
    else if (SimRun != 2)
        fe.tell(MSG_NEED_BATCH_RUN);
    else
        fe.show_form(FormId::SaveBatchResults);
}

void command_solve(FrontEnd& fe) {
    // A solve changes nothing; only an answer put into the plan does, and
    // then the window follows as after the data form's OK.
    if (!run_errors_accepted(fe, false)) return;
    if (fe.show_form(FormId::Solve)) {
        after_plan_form(fe);
        warn_of_large_log(fe);
    }
}

void command_unknown(FrontEnd& fe) { fe.tell(MSG_UNKNOWN_COMMAND); }
