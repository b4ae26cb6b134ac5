// start_args_test.cpp: the desktop program's command line: what each form of
// it asks for, and the program itself answering --help, --version and wrong
// command lines without a display, and opening a plan named at start.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include "startargs.h"

namespace {

// The help must begin with this text and each failure message contains it, letter for letter, so a
// change to the program's usage lines has to be made here too.
const char* const Usage =
    "Usage: kestrovanda [PLAN.ini]\n"
    "       kestrovanda --report PLAN.ini OUT.pdf\n"
    "       kestrovanda --help | --version\n";

// Builds the whole message: the reason, the usage lines and the hint. Both values are filled in by
// one arg() call, so a percent sign in the reason is not taken for a placeholder.
QString failure(const QString& why) {
    return QString("kestrovanda: %1\n%2Try 'kestrovanda --help' for more information.\n").arg(why, Usage);
}

// The program's environment with no display at all: neither X11 nor Wayland,
// nor the offscreen platform the tests otherwise run on.
QProcessEnvironment without_display() {
    // Starts from the real environment, so the program still finds its libraries, and then takes
    // away only what could give it a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("KESTROVANDA_NO_SETTINGS", "1");
    return env;
}

}  // namespace

// The parse tests call the parser directly; the others start the built program and look at its
// output and exit code.
class StartArgsTest : public QObject {
    Q_OBJECT

private slots:
    // The action is stored as an int, and parse() converts the parser's answer the same way before
    // comparing.
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");  // StartAction
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("text");  // "help", "version", or the exact text
        QTest::newRow("nothing: the window") << QStringList{} << int(StartAction::Window) << ""
                                             << "";
        QTest::newRow("a plan") << QStringList{"couple-62.ini"} << int(StartAction::Window) << "couple-62.ini"
                                << "";
        QTest::newRow("a plan with blanks")
            << QStringList{"/tmp/my plans/a b.ini"} << int(StartAction::Window) << "/tmp/my plans/a b.ini"
            << "";
        // After "--" a leading dash no longer marks an option, which is the way to open a plan
        // with such a name.
        QTest::newRow("a plan after --") << QStringList{"--", "-odd.ini"} << int(StartAction::Window) << "-odd.ini"
                                         << "";
        QTest::newRow("--help") << QStringList{"--help"} << int(StartAction::Print) << ""
                                << "help";
        QTest::newRow("-h") << QStringList{"-h"} << int(StartAction::Print) << ""
                            << "help";
        QTest::newRow("--version") << QStringList{"--version"} << int(StartAction::Print) << ""
                                   << "version";
        QTest::newRow("-v") << QStringList{"-v"} << int(StartAction::Print) << ""
                            << "version";
        // Two plans alone are an error, so the parser may not report that before it has looked at
        // the remaining arguments.
        QTest::newRow("--help wins over two plans")
            << QStringList{"a.ini", "b.ini", "--help"} << int(StartAction::Print) << ""
            << "help";
        // The same holds for an unknown option: the request that follows it still wins.
        QTest::newRow("--version wins over an unknown option")
            << QStringList{"--bogus", "--version"} << int(StartAction::Print) << ""
            << "version";
        QTest::newRow("two plans") << QStringList{"a.ini", "b.ini"} << int(StartAction::Fail) << ""
                                   << failure("one plan at most, 2 were given");
        QTest::newRow("three plans") << QStringList{"a.ini", "b.ini", "c.ini"} << int(StartAction::Fail) << ""
                                     << failure("one plan at most, 3 were given");
        QTest::newRow("an unknown option")
            << QStringList{"--open", "a.ini"} << int(StartAction::Fail) << "" << failure("unknown option '--open'");
        // The precedence of --help ends at "--"; from there on it is an ordinary file name.
        QTest::newRow("--help after -- is a plan")
            << QStringList{"--", "--help"} << int(StartAction::Window) << "--help"
            << "";
        // The option is known but out of place, so it gets its own message instead of "unknown
        // option".
        QTest::newRow("--report not first")
            << QStringList{"a.ini", "--report", "b.pdf"} << int(StartAction::Fail) << ""
            << failure("--report comes first, followed by the plan and the report's file");
        // One empty argument is not the same as no arguments: the first fails, the second opens
        // the window.
        QTest::newRow("an empty name") << QStringList{""} << int(StartAction::Fail) << ""
                                       << failure("the plan's name is empty");
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, plan);
        QFETCH(QString, text);
        const StartRequest r = parse_start_args(args);
        QCOMPARE(int(r.action), action);
        QCOMPARE(r.plan, plan);
        // "help" and "version" are markers for long or changing texts. Anything else is compared
        // as it stands, including the empty text of the rows that open the window.
        if (text == "help")
            QCOMPARE(r.text, start_help_text());
        else if (text == "version")
            QCOMPARE(r.text, QString("kestrovanda %1\n").arg(KV_VERSION));
        else
            QCOMPARE(r.text, text);
    }

    // The help names every option and the environment variable.
    void help_lists_the_options() {
        const QString help = start_help_text();
        QVERIFY(help.startsWith(Usage));
        for (const char* part :
             {"-h, --help", "-v, --version", "--report PLAN.ini OUT.pdf", "KESTROVANDA_NO_SETTINGS=1"})
            QVERIFY2(help.contains(part), part);
    }

    // The program answers these without a display, and shows no window.
    void program_without_display_data() {
        // Answers go to standard output with status 0, errors to standard error with status 2, and
        // the other stream must stay empty.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QString("kestrovanda %1\n").arg(KV_VERSION)
                                   << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << start_help_text() << "";
        QTest::newRow("two plans") << QStringList{"a.ini", "b.ini"} << 2 << ""
                                   << failure("one plan at most, 2 were given");
    }
    void program_without_display() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess p;
        p.setProcessEnvironment(without_display());
        p.start(KV_PROGRAM, args);
        // False after 60 seconds or if the program did not start, so a program that opened a
        // window and waited would fail here.
        QVERIFY(p.waitForFinished(60000));
        // Checked first, because the exit code means something only if the program did not crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        // Both streams must match in full, so even a stray warning makes the test fail.
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()), out);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()), err);
    }

    // Named on the command line (here relative to the program's current
    // folder), the plan is read at start, under its full path.
    void program_opens_the_plan_it_is_given() {
        // The folder is deleted when this object goes out of scope. The process is declared after
        // it and so is destroyed first.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString plan = dir.filePath("start plan.ini");
        QVERIFY(QFile::copy(QString(KV_SOURCE_DIR) + "/examples/couple-62.ini", plan));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The program has to open its window here, and this platform lets it do so without a
        // display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KESTROVANDA_NO_SETTINGS", "1");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(KV_PROGRAM, {"start plan.ini"});
        QVERIFY(p.waitForStarted(60000));
        // The name is given relative to the working folder, but the message must show the full
        // path. encodeName turns it into the bytes used for file names, to compare with raw
        // output.
        const QByteArray expected = "Reading parameter file \"" + QFile::encodeName(plan) + "\"...";
        QByteArray out;
        // The message may arrive in pieces, so the output is gathered until it is complete. The
        // loop also ends when the program exits or stays silent for 60 seconds.
        while (!out.contains(expected) && p.state() == QProcess::Running && p.waitForReadyRead(60000))
            out += p.readAllStandardOutput();
        // With its window open the program would keep running, so it is stopped. The result is
        // checked only afterwards, so a failure leaves no process behind.
        p.kill();
        p.waitForFinished(60000);
        QVERIFY2(out.contains(expected), out.constData());
    }
};

// The test itself shows nothing and needs no display; windows belong to the program it starts.
QTEST_GUILESS_MAIN(StartArgsTest)
#include "start_args_test.moc"
