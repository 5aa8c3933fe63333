// Libraries loaded at their first use: the loader, and the back ends of the archives, the Opus
// codec and the protection when their library lacks its functions (the stand-in libraries come
// first in LD_LIBRARY_PATH). Each fails with its own kind of error, naming the library, and
// leaves nothing behind.
#include "Archive.h"
#include "OggOpus.h"
#include "Protect.h"
#include "SharedLibrary.h"
#include "TestSupport.h"
#include "WavFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Nothing is installed under this name, so opening it must fail. The resolver counts its own runs:
// after two Load calls the count is still 0, which shows that functions are looked up only once
// the library is open. Error() must still name the library after the second call.
TEST(SharedLibrary, MissingLibraryFailsOnceAndForAll)
{
    shlib::SharedLibrary library("liborvik-not-installed.so.7");
    int resolved = 0;
    auto resolve = [&resolved](shlib::SharedLibrary &) { return ++resolved > 0; };
    EXPECT_FALSE(library.Load(resolve));
    EXPECT_FALSE(library.Load(resolve)) << "the failure is remembered";
    EXPECT_EQ(resolved, 0);
    EXPECT_NE(library.Error().find("liborvik-not-installed.so.7"), std::string::npos) << library.Error();
}

TEST(SharedLibrary, ResolvesFunctionsAndNamesAMissingOne)
{
    shlib::SharedLibrary math("libm.so.6");
    double (*cosine)(double) = nullptr;
    EXPECT_TRUE(math.Load([&](shlib::SharedLibrary &l) { return l.Resolve("cos", cosine); }));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(math.Error().empty());

    shlib::SharedLibrary again("libm.so.6");
    void (*missing)() = nullptr;
    // The && resolves cos first, so the lookup gets as far as the missing function, and the error
    // must name that function. The object is a new one: math has already loaded the same library
    // with success, and that result must not answer for this Load.
    EXPECT_FALSE(again.Load([&](shlib::SharedLibrary &l) { return l.Resolve("cos", cosine) && l.Resolve("orvik_no_such_function", missing); }));
    EXPECT_NE(again.Error().find("orvik_no_such_function"), std::string::npos) << again.Error();
}

TEST(SharedLibrary, ThreadsLoadingAtOnceResolveOnce)
{
    shlib::SharedLibrary math("libm.so.6");
    std::atomic<int> resolved{0};
    std::atomic<int> loaded{0};
    double (*cosine)(double) = nullptr;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (math.Load([&](shlib::SharedLibrary &l) {
                    ++resolved;
                    // The pause keeps the first resolver busy for 20 ms, so that other threads
                    // call Load while it is still running. A Load that let them in would raise
                    // resolved above 1 and have several threads write cosine at once; one that
                    // turned them away would leave loaded below 8.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return l.Resolve("cos", cosine);
                }))
                ++loaded;
        });
    // The threads use math, cosine and both counters by reference, so all of them must end before
    // the counters are checked and the locals go out of scope.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(resolved.load(), 1);
    EXPECT_EQ(loaded.load(), 8) << "every thread sees the library ready";
}

// The message of the expected kind of error thrown by `call`; a failure for anything else.
template <typename Error>
QString MessageOf(const std::function<void()> &call)
{
    // C++ takes the first handler that fits: with std::exception first, an expected error derived
    // from it would count as the wrong kind. Both failures return an empty string, so the caller's
    // checks of the text fail as well.
    try {
        call();
    } catch (const Error &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        ADD_FAILURE() << "another kind of error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST(SharedLibrary, BackEndWithoutItsLibraryReportsItsOwnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath(QStringLiteral("Answer1.wav"));
    audio::WriteWavFile(wav, audio::AnswerFormat(), QByteArray(22050 * 2, '\0'));
    const QString archive = dir.filePath(QStringLiteral("pack.zip"));
    // A ZIP file without entries is just its end record: 4 signature bytes and 18 zero bytes, 22
    // in all.
    WriteFileBytes(archive, "PK\x05\x06" + QByteArray(18, '\0')); // an empty archive
    const QString out = dir.filePath(QStringLiteral("out"));

    struct Case {
        const char *library;
        std::function<QString()> message;
        QStringList leftBehind; // what must not exist afterwards
    };
    // Each call sits in a lambda so that it runs in the loop below and not while the table is
    // built; the lambdas use archive, out, wav and dir by reference. The protection cases are
    // given no path, so they list nothing left behind. UnprotectForMachine gets 40 arbitrary bytes
    // and must still report the library rather than complain about the data.
    const std::vector<Case> cases = {
        {"libzip.so.4",
         [&] { return MessageOf<ArchiveError>([&] { ExtractArchive(archive, out); }); },
         {out}},
        {"libzip.so.4",
         [&] { return MessageOf<ArchiveError>([&] { CreateArchive(dir.filePath(QStringLiteral("new.zip")), {wav}); }); },
         {dir.filePath(QStringLiteral("new.zip"))}},
        {"libopusenc.so.0",
         [&] { return MessageOf<EncodeError>([&] { EncodeOggOpus(wav, dir.filePath(QStringLiteral("Answer1.ogg")), QStringLiteral("t")); }); },
         {dir.filePath(QStringLiteral("Answer1.ogg"))}},
        {"libcrypto.so.3",
         [] { return MessageOf<protect::ProtectUnavailable>([] { protect::ProtectForMachine("secret"); }); },
         {}},
        {"libcrypto.so.3",
         [] { return MessageOf<protect::ProtectUnavailable>([] { protect::UnprotectForMachine(std::string(40, '\x01')); }); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.library);
        // Twice: the second call fails the same way without loading again.
        for (int round = 0; round < 2; ++round) {
            const QString message = c.message();
            EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось загрузить библиотеку"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QLatin1String(c.library))) << message.toStdString();
            for (const QString &path : c.leftBehind)
                EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        }
    }
}

} // namespace
