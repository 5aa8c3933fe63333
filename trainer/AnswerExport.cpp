/*
 * Turns recorded WAV answers into figures and into a folder that can be handed on.
 * AnalyseAnswerFile loads the samples of one recording and derives its length, speech and peaks.
 * ExportAnswers makes a fresh folder, runs that analysis on each answer present, encodes it and
 * fills in the report's entry, then writes the page last, since the page is made from those
 * entries. If a step throws, the files finished so far and the folder are removed and the error
 * goes on to the caller.
 */
#include "AnswerExport.h"

#include "Errors.h"
#include "OggOpus.h"
#include "WavFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

AnalysedAnswer AnalyseAnswerFile(const QString &wavPath, int peakBuckets)
{
    // Only the sample data is read, straight into one buffer of its size: the answers of a
    // whole examination are tens of megabytes, and the finish page waits for them.
    const audio::WavInfo info = audio::ReadWavInfo(wavPath);
    QByteArray bytes(info.dataBytes, Qt::Uninitialized);
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(info.dataOffset))
        throw audio::WavFileError(QStringLiteral("Не удалось открыть файл %1: %2").arg(wavPath, file.errorString()));
    // Shrinks the buffer to what was really read, so uninitialised bytes are not analysed. A
    // failed read returns -1 and leaves it empty.
    bytes.resize(std::max<qint64>(0, file.read(bytes.data(), bytes.size())));
    AnalysedAnswer answer;
    answer.lengthMs = info.durationMs();
    // The analysis works on 16-bit mono samples. Another format gets its length alone, with speech
    // and peaks left at their defaults.
    if (info.format.bitsPerSample != 16 || info.format.channels != 1)
        return answer;
    const auto *samples = reinterpret_cast<const int16_t *>(bytes.constData());
    const std::size_t count = std::size_t(bytes.size()) / 2;
    answer.speech = AnalyseSpeech(samples, count, info.format.sampleRate);
    answer.peaks = WaveformPeaks(samples, count, peakBuckets);
    return answer;
}

namespace {

// A folder of our own below `parent`: the report's name, or that name with " (2)", " (3)"...
QString MakeNewFolder(const QString &parent, const QString &name)
{
    QDir dir(parent);
    if (!dir.exists())
        throw OrvikError(QStringLiteral("Папка \"%1\" не найдена.").arg(parent));
    // Tries the plain name, then " (2)" up to " (99)", and gives up after that.
    for (int n = 1; n < 100; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(n);
        // exists() follows links and is false for a link whose target is gone, so links are tested
        // separately; such a name is taken as well.
        if (QFileInfo::exists(dir.filePath(candidate)) || QFileInfo(dir.filePath(candidate)).isSymLink())
            continue;
        if (dir.mkdir(candidate))
            return dir.filePath(candidate);
        throw OrvikError(QStringLiteral("Не удалось создать папку \"%1\".").arg(dir.filePath(candidate)));
    }
    throw OrvikError(QStringLiteral("Не удалось создать папку для ответов в \"%1\".").arg(parent));
}

} // namespace

QString ExportAnswers(const QString &recordFolder, const QString &parentFolder, AnswerReport report)
{
    const QString folder = MakeNewFolder(parentFolder, AnswerReportFolderName(report));
    QStringList written;
    try {
        for (int k = 1; k <= 3; ++k) {
            const QString wav = QDir(recordFolder).filePath(QStringLiteral("Answer%1.wav").arg(k));
            ReportedAnswer &entry = report.answers[std::size_t(k - 1)];
            // An answer that was not recorded is passed over, and its entry keeps what the caller
            // put there.
            if (!QFileInfo::exists(wav))
                continue;
            // No waveform is needed for the copy, hence 0 buckets.
            const AnalysedAnswer answer = AnalyseAnswerFile(wav, 0);
            entry.lengthMs = answer.lengthMs;
            entry.speechMs = answer.speech.speechMs;
            entry.fileName = QStringLiteral("Answer%1.opus").arg(k);
            const QString ogg = QDir(folder).filePath(entry.fileName);
            EncodeOggOpus(wav, ogg,
                          QStringLiteral("%1 %2, ответ %3").arg(report.surname, report.firstName).arg(k));
            written << ogg;
        }
        const QString page = QDir(folder).filePath(AnswerReportPageName());
        QSaveFile file(page);
        // QSaveFile writes to a temporary file and puts it in place at commit, so a failure leaves
        // no half-written page.
        if (!file.open(QIODevice::WriteOnly) || file.write(AnswerReportHtml(report).toUtf8()) < 0 || !file.commit())
            throw OrvikError(QStringLiteral("Не удалось записать страницу \"%1\": %2").arg(page, file.errorString()));
        return folder;
    } catch (...) {
        // The files go first because rmdir removes only an empty folder.
        for (const QString &path : written)
            QFile::remove(path);
        QDir().rmdir(folder);
        throw;
    }
}
