// PROFGEN: creates or updates one profile file from an RC script and an update script.
#include "profgen/messages.h"
#include "profgen/profgen_driver.h"

int main(int argc, char** argv) {
  return PrintRun(RunProfgen(argc, argv));
}
