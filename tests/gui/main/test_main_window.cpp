// The main window without showing it: identification rule, Enter, wizard order, closing during
// a run, finish page, "Завершить", record folder and the desktop opener.
#include "FirstPaint.h"
#include "MediaPlayer.h"
#include "Pages.h"
#include "MainTestSupport.h"
#include "Records.h"
#include "Tolmira.h"
#include "WavFile.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QTabBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

#include <utility>

namespace {

QString TodayFolder() { return RecordDateFolderName(QDate::currentDate()); }

// From page 4 through the instruction pages' buttons that lead on, to page 9 (page 8 is skipped).
void ClickThroughInstructions(TForm1 &form)
{
    const auto page = [&form] { return form.ui.PageControl1->currentIndex(); };
    form.page4.Button3->click();
    EXPECT_EQ(page(), 5);
    form.page5.Button4->click();
    EXPECT_EQ(page(), 6);
    form.page6.Button8->click();
    EXPECT_EQ(page(), 7);
    form.page7.Button9->click();
    EXPECT_EQ(page(), 9);
}

} // namespace

TEST_F(MainWindowTest, StartsOnPageZeroWithWelcomeHeader)
{
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(form->ui.PageControl1->count(), 17);
    EXPECT_EQ(form->ui.PageControl1->widget(15)->objectName(), QStringLiteral("TabSheet20"));
    EXPECT_EQ(form->ui.Label118->text(),
              QStringLiteral("Добро пожаловать в станцию записи ответов OrvikОГЭ English Персональный"));
    EXPECT_TRUE(form->ui.Image33->isHidden());
    EXPECT_TRUE(form->ui.Label119->isHidden());
    EXPECT_TRUE(form->ui.Label120->isHidden());
    EXPECT_FALSE(form->page0.Button5->isEnabled());
    EXPECT_EQ(form->size(), QSize(819, 547));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("OrvikОГЭ English Персональный 1.6"));
    EXPECT_TRUE(form->RootDir.endsWith(QDir::separator()));
    EXPECT_EQ(form->RootDir, env.dataFolder());
    // ALLUSERSPROFILE: a data folder shared by the machine's accounts, updated by the administrator.
    EXPECT_FALSE(form->AutoVerUpdate);
}

// The pictures of the first paint are their PNG files, as a pixmap loads them, in every mode.
TEST_F(MainWindowTest, FirstPaintPicturesAsLoadedOnTheSpot)
{
    const auto pixels = [](const QPixmap &pixmap) { return pixmap.toImage(); };
    const auto picture = [](const char *name) { return QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)); };
    EXPECT_EQ(pixels(form->page0.ImageWelcome->pixmap()), pixels(QPixmap(picture("welcome"))));
    EXPECT_EQ(pixels(form->ui.Image34->pixmap()), pixels(QPixmap(picture("banner"))));
    EXPECT_EQ(pixels(form->ui.Image33->pixmap()), pixels(QPixmap(picture("clock"))));
    const std::pair<QAbstractButton *, const char *> icons[] = {
        {form->page0.SpeedButton18, "cart"},   {form->page0.SpeedButton16, "view"},
        {form->page0.SpeedButton4, "network"}, {form->page0.SpeedButton17, "help"},
        {form->page0.SpeedButton19, "update"}, {form->page0.BitBtn2, "folder"}};
    for (const auto &[button, name] : icons) {
        SCOPED_TRACE(name);
        const QIcon fromFile(picture(name));
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
            EXPECT_EQ(pixels(button->icon().pixmap(button->iconSize(), mode)),
                      pixels(fromFile.pixmap(button->iconSize(), mode)));
    }
}

// The pictures decoded and the image format plugins loaded on another thread serve the main
// thread afterwards: the start page's pictures are those of their files.
TEST_F(MainWindowTest, PicturesReadAheadServeTheWindow)
{
    firstpaint::StartWithApplication();
    const QPixmap ahead = firstpaint::Picture("welcome");
    firstpaint::Finish();
    const QPixmap fromFile(QStringLiteral(":/pictures/welcome.png"));
    ASSERT_FALSE(fromFile.isNull());
    EXPECT_EQ(ahead.toImage(), fromFile.toImage());
    EXPECT_EQ(firstpaint::Picture("cart").toImage(), QPixmap(QStringLiteral(":/pictures/cart.png")).toImage());
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "JPG"));
    const QImage read = QImage::fromData(jpeg, "JPG");
    ASSERT_EQ(read.size(), picture.size());
    EXPECT_NEAR(qRed(read.pixel(4, 3)), 200, 8);
    EXPECT_FALSE(QPixmap(QStringLiteral(":/pictures/task1.png")).isNull());
}

// The window's large pictures are drawn gray while the window is disabled (as at the first
// paint) and as they are once it is enabled.
TEST_F(MainWindowTest, LargePicturesDrawnGrayWhileDisabled)
{
    const auto drawn = [](QLabel *label) { return label->grab().toImage(); };
    for (QLabel *label : {form->page0.ImageWelcome, form->ui.Image34}) {
        SCOPED_TRACE(label->objectName().toStdString());
        form->setEnabled(true);
        const QImage enabled = drawn(label);
        form->setEnabled(false);
        const QImage disabled = drawn(label);
        EXPECT_NE(disabled, enabled);
        form->setEnabled(true);
        EXPECT_EQ(drawn(label), enabled);
    }
}

// The header band and the start page get their colours without style sheets (under one, a whole
// page is polished and painted by the slower style-sheet style) and look exactly as the style
// sheets made them look, enabled and disabled (as at the first paint). Their texts are in the
// application's font, as they were under the page control's style sheet.
TEST_F(MainWindowTest, StartPageLooksAsItsStyleSheetsMadeIt)
{
    const QString applicationFamily = QApplication::font().family();
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(form.get()))
            continue;
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_TRUE(widget->styleSheet().isEmpty());
        if (form->ui.TabSheet1->isAncestorOf(widget) || form->ui.Panel1->isAncestorOf(widget)) {
            EXPECT_EQ(widget->font().family(), applicationFamily);
        }
    }
    EXPECT_EQ(form->page0.Edit1->font(), QApplication::font());

    // The same window with its own colours taken back and the style sheets put on.
    TForm1 styled;
    Form1 = form.get(); // the second window's constructor took the name
    styled.ui.PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 40px; }"));
    styled.ui.Panel1->setPalette(QPalette());
    for (QWidget *child : styled.ui.Panel1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setPalette(QPalette());
    styled.ui.Panel1->setStyleSheet(QStringLiteral("QFrame#Panel1 { background: white; }"));
    for (QLabel *label : {styled.ui.Label118, styled.ui.Label119, styled.ui.Label120}) {
        label->setStyleSheet(QStringLiteral("color: #1f3f73;"));
        label->show();
    }
    for (QLabel *label : {form->ui.Label118, form->ui.Label119, form->ui.Label120})
        label->show();
    styled.page0.LabelWelcome->setPalette(QPalette());
    styled.page0.LabelWelcome->setStyleSheet(QStringLiteral("color: #2e8b3a;"));
    styled.page0.Memo1->setPalette(QPalette());
    styled.page0.Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));

    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        form->setEnabled(enabled);
        styled.setEnabled(enabled);
        const QImage made = form->grab().toImage();
        const QImage reference = styled.grab().toImage();
        ASSERT_EQ(made.size(), reference.size());
        EXPECT_TRUE(made == reference);
    }
}

TEST_F(MainWindowTest, SettingsReadAtCreation)
{
    form.reset();
    Form1 = nullptr;
    QDir().mkpath(env.dataFolder());
    IniWriteString(env.dataFolder() + QStringLiteral("setting.ini"), QStringLiteral("options"),
                   QStringLiteral("RootDir"), env.root() + QStringLiteral("/res"));
    IniWriteString(env.dataFolder() + QStringLiteral("setting.ini"), QStringLiteral("options"),
                   QStringLiteral("VerUpdate"), QStringLiteral("true"));
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    EXPECT_EQ(form->RootDir, env.root() + QStringLiteral("/res/"));
    EXPECT_FALSE(form->AutoVerUpdate); // only "True" exactly turns it on

    // The account's own data folder: the check runs at start unless the setting turns it off.
    const EnvOverride noProfile("ALLUSERSPROFILE", QByteArray());
    const EnvOverride dataHome("XDG_DATA_HOME", env.root());
    const auto autoUpdate = [&] {
        form.reset();
        Form1 = nullptr;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        return form->AutoVerUpdate;
    };
    EXPECT_FALSE(autoUpdate()) << "\"true\" is no \"True\"";
    IniWriteString(env.dataFolder() + QStringLiteral("setting.ini"), QStringLiteral("options"),
                   QStringLiteral("VerUpdate"), QStringLiteral("True"));
    EXPECT_TRUE(autoUpdate());
    QFile::remove(env.dataFolder() + QStringLiteral("setting.ini"));
    EXPECT_TRUE(autoUpdate()) << "on by default";
}

TEST_F(MainWindowTest, NextButtonRuleAfterKeyRelease)
{
    const struct {
        const char *surname, *name, *cls;
        int variants;
        bool enabled;
    } cases[] = {
        {"Иванов", "Иван", "9А", 1, true},
        {"Иванов", "Иван", "9А", 0, false}, // no variant listed
        {"", "Иван", "9А", 1, false},
        {"Иванов", "", "9А", 1, false},
        {"Иванов", "Иван", "", 1, false},
        {" ", " ", " ", 2, true}, // a blank counts as filled
        {"", "", "", 0, false},
    };
    for (const auto &c : cases) {
        form->page0.ComboBox1->clear();
        for (int i = 0; i < c.variants; ++i)
            form->page0.ComboBox1->addItem(QStringLiteral("Вариант %1").arg(i + 1));
        form->page0.Edit1->setText(QString::fromUtf8(c.surname));
        form->page0.Edit2->setText(QString::fromUtf8(c.name));
        form->page0.Edit3->setText(QString::fromUtf8(c.cls));
        // A key released in any of the three fields re-evaluates the rule.
        for (QLineEdit *field : {form->page0.Edit1, form->page0.Edit2, form->page0.Edit3}) {
            form->page0.Button5->setEnabled(!c.enabled);
            QTest::keyRelease(field, 'a');
            EXPECT_EQ(form->page0.Button5->isEnabled(), c.enabled)
                << c.surname << "/" << c.name << "/" << c.cls << "/" << c.variants << " in "
                << field->objectName().toStdString();
        }
    }

    // Typing for real, field by field: enabled only with the last character of the last field.
    form->page0.ComboBox1->clear();
    form->page0.ComboBox1->addItem(QStringLiteral("Вариант 1"));
    form->page0.Edit1->clear();
    form->page0.Edit2->clear();
    form->page0.Edit3->clear();
    Type(form->page0.Edit1, QStringLiteral("Петров"));
    EXPECT_FALSE(form->page0.Button5->isEnabled());
    Type(form->page0.Edit2, QStringLiteral("Пётр"));
    EXPECT_FALSE(form->page0.Button5->isEnabled());
    Type(form->page0.Edit3, QStringLiteral("9"));
    EXPECT_TRUE(form->page0.Button5->isEnabled());
    QTest::keyClick(form->page0.Edit3, Qt::Key_Backspace);
    EXPECT_FALSE(form->page0.Button5->isEnabled());
}

TEST_F(MainWindowTest, EnterMovesThroughTheFields)
{
    auto &p = form->page0;
    QTest::keyClick(p.Edit1, Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), p.Edit2);
    QTest::keyClick(p.Edit2, Qt::Key_Enter); // the keypad's Enter too
    EXPECT_EQ(form->focusWidget(), p.Edit3);

    // Enter in the class field does nothing while "Далее >>" is disabled (surname empty).
    p.ComboBox1->addItem(QStringLiteral("Вариант 1"));
    Type(p.Edit2, QStringLiteral("Иван"));
    Type(p.Edit3, QStringLiteral("9А"));
    ASSERT_FALSE(p.Button5->isEnabled());
    QTest::keyClick(p.Edit3, Qt::Key_Return);
    EXPECT_EQ(Page(), 0);

    // Enabled: Enter shows page 1 and, unlike the button, does not look at the sound fault.
    Type(p.Edit1, QStringLiteral("Иванов"));
    ASSERT_TRUE(p.Button5->isEnabled());
    form->Sound.ErrorSetSound = true;
    QTest::keyClick(p.Edit3, Qt::Key_Return);
    EXPECT_EQ(Page(), 1);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(ApplicationTerminating());
}

TEST_F(MainWindowTest, WizardOrderForwardAndBack)
{
    QDir().mkpath(env.dataFolder());
    form->page0.Button5->setEnabled(true);
    form->page0.Button5->click();
    EXPECT_EQ(Page(), 1);
    form->Button7Click(); // page 1 "<< Назад"
    EXPECT_EQ(Page(), 0);
    form->page0.Button5->click();
    form->Button6Click(); // page 1 "Далее >>"
    EXPECT_EQ(Page(), 2);
    form->Button1Click(); // page 2 "<< Назад"
    EXPECT_EQ(Page(), 1);
    form->Button6Click();
    form->Button2Click(); // page 2 "Далее >>" stores the melody choice
    EXPECT_EQ(Page(), 4);
    EXPECT_EQ(IniReadString(form->SettingsFile(), QStringLiteral("options"), QStringLiteral("Music"),
                            QStringLiteral("missing")),
              form->Playback.ChosenMelody());
    ClickThroughInstructions(*form);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The program's window leaves the pages not shown first for after its first paint: page 0
// works at once; once set up (a second call changes nothing) every page holds what a window
// built at once holds, and its buttons lead on as there.
TEST_F(MainWindowTest, HiddenPagesSetUpLaterMatchTheWindowBuiltAtOnce)
{
    const auto widgetNames = [](QWidget *tab) {
        QStringList names;
        for (QWidget *child : tab->findChildren<QWidget *>())
            names << child->objectName();
        names.sort();
        return names;
    };
    QList<QStringList> atOnce;
    for (int i = 0; i < form->ui.PageControl1->count(); ++i)
        atOnce << widgetNames(form->ui.PageControl1->widget(i));
    form.reset();
    Form1 = nullptr;

    form = std::make_unique<TForm1>(nullptr, TForm1::HiddenPages::Later);
    Form1 = form.get();
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(widgetNames(form->ui.TabSheet1), atOnce[0]);
    EXPECT_TRUE(widgetNames(form->ui.TabSheet2).isEmpty());  // sound page
    EXPECT_TRUE(widgetNames(form->ui.TabSheet3).isEmpty());  // music page
    EXPECT_TRUE(widgetNames(form->ui.TabSheet5).isEmpty());  // page 4
    EXPECT_TRUE(widgetNames(form->ui.TabSheet20).isEmpty()); // finish page
    form->page0.Edit1->setText(QStringLiteral("Иванов"));
    EXPECT_EQ(form->page0.Edit1->text(), QStringLiteral("Иванов"));

    form->SetUpHiddenPages();
    form->SetUpHiddenPages();
    ASSERT_EQ(form->ui.PageControl1->count(), atOnce.size());
    for (int i = 0; i < form->ui.PageControl1->count(); ++i)
        EXPECT_EQ(widgetNames(form->ui.PageControl1->widget(i)), atOnce[i]) << "page " << i;

    QDir().mkpath(env.dataFolder());
    form->ui.PageControl1->setCurrentIndex(4);
    ClickThroughInstructions(*form);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainWindowTest, NextWithSoundFaultExplainsAndEnds)
{
    form->Sound.ErrorSetSound = true;
    form->page0.Button5->setEnabled(true);
    form->page0.Button5->click();
    EXPECT_EQ(Page(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Ошибка инициализации звуковых устройств"));
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        QStringLiteral("Возникла проблема с подключением к устройству ввода или вывода звука.")));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(ApplicationTerminating());
}

TEST_F(MainWindowTest, CloseOutsideRunAsksNothing)
{
    for (int page : {0, 4, 15}) {
        form->ui.PageControl1->setCurrentIndex(page);
        QCloseEvent event;
        QCoreApplication::sendEvent(form.get(), &event);
        EXPECT_TRUE(event.isAccepted()) << page;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainWindowTest, CloseDuringRunAsksAndYesDeletesOnlyTheStudentFolder)
{
    form->page0.Edit1->setText(QStringLiteral("X"));
    form->page0.Edit2->setText(QStringLiteral("Y"));
    form->page0.Edit3->setText(QStringLiteral("9А"));
    QString error;
    ASSERT_TRUE(form->CreateRecDir(&error)) << error.toStdString();
    const QString classFolder = env.dataFolder() + QStringLiteral("Records/") + TodayFolder() + QStringLiteral("/9А");
    EXPECT_EQ(form->RecDir, classFolder + QStringLiteral("/X Y/"));
    WriteFileBytes(form->RecDir + QStringLiteral("Answer1.wav"), "RIFF");
    WriteFileBytes(classFolder + QStringLiteral("/Other Student/Answer1.wav"), "RIFF");
    form->Exam.StartTest = true;

    boxes.answers = {MsgResult::No};
    QCloseEvent no;
    QCoreApplication::sendEvent(form.get(), &no);
    EXPECT_FALSE(no.isAccepted());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Вы действительно хотите отменить тестирование?"));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Подтверждение выхода из программы"));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(boxes.boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(QFileInfo::exists(form->RecDir + QStringLiteral("Answer1.wav")));
    EXPECT_TRUE(form->Exam.StartTest);

    boxes.answers = {MsgResult::Yes};
    QCloseEvent yes;
    QCoreApplication::sendEvent(form.get(), &yes);
    EXPECT_TRUE(yes.isAccepted());
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(classFolder + QStringLiteral("/X Y")));
    EXPECT_TRUE(QFileInfo(classFolder).isDir());
    EXPECT_TRUE(QFileInfo::exists(classFolder + QStringLiteral("/Other Student/Answer1.wav")));
}

// An answer that stopped on a full disk: the student is told in Russian that what was recorded is
// kept, and cancelling that run keeps the folder.
TEST_F(MainWindowTest, AnswerStoppedOnAFullDiskIsKeptWhenTheRunIsCancelled)
{
    form->page0.Edit1->setText(QStringLiteral("X"));
    form->page0.Edit2->setText(QStringLiteral("Y"));
    form->page0.Edit3->setText(QStringLiteral("9А"));
    QString error;
    ASSERT_TRUE(form->CreateRecDir(&error)) << error.toStdString();
    WriteFileBytes(form->RecDir + QStringLiteral("Answer1.wav"), "RIFF");
    form->Exam.StartTest = true;
    emit form->Playback.MediaPlayer2->RecordingFailed(
        QStringLiteral("Не удалось записать файл Answer1.wav: на диске нет свободного места"), true);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("на диске нет свободного места")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Записанная часть ответа сохранена")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Экзамен продолжается")));

    boxes.answers = {MsgResult::Yes};
    QCloseEvent yes;
    QCoreApplication::sendEvent(form.get(), &yes);
    EXPECT_TRUE(yes.isAccepted());
    EXPECT_TRUE(QFileInfo::exists(form->RecDir + QStringLiteral("Answer1.wav")));
}

TEST_F(MainWindowTest, CancelledRunNeverDeletesOutsideTheRecordsRoot)
{
    // A record folder that is not below the records root (as after "Завершить", when it holds
    // the date alone) is left alone.
    const QString outside = env.root() + QStringLiteral("/outside");
    WriteFileBytes(outside + QStringLiteral("/keep.txt"), "keep");
    form->Exam.StartTest = true;
    for (const QString &recDir : {outside + QStringLiteral("/"), env.dataFolder() + QStringLiteral("Records/../../outside/"),
                                  env.dataFolder() + QStringLiteral("Records/")}) {
        form->RecDir = recDir;
        QCloseEvent yes;
        QCoreApplication::sendEvent(form.get(), &yes);
        EXPECT_TRUE(yes.isAccepted());
        EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt"))) << recDir.toStdString();
    }
}

TEST_F(MainWindowTest, CancelKeepsAFolderTheRunDidNotMakeAndNoFolderIsMadeThroughALink)
{
    form->page0.Edit1->setText(QStringLiteral("X"));
    form->page0.Edit2->setText(QStringLiteral("Y"));
    form->page0.Edit3->setText(QStringLiteral("9Б"));
    const QString dateFolder = env.dataFolder() + QStringLiteral("Records/") + TodayFolder();
    // The student's folder was there before this run (another account, or an earlier start).
    WriteFileBytes(dateFolder + QStringLiteral("/9Б/X Y/earlier.wav"), "RIFF");
    QString error;
    ASSERT_TRUE(form->CreateRecDir(&error)) << error.toStdString();
    form->Exam.StartTest = true;
    boxes.answers = {MsgResult::Yes};
    QCloseEvent yes;
    QCoreApplication::sendEvent(form.get(), &yes);
    EXPECT_TRUE(yes.isAccepted());
    EXPECT_TRUE(QFileInfo::exists(dateFolder + QStringLiteral("/9Б/X Y/earlier.wav")));

    // A class folder that is a link to a folder outside the records root.
    const QString outside = env.root() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, dateFolder + QStringLiteral("/9В")));
    form->page0.Edit3->setText(QStringLiteral("9В"));
    const QString before = form->RecDir;
    EXPECT_FALSE(form->CreateRecDir(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(form->RecDir, before);
    EXPECT_TRUE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(MainWindowTest, RecordFolderFromHostileFieldsStaysInsideTheRoot)
{
    const QString root = env.dataFolder() + QStringLiteral("Records/");
    form->page0.Edit1->setText(QStringLiteral("../../.."));
    form->page0.Edit2->setText(QStringLiteral("/etc"));
    form->page0.Edit3->setText(QStringLiteral(".."));
    QString error;
    ASSERT_TRUE(form->CreateRecDir(&error)) << error.toStdString();
    EXPECT_EQ(form->RecDir, root + TodayFolder() + QStringLiteral("/._/.._.._.. _etc/"));
    EXPECT_TRUE(QFileInfo(form->RecDir).isDir());
    EXPECT_TRUE(IsInsideRecordsRoot(root, form->RecDir));

    // A folder that cannot be made: a clear failure, RecDir unchanged.
    const QString before = form->RecDir;
    WriteFileBytes(root + TodayFolder() + QStringLiteral("/10"), "a file where the class folder goes");
    form->page0.Edit3->setText(QStringLiteral("10"));
    EXPECT_FALSE(form->CreateRecDir(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(form->RecDir, before);
}

TEST_F(MainWindowTest, FinishPageShowsAnswerLengths)
{
    form->page0.Edit1->setText(QStringLiteral("X"));
    form->page0.Edit2->setText(QStringLiteral("Y"));
    form->page0.Edit3->setText(QStringLiteral("9"));
    ASSERT_TRUE(form->CreateRecDir());
    const audio::PcmFormat format = audio::AnswerFormat();
    auto write = [&](int k, qint64 ms) {
        audio::WriteWavFile(form->RecDir + QStringLiteral("Answer%1.wav").arg(k), format,
                            QByteArray(int(ms * format.byteRate() / 1000), '\0'));
    };
    write(1, 9500);  // 00:09
    write(2, 65200); // 01:05
    // Answer3.wav is missing: that row shows "--:--" and the finish still completes.
    form->Exam.StartTest = true;
    form->ui.Label119->setVisible(true);
    form->ui.Image33->setVisible(true);
    form->Exam.Timer4().start(60000);
    form->ShowFinishPage();
    EXPECT_FALSE(form->Exam.Timer4().isActive());

    EXPECT_EQ(Page(), 15);
    EXPECT_FALSE(form->Exam.StartTest);
    EXPECT_EQ(form->Playback.finish.Label90->text(), QStringLiteral("00:09"));
    EXPECT_EQ(form->Playback.finish.Label91->text(), QStringLiteral("01:05"));
    EXPECT_EQ(form->Playback.finish.Label92->text(), QStringLiteral("--:--"));
    EXPECT_TRUE(form->Playback.finish.SpeedButton8->isEnabled());
    EXPECT_TRUE(form->Playback.finish.SpeedButton9->isEnabled());
    EXPECT_TRUE(form->Playback.finish.SpeedButton10->isEnabled());
    EXPECT_TRUE(form->Playback.finish.SpeedButton12->isHidden());
    EXPECT_EQ(form->Playback.finish.Label94->text(), QStringLiteral("Вы можете прослушать свои ответы."));
    EXPECT_EQ(form->ui.Label118->text(), QStringLiteral("Нажмите кнопку \"Завершить\""));
    EXPECT_TRUE(form->ui.Label119->isHidden());
    EXPECT_TRUE(form->ui.Label120->isHidden());
    EXPECT_TRUE(form->ui.Image33->isHidden());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
}

TEST_F(MainWindowTest, FinishButtonReturnsToAnEmptyStartPage)
{
    auto &p = form->page0;
    for (int i = 1; i <= 3; ++i)
        p.ComboBox1->addItem(QStringLiteral("Вариант %1").arg(i));
    p.ComboBox1->setCurrentIndex(2);
    Type(p.Edit1, QStringLiteral("X"));
    Type(p.Edit2, QStringLiteral("Y"));
    Type(p.Edit3, QStringLiteral("9"));
    ASSERT_TRUE(p.Button5->isEnabled());
    ASSERT_TRUE(form->CreateRecDir());
    form->ShowFinishPage();

    form->Playback.finish.Button20->click();
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(p.Edit1->text().isEmpty());
    EXPECT_TRUE(p.Edit2->text().isEmpty());
    EXPECT_TRUE(p.Edit3->text().isEmpty());
    EXPECT_FALSE(p.Button5->isEnabled());
    EXPECT_EQ(p.ComboBox1->currentIndex(), 2);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->RecDir, TodayFolder());
    EXPECT_EQ(form->ui.Label118->text(),
              QStringLiteral("Добро пожаловать в станцию записи ответов OrvikОГЭ English Персональный"));
    EXPECT_TRUE(form->ui.Label119->isHidden());
    // The records stay.
    EXPECT_TRUE(QFileInfo(env.dataFolder() + QStringLiteral("Records/") + TodayFolder() + QStringLiteral("/9/X Y")).isDir());
}

TEST_F(MainWindowTest, RecordsHelpAndShopOpenInTheDesktopHandlers)
{
    form->page0.BitBtn2->click();
    QStringList opened = OpenedItems(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], env.dataFolder() + QStringLiteral("Records"));

    form->N1->trigger();
    opened = OpenedItems(2);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], env.dataFolder() + QStringLiteral("help/index.html"));

    form->page0.SpeedButton18->click();
    opened = OpenedItems(3);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2], QStringLiteral("https://www.orvik-soft.ru/OrvikOGE.php"));
}

TEST_F(MainWindowTest, VendorHostIsASettingOfTheInstallation)
{
    const QString settings = form->SettingsFile();
    QDir().mkpath(env.dataFolder());
    const struct {
        const char *host;
        const char *url;
    } cases[] = {
        {"127.0.0.1:8443", "https://127.0.0.1:8443/OrvikOGE.php"},
        {"127.0.0.1:65535", "https://127.0.0.1:65535/OrvikOGE.php"},
        {"127.0.0.1:70665", "https://www.orvik-soft.ru/OrvikOGE.php"},
        {"127.0.0.1:0", "https://www.orvik-soft.ru/OrvikOGE.php"},
        {"shop.example.org", "https://shop.example.org/OrvikOGE.php"},
        {"evil.example/x?", "https://www.orvik-soft.ru/OrvikOGE.php"},
        {"user@evil.example", "https://www.orvik-soft.ru/OrvikOGE.php"},
        {"", "https://www.orvik-soft.ru/OrvikOGE.php"},
    };
    for (const auto &c : cases) {
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("VendorHost"), QString::fromUtf8(c.host));
        EXPECT_EQ(form->VendorPageUrl(), QString::fromUtf8(c.url)) << c.host;
    }
}

TEST_F(MainWindowTest, HelpMenuPopsUpAtTheMouse)
{
    EXPECT_EQ(form->N1->text(), QStringLiteral("Справка"));
    EXPECT_EQ(form->N2->text(), QStringLiteral("О программе"));
    QTest::mousePress(form->page0.SpeedButton17, Qt::RightButton);
    EXPECT_TRUE(form->PopupMenu1->isVisible());
    form->PopupMenu1->close();
    ASSERT_FALSE(form->PopupMenu1->isVisible());
    QTest::keyClick(form->page0.SpeedButton17, Qt::Key_Space);
    EXPECT_TRUE(form->PopupMenu1->isVisible());
    form->PopupMenu1->close();
}

TEST_F(MainWindowTest, ResizeCentresThePagesUnderTheHeader)
{
    form->FormResize();
    EXPECT_EQ(form->ui.PageControl1->pos(), QPoint((819 - 825) / 2, (547 - 550) / 2));
    EXPECT_EQ(form->ui.Panel1->pos(), form->ui.PageControl1->pos());
}

TEST_F(MainWindowTest, MissingDesktopOpenerIsReportedInTheErrorBox)
{
    const QString empty = env.root() + QStringLiteral("/nothing");
    QDir().mkpath(empty);
    {
        const EnvOverride path("PATH", empty);
        QTest::mouseClick(form->page0.BitBtn2, Qt::LeftButton); // through the application's handler guard
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("xdg-open"))) << boxes.texts().toStdString();
}

// Pages are switched by the program only: there is no tab bar to reach, and Ctrl+Tab and
// Ctrl+Shift+Tab move no page, on the start page and during a run.
TEST_F(MainWindowTest, PagesAreSwitchedByTheProgramOnly)
{
    EXPECT_TRUE(form->findChildren<QTabBar *>().isEmpty());
    EXPECT_TRUE(form->findChildren<QTabWidget *>().isEmpty());
    struct Case { int page; QWidget *focus; bool run; };
    const Case cases[] = {{page::Start, form->page0.Edit1, false},
                          {page::Task1Prep, form->RunPages.page10.ReadingTextBox, true},
                          {page::Task3Rec, form->RunPages.page16.Button19, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        form->Exam.StartTest = c.run;
        form->ShowPage(c.page);
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
            QTest::keyClick(c.focus, Qt::Key_Tab, modifiers);
            QTest::keyClick(c.focus, Qt::Key_Backtab, modifiers);
            EXPECT_EQ(Page(), c.page);
        }
    }
    form->Exam.StartTest = false;
}

// Each page shown puts the focus on its first control, or on its text or title where it has
// none; never on a control hidden or disabled. The page is named after the header's title.
TEST_F(MainWindowTest, EachPageShownTakesTheFocusAndIsNamedAfterTheTitle)
{
    form->Playback.finish.SpeedButton8->setEnabled(false);
    form->Playback.finish.SpeedButton9->setEnabled(true);
    struct Case { int page; QWidget *focus; };
    const Case cases[] = {
        {page::Start, form->page0.Edit1},
        {page::Music, form->Playback.music.RadioButton1},
        {page::CountDown, form->RunPages.page3.Label14},
        {page::Instr, form->page4.ComboBoxExamTime}, // the run's time, then "Далее >>"
        {page::PreStart, form->page9.Button12},
        {page::Task1Prep, form->RunPages.page10.Task1WordingBox},
        {page::Task1Rec, form->RunPages.page11.Button13},
        {page::Task2Rec, form->RunPages.page13.Task2WordingBox},
        {page::Task3Prep, form->RunPages.page14.Task3WordingBox},
        {page::Task3Rec, form->RunPages.page16.Button19},
        {page::Finish, form->Playback.finish.SpeedButton9}, // the first play button is disabled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const QString title = QStringLiteral("Заголовок %1").arg(c.page);
        form->ui.Label118->setText(title);
        form->ShowPage(c.page);
        EXPECT_EQ(form->focusWidget(), c.focus) << (form->focusWidget() ? form->focusWidget()->objectName().toStdString() : "none");
        EXPECT_EQ(form->ui.PageControl1->currentWidget()->accessibleName(), title);
    }
    // Every other page too: the focus is somewhere on the page, visible and enabled.
    for (int index = 0; index < page::Count; ++index) {
        if (index == page::Closing) // shown by no step; it holds nothing
            continue;
        SCOPED_TRACE(index);
        form->ShowPage(index);
        QWidget *focus = form->focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(form->ui.PageControl1->widget(index)->isAncestorOf(focus));
        EXPECT_TRUE(focus->isVisibleTo(form.get()));
        EXPECT_TRUE(focus->isEnabled());
    }
    // A disabled or hidden first control is passed over.
    form->page0.Edit1->setEnabled(false);
    form->page0.Edit2->setVisible(false);
    form->ShowPage(page::Start);
    EXPECT_EQ(form->focusWidget(), form->page0.Edit3);
}

// The task texts and the plan can only be read: typing, Tab and Backspace included, changes
// none of them. They are English texts for a screen reader.
TEST_F(MainWindowTest, TaskTextsCannotBeEdited)
{
    const auto &p = form->RunPages;
    QWidget *boxes[] = {p.page10.Task1WordingBox, p.page10.ReadingTextBox, p.page11.Task1WordingBox,
                        p.page11.ReadingTextBox,  p.page12.Task2WordingBox, p.page13.Task2WordingBox,
                        p.page14.Task3WordingBox, p.page14.Task3PlanBox,    p.page16.Task3WordingBox,
                        p.page16.Task3PlanBox};
    const auto text = [](QWidget *box) {
        if (auto *edit = qobject_cast<QTextEdit *>(box))
            return edit->toPlainText();
        return qobject_cast<QPlainTextEdit *>(box)->toPlainText();
    };
    for (QWidget *box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QString before = text(box);
        ASSERT_FALSE(before.isEmpty());
        QTest::keyClicks(box, QStringLiteral("ab c"));
        QTest::keyClick(box, Qt::Key_Tab);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(text(box), before);
        EXPECT_EQ(box->locale().language(), QLocale::English);
    }
}
