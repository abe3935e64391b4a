// Writes the standard colour profile that the program installs with its
// resources: make-standard-profile <output file>.
#include <cstdio>

#include "colour/StandardProfile.h"
#include "platform/Files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.cmp>\n", argv[0]);
    return 2;
  }
  if (!WriteFileAtomic(argv[1], MakeStandardProfileBytes())) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
