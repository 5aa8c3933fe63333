// The sound page of the main window on the rig: device lists, default choice, volumes, the
// level meter on the gauges, and the set-up without a sound server.
#include "Application.h"
#include "AudioDevices.h"
#include "DefDevSound.h"
#include "LevelMeter.h"
#include "Main.h"
#include "RigTools.h"
#include "TestSupport.h"

#include <QProcess>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A spoken phrase as a WAV file, made once in the build folder (the tests' temporary folder
// goes away with each test).
QString SpeechFile()
{
    const QString file = QStringLiteral(ORVIK_BINARY_DIR "/tests/e2e/devices/speech.wav");
    if (!QFile::exists(file)) {
        rig::Run(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-w"), file, QStringLiteral("Hello, this is a microphone test. "
                                                         "One, two, three, four, five.")});
    }
    return file;
}

class SoundPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs the pulse rig";
        rig::Restore();
        ResetApplicationTerminating();
        form = std::make_unique<TForm1>();
    }
    void TearDown() override
    {
        if (form)
            form->Sound.ReleaseMicLevelMeter();
        form.reset();
        ResetApplicationTerminating();
        rig::Restore();
    }

    QStringList Items(QComboBox *box) const
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    // The user picks an entry of a list.
    static void Choose(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Plays the speech into a sink while the event loop runs; returns the highest value the
    // gauge showed meanwhile.
    static int PeakWhilePlaying(const QString &sink, QProgressBar *gauge)
    {
        QProcess player;
        player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, SpeechFile()});
        EXPECT_TRUE(player.waitForStarted(5000));
        int peak = 0;
        while (player.state() != QProcess::NotRunning) {
            QTest::qWait(20);
            peak = std::max(peak, gauge->value());
        }
        EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
        // The last blocks of the sound arrive after the player ends.
        for (int i = 0; i < 15; ++i) {
            QTest::qWait(20);
            peak = std::max(peak, gauge->value());
        }
        return peak;
    }

    ScratchEnvironment scratch;
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(SoundPageTest, ListsShowTheRigsDevicesWithTheCurrentDefaultsSelected)
{
    // The defaults are the second devices: the lists must not simply start on the first.
    ASSERT_TRUE(rig::SetDefault("source", "rig_mic_b"));
    ASSERT_TRUE(rig::SetDefault("sink", "rig_sink_b"));
    form->Sound.SetUpSoundDevices();

    EXPECT_EQ(Items(form->Sound.form.ComboBox2), QStringList({"Rig Microphone A", "Rig Microphone B"}));
    EXPECT_EQ(Items(form->Sound.form.ComboBox3), QStringList({"Rig Speakers A", "Rig Speakers B"}));
    EXPECT_EQ(form->Sound.form.ComboBox2->currentText(), "Rig Microphone B");
    EXPECT_EQ(form->Sound.form.ComboBox3->currentText(), "Rig Speakers B");
    // Filling the lists changed no default.
    EXPECT_EQ(rig::Default("source"), "rig_mic_b");
    EXPECT_EQ(rig::Default("sink"), "rig_sink_b");
    EXPECT_FALSE(form->Sound.ErrorSetSound);
    EXPECT_TRUE(form->Sound.MixerOpened);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_FALSE(ApplicationTerminating());
}

TEST_F(SoundPageTest, ChoosingTheSecondDeviceMakesItTheDefaultWithTheSlidersVolume)
{
    form->Sound.SetUpSoundDevices();
    form->Sound.form.TrackBar1->setValue(25);
    form->Sound.form.TrackBar2->setValue(40);
    Choose(form->Sound.form.ComboBox2, 1);
    EXPECT_EQ(rig::Default("source"), "rig_mic_b");
    EXPECT_EQ(rig::RawVolume("source", "rig_mic_b"), 49152); // 0.75

    Choose(form->Sound.form.ComboBox3, 1);
    EXPECT_EQ(rig::Default("sink"), "rig_sink_b");
    EXPECT_EQ(rig::RawVolume("sink", "rig_sink_b"), 39322); // 0.6

    // And back to the first.
    Choose(form->Sound.form.ComboBox2, 0);
    EXPECT_EQ(rig::Default("source"), "rig_mic_a");
    EXPECT_EQ(rig::RawVolume("source", "rig_mic_a"), 49152);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SoundPageTest, SliderPositionsSetTheDefaultDevicesVolume)
{
    form->Sound.SetUpSoundDevices();
    struct Case { int position; long raw; } cases[] = {{25, 49152}, {0, 65536}, {100, 0}, {88, 7864}};
    for (const Case &c : cases) {
        form->Sound.form.TrackBar1->setValue(c.position);
        form->Sound.form.TrackBar2->setValue(c.position);
        EXPECT_EQ(rig::RawVolume("source", "rig_mic_a"), c.raw) << c.position;
        EXPECT_EQ(rig::RawVolume("sink", "rig_sink_a"), c.raw) << c.position;
    }
}

TEST_F(SoundPageTest, StartVolumesAreReadIntoTheSlidersAndWrittenBackRounded)
{
    ASSERT_TRUE(rig::SetRawVolume("source", "rig_mic_a", 8192)); // 0.125
    ASSERT_TRUE(rig::SetRawVolume("sink", "rig_sink_a", 49152)); // 0.75
    form->Sound.SetUpSoundDevices();
    EXPECT_EQ(form->Sound.form.TrackBar1->value(), 88);
    EXPECT_EQ(rig::RawVolume("source", "rig_mic_a"), 7864); // 0.12: the half went to the even side
    EXPECT_EQ(form->Sound.form.TrackBar2->value(), 25);
    EXPECT_EQ(rig::RawVolume("sink", "rig_sink_a"), 49152);
}

TEST_F(SoundPageTest, ANameThatMatchesNothingMakesTheFirstDeviceTheDefault)
{
    ASSERT_TRUE(rig::SetDefault("source", "rig_mic_b"));
    ASSERT_TRUE(rig::SetDefault("sink", "rig_sink_b"));
    SetDefaultSoundDev(1, QStringLiteral("Rig Microphone Z"));
    SetDefaultSoundDev(0, QStringLiteral("rig_sink_b")); // a server name is not a description
    EXPECT_EQ(rig::Default("source"), "rig_mic_a");
    EXPECT_EQ(rig::Default("sink"), "rig_sink_a");
    SetDefaultSoundDev(1, QStringLiteral("Rig Microphone B"));
    EXPECT_EQ(rig::Default("source"), "rig_mic_b");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SoundPageTest, OfTwoDevicesWithTheSameNameTheLastIsChosen)
{
    rig::ScopedModule twin({"module-remap-source", "source_name=rig_mic_twin", "master=rig_sink_a.monitor",
                            "channels=1", "source_properties='device.description=\"Rig Microphone A\"'"});
    ASSERT_TRUE(twin.Loaded());
    SetDefaultSoundDev(1, QStringLiteral("Rig Microphone A"));
    EXPECT_EQ(rig::Default("source"), "rig_mic_twin");
}

TEST_F(SoundPageTest, MeterShowsSpeechAndSilenceOnGauge1)
{
    form->Sound.SetUpSoundDevices();
    ASSERT_TRUE(form->Sound.MixerOpened);
    QProgressBar *gauge = form->Sound.form.Gauge1;
    // rig_mic_a, the default microphone, hears rig_sink_b.
    EXPECT_GT(PeakWhilePlaying("rig_sink_b", gauge), 30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gauge->value() == 0; }, 3000)) << gauge->value();
    // It stays at 0 while nothing sounds.
    int highest = 0;
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(50);
        highest = std::max(highest, gauge->value());
    }
    EXPECT_EQ(highest, 0);
    // Sound on the other speakers reaches the other microphone, not this one.
    EXPECT_EQ(PeakWhilePlaying("rig_sink_a", gauge), 0);
}

TEST_F(SoundPageTest, MeterFollowsTheChosenMicrophone)
{
    form->Sound.SetUpSoundDevices();
    Choose(form->Sound.form.ComboBox2, 1); // rig_mic_b hears rig_sink_a
    QProgressBar *gauge = form->Sound.form.Gauge1;
    EXPECT_GT(PeakWhilePlaying("rig_sink_a", gauge), 30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gauge->value() == 0; }, 3000));
    EXPECT_EQ(PeakWhilePlaying("rig_sink_b", gauge), 0);
}

TEST_F(SoundPageTest, MeterShowsOnTheTaskTwoGaugeWhileThatPageShows)
{
    auto *gauge15 = form->findChild<QProgressBar *>(QStringLiteral("Gauge15"));
    if (!gauge15) { // the answer page's own form is not there: stand in for its gauge
        gauge15 = new QProgressBar(form->ui.T3RecFullPic);
        gauge15->setObjectName(QStringLiteral("Gauge15"));
    }
    form->Sound.SetUpSoundDevices();
    form->ui.PageControl1->setCurrentIndex(13);
    form->Sound.form.Gauge1->setValue(0);
    EXPECT_GT(PeakWhilePlaying("rig_sink_b", gauge15), 30);
    EXPECT_EQ(form->Sound.form.Gauge1->value(), 0);

    // Any other page, the finish page too, shows it on Gauge1.
    form->ui.PageControl1->setCurrentIndex(15);
    gauge15->setValue(0);
    EXPECT_GT(PeakWhilePlaying("rig_sink_b", form->Sound.form.Gauge1), 30);
    EXPECT_EQ(gauge15->value(), 0);
}

TEST_F(SoundPageTest, ReleaseStopsTheMeterOnce)
{
    form->Sound.SetUpSoundDevices();
    ASSERT_TRUE(form->Sound.MicMeter && form->Sound.MicMeter->IsRunning());
    form->Sound.ReleaseMicLevelMeter();
    EXPECT_FALSE(form->Sound.MixerOpened);
    EXPECT_TRUE(form->Sound.MicMeter->IsStopping());
    EXPECT_FALSE(form->Sound.MicMeter->IsRunning());
    form->Sound.ReleaseMicLevelMeter(); // a second release does nothing
    // No block arrives any more.
    form->Sound.form.Gauge1->setValue(77);
    QTest::qWait(400);
    EXPECT_EQ(form->Sound.form.Gauge1->value(), 77);
}

TEST_F(SoundPageTest, WithoutASoundServerBothMessagesAreShownAndTheProgramEnds)
{
    {
        const EnvOverride server("PULSE_SERVER", QByteArray("unix:/nonexistent/orvik-test/native"));
        form->Sound.SetUpSoundDevices();
    }

    ASSERT_EQ(boxes.boxes.size(), 2u) << boxes.texts().toStdString();
    EXPECT_EQ(boxes.boxes[0].title, "Ошибка инициализации");
    EXPECT_EQ(boxes.boxes[0].text,
              "Микрофон не обнаружен. Программа будет закрыта. Проверьте настройки звукового "
              "оборудования и перезапустите программу.");
    EXPECT_EQ(boxes.boxes[1].title, "Ошибка инициализации");
    EXPECT_EQ(boxes.boxes[1].text,
              "Устройства вывода звука не обнаружены. Программа будет закрыта. Проверьте настройки "
              "звукового оборудования и перезапустите программу.");
    for (const auto &box : boxes.boxes)
        EXPECT_EQ(box.icon, MsgIcon::Error);
    EXPECT_TRUE(form->Sound.ErrorSetSound);
    EXPECT_TRUE(ApplicationTerminating());
    EXPECT_FALSE(form->Sound.MixerOpened); // the meter was not started
    EXPECT_EQ(form->Sound.form.ComboBox2->count(), 0);
    EXPECT_EQ(form->Sound.form.ComboBox3->count(), 0);
}

TEST_F(SoundPageTest, AFailedSetUpStopsTheStudentAtTheStartPage)
{
    {
        const EnvOverride server("PULSE_SERVER", QByteArray("unix:/nonexistent/orvik-test/native"));
        form->Sound.SetUpSoundDevices();
    }
    boxes.boxes.clear();
    ResetApplicationTerminating();

    form->Button5Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Ошибка инициализации звуковых устройств");
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Возникла проблема с подключением к устройству ввода или вывода звука."));
    EXPECT_TRUE(ApplicationTerminating());
    EXPECT_NE(form->ui.PageControl1->currentIndex(), 1);
}

TEST_F(SoundPageTest, AMicrophoneThatGoesAwayLeavesMeterAndListsOnWhatIsThere)
{
    // A third microphone that hears rig_sink_a, made the default, then taken away.
    rig::ScopedModule gone({"module-remap-source", "source_name=rig_mic_gone", "master=rig_sink_a.monitor",
                            "channels=1", "source_properties=device.description=Gone"});
    ASSERT_TRUE(gone.Loaded());
    ASSERT_TRUE(rig::SetDefault("source", "rig_mic_gone"));
    form->Sound.SetUpSoundDevices();
    ASSERT_EQ(Items(form->Sound.form.ComboBox2), QStringList({"Rig Microphone A", "Rig Microphone B", "Gone"}));
    EXPECT_EQ(form->Sound.form.ComboBox2->currentText(), "Gone");
    EXPECT_GT(PeakWhilePlaying("rig_sink_a", form->Sound.form.Gauge1), 30);

    gone.Unload();
    ASSERT_EQ(rig::Default("source"), "rig_mic_a");
    // The meter shows silence and then goes on with the microphone that is the default now.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Sound.form.Gauge1->value() == 0; }, 3000));
    QTest::qWait(audio::LevelMeter::kReopenIntervalMs + 500);
    EXPECT_GT(PeakWhilePlaying("rig_sink_b", form->Sound.form.Gauge1), 30);

    // Choosing the vanished entry makes the first microphone the default and the list shows
    // what is there.
    Choose(form->Sound.form.ComboBox2, 2);
    EXPECT_EQ(rig::Default("source"), "rig_mic_a");
    EXPECT_EQ(Items(form->Sound.form.ComboBox2), QStringList({"Rig Microphone A", "Rig Microphone B"}));
    EXPECT_EQ(form->Sound.form.ComboBox2->currentText(), "Rig Microphone A");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(ApplicationTerminating());
}

TEST_F(SoundPageTest, PageShowsItsControlsInsideThePage)
{
    form->Sound.SetUpSoundDevices();
    form->ui.PageControl1->setCurrentIndex(1);
    QWidget *page = form->ui.TabSheet2;
    const QRect area = page->rect();
    for (QWidget *control : std::initializer_list<QWidget *>{
             form->Sound.form.ComboBox2, form->Sound.form.ComboBox3, form->Sound.form.TrackBar1, form->Sound.form.TrackBar2,
             form->Sound.form.Gauge1, form->Sound.form.BitBtn1, form->Sound.form.Button6, form->Sound.form.Button7}) {
        EXPECT_TRUE(control->isVisibleTo(form.get())) << control->objectName().toStdString();
        const QRect inPage(control->mapTo(page, QPoint(0, 0)), control->size());
        EXPECT_TRUE(area.contains(inPage)) << control->objectName().toStdString();
    }
    // Full volume is the slider's top, the level bar stands upright.
    EXPECT_EQ(form->Sound.form.TrackBar1->orientation(), Qt::Vertical);
    EXPECT_TRUE(form->Sound.form.TrackBar1->invertedAppearance());
    EXPECT_EQ(form->Sound.form.Gauge1->orientation(), Qt::Vertical);
    EXPECT_EQ(form->Sound.form.BitBtn1->text(), "Протестировать запись");
    // A picture of the page for a person to look at.
    form->Sound.form.Gauge1->setValue(64);
    form->grab().save(QStringLiteral(ORVIK_BINARY_DIR "/tests/e2e/devices/sound-page.png"));
}
