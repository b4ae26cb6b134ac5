// main.cpp: the desktop program's entry: its command line, the main window
// and its event loop, or, given --report, a report of a plan written with no
// window shown.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "Simulation.h"
#include "mainwindow.h"
#include "report_pdf.h"
#include "settings.h"
#include "startargs.h"

namespace {

// Prints what the command line asked for; the exit status.
int answer(const StartRequest& request) {
    const QByteArray text = request.text.toLocal8Bit();
    std::fputs(text.constData(), request.action == StartAction::Print ? stdout : stderr);
    return request.action == StartAction::Print ? 0 : 2;
}

bool any_option(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // A report needs no display: without a platform chosen, none is used.
    if (report_requested(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const int status = report_main(QCoreApplication::arguments());
        sims_done();
        return status;
    }

    // --help, --version and a command line of plain names that is wrong need
    // no display: they are answered before the toolkit starts. Anything with
    // an option waits until the toolkit has taken its own options (-platform...).
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    const StartRequest early = parse_start_args(raw);
    if (early.action == StartAction::Print || (early.action == StartAction::Fail && !any_option(argc, argv)))
        return answer(early);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(SettingsOrganisation);
    QCoreApplication::setApplicationName(SettingsApplication);
    QCoreApplication::setApplicationVersion(KV_VERSION);
    QGuiApplication::setDesktopFileName("org.example.kestrovanda");
    QApplication::setWindowIcon(MainWindow::programIcon());
    const StartRequest request = parse_start_args(app.arguments().mid(1));
    if (request.action != StartAction::Window) return answer(request);

    int code;
    {
        MainWindow window;
        // The program ends with its main window, even while an About box is open.
        QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        window.show();
        // The plan named on the command line opens once the window is up, so
        // that its messages appear over it.
        if (!request.plan.isEmpty())
            QTimer::singleShot(0, &window, [&window, &request] {
                window.openPlan(request.plan);
                std::fflush(stdout);
            });
        code = app.exec();
    }
    sims_done();
    return code;
}
