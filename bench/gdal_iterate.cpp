// SPDX-License-Identifier: MIT
// Reads every feature of one layer through GDAL's C API, its geometry and
// every field, as a GDAL client does, and prints the count and seconds.
//   gdal_iterate FILE LAYER
#include <chrono>
#include <cstdio>

#include "gdal.h"
#include "ogr_api.h"

int main(int argc, char** argv)
{
  if (argc != 3)
    return 2;
  GDALAllRegister();
  auto t0 = std::chrono::steady_clock::now();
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
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%ld %.6f %.1f\n", n, s, sum);
  return 0;
}
