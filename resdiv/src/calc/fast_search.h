// The fast search: exactly the console and report bytes of
// SearchDividersReference (and its exit, should a pair trap), in a fraction
// of its time.
//
// Rows (one upper candidate each) are computed ahead by worker threads with
// floating-point exceptions masked and written strictly in order by the
// calling thread.  A row whose pairs raised an exception flag stops at its
// first such pair, which the writer evaluates again with traps live, after
// everything before it has been written: the run then ends exactly where the
// reference ends.  The work ahead has a fixed budget, taken before the search
// starts (rings of 4.5 MB at most in all, and a row's pairs per thread): the search
// allocates nothing, and the rows' bytes ahead stay bounded however many
// pairs are accepted.  Workers that cannot be started leave their share to the
// calling thread, which can do it all alone.
//
// Each row is computed as calc/pruning.h sets out: pruned, uniform or
// exhaustive, as the parameters and the set allow.
//
//   10 5 0.02 35 0.125 1000 100 on two cores: pruned rows, 64 to a block, so
//   229 blocks for the 14,640 rows; one worker beside the writer, and 4
//   slots for the blocks not yet written, each with a ring of its own.
#pragma once

#include <cstdint>

#include "calc/candidates.h"
#include "calc/parameters.h"
#include "calc/reference_search.h"

// The search the tool runs: the bytes of SearchDividersReference.
void SearchDividers(const Parameters& p, const Txset& set, SearchOutput out);

// Test seam: the pipeline's turns that only timing reaches otherwise, made
// to order, so that a test can compare their bytes with the reference's.
// Set before SearchDividers; unset (the tool's case) it costs one test of a
// pointer per record and per claim.  Its callbacks run on the pipeline's
// threads: whatever they share must be safe to touch from there.
struct PipelineProbe {
  enum class Record : uint8_t { kProgress, kPair, kTrap, kBlockEnd };
  int workers = -1;  // workers to start; -1: one per usable core but one, as the tool does
  void* context = nullptr;
  // Whether a producer (the writer itself, or a worker) may claim block now;
  // called with the pipeline's lock held.  Null: every block.
  bool (*mayClaim)(void* context, int32_t block, bool writer) = nullptr;
  // Whether the writer, computing a block, finds its ring full before this
  // record of row `row` (lower: the pair's lower index; -1 for a progress
  // line or a block's end): the block then pauses right there, to be resumed
  // by whichever producer claims it next.  Null: never.
  bool (*ringFullAt)(void* context, Record record, int32_t row, int32_t lower) = nullptr;
  // Told when a worker finds the ring of block full and waits for the writer.
  void (*waitsForRoom)(void* context, int32_t block) = nullptr;
  // Called by the writer before it writes anything of block; it may hold the
  // writer there.
  void (*beforeWriting)(void* context, int32_t block) = nullptr;
};
extern const PipelineProbe* pipelineProbe;
