#include "Application.h"
#include "Files.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
struct FilesFixture : ::testing::Test {
    ScratchEnvironment env;
    QString root = env.root();
};
} // namespace

TEST_F(FilesFixture, RemovesANestedTreeWithReadOnlyFilesAndFolders)
{
    const QString tree = root + "/tree";
    WriteFileBytes(tree + "/a.txt", "a");
    WriteFileBytes(tree + "/sub/b.txt", "b");
    WriteFileBytes(tree + "/sub/deeper/.hidden", "c");
    QFile::setPermissions(tree + "/a.txt", QFile::ReadOwner);
    QFile::setPermissions(tree + "/sub/deeper", QFile::ReadOwner | QFile::ExeOwner);
    QStringList reported;
    EXPECT_TRUE(MyRemoveDir(tree, [&](const QString &name) { reported << name; }));
    EXPECT_FALSE(QFileInfo::exists(tree));
    reported.sort();
    EXPECT_EQ(reported, QStringList({".hidden", "a.txt", "b.txt"}));
}

TEST_F(FilesFixture, ALinkThatPointsOutsideIsRemovedAsALink)
{
    const QString outside = root + "/outside";
    WriteFileBytes(outside + "/keep.txt", "keep");
    const QString tree = root + "/tree";
    QDir().mkpath(tree);
    ASSERT_TRUE(QFile::link(outside, tree + "/dirlink"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", tree + "/filelink"));
    MyRemoveDir(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(ReadFileBytes(outside + "/keep.txt"), QByteArray("keep"));
}

TEST_F(FilesFixture, AMissingFolderIsNoError)
{
    EXPECT_TRUE(MyRemoveDir(root + "/does/not/exist"));
}

TEST_F(FilesFixture, StartAndWaitRunsTheProgramWithArgumentsAsGiven)
{
    // An argument with shell characters reaches the program unchanged.
    const QString out = root + "/out.txt";
    StartAndWaitProcess("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", "a; rm -rf $HOME `x`", out});
    EXPECT_EQ(ReadFileBytes(out), QByteArray("a; rm -rf $HOME `x`"));
}

TEST_F(FilesFixture, StartAndWaitKeepsTimersRunningAndReportsAFailedStart)
{
    MessageBoxRecorder boxes;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    StartAndWaitProcess("sleep", {"0.5"});
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(boxes.boxes.empty());

    StartAndWaitProcess("/no/such/program", {});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Ошибка запуска внешнего процесса"));
}

TEST_F(FilesFixture, StartAndWaitEndsWhenTheApplicationTerminates)
{
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(200, [] { RequestApplicationTerminate(); });
    StartAndWaitProcess("sleep", {"30"});
    EXPECT_LT(clock.elapsed(), 5000);
    ResetApplicationTerminating();
}
