// The element records of a module as the host reads them: the tree in
// order, and each element's sources.
#include "host.h"

namespace panelhost {

namespace {

// Takes the record, then each child with everything below it, so a parent stands before its
// children. The depth limit ends the descent even if the records loop back on themselves, and the
// count limit bounds the whole list. A null record adds nothing.
void collect(ElementRecord* record, int parent, int depth, std::vector<TreeRecord>& out) {
  if (!record || depth > kMostElementDepth || out.size() >= kMostElements) return;
  // The record's own place in the list, read before it is added; its children get it as their
  // parent. An index stays right when the vector grows and moves.
  int index = static_cast<int>(out.size());
  out.push_back({record, parent});
  if (!record->children) return;
  for (ElementRecord* const* child = record->children; *child; ++child) {
    // Once the list is full there is no use in reading on towards the null that ends the child
    // array.
    if (out.size() >= kMostElements) return;
    collect(*child, index, depth + 1, out);
  }
}

}  // namespace

// A root with children A and C, where A has a child B, gives root, A, B, C with parents -1, 0, 1,
// 0. A null root gives an empty list.
std::vector<TreeRecord> element_records(ElementRecord* root) {
  std::vector<TreeRecord> out;
  collect(root, -1, 0, out);
  return out;
}

// The items point into the module's own record, so they are good only while the module stays
// loaded. Kinds without sources give a count of 0.
ElementSources element_sources(ElementRecord* element) {
  ElementSources out;
  auto add = [&](ModuleVariable& variable, ValueCallback& callback, const char* role,
                 const char* callback_role) {
    // The callback goes in twice, as its present value and as the address of its field, so a
    // caller can also reach the field itself.
    out.items[out.count++] = {&variable, callback, role, callback_role, &callback};
  };
  switch (element->kind) {
    case ELEMENT_ICON: {
      auto* icon = reinterpret_cast<IconElement*>(element);
      add(icon->source, icon->callback, "source", "callback");
      break;
    }
    case ELEMENT_NEEDLE: {
      auto* needle = reinterpret_cast<NeedleElement*>(element);
      add(needle->source, needle->callback, "source", "callback");
      break;
    }
    case ELEMENT_MOVING_IMAGE: {
      auto* moving = reinterpret_cast<MovingImageElement*>(element);
      add(moving->x_source, moving->x_callback, "X source", "X callback");
      add(moving->y_source, moving->y_callback, "Y source", "Y callback");
      break;
    }
    case ELEMENT_STRING: {
      auto* string = reinterpret_cast<StringElement*>(element);
      static const char* const roles[3] = {"source 1", "source 2", "source 3"};
      static const char* const callback_roles[3] = {"source callback 1", "source callback 2",
                                                    "source callback 3"};
      for (int i = 0; i < 3; ++i)
        add(string->sources[i], string->source_callbacks[i], roles[i], callback_roles[i]);
      break;
    }
    default:
      break;
  }
  return out;
}

// The size follows the kind, since each kind's record has its own layout. 0 stands for a kind that
// is not known here.
size_t element_record_size(uint32_t kind) {
  switch (kind) {
    case ELEMENT_STATIC_IMAGE: return sizeof(StaticImageElement);
    case ELEMENT_NEEDLE: return sizeof(NeedleElement);
    case ELEMENT_STRING: return sizeof(StringElement);
    case ELEMENT_ICON: return sizeof(IconElement);
    case ELEMENT_MOVING_IMAGE: return sizeof(MovingImageElement);
    default: return 0;
  }
}

}  // namespace panelhost
