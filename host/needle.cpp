#include "needle.h"

#include <cmath>
#include <vector>

namespace panelhost {

namespace {

constexpr double kPi = 3.14159265358979323846;

double point_angle(const NeedleElement& needle, const NonlinearityEntry& entry) {
  double dx = entry.x - needle.head.x;
  double dy = entry.y - needle.head.y;
  return std::atan2(dy, dx) * 180.0 / kPi;
}

}  // namespace

double needle_target_angle(const NeedleElement& needle, double value) {
  const NonlinearityEntry* table = needle.calibration;
  const uint32_t size = needle.calibration_size;
  if (!table || size == 0) return std::isnan(value) ? 0.0 : value;

  std::vector<double> angles(size);
  angles[0] = point_angle(needle, table[0]);
  for (uint32_t i = 1; i < size; ++i) {
    double a = point_angle(needle, table[i]);
    while (a - angles[i - 1] > 180.0) a -= 360.0;
    while (a - angles[i - 1] <= -180.0) a += 360.0;
    angles[i] = a;
  }
  if (std::isnan(value) || value <= table[0].value) return angles[0];
  if (value >= table[size - 1].value) return angles[size - 1];
  for (uint32_t i = 1; i < size; ++i) {
    if (value <= table[i].value) {
      double span = table[i].value - table[i - 1].value;
      double t = span > 0 ? (value - table[i - 1].value) / span : 1.0;
      return angles[i - 1] + t * (angles[i] - angles[i - 1]);
    }
  }
  return angles[size - 1];
}

double needle_step(double current, double target, int limit) {
  if (limit <= 0) return target;
  double delta = target - current;
  if (delta > limit) return current + limit;
  if (delta < -limit) return current - limit;
  return target;
}

}  // namespace panelhost
