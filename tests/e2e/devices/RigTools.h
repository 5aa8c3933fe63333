#pragma once
// Small helpers for tests on the audio rig: pactl queries and feeding sounds to the microphones.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace rig {

// Runs a program with an argument vector; returns its standard output (trimmed).
inline QString Run(const QString &program, const QStringList &args, int timeoutMs = 20000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QString Pactl(const QStringList &args) { return Run(QStringLiteral("pactl"), args); }

// Raw volume of a device (first channel) as pactl reports it, e.g. 65536.
inline long RawVolume(const QString &kind, const QString &name)
{
    const QString out = Pactl({QStringLiteral("get-%1-volume").arg(kind), name});
    // "Volume: mono: 65536 / 100% / 0.00 dB" or "front-left: 65536 / ..."
    const int colon = out.indexOf(QLatin1Char(':'), out.indexOf(QLatin1Char(':')) + 1);
    if (colon < 0)
        return -1;
    return out.mid(colon + 1).section(QLatin1Char('/'), 0, 0).trimmed().toLong();
}

inline bool SetRawVolume(const QString &kind, const QString &name, long raw)
{
    QProcess p;
    p.start(QStringLiteral("pactl"),
            {QStringLiteral("set-%1-volume").arg(kind), name, QString::number(raw)});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

inline bool SetDefault(const QString &kind, const QString &name)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), {QStringLiteral("set-default-%1").arg(kind), name});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

inline QString Default(const QString &kind)
{
    return Pactl({QStringLiteral("get-default-%1").arg(kind)});
}

// A module loaded for one test, unloaded when the test leaves, also on failure.
class ScopedModule {
public:
    explicit ScopedModule(const QStringList &loadArgs)
        : m_id(Pactl(QStringList{QStringLiteral("load-module")} + loadArgs)) {}
    ~ScopedModule() { Unload(); }
    ScopedModule(const ScopedModule &) = delete;
    ScopedModule &operator=(const ScopedModule &) = delete;
    bool Loaded() const { return !m_id.isEmpty(); }
    void Unload()
    {
        if (!m_id.isEmpty())
            Pactl({QStringLiteral("unload-module"), m_id});
        m_id.clear();
    }
private:
    QString m_id;
};

// Puts the rig back as it starts: defaults A, full volumes.
inline void Restore()
{
    SetDefault(QStringLiteral("source"), QStringLiteral("rig_mic_a"));
    SetDefault(QStringLiteral("sink"), QStringLiteral("rig_sink_a"));
    for (const char *s : {"rig_mic_a", "rig_mic_b"})
        SetRawVolume(QStringLiteral("source"), QString::fromLatin1(s), 65536);
    for (const char *s : {"rig_sink_a", "rig_sink_b"})
        SetRawVolume(QStringLiteral("sink"), QString::fromLatin1(s), 65536);
}

} // namespace rig
