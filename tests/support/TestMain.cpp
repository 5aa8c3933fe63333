// GoogleTest main with a QApplication; widgets run offscreen unless QT_QPA_PLATFORM is set.
#include "Application.h"
#include "MessageBox.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    ::testing::InitGoogleTest(&argc, argv);
    OrvikApplication app(argc, argv);
    SetApplicationTitle(QStringLiteral("Orvik tests"));
    const int result = RUN_ALL_TESTS();
    // As in the programs: the tests' windows are gone, so the process ends without the media
    // library's exit-time teardown (which now and then aborts inside libpulse).
    return EndProcess(result);
}
