// frontend.h: the few things a command asks of a front end. The commands
// (commands.h) decide what is asked, told, shown and run; a front end only
// shows it and brings back the user's answer, so a test can play a command
// with a scripted front end and no window at all.
#pragma once

#include <functional>
#include <string>

// The answers to a yes/no/cancel question.
enum class Answer { Yes, No, Cancel };

// The forms a command opens.
enum class FormId { DataInput, Returns, Flows, Strategies, Batch, SaveResults, SaveBatchResults, Solve };

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // An information box with one OK button and the program's caption.
    virtual void tell(const std::string& text) = 0;
    // A yes/no question; true for yes.
    virtual bool ask(const std::string& text) = 0;
    // A yes/no/cancel question (Yes the default; Escape and the close box Cancel).
    virtual Answer ask_cancel(const std::string& text) = 0;
    // Shows a modal form and returns its result: the Market Returns, Cash
    // Flows, Spending Strategies and Solve forms 1 when OK stored something
    // (0 after Cancel), the others 0.
    virtual int show_form(FormId form) = 0;
    // Starts `job` off the user's way with a progress box of `label` and a
    // Cancel button (which sets the core's stop flag); `done` runs with the
    // job's result once it has finished, on the front end's own thread.
    virtual void run_long(const char* label, std::function<int()> job, std::function<void(int)> done) = 0;
    // The results area shows the current state again.
    virtual void repaint() = 0;
    // Saves the plan as Save does: to its file, or under a name the user
    // chooses when it has none. False when it was not saved (the user
    // cancelled, or the front end told why it could not be written).
    virtual bool save_plan() = 0;
};
