// The initial profiles: on a fresh run every active cell gets its start
// temperature, constituents, epiphyton and organic sediment (one value per
// waterbody, a vertical profile file or a longitudinal profile file), then the
// initial balance sums, ice cover and vertical viscosities. On every run the
// densities and horizontal diffusivities follow, then the copies a rejected
// first step falls back to and the calendar date of the start day.
#include <algorithm>
#include <vector>

#include "run/stages.hpp"
#include "run/calendar_date.hpp"
#include "properties/water_density.hpp"
#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// Each block of a profile file: two heading lines, then the values nine to a
// line after an 8-column label.
constexpr const char* kBlockLayout = "(//(8X,9F8.0))";

// Viscosity every open face starts with, m^2/s.
constexpr double kInitialViscosity = 1.4e-6;

// Reads one block of values into element(k) for k = first..last.
template <class Element>
void read_block(io::LineInput& in, std::vector<io::Target>& targets, Index first, Index last, Element element) {
  targets.clear();
  for (Index k = first; k <= last; ++k) targets.emplace_back(&element(k));
  io::read_record(in, io::layout(kBlockLayout), targets);
  targets.clear();
}

// The open profile files of one waterbody.
struct ProfileFiles {
  io::TextFile* vertical = nullptr;
  io::TextFile* longitudinal = nullptr;
};

// One waterbody in hand: its number, surface layer and deepest bottom layer.
struct Waterbody {
  Index jw;
  Index kt;
  Index kmax;
};

// Width of cell (k, i); below the grid there is no cell and no width.
double width(const ModelState& s, Index k, Index i) { return k <= s.LAYER_COUNT ? s.WIDTH(k, i) : 0.0; }

// Wetted perimeter over area of cell (k, i), which turns an epiphyton biomass
// per wetted surface into a concentration per volume. `single_cell` takes the
// one cell of a one-layer segment with the whole surface width as its bottom.
double perimeter_over_area(const ModelState& s, const Waterbody& w, Index k, Index i, bool single_cell) {
  const Index kb = s.BOTTOM_LAYER(i);
  const Index kti = s.SEGMENT_SURFACE_LAYER(i);
  const double ts = s.SURFACE_CELL_WORK_A(i);
  if (k == w.kt) {
    const double below = single_cell ? 0.0 : width(s, w.kt + 1, i);
    return (s.WIDTH(kti, i) - below + 2.0 * ts) / s.SURFACE_CELL_WORK_B(i);
  }
  const double h = s.LAYER_HEIGHT(k, w.jw);
  if (k < kb) return (s.WIDTH(k, i) - width(s, k + 1, i) + 2.0 * h) / s.CELL_AREA(k, i);
  return (s.WIDTH(k, i) + 2.0 * h) / s.CELL_AREA(k, i);
}

// Reads the vertical profile blocks the waterbody's flags select.
void read_vertical_profiles(ModelState& s, const Waterbody& w, io::LineInput& in, std::vector<io::Target>& targets) {
  const Index jw = w.jw;
  if (s.TEMPERATURE_INITIAL_VERTICAL_PROFILE(jw))
    read_block(in, targets, w.kt, w.kmax, [&](Index k) -> real& { return s.INITIAL_TEMPERATURE_PROFILE(k, jw); });
  if (!s.CONSTITUENTS_ON) return;
  for (Index c = 1; c <= s.CONSTITUENT_COUNT; ++c) {
    if (!s.CONSTITUENT_INITIAL_VERTICAL_PROFILE(c, jw)) continue;
    read_block(in, targets, w.kt, w.kmax,
               [&](Index k) -> real& { return s.INITIAL_CONCENTRATION_PROFILE(k, c, jw); });
  }
  for (Index e = 1; e <= s.EPIPHYTON_GROUP_COUNT; ++e) {
    if (!s.EPIPHYTON_INITIAL_VERTICAL_PROFILE(jw, e)) continue;
    read_block(in, targets, w.kt, w.kmax, [&](Index k) -> real& { return s.INITIAL_EPIPHYTON_PROFILE(k, jw, e); });
  }
  if (s.SEDIMENT_INITIAL_VERTICAL_PROFILE(jw))
    read_block(in, targets, w.kt, w.kmax, [&](Index k) -> real& { return s.INITIAL_SEDIMENT_PROFILE(k, jw); });
}

// The fresh-run start values of one waterbody; longitudinal blocks are read
// segment by segment as the cells are filled.
void set_initial_cells(ModelState& s, const Waterbody& w, io::LineInput* longitudinal,
                       std::vector<io::Target>& targets) {
  const Index jw = w.jw;
  const Index kt = w.kt;
  const Index first_branch = s.WB_FIRST_BRANCH(jw);
  const Index last_branch = s.WB_LAST_BRANCH(jw);

  // Temperature.
  for (Index jb = first_branch; jb <= last_branch; ++jb) {
    for (Index i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
      const Index kb = s.BOTTOM_LAYER(i);
      if (s.TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE(jw))
        read_block(*longitudinal, targets, kt, kb, [&](Index k) -> real& { return s.T2(k, i); });
      for (Index k = kt; k <= kb; ++k) {
        if (s.TEMPERATURE_INITIAL_UNIFORM(jw)) s.T2(k, i) = s.INITIAL_TEMPERATURE(jw);
        if (s.TEMPERATURE_INITIAL_VERTICAL_PROFILE(jw)) s.T2(k, i) = s.INITIAL_TEMPERATURE_PROFILE(k, jw);
        s.TEMPERATURE(k, i) = s.T2(k, i);
      }
    }
  }

  // Constituents, in the order of the active list.
  for (Index j = 1; j <= s.ACTIVE_CONSTITUENT_COUNT; ++j) {
    const Index c = s.ACTIVE_CONSTITUENT_LIST(j);
    for (Index jb = first_branch; jb <= last_branch; ++jb) {
      for (Index i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
        const Index kb = s.BOTTOM_LAYER(i);
        if (s.CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE(c, jw))
          read_block(*longitudinal, targets, kt, kb, [&](Index k) -> real& { return s.CONSTITUENT_CONC(k, i, c); });
        for (Index k = kt; k <= kb; ++k) {
          if (s.CONSTITUENT_INITIAL_UNIFORM(c, jw)) s.CONSTITUENT_CONC(k, i, c) = s.INITIAL_CONCENTRATION(c, jw);
          if (s.CONSTITUENT_INITIAL_VERTICAL_PROFILE(c, jw))
            s.CONSTITUENT_CONC(k, i, c) = s.INITIAL_CONCENTRATION_PROFILE(k, c, jw);
          s.CONSTITUENT_CONC_NEW(k, i, c) = s.CONSTITUENT_CONC(k, i, c);
          s.CONSTITUENT_CONC_UNCLIPPED(k, i, c) = s.CONSTITUENT_CONC(k, i, c);
        }
      }
    }
  }

  // Epiphyton: biomass per wetted surface, and the same as a concentration.
  for (Index jb = first_branch; jb <= last_branch; ++jb) {
    for (Index e = 1; e <= s.EPIPHYTON_GROUP_COUNT; ++e) {
      if (!s.EPIPHYTON_GROUP_FLAG(jw, e)) continue;
      for (Index i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
        const Index kb = s.BOTTOM_LAYER(i);
        if (s.EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE(jw, e)) {
          read_block(*longitudinal, targets, kt, kb, [&](Index k) -> real& { return s.EPIPHYTON_BIOMASS(k, i, e); });
          for (Index k = kt; k <= kb; ++k) {
            const bool single_cell = s.SEGMENT_SKIP_FLAG(i) && k == kt;
            s.EPIPHYTON_CONC(k, i, e) = perimeter_over_area(s, w, k, i, single_cell) * s.EPIPHYTON_BIOMASS(k, i, e);
          }
        }
        for (Index k = kt; k <= kb; ++k) {
          const bool uniform = s.EPIPHYTON_INITIAL_UNIFORM(jw, e);
          const bool vertical = s.EPIPHYTON_INITIAL_VERTICAL_PROFILE(jw, e);
          if (uniform) s.EPIPHYTON_BIOMASS(k, i, e) = s.EPIPHYTON_INITIAL_VALUE(jw, e);
          if (vertical) s.EPIPHYTON_BIOMASS(k, i, e) = s.INITIAL_EPIPHYTON_PROFILE(k, jw, e);
          if (uniform || vertical)
            s.EPIPHYTON_CONC(k, i, e) = perimeter_over_area(s, w, k, i, false) * s.EPIPHYTON_BIOMASS(k, i, e);
        }
      }
    }
  }

  // Organic sediment, given per bottom area and held per volume.
  for (Index jb = first_branch; jb <= last_branch; ++jb) {
    if (!s.SEDIMENT_ON(jw)) continue;
    for (Index i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
      const Index kb = s.BOTTOM_LAYER(i);
      if (s.SEDIMENT_INITIAL_LONGITUDINAL_PROFILE(jw))
        read_block(*longitudinal, targets, kt, kb, [&](Index k) -> real& { return s.SEDIMENT_CONC(k, i); });
      for (Index k = kt; k <= kb; ++k) {
        if (s.SEDIMENT_INITIAL_UNIFORM(jw)) s.SEDIMENT_CONC(k, i) = s.SEDIMENT_INITIAL_CONCENTRATION(jw);
        if (s.SEDIMENT_INITIAL_VERTICAL_PROFILE(jw)) s.SEDIMENT_CONC(k, i) = s.INITIAL_SEDIMENT_PROFILE(k, jw);
      }
      if (kb < kt) continue;
      s.SEDIMENT_CONC(kt, i) /= s.SURFACE_CELL_WORK_A(i);
      for (Index k = kt + 1; k <= kb; ++k) s.SEDIMENT_CONC(k, i) /= s.LAYER_HEIGHT(k, jw);
    }
  }
  // The scale factor applies to every sediment value of the waterbody's
  // segments, whether or not sediment is computed there.
  const double scale = s.SEDIMENT_INITIAL_SCALE_FACTOR(jw);
  for (Index i = s.BR_UPSTREAM_SEGMENT(first_branch); i <= s.BR_DOWNSTREAM_SEGMENT(last_branch); ++i)
    for (Index k = 1; k <= s.LAYER_COUNT; ++k) s.SEDIMENT_CONC(k, i) *= scale;

  for (Index jb = first_branch; jb <= last_branch; ++jb) {
    const Index cus = s.CUS(jb);
    const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);

    // Initial heat and mass of the branch, the bases of its balances.
    for (Index i = cus; i <= ds; ++i) {
      const Index kb = s.BOTTOM_LAYER(i);
      const double dlx = s.SEGMENT_LENGTH(i);
      auto volume = [&](Index k) { return (k == kt ? s.SURFACE_CELL_WORK_B(i) : s.CELL_AREA(k, i)) * dlx; };
      if (s.ENERGY_BALANCE_ON(jw))
        for (Index k = kt; k <= kb; ++k) s.BRANCH_REAL_RESTART_A(jb) += volume(k) * s.TEMPERATURE(k, i);
      for (Index j = 1; j <= s.ACTIVE_CONSTITUENT_COUNT; ++j) {
        const Index c = s.ACTIVE_CONSTITUENT_LIST(j);
        for (Index k = kt; k <= kb; ++k) s.MASS_BALANCE_TEMPORAL(c, jb) += volume(k) * s.CONSTITUENT_CONC(k, i, c);
      }
    }

    if (s.ICE_ON(jw)) {
      for (Index i = cus; i <= ds; ++i) s.ICETH(i) = s.INITIAL_ICE_THICKNESS(jw);
      for (Index i = cus; i <= ds; ++i) s.ICE_COVERED(i) = s.ICETH(i) > 0.0;
    }

    // Vertical viscosity on the faces of the momentum range of the branch.
    const Index iu = s.UP_HEAD(jb) ? cus - 1 : cus;
    const Index id_last = s.DN_HEAD(jb) ? ds : ds - 1;
    for (Index i = iu; i <= id_last; ++i)
      for (Index k = kt; k <= s.FACE_BOTTOM_LAYER(i) - 1; ++k)
        s.VERTICAL_VISCOSITY(k, i) = s.INTERNAL_BARRIER_CELL(k, i) ? 0.0 : kInitialViscosity;
  }
}

// Densities and horizontal diffusivities of one waterbody (every run).
void set_density_and_diffusivity(ModelState& s, const Waterbody& w) {
  const Index jw = w.jw;
  const Index kt = w.kt;
  const Index groups = s.SUSPENDED_SOLIDS.extent(2);
  for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
    const Index cus = s.CUS(jb);
    const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);
    for (Index i = cus; i <= ds; ++i) {
      for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k) {
        for (Index g = 1; g <= groups; ++g) s.INORGANIC_SUSPENDED_SOLIDS(k, i) += s.SUSPENDED_SOLIDS(k, i, g);
        s.DENSITY(k, i) = water_density(s, s.TEMPERATURE(k, i), std::max(s.DISSOLVED_SOLIDS(k, i), 0.0),
                                        std::max(s.INORGANIC_SUSPENDED_SOLIDS(k, i), 0.0));
      }
    }
    for (Index i = cus; i <= ds - 1; ++i)
      for (Index k = kt; k <= s.FACE_BOTTOM_LAYER(i); ++k)
        s.CELL_HORIZONTAL_DIFFUSIVITY(k, i) = s.INTERNAL_BARRIER_CELL(k, i) ? 0.0 : s.HORIZONTAL_DIFFUSIVITY(jw);
  }
}

}  // namespace

void read_initial_profiles(Run& run) {
  ModelState& s = run.state;
  std::vector<io::Target> targets;
  // A continued run takes its cells from the restart file: no profile file
  // is read and no start value set.
  const bool fresh = !s.RESTART_IN;

  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const Waterbody w{jw, s.KT(jw), s.WB_MAX_BOTTOM_LAYER(jw)};
    s.WATERBODY_INDEX = static_cast<integer>(jw);
    s.SURFACE_LAYER = s.KT(jw);

    ProfileFiles files;
    if (fresh && s.VERTICAL_PROFILE_FILE_USED(jw)) {
      files.vertical =
          &run.units.open_input(s.VERTICAL_PROFILE_FILE_UNIT(jw), s.VERTICAL_PROFILE_FILE_NAME(jw).trimmed());
      io::skip_lines(*files.vertical, 1);
      read_vertical_profiles(s, w, *files.vertical, targets);
    }
    if (fresh && s.LONGITUDINAL_PROFILE_FILE_USED(jw)) {
      files.longitudinal =
          &run.units.open_input(s.LONGITUDINAL_PROFILE_FILE_UNIT(jw), s.LONGITUDINAL_PROFILE_FILE_NAME(jw).trimmed());
      io::skip_lines(*files.longitudinal, 1);
    }

    if (fresh) set_initial_cells(s, w, files.longitudinal, targets);
    set_density_and_diffusivity(s, w);

    if (files.vertical != nullptr) run.units.close(s.VERTICAL_PROFILE_FILE_UNIT(jw));
    if (files.longitudinal != nullptr) run.units.close(s.LONGITUDINAL_PROFILE_FILE_UNIT(jw));
  }

  // The state a rejected first step is put back to.
  copy_whole(s.Z, s.SEGMENT_RESTART_REAL_C);
  copy_whole(s.HORIZONTAL_VELOCITY, s.RESTART_CELL_FIELD_1);
  copy_whole(s.VERTICAL_VELOCITY, s.RESTART_CELL_FIELD_2);
  copy_whole(s.VERTICAL_VISCOSITY, s.RESTART_CELL_FIELD_3);
  copy_whole(s.SEGMENT_WORK_B, s.SEGMENT_RESTART_REAL_A);
  copy_whole(s.SEGMENT_SURFACE_LAYER, s.SEGMENT_RESTART_INT_A);
  copy_whole(s.SEGMENT_WORK_C, s.SEGMENT_RESTART_REAL_B);
  copy_whole(s.SURFACE_FACE_THICKNESS, s.SEGMENT_WORK_E);

  // The calendar date of the start day (or of the restored day).
  calendar_date(s);
}

}  // namespace kv
