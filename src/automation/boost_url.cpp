// Boost.URL's compiled part: Debian ships it as headers only, so the program
// builds it once, here.
#include <boost/url/src.hpp>
