#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "RemoveTree.h"

namespace {

// A name as the report shows it: bytes that are not UTF-8 and control characters (a line
// break in a name among them) become U+FFFD, so every name is one line.
QString reportName(const char *name)
{
    QString text = QString::fromUtf8(name);
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(QChar::ReplacementCharacter);
    return text;
}

} // namespace

bool MyRemoveDir(const QString &sDir, const std::function<void(const QString &)> &onFile)
{
    const QByteArray path = QFile::encodeName(sDir);
    files::RemoveTree(std::filesystem::path(path.toStdString()), [&onFile](const std::string &name) {
        if (onFile)
            onFile(reportName(name.c_str()));
    });
    return true;
}
