// SPDX-License-Identifier: MIT
// The correctly rounded functions one at a time, over the arguments the
// conversions pass them: nanoseconds a call (the best of five passes over
// 2^20 arguments; cr_pow2 a power, two a call), and the Mercator
// iteration in its lanes a point.
// bench/web_cli.sh builds it natively and for wasm32-wasi with the
// programs' flags and prints the two side by side.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "crmath/crmath.h"
#include "projection.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct rng {
  unsigned long long s = 88172645463325252ull;
  double unit()
  {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * 0x1p-53;
  }
  double in(double a, double b) { return a + (b - a) * unit(); }
};

constexpr int N = 1 << 20;
constexpr double DEG = 0.017453292519943295;
std::vector<double> a(N), b(N), out(N);
double sink = 0;

// "name ns" for f over the arguments fill made.
template <class Fill, class F>
void run(const char* name, Fill fill, F f)
{
  rng r;
  for (int i = 0; i < N; i++)
    fill(r, i);
  double best = 1e9;
  for (int k = 0; k < 5; k++) {
    double t0 = now();
    for (int i = 0; i < N; i++)
      out[i] = f(a[i], b[i]);
    best = std::fmin(best, now() - t0);
  }
  for (int i = 0; i < N; i++)
    sink += out[i];
  std::printf("%s %.2f\n", name, best / N * 1e9);
}

}  // namespace

int main()
{
  run("sin(latitude)", [](rng& r, int i) { a[i] = r.in(-80, 80) * DEG; }, [](double x, double) { return cr_sin(x); });
  run("cos(latitude)", [](rng& r, int i) { a[i] = r.in(-80, 80) * DEG; }, [](double x, double) { return cr_cos(x); });
  run("sincos(latitude)", [](rng& r, int i) { a[i] = r.in(-80, 80) * DEG; },
      [](double x, double) {
        double s, c;
        cr_sincos(x, &s, &c);
        return s + c;
      });
  run("cos(dlon)", [](rng& r, int i) { a[i] = r.in(-1e-3, 1e-3) * DEG; }, [](double x, double) { return cr_cos(x); });
  run("atan(iteration)", [](rng& r, int i) { a[i] = std::exp(r.in(-3, 0)); }, [](double x, double) { return cr_atan(x); });
  run("atan2(leg)", [](rng& r, int i) { a[i] = r.in(-1e-4, 1e-4), b[i] = r.in(-1e-4, 1e-4); },
      [](double y, double x) { return cr_atan2(y, x); });
  run("acos(leg)", [](rng& r, int i) { a[i] = 1 - r.in(0, 1e-10); }, [](double x, double) { return cr_acos(x); });
  run("acos(-1..1)", [](rng& r, int i) { a[i] = r.in(-1, 1); }, [](double x, double) { return cr_acos(x); });
  run("exp(-N/a)", [](rng& r, int i) { a[i] = r.in(-3, 0); }, [](double x, double) { return cr_exp(x); });
  run("pow(iteration)", [](rng& r, int i) {
        double s = 0.0818 * std::sin(r.in(-1.4, 1.4));
        a[i] = (1 - s) / (1 + s);
      },
      [](double x, double) { return cr_pow(x, 0.04090947); });
  // cr_pow2 over the same bases, two a call: a power.
  {
    rng r;
    for (int i = 0; i < N; i++) {
      double s = 0.0818 * std::sin(r.in(-1.4, 1.4));
      a[i] = (1 - s) / (1 + s);
    }
    double best = 1e9;
    for (int k = 0; k < 5; k++) {
      double t0 = now();
      for (int i = 0; i < N; i += 2)
        cr_pow2(&a[i], 0.04090947, &out[i]);
      best = std::fmin(best, now() - t0);
    }
    for (int i = 0; i < N; i++)
      sink += out[i];
    std::printf("pow2(iteration) %.2f\n", best / N * 1e9);
  }
  // The iteration in its lanes, 64 northings a call, as the conversions
  // run it: a point.
  const ellipsoid_t el = wgs84();
  for (int i = 0; i < N; i++)
    a[i] = northing(&el, (-70 + 140.0 * i / N) * DEG);
  double best = 1e9;
  for (int k = 0; k < 3; k++) {
    double t0 = now();
    for (int i = 0; i < N; i += 64)
      phi_iterate_merc_n(&el, &a[i], &out[i], 64);
    best = std::fmin(best, now() - t0);
  }
  std::printf("Mercator(point) %.2f\n", best / N * 1e9);
  return sink == 12345.678;  // keeps the results
}
