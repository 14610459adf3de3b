// lampwright-plan FILE: writes the one-year reading plan the door ships.
#include <fstream>
#include <iostream>

#include "tools/one_year_plan.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lampwright-plan FILE\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << one_year_plan::Text(365);
  out.close();
  if (!out) {
    std::cerr << "lampwright-plan: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
