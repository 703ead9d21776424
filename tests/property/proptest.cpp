// SPDX-License-Identifier: MIT
// Property test over hostile input: every fixture, and thousands of
// random and mutated archives and ADM files, go through both programs in
// every format, and through csbcast (beside keelread, with the fixtures'
// vessel file). Whatever the input, a run must end with status 0 or 1, by
// itself (no signal, no sanitizer report, within a time bound far above
// normal), and every XML document of a successful run must be well-formed;
// a GPX document must also be valid against the GPX 1.1 schema unless it
// holds a point exactly on the antimeridian, whose longitude the schema
// excludes. Every CSB document must be JSON without NaN or infinity, its
// depths above 0 and its positions on the globe.
//
//   proptest FIXGEN BRINECAST KEELREAD DATA_DIR SCHEMA CORPUS_DIR [INPUTS] [SEED]
//
// CORPUS_DIR holds brinecast.hex and keelread.hex: inputs kept from the
// fuzz campaign, one per line as "name hexbytes", replayed as they are.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../fuzz/hex_corpus.h"

namespace {

using bytes = std::vector<uint8_t>;

std::string work;
int failures = 0;

void fail(const std::string& what)
{
  if (++failures <= 20)
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

bytes read_file(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(f), {});
}

void write_file(const std::string& path, const bytes& b)
{
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

// Runs argv with stdin from `in`, stdout to `out`; returns the wait status
// (or -1 when killed for running too long).
int run(const std::vector<std::string>& argv, const std::string& in, const std::string& out, int seconds)
{
  pid_t pid = fork();
  if (pid == 0) {
    int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
        e = open((out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    alarm(static_cast<unsigned>(seconds));
    execv(args[0], args.data());
    _exit(127);
  }
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(st) && WTERMSIG(st) == SIGALRM)
    return -1;
  return st;
}

// Mutations of a valid input: what a damaged card or a cut download does.
bytes mutate(bytes b, std::mt19937_64& rng)
{
  static const uint32_t interesting[] = {0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff, 0x7fffffff, 0x80000000u,
                                         0xffffffffu, 0x69045951, 65535, 65508, 65510, 28, 14, 45};
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  int n = 1 + static_cast<int>(rng() % 8);
  for (int k = 0; k < n && !b.empty(); k++) {
    size_t at = pick(b.size());
    switch (rng() % 7) {
      case 0:
        b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        b[at] = static_cast<uint8_t>(rng());
        break;
      case 2: {  // an interesting 16- or 32-bit value
        uint32_t v = interesting[pick(std::size(interesting))];
        int w = rng() % 2 ? 2 : 4;
        for (int i = 0; i < w && at + static_cast<size_t>(i) < b.size(); i++)
          b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        break;
      }
      case 3:  // cut short
        b.resize(at);
        break;
      case 4: {  // a chunk removed
        size_t len = std::min(b.size() - at, 1 + pick(64));
        b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
        break;
      }
      case 5: {  // a chunk repeated
        size_t len = std::min(b.size() - at, 1 + pick(64));
        bytes chunk(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
        b.insert(b.begin() + static_cast<long>(pick(b.size())), chunk.begin(), chunk.end());
        break;
      }
      default:  // random bytes over a stretch
        for (size_t i = at; i < std::min(b.size(), at + 1 + pick(32)); i++)
          b[i] = static_cast<uint8_t>(rng());
    }
  }
  return b;
}

// Random files that still get past the magics, so that the readers see
// random blocks and tables.
bytes random_fsh(std::mt19937_64& rng)
{
  bytes b(28 + 14 + rng() % 3000);
  for (uint8_t& x : b)
    x = static_cast<uint8_t>(rng() % 4 ? rng() % 8 : rng());
  std::memcpy(b.data(), "RL90 FLASH FILE", 15);
  b[16] = static_cast<uint8_t>(rng() % 3);
  b[17] = 0;
  std::memcpy(b.data() + 28, "RAYFLOB1", 8);
  return b;
}

bytes random_adm(std::mt19937_64& rng)
{
  bytes b(45 + rng() % 600);
  for (uint8_t& x : b)
    x = static_cast<uint8_t>(rng() % 3 ? rng() % 64 : rng());
  return b;
}

struct job {
  std::string input;
  bool adm;
};

// Whether a GPX document holds one of the two longitudes outside the
// schema's [-180, 180): those of raw east 2147483647 (exactly 180) and
// -2147483648 (-180.0000000838), with 7 decimals on waypoints and route
// points and 8 on track points. Any other longitude must validate.
bool on_antimeridian(const std::string& path)
{
  static const char* const excluded[] = {"lon=\"180.0000000\"", "lon=\"180.00000000\"", "lon=\"-180.0000001\"",
                                         "lon=\"-180.00000008\""};
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line))
    for (const char* e : excluded)
      if (line.find(e) != std::string::npos)
        return true;
  return false;
}

// xmllint over many files in one process; the names of the failing files
// are on its standard error.
void xmllint(const std::vector<std::string>& files, const std::string& schema)
{
  for (size_t i = 0; i < files.size(); i += 200) {
    std::string cmd = "xmllint --noout --nonet";
    if (!schema.empty())
      cmd += " --schema " + schema;
    for (size_t j = i; j < std::min(files.size(), i + 200); j++)
      cmd += " " + files[j];
    cmd += " > " + work + "/xmllint.log 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      fail("xmllint rejects documents" + std::string(schema.empty() ? "" : " (schema)") + ":");
      std::ifstream log(work + "/xmllint.log");
      int shown = 0;
      for (std::string line; shown < 10 && std::getline(log, line);)
        if (line.find("validates") == std::string::npos) {
          std::fprintf(stderr, "%s\n", line.c_str());
          shown++;
        }
    }
  }
}

// The CSB documents: JSON (no NaN or infinity, which Python's reader
// would take), every depth above 0, every [lon, lat] on the globe.
void csb_check(const std::vector<std::string>& files)
{
  static const char script[] =
      "import json, sys\n"
      "def no(c): raise ValueError(c)\n"
      "for f in sys.argv[1:]:\n"
      "    try:\n"
      "        d = json.load(open(f), parse_constant=no)\n"
      "        for x in d['features']:\n"
      "            lon, lat = x['geometry']['coordinates']\n"
      "            assert x['properties']['depth'] > 0 and abs(lat) <= 90 and abs(lon) <= 180, x\n"
      "            assert x['properties']['time'].endswith('Z'), x\n"
      "    except Exception as e:\n"
      "        print(f, e); sys.exit(1)\n";
  write_file(work + "/csb_check.py", bytes(script, script + sizeof script - 1));
  for (size_t i = 0; i < files.size(); i += 200) {
    std::string cmd = "/usr/bin/python3 " + work + "/csb_check.py";
    for (size_t j = i; j < std::min(files.size(), i + 200); j++)
      cmd += " " + files[j];
    if (std::system(cmd.c_str()) != 0)
      fail("a CSB document is not JSON, or holds a depth of 0 or less or a position off the globe");
  }
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 7) {
    std::fprintf(stderr, "usage: proptest FIXGEN BRINECAST KEELREAD DATA_DIR SCHEMA CORPUS_DIR [INPUTS] [SEED]\n");
    return 2;
  }
  std::string fixgen = argv[1], brinecast = argv[2], keelread = argv[3], data = argv[4], schema = argv[5],
              corpus = argv[6];
  int inputs = argc > 7 ? std::atoi(argv[7]) : 3000;
  std::mt19937_64 rng(argc > 8 ? std::strtoull(argv[8], nullptr, 0) : 20261220);
  char tmpl[] = "/tmp/proptestXXXXXX";
  work = mkdtemp(tmpl);
  setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=1", 1);
  setenv("UBSAN_OPTIONS", "halt_on_error=1:exitcode=87", 1);

  // The fixture corpus.
  std::vector<bytes> fsh, adm;
  DIR* d = opendir(data.c_str());
  for (dirent* e; d && (e = readdir(d));) {
    std::string name = e->d_name;
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".txt") != 0 || name == "generated.txt")
      continue;
    std::string out = work + "/fixture";
    if (std::system((fixgen + " " + data + "/" + name + " " + out + " > /dev/null").c_str()) != 0) {
      fail("fixgen " + name);
      continue;
    }
    (name.compare(0, 4, "adm_") == 0 ? adm : fsh).push_back(read_file(out));
  }
  if (d)
    closedir(d);

  std::vector<job> jobs;
  auto add = [&](const bytes& b, bool is_adm) {
    std::string path = work + "/in" + std::to_string(jobs.size());
    write_file(path, b);
    jobs.push_back({path, is_adm});
  };
  for (const bytes& b : fsh)
    add(b, false);
  for (const bytes& b : adm)
    add(b, true);
  int kept = 0;
  for (const char* prog : {"brinecast", "keelread"}) {
    for (const bytes& b : read_hex_corpus(corpus + "/" + prog + ".hex")) {
      add(b, prog[0] == 'k');
      kept++;
    }
  }
  if (kept == 0)
    fail("no saved corpus in " + corpus);
  for (int i = 0; i < inputs; i++) {
    bool is_adm = i % 3 == 2;
    const std::vector<bytes>& base = is_adm ? adm : fsh;
    if (i % 5 == 0 || base.empty())
      add(is_adm ? random_adm(rng) : random_fsh(rng), is_adm);
    else
      add(mutate(base[rng() % base.size()], rng), is_adm);
  }

  // Run every job in every format, a few at a time; csbcast's run is the
  // last of each input's.
  const std::string csbcast = keelread.substr(0, keelread.rfind('/') + 1) + "csbcast";
  const std::vector<std::string> csb = {"-m", data + "/vessel.json"};
  std::vector<std::vector<std::string>> formats_fsh = {{"-q", "-c"}, {"-q"}, {"-q", "-f", "gpx"}, csb};
  std::vector<std::vector<std::string>> formats_adm = {{"-f", "csv"}, {}, csb};
  long workers = std::max(1L, std::min(8L, sysconf(_SC_NPROCESSORS_ONLN)));
  std::vector<std::string> xml_docs, gpx_docs, csb_docs;
  int runs = 0, ok0 = 0;
  for (size_t j0 = 0; j0 < jobs.size(); j0 += static_cast<size_t>(workers)) {
    std::vector<pid_t> kids;
    for (size_t j = j0; j < std::min(jobs.size(), j0 + static_cast<size_t>(workers)); j++) {
      pid_t pid = fork();
      if (pid == 0) {
        // One child per input runs it in every format and reports through
        // its exit status: 0 all fine, else the bad run's number + 1.
        const auto& formats = jobs[j].adm ? formats_adm : formats_fsh;
        for (size_t f = 0; f < formats.size(); f++) {
          std::vector<std::string> a = {f + 1 == formats.size() ? csbcast : jobs[j].adm ? keelread : brinecast};
          a.insert(a.end(), formats[f].begin(), formats[f].end());
          int st = run(a, jobs[j].input, jobs[j].input + ".out" + std::to_string(f), 20);
          if (st == -1 || !WIFEXITED(st) || (WEXITSTATUS(st) != 0 && WEXITSTATUS(st) != 1))
            _exit(static_cast<int>(f) + 1);
          if (WEXITSTATUS(st) == 1)
            unlink((jobs[j].input + ".out" + std::to_string(f)).c_str());
        }
        _exit(0);
      }
      kids.push_back(pid);
    }
    for (size_t k = 0; k < kids.size(); k++) {
      int st = 0;
      waitpid(kids[k], &st, 0);
      const job& jb = jobs[j0 + k];
      size_t nformats = jb.adm ? formats_adm.size() : formats_fsh.size();
      runs += static_cast<int>(nformats);
      if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        int f = WIFEXITED(st) ? WEXITSTATUS(st) - 1 : -1;
        std::string keep = "/tmp/proptest-failure-" + std::to_string(j0 + k);
        write_file(keep, read_file(jb.input));
        const bool by_csbcast = f + 1 == static_cast<int>(nformats);
        fail(std::string(by_csbcast ? "csbcast" : jb.adm ? "keelread" : "brinecast") + " format " + std::to_string(f) +
             ": crash, hang or bad status on input saved as " + keep);
        continue;
      }
      for (size_t f = 0; f < nformats; f++) {
        std::string out = jb.input + ".out" + std::to_string(f);
        struct stat sb;
        if (stat(out.c_str(), &sb) != 0)
          continue;  // exit status 1
        ok0++;
        if (f + 1 == nformats) {
          csb_docs.push_back(out);
          continue;
        }
        bool xml = jb.adm ? f == 1 : f != 0;
        bool gpx = !jb.adm && f == 2;
        if (xml)
          xml_docs.push_back(out);
        if (gpx && !on_antimeridian(out))
          gpx_docs.push_back(out);
      }
    }
  }
  xmllint(xml_docs, "");
  xmllint(gpx_docs, schema);
  csb_check(csb_docs);
  std::printf("%zu inputs, %d runs, %d documents written, %zu XML documents well-formed, %zu GPX valid, %zu CSB "
              "documents sound\n",
              jobs.size(), runs, ok0, xml_docs.size(), gpx_docs.size(), csb_docs.size());
  if (failures == 0)
    std::filesystem::remove_all(work);
  return failures ? 1 : 0;
}
