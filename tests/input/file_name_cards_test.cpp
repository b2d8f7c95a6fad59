// File-name cards: the 37 names as read (72 characters, embedded blanks kept,
// a longer name cut), one empty line for a card of no items, and the control
// file read to its last line and closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/late_cards_support.hpp"

namespace {

using kvtest::Field;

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
// closed.
class WholeControlFile : public ::testing::TestWithParam<const char*> {};

TEST_P(WholeControlFile, ReadsItsLastCardAndIsClosed) {
  const std::string model = GetParam();
  kvtest::ModelDir dir("wholecontrol");
  dir.write("kv_con.npt", kvtest::control_fixture(model));
  kvtest::InDirectory cd(dir.path());
  auto run = std::make_unique<kv::Run>();
  kv::control_dimension_cards(*run);
  kv::state_allocation(*run);
  ASSERT_TRUE(run->units.is_open(kv::io::CONTROL_FILE_UNIT));
  kv::read_control_file(*run);
  EXPECT_FALSE(run->units.is_open(kv::io::CONTROL_FILE_UNIT));
  // One value of each group, as the fixture pieces write them.
  const kv::ModelState& s = run->state;
  const std::string tag = model.substr(0, 3);
  EXPECT_EQ(s.SNAPSHOT_SWITCH(1).str(), kvtest::ON) << model;
  EXPECT_EQ(s.CONSTITUENT_NAME(1).str(), "     TDS") << model;
  EXPECT_EQ(s.SPARE_FILE_NAME.trimmed(), "spare_" + tag + ".opt") << model;
}

INSTANTIATE_TEST_SUITE_P(FixtureModels, WholeControlFile,
                         ::testing::Values("reservoir", "nodevices", "devices", "twowaterbodies"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
