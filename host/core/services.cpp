// The host service table and what each service does to the host's state.
#include <charconv>
#include <cstring>

#include "host_state.h"
#include "mouse.h"
#include "needle.h"
#include "platform.h"

namespace panelhost {

namespace {

HostState* g_active = nullptr;

constexpr size_t kMostElements = 1024;
constexpr int kMostDepth = 16;
constexpr int kMostIconImages = 64;

double source_number(const ModuleVariable& v) {
  if (v.token == 0) return 0.0;
  return is_word_token(v.token) ? static_cast<double>(variable_word(v)) : variable_number(v);
}

void collect(ElementRecord* record, int parent, int depth,
             std::vector<std::pair<ElementRecord*, int>>& out) {
  if (!record || depth > kMostDepth || out.size() >= kMostElements) return;
  int index = static_cast<int>(out.size());
  out.emplace_back(record, parent);
  if (!record->children) return;
  for (ElementRecord* const* child = record->children; *child; ++child) {
    if (out.size() >= kMostElements) return;
    collect(*child, index, depth + 1, out);
  }
}

}  // namespace

std::vector<std::pair<ElementRecord*, int>> element_records(ElementRecord* root) {
  std::vector<std::pair<ElementRecord*, int>> out;
  collect(root, -1, 0, out);
  return out;
}

std::string hex(uint32_t value) {
  std::string text;
  append_trace_piece(text, Hex{value});
  return text;
}

void append_trace_piece(std::string& line, std::string_view text) { line += text; }

void append_trace_piece(std::string& line, Hex value) {
  char buffer[16];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value.value, 16);
  line += "0x";
  line.append(buffer, r.ptr);
}

void append_trace_piece(std::string& line, int64_t value) {
  char buffer[24];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  line.append(buffer, r.ptr);
}

std::string format_number(double value) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

void set_active_state(HostState* state) { g_active = state; }
HostState* active_state() { return g_active; }

ElementRecord* HostState::root() const {
  if (!header || !header->element_list) return nullptr;
  return header->element_list[0];
}

void HostState::send_key_event(KeyEventId id, uint32_t value) {
  key_events.push_back(KeyEvent{id, value});
  models.key_event(variables, id, value);
  log("trigger_key_event ", Hex{id}, " ", static_cast<int32_t>(value));
}

// ------------------------------------------------------------- elements

void HostState::install_elements(ElementRecord* root, ResourceHandle resources) {
  if (trees.count(root)) kill_elements(root);  // installed twice: start afresh
  ElementTree tree;
  tree.root = root;
  for (auto [record, parent] : element_records(root)) {
    ElementState element;
    element.record = record;
    element.parent = parent;
    int index = static_cast<int>(tree.elements.size());
    if (record->kind == ELEMENT_STRING) {
      auto* string = reinterpret_cast<StringElement*>(record);
      int count = string->character_count > 0 ? string->character_count : 0;
      element.text_capacity = static_cast<size_t>(count) + 1;
      element.text = std::make_unique<char[]>(element.text_capacity + kTextGuardSize);
      std::memset(element.text.get(), 0, element.text_capacity);
      std::memset(element.text.get() + element.text_capacity, kTextGuardByte, kTextGuardSize);
      string->text = element.text.get();
    } else {
      int images = 1;
      if (record->kind == ELEMENT_ICON) {
        int count = reinterpret_cast<IconElement*>(record)->image_count;
        images = count < 1 ? 1 : (count > kMostIconImages ? kMostIconImages : count);
      }
      for (int i = 0; i < images; ++i) {
        auto bitmap = std::make_unique<Bitmap>();
        int id = record->bitmap + i;
        if (record->bitmap < 0 || !platform::load_bitmap(resources, id, bitmap.get())) {
          bitmap->record = BitmapRecord{id, 0, 0};
          log("missing_bitmap element ", index, " id ", id);
        }
        element.images.push_back(std::move(bitmap));
      }
      if (record->kind == ELEMENT_STATIC_IMAGE)
        reinterpret_cast<StaticImageElement*>(record)->image = &element.images[0]->record;
    }
    tree.elements.push_back(std::move(element));
  }
  trees[root] = std::move(tree);
}

void HostState::check_text(ElementState& element, int index) {
  char* text = element.text.get();
  // Word by word: this runs after every text callback of every update.
  static_assert(kTextGuardSize % sizeof(uint32_t) == 0);
  constexpr uint32_t kGuardWord = 0x01010101u * kTextGuardByte;
  bool guard_intact = true;
  for (size_t i = 0; i < kTextGuardSize; i += sizeof(uint32_t)) {
    uint32_t word;
    std::memcpy(&word, text + element.text_capacity + i, sizeof word);
    if (word != kGuardWord) guard_intact = false;
  }
  bool terminated = std::memchr(text, 0, element.text_capacity) != nullptr;
  if (text_checked) text_checked(index, guard_intact, terminated);
  if (guard_intact && terminated) return;
  std::string report = "overrun: element " + std::to_string(index);
  overruns.push_back(report);
  log(report);
  // Keep the buffer usable for the next callback and for drawing.
  std::memset(text + element.text_capacity, kTextGuardByte, kTextGuardSize);
  text[element.text_capacity - 1] = '\0';
}

void HostState::update_elements(ElementRecord* root) {
  auto found = trees.find(root);
  if (found == trees.end()) return;  // never installed: nothing to refresh
  ElementTree& tree = found->second;
  for (size_t index = 0; index < tree.elements.size(); ++index) {
    ElementState& element = tree.elements[index];
    ElementRecord* record = element.record;
    auto value_of = [&](ModuleVariable& source, ValueCallback callback) {
      variables.refresh(source);
      return callback ? callback(&source) : source_number(source);
    };
    switch (record->kind) {
      case ELEMENT_ICON: {
        auto* icon = reinterpret_cast<IconElement*>(record);
        element.display_values.assign({value_of(icon->source, icon->callback)});
        break;
      }
      case ELEMENT_NEEDLE: {
        auto* needle = reinterpret_cast<NeedleElement*>(record);
        double value = value_of(needle->source, needle->callback);
        element.display_values.assign({value});
        double target = element.needle_angles.target_angle(*needle, value);
        element.needle_angle = element.needle_placed
                                   ? needle_step(element.needle_angle, target, needle->turn_limit)
                                   : target;
        element.needle_placed = true;
        break;
      }
      case ELEMENT_MOVING_IMAGE: {
        auto* moving = reinterpret_cast<MovingImageElement*>(record);
        double x = value_of(moving->x_source, moving->x_callback);
        double y = value_of(moving->y_source, moving->y_callback);
        element.display_values.assign({x, y});
        break;
      }
      case ELEMENT_STRING: {
        auto* string = reinterpret_cast<StringElement*>(record);
        for (ModuleVariable& source : string->sources) variables.refresh(source);
        double values[3] = {};
        for (int i = 0; i < 3; ++i) {
          if (string->source_callbacks[i]) {
            values[i] = string->source_callbacks[i](&string->sources[i]);
            check_text(element, static_cast<int>(index));
          } else {
            values[i] = source_number(string->sources[i]);
          }
        }
        double first = source_number(string->sources[0]);
        double shown = first;
        if (string->element_callback) {
          shown = string->element_callback(first);
          check_text(element, static_cast<int>(index));
        }
        element.display_values.assign({values[0], values[1], values[2], shown});
        break;
      }
      default:
        break;
    }
  }
}

void HostState::kill_elements(ElementRecord* root) {
  auto found = trees.find(root);
  if (found == trees.end()) return;
  for (ElementState& element : found->second.elements) {
    if (element.record->kind == ELEMENT_STATIC_IMAGE)
      reinterpret_cast<StaticImageElement*>(element.record)->image = nullptr;
    if (element.record->kind == ELEMENT_STRING)
      reinterpret_cast<StringElement*>(element.record)->text = nullptr;
  }
  trees.erase(found);
}

// ---------------------------------------------------------------- mouse

void HostState::install_mouse_list(MouseRect* list, GaugeHeader* gauge, const void* size) {
  MouseListState& state = mouse_lists[gauge];
  state.list = list;
  if (size) {
    int32_t dimensions[2];
    std::memcpy(dimensions, size, sizeof dimensions);
    state.width = dimensions[0];
    state.height = dimensions[1];
  }
  log("mouse_list_install ", state.width, "x", state.height);
}

void HostState::register_mouse_list(MouseRect* list, GaugeHeader* gauge, bool registered) {
  MouseListState& state = mouse_lists[gauge];
  if (!state.list) state.list = list;
  state.registered = registered;
  log(registered ? "mouse_list_register" : "mouse_list_unregister");
}

void HostState::click(int x, int y, int hold_updates,
                      const std::function<void()>& update_routine) {
  std::optional<MouseHit> hit;
  for (auto& [gauge, state] : mouse_lists) {
    if (!state.registered) continue;
    hit = hit_test(state.list, state.width, state.height, x, y);
    if (hit) break;
  }
  auto act = [&](const char* how) {
    log(how, " ", x, " ", y, " area ", hit->index);
    if (hit->area->callback)
      hit->area->callback(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    else if (hit->area->key_event)
      send_key_event(hit->area->key_event, 0);
  };
  if (hit)
    act("click");
  else
    log("click ", x, " ", y, " none");
  for (int i = 0; i < hold_updates; ++i) {
    if (hit && (hit->area->mouse_flags & MOUSE_REPEAT)) act("repeat");
    update_routine();
  }
}

// --------------------------------------------------- the service table

namespace {

HostState& active() { return *g_active; }

void PANEL_CALL element_list_query(ElementRecord*) { active().log("element_list_query"); }

void PANEL_CALL element_list_install(ElementRecord* root, ResourceHandle resources) {
  active().log("element_list_install");
  active().install_elements(root, resources);
}

void PANEL_CALL element_list_initialize(ElementRecord*) {
  active().log("element_list_initialize");
}

void PANEL_CALL element_list_update(ElementRecord* root) {
  active().log("element_list_update");
  active().update_elements(root);
}

void PANEL_CALL element_list_generate(ElementRecord*, uint32_t phase) {
  active().log("element_list_generate ", phase);
}

// Drawing comes with the renderer; the state it needs is kept at update.
void PANEL_CALL element_list_plot(ElementRecord*) { active().log("element_list_plot"); }

void PANEL_CALL element_list_kill(ElementRecord* root) {
  active().log("element_list_kill");
  active().kill_elements(root);
}

void PANEL_CALL mouse_list_install(MouseRect* list, GaugeHeader* gauge, void* size) {
  active().install_mouse_list(list, gauge, size);
}

void PANEL_CALL mouse_list_register(MouseRect* list, GaugeHeader* gauge) {
  active().register_mouse_list(list, gauge, true);
}

void PANEL_CALL mouse_list_unregister(MouseRect* list, GaugeHeader* gauge) {
  active().register_mouse_list(list, gauge, false);
}

void PANEL_CALL trigger_key_event(KeyEventId id, uint32_t value) {
  active().send_key_event(id, value);
}

void PANEL_CALL register_var_by_name(void* variable, uint32_t type, const char* name) {
  std::string key = name ? name : "";
  active().log("register_var_by_name ", key, " ", Hex{type});
  active().named.register_name(key, variable, type);
}

void PANEL_CALL initialize_var(ModuleVariable* variable) {
  active().log("initialize_var ", Hex{variable->token});
  active().variables.bind(*variable);
}

void PANEL_CALL initialize_var_by_name(ModuleVariable* variable, const char* name) {
  std::string key = name ? name : "";
  active().log("initialize_var_by_name ", key);
  variable->pointer = active().named.storage(key);
  variable->type = variable->pointer ? VARIABLE_TYPE_WORD : 0;
}

void PANEL_CALL lookup_var(ModuleVariable* variable) {
  active().log("lookup_var ", Hex{variable->token});
  active().variables.refresh(*variable);
}

void PANEL_CALL unregister_var_by_name(const char* name) {
  std::string key = name ? name : "";
  active().log("unregister_var_by_name ", key);
  active().named.unregister(key);
}

HostServiceTable g_table = [] {
  HostServiceTable table{};
  table.element_list_query = element_list_query;
  table.element_list_install = element_list_install;
  table.element_list_initialize = element_list_initialize;
  table.element_list_update = element_list_update;
  table.element_list_generate = element_list_generate;
  table.element_list_plot = element_list_plot;
  table.element_list_kill = element_list_kill;
  table.mouse_list_install = mouse_list_install;
  table.mouse_list_register = mouse_list_register;
  table.mouse_list_unregister = mouse_list_unregister;
  table.trigger_key_event = trigger_key_event;
  table.register_var_by_name = register_var_by_name;
  table.initialize_var = initialize_var;
  table.initialize_var_by_name = initialize_var_by_name;
  table.lookup_var = lookup_var;
  table.unregister_var_by_name = unregister_var_by_name;
  return table;
}();

}  // namespace

HostServiceTable* service_table() { return &g_table; }

}  // namespace panelhost
