// File-name cards: the 37 names as read (72 characters, embedded blanks kept,
// a longer name cut), one empty line for a card of no items, and the control
// file read to its last line and closed.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "input/late_cards_support.hpp"

namespace {

using kvtest::Field;
using kvtest::OFF;
using kvtest::ON;

const std::string k72 = "met_" + std::string(64, 'x') + ".npt";
const std::string kCut = "ext_" + std::string(68, 'y');  // the first 72 of a longer name

TEST(FileNameCards, EveryCardOfTheDevicesModel) {
  auto run = std::make_unique<kv::Run>();
  EXPECT_EQ(kvtest::read_after_dimensions(*run, kvtest::late_cards_file("devices"), kvtest::read_late_groups), 0);
  ASSERT_EQ(k72.size(), 72u);
  ASSERT_EQ(kCut.size(), 72u);
  // One waterbody, two branches, two tributaries.
  kvtest::expect_fields(
      run->state,
      {
          KV_TXT(RESTART_INPUT_FILE_NAME, "rso_dev_in.opt"),
          KV_TXT(WITHDRAWAL_FLOW_FILE_NAME, "qwd_dev.npt"),
          KV_TXT(GATE_OPENING_FILE_NAME, "gate_dev.npt"),
          KV_TXT(WIND_SHELTER_FILE_NAME, "wsc_dev.npt"),
          KV_TXT(SHADE_FILE_NAME, "shade_dev.npt"),
          KV_TXT(BATHYMETRY_FILE_NAME(1), "input files/bathymetry of the lake.npt"),
          KV_TXT(METEOROLOGY_FILE_NAME(1), k72),
          KV_TXT(LIGHT_EXTINCTION_FILE_NAME(1), kCut),
          KV_TXT(VERTICAL_PROFILE_FILE_NAME(1), "vpr_dev_wb1.npt"),
          KV_TXT(LONGITUDINAL_PROFILE_FILE_NAME(1), "lpr_dev_wb1.npt"),
          KV_TXT(BRANCH_INFLOW_FILE_NAME(1), "qin_dev_br1.npt"),
          KV_TXT(BRANCH_INFLOW_FILE_NAME(2), "qin_dev_br2.npt"),
          KV_TXT(BRANCH_INFLOW_TEMPERATURE_FILE_NAME(2), "tin_dev_br2.npt"),
          KV_TXT(BRANCH_INFLOW_CONCENTRATION_FILE_NAME(1), "cin_dev_br1.npt"),
          KV_TXT(STRUCTURE_OUTFLOW_FILE_NAME(2), "qot_dev_br2.npt"),
          KV_TXT(TRIBUTARY_FLOW_FILE_NAME(1), "qtr_dev_tr1.npt"),
          KV_TXT(TRIBUTARY_FLOW_FILE_NAME(2), "qtr_dev_tr2.npt"),
          KV_TXT(TRIBUTARY_TEMPERATURE_FILE_NAME(2), "ttr_dev_tr2.npt"),
          KV_TXT(TRIBUTARY_CONCENTRATION_FILE_NAME(1), "ctr_dev_tr1.npt"),
          KV_TXT(DISTRIBUTED_TRIBUTARY_FILE_NAME(1), "qdt_dev_br1.npt"),
          KV_TXT(DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_NAME(2), "tdt_dev_br2.npt"),
          KV_TXT(DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_NAME(1), "cdt_dev_br1.npt"),
          KV_TXT(PRECIPITATION_FILE_NAME(2), "pre_dev_br2.npt"),
          KV_TXT(PRECIPITATION_TEMPERATURE_FILE_NAME(1), "tpr_dev_br1.npt"),
          KV_TXT(PRECIPITATION_CONCENTRATION_FILE_NAME(2), "cpr_dev_br2.npt"),
          KV_TXT(UPSTREAM_HEAD_ELEVATION_FILE_NAME(1), "euh_dev_br1.npt"),
          KV_TXT(UPSTREAM_HEAD_TEMPERATURE_FILE_NAME(2), "tuh_dev_br2.npt"),
          KV_TXT(UPSTREAM_HEAD_CONCENTRATION_FILE_NAME(1), "cuh_dev_br1.npt"),
          KV_TXT(DOWNSTREAM_HEAD_ELEVATION_FILE_NAME(2), "edh_dev_br2.npt"),
          KV_TXT(DOWNSTREAM_HEAD_TEMPERATURE_FILE_NAME(1), "tdh_dev_br1.npt"),
          KV_TXT(DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME(2), "cdh_dev_br2.npt"),
          KV_TXT(SNAPSHOT_FILE_NAME(1), "snp_dev_wb1.opt"),
          KV_TXT(PROFILE_FILE_NAME(1), "prf_dev_wb1.opt"),
          KV_TXT(VELOCITY_VECTOR_FILE_NAME(1), "vpl_dev_wb1.opt"),
          KV_TXT(CONTOUR_FILE_NAME(1), "cpl_dev_wb1.opt"),
          KV_TXT(SPREADSHEET_FILE_NAME(1), "spr_dev_wb1.opt"),
          KV_TXT(GRID_TEXT_FILE_NAME(1), "grd_dev_wb1.opt"),
          KV_TXT(TIME_SERIES_FILE_STEM, "tsr_dev.opt"),
          KV_TXT(SPARE_FILE_NAME, "spare_dev.opt"),
      });
  // Taken as read: the trailing blanks are part of the 72 characters.
  EXPECT_EQ(run->state.SHADE_FILE_NAME.str(), "shade_dev.npt" + std::string(72 - 13, ' '));
  EXPECT_EQ(run->state.SHADE_FILE_NAME.trimmed(), "shade_dev.npt");
}

TEST(FileNameCards, PerItemCardsOfTwoWaterbodiesAndThreeBranches) {
  auto run = std::make_unique<kv::Run>();
  EXPECT_EQ(kvtest::read_after_dimensions(*run, kvtest::late_cards_file("twowaterbodies"), kvtest::read_late_groups),
            0);
  kvtest::expect_fields(run->state, {
                                        KV_TXT(BATHYMETRY_FILE_NAME(1), "bth_two_wb1.npt"),
                                        KV_TXT(BATHYMETRY_FILE_NAME(2), "bth_two_wb2.npt"),
                                        KV_TXT(LONGITUDINAL_PROFILE_FILE_NAME(2), "lpr_two_wb2.npt"),
                                        KV_TXT(BRANCH_INFLOW_FILE_NAME(3), "qin_two_br3.npt"),
                                        KV_TXT(STRUCTURE_OUTFLOW_FILE_NAME(3), "qot_two_br3.npt"),
                                        KV_TXT(TRIBUTARY_CONCENTRATION_FILE_NAME(1), "ctr_two_tr1.npt"),
                                        KV_TXT(DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME(3), "cdh_two_br3.npt"),
                                        KV_TXT(SNAPSHOT_FILE_NAME(2), "snp_two_wb2.opt"),
                                        KV_TXT(GRID_TEXT_FILE_NAME(2), "grd_two_wb2.opt"),
                                        KV_TXT(TIME_SERIES_FILE_STEM, "tsr_two.opt"),
                                        KV_TXT(SPARE_FILE_NAME, "spare_two.opt"),
                                    });
}

// No tributaries: the three tributary cards take two lines and one empty line
// each, and the names after them are in their places.
TEST(FileNameCards, NoTributaries) {
  for (const char* model : {"reservoir", "nodevices"}) {
    auto run = std::make_unique<kv::Run>();
    EXPECT_EQ(kvtest::read_after_dimensions(*run, kvtest::late_cards_file(model), kvtest::read_late_groups), 0)
        << model;
    const std::string tag = std::string(model) == "reservoir" ? "res" : "nod";
    EXPECT_EQ(run->state.TRIBUTARY_FLOW_FILE_NAME.size(), 0);
    EXPECT_EQ(run->state.STRUCTURE_OUTFLOW_FILE_NAME(1).trimmed(), "qot_" + tag + "_br1.npt") << model;
    EXPECT_EQ(run->state.DISTRIBUTED_TRIBUTARY_FILE_NAME(1).trimmed(), "qdt_" + tag + "_br1.npt") << model;
    EXPECT_EQ(run->state.SPARE_FILE_NAME.trimmed(), "spare_" + tag + ".opt") << model;
  }
}

// The whole control file of every fixture model through the control-file
// stage: every group in turn up to the last file-name card, then the file is
// closed. Fields of every group, as the pieces write them: the first and the
// last card of a group where they can show a line taken too many or too few,
// the branch slope written as digits (F8.3: thousandths) and the reaeration
// coefficients (F8.2: hundredths).
struct WholeFile {
  const char* model;
  const char* tag;  // the names of its files
  std::vector<Field> fields;
  friend void PrintTo(const WholeFile& w, std::ostream* os) { *os << w.model; }
};

const WholeFile kWholeFiles[] = {
    {"reservoir",
     "res",
     {
         // time control, branches, waterbodies
         KV_NUM(START_TIME_DAYS, 60.25), KV_NUM(TIMESTEP_LIST_FRACTIONS(10), 0.45),
         KV_NUM(BRANCH_SLOPE(1), 0.002),  // "2"
         KV_NUM(VERTICAL_VISCOSITY_COEFFICIENT(1), 0.001),
         // structures: one outlet, no devices
         KV_NUM(BRANCH_STRUCTURE_COUNT(1), 1), KV_NUM(BRANCH_STRUCTURE_VALUE_B(1, 1), 12.0),
         // barriers, withdrawals, tributaries: none; the layer ranges
         KV_NUM(UNIFORM_OUTFLOW_BOTTOM_LAYER, 9), KV_NUM(FIXED_INFLOW_BOTTOM_LAYER, 8),
         // output control
         KV_TXT(PRINTER_TYPE, "      II"), KV_NUM(SNAPSHOT_SEGMENTS(10, 1), 11),
         KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT(1), 10), KV_TXT(RESTART_INPUT_SWITCH, OFF),
         // constituents and kinetic coefficients
         KV_TXT(CONSTITUENT_NAME(1), "     TDS"), KV_NUM(SEDIMENT_OXYGEN_DEMAND(11), 1.5),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(12), 0.0), KV_TXT(REAERATION_WATERBODY_TYPE(1), "   RIVER"),
         KV_NUM(REAERATION_COEFF_A(1), 1.0),  // "100"
         // file names
         KV_TXT(STRUCTURE_OUTFLOW_FILE_NAME(1), "qot_res_br1.npt"),
     }},
    {"nodevices",
     "nod",
     {
         KV_NUM(DLT_DATE_COUNT, 1), KV_NUM(DN_HEAD_SEGMENT(1), -1), KV_NUM(BRANCH_SLOPE(1), 0.0),
         KV_NUM(VERTICAL_VISCOSITY_COEFFICIENT(1), 0.4),
         // every structure list and device card without an entry
         KV_NUM(BRANCH_STRUCTURE_COUNT(1), 0),
         KV_TXT(DISTRIBUTED_TRIBUTARY_SWITCH(1), ON), KV_NUM(FIXED_INFLOW_BOTTOM_LAYER, 0),
         KV_NUM(SPREADSHEET_SEGMENTS(2, 1), 6), KV_TXT(RESTART_INPUT_SWITCH, "ON      "),
         // constituents off: every constituent card is still there
         KV_TXT(CONSTITUENTS_SWITCH, OFF), KV_TXT(CONSTITUENT_NAME(14), "     ALK"),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(2), 2.5), KV_NUM(SEDIMENT_OXYGEN_DEMAND(8), 0.0),
         KV_NUM(REAERATION_EQUATION(1), 3), KV_NUM(REAERATION_COEFF_A(1), 1.0),  // "100"
         KV_TXT(DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME(1), "cdh_nod_br1.npt"),
         KV_TXT(SPREADSHEET_FILE_NAME(1), "spr_nod_wb1.opt"),
     }},
    {"devices",
     "dev",
     {
         KV_NUM(DLT_DATE_COUNT, 12), KV_NUM(TIMESTEP_LIST_FRACTIONS(12), 0.8),
         KV_NUM(BRANCH_SLOPE(1), 0.0015),  // "0.0015"
         KV_NUM(BRANCH_SLOPE(2), 0.005),   // "5"
         KV_NUM(VERTICAL_VISCOSITY_COEFFICIENT(1), 0.35),
         // three structures on branch 1 and a device of each kind
         KV_NUM(BRANCH_STRUCTURE_COUNT(1), 3), KV_NUM(PIPE_UP_SEGMENT(1), 4),
         KV_TXT(GATE_DYNAMIC_SILL_SWITCH(1), "     ZGT"), KV_NUM(PUMP_BOTTOM_LAYER_LIMIT(1), 11),
         // a barrier, two withdrawals and two tributaries
         KV_NUM(INTERNAL_BARRIER_SEGMENT(1), 6), KV_NUM(IWD(2), 8), KV_NUM(TRIBUTARY_SEGMENT(2), 13),
         KV_NUM(FIXED_INFLOW_BRANCH, 2),
         KV_TXT(PRINTER_TYPE, "     III"), KV_NUM(SNAPSHOT_DATES(12, 1), 240.0),
         KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT(3), 5), KV_NUM(RESTART_FREQUENCY(2), 100.0),
         KV_TXT(CONSTITUENTS_SWITCH, ON), KV_NUM(SEDIMENT_OXYGEN_DEMAND(19), 1.9),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(20), 2.0), KV_TXT(REAERATION_WATERBODY_TYPE(1), " ESTUARY"),
         KV_NUM(REAERATION_COEFF_A(1), 1.25),  // "125"
         KV_NUM(REAERATION_COEFF_B(1), 0.5),   // "50"
         KV_NUM(REAERATION_COEFF_C(1), 7.5),   // "7.5": the point wins
         KV_NUM(REAERATION_COEFF_D(1), -2.0),  // "-200"
         KV_TXT(TRIBUTARY_CONCENTRATION_FILE_NAME(1), "ctr_dev_tr1.npt"),
     }},
    {"twowaterbodies",
     "two",
     {
         KV_NUM(BRANCH_SLOPE(1), 0.001),  // "1"
         KV_NUM(BRANCH_SLOPE(2), 0.003), KV_NUM(UP_HEAD_SEGMENT(3), -9), KV_NUM(WB_FIRST_BRANCH(2), 3),
         KV_NUM(VERTICAL_VISCOSITY_COEFFICIENT(2), 0.3),
         KV_NUM(BRANCH_STRUCTURE_COUNT(3), 1), KV_NUM(BRANCH_STRUCTURE_VALUE_B(1, 3), 22.5),
         KV_NUM(IWD(1), 20), KV_NUM(TRIBUTARY_SEGMENT(1), 13), KV_NUM(FIXED_INFLOW_BOTTOM_LAYER, 9),
         KV_TXT(PRINTER_TYPE, "      IV"), KV_NUM(SNAPSHOT_SEGMENTS(2, 2), 22), KV_NUM(PROFILE_SEGMENTS(1, 2), 20),
         KV_TXT(CONSTITUENT_NAME(15), "     ALK"), KV_NUM(SEDIMENT_OXYGEN_DEMAND(23), 4.5),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(24), 0.0), KV_NUM(REAERATION_EQUATION(2), 6),
         KV_NUM(REAERATION_COEFF_A(2), 1.0),  // "100"
         KV_TXT(BATHYMETRY_FILE_NAME(2), "bth_two_wb2.npt"), KV_TXT(GRID_TEXT_FILE_NAME(2), "grd_two_wb2.opt"),
     }},
};

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Columns 9 to 80 of a card line without their trailing blanks.
std::string name_columns(const std::string& line) {
  std::string t = line.size() > 8 ? line.substr(8, 72) : std::string();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

class WholeControlFile : public ::testing::TestWithParam<WholeFile> {};

TEST_P(WholeControlFile, ReadsItsLastCardAndIsClosed) {
  const WholeFile& w = GetParam();
  const std::string control = kvtest::control_fixture(w.model);
  kvtest::ModelDir dir("wholecontrol");
  dir.write("kv_con.npt", control);
  kvtest::InDirectory cd(dir.path());
  auto run = std::make_unique<kv::Run>();
  kv::control_dimension_cards(*run);
  kv::state_allocation(*run);
  ASSERT_TRUE(run->units.is_open(kv::io::CONTROL_FILE_UNIT));
  kv::read_control_file(*run);
  EXPECT_FALSE(run->units.is_open(kv::io::CONTROL_FILE_UNIT));

  const kv::ModelState& s = run->state;
  kvtest::expect_fields(s, w.fields);
  EXPECT_EQ(s.SNAPSHOT_SWITCH(1).str(), kvtest::ON);
  // The last two cards took the file's last lines (each card a blank line,
  // a heading and its one name): a card before them that took a line too few
  // would have left them other lines, one that took a line too many would
  // have ended the file inside a card.
  const std::vector<std::string> lines = text_lines(control);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(s.SPARE_FILE_NAME.trimmed(), name_columns(lines[lines.size() - 1]));
  EXPECT_EQ(s.TIME_SERIES_FILE_STEM.trimmed(), name_columns(lines[lines.size() - 4]));
  EXPECT_EQ(s.SPARE_FILE_NAME.trimmed(), "spare_" + std::string(w.tag) + ".opt");
  EXPECT_EQ(s.TIME_SERIES_FILE_STEM.trimmed(), "tsr_" + std::string(w.tag) + ".opt");
}

INSTANTIATE_TEST_SUITE_P(FixtureModels, WholeControlFile, ::testing::ValuesIn(kWholeFiles),
                         [](const auto& param_info) { return std::string(param_info.param.model); });

}  // namespace
