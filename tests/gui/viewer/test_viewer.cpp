// The loading window's offline start and the variant viewer on the built-in variant.
#include "Application.h"
#include "Archive.h"
#include "LoadingWindow.h"
#include "ViewerFixture.h"
#include "VariantContent.h"
#include "viewOGE.h"
#include "ui_viewOGE.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Stand-ins for the main window's parts that the loading window fills.
struct MainWindowParts {
    // Declared first because the widgets below take it as their Qt parent: it must be constructed
    // before them, and its destructor deletes them, so nothing here frees them by hand.
    QWidget window;
    QComboBox *box = new QComboBox(&window);
    QToolButton *view = new QToolButton(&window);
    QLineEdit *edit1 = new QLineEdit(&window);
    QStringList packs;

    // The result points into this object (the widgets, the pack list and the window), so the
    // object has to outlive the form's use of it.
    LoadingTargets targets(const QString &dataDir)
    {
        return {box, view, &packs, &window, edit1, dataDir};
    }
};

QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

class LoadingTest : public ViewerFixture {
protected:
    MainWindowParts main;
    // Members are destroyed in reverse order, so the form goes before its parent window. Declared
    // above `main`, it would still be a child when the window is destroyed, and the window would
    // try to delete a member object.
    TForm5 form{&main.window};
    MessageBoxRecorder boxes;

    // Runs one start of the loading window to its end. The first checks run before events are
    // processed again, so they see the main window locked and the form showing. The wait then lets
    // Timer1 fire and ends once it is inactive, or fails after 3 seconds. A failed ASSERT here
    // returns only from this helper, and the calling test goes on.
    void runTick()
    {
        // The terminating flag does not belong to the fixture, so it is cleared before each run to
        // keep an earlier result out of this one.
        ResetApplicationTerminating();
        form.Targets = main.targets(data());
        main.window.show();
        form.ShowAndStart();
        EXPECT_FALSE(main.window.isEnabled());
        EXPECT_TRUE(form.isVisible());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.Timer1->isActive(); }, 3000));
    }
};

class ViewerTest : public ViewerFixture {
protected:
    TForm8 view;
    MessageBoxRecorder boxes;

    // Names come back in the order of VariantMemberNames(), not in disk order, so results can be
    // compared directly with a list written in that order. Files with other names in the folder go
    // unnoticed.
    QStringList unpacked() const
    {
        QStringList names;
        for (const QString &name : VariantMemberNames())
            if (QFileInfo::exists(TForm8::WorkingFolder() + name))
                names << name;
        return names;
    }
    void expectEmpty()
    {
        // isHidden() reports the button's own hidden state. isVisible() would also be false merely
        // because the window is closed, which is the case after close().
        for (const auto &sound : view.Sounds) {
            EXPECT_FALSE(sound.play->isEnabled());
            EXPECT_TRUE(sound.stop->isHidden());
        }
        EXPECT_TRUE(view.ui->Memo1->toPlainText().isEmpty());
        EXPECT_TRUE(view.ui->Memo5->toPlainText().isEmpty());
        EXPECT_TRUE(view.ui->RichEdit1->toPlainText().isEmpty());
    }
};

} // namespace

TEST_F(LoadingTest, OfflineStartListsTheCatalogueAndSelectsTheBuiltInVariant)
{
    runTick();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_EQ(Items(main.box), QStringList{QStringLiteral("Вариант 0")});
    EXPECT_EQ(main.box->currentIndex(), 0);
    EXPECT_TRUE(main.box->isEnabled());
    EXPECT_TRUE(main.view->isEnabled());
    EXPECT_EQ(main.packs, QStringList{QStringLiteral("OrvikOGEVarPack0")});
    EXPECT_TRUE(main.window.isEnabled());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(ApplicationTerminating());
}

TEST_F(LoadingTest, SeveralPacksKeepFileOrder)
{
    // Variant 2 stands before variant 1 in the second pack, so a sorted list would fail the
    // comparison below. No archive is created for Pack7, yet its entries are still expected in the
    // list.
    WriteFileBytes(catalogue(), EncodeAnsi(QStringLiteral(
        "[list]\r\nOrvikOGEVarPack0=Pack0\r\nOrvikOGEVarPack7=Pack7\r\n[OrvikOGEVarPack0]\r\n"
        "Вариант 0=Variants\\OGE\\Pack0\\0.ovfp\r\n\r\n[OrvikOGEVarPack7]\r\n"
        "Вариант 2 Пакет 7=Variants\\OGE\\Pack7\\2.ovfp\r\nВариант 1 Пакет 7=Variants\\OGE\\Pack7\\1.ovfp\r\n")));
    runTick();
    EXPECT_EQ(Items(main.box), (QStringList{QStringLiteral("Вариант 0"), QStringLiteral("Вариант 2 Пакет 7"),
                                            QStringLiteral("Вариант 1 Пакет 7")}));
    EXPECT_EQ(main.packs, (QStringList{QStringLiteral("OrvikOGEVarPack0"), QStringLiteral("OrvikOGEVarPack7")}));
}

TEST_F(LoadingTest, WithoutTheBuiltInArchiveTheProgramEnds)
{
    // The catalogue stays in place: the missing archive alone has to lead to the error box and the
    // end of the program, with the list left unfilled.
    QFile::remove(builtIn());
    runTick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Отсутсвует соединение с сервером"));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Отсутсвует соединение с сетью интернет. Файл вариантов "
                                                  "заданий не был загружен ранее, программа будет закрыта"));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(ApplicationTerminating());
    EXPECT_EQ(main.box->count(), 0);
    // Leaves the flag cleared for whatever test runs next in the same process.
    ResetApplicationTerminating();
}

TEST_F(LoadingTest, NoCatalogueOrNoEntriesDisableTheList)
{
    // The first pass has no catalogue at all. The second has one whose [list] names a pack but
    // which lacks that pack's section, so there are still no entries to show.
    for (const bool withFile : {false, true}) {
        QFile::remove(catalogue());
        if (withFile)
            WriteFileBytes(catalogue(), "[list]\r\nOrvikOGEVarPack0=Pack0\r\n");
        // Undoes the previous pass, so that the disabled state checked below comes from this run
        // and is not left over.
        main.box->clear();
        main.box->setEnabled(true);
        main.view->setEnabled(true);
        runTick();
        EXPECT_EQ(main.box->count(), 0);
        EXPECT_FALSE(main.box->isEnabled());
        EXPECT_FALSE(main.view->isEnabled());
        EXPECT_TRUE(main.window.isEnabled());
    }
}

TEST_F(ViewerTest, ShowsAllTenMembersOfTheBuiltInVariantAndDeletesThemOnClose)
{
    // Moves off the first page beforehand; otherwise the check for page 0 below would pass even if
    // ShowVariant left the page alone.
    view.ui->PageControl1->setCurrentIndex(2);
    view.ShowVariant(QStringLiteral("Вариант 0"));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Вариант 0"));
    EXPECT_EQ(view.ui->PageControl1->currentIndex(), 0);
    EXPECT_TRUE(view.ui->Memo1->toPlainText().startsWith(QStringLiteral("Task 1. You are going to read")));
    EXPECT_TRUE(view.ui->Memo2->toPlainText().contains(QStringLiteral("the hive and begins to move")));
    EXPECT_TRUE(view.ui->Memo3->toPlainText().startsWith(QStringLiteral("Task 2.")));
    EXPECT_TRUE(view.ui->Memo4->toPlainText().contains(QStringLiteral("keeping fit")));
    const QStringList plan = view.ui->Memo5->toPlainText().split(QLatin1Char('\n'));
    // Has to be an ASSERT, because the next line indexes the list.
    ASSERT_EQ(plan.size(), 3);
    EXPECT_EQ(plan[0], QStringLiteral("why people should keep fit,"));
    const QString tapescript = view.ui->RichEdit1->toPlainText();
    EXPECT_TRUE(tapescript.contains(QStringLiteral("Вариант 0. Задание 2"))) << tapescript.toStdString();
    EXPECT_TRUE(tapescript.contains(QStringLiteral("Question 6. What new sport")));
    for (const auto &sound : view.Sounds) {
        EXPECT_TRUE(sound.play->isEnabled()) << sound.file.toStdString();
        EXPECT_TRUE(sound.stop->isHidden());
    }
    EXPECT_EQ(unpacked(), VariantMemberNames());

    view.close();
    // Checked straight after close() with no event processing between, so the files must be gone
    // by the time close() returns. The folder itself is expected to remain.
    EXPECT_TRUE(unpacked().isEmpty());
    EXPECT_TRUE(QFileInfo(TForm8::WorkingFolder()).isDir());
    expectEmpty();

    // The same window object is shown again after closing, so the archive has to be unpacked anew.
    view.ShowVariant(QStringLiteral("Вариант 0"));
    EXPECT_EQ(unpacked(), VariantMemberNames());
    view.close();
}

TEST_F(ViewerTest, UnknownKeyShowsTheBuiltInVariant)
{
    // The fixture's catalogue lists only variant 0, so this key matches nothing. The built-in text
    // must appear without a message box.
    view.ShowVariant(QStringLiteral("Вариант 3 Пакет 9"));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_TRUE(view.ui->Memo2->toPlainText().startsWith(QStringLiteral("How do bees")));
    view.close();
}

TEST_F(ViewerTest, OpenViewerLoadsTheNewlyChosenVariant)
{
    // A second variant whose text differs and which lacks its sounds and tapescript.
    const QByteArray text = "1\n2\n3\n4\n5\nW1\n<EndTask\n-\nOther text\n<EndText\n-\n-\n-\nW2\n<EndTask\n"
                            "-\n-\nW3\n<EndTask\n-\nq\n<EndQuestions\n";
    WriteFileBytes(env.root() + "/src/VariantText.xml", text);
    // One hundred zero bytes are enough here, since the test checks only that the button is
    // enabled and never plays the file.
    WriteFileBytes(env.root() + "/src/3.mp3", QByteArray(100, 0));
    QDir().mkpath(data() + "Variants/OGE/Pack4");
    CreateArchive(data() + "Variants/OGE/Pack4/1.ovfp", {env.root() + "/src/VariantText.xml", env.root() + "/src/3.mp3"});
    WriteFileBytes(catalogue(), EncodeAnsi(QStringLiteral(
        "[list]\r\nOrvikOGEVarPack0=Pack0\r\nOrvikOGEVarPack4=Pack4\r\n[OrvikOGEVarPack0]\r\n"
        "Вариант 0=Variants\\OGE\\Pack0\\0.ovfp\r\n[OrvikOGEVarPack4]\r\n"
        "Вариант 1 Пакет 4=Variants\\OGE\\Pack4\\1.ovfp\r\n")));
    view.ShowVariant(QStringLiteral("Вариант 0"));
    // There is no close() between the two calls, so ShowVariant itself must drop the first
    // variant's files, text and sounds.
    view.ShowVariant(QStringLiteral("Вариант 1 Пакет 4"));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Вариант 1 Пакет 4"));
    EXPECT_EQ(view.ui->Memo2->toPlainText(), QStringLiteral("Other text"));
    EXPECT_TRUE(view.ui->RichEdit1->toPlainText().isEmpty());
    // Button i belongs to the file numbered i + 1, so with only 3.mp3 in the archive just index 2
    // may be enabled.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(view.Sounds[size_t(i)].play->isEnabled(), i == 2) << i;
    // The members of the first variant were deleted before the second was unpacked.
    EXPECT_EQ(unpacked(), (QStringList{QStringLiteral("VariantText.xml"), QStringLiteral("3.mp3")}));
    view.close();
}

TEST_F(ViewerTest, BrokenArchiveIsReportedAndTheWindowOpensEmpty)
{
    // Two kinds of damage: bytes that are no archive, and the real archive cut to its first 5000
    // bytes. The real one is read here, before the loop overwrites the same file.
    const QByteArray inputs[] = {"not an archive", ReadFileBytes(builtIn()).left(5000)};
    for (const QByteArray &bytes : inputs) {
        WriteFileBytes(builtIn(), bytes);
        // The recorder keeps adding to its list, so it is emptied to let the count of one hold for
        // each input separately.
        boxes.boxes.clear();
        view.ShowVariant(QStringLiteral("Вариант 0"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
        EXPECT_TRUE(view.isVisible());
        expectEmpty();
        view.close();
    }
}
