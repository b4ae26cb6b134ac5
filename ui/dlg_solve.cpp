// dlg_solve.cpp: the "Solve" form: how far the plan can be pushed in each
// spending mode (the least stash, the most spending, the latest ending age
// that still reaches a target success rate), solved off the window's thread,
// and the chosen mode's answer put into the plan.
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "crt.h"
#include "gooey.h"
#include "msgbox.h"
#include "params.h"
#include "solve.h"
#include "util.h"
#include "work.h"

namespace {

struct Quantity {
    SolveFor what;
    const char* text;
    // The error flags of the fields an answer replaces.
    std::initializer_list<int> flags;
};

const Quantity quantities[] = {
    {SOLVE_STASH, "Stash: the least that reaches the target", {1}},
    {SOLVE_SPENDING, "Spending: the most that still reaches it", {14, 15, 18, 19, 22, 23}},
    {SOLVE_HORIZON, "Ending age: the latest that still reaches it", {4}},
};

const char* const BadTarget = MSG_BAD_TARGET;

enum Column { ColMode, ColAnswer, ColSuccesses, ColBeyond, ColBeyondSuccesses, NColumns };
const char* const column_titles[NColumns] = {"Mode", "Answer", "Successes", "One step beyond", "Successes there"};

// Whole numbers grouped in thousands with commas, as every count and amount
// of the program shows.
QString grouped(int64_t n) {
    QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(qlonglong(n));
}

QString target_text(uint32_t tenths) {
    return tenths % 10 == 0 ? QString::number(tenths / 10) : QString("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

// A solved value as the user reads it: the stash in dollars, the spending
// factor k / 1000 with the first year's full spending it gives, the age.
QString value_text(SolveFor what, int64_t value, const SolveAnswer* at) {
    switch (what) {
        case SOLVE_STASH:
            return "$" + grouped(value);
        case SOLVE_SPENDING: {
            QString text = QString("factor %1.%2").arg(value / 1000).arg(value % 1000, 3, 10, QChar('0'));
            if (at) {
                char amount[16];
                amount_text(amount, at->full_spending);
                text += QString(" (%1 a year)").arg(amount);
            }
            return text;
        }
        case SOLVE_HORIZON:
            return QString("age %1").arg(value);
    }
    return QString();
}

// The successes and their rate to one decimal, truncated as the program's
// whole-percent rates are, so that a rate just short of a one-decimal target
// never shows as reaching it.
QString successes_text(uint32_t successes, uint32_t trials) {
    const uint64_t tenths = trials ? uint64_t(successes) * 1000 / trials : 0;
    return QString("%1 of %2 (%3.%4 %)").arg(grouped(successes), grouped(trials)).arg(tenths / 10).arg(tenths % 10);
}

class SolveForm : public QDialog {
public:
    SolveForm(QWidget* owner, LongWork* work);
    ~SolveForm() override { work_->cancelAndWait(); }
    bool used() const { return used_; }

    // Closing the form (its close box, Escape, Close) first stops a solve
    // under way.
    void reject() override {
        work_->cancelAndWait();
        QDialog::reject();
    }

private:
    const Quantity& quantity() const { return quantities[quantity_->currentIndex()]; }
    void clearAnswers();
    void startSolve();
    void showAnswers(const SolveResult& r);
    void useValue();
    void setWorking(bool working);
    void updateUse();

    LongWork* work_;
    QComboBox* quantity_;
    QLineEdit* target_;
    QPushButton* solve_;
    QTableWidget* table_;
    QLabel* note_;
    QPushButton* use_;
    QPushButton* close_;
    bool solved_ = false;
    SolveResult result_{};
    bool used_ = false;
};

SolveForm::SolveForm(QWidget* owner, LongWork* work) : QDialog(owner), work_(work) {
    setWindowTitle("Solve");
    setObjectName("Solve");

    quantity_ = new QComboBox(this);
    quantity_->setObjectName("quantity");
    for (const Quantity& q : quantities) quantity_->addItem(q.text);
    target_ = new QLineEdit("90", this);
    target_->setObjectName("target");
    target_->setMaxLength(10);
    solve_ = new QPushButton("&Solve", this);
    solve_->setObjectName("solve");
    solve_->setDefault(true);

    table_ = new QTableWidget(3, NColumns, this);
    table_->setObjectName("answers");
    for (int c = 0; c < NColumns; ++c) table_->setHorizontalHeaderItem(c, new QTableWidgetItem(column_titles[c]));
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    note_ = new QLabel(this);
    note_->setObjectName("note");
    note_->setWordWrap(true);
    use_ = new QPushButton("&Use this value", this);
    use_->setObjectName("use");
    close_ = new QPushButton("&Close", this);
    close_->setObjectName("close");

    auto* target_row = new QHBoxLayout;
    auto* target_label = new QLabel("&Target success rate:", this);
    target_label->setBuddy(target_);
    target_row->addWidget(target_label);
    target_row->addWidget(target_);
    target_row->addWidget(new QLabel("%", this));
    target_row->addStretch(1);
    target_row->addWidget(solve_);
    auto* quantity_row = new QHBoxLayout;
    auto* quantity_label = new QLabel("Solve &for:", this);
    quantity_label->setBuddy(quantity_);
    quantity_row->addWidget(quantity_label);
    quantity_row->addWidget(quantity_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(use_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(quantity_row);
    layout->addLayout(target_row);
    layout->addWidget(table_, 1);
    layout->addWidget(note_);
    layout->addLayout(buttons);
    resize(720, 330);
    // Names for assistive technology: each field's label, without its colon.
    quantity_->setAccessibleName("Solve for");
    target_->setAccessibleName("Target success rate");
    table_->setAccessibleName("Answers");

    connect(quantity_, &QComboBox::currentIndexChanged, this, [this] { clearAnswers(); });
    connect(target_, &QLineEdit::textEdited, this, [this] { clearAnswers(); });
    connect(solve_, &QPushButton::clicked, this, [this] { startSolve(); });
    connect(use_, &QPushButton::clicked, this, [this] { useValue(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateUse(); });
    connect(work_, &LongWork::busyChanged, this, [this](bool busy) { setWorking(busy); });
    clearAnswers();
}

// Answers belong to the quantity and target they were solved for: changing
// either takes them away.
void SolveForm::clearAnswers() {
    solved_ = false;
    for (int m = 0; m < 3; ++m) {
        table_->setItem(m, ColMode, new QTableWidgetItem(QString("Mode %1").arg(m)));
        for (int c = ColAnswer; c < NColumns; ++c) table_->setItem(m, c, new QTableWidgetItem());
    }
    table_->clearSelection();
    note_->clear();
    updateUse();
}

void SolveForm::updateUse() {
    const int row = table_->selectionModel()->hasSelection() ? table_->currentRow() : -1;
    use_->setEnabled(!work_->busy() && solved_ && row >= 0 && row < 3 && result_.mode[row].reached);
}

void SolveForm::setWorking(bool working) {
    quantity_->setEnabled(!working);
    target_->setEnabled(!working);
    solve_->setEnabled(!working);
    updateUse();
}

void SolveForm::startSolve() {
    if (work_->busy()) return;
    uint32_t tenths = 0;
    const QByteArray typed = target_->text().toLocal8Bit();
    if (!solve_parse_target(typed.constData(), &tenths)) {
        msg_box(this, BadTarget, MainWinName);
        target_->setFocus();
        return;
    }
    clearAnswers();
    const SolveFor what = quantity().what;
    auto result = std::make_shared<SolveResult>();
    crt_clear_error();
    work_->start(
        this, MSG_SOLVING, [what, tenths, result] { return solve(what, tenths, SOLVE_ALL_MODES, result.get()); },
        [this, result](int rc) {
            if (rc == 2) return;  // cancelled: nothing to show
            if (rc != 0) {
                const QString reason = QString::fromLocal8Bit(crt_last_error());
                msg_box(this, reason.isEmpty() ? QString(MSG_NOT_SOLVED) : reason, MainWinName);
                return;
            }
            showAnswers(*result);
        });
}

void SolveForm::showAnswers(const SolveResult& r) {
    result_ = r;
    solved_ = true;
    const QString target = target_text(r.target_tenths);
    QStringList notes;
    int first_reached = -1;
    for (int m = 0; m < 3; ++m) {
        const SolveAnswer& a = r.mode[m];
        if (!a.asked) continue;
        auto set = [&](int column, const QString& text) { table_->item(m, column)->setText(text); };
        if (a.reached) {
            if (first_reached < 0) first_reached = m;
            set(ColAnswer, value_text(r.what, a.value, &a));
        } else {
            set(ColAnswer, "not reached");
            notes << QString("Mode %1 does not reach %2 % anywhere in the search range; its best, %3, has %4.")
                         .arg(m)
                         .arg(target, value_text(r.what, a.value, &a),
                              successes_text(a.successes, a.trials ? a.trials : r.trials));
        }
        set(ColSuccesses, successes_text(a.successes, a.trials ? a.trials : r.trials));
        if (a.has_beyond) {
            set(ColBeyond, value_text(r.what, a.beyond, nullptr));
            set(ColBeyondSuccesses, successes_text(a.beyond_successes, a.beyond_trials ? a.beyond_trials : r.trials));
        } else if (a.reached) {
            set(ColBeyond, "none");
            notes << QString("Mode %1 reaches %2 % at the end of the search range: nothing lies beyond %3.")
                         .arg(m)
                         .arg(target, value_text(r.what, a.value, nullptr));
        }
        if (a.reached && !a.monotone)
            notes << QString(
                         "Mode %1: the success rate is not steady near the answer. The answer reaches %2 % "
                         "and the step beyond does not, but a value further off might.")
                         .arg(m)
                         .arg(target);
    }
    if (notes.isEmpty()) notes << QString("Each answer reaches %1 % and the step beyond it does not.").arg(target);
    note_->setText(notes.join("\n"));
    if (first_reached >= 0) table_->selectRow(first_reached);
    updateUse();
}

// Puts the chosen mode's answer into the plan as the data form's OK would:
// the value, its fields' error flags cleared, and the plan marked as changed.
void SolveForm::useValue() {
    const int row = table_->currentRow();
    if (!solved_ || row < 0 || row >= 3 || !result_.mode[row].reached) return;
    // Counts as a change of the plan, as the data form's OK does.
    store_noting_changes([this, row] { params = solve_plan_at(params, result_.what, result_.mode[row].value); });
    for (const Quantity& q : quantities)
        if (q.what == result_.what)
            for (int k : q.flags) Perror[k] = 0;
    unsigned char any = 0;
    for (int k = 1; k < NPERROR; ++k) any |= Perror[k];
    Perror[0] = any;
    used_ = true;
    accept();
}

}  // namespace

int DlgSolve(QWidget* owner, LongWork* work) {
    SolveForm form(owner, work);
    form.exec();
    return form.used() ? 1 : 0;
}
