// resdiv with the straightforward search: the reference the fast search is
// compared with, byte for byte and in speed.  Not installed.
#include "calc/run.h"
#include "calc/search.h"

int main() { RunResdiv(SearchDividersReference); }
