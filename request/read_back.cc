// The read-back check of a fingering chart written into a description.
#include "request/read_back.h"

#include <bit>
#include <cstdint>
#include <string_view>

#include "vrl/error.h"

namespace vrl {

void check_fingered(const std::string& text, const std::string& name, const FingeringSearch& found,
                    const std::vector<DegreeTarget>& targets) {
  const Description reread = load_description(std::string_view(text), name);
  bool same = reread.DOIGTE == found.chart.DOIGTE;
  const std::vector<NoteResult> notes = targets.empty() ? evaluate(reread) : evaluate(reread, targets);
  same = same && notes.size() == found.chart_notes.size();
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (std::size_t k = 0; same && k < notes.size(); ++k) {
    same = bits(notes[k].OTUBE) == bits(found.chart_notes[k].OTUBE) &&
           bits(notes[k].cents_used()) == bits(found.chart_notes[k].cents_used());
  }
  if (!same) throw Error(Fault::kInvalid, "internal error: the written description does not sound as the chart");
}

}  // namespace vrl
