// Start-up of the trainer against a bare Qt Widgets window of the same size (bench_bare_window,
// built beside it): from the moment the process is started to the first paint of its main
// window, seen from outside through the X server's DAMAGE extension. The two programs take
// turns, one after the other in each round and each first in every other round; after one
// unmeasured round, `runs` rounds (default 11) give the medians and the median of the rounds'
// ratios. Second figure: from the trainer's start to its main window enabled (taking
// input, the loading window's work done) with no network, noted by a probe preloaded into the
// program (bench_enabled_probe, built beside it). Budgets: the first paint within 1.6 times the
// bare program, the main window enabled within 1.0 s.
// Usage: bench_startup [runs] [trainer program]
//
// Runs on $DISPLAY when it is set, else on a virtual display of its own (Xvfb); on $PULSE_SERVER
// when it is set, else on the rig's private sound server. The trainer starts as a new user's
// would: a scratch data folder, home and registry, filled by scripts/install.sh; the vendor's
// host is a closed local port, so that nothing leaves the machine.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kWidth = 819; // the trainer's main window (fixed size)
constexpr int kHeight = 547;
constexpr int kTimeoutMs = 20000;
constexpr double kPaintBudget = 1.6;      // first paint, times the bare window's
constexpr double kEnabledBudgetMs = 1000; // start to the main window enabled

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Watches the X server for a new top-level window of the main window's size and reports the
// first damage to its contents (the program's first paint).
class PaintWatch {
public:
    explicit PaintWatch(const QByteArray &display)
    {
        m_conn = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_conn, &xcb_damage_id);
        if (!ext || !ext->present)
            return;
        m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_conn, xcb_damage_query_version(m_conn, 1, 1), nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
        m_ok = true;
    }
    ~PaintWatch()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }
    bool ok() const { return m_ok; }

    // Milliseconds from `start` to the first paint of a new window of the main window's size;
    // nothing on time-out or when `child` ends first.
    std::optional<double> WaitForFirstPaint(Clock::time_point start, pid_t child)
    {
        std::vector<xcb_damage_damage_t> damages;
        std::optional<double> result;
        while (!result && MsSince(start) < kTimeoutMs) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_conn);
            if (!event) {
                int status = 0;
                if (waitpid(child, &status, WNOHANG) == child) {
                    std::fprintf(stderr, "the program ended before its window was painted\n");
                    break;
                }
                pollfd pfd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
                ::poll(&pfd, 1, 5);
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                if (created->parent == m_root && created->width == kWidth && created->height == kHeight) {
                    const xcb_damage_damage_t damage = xcb_generate_id(m_conn);
                    xcb_damage_create(m_conn, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(m_conn);
                    damages.push_back(damage);
                }
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                // A window created at another size and then given the main window's.
                const auto *configured = reinterpret_cast<xcb_configure_notify_event_t *>(event);
                if (configured->width == kWidth && configured->height == kHeight
                    && std::find(m_watched.begin(), m_watched.end(), configured->window) == m_watched.end()) {
                    const xcb_damage_damage_t damage = xcb_generate_id(m_conn);
                    xcb_damage_create(m_conn, damage, configured->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(m_conn);
                    damages.push_back(damage);
                    m_watched.push_back(configured->window);
                }
            } else if (type == m_damageEvent) {
                result = MsSince(start);
            }
            free(event);
        }
        for (const xcb_damage_damage_t damage : damages)
            xcb_damage_destroy(m_conn, damage);
        m_watched.clear();
        xcb_flush(m_conn);
        // Events of the ended run are not the next run's.
        while (xcb_generic_event_t *rest = xcb_poll_for_event(m_conn))
            free(rest);
        return result;
    }

private:
    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    bool m_ok = false;
    std::vector<xcb_window_t> m_watched;
};

pid_t Spawn(const QString &program)
{
    const QByteArray path = QFile::encodeName(program);
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    ::unlink(qgetenv("ORVIK_BENCH_ENABLED_FILE").constData());
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int error = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Milliseconds from `start` to the moment the probe noted the main window enabled; nothing on
// time-out or when `child` ends first.
std::optional<double> WaitForEnabled(Clock::time_point start, pid_t child)
{
    const QString file = QString::fromLocal8Bit(qgetenv("ORVIK_BENCH_ENABLED_FILE"));
    while (MsSince(start) < kTimeoutMs) {
        QFile note(file);
        if (note.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 ns = note.readAll().toLongLong(&ok);
            if (ok) // steady_clock is the monotonic clock the probe reads
                return (ns - std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count())
                    / 1e6;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "the program ended before its main window was enabled\n");
            return std::nullopt;
        }
        ::usleep(5 * 1000);
    }
    return std::nullopt;
}

struct Start {
    std::optional<double> paintMs;
    std::optional<double> enabledMs;
};

// One start: the time to the first paint and, with `enabled`, to the main window enabled; then
// the program is killed.
Start Measure(PaintWatch &watch, const QString &program, bool enabled)
{
    Start result;
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(program);
    if (pid < 0) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return result;
    }
    result.paintMs = watch.WaitForFirstPaint(start, pid);
    if (result.paintMs && enabled)
        result.enabledMs = WaitForEnabled(start, pid);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::usleep(300 * 1000); // the server forgets the windows; the next start finds a quiet machine
    return result;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool Run(const QString &script, const QStringList &args)
{
    return QProcess::execute(QStringLiteral("bash"), QStringList{script} + args) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A reader that goes away (bench_startup | head) must not end the benchmark before it has
    // stopped its display and sound server.
    ::signal(SIGPIPE, SIG_IGN);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const QString bin = QCoreApplication::applicationDirPath();
    // A second argument names another build of the trainer to measure (same folder layout).
    const QString trainer = argc > 2 ? QString::fromLocal8Bit(argv[2]) : bin + QStringLiteral("/OrvikOGE_Eng");
    const QString bare = bin + QStringLiteral("/bench_bare_window");
    const QString rig = QStringLiteral(ORVIK_SOURCE_DIR "/tests/rig/");

    QTemporaryDir scratch;
    const QString root = scratch.path();

    // A display and a sound server of our own unless given.
    QString xvfbDir, pulseDir;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        int number = 150;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            ++number;
        const QString display = QStringLiteral(":%1").arg(number);
        xvfbDir = root + QStringLiteral("/xvfb");
        if (!Run(rig + QStringLiteral("xvfb-rig.sh"), {QStringLiteral("start"), xvfbDir, display})) {
            std::fprintf(stderr, "no virtual display\n");
            return 2;
        }
        qputenv("DISPLAY", display.toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        pulseDir = root + QStringLiteral("/pulse");
        Run(rig + QStringLiteral("pulse-rig.sh"), {QStringLiteral("start"), pulseDir});
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + pulseDir + QStringLiteral("/native")));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The probe that notes the main window enabled, in both programs so that they pay alike.
    qputenv("LD_PRELOAD", QFile::encodeName(bin + QStringLiteral("/libbench_enabled_probe.so")));
    qputenv("ORVIK_BENCH_ENABLED_FILE", QFile::encodeName(root + QStringLiteral("/enabled")));

    // A new user's installation in scratch folders.
    const QString home = root + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("ALLUSERSPROFILE", (root + QStringLiteral("/profile")).toUtf8());
    qputenv("ORVIK_REGISTRY_DIR", (root + QStringLiteral("/registry")).toUtf8());
    qputenv("ORVIK_BIN_DIR", bin.toUtf8());
    QDir().mkpath(root + QStringLiteral("/profile"));
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    install.start(QStringLiteral("bash"), {QStringLiteral(ORVIK_SOURCE_DIR "/scripts/install.sh")});
    install.waitForFinished(300000);
    QFile settings(root + QStringLiteral("/profile/OrvikOGEPersonal/setting.ini"));
    if (install.exitCode() != 0 || !settings.open(QIODevice::Append)) {
        std::fprintf(stderr, "the installation into the scratch folder failed\n");
        return 2;
    }
    settings.write("[install]\r\nVendorHost=127.0.0.1:9\r\n");
    settings.close();

    int status = 0;
    PaintWatch watch(qgetenv("DISPLAY"));
    if (!watch.ok()) {
        std::fprintf(stderr, "the display has no DAMAGE extension\n");
        status = 2;
    } else {
        std::vector<double> trainerMs, bareMs, enabledMs, ratios;
        for (int round = -1; round < runs && status == 0; ++round) {
            // Each round starts the two programs back to back, taking turns at going first, so
            // that a slower moment of the machine weighs on both of a round's figures alike.
            std::optional<double> b;
            Start t;
            if (round % 2 == 0) {
                b = Measure(watch, bare, false).paintMs;
                t = Measure(watch, trainer, true);
            } else {
                t = Measure(watch, trainer, true);
                b = Measure(watch, bare, false).paintMs;
            }
            if (!b || !t.paintMs || !t.enabledMs) {
                std::fprintf(stderr, "a start was not seen to paint or to enable its main window\n");
                status = 2;
                break;
            }
            std::printf("%s  bare %6.1f ms   trainer %6.1f ms   enabled %6.1f ms\n", round < 0 ? "warm-up" : "round  ",
                        *b, *t.paintMs, *t.enabledMs);
            std::fflush(stdout);
            if (round >= 0) {
                bareMs.push_back(*b);
                trainerMs.push_back(*t.paintMs);
                enabledMs.push_back(*t.enabledMs);
                ratios.push_back(*t.paintMs / *b);
            }
        }
        if (status == 0) {
            const double b = Median(bareMs), t = Median(trainerMs), e = Median(enabledMs);
            const double ratio = Median(ratios); // of each round's pair, not of the two medians
            std::printf("median of %d: bare window %.1f ms, trainer %.1f ms, ratio %.2f (budget %.1f)\n", runs, b, t,
                        ratio, kPaintBudget);
            std::printf("median of %d: trainer's main window enabled %.1f ms after its start (budget %.0f ms)\n",
                        runs, e, kEnabledBudgetMs);
            const bool within = ratio < kPaintBudget && e < kEnabledBudgetMs;
            std::printf(within ? "within budget\n" : "OVER BUDGET\n");
            status = within ? 0 : 1;
        }
    }

    if (!pulseDir.isEmpty())
        Run(rig + QStringLiteral("pulse-rig.sh"), {QStringLiteral("stop"), pulseDir});
    if (!xvfbDir.isEmpty())
        Run(rig + QStringLiteral("xvfb-rig.sh"), {QStringLiteral("stop"), xvfbDir, QString::fromUtf8(qgetenv("DISPLAY"))});
    return status;
}
