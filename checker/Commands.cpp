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

namespace checker {
namespace {

void RequireReadableFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw CheckError(QStringLiteral("no such file: %1").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw CheckError(QStringLiteral("not a readable file: %1").arg(path));
}

// The task 1 text of a variant archive, unpacked into a temporary folder removed after.
QString ReadingTextOf(const QString &archive)
{
    RequireReadableFile(archive);
    QTemporaryDir unpack(UserTempFolder() + QStringLiteral("check-XXXXXX"));
    if (!unpack.isValid())
        throw CheckError(QStringLiteral("cannot make a temporary folder: %1").arg(unpack.errorString()));
    VariantContent content;
    try {
        content = LoadVariantContent(archive, unpack.path());
    } catch (const std::exception &error) {
        DeleteUnpackedFiles(unpack.path());
        throw CheckError(QStringLiteral("not a variant archive: %1 (%2)").arg(archive, QString::fromUtf8(error.what())));
    }
    DeleteUnpackedFiles(unpack.path());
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
    static const std::vector<Command> commands{
        {"reading", "ANSWER.wav VARIANT_ARCHIVE", 2, Reading},
        {"answers", "RECORD_FOLDER", 1, Answers},
        {"class", "RECORDS_FOLDER", 1, Class},
    };
    return commands;
}

} // namespace checker
