/*
 * A reset assigns a default-constructed record, restoring every field's initial value.
 */
#include "textio/run_state.h"

RunState runState;

void ResetRunState() { runState = RunState{}; }
