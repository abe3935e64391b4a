// Program entry: the shell runs the start-up, the message loop and the shutdown.
#include "dobby/DesignCommands.h"
#include "shell/ui/Startup.h"

int main(int argc, char** argv) {
  AddCommandAttacher(AttachDesignCommands);
  return RunProgram(argc, argv);
}
