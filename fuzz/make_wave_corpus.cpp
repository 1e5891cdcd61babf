// Writes the wave fuzzer's seed corpus into a folder: well-formed waves in
// the shapes the modules carry (PCM format, a "fact" chunk, odd lengths with
// their pad byte) and damaged ones (cut short, wrong tags, a 13-byte format,
// data before format, empty data, sizes that overshoot), and the radio
// fuzzer's: a few well-formed and malformed values.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void word(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

Bytes chunk(const char* id, const Bytes& body, bool pad = true) {
  Bytes b;
  tag(b, id);
  word(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && (body.size() & 1)) b.push_back(0);
  return b;
}

Bytes pcm_format(uint32_t length = 16) {
  Bytes f;
  word(f, 0x00010001);  // PCM, mono
  word(f, 22050);
  word(f, 44100);
  word(f, 0x00100002);  // block 2, 16 bits
  f.resize(length, 0);
  return f;
}

Bytes samples(size_t n) {
  Bytes s;
  for (size_t i = 0; i < n; ++i) s.push_back(uint8_t(i * 37));
  return s;
}

Bytes riff(const std::vector<Bytes>& chunks, int64_t size_adjust = 0, const char* form = "WAVE",
           const char* id = "RIFF") {
  Bytes body;
  tag(body, form);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  tag(b, id);
  word(b, uint32_t(int64_t(body.size()) + size_adjust));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

void write(const std::string& dir, const std::string& name, const Bytes& b) {
  std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_wave_corpus WAVE_DIR RADIO_DIR\n");
    return 2;
  }
  const std::string waves = argv[1], radios = argv[2];
  Bytes fmt = chunk("fmt ", pcm_format()), data = chunk("data", samples(64));
  Bytes fact = chunk("fact", {1, 0, 0, 0});
  write(waves, "plain.wav", riff({fmt, data}));
  write(waves, "with_fact.wav", riff({fmt, fact, data}));
  write(waves, "odd_chunk.wav", riff({fmt, chunk("LIST", samples(7)), data}));
  write(waves, "data_first.wav", riff({data, fmt}));
  write(waves, "format_13.wav", riff({chunk("fmt ", pcm_format(13)), data}));
  write(waves, "format_14.wav", riff({chunk("fmt ", pcm_format(14)), data}));
  write(waves, "empty_data.wav", riff({fmt, chunk("data", {}), data}));
  write(waves, "empty_data_first.wav", riff({chunk("data", {}), fmt, data}));
  write(waves, "no_data.wav", riff({fmt, fact}));
  write(waves, "no_format.wav", riff({data}));
  write(waves, "not_riff.wav", riff({fmt, data}, 0, "WAVE", "RIFX"));
  write(waves, "not_wave.wav", riff({fmt, data}, 0, "AVI "));
  write(waves, "riff_size_short.wav", riff({fmt, data}, -40));
  write(waves, "riff_size_huge.wav", riff({fmt, data}, 0x7FFFFFFF));
  Bytes cut = riff({fmt, data});
  cut.resize(cut.size() - 10);
  write(waves, "cut_short.wav", cut);
  Bytes huge_chunk = riff({fmt});
  tag(huge_chunk, "data");
  word(huge_chunk, 0xFFFFFFF0u);
  write(waves, "chunk_overshoots.wav", huge_chunk);
  write(waves, "twelve_bytes.wav", riff({}));

  // characters, value (4 bytes), extended digits (4 bytes), switch; then
  // for the formatter alone a count, three values (4, 4 and 2 bytes) and a
  // format in the fuzz target's code: two low bits 0 a printable character,
  // 1 "%%", 2 or 3 a %x (bit 2 the 0 flag, bit 3 a width of bits 4-7 mod 12).
  const Bytes frequency_format = {0x3E, 0x38, 0x2E};  // "%03x.%02x"
  const Bytes mixed_format = {0x81, 0x02, 0x84, 0x8A};  // "%%%xA%8x"
  auto radio = [&](const char* name, uint8_t characters, uint32_t value, uint32_t digits, bool on,
                   const Bytes& format) {
    Bytes b{characters};
    word(b, value);
    word(b, digits);
    b.push_back(on);
    b.push_back(characters);
    word(b, value);
    word(b, digits);
    b.push_back(0x12);
    b.push_back(0x34);
    b.insert(b.end(), format.begin(), format.end());
    write(radios, name, b);
  };
  radio("com_118.bin", 6, 0x1800, 0, false, frequency_format);
  radio("transponder_7700.bin", 4, 0x7700, 0, false, mixed_format);
  radio("adf_long.bin", 6, 0x0344, 0x0105, true, frequency_format);
  radio("frequency_high_bits.bin", 6, 0xFFFFFFFF, 0, false, mixed_format);
  radio("transponder_long.bin", 4, 0x12345, 0, false, frequency_format);
  radio("no_characters.bin", 0, 0x1345, 0xF10A, true, mixed_format);
  return 0;
}
