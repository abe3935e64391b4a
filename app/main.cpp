// Program entry: the shell runs the start-up, the message loop and the shutdown.
#include "ProgramSetup.h"
#include "shell/ui/Startup.h"

int main(int argc, char** argv) {
  InstallProgramHooks();
  AddMainFormSetup(AttachProgramCommands);
  return RunProgram(argc, argv);
}
