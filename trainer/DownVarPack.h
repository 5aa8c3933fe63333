#pragma once
// Wait window shown, not modal, while the update installer downloads: a label and a bar of the
// bytes received. It has no close button; the update check closes it.
#include <QDialog>

class QLabel;
class QProgressBar;

class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr; // bytes received of the expected total

    // Empties the bar and shows the window centred over `owner` (or the screen).
    void ShowCentredOver(QWidget *owner);
    // Bytes received so far and the expected total (0: unknown, the bar runs without a range).
    void SetProgress(qint64 received, qint64 total);

protected:
    // Esc does not close it; during a download, Esc and the window manager's close cancel the
    // download (the update check watches them) and the download's end closes it.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

extern TForm9 *Form9;
