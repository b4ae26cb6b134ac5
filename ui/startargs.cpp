// startargs.cpp: the desktop program's command line.
#include "startargs.h"

namespace {

// The option table serves both the parser and the help text, so a new row appears in the help at
// once, but its action still needs a case in parse_start_args. The parser walks the arguments
// once, gathering plan names and the first bad option. Help and version return from inside the
// loop, while errors wait until its end.
enum class Option { Help, Version, Report };

// The options, one row each; the help text lists them in this order.
struct OptionRow {
    Option option;
    const char* name;    // "--name"
    const char* alias;   // "-x", or nullptr
    const char* values;  // what follows the option, for the help; nullptr: nothing
    const char* help;
};

const OptionRow option_rows[] = {
    {Option::Help, "--help", "-h", nullptr, "print this help and end"},
    {Option::Version, "--version", "-v", nullptr, "print the program's version and end"},
    // Read by the report's own entry (report_pdf.h) when it comes first.
    {Option::Report, "--report", nullptr, "PLAN.ini OUT.pdf",
     "run PLAN.ini once and write its report to OUT.pdf; no window"},
};

// Names match whole and in exact case, so "--help=x" is unknown. The pointer leads into the static
// table and stays valid.
const OptionRow* find_option(const QString& arg) {
    for (const OptionRow& row : option_rows)
        if (arg == QLatin1String(row.name) || (row.alias && arg == QLatin1String(row.alias))) return &row;
    return nullptr;
}

const char* const Usage =
    "Usage: kestrovanda [PLAN.ini]\n"
    "       kestrovanda --report PLAN.ini OUT.pdf\n"
    "       kestrovanda --help | --version\n";

StartRequest fail(const QString& why) {
    // Both texts go into one arg call, so a "%2" inside a mistyped option is printed as typed
    // instead of being replaced by the usage.
    return {
        StartAction::Fail,
        QString("kestrovanda: %1\n%2Try 'kestrovanda --help' for more information.\n").arg(why, QLatin1String(Usage)),
        QString()};
}

}  // namespace

QString start_help_text() {
    QString text = QLatin1String(Usage);
    text +=
        "\n"
        "Kestrovanda plays a retirement through thousands of times, with a random\n"
        "market return for every year, under three spending modes side by side,\n"
        "and shows how often the money lasts.\n"
        "\n"
        "PLAN.ini is opened at start as File > Open Source Data opens it.\n"
        "\n"
        "Options:\n";
    for (const OptionRow& row : option_rows) {
        // Four spaces stand in for "-h, ", which keeps the long names in one column.
        QString names = row.alias ? QString("%1, %2").arg(row.alias, row.name) : QString("    %1").arg(row.name);
        if (row.values) names += QString(" %1").arg(row.values);
        // A width of -30 pads on the right. The --report entry takes 29 characters; one longer
        // than 30 would not be cut but would push its help text out of line.
        text += QString("  %1  %2\n").arg(names, -30).arg(row.help);
    }
    text +=
        "\n"
        "Environment: KESTROVANDA_NO_SETTINGS=1 keeps the program from reading or\n"
        "writing its settings (the recent plans, the last folder, the charts' size).\n";
    return text;
}

QString start_version_text() { return QStringLiteral("kestrovanda " KV_VERSION "\n"); }

StartRequest parse_start_args(const QStringList& args) {
    QStringList plans;
    QString bad_option;
    bool options_ended = false;
    for (const QString& arg : args) {
        if (!options_ended && arg == QLatin1String("--")) {
            options_ended = true;
            continue;
        }
        // A lone "-" and an empty argument pass on as plan names.
        if (!options_ended && arg.startsWith('-') && arg != QLatin1String("-")) {
            const OptionRow* row = find_option(arg);
            if (!row) {
                // The loop goes on after a bad option so that a later --help can still win; only
                // the first bad one is reported.
                if (bad_option.isEmpty()) bad_option = arg;
                continue;
            }
            switch (row->option) {
                case Option::Help:
                    return {StartAction::Print, start_help_text(), QString()};
                case Option::Version:
                    return {StartAction::Print, start_version_text(), QString()};
                case Option::Report:
                    // Reaching this case makes --report a bad option, which gets its own message
                    // after the loop.
                    if (bad_option.isEmpty()) bad_option = arg;
                    break;
            }
            continue;
        }
        plans << arg;
    }
    if (bad_option == QLatin1String("--report"))
        return fail("--report comes first, followed by the plan and the report's file");
    // Options are judged before plans: "a.ini b.ini --x" complains about --x, not about two plans.
    if (!bad_option.isEmpty()) return fail(QString("unknown option '%1'").arg(bad_option));
    if (plans.size() > 1) return fail(QString("one plan at most, %1 were given").arg(plans.size()));
    // An empty name is refused here because an empty plan in the request means that none was
    // given.
    if (!plans.isEmpty() && plans.first().isEmpty()) return fail("the plan's name is empty");
    return {StartAction::Window, QString(), plans.value(0)};
}
