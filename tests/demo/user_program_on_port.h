#pragma once
// The ISP DEMO page's tests: a user program with a loader of its own behind
// a pseudo-terminal, put where the window's port finds it.

#include <gtest/gtest.h>

#include <memory>

#include "download/download_fixture.h"
#include "sim/user_program_sim.h"

namespace vrq {

// A chip of the VRQ16M89SM (model code F002) whose user program runs the
// loader at `rate`, on COM`comm`: the model and the port selected, the
// page's download format at the same rate. The caller checks ok() first.
inline std::unique_ptr<sim::DemoLoaderSim> put_user_program_on_port(
    Form& f, platform::SettingsStore& settings, int comm, int rate) {
    auto program = std::make_unique<sim::DemoLoaderSim>(rate);
    program->install(settings, comm);
    f.c("txtDevice").set_text("VRQ16M89SM");
    EXPECT_EQ(set_MCU_type(f), "VRQ16M89SM");
    f.c("combCommPort").set_list_index(comm - 1);
    DownloadTest::set_combo(f.c("cob_DEMO_DownLoad_Baud"), QString::number(rate));
    return program;
}

}  // namespace vrq
