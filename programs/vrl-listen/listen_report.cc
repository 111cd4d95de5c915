// vrl-listen's outputs: the measured CSV, the console table, the JSON and
// the page of the pitch tracks.

#include "programs/vrl-listen/listen_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/shortest.h"
#include "render/html/svg.h"

namespace vrl {

namespace {

double cents_of(float hz, float reference) {
  if (!std::isfinite(hz) || !std::isfinite(reference) || !(reference > 0.0f)) return std::nan("");
  return cents_between(hz, reference);
}

std::string where(const Analysis& a, const FoundNote& n) {
  return a.recording.name + ", " + fixed(n.start_s, 2) + " s to " + fixed(n.end_s, 2) + " s (steady " +
         fixed(n.steady_start_s, 2) + " s to " + fixed(n.steady_end_s, 2) + " s)";
}

std::string or_dash(double v, int decimals) { return std::isfinite(v) ? fixed(v, decimals) : "-"; }

}  // namespace

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  if (s == "-0" || s.rfind("-0.", 0) == 0) {
    if (s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);  // no "-0.00"
  }
  return s;
}

Breath breath_of(const Analysis& a, std::size_t recording, std::size_t note) {
  const FoundNote& n = a.notes[note];
  Breath b;
  b.recording = recording;
  b.note = note;
  std::vector<double> levels, cents;
  for (long i = n.steady_first; i < n.steady_last; ++i) {
    const PitchFrame& f = a.track[static_cast<std::size_t>(i)];
    if (!std::isfinite(f.hz)) continue;
    const double c = cents_between(f.hz, n.hz);
    if (std::fabs(c) > 100.0) continue;  // a crack
    levels.push_back(f.level_db);
    cents.push_back(c);
  }
  if (levels.size() < 3) return b;
  double ml = 0.0, mc = 0.0;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    ml += levels[k];
    mc += cents[k];
  }
  ml /= static_cast<double>(levels.size());
  mc /= static_cast<double>(levels.size());
  double sxy = 0.0, sxx = 0.0;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    sxy += (levels[k] - ml) * (cents[k] - mc);
    sxx += (levels[k] - ml) * (levels[k] - ml);
  }
  const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
  std::vector<double> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  const double soft = sorted.front(), loud = sorted.back();
  b.cents_per_db = static_cast<float>(slope);
  b.softest_db = static_cast<float>(soft);
  b.loudest_db = static_cast<float>(loud);
  b.rise_cents = static_cast<float>(slope * (loud - soft));
  const double bin = kBreathBinDb;
  const double low = std::floor(sorted.front() / bin) * bin;
  for (double from = low; from <= sorted.back(); from += bin) {
    std::vector<double> in;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      if (levels[k] >= from && levels[k] < from + bin) in.push_back(cents[k]);
    }
    if (in.size() < 3) continue;
    b.points.push_back(
        {static_cast<float>(from + bin / 2), static_cast<float>(median_of(in)), static_cast<int>(in.size())});
  }
  return b;
}

std::string measured_csv(const ListenReport& r) {
  std::string out = "# measured by vrl-listen " + r.version + ", for vrl-tune --measured\n";
  out += "degree,hz,weight\n";
  for (const MeasuredNote& m : r.measured) {
    const Analysis& a = r.analyses[m.recording];
    const FoundNote& n = a.notes[m.note];
    out += "# degree " + std::to_string(m.degree) + (m.note_name.empty() ? "" : " (" + m.note_name + ")") + ": " +
           where(a, n) + ", spread " + fixed(n.spread_cents, 1) + " cents, level " + fixed(n.level_db, 1) +
           " dB, confidence " + fixed(n.confidence, 2) + "\n";
    out += std::to_string(m.degree) + "," + shortest_decimal(n.hz) + "," + shortest_decimal(n.weight) + "\n";
  }
  return out;
}

void write_console(std::ostream& out, const ListenReport& r) {
  for (const Analysis& a : r.analyses) {
    out << a.recording.name << ": " << a.recording.format << ", " << a.recording.rate << " Hz, "
        << (a.recording.channels == 1 ? "mono" : std::to_string(a.recording.channels) + " channels") << ", "
        << fixed(a.recording.seconds(), 1) << " s, " << a.notes.size() << (a.notes.size() == 1 ? " note" : " notes")
        << "\n";
  }
  if (r.breath) {
    const Breath& b = *r.breath;
    const Analysis& a = r.analyses[b.recording];
    const FoundNote& n = a.notes[b.note];
    out << "breath of " << where(a, n) << ": " << fixed(n.hz, 2) << " Hz at its median\n";
    out << "  level dB   cents  frames\n";
    for (const BreathPoint& p : b.points) {
      char line[80];
      std::snprintf(line, sizeof line, "  %8.1f  %6.1f  %6d\n", static_cast<double>(p.level_db),
                    static_cast<double>(p.cents), p.frames);
      out << line;
    }
    out << "bend: " << fixed(b.cents_per_db, 2) << " cents per dB; from " << fixed(b.softest_db, 1) << " dB to "
        << fixed(b.loudest_db, 1) << " dB the note rises " << fixed(b.rise_cents, 1) << " cents\n";
    return;
  }
  out << "degree  note    measured Hz  target Hz  cents  model Hz  spread  level dB  confidence  weight  found\n";
  for (const MeasuredNote& m : r.measured) {
    const Analysis& a = r.analyses[m.recording];
    const FoundNote& n = a.notes[m.note];
    char line[256];
    std::snprintf(line, sizeof line, "%6d  %-6s %12s %10s %6s %9s %7s %9s %11s %7s  ", m.degree,
                  m.note_name.empty() ? "-" : m.note_name.c_str(), fixed(n.hz, 2).c_str(),
                  or_dash(m.target_hz, 2).c_str(), or_dash(cents_of(n.hz, m.target_hz), 1).c_str(),
                  or_dash(m.model_hz, 2).c_str(), fixed(n.spread_cents, 1).c_str(), fixed(n.level_db, 1).c_str(),
                  fixed(n.confidence, 2).c_str(), shortest_decimal(n.weight).c_str());
    out << line << a.recording.name << " " << fixed(n.start_s, 2) << "-" << fixed(n.end_s, 2) << " s\n";
  }
}

Json report_json(const ListenReport& r) {
  Json doc = Json::object();
  doc["program"] = "vrl-listen";
  doc["version"] = r.version;
  doc["input"] = r.description;
  Json recordings = Json::array();
  for (const Analysis& a : r.analyses) {
    Json rec = Json::object();
    rec["file"] = a.recording.name;
    rec["format"] = a.recording.format;
    rec["rate"] = a.recording.rate;
    rec["channels"] = a.recording.channels;
    rec["seconds"] = json_real(static_cast<float>(a.recording.seconds()));
    Json notes = Json::array();
    for (std::size_t k = 0; k < a.notes.size(); ++k) {
      const FoundNote& n = a.notes[k];
      Json note = Json::object();
      note["start_s"] = json_real(n.start_s);
      note["end_s"] = json_real(n.end_s);
      note["steady_start_s"] = json_real(n.steady_start_s);
      note["steady_end_s"] = json_real(n.steady_end_s);
      note["hz"] = json_real(n.hz);
      note["spread_cents"] = json_real(n.spread_cents);
      note["level_db"] = json_real(n.level_db);
      note["confidence"] = json_real(n.confidence);
      note["weight"] = json_real(n.weight);
      note["unsteady"] = n.unsteady;
      note["aubio_hz"] = json_real(a.aubio_hz[k]);
      notes.push_back(note);
    }
    rec["notes"] = notes;
    Json track = Json::object();
    track["hop_s"] = json_real(a.hop_s);
    Json time = Json::array(), hz = Json::array(), level = Json::array();
    for (const PitchFrame& f : a.track) {
      time.push_back(json_real(f.time_s));
      hz.push_back(json_real(f.hz));
      level.push_back(json_real(f.level_db));
    }
    track["time_s"] = time;
    track["hz"] = hz;
    track["level_db"] = level;
    rec["track"] = track;
    recordings.push_back(rec);
  }
  doc["recordings"] = recordings;
  Json measured = Json::array();
  for (const MeasuredNote& m : r.measured) {
    const FoundNote& n = r.analyses[m.recording].notes[m.note];
    Json e = Json::object();
    e["degree"] = m.degree;
    e["name"] = m.note_name;
    e["hz"] = json_real(n.hz);
    e["weight"] = json_real(n.weight);
    e["target_hz"] = json_real(m.target_hz);
    e["model_hz"] = json_real(m.model_hz);
    e["cents"] = json_real(static_cast<float>(cents_of(n.hz, m.target_hz)));
    e["recording"] = m.recording;
    e["note"] = m.note;
    measured.push_back(e);
  }
  doc["measured"] = measured;
  if (r.breath) {
    const Breath& b = *r.breath;
    Json breath = Json::object();
    breath["recording"] = b.recording;
    breath["note"] = b.note;
    breath["cents_per_db"] = json_real(b.cents_per_db);
    breath["softest_db"] = json_real(b.softest_db);
    breath["loudest_db"] = json_real(b.loudest_db);
    breath["rise_cents"] = json_real(b.rise_cents);
    Json points = Json::array();
    for (const BreathPoint& p : b.points) {
      points.push_back(Json{{"level_db", json_real(p.level_db)}, {"cents", json_real(p.cents)}, {"frames", p.frames}});
    }
    breath["points"] = points;
    doc["breath"] = breath;
  }
  doc["warnings"] = r.warnings;
  return doc;
}

namespace {

// One recording's chart: its voiced frames' cents against the degree of
// the note they lie in (frames outside every note of a degree are grey,
// against the nearest equal-tempered note), the target at 0 and the
// model's prediction of each note as a line over the note.
void write_chart(std::ostream& out, const ListenReport& r, std::size_t index) {
  const Analysis& a = r.analyses[index];
  const double width = 960, height = 300, left = 50, right = 10, top = 10, bottom = 30;
  const double seconds = std::max(a.recording.seconds(), 0.1);
  const double range = 50.0;  // cents shown each side
  const auto x = [&](double t) { return left + (width - left - right) * t / seconds; };
  const auto y = [&](double c) {
    c = std::clamp(c, -range, range);
    return top + (height - top - bottom) * (range - c) / (2 * range);
  };
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" role=\"img\" aria-label=\"pitch track of " << xml_escape(a.recording.name) << "\">\n";
  for (int c = -50; c <= 50; c += 10) {
    out << "<line x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\"" << fixed(y(c), 1) << "\" y2=\""
        << fixed(y(c), 1) << "\" stroke=\"" << (c == 0 ? "#555" : "#ddd") << "\"/>"
        << "<text x=\"" << left - 4 << "\" y=\"" << fixed(y(c) + 4, 1) << "\" text-anchor=\"end\" font-size=\"11\">"
        << (c > 0 ? "+" : "") << c << "</text>\n";
  }
  for (int t = 0; t <= static_cast<int>(seconds); t += std::max(1, static_cast<int>(seconds / 10))) {
    out << "<text x=\"" << fixed(x(t), 1) << "\" y=\"" << height - 10 << "\" text-anchor=\"middle\" font-size=\"11\">"
        << t << " s</text>\n";
  }
  // Each frame's reference: the degree target of the note it lies in.
  std::vector<double> reference(a.track.size(), std::nan(""));
  std::vector<const MeasuredNote*> of_note(a.notes.size(), nullptr);
  for (const MeasuredNote& m : r.measured) {
    if (m.recording == index) of_note[m.note] = &m;
  }
  for (std::size_t k = 0; k < a.notes.size(); ++k) {
    const FoundNote& n = a.notes[k];
    // The bend is drawn against the note's own median, its target aside.
    const MeasuredNote* m = r.breath ? nullptr : of_note[k];
    const double ref = m && std::isfinite(m->target_hz) ? m->target_hz : n.hz;
    for (long i = n.first; i < n.last; ++i) reference[static_cast<std::size_t>(i)] = ref;
    out << "<rect x=\"" << fixed(x(n.steady_start_s), 1) << "\" y=\"" << top << "\" width=\""
        << fixed(x(n.steady_end_s) - x(n.steady_start_s), 1) << "\" height=\"" << height - top - bottom
        << "\" fill=\"#eef4ff\"/>\n";
    if (m) {
      out << "<text x=\"" << fixed(x(n.start_s), 1) << "\" y=\"" << top + 12 << "\" font-size=\"11\">" << m->degree
          << (m->note_name.empty() ? "" : " " + xml_escape(m->note_name)) << "</text>\n";
      const double model = cents_of(m->model_hz, m->target_hz);
      if (std::isfinite(model)) {
        out << "<line class=\"model\" x1=\"" << fixed(x(n.start_s), 1) << "\" x2=\"" << fixed(x(n.end_s), 1)
            << "\" y1=\"" << fixed(y(model), 1) << "\" y2=\"" << fixed(y(model), 1)
            << "\" stroke=\"#c60\" stroke-width=\"2\" stroke-dasharray=\"6 3\"/>\n";
      }
      const double measured = cents_of(n.hz, m->target_hz);
      if (std::isfinite(measured)) {
        out << "<line class=\"measured\" x1=\"" << fixed(x(n.steady_start_s), 1) << "\" x2=\""
            << fixed(x(n.steady_end_s), 1) << "\" y1=\"" << fixed(y(measured), 1) << "\" y2=\"" << fixed(y(measured), 1)
            << "\" stroke=\"#06c\" stroke-width=\"2\"/>\n";
      }
    }
  }
  std::string path;
  for (std::size_t i = 0; i < a.track.size(); ++i) {
    const PitchFrame& f = a.track[i];
    if (!std::isfinite(f.hz) || !std::isfinite(reference[i])) {
      if (!path.empty()) out << "<polyline class=\"track\" fill=\"none\" stroke=\"#000\" points=\"" << path << "\"/>\n";
      path.clear();
      continue;
    }
    path += (path.empty() ? "" : " ") + fixed(x(f.time_s), 1) + "," + fixed(y(cents_between(f.hz, reference[i])), 1);
  }
  if (!path.empty()) out << "<polyline class=\"track\" fill=\"none\" stroke=\"#000\" points=\"" << path << "\"/>\n";
  out << "</svg>\n";
}

}  // namespace

void write_listen_page(std::ostream& out, const ListenReport& r) {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>vrl-listen: "
      << xml_escape(r.analyses.empty() ? std::string() : r.analyses.front().recording.name)
      << "</title>\n<style>body{font-family:sans-serif;margin:1.5em;max-width:1000px}"
         "table{border-collapse:collapse}td,th{padding:2px 8px;text-align:right;border-bottom:1px solid "
         "#ddd;white-space:nowrap}"
         ".warn{color:#a00}.key span{display:inline-block;margin-right:1.5em}</style>\n</head>\n<body>\n";
  out << (r.breath ? "<h1>The breath</h1>\n" : "<h1>Measured notes</h1>\n") << "<p>vrl-listen " << xml_escape(r.version)
      << ", the model of " << xml_escape(r.description)
      << ". Look at each track before trusting its note: the steady part (shaded) should be flat, at the "
         "height of its measured line.</p>\n";
  out << "<p class=\"key\"><span>black: the pitch, cents against the degree's target"
      << (r.breath ? " (the bend: against the note's median)" : "")
      << "</span><span style=\"color:#06c\">"
         "blue: the note measured (median of the steady part)</span><span style=\"color:#c60\">dashed orange: the "
         "model's prediction</span><span>(from -50 to +50 cents; beyond, drawn at the edge)</span></p>\n";
  if (!r.warnings.empty()) {
    out << "<ul class=\"warn\">\n";
    for (const std::string& w : r.warnings) out << "<li>" << xml_escape(w) << "</li>\n";
    out << "</ul>\n";
  }
  if (!r.measured.empty()) {
    out << "<table>\n<tr><th>degree</th><th>note</th><th>measured Hz</th><th>target Hz</th><th>cents</th><th>model "
           "Hz</th><th>spread (cents)</th><th>level (dB)</th><th>confidence</th><th>weight</th><th>found</th></tr>\n";
    for (const MeasuredNote& m : r.measured) {
      const Analysis& a = r.analyses[m.recording];
      const FoundNote& n = a.notes[m.note];
      out << "<tr" << (n.unsteady ? " class=\"warn\"" : "") << "><td>" << m.degree << "</td><td>"
          << xml_escape(m.note_name) << "</td><td>" << fixed(n.hz, 2) << "</td><td>" << or_dash(m.target_hz, 2)
          << "</td><td>" << or_dash(cents_of(n.hz, m.target_hz), 1) << "</td><td>" << or_dash(m.model_hz, 2)
          << "</td><td>" << fixed(n.spread_cents, 1) << "</td><td>" << fixed(n.level_db, 1) << "</td><td>"
          << fixed(n.confidence, 2) << "</td><td>" << shortest_decimal(n.weight) << "</td><td>"
          << xml_escape(a.recording.name) << " " << fixed(n.start_s, 2) << "&#8211;" << fixed(n.end_s, 2)
          << " s</td></tr>\n";
    }
    out << "</table>\n";
  }
  if (r.breath) {
    const Breath& b = *r.breath;
    out << "<h2>Breath</h2>\n<p>The pitch against the level over the steady part: " << fixed(b.cents_per_db, 2)
        << " cents per dB; from " << fixed(b.softest_db, 1) << " dB to " << fixed(b.loudest_db, 1)
        << " dB the note rises " << fixed(b.rise_cents, 1)
        << " cents.</p>\n<table>\n<tr><th>level (dB)</th><th>cents "
           "(against the note's median)</th><th>frames</th></tr>\n";
    for (const BreathPoint& p : b.points) {
      out << "<tr><td>" << fixed(p.level_db, 1) << "</td><td>" << fixed(p.cents, 1) << "</td><td>" << p.frames
          << "</td></tr>\n";
    }
    out << "</table>\n";
  }
  for (std::size_t k = 0; k < r.analyses.size(); ++k) {
    out << "<h2>" << xml_escape(r.analyses[k].recording.name) << "</h2>\n";
    write_chart(out, r, k);
  }
  out << "</body>\n</html>\n";
}

}  // namespace vrl
