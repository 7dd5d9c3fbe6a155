/*
 * Checks TQpDemoDispatch, which answers user words and target names in two stages. It first looks
 * in its own table of procedures, values, buttons and components registered by the AddDemo calls,
 * and then asks each module from its provider in order. TFakeModule logs every question it gets,
 * so the tests can see whether modules were asked and in what order. TFakePlayer forwards
 * HandleCommand to the dispatch, linking actions made by CreateDemoAction to it.
 */
#include "demo/QpDemoDispatch.h"
#include "documents/QpDemoWords.h"

#include <QApplication>
#include <QStringList>
#include <QToolBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A module that answers one word and one target name, and notes every question it is asked.
class TFakeModule : public IQpDemoSupport
{
public:
    // m_log is held by reference, so the list passed in must outlive the module.
    TFakeModule(QString name, QString word, QString target, QPoint point, QStringList& log)
        : m_name(std::move(name)), m_word(std::move(word)), m_target(std::move(target)), m_point(point),
          m_log(log)
    {
    }
    // The word is claimed only when it matches and an action is present; the parameters are kept
    // for the test to inspect.
    void DemoCommand(IQpDemoPlayer*, const QString& word, bool& handled, TQpDemoScriptUserAction* action,
                     const TQpDemoParams& params) override
    {
        m_log.append(m_name + QLatin1Char(':') + word);
        if (word == m_word && action) {
            handled = true;
            Params = params;
        }
    }
    // Scripts write "Image" yet match "IMAGE", so target names reach modules upper-cased.
    void DemoPoint(IQpDemoPlayer*, const TQpDemoParams& params, bool& handled, QPoint& point) override
    {
        m_log.append(m_name + QStringLiteral(":point"));
        if (DemoTargetName(params) == m_target) {
            handled = true;
            point = m_point;
        }
    }
    void DemoRecordStart(IQpDemoPlayer*) override {}
    void DemoRecordStop(IQpDemoPlayer*) override {}
    TQpDemoParams Params;

private:
    QString m_name, m_word, m_target;
    QPoint m_point;
    QStringList& m_log;
};

class TFakePlayer : public IQpDemoPlayer, public IQpDemoScriptPlayer
{
public:
    explicit TFakePlayer(const TQpDemoDispatch& dispatch) : m_dispatch(dispatch) {}
    void RecordLine(const QString&) override {}
    bool ShowMessages() const override { return false; }
    void Error(const QString& text) override { Errors.append(text); }
    bool HandleCommand(TQpDemoScriptUserAction& action) override
    {
        return m_dispatch.HandleCommand(this, action);
    }
    QStringList Errors;

private:
    const TQpDemoDispatch& m_dispatch;
};

// Runs one line through a single Step. Errors build up across calls, so callers clear them when
// they need a fresh list.
QStringList RunLine(TFakePlayer& player, const char* line)
{
    const std::unique_ptr<TQpDemoScriptAction> action = CreateDemoAction(&player, QString::fromUtf8(line));
    action->Step();
    EXPECT_TRUE(action->IsDone()) << line;
    return player.Errors;
}

TEST(DemoDispatch, TableFirstThenModulesInOrder)
{
    QStringList log;
    TFakeModule first("first", "SHARED", "KNOB", QPoint(1, 2), log);
    TFakeModule second("second", "SECONDWORD", "IMAGE", QPoint(30, 40), log);
    TQpDemoDispatch dispatch([&] { return std::vector<IQpDemoSupport*>{&first, &second}; });
    QStringList calls;
    int integer = -1;
    std::uint32_t colour = 0;
    std::vector<bool> switches;
    // Table names ignore case. The second "Shared" is a duplicate, and the first entry is the one
    // called.
    dispatch.AddDemoProcedure("shared", [&] { calls.append("table"); });
    dispatch.AddDemoProcedure("Shared", [&] { calls.append("second entry"); });
    dispatch.AddDemoInteger("SepBlur", 2, [&](int value) { integer = value; });
    dispatch.AddDemoColor("SepColor", 0xFF, [&](std::uint32_t value) { colour = value; });
    dispatch.AddDemoBoolean("SepShow", true, [&](bool value) { switches.push_back(value); });
    dispatch.AddDemoNotify("SepNotify", nullptr,
                           [&](QObject* sender) { calls.append(sender ? "sender" : "none"); });
    TFakePlayer player(dispatch);

    // A word in the table never reaches a module, and the first entry of a name wins.
    RunLine(player, "shared");
    EXPECT_EQ(calls, QStringList({"table"}));
    EXPECT_TRUE(log.isEmpty());
    RunLine(player, "SecondWord 'a', 2.5");
    // Modules are asked in provider order: "first" sees the word and declines before "second"
    // claims it.
    EXPECT_EQ(log, QStringList({"first:SECONDWORD", "second:SECONDWORD"}));
    ASSERT_EQ(second.Params.size(), 2u);
    EXPECT_EQ(second.Params[0].Text, "a");
    EXPECT_FALSE(second.Params[0].Numeric);
    EXPECT_TRUE(second.Params[1].Numeric);
    EXPECT_EQ(second.Params[1].Number, 2.5);
    EXPECT_TRUE(player.Errors.isEmpty());

    const struct
    {
        const char* Line;
        int Integer;
        std::uint32_t Colour;
    } values[] = {{"SepBlur", 2, 0},
                  {"SepBlur 3.5", 4, 0},
                  {"SepBlur x", 2, 0},
                  {"SepColor 255", 2, 255},
                  {"SepColor", 2, 0xFF}};
    for (const auto& c : values) {
        RunLine(player, c.Line);
        EXPECT_EQ(integer, c.Integer) << c.Line;
        EXPECT_EQ(colour, c.Colour) << c.Line;
    }
    for (const char* line : {"SepShow", "SepShow 0", "SepShow 2", "SepShow yes", "SepShow true"})
        RunLine(player, line);
    // No argument gives the default true, 0 gives false and any other number gives true. "yes"
    // gives false and only "true" among the words gives true.
    EXPECT_EQ(switches, std::vector<bool>({true, false, true, false, true}));
    RunLine(player, "SepNotify");
    // The notify entry was registered with a null sender, which it passes on.
    EXPECT_EQ(calls.last(), "none");
    EXPECT_TRUE(player.Errors.isEmpty());

    // A number beyond 32 bits is refused before it reaches the setter.
    EXPECT_EQ(RunLine(player, "SepBlur 1E20"), QStringList({"Invalid arguments."}));
    // The refused line leaves the earlier value 2 in place.
    EXPECT_EQ(integer, 2);
    player.Errors.clear();
    log.clear();
    EXPECT_EQ(RunLine(player, "NoSuchWord 1"), QStringList({"Unknown command: \"NOSUCHWORD\""}));
    EXPECT_EQ(log, QStringList({"first:NOSUCHWORD", "second:NOSUCHWORD"}));
}

// Widgets need a QApplication. One is made only if none exists and is destroyed with the
// unique_ptr at the end.
TEST(DemoDispatch, NamedPointsFromTargetsThenModules)
{
    int argc = 1;
    char name[] = "demo_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    if (!QApplication::instance())
        application = std::make_unique<QApplication>(argc, argv);

    QStringList log;
    TFakeModule first("first", "", "KNOB", QPoint(1, 2), log);
    TFakeModule second("second", "", "IMAGE", QPoint(30, 40), log);
    TQpDemoDispatch dispatch([&] { return std::vector<IQpDemoSupport*>{&first, &second}; });
    QWidget window;
    window.setGeometry(100, 50, 200, 100);
    auto* knob = new QWidget(&window);
    knob->setGeometry(10, 20, 41, 21);
    window.show();
    dispatch.AddDemoButton("Knob", knob, [] {});
    TFakePlayer player(dispatch);

    TQpDemoScriptParams params;
    QPoint point;
    ASSERT_TRUE(params.Parse("knob"));
    ASSERT_TRUE(dispatch.ResolvePoint(&player, params, point));
    // The knob is 41 × 21, so its centre by integer division is (20, 10). A table hit leaves the
    // modules unasked.
    EXPECT_EQ(point, knob->mapToGlobal(QPoint(20, 10)));
    EXPECT_TRUE(log.isEmpty());

    ASSERT_TRUE(params.Parse("Image, 120, 80"));
    ASSERT_TRUE(dispatch.ResolvePoint(&player, params, point));
    EXPECT_EQ(point, QPoint(30, 40));
    // A name that is not in the table goes to the modules in order.
    EXPECT_EQ(log, QStringList({"first:point", "second:point"}));

    // A toolbar item points at its button while the toolbar shows; a hidden one is passed over.
    auto* toolbar = new QToolBar(&window);
    QAction* zoom = toolbar->addAction("Zoom");
    toolbar->setGeometry(0, 60, 150, 30);
    toolbar->show();
    dispatch.AddDemoComponent("Zoom", zoom);
    ASSERT_TRUE(params.Parse("zoom"));
    // A registered action resolves to the centre of its toolbar button.
    ASSERT_TRUE(dispatch.ResolvePoint(&player, params, point));
    const QWidget* button = toolbar->widgetForAction(zoom);
    EXPECT_EQ(point, button->mapToGlobal(QPoint(button->width() / 2, button->height() / 2)));
    toolbar->hide();
    log.clear();
    // With the toolbar hidden the table entry is skipped, and neither module knows ZOOM.
    EXPECT_FALSE(dispatch.ResolvePoint(&player, params, point));
    EXPECT_EQ(log, QStringList({"first:point", "second:point"}));

    ASSERT_TRUE(params.Parse("Nowhere"));
    EXPECT_FALSE(dispatch.ResolvePoint(&player, params, point));

    // A target that is gone is passed over.
    delete knob;
    ASSERT_TRUE(params.Parse("KNOB"));
    // After the knob is deleted its table entry no longer answers, so the first module's KNOB
    // point is used.
    ASSERT_TRUE(dispatch.ResolvePoint(&player, params, point));
    EXPECT_EQ(point, QPoint(1, 2));
}

} // namespace
