// The uninstaller against real windows, a real installation and a real desktop-entry launcher.
#include "Desktop.h"
#include "Paths.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UninstallMain.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The detection tests put this title on plain widgets of the test program, which is enough because
// the detection goes by a window's title and owner.
const QString kTrainerTitle = QStringLiteral("OrvikОГЭ English Персональный 1.6");

// HOME, XDG_CONFIG_HOME and XDG_DATA_HOME inside a scratch folder for the object's lifetime.
class ScratchHome {
public:
    // home is declared before the overrides, so it is initialised first and they can use it.
    // Moving its declaration below them would make them read a string that does not exist yet.
    explicit ScratchHome(const QString &root)
        : home(root + QStringLiteral("/home")), m_home("HOME", home),
          m_config("XDG_CONFIG_HOME", home + QStringLiteral("/.config")),
          m_data("XDG_DATA_HOME", home + QStringLiteral("/.local/share"))
    {
        QDir().mkpath(home);
    }
    QString home;

private:
    EnvOverride m_home, m_config, m_data;
};

// The registry value that scripts/install.sh leaves for a per-user installation.
void MarkPerUserInstallation()
{
    // The DisplayName value alone makes the uninstaller treat the trainer as a per-user
    // installation; without it the uninstaller refuses and points to the package. A failed ASSERT
    // leaves just this helper, and the calling test goes on.
    ASSERT_TRUE(registry::WriteValue(registry::Hive::CurrentUser, uninstall::UninstallKey().toStdString(),
                                     "DisplayName", {registry::ValueType::String, "OrvikOGE"}));
}

// Polls for up to 50 × 100 ms, five seconds. With false expected it returns at the first moment
// nothing is detected, so it can wait for a window to go but cannot prove that a newly shown one
// is ignored.
bool detectSoon(bool expected)
{
    // The window system maps and names windows asynchronously.
    for (int i = 0; i < 50; ++i) {
        if (DetectWindowOrvikOGEEGE() == expected)
            return true;
        // qWait keeps the event loop running while it waits, so the test's own windows can be
        // mapped and named; a plain sleep would hold that up.
        QTest::qWait(100);
    }
    return false;
}

// Runs the uninstaller's window to its end; returns false when it did not finish in time.
bool runUninstaller(TForm2 &form)
{
    // The spy is attached before the window is shown, so that an early finish is recorded. wait()
    // counts just the signals that come after it is called, hence the second test on the count.
    QSignalSpy finished(&form, &TForm2::finished);
    form.show();
    return finished.wait(20000) || finished.count() > 0;
}

// Returns bare names without folders, because the uninstaller's list is searched for bare names.
// Hidden and system entries are included so that they are expected in the list too.
QStringList filesBelow(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QFileInfo(it.next()).fileName();
    return names;
}

void expectDetection(const char *label)
{
    SCOPED_TRACE(label);
    ScratchEnvironment env;
    QDir().mkpath(env.dataFolder());
    // Windows of an earlier pass may take a moment to disappear, and one still on the display
    // would make the next check succeed for the wrong reason.
    ASSERT_TRUE(detectSoon(false));

    // The trainer's main window counts.
    {
        QWidget trainer;
        trainer.setWindowTitle(kTrainerTitle);
        trainer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&trainer));
        EXPECT_TRUE(detectSoon(true));
    }
    ASSERT_TRUE(detectSoon(false));

    // A dialog of the trainer has an owner and does not count; neither does an uninstaller.
    {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Другое окно"));
        other.show();
        QDialog dialog(&other);
        dialog.setWindowTitle(kTrainerTitle);
        dialog.show();
        QWidget uninstaller;
        uninstaller.setWindowTitle(QStringLiteral("Удаление OrvikОГЭ English Персональный"));
        uninstaller.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&uninstaller));
        // A negative result means something only when the windows are already known to the window
        // system. Both are therefore awaited, then given 300 ms more, and the detection is asked
        // once without polling. The uninstaller's title contains the trainer's name, so finding
        // that name somewhere in a title must not be enough.
        QTest::qWait(300);
        EXPECT_FALSE(DetectWindowOrvikOGEEGE());
    }

    // A trainer whose windows this display does not show: its lock alone refuses.
    {
        // The lock is held until the end of this block. The check after it needs no polling, since
        // no window is involved.
        const desktop::RunLock lock(ToPath(RunLockFile()));
        ASSERT_TRUE(lock.held());
        EXPECT_TRUE(DetectWindowOrvikOGEEGE());
    }
    EXPECT_FALSE(DetectWindowOrvikOGEEGE());
}

} // namespace

TEST(UninstallDetect, TrainerWindowsAndLockWithAndWithoutWindowManager)
{
    expectDetection("no window manager");
    // The window manager starts after the first pass and runs through the second, so the same
    // checks are made without one and with one. Owners and titles have to be recognised in both
    // settings.
    WindowManager wm;
    ASSERT_TRUE(wm.started) << "openbox did not start";
    expectDetection("openbox");
}

TEST(UninstallDetect, RunLockIsNeverTakenThroughALink)
{
    ScratchEnvironment env;
    QDir().mkpath(env.dataFolder());
    const QString outside = env.root() + QStringLiteral("/outside.lock");
    WriteFileBytes(outside, "x");
    ASSERT_TRUE(QFile::link(outside, RunLockFile()));
    // The path of the lock file leads to a file outside the data folder. The lock must not be
    // taken, and the single byte in that file must survive, which rules out opening it for
    // truncation or writing through the link.
    const desktop::RunLock lock(ToPath(RunLockFile()));
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("x"));
}

// What the user sees when the uninstaller refuses or is declined: nothing is removed.
TEST(Uninstall, RefusalsAndDeclinesRemoveNothing)
{
    ScratchEnvironment env;
    ScratchHome home(env.root());
    // This file is the witness for all four blocks. Nothing puts it back in between, so the one
    // check at the end covers them all.
    WriteFileBytes(env.dataFolder() + QStringLiteral("setting.ini"), "[options]\r\n");
    MarkPerUserInstallation();
    const QString errorText = QStringLiteral(
        "Обнаружено не закрытое приложение OrvikОГЭ English Персональный. Завершите это "
        "приложение, затем перезапустите программу деинсталяции.");

    { // the trainer's main window is open
        QWidget trainer;
        trainer.setWindowTitle(kTrainerTitle);
        trainer.show();
        ASSERT_TRUE(detectSoon(true));
        // The recorder is declared before the form, so it exists before the window is shown and
        // outlives it.
        MessageBoxRecorder boxes;
        TForm2 form;
        ASSERT_TRUE(runUninstaller(form));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, errorText);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Ошибка запуска установки"));
        EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
    }
    // The window of the block above must be gone first; otherwise the next refusal could come from
    // the window and not from the lock.
    ASSERT_TRUE(detectSoon(false));
    { // the trainer runs elsewhere: its lock
        const desktop::RunLock lock(ToPath(RunLockFile()));
        MessageBoxRecorder boxes;
        TForm2 form;
        ASSERT_TRUE(runUninstaller(form));
        EXPECT_EQ(boxes.texts(), errorText);
    }
    { // "Нет"
        MessageBoxRecorder boxes;
        // The question is answered with No in advance. A single box and an empty list show that
        // the uninstaller stopped at the question.
        boxes.answers = {MsgResult::No};
        TForm2 form;
        ASSERT_TRUE(runUninstaller(form));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].buttons, MsgButtons::YesNo);
        EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    }
    { // "Закрыть" before the first half second is over
        MessageBoxRecorder boxes;
        TForm2 form;
        QSignalSpy finished(&form, &TForm2::finished);
        form.show();
        QTest::qWait(100);
        form.Button1->click();
        EXPECT_EQ(finished.count(), 1);
        // Closing comes after about 100 ms, and this wait runs well past the half second, so a
        // delayed start that survived the closing would have shown its box by now.
        QTest::qWait(800);
        EXPECT_TRUE(boxes.boxes.empty());
    }
    EXPECT_TRUE(QFile::exists(env.dataFolder() + QStringLiteral("setting.ini")));
    // After a refusal the uninstaller must not be marked for deletion at the next logon either.
    EXPECT_FALSE(QFile::exists(PathText(desktop::NextLogonEntryPath())));
}

// A trainer from the system's package (no per-user installation's registry values) is not
// removed by the uninstaller, and a data folder shared by the machine's accounts never is: only
// the account's own data folder goes.
TEST(Uninstall, PackageInstallationsAndSharedDataFoldersStay)
{
    ScratchEnvironment env; // ALLUSERSPROFILE: the shared data folder
    ScratchHome home(env.root());
    const QString shared = env.dataFolder();
    const QString othersAnswer = shared + QStringLiteral("Records/9Б/Петров Пётр/Answer1.wav");
    WriteFileBytes(othersAnswer, "RIFF another student's answer");
    const QString own = home.home + QStringLiteral("/.local/share/OrvikOGEPersonal/");
    WriteFileBytes(own + QStringLiteral("setting.ini"), "[options]\r\n");

    { // no registry values: the package's trainer
        // This block has to come first, because the next one writes the registry value whose
        // absence is tested here. It must also leave the account's settings in place for the next
        // block to remove.
        MessageBoxRecorder boxes;
        TForm2 form;
        ASSERT_TRUE(runUninstaller(form));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Программа установлена пакетом; удалите её средствами "
                                                      "системы: sudo apt remove orvik-oge"));
        EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::Error);
        EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
        EXPECT_TRUE(QFile::exists(own + QStringLiteral("setting.ini")));
    }
    { // a per-user installation with the shared folder set
        MarkPerUserInstallation();
        MessageBoxRecorder boxes;
        TForm2 form;
        ASSERT_TRUE(runUninstaller(form));
        EXPECT_EQ(ReadFileBytes(othersAnswer), QByteArray("RIFF another student's answer"));
        EXPECT_FALSE(QFileInfo::exists(own)) << "the account's own data folder goes";
        // The data folder's path ends with a slash, which is cut off because the list names the
        // folder without it.
        EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("Общая папка данных оставлена: ")
                                                       + shared.chopped(1)))
            << form.Memo1->toPlainText().toStdString();
    }
    EXPECT_EQ(ReadFileBytes(othersAnswer), QByteArray("RIFF another student's answer"));
}

// scripts/install.sh into a scratch home, records as a run leaves them, then a whole removal.
TEST(Uninstall, RemovesWhatTheInstallationMadeAndNothingElse)
{
    ScratchEnvironment env;
    ScratchHome home(env.root());
    const PerAccountMode perAccount(home.home + QStringLiteral("/.local/share"));

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // The environment is copied after ScratchHome has changed it, so the script installs into the
    // scratch home. Copied earlier, it would carry the real one.
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("ORVIK_BIN_DIR"), QStringLiteral(ORVIK_BINARY_DIR "/bin"));
    install.setProcessEnvironment(pe);
    install.start(QStringLiteral("bash"), {SourceDir() + QStringLiteral("/scripts/install.sh")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QString name = QStringLiteral("OrvikОГЭ English Персональный");
    const QString menu = home.home + QStringLiteral("/.local/share/applications/") + name;
    const QString shortcut = home.home + QStringLiteral("/Desktop/") + name + QStringLiteral(".desktop");
    const QString uninstaller = home.home + QStringLiteral("/.local/share/Uninstall_OrvikOGEPersonal");
    const QString dataFolder = DataFolder();
    // The folder about to be removed is first confirmed to lie in the scratch home. If the path
    // were wrong, the test would stop here before the uninstaller runs.
    ASSERT_EQ(dataFolder, home.home + QStringLiteral("/.local/share/OrvikOGEPersonal/"));
    ASSERT_TRUE(QFileInfo(menu).isDir());
    ASSERT_EQ(QDir(menu).entryList(QDir::Files).size(), 3);
    ASSERT_TRUE(QFile::exists(shortcut));
    ASSERT_TRUE(QFileInfo(uninstaller).isExecutable());
    ASSERT_TRUE(registry::KeyExists(registry::Hive::CurrentUser, uninstall::UninstallKey().toStdString()));

    // Answers of a run, a planted link to a file outside, and a file beside the data folder.
    const QString records = dataFolder + QStringLiteral("Records/9А/Иванов Иван 15.12.2026 10-00/");
    for (int i = 1; i <= 3; ++i)
        WriteFileBytes(records + QStringLiteral("Answer%1.wav").arg(i), QByteArray(4096, 'a'));
    const QString outside = env.root() + QStringLiteral("/outside/keep.txt");
    WriteFileBytes(outside, "keep");
    // The link lies inside the folder to be removed and its target outside. The removal has to
    // delete the link itself and leave the target's contents alone.
    ASSERT_TRUE(QFile::link(outside, dataFolder + QStringLiteral("link-to-outside")));
    const QString beside = env.root() + QStringLiteral("/beside.txt");
    WriteFileBytes(beside, "beside");

    // The names are collected before the run, since nothing is left to list afterwards. The
    // minimum of twenty keeps an empty collection from passing the later loop without a single
    // comparison.
    QStringList expected = filesBelow(dataFolder) + filesBelow(menu);
    expected << QStringLiteral("link-to-outside");
    ASSERT_GT(expected.size(), 20);

    MessageBoxRecorder boxes;
    TForm2 form;
    QList<int> bar;
    // Connected before the run so that the whole course of the bar is recorded. The signal comes
    // when the value changes, so a value set twice in a row appears once.
    QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, [&bar](int v) { bar << v; });
    ASSERT_TRUE(runUninstaller(form));

    EXPECT_FALSE(QFileInfo::exists(dataFolder));
    EXPECT_FALSE(QFileInfo::exists(menu));
    EXPECT_FALSE(QFileInfo::exists(shortcut));
    EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser, uninstall::UninstallKey().toStdString()));
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("keep"));
    EXPECT_EQ(ReadFileBytes(beside), QByteArray("beside"));
    // The uninstaller's own file is left for the autostart entry, whose presence is checked at the
    // end of this test.
    EXPECT_TRUE(QFileInfo(uninstaller).exists()) << "stays until the next logon";

    const QStringList memo = form.Memo1->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(memo.first(), QStringLiteral("Удаление файлов и папок"));
    EXPECT_EQ(memo.last(), QStringLiteral("Завершено."));
    for (const QString &file : expected)
        EXPECT_TRUE(memo.contains(file)) << file.toStdString();
    // Full before the deletion ends, then 99 and 100.
    ASSERT_GE(bar.size(), 3);
    // A run ending in 100, 99, 100 fits: the last two values are 99 and 100, and an earlier 100
    // must be found in front of them.
    EXPECT_EQ(bar.mid(bar.size() - 2), (QList<int>{99, 100}));
    EXPECT_TRUE(bar.mid(0, bar.size() - 2).contains(100));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Готово!"));
    // The first box is the question before the removal, the second the closing message.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].title, QStringLiteral("Завершено"));
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("Удаление завершено! Программа деинсталяции "
                                                  "будет удалена при следующей перезагрузке."));
    EXPECT_TRUE(QFile::exists(PathText(desktop::NextLogonEntryPath())));
}

namespace {
// Sets or clears the immutable attribute of a file: not even the super-user deletes it then.
bool SetImmutable(const QString &file, bool on)
{
    // With O_NOFOLLOW a link at this path is not opened, so the attribute cannot land on another
    // file. Reading access is enough for both ioctl calls.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Only the one bit is changed and the file's other attributes are written back as they were
    // read. If reading them failed, nothing is written, because flags would then be zero and would
    // clear the rest. An account without the right to set the attribute gets false.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}
} // namespace

// A tree nested deeper than any fixed limit goes whole; what cannot be deleted is named in the
// list and in the final box, which then does not claim completion.
TEST(Uninstall, DeepTreesGoAndWhatStaysIsSaid)
{
    ScratchEnvironment env;
    ScratchHome home(env.root());
    const PerAccountMode perAccount(env.root());
    MarkPerUserInstallation();
    const QString data = env.dataFolder();
    const QString dataFolder = data.chopped(1);
    WriteFileBytes(data + QStringLiteral("setting.ini"), "[options]\r\n");
    QString deep = data + QStringLiteral("Records");
    // Adds 301 nested folders, 602 characters of path, which can still be created with a single
    // call.
    for (int i = 0; i < 301; ++i)
        deep += QStringLiteral("/d");
    ASSERT_TRUE(QDir().mkpath(deep));
    WriteFileBytes(deep + QStringLiteral("/Answer1.wav"), "RIFF");

    // Gives an empty request when no box was shown, so the comparison fails in an orderly way;
    // back() on an empty container would be undefined.
    const auto lastBox = [](const MessageBoxRecorder &boxes) {
        return boxes.boxes.empty() ? MessageBoxRequest{} : boxes.boxes.back();
    };
    {
        MessageBoxRecorder boxes;
        TForm2 form;
        ASSERT_TRUE(runUninstaller(form));
        EXPECT_FALSE(QFileInfo::exists(dataFolder));
        EXPECT_TRUE(form.Memo1->toPlainText().split(QLatin1Char('\n')).contains(QStringLiteral("Answer1.wav")));
        EXPECT_EQ(form.Memo1->toPlainText().split(QLatin1Char('\n')).last(), QStringLiteral("Завершено."));
        EXPECT_EQ(lastBox(boxes).text, QStringLiteral("Удаление завершено! Программа деинсталяции "
                                                      "будет удалена при следующей перезагрузке."));
    }

    // A file that cannot be deleted keeps the data folder (installed again: the removal took the
    // installation's registry values).
    MarkPerUserInstallation();
    const QString stuck = data + QStringLiteral("Records/9А/stuck.wav");
    // The first run removed the whole data folder, so these writes build it up again with one file
    // that will stay and one that can go.
    WriteFileBytes(stuck, "RIFF");
    WriteFileBytes(data + QStringLiteral("Variants.ini"), "[Pack0]\r\n");
    // The attribute needs both a file system that supports it and a privileged account. Where
    // either is missing the test is skipped at this point, after the deep tree has already been
    // checked.
    if (!SetImmutable(stuck, true))
        GTEST_SKIP() << "this file system (or account) cannot make a file undeletable";
    // The destructor clears the attribute even when an ASSERT leaves the test early. It is
    // declared after the scratch environment and so runs before that one's clean-up, which could
    // not delete the file otherwise.
    struct Release {
        QString file;
        ~Release() { SetImmutable(file, false); }
    } release{stuck};
    MessageBoxRecorder boxes;
    TForm2 form;
    ASSERT_TRUE(runUninstaller(form));
    EXPECT_TRUE(QFileInfo::exists(stuck));
    // One file that refuses to go must not end the removal: this neighbour in the same data folder
    // is still deleted.
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("Variants.ini")));
    const QStringList memo = form.Memo1->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(memo.contains(QStringLiteral("stuck.wav")));
    // The list names the file it tried, and a separate line names the data folder that had to stay
    // because of it.
    EXPECT_TRUE(memo.contains(QStringLiteral("Не удалось удалить: ") + dataFolder)) << memo.join(u'|').toStdString();
    EXPECT_NE(memo.last(), QStringLiteral("Завершено."));
    EXPECT_NE(form.Label1->text(), QStringLiteral("Готово!"));
    const MessageBoxRequest box = lastBox(boxes);
    EXPECT_EQ(box.title, QStringLiteral("Завершено"));
    EXPECT_EQ(box.icon, MsgIcon::Warning);
    EXPECT_FALSE(box.text.contains(QStringLiteral("Удаление завершено!"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(dataFolder)) << box.text.toStdString();
    // The bar still runs to its end, so the failure is told by the list, the label and the warning
    // box and not by the bar.
    EXPECT_EQ(form.ProgressBar1->value(), 100);
}

// The autostart entry, run by a real launcher, deletes exactly the uninstaller's file and itself,
// whatever characters its folder holds.
TEST(Uninstall, NextLogonEntryDeletesExactlyItsFile)
{
    // Each name holds a character with a meaning of its own in the command line of a desktop
    // entry: quotes, backticks, dollar signs and backslashes need escaping, and a percent sign
    // begins a field code, so an unescaped %f would be replaced by the launcher. The last name
    // combines them.
    const QStringList folders = {QStringLiteral("with blanks"), QStringLiteral("quote \" in"),
                                 QStringLiteral("back ` tick"), QStringLiteral("dollar $HOME"),
                                 QStringLiteral("percent %f %%"), QStringLiteral("back \\ slash"),
                                 QStringLiteral("all \"`$%\\ of them")};
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        QTemporaryDir scratch;
        ScratchHome home(scratch.path());
        const QString dir = scratch.path() + u'/' + folder;
        const QString file = dir + QStringLiteral("/Uninstall_OrvikOGEPersonal");
        // The sibling's name is the uninstaller's name with one character more, so a deletion that
        // matched by the beginning of the name or by a pattern would take it as well.
        const QString sibling = dir + QStringLiteral("/Uninstall_OrvikOGEPersonal2");
        WriteFileBytes(file, "u");
        WriteFileBytes(sibling, "s");
        ASSERT_TRUE(desktop::DeleteAtNextLogon(ToPath(file)));
        const QString entry = PathText(desktop::NextLogonEntryPath());
        ASSERT_TRUE(QFile::exists(entry));

        QProcess gio;
        gio.setProcessChannelMode(QProcess::MergedChannels);
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
        ASSERT_TRUE(gio.waitForFinished(10000));
        ASSERT_EQ(gio.exitCode(), 0) << gio.readAll().toStdString();
        // The launcher may return before the launched command has finished, so the test waits up
        // to five seconds for both the file and the entry to disappear.
        for (int i = 0; i < 50 && (QFile::exists(file) || QFile::exists(entry)); ++i)
            QTest::qWait(100);
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_FALSE(QFile::exists(entry));
        EXPECT_TRUE(QFile::exists(sibling));
    }
    // A desktop entry is read line by line, so a path with a line break cannot be written as one
    // command and must be refused.
    EXPECT_FALSE(desktop::DeleteAtNextLogon(ToPath(QStringLiteral("/tmp/line\nbreak"))));
}
