// The tessmar program entry.
#include "lib.hpp"

int main(int argc, char** argv) { return tessmar::run(argc, argv); }
