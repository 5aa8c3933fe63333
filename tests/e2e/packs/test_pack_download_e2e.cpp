// The download step of the loading window against the stand-in vendor server: a fresh store,
// later starts, an archive deleted by hand, and the failures of the network and the archives.
#include "Application.h"
#include "Catalogue.h"
#include "LoadingWindow.h"
#include "Main.h"
#include "Paths.h"
#include "RigNet.h"
#include "Tolmira.h"
#include "VariantContent.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Base = QStringLiteral("/OrvikEGEOGE/OGE/");

class PackDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(rig.dir.isEmpty());
        ResetApplicationTerminating();
        rig.SetMode(QStringLiteral("normal"));
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        data = form->DataDir();
        QDir().mkpath(data);
        const QString settings = form->SettingsFile();
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("VendorHost"), rig.Host());
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("CAFile"), rig.CaFile());
        IniWriteString(settings, QStringLiteral("install"), QStringLiteral("RegLogin"), QStringLiteral("школа 7&b=1"));
        // The server's store: packs 3 and 12 (and pack 0), all built from our variant sources.
        QDir(rig.Www() + QStringLiteral("OrvikEGEOGE")).removeRecursively();
        const QByteArray archive = ReadFileBytes(QStringLiteral(VARIANT_ARCHIVE));
        ASSERT_FALSE(archive.isEmpty());
        WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/OGE/Pack0/0.ovf"), archive);
        for (const char *pack : {"3", "12"})
            for (int k = 1; k <= 5; ++k)
                WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/OGE/Pack%1/%2.ovf").arg(QLatin1String(pack)).arg(k),
                               archive);
        SetList("<html><body><list>3,12,</list></body></html>");
    }
    void TearDown() override
    {
        rig.SetMode(QStringLiteral("normal"));
        QDir(rig.Www() + QStringLiteral("OrvikEGEOGE")).removeRecursively();
        Form1 = nullptr;
        form.reset();
    }
    void SetList(const QByteArray &answer) const
    {
        WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/auto.php"), answer);
    }

    // One start: the loading window's tick with the main window's network.
    void Start()
    {
        rig.ClearLog();
        boxes.boxes.clear();
        form->page0.ComboBox1->clear();
        TForm5 loading(form.get());
        loading.RequestPauseBoundMs = 1;
        if (maxArchiveBytes > 0)
            loading.MaxArchiveBytes = maxArchiveBytes;
        loading.Targets.variantBox = form->page0.ComboBox1;
        loading.Targets.viewButton = form->page0.SpeedButton16;
        loading.Targets.mainWindow = form.get();
        loading.Targets.dataDir = data;
        loading.Network = form->NetworkForLoading();
        loading.ShowAndStart();
        loading.Timer1Timer();
        if (!ApplicationTerminating()) {
            EXPECT_FALSE(loading.isVisible());
        }
    }

    // "GET path" / "POST path" of every request of the last start.
    QStringList Requests() const
    {
        QStringList out;
        for (const QJsonObject &r : rig.Requests())
            out << r[QStringLiteral("method")].toString() + QLatin1Char(' ') + r[QStringLiteral("path")].toString();
        return out;
    }
    static QStringList Gets(const QString &pack, std::initializer_list<int> ks)
    {
        QStringList out;
        for (int k : ks)
            out << QStringLiteral("GET ") + Base + QStringLiteral("Pack%1/%2.ovf").arg(pack).arg(k);
        return out;
    }

    // Every file and folder under the pack store, relative to it.
    QStringList Store() const
    {
        QStringList out;
        const QString root = data + QStringLiteral("Variants/OGE");
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    static QStringList StoredPack(const QString &pack, std::initializer_list<int> ks)
    {
        QStringList out{QStringLiteral("Pack") + pack};
        for (int k : ks)
            out << QStringLiteral("Pack%1/%2.ovfp").arg(pack).arg(k);
        return out;
    }
    static QStringList Sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    QStringList BoxItems() const
    {
        QStringList out;
        for (int i = 0; i < form->page0.ComboBox1->count(); ++i)
            out << form->page0.ComboBox1->itemText(i);
        return out;
    }
    static QStringList PackKeys(const QString &pack)
    {
        QStringList out;
        for (int k = 1; k <= 5; ++k)
            out << QStringLiteral("Вариант %1 Пакет %2").arg(k).arg(pack);
        return out;
    }

    NetRig rig;
    ScratchEnvironment env;
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
    QString data;
    qint64 maxArchiveBytes = 0; // 0: the program's own cap
};

TEST_F(PackDownloadTest, FreshStoreThenLaterStartsFetchOnlyWhatIsMissing)
{
    Start();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_TRUE(form->isEnabled());
    const QStringList first = QStringList{QStringLiteral("GET /"), QStringLiteral("GET ") + Base + QStringLiteral("Pack0/0.ovf"),
                                          QStringLiteral("POST /OrvikEGEOGE/auto.php")}
                              + Gets(QStringLiteral("3"), {1, 2, 3, 4, 5}) + Gets(QStringLiteral("12"), {1, 2, 3, 4, 5});
    EXPECT_EQ(Requests(), first);

    // The header fields of every request after the check, and the form of the pack list.
    const QList<QJsonObject> log = rig.Requests();
    for (qsizetype i = 1; i < log.size(); ++i) {
        const QJsonObject h = log[i][QStringLiteral("headers")].toObject();
        EXPECT_EQ(h[QStringLiteral("User-Agent")].toString(),
                  QStringLiteral("Mozilla/5.0 (Windows; U; Windows NT 5.1; ru; rv:1.9.0.10) Gecko/2009042316 Firefox/3.0.10"));
        EXPECT_EQ(h[QStringLiteral("Accept-Language")].toString(), QStringLiteral("ru,en-us;q=0.7,en;q=0.3"));
        EXPECT_EQ(h[QStringLiteral("Accept-Charset")].toString(), QStringLiteral("utf-8;q=0.7,*;q=0.7"));
        EXPECT_EQ(h[QStringLiteral("Referer")].toString(), QStringLiteral("https://%1/").arg(rig.Host()));
    }
    const QJsonObject formFields = log[2][QStringLiteral("form")].toObject();
    EXPECT_EQ(formFields.size(), 2);
    EXPECT_EQ(formFields[QStringLiteral("TypeRequest")].toString(), QStringLiteral("GetListVarPackOGE"));
    EXPECT_EQ(formFields[QStringLiteral("RegLogin")].toString(), QStringLiteral("школа 7&b=1"));

    // Eleven stored archives, nothing transient left.
    EXPECT_EQ(Store(), Sorted(StoredPack(QStringLiteral("0"), {0}) + StoredPack(QStringLiteral("3"), {1, 2, 3, 4, 5})
                              + StoredPack(QStringLiteral("12"), {1, 2, 3, 4, 5})));
    const QStringList items = QStringList{QStringLiteral("Вариант 0")} + PackKeys(QStringLiteral("3")) + PackKeys(QStringLiteral("12"));
    EXPECT_EQ(BoxItems(), items);
    EXPECT_EQ(form->page0.ComboBox1->currentIndex(), 0);
    EXPECT_TRUE(form->page0.SpeedButton16->isEnabled());
    // The catalogue in its order, with the empty line before each pack's variants.
    const QStringList lines = ReadCatalogueLines(form->CatalogueFile());
    const qsizetype pack12 = lines.indexOf(QStringLiteral("[OrvikOGEVarPack12]"));
    ASSERT_GT(pack12, 0);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("[list]"), QStringLiteral("OrvikOGEVarPack0=Pack0"),
                                            QStringLiteral("OrvikOGEVarPack3=Pack3"), QStringLiteral("OrvikOGEVarPack12=Pack12")}));
    EXPECT_TRUE(lines.contains(QString()));
    EXPECT_EQ(lines[pack12 + 2], QStringLiteral("Вариант 2 Пакет 12=Variants\\OGE\\Pack12\\2.ovfp"));

    // A variant of pack 12 opens as the viewer opens it.
    const QStringList packs = CataloguePackSections(form->CatalogueFile());
    const auto stored = FindVariantArchive(form->CatalogueFile(), packs, QStringLiteral("Вариант 4 Пакет 12"));
    ASSERT_TRUE(stored.has_value());
    QTemporaryDir view;
    const VariantContent content = LoadVariantContent(data + StoredToNativePath(*stored), view.path() + QLatin1Char('/'));
    EXPECT_TRUE(content.ReadingText.contains(QStringLiteral("bees")));
    EXPECT_TRUE(QFile::exists(view.filePath(QStringLiteral("8.mp3"))));

    // A second start asks only for the list; the box holds the same items once.
    Start();
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("GET /"), QStringLiteral("POST /OrvikEGEOGE/auto.php")}));
    EXPECT_EQ(BoxItems(), items);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();

    // A stored archive deleted by hand is fetched again, and no other.
    ASSERT_TRUE(QFile::remove(data + QStringLiteral("Variants/OGE/Pack12/2.ovfp")));
    Start();
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("GET /"), QStringLiteral("POST /OrvikEGEOGE/auto.php")}
                           + Gets(QStringLiteral("12"), {2})));
    EXPECT_EQ(Store().size(), 14);
    EXPECT_EQ(BoxItems(), items);
}

TEST_F(PackDownloadTest, FailuresLeaveAConsistentStoreAndTheNextStartCompletesThePack)
{
    const QString variant3 = Base + QStringLiteral("Pack12/3.ovf");
    const QByteArray good = ReadFileBytes(QStringLiteral(VARIANT_ARCHIVE));
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *named; // what the box must name
    };
    const Case cases[] = {
        {"connection dropped in the middle of the archive",
         [&] { rig.SetMode(QStringLiteral("cut 20000 only ") + variant3); }, "вариант 3 пакета 12"},
        {"404", [&] { rig.SetMode(QStringLiteral("status 404 only ") + variant3); }, "вариант 3 пакета 12"},
        {"damaged archive", [&] {
             const QString file = rig.Www() + variant3.mid(1);
             QByteArray bytes = ReadFileBytes(file);
             for (qsizetype i = 100; i < bytes.size(); i += 997)
                 bytes[i] = char(bytes[i] ^ 0x5a);
             WriteFileBytes(file, bytes);
         }, "вариант 3 пакета 12"},
        {"too slow", [&] {
             form->Http.timeouts.lowSpeedSeconds = 2;
             rig.SetMode(QStringLiteral("slow 300 only ") + variant3);
         }, "вариант 3 пакета 12"},
        {"archive over the size cap", [&] {
             // The cap lies between the smallest and the largest archive of the pack.
             WriteFileBytes(rig.Www() + variant3.mid(1), good + QByteArray(4096, 'x'));
             maxArchiveBytes = good.size() + 1024;
         }, "больше допустимых"},
        {"pack list not answered", [&] { rig.SetMode(QStringLiteral("drop only /OrvikEGEOGE/auto.php")); },
         "список пакетов"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(data + QStringLiteral("Variants")).removeRecursively();
        QFile::remove(form->CatalogueFile());
        WriteFileBytes(rig.Www() + variant3.mid(1), good);
        form->Http.timeouts = {};
        maxArchiveBytes = 0;
        c.arrange();
        Start();

        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
        EXPECT_TRUE(boxes.texts().contains(QString::fromUtf8(c.named))) << boxes.texts().toStdString();
        EXPECT_TRUE(boxes.texts().contains(QStringLiteral("загруженные ранее, можно использовать")));
        EXPECT_TRUE(form->isEnabled());
        EXPECT_FALSE(ApplicationTerminating());
        const bool listFailed = QString::fromUtf8(c.named).startsWith(QStringLiteral("список"));
        // Pack 3 complete and listed, pack 12 as far as it came, nothing half-installed.
        const QStringList store = listFailed
            ? StoredPack(QStringLiteral("0"), {0})
            : Sorted(StoredPack(QStringLiteral("0"), {0}) + StoredPack(QStringLiteral("3"), {1, 2, 3, 4, 5})
                     + StoredPack(QStringLiteral("12"), {1, 2}));
        EXPECT_EQ(Store(), store);
        const QStringList listed = listFailed ? QStringList{QStringLiteral("Вариант 0")}
                                              : QStringList{QStringLiteral("Вариант 0")} + PackKeys(QStringLiteral("3"));
        EXPECT_EQ(BoxItems(), listed);

        // The next start completes the pack.
        rig.SetMode(QStringLiteral("normal"));
        form->Http.timeouts = {};
        maxArchiveBytes = 0;
        WriteFileBytes(rig.Www() + variant3.mid(1), good);
        Start();
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
        const QStringList expected = QStringList{QStringLiteral("GET /"), QStringLiteral("POST /OrvikEGEOGE/auto.php")}
            + (listFailed ? Gets(QStringLiteral("3"), {1, 2, 3, 4, 5}) + Gets(QStringLiteral("12"), {1, 2, 3, 4, 5})
                          : Gets(QStringLiteral("12"), {3, 4, 5}));
        EXPECT_EQ(Requests(), expected);
        EXPECT_EQ(BoxItems(), QStringList{QStringLiteral("Вариант 0")} + PackKeys(QStringLiteral("3")) + PackKeys(QStringLiteral("12")));
        EXPECT_EQ(Store().size(), 14);
    }
}

TEST_F(PackDownloadTest, ListAnswersWithoutPacksOrWithHostilePiecesStayInTheStore)
{
    // Only digit pieces become pack folders; the rest is skipped without a request.
    SetList("<list>../x,3a, ,07,,</list>");
    WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/OGE/Pack07/1.ovf"), QByteArray());
    QDir(rig.Www() + QStringLiteral("OrvikEGEOGE/OGE/Pack07")).removeRecursively();
    for (int k = 1; k <= 5; ++k)
        WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/OGE/Pack07/%1.ovf").arg(k), ReadFileBytes(QStringLiteral(VARIANT_ARCHIVE)));
    Start();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("GET /"), QStringLiteral("GET ") + Base + QStringLiteral("Pack0/0.ovf"),
                                       QStringLiteral("POST /OrvikEGEOGE/auto.php")}
                           + Gets(QStringLiteral("07"), {1, 2, 3, 4, 5})));
    EXPECT_EQ(Store(), Sorted(StoredPack(QStringLiteral("0"), {0}) + StoredPack(QStringLiteral("07"), {1, 2, 3, 4, 5})));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("Variants/OGE/x")));

    // An answer without "<list>": the error box, the main window closes with its closing steps
    // (the catalogue's runs of empty lines collapsed), and the program ends.
    SetList("<html>Сервер занят</html>");
    const QString catalogue = data + QStringLiteral("Variants.ini");
    WriteFileBytes(catalogue, ReadFileBytes(catalogue) + "\r\n\r\n\r\n");
    Start();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("Во время загрузки пакетов вариантов произошла ошибка.")));
    EXPECT_TRUE(ApplicationTerminating());
    EXPECT_FALSE(ReadFileBytes(catalogue).contains("\r\n\r\n\r\n")) << "the closing steps tidied the catalogue";
}

} // namespace
