#include "engine/run_state.h"

#include "engine/circuit.h"

namespace ams {

RunState::RunState(const Circuit &circuit)
    : lu(std::make_unique<SparseLu>(circuit.pattern, [named = &circuit](int unknown) { return named->label(unknown); }))
{
}

} // namespace ams
