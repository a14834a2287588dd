// korva-grn: Green-function tables of a layered half-space for the layered
// route of korva.
#include "app/grn_program.hpp"

int main(int argc, char** argv) { return korva::grn_program(argc, argv); }
