// SPDX-License-Identifier: MIT
// Reads every record batch of one layer through GDAL's Arrow interface
// (OGR_L_GetArrowStream), as an Arrow client does: each column's buffers
// are looked at, and the X of every WKB point summed. Prints the count, the
// CPU seconds of opening and reading and the sum; with -schema, the stream's columns first.
//   gdal_arrow [-schema] FILE LAYER
#include <ctime>
#include <cstdio>
#include <cstring>

#include "gdal.h"
#include "ogr_api.h"
#include "ogr_recordbatch.h"

int main(int argc, char** argv)
{
  bool schema = argc == 4 && std::strcmp(argv[1], "-schema") == 0;
  if (argc != 3 + schema)
    return 2;
  GDALAllRegister();
  // CPU time of the process from here: opening and reading, not loading
  // GDAL's drivers.
  timespec t0, t1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  GDALDatasetH ds = GDALOpenEx(argv[1 + schema], GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds)
    return 1;
  OGRLayerH l = GDALDatasetGetLayerByName(ds, argv[2 + schema]);
  ArrowArrayStream stream;
  if (!l || !OGR_L_GetArrowStream(l, &stream, nullptr))
    return 1;
  ArrowSchema sch;
  if (stream.get_schema(&stream, &sch) != 0)
    return 1;
  int geom = -1;
  for (int64_t k = 0; k < sch.n_children; k++) {
    const ArrowSchema* c = sch.children[k];
    if (std::strcmp(c->format, "z") == 0)
      geom = static_cast<int>(k);
    if (schema) {
      std::printf("%s %s%s", c->name, c->format, c->flags & ARROW_FLAG_NULLABLE ? " nullable" : "");
      if (c->metadata) {  // int32 count, then int32 length and bytes of each key and value
        int32_t m, len;
        const char* p = c->metadata;
        std::memcpy(&m, p, 4);
        p += 4;
        for (int32_t i = 0; i < 2 * m; i++, p += len) {
          std::memcpy(&len, p, 4);
          p += 4;
          std::printf(" %.*s", len, p);
        }
      }
      std::printf("\n");
    }
  }
  long n = 0;
  double sum = 0;
  unsigned touched = 0;
  for (;;) {
    ArrowArray a;
    if (stream.get_next(&stream, &a) != 0)
      return 1;
    if (!a.release)
      break;
    n += static_cast<long>(a.length);
    for (int64_t k = 0; k < a.n_children; k++)
      for (int64_t b = 0; b < a.children[k]->n_buffers; b++)
        if (a.children[k]->buffers[b])
          touched += *static_cast<const unsigned char*>(a.children[k]->buffers[b]);
    if (geom >= 0) {
      const ArrowArray* g = a.children[geom];
      const int32_t* off = static_cast<const int32_t*>(g->buffers[1]);
      const unsigned char* wkb = static_cast<const unsigned char*>(g->buffers[2]);
      for (int64_t i = 0; i < g->length; i++) {
        double x;
        std::memcpy(&x, wkb + off[g->offset + i] + 5, sizeof x);
        sum += x;
      }
    }
    a.release(&a);
  }
  sch.release(&sch);
  stream.release(&stream);
  GDALClose(ds);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  double s = static_cast<double>(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
  std::printf("%ld %.6f %.1f\n", n, s, sum + touched * 0.0);
  return 0;
}
