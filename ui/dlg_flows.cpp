// dlg_flows.cpp: the "Cash Flows" form: the plan's incomes and expenses by
// age as a table, one row per flow (name, amount, first and last age,
// growth), with rows added and removed; a cell in error shows red with the
// reason in its tooltip.
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <vector>

#include "dlg_fields.h"
#include "gooey.h"
#include "params.h"
#include "params_flows.h"
#include "util.h"

namespace {

const char* const COLUMN_TITLES[FLOW_KEYS] = {"Name", "Amount a year", "From age", "To age", "Growth (%)"};

// A slot of the plan's flows a row stands for is kept in its name cell.
constexpr int SLOT_ROLE = Qt::UserRole;

QString cell_text(const CashFlow& f, int j) {
    switch (j) {
        case FLOW_NAME:
            return QString::fromLocal8Bit(f.name, int(strnlen(f.name, sizeof f.name)));
        case FLOW_AMOUNT: {
            char text[16];
            amount_text(text, f.amount);
            return QString::fromLatin1(text);
        }
        case FLOW_FROM_AGE:
            return QString::number(f.from_age);
        case FLOW_TO_AGE:
            return QString::number(f.to_age);
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", double(f.growth));
            return QString::fromLatin1(text);
        }
    }
}

// Reads the five texts of a row into `f`, each field's error into bad[j] and
// its reason into why[j].
void read_row(const QString text[FLOW_KEYS], CashFlow* f, bool bad[FLOW_KEYS], QString why[FLOW_KEYS]) {
    *f = CashFlow{};
    text_to_buffer(text[FLOW_NAME].trimmed(), f->name, sizeof f->name);
    for (int j = 0; j < FLOW_KEYS; ++j) {
        bad[j] = false;
        why[j].clear();
    }
    const QByteArray amount = text[FLOW_AMOUNT].toLocal8Bit(), growth = text[FLOW_GROWTH].toLocal8Bit();
    if (ctof_signed_e(&f->amount, amount.constData())) {
        bad[FLOW_AMOUNT] = true;
        why[FLOW_AMOUNT] = QString::fromStdString(signed_number_reason(amount.constData(), f->amount));
    }
    for (int j : {FLOW_FROM_AGE, FLOW_TO_AGE}) {
        const QByteArray age = text[j].toLocal8Bit();
        int32_t v = 0;
        const bool err = atoi_e(&v, age.constData()) != 0;
        (j == FLOW_FROM_AGE ? f->from_age : f->to_age) = uint32_t(v);
        if (err) {
            bad[j] = true;
            why[j] = not_a_number_reason(text[j], double(uint32_t(v)));
        }
    }
    if (atof_signed_e(&f->growth, growth.constData())) {
        bad[FLOW_GROWTH] = true;
        why[FLOW_GROWTH] = QString::fromStdString(signed_number_reason(growth.constData(), f->growth));
    }
    if (!bad[FLOW_TO_AGE] && *flow_ages_problem(*f)) {
        bad[FLOW_TO_AGE] = true;
        why[FLOW_TO_AGE] = QString("the last age (%1) is below the first age (%2)").arg(f->to_age).arg(f->from_age);
    }
    if (!bad[FLOW_GROWTH] && *flow_growth_problem(*f)) {
        bad[FLOW_GROWTH] = true;
        why[FLOW_GROWTH] =
            QString("the growth (%1%) must be above -100%").arg(QString::number(double(f->growth), 'g', 10));
    }
}

class FlowsForm : public QDialog {
public:
    explicit FlowsForm(QWidget* owner);
    // Reads the table into the plan (OK): each row into its slot, a removed
    // row's slot emptied, the flags of every slot the form holds or held set
    // as a plan's reading sets them.
    void store();

private:
    void addRow(int slot, const CashFlow& f, const unsigned char* flags);
    void checkRow(int row);
    void updateButtons();
    int freeSlot() const;

    QTableWidget* table_;
    QPushButton* add_;
    QPushButton* remove_;
    std::vector<int> removed_;  // slots of the plan's rows the user removed
    bool filling_ = false;
};

FlowsForm::FlowsForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Cash Flows");
    setObjectName("cash_flows");
    auto* top = new QVBoxLayout(this);
    auto* note = new QLabel(
        "Incomes (a positive amount) and expenses (a negative one) paid every year from the first age to the last, "
        "both included, growing by their rate. The same age twice is a one-off.",
        this);
    note->setWordWrap(true);
    top->addWidget(note);

    table_ = new QTableWidget(0, FLOW_KEYS, this);
    table_->setObjectName("flows");
    table_->setAccessibleName("Cash flows");
    QStringList titles;
    for (const char* t : COLUMN_TITLES) titles << t;
    table_->setHorizontalHeaderLabels(titles);
    table_->horizontalHeader()->setSectionResizeMode(FLOW_NAME, QHeaderView::Stretch);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setMinimumWidth(620);
    top->addWidget(table_);

    auto* rows = new QHBoxLayout;
    add_ = new QPushButton("&Add", this);
    add_->setObjectName("add");
    remove_ = new QPushButton("&Remove", this);
    remove_->setObjectName("remove");
    rows->addWidget(add_);
    rows->addWidget(remove_);
    rows->addStretch();
    top->addLayout(rows);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The plan's flows, and a flow whose amount reads as 0 but holds a value
    // in error (it is saved as typed, so it is shown as typed).
    for (int i = 0; i < NFLOWS; ++i) {
        bool flagged = false;
        for (int j = 0; j < FLOW_KEYS; ++j) flagged = flagged || Perror[flow_flag(i, j)];
        if (flow_used(params.flow[i]) || flagged) addRow(i, params.flow[i], Perror);
    }

    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_) checkRow(item->row());
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(add_, &QPushButton::clicked, this, [this] {
        const int slot = freeSlot();
        if (slot < 0) return;
        CashFlow f{};
        f.from_age = params.start_age;
        f.to_age = params.end_age;
        addRow(slot, f, nullptr);
        table_->item(table_->rowCount() - 1, FLOW_AMOUNT)->setText("");
        table_->setCurrentCell(table_->rowCount() - 1, FLOW_NAME);
        updateButtons();
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        const int row = table_->currentRow();
        if (row < 0) return;
        const int slot = table_->item(row, FLOW_NAME)->data(SLOT_ROLE).toInt();
        removed_.push_back(slot);
        table_->removeRow(row);
        updateButtons();
    });
    updateButtons();
}

void FlowsForm::addRow(int slot, const CashFlow& f, const unsigned char* flags) {
    filling_ = true;
    const int row = table_->rowCount();
    table_->insertRow(row);
    for (int j = 0; j < FLOW_KEYS; ++j) {
        // A value in error shows as the user wrote it.
        const char* typed = flags && flags[flow_flag(slot, j)] ? error_text(flags, flow_flag(slot, j)) : nullptr;
        auto* item = new QTableWidgetItem(typed ? QString::fromUtf8(typed) : cell_text(f, j));
        if (j != FLOW_NAME) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, j, item);
    }
    table_->item(row, FLOW_NAME)->setData(SLOT_ROLE, slot);
    filling_ = false;
    checkRow(row);
    // A flag the plan's reading set stays red, with the reading's reason,
    // while its text is as shown.
    if (flags)
        for (int j = 0; j < FLOW_KEYS; ++j) {
            const int k = flow_flag(slot, j);
            if (!flags[k]) continue;
            QTableWidgetItem* item = table_->item(row, j);
            item->setForeground(QColor(255, 0, 0));
            const QString why = flag_reason(flags, k);
            if (!why.isEmpty()) item->setToolTip(why);
        }
}

void FlowsForm::checkRow(int row) {
    QString text[FLOW_KEYS], why[FLOW_KEYS];
    for (int j = 0; j < FLOW_KEYS; ++j) text[j] = table_->item(row, j)->text();
    CashFlow f;
    bool bad[FLOW_KEYS];
    read_row(text, &f, bad, why);
    filling_ = true;
    for (int j = 0; j < FLOW_KEYS; ++j) {
        QTableWidgetItem* item = table_->item(row, j);
        item->setForeground(bad[j] ? QColor(255, 0, 0) : QColor(0, 0, 0));
        item->setToolTip(why[j]);
    }
    filling_ = false;
}

int FlowsForm::freeSlot() const {
    std::vector<bool> held(NFLOWS, false);
    for (int r = 0; r < table_->rowCount(); ++r)
        held[size_t(table_->item(r, FLOW_NAME)->data(SLOT_ROLE).toInt())] = true;
    // A removed slot is free again; so is any slot the plan does not use.
    for (int i = 0; i < NFLOWS; ++i)
        if (!held[size_t(i)] && !flow_used(params.flow[i])) return i;
    for (int slot : removed_)
        if (!held[size_t(slot)]) return slot;
    return -1;
}

void FlowsForm::updateButtons() {
    add_->setEnabled(table_->rowCount() < NFLOWS);
    remove_->setEnabled(table_->currentRow() >= 0);
}

void FlowsForm::store() {
    for (int slot : removed_) {
        params.flow[slot] = CashFlow{};
        for (int j = 0; j < FLOW_KEYS; ++j) {
            Perror[flow_flag(slot, j)] = 0;
            set_flag_reason(Perror, flow_flag(slot, j), QString());
            note_error_text(Perror, flow_flag(slot, j), nullptr);
        }
    }
    for (int r = 0; r < table_->rowCount(); ++r) {
        const int slot = table_->item(r, FLOW_NAME)->data(SLOT_ROLE).toInt();
        QString text[FLOW_KEYS], why[FLOW_KEYS];
        for (int j = 0; j < FLOW_KEYS; ++j) text[j] = table_->item(r, j)->text();
        bool bad[FLOW_KEYS];
        read_row(text, &params.flow[slot], bad, why);
        for (int j = 0; j < FLOW_KEYS; ++j) {
            const int k = flow_flag(slot, j);
            Perror[k] = bad[j] ? 1 : 0;
            set_flag_reason(Perror, k, why[j]);
            // A value in error is saved as it was typed.
            const QByteArray typed = text[j].toUtf8();
            note_error_text(Perror, k, bad[j] ? typed.constData() : nullptr);
        }
    }
    unsigned char any = 0;
    for (int k = 1; k < NPERROR; ++k) any |= Perror[k];
    Perror[0] = any;
}

}  // namespace

int DlgFlows(QWidget* owner) {
    FlowsForm dlg(owner);
    if (dlg.exec() != QDialog::Accepted) return 0;
    store_noting_changes([&dlg] { dlg.store(); });
    return 1;
}
