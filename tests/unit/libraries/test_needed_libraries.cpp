// The trainer links libzip, libopusenc, libcrypto and libcurl normally: its needed-library list
// names them, so the system's loader refuses a start without one of them by its name and
// packaging tools find them. Qt Multimedia and libpulse stay in the sound module, loaded at the
// first use of sound.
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

TEST(NeededLibraries, TrainerNamesItsLibrariesAndLeavesSoundToTheModule)
{
    const QStringList trainer = NeededLibraries(qEnvironmentVariable("ORVIK_TRAINER_PROGRAM"));
    const QStringList module = NeededLibraries(qEnvironmentVariable("ORVIK_SOUND_MODULE"));
    ASSERT_FALSE(trainer.isEmpty());
    ASSERT_FALSE(module.isEmpty());
    struct Case {
        const char *stem;
        bool inTrainer;
        bool inModule;
    };
    const Case cases[] = {
        {"libzip", true, false},
        {"libopusenc", true, false},
        {"libcrypto", true, false},
        {"libcurl", true, false},
        {"libQt6Multimedia", false, true},
        {"libpulse", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stem);
        EXPECT_EQ(Names(trainer, QLatin1String(c.stem)), c.inTrainer) << trainer.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(Names(module, QLatin1String(c.stem)), c.inModule) << module.join(QLatin1Char(' ')).toStdString();
    }
}
