#pragma once
// Loading window: at start-up brings the pack store up to date and fills the variant list.
#include <QDialog>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QTimer;
namespace Ui {
class TForm5;
}
namespace net {
class UserCancel;
}

// What the loading window fills and enables in the main window. The main window hands it
// over before it shows the loading window.
struct LoadingTargets {
    QComboBox *variantBox = nullptr; // ComboBox1, the variant list of the start page
    QWidget *viewButton = nullptr;   // SpeedButton16 "Посмотреть вариант"
    QStringList *packList = nullptr; // lstPack
    QWidget *mainWindow = nullptr;   // disabled while the window loads, enabled at the end
    QWidget *focusTarget = nullptr;  // Edit1, the surname field
    QString dataDir;                 // the data folder, ending with a separator
};

// What the loading sequence asks of the main window's network. Without a check it works
// offline.
struct LoadingNetwork {
    std::function<bool()> requestRunning;    // a request of another handler has not ended yet
    std::function<bool()> netChecking;       // NetChecking
    std::function<void()> setRequestHeaders; // the request header fields of the download step
    // GET of a server path into a file (written beside it, renamed into place when complete);
    // the progress gets bytes received and expected (0: unknown) and stops the request by
    // returning false. Both requests throw OrvikError on failure.
    std::function<void(const QString &path, const QString &file,
                       const std::function<bool(qint64, qint64)> &progress)> getToFile;
    // POST of form fields to a server path; the answer as text.
    std::function<QString(const QString &path, const QList<QPair<QString, QString>> &fields)> postForm;
    // The login of the user's account on the vendor's server (setting RegLogin of "install").
    std::function<QString()> regLogin;
};

// Largest variant archive the download step accepts.
inline constexpr qint64 MaxVariantArchiveBytes = 200LL * 1024 * 1024;

// Fills the variant box from the catalogue (the box is not emptied first) and enables the box
// and the view button when it holds items, selecting the first one.
void SetListInComboBox(QComboBox *box, QWidget *viewButton, const QString &catalogueFile);
// Appends the catalogue's pack sections to lstPack.
void SetVariantList(QStringList &lstPack, const QString &catalogueFile);

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
    ~TForm5() override;

    LoadingTargets Targets;
    LoadingNetwork Network;
    QTimer *Timer1 = nullptr;

    // Disables the main window, shows this window and starts its one-tick timer.
    void ShowAndStart();
    // The single tick: the loading sequence. While it runs, the close of this window (its
    // title-bar button, Escape) stops the connectivity check and the download step: the step
    // ends as after a failed request, without a box.
    void Timer1Timer();
    // The download step, run when the vendor's server answers (after the request header
    // fields are set): brings the pack store and the catalogue up to date.
    void DownloadVariants();
    // Random wait before each archive request, in ms (below this bound); tests set 1.
    int RequestPauseBoundMs = 500;
    // Largest archive body accepted; tests lower it.
    qint64 MaxArchiveBytes = MaxVariantArchiveBytes;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FinishLoading();
    // True for the student's close of this window: a close or Escape aimed at it.
    bool IsCloseRequest(QObject *receiver, QEvent *event) const;
    // The student's close while loading: stops the running requests, or the next tick's.
    void AskToStop();
    void ShowPack(const QString &pack);
    void ShowArchiveProgress(int index, int count, qint64 received, qint64 total);
    void PauseBeforeRequest();
    // Downloads one variant into its pack folder and installs it; throws OrvikError.
    void FetchVariant(const QString &serverPath, const QString &packDir, const QString &name,
                      int index, int count);
    std::unique_ptr<Ui::TForm5> ui;
    bool m_finished = false;
    net::UserCancel *m_cancel = nullptr; // while the tick's requests may be cancelled
    bool m_closeAsked = false;
};

extern TForm5 *Form5;
