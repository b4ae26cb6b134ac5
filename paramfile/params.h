// params.h: the parameter record, the batch settings and their error flags.
//
// Every input of a run lives in the one global record `params`; the batch
// settings live in `BatchDat`. Field names are the parameter file's keys.
// `Perror` and `Berror` flag the fields whose last reading was rejected.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The plan holds up to NFLOWS cash flows: incomes (a positive amount) and
// expenses (a negative one) paid in every year whose age lies in
// [from_age, to_age], growing by `growth` percent a year (flows.h).
constexpr int NFLOWS = 10;
struct CashFlow {
    char name[40];      // at most 39 characters
    float amount;       // a year, as paid in the first year paid; signed
    uint32_t from_age;  // the first age paid
    uint32_t to_age;    // the last age paid (inclusive; equal ages: a one-off)
    float growth;       // percent a year; may be negative, but above -100
};

struct SimParams {
    float start_amount;             //  1 estate at the start of the first year
    uint32_t start_year;            //  2 calendar year of the first year
    uint32_t start_age;             //  3 age in the first year
    uint32_t end_age;               //  4 age in the last year (inclusive)
    float mkt_return_avg1;          //  5 phase 1 centre of the yearly rate, percent
    float mkt_return_range1;        //  6 phase 1 half-width, percent
    uint32_t age_ror_phase2;        //  7 age whose year switches to phase 2
    float mkt_return_avg2;          //  8
    float mkt_return_range2;        //  9
    uint32_t age_ror_phase3;        // 10 age whose year switches to phase 3
    float mkt_return_avg3;          // 11
    float mkt_return_range3;        // 12
    char cat1_expense_name[20];     // 13 at most 19 characters
    float cat1_expense_amount_min;  // 14 least yearly spending, first year
    float cat1_expense_amount_max;  // 15 full yearly spending, first year
    float cat1_expense_inflation;   // 16 growth of both amounts, percent
    char cat2_expense_name[20];     // 17
    float cat2_expense_amount_min;  // 18
    float cat2_expense_amount_max;  // 19
    float cat2_expense_inflation;   // 20
    char cat3_expense_name[20];     // 21
    float cat3_expense_amount_min;  // 22
    float cat3_expense_amount_max;  // 23
    float cat3_expense_inflation;   // 24
    uint32_t soc_sec_age_start;     // 25 age whose year starts social security
    float soc_sec_amt;              // 26 yearly income as paid in its first year
    float soc_sec_inflation;        // 27 its cost-of-living growth, percent
    bool soc_sec_use;               // 28 count social security at all
    uint32_t num_sims;              // 29 trials in one run
    bool logs;                      // 30 year-by-year run log
    bool detail_summary;            // 31 list every trial in the summary report
    bool histogram;                 // 32 histogram section and file
    bool debug;                     // 33 mode 1 debug lines in the run log
    char SummaryFile[260];          // 34 at most 259 characters
    char HistogramFile[260];        // 35 at most 259 characters
    // Where each year's rate of return comes from (returns_plan.h).
    uint32_t return_model;   // 36 RETURN_UNIFORM, RETURN_BOOTSTRAP or RETURN_HISTORY
    char returns_file[260];  // 37 the returns file, as written in the plan; "" none
    char returns_mix1[512];  // 38 phase 1's portfolio "name:weight,..."; "" the file's first column
    char returns_mix2[512];  // 39
    char returns_mix3[512];  // 40
    uint32_t returns_block;  // 41 bootstrap block length in years, 1 to 50
    bool returns_real;       // 42 deflate each year's return by the year's cpi
    // 43.. the cash flows: flow N's five keys flowN_name, flowN_amount,
    // flowN_from_age, flowN_to_age, flowN_growth (flags from FLOW_FLAG0).
    CashFlow flow[NFLOWS];
};

struct BatchParams {
    float Batch_Stash0;  // stash when retiring two years earlier (row 0)
    float Batch_Stash1;  // one year earlier (row 1)
    float Batch_Stash2;  // as planned (row 2)
    float Batch_Stash3;  // one year later (row 3)
    float Batch_Stash4;  // two years later (row 4)
    float AltCPI;        // alternate inflation rate, percent
    bool UseAltCPI1;     // the alternate rate applies to category 1
    bool UseAltCPI2;
    bool UseAltCPI3;
    bool BothSSIs;  // run every variation without and with social security
};

// Flag k belongs to the k-th field of SimParams (1..42); then five flags per
// cash flow, FLOW_FLAG0 + 5 * i + j for key j (name, amount, from_age,
// to_age, growth) of flow i + 1; flag 0 is the any-error flag.
constexpr int FLOW_FLAG0 = 43;
constexpr int FLOW_KEYS = 5;
constexpr int NPERROR = FLOW_FLAG0 + FLOW_KEYS * NFLOWS;
// Flag k belongs to the k-th field of BatchParams (1..10); flag 0 is the any-error flag.
constexpr int NBERROR = 11;

extern SimParams params;
extern unsigned char Perror[NPERROR];
extern BatchParams BatchDat;
extern unsigned char Berror[NBERROR];

// Sets every field of `params` and `BatchDat` to its default. Leaves Perror,
// Berror, the current file and all results alone. Always returns 0.
int init_params();

// Whether two plans hold the same inputs: every field of the parameter record
// and of the batch settings alike (numbers bit for bit, texts up to their end).
bool same_plan(const SimParams& a, const BatchParams& a_batch, const SimParams& b, const BatchParams& b_batch);

// The parameter file's key of Perror flag k (1..NPERROR - 1) and of Berror
// flag k (1..10); nullptr for any other k.
const char* param_key_of_flag(int k);
const char* batch_key_of_flag(int k);

// Section of the parameter file that holds every key.
constexpr const char* PARAM_SECTION = "Zelvaron";

// Reads the parameter file at `path` into `params` and `BatchDat` and sets the
// flags. Prints "Reading parameter file ..." on standard output unless `quiet`.
// The keys of the yearly returns are read as every other key; a returns file the
// plan names is read too (relative to the plan's folder, see returns_plan.h) and
// the mixes are checked against its columns.
// Returns 0 read without error; 1 the file cannot be opened; 2 the file holds a
// malformed line (INI_ErrorLine() names it); 100 some value is in error (also
// an end_age below start_age, which flags end_age); 101 an expense minimum is
// above its maximum.
unsigned char read_params(const char* path, int quiet);

// Reads `text` as the value of `key` exactly as the reader reads the plan's
// line "key = text": the plan last read by read_params is taken as if its
// line for the key (the first, as the reader takes it; a line added when it
// has none) said `text`, trimmed as a line's value is, and all its values are
// read again with their flags into `params` and `BatchDat` as they were
// before that read_params read the file (a value in error then keeps what
// they held, as it would in the file so edited). So every flag,
// those that weigh one key against another included (end_age against
// start_age, an expense minimum against its maximum), is what the file so
// edited gives, and a later call for the same key replaces the earlier text.
// Returns read_params' code for the plan as edited (0, 100 or 101); 1 when
// memory ran out and 2 when `text` cannot stand in a line (a line break, or
// more than 399 characters), both leaving the records and flags as they were.
// A key the reader does not know is read by nothing: param_key_read says so.
unsigned char set_param(const char* key, const char* text);

// Whether the last reading of the plan (read_params or set_param) read the
// line of `key`: false for a key the reader does not know, and for one the
// plan has no line for.
bool param_key_read(const char* key);

// The kinds of value the plan's keys take.
enum ParamKind {
    PARAM_TEXT,     // a name or a file name
    PARAM_SWITCH,   // Y or N
    PARAM_INTEGER,  // a whole number: an age, a year, a count
    PARAM_DECIMAL,  // an amount of money or a rate, held as a float
};

// The kind of value `key` takes, its field (in `params` or `BatchDat`: a
// uint32_t for PARAM_INTEGER, a float for PARAM_DECIMAL) and its name as the
// reader spells it, as the readings of plans found them; false for a key no
// reading has read this way.
bool param_key_field(const char* key, ParamKind* kind, void** field, const char** name);

// Typed fetches of one key of `section`; a missing key returns 0 and leaves the
// output untouched. The result is the field's error flag (0 or 1).
unsigned char INI_OptInt(int32_t* out, const char* section, const char* key);
unsigned char INI_OptFlt(float* out, const char* section, const char* key);
unsigned char INI_OptStr(char* out, const char* section, const char* key, size_t size);
unsigned char INI_OptBool(bool* out, const char* section, const char* key);

// What the plan last read holds beyond its values. A reading (read_params
// that parsed the file, set_param) notes them; a file that cannot be read or
// is malformed leaves the notes of the plan read before it.
//
// The warnings: every line of the file the reader does not use, each as
// "NAME, line 7: unknown key 'start_amout' (did you mean start_amount?)", NAME
// being how the caller names the file. A key is unknown when the reader never
// asks for it; a known key within two edits (letter case aside) is offered.
// A key that repeats an earlier line, or that stands outside the [Zelvaron]
// section, is named too, as is a comment too long to keep whole.
std::vector<std::string> plan_warnings(const char* name);

// The lines save_params keeps after the program's own keys: the file's
// comments (but for the program's own header and separator lines) and the
// lines of keys it does not use, as written and in file order. A section
// line is put before a kept key of another section.
const std::vector<std::string>& plan_kept_lines();
// The lines of keys that came before any section line: save_params writes
// them before its [Zelvaron] line, where no reading reads them either.
const std::vector<std::string>& plan_kept_head();
// The comment line save_params writes above the kept lines.
constexpr const char* PLAN_KEPT_TITLE = "# Kept from the file as read: comments and keys this program does not use";

// A new plan is no file's plan: forgets the kept lines, the warnings and the
// texts of the values in error.
void plan_forget_lines();

// Why Perror[k] (param_flag_reason) or Berror[k] (batch_flag_reason) is set,
// in the user's words without the field's name ("'-3' is negative, which this
// value cannot be"); "" when the flag is clear or nothing better is known than
// that the value is in error.
std::string param_flag_reason(int k);
std::string batch_flag_reason(int k);
// Sets or replaces the reason for flag k of `flags` (Perror or Berror), for
// the flags a form sets; "" forgets it.
void note_flag_reason(const unsigned char* flags, int k, const std::string& why);

// The text of a value in error as the user wrote it (the file's value, or what
// a form's field held) for flag k of `flags`. While the flag is set,
// save_params writes this text in place of the record's value, so a value in
// error is never replaced by a number the user did not write. A reading sets
// the texts of the values it flags; a form sets those of its fields in error.
// nullptr when there is none.
void note_error_text(const unsigned char* flags, int k, const char* text);
const char* error_text(const unsigned char* flags, int k);

// Writes `params` and `BatchDat` to `path` in the program's own layout (a
// value in error as the user wrote it, see error_text), then the kept lines of
// the plan last read under one comment line (see plan_kept_lines), whole
// or not at all: the new file replaces the one at `path` (at the end of its
// symbolic links, keeping its permissions) only once it is complete.
// Returns 0 on success; non-zero when the file cannot be created or written
// ("Parameter file error:" in the perror form, also kept by crt_last_error());
// the earlier file is then left byte for byte as it was.
int save_params(const char* path);

// Writes the source information block (banner and every input) to the open
// summary report `stream`; leaves it open.
void write_params(FILE* stream);

// The lines of the source information block that say where the yearly rates
// come from: the model, the file and its years, each phase's mix, the block
// length, real or nominal, and the number of historical periods. Nothing
// for the uniform model. write_params ends with them.
void write_returns_info(FILE* stream);
