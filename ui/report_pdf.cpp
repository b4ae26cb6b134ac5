// report_pdf.cpp: the printed report: its three pages (four after a run on
// history) laid out in points on any paged device, the charts drawn as
// vectors by the charts window's own code, and the commands and command line
// that write or print it.
#include "report_pdf.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "Simulation.h"
#include "charts.h"
#include "choosers.h"
#include "crt.h"
#include "gooey.h"
#include "ini.h"
#include "labels.h"
#include "msgbox.h"
#include "paint.h"
#include "params.h"
#include "params_flows.h"
#include "report_pages.h"
#include "reports.h"
#include "returns_plan.h"
#include "safe_write.h"
#include "util.h"
#include "yearly.h"

namespace {

const char* const NeedRun = MSG_NEED_SINGLE_RUN;

QColor rgb_colour(uint32_t rgb) { return QColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

// Measures the report's texts for the layout and draws its pages, in points
// from the top-left corner of the printable area, in the device's own units.
class Sheet : public ReportMeasure {
public:
    Sheet(QPainter& painter, QPagedPaintDevice* device) : p_(painter) {
        u_ = device->logicalDpiY() / 72.0;
        const QRect area = device->pageLayout().paintRectPixels(device->logicalDpiX());
        width_ = area.width() / u_;
        height_ = area.height() / u_;
    }

    double width() const { return width_; }
    double height() const { return height_; }

    double text_height(const std::string& text, double w, double size, bool bold) const override {
        p_.setFont(font(size, bold));
        return p_.boundingRect(box(0, 0, w, 2000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                               QString::fromStdString(text))
                   .height() /
               u_;
    }
    double text_width(const std::string& text, double size, bool bold) const override {
        return QFontMetricsF(font(size, bold), p_.device()).horizontalAdvance(QString::fromStdString(text)) / u_;
    }
    std::string local_text(const char* bytes) const override { return QString::fromLocal8Bit(bytes).toStdString(); }

    // Draws one page's records; its charts are those of `charts`.
    void draw(const std::vector<ReportOp>& ops, ChartsWindow& charts) {
        for (const ReportOp& op : ops) {
            switch (op.kind) {
                case ReportOp::Text: {
                    p_.setFont(font(op.size, op.bold));
                    p_.setPen(rgb_colour(op.rgb));
                    const int flags = (op.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextWordWrap;
                    p_.drawText(box(op.x, op.y, op.w, op.h + 1), flags, QString::fromStdString(op.text));
                    break;
                }
                case ReportOp::Rule:
                    p_.setPen(QPen(rgb_colour(op.rgb), op.h * u_));
                    p_.drawLine(QPointF(op.x * u_, op.y * u_), QPointF((op.x + op.w) * u_, op.y * u_));
                    break;
                case ReportOp::Chart: {
                    QChartView* view = charts.moneyLeftChart();
                    if (op.view == CHART_ESTATE) view = charts.estateChart(op.mode);
                    if (op.view == CHART_PERIODS) {
                        charts.setPeriodsMode(op.mode);
                        view = charts.periodsChart();
                    }
                    chart(view, op, QSizeF(op.laid_w, op.laid_h));
                    break;
                }
            }
        }
    }

private:
    QRectF box(double x, double y, double w, double h) const { return QRectF(x * u_, y * u_, w * u_, h * u_); }

    static QFont font(double size, bool bold) {
        QFont f = QApplication::font();
        f.setPointSizeF(size);
        f.setBold(bold);
        // No ligatures: a "fi" drawn as one glyph is not found by a search
        // for "first". Any letter spacing at all turns them off; this one is
        // a sixty-fourth of a device pixel.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
        return f;
    }

    // A chart of the charts window drawn into the box, as vectors: its
    // scene painted through the painter, scaled from the size it was laid
    // out at to the box.
    void chart(QChartView* view, const ReportOp& op, const QSizeF& laid_out) {
        QChart* c = view->chart();
        paper_fonts(c);
        c->resize(laid_out);
        if (c->layout()) c->layout()->activate();
        view->scene()->setSceneRect(QRectF(QPointF(0, 0), laid_out));
        view->scene()->render(&p_, box(op.x, op.y, op.w, op.h), QRectF(QPointF(0, 0), laid_out), Qt::KeepAspectRatio);
    }

    // Chart texts are sized in points for the screen they were laid out
    // for; a painter resolves points at its own device's resolution, so
    // on paper they are fixed to the same number of screen pixels first.
    static void paper_fonts(QChart* c) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        auto fixed = [dpi](QFont f) {
            if (f.pointSizeF() > 0) f.setPixelSize(qMax(1, qRound(f.pointSizeF() * dpi / 72.0)));
            return f;
        };
        c->setTitleFont(fixed(c->titleFont()));
        c->legend()->setFont(fixed(c->legend()->font()));
        for (QAbstractAxis* axis : c->axes()) {
            axis->setLabelsFont(fixed(axis->labelsFont()));
            axis->setTitleFont(fixed(axis->titleFont()));
        }
    }

    QPainter& p_;
    double u_ = 1;
    double width_ = 0, height_ = 0;
};

// Whether `path` names the existing file `plan` (through any links).
bool is_the_plan(const QString& path, const QString& plan) {
    const QFileInfo a(path), b(plan);
    return !plan.isEmpty() && a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

}  // namespace

QPageSize report_page_size(const QLocale& locale) {
    return QPageSize(locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
}

int report_pages() { return report_page_count(); }

bool report_ready() { return report_is_ready(); }

QString report_plan_name() {
    const QString name = QFileInfo(QFile::decodeName(srcfile)).fileName();
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

QString report_return_model() {
    return QString::fromStdString(report_model_text(QString::fromLocal8Bit(params.returns_file).toStdString()));
}

bool report_draw(QPagedPaintDevice* device, const QString& plan, const QDate& date) {
    if (!report_ready()) return false;
    // The charts window's charts of the same figures, never shown.
    ChartsWindow charts;
    charts.setEstateMode(ChartsWindow::AllModes);
    QPainter painter;
    if (!painter.begin(device)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    Sheet sheet(painter, device);
    const auto pages = report_layout(sheet.width(), sheet.height(), plan.toStdString(),
                                     report_date_text(date.year(), date.month(), date.day()), sheet);
    for (size_t page = 0; page < pages.size(); ++page) {
        if (page > 0) device->newPage();
        sheet.draw(pages[page], charts);
    }
    return painter.end();
}

QString report_write_pdf(const QString& path, const QPageSize& size, const QString& plan, const QDate& date) {
    if (!report_ready()) return NeedRun;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(size);
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(QString("%1: retirement plan report").arg(plan));
        writer.setCreator("Kestrovanda");
        if (!report_draw(&writer, plan, date)) return "The report could not be drawn.";
    }
    // Whole or not at all, through the same writer as every other file.
    const QByteArray name = QFile::encodeName(path);
    SafeFile file;
    if (safe_open(&file, name.constData()) != 0) return QString::fromLocal8Bit(std::strerror(errno));
#ifdef _WIN32
    _setmode(_fileno(file.stream), _O_BINARY);  // a PDF is bytes, not lines
#endif
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file.stream);
    if (safe_commit(&file) != 0) {
        const int why = errno;
        safe_discard(&file);
        return QString::fromLocal8Bit(std::strerror(why));
    }
    return QString();
}

void report_export(QWidget* owner) {
    if (!report_ready()) {
        msg_box(owner, NeedRun, MainWinName);
        return;
    }
    const QString plan = QFile::decodeName(srcfile);
    const QString base = plan.isEmpty() ? QString("report.pdf") : QFileInfo(plan).completeBaseName() + "-report.pdf";
    const QString proposed = plan.isEmpty() ? base : QFileInfo(plan).dir().filePath(base);
    const QString path = choose_save_file(owner, proposed, "PDF documents (*.pdf)");
    if (path.isEmpty()) return;
    // A report never takes the place of the plan it tells about.
    if (is_the_plan(path, plan)) {
        msg_box(owner, QString(MSG_REPORT_REPLACES_PLAN).arg(QDir::toNativeSeparators(path)), MainWinName);
        return;
    }
    const QString why = report_write_pdf(path, report_page_size(QLocale()), report_plan_name(), QDate::currentDate());
    if (!why.isEmpty())
        msg_box(owner, QString(MSG_REPORT_NOT_SAVED).arg(QDir::toNativeSeparators(path), why), MainWinName);
}

void report_print(QWidget* owner) {
    if (!report_ready()) {
        msg_box(owner, NeedRun, MainWinName);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(report_page_size(QLocale()));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(QString("%1: retirement plan report").arg(report_plan_name()));
    if (!choose_printer(owner, &printer)) return;
    if (!report_draw(&printer, report_plan_name(), QDate::currentDate()))
        msg_box(owner, MSG_REPORT_NOT_PRINTED, MainWinName);
}

bool report_requested(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "--report") == 0; }

namespace {

int fail(int status, const QString& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "kestrovanda: %s\n", text.toLocal8Bit().constData());
    return status;
}

}  // namespace

int report_main(const QStringList& args) {
    if (args.size() != 4 || args[1] != "--report") return fail(2, "usage: kestrovanda --report PLAN.ini OUT.pdf");
    const QString plan = args[2], out = args[3];
    if (QFileInfo(plan).isDir()) return fail(2, QString("cannot read the plan \"%1\": it is a folder").arg(plan));
    if (is_the_plan(out, plan))
        return fail(2, QString("the report \"%1\" would replace the plan itself").arg(QDir::toNativeSeparators(out)));

    init_params();
    errno = 0;
    const unsigned char rc = read_params(QFile::encodeName(plan).constData(), 1);
    const int why = errno;
    // The lines of the plan the program does not read are named, as the
    // command-line program names them.
    if (rc == 0 || rc == 100 || rc == 101)
        for (const std::string& w : plan_warnings(QFile::encodeName(plan).constData()))
            std::fprintf(stderr, "Warning: %s\n", w.c_str());
    switch (rc) {
        case 0:
            break;
        case 1:
            return fail(2,
                        QString("cannot open the plan \"%1\": %2")
                            .arg(plan, why ? QString::fromLocal8Bit(std::strerror(why)) : QString("cannot be read")));
        case 2:
            return fail(2, QString("the plan \"%1\" holds a malformed line (line %2)").arg(plan).arg(INI_ErrorLine()));
        default:
            return fail(3,
                        QString("the plan \"%1\" holds values in error; correct them in the program first").arg(plan));
    }

    // A run on history keeps every period's estates for the Periods page.
    std::vector<YearFigures> years;
    TrialEstates estates;
    crt_clear_error();
    if (run_sims_years(&years, &estates) != 0)
        return fail(4, QString("Simulation Errors!\nkestrovanda: the run of \"%1\" failed%2")
                           .arg(plan, *crt_last_error() ? QString("; the reason is above") : QString()));
    SimRun = 1;
    charts_take_run(std::move(years), std::move(estates));

    const QString written =
        report_write_pdf(out, report_page_size(QLocale()), QFileInfo(plan).fileName(), QDate::currentDate());
    if (!written.isEmpty())
        return fail(1, QString("cannot write the report \"%1\": %2").arg(QDir::toNativeSeparators(out), written));
    return 0;
}
