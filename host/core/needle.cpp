#include "needle.h"

#include <cmath>

namespace panelhost {

namespace {

constexpr double kPi = 3.14159265358979323846;

double point_angle(const NeedleElement& needle, const NonlinearityEntry& entry) {
  double dx = entry.x - needle.head.x;
  double dy = entry.y - needle.head.y;
  return std::atan2(dy, dx) * 180.0 / kPi;
}

void entry_angles(const NeedleElement& needle, std::vector<double>& angles) {
  const NonlinearityEntry* table = needle.calibration;
  angles.resize(needle.calibration_size);
  angles[0] = point_angle(needle, table[0]);
  for (uint32_t i = 1; i < needle.calibration_size; ++i) {
    double a = point_angle(needle, table[i]);
    while (a - angles[i - 1] > 180.0) a -= 360.0;
    while (a - angles[i - 1] <= -180.0) a += 360.0;
    angles[i] = a;
  }
}

double angle_on(const NeedleElement& needle, const std::vector<double>& angles, double value) {
  const NonlinearityEntry* table = needle.calibration;
  const uint32_t size = needle.calibration_size;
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

bool uncalibrated(const NeedleElement& needle) {
  return !needle.calibration || needle.calibration_size == 0;
}

}  // namespace

double needle_target_angle(const NeedleElement& needle, double value) {
  return NeedleAngles().target_angle(needle, value);
}

bool NeedleAngles::still_fits(const NeedleElement& needle) const {
  if (needle.calibration != table_ || needle.head.x != pivot_x_ || needle.head.y != pivot_y_ ||
      needle.calibration_size != points_.size())
    return false;
  for (uint32_t i = 0; i < needle.calibration_size; ++i)
    if (needle.calibration[i].x != points_[i].first || needle.calibration[i].y != points_[i].second)
      return false;
  return true;
}

double NeedleAngles::target_angle(const NeedleElement& needle, double value) {
  if (uncalibrated(needle)) return std::isnan(value) ? 0.0 : value;
  if (!still_fits(needle)) {
    table_ = needle.calibration;
    pivot_x_ = needle.head.x;
    pivot_y_ = needle.head.y;
    points_.resize(needle.calibration_size);
    for (uint32_t i = 0; i < needle.calibration_size; ++i)
      points_[i] = {needle.calibration[i].x, needle.calibration[i].y};
    entry_angles(needle, angles_);
  }
  return angle_on(needle, angles_, value);
}

double needle_step(double current, double target, int limit) {
  if (limit <= 0) return target;
  double delta = target - current;
  if (delta > limit) return current + limit;
  if (delta < -limit) return current - limit;
  return target;
}

}  // namespace panelhost
