// saveres.cpp: the "Save Results" form as a table, built as the other forms are.
#include "saveres.h"

#include <string>
#include <vector>

#include "crt.h"
#include "files.h"
#include "messages.h"
#include "params.h"
#include "reports.h"
#include "state.h"
#include "text.h"
#include "wforms.h"

namespace {

using K = CtlKind;

const CtlRow rows[] = {
    {0, K::LText, "Result files will be stored in the following directory: (Same as source)", 16, 4, 214, 8},
    {SAVERES_FOLDER_ID, K::EditShow, "", 15, 15, 260, 14},
    {0, K::Group, "Summary text file", 10, 35, 195, 30},
    {SAVERES_DETAIL_ID, K::Check, "More Detail", 15, 50, 55, 8},
    {SAVERES_SUMMARY_ID, K::Edit, "", 75, 45, 122, 12},
    {0, K::Group, "Histogram file", 10, 70, 195, 30},
    {SAVERES_HISTOGRAM_ON_ID, K::Check, "Create it", 15, 85, 55, 8},
    {SAVERES_HISTOGRAM_ID, K::Edit, "", 75, 80, 122, 12},
    {SAVERES_OK_ID, K::DefPush, "OK", 225, 110, 50, 14},
    {SAVERES_CANCEL_ID, K::Push, "Cancel", 170, 110, 50, 14},
};

// Tab follows the form as it reads; Cancel and OK, bottom right, last.
const int tab_order[] = {SAVERES_DETAIL_ID,    SAVERES_SUMMARY_ID, SAVERES_HISTOGRAM_ON_ID,
                         SAVERES_HISTOGRAM_ID, SAVERES_CANCEL_ID,  SAVERES_OK_ID};

const FormSwitch switches[] = {{SAVERES_DETAIL_ID, &params.detail_summary},
                               {SAVERES_HISTOGRAM_ON_ID, &params.histogram}};

// The file name fields take at most 259 characters, as their record fields do.
constexpr int NAME_LIMIT = int(sizeof params.SummaryFile) - 1;

// A field's text in the ANSI code page, cut to the whole characters that fit `size` bytes.
std::string field_bytes(HWND dialog, int id, size_t size) {
    std::wstring t = window_text(GetDlgItem(dialog, id));
    std::string bytes = acp(t);
    while (bytes.size() > size - 1 && !t.empty()) {
        t.resize(t.size() >= 2 && IS_LOW_SURROGATE(t.back()) ? t.size() - 2 : t.size() - 1);
        bytes = acp(t);
    }
    return bytes;
}

void copy_to(char* buf, size_t size, const std::string& bytes) {
    const size_t n = bytes.size() < size ? bytes.size() : size - 1;
    std::copy(bytes.begin(), bytes.begin() + long(n), buf);
    buf[n] = '\0';
}

std::wstring folder_file(const char* folder, const std::string& name) {
    std::wstring path = wide_acp(folder);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return full_path(path + wide_acp(name));
}

// The names that would lead out of the plan's folder (the histogram's only
// when it is to be written), or into a sub-folder that is not there: each is
// flagged, and why is told over the form. True when both may be used.
bool names_stay_in_folder(HWND dialog, const char* folder) {
    struct Name {
        int id;
        const char* key;
        bool used;
    };
    const Name names[] = {
        {SAVERES_SUMMARY_ID, "SummaryFile", true},
        {SAVERES_HISTOGRAM_ID, "HistogramFile", IsDlgButtonChecked(dialog, SAVERES_HISTOGRAM_ON_ID) == BST_CHECKED}};
    std::vector<std::string> reasons;
    for (const Name& n : names) {
        if (!n.used) continue;
        const std::string name = field_bytes(dialog, n.id, sizeof params.SummaryFile);
        crt_clear_error();
        if (report_name_check(n.key, name.c_str()) == 0) {
            // A name in a sub-folder: that folder must be there already.
            const std::wstring file = folder_file(folder, name);
            const std::wstring sub = file.substr(0, file.find_last_of(L"\\/"));
            const DWORD a = GetFileAttributesW(sub.c_str());
            if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) continue;
            reasons.push_back(fill_in(MSG_RESULTS_NO_FOLDER, {n.key, utf8(sub)}));
        } else {
            reasons.push_back(utf8(wide_acp(crt_last_error())));
        }
        form_flag_field(dialog, n.id);
    }
    if (reasons.empty()) return true;
    std::string text;
    for (const std::string& r : reasons) text += (text.empty() ? "" : "\n") + r;
    msg_tell(dialog, text);
    return false;
}

// Before files of these names are replaced: asks for each one that exists;
// No keeps it. True when nothing is in the way or every answer was yes.
bool replacing_accepted(HWND dialog, const char* folder) {
    const int ids[] = {SAVERES_SUMMARY_ID, SAVERES_HISTOGRAM_ID};
    for (int id : ids) {
        if (id == SAVERES_HISTOGRAM_ID && IsDlgButtonChecked(dialog, SAVERES_HISTOGRAM_ON_ID) != BST_CHECKED) continue;
        const std::wstring file = folder_file(folder, field_bytes(dialog, id, sizeof params.SummaryFile));
        const DWORD a = GetFileAttributesW(file.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!msg_ask(dialog, fill_in(MSG_REPLACE_FILE, {utf8(file)}))) return false;
    }
    return true;
}

}  // namespace

const FormTable& saveres_form() {
    static const FormTable form = {"Save Results",   283, 129, rows, tab_order, {}, switches, SAVERES_OK_ID,
                                   SAVERES_CANCEL_ID};
    return form;
}

int save_results_form(HWND owner, bool batch) {
    char folder[260];
    folder_of(srcfile, folder);
    FormHooks hooks;
    hooks.init = [&folder](HWND dialog) {
        SetDlgItemTextW(dialog, SAVERES_FOLDER_ID, wide_acp(folder).c_str());
        for (int id : {SAVERES_SUMMARY_ID, SAVERES_HISTOGRAM_ID})
            SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, NAME_LIMIT, 0);
        SetDlgItemTextW(dialog, SAVERES_SUMMARY_ID, wide_acp(params.SummaryFile).c_str());
        SetDlgItemTextW(dialog, SAVERES_HISTOGRAM_ID, wide_acp(params.HistogramFile).c_str());
    };
    bool ok = false;
    hooks.ok = [&folder, &ok](HWND dialog, const FormValues& values) {
        // A name that leads out of the plan's folder is refused before
        // anything is stored or written; the form stays open to correct it,
        // and so it does when a file is to be kept.
        if (!names_stay_in_folder(dialog, folder) || !replacing_accepted(dialog, folder)) return false;
        store_noting_changes([dialog, &values] {
            copy_to(params.SummaryFile, sizeof params.SummaryFile,
                    field_bytes(dialog, SAVERES_SUMMARY_ID, sizeof params.SummaryFile));
            copy_to(params.HistogramFile, sizeof params.HistogramFile,
                    field_bytes(dialog, SAVERES_HISTOGRAM_ID, sizeof params.HistogramFile));
            params.detail_summary = values.checked(SAVERES_DETAIL_ID);
            params.histogram = values.checked(SAVERES_HISTOGRAM_ON_ID);
        });
        ok = true;
        return true;
    };
    run_form(owner, saveres_form(), hooks);
    if (!ok) return 0;
    // A report that cannot be written is told and the program goes on; the
    // new names and switches stay in the plan either way.
    crt_clear_error();
    if ((batch ? save_batch_results(srcfile) : save_results(srcfile)) != 0) {
        std::string why = utf8(wide_acp(crt_last_error()));
        if (why.empty()) why = MSG_RESULTS_NOT_SAVED;
        // Name the file that failed: the reason alone does not say which one.
        if (save_results_file()[0] != '\0') why += "\n\n" + utf8(wide_acp(save_results_file()));
        msg_tell(owner, why);
    }
    return 0;
}
