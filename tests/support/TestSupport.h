#pragma once
// Helpers shared by the tests.
#include "MessageBox.h"

#include <QString>
#include <QTemporaryDir>
#include <vector>

// Answers message boxes without a user and remembers them. Installed for the object's lifetime.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    std::vector<MessageBoxRequest> boxes;
    // Answers for Yes/No boxes, taken in order; Yes when the list runs out.
    std::vector<MsgResult> answers;
    QString texts() const; // all texts, one per line
    // Installs the recorder again (after a test let real boxes show with SetMessageBoxHandler({})).
    void install();
};

// A temporary folder that stands in for ALLUSERSPROFILE, the registry, the system's temporary
// folder (TMPDIR) and the user's runtime folder (XDG_RUNTIME_DIR, under which the user's own
// temporary folder goes) while the object lives.
class ScratchEnvironment {
public:
    ScratchEnvironment();
    ~ScratchEnvironment();
    QString root() const { return m_dir.path(); }
    QString dataFolder() const; // root + "/OrvikOGEPersonal/"
private:
    QTemporaryDir m_dir;
    QByteArray m_oldProfile, m_oldRegistry, m_oldTmp, m_oldRuntime;
};

QString SourceDir();
// Writes bytes to a file, creating its folder.
void WriteFileBytes(const QString &path, const QByteArray &bytes);
QByteArray ReadFileBytes(const QString &path);
