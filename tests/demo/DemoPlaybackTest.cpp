#include "../support/QtApplication.h"
#include "demo/QpDemoPlayback.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Remembers every pointer request instead of moving a pointer.
class TPaperPointer : public IQpPointerDriver
{
public:
    // Holds the fixture's Log by reference, so the list must outlive the pointer the player owns.
    explicit TPaperPointer(QStringList& log) : m_log(log) {}
    // Moves only update the position and never reach the log, so Log holds button events alone.
    void MoveTo(QPoint global) override { m_position = global; }
    QPoint Position() const override { return m_position; }
    void Press(EQpPointerButton button) override { m_log << Name(button) + " down"; }
    void Release(EQpPointerButton button) override { m_log << Name(button) + " up"; }
    // The hidden state is stored so tests can see whether the player hid the pointer.
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    bool Hidden() const override { return m_hidden; }

private:
    static QString Name(EQpPointerButton button)
    {
        return button == EQpPointerButton::Left ? QStringLiteral("left") : QStringLiteral("right");
    }
    QStringList& m_log;
    QPoint m_position;
    bool m_hidden = false;
};

class DemoPlayback : public ::testing::Test
{
protected:
    // Log and Clock are declared before m_player, so both exist when the player is built with the
    // driver and the clock lambda.
    DemoPlayback() : m_player(std::make_unique<TPaperPointer>(Log), [this] { return Clock; })
    {
        m_player.OnError = [this](TQpDemoPlayback&, const QString& message, bool&, const QString& line) {
            // Logged as "message | line", the form ErrorsStopWithTheirLine compares against.
            Errors << message + " | " + line;
        };
        m_player.OnFinished = [this](TQpDemoPlayback&) { ++Finished; };
        m_player.OnCommand = [this](TQpDemoPlayback&, const QString& word, bool& handled,
                                    TQpDemoScriptUserAction&) {
            // Words arrive in upper case, as Known in a script shows; only KNOWN is marked
            // handled, so any other word becomes an unknown-command error.
            Words << word;
            handled = word == QLatin1String("KNOWN");
        };
        m_player.OnPoint = [](TQpDemoPlayback&, const TQpDemoScriptParams& params, bool& found,
                              QPoint& point) {
            // found is true only for the name Target, which always resolves to 40,30; MouseMove
            // Nowhere fails because found stays false.
            found = params.Text(0) == QLatin1String("Target");
            point = QPoint(40, 30);
        };
    }

    void Play(const QStringList& lines)
    {
        TQpDemoScript script;
        script.Commands() = lines;
        m_player.SetScript(script);
        // Start fails while a playback or a recording is running, as OneTickAtATimeAndOnePlayer
        // and RecordingInsertsAtItsIndex show.
        ASSERT_TRUE(m_player.Start(0));
    }
    // Ticks 10 ms apart until the playback ends; the number of ticks.
    int RunToEnd(int limit = 100000)
    {
        int ticks = 0;
        // Tick returns false once playback is over; the limit stops a script that never ends.
        while (ticks < limit && m_player.Tick()) {
            ++ticks;
            Clock += 10;
        }
        return ticks;
    }
    // Starts the glide at the current line with one tick, then ticks every millisecond until it is
    // done at `target`; the time that took.
    std::int64_t Arrival(QPoint target)
    {
        // The first tick starts the glide at the current clock and each later tick adds 1 ms, so
        // the result is the glide time to the millisecond, capped at 100000.
        const std::int64_t start = Clock;
        const int line = m_player.LineIndex();
        m_player.Tick();
        while (m_player.LineIndex() == line && Clock - start < 100000) {
            ++Clock;
            m_player.Tick();
        }
        EXPECT_EQ(m_player.PointerPosition(), target);
        return Clock - start;
    }

    QApplication& m_application = TestApplication();
    QStringList Log;
    QStringList Errors;
    QStringList Words;
    int Finished = 0;
    std::int64_t Clock = 1000;
    TQpDemoPlayback m_player;
};

TEST_F(DemoPlayback, GlidesLastByDistanceAndSpeed)
{
    // 300 pixels take 1200 ms at speed 5 and 600 ms at speed 10: doubling the speed halves the
    // time.
    EXPECT_EQ(TQpDemoScriptMouseMoveAction::GlideDuration({0, 0}, {300, 0}, 5), 1200);
    EXPECT_EQ(TQpDemoScriptMouseMoveAction::GlideDuration({0, 0}, {300, 0}, 10), 600);
    Play({"MouseMove 300, 0", "MouseSpeed 10", "MouseMove 0, 0", "MouseSpeed 0", "MouseSpeed 65541",
          "MouseMove 300, 0"});
    // A glide starts from the pointer's actual position, so it is placed at the origin first.
    m_player.SetPointerPosition({0, 0});
    EXPECT_EQ(Arrival({300, 0}), 1200);
    m_player.Tick();
    EXPECT_EQ(Arrival({0, 0}), 600);
    m_player.Tick();
    // MouseSpeed 0 leaves the speed at 10, while 65541 then gives the same 1200 ms as speed 5.
    EXPECT_EQ(m_player.Speed(), 10);
    m_player.Tick();
    EXPECT_EQ(Arrival({300, 0}), 1200);
}

TEST_F(DemoPlayback, CurvedGlidesBowAlongTheSwappedVector)
{
    using TMove = TQpDemoScriptMouseMoveAction;
    for (double t = 0.05; t < 1.0; t += 0.05) {
        // A diagonal glide's swapped vector points along the path, so x stays equal to y; a level
        // glide's shorter side is 0, so it bows by nothing and y stays 0.
        const QPoint diagonal = TMove::GlidePoint({0, 0}, {300, 300}, t, 3);
        EXPECT_EQ(diagonal.x(), diagonal.y()) << t;
        const QPoint level = TMove::GlidePoint({0, 0}, {300, 0}, t, 3);
        EXPECT_EQ(level.y(), 0) << t;
    }
    // Halfway the bow is a third of the shorter side: 100 pixels off the straight line.
    const QPoint middle = TMove::GlidePoint({0, 0}, {300, -300}, 0.5, 3);
    // Here the swapped vector runs back along the path, so the bow pulls the midpoint from
    // 150,-150 back to 79,-79, about 71 on each axis; with 0 as the last argument the straight
    // midpoint remains.
    EXPECT_EQ(middle, QPoint(79, -79));
    EXPECT_EQ(TMove::GlidePoint({0, 0}, {300, -300}, 0.5, 0), QPoint(150, -150));
    // Eased: slow at the ends.
    EXPECT_EQ(TMove::GlidePoint({0, 0}, {400, 0}, 0.25, 0), QPoint(50, 0));
}

TEST_F(DemoPlayback, TimePausedDoesNotCountAndPausesNest)
{
    Play({"MouseMove 300, 0"});
    m_player.SetPointerPosition({0, 0});
    m_player.Tick();
    Clock += 600;
    m_player.Tick();
    // 600 ms of a 1200 ms glide puts the pointer at 150, halfway.
    EXPECT_EQ(m_player.PointerPosition(), QPoint(150, 0));
    m_player.Pause();
    m_player.Pause();
    Clock += 5000;
    m_player.Tick();
    m_player.Resume();
    EXPECT_EQ(m_player.State(), EQpDemoState::Paused);
    m_player.Resume();
    EXPECT_EQ(m_player.State(), EQpDemoState::Playing);
    // Two pauses need two resumes, and the 5000 ms spent paused do not count, so the rest of the
    // glide still takes 600 ms.
    EXPECT_EQ(Arrival({300, 0}), 600);
    // Minimising a window halts the demonstration until it is restored.
    RunToEnd();
    Play({"Pause 10"});
    QWidget window;
    window.show();
    // The window has no link to the player, yet minimising it pauses playback and restoring it
    // resumes.
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(m_player.State(), EQpDemoState::Paused);
    window.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(m_player.State(), EQpDemoState::Playing);
}

TEST_F(DemoPlayback, LinesDirectivesAndTheEnd)
{
    // A comment costs one tick, a one-step action one tick, a directive's lines one each.
    Play({"// note", "Known", "#DOFOR 1 2", "Known", "#OD"});
    EXPECT_EQ(RunToEnd(), 4);
    // One KNOWN comes from the plain line and two from the block; OnFinished fires once and the
    // player goes back to Idle, not Stopped.
    EXPECT_EQ(Words, QStringList({"KNOWN", "KNOWN", "KNOWN"}));
    EXPECT_EQ(Finished, 1);
    EXPECT_EQ(m_player.State(), EQpDemoState::Idle);
    // An empty block goes on after its #OD.
    Play({"#DOFOR 1 2", "#OD", "Known"});
    RunToEnd();
    // The Known after the empty block's #OD still runs, making four words in all.
    EXPECT_EQ(Words.size(), 4);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(DemoPlayback, ErrorsStopWithTheirLine)
{
    const struct
    {
        QStringList Lines;
        const char* Error;
    } cases[] = {
        {{"Frobnicate 1"}, "Unknown command: \"FROBNICATE\" | Frobnicate 1"},
        {{"MouseMove Nowhere"}, "Invalid arguments. | MouseMove Nowhere"},
        {{"Pause 1E999"}, "Invalid arguments. | Pause 1E999"},
        {{"#FOR 1 10 0 X"}, nullptr},
    };
    for (const auto& c : cases) {
        Errors.clear();
        Play(c.Lines);
        RunToEnd();
        ASSERT_EQ(Errors.size(), 1) << c.Lines.join('/').toStdString();
        if (c.Error) {
            EXPECT_EQ(Errors[0], c.Error);
        }
        // An error leaves the player Stopped instead of Idle and never reports a finish.
        EXPECT_EQ(m_player.State(), EQpDemoState::Stopped);
        EXPECT_EQ(Finished, 0);
    }
    Play({"MouseCurvedMove Target"});
    RunToEnd();
    // The point OnPoint gives for Target becomes the glide's end.
    EXPECT_EQ(m_player.PointerPosition(), QPoint(40, 30));
}

TEST_F(DemoPlayback, StopReleasesTheHeldButtonAndOnlyWhenAsked)
{
    bool answer = false;
    int asked = 0;
    m_player.OnQueryStop = [&](TQpDemoPlayback&, bool& stop) {
        ++asked;
        stop = answer;
    };
    Play({"MouseDrag 200, 200", "Known"});
    // Ten 10 ms ticks are enough for the drag to press the left button and still be holding it.
    for (int i = 0; i < 10; ++i, Clock += 10)
        m_player.Tick();
    EXPECT_TRUE(m_player.LeftButtonHeld());
    m_player.RequestStop();
    // OnQueryStop is asked on each RequestStop; refusing keeps the player playing.
    EXPECT_EQ(m_player.State(), EQpDemoState::Playing);
    answer = true;
    m_player.RequestStop();
    EXPECT_EQ(asked, 2);
    // Accepting releases the held button, the next Tick returns false, and Known never runs.
    EXPECT_EQ(Log, QStringList({"left down", "left up"}));
    EXPECT_FALSE(m_player.LeftButtonHeld());
    EXPECT_FALSE(m_player.Tick());
    EXPECT_TRUE(Words.isEmpty());
    // A script that ends with the button down leaves it down.
    Log.clear();
    Play({"MouseDown"});
    RunToEnd();
    EXPECT_EQ(Log, QStringList({"left down"}));
    // Only a stop releases the button; a normal end leaves it held.
    EXPECT_TRUE(m_player.LeftButtonHeld());
}

TEST_F(DemoPlayback, StopKeysAreInterceptedOnlyWhilePlaying)
{
    int asked = 0;
    m_player.OnQueryStop = [&](TQpDemoPlayback&, bool& stop) {
        ++asked;
        stop = false;
    };
    QWidget target;
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return QApplication::sendEvent(&target, &event);
    };
    Play({"Pause 10"});
    m_player.Tick();
    for (int key : {Qt::Key_Escape, Qt::Key_A, Qt::Key_F5, Qt::Key_Space, Qt::Key_Left})
        press(key);
    // Escape, A, F5, Space and Left each ask OnQueryStop; the stop is refused, so playback goes on
    // and later keys are still seen.
    EXPECT_EQ(asked, 5);
    for (int key : {Qt::Key_Backspace, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Menu})
        press(key);
    // Backspace, PageUp, PageDown and Menu pass without asking.
    EXPECT_EQ(asked, 5);
    m_player.Pause();
    press(Qt::Key_Escape);
    // While paused even Escape is not intercepted.
    EXPECT_EQ(asked, 5);
}

TEST_F(DemoPlayback, MessagesHoldThePointerUnderABalloon)
{
    Play({"MouseTo 50, 60", "Message Hello, 0.5", "Message \"\"", "Known"});
    m_player.Tick();
    m_player.Tick();
    ASSERT_NE(m_player.BalloonWindow(), nullptr);
    // The message step shows a balloon and hides the pointer.
    EXPECT_TRUE(m_player.Driver().Hidden());
    m_player.Driver().MoveTo({0, 0});
    Clock += 10;
    m_player.Tick();
    // While the balloon is up, each tick puts the pointer back at 50,60 after anything else moves
    // it.
    EXPECT_EQ(m_player.Driver().Position(), QPoint(50, 60));
    // Taken off the screen while paused, back on resuming.
    m_player.Pause();
    EXPECT_EQ(m_player.BalloonWindow(), nullptr);
    EXPECT_FALSE(m_player.Driver().Hidden());
    m_player.Resume();
    EXPECT_NE(m_player.BalloonWindow(), nullptr);
    RunToEnd();
    EXPECT_EQ(m_player.BalloonWindow(), nullptr);
    // At the end the balloon is gone and the pointer is visible again; only the Known word reached
    // OnCommand.
    EXPECT_FALSE(m_player.Driver().Hidden());
    EXPECT_EQ(Words, QStringList({"KNOWN"}));
}

TEST_F(DemoPlayback, OneTickAtATimeAndOnePlayer)
{
    int nested = 0;
    m_player.OnCommand = [&](TQpDemoPlayback& player, const QString&, bool& handled,
                             TQpDemoScriptUserAction&) {
        // A modal loop inside a word: the tick it would start does nothing.
        const int line = player.LineIndex();
        // A Tick called from inside OnCommand returns true but leaves the line where it is, once
        // per Known, so nested reaches 2.
        EXPECT_TRUE(player.Tick());
        nested += player.LineIndex() == line;
        handled = true;
    };
    Play({"Known", "Known"});
    // A second Start while playing is refused.
    EXPECT_FALSE(m_player.Start(0));
    RunToEnd();
    EXPECT_EQ(nested, 2);
}

TEST_F(DemoPlayback, RecordingInsertsAtItsIndex)
{
    TQpDemoScript script;
    script.Commands() = QStringList({"A", "B"});
    m_player.SetScript(script);
    QStringList events;
    m_player.OnRecordLine = [&](TQpDemoPlayback&, int index, const QString& line) {
        events << QString::number(index) + line;
    };
    // Before StartRecording a recorded line is dropped and raises no event.
    m_player.RecordLine("ignored");
    // Index 7 lies past the two commands, so recording appends at the end: the events report
    // indexes 2 and 3.
    ASSERT_TRUE(m_player.StartRecording(7));
    // Playback cannot start while recording.
    EXPECT_FALSE(m_player.Start(0));
    m_player.RecordLine("C");
    // RecordMoveTo records the name as a MouseCurvedMove line.
    m_player.RecordMoveTo("Undo");
    m_player.StopRecording();
    EXPECT_EQ(m_player.Script().Commands(), QStringList({"A", "B", "C", "MouseCurvedMove Undo"}));
    EXPECT_EQ(events, QStringList({"2C", "3MouseCurvedMove Undo"}));
    ASSERT_TRUE(m_player.StartRecording(1));
    m_player.RecordLine("X");
    m_player.StopRecording();
    // Starting at index 1 puts the recorded X at index 1.
    EXPECT_EQ(m_player.Script().Commands()[1], "X");
}

} // namespace
