#pragma once
// The trainer's main window TForm1: seventeen pages (page::Index, Pages.h) under a header band.
// Each page's controls come from its own form resources/forms/PageN*.ui, set up on its tab page.
// The window owns its parts and keeps the names of their forms, players and handlers:
//   SoundPage      page 1: device lists, volumes, level meter and gauges, the sound fault
//   PlaybackPages  pages 2 and 15: the playback rows, the three players, Timer2 and MusicTimer
//   ExamPages      the run's pages and the header band: the view of ExamRun (Exam)
// Its handlers are spread over several files, one per area:
//   Main.cpp       start-up, wizard, closing, finish page and records
//   MainSound.cpp  the sound page's set-up and handlers
//   MainAudio.cpp  recording, cues, the space bar, the playback rows' handlers
//   MainExam.cpp   "Start Test", the run's media, the timers' and "End Answer" handlers
//   MainAnswers.cpp talk time on the finish page, the teacher's copy of the answers
#include "ui_Main.h"
#include "PlaybackPages.h"
#include "ExamPages.h"
#include "ExamRun.h"
#include "SilenceWatch.h"
#include "HttpClient.h"
#include "LoadingWindow.h"

#include <QElapsedTimer>
#include <functional>
#include <memory>
#include "ui_Page0Start.h"
#include "ui_Page4Instr.h"
#include "ui_Page5Task1Intro.h"
#include "ui_Page6Task2Intro.h"
#include "ui_Page7Task3Intro.h"
#include "ui_Page8Closing.h"
#include "ui_Page9PreStart.h"
#include "SoundPage.h"

#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class AnswerFeedback;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The pages the window does not show first (1 to 16) are set up by the constructor, or with
    // HiddenPages::Later by SetUpHiddenPages(), which the program calls after the first paint
    // while the window is still disabled.
    enum class HiddenPages { Now, Later };
    explicit TForm1(QWidget *parent = nullptr, HiddenPages hiddenPages = HiddenPages::Now);
    void SetUpHiddenPages(); // once; later calls do nothing
    ~TForm1() override;

    Ui::TForm1 ui;

    // ---- Start-up, wizard, closing, records (Main.cpp) ----
    // Pages whose controls this area owns, each set up on its tab page.
    Ui::Page0Start page0;        // TabSheet1: identification, variant choice, tools
    Ui::Page4Instr page4;        // TabSheet5: general instructions
    Ui::Page5Task1Intro page5;   // TabSheet6
    Ui::Page6Task2Intro page6;   // TabSheet7
    Ui::Page7Task3Intro page7;   // TabSheet8
    Ui::Page8Closing page8;      // TabSheet10: shown by no step of the flow
    Ui::Page9PreStart page9;     // TabSheet11: "Start Test"

    // Help menu of the "Справка" button; N1 (F1) works anywhere in the window.
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr; // "Справка"
    QAction *N2 = nullptr; // "О программе"

    QString tmp;         // user's temporary folder, ends with a separator
    QString PrDataDir;   // ALLUSERSPROFILE (or its stand-in), no trailing separator
    QStringList lstPack; // catalogue pack sections in file order
    bool AutoVerUpdate = true;
    QString RootDir;     // resource root, ends with a separator
    QString RecDir;      // current student's record folder
    // The examination run (MainExam.cpp): the step NumTask, StartTest, Recording, Timer3 and
    // Timer4, the timers' handlers Timer3Timer and Timer4Timer, the recorder operations.
    ExamRun Exam;

    QString DataDir() const;     // PrDataDir + "/OrvikOGEPersonal/"
    QString SettingsFile() const; // DataDir() + "setting.ini"
    QString CatalogueFile() const; // DataDir() + "Variants.ini"
    QString RecordsRoot() const;  // AccountRecordsRoot(DataDir())
    QString HelpFile() const;     // "help/index.html" under RootDir, else under DataDir()
    // "https://" + setting VendorHost of section "install" + "/OrvikOGE.php"
    QString VendorPageUrl() const;

    // Every page change of the window: the page, its name (the header band's title as it stands)
    // and the focus on its first control (PageStack::ShowPage).
    void ShowPage(int index);

    void FormCreate();
    // The first show runs FormShowSteps; with DeferShowSteps set it only disables the window,
    // and the program calls FormShowSteps once the window has been painted.
    void FormShow();
    void FormShowSteps();
    bool DeferShowSteps = false;
    void FormResize();
    // True when the window may close; during a run asks and, on Yes, cancels the run.
    bool FormCloseQuery();
    void FormClose();

    // Identification fields: the enabling rule of "Далее >>" (key released) and Enter.
    void UpdateNextButton();
    void IdentificationKeyDown(QLineEdit *field, int key);

    // Wizard buttons. Pages 1 and 2 belong to other forms, which connect their buttons here.
    void Button5Click(); // page 0 "Далее >>"
    void Button6Click(); // page 1 "Далее >>"
    void Button7Click(); // page 1 "<< Назад"
    void Button2Click(); // page 2 "Далее >>": stores the melody choice
    void Button1Click(); // page 2 "<< Назад"
    void Button3Click(); // page 4 "Далее >>"
    void Button4Click(); // page 5 "Далее >>"
    void Button8Click(); // page 6 "Далее >>"
    void Button9Click(); // page 7 "Далее >>"

    void BitBtn2Click();       // "Открыть записи ответов"
    void SpeedButton16Click(); // "Посмотреть вариант"
    void SpeedButton18Click(); // "Купить новые варианты"
    void SpeedButton17MouseDown(const QPoint &globalPos); // pops up the help menu
    void N1Click();            // help in the default browser
    void N2Click();            // about box

    // Builds RecDir from today's date and the identification fields and creates the folder
    // with its parents. False (RecDir unchanged, `errorText` set) when it cannot be made.
    bool CreateRecDir(QString *errorText = nullptr);
    // Ends a run: lengths of the three answers, then the finish page.
    void ShowFinishPage();
    void Button20Click(); // "Завершить": back to page 0 for the next student
    // Talk time and waveform of each answer on the finish page.
    void ShowTalkTimes();
    // The finish page's feedback lines, analysed on a worker thread after the page shows.
    AnswerFeedback *Feedback = nullptr;
    // "Сохранить ответы для учителя…": the three answers, compressed, with a page for the
    // teacher, into a new folder below the one the student picks.
    void SaveAnswersForTeacher();
    // Picks the folder for SaveAnswersForTeacher (a folder dialog; tests replace it).
    std::function<QString(QWidget *parent)> ChooseAnswersFolder;
    // "Вас не слышно": the notice on an answer page while its recording hears only silence.
    void CreateSilenceNotices();
    void WatchForSilence(int level);
    QLabel *SilenceNotice(int pageIndex) const;
    // ---- end Main.cpp ----

    // ---- Network (MainNet.cpp) ----
    // The window's one HTTP client: the proxy of the last CheckProxy, the extra trusted
    // certificates of the installation and, once the loading sequence set them, the request
    // header fields. Requests run off the user-interface thread while it waits without input.
    net::HttpClient Http;
    void CheckProxy();       // loads the proxy settings into Http
    // GET of the vendor's root page; true on 2xx; never throws. A network module that cannot
    // be loaded is said once, in a box that names it (never as "no connection"); false then.
    bool NetChecking();
    // Why the network module could not be loaded, once a request found out; else empty.
    const QString &NetModuleError() const { return m_netModuleError; }
    void SetRequestHeaders(); // the request header fields of every request to the vendor
    // Requests to the vendor's server ("https://" + VendorHost + path) with Http as it stands;
    // they throw net::NetError.
    QByteArray HttpGet(const QString &path, net::Transfer transfer = net::Transfer::Small,
                       const net::Progress &progress = {});
    void HttpGetToFile(const QString &path, const QString &fileName, const net::Progress &progress = {});
    QString HttpPostForm(const QString &path, const QList<net::FormField> &fields);
    void SpeedButton4Click(); // network settings dialog, not modal; disables this window
    // What the loading window's tick needs of the network (NetChecking, header fields).
    LoadingNetwork NetworkForLoading();
    // ---- end MainNet.cpp ----

    // ---- Update check (MainUpdate.cpp) ----
    // "Проверить обновления"; FormShowSteps runs it once automatically while AutoVerUpdate is set
    // (it is cleared on every way out, so only that run is quiet about failures).
    void SpeedButton19Click();
    // The random wait before the list is asked for, 0 to 499 ms (tests set a fixed one).
    std::function<int()> UpdateWaitMs;
    // Starts the downloaded installer after the window has closed (default: the shell's open of
    // a program; tests put a recorder in place).
    std::function<void(const QString &installer)> StartInstaller;
    // ---- end MainUpdate.cpp ----

    // ---- Sound devices and level meter (SoundPage, MainSound.cpp) ----
    // Page 1 (TabSheet2): device lists, volume sliders, meter gauge Gauge1, MicMeter,
    // ErrorSetSound, and the page's handlers.
    SoundPage Sound;
    void InitSoundPage(); // page 1 form and its connections; with the hidden pages
    // That gauge: Gauge1, or the meter of an answer page.
    QProgressBar *MicLevelGauge() const;
    // ---- end MainSound.cpp ----

    // ---- Recording, cues, melodies, playback (MainAudio.cpp) ----
    // Pages 2 and 15 (music, finish) with their rows' handlers; MediaPlayer1 to 3, Timer2 and
    // MusicTimer with their handlers, MusicPlay.
    PlaybackPages Playback;

    void InitAudioPages(); // the players, their timers, the space bar; called by the constructor
    void InitMusicPage();  // page 2 form and its rows' connections; with the hidden pages
    void PlayCue(const QString &Name, bool Wait);
    // ---- end MainAudio.cpp ----

    // ---- Examination run (MainExam.cpp) ----
    void InitExamPages(); // the run's view and media, its timers
    void AnswerRecordingFailed(const QString &why, bool diskFull);
    void InitExamTimeChoice(); // the run's time on the instructions page, written to the settings
    ExamTime StoredExamTime() const; // the setting "ExamTime"
    void ShowStoredExamTime();       // the instructions page's box shows the setting

    // The run's pages and the header band, the view of Exam.
    ExamPages RunPages;


    void Button12Click(); // "Start Test"
    void Button13Click(); // "End Answer", task 1
    void Button19Click(); // "End Answer", task 3
    // The run's StartCountDown with this window's record folder and unpacked variant.
    void StartCountDown(step::Step nextStep);

    // What the run asks of the players, the recorder and the clock; tests put a fake in place.
    using ExamMedia = ::ExamMedia;
    // Replaces the media of the run (nullptr: back to the real players).
    void SetExamMedia(std::unique_ptr<ExamMedia> media);

private:
    quint64 m_runSerial = 0;       // changes whenever a run starts or ends
    bool m_keepRunFolder = false;  // an answer of this run failed on the disk: a cancel keeps it

public:
    // ---- end MainExam.cpp ----

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The header band's and the pages' colours and fonts.
    void SetUpLook();

    bool m_shown = false;
    bool m_hiddenPagesReady = false;
    QString m_netModuleError; // see NetModuleError()
    // The silence notice of the answer page showing (MainAnswers.cpp).
    SilenceWatch AnswerSilence;
    QElapsedTimer SilenceClock;
    QLabel *SilenceNoticeLabel = nullptr;
};

extern TForm1 *Form1;
