// The typed records of calls: their names, and the trace text made from
// them, in this one place.
#include <charconv>

#include "host.h"

namespace panelhost {

namespace {

// call_name indexes this table with the numeric value of the Call, so the order here must be the
// enum's order. A name too many does not compile, but a name too few leaves a null pointer at the
// end, which would be appended to a trace line.
constexpr const char* kCallNames[kCallKinds] = {
    "query", "install", "initialize", "update", "generate", "draw", "kill",
    "element_list_query", "element_list_install", "element_list_initialize",
    "element_list_update", "element_list_generate", "element_list_plot", "element_list_kill",
    "mouse_list_install", "mouse_list_register", "mouse_list_unregister",
    "trigger_key_event",
    "register_var_by_name", "initialize_var", "initialize_var_by_name", "lookup_var",
    "unregister_var_by_name",
    "click", "repeat", "missing_bitmap", "overrun", "sound",
};

// The longest int64_t takes 20 characters with its sign, so 24 bytes are enough. to_chars writes
// no terminator, which is why the text is appended up to the returned pointer.
void append_decimal(std::string& line, int64_t value) {
  char buffer[24];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  line.append(buffer, r.ptr);
}

// Lower-case hexadecimal with 0x, as every token, event and type code prints.
void append_hex(std::string& line, uint32_t value) {
  // Eight digits at most and no leading zeros: 0 prints as 0x0 and 255 as 0xff.
  char buffer[16];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  line += "0x";
  line.append(buffer, r.ptr);
}

// "sound CALL ...": the device's call, the buffer with the wave it plays,
// and what the call carried.
void append_sound(std::string& line, const CallRecord& r) {
  using sound::SoundCall;
  const sound::SoundRecord& s = r.sound;
  line += ' ';
  line += sound::call_name(s.call);
  // These two calls concern a device and no buffer, so the line ends before the buffer number is
  // looked at.
  if (s.call == SoundCall::OPEN_DEVICE || s.call == SoundCall::CLOSE_DEVICE) {
    line += " device ";
    append_decimal(line, s.device);
    return;
  }
  line += ' ';
  append_decimal(line, s.buffer);
  // The wave's name follows the buffer number when it is known. A creation line leaves it out even
  // if the record has one.
  if (!r.name.empty() && s.call != SoundCall::CREATE_BUFFER) {
    line += ' ';
    line += r.name;
  }
  switch (s.call) {
    case SoundCall::CREATE_BUFFER:
    case SoundCall::DUPLICATE_BUFFER:
      // For a duplicate, position carries the number of the buffer it was made from. Buffer 3
      // copied from buffer 1 without a name reads "3 of 1 22050 Hz 16-bit 1 channel 44100 bytes"
      // after the call's name.
      if (s.call == SoundCall::DUPLICATE_BUFFER) {
        line += " of ";
        append_decimal(line, s.position);
      }
      line += ' ';
      append_decimal(line, s.format.samples_per_second);
      line += " Hz ";
      append_decimal(line, s.format.bits_per_sample);
      line += "-bit ";
      append_decimal(line, s.format.channels);
      line += s.format.channels == 1 ? " channel " : " channels ";
      // Tag 1 is plain PCM, the usual case, and goes unsaid; another tag is printed.
      if (s.format.format_tag != 1) {
        line += "format ";
        append_hex(line, s.format.format_tag);
        line += ' ';
      }
      append_decimal(line, s.bytes);
      line += " bytes";
      break;
    case SoundCall::WRITE:
      line += ' ';
      append_decimal(line, s.bytes);
      line += " bytes at ";
      append_decimal(line, s.position);
      break;
    case SoundCall::PLAY:
      if (s.looping) line += " looping";
      break;
    case SoundCall::REWIND:
      line += " to ";
      append_decimal(line, s.position);
      break;
    default:
      break;
  }
}

}  // namespace

std::string hex(uint32_t value) {
  std::string text;
  append_hex(text, value);
  return text;
}

std::string format_number(double value) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

const char* call_name(Call call) { return kCallNames[static_cast<int>(call)]; }

// Rests on the enum's order: the seven routines come first and kill is the last of them. A routine
// added after kill would lose its "routine " prefix in the trace.
bool is_routine(Call call) { return call <= Call::kill; }

// Also a range over the enum's order. Clicks, repeats, missing bitmaps, overruns and sounds lie
// past its end and are neither routine nor service.
bool is_service(Call call) { return call >= Call::element_list_query && call <= Call::unregister_var_by_name; }

// Builds the prefix, the name and then what that kind of call carries. Phase 2 gives "routine
// generate 2" for the gauge's routine and "element_list_generate 2" for the service.
std::string trace_line(const CallRecord& r) {
  std::string line;
  if (is_routine(r.call)) line = "routine ";
  // An overrun writes its own name in its case below, with a colon after it.
  if (r.call != Call::overrun) line += call_name(r.call);
  switch (r.call) {
    case Call::generate:
    case Call::element_list_generate:
      line += ' ';
      append_decimal(line, r.phase);
      break;
    case Call::mouse_list_install:
      line += ' ';
      append_decimal(line, r.width);
      line += 'x';
      append_decimal(line, r.height);
      break;
    case Call::trigger_key_event:
      line += ' ';
      append_hex(line, r.key_event);
      line += ' ';
      // A value of 0xFFFFFFFF prints as -1.
      append_decimal(line, static_cast<int32_t>(r.key_value));  // as the gauge meant it, signed
      break;
    case Call::register_var_by_name:
      line += ' ';
      line += r.name;
      line += ' ';
      append_hex(line, r.type_code);
      break;
    case Call::initialize_var_by_name:
    case Call::unregister_var_by_name:
      line += ' ';
      line += r.name;
      break;
    case Call::initialize_var:
    case Call::lookup_var:
      line += ' ';
      append_hex(line, r.token);
      break;
    case Call::click:
    case Call::repeat:
      line += ' ';
      append_decimal(line, r.x);
      line += ' ';
      append_decimal(line, r.y);
      // A negative area means that no mouse area was hit: "click 12 40 none" against "click 12 40
      // area 3".
      if (r.area < 0) {
        line += " none";
      } else {
        line += " area ";
        append_decimal(line, r.area);
      }
      break;
    case Call::missing_bitmap:
      line += " element ";
      append_decimal(line, r.element);
      line += " id ";
      append_decimal(line, r.bitmap_id);
      break;
    case Call::overrun:
      line += "overrun: element ";
      append_decimal(line, r.element);
      break;
    case Call::sound:
      append_sound(line, r);
      break;
    default:
      break;
  }
  return line;
}

}  // namespace panelhost
