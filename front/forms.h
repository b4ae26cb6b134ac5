// forms.h: the forms as tables, and what their fields show and store.
//
// A form is a table of controls laid out in dialog units, the platform's
// font-relative measure (a horizontal unit is a quarter of the dialog font's
// average letter width, a vertical unit an eighth of its height), each row
// {id, kind, text, x, y, w, h}; a tab order; and a table of fields bound to
// the plan's records and their error flags. A front end builds its widgets
// from the rows, names each control by its id and reads the typed texts back
// through the functions here, which keep every check, flag, reason and text
// in error in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// number * numerator / denominator, computed in 64 bits and rounded to the
// nearest integer, halves away from zero. Returns -1 when the denominator is 0
// or the result does not fit an int (as the platform's MulDiv does).
int mul_div(int number, int numerator, int denominator);

enum class CtlKind {
    Edit,        // edit field, scrolls its text horizontally
    EditDigits,  // edit field that accepts only digit keys
    EditShow,    // disabled edit field without border: shows text only
    LText,       // static text, left-aligned
    RText,       // static text, right-aligned
    Group,       // group box
    Check,       // auto check box
    DefPush,     // default push button
    Push,        // push button
};

// One control of a form. id 0 means the control has no id (and no name).
struct CtlRow {
    int id;
    CtlKind kind;
    const char* text;
    int x, y, w, h;
};

// Puts "&" before the first letter or digit of `text` (ASCII) whose lower
// case is not in `used` (before its first one when all are taken), doubling
// every "&" already there, and notes the letter in `used`. A text that has a
// mnemonic already ("&" before anything but "&") keeps it and notes its letter.
// A text with no letter or digit comes back as it is.
std::string with_mnemonic(const std::string& text, std::string& used);

// Longest number text a field reads (the rest of its 20-byte buffer is the NUL).
constexpr int FIELD_READ_LIMIT = 19;

enum class FieldFmt {
    Int,     // "%d", read with atoi_e
    Amount,  // "$1,234,567" (amount_text), read with ctof_e
    Rate,    // "%8.3f", read with atof_e
    Name,    // the text itself, no flag
};

// One field of a form bound to a record field and its error flag.
struct Field {
    int id;
    FieldFmt fmt;
    void* value;  // uint32_t* (Int), float* (Amount, Rate), char* (Name)
    size_t size;  // Name: bytes of its buffer
    int flag;     // index of its error flag; 0 for none
};

inline Field int_field(int id, uint32_t* v, int flag) { return {id, FieldFmt::Int, v, 0, flag}; }
inline Field amount_field(int id, float* v, int flag) { return {id, FieldFmt::Amount, v, 0, flag}; }
inline Field rate_field(int id, float* v, int flag) { return {id, FieldFmt::Rate, v, 0, flag}; }
inline Field name_field(int id, char* v, size_t size) { return {id, FieldFmt::Name, v, size, 0}; }

// The text a field shows for its record value; a name's bytes as its buffer
// holds them (in the platform's 8-bit encoding), a number's in ASCII.
std::string field_text(const Field& f);

// How many characters a front end counts in the UTF-8 `text`: UTF-16 code
// units, as the edit fields count them (a character beyond the first 65,536
// counts two).
int text_units(const std::string& text);

// What a number field (not a Name) shows when its form opens, from the
// record and the flags: the value's text, or, when the field's flag is set
// and a text in error is kept, that text as it was typed (UTF-8); the most
// characters the field takes (FIELD_READ_LIMIT, or the shown text's length
// when longer: it is shown whole, never cut); red when flagged, with the
// reason as its tooltip ("This value is in error." when none is kept).
struct FieldShown {
    std::string text;
    int max_length;
    bool flagged;
    std::string tooltip;
};
FieldShown field_shown(const Field& f, const unsigned char* flags);

// Reads the text a number field holds at OK (UTF-8; `modified` when the user
// changed it since the form opened) back into the record, and sets the
// field's flag in `flags` to the parser's verdict, noting why (note_flag_reason)
// and keeping the text in error (note_error_text) so a save writes it and the
// field shows it again. A text longer than the read limit is never cut: the
// value stays and the flag is set; so it does when the user left a shown text
// that does not read back (an amount too large for its text, say), and a kept
// text in error left as it was stays in error. An amount the program cannot
// show (above $2,147,483,647, or negative) is flagged with the limit as why.
void store_text(const std::string& text, bool modified, const Field& f, unsigned char* flags);

// Why the parsers turned `text` down after reading `value` from its start,
// as the plan reader says it: "'12x' is not a number: only its start reads,
// as 12"; a negative amount says what it is ("'-3' is negative, which this
// amount cannot be"; "... this value ..." when not `amount`).
std::string parse_reason(const std::string& text, double value, bool amount);

// The reasons of the checks across fields, with the plan's values:
// "the ending age (60) is below the retirement age (65)" and "the least
// amount ($5,000) is above the full amount ($4,000)".
std::string ending_age_reason();
std::string amounts_reason(float least, float full);

// A check box bound to a switch of the plan.
struct FormSwitch {
    int id;
    bool* value;
};

// A whole form: its caption, its client size in dialog units, its controls,
// the order the keyboard's Tab follows (Cancel and OK last), the fields and
// switches it shows and stores, and its two buttons.
struct FormTable {
    const char* caption;
    int w, h;
    std::span<const CtlRow> rows;
    std::span<const int> tab_order;
    std::span<const Field> fields;
    std::span<const FormSwitch> switches;
    int ok_id, cancel_id;
};

// What a front end's open form holds, read back at OK.
class FormValues {
public:
    virtual ~FormValues() = default;
    // An edit field's text, in UTF-8.
    virtual std::string text(int id) const = 0;
    // Whether the user changed an edit field since the form opened.
    virtual bool modified(int id) const = 0;
    // Whether a check box is ticked.
    virtual bool checked(int id) const = 0;
    // A name field's text into its buffer of `size` bytes, in the platform's
    // 8-bit encoding, cut to FIELD_READ_LIMIT characters and to the whole
    // characters that fit before the NUL.
    virtual void read_name(int id, char* buf, size_t size) const = 0;
};

// Stores every field and switch of `form` from `values`, each number through
// store_text() with `flags`.
void store_form(const FormTable& form, const FormValues& values, unsigned char* flags);

// The "Data Input" form, where the user reviews and edits the plan:
// retirement span and stash, the three phases of returns, the three expense
// groups, social security, the number of trials and the logs.
const FormTable& data_form();
// The fields the form greys for the current plan (kept as they are, and
// still saved): a plan on a returns file draws no rate from the phases'
// bands, and one on history runs every period once, whatever the number of sims.
std::vector<int> data_form_greyed();
// OK of the data form: stores it, clears the flags it never sets, flags an
// ending age below the retirement age, and brings Perror[0] up to date.
void data_form_store(const FormValues& values);

// The "Batch variations" form: a starting stash for each of five retirement
// years around the planned one (row r retires r - 2 years from the plan), an
// alternate inflation rate with the expense groups it applies to, and whether
// to run every variation with and without social security.
const FormTable& batch_form();
// The shown-only age and year fields and the stash field of each row.
extern const int BATCH_AGE_IDS[5], BATCH_YEAR_IDS[5], BATCH_STASH_IDS[5];
// As the form opens: the middle row is the planned retirement year and starts
// from the plan's stash; this holds from then on, even if the form is cancelled.
void batch_form_open();
// The age and the year row r shows ("%2lld" and "%4lld").
std::string batch_row_age(int r);
std::string batch_row_year(int r);
// OK of the batch form: stores it, clears the switches' flags and brings
// Berror[0] up to date.
void batch_form_store(const FormValues& values);

// The "Spending Strategies" form: which strategies run beside modes 0..2,
// one sentence on each, and their seven rates.
const FormTable& strategies_form();
// Its check boxes, guardrails, vpw, dynamic, percent, and the line that tells
// of a list in error.
extern const int STRATEGY_TICK_IDS[4];
extern const int STRATEGY_NOTE_ID;
// As the form opens: a box ticked for each strategy the plan runs.
void strategies_form_open();
// What the note line shows: why the plan's list is in error; "" when it is not.
std::string strategies_form_note();
// OK of the strategies form: stores the rates (a rate outside 0 to 100% is
// flagged and keeps its value), makes the list from the boxes (the plan's
// order for those kept, the form's for those added; a list in error stays so
// until a box is changed) and brings Perror[0] up to date.
void strategies_form_store(const FormValues& values);
