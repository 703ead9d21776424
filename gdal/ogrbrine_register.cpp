// SPDX-License-Identifier: MIT
// The plugin's entry: GDAL loads ogr_RL90FSH.so from its plugin folder and
// calls it, and it registers both drivers.
#include "cpl_port.h"
#include "ogr_brine_drivers.h"

// GDAL looks first for the entry point named after the plugin's file,
// RegisterOGRRL90FSH for ogr_RL90FSH.so, and reports through CPLError when
// that lookup fails (an exception under gdal.UseExceptions()); then for
// GDALRegisterMe, which stays for older hosts.
extern "C" void CPL_DLL RegisterOGRRL90FSH();
extern "C" void CPL_DLL GDALRegisterMe();
void RegisterOGRRL90FSH()
{
    GDALRegister_RL90FSH();
    GDALRegister_ADMTrack();
}
void GDALRegisterMe() { RegisterOGRRL90FSH(); }
