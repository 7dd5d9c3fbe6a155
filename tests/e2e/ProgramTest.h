#pragma once
// The fixture of the end-to-end tests that drive the real program on a photo: a private home with a
// settings file that places the window, the program started on a photo and found on the screen, its
// widgets clicked by name with XTest, and Save As through the keyboard. Include it after every Qt
// header: it brings in the X headers, whose macros clash with Qt's names.

#include "e2e/ProgramWindow.h"
#include "e2e/XvfbSession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "e2e/XInput.h"

namespace e2e {

class TProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.Ok())
            GTEST_SKIP() << "no virtual X server";
        ASSERT_TRUE(m_home.isValid());
        m_input = std::make_unique<TXInput>(m_x.Display());
        if (!m_input->Ok())
            GTEST_SKIP() << "no XTest on the virtual X server";
        m_work = m_home.path() + "/work";
        ASSERT_TRUE(QDir().mkpath(m_work));
        m_map = m_home.path() + "/widgets.txt";
        ASSERT_TRUE(WriteSettingsFile(m_home.path() + "/config/Velmora/Velmora.cfg"));
    }
    void TearDown() override { Stop(m_program); }

    // Starts the program on the photo, waits for the widget `ready` and until the photo shows where
    // it can be found.
    void Start(const QImage& photo, const QString& name, const QString& ready)
    {
        const QString path = m_work + "/" + name;
        ASSERT_TRUE(photo.save(path));
        QProcessEnvironment env = m_x.Environment(m_home.path());
        env.insert("VELMORA_WIDGET_MAP", m_map);
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(VELMORA_PROGRAM, {path});
        ASSERT_TRUE(m_program.waitForStarted(10000));
        ASSERT_TRUE(WaitUntil([&](const TWidgetStates& s) { return Visible(s, ready); }, 30000))
            << Fail("no tool buttons");
        std::optional<TPlacement> previous;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            const QImage shot = m_x.Grab();
            const QRect shown = ShownPhoto(shot);
            m_placement =
                shown.width() > 200 && shown.height() > 200 ? PlacePhoto(shot, shown, photo) : std::nullopt;
            if (m_placement && previous && m_placement->Origin == previous->Origin)
                break;
            previous = m_placement;
            QThread::msleep(300);
        }
        ASSERT_TRUE(m_placement) << Fail("the view's picture does not match the photo");
    }

    // The screen point of a photo point (pixel centres).
    QPointF ToScreen(QPointF p) const
    {
        return m_placement->Origin + (p + QPointF(0.5, 0.5)) * m_placement->Scale;
    }

    // Radio buttons and check boxes take clicks only on their mark and text: those are clicked at the left.
    bool Click(const QString& name, bool atMark = false)
    {
        const TWidgetStates now = ReadWidgetMap(m_map);
        const auto found = now.find(name);
        if (found == now.end() || found->second.Rect.isEmpty())
            return false;
        const QRect rect = found->second.Rect;
        m_input->Click(atMark ? QPoint(rect.left() + 8, rect.center().y()) : rect.center());
        return true;
    }

    bool WaitUntil(const std::function<bool(const TWidgetStates&)>& ready, int timeoutMs = 15000)
    {
        TWidgetStates states;
        return WaitForMap(m_map, timeoutMs, states, ready);
    }

    // Save As through the keyboard; the saved picture, null when nothing came.
    QImage SaveAs(const QString& name)
    {
        const QString path = m_work + "/" + name;
        m_input->MoveTo(ToScreen({10, 10}).toPoint());
        QThread::msleep(100);
        m_input->Key(XK_S, true);
        if (!WaitUntil([](const TWidgetStates& s) { return Visible(s, "fileNameEdit"); }, 20000) ||
            !Click("fileNameEdit"))
            return {};
        m_input->Key(XK_a, true);
        m_input->Type(name);
        m_input->Key(XK_Return);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            QThread::msleep(200);
            const TWidgetStates states = ReadWidgetMap(m_map);
            if (Visible(states, "qt_msgbox_label"))
                return {};
            if (QFile::exists(path) && !Visible(states, "fileNameEdit"))
                return QImage(path).convertToFormat(QImage::Format_RGB32);
        }
        return {};
    }

    // Keeps the screen and the widget map of the failing test in the artifacts folder.
    const char* Fail(const char* what)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name =
            QString::fromLatin1(test->test_suite_name()) + "-" + QString::fromLatin1(test->name());
        m_x.Grab().save(ArtifactFolder() + "/" + name + ".png");
        QFile::remove(ArtifactFolder() + "/" + name + "-widgets.txt");
        QFile::copy(m_map, ArtifactFolder() + "/" + name + "-widgets.txt");
        return what;
    }

    XvfbSession& m_x = XvfbSession::Instance();
    QTemporaryDir m_home;
    std::unique_ptr<TXInput> m_input;
    QString m_work;
    QString m_map;
    QProcess m_program;
    std::optional<TPlacement> m_placement;
};

} // namespace e2e
