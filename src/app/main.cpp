// The tessmar program entry.
#include "app/lib.hpp"

int main(int argc, char** argv) { return tessmar::app::run(argc, argv); }
