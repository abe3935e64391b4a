// Program entry: the shell runs the start-up, the message loop and the shutdown.
#include "dobby/TechDobbyCommands.h"
#include "shell/ui/Startup.h"

int main(int argc, char** argv) {
  AddMainFormSetup(AttachTechDobbyCommands);
  return RunProgram(argc, argv);
}
