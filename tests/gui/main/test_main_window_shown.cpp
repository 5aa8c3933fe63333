// The main window shown (offscreen), on the private sound server: first show, the viewer of
// the chosen variant, and F1.
#include "LoadingWindow.h"
#include "MainTestSupport.h"
#include "Tolmira.h"
#include "ui_viewOGE.h"
#include "viewOGE.h"

#include <QFile>

TEST_F(MainWindowTest, FirstShowHandsOverAndF1OpensTheHelp)
{
    // An installed pack 0 with one variant ("Вариант 0" in Windows-1251).
    WriteFileBytes(env.dataFolder() + QStringLiteral("Variants/OGE/Pack0/0.ovfp"),
                   ReadFileBytes(QStringLiteral(VARIANT0_ARCHIVE)));
    WriteFileBytes(env.dataFolder() + QStringLiteral("Variants.ini"),
                   "[list]\r\nOrvikOGEVarPack0=Pack0\r\n[OrvikOGEVarPack0]\r\n"
                   "\xc2\xe0\xf0\xe8\xe0\xed\xf2 0=Variants\\OGE\\Pack0\\0.ovfp\r\n");
    // No vendor server (a loopback port where nothing listens): the start works offline.
    IniWriteString(env.dataFolder() + QStringLiteral("setting.ini"), QStringLiteral("install"),
                   QStringLiteral("VendorHost"), QStringLiteral("127.0.0.1:9"));
    Form5 = new TForm5(form.get());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The sound set-up found the rig's devices, and the window waits for the loading window.
    EXPECT_FALSE(form->Sound.ErrorSetSound) << boxes.texts().toStdString();
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(Form5->isVisible());
    // The loading window lists the variants into the start page and enables the window again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isEnabled(); }, 5000)) << boxes.texts().toStdString();
    EXPECT_FALSE(ApplicationTerminating());
    ASSERT_EQ(form->page0.ComboBox1->count(), 1);
    EXPECT_EQ(form->page0.ComboBox1->itemText(0), QStringLiteral("Вариант 0"));
    EXPECT_EQ(form->lstPack, QStringList{QStringLiteral("OrvikOGEVarPack0")});
    EXPECT_EQ(form->focusWidget(), form->page0.Edit1);

    // "Посмотреть вариант" shows the selected variant in the viewer.
    Form8 = new TForm8(form.get());
    form->page0.SpeedButton16->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return Form8->isVisible(); }, 3000));
    EXPECT_EQ(Form8->windowTitle(), QStringLiteral("Вариант 0"));
    EXPECT_TRUE(Form8->ui->Memo1->toPlainText().startsWith(QStringLiteral("Task 1."))) << boxes.texts().toStdString();
    Form8->close();
    delete Form8;
    Form8 = nullptr;

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->page0.Edit1->setFocus();
    QTest::keyClick(form->page0.Edit1, Qt::Key_F1);
    const QStringList opened = OpenedItems(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], env.dataFolder() + QStringLiteral("help/index.html"));
    delete Form5;
    Form5 = nullptr;
}
