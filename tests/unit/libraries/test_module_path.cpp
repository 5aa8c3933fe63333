// Modules are looked for beside the real program, however it was started: by a link in another
// folder (the package's /usr/bin/orvik-oge), by its full path or by a relative one.
#include "ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

// The test program starts itself again through a link and compares the path that the child prints
// with the folder of the real file.
TEST(ModulePath, BesideTheRealProgramHoweverItWasStarted)
{
    modules::Module module("liborvik_example.so", "ORVIK_EXAMPLE_MODULE_UNSET", "Entry", "пример");
    // Only the child has this variable. It prints its path and returns here, before the part that
    // starts processes, so the runs do not nest without end.
    if (qEnvironmentVariableIsSet("ORVIK_MODULE_PATH_CHILD")) {
        std::printf("PATH=%s\n", module.Path().toUtf8().constData());
        return;
    }
    const QString real = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    const QString link = dir.path() + QStringLiteral("/bin/launcher");
    ASSERT_TRUE(QFile::link(real, link));
    const QString expected = QFileInfo(real).absolutePath() + QStringLiteral("/liborvik_example.so");
    // The relative name resolves only from the working directory set below.
    for (const QString &program : {link, QStringLiteral("./bin/launcher")}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVIK_MODULE_PATH_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir.path());
        // The filter keeps the child from running the other tests of this program.
        child.start(program, {QStringLiteral("--gtest_filter=ModulePath.*")});
        ASSERT_TRUE(child.waitForFinished(20000)) << program.toStdString();
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        // The test framework prints to the same output, so the line is searched for; the newline
        // pins the path's end.
        EXPECT_TRUE(out.contains(QStringLiteral("PATH=") + expected + QLatin1Char('\n')))
            << program.toStdString() << "\n" << out.toStdString();
    }
}
