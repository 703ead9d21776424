// SPDX-License-Identifier: MIT
// Reads every feature of one layer through GDAL's C API, its geometry and
// every field, as a GDAL client does, and prints the count, the CPU seconds of opening and reading, and a sum
// of the X coordinates.
//   gdal_iterate FILE LAYER
#include <ctime>
#include <cstdio>

#include "gdal.h"
#include "ogr_api.h"

int main(int argc, char** argv)
{
  if (argc != 3)
    return 2;
  GDALAllRegister();
  // CPU time of the process from here: opening and reading, not loading
  // GDAL's drivers.
  timespec t0, t1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  GDALDatasetH ds = GDALOpenEx(argv[1], GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds)
    return 1;
  OGRLayerH l = GDALDatasetGetLayerByName(ds, argv[2]);
  long n = 0;
  double sum = 0;
  for (OGRFeatureH f; l && (f = OGR_L_GetNextFeature(l)) != nullptr; n++) {
    if (OGRGeometryH g = OGR_F_GetGeometryRef(f))
      sum += OGR_G_GetX(g, 0);
    for (int k = 0; k < OGR_F_GetFieldCount(f); k++)
      if (OGR_F_IsFieldSetAndNotNull(f, k))
        (void)OGR_F_GetRawFieldRef(f, k);
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  double s = static_cast<double>(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
  std::printf("%ld %.6f %.1f\n", n, s, sum);
  return 0;
}
