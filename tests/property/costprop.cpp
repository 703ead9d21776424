// SPDX-License-Identifier: MIT
// Cost property over generated multi-FLOB archives: whatever mix of blocks
// a card holds (free space read as 0x00 or 0xff, empty blocks, the
// smallest routes, waypoints, segments and track metas that name one
// segment many times), brinecast ends with status 0, and
//   - the document's size stays within a bound per written record (a
//     track meta may name a segment 255 times, so the output is bounded by
//     the records it makes, not by the input's size),
//   - with --bounds, its CPU time stays within a linear bound of the input's
//     size and the written records, and its peak memory within one of the
//     input's size (a benchmark, run by bench/cost.sh, not by the test
//     suite: the suite holds no timed test).
//
//   costprop BRINECAST ARCHIVES [SEED] [--bounds]
//
// The bounds, stated in docs/RELIABILITY.md:
//   output bytes <= 4096 + 400 * records (OSM and GPX; a record is a
//       block, or a node, way or point that a document writes)
//   CPU seconds  <= 0.05 + 60 ns * input bytes + 2 us * records
//   peak memory  <= 8 MiB + 4 * input bytes
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

void put16(bytes& b, size_t at, uint32_t v)
{
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(bytes& b, size_t at, uint32_t v)
{
  put16(b, at, v & 0xffff);
  put16(b, at + 2, v >> 16);
}
void put64(bytes& b, size_t at, uint64_t v)
{
  put32(b, at, static_cast<uint32_t>(v));
  put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

struct archive {
  bytes b;
  uint64_t records = 0;  // what the documents write: nodes, ways, points
};

// An archive of `flobs` FLOBs, each packed with one random kind of block.
archive generate(std::mt19937_64& rng, int flobs)
{
  archive a;
  a.b.assign(28 + static_cast<size_t>(flobs) * 65536, 0);
  std::memcpy(a.b.data(), "RL90 FLASH FILE", 15);
  put16(a.b, 16, static_cast<uint32_t>(flobs));
  std::map<uint64_t, int> seg_points;  // the later block of a GUID wins
  std::vector<std::vector<uint64_t>> metas;
  for (int f = 0; f < flobs; f++) {
    size_t flob = 28 + static_cast<size_t>(f) * 65536, pos = 0;
    std::memcpy(&a.b[flob], "RAYFLOB1", 8);
    uint8_t fill = rng() % 2 ? 0x00 : 0xff;  // free space as erased or zeroed
    std::memset(&a.b[flob + 14], fill, 65536 - 14);
    int kind = static_cast<int>(rng() % 5);
    auto block = [&](uint16_t type, uint64_t guid, uint16_t len) -> size_t {
      size_t at = flob + 14 + pos;
      put16(a.b, at, len);
      put64(a.b, at + 2, guid);
      put16(a.b, at + 10, type);
      put16(a.b, at + 12, 0);
      pos += 14 + ((len + 1u) & ~1u);
      a.records++;  // every block is at least a log line
      return at + 14;
    };
    auto room = [&](size_t len) { return pos + 14 + len + 28 <= 65536 - 14; };
    while (true) {
      if (kind == 0) {  // empty blocks of an unknown type
        if (!room(0))
          break;
        block(0x05, rng() % 4, 0);
      } else if (kind == 1) {  // the smallest route records
        if (!room(8))
          break;
        block(0x21, rng() % 4, 8);
        a.records++;
      } else if (kind == 2) {  // waypoints
        if (!room(48 + 8))
          break;
        size_t d = block(0x01, rng(), 48 + 8);
        put32(a.b, d + 8, static_cast<uint32_t>(rng() % 900000000));
        put32(a.b, d + 12, static_cast<uint32_t>(rng()));
        a.b[d + 8 + 34] = 4;
        a.b[d + 8 + 35] = 4;
        std::memcpy(&a.b[d + 48], "nameNOTE", 8);
        a.records++;
      } else if (kind == 3) {  // segment blocks of a few GUIDs
        int pts = 1 + static_cast<int>(rng() % 400);
        if (!room(8 + 14u * static_cast<unsigned>(pts)))
          break;
        uint64_t g = 0x100 + rng() % 6;
        size_t d = block(0x0d, g, static_cast<uint16_t>(8 + 14 * pts));
        put16(a.b, d + 4, static_cast<uint32_t>(pts));
        for (int i = 0; i < pts; i++)
          put32(a.b, d + 8 + 14 * static_cast<size_t>(i), static_cast<uint32_t>(rng() % 900000000));
        seg_points[g] = pts;
      } else {  // track metas naming segments up to 255 times
        int cnt = static_cast<int>(rng() % 256);
        if (!room(58 + 8u * static_cast<unsigned>(cnt)))
          break;
        size_t d = block(0x0e, rng(), static_cast<uint16_t>(58 + 8 * cnt));
        std::memcpy(&a.b[d + 40], "track", 5);
        a.b[d + 57] = static_cast<uint8_t>(cnt);
        std::vector<uint64_t> g(static_cast<size_t>(cnt), 0x100 + rng() % 6);
        for (int i = 0; i < cnt; i++)
          put64(a.b, d + 58 + 8 * static_cast<size_t>(i), g[static_cast<size_t>(i)]);
        metas.push_back(g);
        a.records++;
        if (rng() % 4 == 0)
          break;  // a few metas a FLOB: their points make the output
      }
    }
  }
  for (const auto& m : metas)
    for (uint64_t g : m)
      a.records += seg_points.count(g) ? static_cast<uint64_t>(seg_points[g]) : 0;
  return a;
}

struct usage_t {
  int status;
  double cpu_s;
  long peak_kib;
  long long out_bytes;
};

usage_t run(const std::string& prog, const std::vector<const char*>& args, const std::string& in,
            const std::string& out)
{
  pid_t pid = fork();
  if (pid == 0) {
    int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(i, 0);
    dup2(o, 1);
    std::vector<char*> argv{const_cast<char*>(prog.c_str())};
    for (const char* a : args)
      argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  struct rusage ru {};
  wait4(pid, &st, 0, &ru);
  struct stat sb {};
  stat(out.c_str(), &sb);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st),
          static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
              static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6,
          ru.ru_maxrss, static_cast<long long>(sb.st_size)};
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: costprop BRINECAST ARCHIVES [SEED] [--bounds]\n");
    return 2;
  }
  std::string prog = argv[1];
  int n = std::atoi(argv[2]);
  std::mt19937_64 rng(argc > 3 && argv[3][0] != '-' ? std::strtoull(argv[3], nullptr, 0) : 20261220);
  bool bounds = std::string(argv[argc - 1]) == "--bounds";
  char tmpl[] = "/tmp/costpropXXXXXX";
  std::string work = mkdtemp(tmpl);
  int failures = 0;
  double worst_cpu = 0, worst_mem = 0, worst_out = 0;
  for (int k = 0; k < n; k++) {
    archive a = generate(rng, 1 + static_cast<int>(rng() % 48));
    std::string in = work + "/in.fsh", out = work + "/out";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(a.b.data()), static_cast<long>(a.b.size()));
    for (auto args : {std::vector<const char*>{"-q"}, std::vector<const char*>{"-q", "-f", "gpx"}}) {
      usage_t u = run(prog, args, in, out);
      double size = static_cast<double>(a.b.size());
      double out_per = (static_cast<double>(u.out_bytes) - 4096) / static_cast<double>(a.records);
      // ns per input byte, after the time its records take
      double cpu_per = (u.cpu_s - 0.05 - 2e-6 * static_cast<double>(a.records)) / size * 1e9;
      double mem_per = (static_cast<double>(u.peak_kib) * 1024 - 8 * 1048576.0) / size;  // bytes per input byte
      worst_out = std::max(worst_out, out_per);
      worst_cpu = std::max(worst_cpu, cpu_per);
      worst_mem = std::max(worst_mem, mem_per);
      bool bad = u.status != 0 || out_per > 400 || (bounds && (cpu_per > 60 || mem_per > 4));
      if (bad && ++failures <= 10) {
        std::string keep = "/tmp/costprop-failure-" + std::to_string(k) + ".fsh";
        std::filesystem::copy_file(in, keep, std::filesystem::copy_options::overwrite_existing);
        std::fprintf(stderr,
                     "FAIL %s %s: status %d, %lld output bytes for %llu records, %.3f s and %ld KiB for %zu "
                     "input bytes; kept as %s\n",
                     args.back(), in.c_str(), u.status, u.out_bytes, static_cast<unsigned long long>(a.records),
                     u.cpu_s, u.peak_kib, a.b.size(), keep.c_str());
      }
    }
  }
  std::filesystem::remove_all(work);
  std::printf("%d archives: worst output %.1f bytes per record (bound 400)", n, worst_out);
  if (bounds)
    std::printf(", worst CPU %.1f ns per input byte beside 2 us per record (bound 60), worst memory %.2f x input (bound 4)", worst_cpu,
                worst_mem);
  std::printf("\n");
  return failures ? 1 : 0;
}
