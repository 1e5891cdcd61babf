// The script language of SCRIPT.md, run line by line on a Host.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "guard.h"
#include "numbers.h"
#include "render.h"
#include "script.h"

namespace panelhost {

namespace {

struct Refusal {
  std::string reason;
};

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Decimal or 0x hexadecimal, with an optional minus sign.
bool parse_integer(const std::string& text, long long* out) {
  if (text.empty()) return false;
  size_t at = text[0] == '-' ? 1 : 0;
  int base = 10;
  if (text.size() > at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    base = 16;
    at += 2;
  }
  if (at >= text.size()) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long magnitude = std::strtoull(text.c_str() + at, &end, base);
  if (errno || *end != '\0' || !std::isxdigit(static_cast<unsigned char>(text[at]))) return false;
  if (magnitude > 0xFFFFFFFFull) return false;
  long long value = static_cast<long long>(magnitude);
  *out = text[0] == '-' ? -value : value;
  return true;
}

bool parse_number(const std::string& text, double* out) {
  long long integer;
  if (parse_integer(text, &integer)) {
    *out = static_cast<double>(integer);
    if (text == "-0") *out = -0.0;
    return true;
  }
  if (text == "nan") return *out = NAN, true;
  if (text == "inf") return *out = INFINITY, true;
  if (text == "-inf") return *out = -INFINITY, true;
  // Only plain decimal forms: strtod would also take hex floats and words.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return false;
  errno = 0;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && errno == 0;
}

long long integer_arg(const std::string& text, const char* what, long long lowest,
                      long long highest) {
  long long value;
  if (!parse_integer(text, &value) || value < lowest || value > highest)
    throw Refusal{std::string("bad ") + what + " \"" + escaped_and_cut(text) + "\""};
  return value;
}

double number_arg(const std::string& text, const char* what) {
  double value;
  if (!parse_number(text, &value)) throw Refusal{std::string("bad ") + what + " \"" + escaped_and_cut(text) + "\""};
  return value;
}

uint32_t word_arg(const std::string& text, const char* what) {
  return static_cast<uint32_t>(integer_arg(text, what, INT32_MIN, UINT32_MAX));
}

// A variable by its name in the table (host.h) or by its token number.
VariableToken token_arg(const std::string& text) {
  if (const VariableInfo* known = variable_named(text)) return known->token;
  long long token;
  if (!parse_integer(text, &token) || token < 0 || token > UINT32_MAX)
    throw Refusal{"no variable \"" + escaped_and_cut(text) + "\""};
  if (token == 0) throw Refusal{"token 0 is no variable"};
  return static_cast<VariableToken>(token);
}

const char* kind_name(ElementKind kind) {
  switch (kind) {
    case ELEMENT_STATIC_IMAGE: return "static";
    case ELEMENT_NEEDLE: return "needle";
    case ELEMENT_STRING: return "string";
    case ELEMENT_ICON: return "icon";
    case ELEMENT_MOVING_IMAGE: return "moving";
  }
  return "unknown";
}

// The whole text in quotes, escaped as a message echoes it.
std::string quoted(const std::string& text) {
  return "\"" + escaped_and_cut(text, std::string::npos) + "\"";
}

class ScriptRun {
 public:
  ScriptRun(Host& host, const std::function<void(const std::string&)>& sink)
      : host_(host), sink_(sink) {}

  int run(const std::string& script) {
    std::istringstream in(script);
    int number = 0;
    int status = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> words = words_of(line);
      if (words.empty() || words[0][0] == '#') continue;
      size_t overruns_before = host_.overruns().size();
      guard::set_place("script line", number);
      try {
        execute(words);
      } catch (const Refusal& refusal) {
        guard::set_place(nullptr, 0);
        sink_("error: line " + std::to_string(number) + ": " + refusal.reason);
        return 1;
      }
      guard::set_place(nullptr, 0);
      auto overruns = host_.overruns();
      for (size_t i = overruns_before; i < overruns.size(); ++i) {
        sink_(overruns[i]);
        status = 1;
      }
    }
    return status;
  }

 private:
  void expect_count(const std::vector<std::string>& w, size_t least, size_t most) {
    if (w.size() < least || w.size() > most)
      throw Refusal{"wrong number of arguments to \"" + escaped_and_cut(w[0]) + "\""};
  }
  void need_module() {
    if (!host_.loaded()) throw Refusal{"no module loaded"};
  }
  void need_installed(const std::string& what) {
    need_module();
    if (!host_.elements(gauge_)) throw Refusal{"\"" + escaped_and_cut(what) + "\" before install"};
  }
  // In a panel of several gauges, a line about one gauge names it.
  std::string from(GaugeId gauge) const {
    return host_.gauge_count() > 1 ? host_.gauge_label(gauge) + ": " : "";
  }

  void execute(const std::vector<std::string>& w) {
    const std::string& command = w[0];
    if (command == "install" || command == "query" || command == "kill") {
      expect_count(w, 1, 1);
      need_module();
      if (command == "install") host_.install();
      if (command == "query") host_.query();
      if (command == "kill") host_.kill();
    } else if (command == "initialize" || command == "draw") {
      expect_count(w, 1, 1);
      need_installed(command);
      if (command == "initialize") host_.initialize();
      if (command == "draw") host_.draw();
    } else if (command == "update") {
      expect_count(w, 1, 2);
      int times = w.size() == 2 ? integer_arg(w[1], "count", 0, 1000000) : 1;
      need_installed(command);
      host_.update(times);
    } else if (command == "generate") {
      expect_count(w, 2, 2);
      uint32_t phase = word_arg(w[1], "phase");
      need_installed(command);
      host_.generate(phase);
    } else if (command == "unload") {
      expect_count(w, 1, 1);
      host_.unload();
      gauge_ = {};
    } else if (command == "load") {
      expect_count(w, 2, 2);
      std::string error;
      gauge_ = {};
      if (!host_.load(w[1], &error)) throw Refusal{error};
    } else if (command == "gauge") {
      expect_count(w, 2, 2);
      select_gauge(w[1]);
    } else if (command == "set") {
      expect_count(w, 3, 3);
      VariableToken token = token_arg(w[1]);
      if (variable_kind(token) == VariableKind::number)
        host_.set_number(token, number_arg(w[2], "value"));
      else
        host_.set_word(token, word_arg(w[2], "word value"));
    } else if (command == "tick") {
      expect_count(w, 2, 2);
      host_.set_tick(number_arg(w[1], "tick"));
    } else if (command == "advance") {
      expect_count(w, 2, 2);
      host_.set_tick(host_.tick() + integer_arg(w[1], "count", 0, 1000000000));
    } else if (command == "step") {
      expect_count(w, 2, 2);
      long long times = integer_arg(w[1], "count", 0, 1000000);
      need_installed(command);
      for (long long i = 0; i < times; ++i) {
        host_.set_tick(host_.tick() + 1);
        host_.update();
      }
    } else if (command == "named") {
      named(w);
    } else if (command == "click") {
      click(w);
    } else if (command == "print") {
      expect_count(w, 2, 2);
      print(w[1]);
    } else if (command == "models") {
      expect_count(w, 2, 2);
      if (w[1] != "on" && w[1] != "off") throw Refusal{"\"models\" takes on or off"};
      host_.set_models(w[1] == "on");
    } else if (command == "render") {
      if (w.size() != 2 && !(w.size() == 3 && w[2] == "areas"))
        throw Refusal{"\"render\" takes PATH [areas]"};
      need_installed(command);
      std::string error;
      if (!write_gauge_picture(host_, w[1], &error, gauge_, {.show_click_areas = w.size() == 3}))
        throw Refusal{error};
    } else {
      throw Refusal{"unknown command \"" + escaped_and_cut(command) + "\""};
    }
  }

  void select_gauge(const std::string& which) {
    long long index;
    if (parse_integer(which, &index) && index >= 0 && index < host_.gauge_count()) {
      gauge_ = GaugeId{static_cast<int>(index)};
      return;
    }
    std::optional<GaugeId> labelled = host_.gauge_labelled(which);
    if (!labelled) throw Refusal{"no gauge \"" + which + "\" on the panel"};
    gauge_ = *labelled;
  }

  void named(const std::vector<std::string>& w) {
    if (w.size() < 2) throw Refusal{"\"named\" needs register, set or get"};
    const std::string& what = w[1];
    if (what == "register") {
      expect_count(w, 3, 4);
      host_.register_named(w[2], w.size() == 4 ? word_arg(w[3], "value") : 0);
    } else if (what == "set") {
      expect_count(w, 4, 4);
      if (!host_.set_named(w[2], word_arg(w[3], "value")))
        throw Refusal{"no variable registered as \"" + escaped_and_cut(w[2]) + "\""};
    } else if (what == "get") {
      expect_count(w, 3, 3);
      auto value = host_.named(w[2]);
      sink_("named " + w[2] + " " + (value ? std::to_string(*value) : "unregistered"));
    } else {
      throw Refusal{"\"named\" needs register, set or get, not \"" + escaped_and_cut(what) + "\""};
    }
  }

  void click(const std::vector<std::string>& w) {
    if (w.size() != 3 && !(w.size() == 5 && w[3] == "hold"))
      throw Refusal{"\"click\" takes X Y [hold N]"};
    int x = integer_arg(w[1], "x", INT32_MIN, INT32_MAX);
    int y = integer_arg(w[2], "y", INT32_MIN, INT32_MAX);
    int hold = w.size() == 5 ? integer_arg(w[4], "hold count", 0, 1000000) : 0;
    if (hold > 0)
      need_installed("click ... hold");
    else
      need_module();
    host_.click(x, y, hold, gauge_);
  }

  void print(const std::string& what) {
    if (what == "texts") {
      const ElementTree* tree = host_.elements(gauge_);
      if (!tree) return;
      for (size_t i = 0; i < tree->elements.size(); ++i) {
        const ElementState& e = tree->elements[i];
        if (e.record->kind != ELEMENT_STRING) continue;
        std::string text(e.text.get(), strnlen(e.text.get(), e.text_capacity));
        sink_("text " + std::to_string(i) + " " + quoted(text));
      }
    } else if (what == "values") {
      need_module();
      auto records = element_records(host_.header(gauge_)->element_list[0]);
      for (size_t i = 0; i < records.size(); ++i) {
        std::string line = "value " + std::to_string(i) + " " + kind_name(records[i].record->kind);
        for (double v : host_.display_values(static_cast<int>(i), gauge_)) {
          line += ' ';
          line += format_number(v);
        }
        sink_(line);
      }
    } else if (what == "flags") {
      need_module();
      int count = host_.element_count(gauge_);
      for (int i = 0; i < count; ++i) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(host_.flags(i, gauge_)));
        sink_("flags " + std::to_string(i) + " " + buffer);
      }
    } else if (what == "keys") {
      for (const KeyEvent& key : host_.take_key_events())
        sink_(from(key.gauge) + "key " + hex(key.id) + " " +
              std::to_string(static_cast<int32_t>(key.value)));
    } else if (what == "trace") {
      for (const std::string& line : host_.take_trace()) sink_(line);
    } else if (what == "sounds") {
      if (!host_.recording_sound())
        throw Refusal{"no sounds to print: the gauges play on the real sound device"};
      for (const CallRecord& r : host_.take_sounds())
        sink_(from(r.gauge) + "update " + std::to_string(r.sound.at.update) + " tick " +
              format_number(r.sound.at.tick) + " " + trace_line(r));
    } else if (const VariableInfo* known = variable_named(what)) {
      sink_(std::string("variable ") + known->name + " " + host_.value_text(known->token));
    } else {
      long long token;
      if (!parse_integer(what, &token) || token <= 0 || token > UINT32_MAX)
        throw Refusal{"cannot print \"" + escaped_and_cut(what) + "\""};
      const VariableInfo* known_token = variable_info(static_cast<VariableToken>(token));
      std::string name = known_token ? known_token->name : hex(static_cast<uint32_t>(token));
      sink_("variable " + name + " " + host_.value_text(static_cast<VariableToken>(token)));
    }
  }

  Host& host_;
  const std::function<void(const std::string&)>& sink_;
  GaugeId gauge_;  // the gauge that click, print and render address
};

}  // namespace

int run_script(Host& host, const std::string& script,
               const std::function<void(const std::string&)>& sink) {
  return ScriptRun(host, sink).run(script);
}

int run_script(Host& host, const std::string& script, std::string* output) {
  return run_script(host, script, [output](const std::string& line) {
    if (output) *output += line + "\n";
  });
}

}  // namespace panelhost
