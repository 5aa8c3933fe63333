// Extraction of an in-memory ZIP (ExtractArchive): any archive is unpacked or refused with
// ArchiveError; whatever is written lies directly in the target folder (plain files, by base
// name), nothing lands beside it, and the member and byte caps hold.
#include "Archive.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString root = fuzz::FreshFolder();
    const QString archive = root + QStringLiteral("/pack.zip");
    const QString target = root + QStringLiteral("/unpack");
    QDir().mkpath(target);
    fuzz::WriteFile(archive, fuzz::Bytes(data, size));

    ExtractLimits limits;
    limits.maxTotalBytes = 1024 * 1024;
    limits.maxMembers = 20;
    QStringList names;
    QStringList written;
    try {
        names = ExtractArchive(archive, target, limits, &written);
    } catch (const ArchiveError &) {
    }

    // Nothing but the archive and the target folder beside it.
    QDirIterator besides(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (besides.hasNext()) {
        const QString path = besides.next();
        FUZZ_CHECK(path == archive || path == target, path);
    }
    // Only plain files directly in the target folder, within the caps.
    qint64 total = 0;
    int count = 0;
    QDirIterator inside(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (inside.hasNext()) {
        const QFileInfo info(inside.next());
        FUZZ_CHECK(info.isFile() && !info.isSymLink(), info.filePath());
        FUZZ_CHECK(written.contains(info.fileName()), info.fileName());
        total += info.size();
        ++count;
    }
    FUZZ_CHECK(count <= limits.maxMembers, QString::number(count));
    FUZZ_CHECK(total <= limits.maxTotalBytes, QString::number(total));
    for (const QString &name : written)
        FUZZ_CHECK(!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..")
                       && name != QLatin1String("."),
                   name);
    for (const QString &name : names)
        FUZZ_CHECK(written.contains(name), name);
    return 0;
}
