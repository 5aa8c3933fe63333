#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

MessageBoxRecorder::MessageBoxRecorder() { install(); }

void MessageBoxRecorder::install()
{
    SetMessageBoxHandler([this](const MessageBoxRequest &request) {
        boxes.push_back(request);
        if (request.buttons == MsgButtons::Ok)
            return MsgResult::Ok;
        if (answers.empty())
            return MsgResult::Yes;
        const MsgResult answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler({}); }

QString MessageBoxRecorder::texts() const
{
    QStringList all;
    for (const auto &box : boxes)
        all << box.text;
    return all.join(QLatin1Char('\n'));
}

ScratchEnvironment::ScratchEnvironment()
    : m_oldProfile(qgetenv("ALLUSERSPROFILE")), m_oldRegistry(qgetenv("ORVIK_REGISTRY_DIR")),
      m_oldTmp(qgetenv("TMPDIR")), m_oldRuntime(qgetenv("XDG_RUNTIME_DIR"))
{
    qputenv("ALLUSERSPROFILE", m_dir.path().toUtf8());
    qputenv("ORVIK_REGISTRY_DIR", (m_dir.path() + QStringLiteral("/registry")).toUtf8());
    QDir().mkpath(m_dir.path() + QStringLiteral("/tmp"));
    qputenv("TMPDIR", (m_dir.path() + QStringLiteral("/tmp")).toUtf8());
    const QString runtime = m_dir.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

ScratchEnvironment::~ScratchEnvironment()
{
    auto restore = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("ALLUSERSPROFILE", m_oldProfile);
    restore("ORVIK_REGISTRY_DIR", m_oldRegistry);
    restore("TMPDIR", m_oldTmp);
    restore("XDG_RUNTIME_DIR", m_oldRuntime);
}

QString ScratchEnvironment::dataFolder() const { return root() + QStringLiteral("/OrvikOGEPersonal/"); }

QString SourceDir() { return QStringLiteral(ORVIK_SOURCE_DIR); }

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
