// The network settings dialog and the proxy rules of the HTTP client (offscreen).
#include "Application.h"
#include "Main.h"
#include "NetSettings.h"
#include "ProxySet.h"
#include "TestSupport.h"
#include "Tolmira.h"
#include "ui_ProxySet.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Runs the network settings dialog offscreen on a scratch data folder, with a plain QWidget
// standing as the main window it was opened from. SetUp builds a fresh window and dialog, and
// tests then go through Open, Type or Keys, and Ok or Cancel, as a user would. Read and Write go
// straight to the "options" section of the settings file, so what the dialog saved is checked
// apart from what it shows. The window, dialog and ui pointer belong together: a test that
// replaces the window has to replace the other two as well.
class ProxyDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplicationTerminating();
        // The override names a file inside the machine folder, and the file gets a fixed id before
        // the dialog is created and before any test protects a password.
        machineId.emplace("ORVIK_MACHINE_ID_FILE", machine.path() + QStringLiteral("/machine-id"));
        WriteFileBytes(machine.path() + QStringLiteral("/machine-id"), "a1b2c3d4e5f60718293a4b5c6d7e8f90\n");
        QDir().mkpath(env.dataFolder());
        settings = env.dataFolder() + QStringLiteral("setting.ini");
        main = std::make_unique<QWidget>();
        // The dialog is created with the window as its owner and has no delete in this fixture, so
        // main decides how long both dialog and ui stay valid.
        dialog = new TForm6(main.get());
        ui = dialog->ui.get();
    }
    void TearDown() override
    {
        // The window goes first, while the override and the scratch folder still exist. After this
        // line dialog and ui point at nothing usable.
        main.reset();
        machineId.reset();
    }
    QString Read(const char *key) const
    {
        return IniReadString(settings, QStringLiteral("options"), QString::fromLatin1(key), QStringLiteral("<none>"));
    }
    void Write(const char *key, const QString &value) const
    {
        IniWriteString(settings, QStringLiteral("options"), QString::fromLatin1(key), value);
    }
    // Opens the dialog as the start page's button does, on a disabled main window.
    void Open()
    {
        // The order matters: in Qt, disabling a parent disables its child windows too, so the
        // dialog has to be enabled after the window is disabled. The other way round it would open
        // dead to clicks and keys.
        main->setEnabled(false);
        dialog->setEnabled(true);
        dialog->show();
    }
    void Ok() { QTest::mouseClick(ui->BitBtn1, Qt::LeftButton); }
    void Cancel() { QTest::mouseClick(ui->BitBtn2, Qt::LeftButton); }
    // Types text key by key (any characters, Cyrillic included).
    static void Keys(QWidget *field, const QString &text)
    {
        // The key code is Key_A for each character and only the event's text differs. A field that
        // filters its input is therefore tested on the text of the event, not on the key code.
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, field, Qt::Key_A, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, field, Qt::Key_A, QString(c), Qt::NoModifier);
        }
    }
    // clear() empties the field without key events, so only the new text passes through the
    // field's key handling.
    static void Type(QLineEdit *field, const QString &text)
    {
        field->clear();
        Keys(field, text);
    }
    // The order is part of the tests: Enabling() turns it into string positions, and the start
    // state test drops the first entry to skip the group box itself. The first six entries follow
    // CheckBox1, the last four also need CheckBox2.
    QList<QWidget *> Group() const
    {
        return {ui->GroupBox1, ui->Label2, ui->Label3, ui->Edit1, ui->Edit2, ui->CheckBox2,
                ui->Label4, ui->Label5, ui->Edit3, ui->Edit4};
    }
    // Enabled state of each of the ten controls of the group, as a string of 0 and 1.
    QString Enabling() const
    {
        // With the proxy on and the login off, the six proxy controls give 1 and the four login
        // controls 0, so the result is "1111110000".
        QString s;
        for (QWidget *w : Group())
            s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }

    // Declared before machineId and so destroyed after it: the folder outlives the override that
    // points into it.
    QTemporaryDir machine;
    std::optional<EnvOverride> machineId;
    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    QString settings;
    std::unique_ptr<QWidget> main;
    // Neither this pointer nor ui below owns anything; ui is borrowed from the dialog's own smart
    // pointer.
    TForm6 *dialog = nullptr;
    Ui::TForm6 *ui = nullptr;
};

TEST_F(ProxyDialogTest, TextsSizesAndStartState)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройка сети"));
    EXPECT_EQ(dialog->size(), QSize(315, 291));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(ui->Label1->text(), QStringLiteral("Здесь вы можете настроить соединение программы OrvikОГЭ English Персональный с сетью Интернет."));
    EXPECT_TRUE(ui->Label1->wordWrap());
    EXPECT_EQ(ui->CheckBox1->text(), QStringLiteral("Выполнять подключение через прокси-сервер"));
    EXPECT_EQ(ui->GroupBox1->title(), QStringLiteral("Данные прокси-сервера:"));
    EXPECT_EQ(ui->Label2->text(), QStringLiteral("Адрес:"));
    EXPECT_EQ(ui->Label3->text(), QStringLiteral("Порт:"));
    EXPECT_EQ(ui->CheckBox2->text(), QStringLiteral("На прокси сервере необходима авторизация"));
    EXPECT_EQ(ui->Label4->text(), QStringLiteral("Логин:"));
    EXPECT_EQ(ui->Label5->text(), QStringLiteral("Пароль:"));
    EXPECT_EQ(ui->BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_EQ(ui->BitBtn2->text(), QStringLiteral("Отмена"));
    // mid(1) leaves out GroupBox1, which cannot be its own parent.
    for (QWidget *w : Group().mid(1))
        EXPECT_EQ(w->parentWidget(), ui->GroupBox1) << w->objectName().toStdString();
    EXPECT_FALSE(ui->CheckBox1->isChecked());
    EXPECT_FALSE(ui->CheckBox2->isChecked());
    // The casts give the braced list one element type; labels and line edits mixed would not
    // compile.
    for (QWidget *w : {static_cast<QWidget *>(ui->Label4), static_cast<QWidget *>(ui->Label5),
                       static_cast<QWidget *>(ui->Edit3), static_cast<QWidget *>(ui->Edit4)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        EXPECT_TRUE(e->text().isEmpty());
    // setText() works on a disabled field too. displayText() is what the screen shows: six letters
    // must appear as six asterisks.
    ui->Edit4->setText(QStringLiteral("пароль"));
    EXPECT_EQ(ui->Edit4->displayText(), QStringLiteral("******"));
}

TEST_F(ProxyDialogTest, EnablingRulesAndThePortDigitFilter)
{
    Open();
    EXPECT_EQ(Enabling(), QStringLiteral("0000000000"));
    // The click lands 5 pixels from the left edge, on the tick box. The default position is the
    // widget's centre, which may lie beyond the text, where a check box does not react.
    QTest::mouseClick(ui->CheckBox1, Qt::LeftButton, {}, QPoint(5, ui->CheckBox1->height() / 2));
    EXPECT_EQ(Enabling(), QStringLiteral("1111110000"));
    QTest::mouseClick(ui->CheckBox2, Qt::LeftButton, {}, QPoint(5, ui->CheckBox2->height() / 2));
    EXPECT_EQ(Enabling(), QStringLiteral("1111111111"));
    QTest::mouseClick(ui->CheckBox1, Qt::LeftButton, {}, QPoint(5, ui->CheckBox1->height() / 2));
    EXPECT_EQ(Enabling(), QStringLiteral("0000000000")) << "CheckBox2 ticked does not matter";
    QTest::mouseClick(ui->CheckBox1, Qt::LeftButton, {}, QPoint(5, ui->CheckBox1->height() / 2));
    // CheckBox2 kept its tick while the proxy was off, so one click on CheckBox1 brings the login
    // fields back as well.
    EXPECT_EQ(Enabling(), QStringLiteral("1111111111"));
    QTest::mouseClick(ui->CheckBox2, Qt::LeftButton, {}, QPoint(5, ui->CheckBox2->height() / 2));
    EXPECT_EQ(Enabling(), QStringLiteral("1111110000"));

    // Only digits and backspace are typed into the port field; a paste shortcut is discarded.
    ui->Edit2->setFocus();
    ui->Edit2->clear();
    // Of the typed characters only 3, 1, 2 and 8 may get through, which leaves "3128".
    Keys(ui->Edit2, QStringLiteral("3a1-2 8.ж"));
    EXPECT_EQ(ui->Edit2->text(), QStringLiteral("3128"));
    QTest::keyClick(ui->Edit2, Qt::Key_Backspace);
    EXPECT_EQ(ui->Edit2->text(), QStringLiteral("312"));
    // The clipboard holds a digit on purpose: a paste that was merely filtered would turn "312"
    // into "3129" and fail the check, just as a full paste would.
    QGuiApplication::clipboard()->setText(QStringLiteral("x9"));
    QTest::keyClick(ui->Edit2, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(ui->Edit2, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(ui->Edit2->text(), QStringLiteral("312"));
    // Other fields take any text.
    Keys(ui->Edit1, QStringLiteral("proxy-1.local"));
    EXPECT_EQ(ui->Edit1->text(), QStringLiteral("proxy-1.local"));
}

TEST_F(ProxyDialogTest, ClientProxyRules)
{
    // One row of the table: the values stored and the client settings expected from them. An empty
    // host with port 0 stands for a direct connection.
    struct Case {
        const char *name;
        QList<QPair<const char *, QString>> values; // written into "options" before reading
        // Tells a missing file from one that has an empty "options" section.
        bool noFile;
        QString host;
        int port;
        bool auth;
        QString user;
    };
    // The switches count only in exactly this spelling; the rows with "true" and "TRUE" expect
    // them to be off.
    const QString on = QStringLiteral("True");
    const Case cases[] = {
        {"no settings file: direct", {}, true, {}, 0, false, {}},
        {"\"true\" in lower case: direct", {{"ProxyCon", QStringLiteral("true")}, {"ProxyIP", QStringLiteral("10.0.0.1")}}, false, {}, 0, false, {}},
        {"defaults when only ProxyCon is set", {{"ProxyCon", on}}, false, QStringLiteral("127.0.0.1"), 3128, false, {}},
        {"empty port gives 3128", {{"ProxyCon", on}, {"ProxyIP", QStringLiteral("px")}, {"ProxyPort", QString()}}, false, QStringLiteral("px"), 3128, false, {}},
        {"port that is no integer gives 3128", {{"ProxyCon", on}, {"ProxyPort", QStringLiteral("80a")}}, false, QStringLiteral("127.0.0.1"), 3128, false, {}},
        {"empty proxy host: direct", {{"ProxyCon", on}, {"ProxyIP", QString()}, {"ProxyPort", QStringLiteral("8080")}}, false, {}, 0, false, {}},
        {"login", {{"ProxyCon", on}, {"ProxyPort", QStringLiteral("8080")}, {"ProxyAuth", on}, {"ProxyLogin", QStringLiteral("иван")}}, false, QStringLiteral("127.0.0.1"), 8080, true, QStringLiteral("иван")},
        {"login not \"True\"", {{"ProxyCon", on}, {"ProxyAuth", QStringLiteral("TRUE")}, {"ProxyLogin", QStringLiteral("x")}}, false, QStringLiteral("127.0.0.1"), 3128, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts without the file, so no key from the row before can leak into it.
        QFile::remove(settings);
        if (!c.noFile)
            WriteFileBytes(settings, "[options]\r\n");
        for (const auto &[key, value] : c.values)
            Write(key, value);
        const net::ProxySettings proxy = ProxyForClient(settings);
        EXPECT_EQ(proxy.host, c.host);
        EXPECT_EQ(proxy.port, c.port);
        EXPECT_EQ(proxy.basicAuth, c.auth);
        EXPECT_EQ(proxy.user, c.user);
        // The password is checked only where the login is off. The one row with a login stores no
        // password; reading one back is covered below the loop.
        if (!c.auth) {
            EXPECT_TRUE(proxy.password.isEmpty());
        }
    }

    // The main window's CheckProxy loads them into its client, with the password read back.
    QFile::remove(settings);
    Write("ProxyCon", on);
    Write("ProxyIP", QStringLiteral("127.0.0.2"));
    Write("ProxyPort", QStringLiteral("3129"));
    Write("ProxyAuth", on);
    Write("ProxyLogin", QStringLiteral("user"));
    // Stored in protected form, while the client is expected to hold the plain text after
    // CheckProxy().
    Write("ProxyPassword", ProtectProxyPassword(QStringLiteral("Пароль")));
    TForm1 form;
    Form1 = &form;
    form.CheckProxy();
    EXPECT_EQ(form.Http.proxy.host, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(form.Http.proxy.port, 3129);
    EXPECT_TRUE(form.Http.proxy.basicAuth);
    EXPECT_EQ(form.Http.proxy.password, QStringLiteral("Пароль"));
    // Only ProxyCon changes and the other keys keep their values. The second CheckProxy() on the
    // same form must therefore clear what the first one loaded, or the old host and password would
    // stay in the client.
    Write("ProxyCon", QStringLiteral("False"));
    form.CheckProxy();
    EXPECT_TRUE(form.Http.proxy.host.isEmpty());
    EXPECT_EQ(form.Http.proxy.port, 0);
    EXPECT_FALSE(form.Http.proxy.basicAuth);
    EXPECT_TRUE(form.Http.proxy.user.isEmpty());
    EXPECT_TRUE(form.Http.proxy.password.isEmpty());
    // form is a local object, so the global pointer is reset before it goes out of scope.
    Form1 = nullptr;
}

TEST_F(ProxyDialogTest, SavingSwitchingOffAndCancelling)
{
    // Proxy and login on, a Cyrillic password: stored protected, shown again unchanged.
    Open();
    // CheckBox1 comes first because it enables CheckBox2, and click() does nothing on a disabled
    // button. The fields below need both ticks before they accept keys.
    ui->CheckBox1->click();
    ui->CheckBox2->click();
    Type(ui->Edit1, QStringLiteral("proxy.school.local"));
    Type(ui->Edit2, QStringLiteral("8080"));
    Type(ui->Edit3, QStringLiteral("учитель"));
    Type(ui->Edit4, QStringLiteral("Пароль №1"));
    Ok();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(Read("ProxyCon"), QStringLiteral("True"));
    EXPECT_EQ(Read("ProxyIP"), QStringLiteral("proxy.school.local"));
    EXPECT_EQ(Read("ProxyPort"), QStringLiteral("8080"));
    EXPECT_EQ(Read("ProxyAuth"), QStringLiteral("True"));
    EXPECT_EQ(Read("ProxyLogin"), QStringLiteral("учитель"));
    const QString stored = Read("ProxyPassword");
    EXPECT_EQ(ReadProxyPassword(stored), QStringLiteral("Пароль №1"));
    // Decoding the stored text as Base64 must not give the password, which rules out the earlier
    // plain form.
    EXPECT_NE(QByteArray::fromBase64(stored.toLatin1()), QStringLiteral("Пароль №1").toUtf8());
    EXPECT_FALSE(ReadFileBytes(settings).contains(QStringLiteral("Пароль").toUtf8()));
    // Emptied by hand so that the text seen after reopening can only come from the settings file.
    ui->Edit4->clear();
    Open();
    EXPECT_EQ(ui->Edit4->text(), QStringLiteral("Пароль №1"));

    // "Отмена" writes nothing; reopened with the proxy on, the stored values come back.
    const QByteArray before = ReadFileBytes(settings);
    Type(ui->Edit1, QStringLiteral("typed"));
    ui->CheckBox2->click();
    Cancel();
    EXPECT_TRUE(main->isEnabled());
    // The whole file is compared byte for byte, so even rewriting the same values in another
    // layout would fail.
    EXPECT_EQ(ReadFileBytes(settings), before);
    Open();
    EXPECT_EQ(ui->Edit1->text(), QStringLiteral("proxy.school.local"));
    EXPECT_TRUE(ui->CheckBox2->isChecked());

    // Login off: login and password stay stored and come back when it is switched on again.
    ui->CheckBox2->click();
    Ok();
    EXPECT_EQ(Read("ProxyAuth"), QStringLiteral("False"));
    EXPECT_EQ(Read("ProxyLogin"), QStringLiteral("учитель"));
    // The stored string itself is unchanged, so saving with the login off left the key as it was.
    EXPECT_EQ(Read("ProxyPassword"), stored);
    Open();
    EXPECT_FALSE(ui->Edit3->isEnabled());
    ui->CheckBox2->click();
    EXPECT_EQ(ui->Edit3->text(), QStringLiteral("учитель"));
    EXPECT_EQ(ui->Edit4->text(), QStringLiteral("Пароль №1"));

    // Saves the login as switched on again, so that the next step can show that ProxyAuth keeps
    // "True" when the proxy is switched off.
    Ok();
    EXPECT_EQ(Read("ProxyAuth"), QStringLiteral("True"));

    // Proxy off: ProxyAuth stays, the four other values are emptied.
    Open();
    ui->CheckBox1->click();
    Ok();
    EXPECT_EQ(Read("ProxyCon"), QStringLiteral("False"));
    EXPECT_EQ(Read("ProxyAuth"), QStringLiteral("True"));
    for (const char *key : {"ProxyIP", "ProxyPort", "ProxyLogin", "ProxyPassword"})
        EXPECT_EQ(Read(key), QString()) << key;

    // With the proxy off, reopening keeps what was typed (after "Отмена" too).
    Open();
    // The tick is needed only to make the address field accept typing; it is taken off again
    // before cancelling.
    ui->CheckBox1->click();
    Type(ui->Edit1, QStringLiteral("typed.host"));
    ui->CheckBox1->click();
    Cancel();
    Open();
    EXPECT_FALSE(ui->CheckBox1->isChecked());
    // The stored address is empty by now, so this text shows that opening with the proxy off does
    // not reload the fields.
    EXPECT_EQ(ui->Edit1->text(), QStringLiteral("typed.host"));
    dialog->close();

    // Next start: the pre-fill shows the stored empty address and port, not the defaults.
    main = std::make_unique<QWidget>();
    // Assigning the new window destroyed the old one, so dialog and ui are set anew before
    // anything uses them.
    dialog = new TForm6(main.get());
    ui = dialog->ui.get();
    dialog->PreFill();
    Open();
    EXPECT_FALSE(ui->CheckBox1->isChecked());
    ui->CheckBox1->click();
    EXPECT_EQ(ui->Edit1->text(), QString());
    EXPECT_EQ(ui->Edit2->text(), QString());
    // Closed by its title bar's close button (or Escape): the main window is enabled again.
    main->setEnabled(false);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main->isEnabled());
    main->setEnabled(false);
    Open();
    dialog->close();
    EXPECT_TRUE(main->isEnabled());
}

// A settings file that cannot be written: "OK" says so and keeps the dialog open with what was
// typed; once the file can be written, "OK" saves it.
TEST_F(ProxyDialogTest, ASettingsFileThatCannotBeWrittenIsReportedAndNothingTypedIsLost)
{
    ASSERT_TRUE(QDir().mkpath(settings)); // a folder where the file belongs: no write can go there
    Open();
    ui->CheckBox1->click();
    ui->CheckBox2->click();
    Type(ui->Edit1, QStringLiteral("proxy.school.local"));
    Type(ui->Edit2, QStringLiteral("8080"));
    Type(ui->Edit3, QStringLiteral("учитель"));
    Type(ui->Edit4, QStringLiteral("Пароль"));
    Ok();
    // Stops the test if there is no message, since the next lines index the first box.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Настройка сети"));
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("Не удалось сохранить настройки сети")))
        << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains(settings)) << boxes.boxes[0].text.toStdString();
    EXPECT_FALSE(boxes.boxes[0].text.contains(QStringLiteral("Пароль")));
    EXPECT_TRUE(dialog->isVisible());
    // The window stays disabled as long as the failed save keeps the dialog open.
    EXPECT_FALSE(main->isEnabled());
    EXPECT_TRUE(ui->CheckBox1->isChecked());
    EXPECT_TRUE(ui->CheckBox2->isChecked());
    EXPECT_EQ(ui->Edit1->text(), QStringLiteral("proxy.school.local"));
    EXPECT_EQ(ui->Edit2->text(), QStringLiteral("8080"));
    EXPECT_EQ(ui->Edit3->text(), QStringLiteral("учитель"));
    EXPECT_EQ(ui->Edit4->text(), QStringLiteral("Пароль"));

    // Switching the proxy off is a write as well.
    ui->CheckBox1->click();
    Ok();
    // A second message shows that saving with the proxy off also reports the failure instead of
    // closing quietly.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(dialog->isVisible());
    // Ticked again so that the last "OK" saves the proxy data and does not empty it.
    ui->CheckBox1->click();

    ASSERT_TRUE(QDir(settings).removeRecursively());
    Ok();
    // The count stays at two: the save that works shows no message.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(Read("ProxyIP"), QStringLiteral("proxy.school.local"));
    EXPECT_EQ(ReadProxyPassword(Read("ProxyPassword")), QStringLiteral("Пароль"));
}

TEST_F(ProxyDialogTest, PreFillAndTheEarlierPasswordForm)
{
    // No settings file: the pre-fill counts ProxyCon as "True", the dialog's own loading does not.
    dialog->PreFill();
    EXPECT_EQ(ui->Edit1->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ui->Edit2->text(), QStringLiteral("3128"));
    Open();
    EXPECT_FALSE(ui->CheckBox1->isChecked());
    EXPECT_EQ(Enabling(), QStringLiteral("0000000000"));
    EXPECT_EQ(ui->Edit1->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ui->Edit2->text(), QStringLiteral("3128"));
    Cancel();
    EXPECT_FALSE(QFileInfo::exists(settings)) << "nothing is written";

    // The earlier form of the password (plain Base64) is shown, used, and rewritten protected.
    Write("ProxyCon", QStringLiteral("True"));
    Write("ProxyAuth", QStringLiteral("True"));
    Write("ProxyLogin", QStringLiteral("old"));
    const QString earlier = QString::fromLatin1(QStringLiteral("Старый").toUtf8().toBase64());
    Write("ProxyPassword", earlier);
    // The client can use the earlier form directly from the file, before the dialog has rewritten
    // it.
    EXPECT_EQ(ProxyForClient(settings).password, QStringLiteral("Старый"));
    Open();
    EXPECT_EQ(ui->Edit4->text(), QStringLiteral("Старый"));
    // Nothing was edited, yet "OK" alone replaces the earlier form with the protected one.
    Ok();
    const QString rewritten = Read("ProxyPassword");
    EXPECT_NE(rewritten, earlier);
    EXPECT_EQ(ReadProxyPassword(rewritten), QStringLiteral("Старый"));
    // A different string is not enough: it must not decode to the plain password either.
    EXPECT_NE(QByteArray::fromBase64(rewritten.toLatin1()), QStringLiteral("Старый").toUtf8());
}

TEST_F(ProxyDialogTest, StartPageButtonOpensTheDialogOnADisabledMainWindow)
{
    TForm1 form;
    Form1 = &form;
    Form6 = new TForm6(&form);
    form.page0.SpeedButton4->click();
    EXPECT_TRUE(Form6->isVisible());
    EXPECT_FALSE(form.isEnabled());
    // The dialog has to be enabled although its parent window is disabled, or the user could
    // operate neither.
    EXPECT_TRUE(Form6->isEnabled());
    EXPECT_TRUE(Form6->ui->CheckBox1->isEnabled());
    Form6->ui->BitBtn2->click();
    EXPECT_FALSE(Form6->isVisible());
    EXPECT_TRUE(form.isEnabled());
    // Deleting a child by hand detaches it from its Qt parent, so form does not delete it a second
    // time at the end of the test.
    delete Form6;
    Form6 = nullptr;
    Form1 = nullptr;
}

} // namespace
