// Entry points of the hydraulic structures for the boundary-flow stage: the
// flows of spillways, gates and pipes, the dissolved oxygen below a spillway
// or gate, the switching rule of a pump and the step-start save of the pipe
// state. Flows are m^3/s, positive from a device's upstream segment to its
// downstream segment; levels are m; concentrations g/m^3.
#pragma once

#include "state/model_state.hpp"

namespace kv {
struct Run;

// The kind argument of gas_below_structure.
inline constexpr integer SPILLWAY_KIND = 0;
inline constexpr integer GATE_KIND = 1;

// SPILLWAY_FLOW_RATE of every spillway from the water levels on its two sides,
// its crest and its free and submerged laws.
void spillway_flow(ModelState& s);
// GATE_FLOW_RATE of every gate from the water levels, the opening and sill in
// force (GATE_OPENING, GATE_SILL) and its orifice and weir laws.
void gate_flow(ModelState& s);

// The dissolved oxygen below spillway (kind SPILLWAY_KIND) or gate (any other
// kind) `device` for water at `temperature` (deg C): `concentration` holds on
// entry the oxygen of the water reaching the device and on return that below
// it. Reads the device's gas equation, coefficients and flow and
// ALTITUDE_PRESSURE_FACTOR, which the caller sets first. Changes no state.
void gas_below_structure(const ModelState& s, integer kind, integer device, real temperature,
                         real& concentration);

// PIPE_FLOW_RATE of every pipe over the step DLT, from the water levels at its
// ends and the pipe state kept between steps, which it advances. `iteration`
// is NIT (0: the first step of the run), `day` is JDAY for the warnings
// written to "culvert.wrn".
void pipe_flow(Run& run, integer iteration, real day);
// Copies the pipe state into its step-start copies (node tables, values,
// per-pipe flags), which the time-step control puts back when it repeats the
// step. Called before pipe_flow in every attempt of a step.
void save_pipe_step_start(ModelState& s);

// Whether pump `jp` runs in this step: JDAY lies in its operating period, its
// flow is above 0 and the water surface at its intake is above its switch-off
// level and at or above its switch-on level. A pump keeps no memory of the
// last step. Its flow is then PUMP_PARAMETER_6.
bool pump_runs(const ModelState& s, integer jp);

}  // namespace kv
