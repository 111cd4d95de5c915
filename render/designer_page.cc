// The designer page: the build's page text around the embedded description.
#include "render/designer_page.h"

namespace vrl {

// Made at build time by designer/make_page.cmake.
extern const bool kDesignerBuilt;
extern const std::string_view kDesignerHead;
extern const std::string_view kDesignerTail;

// Passes on the flag set at build time. write_designer_page does not consult it, so a caller that
// needs to know must ask here.
bool designer_built() { return kDesignerBuilt; }

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v =
        static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += two ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

void write_designer_page(std::ostream& out, std::string_view description, std::string_view input,
                         const DesignerTargets& targets, LengthUnit unit) {
  // The unit's name is one of four short words: it needs no escaping.
  out << kDesignerHead << "<script type=\"application/octet-stream\" id=\"vrl-description\" data-input=\""
      << base64(input) << "\" data-unit=\"" << unit_name(unit) << "\">" << base64(description) << "</script>";
  if (targets.file_text || targets.temperament) {
    // The temperament's name is one of the table's (letters and digits)
    // and the tonic a number: neither needs escaping.
    out << "\n<script type=\"application/octet-stream\" id=\"vrl-targets\"";
    if (targets.file_text) out << " data-name=\"" << base64(targets.file_name) << "\"";
    if (targets.temperament) out << " data-temperament=\"" << *targets.temperament << "\"";
    if (targets.tonic) out << " data-tonic=\"" << *targets.tonic << "\"";
    out << ">" << (targets.file_text ? base64(*targets.file_text) : std::string()) << "</script>";
  }
  out << kDesignerTail;
}

}  // namespace vrl
