// The adjustment tool's live preview on the 12-megapixel photograph, offscreen but with its real editor,
// view and frame: Start (the reduced working copy and the first pass), and one slider move through to the
// repainted view at fit zoom, for a tone-table type and for saturation.

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "framework/MainForm.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"
#include "framework/ToolPanelModule.h"
#include "tools/adjustment/AdjustmentFrame.h"
#include "tools/adjustment/AdjustmentTool.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>
#include <QTemporaryDir>

#include <memory>

namespace {

// One editor with the adjustment tool and the photograph open at fit zoom.
class TBench
{
public:
    static TBench& Instance()
    {
        static TBench bench;
        return bench;
    }
    bool Ok() const { return m_ok; }
    TQpAdjustmentTool& Tool() { return *m_tool; }
    TQpGraphicsView& View() { return *m_view; }

private:
    TBench()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "tools_adjustment_bench";
        static char* argv[] = {arg0, nullptr};
        m_qt = std::make_unique<QApplication>(argc, argv);
        framework::SetMessageBoxHook([](const QString&, const QString&, int) { return framework::kIdOk; });
        if (!m_dir.isValid())
            return;
        m_application = std::make_unique<TQpApplication>();
        m_application->SetSettingsFileName(m_dir.filePath("cfg/Velmora.cfg"));
        TQpGraphicsEditor* editor = nullptr;
        m_application->CreateModule(editor);
        TQpToolPanelModule* panel = nullptr;
        m_application->CreateModule(panel);
        m_application->CreateModule(m_tool);
        MainForm->resize(1280, 900);
        MainForm->show();
        QCoreApplication::processEvents();
        TQpDocument* document = nullptr;
        const QString photo = QString(VELMORA_TESTDATA_DIR) + "/photos/dragonfly_12mp.jpg";
        if (!editor->OpenFile(photo, document, false) || !document)
            return;
        editor->SetActiveTool(m_tool);
        m_view = editor->ActiveView();
        if (!m_view)
            return;
        QCoreApplication::processEvents();
        m_view->BestFit();
        m_ok = true;
    }

    std::unique_ptr<QApplication> m_qt;
    QTemporaryDir m_dir;
    std::unique_ptr<TQpApplication> m_application;
    TQpAdjustmentTool* m_tool = nullptr;
    TQpGraphicsView* m_view = nullptr;
    bool m_ok = false;
};

void BM_AdjustmentStart12MP(benchmark::State& state)
{
    TBench& bench = TBench::Instance();
    if (!bench.Ok()) {
        state.SkipWithError("photograph missing");
        return;
    }
    bench.Tool().SetType(0);
    for (auto _ : state) {
        bench.Tool().Start();
        state.PauseTiming();
        bench.Tool().Cancel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdjustmentStart12MP)->Unit(benchmark::kMillisecond);

// From the slider's new position to the view's repainted client area; arg 0 brightness, 3 saturation.
void BM_AdjustmentSliderToView12MP(benchmark::State& state)
{
    TBench& bench = TBench::Instance();
    if (!bench.Ok()) {
        state.SkipWithError("photograph missing");
        return;
    }
    bench.Tool().SetType(static_cast<int>(state.range(0)));
    bench.Tool().Start();
    QSlider* slider = bench.Tool().Frame()->RedSlider;
    TQpGraphicsView& view = bench.View();
    int value = 0;
    for (auto _ : state) {
        value = value == 20 ? -20 : 20;
        slider->setValue(value);
        benchmark::DoNotOptimize(view.Render(QRegion(view.ClientRect())).constBits());
    }
    bench.Tool().Cancel();
}
BENCHMARK(BM_AdjustmentSliderToView12MP)->Arg(0)->Arg(3)->ArgName("type")->Unit(benchmark::kMillisecond);

} // namespace
