/*
 * Starts the program by handing SearchDividers to RunResdiv as its search.
 */
#include "calc/fast_search.h"
#include "calc/run.h"

int main() { RunResdiv(SearchDividers); }
