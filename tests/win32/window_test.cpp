// window_test.cpp: the desktop program's main window driven through its real
// window procedure, its forms and its message boxes, as a user would, with no
// display (wine's null graphics driver in the Windows build's test run).
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "Simulation.h"
#include "app.h"
#include "commands.h"
#include "crt.h"
#include "files.h"
#include "forms.h"
#include "labels.h"
#include "messages.h"
#include "params.h"
#include "params_strategies.h"
#include "resource.h"
#include "saveres.h"
#include "state.h"
#include "text.h"
#include "user.h"
#include "wforms.h"
#include "work.h"

// Drawing records in failures as the layer writes them.
void PrintTo(const DrawOp& op, std::ostream* os) { *os << describe(op); }

namespace {

// The build supplies the folder as a macro; tests name the plans in it by file name alone.
const std::string EXAMPLES = KV_TEST_EXAMPLES;

std::wstring example(const char* name) { return wide(EXAMPLES + "/" + name); }

// The mark of an unsaved plan is part of the argument: titled(L"couple-62.ini*") is the title of
// that plan once changed.
std::wstring titled(const std::wstring& plan) { return plan + L" \u2014 Kestrovanda for Windows"; }

// A fresh folder for the files a test writes.
std::wstring temp_folder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // CreateDirectoryW fails for a name that exists, so the number goes up until a folder is new.
    // The test that asks for it deletes its files first and then the folder, since
    // RemoveDirectoryW takes only an empty one.
    for (unsigned n = GetTickCount();; ++n) {
        const std::wstring folder = std::wstring(temp) + L"kv-win32-test-" + std::to_wstring(n);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    }
}

// The tests here share one main window and the program's global state (params, srcfile, SimRun,
// plan_changed), so SetUp returns to a new plan before each. A test queues chooser paths and
// scripts its answers first, then sends a command through ScriptedUser::play, and checks the
// globals, the title and the drawing once play returns. A box the script does not expect fails the
// test.
class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before the window is created, so that the program's start already finds it in the
        // environment.
        _putenv_s("KESTROVANDA_NO_SETTINGS", "1");
        // Created once; a window left by an earlier suite is used again.
        if (!app_window()) app_create_window(GetModuleHandleW(nullptr), SW_SHOWNOACTIVATE);
        ASSERT_NE(app_window(), nullptr);
    }
    void SetUp() override {
        // Every test starts from a new plan, as the program does.
        ScriptedUser user;
        // Cleared first, or New would ask about the changes of the test before, and this user has
        // no step to answer with.
        plan_changed = false;
        user.play([] { app_command(CMD_NEW); });
        ASSERT_EQ(SimRun, 0);
    }
    // The script is empty, so a plan that opens with a message fails here. The ASSERT leaves only
    // the lambda, not the test that called open.
    void open(const char* name) {
        ScriptedUser user;
        user.play([name] { ASSERT_TRUE(app_open_plan(example(name))); });
    }
};

// The drop-down's number is both its position in the menu bar and the key under which the test
// groups the commands.
struct MenuRow {
    int menu;  // the drop-down, from the left
    int id;
    const char* text;  // as the other desktop program shows it
};

// The menu of the other desktop program (its table in ui/mainwindow.cpp), in
// its order; File > Open Example is a sub-menu after Open.
const MenuRow MENU[] = {
    {0, CMD_NEW, "&New Source Data"},
    {0, CMD_OPEN, "&Open Source Data"},
    {0, CMD_SAVE, "&Save Source Data"},
    {0, CMD_SAVE_AS, "Save Source Data &As"},
    {0, CMD_REPORT, "Export &Report (PDF)..."},
    {0, CMD_PRINT, "&Print..."},
    {0, CMD_EXIT, "E&xit"},
    {1, CMD_INPUT, "&Input/Review Source Data"},
    {1, CMD_RETURNS, "&Market Returns..."},
    {1, CMD_FLOWS, "Cash &Flows..."},
    {1, CMD_STRATEGIES, "Spending S&trategies..."},
    {1, CMD_RUN, "&Run Single Simulation"},
    {1, CMD_SAVE_RESULTS, "&Save Results"},
    {1, CMD_CHARTS, "Show &Charts"},
    {1, CMD_SOLVE, "S&olve..."},
    {2, CMD_BATCH_INPUT, "&Batch Source Information"},
    {2, CMD_BATCH_RUN, "&Run Batch Simulation"},
    {2, CMD_SAVE_BATCH, "&Save Batch results"},
    {3, CMD_HELP, "&Contents"},
    {3, CMD_ABOUT, "&About"},
};

// `by` says whether `item` is a position or a command id. A separator gives an empty text, which
// callers use to tell it apart.
std::wstring menu_text(HMENU menu, UINT item, UINT by) {
    wchar_t buf[256] = L"";
    GetMenuStringW(menu, item, buf, 256, by);
    return buf;
}

// The letter after the "&" of a text (lower case), 0 when none.
wchar_t mnemonic(const std::wstring& text) {
    // Stops one short of the end, so text[i + 1] exists and an "&" at the very end counts as no
    // mnemonic. "Save Source Data &As" gives 'a'.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        // A doubled "&&" stands for a visible ampersand, so both characters are passed over.
        if (text[i] == L'&' && text[i + 1] == L'&') {
            ++i;
            continue;
        }
        if (text[i] == L'&') return wchar_t(towlower(text[i + 1]));
    }
    return 0;
}

TEST_F(Window, MenuIsTheOtherDesktopProgramsWithItsKeys) {
    HMENU bar = GetMenu(app_window());
    ASSERT_EQ(GetMenuItemCount(bar), 4);
    const wchar_t* menus[] = {L"&File", L"&Simulation", L"&Batch", L"&Help"};
    for (int m = 0; m < 4; ++m) EXPECT_EQ(menu_text(bar, UINT(m), MF_BYPOSITION), menus[m]);

    // Each command in its drop-down, in order, with its text (the keys after a tab).
    std::map<int, std::vector<int>> order;
    for (int m = 0; m < 4; ++m) {
        HMENU menu = GetSubMenu(bar, m);
        // One set for each drop-down, since a letter has to be unique only within its own menu:
        // "&Save Results" and "&Save Batch results" both use S.
        std::set<wchar_t> letters;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            const UINT id = GetMenuItemID(menu, i);
            const std::wstring text = menu_text(menu, UINT(i), MF_BYPOSITION);
            // GetMenuItemID returns -1 for an item that opens a sub-menu; Open Example is the one
            // expected. It has no command id, so it takes part in the letter check but stays out
            // of `order`.
            if (id == UINT(-1)) {
                EXPECT_EQ(text, L"Open &Example");
                EXPECT_EQ(GetMenuItemID(menu, i - 1), UINT(CMD_OPEN)) << "Open Example follows Open";
            }
            if (text.empty()) continue;  // a separator
            // insert reports false for a letter already present. A text without a mnemonic gives
            // 0, so a second such item in the same menu fails as well.
            EXPECT_TRUE(letters.insert(mnemonic(text)).second) << utf8(text) << ": its letter is taken";
            if (id != UINT(-1)) order[m].push_back(int(id));
        }
    }
    // Comparing whole lists catches a missing, an extra and a misplaced command alike, which
    // looking up each row by its id would not.
    std::map<int, std::vector<int>> expected;
    for (const MenuRow& row : MENU) {
        expected[row.menu].push_back(row.id);
        HMENU menu = GetSubMenu(bar, row.menu);
        std::wstring text = menu_text(menu, UINT(row.id), MF_BYCOMMAND);
        // The key shown after the tab is cut off; without a tab, find gives npos and substr keeps
        // the whole text.
        text = text.substr(0, text.find(L'\t'));
        EXPECT_EQ(text, wide(row.text)) << row.id;
    }
    EXPECT_EQ(order, expected);

    // The keys: the platform's where it has them, the other program's own elsewhere.
    struct Key {
        int id;
        WORD key;
        bool shift;
    };
    const Key keys[] = {{CMD_NEW, 'N', false},    {CMD_OPEN, 'O', false},     {CMD_SAVE, 'S', false},
                        {CMD_SAVE_AS, 'S', true}, {CMD_REPORT, 'E', false},   {CMD_PRINT, 'P', false},
                        {CMD_RUN, 'R', false},    {CMD_BATCH_RUN, 'B', false}};
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCEL));
    ACCEL accels[32];
    const int n = CopyAcceleratorTableW(table, accels, 32);
    std::map<int, std::pair<WORD, BYTE>> got;
    // Keyed by command, so a second key for one command would overwrite the first here; the count
    // of 9 below (eight Ctrl keys and F1) brings it to light.
    for (int i = 0; i < n; ++i) got[accels[i].cmd] = {accels[i].key, accels[i].fVirt};
    for (const Key& k : keys) {
        ASSERT_TRUE(got.count(k.id)) << k.id;
        EXPECT_EQ(got[k.id].first, k.key) << k.id;
        // Save and Save As share the S key, so the flags are what tells them apart: Save As adds
        // FSHIFT.
        EXPECT_EQ(got[k.id].second, BYTE(FVIRTKEY | FCONTROL | (k.shift ? FSHIFT : 0))) << k.id;
    }
    ASSERT_TRUE(got.count(CMD_HELP));
    EXPECT_EQ(got[CMD_HELP], std::make_pair(WORD(VK_F1), BYTE(FVIRTKEY)));
    EXPECT_EQ(n, 9);

    // The examples the program carries, by name, under Open Example.
    HMENU examples = GetSubMenu(GetSubMenu(bar, 0), 2);
    ASSERT_NE(examples, nullptr);
    EXPECT_EQ(menu_text(examples, CMD_EXAMPLE_FIRST, MF_BYCOMMAND), L"bootstrap-62.ini");
    EXPECT_EQ(menu_text(examples, CMD_EXAMPLE_FIRST + 1, MF_BYCOMMAND), L"couple-62.ini");
}

TEST_F(Window, StartsUntitledWithNothingRun) {
    EXPECT_EQ(app_title(), titled(L"Untitled"));
    const std::vector<DrawOp> ops = app_drawing();
    // An ASSERT, because ops[0] is read next.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(describe(ops[0]), "text 50 42 #000000 \"Simulation Not Run Yet\"");
}

// The mode lines as the plan's success counts give them.
std::string mode_line(int m, uint32_t successes, uint32_t trials) {
    char line[96];
    // The product is taken in 64 bits, since 50,000,000 successes times 100 no longer fit in 32.
    // The division drops the fraction: 795 of 1000 gives 79, not 80.
    const unsigned rate = unsigned(uint64_t(successes) * 100 / trials);
    std::snprintf(line, sizeof line, "Mode %d: %5u of %5u successes for %3u%% success rate.", m, successes, trials,
                  rate);
    return line;
}

TEST_F(Window, OpenedPlanRunsAndTheAreaDrawsItsRates) {
    open("couple-62.ini");
    EXPECT_EQ(app_title(), titled(L"couple-62.ini"));
    // srcfile holds narrow characters, so the full wide path is converted before it is compared.
    EXPECT_EQ(acp(full_path(example("couple-62.ini"))), std::string(srcfile));
    // The rates below count on exactly 1000 trials.
    EXPECT_EQ(params.num_sims, 1000u);

    // Taken before the run, so that the check below shows the run itself caused a repaint.
    const int repaints = app_repaints();
    // The generator as the program starts with it: this run is a new program's first.
    crt_rand_reset();
    ScriptedUser user;
    user.play([] { app_command(CMD_RUN); });
    EXPECT_TRUE(user.seen().empty());
    ASSERT_EQ(SimRun, 1);
    EXPECT_GT(app_repaints(), repaints);

    const std::vector<DrawOp> ops = app_drawing();
    // The heading and three mode lines, the ones indexed below, must be there.
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(ops, results_drawing());
    EXPECT_EQ(ops[0].text, "Single Simulation Summary:");
    for (int m = 0; m < 3; ++m) {
        const DrawOp& op = ops[size_t(1 + m)];
        // The lines stand 20 apart, at 62, 82 and 102.
        EXPECT_EQ(op.y, 62 + 20 * m);
        EXPECT_EQ(op.text, mode_line(m, summaries[m].successes, 1000));
        // With 1000 trials a tenth of the successes is the whole percentage. 799 gives 79 and
        // expects 0xFF0000; 800 gives 80 and expects 0x008000.
        const unsigned rate = unsigned(summaries[m].successes / 10);
        EXPECT_EQ(op.rgb, rate > 79 ? 0x008000u : 0xFF0000u);
        // Its tooltip tells what the mode does.
        EXPECT_EQ(app_tip_at(op.x + 2, op.y + 2), wide(mode_meaning(m)));
    }
    // A point away from the lines has no tooltip.
    EXPECT_EQ(app_tip_at(5, 5), L"");

    // The lines for the comparison with the command-line program on Linux.
    if (const char* out = std::getenv("KV_WIN32_RUN_LINES")) {
        // Written only when the variable names a file, so an ordinary test run leaves nothing
        // behind.
        std::ofstream f(out);
        for (int m = 0; m < 3; ++m) f << ops[size_t(1 + m)].text << "\n";
    }
}

TEST_F(Window, BatchRunDrawsTheGrid) {
    open("couple-62.ini");
    ScriptedUser user;
    user.play([] { app_command(CMD_BATCH_RUN); });
    // A batch run sets 2 where a single run sets 1.
    ASSERT_EQ(SimRun, 2);
    const std::vector<DrawOp> ops = app_drawing();
    EXPECT_EQ(ops, results_drawing());
    // front and back of an empty vector must not be read, so this stops the test first.
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(describe(ops[0]), "text 110 20 #000000 \"Batch Simulation Summary\"");
    EXPECT_EQ(describe(ops.back()), "line 295 60 295 660");
}

TEST_F(Window, DataFormStoresWhatIsTypedAndFlagsWhatDoesNotRead) {
    open("couple-62.ini");
    // Read before the form opens, as OK overwrites it.
    const float stash = params.start_amount;
    ScriptedUser user;
    // Two steps for one command: the first fills the form and presses OK, the second answers the
    // message about the bad value. The trial count is valid and the stash is not, which shows that
    // one bad field does not hold back the others.
    user.form(
            L"Data Input",
            [stash](HWND d) {
                // The fields show the plan.
                EXPECT_EQ(utf8(field(d, 40010)), field_text(amount_field(40010, &params.start_amount, 1)));
                EXPECT_EQ(field(d, 40043), L"1000");
                EXPECT_FALSE(form_field_red(d, 40010));
                set_field(d, 40043, L"777");
                set_field(d, 40010, L"12x");
            },
            40068)
        .answer(IDOK);
    user.play([] { app_command(CMD_INPUT); });
    EXPECT_EQ(params.num_sims, 777u);
    // Its start reads, as the reason says, and the flag is set.
    EXPECT_NE(params.start_amount, stash);
    // The leading number of "12x" is stored although the field is flagged, so the plan holds 12
    // and Perror[1] tells that the text was not a clean number.
    EXPECT_EQ(params.start_amount, 12.0f);
    EXPECT_TRUE(Perror[1]);
    ASSERT_EQ(user.seen().size(), 1u);
    EXPECT_EQ(user.seen()[0].caption, L"Kestrovanda for Windows");
    EXPECT_EQ(user.seen()[0].text, wide(input_errors_text(true, false)));
    // An OK with a value in error still counts as a change, and the title takes its star.
    EXPECT_TRUE(plan_changed);
    EXPECT_EQ(app_title(), titled(L"couple-62.ini*"));

    // Opened again, the field shows the text in error, red, with why.
    ScriptedUser again;
    again
        .form(
            L"Data Input",
            [](HWND d) {
                // The text comes back as it was typed, not as the 12 that was stored.
                EXPECT_EQ(field(d, 40010), L"12x");
                EXPECT_TRUE(form_field_red(d, 40010));
                EXPECT_EQ(form_tooltip(d, 40010), wide(param_flag_reason(1)));
                EXPECT_NE(form_tooltip(d, 40010).find(L"'12x'"), std::wstring::npos);
            },
            40067)
        .answer(IDOK);
    again.play([] { app_command(CMD_INPUT); });
    // Both steps count: the form, left by Cancel, and the message that follows it.
    EXPECT_EQ(again.taken().size(), 2u) << "Cancel still tells of the values in error";
}

TEST_F(Window, FormsGiveEachControlItsOwnMnemonicAndLabelsLeadToTheirFields) {
    struct Case {
        int command;
        const FormTable& form;
    };
    // Each case pairs a command with the table its dialog is checked against, so the same checks
    // run on all three forms.
    const Case cases[] = {
        {CMD_INPUT, data_form()}, {CMD_BATCH_INPUT, batch_form()}, {CMD_STRATEGIES, strategies_form()}};
    for (const Case& c : cases) {
        ScriptedUser user;
        user.form(
            wide(c.form.caption),
            [&c](HWND d) {
                EXPECT_EQ(field(d, c.form.ok_id), L"&OK");
                EXPECT_EQ(field(d, c.form.cancel_id), L"&Cancel");
                // OK, Cancel, then in the tab order each field's label (the
                // first field a label stands by), each check box and button.
                std::vector<HWND> order{GetDlgItem(d, c.form.ok_id), GetDlgItem(d, c.form.cancel_id)};
                // Neighbouring fields can share a label; the set makes sure it enters the order
                // once, at the first of them.
                std::set<int> labels;
                for (int id : c.form.tab_order) {
                    if (id == c.form.ok_id || id == c.form.cancel_id) continue;
                    // The search has no end test of its own: each id in tab_order must have a row
                    // in the table.
                    size_t row = 0;
                    while (c.form.rows[row].id != id) ++row;
                    const CtlKind kind = c.form.rows[row].kind;
                    // Check boxes and buttons carry their own text and so their own letter. An
                    // edit field has none and is reached through its label.
                    if (kind != CtlKind::Edit && kind != CtlKind::EditDigits) {
                        order.push_back(GetDlgItem(d, id));
                        continue;
                    }
                    const int label = form_label_row(c.form, row);
                    // A negative row means that the field has no label; a failed insert means that
                    // an earlier field already brought this one in.
                    if (label < 0 || !labels.insert(label).second) continue;
                    HWND label_window = GetDlgItem(d, form_control_id(c.form, size_t(label)));
                    // The label's window is the one in the dialog now, so the letters checked
                    // below are those the user sees.
                    order.push_back(label_window);
                    // The label comes just before its field, so its letter takes the focus there.
                    EXPECT_EQ(GetWindow(GetDlgItem(d, id), GW_HWNDPREV), label_window) << id;
                }
                // Each has a letter of its own, unless every letter of its text was taken.
                std::set<wchar_t> used;
                // Filled in the order built above, so a repeated letter is judged against the
                // controls before it. It passes only if each ASCII letter and digit of its text is
                // already in use.
                for (HWND w : order) {
                    const std::wstring text = window_text(w);
                    const wchar_t m = mnemonic(text);
                    EXPECT_NE(m, 0) << utf8(text);
                    if (used.count(m))
                        for (wchar_t ch : text)
                            if (iswalnum(ch) && ch < 128 && ch != L'&')
                                EXPECT_TRUE(used.count(wchar_t(towlower(ch))))
                                    << utf8(text) << ": '" << char(ch) << "' was free";
                    used.insert(m);
                }
                // Each one-line label shows whole in the dialog's font.
                HDC dc = GetDC(d);
                // A fresh DC has the system's default font; without the dialog's own font the
                // widths measured would not be those drawn.
                HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(d, WM_GETFONT, 0, 0)));
                for (size_t i = 0; i < c.form.rows.size(); ++i) {
                    const CtlRow& row = c.form.rows[i];
                    // Only static texts are measured, and a row higher than 8 is left out, as its
                    // text may wrap over several lines.
                    if ((row.kind != CtlKind::LText && row.kind != CtlKind::RText) || row.h > 8) continue;
                    HWND label = GetDlgItem(d, form_control_id(c.form, i));
                    std::wstring text = window_text(label);
                    // The "&" of a mnemonic is drawn as an underline and takes no width, so it is
                    // removed before measuring. A label with SS_NOPREFIX shows it as a character
                    // and keeps it.
                    if (!(GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX) && text.find(L'&') != std::wstring::npos)
                        text.erase(text.find(L'&'), 1);
                    SIZE size = {};
                    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
                    RECT r;
                    GetClientRect(label, &r);
                    EXPECT_GE(r.right, size.cx) << utf8(text);
                }
                // The old font goes back before the DC is released, so the dialog's font is not
                // left selected in it.
                SelectObject(dc, old);
                ReleaseDC(d, dc);
                // The first field has the focus.
                EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.form.tab_order.front());
            },
            c.form.cancel_id);
        // Cancel tells nothing for a plan without errors.
        user.play([&c] { app_command(c.command); });
        EXPECT_TRUE(user.seen().empty());
    }
}

TEST_F(Window, BatchFormShowsTheRowsAndStoresTheVariations) {
    open("couple-62.ini");
    ScriptedUser user;
    user.form(
        L"Batch variations",
        [](HWND d) {
            // All five rows are compared with the functions that make their texts, so the test
            // holds no ages or years of its own.
            for (int r = 0; r < 5; ++r) {
                EXPECT_EQ(utf8(field(d, BATCH_AGE_IDS[r])), batch_row_age(r));
                EXPECT_EQ(utf8(field(d, BATCH_YEAR_IDS[r])), batch_row_year(r));
            }
            // Its categories by the plan's names (with their mnemonic).
            std::wstring apply = field(d, 40109);
            // With the mnemonic's mark gone, the text can be compared with the category's plain
            // name.
            apply.erase(apply.find(L'&'), 1);
            EXPECT_EQ(apply, wide("Apply to " + category_name(1)));
            set_field(d, 40108, L"4.25");
            // Set to the opposite of what the plan holds, so that storing it is a visible change
            // whichever value the example has.
            set_check(d, 40112, !BatchDat.BothSSIs);
        },
        40068);
    // Read before play: by the time play returns, OK has stored the flipped value.
    const bool both = BatchDat.BothSSIs;
    user.play([] { app_command(CMD_BATCH_INPUT); });
    // 4.25 has an exact float value, so an exact comparison is right.
    EXPECT_EQ(BatchDat.AltCPI, 4.25f);
    EXPECT_EQ(BatchDat.BothSSIs, !both);
    EXPECT_FALSE(Berror[0]);
    EXPECT_TRUE(plan_changed);
}

TEST_F(Window, StrategiesFormTicksAStrategyAndRefusesARateOutOfRange) {
    ScriptedUser user;
    user.form(
            L"Spending Strategies",
            [](HWND d) {
                // SetUp's new plan has no strategy on, so the tick below is the change under test.
                EXPECT_EQ(IsDlgButtonChecked(d, 41101), BST_UNCHECKED);
                set_check(d, 41101, true);
                // Out of range on purpose. The tick is stored all the same, while the rate raises
                // Perror[0] and brings up the message.
                set_field(d, 41111, L"150");
            },
            41199)
        .answer(IDOK);
    user.play([] { app_command(CMD_STRATEGIES); });
    EXPECT_EQ(strategies_text(params), "guardrails");
    EXPECT_TRUE(Perror[0]);
    ASSERT_EQ(user.seen().size(), 1u);
    EXPECT_EQ(user.seen()[0].text, wide(MSG_INPUT_ERRORS));
}

TEST_F(Window, CancelledFormChangesNothing) {
    open("couple-62.ini");
    // A copy of the whole structure, so a change to a field this test does not name would show as
    // well.
    const SimParams before = params;
    ScriptedUser user;
    user.form(
        L"Data Input", [](HWND d) { set_field(d, 40043, L"5"); }, 40067);
    user.play([] { app_command(CMD_INPUT); });
    EXPECT_EQ(std::memcmp(&before, &params, sizeof params), 0);
    EXPECT_FALSE(plan_changed);
}

TEST_F(Window, CommandsThatNeedSomethingFirstSaySo) {
    struct Case {
        int command;
        std::string text;
    };
    // SetUp leaves no plan file, which is what the first two cases rely on. 40049 stands for an id
    // that belongs to no command.
    const Case cases[] = {
        {CMD_SAVE_RESULTS, MSG_NEED_PLAN_FILE},
        {CMD_SAVE_BATCH, MSG_NEED_PLAN_FILE},
        {40049, MSG_UNKNOWN_COMMAND},
        {CMD_RETURNS, fill_in(MSG_NOT_YET, {"Market Returns"})},
        {CMD_CHARTS, fill_in(MSG_NOT_YET, {"Show Charts"})},
    };
    for (const Case& c : cases) {
        // A new user for each case, so that seen() holds that case's box alone.
        ScriptedUser user;
        user.answer(IDOK);
        user.play([&c] { app_command(c.command); });
        ASSERT_EQ(user.seen().size(), 1u) << c.command;
        EXPECT_EQ(user.seen()[0].caption, L"Kestrovanda for Windows");
        EXPECT_EQ(user.seen()[0].text, wide(c.text)) << c.command;
    }
}

TEST_F(Window, SaveAsWritesThePlanAndNewAsksAboutChanges) {
    open("lean-60.ini");
    const std::wstring folder = temp_folder();
    // A name without an extension gets ".ini".
    chooser_queue_path(folder + L"\\mine");
    ScriptedUser user;
    user.play([] { app_command(CMD_SAVE_AS); });
    EXPECT_TRUE(chooser_last_was_save());
    const std::wstring saved = folder + L"\\mine.ini";
    EXPECT_NE(GetFileAttributesW(saved.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(std::string(srcfile), acp(saved));
    EXPECT_EQ(app_title(), titled(L"mine.ini"));

    // A change, then New: asked first; Cancel keeps the plan, No lets it go.
    ScriptedUser change;
    change.form(
        L"Data Input", [](HWND d) { set_field(d, 40043, L"321"); }, 40068);
    change.play([] { app_command(CMD_INPUT); });
    // Without a pending change New would ask nothing, and the steps below would wait in vain.
    ASSERT_TRUE(plan_changed);
    ScriptedUser cancel;
    cancel.answer(IDCANCEL);
    cancel.play([] { app_command(CMD_NEW); });
    ASSERT_EQ(cancel.seen().size(), 1u);
    // The question names the file without its folder and without the title's star.
    EXPECT_EQ(cancel.seen()[0].text, L"Save changes to mine.ini?");
    // Cancel must leave the typed 321 in memory, not just the file on disk.
    EXPECT_EQ(params.num_sims, 321u);
    ScriptedUser no;
    no.answer(IDNO);
    no.play([] { app_command(CMD_NEW); });
    EXPECT_EQ(app_title(), titled(L"Untitled"));
    EXPECT_NE(params.num_sims, 321u);

    // The file holds what was saved: read back, it is the plan of before the change.
    open_plan_file(app_window(), saved, false);
    // lean-60.ini has 500 trials; 321 here would mean that answering No had saved the change.
    EXPECT_EQ(params.num_sims, 500u);
    DeleteFileW(saved.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(Window, ExitAsksAboutChangesAndYesSavesThem) {
    open("lean-60.ini");
    const std::wstring folder = temp_folder();
    const std::wstring saved = folder + L"\\kept.ini";
    // The plan is first saved under a name in the temporary folder, so the Yes below writes there
    // and not over the example.
    chooser_queue_path(saved);
    ScriptedUser save;
    save.play([] { app_command(CMD_SAVE_AS); });
    ScriptedUser change;
    change.form(
        L"Data Input", [](HWND d) { set_field(d, 40043, L"654"); }, 40068);
    change.play([] { app_command(CMD_INPUT); });
    ASSERT_TRUE(plan_changed);

    // Exit, then Cancel: the window stays, the plan unsaved.
    ScriptedUser exit;
    exit.answer(IDCANCEL);
    exit.play([] { app_command(CMD_EXIT); });
    ASSERT_EQ(exit.seen().size(), 1u);
    EXPECT_EQ(exit.seen()[0].text, L"Save changes to kept.ini?");
    // IsWindow tells whether Exit destroyed the window despite the Cancel; later tests need it
    // too.
    EXPECT_TRUE(IsWindow(app_window()));
    EXPECT_TRUE(plan_changed);

    // New, then Yes: saved to its file first.
    ScriptedUser yes;
    yes.answer(IDYES);
    yes.play([] { app_command(CMD_NEW); });
    // Cleared by the save and by New; the read of the file below shows that the save took place.
    EXPECT_FALSE(plan_changed);
    EXPECT_EQ(app_title(), titled(L"Untitled"));
    open_plan_file(app_window(), saved, false);
    // 654 was typed after Save As, so it can be in the file only because Yes saved again.
    EXPECT_EQ(params.num_sims, 654u);
    DeleteFileW(saved.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(Window, SaveResultsRefusesANameOutOfTheFolderAndWritesTheReports) {
    open("lean-60.ini");
    const std::wstring folder = temp_folder();
    chooser_queue_path(folder + L"\\plan.ini");
    ScriptedUser save;
    save.play([] { app_command(CMD_SAVE_AS); });
    ScriptedUser run;
    run.play([] { app_command(CMD_RUN); });
    // With a plan file and a finished run in place, Save Results opens its form instead of a
    // message.
    ASSERT_EQ(SimRun, 1);

    ScriptedUser user;
    // The script follows one form through a refusal: OK with a bad name, the message about it,
    // then the same form again. While the message is up the form is disabled, so the ticks go to
    // the message and return to the form once it closes.
    user.then("a name out of the folder",
              [&folder](HWND d) {
                  EXPECT_EQ(window_text(d), L"Save Results");
                  // Both sides go through full_path, so two spellings of one folder compare equal.
                  EXPECT_EQ(full_path(field(d, SAVERES_FOLDER_ID)), full_path(folder));
                  EXPECT_EQ(field(d, SAVERES_SUMMARY_ID), wide(params.SummaryFile));
                  // The ".." would place the report beside the plan's folder, not in it. The
                  // histogram's name is fine, so the test can tell which field is blamed.
                  set_field(d, SAVERES_SUMMARY_ID, L"..\\away.txt");
                  set_check(d, SAVERES_HISTOGRAM_ON_ID, true);
                  set_field(d, SAVERES_HISTOGRAM_ID, L"hist.csv");
                  press(d, SAVERES_OK_ID);
                  return true;
              })
        .answer(IDOK)
        .then("the form stays open, the name in red", [](HWND d) {
            EXPECT_EQ(window_text(d), L"Save Results");
            EXPECT_TRUE(form_field_red(d, SAVERES_SUMMARY_ID));
            // Only the field at fault is marked; a valid name entered together with it stays
            // plain.
            EXPECT_FALSE(form_field_red(d, SAVERES_HISTOGRAM_ID));
            set_field(d, SAVERES_SUMMARY_ID, L"summary.txt");
            press(d, SAVERES_OK_ID);
            return true;
        });
    user.play([] { app_command(CMD_SAVE_RESULTS); });
    ASSERT_EQ(user.seen().size(), 1u);
    EXPECT_NE(user.seen()[0].text.find(L"SummaryFile"), std::wstring::npos) << utf8(user.seen()[0].text);
    EXPECT_STREQ(params.SummaryFile, "summary.txt");
    EXPECT_TRUE(params.histogram);
    // The report names belong to the plan, so accepting new ones leaves it with changes that
    // plan.ini does not have.
    EXPECT_TRUE(plan_changed);
    // Both files are expected beside plan.ini, and deleting them here lets the folder be removed
    // at the end.
    for (const wchar_t* name : {L"\\summary.txt", L"\\hist.csv"}) {
        const std::wstring file = folder + name;
        EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << utf8(file);
        DeleteFileW(file.c_str());
    }
    DeleteFileW((folder + L"\\plan.ini").c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(Window, OpenChooserReadsThePlanAndCancelClearsTheResults) {
    chooser_queue_path(example("widow-70.ini"));
    ScriptedUser user;
    user.play([] { app_command(CMD_OPEN); });
    EXPECT_FALSE(chooser_last_was_save());
    EXPECT_EQ(app_title(), titled(L"widow-70.ini"));
    EXPECT_EQ(params.num_sims, 2000u);

    // Set by hand, to stand for results on show without the time of a run.
    SimRun = 1;
    // An empty path is how the queue stands for a cancelled chooser.
    chooser_queue_path(L"");
    user.play([] { app_command(CMD_OPEN); });
    EXPECT_EQ(SimRun, 0);
    // Cancel drops the results but keeps the plan and its title.
    EXPECT_EQ(app_title(), titled(L"widow-70.ini"));
}

// The system's own choosers, answered as a user would: the name typed into
// the chooser's file name box, then its OK.
TEST_F(Window, SystemChoosersOpenAndSaveThePlan) {
    constexpr int FILE_NAME_BOX = 0x47C;  // the chooser's file name combo box (cmb13)
    const std::wstring plan = full_path(example("widow-70.ini"));
    ScriptedUser open;
    // No path is queued here, so the command brings up the system's dialog, and the script meets
    // it like any other modal box.
    open.then("the open chooser", [&plan](HWND d) {
        EXPECT_NE(GetDlgItem(d, FILE_NAME_BOX), nullptr);
        SetDlgItemTextW(d, FILE_NAME_BOX, plan.c_str());
        press(d, IDOK);
        return true;
    });
    open.play([] { app_command(CMD_OPEN); });
    EXPECT_EQ(app_title(), titled(L"widow-70.ini"));
    EXPECT_EQ(params.num_sims, 2000u);

    const std::wstring folder = temp_folder();
    ScriptedUser save;
    save.then("the save chooser", [&folder](HWND d) {
        // It proposes the current file.
        EXPECT_NE(window_text(GetDlgItem(d, FILE_NAME_BOX)).find(L"widow-70"), std::wstring::npos);
        // A full path typed as the name sets the folder too, whichever folder the chooser opened
        // in.
        SetDlgItemTextW(d, FILE_NAME_BOX, (folder + L"\\chosen.ini").c_str());
        press(d, IDOK);
        return true;
    });
    save.play([] { app_command(CMD_SAVE_AS); });
    const std::wstring saved = folder + L"\\chosen.ini";
    EXPECT_NE(GetFileAttributesW(saved.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(app_title(), titled(L"chosen.ini"));
    DeleteFileW(saved.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(Window, MissingPlanSaysSoAndKeepsThePlan) {
    open("lean-60.ini");
    const std::wstring missing = example("no-such-plan.ini");
    ScriptedUser user;
    user.answer(IDOK);
    // The result is checked inside the action, since play itself returns nothing.
    user.play([&missing] { EXPECT_FALSE(app_open_plan(missing)); });
    ASSERT_EQ(user.seen().size(), 1u);
    // rfind from position 0 that returns 0 means "starts with". The reason after the colon comes
    // from the system, so it is left out of the comparison.
    EXPECT_EQ(user.seen()[0].text.rfind(L"Cannot open the parameter file \"" + full_path(missing) + L"\": ", 0), 0u)
        << utf8(user.seen()[0].text);
    EXPECT_EQ(app_title(), titled(L"lean-60.ini"));
    // The 500 trials of lean-60.ini show that the failed open did not reset or half replace the
    // plan.
    EXPECT_EQ(params.num_sims, 500u);
}

TEST_F(Window, ExampleOpensUntitled) {
    ScriptedUser user;
    user.play([] { app_command(CMD_EXAMPLE_FIRST + 7); });  // widow-70.ini
    // The same count as when widow-70.ini is opened by its path, so the right example was loaded.
    EXPECT_EQ(params.num_sims, 2000u);
    // An example leaves no current file, so the title reads Untitled although a plan was loaded.
    EXPECT_EQ(srcfile[0], '\0');
    EXPECT_EQ(app_title(), titled(L"Untitled"));
}

TEST_F(Window, RunShowsProgressAndCancelLeavesTheResultsAsTheyWere) {
    open("couple-62.ini");
    ScriptedUser first;
    first.play([] { app_command(CMD_RUN); });
    ASSERT_EQ(SimRun, 1);
    // Kept to show later that the cancelled run did not write over the finished one's records.
    const uint32_t successes = summaries[0].successes;

    // Long enough for the progress box to show.
    params.num_sims = 3000000;
    // Taken after the trial count is raised, so that change cannot be mistaken for an effect of
    // the run.
    const std::vector<DrawOp> before = app_drawing();
    ScriptedUser user;
    // Marked as a progress step, so on_tick gives it the progress box, which it otherwise keeps
    // apart from the modal ones.
    user.then(
        "cancel once the bar has moved",
        [&before](HWND box) {
            EXPECT_EQ(window_text(box), L"Kestrovanda for Windows");
            EXPECT_EQ(field(box, PROGRESS_LABEL_ID), wide(MSG_RUNNING));
            // At zero or less the bar has not moved, and returning false asks for the next tick.
            // Cancelling before this could end the run before it had done any work, and the test
            // would prove little.
            if (SendDlgItemMessageW(box, PROGRESS_BAR_ID, PBM_GETPOS, 0, 0) <= 0) return false;
            // Meanwhile the area shows what it showed, and commands that would
            // touch the records are off.
            EXPECT_EQ(app_drawing(), before);
            HMENU bar = GetMenu(app_window());
            EXPECT_TRUE(GetMenuState(bar, CMD_RUN, MF_BYCOMMAND) & MF_GRAYED);
            EXPECT_TRUE(GetMenuState(bar, CMD_INPUT, MF_BYCOMMAND) & MF_GRAYED);
            // About touches no records and stays available, which shows that the menu is greyed by
            // command and not as a whole.
            EXPECT_FALSE(GetMenuState(bar, CMD_ABOUT, MF_BYCOMMAND) & MF_GRAYED);
            app_command(CMD_INPUT);  // does nothing while busy
            press(box, IDCANCEL);
            return true;
        },
        true);
    user.play([] { app_command(CMD_RUN); });
    EXPECT_FALSE(app_busy());
    // Proves that the progress box came up and the cancel was pressed; had the run ended first,
    // the step would be left over.
    EXPECT_EQ(user.taken().size(), 1u);
    EXPECT_TRUE(user.seen().empty()) << "a cancelled run tells nothing";
    EXPECT_EQ(SimRun, 1);
    EXPECT_EQ(summaries[0].successes, successes);
    EXPECT_EQ(app_drawing(), before);
    EXPECT_FALSE(GetMenuState(GetMenu(app_window()), CMD_RUN, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(Window, FailedRunSaysWhy) {
    // No trials at all is a plan that cannot run, set directly so that no form objects first.
    params.num_sims = 0;
    ScriptedUser user;
    user.answer(IDOK);
    user.play([] { app_command(CMD_RUN); });
    ASSERT_EQ(user.seen().size(), 1u);
    EXPECT_EQ(user.seen()[0].text.rfind(L"Simulation Errors!", 0), 0u);
    // A failed run leaves the state SetUp made, so nothing is taken for a result.
    EXPECT_EQ(SimRun, 0);
}

TEST_F(Window, AboutHasItsOwnCaption) {
    ScriptedUser user;
    user.answer(IDOK);
    user.play([] { app_command(CMD_ABOUT); });
    ASSERT_EQ(user.seen().size(), 1u);
    // The one box here whose caption is not the program's usual one.
    EXPECT_EQ(user.seen()[0].caption, L"About Kestrovanda");
    EXPECT_EQ(user.seen()[0].text, wide(MSG_ABOUT));
}

// A file dropped on the window opens as a plan.
TEST_F(Window, DroppedPlanOpens) {
    const std::wstring path = example("lean-60.ini");
    // The block is a DROPFILES header, the path and two more characters: one zero ends the path
    // and another ends the list of paths. A path of 10 characters takes 12, or 24 bytes, after the
    // header.
    const size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    // GHND gives zeroed memory, so both terminators are there without being written. It is also
    // movable, hence the lock before use.
    HGLOBAL mem = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(mem));
    // The offset from the start of the block to the first path, which follows the header directly.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
    GlobalUnlock(mem);
    ScriptedUser user;
    // Sent, not posted, so the window has handled the drop by the time the action returns.
    user.play([mem] { SendMessageW(app_window(), WM_DROPFILES, WPARAM(mem), 0); });
    EXPECT_EQ(app_title(), titled(L"lean-60.ini"));
}

// The program itself, started with a plan on its command line.
TEST(Program, OpensThePlanNamedOnItsCommandLine) {
    // Both paths are in quotes, or one with a space in it would be split into several arguments.
    std::wstring command = L"\"" + wide(KV_WIN32_EXE) + L"\" \"" + example("couple-62.ini") + L"\"";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant one.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // EnumWindows hands its callback a single LPARAM, so what to look for and what was found
    // travel together.
    struct Search {
        DWORD pid;
        HWND found;
    } search = {pi.dwProcessId, nullptr};
    auto look = [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        wchar_t cls[64] = L"";
        GetClassNameW(w, cls, 64);
        // The process id keeps out this test's own main window, which can have the same class. The
        // title is checked too, so the search goes on until the plan has been opened.
        if (pid == s->pid && std::wstring(cls) == L"Kestrovanda for Windows" &&
            window_text(w) == titled(L"couple-62.ini"))
            s->found = w;
        return TRUE;
    };
    // Up to 1000 looks 20 ms apart, about 20 seconds for the program to start and read its plan.
    for (int i = 0; i < 1000 && !search.found; ++i) {
        EnumWindows(look, LPARAM(&search));
        if (!search.found) Sleep(20);
    }
    HWND window = search.found;
    // An EXPECT, so that after a failure the process is still ended and its handles closed below.
    EXPECT_NE(window, nullptr) << "no window titled by the plan";
    // Posted, so the test does not hang on the other process. The plan is unchanged, so closing
    // should ask nothing.
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the program did not end";
        // Ended by force, so a stuck program does not outlive the test.
        TerminateProcess(pi.hProcess, 1);
    }
    // Starts at 1, so a failed query cannot pass for a clean exit with 0.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

}  // namespace
