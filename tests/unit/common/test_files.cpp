/*
 * Tests the removal of folder trees and the running of external programs against the real file
 * system and real processes. Each test gets its own scratch folder, builds a tree or a command
 * there and then looks at what is left on disk. The process tests also rely on the wait keeping
 * the event loop alive, since their timers count ticks or ask the application to terminate while
 * the program runs.
 */
#include "Application.h"
#include "Files.h"
#include "ProcessWait.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct FilesFixture : ::testing::Test {
    // Must stay before root, which is initialised from it.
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
    // Without write permission on the folder an ordinary user cannot delete .hidden, so the
    // removal has to change the folder's rights first.
    QFile::setPermissions(tree + "/sub/deeper", QFile::ReadOwner | QFile::ExeOwner);
    QStringList reported;
    EXPECT_TRUE(MyRemoveDir(tree, [&](const QString &name) { reported << name; }));
    EXPECT_FALSE(QFileInfo::exists(tree));
    reported.sort();
    // Files are reported by bare name and folders are not. The list is sorted because the order of
    // a directory's entries is not fixed.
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

TEST_F(FilesFixture, AHardLinkToAReadOnlyFileOutsideChangesNothingThere)
{
    const QString outside = root + "/outside/readonly.txt";
    WriteFileBytes(outside, "keep");
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0444), 0);
    const QString tree = root + "/tree";
    QDir().mkpath(tree + "/sub");
    // Both names share one inode, so a chmod through the name in the tree would also change the
    // mode of the file outside.
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(tree + "/sub/hard.txt").constData()), 0);
    MyRemoveDir(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(outside).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // One link left shows that the tree's name was really removed.
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("keep"));
}

TEST_F(FilesFixture, NamesThatAreNotUtf8AreDeletedAndEachIsReportedAsOneLine)
{
    const QByteArray tree = QFile::encodeName(root + "/tree");
    // Plain system calls make the names, because a QString cannot carry bytes that are not valid
    // UTF-8 unchanged.
    ASSERT_EQ(::mkdir(tree.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/bad\xff\xfe dir").constData(), 0755), 0);
    const QByteArray names[] = {tree + "/latin1 \xe9t\xe9.txt", tree + "/bad\xff\xfe dir/inner\x80",
                                tree + "/two\nlines.txt", tree + "/cr\rname"};
    for (const QByteArray &name : names) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.constData();
        ::close(fd);
    }
    QStringList reported;
    MyRemoveDir(root + "/tree", [&](const QString &name) { reported << name; });
    struct stat st {};
    EXPECT_NE(::lstat(tree.constData(), &st), 0) << "the tree is still there";
    ASSERT_EQ(reported.size(), 4);
    for (const QString &name : reported) {
        EXPECT_FALSE(name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) << name.toStdString();
        EXPECT_FALSE(name.isEmpty());
    }
    reported.sort();
    // A line break and each invalid byte turn into U+FFFD, so a name always fills one line of a
    // report.
    EXPECT_TRUE(reported.contains(QStringLiteral("two\uFFFDlines.txt"))) << reported.join('|').toStdString();
    EXPECT_TRUE(reported.contains(QStringLiteral("latin1 \uFFFDt\uFFFD.txt"))) << reported.join('|').toStdString();
}

TEST_F(FilesFixture, AMissingFolderIsNoError)
{
    EXPECT_TRUE(MyRemoveDir(root + "/does/not/exist"));
}

TEST_F(FilesFixture, StartAndWaitRunsTheProgramWithArgumentsAsGiven)
{
    // An argument with shell characters reaches the program unchanged.
    const QString out = root + "/out.txt";
    // The "sh" after the script becomes $0, which makes the text $1 and the output file $2.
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
    // Half a second at 20 ms allows about 25 ticks; 5 leaves room for a slow machine, while a
    // blocking wait would give none.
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
    // Fires during the wait below, long before the 30 s sleep could end by itself.
    QTimer::singleShot(200, [] { RequestApplicationTerminate(); });
    StartAndWaitProcess("sleep", {"30"});
    EXPECT_LT(clock.elapsed(), 5000);
    // Clears the request, which would otherwise still stand for the tests that follow.
    ResetApplicationTerminating();
}

TEST_F(FilesFixture, StartAndWaitGivesTheProgramNoInputToWaitFor)
{
    // Our own input is a pipe that never ends: a program that inherited it would read for ever.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Keeps the real standard input so that it can be put back after the run.
    const int savedInput = ::dup(0);
    ::dup2(pipeFds[0], 0);
    QElapsedTimer clock;
    clock.start();
    QTimer guard; // a failing test still ends
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { RequestApplicationTerminate(); });
    guard.start(10000);
    const QString out = root + "/read.txt";
    StartAndWaitProcess("/bin/sh", {"-c", "cat > \"$1\"; echo done >> \"$1\"", "sh", out});
    // Taken before the clean-up; the checks wait until the input is restored and the terminate
    // request cleared.
    const qint64 elapsed = clock.elapsed();
    ::dup2(savedInput, 0);
    ::close(savedInput);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ResetApplicationTerminating();
    EXPECT_LT(elapsed, 5000);
    // Only "done" in the file means that cat met the end of its input at once and the script went
    // on.
    EXPECT_EQ(ReadFileBytes(out), QByteArray("done\n"));
}
