/*
 * Turns recordings, variant archives and record folders into compact JSON for the command line.
 * The table at the end binds each command word to its function, and main compares the argument
 * count with that table before the call, so the functions index their arguments directly. Paths
 * are tested before any analysis, which gives a bad path its own message. Exceptions caught from
 * the readers are thrown again as CheckError with the path added. For a reading, the recording is
 * decoded first and the archive is unpacked only once that has succeeded.
 */
#include "Commands.h"

#include "ClassRecords.h"
#include "Paths.h"
#include "Reading.h"
#include "RecordFigures.h"
#include "VariantContent.h"
#include "WavFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace checker {
namespace {

void RequireReadableFile(const QString &path)
{
    // QFileInfo follows links, so a link to a readable file passes; a folder exists but fails the
    // second test and gets the other message.
    const QFileInfo info(path);
    if (!info.exists())
        throw CheckError(QStringLiteral("no such file: %1").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw CheckError(QStringLiteral("not a readable file: %1").arg(path));
}

// Why `folder` cannot take `bytes` more (the system's reason), or empty when it can: written to
// a file of its own, removed after.
QString WriteProblem(const QString &folder, qint64 bytes)
{
    const QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral("space-check")));
    // O_EXCL makes the open fail when the name is already taken, so the unlink at the end removes
    // only a file created here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // Real data is written because a quota or a full disk may show only then. Without short
    // writes, 150 KiB goes out as 64, 64 and 22 KiB.
    const std::vector<char> block(64 * 1024, '\0');
    QString problem;
    for (qint64 left = bytes; left > 0 && problem.isEmpty();) {
        const ssize_t written = ::write(fd, block.data(), std::size_t(std::min<qint64>(left, qint64(block.size()))));
        // An interrupted write changes neither `left` nor `problem`, so the loop repeats it; a
        // short write lowers `left` by what was really taken.
        if (written < 0 && errno != EINTR)
            problem = QString::fromLocal8Bit(std::strerror(errno));
        else if (written > 0)
            left -= written;
    }
    // Some file systems report a lack of space only when the data is flushed.
    if (problem.isEmpty() && ::fsync(fd) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    ::unlink(name.constData());
    return problem;
}

// The task 1 text of a variant archive, unpacked into a temporary folder removed after.
QString ReadingTextOf(const QString &archive)
{
    RequireReadableFile(archive);
    QString folder;
    try {
        folder = UserTempFolder();
    } catch (const std::exception &error) {
        throw CheckError(QStringLiteral("cannot use the temporary folder: %1").arg(QString::fromUtf8(error.what())));
    }
    // The destructor removes this folder on every way out of the function, the throws included.
    QTemporaryDir unpack(folder + QStringLiteral("check-XXXXXX"));
    if (!unpack.isValid())
        throw CheckError(QStringLiteral("cannot make a temporary folder in %1: %2").arg(folder, unpack.errorString()));
    VariantContent content;
    try {
        content = LoadVariantContent(archive, unpack.path());
    } catch (const std::exception &error) {
        DeleteUnpackedFiles(unpack.path());
        // Unpacking fails alike for a damaged archive and for a folder that cannot take its
        // files: the folder is tried with as much as the archive holds (stored media hardly
        // shrinks when packed) to tell which.
        const qint64 size = std::clamp<qint64>(QFileInfo(archive).size(), 64 * 1024, 64 * 1024 * 1024);
        const QString problem = WriteProblem(unpack.path(), size);
        if (!problem.isEmpty())
            throw CheckError(QStringLiteral("cannot write the temporary folder %1: %2 (the variant archive %3 "
                                            "was not unpacked)")
                                 .arg(unpack.path(), problem, archive));
        throw CheckError(QStringLiteral("not a variant archive: %1 (%2)").arg(archive, QString::fromUtf8(error.what())));
    }
    // Called on success as well as on failure, while `unpack` still holds the folder. `content`
    // stays in use afterwards.
    DeleteUnpackedFiles(unpack.path());
    // Text of nothing but white space counts as missing; otherwise the text is returned untrimmed.
    if (content.ReadingText.trimmed().isEmpty())
        throw CheckError(QStringLiteral("the variant has no task 1 text: %1").arg(archive));
    return content.ReadingText;
}

QByteArray Reading(const QStringList &args)
{
    const QString wav = args.at(0);
    RequireReadableFile(wav);
    audio::WavInfo info;
    QByteArray pcm;
    try {
        pcm = audio::ReadWavSamples(wav, &info);
    } catch (const std::exception &error) {
        throw CheckError(QStringLiteral("not an answer recording: %1 (%2)").arg(wav, QString::fromUtf8(error.what())));
    }
    const QString text = ReadingTextOf(args.at(1));
    // ReadWavSamples has filled `info` by now: channels and sample width steer the conversion, and
    // the sample rate is handed to the analysis separately.
    const feedback::ReadingFigures figures = feedback::AnalyseReading(
        feedback::ToMono16(pcm, info.format.channels, info.format.bitsPerSample), info.format.sampleRate, text);
    return QJsonDocument(feedback::ReadingToJson(figures, false)).toJson(QJsonDocument::Compact);
}

QByteArray Answers(const QStringList &args)
{
    const QString folder = args.at(0);
    const QFileInfo info(folder);
    if (!info.exists())
        throw CheckError(QStringLiteral("no such folder: %1").arg(folder));
    if (!info.isDir() || !info.isReadable())
        throw CheckError(QStringLiteral("not a readable folder: %1").arg(folder));
    // One recording is enough. With only Answer2.wav present, k = 1 finds nothing, k = 2 sets
    // `any`, and k = 3 no longer looks at the disk.
    bool any = false;
    for (int k = 1; k <= 3; ++k)
        any = any || QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Answer%1.wav").arg(k)));
    if (!any)
        throw CheckError(QStringLiteral("no answers (Answer1.wav to Answer3.wav) in %1").arg(folder));
    return QJsonDocument(feedback::ToJson(feedback::KeptOrAnalysedFigures(folder))).toJson(QJsonDocument::Compact);
}

QByteArray Class(const QStringList &args)
{
    const QString root = args.at(0);
    const QFileInfo info(root);
    if (!info.exists())
        throw CheckError(QStringLiteral("no such folder: %1").arg(root));
    if (!info.isDir() || !info.isReadable())
        throw CheckError(QStringLiteral("not a readable folder: %1").arg(root));
    return QJsonDocument(teacher::ClassTable(root, teacher::FeedbackFiguresSource())).toJson(QJsonDocument::Compact);
}

} // namespace

const std::vector<Command> &Commands()
{
    // Built on the first call and kept until the program ends, so references to entries stay
    // valid. The number in an entry must cover the highest index its function reads: Reading uses
    // args 0 and 1, hence 2.
    static const std::vector<Command> commands{
        {"reading", "ANSWER.wav VARIANT_ARCHIVE", 2, Reading},
        {"answers", "RECORD_FOLDER", 1, Answers},
        {"class", "RECORDS_FOLDER", 1, Class},
    };
    return commands;
}

} // namespace checker
