// Devices, defaults and volumes through libpulse's asynchronous API. Each public call runs its
// own main loop on the calling thread with one deadline for the whole call, so it returns in
// at most kServerTimeoutMs whatever the server does. Part of the sound back end module.
#include "AudioDevicesQt.h"

#include <QMediaDevices>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace audio {
namespace pulse {
namespace {

using Clock = std::chrono::steady_clock;

// Answers device, default and volume queries by talking to the PulseAudio server synchronously
// over its asynchronous API. Each public call builds a session on the stack, which connects,
// starts operations and drives its private loop until they finish or the session's single deadline
// passes. Callbacks copy server data into plain records like this one, because the server's
// structures are valid only during the callback. The helpers take an open session, so a call that
// needs several round trips shares one connection and one time limit. Matching the server's
// default name against Qt's device list then gives the device that streams open on.
struct RawDevice {
    QString name;
    QString description;
    bool monitor = false;
    pa_cvolume volume{};
};

// One connection to the server with a private main loop.
class PulseSession {
public:
    // The deadline is set before connecting, so connecting and all later operations share it: if
    // connecting takes 1500 of the 2000 ms, 500 are left for the queries. Every early return
    // leaves m_ready false, and the destructor copes with whatever was created.
    PulseSession()
        : m_deadline(Clock::now() + std::chrono::milliseconds(kServerTimeoutMs))
    {
        m_loop = pa_mainloop_new();
        if (!m_loop)
            return;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "OrvikOGE_Eng");
        if (!m_context)
            return;
        // Never start a server of our own: no server means no devices.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        runUntil([this] {
            const pa_context_state_t s = pa_context_get_state(m_context);
            // A failed or terminated context ends the wait as well, so a refused connection
            // returns at once instead of using up the deadline.
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        });
        m_ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    ~PulseSession()
    {
        // The context works through the loop's API, so it is disconnected and released before the
        // loop is freed.
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    // The session owns raw handles; a copy would release them twice.
    PulseSession(const PulseSession &) = delete;
    PulseSession &operator=(const PulseSession &) = delete;

    bool ready() const { return m_ready; }
    // Error code of the last failure (-1 when the server went silent).
    int lastError() const { return m_lastError; }

    bool serverDefaults(QString *source, QString *sink)
    {
        // Callbacks run only while wait() drives the loop, and wait() cancels an operation still
        // running, so a pointer to this local is never used after the function returns.
        struct Result { QString source, sink; } result;
        auto cb = [](pa_context *, const pa_server_info *info, void *userdata) {
            auto *r = static_cast<Result *>(userdata);
            if (info) {
                r->source = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
                r->sink = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
            }
        };
        if (!ready() || !wait(pa_context_get_server_info(m_context, cb, &result)))
            return false;
        if (source)
            *source = result.source;
        if (sink)
            *sink = result.sink;
        return true;
    }

    bool list(Direction direction, std::vector<RawDevice> *out)
    {
        if (!ready())
            return false;
        if (direction == Direction::Capture) {
            auto cb = [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
                // The callback comes once per device with eol 0, then once more with a nonzero eol
                // and no device to mark the end or an error.
                if (eol == 0 && info)
                    static_cast<std::vector<RawDevice> *>(userdata)->push_back(fromSource(*info));
            };
            return wait(pa_context_get_source_info_list(m_context, cb, out));
        }
        auto cb = [](pa_context *, const pa_sink_info *info, int eol, void *userdata) {
            if (eol == 0 && info)
                static_cast<std::vector<RawDevice> *>(userdata)->push_back(fromSink(*info));
        };
        return wait(pa_context_get_sink_info_list(m_context, cb, out));
    }

    // The device of that name; false when it does not exist.
    bool find(Direction direction, const QString &name, RawDevice *out)
    {
        // An empty name, as when the server has no default, counts as not found without asking the
        // server.
        if (!ready() || name.isEmpty())
            return false;
        struct Result { bool found = false; RawDevice device; } result;
        const QByteArray utf8 = name.toUtf8();
        bool ok;
        if (direction == Direction::Capture) {
            auto cb = [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
                auto *r = static_cast<Result *>(userdata);
                if (eol == 0 && info) {
                    r->found = true;
                    r->device = fromSource(*info);
                }
            };
            ok = wait(pa_context_get_source_info_by_name(m_context, utf8.constData(), cb, &result));
        } else {
            auto cb = [](pa_context *, const pa_sink_info *info, int eol, void *userdata) {
                auto *r = static_cast<Result *>(userdata);
                if (eol == 0 && info) {
                    r->found = true;
                    r->device = fromSink(*info);
                }
            };
            ok = wait(pa_context_get_sink_info_by_name(m_context, utf8.constData(), cb, &result));
        }
        // A name the server does not know ends the operation with an error: not found.
        if (!ok || !result.found)
            return false;
        *out = result.device;
        return true;
    }

    // Has no ready() check: the caller must have a ready session. SetVolumeIn ensures this, since
    // its find() succeeds only on one.
    bool setVolume(Direction direction, const QString &name, const pa_cvolume &volume)
    {
        const QByteArray utf8 = name.toUtf8();
        int success = 0;
        pa_operation *op = direction == Direction::Capture
            ? pa_context_set_source_volume_by_name(m_context, utf8.constData(), &volume, successCallback, &success)
            : pa_context_set_sink_volume_by_name(m_context, utf8.constData(), &volume, successCallback, &success);
        // The operation can finish although the server refused the change, so both the wait and
        // the reported success are needed.
        return wait(op) && success;
    }

    bool setDefault(Direction direction, const QString &name)
    {
        if (!ready())
            return false;
        const QByteArray utf8 = name.toUtf8();
        int success = 0;
        pa_operation *op = direction == Direction::Capture
            ? pa_context_set_default_source(m_context, utf8.constData(), successCallback, &success)
            : pa_context_set_default_sink(m_context, utf8.constData(), successCallback, &success);
        if (!wait(op))
            return false;
        // A refusal still completes the operation normally, so wait() records no code for it and
        // the code is fetched here.
        if (!success)
            m_lastError = pa_context_errno(m_context);
        return success != 0;
    }

private:
    // A device without a description is shown by its name.
    static QString DescriptionOf(const char *description, const QString &name)
    {
        const QString text = QString::fromUtf8(description ? description : "");
        return text.isEmpty() ? name : text;
    }
    static RawDevice fromSource(const pa_source_info &info)
    {
        RawDevice d;
        d.name = QString::fromUtf8(info.name ? info.name : "");
        d.description = DescriptionOf(info.description, d.name);
        // A monitor source carries the output of a sink. The flag lets ListDevices leave it out;
        // sinks keep the default of false.
        d.monitor = info.monitor_of_sink != PA_INVALID_INDEX;
        d.volume = info.volume;
        return d;
    }
    static RawDevice fromSink(const pa_sink_info &info)
    {
        RawDevice d;
        d.name = QString::fromUtf8(info.name ? info.name : "");
        d.description = DescriptionOf(info.description, d.name);
        d.volume = info.volume;
        return d;
    }
    static void successCallback(pa_context *, int success, void *userdata)
    {
        *static_cast<int *>(userdata) = success;
    }

    // Runs the loop until done() holds; false when the deadline passed or the loop failed.
    bool runUntil(const std::function<bool()> &done)
    {
        // The condition is tested before the time, so a result that has already arrived counts
        // even when the deadline has just passed.
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                                  m_deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            // One pass polls for at most a second, in microseconds, which keeps the value within
            // int; with 2000 ms left, the loop simply goes round again. Prepare, poll and dispatch
            // must run in this order.
            if (pa_mainloop_prepare(m_loop, static_cast<int>(std::min<long long>(left, 1000000))) < 0
                || pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    // Waits for an operation to finish; false on time-out, a lost connection or a failure.
    bool wait(pa_operation *op)
    {
        // Null means that the request could not even be started; the context holds the reason.
        if (!op) {
            m_lastError = m_context ? pa_context_errno(m_context) : -1;
            return false;
        }
        // The result is not needed, because the operation's own state tells below how the wait
        // ended.
        runUntil([&] {
            return pa_operation_get_state(op) != PA_OPERATION_RUNNING
                || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
        });
        const pa_operation_state_t state = pa_operation_get_state(op);
        if (state == PA_OPERATION_RUNNING) {
            // Without the cancel, a late reply could still call back into the caller's locals.
            pa_operation_cancel(op);
            m_lastError = -1;
        } else if (state != PA_OPERATION_DONE || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            m_lastError = pa_context_errno(m_context);
        }
        pa_operation_unref(op);
        return state == PA_OPERATION_DONE;
    }

    Clock::time_point m_deadline;
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_ready = false;
    int m_lastError = -1;
};

// Takes the loudest channel relative to normal volume. With PA_VOLUME_NORM at 65536, channels of
// 32768 and 16384 give 0.5, and 98304 would be 1.5 but reads as 1.0. An invalid volume reads as 0.
double ScalarOf(const pa_cvolume &volume)
{
    if (!pa_cvolume_valid(&volume))
        return 0.0;
    const double v = static_cast<double>(pa_cvolume_max(&volume)) / PA_VOLUME_NORM;
    return std::clamp(v, 0.0, 1.0);
}

// Empty both when the server has no default and when it did not answer; callers cannot tell these
// apart.
QString DefaultName(PulseSession &session, Direction direction)
{
    QString source, sink;
    if (!session.serverDefaults(&source, &sink))
        return {};
    return direction == Direction::Capture ? source : sink;
}

std::optional<double> VolumeIn(PulseSession &session, Direction direction, const QString &name)
{
    RawDevice device;
    if (!session.find(direction, name, &device))
        return std::nullopt;
    return ScalarOf(device.volume);
}

bool SetVolumeIn(PulseSession &session, Direction direction, const QString &name, double volume)
{
    RawDevice device;
    // The present volume is read first because the new one is made by scaling it, which also keeps
    // the number of channels the device expects.
    if (!session.find(direction, name, &device) || !pa_cvolume_valid(&device.volume))
        return false;
    const double clamped = std::clamp(volume, 0.0, 1.0);
    const auto target = static_cast<pa_volume_t>(std::lround(clamped * PA_VOLUME_NORM));
    pa_cvolume scaled = device.volume;
    // Scales so that the loudest channel reaches the target and the others keep their ratio: for
    // 0.5 the target is 32768, so 65536 and 32768 become 32768 and 16384. When all channels are at
    // zero there is no ratio, and all get the target.
    pa_cvolume_scale(&scaled, target);
    return session.setVolume(direction, name, scaled);
}

} // namespace

QAudioDevice MatchQtDevice(const QList<QAudioDevice> &devices, const QString &name,
                           const QAudioDevice &fallback)
{
    // No name means no default or no answer, and the null device tells callers not to open
    // anything, instead of falling back to Qt's choice.
    if (name.isEmpty())
        return {};
    // Qt's device ids are byte arrays, so the name is compared in UTF-8.
    const QByteArray id = name.toUtf8();
    for (const QAudioDevice &device : devices) {
        if (device.id() == id)
            return device;
    }
    // Qt may not know a device that appeared after it listed them: its own default is the best
    // that can be opened then.
    return fallback;
}

namespace {

// The device functions of AudioDevices.h on the sound server: every call is a short session.
class ServerDevices final : public backend::Devices {
public:
    std::vector<DeviceInfo> ListDevices(Direction direction) override
    {
        PulseSession session;
        std::vector<RawDevice> raw;
        if (!session.list(direction, &raw))
            return {};
        // Asked on the same session, so it shares the deadline. If it fails, the devices are still
        // listed, but no named one is marked as default.
        const QString defaultName = DefaultName(session, direction);
        std::vector<DeviceInfo> result;
        for (const RawDevice &d : raw) {
            if (d.monitor)
                continue;
            result.push_back({d.name, d.description, d.name == defaultName});
        }
        return result;
    }

    QString DefaultDeviceName(Direction direction) override
    {
        PulseSession session;
        return DefaultName(session, direction);
    }

    bool ServerAvailable() override
    {
        PulseSession session;
        return session.ready();
    }

    int SetDefaultDevice(Direction direction, const QString &name) override
    {
        PulseSession session;
        if (session.setDefault(direction, name))
            return 0;
        const int error = session.lastError();
        // A failure without a recorded code would otherwise return 0 and read as success.
        return error != 0 ? error : -1;
    }

    std::optional<double> DeviceVolume(Direction direction, const QString &name) override
    {
        PulseSession session;
        return VolumeIn(session, direction, name);
    }

    std::optional<double> DefaultDeviceVolume(Direction direction) override
    {
        PulseSession session;
        // The default is looked up by name first, then its volume, in two round trips under one
        // deadline. An empty name gives no volume.
        return VolumeIn(session, direction, DefaultName(session, direction));
    }

    bool SetDeviceVolume(Direction direction, const QString &name, double volume) override
    {
        PulseSession session;
        return SetVolumeIn(session, direction, name, volume);
    }

    bool SetDefaultDeviceVolume(Direction direction, double volume) override
    {
        PulseSession session;
        return SetVolumeIn(session, direction, DefaultName(session, direction), volume);
    }
};

} // namespace

// Built on first use. The object holds no state between calls, since each one opens its own
// session.
backend::Devices &Devices()
{
    static ServerDevices devices;
    return devices;
}

} // namespace pulse

// Asks the server afresh each time, so the call can block for up to the server time-out. Qt's own
// default is used only when the server names a device that Qt does not list.
QAudioDevice DefaultInputDevice()
{
    return pulse::MatchQtDevice(QMediaDevices::audioInputs(), pulse::Devices().DefaultDeviceName(Direction::Capture),
                                QMediaDevices::defaultAudioInput());
}

QAudioDevice DefaultOutputDevice()
{
    return pulse::MatchQtDevice(QMediaDevices::audioOutputs(), pulse::Devices().DefaultDeviceName(Direction::Playback),
                                QMediaDevices::defaultAudioOutput());
}

} // namespace audio
