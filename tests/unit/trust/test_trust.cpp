// Whom the trainer trusts on a computer shared by several accounts. The other account is
// uid 65534 (nobody): the cases that need it are skipped when the tests do not run as root.
#include "DurableFile.h"
#include "Installation.h"
#include "NetSettings.h"
#include "Paths.h"
#include "Records.h"
#include "SettingsKeys.h"
#include "TestSupportCore.h"
#include "Tolmira.h"
#include "Trust.h"
#include "TrustedSettings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOther = 65534;

fs::path P(const QString &path) { return fs::path(QFile::encodeName(path).toStdString()); }

void Chown(const QString &path, uid_t uid) { ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, uid), 0); }
void Chmod(const QString &path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

mode_t ModeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

#define SKIP_UNLESS_ROOT()                                                                          \
    if (::geteuid() != 0)                                                                           \
    GTEST_SKIP() << "needs root: another account's files are made with chown to uid 65534"

// Sets the umask while the object lives.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

// The one trust rule, case by case: `arrange` builds below `base` and returns what is examined.
TEST(Trust, OnlyRootOrMeCanWriteTable)
{
    SKIP_UNLESS_ROOT();
    struct Case {
        const char *name;
        std::function<QString(const QString &base)> arrange;
        bool trusted;
    };
    const auto file = [](const QString &folder, mode_t mode = 0644) {
        const QString f = folder + QStringLiteral("/setting.ini");
        WriteFileBytes(f, "[install]\r\n");
        Chmod(f, mode);
        return f;
    };
    const auto folder = [](const QString &base, mode_t mode, uid_t owner = ::geteuid()) {
        const QString d = base + QStringLiteral("/d");
        QDir().mkpath(d);
        Chmod(d, mode);
        Chown(d, owner);
        return d;
    };
    const Case cases[] = {
        {"own file in own folder", [&](const QString &b) { return file(folder(b, 0755)); }, true},
        {"own file, mode 0600", [&](const QString &b) { return file(folder(b, 0700), 0600); }, true},
        {"file writable by the group", [&](const QString &b) { return file(folder(b, 0755), 0664); }, false},
        {"file writable by others", [&](const QString &b) { return file(folder(b, 0755), 0646); }, false},
        {"file of another account", [&](const QString &b) { const QString f = file(folder(b, 0755)); Chown(f, kOther); return f; }, false},
        {"folder of another account", [&](const QString &b) { return file(folder(b, 0755, kOther)); }, false},
        {"folder writable by others, no sticky bit", [&](const QString &b) { return file(folder(b, 0777)); }, false},
        {"folder writable by the group, no sticky bit", [&](const QString &b) { return file(folder(b, 0775)); }, false},
        {"own sticky folder writable by all", [&](const QString &b) { return file(folder(b, 01777)); }, true},
        {"root's sticky folder, as /tmp", [&](const QString &b) { return file(folder(b, 01777, 0)); }, true},
        {"another account's sticky folder", [&](const QString &b) { return file(folder(b, 01777, kOther)); }, false},
        {"another account's file in a sticky folder", [&](const QString &b) { const QString f = file(folder(b, 01777)); Chown(f, kOther); return f; }, false},
        {"the file is a link to an own file", [&](const QString &b) {
             const QString real = file(folder(b, 0755));
             const QString link = b + QStringLiteral("/link.ini");
             QFile::link(real, link);
             return link;
         }, false},
        {"a folder above is a link", [&](const QString &b) {
             file(folder(b, 0755));
             QFile::link(b + QStringLiteral("/d"), b + QStringLiteral("/linked"));
             return b + QStringLiteral("/linked/setting.ini");
         }, false},
        {"missing file", [&](const QString &b) { return folder(b, 0755) + QStringLiteral("/none.ini"); }, false},
        {"a file stands where a folder should", [&](const QString &b) { return file(folder(b, 0755)) + QStringLiteral("/x"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base; // root's own, mode 0700, below /tmp
        ASSERT_TRUE(base.isValid());
        const QString target = c.arrange(base.path());
        EXPECT_EQ(trust::OnlyRootOrMeCanWrite(P(target)), c.trusted);
        EXPECT_EQ(SettingsFileTrusted(target), c.trusted);
    }
    // The test's own scratch folder (as every test's ALLUSERSPROFILE) is trusted.
    ScratchEnvironment env;
    WriteFileBytes(env.dataFolder() + QStringLiteral("setting.ini"), "[options]\r\n");
    EXPECT_TRUE(SettingsFileTrusted(env.dataFolder() + QStringLiteral("setting.ini")));
}

// VendorHost, CAFile, SiteUrl, RootDir and VerUpdate come from the machine's file first, then from
// a trusted setting.ini, else their defaults; the rest of setting.ini is read as it is.
TEST(Trust, SettingsThatDecideWhereCodeComesFrom)
{
    SKIP_UNLESS_ROOT();
    ScratchEnvironment env;
    const QString settings = env.dataFolder() + QStringLiteral("setting.ini");
    WriteFileBytes(settings, "[install]\r\nVendorHost=127.0.0.1:9\r\nCAFile=/srv/planted.pem\r\n"
                             "SiteUrl=https://planted.example/\r\n[options]\r\nRootDir=/srv/planted\r\n"
                             "VerUpdate=False\r\nMusic=3\r\n");
    const QString package = env.root() + QStringLiteral("/share/");
    EnvOverride noMachine("ORVIK_MACHINE_CONF", env.root() + QStringLiteral("/no-such.conf"));

    // The account's own file counts.
    EXPECT_EQ(VendorHost(settings), QStringLiteral("127.0.0.1:9"));
    EXPECT_EQ(ExtraCaFile(settings), QStringLiteral("/srv/planted.pem"));
    EXPECT_EQ(VendorSiteUrl(settings), QStringLiteral("https://planted.example/"));
    EXPECT_EQ(installation::ResourceRoot(settings, env.dataFolder(), package), QStringLiteral("/srv/planted/"));
    EXPECT_EQ(TrustedSetting(settings, settings::Options, settings::VerUpdate, settings::True), settings::False);

    // Written by another account: the defaults, silently; the student's own choices still count.
    Chown(settings, kOther);
    EXPECT_EQ(VendorHost(settings), QStringLiteral("www.orvik-soft.ru"));
    EXPECT_EQ(VendorUrl(settings, QStringLiteral("/x")), QStringLiteral("https://www.orvik-soft.ru/x"));
    EXPECT_EQ(ExtraCaFile(settings), QString());
    EXPECT_EQ(VendorSiteUrl(settings), QStringLiteral("https://www.orvik-soft.ru/"));
    EXPECT_EQ(installation::ResourceRoot(settings, env.dataFolder(), package), package);
    EXPECT_EQ(TrustedSetting(settings, settings::Options, settings::VerUpdate, settings::True), settings::True);
    EXPECT_EQ(IniReadString(settings, settings::Options, settings::Music, QString()), QStringLiteral("3"));

    // The machine's file wins over setting.ini, trusted or not.
    const QString machine = env.root() + QStringLiteral("/etc/orvik-oge.conf");
    WriteFileBytes(machine, "[install]\r\nVendorHost=vendor.school.example\r\nCAFile=/etc/ssl/school.pem\r\n");
    EnvOverride machineConf("ORVIK_MACHINE_CONF", machine);
    EXPECT_EQ(VendorHost(settings), QStringLiteral("vendor.school.example"));
    EXPECT_EQ(ExtraCaFile(settings), QStringLiteral("/etc/ssl/school.pem"));
    Chown(settings, ::geteuid());
    EXPECT_EQ(VendorHost(settings), QStringLiteral("vendor.school.example"));
    EXPECT_EQ(ExtraCaFile(settings), QStringLiteral("/etc/ssl/school.pem"));
    EXPECT_EQ(installation::ResourceRoot(settings, env.dataFolder(), package), QStringLiteral("/srv/planted/"))
        << "a key the machine's file does not name comes from the trusted setting.ini";

    // A machine's file that another account can write is not read at all.
    Chown(machine, kOther);
    EXPECT_EQ(VendorHost(settings), QStringLiteral("127.0.0.1:9"));
    EXPECT_FALSE(trust::MachineSetting("install", "VendorHost").has_value());
}

// The machine's file may name the shared folder: it comes before ALLUSERSPROFILE, and the data
// folder is then shared (machine-wide mode). Without it, ALLUSERSPROFILE alone makes that mode.
TEST(Trust, MachineWideModeAndTheSharedFolder)
{
    QTemporaryDir dir;
    const QString machine = dir.filePath(QStringLiteral("orvik-oge.conf"));
    EnvOverride machineConf("ORVIK_MACHINE_CONF", machine);
    {
        EnvOverride profile("ALLUSERSPROFILE", QByteArray());
        EnvOverride data("XDG_DATA_HOME", dir.filePath(QStringLiteral("share")));
        EXPECT_FALSE(trust::MachineWideMode());
        EXPECT_EQ(DataFolder(), dir.filePath(QStringLiteral("share/OrvikOGEPersonal/")));
        WriteFileBytes(machine, "[options]\r\nDataFolder=/srv/oge/\r\n");
        EXPECT_TRUE(trust::MachineWideMode());
        EXPECT_EQ(DataFolder(), QStringLiteral("/srv/oge/OrvikOGEPersonal/"));
        WriteFileBytes(machine, "[options]\r\nDataFolder=relative/oge\r\n");
        EXPECT_FALSE(trust::MachineWideMode()) << "only an absolute folder counts";
    }
    {
        EnvOverride profile("ALLUSERSPROFILE", dir.filePath(QStringLiteral("all")));
        EXPECT_TRUE(trust::MachineWideMode());
        EXPECT_EQ(DataFolder(), dir.filePath(QStringLiteral("all/OrvikOGEPersonal/")));
        WriteFileBytes(machine, "[options]\r\nDataFolder=/srv/oge\r\n");
        EXPECT_EQ(DataFolder(), QStringLiteral("/srv/oge/OrvikOGEPersonal/"));
    }
}

// A data folder that another account controls is refused with a reason naming it; a trusted one,
// missing or not, is fine.
TEST(Trust, DataFolderRefusalTable)
{
    SKIP_UNLESS_ROOT();
    struct Case {
        const char *name;
        std::function<QString(const QString &base)> arrange; // returns the data folder
        const char *fragment;                                // of the refusal; nullptr: accepted
    };
    const auto made = [](const QString &path, mode_t mode, uid_t owner) {
        QDir().mkpath(path);
        Chmod(path, mode);
        Chown(path, owner);
        return path;
    };
    const Case cases[] = {
        {"not made yet", [](const QString &b) { return b + QStringLiteral("/share/OrvikOGEPersonal/"); }, nullptr},
        {"own, private", [&](const QString &b) { return made(b + QStringLiteral("/OrvikOGEPersonal"), 0700, ::geteuid()) + '/'; }, nullptr},
        {"shared by root with the sticky bit", [&](const QString &b) { return made(b + QStringLiteral("/OrvikOGEPersonal"), 01777, 0) + '/'; }, nullptr},
        {"made first by another account", [&](const QString &b) { return made(b + QStringLiteral("/OrvikOGEPersonal"), 0755, kOther) + '/'; }, "uid 65534"},
        {"in a folder of another account", [&](const QString &b) { made(b + QStringLiteral("/srv"), 0755, kOther); return b + QStringLiteral("/srv/OrvikOGEPersonal/"); }, "uid 65534"},
        {"writable by all without the sticky bit", [&](const QString &b) { return made(b + QStringLiteral("/OrvikOGEPersonal"), 0777, ::geteuid()) + '/'; }, "могут записывать другие"},
        {"a link to another folder", [&](const QString &b) {
             made(b + QStringLiteral("/real"), 0700, ::geteuid());
             QFile::link(b + QStringLiteral("/real"), b + QStringLiteral("/OrvikOGEPersonal"));
             return b + QStringLiteral("/OrvikOGEPersonal/");
         }, "символическая ссылка"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        const QString data = c.arrange(base.path());
        const QString refusal = DataFolderRefusal(data);
        if (!c.fragment) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.fragment))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(data))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("Администратору"))) << refusal.toStdString();
    }
}

// A shared folder prepared by another account, with its own setting.ini naming its own host and
// certificates and a link planted where the catalogue's packs go: the start refuses it and
// writes nothing, through the link or beside it; its settings never reach a request.
TEST(Trust, AnotherAccountsSharedFolderIsRefusedAndNothingGoesThroughItsLink)
{
    SKIP_UNLESS_ROOT();
    QTemporaryDir dir;
    const QString srv = dir.filePath(QStringLiteral("srv"));
    QDir().mkpath(srv);
    Chmod(srv, 01777);
    const QString data = srv + QStringLiteral("/OrvikOGEPersonal/");
    const QString outside = dir.filePath(QStringLiteral("root-own"));
    QDir().mkpath(outside);
    WriteFileBytes(data + QStringLiteral("setting.ini"), "[install]\r\nVendorHost=127.0.0.1:1\r\nCAFile=/srv/their.pem\r\n");
    ASSERT_TRUE(QFile::link(outside, data + QStringLiteral("Variants")));
    for (const QString &path : {data, data + QStringLiteral("setting.ini"), data + QStringLiteral("Variants")})
        Chown(path, kOther);
    WriteFileBytes(dir.filePath(QStringLiteral("share/Sound/Task1.wav")), "RIFF");
    WriteFileBytes(dir.filePath(QStringLiteral("share/Variants/OGE/Pack0/0.ovfp")), "PK pack 0");

    EnvOverride profile("ALLUSERSPROFILE", srv);
    EnvOverride noMachine("ORVIK_MACHINE_CONF", dir.filePath(QStringLiteral("none.conf")));
    const QString refusal = installation::PrepareDataFolder(DataFolder());
    EXPECT_TRUE(refusal.contains(QStringLiteral("uid 65534"))) << refusal.toStdString();
    EXPECT_EQ(VendorHost(DataFolder() + QStringLiteral("setting.ini")), QStringLiteral("www.orvik-soft.ru"));
    EXPECT_EQ(ExtraCaFile(DataFolder() + QStringLiteral("setting.ini")), QString());
    EXPECT_TRUE(QDir(outside).isEmpty());

    // Even when seeding is asked for directly, nothing goes through the planted link.
    const installation::SeedResult seeded = installation::SeedDataFolder(dir.filePath(QStringLiteral("share/")), data);
    EXPECT_FALSE(seeded.pack0Stored);
    EXPECT_TRUE(QDir(outside).isEmpty()) << QDir(outside).entryList().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("Variants.ini")));
}

// An account's own data folder: made 0700 whatever the umask, its files 0600, the stored archive
// no longer writable by every account, the record folders and answers private; a link planted at
// Records or Variants gets nothing written outside.
TEST(Trust, PerAccountDataIsPrivateUnderUmask022)
{
    const Umask umask(022);
    QTemporaryDir dir;
    EnvOverride profile("ALLUSERSPROFILE", QByteArray());
    EnvOverride data("XDG_DATA_HOME", dir.filePath(QStringLiteral("share")));
    EnvOverride noMachine("ORVIK_MACHINE_CONF", dir.filePath(QStringLiteral("none.conf")));
    const QString package = dir.filePath(QStringLiteral("pkg/"));
    WriteFileBytes(package + QStringLiteral("Sound/Task1.wav"), "RIFF");
    WriteFileBytes(package + QStringLiteral("Variants/OGE/Pack0/0.ovfp"), "PK pack 0");
    const QString folder = DataFolder();

    ASSERT_TRUE(installation::PrepareDataFolder(folder).isEmpty());
    EXPECT_EQ(ModeOf(folder), 0700u);
    const installation::SeedResult seeded = installation::SeedDataFolder(package, folder);
    EXPECT_TRUE(seeded.failures.isEmpty()) << seeded.failures.join(u'\n').toStdString();
    EXPECT_EQ(ModeOf(folder + QStringLiteral("setting.ini")), 0600u);
    EXPECT_EQ(ModeOf(folder + QStringLiteral("Variants/OGE/Pack0/0.ovfp")), 0600u);
    EXPECT_EQ(ModeOf(folder + QStringLiteral("Variants/OGE")), 0700u);
    EXPECT_EQ(ModeOf(folder + QStringLiteral("Variants.ini")), 0600u) << "a new file of a private folder";
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QDir().mkpath(shared);
    Chmod(shared, 0755);
    IniWriteString(shared + QStringLiteral("/setting.ini"), settings::Options, settings::Music, QStringLiteral("1"));
    EXPECT_EQ(ModeOf(shared + QStringLiteral("/setting.ini")), 0644u) << "elsewhere the usual mode";

    // A record folder and an answer in it.
    const QString records = folder + QStringLiteral("Records/");
    const QString student = RecordFolderPath(records, QDate(2026, 12, 16), QStringLiteral("9А"),
                                             QStringLiteral("Иванов"), QStringLiteral("Иван"));
    QString error;
    ASSERT_TRUE(CreateRecordFolder(records, student, &error)) << error.toStdString();
    EXPECT_EQ(ModeOf(student), 0700u);
    files::DurableFile answer;
    answer.Create(student + QStringLiteral("Answer1.wav"));
    answer.Close();
    EXPECT_EQ(ModeOf(student + QStringLiteral("Answer1.wav")), 0600u);

    // An existing folder keeps its mode, and says once that others can read it.
    Chmod(folder, 0755);
    ASSERT_TRUE(installation::PrepareDataFolder(folder).isEmpty());
    EXPECT_EQ(ModeOf(folder), 0755u);
    const QString notice = installation::PrivacyNotice(folder);
    EXPECT_TRUE(notice.contains(QStringLiteral("chmod 700"))) << notice.toStdString();
    EXPECT_TRUE(installation::PrivacyNotice(folder).isEmpty()) << "said once";
    EXPECT_EQ(IniReadString(folder + QStringLiteral("setting.ini"), settings::Options, settings::PrivacyNoticeShown, {}),
              settings::True);

    // Links planted at Variants and at the records root, pointing outside: nothing gets there.
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    QDir(folder + QStringLiteral("Variants")).removeRecursively();
    QDir(records).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("Variants")));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("Records")));
    const installation::SeedResult again = installation::SeedDataFolder(package, folder);
    EXPECT_FALSE(again.pack0Stored);
    EXPECT_FALSE(CreateRecordFolder(records, student, &error));
    EXPECT_TRUE(QDir(outside).isEmpty()) << QDir(outside).entryList().join(u' ').toStdString();
}

// The machine's shared folder (named in the machine's settings): each account records below a
// folder of its own, so that it never makes a folder where another account's answers are kept;
// record folders 0750 and answers 0640 under the usual umask (the folder's group, or the teachers
// through the access list the folders inherit, reads them; other accounts nothing).
TEST(Trust, SharedFolderOfTheMachineHasARecordsFolderPerAccount)
{
    const Umask umask(022);
    QTemporaryDir dir;
    const QString machine = dir.filePath(QStringLiteral("orvik-oge.conf"));
    WriteFileBytes(machine, "[options]\r\nDataFolder=" + QFile::encodeName(dir.filePath(QStringLiteral("shared"))) + "\r\n");
    EnvOverride machineConf("ORVIK_MACHINE_CONF", machine);
    EnvOverride profile("ALLUSERSPROFILE", QByteArray());
    const QString data = DataFolder();
    ASSERT_EQ(data, dir.filePath(QStringLiteral("shared/OrvikOGEPersonal/")));
    const QString login = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const QString mine = AccountRecordsRoot(data);
    EXPECT_EQ(mine, data + QStringLiteral("Records/") + login + QLatin1Char('/'));
    EXPECT_TRUE(RecordsHaveAccountLevel(data + QStringLiteral("Records")));
    EXPECT_FALSE(RecordsHaveAccountLevel(mine));

    const QString student = RecordFolderPath(mine, QDate(2026, 12, 18), QStringLiteral("9А"),
                                             QStringLiteral("Иванов"), QStringLiteral("Иван"));
    QString error;
    ASSERT_TRUE(CreateRecordFolder(mine, student, &error)) << error.toStdString();
    for (const QString &folder : {mine, student})
        EXPECT_EQ(ModeOf(folder), 0750u) << folder.toStdString();
    files::DurableFile answer;
    answer.Create(student + QStringLiteral("Answer1.wav"));
    answer.Close();
    EXPECT_EQ(ModeOf(student + QStringLiteral("Answer1.wav")), 0640u);

    // Pack 0 seeded there by the administrator stays the administrator's: no account may write it.
    const QString package = dir.filePath(QStringLiteral("pkg/"));
    WriteFileBytes(package + QStringLiteral("Sound/Task1.wav"), "RIFF");
    WriteFileBytes(package + QStringLiteral("Variants/OGE/Pack0/0.ovfp"), "PK pack 0");
    EXPECT_TRUE(installation::SeedDataFolder(package, data).pack0Stored);
    EXPECT_EQ(ModeOf(data + QStringLiteral("Variants/OGE/Pack0/0.ovfp")), 0644u);

    // ALLUSERSPROFILE's folder and an account's own keep the records tree as it was.
    EnvOverride noMachine("ORVIK_MACHINE_CONF", dir.filePath(QStringLiteral("none.conf")));
    EXPECT_EQ(AccountRecordsRoot(data), data + QStringLiteral("Records/"));
    EnvOverride all("ALLUSERSPROFILE", dir.filePath(QStringLiteral("all")));
    EXPECT_EQ(AccountRecordsRoot(DataFolder()), DataFolder() + QStringLiteral("Records/"));
}
