// korva-grn with a progress line that appears at the first depth row and is
// redrawn at every one, for the test that looks for it on a terminal (the
// installed program shows it only for runs of more than two seconds).
#include "app/grn_program.hpp"

int main(int argc, char** argv) { return korva::grn_program(argc, argv, {0, 0, 0.0}); }
