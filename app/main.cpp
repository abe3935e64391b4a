// Program entry: the shell runs the start-up, the message loop and the shutdown.
#include "shell/ui/Startup.h"
#include "simulation/ui/SimulationCommands.h"

int main(int argc, char** argv) {
  AddMainFormSetup(AttachSimulationCommands);
  return RunProgram(argc, argv);
}
