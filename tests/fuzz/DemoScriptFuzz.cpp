// Feeds arbitrary bytes to the demonstration script reader as a .dsc file would reach it, then plays the
// script on paper: every line expanded by the language, every queued or plain line parsed into its
// action with its arguments read every way the player reads them.
#include "demo/script/QpDemoLanguage.h"
#include "demo/script/QpDemoScript.h"
#include "demo/script/QpDemoScriptActions.h"

#include <cstddef>
#include <cstdint>

namespace {

class TPaperPlayer : public IQpDemoScriptPlayer
{
public:
    void Error(const QString&) override {}
    bool HandleCommand(TQpDemoScriptUserAction& action) override { return action.Word().size() % 2 == 0; }
};

void Run(TPaperPlayer& player, const QString& line)
{
    QString error;
    std::unique_ptr<TQpDemoScriptAction> action = CreateDemoAction(&player, line, &error);
    if (!action)
        return;
    for (int i = 0; i < 16 && !action->IsDone(); ++i)
        action->Step();
    action->Step();
    if (auto* balloon = dynamic_cast<TQpDemoScriptBalloonAction*>(action.get())) {
        (void)balloon->TextKind();
        (void)balloon->DisplayMilliseconds();
        (void)balloon->Placement();
    } else if (auto* pause = dynamic_cast<TQpDemoScriptPauseAction*>(action.get())) {
        (void)pause->Milliseconds();
    } else if (auto* move = dynamic_cast<TQpDemoScriptMouseToAction*>(action.get())) {
        (void)move->Target();
    } else if (auto* speed = dynamic_cast<TQpDemoScriptMouseSpeedAction*>(action.get())) {
        (void)speed->Speed();
    }
    for (int i = 0; i < action->Params().Count(); ++i) {
        (void)action->Params().Text(i);
        (void)action->Params().Rounded(i, INT32_MIN, INT32_MAX);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TQpDemoScript script;
    script.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    (void)script.GetTitle(1031, 1033, nullptr);
    (void)script.SaveToBytes();
    const QStringList& lines = script.Commands();
    TPaperPlayer player;
    TQpDemoLanguage language;
    // Each directive is bounded; a script of many large ones only takes long to play, which a player
    // does one tick a line, so the paper run stops after a budget of lines.
    int budget = 300000;
    for (int index = 0; index < lines.size() && budget > 0; ++index) {
        if (language.Expand(lines, index)) {
            for (; !language.IsEmpty() && budget > 0; --budget)
                Run(player, language.Pop());
            index = language.ContinuationIndex();
        } else {
            Run(player, lines[index]);
            --budget;
        }
    }
    return 0;
}
