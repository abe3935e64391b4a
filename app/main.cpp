// Program entry: the shell runs the start-up, the message loop and the
// shutdown; the subsystems' commands are attached once the data module exists.
#include "shell/ui/Startup.h"
#include "simulation/ui/SimulationCommands.h"

int main(int argc, char** argv) {
  AddCommandAttacher(AttachSimulationCommands);
  return RunProgram(argc, argv);
}
