// report_pdf_test.cpp: the printed report read back with the PDF tools:
// its figures against the core's, its pages on A4 and Letter, the export and
// print commands with their refusals, and the --report command line.
#include "report_pdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <cstring>
#include <vector>

#include "Simulation.h"
#include "charts.h"
#include "choosers.h"
#include "crt.h"
#include "dlg_support.h"
#include "gooey.h"
#include "mainwindow.h"
#include "msgbox.h"
#include "params.h"
#include "reports.h"
#include "returns_plan.h"
#include "safe_write.h"
#include "sorts.h"
#include "util.h"
#include "yearly.h"

namespace {

const char* const NeedRun = "Please run a single simulation first.";
const QDate ReportDate(2031, 5, 17);

QString example(const char* name) { return QString(KV_EXAMPLES "/") + name; }

void reset_state() {
    init_params();
    SimRun = 0;
    srcfile[0] = '\0';
    std::memset(Perror, 0, sizeof Perror);
    std::memset(Berror, 0, sizeof Berror);
    msg_clear_shown();
    chooser_clear();
    crt_clear_error();
    charts_clear();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Reads the plan and runs it as "Run Single Simulation" does, leaving it the
// current single run of the window's state.
bool run_plan(const QString& path) {
    init_params();
    if (read_params(QFile::encodeName(path).constData(), 1) != 0) return false;
    std::vector<YearFigures> years;
    TrialEstates estates;
    if (run_sims_years(&years, &estates) != 0) return false;
    std::strcpy(srcfile, QFile::encodeName(path).constData());
    SimRun = 1;
    charts_take_run(std::move(years), std::move(estates));
    return true;
}

// Output of one of the PDF tools; "" when it cannot run or fails.
QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
QString pdf_text(const QString& pdf) { return tool("pdftotext", {"-layout", pdf, "-"}); }
QString pdf_page_text(const QString& pdf, int page) {
    return tool("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}
QString pdf_info(const QString& pdf) { return tool("pdfinfo", {pdf}); }
int pdf_pages(const QString& pdf) {
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(pdf_info(pdf));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
QString pdf_paper(const QString& pdf) {
    const auto m = QRegularExpression("Page size:\\s+([^\\n]+)").match(pdf_info(pdf));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString amount(double v) {
    char buf[16];
    amount_text(buf, v);
    return QString::fromLatin1(buf);
}

// Whether a line of `text` holds `cells` in order, only blanks between them.
bool has_row(const QString& text, const QStringList& cells) {
    QStringList quoted;
    for (const QString& c : cells) quoted << QRegularExpression::escape(c);
    return QRegularExpression("(^|\\s)" + quoted.join("\\s+") + "(\\s|$)", QRegularExpression::MultilineOption)
        .match(text)
        .hasMatch();
}

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class ReportPdfTest : public QObject {
    Q_OBJECT

private:
    CurrentTempDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.enter());
        msg_set_headless(true);
        // The pages are read back with poppler's tools.
        QProcess probe;
        probe.start("pdfinfo", {"-v"});
        QVERIFY2(probe.waitForFinished(30000) && probe.exitCode() == 0, "pdfinfo (poppler-utils) is needed");
    }
    void init() { reset_state(); }
    void cleanupTestCase() { dir_.leave(); }

    // The pages hold the three rates, the plan's amounts, each mode's
    // figures and the end-estate percentiles exactly as the core gives them,
    // on three pages of the paper asked for, whatever the plan.
    void report_holds_the_core_figures_data() {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("paper_text");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("pages");
        // The amounts as the example plans give them, in the program's format.
        const QStringList couple{"$1,200,000", "$18,000", "$22,000",    "$24,000",    "$32,000",   "$4,000",
                                 "$16,000",    "$42,000", "$1,050,000", "$1,120,000", "$1,380,000"};
        // How each plan draws its returns; the shipped returns file holds 1928 to 2024.
        const QString uniform = "uniform: each year's rate is drawn evenly from its age phase's band";
        QTest::newRow("couple on A4") << example("couple-62.ini") << int(QPageSize::A4) << "(A4)" << couple << uniform
                                      << 3;
        QTest::newRow("couple on Letter")
            << example("couple-62.ini") << int(QPageSize::Letter) << "(letter)" << couple << uniform << 3;
        QTest::newRow("widow on Letter") << example("widow-70.ini") << int(QPageSize::Letter) << "(letter)"
                                         << QStringList() << uniform << 3;
        QTest::newRow("lean on A4") << example("lean-60.ini") << int(QPageSize::A4) << "(A4)" << QStringList()
                                    << uniform << 3;
        QTest::newRow("bootstrap on Letter")
            << example("bootstrap-62.ini") << int(QPageSize::Letter) << "(letter)" << QStringList()
            << "bootstrap: blocks of 5 years drawn at random from us-returns.csv (1928-2024), nominal returns" << 3;
        QTest::newRow("history on A4") << example("history-65.ini") << int(QPageSize::A4) << "(A4)" << QStringList()
                                       << "history: every whole period of us-returns.csv (1928-2024), oldest first"
                                       << 4;
    }
    void report_holds_the_core_figures() {
        QFETCH(QString, plan);
        QFETCH(int, paper);
        QFETCH(QString, paper_text);
        QFETCH(QStringList, amounts);
        QFETCH(QString, model);
        QFETCH(int, pages);
        QVERIFY(run_plan(plan));
        const QString name = QFileInfo(plan).fileName();
        const QString pdf = path("figures.pdf");
        QCOMPARE(report_write_pdf(pdf, QPageSize(QPageSize::PageSizeId(paper)), name, ReportDate), QString());
        QCOMPARE(report_pages(), pages);
        QCOMPARE(pdf_pages(pdf), pages);
        QVERIFY2(pdf_paper(pdf).endsWith(paper_text), qPrintable(pdf_paper(pdf)));
        const QString text = pdf_text(pdf);
        QVERIFY(!text.isEmpty());

        // Title block and footers.
        QVERIFY(text.contains(name));
        QVERIFY(text.contains("17 May 2031"));
        QVERIFY(has_row(text, {"Trials", QLocale(QLocale::English).toString(results_trials())}));
        // The years lived, from the first to the last of the plan.
        const QString years = QString("age %1 in %2 to age %3 in %4")
                                  .arg(params.start_age)
                                  .arg(params.start_year)
                                  .arg(params.end_age)
                                  .arg(params.start_year + (params.end_age - params.start_age));
        QVERIFY2(has_row(text, {"Years", years}), qPrintable(years));
        // The heads of the two tables of end estates.
        QVERIFY(has_row(text, {"Mode", "Smallest", "Largest", "Average", "Median"}));
        QVERIFY(has_row(text, {"Mode", "10 %", "25 %", "50 %", "75 %", "90 %"}));
        QVERIFY2(text.simplified().contains(model), qPrintable(model));
        for (int page = 1; page <= pages; ++page) QVERIFY(text.contains(QString("Page %1 of %2").arg(page).arg(pages)));

        // The money-left legend names every mode in full.
        const QString second = pdf_page_text(pdf, 2).simplified();
        for (const char* mode :
             {"Mode 0: the full amounts every year",
              "Mode 1: between the least and the full amounts as the return allows", "Mode 2: a two-year cash reserve"})
            QVERIFY2(second.contains(mode), mode);

        // Figures of the core's own, taken here from a copy of the results.
        const uint32_t n = num_results;
        QCOMPARE(n, results_trials());
        std::vector<SimResult> copy(results, results + n);
        ModeSummary sums[3];
        std::memcpy(sums, summaries, sizeof sums);
        for (ModeSummary& s : sums) s.median_known = false;
        fill_medians(sums, copy.data(), n);
        const char* names[3] = {"Mode 0 (normal)", "Mode 1 (integrated)", "Mode 2 (cache)"};
        for (int m = 0; m < 3; ++m) {
            const uint32_t rate = uint32_t(uint64_t(summaries[m].successes) * 100 / n);
            const QLocale en(QLocale::English);
            QVERIFY2(text.contains(QString("%1 of %2 trials end with money left.")
                                       .arg(en.toString(summaries[m].successes), en.toString(n))),
                     names[m]);
            QVERIFY2(QRegularExpression(QString("(^|\\s)%1%\\s+Mode %2 \\(").arg(rate).arg(m),
                                        QRegularExpression::MultilineOption)
                         .match(text)
                         .hasMatch(),
                     qPrintable(QString("rate %1 of mode %2").arg(rate).arg(m)));
            QVERIFY2(has_row(text, {names[m], amount(sums[m].min), amount(sums[m].max), amount(sums[m].avg),
                                    amount(sums[m].median)}),
                     names[m]);
            // 10 % and 90 % are the summary report's own rows; 25 % and 75 %
            // the trials at those places of the sorted end estates.
            PercentileRow rows[9];
            percentile_rows(copy.data(), n, m, rows);
            sort_results(copy.data(), n, m);
            const QStringList cells{names[m],
                                    amount(rows[0].estate),
                                    amount(copy[size_t(uint64_t(n) * 25 / 100)].estate[m]),
                                    amount(sums[m].median),
                                    amount(copy[size_t(uint64_t(n) * 75 / 100)].estate[m]),
                                    amount(rows[8].estate)};
            QVERIFY2(has_row(text, cells), qPrintable(cells.join(' ')));
        }
        // The inputs, amounts in the program's format, each named by its
        // label; a plan on a returns file leaves out the bands it does not
        // use, and one on history the number of simulations.
        for (const QString& a : amounts) QVERIFY2(text.contains(a), qPrintable(a));
        const bool band = params.return_model == RETURN_UNIFORM;
        const QString inputs = pdf_page_text(pdf, pages);
        QVERIFY(inputs.contains("The plan's inputs"));
        QCOMPARE(has_row(inputs, {"Number of simulations", QString::number(params.num_sims)}),
                 params.return_model != RETURN_HISTORY);
        const QString cat1 = QString::fromLatin1(params.cat1_expense_name);
        QVERIFY(has_row(inputs, {"Least spending, " + cat1, amount(params.cat1_expense_amount_min)}));
        QVERIFY(has_row(inputs, {"Full spending, " + cat1, amount(params.cat1_expense_amount_max)}));
        QVERIFY(has_row(inputs, {"Stash", amount(params.start_amount)}));
        QCOMPARE(has_row(inputs, {"Stage 1 average return", QString::asprintf("%.3f%%", params.mkt_return_avg1)}),
                 band);
        QCOMPARE(inputs.contains("range"), band);
        QVERIFY(has_row(inputs, {"Social security used", params.soc_sec_use ? "Yes" : "No"}));
        for (const char* word : {"TRUE", "FALSE", "num_sims", "start_amount", "cat1_expense", "mkt_return"})
            QVERIFY2(!text.contains(word), word);
        // Page 1 states the stash and the first year's spending.
        const QString first = pdf_page_text(pdf, 1);
        QVERIFY(has_row(first, {"Stash", amount(params.start_amount)}));
        const double full = double(params.cat1_expense_amount_max) + double(params.cat2_expense_amount_max) +
                            double(params.cat3_expense_amount_max);
        const double least = double(params.cat1_expense_amount_min) + double(params.cat2_expense_amount_min) +
                             double(params.cat3_expense_amount_min);
        const QString spending =
            QString("Spending %1 in the first year in full, at least %2").arg(amount(full), amount(least));
        QVERIFY2(first.simplified().contains(spending), qPrintable(spending));
    }

    // A model line of a returns file says whether its returns are nominal,
    // and nominal returns with spending that never grows say so.
    void model_line_names_nominal_returns_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("real");
        QTest::addColumn<float>("inflation");  // every expense inflation and the COLA
        QTest::addColumn<QString>("ending");
        const QString flat = "nominal returns (spending does not grow: check the inflation rates)";
        QTest::newRow("bootstrap, nominal, flat") << int(RETURN_BOOTSTRAP) << false << 0.0f << flat;
        QTest::newRow("history, nominal, flat") << int(RETURN_HISTORY) << false << 0.0f << flat;
        QTest::newRow("bootstrap, nominal, growing") << int(RETURN_BOOTSTRAP) << false << 2.5f << "nominal returns";
        QTest::newRow("history, real, flat")
            << int(RETURN_HISTORY) << true << 0.0f << "real returns (after the year's inflation)";
    }
    void model_line_names_nominal_returns() {
        QFETCH(int, model);
        QFETCH(bool, real);
        QFETCH(float, inflation);
        QFETCH(QString, ending);
        params.return_model = uint32_t(model);
        std::strcpy(params.returns_file, "us-returns.csv");
        params.returns_real = real;
        params.cat1_expense_inflation = params.cat2_expense_inflation = params.cat3_expense_inflation = inflation;
        params.soc_sec_inflation = inflation;
        QVERIFY2(report_return_model().endsWith(ending), qPrintable(report_return_model()));
        // One growing rate is enough.
        params.soc_sec_inflation = 1;
        QVERIFY(!report_return_model().contains("does not grow"));
    }

    // Each mode's rate is drawn green above 79 % and red at 79 % or less, as
    // the main window draws it: from the top of page 1, the three rates in
    // their colours (rates of 79, 80 and 100 % given to the modes here).
    void rates_are_green_above_79() {
        QVERIFY(run_plan(example("couple-62.ini")));
        const uint32_t n = results_trials();
        QVERIFY(n >= 100);
        const unsigned rates[3] = {79, 80, 100};
        for (int m = 0; m < 3; ++m) {
            summaries[m].successes = uint32_t((uint64_t(n) * rates[m] + 99) / 100);
            QCOMPARE(unsigned(success_percent(summaries[m].successes, n)), rates[m]);
        }
        const QString pdf = path("colours.pdf");
        QCOMPARE(report_write_pdf(pdf, QPageSize(QPageSize::A4), "couple-62.ini", ReportDate), QString());
        // Page 1 as pixels, without smoothing: the glyphs in their own colours.
        tool("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-aa", "no", "-aaVector", "no", "-png", "-singlefile", pdf,
                          path("page1")});
        const QImage page(path("page1.png"));
        QVERIFY(!page.isNull());
        // Rows of the left quarter holding green or red, in runs from the top.
        const QRgb green = qRgb(0x00, 0x80, 0x00), red = qRgb(0xFF, 0x00, 0x00);
        QStringList runs;
        for (int y = 0; y < page.height(); ++y) {
            QString here;
            for (int x = 0; x < page.width() / 4 && here.isEmpty(); ++x) {
                const QRgb c = page.pixel(x, y) | 0xFF000000u;
                if (c == green) here = "green";
                if (c == red) here = "red";
            }
            if (!here.isEmpty() && (runs.isEmpty() || runs.back() != here)) runs << here;
        }
        QVERIFY2(runs.size() >= 2, qPrintable(runs.join(' ')));
        QCOMPARE(runs.mid(0, 2), (QStringList{"red", "green"}));
    }

    // A run on history adds a page before the inputs: every period of each
    // mode, how many ran out, and each mode's worst and best starting years
    // with their end estates, all worked out here from the kept estates.
    void history_report_shows_every_period() {
        QVERIFY(run_plan(example("history-65.ini")));
        const TrialEstates& e = chart_figures().estates;
        QVERIFY(e.trials > 0 && e.years > 0);
        const int first_year = plan_returns.first_year;
        const QString pdf = path("history.pdf");
        QCOMPARE(report_write_pdf(pdf, QPageSize(QPageSize::A4), "history-65.ini", ReportDate), QString());
        QCOMPARE(pdf_pages(pdf), 4);
        const QString periods = pdf_page_text(pdf, 3);
        QVERIFY2(periods.contains("Every historical period"), qPrintable(periods));
        QVERIFY(periods.contains("Median period (from "));
        QVERIFY(periods.contains("Page 3 of 4"));
        const QString flat = periods.simplified();
        for (int m = 0; m < 3; ++m) {
            uint32_t failed = 0, worst = 0, best = 0;
            for (uint32_t t = 0; t < e.trials; ++t) {
                const float end = e.values[(size_t(t) * e.years + e.years - 1) * 3 + size_t(m)];
                failed += end <= 0;
                if (end < e.at(worst, e.years - 1, m)) worst = t;
                if (end > e.at(best, e.years - 1, m)) best = t;
            }
            const QString ran_out = QString("Every historical period: %1 of %2 ran out").arg(failed).arg(e.trials);
            QVERIFY2(flat.contains(ran_out), qPrintable(ran_out));
            const QString line = QString("Mode %1: worst start %2, end estate %3; best start %4, end estate %5")
                                     .arg(m)
                                     .arg(first_year + int(worst))
                                     .arg(chart_amount(e.at(worst, e.years - 1, m)))
                                     .arg(first_year + int(best))
                                     .arg(chart_amount(e.at(best, e.years - 1, m)));
            QVERIFY2(flat.contains(line), qPrintable(line));
        }
        // Each mode's chart names its mode; the inputs move to the last page.
        for (const char* mode : {"Mode 0: the full amounts every year", "Mode 2: a two-year cash reserve"})
            QVERIFY2(flat.contains(mode), mode);
        const QString inputs = pdf_page_text(pdf, 4);
        QVERIFY(inputs.contains("The plan's inputs"));
        QVERIFY(has_row(inputs, {"Returns model", "history"}));
        // The charts are vectors here too.
        QCOMPARE(tool("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).size(), 2);
    }

    // The charts are drawn as lines and text, not pictures: no image in the
    // file, and the axes' words are text that can be found.
    void charts_are_vectors() {
        QVERIFY(run_plan(example("couple-62.ini")));
        const QString pdf = path("vectors.pdf");
        QCOMPARE(report_write_pdf(pdf, QPageSize(QPageSize::A4), "couple-62.ini", ReportDate), QString());
        const QStringList images = tool("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(images.size(), 2);  // the list's two header lines only
        const QString text = pdf_text(pdf);
        for (const char* word : {"Trials with money left", "Median", "25-75 %", "5-95 %", "Age", "Year"})
            QVERIFY2(text.contains(word), word);
    }

    void paper_follows_the_locale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("paper");
        QTest::newRow("United States") << QLocale(QLocale::English, QLocale::UnitedStates) << int(QPageSize::Letter);
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << int(QPageSize::A4);
        QTest::newRow("United Kingdom") << QLocale(QLocale::English, QLocale::UnitedKingdom) << int(QPageSize::A4);
        QTest::newRow("France") << QLocale(QLocale::French, QLocale::France) << int(QPageSize::A4);
    }
    void paper_follows_the_locale() {
        QFETCH(QLocale, locale);
        QFETCH(int, paper);
        QCOMPARE(int(report_page_size(locale).id()), paper);
        // The export takes the default locale's paper.
        QLocale::setDefault(locale);
        QVERIFY(run_plan(example("couple-62.ini")));
        MainWindow w;
        const QString pdf = path("locale.pdf");
        chooser_queue_path(pdf);
        w.command(CMD_REPORT);
        QCOMPARE(shown_texts(), QStringList());
        QVERIFY2(pdf_paper(pdf).endsWith(paper == QPageSize::A4 ? "(A4)" : "(letter)"), qPrintable(pdf_paper(pdf)));
    }

    // Export proposes the plan's folder and name, writes the pages, and
    // says nothing when all went well; Print sends the same pages.
    void export_and_print_write_the_same_pages() {
        QVERIFY(run_plan(example("couple-62.ini")));
        MainWindow w;
        const QString exported = path("exported.pdf"), printed = path("printed.pdf");
        chooser_queue_path(exported);
        w.command(CMD_REPORT);
        QCOMPARE(chooser_requests().size(), size_t(1));
        QCOMPARE(chooser_requests()[0].proposed, QString(KV_EXAMPLES "/couple-62-report.pdf"));
        QCOMPARE(chooser_requests()[0].filter, QString("PDF documents (*.pdf)"));
        print_queue_answer(printed);
        w.command(CMD_PRINT);
        QCOMPARE(print_requests(), 1);
        QCOMPARE(shown_texts(), QStringList());
        QCOMPARE(pdf_pages(exported), ReportPages);
        QCOMPARE(pdf_pages(printed), ReportPages);
        const QString text = pdf_text(exported);
        QVERIFY(text.contains("couple-62.ini"));
        QCOMPARE(pdf_text(printed), text);

        // Cancelling either chooser writes nothing and says nothing.
        QFile::remove(exported);
        QFile::remove(printed);
        chooser_queue_path(QString());
        w.command(CMD_REPORT);
        print_queue_answer(QString());
        w.command(CMD_PRINT);
        QVERIFY(!QFileInfo::exists(exported));
        QVERIFY(!QFileInfo::exists(printed));
        QCOMPARE(shown_texts(), QStringList());
    }

    // Both commands need a current single run, as the save commands do, and
    // ask for no file or printer without one.
    void commands_refuse_without_a_single_run_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("state");
        for (int id : {int(CMD_REPORT), int(CMD_PRINT)}) {
            const char* what = id == CMD_REPORT ? "export" : "print";
            QTest::newRow(qPrintable(QString("%1, nothing run").arg(what))) << id << 0;
            QTest::newRow(qPrintable(QString("%1, a batch current").arg(what))) << id << 2;
            QTest::newRow(qPrintable(QString("%1, run then data form").arg(what))) << id << 3;
        }
    }
    void commands_refuse_without_a_single_run() {
        QFETCH(int, id);
        QFETCH(int, state);
        MainWindow w;
        if (state == 2) {
            QVERIFY(run_plan(example("couple-62.ini")));
            params.num_sims = 20;
            w.command(CMD_BATCH_RUN);
            w.waitForWork();
            QCOMPARE(int(SimRun), 2);
        } else if (state == 3) {
            QVERIFY(run_plan(example("couple-62.ini")));
            drive([&] { w.command(CMD_INPUT); }, [](QDialog* dlg) { dlg->reject(); });
        }
        msg_clear_shown();
        const QString pdf = path("refused.pdf");
        QFile::remove(pdf);
        chooser_queue_path(pdf);
        print_queue_answer(pdf);
        w.command(id);
        QCOMPARE(shown_texts(), QStringList{NeedRun});
        QVERIFY(msg_shown()[0].owned);
        QCOMPARE(msg_shown()[0].caption, QString(MainWinName));
        QVERIFY(chooser_requests().empty());
        QCOMPARE(print_requests(), 0);
        QVERIFY(!QFileInfo::exists(pdf));
    }

    // A report that cannot be written leaves the earlier file as it was,
    // leaves no partial file beside it, and says why.
    void failed_export_keeps_the_earlier_file_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("disk_full");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << "kept.pdf" << true << QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTest::newRow("no such folder") << "missing/kept.pdf" << false << QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("a folder in the way") << "folder.pdf" << false << QString::fromLocal8Bit(std::strerror(EISDIR));
    }
    void failed_export_keeps_the_earlier_file() {
        QFETCH(QString, name);
        QFETCH(bool, disk_full);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir("folder.pdf"));
        const QString target = folder.filePath(name);
        const QByteArray earlier = "%PDF-1.4 the earlier report\n";
        if (disk_full) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        const QStringList before =
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(run_plan(example("couple-62.ini")));
        MainWindow w;
        if (disk_full) safe_write_fail_after("kept.pdf", 1000);
        chooser_queue_path(target);
        w.command(CMD_REPORT);
        safe_write_fail_after(nullptr, 0);
        QCOMPARE(
            shown_texts(),
            QStringList{
                QString("The report could not be saved to \"%1\".\n%2").arg(QDir::toNativeSeparators(target), reason)});
        if (disk_full) QCOMPARE(read_bytes(target), earlier);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // The chooser may name the plan's own file: the report refuses to take
    // its place, and the plan stays as it was.
    void export_never_replaces_the_plan() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString plan = folder.filePath("plan.ini");
        QVERIFY(QFile::copy(example("couple-62.ini"), plan));
        const QByteArray before = read_bytes(plan);
        QVERIFY(run_plan(plan));
        MainWindow w;
        chooser_queue_path(plan);
        w.command(CMD_REPORT);
        QCOMPARE(shown_texts(), QStringList{QString("The report would replace the plan \"%1\" itself.\n"
                                                    "Choose another name for the report.")
                                                .arg(QDir::toNativeSeparators(plan))});
        QCOMPARE(read_bytes(plan), before);
    }

    // kestrovanda --report PLAN OUT: no window, no display needed; the exit
    // status and the message say what went wrong.
    void command_line_report_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString out = "out.pdf";
        // Written: the message column holds the locale, and the paper follows it.
        QTest::newRow("written in the United States")
            << QStringList{"--report", example("couple-62.ini"), out} << 0 << "en_US.UTF-8";
        QTest::newRow("written in Germany")
            << QStringList{"--report", example("couple-62.ini"), out} << 0 << "de_DE.UTF-8";
        QTest::newRow("history written") << QStringList{"--report", example("history-65.ini"), out} << 0
                                         << "en_US.UTF-8";
        QTest::newRow("no output named") << QStringList{"--report", example("couple-62.ini")} << 2
                                         << "kestrovanda: usage: kestrovanda --report PLAN.ini OUT.pdf\n";
        QTest::newRow("no such plan") << QStringList{"--report", "nowhere.ini", out} << 2
                                      << QString("kestrovanda: cannot open the plan \"nowhere.ini\": %1\n")
                                             .arg(QString::fromLocal8Bit(std::strerror(ENOENT)));
        QTest::newRow("malformed plan") << QStringList{"--report", "malformed.ini", out} << 2
                                        << "kestrovanda: the plan \"malformed.ini\" holds a malformed line (line 2)\n";
        QTest::newRow("values in error") << QStringList{"--report", "bad-values.ini", out} << 3
                                         << "kestrovanda: the plan \"bad-values.ini\" holds values in error; correct "
                                            "them in the program first\n";
        // The lines of the plan it does not read are named first, as the CLI names them.
        QTest::newRow("unknown key named")
            << QStringList{"--report", "misspelt.ini", out} << 3
            << "Warning: misspelt.ini, line 3: unknown key 'start_amout' (did you mean "
               "start_amount?)\nkestrovanda: the plan \"misspelt.ini\" holds values in error";
        QTest::newRow("over the plan itself")
            << QStringList{"--report", "logged.ini", "./logged.ini"} << 2
            << "kestrovanda: the report \"./logged.ini\" would replace the plan itself\n";
        QTest::newRow("run log in the way") << QStringList{"--report", "logged.ini", out} << 4 << "Simulation Errors!";
        QTest::newRow("cannot write") << QStringList{"--report", example("couple-62.ini"), "missing/out.pdf"} << 1
                                      << QString("kestrovanda: cannot write the report \"missing/out.pdf\": %1\n")
                                             .arg(QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
    void command_line_report() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        auto write = [&](const char* name, const QByteArray& text) {
            QFile f(work.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        QVERIFY(write("malformed.ini", "[Zelvaron]\nthis is no key and value\n"));
        QVERIFY(write("bad-values.ini", "[Zelvaron]\nnum_sims = many\n"));
        QVERIFY(write("misspelt.ini", "[Zelvaron]\nnum_sims = many\nstart_amout = 5\n"));
        const QByteArray logged = "[Zelvaron]\nnum_sims = 5\nlogs = Y\n";
        QVERIFY(write("logged.ini", logged));
        // The run log cannot be created where a folder bears its name.
        QVERIFY(QDir(work.path()).mkdir("Debug.txt"));
        const QByteArray earlier = "the earlier file\n";
        QVERIFY(write("out.pdf", earlier));

        QProcess p;
        p.setWorkingDirectory(work.path());
        // No display and no platform chosen: the report needs neither.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("LC_ALL", status == 0 ? message : QString("en_US.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(KV_PROGRAM, args);
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == status, qPrintable(err));
        const QString pdf = work.filePath("out.pdf");
        if (status == 0) {
            QVERIFY2(!err.contains("kestrovanda"), qPrintable(err));
            // A plan on history has its page of every period.
            const QString plan = QFileInfo(args[1]).fileName();
            QCOMPARE(pdf_pages(pdf), plan.startsWith("history") ? ReportPages + 1 : ReportPages);
            QVERIFY2(pdf_paper(pdf).endsWith(message.startsWith("en_US") ? "(letter)" : "(A4)"),
                     qPrintable(pdf_paper(pdf)));
            QVERIFY(pdf_text(pdf).contains(plan));
        } else {
            QVERIFY2(err.contains(message), qPrintable(err));
            QCOMPARE(read_bytes(pdf), earlier);
            QCOMPARE(read_bytes(work.filePath("logged.ini")), logged);
        }
    }
};

QTEST_MAIN(ReportPdfTest)
#include "report_pdf_test.moc"
