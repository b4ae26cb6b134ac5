// mkhelp.cpp: turns the user guide (HTML) into the PDF that "Contents" in the
// Help menu opens. Run at build time: mkhelp guide.html "Zelvaron Help.pdf".
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

int main(int argc, char** argv) {
    // Laying out text needs the fonts of a GUI application; the build runs
    // this on the offscreen platform, without a display.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkhelp GUIDE.html OUTPUT.pdf\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "mkhelp: %s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    QTextDocument doc;
    // Pictures are PNG files beside the guide, named without a folder.
    const QDir folder = QFileInfo(in).absoluteDir();
    for (const QString& name : folder.entryList({"*.png"}, QDir::Files))
        doc.addResource(QTextDocument::ImageResource, QUrl(name), QImage(folder.filePath(name)));
    doc.setHtml(QString::fromUtf8(in.readAll()));

    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle("Kestrovanda Help");
    pdf.setCreator("Kestrovanda");
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                  QPageLayout::Millimeter));
    doc.print(&pdf);

    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.exists() || out.size() == 0) {
        std::fprintf(stderr, "mkhelp: %s was not written\n", argv[2]);
        return 1;
    }
    return 0;
}
