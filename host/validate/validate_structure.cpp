// Structure: the records read where they lie in the loaded image, never
// followed outside it, so a broken module is described rather than run.
#include <cstring>
#include <set>

#include "host_state.h"
#include "validate.h"

namespace panelhost::validate {

namespace {

constexpr int kMostListEntries = 256;  // child lists, failure lists, header list
constexpr int kMostMouseRecords = 1024;
constexpr int kMostCharacters = 256;

std::string address_text(const void* p) { return hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))); }

size_t record_size(uint32_t kind) {
  switch (kind) {
    case ELEMENT_STATIC_IMAGE: return sizeof(StaticImageElement);
    case ELEMENT_NEEDLE: return sizeof(NeedleElement);
    case ELEMENT_STRING: return sizeof(StringElement);
    case ELEMENT_ICON: return sizeof(IconElement);
    case ELEMENT_MOVING_IMAGE: return sizeof(MovingImageElement);
    default: return 0;
  }
}

struct RecordWalk {
  const ModuleImage& image;
  const GaugeHeader* header;
  Report& report;
  std::set<const void*> visited;
  bool safe = true;

  // A pointer the data sets: null where allowed, else inside the image.
  bool pointer(const std::string& where, const void* p, size_t bytes, bool may_be_null) {
    if (!p && may_be_null) return true;
    if (image.contains(p, bytes)) return true;
    report.fault("pointers", where + " points at " + address_text(p) + ", outside the module image");
    safe = false;
    return false;
  }
  void code(const std::string& where, const void* p) { pointer(where, p, 1, true); }
  void host_field(const std::string& where, const void* p) {
    if (p) report.fault("pointers", where + " is a host field but holds " + address_text(p) + " at load");
  }
  void variable(const std::string& where, const ModuleVariable& v) {
    host_field(where + " pointer", v.pointer);
  }

  // A zero-terminated array of pointers, bounded by the image.
  template <typename T>
  std::vector<T*> terminated(const std::string& where, T* const* list) {
    std::vector<T*> out;
    for (int i = 0;; ++i) {
      if (!image.contains(list + i, sizeof(T*))) {
        report.fault("lists", where + " runs past the module image without its terminating 0");
        safe = false;
        return out;
      }
      if (!list[i]) return out;
      if (i >= kMostListEntries) {
        report.fault("lists", where + " holds more than " + std::to_string(kMostListEntries) +
                                  " entries: no terminating 0");
        safe = false;
        return out;
      }
      out.push_back(list[i]);
    }
  }

  void failures(const std::string& where, const FailureRecord* list) {
    if (!list || !pointer(where + " failure list", list, sizeof(FailureRecord), false)) return;
    for (int i = 0;; ++i) {
      if (!image.contains(list + i, sizeof(FailureRecord)) || i >= kMostListEntries) {
        report.fault("lists", where + " failure list has no record with key 0");
        safe = false;
        return;
      }
      if (list[i].key == 0) return;
    }
  }

  void element(const ElementRecord* e, const std::string& where, int depth) {
    if (!pointer(where, e, sizeof(ElementRecord), false)) return;
    if (!visited.insert(e).second) {
      report.fault("lists", where + " is reached twice: the child lists loop");
      safe = false;
      return;
    }
    size_t size = record_size(e->kind);
    if (!size) {
      report.fault("lists", where + " has element kind " + std::to_string(e->kind) +
                                ", none of 0, 1, 2, 4, 5");
      safe = false;
      return;
    }
    if (!pointer(where + " (kind " + std::to_string(e->kind) + ")", e, size, false)) return;
    report.expect("header-refs", e->gauge == header, [&] {
      return where + " names the header " + address_text(e->gauge) + ", not the module's own " +
             address_text(header);
    });
    if (e->previous) host_field(where + " previous element", e->previous);
    failures(where, e->failures);
    switch (e->kind) {
      case ELEMENT_STATIC_IMAGE:
        host_field(where + " image", reinterpret_cast<const StaticImageElement*>(e)->image);
        break;
      case ELEMENT_ICON: {
        auto* icon = reinterpret_cast<const IconElement*>(e);
        variable(where + " source", icon->source);
        code(where + " callback", reinterpret_cast<const void*>(icon->callback));
        break;
      }
      case ELEMENT_NEEDLE: {
        auto* needle = reinterpret_cast<const NeedleElement*>(e);
        variable(where + " source", needle->source);
        code(where + " callback", reinterpret_cast<const void*>(needle->callback));
        calibration(where, needle);
        break;
      }
      case ELEMENT_MOVING_IMAGE: {
        auto* moving = reinterpret_cast<const MovingImageElement*>(e);
        variable(where + " X source", moving->x_source);
        variable(where + " Y source", moving->y_source);
        code(where + " X callback", reinterpret_cast<const void*>(moving->x_callback));
        code(where + " Y callback", reinterpret_cast<const void*>(moving->y_callback));
        break;
      }
      case ELEMENT_STRING: string(where, reinterpret_cast<const StringElement*>(e)); break;
      default: break;
    }
    if (!e->children) return;
    if (depth > 8) {
      report.fault("lists", where + " nests deeper than 8 levels");
      safe = false;
      return;
    }
    if (!pointer(where + " children", e->children, sizeof(void*), false)) return;
    auto children = terminated(where + " child list", e->children);
    for (size_t i = 0; i < children.size(); ++i)
      element(children[i], where + " child " + std::to_string(i + 1), depth + 1);
  }

  void string(const std::string& where, const StringElement* s) {
    for (int i = 0; i < 3; ++i) {
      variable(where + " source " + std::to_string(i + 1), s->sources[i]);
      code(where + " source callback " + std::to_string(i + 1),
           reinterpret_cast<const void*>(s->source_callbacks[i]));
    }
    code(where + " element callback", reinterpret_cast<const void*>(s->element_callback));
    host_field(where + " text", s->text);
    report.expect("strings", s->character_count >= 1 && s->character_count <= kMostCharacters,
                  [&] {
                    return where + " has a character count of " +
                           std::to_string(s->character_count) + ", not 1 to " +
                           std::to_string(kMostCharacters);
                  });
    report.expect("strings", std::memchr(s->font_face, 0, sizeof s->font_face) != nullptr,
                  [&] { return where + " font face fills its 32 bytes without a NUL"; });
    report.expect("strings", s->head.bitmap == -1,
                  [&] { return where + " names bitmap " + std::to_string(s->head.bitmap) + ", not -1"; });
  }

  void calibration(const std::string& where, const NeedleElement* needle) {
    const NonlinearityEntry* table = needle->calibration;
    uint32_t n = needle->calibration_size;
    report.expect("needle-table", table && n >= 2,
                  [&] { return where + " has " + std::to_string(n) + " calibration entries"; });
    if (!table || n == 0 || n > 4096) return;
    if (!pointer(where + " calibration (" + std::to_string(n) + " entries)", table,
                 n * sizeof(NonlinearityEntry), false))
      return;
    for (uint32_t i = 1; i < n; ++i)
      report.expect("needle-table", table[i].value > table[i - 1].value, [&] {
        return where + " calibration entry " + std::to_string(i) + " (" +
               format_number(table[i].value) + ") does not ascend from " +
               format_number(table[i - 1].value);
      });
  }
};

}  // namespace

bool check_records(const LinkageRecord* linkage, const ImportTableRecord* imports,
                   const ModuleImage& image, const std::vector<std::string>& exports,
                   Report& report) {
  report.begin("structure");
  for (const std::string& name : exports)
    report.expect("exports", name == "Linkage" || name == "ImportTable",
                  [&] { return "exports \"" + name + "\" besides Linkage and ImportTable"; });

  GaugeHeader* header = linkage->gauges[0];
  RecordWalk walk{image, header, report};
  walk.pointer("Linkage", linkage, sizeof *linkage, false);
  walk.pointer("ImportTable", imports, sizeof *imports, false);
  walk.code("Linkage init hook", reinterpret_cast<const void*>(linkage->init));
  walk.code("Linkage deinit hook", reinterpret_cast<const void*>(linkage->deinit));
  report.expect("lists", linkage->gauges[1] == nullptr,
                [] { return std::string("Linkage gauge list is not ended after its one header"); });
  report.expect("lists", imports->entries[1].id == 0 && imports->entries[1].table == nullptr,
                [] { return std::string("ImportTable second entry is not {0, null}"); });
  if (walk.pointer("Linkage gauge header", header, sizeof *header, false)) {
    if (walk.pointer("header name", header->name, 1, false)) {
      const char* name = header->name;
      bool ended = false;
      for (const char* c = name; image.contains(c); ++c)
        if (*c == 0) {
          ended = true;
          break;
        }
      report.expect("strings", ended, [] { return std::string("the gauge name has no NUL within the image"); });
    }
    const void* routines[] = {
        reinterpret_cast<const void*>(header->query),    reinterpret_cast<const void*>(header->install),
        reinterpret_cast<const void*>(header->initialize), reinterpret_cast<const void*>(header->update),
        reinterpret_cast<const void*>(header->generate), reinterpret_cast<const void*>(header->draw),
        reinterpret_cast<const void*>(header->kill)};
    const char* names[] = {"query", "install", "initialize", "update", "generate", "draw", "kill"};
    for (int i = 0; i < 7; ++i)
      walk.pointer(std::string("header ") + names[i] + " routine", routines[i], 1, false);
    if (walk.pointer("header element list", header->element_list, sizeof(void*), false)) {
      auto roots = walk.terminated("header element list", header->element_list);
      report.expect("lists", roots.size() == 1, [&] {
        return "header element list holds " + std::to_string(roots.size()) + " entries, not 1";
      });
      if (!roots.empty()) walk.element(roots[0], "element 0", 0);
    }
  }
  report.close_checks({"exports", "pointers", "lists", "header-refs", "strings", "needle-table"});
  return walk.safe;
}

InstalledFacts installed_facts(Host& host) {
  InstalledFacts facts;
  host.install();
  HostState* state = active_state();
  auto found = state->mouse_lists.find(host.header());
  if (found != state->mouse_lists.end()) facts.mouse_list = found->second.list;
  gauge_size(host, &facts.width, &facts.height);
  if (const ElementTree* tree = host.elements()) {
    for (size_t i = 0; i < tree->elements.size(); ++i) {
      const ElementState& e = tree->elements[i];
      const ElementRecord* r = e.record;
      if (r->kind == ELEMENT_STRING) {
        auto* s = reinterpret_cast<const StringElement*>(r);
        facts.element_boxes.push_back({int(i), r->x, r->y, s->box_width, s->box_height});
      } else if ((r->kind == ELEMENT_STATIC_IMAGE || r->kind == ELEMENT_ICON) && i > 0 &&
                 !e.images.empty() && e.images[0]->loaded) {
        facts.element_boxes.push_back(
            {int(i), r->x, r->y, e.images[0]->record.width, e.images[0]->record.height});
      }
    }
  }
  host.kill();
  host.take_trace();
  host.take_key_events();
  return facts;
}

void check_mouse_list(const InstalledFacts& facts, const ModuleImage& image, Report& report) {
  const int width = facts.width, height = facts.height;
  auto past_edge = [&](int x, int y, int w, int h) {
    return width > 0 && (x < 0 || y < 0 || x + w > width || y + h > height);
  };
  auto box_text = [](int x, int y, int w, int h) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + " x " +
           std::to_string(h) + ")";
  };
  for (const auto& b : facts.element_boxes)
    if (past_edge(b.x, b.y, b.width, b.height))
      report.warn("box", "element " + std::to_string(b.element) + " box " +
                             box_text(b.x, b.y, b.width, b.height) + " reaches past the " +
                             std::to_string(width) + " x " + std::to_string(height) + " gauge");

  const MouseRect* list = facts.mouse_list;
  const std::string check = "mouse-list";
  if (!list) {
    report.fault(check, "the install registered no mouse list");
  } else if (!image.contains(list, sizeof(MouseRect))) {
    report.fault(check, "the list at " + address_text(list) + " lies outside the module image");
  } else {
    struct Open {
      int x, y;
    };
    std::vector<Open> open;
    bool ended = false;
    for (int i = 0; i < kMostMouseRecords && !ended; ++i) {
      const MouseRect& r = list[i];
      std::string at = "record " + std::to_string(i);
      if (!image.contains(&r, sizeof r)) {
        report.fault(check, "runs past the module image after " + std::to_string(i) +
                                " records without its end of list");
        break;
      }
      auto end_record = [&](const char* what) {
        report.expect(check, r.cursor == CURSOR_NONE && r.x == 0 && r.y == 0 && r.width == 0 &&
                                 r.height == 0 && r.help_id == 0 && r.mouse_flags == 0 &&
                                 r.key_event == 0 && !r.callback,
                      [&] {
                        return at + " reads as " + what + " but is not one (cursor " +
                               std::to_string(r.cursor) + "): the list runs on into other data";
                      });
      };
      if (i == 0 && r.type != MOUSE_PARENT) report.fault(check, "does not open with a parent");
      switch (r.type) {
        case MOUSE_PARENT: {
          if (i > 0 && open.empty()) report.fault(check, at + " opens a parent after the outer one closed");
          report.expect(check, !r.key_event && !r.callback,
                        [&] { return at + " is a parent with a key event or callback"; });
          bool outer = open.empty();
          Open base = outer ? Open{0, 0} : open.back();
          Open box{base.x + r.x, base.y + r.y};
          if (!outer && past_edge(box.x, box.y, r.width, r.height))
            report.warn("box", "mouse " + at + " parent " + box_text(box.x, box.y, r.width, r.height) +
                                   " reaches past the " + std::to_string(width) + " x " +
                                   std::to_string(height) + " gauge");
          open.push_back(outer ? Open{0, 0} : box);
          break;
        }
        case MOUSE_CHILD: {
          if (open.empty()) report.fault(check, at + " is a child outside every parent");
          bool has_key = r.key_event != 0, has_callback = r.callback != nullptr;
          report.expect(check, has_key != has_callback, [&] {
            return at + std::string(has_key ? " carries both a key event and a callback"
                                            : " carries neither a key event nor a callback");
          });
          if (r.callback)
            report.expect(check, image.contains(reinterpret_cast<const void*>(r.callback)),
                          [&] { return at + " callback lies outside the module image"; });
          Open base = open.empty() ? Open{0, 0} : open.back();
          if (past_edge(base.x + r.x, base.y + r.y, r.width, r.height))
            report.warn("box", "mouse " + at + " child " +
                                   box_text(base.x + r.x, base.y + r.y, r.width, r.height) +
                                   " reaches past the " + std::to_string(width) + " x " +
                                   std::to_string(height) + " gauge");
          break;
        }
        case MOUSE_END_OF_PARENT:
          end_record("an end of parent");
          if (open.empty())
            report.fault(check, at + " ends a parent that is not open");
          else
            open.pop_back();
          break;
        case MOUSE_END_OF_LIST:
          end_record("the end of list");
          report.expect(check, open.empty(), [&] {
            return at + " ends the list with " + std::to_string(open.size()) + " parents open";
          });
          ended = true;
          break;
        default:
          report.fault(check, at + " has record type " + std::to_string(r.type) + ", none of 0 to 3");
          ended = true;
          break;
      }
      if (i + 1 == kMostMouseRecords) report.fault(check, "has no end of list within 1024 records");
    }
  }
  report.close_checks({check});
}

std::vector<PlacedArea> placed_areas(const MouseRect* list, const ModuleImage& image) {
  std::vector<PlacedArea> out;
  if (!list) return out;
  std::vector<std::pair<int, int>> open;
  for (int i = 0; i < kMostMouseRecords && image.contains(list + i, sizeof(MouseRect)); ++i) {
    const MouseRect& r = list[i];
    auto base = open.empty() ? std::pair<int, int>{0, 0} : open.back();
    if (r.type == MOUSE_END_OF_LIST) break;
    if (r.type == MOUSE_PARENT)
      open.push_back(open.empty() ? base : std::pair<int, int>{base.first + r.x, base.second + r.y});
    else if (r.type == MOUSE_END_OF_PARENT && !open.empty())
      open.pop_back();
    else if (r.type == MOUSE_CHILD)
      out.push_back({i, &r, base.first + r.x, base.second + r.y, r.width, r.height});
    else if (r.type != MOUSE_END_OF_PARENT)
      break;
  }
  return out;
}

void gauge_size(const Host& host, int* width, int* height) {
  *width = *height = 0;
  const ElementTree* tree = host.elements();
  if (!tree || tree->elements.empty() || tree->elements[0].images.empty()) return;
  const Bitmap& background = *tree->elements[0].images[0];
  *width = background.record.width;
  *height = background.record.height;
}

std::vector<uint8_t> record_snapshot(const GaugeHeader* header, const MouseRect* mouse_list,
                                     const ModuleImage& image) {
  std::vector<uint8_t> out;
  auto append = [&](const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  append(header, sizeof *header);
  for (auto [record, parent] : element_records(header->element_list[0])) {
    size_t size = record_size(record->kind);
    if (!size || !image.contains(record, size)) continue;
    std::vector<uint8_t> copy(size);
    std::memcpy(copy.data(), record, size);
    auto* head = reinterpret_cast<ElementRecord*>(copy.data());
    head->flags &= ~IMAGE_HIDDEN;  // the one bit gauges may change
    // Host fields: filled at install, emptied at kill, refreshed at update.
    auto clear_variable = [](ModuleVariable& v) {
      VariableToken token = v.token;
      v = ModuleVariable{};
      v.token = token;
    };
    switch (record->kind) {
      case ELEMENT_STATIC_IMAGE: reinterpret_cast<StaticImageElement*>(copy.data())->image = nullptr; break;
      case ELEMENT_STRING: {
        auto* s = reinterpret_cast<StringElement*>(copy.data());
        s->text = nullptr;
        for (auto& v : s->sources) clear_variable(v);
        break;
      }
      case ELEMENT_ICON: clear_variable(reinterpret_cast<IconElement*>(copy.data())->source); break;
      case ELEMENT_NEEDLE: clear_variable(reinterpret_cast<NeedleElement*>(copy.data())->source); break;
      case ELEMENT_MOVING_IMAGE: {
        auto* m = reinterpret_cast<MovingImageElement*>(copy.data());
        clear_variable(m->x_source);
        clear_variable(m->y_source);
        break;
      }
      default: break;
    }
    out.insert(out.end(), copy.begin(), copy.end());
  }
  for (int i = 0; mouse_list && image.contains(mouse_list + i, sizeof(MouseRect)) && i < kMostMouseRecords; ++i) {
    append(mouse_list + i, sizeof(MouseRect));
    if (mouse_list[i].type == MOUSE_END_OF_LIST) break;
  }
  return out;
}

}  // namespace panelhost::validate
