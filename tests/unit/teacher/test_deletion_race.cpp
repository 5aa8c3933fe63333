// Deleting a class while another account swaps the date folder for a link to an outside folder
// that holds a class of the same name: the outside folder must always survive, whatever moment
// the swap hits. The swap is an atomic exchange of the two names (renameat2 RENAME_EXCHANGE), run
// without pause on a thread of its own while the main thread plans and deletes again and again.
#include "ClassRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace teacher;

namespace {

// Makes `name`/Answer1.wav inside the open folder `dirFd` (the folder may be there already).
bool MakeClassAt(int dirFd, const char *name)
{
    if (::mkdirat(dirFd, name, 0755) != 0 && errno != EEXIST)
        return false;
    const std::string student = std::string(name) + "/Иванов Иван";
    if (::mkdirat(dirFd, student.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    const std::string file = student + "/Answer1.wav";
    const int fd = ::openat(dirFd, file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "RIFF", 4) == 4;
    ::close(fd);
    return written;
}

} // namespace

TEST(DeletionRace, DateFolderSwappedForALinkNeverTakesAnOutsideFolder)
{
    QTemporaryDir dir, outsideDir;
    const QString root = dir.path();
    const QByteArray rootBytes = QFile::encodeName(root);
    const QString outsideFile = outsideDir.path() + QStringLiteral("/9А/Иванов Иван/Answer1.wav");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/05_09_2024")));
    const int outsideFd = ::open(QFile::encodeName(outsideDir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(outsideFd, 0);
    ASSERT_TRUE(MakeClassAt(outsideFd, "9А"));
    ::close(outsideFd);
    ASSERT_TRUE(QFile::link(outsideDir.path(), root + QStringLiteral("/swap")));
    // The real date folder, whichever name it has at the moment.
    const int dateFd = ::open((rootBytes + "/05_09_2024").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dateFd, 0);
    const int rootFd = ::open(rootBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(rootFd, 0);

    // Not every file system exchanges names (EINVAL); there the race cannot be staged.
    if (::renameat2(rootFd, "05_09_2024", rootFd, "swap", RENAME_EXCHANGE) != 0) {
        const int error = errno;
        ::close(dateFd);
        ::close(rootFd);
        GTEST_SKIP() << "renameat2 RENAME_EXCHANGE is not supported here: " << std::strerror(error);
    }
    ASSERT_EQ(::renameat2(rootFd, "05_09_2024", rootFd, "swap", RENAME_EXCHANGE), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (!stop.load()) {
            if (::renameat2(rootFd, "05_09_2024", rootFd, "swap", RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int deletions = 0;
    bool outsideSurvived = true;
    while (std::chrono::steady_clock::now() < end && outsideSurvived) {
        ASSERT_TRUE(MakeClassAt(dateFd, "9А"));
        const DeletionPlan plan = PlanDeletion(root, QStringLiteral("05_09_2024"), QStringLiteral("9А"));
        if (plan.folder.isEmpty())
            continue; // planned while the link stood there: refused, as it must be
        DeleteRecords(root, plan);
        ++deletions;
        outsideSurvived = QFileInfo::exists(outsideFile);
    }
    stop = true;
    swapper.join();
    ::close(dateFd);
    ::close(rootFd);
    EXPECT_TRUE(outsideSurvived) << "a class folder outside the records was deleted after " << deletions
                                 << " deletions and " << swaps.load() << " swaps";
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(deletions, 0) << "no plan was made while the swapping ran";
}
