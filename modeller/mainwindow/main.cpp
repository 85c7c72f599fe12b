/*
 * Passes the command line to runModeller, whose result becomes the exit code.
 */
#include "startup.h"

int main(int argc, char** argv) {
    return runModeller(argc, argv);
}
