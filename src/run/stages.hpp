// Every stage the program frame calls, in the order of a run: the start-up
// stages, the stages of one time step and the end of the run. Each stage is a
// function of the run, defined by the subsystem that does the work; the frame
// (program.cpp, time_loop.cpp) calls them and knows nothing else of them, so
// the subsystems include this header and the frame includes no subsystem.
//
// Stages of the step body that loop over waterbodies or branches read the
// current position (WATERBODY_INDEX, BRANCH_INDEX, ...) that the frame sets.
#pragma once

namespace kv {
struct Run;

// ---- Start-up, in order -------------------------------------------------

// Control input: opens "kv_con.npt", reads the title and the four dimension
// cards and derives the counts and the constituent axis.
void control_dimension_cards(Run& run);

// Sizing: every state array from the dimensions with the named views bound,
// then the private work arrays of the routine families, in this order;
// state_allocation adds the kinetics family's in full (for a caller that sets
// the switches itself), the program's start-up sizes them later.
void state_and_family_allocation(Run& run);
void state_allocation(Run& run);
void allocate_transport_arrays(Run& run);
void allocate_kinetics_arrays(Run& run);
void allocate_join_arrays(Run& run);
void allocate_hydrodynamic_arrays(Run& run);
void allocate_light_attenuations(Run& run);
void allocate_pipe_solver(Run& run);
void allocate_pipe_state(Run& run);

// Control input: the remaining cards of the control file, in file order; closes it.
void read_control_file(Run& run);
// Grid: the bathymetry file of every waterbody.
void read_bathymetry_files(Run& run);
// Control input: the output description file "graph.npt".
void read_graph_file(Run& run);
// Control input: flags from the switch texts; fixes RESTART_IN.
void derive_option_flags_from_switches(Run& run);
// Sizing: the kinetics family, its work arrays only when CONSTITUENTS_ON
// (only the entries of a run with constituents read them).
void allocate_switched_kinetics_arrays(Run& run);
// Control input, continued run only: the restart file, checked against the
// dimensions; its first twelve records go into the state at once.
void read_restart_file(Run& run);
// Control input: opens "kv.err" and "kv.wrn".
void open_diagnostic_files(Run& run);
// State: the zero start values (a continued run keeps what the restart file restored).
void zero_initialise_arrays(Run& run);
// Control input: flags, counts and active lists; branch-end codes and flags.
void derive_option_flags_and_counts(Run& run);
// Control input: kinetic-flux names, and the kinetic rates read per day held per second.
void set_kinetic_flux_names(Run& run);
void convert_rates_to_seconds(Run& run);
// Grid: branch orientation, start time and output-schedule start.
void start_time_setup(Run& run);
// Control input: last arrays, sink types, active lists and the run stamp of title line 11.
void late_setup(Run& run);
// Grid: cell geometry, bottom and surface layers.
void initial_state_setup(Run& run);
// Transport: third-order interpolation multipliers of the non-uniform grid.
void interpolation_multipliers(Run& run);
// Grid: initial temperature and concentration profiles and the initial density.
void read_initial_profiles(Run& run);
// Time-varying inputs: opens every input file and reads its first records.
void open_time_varying_inputs(Run& run);
// Control input, continued run only: the state the later records of the
// restart file carry, put in place once the start-up stages that clear or
// recompute it have run.
void restore_restart_state(Run& run);
// Output: the output files with their headers on a fresh run, or reopened
// after their last record on a continued run; then the withdrawal outputs.
void open_output_files(Run& run);
void reposition_output_on_restart(Run& run);
void open_withdrawal_output_files(Run& run);

// ---- The time loop --------------------------------------------------------

// Loop head: true when the run has reached its end. Advances and interpolates
// the inputs and limits the step to the next input date.
bool time_loop_head(Run& run);
// Time-varying inputs: reads further records of every file whose next date has
// passed, and sets next_input_day to the earliest next record date.
void advance_time_varying_inputs(Run& run, double& next_input_day);
// Time-varying inputs: every boundary value for the current day.
void interpolate_time_varying_inputs(Run& run);

// Boundary flows: outlets, pumps, pipes, spillways, gates, evaporation,
// withdrawals, joined flows and tributary spreading: the step's inflow and
// outflow entries.
void hydraulic_devices(Run& run);

// Hydrodynamics, in two passes over the waterbodies and their branches; each
// stage of a pass finds the current waterbody, branch, first and last segment
// of the branch and surface layer set.
void hydrodynamic_passes(Run& run);
// First pass, per branch:
// - the branch-end boundary columns and the densities of the branch;
void branch_end_columns(Run& run);
// - hydrostatic pressure and its horizontal gradient from the top of layer
//   KT, the wind at 10 m with its fetch, drag and stress, the wave decay with
//   depth, the junction inflow and momentum of joined branches and the shear
//   of the side inflows;
void pressure_wind_friction(Run& run);
// - vertical eddy viscosity of the branch's faces by the waterbody's
//   formulation, damped by the Richardson number, and the vertical
//   diffusivity of the transport with its capped copy;
void vertical_eddy_viscosity(Run& run);
// - the explicit terms of the horizontal momentum of every face (shear,
//   friction, advection, diffusion, along-bed gravity) and their depth sums,
//   the right-hand sides of the water-surface system.
void horizontal_momentum_explicit(Run& run);
// Hydrodynamics, second pass, per branch:
// - the new water surface Z of the branch from its tridiagonal system, the
//   surfaces of its boundary columns, the surface layer of every segment and
//   the new surface-cell geometry; the branch's volume change;
void water_surface_solution(Run& run);
// - the pressure gradient with the new surface; at an upstream flow end the
//   layers the branch inflow enters and the velocities of the upstream face;
void boundary_update_after_surface(Run& run);
// - the new horizontal velocities, corrected so that every face carries the
//   flow continuity demands; the face flows Q, the layer flows of head ends
//   and the vertical velocities.
void velocity_update(Run& run);

// Step control: true when the step is accepted; false when it was rejected,
// the step-start state restored and the step shortened (the body runs again).
bool timestep_control(Run& run);

// Heat and temperature, one loop over the waterbodies and their branches in
// two stages:
// - per waterbody the short-wave and long-wave radiation; per branch the
//   surface heat exchange with shading, the short-wave radiation into the
//   column and the bed, the bed exchange and the ice, then the heat of every
//   inflow and outflow of the step, each booked with its water into the
//   branch's heat and volume balances;
void surface_heat_and_ice(Run& run);
// - once every branch has its heat sources, the transport of temperature of
//   every branch into T2, which builds the face weights and vertical system
//   of the branch that its constituent passes reuse.
void temperature_sources_and_transport(Run& run);

// Constituents, when CONSTITUENTS_ON: the kinetics and boundary terms of every
// branch with the kinetic-flux sums, the transport of every active
// constituent of every branch in list order, then the derived constituents.
void constituent_kinetics(Run& run);
void constituent_transport(Run& run);
void derived_constituents(Run& run);

// Moving surface, one pass per waterbody: layers added, with the segments
// added at each branch's upstream end; then layers removed, with the
// segments removed (a branch left with too few ends the run).
void layer_and_segment_changes(Run& run);

// End of step: the balances, then the new level made the old one, the clock
// and the next step.
void balance_accumulation(Run& run);
void end_of_step_update(Run& run);

// Outputs that are due, in this order.
void snapshot_output(Run& run);
void waterbody_outputs(Run& run);
void time_series_output(Run& run);
void withdrawal_output(Run& run);
void restart_output(Run& run);

// ---- The end of the run ---------------------------------------------------

// Normal end: statistics, closing the files, the console line.
void run_termination(Run& run);
// The two fatal stops of a step: each writes its record to "kv.err" and ends
// the run; the program entry prints the abnormal-termination line and exits 1.
// The waterbody, branch and surface layer of the failure are current.
[[noreturn]] void unstable_surface_stop(Run& run);
[[noreturn]] void insufficient_segments_stop(Run& run);

// Every start-up stage in its order, fresh or continued run.
void start_up(Run& run);
// One pass of the time loop: the head, then the step body with its re-entry
// point and the outputs. False, with nothing done, once the run has reached
// its end.
bool time_step(Run& run);
// The time loop, from the first head to the normal end.
void time_loop(Run& run);
// The program: start-up, time loop and end of run. Returns the exit status.
int run_program();
// The frame around body(run): every way the run can end becomes the exit
// status (0 normal, 1 a stop), with its message in its place, and every file
// still open is flushed and closed. run_program() runs the whole run in it.
int run_frame(Run& run, void (*body)(Run&));

}  // namespace kv
