// The trainer links libzip, libopusenc and libcrypto normally: its needed-library list names
// them, so the system's loader refuses a start without one of them by its name and packaging
// tools find them. Qt Multimedia and libpulse stay in the sound module, loaded at the first use
// of sound, and libcurl in the network module, loaded at the first request; each module names
// what it links.
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The NEEDED entries of an ELF file's dynamic section.
QStringList NeededLibraries(const QString &file)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), QStringLiteral("--wide"), file});
    EXPECT_TRUE(readelf.waitForFinished(10000));
    EXPECT_EQ(readelf.exitCode(), 0) << readelf.readAllStandardError().toStdString();
    QStringList needed;
    for (const QByteArray &line : readelf.readAllStandardOutput().split('\n')) {
        if (!line.contains("(NEEDED)"))
            continue;
        const int open = line.indexOf('['), close = line.indexOf(']');
        if (open > 0 && close > open)
            needed << QString::fromLatin1(line.mid(open + 1, close - open - 1));
    }
    return needed;
}

bool Names(const QStringList &needed, const QString &stem)
{
    for (const QString &library : needed)
        if (library.startsWith(stem + QLatin1String(".so")))
            return true;
    return false;
}

} // namespace

TEST(NeededLibraries, TrainerNamesItsLibrariesAndLeavesSoundAndNetworkToTheModules)
{
    const QStringList trainer = NeededLibraries(qEnvironmentVariable("ORVIK_TRAINER_PROGRAM"));
    const QStringList sound = NeededLibraries(qEnvironmentVariable("ORVIK_SOUND_MODULE"));
    const QStringList network = NeededLibraries(qEnvironmentVariable("ORVIK_NET_MODULE"));
    ASSERT_FALSE(trainer.isEmpty());
    ASSERT_FALSE(sound.isEmpty());
    ASSERT_FALSE(network.isEmpty());
    struct Case {
        const char *stem;
        bool inTrainer;
        bool inSoundModule;
        bool inNetModule;
    };
    const Case cases[] = {
        {"libzip", true, false, false},
        {"libopusenc", true, false, false},
        {"libcrypto", true, false, false},
        {"libcurl", false, false, true},
        {"libQt6Multimedia", false, true, false},
        {"libpulse", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stem);
        EXPECT_EQ(Names(trainer, QLatin1String(c.stem)), c.inTrainer) << trainer.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(Names(sound, QLatin1String(c.stem)), c.inSoundModule) << sound.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(Names(network, QLatin1String(c.stem)), c.inNetModule) << network.join(QLatin1Char(' ')).toStdString();
    }
}
