// resdiv with the straightforward search: the reference the fast search is
// compared with, byte for byte and in speed.  Not installed.
#include "calc/reference_search.h"
#include "calc/run.h"

int main() { RunResdiv(SearchDividersReference); }
