// mime_type_test.cpp: the file type of plans as the desktop's MIME database
// reads it from share/linux/kestrovanda-plan.xml: a file is a plan by the
// section line near its start, whatever its name; other .ini files are not.
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char* const PlanType = "application/x-kestrovanda-plan";

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class MimeTypeTest : public QObject {
    Q_OBJECT

public:
    explicit MimeTypeTest(const QString& files) : files_(files) {}

private:
    QString files_;

private slots:
    void plans_by_content_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("plan");
        const QByteArray example = read_file(QString(KV_SOURCE_DIR) + "/examples/couple-62.ini");
        QVERIFY(example.contains("[Zelvaron]"));
        const QByteArray comments = QByteArray("# a plan with a long header\n").repeated(30);  // 840 bytes
        QTest::newRow("a shipped example") << "couple.ini" << example << true;
        QTest::newRow("a plan saved without .ini") << "retire2" << example << true;
        QTest::newRow("the section line after a long header")
            << "long.ini" << comments + "[Zelvaron]\nstart_amount = 1\n"
            << true;
        QTest::newRow("another program's .ini") << "other.ini" << QByteArray("[Settings]\nkey=1\n") << false;
        QTest::newRow("our section line far down another file")
            << "far.ini" << QByteArray("# x\n").repeated(400) + "[Zelvaron]\n"
            << false;
    }
    void plans_by_content() {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(bool, plan);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        const QMimeType type = QMimeDatabase().mimeTypeForFile(f.fileName());
        QCOMPARE(type.name() == PlanType, plan);
        if (plan) QVERIFY(type.inherits("text/plain"));
    }

    // The desktop entry opens a file with %f and declares the type the MIME
    // file defines.
    void desktop_entry_declares_the_type() {
        const QString entry =
            QString::fromUtf8(read_file(QString(KV_SOURCE_DIR) + "/share/linux/org.example.kestrovanda.desktop"));
        const QRegularExpressionMatch mime =
            QRegularExpression("^MimeType=(.*)$", QRegularExpression::MultilineOption).match(entry);
        QVERIFY(mime.hasMatch());
        QCOMPARE(mime.captured(1).split(';', Qt::SkipEmptyParts), QStringList{PlanType});
        QVERIFY(QMimeDatabase().mimeTypeForName(PlanType).isValid());
        QVERIFY(
            QRegularExpression("^Exec=kestrovanda %f$", QRegularExpression::MultilineOption).match(entry).hasMatch());
    }
};

// The database is read once per process: the type's file is put where the
// desktop looks (XDG_DATA_HOME/mime/packages) before anything asks it.
int main(int argc, char** argv) {
    QTemporaryDir data;
    if (!data.isValid() || !QDir().mkpath(data.filePath("mime/packages")) ||
        !QFile::copy(QString(KV_SOURCE_DIR) + "/share/linux/kestrovanda-plan.xml",
                     data.filePath("mime/packages/kestrovanda-plan.xml")))
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QCoreApplication app(argc, argv);
    MimeTypeTest test(data.path());
    return QTest::qExec(&test, argc, argv);
}

#include "mime_type_test.moc"
