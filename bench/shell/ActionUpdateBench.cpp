// The idle pass over every main-window action, with a state handler on each
// as the commands will attach them, against the same decisions made on
// plain flags: the cost of the actions themselves. It must stay far below a
// millisecond, since it runs each time the program becomes idle.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "frame/ui/MainActions.h"

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "shell_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return &app;
}

struct TProgramState {
  bool jacquard = false;
  int colourway = 1, colourways = 3;
  bool fabric = true;
};

void IdlePassOverAllActions(benchmark::State& state) {
  App();
  QWidget owner;
  TMainActions actions(&owner);
  TProgramState program;
  int i = 0;
  for (QAction* a : actions.All()) {
    const int kind = i++ % 3;
    actions.Attach(a->objectName().toStdString(), [](QAction*) {});
    actions.AttachUpdate(a->objectName().toStdString(), [&program, kind](QAction* act) {
      if (kind == 0) act->setEnabled(program.fabric && !program.jacquard);
      else if (kind == 1) act->setEnabled(program.colourway < program.colourways - 1);
      else act->setEnabled(program.fabric);
    });
  }
  for (auto _ : state) {
    actions.RunUpdates();
    program.jacquard = !program.jacquard;  // half the states change each pass
  }
  state.SetItemsProcessed(state.iterations() * actions.Count());
}
BENCHMARK(IdlePassOverAllActions)->Unit(benchmark::kMicrosecond);

// The same pass with the print and picture commands' rules in place of
// theirs: the direct prints follow "Save As" and the print in progress, the
// six printer profiles their file name. It must stay within 1.5 times the
// pass above.
void IdlePassWithPrintRules(benchmark::State& state) {
  App();
  QWidget owner;
  TMainActions actions(&owner);
  TProgramState program;
  std::array<std::string, 6> profiles{"printer.cmp", "", "photo.cmp", "", "", ""};
  bool printing = false;
  QAction* saveAs = actions.Find("ActSaveAs");
  int i = 0;
  for (QAction* a : actions.All()) {
    const int kind = i++ % 3;
    const std::string name = a->objectName().toStdString();
    actions.Attach(name, [](QAction*) {});
    if (name == "ActprintFullsize" || name == "ActPrintOnOnePage" || name == "actPrintMultipage3D" ||
        name == "ActBrouillon") {
      actions.AttachUpdate(name, [saveAs, &printing](QAction* act) { act->setEnabled(saveAs->isEnabled() && !printing); });
    } else if (name.rfind("ActionProfile", 0) == 0) {
      const int index = name.back() - '1';
      actions.AttachUpdate(name, [&profiles, index](QAction* act) { act->setEnabled(!profiles[std::size_t(index)].empty()); });
    } else {
      actions.AttachUpdate(name, [&program, kind](QAction* act) {
        if (kind == 0) act->setEnabled(program.fabric && !program.jacquard);
        else if (kind == 1) act->setEnabled(program.colourway < program.colourways - 1);
        else act->setEnabled(program.fabric);
      });
    }
  }
  for (auto _ : state) {
    actions.RunUpdates();
    program.jacquard = !program.jacquard;
    printing = !printing;
  }
  state.SetItemsProcessed(state.iterations() * actions.Count());
}
BENCHMARK(IdlePassWithPrintRules)->Unit(benchmark::kMicrosecond);

// Reference: the same decisions written into plain flags.
void SameDecisionsOnPlainFlags(benchmark::State& state) {
  TProgramState program;
  std::vector<char> enabled(310);
  for (auto _ : state) {
    for (std::size_t i = 0; i < enabled.size(); ++i) {
      int kind = int(i % 3);
      enabled[i] = kind == 0 ? (program.fabric && !program.jacquard)
                   : kind == 1 ? (program.colourway < program.colourways - 1)
                               : program.fabric;
    }
    benchmark::DoNotOptimize(enabled.data());
    program.jacquard = !program.jacquard;
  }
  state.SetItemsProcessed(state.iterations() * int64_t(enabled.size()));
}
BENCHMARK(SameDecisionsOnPlainFlags)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
