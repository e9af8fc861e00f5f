/*
 * Sets up the solver state for a circuit, which must stay alive while the solver can still ask it
 * for labels.
 */
#include "engine/run_state.h"

#include "common/cores.h"
#include "engine/circuit.h"

namespace ams {

RunState::RunState(const Circuit &circuit, size_t threads)
    : threads(threads ? threads : available_cores()),
      lu(std::make_unique<SparseLu>(circuit.pattern,
                                    [named = &circuit](int unknown) { return named->label(unknown); })),
      dependence(estimate_dependence(circuit))
{
}

} // namespace ams
