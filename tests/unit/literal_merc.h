// SPDX-License-Identifier: MIT
// The Mercator iteration exactly as first written: start at (0, pi), every
// step computing everything. The tests hold the program's iteration to it
// bit for bit; the benchmark takes its cost as the compute floor.
#ifndef LITERAL_MERC_H
#define LITERAL_MERC_H

#include <cmath>

#include "crmath/crmath.h"
#include "projection.h"

inline double literal_phi_iterate_merc(const ellipsoid_t* el, double N)
{
  double phi = 0, phi0 = 3.141592653589793;
  for (int i = 0; std::fabs(phi - phi0) > 1.5e-8 && i < 32; i++) {
    phi0 = phi;
    double esin = el->e * cr_sin(phi0);
    phi = 1.5707963267948966 - 2 * cr_atan(cr_exp(-N / el->a) * cr_pow((1 - esin) / (1 + esin), el->e / 2));
  }
  return phi;
}

#endif
