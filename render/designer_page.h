// The designer page of `vrl --designer`: one self-contained HTML page in
// which the description's values can be changed and every note follows at
// once. The page itself (designer/) is made at build time, the evaluation
// compiled to WebAssembly and inlined; this writes it with a description
// embedded.
#ifndef VRL_RENDER_DESIGNER_PAGE_H_
#define VRL_RENDER_DESIGNER_PAGE_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "description/units.h"

namespace vrl {

// False when this build has no designer page (emscripten was missing when
// it was built, or the build is a sanitizer or fuzz build).
bool designer_built();

// Base64 of any bytes (RFC 4648, with padding).
std::string base64(std::string_view bytes);

// The targets a page starts with: those of `vrl --targets FILE
// --temperament NAME --tonic NOTE`. Nothing is checked here; vrl has read
// the file and found the names before.
struct DesignerTargets {
  std::optional<std::string> file_text;    // the targets file's bytes as read
  std::string file_name;                   // its name as given, in messages
  std::optional<std::string> temperament;  // a name temperaments() holds
  std::optional<int> tonic;                // pitch class, C = 0; none: that of degree 1
};

// The page with the description's bytes and its name as given (the
// results' "input") embedded as base64, so that no byte of either can end
// an element or a script early; a targets file's bytes and name likewise.
// The page's first results are those of `vrl --json` for that description
// with every degree and those targets. unit is the one the description's
// lengths are written in (`vrl --unit`): the page reads the file in it,
// shows its values in it or in the maker's mm, cm³ and mm², and writes a
// typed value back in it; the page offers the choice of another. Only a
// build that has the page writes it (designer_built()).
void write_designer_page(std::ostream& out, std::string_view description, std::string_view input,
                         const DesignerTargets& targets = {}, LengthUnit unit = LengthUnit::kM);

}  // namespace vrl

#endif  // VRL_RENDER_DESIGNER_PAGE_H_
