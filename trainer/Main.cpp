#include "Main.h"

#include "Paths.h"

#include <QCloseEvent>
#include <QDir>

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    ui.setupUi(this);
    setFixedSize(819, 547);
    InitSoundPage();
    InitAudioPages();
    InitExamPages();
    FormCreate();
}

TForm1::~TForm1() = default;

QString TForm1::DataDir() const
{
    return PrDataDir + QDir::separator() + QStringLiteral("OrvikOGEPersonal") + QDir::separator();
}
QString TForm1::SettingsFile() const { return DataDir() + QStringLiteral("setting.ini"); }
QString TForm1::CatalogueFile() const { return DataDir() + QStringLiteral("Variants.ini"); }
QString TForm1::RecordsRoot() const
{
    return DataDir() + QStringLiteral("Records") + QDir::separator();
}

void TForm1::FormCreate()
{
    StartTest = false;
    tmp = UserTempFolder();
    PrDataDir = AllUsersProfile();
}

void TForm1::FormShow() {}

void TForm1::Button6Click() {}
void TForm1::Button7Click() {}
void TForm1::Button2Click() {}
void TForm1::Button1Click() {}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm1::closeEvent(QCloseEvent *event) { event->accept(); }
