// The download step of the loading window: brings the pack store and the catalogue up to date
// from the vendor's server.
#include "LoadingWindow.h"

#include "Application.h"
#include "Errors.h"
#include "FilesReplace.h"
#include "MessageBox.h"
#include "PackInstall.h"
#include "PackList.h"
#include "Paths.h"
#include "RequestWait.h"
#include "Tolmira.h"
#include "ui_LoadingWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

namespace {

const QString ErrorTitle = QStringLiteral("Ошибка загрузки пакетов");

// "Variants\OGE\Pack" + N, as the catalogue stores it.
QString StoredPackFolder(const QString &pack) { return QStringLiteral("Variants\\OGE\\Pack") + pack; }

// The pack folder under the data folder, made level by level without following a link.
QString CreatePackFolder(const QString &dataDir, const QString &pack)
{
    return CreateFolderWithoutLinks(dataDir, {QStringLiteral("Variants"), QStringLiteral("OGE"),
                                              QStringLiteral("Pack") + pack});
}

// Appends one empty line to the catalogue, in the line ends the file already uses.
void AppendEmptyLine(const QString &catalogue)
{
    QFile file(catalogue);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    file.close();
    const bool lfOnly = !data.contains("\r\n") && data.contains('\n');
    data += lfOnly ? QByteArray("\n") : QByteArray("\r\n");
    QString error;
    if (!ReplaceFileContents(catalogue, data, ReplaceMode::RenameOrInPlace, &error))
        throw OrvikError(QStringLiteral("Не удалось записать каталог вариантов: %1").arg(error));
}

QString Megabytes(qint64 bytes)
{
    return QLocale(QLocale::Russian).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

void TForm5::ShowPack(const QString &pack)
{
    ui->Label1->setText(QStringLiteral("Загрузка пакета ОГЭ: ") + pack);
    if (Targets.mainWindow)
        Targets.mainWindow->setEnabled(false);
    show();
    repaint();
}

void TForm5::ShowArchiveProgress(int index, int count, qint64 received, qint64 total)
{
    QString text = QStringLiteral("Вариант %1 из %2: %3 МБ").arg(index).arg(count).arg(Megabytes(received));
    if (total > 0)
        text += QStringLiteral(" из %1 МБ").arg(Megabytes(total));
    ui->ProgressBar1->setVisible(true);
    ui->ProgressBar1->setRange(0, 1000);
    ui->ProgressBar1->setValue(total > 0 ? int(std::clamp<qint64>(received * 1000 / total, 0, 1000)) : 0);
    ui->ProgressBar1->setFormat(text);
}

void TForm5::PauseBeforeRequest()
{
    const int ms = RequestPauseBoundMs > 1 ? int(QRandomGenerator::global()->bounded(RequestPauseBoundMs)) : 0;
    if (ms <= 0)
        return;
    // The windows stay painted and the student may cancel, as during a request.
    net::RunWhileWindowsWait([ms] { QThread::msleep(static_cast<unsigned long>(ms)); });
    if (m_cancel)
        m_cancel->ThrowIfCancelled();
}

void TForm5::FetchVariant(const QString &serverPath, const QString &packDir, const QString &name,
                          int index, int count)
{
    const QString downloaded = QDir(packDir).filePath(name + QStringLiteral(".ovf"));
    const QString stored = QDir(packDir).filePath(name + QStringLiteral(".ovfp"));
    ShowArchiveProgress(index, count, 0, 0);
    PauseBeforeRequest();

    // Runs on the request's thread: hands the figures to this window and refuses a body
    // above the cap.
    auto tooLarge = std::make_shared<std::atomic_bool>(false);
    auto lastShown = std::make_shared<std::atomic<qint64>>(-1);
    QPointer<TForm5> self(this);
    const qint64 cap = MaxArchiveBytes;
    const auto progress = [=, this](qint64 received, qint64 total) {
        if (received > cap || total > cap) {
            *tooLarge = true;
            return false;
        }
        if (received == total || received - lastShown->load() >= 32 * 1024) {
            lastShown->store(received);
            QMetaObject::invokeMethod(
                this, [=] { if (self) self->ShowArchiveProgress(index, count, received, total); },
                Qt::QueuedConnection);
        }
        return true;
    };
    try {
        Network.getToFile(serverPath, downloaded, progress);
    } catch (const OrvikError &) {
        QFile::remove(downloaded);
        if (*tooLarge)
            throw OrvikError(QStringLiteral("Архив больше допустимых %1 МБ.").arg(Megabytes(MaxArchiveBytes)));
        throw;
    }
    InstallVariantArchive(downloaded, stored, QDir(packDir).filePath(QStringLiteral("PackOGE")));
}

void TForm5::DownloadVariants()
{
    const QString dataDir = WithTrailingSeparator(Targets.dataDir);
    const QString catalogue = dataDir + QStringLiteral("Variants.ini");
    if (Targets.variantBox)
        Targets.variantBox->clear();

    // What is being fetched, for the one box that reports a failure.
    QString what;
    try {
        if (!Network.getToFile || !Network.postForm)
            throw OrvikError(QStringLiteral("Загрузка с сервера недоступна."));
        what = QStringLiteral("встроенный вариант (пакет 0)");
        const QString pack0Dir = CreatePackFolder(dataDir, QStringLiteral("0"));

        // The built-in pack is fetched only when its stored archive is missing.
        if (!QFileInfo::exists(QDir(pack0Dir).filePath(QStringLiteral("0.ovfp")))) {
            ShowPack(QStringLiteral("0"));
            FetchVariant(QStringLiteral("/OrvikEGEOGE/OGE/Pack0/0.ovf"), pack0Dir, QStringLiteral("0"), 1, 1);
        }
        IniWriteString(catalogue, QStringLiteral("list"), QStringLiteral("OrvikOGEVarPack0"), QStringLiteral("Pack0"));
        IniWriteString(catalogue, QStringLiteral("OrvikOGEVarPack0"), QStringLiteral("Вариант 0"),
                       QStringLiteral("Variants\\OGE\\Pack0\\0.ovfp"));

        what = QStringLiteral("список пакетов вариантов");
        const QString login = Network.regLogin ? Network.regLogin() : QString();
        const QString answer = Network.postForm(
            QStringLiteral("/OrvikEGEOGE/auto.php"),
            {{QStringLiteral("TypeRequest"), QStringLiteral("GetListVarPackOGE")},
             {QStringLiteral("RegLogin"), login}});
        const std::optional<QStringList> packs = ParsePackList(answer);
        if (!packs) {
            ShowMessageBox(this, ErrorTitle, QStringLiteral("Во время загрузки пакетов вариантов произошла ошибка."),
                           MsgIcon::Error);
            // The main window closes first, so that its closing steps run (the meter is released,
            // the catalogue tidied); no run is under way, so nothing is asked.
            if (Targets.mainWindow)
                Targets.mainWindow->close();
            RequestApplicationTerminate();
            return;
        }
        if (packs->size() > MaxPacksPerList)
            throw OrvikError(QStringLiteral("сервер прислал список из %1 пакетов, а за один раз загружается не "
                                            "больше %2. Пакеты из этого списка не загружены.")
                                 .arg(packs->size())
                                 .arg(MaxPacksPerList));

        // Which archive of how many: every listed variant that is not stored yet.
        int count = 0;
        for (const QString &pack : *packs)
            for (int k = 1; k <= 5; ++k)
                if (!QFileInfo::exists(dataDir + StoredToNativePath(StoredPackFolder(pack)) + QDir::separator()
                                       + QString::number(k) + QStringLiteral(".ovfp")))
                    ++count;
        int index = 0;
        for (const QString &pack : *packs) {
            what = QStringLiteral("пакет %1").arg(pack);
            const QString packDir = CreatePackFolder(dataDir, pack);
            ShowPack(pack);
            for (int k = 1; k <= 5; ++k) {
                const QString name = QString::number(k);
                if (QFileInfo::exists(QDir(packDir).filePath(name + QStringLiteral(".ovfp"))))
                    continue;
                what = QStringLiteral("вариант %1 пакета %2").arg(k).arg(pack);
                FetchVariant(QStringLiteral("/OrvikEGEOGE/OGE/Pack%1/%2.ovf").arg(pack, name), packDir, name,
                             ++index, count);
            }
            what = QStringLiteral("каталог вариантов");
            IniWriteString(catalogue, QStringLiteral("list"), QStringLiteral("OrvikOGEVarPack") + pack,
                           QStringLiteral("Pack") + pack);
            AppendEmptyLine(catalogue);
            for (int k = 1; k <= 5; ++k)
                IniWriteString(catalogue, QStringLiteral("OrvikOGEVarPack") + pack,
                               QStringLiteral("Вариант %1 Пакет %2").arg(k).arg(pack),
                               StoredPackFolder(pack) + QStringLiteral("\\%1.ovfp").arg(k));
        }
    } catch (const std::exception &e) {
        // The step ends here, whatever failed; what was stored before stays usable and the next
        // start tries again. A download the student stopped ends the same way, without a box.
        if (m_cancel && m_cancel->Cancelled())
            return;
        QString reason;
        if (const auto *error = dynamic_cast<const OrvikError *>(&e))
            reason = error->message();
        else if (dynamic_cast<const std::bad_alloc *>(&e))
            reason = QStringLiteral("недостаточно памяти.");
        else
            reason = QStringLiteral("внутренняя ошибка программы (%1).").arg(QString::fromLocal8Bit(e.what()));
        ShowMessageBox(this, ErrorTitle,
                       QStringLiteral("Не удалось загрузить %1: %2\n\nВарианты, загруженные ранее, можно "
                                      "использовать. Загрузка будет повторена при следующем запуске программы.")
                           .arg(what, reason),
                       MsgIcon::Error);
    }
}
