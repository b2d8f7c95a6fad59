// The example models of the repository (examples/<model>): their control file
// is read by the real start-up stages to its last line, and the program runs
// each of them to a normal end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "run/stages.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

struct BranchValues {
  int upstream_segment;
  int downstream_segment;
  int upstream_code;
  int downstream_code;
  double slope;
  int structures;
  const char* inflow_file;
  const char* inflow_temperature_file;
  const char* downstream_head_file;
};

struct ExampleModel {
  const char* model;
  int waterbodies, branches, segments, layers;
  int structure_max, date_list_extent;
  double start_day, end_day;
  int year;
  double initial_temperature;
  double base_elevation;
  int geometry_branch;
  std::vector<BranchValues> branch;
  const char* heat_option;
  std::vector<int> time_series_segments;
  const char* bathymetry_file;
  const char* vertical_profile_file;
};

// The values as the example files were written.
const ExampleModel kExamples[] = {
    {"reservoir", 1, 1, 24, 20, 1, 2, 100.0, 190.0, 2021, -1.0, 100.0, 1,
     {{2, 23, 0, 0, 0.0, 1, "inflow.npt", "inflow_temp.npt", "unused"}},
     "      ET", {12, 23}, "bathymetry.npt", "profile.npt"},
    {"river", 1, 2, 32, 12, 0, 1, 150.0, 180.0, 2022, 15.0, 50.0, 1,
     {{2, 21, 0, -1, 0.0005, 0, "inflow_main.npt", "inflow_main_temp.npt", "head_down.npt"},
      {24, 31, 0, 12, 0.001, 0, "inflow_trib.npt", "inflow_trib_temp.npt", "unused"}},
     "    TERM", {11, 21, 30}, "bathymetry.npt", "unused"},
};

std::vector<std::string> file_lines(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(f, l)) lines.push_back(l);
  return lines;
}

// Columns 9 to 80 of a card line, trailing blanks removed.
std::string name_field(const std::string& line) {
  std::string t = line.size() > 8 ? line.substr(8, 72) : std::string();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Test names and failure messages show the model's name.
void PrintTo(const ExampleModel& e, std::ostream* os) { *os << e.model; }

class ExampleModels : public ::testing::TestWithParam<ExampleModel> {};

TEST_P(ExampleModels, ControlFileIsReadToItsLastLine) {
  const ExampleModel& e = GetParam();
  kvtest::ModelDir dir(std::string("example_cards_") + e.model);
  dir.copy_example(e.model);
  const std::vector<std::string> lines = file_lines(dir.path() / "kv_con.npt");
  ASSERT_GE(lines.size(), 4u);

  auto run = std::make_unique<kv::Run>();
  {
    kvtest::InDirectory cd(dir.path());
    kv::control_dimension_cards(*run);
    kv::state_allocation(*run);
    kv::read_control_file(*run);
  }
  const kv::ModelState& s = run->state;

  EXPECT_EQ(s.WATERBODY_COUNT, e.waterbodies);
  EXPECT_EQ(s.BRANCH_COUNT, e.branches);
  EXPECT_EQ(s.SEGMENT_COUNT, e.segments);
  EXPECT_EQ(s.LAYER_COUNT, e.layers);
  EXPECT_EQ(s.BRANCH_STRUCTURE_MAX, e.structure_max);
  EXPECT_EQ(s.DATE_LIST_EXTENT, e.date_list_extent);
  // Temperature only, no groups: the fourteen single constituents.
  EXPECT_EQ(s.CONSTITUENT_COUNT, 14);
  EXPECT_EQ(s.CONSTITUENTS_SWITCH, "     OFF");

  EXPECT_DOUBLE_EQ(s.START_TIME_DAYS, e.start_day);
  EXPECT_DOUBLE_EQ(s.END_TIME_DAYS, e.end_day);
  EXPECT_EQ(s.YEAR, e.year);
  EXPECT_DOUBLE_EQ(s.INITIAL_TEMPERATURE(1), e.initial_temperature);
  EXPECT_DOUBLE_EQ(s.WATERBODY_BASE_ELEVATION(1), e.base_elevation);
  EXPECT_EQ(s.WB_FIRST_BRANCH(1), 1);
  EXPECT_EQ(s.WB_LAST_BRANCH(1), e.branches);
  EXPECT_EQ(s.WATERBODY_GEOMETRY_INDEX(1), e.geometry_branch);
  EXPECT_EQ(s.TERM_BY_TERM_HEAT_OPTION(1), e.heat_option);

  for (std::size_t j = 0; j < e.branch.size(); ++j) {
    const BranchValues& b = e.branch[j];
    const kv::Index jb = static_cast<kv::Index>(j + 1);
    SCOPED_TRACE("branch " + std::to_string(jb));
    EXPECT_EQ(s.BR_UPSTREAM_SEGMENT(jb), b.upstream_segment);
    EXPECT_EQ(s.BR_DOWNSTREAM_SEGMENT(jb), b.downstream_segment);
    EXPECT_EQ(s.UP_HEAD_SEGMENT(jb), b.upstream_code);
    EXPECT_EQ(s.DN_HEAD_SEGMENT(jb), b.downstream_code);
    EXPECT_DOUBLE_EQ(s.BRANCH_SLOPE(jb), b.slope);
    EXPECT_EQ(s.BRANCH_STRUCTURE_COUNT(jb), b.structures);
    EXPECT_EQ(s.BRANCH_INFLOW_FILE_NAME(jb).trimmed(), b.inflow_file);
    EXPECT_EQ(s.BRANCH_INFLOW_TEMPERATURE_FILE_NAME(jb).trimmed(), b.inflow_temperature_file);
    EXPECT_EQ(s.DOWNSTREAM_HEAD_ELEVATION_FILE_NAME(jb).trimmed(), b.downstream_head_file);
  }

  ASSERT_EQ(s.TIME_SERIES_SEGMENT_COUNT, static_cast<kv::integer>(e.time_series_segments.size()));
  for (std::size_t j = 0; j < e.time_series_segments.size(); ++j)
    EXPECT_EQ(s.TIME_SERIES_SEGMENT(static_cast<kv::Index>(j + 1)), e.time_series_segments[j]) << j;
  EXPECT_EQ(s.BATHYMETRY_FILE_NAME(1).trimmed(), e.bathymetry_file);
  EXPECT_EQ(s.VERTICAL_PROFILE_FILE_NAME(1).trimmed(), e.vertical_profile_file);
  EXPECT_EQ(s.METEOROLOGY_FILE_NAME(1).trimmed(), "met.npt");
  EXPECT_EQ(s.WIND_SHELTER_FILE_NAME.trimmed(), "wind_shelter.npt");
  EXPECT_EQ(s.SHADE_FILE_NAME.trimmed(), "shade.npt");

  // The last two cards took the file's last lines: nothing was left over and
  // no card before them took a line too many or too few.
  EXPECT_EQ(s.SPARE_FILE_NAME.trimmed(), name_field(lines[lines.size() - 1]));
  EXPECT_EQ(s.TIME_SERIES_FILE_STEM.trimmed(), name_field(lines[lines.size() - 4]));
  EXPECT_EQ(s.TIME_SERIES_FILE_STEM.trimmed(), "tsr.opt");
}

// The water of both examples moves and no step is repeated: the reservoir's
// steps of at most 3600 s meet velocities of a few centimetres a second in
// segments of 800 m, the river's of at most 30 s velocities below 2 m/s in
// segments of 400 and 500 m (no cell's stable step comes near the step), and
// 30 s stays below the step at which the friction of the river, explicit in
// the momentum, overshoots: a column of cross-section A and wetted perimeter
// P under Manning's n relaxes in A / (2 f P |U|), f = g n^2 / R^(1/3); the
// tributary's (A = 14.6 m^2, P = 15.2 m, n = 0.045, R = 1 m, |U| = 1 m/s)
// in 24 s, so a step of twice that, 48 s, is the most it takes.
//
// The river runs its first five days here (the runaway of a step past the
// friction's limit showed within the first day); its 86400 steps of 30 s over
// the whole month take minutes in the sanitizer build.
TEST_P(ExampleModels, RunsToANormalEndWithoutARepeatedStep) {
  const ExampleModel& e = GetParam();
  kvtest::ModelDir dir(std::string("example_run_") + e.model);
  dir.copy_example(e.model);
  if (std::string(e.model) == "river")
    dir.edit("kv_con.npt", {{"           150.0   180.0    2022", "           150.0   155.0    2022"}});
  const kvtest::ProgramResult r = dir.run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\n                           Normal termination\n"), std::string::npos) << r.out;
  EXPECT_NE(dir.read("snapshot.opt").find("\n    # of violations    = 0\n"), std::string::npos);
  EXPECT_FALSE(dir.exists("kv.err")) << dir.read("kv.err");
  EXPECT_FALSE(dir.exists("kv.wrn")) << dir.read("kv.wrn");
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleModels, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<ExampleModel>& param_info) {
                           return std::string(param_info.param.model);
                         });

}  // namespace
