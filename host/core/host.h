// The panel host stand-in: loads one gauge module with the Windows loader,
// serves it the host service table, drives its routines, clicks it and
// records every call. Tests use it in-process; gauge-host.exe wraps it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel.h"

// The module handle type, declared as windows.h declares it so that this
// header needs no Windows header.
struct HINSTANCE__;
typedef HINSTANCE__* HMODULE;

namespace panelhost {

struct KeyEvent {
  uint32_t id;
  uint32_t value;
};

struct ElementTree;
struct HostState;

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // error = the one-line message naming the file and the fault.
  bool load(const std::string& path, std::string* error);
  void unload();
  bool loaded() const;

  // gauge routines (traced as "routine install" etc.)
  void install();
  void initialize();
  void update(int times = 1);
  void generate(uint32_t phase);
  void draw();
  void query();
  void kill();

  // variables
  void set_number(uint32_t token, double v);
  void set_word(uint32_t token, uint32_t v);
  double number(uint32_t token) const;
  uint32_t word(uint32_t token) const;
  void set_tick(double t);
  double tick() const;
  void register_named(const std::string& name, uint32_t initial = 0);  // host as partner gauge
  bool set_named(const std::string& name, uint32_t v);                 // false if unregistered
  std::optional<uint32_t> named(const std::string& name) const;

  // mouse: the button goes down on (x, y); with hold_updates it stays down
  // over that many updates, and a repeating area acts again before each.
  void click(int x, int y, int hold_updates = 0);

  // observations
  std::vector<KeyEvent> take_key_events();   // since last take
  std::vector<std::string> take_trace();      // since last take
  // The call trace is on unless turned off. Off, no trace line is made and
  // take_trace stays empty; key events, values, texts and overrun reports
  // are kept as before. The benchmark turns it off.
  void set_trace(bool on);
  bool trace() const;
  std::vector<std::string> texts() const;     // each string element's buffer, tree order
  std::vector<double> display_values(int element) const;  // tree order, root = 0
  uint32_t flags(int element) const;
  std::vector<std::string> overruns() const;  // every overrun report so far
  GaugeHeader* header() const;
  HMODULE module() const;

  // The installed element tree of the loaded gauge, or null before install
  // and after kill: what a renderer reads.
  const ElementTree* elements() const;
  int element_count() const;
  // The gauge's registered mouse list and the size it was installed with,
  // or null.
  const MouseRect* mouse_list(int* width, int* height) const;

  // The simulator's answers to key events (models.h): off unless turned on,
  // so that tests see exactly what the gauge sent.
  void set_models(bool on);
  bool models() const;
  // Called after every update routine, e.g. to record a picture per update.
  void set_update_observer(std::function<void()> observer);

 private:
  std::unique_ptr<HostState> state_;
};

// Runs a script (SCRIPT.md) on a host; writes its output lines; returns 0, or
// non-zero on a refused line or an overrun.
int run_script(Host& host, const std::string& script, std::string* output);
// The same, handing each output line (without newline) to SINK as it comes,
// so a gauge that crashes mid-script leaves what came before it.
int run_script(Host& host, const std::string& script,
               const std::function<void(const std::string&)>& sink);

}  // namespace panelhost
