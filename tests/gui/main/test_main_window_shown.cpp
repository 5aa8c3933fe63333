// The main window shown (offscreen), on the private sound server: first show and F1.
#include "MainTestSupport.h"

TEST_F(MainWindowTest, FirstShowHandsOverAndF1OpensTheHelp)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The sound set-up found the rig's devices, and the window waits for the loading window.
    EXPECT_FALSE(form->ErrorSetSound) << boxes.texts().toStdString();
    EXPECT_FALSE(form->isEnabled());
    EXPECT_FALSE(ApplicationTerminating());

    form->setEnabled(true); // what the loading window does when it has listed the variants
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->page0.Edit1->setFocus();
    QTest::keyClick(form->page0.Edit1, Qt::Key_F1);
    const QStringList opened = OpenedItems(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], env.dataFolder() + QStringLiteral("help/index.html"));
}
