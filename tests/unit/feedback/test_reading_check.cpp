// The reading check of task 1 on speech made by espeak-ng from the built-in variant's own text:
// full readings in several voices and speeds, one sentence left out, another text and silence
// through `orvik-check reading`, a full reading with noise through the library; and
// orvik-check's refusals.
#include "AnswerFacts.h"
#include "Reading.h"
#include "RecordFigures.h"
#include "TestSupportCore.h"
#include "WavFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>

namespace {

// The task 1 text of the built-in variant, from its source.
QString VariantReadingText()
{
    // The text is cut from the archive's source file rather than copied here, so the speech, the
    // sentence left out and the word counts below all follow from one place.
    const QString source = QString::fromUtf8(ReadFileBytes(SourceDir() + QStringLiteral("/resources/variant/VariantText.txt")));
    // The 7 is the length of the marker with its line feed, so `begin` stands on the first
    // character of the text. The marker has to be followed directly by a line feed to be found.
    const qsizetype begin = source.indexOf(QStringLiteral("<Text>\n")) + 7;
    // The end marker is searched from `begin`, so one that stands earlier in the source is passed
    // over. Its closing bracket is left out of the search, and the line break before it goes with
    // `trimmed`.
    return source.mid(begin, source.indexOf(QStringLiteral("<EndText")) - begin).trimmed();
}

// Cuts at white space that follows a full stop, question mark or exclamation mark. The lookbehind
// keeps the mark with its sentence: "One. Two?" gives "One." and "Two?". An abbreviation with a
// full stop would be cut as well.
QStringList Sentences(const QString &text)
{
    // `simplified` first turns line breaks and runs of spaces into single spaces, so a sentence
    // wrapped over two lines stays one string.
    return text.simplified().split(QRegularExpression(QStringLiteral("(?<=[.?!])\\s+")));
}

// Needs `void` as its return type because of the ASSERT macros. A failure in them leaves this
// function only; the calling test goes on and then meets a missing or incomplete recording.
void Speak(const QString &text, const QString &wav, const char *voice = "en-us", int wordsPerMinute = 150)
{
    // The text goes through a file beside the recording, such as full.wav.txt, so its length and
    // punctuation never pass through the command line.
    const QString textFile = wav + QStringLiteral(".txt");
    WriteFileBytes(textFile, text.toUtf8());
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QLatin1String(voice), QStringLiteral("-s"),
                                               QString::number(wordsPerMinute), QStringLiteral("-w"), wav,
                                               QStringLiteral("-f"), textFile});
    // False both when the program could not be started and when it runs longer than a minute; the
    // message names the first as the likely cause.
    ASSERT_TRUE(espeak.waitForFinished(60000)) << "espeak-ng is needed (scripts/install-deps.sh)";
    ASSERT_EQ(espeak.exitCode(), 0);
}

// Adds white noise (a fixed sequence) about 20 dB below the speech's level.
void AddNoise(const QString &in, const QString &out)
{
    audio::WavInfo info;
    QByteArray samples = audio::ReadWavSamples(in, &info);
    // The bytes are changed in place as 16-bit samples, hence the halved size in the loop. The
    // pointer holds as long as `samples` is not resized.
    auto *s = reinterpret_cast<int16_t *>(samples.data());
    uint32_t state = 1;
    for (qsizetype i = 0; i < samples.size() / 2; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each run and a
        // failing share can be reproduced.
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits are used because the low bits of such a generator repeat after short
        // periods. The result lies in -600 to 600: the first state is 1015568748, shifted 15496,
        // remainder 1084, noise 484.
        const int noise = int((state >> 16) % 1201) - 600;
        // Without the clamp a loud sample would wrap to the opposite sign and click: 32700 + 484
        // is 33184, which is held at 32767.
        s[i] = int16_t(std::clamp(int(s[i]) + noise, -32768, 32767));
    }
    audio::WriteWavFile(out, info.format, samples);
}

// An `exitCode` of -1 stands for a run that crashed or was killed. A program that ends by itself
// cannot report it, since exit codes here are 0 to 255.
struct CheckRun {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs orvik-check; `fileSizeLimit` (bytes) makes every file it writes fail beyond that size,
// as on a full disk.
CheckRun Check(const QStringList &args, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    QProcess check;
    // The modifier runs in the child between fork and exec, so the limit binds orvik-check and not
    // the test program, which still has recordings to write.
    if (fileSizeLimit != RLIM_INFINITY)
        check.setChildProcessModifier([fileSizeLimit] {
            // An ignored signal stays ignored across exec, so the setting still holds once
            // orvik-check has replaced the forked process.
            std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails instead of ending the program
            // The values are the soft and the hard limit; with both lowered, an unprivileged
            // program cannot raise its own limit again.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    check.start(qEnvironmentVariable("ORVIK_CHECK"), args);
    check.waitForFinished(300000);
    return {check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1, check.readAllStandardOutput(),
            check.readAllStandardError()};
}

// Path of the variant archive that the `reading` command takes as its last argument; an unset
// variable gives an empty string.
QString Pack0() { return qEnvironmentVariable("ORVIK_PACK0"); }

// gtest builds a new fixture object for each test, so `scratch` exists before the test body starts
// and is destroyed after it.
class ReadingCheck : public ::testing::Test {
protected:
    ScratchEnvironment scratch;
    QString Path(const char *name) const { return scratch.root() + u'/' + QLatin1String(name); }
};

} // namespace

TEST_F(ReadingCheck, SpeechOfTheTextAndOthers)
{
    const QString text = VariantReadingText();
    const QStringList sentences = Sentences(text);
    // Guards `takeAt(3)` below, which needs at least four sentences; eight also keep the one left
    // out a modest part of the whole.
    ASSERT_GE(sentences.size(), 8);
    QStringList withoutFourth = sentences;
    // `takeAt` returns the fourth sentence and removes it from the copy, so `sentences` and `text`
    // stay whole for the full readings.
    const QString leftOut = withoutFourth.takeAt(3);
    Speak(text, Path("full.wav"));
    Speak(withoutFourth.join(u' '), Path("skip.wav"));
    const QString other = QStringLiteral("The weather was cold and grey when we arrived at the station. My grandmother "
                                         "met us with a big umbrella and a basket of apples. We walked along the river "
                                         "to her little house, where a fire was burning and the kettle was already singing.");
    Speak(other, Path("other.wav"));
    audio::PcmFormat format;
    // 352800 zero bytes, which is eight seconds of one 16-bit channel at 22050 samples a second.
    audio::WriteWavFile(Path("silence.wav"), format, QByteArray(22050 * 2 * 8, '\0'));
    // Other voices and speeds: a British voice (also with noise), slower and faster, a female one.
    Speak(text, Path("full-en-140.wav"), "en", 140);
    AddNoise(Path("full-en-140.wav"), Path("full-en-140-noise.wav"));
    Speak(text, Path("full-us-120.wav"), "en-us", 120);
    Speak(text, Path("full-us-180.wav"), "en-us", 180);
    Speak(text, Path("full-us-f3.wav"), "en-us+f3", 150);
    Speak(withoutFourth.join(u' '), Path("skip-en-140.wav"), "en", 140);
    Speak(other, Path("other-en-140.wav"), "en", 140);

    // The expected result for one recording. Both share bounds are inclusive, so 0.0 to 0.0 for
    // silence demands exactly zero.
    struct Case {
        const char *file;
        double minShare, maxShare;
        bool withinTime;
    };
    // The ranges of the full and the shortened readings overlap between 0.85 and 0.92, so the
    // share alone does not tell them apart; the check of the skipped stretches below does.
    const Case cases[] = {
        {"full.wav", 0.85, 1.0, true},
        {"skip.wav", 0.6, 0.92, true},
        {"other.wav", 0.0, 0.05, false},
        {"silence.wav", 0.0, 0.0, false},
        {"full-en-140.wav", 0.85, 1.0, true},
        {"full-en-140-noise.wav", 0.85, 1.0, true},
        {"full-us-120.wav", 0.85, 1.0, true},
        {"full-us-180.wav", 0.85, 1.0, true},
        {"full-us-f3.wav", 0.85, 1.0, true},
        {"skip-en-140.wav", 0.6, 0.92, true},
        {"other-en-140.wav", 0.0, 0.05, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const CheckRun run = Check({QStringLiteral("reading"), Path(c.file), Pack0()});
        // A failure here ends the whole test, not just this case, because the output of a failed
        // run has no figures to compare.
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        // An absent key would read as 0 or false further down and could pass for the silent
        // recording, so presence is checked by itself.
        for (const char *key : {"words_in_text", "words_read", "share", "words_per_minute", "seconds_spoken",
                                "within_time", "skipped"})
            EXPECT_TRUE(json.contains(QLatin1String(key))) << key;
        // The number of words in the variant's text. It has to change together with that text,
        // here and in the tests below.
        EXPECT_EQ(json.value(QLatin1String("words_in_text")).toInt(), 187);
        const double share = json.value(QLatin1String("share")).toDouble();
        EXPECT_GE(share, c.minShare);
        EXPECT_LE(share, c.maxShare);
        EXPECT_EQ(json.value(QLatin1String("within_time")).toBool(), c.withinTime);
        const QJsonArray skipped = json.value(QLatin1String("skipped")).toArray();
        // Matches both skip.wav and skip-en-140.wav.
        if (QLatin1String(c.file).startsWith(QLatin1String("skip"))) {
            // The sentence left out is one skipped stretch (or inside one).
            const QString sentence = leftOut.toLower().remove(QRegularExpression(QStringLiteral("[.,?!]")));
            bool found = false;
            // One stretch has to hold the sentence from end to end; two stretches with half of it
            // each do not count. Neighbouring words lost by the recogniser may lengthen the
            // stretch.
            for (const QJsonValue &stretch : skipped)
                found = found || stretch.toString().toLower().contains(sentence);
            EXPECT_TRUE(found) << run.out.constData();
        }
        if (QLatin1String(c.file) == QLatin1String("full.wav")) {
            // The speech was asked for at 150 words a minute; the wide bounds leave room for
            // pauses and for where the speech is taken to begin and end.
            const double wpm = json.value(QLatin1String("words_per_minute")).toDouble();
            EXPECT_GT(wpm, 100);
            EXPECT_LT(wpm, 220);
        }
    }
}

TEST_F(ReadingCheck, LibraryAndRecordFolder)
{
    // The record folder as the trainer leaves it: the text kept beside the answer, here read
    // with noise.
    const QString text = VariantReadingText();
    Speak(text, Path("clean.wav"));
    AddNoise(Path("clean.wav"), Path("Answer1.wav"));
    // Has to come before the analysis, which gets nothing but the folder and so must find the
    // reading text there.
    ASSERT_TRUE(feedback::WriteAnswerFacts(scratch.root(), {QStringLiteral("Вариант 0"), text, {}}));
    const feedback::RecordFigures figures = feedback::AnalyseRecord(scratch.root());
    ASSERT_TRUE(figures.reading.analysed) << figures.reading.note.toStdString();
    EXPECT_GE(figures.reading.share, 0.80);
    EXPECT_TRUE(figures.reading.withinTime);
    // An ASSERT, since the next line reads the first element.
    ASSERT_EQ(figures.reading.words.size(), 187u);
    EXPECT_EQ(figures.reading.words[0].text, QStringLiteral("How"));
    EXPECT_TRUE(figures.monologue.note.contains(QStringLiteral("3")));

    const CheckRun run = Check({QStringLiteral("answers"), scratch.root()});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    // Three entries although the folder holds a recording for the first task only, so answers
    // without a recording are listed as well.
    EXPECT_EQ(json.value(QLatin1String("answers")).toArray().size(), 3);
    // The command and the library call must agree on the same folder; the tolerance only allows
    // for the number's way through JSON text.
    EXPECT_NEAR(json.value(QLatin1String("reading")).toObject().value(QLatin1String("share")).toDouble(),
                figures.reading.share, 1e-9);
    EXPECT_TRUE(QFile::exists(Path("Figures.json")));
}

TEST_F(ReadingCheck, RefusesBadInputWithStatusTwo)
{
    WriteFileBytes(Path("text.wav"), "this is not a recording");
    // These 22 bytes are the end record of a zip with no entries: a well-formed archive that is
    // not a variant, unlike text.wav below, which is no zip at all.
    WriteFileBytes(Path("notvariant.zip"), "PK\x05\x06" + QByteArray(18, '\0'));
    audio::PcmFormat format;
    // 22050 bytes are 11025 samples of 16 bits. The recording is acceptable, so the cases that use
    // it are refused for their other argument.
    audio::WriteWavFile(Path("ok.wav"), format, QByteArray(22050, '\0'));
    QDir().mkpath(Path("empty"));
    // `message` is looked for as a part of the error output, so the wording around it may change.
    // Without a third value the run has no file size limit.
    struct Case {
        QStringList args;
        const char *message;
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };
    const Case cases[] = {
        {{QStringLiteral("reading"), Path("missing.wav"), Pack0()}, "no such file"},
        {{QStringLiteral("reading"), Path("text.wav"), Pack0()}, "not an answer recording"},
        {{QStringLiteral("reading"), Path("ok.wav"), Path("missing.ovfp")}, "no such file"},
        {{QStringLiteral("reading"), Path("ok.wav"), Path("notvariant.zip")}, "not a variant archive"},
        {{QStringLiteral("reading"), Path("ok.wav"), Path("text.wav")}, "not a variant archive"},
        {{QStringLiteral("answers"), Path("missing")}, "no such folder"},
        {{QStringLiteral("answers"), Path("empty")}, "no answers"},
        {{QStringLiteral("reading"), Path("ok.wav")}, "usage"},
        {{QStringLiteral("frobnicate")}, "unknown command"},
        // A temporary folder that cannot take the archive's files is said as such, with the
        // system's reason, never blamed on the archive.
        {{QStringLiteral("reading"), Path("ok.wav"), Pack0()}, "cannot write the temporary folder", 512},
    };
    for (const Case &c : cases) {
        const CheckRun run = Check(c.args, c.fileSizeLimit);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
        if (c.fileSizeLimit != RLIM_INFINITY) {
            // EFBIG is the error a write gets beyond the size limit once the signal is ignored.
            // The error output itself comes through a pipe, which the limit does not touch.
            EXPECT_TRUE(run.err.contains(std::strerror(EFBIG))) << run.err.constData();
            EXPECT_FALSE(run.err.contains("not a variant archive")) << run.err.constData();
        }
        // A refusal leaves standard output empty, so a caller that parses it never takes an error
        // for figures.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST_F(ReadingCheck, MissingModuleOrModelIsSaidOnce)
{
    audio::PcmFormat format;
    audio::WriteWavFile(Path("ok.wav"), format, QByteArray(22050, '\0'));
    // Each entry gives the variable, a path that does not exist and the name the note has to
    // mention. For the model that name is not part of the path.
    for (const auto &[variable, value, named] :
         {std::tuple{"ORVIK_SPEECH_MODULE", "/nonexistent/liborvik_speech.so", "liborvik_speech.so"},
          std::tuple{"ORVIK_SPEECH_MODEL", "/nonexistent/en-us", "pocketsphinx-en-us"}}) {
        // Set before `Check` starts the program, which inherits this environment; declared inside
        // the loop so that each pass has its own override.
        EnvOverride missing(variable, QByteArray(value));
        const CheckRun run = Check({QStringLiteral("reading"), Path("ok.wav"), Pack0()});
        // A missing recogniser is not a refusal: the status stays 0 and the reason stands in the
        // note of the JSON output.
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        EXPECT_FALSE(json.value(QLatin1String("analysed")).toBool());
        EXPECT_TRUE(json.value(QLatin1String("note")).toString().contains(QLatin1String(named))) << run.out.constData();
    }
}

// The temporary folder of the reading check unusable: a file stands in its place.
TEST_F(ReadingCheck, UnusableTemporaryFolderIsSaid)
{
    audio::PcmFormat format;
    audio::WriteWavFile(Path("ok.wav"), format, QByteArray(22050, '\0'));
    // A plain file blocks the making of a folder with that name whatever the user's rights, which
    // removed permissions would not do for root.
    WriteFileBytes(Path("runtime/OrvikOGEPersonal"), "a file, not a folder");
    const CheckRun run = Check({QStringLiteral("reading"), Path("ok.wav"), Pack0()});
    // For the `reading` command this is a refusal with status 2, while `answers` in the next test
    // ends with 0 and puts the reason in the note.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("cannot use the temporary folder")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("OrvikOGEPersonal")) << run.err.constData();
}

// An answer that could not be analysed because of this computer (the recogniser, its model or
// the temporary folder) gets its note now and no kept figures; once the cause is gone it is
// analysed and kept.
TEST_F(ReadingCheck, FailuresOfThisComputerAreNotKept)
{
    const QString text = QStringLiteral("How do bees tell each other where the flowers are? They dance for the others "
                                        "in the dark hive.");
    Speak(text, Path("Answer1.wav"));
    ASSERT_TRUE(feedback::WriteAnswerFacts(scratch.root(), {QStringLiteral("Вариант 0"), text, {}}));
    const QString kept = Path("Figures.json");
    struct Case {
        const char *variable;
        QByteArray value;
        const char *named; // in the note
    };
    const Case cases[] = {
        {"ORVIK_SPEECH_MODULE", "/nonexistent/liborvik_speech.so", "liborvik_speech.so"},
        {"ORVIK_SPEECH_MODEL", "/nonexistent/en-us", "pocketsphinx-en-us"},
        {"XDG_RUNTIME_DIR", Path("runtime-file").toUtf8(), "Временная папка"},
    };
    WriteFileBytes(Path("runtime-file"), "not a folder");
    // This path lies below a plain file, so no folder can be made there either. The override lasts
    // to the end of the test, so the final successful analysis also has to do without that cache
    // folder.
    EnvOverride noCache("XDG_CACHE_HOME", Path("runtime-file/cache"));
    // Through orvik-check: a module that failed to load stays so for the life of its process.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        EnvOverride missing(c.variable, c.value);
        const CheckRun run = Check({QStringLiteral("answers"), scratch.root()});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QJsonObject reading = QJsonDocument::fromJson(run.out).object().value(QLatin1String("reading")).toObject();
        EXPECT_FALSE(reading.value(QLatin1String("analysed")).toBool());
        EXPECT_TRUE(reading.value(QLatin1String("note")).toString().contains(QString::fromUtf8(c.named))) << run.out.constData();
        // Checked after each cause, since figures kept from a failed pass could be returned later
        // in place of a new analysis.
        EXPECT_FALSE(QFile::exists(kept));
    }
    // Runs after the loop, when the overrides made in it are gone; `noCache` still holds.
    const feedback::RecordFigures figures = feedback::KeptOrAnalysedFigures(scratch.root());
    ASSERT_TRUE(figures.reading.analysed) << figures.reading.note.toStdString();
    EXPECT_GE(figures.reading.share, 0.8);
    // Reads the file back by itself, to show that the successful figures were stored and not
    // merely returned.
    const auto back = feedback::ReadKeptFigures(scratch.root());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->reading.analysed);
    EXPECT_EQ(back->reading.wordsRead, figures.reading.wordsRead);
}

TEST_F(ReadingCheck, TextWithoutKnownWordsIsANote)
{
    // One second of silence at 16000 samples a second; the outcome expected here depends on the
    // text, not on the sound.
    const std::vector<int16_t> silence(16000, 0);
    const feedback::ReadingFigures figures = feedback::AnalyseReading(silence, 16000, QStringLiteral("Zxqvw blorfq."));
    EXPECT_FALSE(figures.analysed);
    EXPECT_TRUE(figures.note.contains(QStringLiteral("словаре"))) << figures.note.toStdString();
    ASSERT_EQ(figures.words.size(), 0u);
}

// A text longer than any task is checked up to the cap, and the figures say so.
TEST_F(ReadingCheck, OverlongTextIsCutWithANote)
{
    // Twelve copies of 187 words are 2244, above the cap of 2000; a higher cap would need more
    // copies. The added space keeps the last word of one copy apart from the first of the next.
    const QString text = (VariantReadingText() + u' ').repeated(12); // 187 words and more each
    const std::vector<int16_t> silence(16000 * 3, 0);
    const feedback::ReadingFigures figures = feedback::AnalyseReading(silence, 16000, text);
    ASSERT_TRUE(figures.analysed) << figures.note.toStdString();
    EXPECT_EQ(figures.words.size(), feedback::kMaxReadingWords);
    // Silence is a valid result with no words read, not a failed analysis: `analysed` is true
    // above.
    EXPECT_EQ(figures.wordsRead, 0);
    EXPECT_TRUE(figures.note.contains(QStringLiteral("2000"))) << figures.note.toStdString();
    // The note is escaped before the search because it is expected in the HTML in its escaped
    // form.
    EXPECT_TRUE(feedback::MarkedTextHtml(figures).contains(figures.note.toHtmlEscaped()));
    // A real text is whole and has no note.
    const feedback::ReadingFigures real = feedback::AnalyseReading(silence, 16000, VariantReadingText());
    ASSERT_TRUE(real.analysed) << real.note.toStdString();
    EXPECT_GE(real.words.size(), 187u);
    EXPECT_TRUE(real.note.isEmpty());
}
