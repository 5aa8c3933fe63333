/*
 * Checks that exceptions leaving timer handlers turn into error boxes while later handlers still
 * run, and that the data folder comes from ALLUSERSPROFILE, then XDG_DATA_HOME, then the home
 * folder.
 */
#include "Errors.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Application, AnExceptionInAHandlerShowsTheErrorBoxAndEndsOnlyThatHandler)
{
    MessageBoxRecorder boxes;
    bool laterHandlerRan = false;
    QTimer::singleShot(0, [] { throw OrvikError(QStringLiteral("Open Failed")); });
    QTimer::singleShot(10, [&] { laterHandlerRan = true; });
    QTimer::singleShot(10, [] { throw std::runtime_error("plain failure"); });
    // Turns the event loop by hand until both results are in. The limit of 50 rounds makes a lost
    // handler fail the checks below instead of hanging the test.
    for (int i = 0; i < 50 && (!laterHandlerRan || boxes.boxes.size() < 2); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_TRUE(laterHandlerRan);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Open Failed");
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.boxes[1].text, "plain failure");
}

TEST(Paths, DataFolderFollowsAllUsersProfileOrItsStandIn)
{
    {
        const EnvOverride profile("ALLUSERSPROFILE", QByteArray("/srv/profile/"));
        EXPECT_EQ(DataFolder(), "/srv/profile/OrvikOGEPersonal/");
    }
    // Holds until the test ends, so the cases below get past ALLUSERSPROFILE to the next source.
    const EnvOverride noProfile("ALLUSERSPROFILE", QByteArray());
    {
        const EnvOverride dataHome("XDG_DATA_HOME", QByteArray("/home/u/.data"));
        EXPECT_EQ(DataFolder(), "/home/u/.data/OrvikOGEPersonal/");
    }
    const EnvOverride noDataHome("XDG_DATA_HOME", QByteArray());
    EXPECT_EQ(DataFolder(), QDir::homePath() + "/.local/share/OrvikOGEPersonal/");
    EXPECT_EQ(StoredToNativePath("Variants\\OGE\\Pack0\\0.ovfp"), "Variants/OGE/Pack0/0.ovfp");
    EXPECT_TRUE(UserTempFolderPath().endsWith('/'));
}
