/*
 * Runs the basisSwap demo's Viewer through the shared runDemo.
 */
#include "DemoMain.h"
#include "Viewer.h"

int main(int argc, char** argv) { return runDemo<Viewer>(argc, argv, "basisSwap"); }
