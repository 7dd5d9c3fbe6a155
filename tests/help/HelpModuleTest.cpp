/*
 * Checks the help and about parts in three ways. First, the about window's label rectangles are
 * worked out from a table of rows, natural sizes and font metrics at two background widths.
 * Second, a help page is chosen by language, with English as the fallback. Third, a fixture builds
 * the application with message boxes and browser opening caught into lists, which lets the Help
 * menu, topic opening, the about window and the update check run against a loopback HTTP server.
 * The message hook always answers Yes and the browser hook reports success, so a check that finds
 * a newer version goes on to open the web site, and the test sees that in Opened.
 */
#include "framework/MainForm.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"
#include "help/AboutLayout.h"
#include "help/Browser.h"
#include "help/HelpTopics.h"
#include "help/QpAbout.h"
#include "help/QpAboutForm.h"
#include "help/QpHelp.h"
#include "support/QtApplication.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(AboutLayoutTest, RowsScaleStackAndShareLines)
{
    // The rows carry the version they show; label 1 of the about window below displays this 3.2.9.
    const std::vector<TAboutRow> rows = TQpAbout::DefaultRows(QStringLiteral("3.2.9"));
    // One natural size per row, in row order. Rows with automatic sizes take theirs from here, and
    // rows with given sizes ignore it.
    const std::vector<QSize> natural{{70, 16}, {40, 16}, {60, 14}, {120, 14}, {55, 14}, {150, 14}};
    // By the comments below, 17 is the line height that is halved to 8.5, 1 is the leading counted
    // twice, and 7 is the gap between labels sharing a line.
    const TAboutMetrics metrics{17, 1, 7};
    // On a background of the logo's own width the table's positions are pixels.
    const std::vector<QRect> at500 = LayoutAboutLabels(rows, natural, metrics, 500);
    // At width 500, row 0 keeps its natural 70 by 16 at its given 96,96.
    EXPECT_EQ(at500[0], QRect(96, 96, 70, 16));
    EXPECT_EQ(at500[1], QRect(96 + 70 + 7, 96, 40, 16)); // same line: right + average character width
    // Row 2 starts a new line and takes its width of 75 from the row instead of the natural 60.
    EXPECT_EQ(at500[2], QRect(16, 132, 75, 14));         // given width
    EXPECT_EQ(at500[3], QRect(16 + 75 + 7, 132, 120, 14));
    // Below the running rectangle (bottom 146), half a line (8.5 to even: 8) plus twice the leading.
    EXPECT_EQ(at500[4], QRect(16, 146 + 8 + 2, 75, 14));
    EXPECT_EQ(at500[5].topLeft(), QPoint(16 + 75 + 7, 156));
    // Twice as wide: given positions and sizes double, automatic sizes do not.
    const std::vector<QRect> at1000 = LayoutAboutLabels(rows, natural, metrics, 1000);
    // At 1000 the given 96,96 doubles to 192,192, while the natural 70 by 16 stays.
    EXPECT_EQ(at1000[0], QRect(192, 192, 70, 16));
    // Row 2's given 16,132 and width 75 double to 32,264 and 150; its natural height of 14 does
    // not.
    EXPECT_EQ(at1000[2], QRect(32, 264, 150, 14));

    // The host of a web address, everything after the scheme of a mail address, the server of a
    // backslashed file share, and text with no scheme left as it is.
    EXPECT_EQ(LinkHost("https://velmora.example/support/"), "velmora.example");
    EXPECT_EQ(LinkHost("mailto:help@velmora.example"), "help@velmora.example");
    EXPECT_EQ(LinkHost("file:\\\\server\\share"), "server");
    EXPECT_EQ(LinkHost("plain"), "plain");
}

TEST(HelpTopicsTest, PagesPerLanguageWithEnglishAsFallback)
{
    // The pages are empty files; only their presence matters to these checks.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("en");
    QDir(dir.path()).mkpath("de");
    for (const char* page : {"en/index.html", "en/support.html", "de/index.html"}) {
        QFile file(dir.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Language 1031 finds its own de/index.html.
    EXPECT_EQ(HelpTopicFile(dir.path(), 1031, kHelpContents), dir.filePath("de/index.html"));
    // Only en has a support page, so the English one is returned for 2055.
    EXPECT_EQ(HelpTopicFile(dir.path(), 2055, kHelpTechnicalSupport), dir.filePath("en/support.html"));
    // An unknown topic, 999, falls back to the contents page.
    EXPECT_EQ(HelpTopicFile(dir.path(), 1033, 999), dir.filePath("en/index.html"));
    // No language folder has the license page, so the result is empty rather than a path to a
    // missing file.
    EXPECT_EQ(HelpTopicFile(dir.path(), 1033, kHelpLicense), "");
    EXPECT_EQ(HelpPageName(kHelpGettingStarted), "getting-started.html");
}

class HelpModuleTest : public ::testing::Test
{
protected:
    // The hooks go in before the application is built, so nothing during creation or settings
    // loading reaches a real dialog or browser.
    void SetUp() override
    {
        TestApplication();
        framework::SetMessageBoxHook([this](const QString& text, const QString&, int) {
            Messages.push_back(text);
            return framework::kIdYes;
        });
        SetBrowserHook([this](const QUrl& url) {
            Opened.push_back(url);
            return true;
        });
        m_application = std::make_unique<TQpApplication>();
        // Settings live in the temporary folder and leave any real settings file untouched.
        m_application->SetSettingsFileName(m_dir.filePath("Velmora.cfg"));
        m_application->CreateForm(m_mainForm);
        m_application->CreateModule(Help);
        m_application->CreateModule(About);
        // The about rows follow the help module's version.
        About->Rows = TQpAbout::DefaultRows(Help->Version);
        m_application->LoadAllSettings();
    }
    void TearDown() override
    {
        // Components go first; the hooks that capture this fixture are cleared afterwards so no
        // later test pushes into these lists.
        m_application->DestroyComponents();
        m_application.reset();
        framework::SetMessageBoxHook({});
        SetBrowserHook({});
    }

    TQpHelp* Help = nullptr;
    TQpAbout* About = nullptr;
    std::vector<QString> Messages;
    std::vector<QUrl> Opened;

private:
    // Declared before m_application, so by member destruction order the folder would outlive the
    // application even without the explicit reset.
    QTemporaryDir m_dir;
    TMainForm* m_mainForm = nullptr;
    std::unique_ptr<TQpApplication> m_application;
};

TEST_F(HelpModuleTest, MenuTopicsAndTheAboutWindow)
{
    QStringList captions;
    // Separators become "-" so the expected list shows the menu's layout.
    for (QAction* action : MainForm->HelpMenuItem->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, (QStringList{"&Contents", "-", "&Getting Started", "&Technical Support", "-",
                                     "Check for &Updates...", "-", "&License Agreement", "-", "About"}));
    EXPECT_EQ(Help->ContentsMenuItem->shortcut(), QKeySequence(Qt::Key_F1));

    QTemporaryDir help;
    QDir(help.path()).mkpath("en");
    QFile page(help.filePath("en/support.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    // HelpFile is the folder that holds the language subfolders.
    Help->HelpFile = help.path();
    EXPECT_TRUE(Help->ShowTopic(kHelpTechnicalSupport));
    ASSERT_EQ(Opened.size(), 1u);
    // The browser hook receives the page as a local file URL.
    EXPECT_EQ(Opened[0], QUrl::fromLocalFile(help.filePath("en/support.html")));
    // A missing page is said, not silently ignored.
    EXPECT_FALSE(Help->ShowTopic(kHelpLicense));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].startsWith("The help pages are not installed"));

    // Built from the same rows on a 500-wide background, so its labels should sit where the at500
    // table puts them.
    TQpAboutForm form(About->Rows, About->LogoResource, nullptr);
    EXPECT_EQ(form.windowTitle(), "About");
    EXPECT_EQ(form.Tabs->count(), 1);
    EXPECT_EQ(form.Background->size(), QSize(500, 300));
    ASSERT_EQ(form.Labels.size(), 6u);
    EXPECT_EQ(form.Labels[0]->text(), "Velmora");
    EXPECT_EQ(form.Labels[1]->text(), "3.2.9");
    EXPECT_EQ(form.Labels[2]->text(), "Web site:");
    EXPECT_TRUE(form.Labels[3]->text().contains(">velmora.example</a>"));
    EXPECT_EQ(form.Labels[3]->toolTip(), "https://velmora.example/");
    EXPECT_EQ(form.Labels[0]->geometry().topLeft(), QPoint(96, 96));
    EXPECT_EQ(form.Labels[1]->geometry().top(), 96);
    EXPECT_GT(form.Labels[1]->geometry().left(), form.Labels[0]->geometry().right());
    // The signal's empty argument does not matter: the support address comes from the row behind
    // label 5.
    emit form.Labels[5]->linkActivated(QString());
    ASSERT_EQ(Opened.size(), 2u);
    EXPECT_EQ(Opened[1], QUrl("https://velmora.example/support/"));
    // The logo is our own drawing, in the resources.
    EXPECT_TRUE(QFile::exists(About->LogoResource));
}

TEST_F(HelpModuleTest, UpdateCheckTellsNewerAndFailedApart)
{
    // Listening without a port lets the system pick a free one, which is read back into
    // UpdateAddress.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray reply;
    // reply is captured by reference, so each check below gets whatever it holds at that moment;
    // an empty reply leaves the request unanswered.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &reply] {
            if (reply.isEmpty())
                return; // a server that never answers
            socket->write(reply);
            socket->disconnectFromHost();
        });
    });
    Help->UpdateAddress = QStringLiteral("http://127.0.0.1:%1/update.ini").arg(server.serverPort());
    Help->UpdateTimeoutMs = 3000;

    // 3.3 is newer than 3.2.9 by the ordinal rule; the hook's Yes then opens the web site.
    reply =
        "HTTP/1.1 200 OK\r\nContent-Length: 29\r\nConnection: close\r\n\r\n[Velmora-Desktop]\nVersion=3.3";
    Help->CheckForUpdate();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0],
              "A new version (3.3) is available. Do you want to open the web site to download it?");
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], QUrl("https://velmora.example/"));

    // By the same rule 3.2.10 is not newer than 3.2.9, so nothing is opened.
    reply = "HTTP/1.1 200 OK\r\nContent-Length: 23\r\nConnection: close\r\n\r\n[Velmora]\nVersion=3.2.10";
    Help->CheckForUpdate();
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1], "You are using the latest version.");

    reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    Help->CheckForUpdate();
    ASSERT_EQ(Messages.size(), 3u);
    EXPECT_EQ(Messages[2],
              "The program could not find out whether a newer version exists: the web site answered "
              "with the code 404");
    // A failed check opens nothing; Opened still holds only the first check's site.
    EXPECT_EQ(Opened.size(), 1u);

    // Closing the program while the server says nothing ends the wait at once, without a message.
    reply.clear();
    Help->UpdateTimeoutMs = 20000;
    // The abort request runs from the event loop 200 ms into the wait, which needs CheckForUpdate
    // to keep the loop running while it waits.
    QTimer::singleShot(200, [] { QpApplication->RequestAbortAndClose(); });
    QElapsedTimer clock;
    clock.start();
    Help->CheckForUpdate();
    // Far below the 20000 ms timeout, so the abort ended the wait, not the timer.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(Messages.size(), 3u);
    // The check leaves the application no longer busy.
    EXPECT_FALSE(QpApplication->Busy());
}

} // namespace
