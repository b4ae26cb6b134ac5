// wforms.cpp: forms built from the layer's tables as Win32 dialogs.
#include "wforms.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "text.h"

namespace {

// Turns a form table into a dialog template in memory and runs it as a modal dialog. run_form
// passes a FormRun from its own stack to form_proc, which keeps the pointer with the dialog for
// the later messages and for the public helpers. At the start the fields are filled, the init hook
// runs, and mnemonics, label widths and tooltips are then worked out from what the controls hold.
// OK goes through the ok hook, which reads the controls through DialogValues and can keep the form
// open.
bool is_edit(CtlKind k) { return k == CtlKind::Edit || k == CtlKind::EditDigits || k == CtlKind::EditShow; }
bool is_text(CtlKind k) { return k == CtlKind::LText || k == CtlKind::RText; }

// Shared edges count as inside.
bool contains(const CtlRow& outer, const CtlRow& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// The group box a row lies in (the smallest), -1 for none.
int group_of(const FormTable& form, size_t row) {
    // A group box can itself lie in a larger one, so the row is kept from being its own group. Of
    // two boxes with equal area the earlier row wins.
    int best = -1;
    long best_area = LONG_MAX;
    for (size_t g = 0; g < form.rows.size(); ++g) {
        const CtlRow& r = form.rows[g];
        if (g == row || r.kind != CtlKind::Group || !contains(r, form.rows[row])) continue;
        const long area = long(r.w) * r.h;
        if (area < best_area) best = int(g), best_area = area;
    }
    return best;
}

// The first row with the id, or -1. Nameless rows share id 0, so this finds a particular row only
// for a nonzero id.
int row_of_id(const FormTable& form, int id) {
    for (size_t i = 0; i < form.rows.size(); ++i)
        if (form.rows[i].id == id) return int(i);
    return -1;
}

bool in_tab_order(const FormTable& form, int id) {
    return std::find(form.tab_order.begin(), form.tab_order.end(), id) != form.tab_order.end();
}

void put_text(std::vector<WORD>& t, const std::wstring& s) {
    for (wchar_t c : s) t.push_back(WORD(c));
    t.push_back(0);
}

// The low word goes first, as a DWORD lies in memory on Windows.
void put_dword(std::vector<WORD>& t, DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
}

DWORD control_style(const FormTable& form, const CtlRow& row, bool label) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    // WS_GROUP starts a new group at each tab stop, so the arrow keys do not carry the focus from
    // one tab stop to the next.
    if (row.id != 0 && in_tab_order(form, row.id)) style |= WS_TABSTOP | WS_GROUP;
    switch (row.kind) {
        case CtlKind::Edit:
            return style | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT;
        case CtlKind::EditDigits:
            return style | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT | ES_NUMBER;
        case CtlKind::EditShow:
            // Shows a text only: read-only, no border, never in the tab order.
            return (style & ~DWORD(WS_TABSTOP)) | ES_AUTOHSCROLL | ES_LEFT | ES_READONLY;
        case CtlKind::LText:
        case CtlKind::RText:
            // Only an edit field's label takes a mnemonic; any other "&" is shown as it is.
            return style | (row.kind == CtlKind::RText ? SS_RIGHT : SS_LEFT) | (label ? 0 : SS_NOPREFIX);
        case CtlKind::Group:
            return style | BS_GROUPBOX;
        case CtlKind::Check:
            return style | BS_AUTOCHECKBOX;
        case CtlKind::DefPush:
            return style | BS_DEFPUSHBUTTON;
        case CtlKind::Push:
            return style | BS_PUSHBUTTON;
    }
    return style;
}

WORD control_class(CtlKind k) {
    // A template names the system's window classes by ordinal: 0x0081 is the edit control, 0x0082
    // the static text, 0x0080 the button.
    if (is_edit(k)) return 0x0081;
    if (is_text(k)) return 0x0082;
    return 0x0080;  // buttons, check boxes, group boxes
}

// The state of one open form, kept with its dialog.
struct FormRun {
    // Both pointers are borrowed from run_form's caller and must stay valid until the dialog has
    // closed.
    const FormTable* form;
    const FormHooks* hooks;
    // Ids of the edit fields drawn in red. Ids are added while filling and by form_flag_field, and
    // stay until the form closes.
    std::set<int> flagged;
    std::map<int, std::wstring> tips;
    HWND tooltip = nullptr;
};

// Null for messages that arrive before WM_INITDIALOG has stored the pointer, so callers test the
// result.
FormRun* run_of(HWND dialog) { return reinterpret_cast<FormRun*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void fill_fields(HWND dialog, FormRun& run) {
    for (const Field& f : run.form->fields) {
        HWND edit = GetDlgItem(dialog, f.id);
        if (!edit) continue;
        // Names are ANSI code page bytes and take the fixed read limit; the other fields come as
        // UTF-8 with their own limit, and perhaps a flag and a tooltip.
        if (f.fmt == FieldFmt::Name) {
            SendMessageW(edit, EM_LIMITTEXT, FIELD_READ_LIMIT, 0);
            SetWindowTextW(edit, wide_acp(field_text(f)).c_str());
        } else {
            const FieldShown shown = field_shown(f, run.hooks->flags);
            SendMessageW(edit, EM_LIMITTEXT, WPARAM(shown.max_length), 0);
            SetWindowTextW(edit, wide(shown.text).c_str());
            if (shown.flagged) run.flagged.insert(f.id);
            if (!shown.tooltip.empty()) run.tips[f.id] = wide(shown.tooltip);
        }
        // Filling must not count as editing: DialogValues::modified reads this mark.
        SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
    }
    for (const FormSwitch& s : run.form->switches) CheckDlgButton(dialog, s.id, *s.value ? BST_CHECKED : BST_UNCHECKED);
}

void add_tooltips(HWND dialog, FormRun& run) {
    if (run.tips.empty()) return;
    run.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!run.tooltip) return;
    // Setting a maximum width, in pixels, also lets a tooltip run over several lines.
    SendMessageW(run.tooltip, TTM_SETMAXTIPWIDTH, 0, 400);
    for (auto& [id, tip] : run.tips) {
        TOOLINFOW ti = {};
        ti.cbSize = sizeof ti;
        // The tool is identified by the control's window, and subclassing lets the tooltip see
        // that control's mouse messages without form_proc relaying them.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = dialog;
        ti.uId = UINT_PTR(GetDlgItem(dialog, id));
        ti.lpszText = tip.data();
        SendMessageW(run.tooltip, TTM_ADDTOOLW, 0, LPARAM(&ti));
    }
}

// `used` is carried from call to call, so the order of the calls decides who gets first choice of
// a letter.
void mark(HWND control, std::string& used) {
    if (!control) return;
    SetWindowTextW(control, wide(with_mnemonic(utf8(window_text(control)), used)).c_str());
}

// "&OK", "&Cancel", then in the tab order each edit field's label, each check
// box and each other button, on the first letter no control before it has.
void give_mnemonics(HWND dialog, const FormTable& form) {
    std::string used;
    mark(GetDlgItem(dialog, form.ok_id), used);
    mark(GetDlgItem(dialog, form.cancel_id), used);
    std::set<int> labelled;
    for (int id : form.tab_order) {
        if (id == form.ok_id || id == form.cancel_id) continue;
        const int row = row_of_id(form, id);
        if (row < 0) continue;
        const CtlKind kind = form.rows[size_t(row)].kind;
        if (is_edit(kind)) {
            const int label = form_label_row(form, size_t(row));
            // Two fields can share one label; it is marked for the first of them only.
            if (label < 0 || !labelled.insert(label).second) continue;
            mark(GetDlgItem(dialog, form_control_id(form, size_t(label))), used);
        } else {
            mark(GetDlgItem(dialog, id), used);
        }
    }
}

// A one-line label as it shows: without the "&" that marks its letter.
std::wstring shown_label(HWND label) {
    const std::wstring text = window_text(label);
    if (GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX) return text;
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the "&" and keeps what follows: "&Name" shows as "Name" and "A&&B" as "A&B". A
        // lone "&" at the end stays.
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// The font may be wider than the one the forms were drawn for: a one-line
// label that no longer fits grows (leftwards when right-aligned) rather than
// losing letters or wrapping out of sight.
void fit_labels(HWND dialog, const FormTable& form) {
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    for (size_t i = 0; i < form.rows.size(); ++i) {
        const CtlRow& row = form.rows[i];
        // Taller labels may wrap over several lines, so a one-line width says nothing about
        // whether they fit.
        if (!is_text(row.kind) || row.h > 8) continue;
        HWND label = GetDlgItem(dialog, form_control_id(form, i));
        const std::wstring text = shown_label(label);
        SIZE size = {};
        if (!label || text.empty() || !GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size)) continue;
        RECT r;
        GetWindowRect(label, &r);
        // From screen to dialog coordinates, which SetWindowPos expects for a child; the rectangle
        // is mapped as two points.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        const int need = int(size.cx) + 1;
        if (need <= r.right - r.left) continue;
        if (row.kind == CtlKind::RText)
            r.left = std::max(0L, r.right - need);
        else
            r.right = r.left + need;
        SetWindowPos(label, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
}

INT_PTR CALLBACK form_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: {
            // Stored before anything else, so that the init hook can already call helpers such as
            // form_flag_field.
            SetWindowLongPtrW(dialog, DWLP_USER, lp);
            FormRun& run = *reinterpret_cast<FormRun*>(lp);
            fill_fields(dialog, run);
            if (run.hooks->init) run.hooks->init(dialog);
            // Mnemonics come after the init hook, which may change texts, and before the fitting,
            // which reads the finished labels.
            give_mnemonics(dialog, *run.form);
            fit_labels(dialog, *run.form);
            add_tooltips(dialog, run);
            // The user starts on the first value, not on a button.
            HWND first = run.form->tab_order.empty() ? GetDlgItem(dialog, run.form->ok_id)
                                                     : GetDlgItem(dialog, run.form->tab_order.front());
            if (first) {
                SetFocus(first);
                SendMessageW(first, EM_SETSEL, 0, -1);
            }
            // FALSE tells the dialog manager that the focus has been set here; TRUE would let it
            // choose the control itself.
            return FALSE;
        }
        case WM_COMMAND: {
            FormRun* run = run_of(dialog);
            if (!run || HIWORD(wp) != BN_CLICKED) break;
            const int id = LOWORD(wp);
            // The system's ids are accepted beside the form's own: Escape and the close box send
            // IDCANCEL whatever id the Cancel button has.
            if (id == run->form->ok_id || id == IDOK) {
                // The hook runs while the controls still exist, since DialogValues reads them
                // directly. When it returns false the dialog stays open; without a hook OK simply
                // closes it.
                if (run->hooks->ok && !run->hooks->ok(dialog, DialogValues(dialog))) return TRUE;
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (id == run->form->cancel_id || id == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            break;
        }
        case WM_CTLCOLOREDIT: {
            FormRun* run = run_of(dialog);
            if (!run) break;
            // Black (red when flagged) on a light grey behind the text.
            const int id = GetDlgCtrlID(HWND(lp));
            SetTextColor(HDC(wp), run->flagged.count(id) ? RGB(255, 0, 0) : RGB(0, 0, 0));
            SetBkColor(HDC(wp), RGB(236, 236, 236));
            return INT_PTR(GetSysColorBrush(COLOR_WINDOW));
        }
        // Read-only edit fields ask for their colours here, not through WM_CTLCOLOREDIT, so the
        // flagged set does not redden them; `red_texts` does.
        case WM_CTLCOLORSTATIC: {
            FormRun* run = run_of(dialog);
            if (!run) break;
            const int id = GetDlgCtrlID(HWND(lp));
            const auto& red = run->hooks->red_texts;
            if (std::find(red.begin(), red.end(), id) == red.end()) break;
            SetTextColor(HDC(wp), RGB(255, 0, 0));
            SetBkMode(HDC(wp), TRANSPARENT);
            return INT_PTR(GetSysColorBrush(COLOR_3DFACE));
        }
        case WM_DESTROY: {
            FormRun* run = run_of(dialog);
            // The FormRun is still alive here, because run_form does not return before the dialog
            // is gone.
            if (run && run->tooltip) DestroyWindow(run->tooltip);
            break;
        }
    }
    return FALSE;
}

}  // namespace

// A nameless row gets an id from its index, so that GetDlgItem can find it: row 3 becomes
// FORM_NAMELESS_ID0 + 3. The ids in a table must keep clear of that range.
int form_control_id(const FormTable& form, size_t row) {
    return form.rows[row].id != 0 ? form.rows[row].id : FORM_NAMELESS_ID0 + int(row);
}

// Finds the text that names a field: the nearest in the same group box, with one on the left
// preferred, then one above, then one on the right, and -1 for none. In the "Save Results" form
// the folder field at y 15 has no text beside it; the one at y 4 with height 8 ends at 12 and
// overlaps it sideways, so it is chosen as the label above.
int form_label_row(const FormTable& form, size_t row) {
    const CtlRow& r = form.rows[row];
    const int group = group_of(form, row);
    int left = -1, right = -1, above = -1;
    int left_gap = INT_MAX, right_gap = INT_MAX, above_gap = INT_MAX;
    for (size_t i = 0; i < form.rows.size(); ++i) {
        const CtlRow& l = form.rows[i];
        if (!is_text(l.kind) || !l.text) continue;
        const std::string text = l.text;
        // Blank texts and a lone "%" do not name a field.
        if (text.find_first_not_of(' ') == std::string::npos || text == "%") continue;
        if (group_of(form, i) != group) continue;
        // In dialog units, twice over so that the middle is whole.
        const int middle2 = 2 * l.y + l.h;
        // The text's middle must fall within the field's height. For a field at y 15 with height
        // 14 the doubled range is 30 to 56: a text at y 18 with height 8 gives 44 and is on the
        // line, one at y 4 gives 16 and is not.
        const bool same_line = middle2 >= 2 * r.y && middle2 <= 2 * (r.y + r.h - 1);
        if (same_line && l.x < r.x) {
            const int gap = r.x - (l.x + l.w);
            if (gap < left_gap) left_gap = gap, left = int(i);
        } else if (same_line && l.x >= r.x + r.w) {
            const int gap = l.x - (r.x + r.w);
            if (gap < right_gap) right_gap = gap, right = int(i);
        } else if (l.y + l.h <= r.y && l.x + l.w > r.x && l.x < r.x + r.w) {
            const int gap = r.y - (l.y + l.h);
            if (gap < above_gap) above_gap = gap, above = int(i);
        }
    }
    return left >= 0 ? left : above >= 0 ? above : right;
}

// Creation order is also the order in which Tab moves, and a label's mnemonic goes to the next
// control that can take the focus. So each label is placed just before its field, unless an
// earlier field sharing it has already placed it.
std::vector<size_t> form_creation_order(const FormTable& form) {
    std::vector<size_t> order;
    std::vector<bool> placed(form.rows.size(), false);
    auto place = [&](size_t i) {
        // Keeps each row to one place, however many of the passes below reach it.
        if (placed[i]) return;
        placed[i] = true;
        order.push_back(i);
    };
    for (size_t i = 0; i < form.rows.size(); ++i)
        if (form.rows[i].kind == CtlKind::Group) place(i);
    for (int id : form.tab_order) {
        const int row = row_of_id(form, id);
        if (row < 0) continue;
        if (is_edit(form.rows[size_t(row)].kind)) {
            const int label = form_label_row(form, size_t(row));
            if (label >= 0) place(size_t(label));
        }
        place(size_t(row));
    }
    // The rows outside the tab order still have to be created.
    for (size_t i = 0; i < form.rows.size(); ++i) place(i);
    return order;
}

// Lays out an extended dialog template as a run of WORDs. The system reads it by position, so the
// fields must keep exactly this order and width.
std::vector<WORD> form_template(const FormTable& form) {
    // The labels of the fields in the tab order take mnemonics.
    std::set<size_t> labels;
    for (int id : form.tab_order) {
        const int row = row_of_id(form, id);
        if (row < 0 || !is_edit(form.rows[size_t(row)].kind)) continue;
        const int label = form_label_row(form, size_t(row));
        if (label >= 0) labels.insert(size_t(label));
    }
    std::vector<WORD> t;
    t.push_back(1);       // dlgVer
    t.push_back(0xFFFF);  // signature: an extended template
    put_dword(t, 0);      // helpID
    put_dword(t, 0);      // exStyle
    // DS_SETFONT promises the font's size, weight, style and name after the caption; without it
    // those words would be misread as the first item.
    put_dword(t, DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    // Must equal the number of items written below, which holds because form_creation_order gives
    // each row exactly once.
    t.push_back(WORD(form.rows.size()));
    t.push_back(0);  // x
    t.push_back(0);  // y
    t.push_back(WORD(form.w));
    t.push_back(WORD(form.h));
    t.push_back(0);  // no menu
    t.push_back(0);  // the dialog class
    put_text(t, wide(form.caption));
    t.push_back(8);    // points
    t.push_back(400);  // weight
    t.push_back(0);    // italic (low byte) and character set (high byte)
    put_text(t, L"MS Shell Dlg");
    for (size_t i : form_creation_order(form)) {
        const CtlRow& row = form.rows[i];
        // The size counts WORDs, so an odd one is two bytes off: 37 WORDs are 74 bytes, and one
        // zero brings them to 76.
        if (t.size() % 2) t.push_back(0);  // each item starts on a DWORD
        put_dword(t, 0);                   // helpID
        put_dword(t, 0);                   // exStyle
        put_dword(t, control_style(form, row, labels.count(i) != 0));
        t.push_back(WORD(row.x));
        t.push_back(WORD(row.y));
        t.push_back(WORD(row.w));
        t.push_back(WORD(row.h));
        put_dword(t, DWORD(form_control_id(form, i)));
        t.push_back(0xFFFF);
        t.push_back(control_class(row.kind));
        put_text(t, wide(row.text ? row.text : ""));
        t.push_back(0);  // no creation data
    }
    return t;
}

int run_form(HWND owner, const FormTable& form, const FormHooks& hooks) {
    const std::vector<WORD> tmpl = form_template(form);
    // The template, this state and the hooks outlive the dialog because the call below returns
    // only when the dialog has ended.
    FormRun run{&form, &hooks, {}, {}, nullptr};
    const INT_PTR rc = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner, form_proc, LPARAM(&run));
    // Only an accepted OK gives 1; Cancel (0) and a dialog that could not be created (-1) both
    // come back as 0.
    return rc == 1 ? 1 : 0;
}

std::string DialogValues::text(int id) const { return utf8(window_text(GetDlgItem(dialog_, id))); }

bool DialogValues::modified(int id) const { return SendDlgItemMessageW(dialog_, id, EM_GETMODIFY, 0, 0) != 0; }

bool DialogValues::checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }

// Stores the field's text in the ANSI code page, cut to whole characters so that it fits `size`
// bytes with its terminator. A `size` of 0 leaves the buffer untouched.
void DialogValues::read_name(int id, char* buf, size_t size) const {
    if (size == 0) return;
    std::wstring t = window_text(GetDlgItem(dialog_, id));
    // Takes off the last character, both halves of it when it is a surrogate pair.
    auto chop = [&t] { t.resize(t.size() >= 2 && IS_LOW_SURROGATE(t.back()) ? t.size() - 2 : t.size() - 1); };
    if (t.size() > size_t(FIELD_READ_LIMIT)) {
        t.resize(FIELD_READ_LIMIT);
        // The cut may have split a pair; its first half alone is not a character.
        if (IS_HIGH_SURROGATE(t.back())) t.pop_back();
    }
    std::string bytes = acp(t);
    // One character can take more than one byte, so the bytes are measured again after each cut.
    // With `size` 4, three two-byte characters make 6 bytes, then 4, then 2, which fits the 3
    // available.
    while (bytes.size() > size - 1 && !t.empty()) {
        chop();
        bytes = acp(t);
    }
    std::copy(bytes.begin(), bytes.end(), buf);
    buf[bytes.size()] = '\0';
}

// Empty both for a field without a tooltip and before the form has its state. The window must be a
// form run by run_form, as its stored pointer is taken for a FormRun.
std::wstring form_tooltip(HWND dialog, int id) {
    FormRun* run = run_of(dialog);
    if (!run) return std::wstring();
    const auto it = run->tips.find(id);
    return it == run->tips.end() ? std::wstring() : it->second;
}

bool form_field_red(HWND dialog, int id) {
    FormRun* run = run_of(dialog);
    return run && run->flagged.count(id) != 0;
}

void form_flag_field(HWND dialog, int id) {
    FormRun* run = run_of(dialog);
    if (!run) return;
    run->flagged.insert(id);
    // The colour is chosen when the field is painted, so it has to be repainted for the red to
    // show.
    InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
}
