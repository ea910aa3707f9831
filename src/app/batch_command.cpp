/*
 * Runs one backup or restore from the command line, without a window, and returns the exit status.
 * Parsing is driven by one option table, which also supplies the help text, and looks at no file.
 * Only then are the drives and settings prepared, and the typed names turned into full DOS paths,
 * checked on the host and packed into a request for core to run. The steps that build a request
 * share one rule: whoever finds the problem says it and returns nullopt, and the callers just pass
 * nullopt up until it becomes the usage status.
 */
#include "app/batch_command.h"

#include <QFile>
#include <cstdio>
#include <filesystem>

#include "app/password_source.h"
#include "app/startup.h"
#include "core/runlock.h"
#include "config/settingsfile.h"
#include "core/batchrun.h"
#include "core/shared.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "selection/savedlist.h"

namespace app {

namespace {

using Mode = BatchCommand::Mode;

// Bits, so ForBoth is 1 | 2 = 3. The parser tests them with &, while the help compares whole
// values to list each row under one heading.
enum Modes { ForBackup = 1, ForRestore = 2, ForBoth = 3 };

// One option of the command line: its name, the value it takes (nullptr = none), where it
// applies, its line of help, and what it sets.
struct OptionRow {
    const char* name;
    // Also the placeholder shown in the help and in the "needs a value" message. With nullptr,
    // "--name=x" is refused.
    const char* value;
    int modes;
    const char* help;
    // False means the value is not known and ends the parse with an error. Being a plain function
    // pointer, it takes only lambdas without captures.
    bool (*apply)(BatchCommand& c, const QString& value);
};

// The compression dialog's five levels, by the names --compression takes.
constexpr const char* kCompressionNames[] = {"none", "super-fast", "fast", "normal", "extra"};

// The level is the index of the name, so "fast" gives 2; reordering the names would change what is
// sent to the archiver. The match is exact, and an unknown name leaves c.compression unset.
bool setCompression(BatchCommand& c, const QString& v) {
    for (int level = 0; level < int(std::size(kCompressionNames)); ++level)
        if (v == QLatin1String(kCompressionNames[level])) {
            c.compression = level;
            return true;
        }
    return false;
}

// Row order is the order in the help. A switch that sets true may return the assignment itself;
// one that sets false needs its own "return true", or the parser would take the false for a
// refusal.
constexpr OptionRow kOptions[] = {
    {"--list", "NAME.SAV", ForBackup,
     "the entries of a saved \"More files\" list (a bare name: c:\\tolvane\\)",
     [](BatchCommand& c, const QString& v) { c.listFile = v; return true; }},
    {"--files", "SPEC", ForBackup,
     "one file specification (c:\\docs\\*.txt, ~/docs/*.txt, a directory)",
     [](BatchCommand& c, const QString& v) { c.fileSpec = v; return true; }},
    {"--recurse", nullptr, ForBackup, "Recurse subdirectories",
     [](BatchCommand& c, const QString&) { return c.recurse = true; }},
    {"--store-paths", nullptr, ForBackup, "Store pathnames (the default)",
     [](BatchCommand& c, const QString&) { return c.storePaths = true; }},
    {"--no-store-paths", nullptr, ForBackup, "do not Store pathnames",
     [](BatchCommand& c, const QString&) { c.storePaths = false; return true; }},
    {"--update", nullptr, ForBackup, "Update archive",
     [](BatchCommand& c, const QString&) { return c.update = true; }},
    {"--delete-after", nullptr, ForBackup,
     "Delete files after backup (once they are in the archive)",
     [](BatchCommand& c, const QString&) { return c.deleteAfter = true; }},
    {"--comment", "FILE", ForBackup, "Add ZIP comment: the text of FILE",
     [](BatchCommand& c, const QString& v) { c.commentFile = v; return true; }},
    {"--compression", "LEVEL", ForBackup,
     "none, super-fast, fast, normal, extra (default: as configured)", setCompression},
    {"--zip20-encryption", nullptr, ForBackup,
     "Old ZIP 2.0 encryption (for old unzip programs) instead of AES-256; weak",
     [](BatchCommand& c, const QString&) { return c.zip20Encryption = true; }},
    {"--newer", nullptr, ForRestore, "Only newer files",
     [](BatchCommand& c, const QString&) { return c.onlyNewer = true; }},
    {"--subdirs", nullptr, ForRestore, "To original subdirectories (the default)",
     [](BatchCommand& c, const QString&) { return c.toSubdirs = true; }},
    {"--no-subdirs", nullptr, ForRestore, "every file into the destination itself",
     [](BatchCommand& c, const QString&) { c.toSubdirs = false; return true; }},
    {"--overwrite", nullptr, ForRestore, "Overwrite existing files",
     [](BatchCommand& c, const QString&) { return c.overwrite = true; }},
    {"--password-file", "FILE", ForBoth,
     "the first line of FILE, which nobody else may read (chmod 600)",
     [](BatchCommand& c, const QString& v) { c.passwordFile = v; return true; }},
    {"--password", nullptr, ForBoth,
     "read it from standard input (not echoed on a terminal)",
     [](BatchCommand& c, const QString&) { return c.askPassword = true; }},
    {"--quiet", nullptr, ForBoth, "no status line (bytes done, rate, time left) on a terminal",
     [](BatchCommand& c, const QString&) { return c.quiet = true; }},
};

// Only the full name matches, with no abbreviations. The pointer is into the static table, so it
// stays valid.
const OptionRow* findOption(const QString& name) {
    for (const OptionRow& row : kOptions)
        if (name == QLatin1String(row.name)) return &row;
    return nullptr;
}

QString modeName(Mode m) { return m == Mode::Backup ? QStringLiteral("--backup") : QStringLiteral("--restore"); }

// The names after the options: the archive, and for a restore the destination.
bool takeNames(BatchCommand& c, const QStringList& names, QString* error) {
    // The count must match exactly: an extra name, such as one from a pattern the shell expanded,
    // is an error and is not ignored.
    const qsizetype wanted = c.mode == Mode::Backup ? 1 : 2;
    if (names.size() != wanted) {
        *error = c.mode == Mode::Backup ? QStringLiteral("--backup needs one archive name.")
                                        : QStringLiteral("--restore needs an archive and a destination directory.");
        return false;
    }
    c.archive = names[0];
    if (wanted == 2) c.destination = names[1];
    return true;
}

bool checkCombination(const BatchCommand& c, QString* error) {
    if (c.mode != Mode::Backup) return true;
    // Equal means both are empty or both are given; either way the source of the files is not
    // clear.
    if (c.listFile.isEmpty() == c.fileSpec.isEmpty()) {
        *error = QStringLiteral("--backup needs either --list or --files.");
        return false;
    }
    return true;
}

}  // namespace

// Only the first argument decides, so a long option further along does not make this a batch
// command.
bool IsBatchCommand(const QStringList& args) {
    if (args.isEmpty()) return false;
    // Any long option is ours (a mistyped --backup is an error, not a window); Qt's own
    // options for the window (-platform, -style) take one dash.
    const QString& first = args.first();
    return first.startsWith(QLatin1String("--")) || first == QLatin1String("-h");
}

namespace {

// Narrower than IsBatchCommand: "--bakup" passes there and fails here, which is how a mistyped
// mode gets its error message.
bool isMode(const QString& first) {
    return first == QLatin1String("--backup") || first == QLatin1String("--restore") ||
           first == QLatin1String("--help") || first == QLatin1String("-h");
}

}  // namespace

// Returns nullopt only after setting *error, which must not be null. If an option is repeated, the
// last one wins, as with --store-paths after --no-store-paths.
std::optional<BatchCommand> ParseBatchCommand(const QStringList& args, QString* error) {
    BatchCommand c;
    if (args.isEmpty() || !isMode(args.first())) {
        *error = QStringLiteral("The first argument must be --backup, --restore or --help.");
        return std::nullopt;
    }
    const QString& first = args.first();
    // Help returns c as constructed, so it relies on the mode starting as Mode::Help, which
    // RunBatchCommand tests.
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) return c;
    c.mode = first == QLatin1String("--backup") ? Mode::Backup : Mode::Restore;
    const int mode = c.mode == Mode::Backup ? ForBackup : ForRestore;

    QStringList names;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Names and options may be mixed in any order. A lone "-" counts as a name, and after "--"
        // so does everything else, which lets an archive name begin with a dash.
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            names << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // The first "=" splits, so "--files=a=b" gives the name "--files" and the value "a=b".
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        const OptionRow* row = findOption(name);
        // For --newer in a backup the test is 2 & 1 = 0 and the option is refused; a ForBoth row
        // gives 3 & 1 = 1 and passes.
        if (!row || !(row->modes & mode)) {
            *error = row ? QStringLiteral("%1 does not belong to %2.").arg(name, modeName(c.mode))
                         : QStringLiteral("Unknown option %1.").arg(name);
            return std::nullopt;
        }
        QString value;
        if (row->value) {
            if (eq >= 0) value = arg.mid(eq + 1);
            else if (i + 1 < args.size()) value = args[++i];
            else {
                *error = QStringLiteral("%1 needs a value (%2).").arg(name, QLatin1String(row->value));
                return std::nullopt;
            }
            // Catches "--list=" as well as an empty next argument. An empty string in c means "not
            // given" to the later checks, so it must not get through as a value.
            if (value.isEmpty()) {
                *error = QStringLiteral("%1 needs a value (%2).").arg(name, QLatin1String(row->value));
                return std::nullopt;
            }
        } else if (eq >= 0) {
            *error = QStringLiteral("%1 takes no value.").arg(name);
            return std::nullopt;
        }
        if (!row->apply(c, value)) {
            *error = QStringLiteral("%1 does not know \"%2\".").arg(name, value);
            return std::nullopt;
        }
    }
    if (!takeNames(c, names, error) || !checkCombination(c, error)) return std::nullopt;
    // Giving neither is allowed and means no password.
    if (!c.passwordFile.isEmpty() && c.askPassword) {
        *error = QStringLiteral("Give either --password-file or --password.");
        return std::nullopt;
    }
    return c;
}

// The option lines come from kOptions, so a new row shows up here by itself; the usage and exit
// status texts are written by hand.
QString BatchHelpText() {
    QString t = QStringLiteral(
        "Usage:\n"
        "  tolvane                                   the window\n"
        "  tolvane --backup (--list NAME.SAV | --files SPEC) [options] ARCHIVE.ZIP\n"
        "  tolvane --restore [options] ARCHIVE DESTINATION\n"
        "  tolvane --help\n"
        "\n"
        "Backs up or restores without a window, as the backup and restore panels would with\n"
        "the same check boxes. Paths are DOS paths (c:\\docs) or Linux paths (/home/ann/docs).\n"
        "A restore takes ZIP, ARJ and LHA archives (.zip, .arj, .lzh). The message the window\n"
        "would show goes to standard error. Passwords are never given on the command line.\n");
    const auto section = [&t](int modes, const char* title) {
        t += QLatin1Char('\n') + QLatin1String(title) + QLatin1Char('\n');
        for (const OptionRow& row : kOptions) {
            // Compared whole, not by bit: with & a ForBoth row would be printed under all three
            // headings.
            if (row.modes != modes) continue;
            QString left = QLatin1String(row.name);
            if (row.value) left += QLatin1Char(' ') + QLatin1String(row.value);
            t += QStringLiteral("  %1 %2\n").arg(left, -22).arg(QLatin1String(row.help));
        }
    };
    section(ForBackup, "Backup options:");
    section(ForRestore, "Restore options:");
    section(ForBoth, "Both:");
    // This is text only. The statuses themselves come from core's kBatch constants and its run
    // functions, so a change there has to be repeated here.
    t += QStringLiteral(
        "\nExit status:\n"
        "  0       done; the window would have shown no message\n"
        "  1-99    the archiver's exit code, when the window would have shown a message\n"
        "          (12 \"Nothing to do!\", 9 \"File not found!\", ...)\n"
        "  100     a message for an exit code outside 1-99\n"
        "  120     the command line cannot be run (bad option, missing list, password or\n"
        "          comment file, unusable archive name); no archive was touched\n"
        "  121     TVNDEXIN could not be started, or the job's result could not be read\n"
        "  122     another run (or a Tolvane window's job) uses the archive, or the\n"
        "          drives cannot be prepared; nothing was done\n"
        "  128+n   ended by signal n (129 SIGHUP, 130 SIGINT, 143 SIGTERM): the running job\n"
        "          was ended as Ctrl-C would end it, a second signal kills it at once\n");
    return t;
}

// --- the run -----------------------------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

void say(const QString& text) { core::BatchMessage(text); }

// True for "c:\docs", "c:docs" and "c:" alone. A Linux file called "a:b" also reads as DOS; typed
// as "./a:b" it is taken as a Linux path.
bool looksDos(const QString& typed) {
    return typed.size() >= 2 && typed.at(1) == QLatin1Char(':') && typed.at(0).isLetter();
}

// A path as typed turned into a full DOS path: a DOS path normalised by the DOS world, a Linux
// path by the drive that holds it.
std::optional<QString> dosPathOf(const QString& typed) {
    auto& dos = plat::DosWorld::instance();
    // This branch always returns a value; password() relies on that when it dereferences the
    // result unchecked.
    if (looksDos(typed)) {
        QString p = typed;
        p.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return QString::fromStdString(dos.absolute(p.toStdString()));
    }
    std::error_code ec;
    // A relative name is taken from the working directory of the process. The file need not exist,
    // so patterns and new archives pass through here too.
    const fs::path host = fs::absolute(fs::path(typed.toStdString()), ec);
    if (ec) return std::nullopt;
    std::optional<std::string> d = dos.toDos(host);
    if (!d) return std::nullopt;
    return QString::fromStdString(*d);
}

std::optional<QString> dosPathOrSay(const QString& typed, const char* what) {
    std::optional<QString> d = dosPathOf(typed);
    if (!d) say(QStringLiteral("The %1 %2 is on none of the drives.").arg(QLatin1String(what), typed));
    return d;
}

// Does not ask the result's ok(); the two tests below look for an empty path and at what is on the
// disk instead.
fs::path hostOf(const QString& dosPath) {
    return plat::DosWorld::instance().resolve(dosPath.toStdString()).host;
}

bool isHostDirectory(const QString& dosPath) {
    // With the error code, a path that is missing or cannot be examined counts as "no" and does
    // not throw.
    std::error_code ec;
    const fs::path h = hostOf(dosPath);
    return !h.empty() && fs::is_directory(h, ec);
}

bool isHostFile(const QString& dosPath) {
    std::error_code ec;
    const fs::path h = hostOf(dosPath);
    return !h.empty() && fs::is_regular_file(h, ec);
}

// A saved list: a bare name lives in the program directory, as the window saves it.
std::optional<QStringList> readList(const QString& typed) {
    // "work.sav" is bare; "./work.sav" is not and is looked for in the working directory.
    const bool bare = !typed.contains(QLatin1Char('/')) && !typed.contains(QLatin1Char('\\')) &&
                      !looksDos(typed);
    std::optional<QString> dos = bare ? std::optional(selection::savedListDosPath(typed))
                                      : dosPathOrSay(typed, "list");
    if (!dos) return std::nullopt;
    // Building the QFile opens nothing; the file is opened only once isHostFile has accepted it.
    QFile f(QString::fromStdString(hostOf(*dos).string()));
    if (!isHostFile(*dos) || !f.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("Cannot read the saved list %1.").arg(*dos));
        return std::nullopt;
    }
    QStringList entries;
    // readAll cannot report a failure itself, so f.error() is asked after it. Part of a list is
    // refused outright, since running it would leave files out of the backup unnoticed.
    if (!selection::readSavedListItems(f.readAll(), &entries) || f.error() != QFileDevice::NoError) {
        say(QStringLiteral("The saved list %1 is incomplete; nothing was backed up.").arg(*dos));
        return std::nullopt;
    }
    return entries;
}

// An empty string means no password was asked for; nullopt means one was asked for and could not
// be had, and the reason has been said.
std::optional<QString> password(const BatchCommand& c) {
    QString error;
    std::optional<QString> p;
    if (!c.passwordFile.isEmpty()) {
        // Only a DOS path is translated. A Linux path goes on as typed, so the password file may
        // lie outside all the drives.
        const QString host = looksDos(c.passwordFile)
                                 ? QString::fromStdString(hostOf(*dosPathOf(c.passwordFile)).string())
                                 : c.passwordFile;
        p = ReadPasswordFile(host, &error);
    } else if (c.askPassword) {
        p = AskPassword(c.mode == Mode::Backup, &error);
    } else {
        return QString();
    }
    // The archivers are given the password on a line in double quotes: one cannot stand in it.
    if (p && p->contains(QLatin1Char('"'))) {
        // Dropping the value sends this case through the same message and nullopt as a failed
        // read.
        p.reset();
        error = QStringLiteral("The password cannot hold a double quote (\"): the archiver cannot "
                               "be given one. Choose another password.");
    }
    if (!p) say(error);
    return p;
}

// Needs prepareState to have run: the paths need the DOS world and the default compression comes
// from the session.
std::optional<core::BatchBackup> backupRequest(const BatchCommand& c) {
    core::BatchBackup b;
    if (!c.listFile.isEmpty()) {
        std::optional<QStringList> entries = readList(c.listFile);
        if (!entries) return std::nullopt;
        b.fromList = true;
        b.listEntries = *entries;
    } else {
        // A pattern is not expanded or checked for matches here. A directory such as c:\docs
        // becomes c:\docs\*.*.
        std::optional<QString> spec = dosPathOrSay(c.fileSpec, "file specification");
        if (!spec) return std::nullopt;
        // A directory stands for every file in it.
        b.fileSpec = isHostDirectory(*spec) ? core::WithBackslash(*spec) + QStringLiteral("*.*") : *spec;
    }
    std::optional<QString> archive = dosPathOrSay(c.archive, "archive");
    if (!archive) return std::nullopt;
    b.archive = *archive;
    // Only the directory has to exist, as the archive itself may be new.
    if (!isHostDirectory(core::SplitDosPath(b.archive).dir)) {
        say(QStringLiteral("The directory of the archive %1 does not exist.").arg(b.archive));
        return std::nullopt;
    }
    if (!c.commentFile.isEmpty()) {
        std::optional<QString> comment = dosPathOrSay(c.commentFile, "comment file");
        if (!comment) return std::nullopt;
        if (!isHostFile(*comment)) {
            say(QStringLiteral("Cannot read the comment file %1.").arg(*comment));
            return std::nullopt;
        }
        b.commentFile = *comment;
    }
    b.recurse = c.recurse;
    b.storePaths = c.storePaths;
    b.update = c.update;
    b.deleteAfter = c.deleteAfter;
    b.zip20Encryption = c.zip20Encryption;
    // Level 0 ("none") is a real choice, so an unset value is told apart by the optional and not
    // by zero.
    b.compression = c.compression.value_or(core::session().compression);
    // Last on purpose: nobody has to type a password for a run that a wrong path would stop
    // anyway.
    std::optional<QString> p = password(c);
    if (!p) return std::nullopt;
    b.password = *p;
    return b;
}

std::optional<core::BatchRestore> restoreRequest(const BatchCommand& c) {
    core::BatchRestore r;
    std::optional<QString> archive = dosPathOrSay(c.archive, "archive");
    // The destination is not looked at when the archive failed, so one message is said and not
    // two.
    std::optional<QString> destination = archive ? dosPathOrSay(c.destination, "destination") : std::nullopt;
    if (!destination) return std::nullopt;
    // The destination must exist already; it is not created here.
    if (!isHostDirectory(*destination)) {
        say(QStringLiteral("The destination %1 is not a directory.").arg(*destination));
        return std::nullopt;
    }
    r.archive = *archive;
    r.destination = *destination;
    r.onlyNewer = c.onlyNewer;
    r.toSubdirs = c.toSubdirs;
    r.overwrite = c.overwrite;
    std::optional<QString> p = password(c);
    if (!p) return std::nullopt;
    r.password = *p;
    return r;
}

// What the main window's start-up sets before any job: the program-wide state, drive C:, the
// settings file (the defaults when there is none yet).
void prepareState() {
    // Runs before either request is built, because both read what is set here.
    core::InitStartupState();
    plat::DosWorld::instance().setCurrentDrive('c');
    if (!config::LoadSettingsFile()) core::SetDefaultSettings();
}

}  // namespace

// Bad arguments and --help are settled before the session and the drives, so they work even where
// no prefix can be prepared.
int RunBatchCommand(const QStringList& args) {
    QString error;
    std::optional<BatchCommand> c = ParseBatchCommand(args, &error);
    if (!c) {
        std::fprintf(stderr, "tolvane: %s\nTry \"tolvane --help\".\n", qPrintable(error));
        return core::kBatchUsage;
    }
    if (c->mode == Mode::Help) {
        std::fputs(BatchHelpText().toUtf8().constData(), stdout);
        return core::kBatchSuccess;
    }
    // Held until the function returns, so it spans the start-up, the checks and the job.
    core::BatchSession session;
    // A window left open on the prefix does not stop the run: it has files of its own and
    // locks only its archive.
    if (!PrepareUnattendedStart()) return core::kBatchNoDrives;
    prepareState();
    core::UseOwnRunFiles();
    // The archivers draw their status line on standard error when it is a terminal.
    if (c->quiet) qputenv("TOLVANE_QUIET", "1");
    if (c->mode == Mode::Backup) {
        std::optional<core::BatchBackup> b = backupRequest(*c);
        // An empty request has already said why, so only the status is left to give.
        return b ? core::RunBatchBackup(*b) : core::kBatchUsage;
    }
    std::optional<core::BatchRestore> r = restoreRequest(*c);
    return r ? core::RunBatchRestore(*r) : core::kBatchUsage;
}

}  // namespace app
