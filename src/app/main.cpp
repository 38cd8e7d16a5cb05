/*
 * Hands the process arguments to the game's own main and returns its exit code.
 */
#include "app/app.h"

int main(int argc, char** argv) { return tq::app::main(argc, argv); }
