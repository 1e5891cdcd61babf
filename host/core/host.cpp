// The Host: loading and checking a module, driving its routines, and the
// observations tests read.
#include <cstring>
#include <utility>

#include "host_state.h"
#include "platform.h"

namespace panelhost {

namespace {

constexpr VariableToken kTickToken = 1;

// Makes STATE the one the services act on for as long as a call into the
// module lasts.
struct Activation {
  explicit Activation(HostState* state) { set_active_state(state); }
};

}  // namespace

Host::Host() : state_(std::make_unique<HostState>()) {}

Host::~Host() {
  unload();
  if (active_state() == state_.get()) set_active_state(nullptr);
}

bool Host::load(const std::string& path, std::string* error) {
  unload();
  HostState& s = *state_;
  auto refuse = [&](const std::string& fault) {
    if (error) *error = "gauge-host: " + path + ": " + fault;
    if (s.module) platform::free_module(s.module);
    s.module = nullptr;
    s.linkage = nullptr;
    s.imports = nullptr;
    s.header = nullptr;
    return false;
  };
  std::string fault;
  s.module = platform::load_module(path, &fault);
  if (!s.module) return refuse(fault);
  s.linkage = static_cast<LinkageRecord*>(platform::find_export(s.module, "Linkage"));
  if (!s.linkage) return refuse("no export \"Linkage\"");
  s.imports = static_cast<ImportTableRecord*>(platform::find_export(s.module, "ImportTable"));
  if (!s.imports) return refuse("no export \"ImportTable\"");
  if (s.linkage->module_id != LINKAGE_MODULE_ID)
    return refuse("Linkage module id " + hex(s.linkage->module_id) + ", expected " +
                  hex(LINKAGE_MODULE_ID));
  if (s.imports->entries[0].id != IMPORT_SERVICE_TABLE_ID)
    return refuse("ImportTable entry id " + hex(s.imports->entries[0].id) + ", expected " +
                  hex(IMPORT_SERVICE_TABLE_ID));
  if (!s.linkage->gauges[0]) return refuse("Linkage lists no gauge");
  GaugeHeader* header = s.linkage->gauges[0];
  if (header->version != GAUGE_HEADER_VERSION)
    return refuse("gauge header version " + std::to_string(header->version) + ", expected " +
                  std::to_string(GAUGE_HEADER_VERSION));
  if (!header->element_list || !header->element_list[0])
    return refuse("gauge header has no root element");
  s.header = header;
  s.path = path;
  s.imports->entries[0].table = service_table();
  set_active_state(state_.get());
  return true;
}

void Host::unload() {
  HostState& s = *state_;
  if (!s.module) return;
  // Whatever the module left installed or registered dies with it.
  if (ElementRecord* root = s.root()) s.trees.erase(root);
  s.mouse_lists.erase(s.header);
  const void *begin, *end;
  platform::module_range(s.module, &begin, &end);
  s.named.forget_storage_in(begin, end);
  platform::free_module(s.module);
  s.module = nullptr;
  s.linkage = nullptr;
  s.imports = nullptr;
  s.header = nullptr;
  s.path.clear();
}

bool Host::loaded() const { return state_->module != nullptr; }

// ------------------------------------------------------------- routines

void Host::install() {
  HostState& s = *state_;
  if (!s.header) return;
  Activation a(&s);
  s.log("routine install");
  if (s.header->install) s.header->install(s.module);
}

void Host::initialize() {
  HostState& s = *state_;
  if (!s.header) return;
  Activation a(&s);
  s.log("routine initialize");
  if (s.header->initialize) s.header->initialize();
}

void Host::update(int times) {
  HostState& s = *state_;
  if (!s.header) return;
  Activation a(&s);
  for (int i = 0; i < times; ++i) {
    s.log("routine update");
    s.models.advance(s.variables);
    if (s.header->update) s.header->update();
    if (s.update_observer) s.update_observer();
  }
}

void Host::generate(uint32_t phase) {
  HostState& s = *state_;
  if (!s.header) return;
  Activation a(&s);
  s.log("routine generate ", phase);
  if (s.header->generate) s.header->generate(phase);
}

void Host::draw() {
  HostState& s = *state_;
  if (!s.header) return;
  Activation a(&s);
  s.log("routine draw");
  if (s.header->draw) s.header->draw();
}

void Host::query() {
  HostState& s = *state_;
  if (!s.header) return;
  Activation a(&s);
  s.log("routine query");
  if (s.header->query) s.header->query();
}

void Host::kill() {
  HostState& s = *state_;
  if (!s.header) return;
  Activation a(&s);
  s.log("routine kill");
  if (s.header->kill) s.header->kill();
}

// ------------------------------------------------------------ variables

void Host::set_number(uint32_t token, double v) { state_->variables.set_number(token, v); }
void Host::set_word(uint32_t token, uint32_t v) { state_->variables.set_word(token, v); }
double Host::number(uint32_t token) const { return state_->variables.number(token); }
uint32_t Host::word(uint32_t token) const { return state_->variables.word(token); }
void Host::set_tick(double t) { set_number(kTickToken, t); }
double Host::tick() const { return number(kTickToken); }

void Host::register_named(const std::string& name, uint32_t initial) {
  state_->named.register_host_owned(name, initial);
}

bool Host::set_named(const std::string& name, uint32_t v) {
  return state_->named.write_word(name, v);
}

std::optional<uint32_t> Host::named(const std::string& name) const {
  return state_->named.read_word(name);
}

// ---------------------------------------------------------------- mouse

void Host::click(int x, int y, int hold_updates) {
  HostState& s = *state_;
  Activation a(&s);
  s.click(x, y, hold_updates, [this] { update(); });
}

// --------------------------------------------------------- observations

std::vector<KeyEvent> Host::take_key_events() { return std::exchange(state_->key_events, {}); }
std::vector<std::string> Host::take_trace() { return std::exchange(state_->trace, {}); }
void Host::set_trace(bool on) { state_->tracing = on; }
bool Host::trace() const { return state_->tracing; }

const ElementTree* Host::elements() const {
  ElementRecord* root = state_->root();
  auto found = state_->trees.find(root);
  return found == state_->trees.end() ? nullptr : &found->second;
}

int Host::element_count() const {
  return static_cast<int>(element_records(state_->root()).size());
}

std::vector<std::string> Host::texts() const {
  std::vector<std::string> out;
  const ElementTree* tree = elements();
  if (!tree) return out;
  for (const ElementState& element : tree->elements) {
    if (element.record->kind != ELEMENT_STRING) continue;
    const char* text = element.text.get();
    out.emplace_back(text, strnlen(text, element.text_capacity));
  }
  return out;
}

std::vector<double> Host::display_values(int element) const {
  const ElementTree* tree = elements();
  if (!tree || element < 0 || element >= static_cast<int>(tree->elements.size())) return {};
  const DisplayValues& values = tree->elements[element].display_values;
  return {values.begin(), values.end()};
}

uint32_t Host::flags(int element) const {
  auto records = element_records(state_->root());
  if (element < 0 || element >= static_cast<int>(records.size())) return 0;
  return records[element].first->flags;
}

const MouseRect* Host::mouse_list(int* width, int* height) const {
  auto found = state_->mouse_lists.find(state_->header);
  if (found == state_->mouse_lists.end() || !found->second.registered) return nullptr;
  *width = found->second.width;
  *height = found->second.height;
  return found->second.list;
}

void Host::set_models(bool on) { state_->models.set_enabled(on); }
bool Host::models() const { return state_->models.enabled(); }
void Host::set_update_observer(std::function<void()> observer) {
  state_->update_observer = std::move(observer);
}

std::vector<std::string> Host::overruns() const { return state_->overruns; }
GaugeHeader* Host::header() const { return state_->header; }
HMODULE Host::module() const { return static_cast<HMODULE>(state_->module); }

}  // namespace panelhost
