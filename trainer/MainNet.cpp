// The main window's network: the proxy of its HTTP client, the connectivity check, the request
// header fields and the network settings button.
#include "Main.h"

#include "SettingsKeys.h"

#include "MessageBox.h"
#include "NetSettings.h"
#include "ProxySet.h"
#include "RequestWait.h"
#include "Tolmira.h"

namespace {

// Sends the window's HTTP requests and hands them to other code as a set of callbacks. Each
// request copies Http, builds its address with VendorUrl and runs inside RunWhileWindowsWait, so
// the proxy and header fields must be in Http before the call. NetChecking refreshes the proxy
// itself; the header fields are set separately by SetRequestHeaders.
const QString kNetModuleTitle = QStringLiteral("Ошибка инициализации");
const QString kNetModuleEnd =
    QStringLiteral(" Программа работает без сети: варианты с сервера и обновления недоступны. Переустановите программу.");

} // namespace

void TForm1::CheckProxy()
{
    Http.proxy = ProxyForClient(SettingsFile());
    Http.extraCaFile = ExtraCaFile(SettingsFile());
}

// Any completed request for "/" counts as a connection; its body is discarded. The proxy settings
// are read again first, so a change made in them applies from the next check.
bool TForm1::NetChecking()
{
    try {
        CheckProxy();
        (void)HttpGet(QStringLiteral("/"));
        return true;
    } catch (const net::NetError &e) {
        // A broken installation is no missing connection: said once, naming the module.
        if (e.kind() == net::NetError::Kind::Module && m_netModuleError.isEmpty()) {
            // Keeping the text also marks the fault as reported: later checks find it non-empty
            // and return false without a box.
            m_netModuleError = e.message();
            ShowMessageBox(this, kNetModuleTitle, m_netModuleError + kNetModuleEnd, MsgIcon::Error);
        }
        return false;
    } catch (...) {
        // Every other failure (connection, certificate, proxy, redirect, status, time-out) is "no".
        return false;
    }
}

void TForm1::SetRequestHeaders() { Http.headers = VendorRequestHeaders(SettingsFile()); }

QByteArray TForm1::HttpGet(const QString &path, net::Transfer transfer, const net::Progress &progress)
{
    // The request works on its own copy, so a change to Http while the windows are being served
    // does not reach it.
    const net::HttpClient client = Http;
    const QString url = VendorUrl(SettingsFile(), path);
    QByteArray body;
    // The lambda writes to a local by reference, so body may be read only after this call returns.
    // A failed request leaves as an exception, which NetChecking relies on.
    net::RunWhileWindowsWait([&](const net::CancelFlag *cancel) { body = client.Get(url, transfer, progress, cancel); });
    return body;
}

void TForm1::HttpGetToFile(const QString &path, const QString &fileName, const net::Progress &progress)
{
    const net::HttpClient client = Http;
    const QString url = VendorUrl(SettingsFile(), path);
    net::RunWhileWindowsWait([&](const net::CancelFlag *cancel) { client.GetToFile(url, fileName, progress, cancel); });
}

QString TForm1::HttpPostForm(const QString &path, const QList<net::FormField> &fields)
{
    const net::HttpClient client = Http;
    const QString url = VendorUrl(SettingsFile(), path);
    QString answer;
    net::RunWhileWindowsWait([&](const net::CancelFlag *cancel) { answer = client.PostForm(url, fields, cancel); });
    return answer;
}

void TForm1::SpeedButton4Click()
{
    if (!Form6)
        return;
    // Comes after the null check, so the main window is never disabled without a dialog to show.
    setEnabled(false);
    // The dialog is a window of its own: it stays usable while its owner is disabled.
    Form6->setEnabled(true);
    // show() does not wait for the dialog, so this handler ends with the main window still
    // disabled.
    Form6->show();
    Form6->raise();
    Form6->activateWindow();
}

// The callbacks hold this window's pointer, so they must not be called after it is destroyed.
LoadingNetwork TForm1::NetworkForLoading()
{
    LoadingNetwork network;
    network.requestRunning = [] { return net::RequestInProgress(); };
    network.netChecking = [this] { return NetChecking(); };
    network.setRequestHeaders = [this] { SetRequestHeaders(); };
    network.getToFile = [this](const QString &path, const QString &file,
                               const std::function<bool(qint64, qint64)> &progress) {
        HttpGetToFile(path, file, progress);
    };
    network.postForm = [this](const QString &path, const QList<QPair<QString, QString>> &fields) {
        return HttpPostForm(path, fields);
    };
    network.regLogin = [this] {
        return IniReadString(SettingsFile(), settings::Install, settings::RegLogin, QString());
    };
    return network;
}
