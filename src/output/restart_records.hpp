// The records of the restart file and the order of their items: one list
// that the writer (restart_output), the reader (read_restart_file) and the
// checks of a file's value counts all walk, so they cannot disagree.
//
// Each record is a free-format record; an array item is written whole, every
// element of its extent in storage order (the first index fastest). Records
// 1 to 12 hold the step counters, schedules, clock, balances, boundary
// volumes, surface position, ice cover and cell fields. The records after
// them carry the rest of what a continued run needs to go on exactly as the
// run that wrote the file would have: the state that a step reads from the
// steps before it and that the start-up of a continued run would clear or
// rebuild otherwise. The reader restores records 1 to 12 at once and every
// record again at the end of the start-up (restore_restart_state), after the
// stages that would clear or recompute them.
//
// A visitor has begin_record(n), end_record() and item(x) for a scalar
// (integer&, real&, logical&) or an array (ArrayRef of integer, real or
// logical); ElementVisitor turns the items into their elements.
#pragma once

#include "state/model_state.hpp"

namespace kv::output {

// A visitor that takes every item element by element in storage order:
// Derived has begin_record(int), end_record() and value(x) for x an integer,
// real or logical of the state.
template <class Derived>
class ElementVisitor {
 public:
  void item(integer& x) { self().value(x); }
  void item(real& x) { self().value(x); }
  void item(logical& x) { self().value(x); }
  template <class T, int R>
  void item(const ArrayRef<T, R>& a) {
    for (T& x : a) self().value(x);
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

// The last record of the first part, put into the state as soon as it is
// read, and the last record of all.
inline constexpr int RESTART_FIRST_PART_RECORDS = 12;
inline constexpr int RESTART_LAST_RECORD = 21;

template <class Visitor>
void visit_restart_records(ModelState& s, Visitor& v) {
  // 1. Step counters and the cells that limited the step.
  v.begin_record(1);
  v.item(s.NIT);
  v.item(s.NV);
  v.item(s.KMIN);
  v.item(s.IMIN);
  v.item(s.KLIM);
  v.item(s.ILIM);
  v.end_record();

  // 2. The date indices of the schedules.
  v.begin_record(2);
  v.item(s.DLT_DATE_INDEX);
  v.item(s.SNAPSHOT_DATE_INDEX);
  v.item(s.TIME_SERIES_DATE_INDEX);
  v.item(s.VECTOR_DATE_INDEX);
  v.item(s.PROFILE_DATE_INDEX);
  v.item(s.CONTOUR_DATE_INDEX);
  v.item(s.SPREADSHEET_DATE_INDEX);
  v.item(s.RESTART_DATE_INDEX);
  v.item(s.SCREEN_DATE_INDEX);
  v.item(s.GRID_TEXT_DATE_INDEX);
  v.end_record();

  // 3. The clock and the time steps.
  v.begin_record(3);
  v.item(s.JDAY);
  v.item(s.DAY_NUMBER);
  v.item(s.YEAR);
  v.item(s.MODEL_TIME_SECONDS);
  v.item(s.WATERBODY_SAVED_VALUE);
  v.item(s.DLT);
  v.item(s.DLTAV);
  v.item(s.DLT_UNCUT);
  v.item(s.MINDLT);
  v.item(s.JDMIN);
  v.item(s.DLT_LIMIT);
  v.end_record();

  // 4. The next output days.
  v.begin_record(4);
  v.item(s.SNAPSHOT_NEXT_DATE);
  v.item(s.NEXT_TIME_SERIES_DAY);
  v.item(s.PROFILE_NEXT_DATE);
  v.item(s.CONTOUR_NEXT_DATE);
  v.item(s.VECTOR_NEXT_DATE);
  v.item(s.NEXT_RESTART_DAY);
  v.item(s.SCREEN_NEXT_DATE);
  v.item(s.SPREADSHEET_NEXT_DATE);
  v.item(s.GRID_TEXT_NEXT_DATE);
  v.end_record();

  // 5. The water and mass balances.
  v.begin_record(5);
  v.item(s.VOLUME_INFLOW);
  v.item(s.VOLUME_OUTFLOW);
  v.item(s.VOLUME_UPSTREAM_HEAD);
  v.item(s.VOLUME_DOWNSTREAM_HEAD);
  v.item(s.VOLUME_PRECIPITATION);
  v.item(s.VOLUME_TRIBUTARIES);
  v.item(s.VOLUME_DISTRIBUTED_TRIBUTARY);
  v.item(s.VOLUME_WITHDRAWALS);
  v.item(s.VOLEV);
  v.item(s.VOLSBR);
  v.item(s.MASS_BALANCE_TEMPORAL);
  v.item(s.VOLTR);
  v.item(s.VOLSR);
  v.end_record();

  // 6. The heat balance.
  v.begin_record(6);
  v.item(s.HEAT_EVAPORATION);
  v.item(s.HEAT_PRECIPITATION);
  v.item(s.HEAT_TRIBUTARIES);
  v.item(s.HEAT_DISTRIBUTED_TRIBUTARY);
  v.item(s.HEAT_WITHDRAWALS);
  v.item(s.HEAT_UPSTREAM_HEAD);
  v.item(s.HEAT_DOWNSTREAM_HEAD);
  v.item(s.HEAT_INFLOW);
  v.item(s.HEAT_OUTFLOW);
  v.item(s.HEAT_SURFACE_EXCHANGE);
  v.item(s.HEAT_SURFACE_TERM_B);
  v.item(s.HEAT_ICE);
  v.item(s.ESBR);
  v.item(s.ETBR);
  v.item(s.BRANCH_REAL_RESTART_A);
  v.end_record();

  // 7. The per-layer volumes through the branch ends in the last step.
  v.begin_record(7);
  v.item(s.UPSTREAM_LAYER_HEAT_VOLUME);
  v.item(s.DOWNSTREAM_LAYER_HEAT_VOLUME);
  v.item(s.UPSTREAM_LAYER_CONSTITUENT_VOLUME);
  v.item(s.DOWNSTREAM_LAYER_CONSTITUENT_VOLUME);
  v.item(s.UPSTREAM_LAYER_VOLUME);
  v.item(s.DOWNSTREAM_LAYER_VOLUME);
  v.end_record();

  // 8. The water surface with its step-start copies.
  v.begin_record(8);
  v.item(s.Z);
  v.item(s.SEGMENT_RESTART_REAL_C);
  v.item(s.ELWS);
  v.item(s.SEGMENT_RESTART_REAL_A);
  v.item(s.RESTART_CARRIED_VALUE);
  v.end_record();

  // 9. The surface layers with their step-start copies.
  v.begin_record(9);
  v.item(s.KT);
  v.item(s.SEGMENT_SURFACE_LAYER);
  v.item(s.SEGMENT_RESTART_INT_A);
  v.item(s.SEGMENT_RESTART_REAL_B);
  v.end_record();

  // 10. The ice cover.
  v.begin_record(10);
  v.item(s.ICE_COVERED);
  v.item(s.ICETH);
  v.end_record();

  // 11. Velocities and viscosity with their step-start copies.
  v.begin_record(11);
  v.item(s.HORIZONTAL_VELOCITY);
  v.item(s.VERTICAL_VELOCITY);
  v.item(s.RESTART_CELL_FIELD_1);
  v.item(s.RESTART_CELL_FIELD_2);
  v.item(s.VERTICAL_VISCOSITY);
  v.item(s.RESTART_CELL_FIELD_3);
  v.end_record();

  // 12. Temperatures, concentrations, the summed kinetic fluxes and the
  // limiting-cell counts.
  v.begin_record(12);
  v.item(s.T2);
  v.item(s.TEMPERATURE);
  v.item(s.CONSTITUENT_CONC_NEW);
  v.item(s.CONSTITUENT_CONC);
  v.item(s.CONSTITUENT_CONC_UNCLIPPED);
  v.item(s.KINETIC_FLUX_SUM);
  v.item(s.LIMITING_CELL_COUNT);
  v.end_record();

  // ---- The carried state beyond the first twelve records ----

  // 13. Run-level flags, the withdrawal-output schedule and the one-time
  // warnings and title block.
  v.begin_record(13);
  v.item(s.KINETICS_UPDATE);
  v.item(s.WITHDRAWAL_OUTPUT_DATE_INDEX);
  v.item(s.NEXT_WITHDRAWAL_OUTPUT_DAY);
  v.item(s.LAYER2_WARNING_GIVEN);
  v.item(s.FIRST_BALANCE_PENDING);
  v.item(s.FIRST_OUTPUT_PENDING);
  v.end_record();

  // 14. The step control.
  v.begin_record(14);
  v.item(s.BRANCH_STEP_INDEX);
  v.item(s.DLT_AT_STEP_START);
  v.item(s.STEP_DLT_MAXIMUM);
  v.item(s.STEP_DLT_FRACTION);
  v.item(s.ELTMJD);
  v.item(s.INTERNAL_WAVE_TERM);
  v.item(s.DIFFUSION_STEP_TERM);
  v.item(s.JOIN_BRANCH_INDEX);
  v.item(s.KLOC);
  v.item(s.ILOC);
  v.end_record();

  // 15. Hydrodynamic fields and the surface cells.
  v.begin_record(15);
  v.item(s.DENSITY);
  v.item(s.VERTICAL_SHEAR_SQUARED);
  v.item(s.VERTICAL_SHEAR_STRESS);
  v.item(s.BOTTOM_FRICTION_TERM);
  v.item(s.HORIZONTAL_MOMENTUM_ADVECTION);
  v.item(s.HORIZONTAL_MOMENTUM_DIFFUSION);
  v.item(s.HORIZONTAL_PRESSURE_GRADIENT);
  v.item(s.VERTICAL_MOMENTUM_ADVECTION);
  v.item(s.HORIZONTAL_PRESSURE_GRADIENT_NEW);
  v.item(s.SLOPE_GRAVITY_TERM);
  v.item(s.SEGMENT_WORK_B);
  v.item(s.SEGMENT_WORK_C);
  v.item(s.SEGMENT_WORK_D);
  v.item(s.SEGMENT_WORK_E);
  v.item(s.SEGMENT_WORK_F);
  v.item(s.SEGMENT_WORK_G);
  v.item(s.SEGMENT_WORK_H);
  v.item(s.SURFACE_CELL_WORK_A);
  v.item(s.SURFACE_CELL_WORK_B);
  v.item(s.SURFACE_FACE_THICKNESS);
  v.item(s.SURFACE_LAYER_THICKNESS);
  v.item(s.LAYER_BOTTOM_DEPTH);
  v.item(s.LAYER_MID_DEPTH);
  v.item(s.WB_LOWEST_SURFACE);
  v.item(s.WB_LOWEST_SURFACE_SEGMENT);
  v.item(s.ELKT);
  v.end_record();

  // 16. Heat exchange.
  v.begin_record(16);
  v.item(s.ET);
  v.item(s.CSHE);
  v.item(s.SHADE);
  v.item(s.SURFACE_HEAT_TERM_B);
  v.item(s.OUTFLOW_TEMPERATURE);
  v.item(s.BRANCH_OUTFLOW_CONC_SUM);
  v.end_record();

  // 17. Balances.
  v.begin_record(17);
  v.item(s.VOLTBR);
  v.item(s.BRANCH_SURFACE_VOLUME_CHANGE);
  v.item(s.WATERBODY_VOLUME_BALANCE_A);
  v.item(s.ETR);
  v.item(s.ESR);
  v.item(s.EV);
  v.item(s.EVAPORATION_WORK_A);
  v.item(s.WATERBODY_STEP_VALUE_A);
  v.item(s.WATERBODY_STEP_VALUE_B);
  v.end_record();

  // 18. Outputs.
  v.begin_record(18);
  v.item(s.SNAPSHOT_LINE_COUNT);
  v.item(s.GRID_PAGE_LINE_COUNT);
  v.item(s.SNAPSHOT_VOLUME_PERCENT_VALUE);
  v.item(s.SNAPSHOT_ENERGY_PERCENT_VALUE);
  v.item(s.SNAPSHOT_OUTPUT_VALUE_A);
  v.item(s.SNAPSHOT_OUTPUT_VALUE_B);
  v.item(s.SNAPSHOT_PRINT_SEGMENTS);
  v.item(s.PROFILE_OUTPUT_INDEX);
  v.item(s.OUTPUT_SETUP_INTEGER);
  v.item(s.WITHDRAWAL_OUTPUT_FLOW);
  v.item(s.WITHDRAWAL_OUTPUT_TEMPERATURE);
  v.item(s.WITHDRAWAL_OUTPUT_CONC);
  v.end_record();

  // 19. The kinetics: the sources, rates and fluxes reused by the steps
  // between two updates, the carbonate forms among the derived
  // constituents, the epiphyton and the organic sediment.
  v.begin_record(19);
  v.item(s.CONSTITUENT_SS);
  v.item(s.KINETIC_FLUX);
  v.item(s.DERIVED_CONC);
  v.item(s.ALGAL_RATE);
  v.item(s.EPIPHYTON_RATE);
  v.item(s.ALGAL_LIGHT_LIMIT);
  v.item(s.ALGAL_NITROGEN_LIMIT);
  v.item(s.ALGAL_PHOSPHORUS_LIMIT);
  v.item(s.ALGAL_SILICA_LIMIT);
  v.item(s.EPIPHYTON_LIGHT_LIMIT);
  v.item(s.EPIPHYTON_NITROGEN_LIMIT);
  v.item(s.EPIPHYTON_PHOSPHORUS_LIMIT);
  v.item(s.EPIPHYTON_SILICA_LIMIT);
  v.item(s.CBOD_DECAY_RATE);
  v.item(s.PO4_PARTITION_FRACTION_1);
  v.item(s.PO4_PARTITION_FRACTION_2);
  v.item(s.AEROBIC_SWITCH);
  v.item(s.ANOXIC_SWITCH);
  v.item(s.OXYGEN_PRESENT_SWITCH);
  v.item(s.DO_SATURATION);
  v.item(s.ALTITUDE_PRESSURE_FACTOR);
  v.item(s.CARBONATE_IONIC_STRENGTH);
  v.item(s.SEGMENT_WORK_O);
  v.item(s.EPIPHYTON_BIOMASS);
  v.item(s.EPIPHYTON_CONC);
  v.item(s.SEDIMENT_CONC);
  v.end_record();

  // 20. The pipes: the state each step starts from, with the copies a
  // rejected step falls back to; the lateral withdrawals.
  v.begin_record(20);
  v.item(s.PIPE_PREVIOUS_FLOW);
  v.item(s.PIPE_VALUE_A);
  v.item(s.PIPE_VALUE_B);
  v.item(s.PIPE_VALUE_C);
  v.item(s.PIPE_NODE_VALUE_1);
  v.item(s.PIPE_NODE_VALUE_2);
  v.item(s.PIPE_NODE_VALUE_3);
  v.item(s.PIPE_NODE_VALUE_4);
  v.item(s.PIPE_NODE_VALUE_5);
  v.item(s.PIPE_NODE_VALUE_6);
  v.item(s.PIPE_NODE_VALUE_7);
  v.item(s.PIPE_NODE_VALUE_8);
  v.item(s.PIPE_FLOW_RATE);
  v.item(s.PIPE_MAX_VELOCITY);
  v.item(s.PIPE_NO_FLOW);
  v.item(s.PIPE_FIRST_CALL);
  v.item(s.PIPE_MAX_VELOCITY_SAVED);
  v.item(s.PIPE_NO_FLOW_SAVED);
  v.item(s.PIPE_FIRST_CALL_SAVED);
  v.item(s.QWD);
  v.item(s.QSW);
  v.item(s.WITHDRAWAL_BOTTOM_LAYER);
  v.end_record();

  // 21. The grid as the layer and segment changes of the run left it: the
  // bottom layers of sloped branches, the face bottom layers, the skipped
  // segments, the cell diffusivities and volumes (those of removed segments
  // cleared), the current upstream segments and the running count of active
  // cells with its extremes.
  v.begin_record(21);
  v.item(s.BOTTOM_LAYER);
  v.item(s.FACE_BOTTOM_LAYER);
  v.item(s.SEGMENT_SKIP_FLAG);
  v.item(s.CELL_HORIZONTAL_DIFFUSIVITY);
  v.item(s.CELL_VOLUME);
  v.item(s.CUS);
  v.item(s.ACTIVE_CELL_COUNT);
  v.item(s.MAX_ACTIVE_CELLS);
  v.item(s.MIN_ACTIVE_CELLS);
  v.end_record();
}

}  // namespace kv::output
