// SPDX-License-Identifier: MIT
// The plugin's two drivers, each registered with GDAL's driver manager by
// its own function (ogrrl90fshdriver.cpp, ogradmtrackdriver.cpp); the
// plugin's entry (ogrbrine_register.cpp) calls both.
#ifndef OGR_BRINE_DRIVERS_H
#define OGR_BRINE_DRIVERS_H

void GDALRegister_RL90FSH();
void GDALRegister_ADMTrack();

#endif
