// The cost of one keystroke in the project editor's name field, by the length of the name already
// typed (0 to 10,000 characters): the editor must stay responsive for a name far over the limit.
// Each iteration types one character and deletes it again, so the length stays put; the time
// includes the field's own text layout and the editor's check of the trimmed name.
// Usage: EditorTypingBenchmark [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "ui/ProjectEditor.h"

namespace vormelo {
namespace {

void keystrokeAtLength(benchmark::State& state) {
    ProjectEditor editor(ProjectDraft::newProject(), [](const std::string&, const std::string&) {});
    editor.show();
    auto* field = editor.findChild<QLineEdit*>();
    field->setText(QString(static_cast<qsizetype>(state.range(0)), QLatin1Char('x')));
    field->end(false);
    for (auto _ : state) {
        QTest::keyClick(field, 'y');
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    if (field->text().size() != state.range(0))
        state.SkipWithError("the name changed length");
    // Two keystrokes per iteration.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(keystrokeAtLength)
    ->Arg(0)
    ->Arg(64)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vormelo

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
