/*
 * Runs the whole calculation with SearchDividers as its search.
 */
#include "calc/run.h"
#include "calc/search.h"

int main() { RunResdiv(SearchDividers); }
