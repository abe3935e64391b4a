// Program entry: the shell runs the start-up, the message loop and the shutdown.
#include "shell/ui/Startup.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
