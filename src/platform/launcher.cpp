/*
 * Turns a DOS-style command line into a running Linux process and keeps account of it until it
 * ends. planStart splits the line, has findProgram locate the executable and builds arguments and
 * environment; start hands that plan to posix_spawn and enters the pid in a table. moduleUsage
 * polls the child and records its end there, so jobWaitStatus has an answer only after a
 * moduleUsage call has seen the end. signalJob and killJob walk the job's descendants through
 * /proc. The receiving functions are the other end of the channel: they run inside the started
 * program and take the command line out of the environment.
 */
#include "launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "dospath.h"
#include "prefix.h"

extern char** environ;

namespace plat {

namespace {

std::string lowerCopy(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, and bytes above 0x7F are negative
    // where char is signed, hence the cast.
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only `s` is lowered, so `tail` must be given in lower case. The size test comes first because
// the subtraction would wrap for a shorter `s`.
bool endsWithNoCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && lowerCopy(s.substr(s.size() - tail.size())) == tail;
}

bool isExecutableFile(const fs::path& p) {
    struct stat st;
    // stat follows links, so a link to a program counts. The regular-file test is needed because
    // directories usually carry the execute bit too.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

bool isRegularFile(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names to try for one DOS program name, in order.
std::vector<std::string> candidateNames(const std::string& name) {
    std::string base = name;
    std::size_t dot = base.rfind('.');
    if (dot == std::string::npos) return {name, name + ".com", name + ".exe"};
    // Any dot counts as an extension: "edit" gives edit, edit.com, edit.exe; "edit.exe" gives
    // edit.exe, edit; "tool.v2" is tried only as it stands.
    if (endsWithNoCase(name, ".exe") || endsWithNoCase(name, ".com"))
        return {name, name.substr(0, dot)};
    return {name};
}

// Looks at one candidate; records why it was not taken.
bool take(const fs::path& host, bool* sawNonExecutable) {
    if (isExecutableFile(host)) return true;
    // The flag is set here and never cleared, so one flag can gather the reason over a search of
    // many directories.
    if (isRegularFile(host)) *sawNonExecutable = true;
    return false;
}

std::optional<std::string> searchDosDirectory(const std::string& dosDir,
                                              const std::vector<std::string>& names,
                                              bool* sawNonExecutable) {
    const DosWorld& world = DosWorld::instance();
    for (const auto& n : names) {
        Resolved r = world.resolve(dosJoin(dosDir, n));
        if (r.ok() && take(r.host, sawNonExecutable)) return r.host.string();
    }
    return std::nullopt;
}

std::optional<std::string> searchHostPath(const std::vector<std::string>& names,
                                          bool* sawNonExecutable) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // `<=` lets an empty last element have its turn: for "/bin:" the second round starts at 5, the
    // string's size, and searches ".". After the last element start is size + 1, which ends the
    // loop.
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        fs::path dir = end > start ? fs::path(p.substr(start, end - start)) : fs::path(".");
        for (const auto& n : names) {
            fs::path cand = dir / n;
            if (take(cand, sawNonExecutable)) return cand.string();
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool hasDisplay() { return !envValue("DISPLAY").empty(); }

bool isOurVariable(std::string_view entry) {
    // The "=" belongs to each entry, so a longer name that merely begins the same way is kept.
    static constexpr std::string_view kOurs[] = {"TOLVANE_CMDLINE=", "TOLVANE_DOSDRIVE=",
                                                 "TOLVANE_PREFIX=", "TOLVANE_DOSBOX="};
    for (auto o : kOurs)
        if (entry.substr(0, o.size()) == o) return true;
    return entry.substr(0, 15) == "TOLVANE_DOSDIR_";
}

std::vector<std::string> childEnvironment(bool withCmdLine, const std::string& cmdLine) {
    std::vector<std::string> env;
    // Inherited copies are dropped before the current values are appended. getenv usually returns
    // the first match, so an old copy left in front would win over the new one.
    for (char** e = environ; e && *e; ++e)
        if (!isOurVariable(*e)) env.emplace_back(*e);
    for (auto& e : DosWorld::instance().exportEnvironment()) env.push_back(e);
    if (withCmdLine) env.push_back(std::string(kCmdLineVar) + "=" + cmdLine);
    return env;
}

bool looksLikeDosPath(const std::string& arg) {
    bool driveForm = arg.size() >= 2 && std::isalpha(static_cast<unsigned char>(arg[0])) &&
                     arg[1] == ':';
    return driveForm || arg.find('\\') != std::string::npos;
}

// The DOS program's file name in TVNDEXIN's command line, for the window title.
std::string tvndexinTitle(const std::string& cmdLine) {
    std::vector<std::string> args = splitTvndexinLine(cmdLine);
    std::string title = "TVNDEXIN";
    if (args.empty()) return title;
    // Only the program name goes into the title. The title lands on the terminal's argument
    // vector, where the job's other arguments must not appear.
    std::string prog = args[0];
    std::size_t cut = prog.find_last_of("\\/:");
    if (cut != std::string::npos) prog = prog.substr(cut + 1);
    if (!prog.empty()) title += " - " + prog;
    return title;
}

bool isTvndexin(const std::string& hostProgram) {
    std::error_code ec;
    // Links are resolved first, so the name of the real file decides; if that fails, the path as
    // given is used.
    fs::path real = fs::canonical(hostProgram, ec);
    std::string name = lowerCopy((ec ? fs::path(hostProgram) : real).filename().string());
    return name == "tvndexin" || name == "tvndexin.exe";
}

// The pointers lead into the strings of `v`, which must stay alive and unchanged while the result
// is used. The closing null is the end mark that argv and envp need.
std::vector<char*> cStrings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

StartError startErrorFromErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return StartError::NotFound;
    case EACCES:
    case EPERM:
    case ENOEXEC: return StartError::NotExecutable;
    case ENOMEM:
    case EAGAIN:
    case E2BIG: return StartError::OutOfMemory;
    default: return StartError::Other;
    }
}

// Processes started here, by pid: whether they have been reaped and how they ended.
struct JobState {
    bool reaped = false;
    // Stays -1 until the process is reaped, and also when waitpid could not tell how it ended.
    int status = -1;
};
std::map<pid_t, JobState>& jobTable() {
    static std::map<pid_t, JobState> table;
    return table;
}

int nextJobId() {
    static int id = 0;
    // Ids run from 1 to 32767 and then start again at 1 (32767 % 32767 + 1), so 0 is never handed
    // out.
    id = id % 32767 + 1;
    return id;
}

// Kept separately because receivedCommandLine removes the variable, after which the environment no
// longer tells.
bool s_cameThroughLauncher = false;

}  // namespace

std::optional<std::string> findProgram(std::string_view dosName, StartError* why) {
    StartError dummy;
    if (!why) why = &dummy;
    *why = StartError::NotFound;
    std::string name(dosName);
    if (name.empty() || name.find_first_of("*?") != std::string::npos) return std::nullopt;
    bool sawNonExecutable = false;
    // Turns the outcome into `why`: a find clears any earlier non-executable match, and a miss
    // reports NotExecutable if one was seen anywhere along the search.
    auto result = [&](std::optional<std::string> found) {
        *why = found ? StartError::None
                     : (sawNonExecutable ? StartError::NotExecutable : StartError::NotFound);
        return found;
    };

    // A host path ("/usr/bin/gimp") is taken as it is.
    if (name[0] == '/') {
        std::size_t slash = name.rfind('/');
        std::vector<std::string> names = candidateNames(name.substr(slash + 1));
        for (const auto& n : names) {
            fs::path cand = fs::path(name.substr(0, slash + 1)) / n;
            if (take(cand, &sawNonExecutable)) return result(cand.string());
        }
        return result(std::nullopt);
    }

    std::size_t cut = name.find_last_of("\\:");
    if (cut != std::string::npos) {
        // The separator stays with the directory: "c:prog" is looked up in "c:", and "\prog" in
        // "\".
        std::string dir = name.substr(0, cut + 1);
        return result(searchDosDirectory(dir, candidateNames(name.substr(cut + 1)), &sawNonExecutable));
    }

    std::vector<std::string> names = candidateNames(name);
    const DosWorld& world = DosWorld::instance();
    for (const std::string& dir : {world.currentDirectory(), programDirectoryDos(),
                                   windowsDirectoryDos(), std::string("c:\\")})
        if (auto found = searchDosDirectory(dir, names, &sawNonExecutable)) return result(found);
    return result(searchHostPath(names, &sawNonExecutable));
}

bool isDosAwareProgram(const std::string& hostPath) {
    std::error_code ec;
    fs::path real = fs::canonical(hostPath, ec);
    if (ec) return false;
    fs::path bin = fs::canonical(binDir(), ec);
    if (ec) return false;
    // Only programs directly in that directory count, not those in its subdirectories. With both
    // sides resolved, a link placed there to a program elsewhere does not count.
    return real.parent_path() == bin;
}

// A file that cannot be opened yields no lines and so the defaults. Unknown keys and values change
// nothing, and a later valid line overrides an earlier one.
PifSettings readPif(const std::string& hostPath) {
    PifSettings pif;
    std::ifstream in(hostPath);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t eq = line.find('=');
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#' || line[first] == ';' ||
            eq == std::string::npos)
            continue;
        auto trim = [](std::string s) {
            std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        std::string key = lowerCopy(trim(line.substr(0, eq)));
        std::string value = lowerCopy(trim(line.substr(eq + 1)));
        if (key == "window") {
            if (value == "terminal" || value == "window") pif.window = PifSettings::Window::Terminal;
            else if (value == "fullscreen") pif.window = PifSettings::Window::FullScreen;
            else if (value == "none") pif.window = PifSettings::Window::None;
        } else if (key == "close") {
            if (value == "yes") pif.closeOnExit = true;
            else if (value == "no") pif.closeOnExit = false;
        }
    }
    return pif;
}

std::optional<StartPlan> planStart(std::string_view commandLine, ShowState show, StartError* why) {
    StartError dummy;
    if (!why) why = &dummy;
    std::vector<std::string> args = splitCrtLine(commandLine);
    if (args.empty()) {
        *why = StartError::NotFound;
        return std::nullopt;
    }
    std::optional<std::string> host = findProgram(args[0], why);
    if (!host) return std::nullopt;

    StartPlan plan;
    plan.program = *host;
    plan.workingDirectory = DosWorld::instance().currentHostDirectory().string();
    plan.dosAware = isDosAwareProgram(*host);

    if (!plan.dosAware) {
        // A Linux program: DOS paths among its arguments become host paths.
        const DosWorld& world = DosWorld::instance();
        plan.argv.push_back(*host);
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::string a = args[i];
            if (looksLikeDosPath(a)) {
                Resolved r = world.resolve(a);
                // FileNotFound is accepted as well, so a file the program is about to create also
                // gets its host path. After other errors the argument stays as typed.
                if (r.ok() || r.error == DosError::FileNotFound) a = r.host.string();
            }
            plan.argv.push_back(a);
        }
        plan.env = childEnvironment(false, {});
        *why = StartError::None;
        return plan;
    }

    // One of ours: the rest of the line, exactly as given, travels in TOLVANE_CMDLINE.
    std::size_t end = crtFirstArgumentEnd(commandLine);
    std::string rest(commandLine.substr(end));
    // Just one blank is taken as the separator; further ones belong to the tail, so two blanks
    // before "a" leave " a".
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
    plan.env = childEnvironment(true, rest);

    if (isTvndexin(*host)) {
        PifSettings pif = readPif((windowsDirHost() / "tvndexin.pif").string());
        bool unused = false;
        // Without a display or an xterm this stays empty, and the program is started directly
        // further down.
        std::optional<std::string> xterm =
            hasDisplay() ? searchHostPath({"xterm"}, &unused) : std::nullopt;
        // Hidden (an unattended run) means no DOS box, whatever the PIF asks for.
        if (pif.window != PifSettings::Window::None && show != ShowState::Hide && xterm) {
            plan.terminal = true;
            plan.argv = {*xterm, "-geometry", "80x25", "-T", tvndexinTitle(rest)};
            if (pif.window == PifSettings::Window::FullScreen) plan.argv.push_back("-fullscreen");
            else if (show == ShowState::Maximized) plan.argv.push_back("-maximized");
            else if (show == ShowState::Minimized) plan.argv.push_back("-iconic");
            if (!pif.closeOnExit) plan.argv.push_back("-hold");
            // TVNDEXIN keeps a box that closes at the end open after a failed job.
            else plan.env.push_back("TOLVANE_DOSBOX=closes");
            // xterm takes everything after -e as the command to run, so its own options must all
            // come before this.
            plan.argv.push_back("-e");
            plan.argv.push_back(*host);
            plan.program = *xterm;
            *why = StartError::None;
            return plan;
        }
    }
    plan.argv = {*host};
    *why = StartError::None;
    return plan;
}

std::optional<Job> start(std::string_view commandLine, ShowState show, StartError* why) {
    StartError dummy;
    if (!why) why = &dummy;
    std::optional<StartPlan> plan = planStart(commandLine, show, why);
    if (!plan) return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addchdir_np(&actions, plan->workingDirectory.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // no descriptor of ours leaks
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A blocked signal mask and ignored signals survive exec. Without this reset a child could
    // start deaf to the SIGINT or SIGHUP that signalJob sends.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The mask and default set above take effect only through these flags. No new process group is
    // asked for, so the child stays in the caller's.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv = cStrings(plan->argv);
    std::vector<char*> envp = cStrings(plan->env);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so the result is examined rather than errno.
    int err = posix_spawn(&pid, plan->program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        *why = startErrorFromErrno(err);
        return std::nullopt;
    }

    Job job;
    job.id = nextJobId();
    job.pid = pid;
    // pidfd_open's descriptor is close-on-exec; it becomes readable when the process ends.
    job.exitFd = int(::syscall(SYS_pidfd_open, pid, 0));
    // Without a descriptor the job still works; its end is then found by polling moduleUsage.
    if (job.exitFd < 0) job.exitFd = -1;
    // Assignment, not insertion: the kernel may reuse a pid, and an old entry marked reaped would
    // make the new job look ended.
    jobTable()[pid] = JobState{};
    *why = StartError::None;
    return job;
}

int moduleUsage(const Job& job) {
    // waitpid gives 0 and negative pids another meaning (a group or any child), so they must not
    // get through.
    if (job.pid <= 0) return 0;
    auto& table = jobTable();
    auto it = table.find(job.pid);
    if (it == table.end()) return 0;
    // Once reaped, the pid may belong to another process and must not be waited for again.
    if (it->second.reaped) return 0;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(job.pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return 1;
    // A waitpid error, such as ECHILD when the child was reaped elsewhere, also counts as ended,
    // with status -1.
    it->second.reaped = true;
    it->second.status = r == job.pid ? status : -1;
    return 0;
}

// The value is the raw wait status, to be read with WIFEXITED and its kin: exit code 3 arrives as
// 768.
int jobWaitStatus(const Job& job) {
    auto& table = jobTable();
    auto it = table.find(job.pid);
    if (it == table.end() || !it->second.reaped) return -1;
    return it->second.status;
}

void closeJob(Job& job) {
    // Only this handle is reset. Copies of the Job keep the old number, so the descriptor must be
    // closed through one of them only.
    if (job.exitFd >= 0) ::close(job.exitFd);
    job.exitFd = -1;
}

namespace {

// The processes started by `pid`, as the kernel lists them for each of its threads.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code ec;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    // When the process has already gone, `ec` takes the error and the loop has nothing to visit.
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;) children.push_back(child);
    }
    return children;
}

// The job's process and all below it, parents before their children. `each` runs on a
// process before its children are looked up.
template <typename Each>
std::vector<pid_t> walkJobTree(const Job& job, Each each) {
    std::vector<pid_t> tree;
    // While moduleUsage gives 1 the child is unreaped, so its pid cannot have passed to another
    // process.
    if (job.pid <= 0 || moduleUsage(job) == 0) return tree;
    tree.push_back(job.pid);
    // The vector grows during the loop, so it is walked by index; iterators could be invalidated.
    // If A started B and C, and B started D, the order is A, B, C, D.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        each(tree[i]);
        for (pid_t child : childrenOf(tree[i])) tree.push_back(child);
    }
    return tree;
}

}  // namespace

void signalJob(const Job& job, int sig) {
    const pid_t group = ::getpgid(job.pid);
    walkJobTree(job, [group, sig](pid_t p) {
        // The group is shared with the caller unless the child changed it, so signalling the whole
        // group could hit the caller too. Processes in other groups are skipped, but their
        // children are still examined.
        if (::getpgid(p) == group) ::kill(p, sig);
    });
}

void killJob(const Job& job) {
    const std::vector<pid_t> tree = walkJobTree(job, [](pid_t p) { ::kill(p, SIGSTOP); });
    // SIGKILL also ends stopped processes, so no SIGCONT is needed. The job itself is still reaped
    // by a later moduleUsage call.
    for (pid_t p : tree) ::kill(p, SIGKILL);
}

std::string receivedCommandLine(int argc, char** argv) {
    return receivedCommandLine(argc, argv, LineRule::Crt);
}

std::string receivedCommandLine(int argc, char** argv, LineRule rule) {
    if (const char* v = std::getenv(kCmdLineVar)) {
        // Copied before unsetenv, since `v` points into the environment. A second call no longer
        // finds the variable and builds its line from argv.
        std::string line = v;
        ::unsetenv(kCmdLineVar);
        s_cameThroughLauncher = true;
        return line;
    }
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        // Quoting keeps an argument with blanks in one piece when the line is split again by the
        // same rule.
        line += quoteArgument(rule, argv[i]);
    }
    return line;
}

std::vector<std::string> receivedArguments(int argc, char** argv, LineRule rule) {
    // This look only decides the route; receivedCommandLine does the removal and sets the flag.
    if (std::getenv(kCmdLineVar)) return splitLine(rule, receivedCommandLine(argc, argv, rule));
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

// False until one of the receiving functions has run, so ask only after that.
bool cameThroughLauncher() { return s_cameThroughLauncher; }

}  // namespace plat
