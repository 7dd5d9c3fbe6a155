/*
 * Tests the update checker. Its pure helpers come first: section names in lookup order, the
 * ordinal version comparison, version syntax, the time-stamped address and reading a version from
 * ini text. Then Check runs against a loopback server whose reply each case sets, and a silent
 * server is used for the timeout and for a cancellation made from inside the wait.
 */
#include "help/InetUpdater.h"
#include "support/QtApplication.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A loopback HTTP server on 127.0.0.1 that answers every request with one fixed reply, or never.
class TLoopbackServer
{
public:
    TLoopbackServer()
    {
        // Listening without a port lets the system choose a free one, which Address reads back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Drains every pending connection and counts each one.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++Connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Request bytes may come in pieces, so the reply waits for the blank line that
                    // ends the headers. A silent server keeps reading but never answers.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n") || Silent)
                        return;
                    // Content-Length follows Body, so any body, even an oversized one, is sent
                    // whole.
                    socket->write("HTTP/1.1 " + Status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString Address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/update.ini").arg(m_server.serverPort());
    }
    // m_request is shared by every connection this server accepts, so this is the first request's
    // line.
    QByteArray RequestLine() const { return m_request.left(m_request.indexOf('\r')); }

    QByteArray Status = "200 OK";
    QByteArray Body;
    bool Silent = false;
    // Counts accepted sockets, so tests can check that one Check makes one request.
    int Connections = 0;

private:
    QTcpServer m_server;
    QByteArray m_request;
};

// Lookup order is the most specific combination first, then product with edition, then product
// with language, then the product alone.
const QStringList kSections = TQpInetUpdater::SectionNames("Velmora", "English", "Desktop");

TEST(InetUpdaterTest, SectionsVersionsAndAddress)
{
    EXPECT_EQ(kSections,
              (QStringList{"Velmora-English-Desktop", "Velmora-Desktop", "Velmora-English", "Velmora"}));
    // Ordinal comparison, as published: 3.2.10 is not newer than 3.2.9, 3.3.0 is.
    EXPECT_TRUE(TQpInetUpdater::IsNewer("3.2.9", "3.3.0"));
    EXPECT_FALSE(TQpInetUpdater::IsNewer("3.2.9", "3.2.10"));
    EXPECT_FALSE(TQpInetUpdater::IsNewer("3.2.9", "3.2.9"));
    EXPECT_FALSE(TQpInetUpdater::IsVersion("<html>"));
    EXPECT_FALSE(TQpInetUpdater::IsVersion("3..2"));
    EXPECT_TRUE(TQpInetUpdater::IsVersion("3.2.10"));
    // The query appends day, month, year, hours, minutes and seconds, each zero padded and with no
    // separators.
    EXPECT_EQ(TQpInetUpdater::Address("http://h/update.ini", QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)))
                  .toString(),
              "http://h/update.ini?07032026090504");
    // The first section with a non-empty version wins; the plain product section is the last resort.
    EXPECT_EQ(TQpInetUpdater::ReadVersion("[Velmora]\nVersion=3.0\n[Velmora-Desktop]\nVersion= 3.4.1 \n",
                                          kSections),
              "3.4.1");
    // Section order decides, not file order. Above, the product-edition section beats the earlier
    // plain one and its value is trimmed; here the empty top section is skipped for the plain one.
    EXPECT_EQ(TQpInetUpdater::ReadVersion("[Velmora-English-Desktop]\nVersion=\n[Velmora]\nVersion=3.1\n",
                                          kSections),
              "3.1");
    // No listed section means an empty version.
    EXPECT_EQ(TQpInetUpdater::ReadVersion("[Other]\nVersion=9\n", kSections), "");
}

TEST(InetUpdaterTest, AgainstALoopbackServer)
{
    TestApplication();
    struct Case
    {
        const char* name;
        QByteArray status;
        QByteArray body;
        TQpInetUpdater::TStatus expected;
        const char* version;
        bool newer;
    };
    // Each case gets a fresh server and updater, so Connections counts only that case's request.
    const Case cases[] = {
        {"newer", "200 OK", "[Velmora-English]\r\nVersion=3.3.0\r\n", TQpInetUpdater::TStatus::Found, "3.3.0",
         true},
        {"not newer by the ordinal rule", "200 OK", "[Velmora]\nVersion=3.2.10\n",
         TQpInetUpdater::TStatus::Found, "3.2.10", false},
        {"missing file", "404 Not Found", "no such file", TQpInetUpdater::TStatus::Failed, "", false},
        {"malformed", "200 OK", "<html><body>Welcome to the hotel network</body></html>",
         TQpInetUpdater::TStatus::NoVersion, "", false},
        {"junk version", "200 OK", "[Velmora]\nVersion=<b>3</b>\n", TQpInetUpdater::TStatus::NoVersion, "",
         false},
        {"too large", "200 OK", QByteArray(TQpInetUpdater::kMaxFileSize + 10, 'x'),
         TQpInetUpdater::TStatus::Failed, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLoopbackServer server;
        server.Status = c.status;
        server.Body = c.body;
        TQpInetUpdater updater;
        EXPECT_EQ(updater.Check(server.Address(), kSections, 5000), c.expected)
            << updater.ErrorString.toStdString();
        EXPECT_EQ(updater.Version, c.version);
        // IsNewer is false for an empty version, so failed cases never report a newer one.
        EXPECT_EQ(TQpInetUpdater::IsNewer("3.2.9", updater.Version), c.newer);
        // ErrorString is empty exactly when a version was found; NoVersion sets it as Failed does.
        EXPECT_EQ(c.expected == TQpInetUpdater::TStatus::Found, updater.ErrorString.isEmpty());
        EXPECT_EQ(server.Connections, 1);
        // Every request carries the time-stamped query that Address builds.
        EXPECT_TRUE(server.RequestLine().startsWith("GET /update.ini?"))
            << server.RequestLine().toStdString();
    }
}

TEST(InetUpdaterTest, AServerThatNeverAnswersTimesOutAndACheckCanBeCancelled)
{
    TestApplication();
    TLoopbackServer server;
    server.Silent = true;
    TQpInetUpdater updater;
    QElapsedTimer clock;
    clock.start();
    // A 300 ms timeout against a server that never answers.
    EXPECT_EQ(updater.Check(server.Address(), kSections, 300), TQpInetUpdater::TStatus::Failed);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(updater.ErrorString.isEmpty());
    EXPECT_TRUE(updater.Version.isEmpty());

    // Cancel from inside the wait, as the progress window's button does.
    QTimer::singleShot(100, [&updater] { updater.Cancel(); });
    // The timer can only fire if Check runs the event loop while waiting; cancelling gives
    // Cancelled, not Failed, well before the 10000 ms timeout.
    EXPECT_EQ(updater.Check(server.Address(), kSections, 10000), TQpInetUpdater::TStatus::Cancelled);
    // The same server accepted both checks.
    EXPECT_EQ(server.Connections, 2);
}

} // namespace
