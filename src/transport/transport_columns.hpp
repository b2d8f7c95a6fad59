// The steps of a transport pass at one segment i of the current branch: the
// horizontal flux across its downstream face, its vertical advective fluxes,
// its explicit new values and its implicit vertical solve. What a step needs
// apart from the quantities (weights, geometry, the system) is gathered once
// per segment into a small struct; the flux steps then take every quantity in
// turn at each layer, so that the stencil and the weights of a face are read
// once for all of them: temperature alone in its pass, the active
// constituents together in theirs. Units as in transport.hpp.
#pragma once

#include "transport/columns.hpp"
#include "transport/face_multipliers.hpp"
#include "transport/transport.hpp"

namespace kv::transport {

// The layers of segment i (the layer count, KT and its bottom layer) and the
// waterbody's scheme, which every flux step starts from.
struct SchemeColumn {
  Index layers = 0, kt = 0, kb = 0;
  bool upwind = false, limited = false;
};
void set_scheme_column(SchemeColumn& c, const ModelState& s, Index i);

// The inputs of the flux across face i (between segments i and i+1) that do
// not depend on the quantity, for layers kt .. kb(i). Upwind: the flux
// weights of cells i and i+1 in weight[0] and weight[1]. Third order without
// the limiter: the flux weights of slots 1..3; with it, the diffusion weights
// in weight and the face-value weights in value_weight, the velocity, the
// factor DLT / spacing of the Courant number and the curvature weights of the
// upwind cell, segment i or i+1.
struct FaceColumn : SchemeColumn {
  Column<Stencil> stencil;
  Column<real> weight[3], value_weight[3], u;
  real dlt = 0.0, inverse_spacing = 0.0;
  CurvatureWeights upwind_cell[2];
  bool upwind_cell_unit[2] = {false, false};  // CurvatureWeights::unit of each
};
FaceColumn face_column(const ModelState& s, const TransportArrays& t, Index i);
// The flux of each of the n quantities across face i into its flux_out.
void face_fluxes(const FaceColumn& f, const QuantityColumns* q, int n);

// The start-up curvature weights of the cells of a waterbody (limiter).
struct CurvatureColumns {
  Column<real> ratio, previous, centre, next, inverse_ratio;
  Column<std::uint8_t> unit;  // CurvatureWeights::unit of each layer, 1 or 0
  CurvatureWeights at(Index k) const { return {ratio[k], previous[k], centre[k], next[k], inverse_ratio[k]}; }
};

// The inputs of the vertical advective fluxes of segment i, layers kt .. kb-1.
struct VerticalColumn : SchemeColumn {
  Column<real> w, value_weight[3], courant;
  // The limiter's curvature weights down the waterbody, and those of the cell
  // below the surface cell, at the column's surface spacing.
  CurvatureColumns curvature;
  CurvatureWeights below_surface;
  bool below_surface_unit = false;  // CurvatureWeights::unit of below_surface
};
VerticalColumn vertical_column(const ModelState& s, const TransportArrays& t, Index i);
// The vertical advective fluxes of each of the n quantities into its vertical.
void vertical_fluxes(const VerticalColumn& v, const QuantityColumns* q, int n);

// Asks the cache for what the flux steps of segment i read under the
// waterbody's scheme, a few segments before they read it: a sweep reads some
// twenty columns of weights, and the constituents' columns, at once. Only
// the rows of its active cells, kt .. kb(i), which are all the steps read.
void prefetch_flux_inputs(const ModelState& s, const TransportArrays& t, Index i);

// The geometry of the explicit update of segment i.
struct UpdateColumn {
  Index kt = 0, kb = 0;
  real dlt = 0.0, explicit_share = 0.0, inverse_length = 0.0;
  real face_area_surface = 0.0, face_area_surface_before = 0.0, surface_area_old = 0.0, surface_area_new = 0.0;
  Column<real> area_out, area_in, area, bottom_width;
};
UpdateColumn update_column(const ModelState& s, Index i);
// The explicit new values of one quantity in segment i from its old values,
// its source or sink, the horizontal fluxes of its faces i-1 and i and its
// vertical advective fluxes; plus DLT x the kinetic rate with kinetic_term.
void explicit_update(const UpdateColumn& u, const QuantityColumns& q);

// The column's vertical system is solved: more than one active cell and the
// skip flag clear.
inline bool solved_column(const ModelState& s, Index i, Index kt) {
  return !s.SEGMENT_SKIP_FLAG(i) && s.BOTTOM_LAYER(i) > kt;
}

}  // namespace kv::transport
