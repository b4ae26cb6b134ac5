// params_read.cpp: reading the parameter file into `params` and `BatchDat`,
// flagging every value that does not parse.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ini.h"
#include "params.h"
#include "params_flows.h"
#include "params_lines.h"
#include "returns_plan.h"
#include "util.h"

unsigned char INI_OptInt(int32_t* out, const char* section, const char* key) {
    const char* v = INI_GetString(section, key);
    if (!v) return 0;
    return atoi_e(out, v);
}

unsigned char INI_OptFlt(float* out, const char* section, const char* key) {
    const char* v = INI_GetString(section, key);
    if (!v) return 0;
    return atof_e(out, v);
}

unsigned char INI_OptStr(char* out, const char* section, const char* key, size_t size) {
    const char* v = INI_GetString(section, key);
    if (!v || size == 0) return 0;
    // The field keeps what fits and is always terminated.
    size_t n = std::strlen(v);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, v, n);
    out[n] = '\0';
    return 0;
}

unsigned char INI_OptBool(bool* out, const char* section, const char* key) {
    const char* v = INI_GetString(section, key);
    if (!v) return 0;
    switch (v[0]) {
        case 'Y':
        case 'y':
        case 'T':
        case 't':
            *out = true;
            return 0;
        case 'N':
        case 'n':
        case 'F':
        case 'f':
            *out = false;
            return 0;
        default:
            return 1;  // includes an empty value: the flag keeps its setting
    }
}

namespace {

// What the reader made of each key it asked for in its last reading: the
// kind of value and the field it reads into (in `params` or `BatchDat`).
struct KeyField {
    const char* key;
    ParamKind kind;
    void* field;
};
std::vector<KeyField> key_fields;

// The records as they were before the last file's values were read into
// them: a value set later is read as if the file had held it, so reading
// starts again from here (a value in error keeps what the record held).
SimParams params_before;
BatchParams batch_before;

bool same_key(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char la = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        const char lb = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (la != lb) return false;
    }
    return *a == *b;
}

void note_key(const char* key, ParamKind kind, void* field) {
    for (const KeyField& k : key_fields)
        if (k.field == field) return;
    try {
        key_fields.push_back({key, kind, field});
    } catch (const std::bad_alloc&) {
        // Only a sweep asks; a key left out cannot be swept.
    }
}

// The counts, ages and years are unsigned in the record but are read as the
// parsers' signed integers; the parsers never produce a negative value.
unsigned char opt_uint(uint32_t* out, const char* key) {
    note_key(key, PARAM_INTEGER, out);
    int32_t v;
    const char* text = INI_GetString(PARAM_SECTION, key);
    if (!text) return 0;
    const unsigned char err = atoi_e(&v, text);
    *out = uint32_t(v);
    return err;
}

unsigned char opt_flt(float* out, const char* key) {
    note_key(key, PARAM_DECIMAL, out);
    return INI_OptFlt(out, PARAM_SECTION, key);
}
unsigned char opt_bool(bool* out, const char* key) {
    note_key(key, PARAM_SWITCH, out);
    return INI_OptBool(out, PARAM_SECTION, key);
}
unsigned char opt_str(char* out, const char* key, size_t size) {
    note_key(key, PARAM_TEXT, out);
    return INI_OptStr(out, PARAM_SECTION, key, size);
}

// Reads every key of the entries the last parse left (as edited since) into
// the records and their flags, for the plan at `path`; returns read_params'
// 0, 100 or 101.
unsigned char read_values(const char* path);

// The path of the plan last read, for the values read again.
std::string plan_path;

// The returns model by name, in any case.
unsigned char opt_model(uint32_t* out, const char* key) {
    const char* text = INI_GetString(PARAM_SECTION, key);
    if (!text) return 0;
    if (return_model_parse(text, out)) return 0;
    note_flag_reason(Perror, 36,
                     "'" + std::string(text) + "' is not a model of the returns (uniform, bootstrap or history)");
    return 1;
}

// A mix is kept as written; its form is checked here, its columns once the
// returns file has been read.
unsigned char opt_mix(char* out, const char* key, size_t size) {
    const char* text = INI_GetString(PARAM_SECTION, key);
    if (!text) return 0;
    opt_str(out, key, size);
    std::vector<MixPart> parts;
    std::string why;
    if (std::strlen(text) >= size) why = "the mix is longer than " + std::to_string(size - 1) + " characters";
    if (why.empty() && mix_parse(text, &parts, &why)) return 0;
    note_flag_reason(Perror, 38 + (key[std::strlen(key) - 1] - '1'), why);
    return 1;
}

// The bootstrap's block length: 1 to 50 years.
unsigned char opt_block(uint32_t* out, const char* key) {
    const char* text = INI_GetString(PARAM_SECTION, key);
    if (!text) return 0;
    const unsigned char err = opt_uint(out, key);
    if (!err && *out >= 1 && *out <= RETURNS_BLOCK_MAX) return 0;
    note_flag_reason(
        Perror, 41,
        "'" + std::string(text) + "' is not a block length from 1 to " + std::to_string(RETURNS_BLOCK_MAX) + " years");
    return 1;
}

#ifdef _WIN32
constexpr const char* PATH_SEPARATORS = "\\/";
#else
constexpr const char* PATH_SEPARATORS = "/";
#endif

// Everything before the last separator: the plan's folder ("" for a bare name).
std::string folder_of(const char* path) {
    const std::string s = path ? path : "";
    size_t sep = s.find_last_of(PATH_SEPARATORS);
    return sep == std::string::npos ? std::string() : s.substr(0, sep == 0 ? 1 : sep);
}

}  // namespace

unsigned char read_params(const char* path, int quiet) {
    if (!quiet) std::printf("\nReading parameter file \"%s\"...\n", path ? path : "");

    // An unreadable or malformed file changes neither the records nor a flag.
    const int rc = INI_ParseFile(path);
    if (rc != 0) return static_cast<unsigned char>(rc);
    params_before = params;
    batch_before = BatchDat;
    plan_path = path ? path : "";
    return read_values(path);
}

unsigned char set_param(const char* key, const char* text) {
    if (!key || !text) return 2;
    const int rc = INI_SetString(PARAM_SECTION, key, text);
    if (rc != 0) return static_cast<unsigned char>(rc);
    params = params_before;
    BatchDat = batch_before;
    return read_values(plan_path.c_str());
}

void note_param_key(const char* key, ParamKind kind, void* field) { note_key(key, kind, field); }

bool param_key_read(const char* key) { return key && INI_WasAsked(PARAM_SECTION, key); }

bool param_key_field(const char* key, ParamKind* kind, void** field, const char** name) {
    for (const KeyField& k : key_fields)
        if (key && same_key(k.key, key)) {
            *kind = k.kind;
            *field = k.field;
            *name = k.key;
            return true;
        }
    return false;
}

namespace {

// The money amounts of the plan and of the batch, by flag.
const int PARAM_AMOUNTS[] = {1, 14, 15, 18, 19, 22, 23, 26};
const int BATCH_AMOUNTS[] = {1, 2, 3, 4, 5};

float* param_amount(int k) {
    ParamKind kind;
    void* field;
    const char* name;
    return param_key_field(param_key_of_flag(k), &kind, &field, &name) ? static_cast<float*>(field) : nullptr;
}

// Why a value the parsers or the amount check flagged is in error, and its
// text as written, from the line the file (or a --set) gave for `key`.
void note_value(const unsigned char* flags, int k, const char* key) {
    const char* text = INI_GetString(PARAM_SECTION, key);
    if (!text) return;
    note_error_text(flags, k, text);
    if (!(flags == Perror ? param_flag_reason(k) : batch_flag_reason(k)).empty()) return;
    ParamKind kind;
    void* field;
    const char* name;
    if (!param_key_field(key, &kind, &field, &name)) return;
    std::string why;
    if (kind == PARAM_SWITCH) {
        why = "'" + std::string(text) + "' is not Y or N";
    } else if (kind == PARAM_INTEGER) {
        int32_t v = 0;
        if (atoi_e(&v, text)) why = number_reason(text, double(uint32_t(v)));
    } else if (kind == PARAM_DECIMAL) {
        float v = 0;
        if (atof_e(&v, text))
            why = number_reason(text, double(v));
        else if (const char* problem = amount_problem(v))
            why = "'" + std::string(text) + "' is " + problem;
    }
    note_flag_reason(flags, k, why);
}

unsigned char read_values(const char* path) {
    SimParams& p = params;
    forget_flag_notes();
    Perror[0] = 0;
    Perror[1] = opt_flt(&p.start_amount, "start_amount");
    Perror[2] = opt_uint(&p.start_year, "start_year");
    Perror[3] = opt_uint(&p.start_age, "start_age");
    Perror[4] = opt_uint(&p.end_age, "end_age");
    Perror[5] = opt_flt(&p.mkt_return_avg1, "mkt_return_avg1");
    Perror[6] = opt_flt(&p.mkt_return_range1, "mkt_return_range1");
    Perror[7] = opt_uint(&p.age_ror_phase2, "age_ror_phase2");
    Perror[8] = opt_flt(&p.mkt_return_avg2, "mkt_return_avg2");
    Perror[9] = opt_flt(&p.mkt_return_range2, "mkt_return_range2");
    Perror[10] = opt_uint(&p.age_ror_phase3, "age_ror_phase3");
    Perror[11] = opt_flt(&p.mkt_return_avg3, "mkt_return_avg3");
    Perror[12] = opt_flt(&p.mkt_return_range3, "mkt_return_range3");
    Perror[13] = opt_str(p.cat1_expense_name, "cat1_expense_name", sizeof p.cat1_expense_name);
    Perror[14] = opt_flt(&p.cat1_expense_amount_min, "cat1_expense_amount_min");
    Perror[15] = opt_flt(&p.cat1_expense_amount_max, "cat1_expense_amount_max");
    Perror[16] = opt_flt(&p.cat1_expense_inflation, "cat1_expense_inflation");
    Perror[17] = opt_str(p.cat2_expense_name, "cat2_expense_name", sizeof p.cat2_expense_name);
    Perror[18] = opt_flt(&p.cat2_expense_amount_min, "cat2_expense_amount_min");
    Perror[19] = opt_flt(&p.cat2_expense_amount_max, "cat2_expense_amount_max");
    Perror[20] = opt_flt(&p.cat2_expense_inflation, "cat2_expense_inflation");
    Perror[21] = opt_str(p.cat3_expense_name, "cat3_expense_name", sizeof p.cat3_expense_name);
    Perror[22] = opt_flt(&p.cat3_expense_amount_min, "cat3_expense_amount_min");
    Perror[23] = opt_flt(&p.cat3_expense_amount_max, "cat3_expense_amount_max");
    Perror[24] = opt_flt(&p.cat3_expense_inflation, "cat3_expense_inflation");
    Perror[25] = opt_uint(&p.soc_sec_age_start, "soc_sec_age_start");
    Perror[26] = opt_flt(&p.soc_sec_amt, "soc_sec_amt");
    Perror[27] = opt_flt(&p.soc_sec_inflation, "soc_sec_inflation");
    Perror[28] = opt_bool(&p.soc_sec_use, "soc_sec_use");
    Perror[29] = opt_uint(&p.num_sims, "num_sims");
    Perror[30] = opt_bool(&p.logs, "logs");
    Perror[31] = opt_bool(&p.detail_summary, "detail_summary");
    Perror[32] = opt_bool(&p.histogram, "histogram");
    Perror[33] = opt_bool(&p.debug, "debug");
    Perror[34] = opt_str(p.SummaryFile, "SummaryFile", sizeof p.SummaryFile);
    Perror[35] = opt_str(p.HistogramFile, "HistogramFile", sizeof p.HistogramFile);
    Perror[36] = opt_model(&p.return_model, "return_model");
    Perror[37] = opt_str(p.returns_file, "returns_file", sizeof p.returns_file);
    Perror[38] = opt_mix(p.returns_mix1, "returns_mix1", sizeof p.returns_mix1);
    Perror[39] = opt_mix(p.returns_mix2, "returns_mix2", sizeof p.returns_mix2);
    Perror[40] = opt_mix(p.returns_mix3, "returns_mix3", sizeof p.returns_mix3);
    Perror[41] = opt_block(&p.returns_block, "returns_block");
    Perror[42] = opt_bool(&p.returns_real, "returns_real");
    // A returns file too long for its field would name another file.
    if (const char* f = INI_GetString(PARAM_SECTION, "returns_file"); f && std::strlen(f) >= sizeof p.returns_file)
        Perror[37] = 1;

    // A plan that ends before it starts has no year to simulate: its end_age
    // is in error as much as a value that does not parse (the values compared
    // are those now in the record, read or kept).
    if (p.end_age < p.start_age && !Perror[4]) {
        Perror[4] = 1;
        note_flag_reason(Perror, 4,
                         "the ending age (" + std::to_string(p.end_age) + ") is below the retirement age (" +
                             std::to_string(p.start_age) + ")");
    }

    read_flows(p);

    // The returns file the plan names is read now, so that a missing file or
    // column shows before anything runs.
    load_plan_returns(folder_of(path));

    BatchParams& b = BatchDat;
    Berror[0] = 0;
    Berror[1] = opt_flt(&b.Batch_Stash0, "Batch_Stash0");
    Berror[2] = opt_flt(&b.Batch_Stash1, "Batch_Stash1");
    Berror[3] = opt_flt(&b.Batch_Stash2, "Batch_Stash2");
    Berror[4] = opt_flt(&b.Batch_Stash3, "Batch_Stash3");
    Berror[5] = opt_flt(&b.Batch_Stash4, "Batch_Stash4");
    Berror[6] = opt_flt(&b.AltCPI, "AltCPI");
    Berror[7] = opt_bool(&b.UseAltCPI1, "UseAltCPI1");
    Berror[8] = opt_bool(&b.UseAltCPI2, "UseAltCPI2");
    Berror[9] = opt_bool(&b.UseAltCPI3, "UseAltCPI3");
    Berror[10] = opt_bool(&b.BothSSIs, "BothSSIs");

    // Every amount is shown as a 32-bit whole number: one beyond that could
    // only be shown as asterisks, so it is in error like a value that does
    // not parse.
    for (int k : PARAM_AMOUNTS)
        if (const float* v = param_amount(k); v && !Perror[k] && amount_problem(*v)) Perror[k] = 1;
    const float* stashes[] = {&b.Batch_Stash0, &b.Batch_Stash1, &b.Batch_Stash2, &b.Batch_Stash3, &b.Batch_Stash4};
    for (int k : BATCH_AMOUNTS)
        if (!Berror[k] && amount_problem(*stashes[k - 1])) Berror[k] = 1;

    for (int k = 1; k < NPERROR; ++k)
        if (Perror[k]) note_value(Perror, k, param_key_of_flag(k));
    for (int k = 1; k < NBERROR; ++k)
        if (Berror[k]) note_value(Berror, k, batch_key_of_flag(k));
    note_plan_lines();

    for (int k = 1; k < NPERROR; ++k)
        if (Perror[k]) Perror[0] = 1;
    for (int k = 1; k < NBERROR; ++k)
        if (Berror[k]) Berror[0] = Perror[0] = 1;
    if (Perror[0]) return 100;

    // Ranges are only worth checking once every value parsed; the first
    // category whose least spending exceeds its full spending is flagged.
    struct Range {
        float min, max;
        int flag;
    };
    const Range ranges[] = {
        {p.cat1_expense_amount_min, p.cat1_expense_amount_max, 14},
        {p.cat2_expense_amount_min, p.cat2_expense_amount_max, 18},
        {p.cat3_expense_amount_min, p.cat3_expense_amount_max, 22},
    };
    for (const Range& r : ranges) {
        if (r.min > r.max) {
            Perror[r.flag] = Perror[r.flag + 1] = 1;
            char least[16], full[16];
            amount_text(least, double(r.min));
            amount_text(full, double(r.max));
            const std::string why =
                std::string("the least amount (") + least + ") is above the full amount (" + full + ")";
            note_flag_reason(Perror, r.flag, why);
            note_flag_reason(Perror, r.flag + 1, why);
            Perror[0] = 1;
            return 101;
        }
    }
    return 0;
}

}  // namespace
