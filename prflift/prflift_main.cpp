#include "prflift/prflift.h"

using namespace profkit;

int main(int argc, char** argv) {
  return Prflift_Run(argc, argv);
}
