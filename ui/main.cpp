// main.cpp: the desktop program's entry: the main window and its event loop,
// or, given --report, a report of a plan written with no window shown.
#include <QApplication>

#include "Simulation.h"
#include "mainwindow.h"
#include "report_pdf.h"

int main(int argc, char** argv) {
    // A report needs no display: without a platform chosen, none is used.
    const bool report = report_requested(argc, argv);
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (report) {
        const int status = report_main(QCoreApplication::arguments());
        sims_done();
        return status;
    }
    int code;
    {
        MainWindow window;
        // The program ends with its main window, even while an About box is open.
        QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        window.show();
        code = app.exec();
    }
    sims_done();
    return code;
}
