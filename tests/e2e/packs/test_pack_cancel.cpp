// On a real X display: the student closes the loading window while an archive is being
// fetched (its title-bar close as a window manager sends it, or Escape). The download stops at
// once and the step ends as after a network failure: what was stored stays, nothing
// half-installed is left, the main window is usable.
#include "PackDownloadRig.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// What a window manager sends when the title bar's close button is pressed.
bool SendDeleteWindow(QWidget &window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.winId());
    event.type = Atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // A round trip: the server has handled the event before the connection goes.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return true;
}

class PackCancelTest : public PackDownloadTest {};

TEST_F(PackCancelTest, ClosingTheLoadingWindowStopsTheDownloadCleanly)
{
    const QString stalled = Base + QStringLiteral("Pack12/3.ovf");
    struct Case {
        const char *name;
        std::function<bool(TForm5 &)> close;
    };
    const Case cases[] = {
        {"title-bar close", [](TForm5 &loading) { return SendDeleteWindow(loading); }},
        {"Escape", [](TForm5 &) {
             return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}) == 0;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(data + QStringLiteral("Variants")).removeRecursively();
        QFile::remove(form->CatalogueFile());
        // Without the close the request would end only by the low-speed abort.
        form->Http.timeouts.lowSpeedSeconds = 15;
        rig.SetMode(QStringLiteral("stall only ") + stalled);
        bool sent = false;
        QElapsedTimer clock;
        Start([&](TForm5 &loading) {
            loading.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&loading));
            EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == loading.windowHandle(); }, 3000));
            // The close comes once the stalled archive is being waited for.
            auto *poll = new QTimer(&loading);
            QObject::connect(poll, &QTimer::timeout, [&, poll] {
                for (const QJsonObject &r : rig.Requests())
                    if (r[QStringLiteral("path")].toString() == stalled) {
                        poll->stop();
                        QTimer::singleShot(300, &loading, [&] { sent = c.close(loading); });
                        return;
                    }
            });
            poll->start(50);
            clock.start();
        });
        ASSERT_TRUE(sent);
        EXPECT_LT(clock.elapsed(), 10000) << "the download went on after the close";
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
        EXPECT_TRUE(form->isEnabled());
        EXPECT_FALSE(ApplicationTerminating());
        // Pack 3 complete and listed, pack 12 as far as it came, nothing half-installed.
        EXPECT_EQ(Store(), Sorted(StoredPack(QStringLiteral("0"), {0}) + StoredPack(QStringLiteral("3"), {1, 2, 3, 4, 5})
                                  + StoredPack(QStringLiteral("12"), {1, 2})));
        EXPECT_EQ(BoxItems(), QStringList{QStringLiteral("Вариант 0")} + PackKeys(QStringLiteral("3")));
        // Nothing was asked after the close.
        EXPECT_EQ(Requests().last(), QStringLiteral("GET ") + stalled);
        rig.SetMode(QStringLiteral("normal"));
    }
}

TEST_F(PackCancelTest, AClosedLoadingWindowFetchesNothingAtItsTick)
{
    Start();
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    const QStringList store = Store();
    const QStringList items = BoxItems();
    ASSERT_EQ(items.size(), 11);

    // The close comes while the window waits for its tick: the tick asks the server nothing and
    // lists what is stored.
    bool sent = false;
    Start([&](TForm5 &loading) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&loading));
        sent = SendDeleteWindow(loading);
        QTest::qWait(300);
        EXPECT_TRUE(loading.isVisible());
    });
    ASSERT_TRUE(sent);
    EXPECT_TRUE(Requests().isEmpty()) << Requests().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().toStdString();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(BoxItems(), items);
    EXPECT_EQ(Store(), store);
}

} // namespace
