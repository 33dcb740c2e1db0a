// pelmora-sim's entry: the program of sim_main.cpp, on one rank alone.
#include "tools/commands.h"

int main(int argc, char** argv) { return pel::simMain(argc, argv, pel::aloneRanks()); }
