// main.cpp: the desktop program's entry: the main window and its event loop.
#include <QApplication>

#include "Simulation.h"
#include "mainwindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
