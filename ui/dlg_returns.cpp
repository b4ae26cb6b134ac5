// dlg_returns.cpp: the "Market Returns" form, where the user picks where the
// yearly rates of return come from: the uniform band of each age phase, or a
// returns file played as a bootstrap or as every historical period; for a
// file, each phase's mix of its columns, real or nominal returns and the
// bootstrap's block length. A preview shows what the file and the mixes give,
// worked out by the engine's own rate table.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <cmath>

#include "dlg_fields.h"
#include "gooey.h"
#include "params.h"
#include "rates.h"
#include "returns_file.h"
#include "returns_plan.h"

namespace {

// Error flags of the keys this form stores.
constexpr int FLAG_MODEL = 36, FLAG_FILE = 37, FLAG_MIX1 = 38, FLAG_BLOCK = 41, FLAG_REAL = 42;

const char* const model_texts[] = {"Uniform band per age phase", "Bootstrap from a returns file",
                                   "Historical periods from a returns file"};

// The colours of a phase's line in the preview chart.
const QColor phase_colours[3] = {QColor(0x1f, 0x5f, 0xb4), QColor(0xd9, 0x7a, 0x00), QColor(0x2e, 0x8b, 0x57)};

QString red_if(bool flagged) { return flagged ? QStringLiteral("color: red;") : QString(); }

// A weight as the mix text writes it: the shortest form that reads back.
QString weight_text(double w) { return QString::number(w, 'g', 10); }

class ReturnsForm : public QDialog {
public:
    explicit ReturnsForm(QWidget* owner);
    // Reads the form into the plan (OK).
    void store();

private:
    void readFile();
    void rebuildMixes(const std::vector<std::vector<MixPart>>& keep);
    void updateEnabled();
    void updatePreview();
    void browse();
    QString mixText(int phase) const;
    double mixSum(int phase) const;

    QString folder_;  // the plan's folder, where relative file names are looked for
    QComboBox* model_;
    QComboBox* file_;
    QPushButton* browse_;
    QLabel* file_note_;
    QGroupBox* phase_box_[3];
    QGridLayout* mix_grid_[3];
    QLabel* sum_[3];
    std::vector<QDoubleSpinBox*> weights_[3];
    QCheckBox* real_;
    QSpinBox* block_;
    QLabel* preview_;
    QChart* chart_;
    QChartView* chart_view_;

    ReturnsTable table_;  // the file now in the field; no years when it cannot be read
    bool table_ok_ = false;
    std::vector<int> mix_columns_;  // the file's columns that get a weight
    // The plan's mix texts, kept as written when the form's mix is the same.
    QString plan_mix_[3];
    // Each phase's mix as last shown for a file that could be read (at first
    // the plan's): a new file keeps every part whose column it still has, so
    // the mixes survive a file name typed letter by letter or retyped.
    std::vector<std::vector<MixPart>> kept_ = std::vector<std::vector<MixPart>>(3);
    // The phase's mix is the file's first column: the plan left it empty (or
    // it does not read), and no readable file has shown it yet.
    bool kept_default_[3] = {true, true, true};
    bool plan_real_;
    bool rebuilding_ = false;  // the spin boxes are being made anew
};

ReturnsForm::ReturnsForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Market Returns");
    setObjectName("market_returns");
    folder_ = srcfile[0] ? QFileInfo(QFile::decodeName(srcfile)).absolutePath() : QDir::currentPath();
    auto* top = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    model_ = new QComboBox(this);
    model_->setObjectName("model");
    model_->setAccessibleName("Returns model");
    for (const char* t : model_texts) model_->addItem(t);
    model_->setCurrentIndex(params.return_model <= RETURN_HISTORY ? int(params.return_model) : 0);
    model_->setStyleSheet(red_if(Perror[FLAG_MODEL]));
    model_->setToolTip(flag_reason(Perror, FLAG_MODEL));
    auto* model_label = new QLabel("&Model:", this);
    model_label->setBuddy(model_);
    form->addRow(model_label, model_);

    auto* file_row = new QHBoxLayout;
    file_ = new QComboBox(this);
    file_->setObjectName("file");
    file_->setAccessibleName("Returns file");
    file_->setEditable(true);
    file_->setInsertPolicy(QComboBox::NoInsert);
    file_->setMinimumContentsLength(36);
    // The shipped file first, then the plan's own when it names another.
    file_->addItem("us-returns.csv");
    const QString plan_file = QString::fromLocal8Bit(params.returns_file);
    if (!plan_file.isEmpty() && plan_file != "us-returns.csv") file_->addItem(plan_file);
    file_->setEditText(plan_file);
    file_->lineEdit()->setStyleSheet(red_if(Perror[FLAG_FILE]));
    file_->setToolTip(flag_reason(Perror, FLAG_FILE));
    browse_ = new QPushButton("&Browse...", this);
    browse_->setObjectName("browse");
    browse_->setAccessibleName("Browse for a returns file");
    file_row->addWidget(file_, 1);
    file_row->addWidget(browse_);
    auto* file_label = new QLabel("&File:", this);
    file_label->setBuddy(file_);
    form->addRow(file_label, file_row);
    file_note_ = new QLabel(this);
    file_note_->setObjectName("file_note");
    file_note_->setWordWrap(true);
    form->addRow(QString(), file_note_);

    real_ = new QCheckBox("&After inflation (real returns, needs a cpi column)", this);
    real_->setObjectName("real");
    real_->setAccessibleName("After inflation");
    real_->setStyleSheet(red_if(Perror[FLAG_REAL]));
    real_->setToolTip(flag_reason(Perror, FLAG_REAL));
    plan_real_ = params.returns_real;
    real_->setChecked(plan_real_);
    form->addRow(QString(), real_);

    block_ = new QSpinBox(this);
    block_->setObjectName("block");
    block_->setAccessibleName("Bootstrap block length in years");
    block_->setRange(1, int(RETURNS_BLOCK_MAX));
    block_->setSuffix(" years");
    block_->setValue(params.returns_block >= 1 && params.returns_block <= RETURNS_BLOCK_MAX ? int(params.returns_block)
                                                                                            : 1);
    block_->setStyleSheet(red_if(Perror[FLAG_BLOCK]));
    block_->setToolTip(flag_reason(Perror, FLAG_BLOCK));
    auto* block_label = new QLabel("Bloc&k length:", this);
    block_label->setBuddy(block_);
    form->addRow(block_label, block_);
    top->addLayout(form);

    auto* phases = new QHBoxLayout;
    const uint32_t ages[3] = {params.start_age, params.age_ror_phase2, params.age_ror_phase3};
    const char* const mixes[3] = {params.returns_mix1, params.returns_mix2, params.returns_mix3};
    for (int p = 0; p < 3; ++p) {
        plan_mix_[p] = QString::fromLocal8Bit(mixes[p]);
        phase_box_[p] = new QGroupBox(QString("Phase %1 mix").arg(p + 1), this);
        phase_box_[p]->setObjectName(QString("phase%1").arg(p + 1));
        phase_box_[p]->setStyleSheet(Perror[FLAG_MIX1 + p] ? "QGroupBox { color: red; }" : "");
        phase_box_[p]->setToolTip(flag_reason(Perror, FLAG_MIX1 + p));
        auto* v = new QVBoxLayout(phase_box_[p]);
        auto* age = new QLabel(QString("From age %1").arg(ages[p]), phase_box_[p]);
        age->setObjectName(QString("age%1").arg(p + 1));
        v->addWidget(age);
        mix_grid_[p] = new QGridLayout;
        v->addLayout(mix_grid_[p]);
        sum_[p] = new QLabel(phase_box_[p]);
        sum_[p]->setObjectName(QString("sum%1").arg(p + 1));
        v->addWidget(sum_[p]);
        v->addStretch(1);
        phases->addWidget(phase_box_[p]);
    }
    top->addLayout(phases);

    preview_ = new QLabel(this);
    preview_->setObjectName("preview");
    preview_->setAccessibleName("Preview of the returns");
    preview_->setTextFormat(Qt::PlainText);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview_->setFocusPolicy(Qt::NoFocus);
    top->addWidget(preview_);

    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignRight);
    chart_->setMargins(QMargins(2, 2, 2, 2));
    chart_view_ = new QChartView(chart_, this);
    chart_view_->setObjectName("preview_chart");
    chart_view_->setAccessibleName("Yearly returns of each phase");
    chart_view_->setRenderHint(QPainter::Antialiasing);
    chart_view_->setMinimumSize(560, 200);
    // The chart only shows: Tab passes it by, as it does the preview text.
    chart_view_->setFocusPolicy(Qt::NoFocus);
    top->addWidget(chart_view_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
    // Mnemonics of their own: the platform's texts may have none.
    buttons->button(QDialogButtonBox::Ok)->setText("&OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The plan's mixes as they read (an empty text is the file's first column).
    readFile();
    for (int p = 0; p < 3; ++p) {
        std::string why;
        const QByteArray text = plan_mix_[p].toLocal8Bit();
        if (!mix_parse(text.constData(), &kept_[size_t(p)], &why)) kept_[size_t(p)].clear();
        kept_default_[p] = kept_[size_t(p)].empty();
    }
    rebuildMixes(kept_);

    connect(model_, &QComboBox::currentIndexChanged, this, [this] {
        updateEnabled();
        updatePreview();
    });
    connect(file_, &QComboBox::currentTextChanged, this, [this] {
        // The mixes as shown, when a file showed them; a name that reads no
        // file (half typed, say) shows none and changes none.
        if (table_ok_) {
            for (int p = 0; p < 3; ++p) {
                std::vector<MixPart> now;
                for (size_t k = 0; k < mix_columns_.size(); ++k)
                    if (weights_[p][k]->value() > 0)
                        now.push_back({table_.columns[size_t(mix_columns_[k])], weights_[p][k]->value()});
                kept_[size_t(p)] = now;
                kept_default_[p] = false;
            }
        }
        readFile();
        rebuildMixes(kept_);
    });
    connect(real_, &QCheckBox::toggled, this, [this] { updatePreview(); });
    connect(block_, &QSpinBox::valueChanged, this, [this] { updatePreview(); });
    connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
    updateEnabled();
    updatePreview();
}

void ReturnsForm::readFile() {
    table_ = ReturnsTable();
    table_ok_ = false;
    const QString value = file_->currentText().trimmed();
    if (value.isEmpty()) {
        file_note_->setText("No returns file.");
        return;
    }
    std::string error;
    const std::string path = returns_resolve(value.toLocal8Bit().toStdString(), folder_.toLocal8Bit().toStdString());
    if (returns_read(path, table_, error) != 0) {
        table_ = ReturnsTable();
        file_note_->setText(QString::fromLocal8Bit(error.c_str()));
        return;
    }
    table_ok_ = true;
    QStringList cols;
    for (const std::string& c : table_.columns) cols << QString::fromStdString(c);
    file_note_->setText(QString("%1 to %2, %3 years; columns %4")
                            .arg(table_.first_year)
                            .arg(table_.first_year + table_.years - 1)
                            .arg(table_.years)
                            .arg(cols.join(", ")));
}

// One spin box per column of the file (cpi only when a mix already weights
// it), keeping the weights of `keep` for the columns it names; a part whose
// column the file lacks is dropped (its phase then sums below 100, in red).
// A phase whose mix is the file's first column (kept_default_) shows it at 100.
void ReturnsForm::rebuildMixes(const std::vector<std::vector<MixPart>>& keep) {
    rebuilding_ = true;
    mix_columns_.clear();
    for (int c = 0; c < int(table_.columns.size()); ++c) {
        bool wanted = c != table_.cpi;
        for (const auto& parts : keep)
            for (const MixPart& part : parts)
                if (returns_column(table_, part.name) == c && part.weight > 0) wanted = true;
        if (wanted) mix_columns_.push_back(c);
    }
    for (int p = 0; p < 3; ++p) {
        for (QDoubleSpinBox* w : weights_[p]) delete w;
        weights_[p].clear();
        while (QLayoutItem* item = mix_grid_[p]->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        bool any = false;
        for (size_t k = 0; k < mix_columns_.size(); ++k) {
            const std::string& name = table_.columns[size_t(mix_columns_[k])];
            double weight = 0;
            for (const MixPart& part : keep[size_t(p)])
                if (returns_column(table_, part.name) == mix_columns_[k]) weight += part.weight;
            any = any || weight > 0;
            auto* label = new QLabel(QString::fromStdString(name), phase_box_[p]);
            auto* spin = new QDoubleSpinBox(phase_box_[p]);
            spin->setObjectName(QString("mix%1_%2").arg(p + 1).arg(QString::fromStdString(name)));
            spin->setAccessibleName(QString("Phase %1 weight of %2").arg(p + 1).arg(QString::fromStdString(name)));
            spin->setRange(0, 100);
            spin->setDecimals(2);
            spin->setSingleStep(5);
            spin->setSuffix(" %");
            spin->setValue(weight);
            label->setBuddy(spin);
            mix_grid_[p]->addWidget(label, int(k), 0);
            mix_grid_[p]->addWidget(spin, int(k), 1);
            weights_[p].push_back(spin);
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { updatePreview(); });
        }
        if (!any && kept_default_[p] && !weights_[p].empty()) weights_[p][0]->setValue(100);
    }
    rebuilding_ = false;
    // A file without cpi cannot give real returns.
    if (table_ok_ && table_.cpi < 0) real_->setChecked(false);
    updateEnabled();
    updatePreview();
}

void ReturnsForm::updateEnabled() {
    const int model = model_->currentIndex();
    const bool file_used = model != RETURN_UNIFORM;
    file_->setEnabled(file_used);
    browse_->setEnabled(file_used);
    for (int p = 0; p < 3; ++p)
        for (QDoubleSpinBox* w : weights_[p]) w->setEnabled(file_used);
    real_->setEnabled(file_used && table_ok_ && table_.cpi >= 0);
    block_->setEnabled(model == RETURN_BOOTSTRAP);
}

double ReturnsForm::mixSum(int phase) const {
    double sum = 0;
    for (QDoubleSpinBox* w : weights_[phase]) sum += w->value();
    return sum;
}

// The phase's mix as the plan writes it: the plan's own text when it reads to
// the same weights, else "name:weight,..." of the columns weighted above 0.
QString ReturnsForm::mixText(int phase) const {
    std::vector<MixPart> now;
    for (size_t k = 0; k < mix_columns_.size(); ++k)
        if (weights_[phase][k]->value() > 0)
            now.push_back({table_.columns[size_t(mix_columns_[k])], weights_[phase][k]->value()});
    if (!table_ok_) return plan_mix_[phase];
    // What the plan's text gives with this file, the empty text included.
    SimParams probe = params;
    text_to_buffer(plan_mix_[phase], probe.returns_mix1, sizeof probe.returns_mix1);
    std::vector<MixPart> was;
    std::string why;
    if (mix_of_phase(probe, 0, table_, &was, &why)) {
        bool same = was.size() == now.size();
        for (size_t i = 0; same && i < now.size(); ++i)
            same = returns_column(table_, was[i].name) == returns_column(table_, now[i].name) &&
                   std::fabs(was[i].weight - now[i].weight) < 0.005;
        if (same) return plan_mix_[phase];
    }
    QStringList parts;
    for (const MixPart& part : now)
        parts << QString("%1:%2").arg(QString::fromStdString(part.name), weight_text(part.weight));
    if (parts.isEmpty() && !mix_columns_.empty())
        parts << QString("%1:0").arg(QString::fromStdString(table_.columns[size_t(mix_columns_[0])]));
    return parts.join(',');
}

void ReturnsForm::updatePreview() {
    if (rebuilding_) return;
    for (int p = 0; p < 3; ++p) {
        const double sum = mixSum(p);
        const bool ok = std::fabs(sum - 100) <= 0.001;
        sum_[p]->setText(
            QString("Sum %1 %%2").arg(weight_text(std::round(sum * 100) / 100)).arg(ok ? "" : " (must be 100)"));
        sum_[p]->setStyleSheet(ok || weights_[p].empty() ? QString() : QStringLiteral("color: red;"));
    }
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    if (!table_ok_) {
        preview_->setText(model_->currentIndex() == RETURN_UNIFORM
                              ? "Each year's rate is drawn from the phase's band (Input/Review Source Data)."
                              : "No figures: the returns file cannot be read.");
        return;
    }
    QStringList lines;
    lines << QString("%1 to %2: %3 years")
                 .arg(table_.first_year)
                 .arg(table_.first_year + table_.years - 1)
                 .arg(table_.years);
    if (model_->currentIndex() == RETURN_HISTORY) {
        const uint64_t plan_years =
            params.start_age <= params.end_age ? uint64_t(params.end_age) - params.start_age + 1 : 0;
        lines << QString("%1 historical periods of %2 years")
                     .arg(history_periods(uint64_t(table_.years), plan_years))
                     .arg(plan_years);
    }
    auto* x_axis = new QValueAxis;
    auto* y_axis = new QValueAxis;
    x_axis->setLabelFormat("%d");
    y_axis->setLabelFormat("%.0f%%");
    chart_->addAxis(x_axis, Qt::AlignBottom);
    chart_->addAxis(y_axis, Qt::AlignLeft);
    double lo = 0, hi = 0;
    for (int p = 0; p < 3; ++p) {
        // The engine's own rates of the phase: its mix in every phase of a
        // copy of the plan, played as history so the table is built.
        SimParams probe = params;
        probe.return_model = RETURN_HISTORY;
        text_to_buffer(file_->currentText().trimmed(), probe.returns_file, sizeof probe.returns_file);
        const QString mix = mixText(p);
        for (char* m : {probe.returns_mix1, probe.returns_mix2, probe.returns_mix3})
            text_to_buffer(mix, m, sizeof probe.returns_mix1);
        probe.returns_real = real_->isChecked() && table_.cpi >= 0;
        RateTable rt;
        std::string why;
        if (!rates_build(probe, table_, probe.returns_file, &rt, &why)) {
            lines << QString("Phase %1: %2").arg(p + 1).arg(QString::fromLocal8Bit(why.c_str()));
            continue;
        }
        const std::vector<double> series(rt.rate[0].begin(), rt.rate[0].end());
        const ReturnsStats s = returns_stats(series, rt.first_year);
        lines << QString("Phase %1: mean %2%, geometric mean %3%, standard deviation %4%, worst %5% (%6)")
                     .arg(p + 1)
                     .arg(s.mean, 0, 'f', 2)
                     .arg(s.geo_mean, 0, 'f', 2)
                     .arg(s.stdev, 0, 'f', 2)
                     .arg(s.worst, 0, 'f', 2)
                     .arg(s.worst_year);
        auto* line = new QLineSeries;
        line->setName(QString("Phase %1").arg(p + 1));
        line->setPen(QPen(phase_colours[p], 1.5));
        for (size_t i = 0; i < series.size(); ++i) line->append(double(rt.first_year) + double(i), series[i]);
        lo = std::min(lo, s.worst);
        hi = std::max(hi, s.best);
        chart_->addSeries(line);
        line->attachAxis(x_axis);
        line->attachAxis(y_axis);
    }
    x_axis->setRange(table_.first_year, table_.first_year + table_.years - 1);
    y_axis->setRange(std::floor(lo / 10) * 10, std::ceil(hi / 10) * 10);
    preview_->setText(lines.join('\n'));
}

void ReturnsForm::browse() {
    const QString chosen =
        QFileDialog::getOpenFileName(this, "Returns File", folder_, "Returns files (*.csv);;All files (*)");
    if (chosen.isEmpty()) return;
    // A file in the plan's folder is named as the plan's neighbour.
    const QFileInfo info(chosen);
    const QString value = QDir(folder_) == info.absoluteDir() ? info.fileName() : chosen;
    file_->setEditText(value);
}

void ReturnsForm::store() {
    params.return_model = uint32_t(model_->currentIndex());
    text_to_buffer(file_->currentText().trimmed(), params.returns_file, sizeof params.returns_file);
    char* const mixes[3] = {params.returns_mix1, params.returns_mix2, params.returns_mix3};
    for (int p = 0; p < 3; ++p) text_to_buffer(mixText(p), mixes[p], sizeof params.returns_mix1);
    params.returns_block = uint32_t(block_->value());
    // An unreadable file tells nothing about cpi: the plan's choice stays.
    params.returns_real = table_ok_ ? real_->isChecked() && table_.cpi >= 0 : plan_real_;
    // The flags of these keys speak of what is stored now.
    for (int k = FLAG_MODEL; k <= FLAG_REAL; ++k) {
        Perror[k] = 0;
        set_flag_reason(Perror, k, QString());
        set_flag_typed(Perror, k, QString());
    }
    // Flags again what the file does not allow, with why.
    load_plan_returns(folder_.toLocal8Bit().toStdString());
    unsigned char any = 0;
    for (int k = 1; k < NPERROR; ++k) any |= Perror[k];
    Perror[0] = any;
}

}  // namespace

int DlgReturns(QWidget* owner) {
    ReturnsForm dlg(owner);
    if (dlg.exec() != QDialog::Accepted) return 0;
    store_noting_changes([&dlg] { dlg.store(); });
    return 1;
}
