#pragma once
// Variant viewer: texts, tapescript and sounds of any variant, unpacked into a folder of its own.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QAbstractButton;
class QTimer;
namespace Ui {
class TForm8;
}
namespace audio {
class MediaPlayer;
}

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget *parent = nullptr);
    ~TForm8() override;

    std::unique_ptr<Ui::TForm8> ui;
    QTimer *TimerPlay = nullptr;
    audio::MediaPlayer *MediaPlayer1 = nullptr;

    // Where the catalogue and the stored archives are (the data folder, ending with a
    // separator) and the main window's pack sections (lstPack). Set by the main window.
    QString DataDir;
    const QStringList *PackList = nullptr;

    // The start page's view button: shows the variant of that key (the window title). When
    // the viewer is already open it is brought to the front and loads the new variant.
    void ShowVariant(const QString &key);

    // The working folder: "ViewOGE" in the user's temporary folder, ending with a separator.
    static QString WorkingFolder();

    void FormShow();
    void FormClose();
    void StopMedia();
    void TimerPlayTimer();

    // One sound: its file, play button and stop button (index 0 is "1.mp3").
    struct Sound {
        QString file;
        QAbstractButton *play = nullptr;
        QAbstractButton *stop = nullptr;
    };
    std::array<Sound, 8> Sounds;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void PlaySound(int index);
    void StopButtonClick(int index);
    void ClearContent();
    bool m_loaded = false;
};

extern TForm8 *Form8;
