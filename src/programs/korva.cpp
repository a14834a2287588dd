// korva: static deformation from slip on buried rectangular faults.
#include "app/korva_program.hpp"

int main(int argc, char** argv) { return korva::korva_program(argc, argv); }
