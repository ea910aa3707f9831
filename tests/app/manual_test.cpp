// The manual page data/tolvane.1, the README and "tolvane --help" state the same facts: the same
// options, the same exit statuses with the same numbers and messages, the same files, the same
// cron line. The AppStream metainfo is valid and names the desktop entry. debian/control names a
// Debian package for every library the build looks for, and scripts/setup.sh installs them all.
//
// When an option is added to the unattended runs, this test names the file that lacks it.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "app/batch_command.h"

namespace fs = std::filesystem;

namespace {

const QString kSource = QStringLiteral(TVN_SOURCE_DIR);

QString readFile(const QString& relative) {
    QFile f(kSource + QLatin1Char('/') + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return QString::fromUtf8(f.readAll());
}

std::string show(const QSet<QString>& set) {
    QStringList l(set.begin(), set.end());
    l.sort();
    return l.join(QLatin1Char(' ')).toStdString();
}

// --- the three texts, each cut into what the others must agree with -----------------------------

// The README's section that starts with the heading `title`, up to the next heading of its level.
QString readmeSection(const QString& title) {
    const QString readme = readFile(QStringLiteral("README.md"));
    const qsizetype start = readme.indexOf(QStringLiteral("\n## ") + title + QLatin1Char('\n'));
    EXPECT_GE(start, 0) << "README.md has no section " << title.toStdString();
    if (start < 0) return {};
    const qsizetype end = readme.indexOf(QStringLiteral("\n## "), start + 1);
    return readme.mid(start, end < 0 ? -1 : end - start);
}

// The manual page as plain text: no comment lines, roff's dashes, quotes and backslashes turned
// into the characters they print, font changes dropped. Request lines (".B --list") keep their
// words, without the quotes that group them.
QString manPage() {
    QString text;
    for (const QString& line : readFile(QStringLiteral("data/tolvane.1")).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".\\\""))) continue;
        // A request's quotes only group its arguments.
        text += (line.startsWith(QLatin1Char('.')) ? QString(line).remove(QLatin1Char('"')) : line) + QLatin1Char('\n');
    }
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    text.replace(QLatin1String("\\(lq"), QStringLiteral("\u201c"));
    text.replace(QLatin1String("\\(rq"), QStringLiteral("\u201d"));
    text.replace(QLatin1String("\\e"), QLatin1String("\\"));
    text.replace(QLatin1String("\\%"), QString());
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    return text;
}

// The part of the manual page under `.SH title`, up to the next `.SH`.
QString manSection(const QString& title) {
    const QString page = manPage();
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH ") + title + QLatin1Char('\n'));
    EXPECT_GE(start, 0) << "data/tolvane.1 has no section " << title.toStdString();
    if (start < 0) return {};
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    return page.mid(start, end < 0 ? -1 : end - start);
}

QSet<QString> longOptions(const QString& text) {
    QSet<QString> found;
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]*"));
    for (auto m = option.globalMatch(text); m.hasNext();) found << m.next().captured();
    return found;
}

QString statusName(QString s) { return s.trimmed().replace(QLatin1String("1-99"), QLatin1String("1..99")); }

// An exit status's facts: the numbers and the quoted messages of its meaning ("..." in the
// README, \(lq...\(rq in the manual page).
QString facts(const QString& meaning) {
    QSet<QString> found;
    static const QRegularExpression fact(
        QStringLiteral("\\b\\d+\\b|\"([^\"]+)\"|\u201c([^\u201d]+)\u201d"));
    for (auto m = fact.globalMatch(meaning); m.hasNext();) {
        const auto hit = m.next();
        found << (hit.capturedLength(1) ? hit.captured(1) : hit.capturedLength(2) ? hit.captured(2) : hit.captured());
    }
    return QString::fromStdString(show(found));
}

using Statuses = std::map<QString, QString>;   // status -> its meaning

// The README's table: | status | meaning |.
Statuses readmeStatuses() {
    Statuses s;
    for (const QString& line : readmeSection(QStringLiteral("Backups without the window")).split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 4 || !line.startsWith(QLatin1Char('|'))) continue;
        const QString status = statusName(cells[1]);
        if (status == QLatin1String("status") || status.startsWith(QLatin1Char('-'))) continue;
        s[status] = cells.mid(2, cells.size() - 3).join(QLatin1Char('|'));
    }
    return s;
}

// The manual page's EXIT STATUS: .TP, .B status, its meaning up to the next .TP.
Statuses manStatuses() {
    Statuses s;
    const QStringList paragraphs = manSection(QStringLiteral("EXIT STATUS")).split(QStringLiteral("\n.TP\n"));
    for (qsizetype i = 1; i < paragraphs.size(); ++i) {
        QString p = paragraphs[i];
        if (!p.startsWith(QLatin1String(".B "))) continue;
        const qsizetype eol = p.indexOf(QLatin1Char('\n'));
        s[statusName(p.mid(3, eol - 3))] = p.mid(eol + 1);
    }
    return s;
}

// "tolvane --help": the lines under "Exit status:" that start with a status.
QSet<QString> helpStatuses() {
    QSet<QString> s;
    const QString help = app::BatchHelpText();
    const qsizetype start = help.indexOf(QLatin1String("\nExit status:\n"));
    EXPECT_GE(start, 0);
    static const QRegularExpression row(QStringLiteral("^  (\\S+)\\s"));
    for (const QString& line : help.mid(start).split(QLatin1Char('\n'))) {
        const auto m = row.match(line);
        if (m.hasMatch()) s << statusName(m.captured(1));
    }
    return s;
}

// A cron line: its schedule and what follows the program, whichever directory names it.
QString cronLine(const QString& text) {
    static const QRegularExpression cron(
        QStringLiteral("^\\s*((?:\\S+ ){5})\\S*/tolvane (.*)$"), QRegularExpression::MultilineOption);
    const auto m = cron.match(text);
    return m.hasMatch() ? m.captured(1) + QStringLiteral("tolvane ") + m.captured(2) : QString();
}

// --- the manual page, the README and --help -----------------------------------------------------

TEST(ManualPage, NamesTheOptionsOfHelpAndOfTheReadme) {
    const QSet<QString> help = longOptions(app::BatchHelpText());
    const QSet<QString> readme = longOptions(readmeSection(QStringLiteral("Backups without the window")));
    const QSet<QString> man = longOptions(manSection(QStringLiteral("SYNOPSIS")) + manSection(QStringLiteral("OPTIONS")));
    ASSERT_TRUE(help.contains(QStringLiteral("--backup")) && help.contains(QStringLiteral("--password-file")))
        << show(help);
    EXPECT_EQ(show(help - man), "") << "in tolvane --help, missing from data/tolvane.1 (OPTIONS)";
    EXPECT_EQ(show(man - help), "") << "in data/tolvane.1, unknown to tolvane --help";
    EXPECT_EQ(show(help - readme), "") << "in tolvane --help, missing from README.md "
                                                 "(Backups without the window)";
    EXPECT_EQ(show(readme - help), "") << "in README.md, unknown to tolvane --help";
    // Every option has its own entry (.TP with the option first), not only a mention.
    const QString options = manSection(QStringLiteral("OPTIONS"));
    for (const QString& o : help) {
        const QRegularExpression entry(QStringLiteral("\\n\\.TP\\n\\.B[IR]? ([^\\n]* )?") +
                                       QRegularExpression::escape(o) + QStringLiteral("(?![\\w-])"));
        EXPECT_TRUE(entry.match(options).hasMatch()) << o.toStdString() << " has no entry in OPTIONS";
    }
}

TEST(ManualPage, GivesEveryExitStatusWithTheReadmesFacts) {
    const Statuses readme = readmeStatuses();
    const Statuses man = manStatuses();
    QSet<QString> readmeNames, manNames;
    for (const auto& [status, meaning] : readme) readmeNames << status;
    for (const auto& [status, meaning] : man) manNames << status;
    ASSERT_TRUE(readmeNames.contains(QStringLiteral("0")) && readmeNames.contains(QStringLiteral("128+n")))
        << show(readmeNames);
    EXPECT_EQ(show(manNames), show(readmeNames)) << "data/tolvane.1 (EXIT STATUS) and README.md";
    EXPECT_EQ(show(helpStatuses()), show(readmeNames)) << "tolvane --help and README.md";
    for (const auto& [status, meaning] : readme) {
        if (!man.count(status)) continue;
        EXPECT_EQ(facts(man.at(status)).toStdString(), facts(meaning).toStdString())
            << "exit status " << status.toStdString() << ": numbers and messages differ";
    }
}

TEST(ManualPage, ListsTheFilesOfThePrefixAndTheReadmesCronLine) {
    const QString files = manSection(QStringLiteral("FILES"));
    // The README's picture of the prefix: each <prefix>/path lies in an entry of FILES, and each
    // file it names is named there.
    const QString prefix = readmeSection(QStringLiteral("The prefix and the drive letters"));
    static const QRegularExpression path(QStringLiteral("<prefix>/(\\S*[^\\s,])"));
    static const QRegularExpression entry(QStringLiteral("\\n\\.I <prefix>/(\\S*)"));
    QSet<QString> entries;
    for (auto m = entry.globalMatch(files); m.hasNext();) entries << m.next().captured(1);
    int paths = 0;
    for (auto m = path.globalMatch(prefix); m.hasNext(); ++paths) {
        const QString p = m.next().captured(1);
        bool covered = false;
        for (const QString& e : entries) covered |= p == e || (e.endsWith(QLatin1Char('/')) && p.startsWith(e));
        EXPECT_TRUE(covered) << "<prefix>/" << p.toStdString() << " is in README.md, not in data/tolvane.1 (FILES)";
    }
    EXPECT_GE(paths, 5);
    static const QRegularExpression named(QStringLiteral("\\b[\\w-]+\\.(ini|pif|exe|rpf|com|lock)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : prefix.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("    <prefix>/")) && !line.startsWith(QLatin1String("          ")))
            continue;
        for (auto m = named.globalMatch(line); m.hasNext();) {
            const QString name = m.next().captured();
            EXPECT_TRUE(files.contains(name)) << name.toStdString() << " is in README.md, not in data/tolvane.1 (FILES)";
        }
    }

    const QString readmeCron = cronLine(readmeSection(QStringLiteral("Backups without the window")));
    ASSERT_FALSE(readmeCron.isEmpty());
    EXPECT_EQ(cronLine(manSection(QStringLiteral("EXAMPLES"))).toStdString(), readmeCron.toStdString());
}

TEST(ManualPage, RendersWithoutWarnings) {
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    if (man.isEmpty()) GTEST_SKIP() << "man is not installed (package man-db)";
    // As lintian reads a manual page.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    p.setProcessEnvironment(env);
    p.start(man, {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", kSource + QStringLiteral("/data/tolvane.1")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    EXPECT_GT(p.readAllStandardOutput().size(), 1000);
}

// --- AppStream ---------------------------------------------------------------------------------

constexpr const char* kMetainfo = "data/org.tolvane.tolvane.metainfo.xml";

TEST(Metainfo, IsValidAndNamesTheDesktopEntry) {
    const QString xml = readFile(QLatin1String(kMetainfo));
    QXmlStreamReader r(xml);
    QString id, launchable, summary, license, path;
    int captions = 0, screenshots = 0;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = r.name().toString();
        if (name == QLatin1String("screenshot")) ++screenshots;
        if (name == QLatin1String("id")) id = r.readElementText();
        else if (name == QLatin1String("launchable")) launchable = r.readElementText();
        else if (name == QLatin1String("summary")) summary = r.readElementText();
        else if (name == QLatin1String("project_license")) license = r.readElementText();
        else if (name == QLatin1String("caption") && !r.readElementText().isEmpty()) ++captions;
    }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(std::string(kMetainfo), "data/" + id.toStdString() + ".metainfo.xml");
    EXPECT_EQ(launchable.toStdString(), "tolvane.desktop");
    EXPECT_TRUE(fs::exists((kSource + QStringLiteral("/data/") + launchable).toStdString()));
    EXPECT_FALSE(summary.isEmpty());
    EXPECT_FALSE(license.isEmpty());
    EXPECT_GE(screenshots, 1);
    EXPECT_EQ(captions, screenshots) << "every screenshot has a caption";

    const QString appstreamcli = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (appstreamcli.isEmpty()) GTEST_SKIP() << "appstreamcli is not installed (package appstream)";
    // --no-net: the test never goes out; the screenshots' addresses are checked where they are
    // published. --pedantic: not even a hint.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(appstreamcli, {"validate", "--pedantic", "--explain", "--no-net", kSource + QLatin1Char('/') + QLatin1String(kMetainfo)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("Validation was successful.\n"))) << out.toStdString();
}

// --- debian/control and scripts/setup.sh --------------------------------------------------------

// The package names of a control field ("a (>= 1), b <!nocheck>, ${shlibs:Depends}").
QSet<QString> controlPackages(const QString& control, const QString& field) {
    QSet<QString> names;
    const QRegularExpression block(QStringLiteral("^") + field + QStringLiteral(":((?:.*\\n?)(?: .*\\n?)*)"),
                                   QRegularExpression::MultilineOption);
    const auto m = block.match(control);
    EXPECT_TRUE(m.hasMatch()) << field.toStdString();
    for (QString item : m.captured(1).split(QLatin1Char(','))) {
        item = item.trimmed().section(QLatin1Char(' '), 0, 0);
        if (!item.isEmpty() && !item.startsWith(QLatin1Char('$'))) names << item;
    }
    return names;
}

QSet<QString> setupPackages() {
    const QString setup = readFile(QStringLiteral("scripts/setup.sh"));
    const qsizetype start = setup.indexOf(QLatin1String("packages=("));
    const qsizetype end = setup.indexOf(QLatin1Char(')'), start);
    EXPECT_GE(start, 0);
    QSet<QString> names;
    for (const QString& line : setup.mid(start + 10, end - start - 10).split(QLatin1Char('\n')))
        for (const QString& word : line.section(QLatin1Char('#'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            names << word;
    return names;
}

TEST(DebianControl, BuildDependsOnWhatTheBuildLooksForAndSetupInstallsIt) {
    const QString control = readFile(QStringLiteral("debian/control"));
    const QSet<QString> build = controlPackages(control, QStringLiteral("Build-Depends"));
    const QSet<QString> run = controlPackages(control, QStringLiteral("Depends"));
    // What CMake's find_package, pkg_check_modules and find_library look for, and the Debian
    // package that brings it ("" when the toolchain does).
    const std::map<QString, QString> debianPackage = {
        {"Qt6", "qt6-base-dev"}, {"ZLIB", "zlib1g-dev"}, {"Threads", ""},
        {"GTest", "libgtest-dev"}, {"GMock", "libgmock-dev"}, {"OpenSSL", "libssl-dev"},
        {"PkgConfig", "pkgconf"}, {"libdeflate", "libdeflate-dev"}, {"deflate", "libdeflate-dev"},
        {"isal", "libisal-dev"}, {"libisal", "libisal-dev"}, {"benchmark", "libbenchmark-dev"},
    };
    static const QRegularExpression looksFor(QStringLiteral(
        "(?:find_package\\(\\s*(\\w+)|pkg_check_modules\\(\\s*\\w+\\s+(?:REQUIRED\\s+|IMPORTED_TARGET\\s+)*(\\w[\\w-]*)|"
        "find_library\\(\\s*\\w+\\s+(?:NAMES\\s+)?(\\w+))"));
    int found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSource.toStdString())) {
        const fs::path rel = fs::relative(entry.path(), kSource.toStdString());
        const std::string top = rel.begin()->string();
        if (top == ".git" || top.rfind("build", 0) == 0 || top.rfind("obj-", 0) == 0) continue;
        if (entry.path().filename() != "CMakeLists.txt" && entry.path().extension() != ".cmake") continue;
        QFile f(QString::fromStdString(entry.path().string()));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = looksFor.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            const QString what = hit.captured(1) + hit.captured(2) + hit.captured(3);
            ++found;
            const auto known = debianPackage.find(what);
            if (known == debianPackage.end()) {
                ADD_FAILURE() << rel.string() << " looks for " << what.toStdString()
                              << ": put its Debian package into debian/control (Build-Depends) and into "
                                 "the table of this test";
                continue;
            }
            if (known->second.isEmpty()) continue;
            EXPECT_TRUE(build.contains(known->second))
                << rel.string() << " looks for " << what.toStdString() << ": debian/control lacks "
                << known->second.toStdString() << " in Build-Depends";
        }
    }
    EXPECT_GE(found, 3);
    // The Qt platform plugins (xcb, offscreen) come with libqt6gui6, which the program links.
    for (const char* p : {"qt6-base-dev", "cmake", "ninja-build", "zlib1g-dev", "libssl-dev"})
        EXPECT_TRUE(build.contains(QLatin1String(p))) << p;
    for (const char* p : {"zip", "unzip", "arj", "lhasa", "xterm", "xdg-utils"})
        EXPECT_TRUE(run.contains(QLatin1String(p))) << p << " is run by the stand-ins, not in Depends";

    // A fresh machine gets every one of them from scripts/setup.sh, and the package tools.
    QSet<QString> wanted = (build | run) - QSet<QString>{QStringLiteral("debhelper-compat")};
    wanted << QStringLiteral("debhelper") << QStringLiteral("dpkg-dev") << QStringLiteral("lintian");
    EXPECT_EQ(show(wanted - setupPackages()), "") << "missing from scripts/setup.sh";
}

}  // namespace
