// The download step of the loading window against the stand-in vendor server: a fresh store,
// later starts, an archive deleted by hand, and the failures of the network and the archives.
#include "PackDownloadRig.h"
#include "PackList.h"
#include "VariantContent.h"

#include <QTemporaryDir>

#include <new>
#include <stdexcept>

namespace {

// Three starts share one store, so each stage depends on what the one before it left and the
// stages cannot be reordered. The expected log goes from thirteen requests (the check, pack 0, the
// list, ten archives) to two, then to three when one archive is missing. Requests() is compared as
// a whole after every start, so it covers that start alone.
TEST_F(PackDownloadTest, FreshStoreThenLaterStartsFetchOnlyWhatIsMissing)
{
    Start();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_TRUE(form->isEnabled());
    // The log is compared as an ordered list: pack 0 is fetched before the list is asked for, and
    // pack 3 comes wholly before pack 12. A change in the order of the steps fails here just as a
    // missing or doubled request does.
    const QStringList first = QStringList{QStringLiteral("GET /"), QStringLiteral("GET ") + Base + QStringLiteral("Pack0/0.ovf"),
                                          QStringLiteral("POST /OrvikEGEOGE/auto.php")}
                              + Gets(QStringLiteral("3"), {1, 2, 3, 4, 5}) + Gets(QStringLiteral("12"), {1, 2, 3, 4, 5});
    EXPECT_EQ(Requests(), first);

    // The header fields of every request after the check, and the form of the pack list.
    const QList<QJsonObject> log = rig.Requests();
    // Entry 0 is the check itself, so the loop begins at 1 and covers the twelve requests that
    // follow it.
    for (qsizetype i = 1; i < log.size(); ++i) {
        const QJsonObject h = log[i][QStringLiteral("headers")].toObject();
        EXPECT_EQ(h[QStringLiteral("User-Agent")].toString(),
                  QStringLiteral("Mozilla/5.0 (Windows; U; Windows NT 5.1; ru; rv:1.9.0.10) Gecko/2009042316 Firefox/3.0.10"));
        EXPECT_EQ(h[QStringLiteral("Accept-Language")].toString(), QStringLiteral("ru,en-us;q=0.7,en;q=0.3"));
        EXPECT_EQ(h[QStringLiteral("Accept-Charset")].toString(), QStringLiteral("utf-8;q=0.7,*;q=0.7"));
        EXPECT_EQ(h[QStringLiteral("Referer")].toString(), QStringLiteral("https://%1/").arg(rig.Host()));
    }
    // Index 2 is the POST, the third entry of the order checked above.
    const QJsonObject formFields = log[2][QStringLiteral("form")].toObject();
    EXPECT_EQ(formFields.size(), 2);
    EXPECT_EQ(formFields[QStringLiteral("TypeRequest")].toString(), QStringLiteral("GetListVarPackOGE"));
    // The login holds a blank, an ampersand and an equals sign on purpose. Sent without escaping,
    // it would arrive as "школа 7" with a separate field b=1, and the count of two fields above
    // would fail as well.
    EXPECT_EQ(formFields[QStringLiteral("RegLogin")].toString(), QStringLiteral("школа 7&b=1"));

    // Eleven stored archives, nothing transient left.
    EXPECT_EQ(Store(), Sorted(StoredPack(QStringLiteral("0"), {0}) + StoredPack(QStringLiteral("3"), {1, 2, 3, 4, 5})
                              + StoredPack(QStringLiteral("12"), {1, 2, 3, 4, 5})));
    // The box is compared unsorted: variant 0 first, then the packs in the order they were
    // fetched, 3 before 12. Sorting the names as text would put 12 first.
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
    // Variant 2 stands two lines under the section header, which leaves room for one line, variant
    // 1, between them. The stored path uses backslashes and the ending .ovfp, while the server is
    // asked for .ovf.
    EXPECT_EQ(lines[pack12 + 2], QStringLiteral("Вариант 2 Пакет 12=Variants\\OGE\\Pack12\\2.ovfp"));

    // A variant of pack 12 opens as the viewer opens it.
    const QStringList packs = CataloguePackSections(form->CatalogueFile());
    const auto stored = FindVariantArchive(form->CatalogueFile(), packs, QStringLiteral("Вариант 4 Пакет 12"));
    ASSERT_TRUE(stored.has_value());
    QTemporaryDir view;
    // The catalogue's path is relative and written with backslashes, so it is converted and then
    // joined to the data folder. data already ends with a slash, whereas view.path() has none and
    // gets one. The archive's files are unpacked into the scratch folder, so the store keeps the
    // contents that the later counts expect.
    const VariantContent content = LoadVariantContent(data + StoredToNativePath(*stored), view.path() + QLatin1Char('/'));
    EXPECT_TRUE(content.ReadingText.contains(QStringLiteral("bees")));
    EXPECT_TRUE(QFile::exists(view.filePath(QStringLiteral("8.mp3"))));

    // A second start asks only for the list; the box holds the same items once.
    Start();
    // Pack 0 is absent from this log because its archive is already stored. The list is asked for
    // at each start.
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("GET /"), QStringLiteral("POST /OrvikEGEOGE/auto.php")}));
    EXPECT_EQ(BoxItems(), items);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();

    // A stored archive deleted by hand is fetched again, and no other.
    ASSERT_TRUE(QFile::remove(data + QStringLiteral("Variants/OGE/Pack12/2.ovfp")));
    // Deleting the file left its catalogue entry in place, so this start must look at the archive
    // on disk and not trust the catalogue alone.
    Start();
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("GET /"), QStringLiteral("POST /OrvikEGEOGE/auto.php")}
                           + Gets(QStringLiteral("12"), {2})));
    // Fourteen entries are the 1 + 5 + 5 archives and three more, the same total as after the
    // first start.
    EXPECT_EQ(Store().size(), 14);
    EXPECT_EQ(BoxItems(), items);
}

// Each case empties the store, breaks one thing, starts, checks what was kept, then repairs the
// fault and starts again. The rule under test is that archives which arrived stay and are not
// fetched twice, while a pack appears in the box only when all five of its archives are there.
TEST_F(PackDownloadTest, FailuresLeaveAConsistentStoreAndTheNextStartCompletesThePack)
{
    // This is a request path with its leading slash, the form the rig's modes take. Where it names
    // a file under rig.Www(), mid(1) drops the slash. The third of five variants is chosen so that
    // there are archives both before and after the failure.
    const QString variant3 = Base + QStringLiteral("Pack12/3.ovf");
    // The intact bytes are kept because two of the cases overwrite the server's file, and it has
    // to be restored before each case and again before the completing start.
    const QByteArray good = ReadFileBytes(QStringLiteral(VARIANT_ARCHIVE));
    struct Case {
        const char *name;
        // Runs after the loop's reset and just before the start, so it may override whatever the
        // reset has put back.
        std::function<void()> arrange;
        const char *named; // what the box must name
    };
    const Case cases[] = {
        {"connection dropped in the middle of the archive",
         [&] { rig.SetMode(QStringLiteral("cut 20000 only ") + variant3); }, "вариант 3 пакета 12"},
        {"404", [&] { rig.SetMode(QStringLiteral("status 404 only ") + variant3); }, "вариант 3 пакета 12"},
        {"damaged archive", [&] {
             // Flipping bits in place keeps the file's length, so the damage has to be noticed
             // from the content. In a file of 5,000 bytes the positions 100, 1097, 2094, 3091 and
             // 4088 change; the mask is not zero, so each of these bytes really differs.
             const QString file = rig.Www() + variant3.mid(1);
             QByteArray bytes = ReadFileBytes(file);
             for (qsizetype i = 100; i < bytes.size(); i += 997)
                 bytes[i] = char(bytes[i] ^ 0x5a);
             WriteFileBytes(file, bytes);
         }, "вариант 3 пакета 12"},
        {"too slow", [&] {
             // A short limit keeps this case quick. The loop restores the default timeouts before
             // the next case and before the completing start.
             form->Http.timeouts.lowSpeedSeconds = 2;
             rig.SetMode(QStringLiteral("slow 300 only ") + variant3);
         }, "вариант 3 пакета 12"},
        {"archive over the size cap", [&] {
             // The cap lies between the smallest and the largest archive of the pack.
             WriteFileBytes(rig.Www() + variant3.mid(1), good + QByteArray(4096, 'x'));
             // With an intact archive of 100,000 bytes the cap is 101,024 and the enlarged variant
             // 3 has 104,096, so the intact archive fits and the enlarged one does not.
             maxArchiveBytes = good.size() + 1024;
         }, "больше допустимых"},
        {"pack list not answered", [&] { rig.SetMode(QStringLiteral("drop only /OrvikEGEOGE/auto.php")); },
         "список пакетов"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Archives and catalogue go together; otherwise packs completed by the previous case would
        // still be listed and the request log would come out shorter.
        QDir(data + QStringLiteral("Variants")).removeRecursively();
        QFile::remove(form->CatalogueFile());
        WriteFileBytes(rig.Www() + variant3.mid(1), good);
        form->Http.timeouts = {};
        // With zero, ordinary archives are accepted: the completing start below fetches them under
        // this same value.
        maxArchiveBytes = 0;
        // This must follow the reset, which would undo a changed archive, timeout or cap. The
        // rig's mode is not reset above; it is normal here because the previous round set it so
        // before its second start.
        c.arrange();
        Start();

        // One box also means that the step stopped at the first failure and did not go on to
        // report variants 4 and 5.
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
        EXPECT_TRUE(boxes.texts().contains(QString::fromUtf8(c.named))) << boxes.texts().toStdString();
        EXPECT_TRUE(boxes.texts().contains(QStringLiteral("загруженные ранее, можно использовать")));
        EXPECT_TRUE(form->isEnabled());
        EXPECT_FALSE(ApplicationTerminating());
        // The case is recognised by its expected text: the one beginning with "список" is the
        // unanswered list, after which no pack beyond pack 0 can be known.
        const bool listFailed = QString::fromUtf8(c.named).startsWith(QStringLiteral("список"));
        // Pack 3 complete and listed, pack 12 as far as it came, nothing half-installed.
        const QStringList store = listFailed
            ? StoredPack(QStringLiteral("0"), {0})
            : Sorted(StoredPack(QStringLiteral("0"), {0}) + StoredPack(QStringLiteral("3"), {1, 2, 3, 4, 5})
                     + StoredPack(QStringLiteral("12"), {1, 2}));
        EXPECT_EQ(Store(), store);
        // Pack 12 is missing from the box although its first two archives are in the store,
        // because an incomplete pack is not offered.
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
        // What the second start asks for shows what the first one kept: variants 3, 4 and 5 after
        // a failed archive, all ten archives after a failed list, and pack 0 in neither case.
        const QStringList expected = QStringList{QStringLiteral("GET /"), QStringLiteral("POST /OrvikEGEOGE/auto.php")}
            + (listFailed ? Gets(QStringLiteral("3"), {1, 2, 3, 4, 5}) + Gets(QStringLiteral("12"), {1, 2, 3, 4, 5})
                          : Gets(QStringLiteral("12"), {3, 4, 5}));
        EXPECT_EQ(Requests(), expected);
        EXPECT_EQ(BoxItems(), QStringList{QStringLiteral("Вариант 0")} + PackKeys(QStringLiteral("3")) + PackKeys(QStringLiteral("12")));
        EXPECT_EQ(Store().size(), 14);
    }
}

// The first list splits at its commas into "../x", "3a", a blank, "07" and empty pieces, of which
// "07" alone consists of digits. Its leading zero is kept in the request, the folder and the box,
// so it is pack 07 and not pack 7.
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
    // The appended run of empty lines is a probe: its disappearance shows that the closing steps
    // really ran, beyond the flag that the program is ending.
    WriteFileBytes(catalogue, ReadFileBytes(catalogue) + "\r\n\r\n\r\n");
    Start();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("Во время загрузки пакетов вариантов произошла ошибка.")));
    // An answer that arrives but is no list ends the program, whereas the failed transfers in the
    // neighbouring tests leave it running.
    EXPECT_TRUE(ApplicationTerminating());
    EXPECT_FALSE(ReadFileBytes(catalogue).contains("\r\n\r\n\r\n")) << "the closing steps tidied the catalogue";
}

TEST_F(PackDownloadTest, PlantedLinksAreRefusedAndNothingIsWrittenOrDeletedThroughThem)
{
    // Another account's folders, reached through links planted in the shared store: pack 7's
    // working folder and pack 8's folder.
    QTemporaryDir theirs;
    const QString first = theirs.filePath(QStringLiteral("first"));
    const QString second = theirs.filePath(QStringLiteral("second"));
    QDir().mkpath(first);
    QDir().mkpath(second);
    // The names are in sorted order because firstUntouched compares them directly with a sorted
    // listing; a new name has to go in its sorted place.
    const QStringList names{QStringLiteral("1.mp3"), QStringLiteral("5.mp3"), QStringLiteral("Taskscript.rtf"),
                            QStringLiteral("VariantText.xml")};
    for (const QString &name : names)
        WriteFileBytes(first + QLatin1Char('/') + name, "theirs");
    // Pack 7 is a real folder with a link inside it, while pack 8 is itself a link, so both depths
    // are tried. The first target holds files that would show a deletion or an overwrite; the
    // second is empty, so that a single written file shows.
    QDir().mkpath(data + QStringLiteral("Variants/OGE/Pack7"));
    ASSERT_TRUE(QFile::link(first, data + QStringLiteral("Variants/OGE/Pack7/PackOGE")));
    ASSERT_TRUE(QFile::link(second, data + QStringLiteral("Variants/OGE/Pack8")));
    for (const char *pack : {"7", "8"})
        for (int k = 1; k <= 5; ++k)
            WriteFileBytes(rig.Www() + QStringLiteral("OrvikEGEOGE/OGE/Pack%1/%2.ovf").arg(QLatin1String(pack)).arg(k),
                           ReadFileBytes(QStringLiteral(VARIANT_ARCHIVE)));

    // Three kinds of damage are caught: changed contents, a missing file and an added one, hidden
    // files included.
    auto firstUntouched = [&] {
        QStringList files = QDir(first).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        for (const QString &name : names)
            if (ReadFileBytes(first + QLatin1Char('/') + name) != QByteArray("theirs"))
                return false;
        return files == names;
    };
    // Pack 7 is listed first, so its refusal ends the step before pack 8's link is looked at. The
    // second start then gets as far as pack 8.
    SetList("<list>7,8,</list>");
    Start();
    // Pack 7's first variant is refused at its working folder; pack 8 is never reached.
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("ссылка"))) << boxes.texts().toStdString();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(firstUntouched());
    EXPECT_TRUE(QDir(second).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // Once pack 7's link is gone, pack 7 is installed and pack 8's link refuses pack 8.
    QFile::remove(data + QStringLiteral("Variants/OGE/Pack7/PackOGE"));
    Start();
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("пакет 8"))) << boxes.texts().toStdString();
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("ссылка"))) << boxes.texts().toStdString();
    EXPECT_TRUE(QDir(second).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(firstUntouched());
    EXPECT_EQ(BoxItems(), QStringList{QStringLiteral("Вариант 0")} + PackKeys(QStringLiteral("7")));
    // Neither the working folder nor a downloaded archive may remain. The test for ".ovf" at the
    // end does not match the stored archives, whose names end in ".ovfp".
    for (const QString &entry : Store())
        EXPECT_FALSE(entry.contains(QStringLiteral("PackOGE")) || entry.endsWith(QStringLiteral(".ovf"))) << entry.toStdString();
}

TEST_F(PackDownloadTest, RepeatedNumbersAreFetchedOnceAndOverlongListsAreRefused)
{
    // 20,000 times the same pack: one pack, its five archives, one empty line in the catalogue.
    SetList("<list>" + QByteArray("3,").repeated(20000) + "</list>");
    Start();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("GET /"), QStringLiteral("GET ") + Base + QStringLiteral("Pack0/0.ovf"),
                                       QStringLiteral("POST /OrvikEGEOGE/auto.php")}
                           + Gets(QStringLiteral("3"), {1, 2, 3, 4, 5})));
    // A pack adds one empty line, so a number handled twice would show here even if its archives
    // were fetched once.
    EXPECT_EQ(ReadCatalogueLines(form->CatalogueFile()).count(QString()), 1);
    EXPECT_EQ(BoxItems(), QStringList{QStringLiteral("Вариант 0")} + PackKeys(QStringLiteral("3")));

    // More packs than one answer may list: a box that says so, nothing of the list fetched.
    QByteArray many = "<list>";
    // The list is exactly one pack over the limit, and the numbers 1001, 1002 and so on are all
    // different, so dropping repeats cannot bring it back under.
    for (int n = 1; n <= MaxPacksPerList + 1; ++n)
        many += QByteArray::number(1000 + n) + ',';
    SetList(many + "</list>");
    Start();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.texts().contains(QString::number(MaxPacksPerList))) << boxes.texts().toStdString();
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("загруженные ранее, можно использовать")));
    // The overlong list is refused as a whole; its first packs are not fetched up to the limit.
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("GET /"), QStringLiteral("POST /OrvikEGEOGE/auto.php")}));
    EXPECT_TRUE(form->isEnabled());
    // Pack 3 stays available from the first start, although the refused list does not name it.
    EXPECT_EQ(BoxItems(), QStringList{QStringLiteral("Вариант 0")} + PackKeys(QStringLiteral("3")));
}

TEST_F(PackDownloadTest, EveryFailureOfTheStepEndsWithTheMainWindowUsable)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *named;
    };
    // The first answer is a well-formed list padded with blanks to 15 bytes over the limit, so its
    // size alone is the fault. The last two cases replace postForm with one that throws, to show
    // that an exception inside the step ends in a box and does not escape. Lack of memory has its
    // own wording; other standard errors are reported as a failure of the list.
    const Case cases[] = {
        {"list answer larger than an answer read into memory may be",
         [&] { SetList("<list>3,</list>" + QByteArray(net::MaxInMemoryBodyBytes, ' ')); }, "список пакетов"},
        {"endless list answer", [&] { rig.SetMode(QStringLiteral("endless only /OrvikEGEOGE/auto.php")); }, "список пакетов"},
        {"no memory for the answer", [&] {
             adjustNetwork = [](LoadingNetwork &network) {
                 network.postForm = [](const QString &, const QList<QPair<QString, QString>> &) -> QString {
                     throw std::bad_alloc();
                 };
             };
         }, "недостаточно памяти"},
        {"an error of the standard library", [&] {
             adjustNetwork = [](LoadingNetwork &network) {
                 network.postForm = [](const QString &, const QList<QPair<QString, QString>> &) -> QString {
                     throw std::length_error("too long");
                 };
             };
         }, "список пакетов"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The store is not emptied between these cases, since none of them gets as far as
        // installing a pack. The mode and the network hook are, because a leftover one would
        // decide the next case's outcome.
        rig.SetMode(QStringLiteral("normal"));
        adjustNetwork = {};
        c.arrange();
        Start();
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().toStdString();
        EXPECT_TRUE(boxes.texts().contains(QString::fromUtf8(c.named))) << boxes.texts().toStdString();
        EXPECT_TRUE(form->isEnabled());
        EXPECT_FALSE(ApplicationTerminating());
        EXPECT_EQ(BoxItems(), QStringList{QStringLiteral("Вариант 0")});
    }
    adjustNetwork = {};
}

} // namespace
