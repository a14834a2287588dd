// korva with a progress line that appears at the first station finished and
// is redrawn at every one, for the test that looks for it on a terminal: the
// installed program shows it only for runs of more than two seconds, and
// nothing in its environment or command line can change that.
#include "app/korva_program.hpp"

int main(int argc, char** argv) { return korva::korva_program(argc, argv, {0, 0, 0.0}); }
