// The sound page when the sound module cannot be loaded (its file missing) while the sound
// server and its devices are there: one box names the module and the program ends; it is not
// taken for a missing microphone or playback device.
#include "Application.h"
#include "AudioDevices.h"
#include "Main.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(SoundPageWithoutModule, OneBoxNamesTheModuleAndTheProgramEnds)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the pulse rig";
    MessageBoxRecorder boxes;
    ResetApplicationTerminating();
    auto form = std::make_unique<TForm1>();
    form->Sound.SetUpSoundDevices();

    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
    EXPECT_EQ(boxes.boxes[0].title, "Ошибка инициализации");
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось загрузить звуковой модуль «/nonexistent/orvik/liborvik_audio_backend.so»")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Программа будет закрыта. Переустановите программу."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Микрофон"))) << text.toStdString();
    EXPECT_TRUE(form->Sound.ErrorSetSound);
    EXPECT_TRUE(ApplicationTerminating());
    EXPECT_FALSE(form->Sound.MixerOpened); // the meter was not started
    EXPECT_EQ(audio::SoundModuleError(), text.chopped(QStringLiteral(". Программа будет закрыта. Переустановите программу.").size()));

    form.reset();
    ResetApplicationTerminating();
}
