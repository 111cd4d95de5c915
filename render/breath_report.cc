// The breath sweep and the stages of the clay in JSON, on the console and
// for the page.
#include "render/breath_report.h"

#include <cmath>
#include <cstdio>

namespace vrl {

namespace {

std::string fixed(double v, int decimals, bool plus = false) {
  if (!std::isfinite(v)) return "-";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, plus ? "%+.*f" : "%.*f", decimals, v);
  return buffer;
}

std::string padded(const std::string& text, std::size_t width, bool left = false) {
  if (text.size() >= width) return text;
  const std::string blanks(width - text.size(), ' ');
  return left ? text + blanks : blanks + text;
}

Json real_list(const std::vector<float>& values) {
  Json list = Json::array();
  for (float v : values) list.push_back(json_real(v));
  return list;
}

}  // namespace

Json breath_json(const BreathReport& r) {
  const BreathResult& b = *r.result;
  Json doc = Json::object();
  doc["low_pa"] = json_real(static_cast<float>(r.low_pa));
  doc["high_pa"] = json_real(static_cast<float>(r.high_pa));
  doc["density"] = json_real(static_cast<float>(b.density));
  doc["unit"] = unit_name(r.unit);
  doc["vjet_low"] = json_real(b.jets.empty() ? NAN : b.jets.front());
  doc["vjet_high"] = json_real(b.jets.empty() ? NAN : b.jets.back());
  doc["pressures"] = real_list(b.pressures);
  Json notes = Json::array();
  for (std::size_t k = 0; k < b.notes.size(); ++k) {
    const BreathNote& n = b.notes[k];
    Json note = Json::object();
    note["degree"] = n.degree;
    note["name"] = n.name;
    if (!r.asked_pa.empty()) note["asked_pa"] = json_real(k < r.asked_pa.size() ? r.asked_pa[k] : NAN);
    note["in_tune_pa"] = json_real(n.in_tune_pa);
    note["in_tune_vjet"] = json_real(n.in_tune_vjet);
    note["low_cents"] = json_real(n.low_cents);
    note["high_cents"] = json_real(n.high_cents);
    note["bend_cents"] = json_real(n.high_cents - n.low_cents);
    note["also_in_tune_pa"] = real_list(n.also_in_tune_pa);
    note["jump_pa"] = json_real(n.jump_pa);
    note["cents"] = real_list(n.cents);
    notes.push_back(std::move(note));
  }
  doc["notes"] = std::move(notes);
  return doc;
}

void write_breath_table(std::ostream& out, const BreathReport& r) {
  const BreathResult& b = *r.result;
  const bool asked = !r.asked_pa.empty();
  out << "Breath: " << fixed(r.low_pa, 0) << " to " << fixed(r.high_pa, 0) << " Pa, air " << fixed(b.density, 4)
      << " kg/m3, VJET " << fixed(b.jets.empty() ? NAN : b.jets.front(), 4) << " to "
      << fixed(b.jets.empty() ? NAN : b.jets.back(), 4) << " " << unit_name(r.unit) << "/s\n";
  out << "degree  note " << (asked ? padded("asked Pa", 10) : "") << padded("in tune at Pa", 14)
      << padded("cents at " + fixed(r.low_pa, 0), 16) << padded("cents at " + fixed(r.high_pa, 0), 16)
      << padded("bend", 6) << "\n";
  for (std::size_t k = 0; k < b.notes.size(); ++k) {
    const BreathNote& n = b.notes[k];
    out << padded(std::to_string(n.degree), 6) << "  " << padded(n.name, 4, true) << " ";
    if (asked) out << padded(fixed(k < r.asked_pa.size() ? r.asked_pa[k] : NAN, 1), 10);
    out << padded(std::isfinite(n.in_tune_pa) ? fixed(n.in_tune_pa, 1) : "none", 14)
        << padded(fixed(n.low_cents, 1, true), 16) << padded(fixed(n.high_cents, 1, true), 16)
        << padded(fixed(n.high_cents - n.low_cents, 1), 6);
    if (!n.also_in_tune_pa.empty()) out << "  (also in tune at " << fixed(n.also_in_tune_pa.front(), 1) << " Pa)";
    if (std::isfinite(n.jump_pa)) out << "  (jumps across tune at " << fixed(n.jump_pa, 1) << " Pa)";
    if (!std::isfinite(n.in_tune_pa) && std::isnan(n.jump_pa)) {
      if (n.high_cents < 0.0f) out << "  (flat throughout: in tune above " << fixed(r.high_pa, 0) << " Pa, if at all)";
      if (n.low_cents > 0.0f) out << "  (sharp throughout: in tune below " << fixed(r.low_pa, 0) << " Pa, if at all)";
    }
    out << "\n";
  }
}

PageBreath page_breath(const BreathReport& r) {
  return {r.low_pa, r.high_pa, r.result->pressures, r.result->notes, r.asked_pa};
}

Json stages_json(const std::vector<StageReport>& stages) {
  Json list = Json::array();
  for (const StageReport& s : stages) {
    Json stage = Json::object();
    stage["name"] = s.stage.name;
    stage["shrink"] = json_real(static_cast<float>(s.stage.shrink));
    stage["factor"] = json_real(static_cast<float>(s.stage.factor));
    std::vector<float> holes(s.d.DTROU.begin(), s.d.DTROU.begin() + (s.d.NTROU > 0 ? s.d.NTROU : 0));
    stage["DTROU"] = real_list(holes);
    stage["VINT"] = json_real(s.d.VINT);
    stage["SEMB"] = json_real(s.d.SEMB);
    stage["water_g"] = json_real(s.water_g);
    stage["notes_hz"] = real_list(s.notes_hz);
    list.push_back(std::move(stage));
  }
  return list;
}

void write_stages_table(std::ostream& out, const std::vector<StageReport>& stages,
                        const std::vector<std::string>& note_names, LengthUnit unit) {
  if (stages.empty()) return;
  const double mm = mm_per_unit(unit);
  const int holes = stages.front().d.NTROU > 0 ? stages.front().d.NTROU : 0;
  out << "Stages of the clay, wettest first (hole diameters in mm, VINT in cm3, SEMB in mm2, water in g):\n";
  out << "stage       shrink";
  for (int h = 1; h <= holes; ++h) out << padded("D" + std::to_string(h), 7);
  out << "     VINT    SEMB   water\n";
  for (const StageReport& s : stages) {
    out << padded(s.stage.name, 10, true) << padded(fixed(100.0 * s.stage.shrink, 1) + "%", 8);
    for (int h = 0; h < holes; ++h)
      out << padded(fixed(static_cast<double>(s.d.DTROU[static_cast<std::size_t>(h)]) * mm, 2), 7);
    out << padded(fixed(static_cast<double>(s.d.VINT) * mm * mm * mm / 1000.0, 2), 9)
        << padded(fixed(static_cast<double>(s.d.SEMB) * mm * mm, 2), 8) << padded(fixed(s.water_g, 1), 8) << "\n";
  }
  out << "Pitch at each stage, Hz:\ndegree  note";
  for (const StageReport& s : stages) out << padded(s.stage.name, 11);
  out << "\n";
  for (std::size_t k = 0; k < stages.front().notes_hz.size(); ++k) {
    out << padded(std::to_string(k + 1), 6) << "  " << padded(k < note_names.size() ? note_names[k] : "", 4, true);
    for (const StageReport& s : stages) {
      const float hz = k < s.notes_hz.size() ? s.notes_hz[k] : NAN;
      out << padded(std::isfinite(hz) ? fixed(hz, 2) : "no mode", 11);
    }
    out << "\n";
  }
}

std::vector<PageStage> page_stages(const std::vector<StageReport>& stages, LengthUnit unit) {
  const double mm = mm_per_unit(unit);
  std::vector<PageStage> page;
  for (const StageReport& s : stages) {
    PageStage p;
    p.name = s.stage.name;
    p.shrink = s.stage.shrink;
    for (int h = 0; h < s.d.NTROU; ++h) {
      p.DTROU_mm.push_back(static_cast<float>(static_cast<double>(s.d.DTROU[static_cast<std::size_t>(h)]) * mm));
    }
    p.VINT_cm3 = static_cast<float>(static_cast<double>(s.d.VINT) * mm * mm * mm / 1000.0);
    p.SEMB_mm2 = static_cast<float>(static_cast<double>(s.d.SEMB) * mm * mm);
    p.water_g = s.water_g;
    p.notes_hz = s.notes_hz;
    page.push_back(std::move(p));
  }
  return page;
}

}  // namespace vrl
