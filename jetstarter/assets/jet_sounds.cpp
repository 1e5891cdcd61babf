#include "jet_sounds.h"

#include <cstring>

namespace jet_sounds {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RATE = SAMPLE_RATE;

// sin(2 pi x) for any x: reduce to a quarter wave and use the Taylor series
// to x^13 (error far below one 16-bit step).
double sine_cycles(double x) {
  x -= double(int64_t(x >= 0 ? x : x - 1));  // [0, 1)
  if (x >= 0.5) return -sine_cycles(x - 0.5);
  if (x > 0.25) x = 0.5 - x;
  const double a = 2 * PI * x, a2 = a * a;
  double term = a, sum = a;
  for (int n = 1; n <= 6; ++n) {
    term *= -a2 / double((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// e^x by 2^20 compounding; enough for envelopes and pitch curves.
double expo(double x) {
  double y = 1.0 + x / 1048576.0;
  for (int i = 0; i < 20; ++i) y *= y;
  return y;
}

double clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

// Raised-cosine step from 0 to 1 across [0, 1].
double smooth(double x) {
  x = clamp01(x);
  return 0.5 - 0.5 * sine_cycles(0.25 + 0.5 * x);
}

class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double next() {  // uniform in [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return double(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// Chamberlin state-variable filter; the centre may move every sample.
class Resonator {
 public:
  explicit Resonator(double q) : damping_(1.0 / q) {}
  void tune(double hz) { f_ = 2.0 * sine_cycles(hz / (2.0 * RATE)); }
  double band(double in) {
    low_ += f_ * band_;
    const double high = in - low_ - damping_ * band_;
    band_ += f_ * high;
    return band_;
  }

 private:
  double damping_, f_ = 0, low_ = 0, band_ = 0;
};

class OnePole {
 public:
  void cutoff(double hz) { a_ = 1.0 - expo(-2.0 * PI * hz / RATE); }
  double low(double in) { return y_ += a_ * (in - y_); }

 private:
  double a_ = 0, y_ = 0;
};

int16_t to_pcm16(double x) {
  double s = x * 32767.0;
  s = s > 32767.0 ? 32767.0 : s < -32768.0 ? -32768.0 : s;
  return int16_t(s >= 0 ? s + 0.5 : s - 0.5);
}

// One turbine tone: a few blade-pass partials, two of them detuned a hair
// so they shimmer against each other the way a real compressor does.
struct Whine {
  double phase[4] = {0, 0, 0, 0};
  double step(double hz, double brightness) {
    static constexpr double ratio[4] = {1.0, 1.0037, 2.0, 3.01};
    static constexpr double level[4] = {0.55, 0.35, 0.22, 0.08};
    double out = 0;
    for (int i = 0; i < 4; ++i) {
      phase[i] += hz * ratio[i] / RATE;
      phase[i] -= double(int64_t(phase[i]));
      out += level[i] * (i >= 2 ? brightness : 1.0) * sine_cycles(phase[i]);
    }
    return out;
  }
};

}  // namespace

// A toggle switch snaps over centre: a hard transient, a metallic ring of
// two high modes and a dull body knock, all gone within 20 ms.
std::vector<uint8_t> click() {
  std::vector<uint8_t> out(CLICK_SAMPLES);
  Noise noise(0x5EED0C1Cu);
  Resonator ring(6.0);
  ring.tune(3400.0);
  for (uint32_t i = 0; i < CLICK_SAMPLES; ++i) {
    const double t = i / RATE;
    const double burst = noise.next() * expo(-t / 0.0009);
    const double metal = ring.band(burst) * 1.6;
    const double mode = 0.35 * sine_cycles(5200.0 * t) * expo(-t / 0.0022);
    const double knock = 0.45 * sine_cycles(820.0 * t) * expo(-t / 0.0035);
    // The lever seats a few milliseconds later: a smaller second snap.
    const double t2 = t - 0.0062;
    const double seat = t2 > 0 ? 0.3 * sine_cycles(2700.0 * t2) * expo(-t2 / 0.0012) : 0.0;
    const double fade = 1.0 - smooth((t - 0.016) / 0.0039);
    const double x = (0.55 * burst + metal + mode + knock + seat) * fade * 0.8;
    double s = 128.0 + x * 127.0;
    s = s > 255.0 ? 255.0 : s < 0.0 ? 0.0 : s;
    out[i] = uint8_t(s + 0.5);
  }
  out.back() = 128;
  return out;
}

// The starter winds the spool up from rest: a motor whine and the
// compressor's blade tone climb together, the rush of air through the
// engine grows and brightens, and a rumble comes up underneath. The tail
// fades, for by then the roar has taken over.
std::vector<int16_t> spool() {
  std::vector<int16_t> out(SPOOL_SAMPLES);
  Noise noise(0x5B001u);
  Resonator air(1.2), rumble(0.9);
  OnePole hiss, tilt;
  hiss.cutoff(5500.0);
  Whine compressor, motor;
  const double length = SPOOL_SAMPLES / RATE;
  const double full = 1.0 - expo(-length / 2.9);
  for (uint32_t i = 0; i < SPOOL_SAMPLES; ++i) {
    const double t = i / RATE;
    const double n = (1.0 - expo(-t / 2.9)) / full;  // spool speed 0..1
    const double wobble = 1.0 + 0.002 * sine_cycles(0.9 * t) + 0.0012 * sine_cycles(2.3 * t);
    const double engage = smooth(t / 0.35);
    const double white = noise.next();

    air.tune(350.0 + 2300.0 * n);
    rumble.tune(55.0 + 95.0 * n);
    tilt.cutoff(1500.0 + 3000.0 * n);
    const double airflow = tilt.low(air.band(white)) * (0.07 + 0.36 * n * n);
    const double low = rumble.band(white) * (0.10 + 0.45 * n);
    const double top = (white - hiss.low(white)) * 0.025 * n;

    const double motor_tone = motor.step((90.0 + 640.0 * n) * wobble, 0.6) * 0.16 *
                              (1.0 - 0.5 * n);
    const double blade_tone = compressor.step((260.0 + 2540.0 * n) * wobble, 0.5 + 0.5 * n) *
                              (0.04 + 0.26 * n * n);
    // The engagement clunk as the starter dog bites.
    const double clunk = t < 0.12 ? 0.35 * sine_cycles(70.0 * t) * expo(-t / 0.03) : 0.0;

    const double tail = 1.0 - smooth((t - (length - 1.6)) / 1.6);
    out[i] = to_pcm16(((airflow + low + top + motor_tone + blade_tone) * engage + clunk) * tail *
                      0.6);
  }
  return out;
}

constexpr double ROAR_GAIN = 1.2;

// The engine at its starting idle: broad combustion roar, a low rumble and
// the turbine whine. Everything in it repeats exactly once per buffer, so
// the loop has no seam: the noise is one buffer's worth of samples repeated,
// run through the filters until their state has settled to the cycle, and
// every tone and flutter makes a whole number of cycles per buffer.
std::vector<int16_t> roar() {
  const uint32_t n = ROAR_SAMPLES;
  std::vector<double> white(n);
  Noise noise(0x0A0A2u);
  for (double& w : white) w = noise.next();

  Resonator body(0.8), rumble(0.7), whoosh(1.5);
  body.tune(700.0);
  rumble.tune(90.0);
  whoosh.tune(2600.0);
  // A jet's roar falls off towards the top; two gentle poles tilt it.
  OnePole tilt1, tilt2;
  tilt1.cutoff(3200.0);
  tilt2.cutoff(5000.0);
  std::vector<int16_t> out(n);
  const int warm_loops = 3;
  for (int loop = 0; loop <= warm_loops; ++loop) {
    for (uint32_t i = 0; i < n; ++i) {
      const double w = white[i];
      const double x = double(i) / n;  // position in the loop, 0..1
      const double flutter = 1.0 + 0.12 * sine_cycles(3 * x) + 0.07 * sine_cycles(7 * x + 0.3);
      const double roar_noise =
          tilt2.low(tilt1.low(body.band(w) * 0.36 * flutter + whoosh.band(w) * 0.12)) +
          rumble.band(w) * 0.55 * flutter;
      double whine = 0;
      // 4497, 4503, 8994 and 305 cycles per loop: 2800 Hz with a 3.7 Hz
      // beat, its octave and the shaft's low tone.
      whine += 0.060 * sine_cycles(4497 * x);
      whine += 0.045 * sine_cycles(4503 * x + 0.2);
      whine += 0.020 * sine_cycles(8994 * x + 0.7);
      whine += 0.050 * sine_cycles(305 * x);
      whine *= 1.0 + 0.15 * sine_cycles(5 * x);
      if (loop == warm_loops) out[i] = to_pcm16((roar_noise + whine) * ROAR_GAIN);
    }
  }
  return out;
}

// The engine winds down after cut-out: it starts as the roar ends, the
// whine falls in pitch, the roar dies away first and the last of the
// turbine coasts into silence.
std::vector<int16_t> down() {
  std::vector<int16_t> out(DOWN_SAMPLES);
  Noise noise(0xD0D0u);
  Resonator body(0.8), rumble(0.7), whoosh(1.5);
  OnePole tilt1, tilt2;
  Whine turbine;
  double shaft = 0;
  const double length = DOWN_SAMPLES / RATE;
  for (uint32_t i = 0; i < DOWN_SAMPLES; ++i) {
    const double t = i / RATE;
    const double speed = expo(-t / 2.4);  // 1 at cut-out, falling
    const double w = noise.next();
    body.tune(700.0 * (0.35 + 0.65 * speed));
    rumble.tune(90.0 * (0.5 + 0.5 * speed));
    whoosh.tune(2600.0 * (0.25 + 0.75 * speed));
    const double roar_fade = expo(-t / 0.9);
    tilt1.cutoff(3200.0 * (0.4 + 0.6 * speed));
    tilt2.cutoff(5000.0 * (0.4 + 0.6 * speed));
    const double roar_noise =
        (tilt2.low(tilt1.low(body.band(w) * 0.36 + whoosh.band(w) * 0.12)) +
         rumble.band(w) * 0.55 * (0.4 + 0.6 * speed)) *
        roar_fade;
    const double whine_level = 0.105 * speed * (0.6 + 0.4 * speed);
    const double whine = turbine.step(2800.0 * speed + 40.0, 0.6 * speed) * whine_level;
    shaft += (190.0 * speed + 10.0) / RATE;
    shaft -= double(int64_t(shaft));
    const double shaft_tone = 0.05 * sine_cycles(shaft) * speed;
    // A faint airflow hush that outlasts the roar.
    const double hush = w * 0.012 * speed * speed;
    const double tail = 1.0 - smooth((t - (length - 0.8)) / 0.8);
    out[i] = to_pcm16((roar_noise + whine + shaft_tone + hush) * tail * ROAR_GAIN);
  }
  return out;
}

std::vector<uint8_t> wave_file(const void* samples, uint32_t sample_count, uint16_t bits,
                               bool extended_format) {
  const uint32_t block = bits / 8;
  const uint32_t data_bytes = sample_count * block;
  const uint32_t format_bytes = extended_format ? 18 : 16;
  std::vector<uint8_t> file;
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
  };
  auto half = [&](uint16_t v) {
    file.push_back(uint8_t(v));
    file.push_back(uint8_t(v >> 8));
  };
  auto id = [&](const char* four) {
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(four[i]));
  };
  id("RIFF");
  word(4 + (8 + format_bytes) + (8 + 4) + (8 + data_bytes + (data_bytes & 1)));
  id("WAVE");
  id("fmt ");
  word(format_bytes);
  half(1);  // PCM
  half(1);  // mono
  word(SAMPLE_RATE);
  word(SAMPLE_RATE * block);
  half(uint16_t(block));
  half(bits);
  if (extended_format) half(0);  // no extension bytes
  id("fact");
  word(4);
  word(sample_count);
  id("data");
  word(data_bytes);
  const auto* bytes = static_cast<const uint8_t*>(samples);
  file.insert(file.end(), bytes, bytes + data_bytes);
  if (data_bytes & 1) file.push_back(0);
  return file;
}

}  // namespace jet_sounds
