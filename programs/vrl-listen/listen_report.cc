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

// "degree 5 (DO#) from 100 Pa to 2000 Pa goes from -33.2 to 122.6 cents
// against its target, a bend of 155.8 cents; in tune at 586.5 Pa", or
// where the model sounds no note at an end, that it does.
std::string model_said(const ModelBreath& mb) {
  const BreathNote& n = mb.note;
  std::string out = "degree " + std::to_string(n.degree) + " (" + n.name + ") from " + fixed(mb.low_pa, 0) + " Pa to " +
                    fixed(mb.high_pa, 0) + " Pa ";
  if (!std::isfinite(n.low_cents) || !std::isfinite(n.high_cents)) {
    return out + "sounds no note " +
           (std::isfinite(n.low_cents)    ? "at the higher end"
            : std::isfinite(n.high_cents) ? "at the lower end"
                                          : "at these pressures") +
           ": try other --pressures";
  }
  return out + "goes from " + fixed(n.low_cents, 1) + " to " + fixed(n.high_cents, 1) +
         " cents against its target, a bend of " + fixed(n.high_cents - n.low_cents, 1) + " cents; " +
         (std::isfinite(n.in_tune_pa) ? "in tune at " + fixed(n.in_tune_pa, 1) + " Pa"
                                      : "in tune nowhere in the range");
}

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
    std::vector<double> in, at;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      if (levels[k] >= from && levels[k] < from + bin) {
        in.push_back(cents[k]);
        at.push_back(levels[k]);
      }
    }
    if (in.size() < 3) continue;
    b.points.push_back(
        {static_cast<float>(median_of(at)), static_cast<float>(median_of(in)), static_cast<int>(in.size())});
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
        << fixed(b.loudest_db, 1) << " dB the note " << (b.rise_cents < 0.0f ? "falls " : "rises ")
        << fixed(std::fabs(b.rise_cents), 1) << " cents\n";
    if (r.model_breath) {
      const ModelBreath& mb = *r.model_breath;
      const std::string said = model_said(mb);
      out << "model: " << said << "\n";
      if (said.find("sounds no note") != std::string::npos) return;
      out << "  (the level of a recording is not a calibrated pressure: compare the bends, not the points)\n";
    } else if (!r.no_model_breath.empty()) {
      out << "model: " << r.no_model_breath << "\n";
    }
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
    if (r.model_breath) {
      const ModelBreath& mb = *r.model_breath;
      const BreathNote& n = mb.note;
      Json model = Json::object();
      model["degree"] = n.degree;
      model["name"] = n.name;
      model["low_pa"] = json_real(static_cast<float>(mb.low_pa));
      model["high_pa"] = json_real(static_cast<float>(mb.high_pa));
      model["density"] = json_real(mb.density);
      model["in_tune_pa"] = json_real(n.in_tune_pa);
      model["in_tune_vjet"] = json_real(n.in_tune_vjet);
      model["low_cents"] = json_real(n.low_cents);
      model["high_cents"] = json_real(n.high_cents);
      model["bend_cents"] = json_real(n.high_cents - n.low_cents);
      Json pressures = Json::array(), cents = Json::array();
      for (float p : mb.pressures) pressures.push_back(json_real(p));
      for (float c : n.cents) cents.push_back(json_real(c));
      model["pressures"] = pressures;
      model["cents"] = cents;
      doc["model_breath"] = model;
    } else {
      doc["model_breath"] = nullptr;
      doc["model_breath_missing"] = r.no_model_breath;
    }
  }
  doc["warnings"] = r.warnings;
  return doc;
}

namespace {

// One recording's chart: its voiced frames' cents against the degree of
// the note they lie in (the frames of a note no degree is taken from are
// grey, against the nearest equal-tempered note on A 440 Hz), the target at 0 and the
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
  std::vector<char> untaken(a.track.size(), 0);  // in a note no degree is measured by
  std::vector<const MeasuredNote*> of_note(a.notes.size(), nullptr);
  for (const MeasuredNote& m : r.measured) {
    if (m.recording == index) of_note[m.note] = &m;
  }
  for (std::size_t k = 0; k < a.notes.size(); ++k) {
    const FoundNote& n = a.notes[k];
    // The bend is drawn against the note's own median, its target aside.
    const MeasuredNote* m = r.breath ? nullptr : of_note[k];
    const bool aside = !r.breath && !m;
    const double nearest = 440.0 * std::exp2(std::round(12.0 * std::log2(n.hz / 440.0)) / 12.0);
    const double ref = m && std::isfinite(m->target_hz) ? m->target_hz : aside ? nearest : n.hz;
    for (long i = n.first; i < n.last; ++i) {
      reference[static_cast<std::size_t>(i)] = ref;
      untaken[static_cast<std::size_t>(i)] = aside ? 1 : 0;
    }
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
  bool grey = false;
  const auto flush = [&] {
    if (!path.empty()) {
      out << "<polyline class=\"track" << (grey ? " untaken" : "") << "\" fill=\"none\" stroke=\""
          << (grey ? "#999" : "#000") << "\" points=\"" << path << "\"/>\n";
    }
    path.clear();
  };
  for (std::size_t i = 0; i < a.track.size(); ++i) {
    const PitchFrame& f = a.track[i];
    if (!std::isfinite(f.hz) || !std::isfinite(reference[i]) || (untaken[i] != 0) != grey) flush();
    if (!std::isfinite(f.hz) || !std::isfinite(reference[i])) continue;
    grey = untaken[i] != 0;
    path += (path.empty() ? "" : " ") + fixed(x(f.time_s), 1) + "," + fixed(y(cents_between(f.hz, reference[i])), 1);
  }
  flush();
  out << "</svg>\n";
}

// A small chart of a bend: cents (y) against xs, dots joined, over a band
// of span cents centred on the points' middle, so that two charts drawn
// with one span show their ranges of cents at one scale. log_x: xs spaced
// by their logarithm (pressures). Points whose cents are NaN are left out.
void write_bend_chart(std::ostream& out, const std::string& label, const std::vector<double>& xs,
                      const std::vector<double>& ys, bool log_x, const std::string& x_unit, double span) {
  const double width = 460, height = 240, left = 46, right = 12, top = 12, bottom = 34;
  double lo = INFINITY, hi = -INFINITY, xl = INFINITY, xh = -INFINITY;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    if (!std::isfinite(ys[k])) continue;
    lo = std::min(lo, ys[k]);
    hi = std::max(hi, ys[k]);
    xl = std::min(xl, xs[k]);
    xh = std::max(xh, xs[k]);
  }
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" role=\"img\" aria-label=\"" << xml_escape(label) << "\">\n";
  if (!std::isfinite(lo) || !(xh > xl)) {
    out << "<text x=\"" << width / 2 << "\" y=\"" << height / 2 << "\" text-anchor=\"middle\" font-size=\"12\">"
        << "too few points to draw</text>\n</svg>\n";
    return;
  }
  const double middle = (lo + hi) / 2, c0 = middle - span / 2;
  const auto fx = [&](double v) { return log_x ? std::log(v) : v; };
  const auto x = [&](double v) { return left + (width - left - right) * (fx(v) - fx(xl)) / (fx(xh) - fx(xl)); };
  const auto y = [&](double c) { return top + (height - top - bottom) * (1.0 - (c - c0) / span); };
  const double step = span > 100 ? 20 : span > 40 ? 10 : span > 16 ? 5 : 2;
  for (double c = std::ceil(c0 / step) * step; c <= c0 + span; c += step) {
    out << "<line x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\"" << fixed(y(c), 1) << "\" y2=\""
        << fixed(y(c), 1) << "\" stroke=\"" << (std::fabs(c) < 1e-9 ? "#555" : "#ddd") << "\"/><text x=\"" << left - 4
        << "\" y=\"" << fixed(y(c) + 4, 1) << "\" text-anchor=\"end\" font-size=\"11\">" << (c > 0 ? "+" : "")
        << fixed(c, 0) << "</text>\n";
  }
  std::vector<double> ticks;
  if (log_x) {
    for (double decade = std::pow(10.0, std::floor(std::log10(xl))); decade <= xh; decade *= 10) {
      for (double m : {1.0, 2.0, 5.0}) {
        if (m * decade >= xl * 0.999 && m * decade <= xh * 1.001) ticks.push_back(m * decade);
      }
    }
  } else {
    const double dx = (xh - xl) > 30 ? 10 : (xh - xl) > 12 ? 5 : 2;
    for (double v = std::ceil(xl / dx) * dx; v <= xh; v += dx) ticks.push_back(v);
  }
  for (double v : ticks) {
    out << "<text x=\"" << fixed(x(v), 1) << "\" y=\"" << height - bottom + 14
        << "\" text-anchor=\"middle\" font-size=\"11\">" << fixed(v, 0) << "</text>\n";
  }
  out << "<text x=\"" << (left + width - right) / 2 << "\" y=\"" << height - 4
      << "\" text-anchor=\"middle\" font-size=\"11\">" << xml_escape(x_unit) << "</text>\n";
  std::string path;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    if (!std::isfinite(ys[k])) continue;
    path += (path.empty() ? "" : " ") + fixed(x(xs[k]), 1) + "," + fixed(y(ys[k]), 1);
    out << "<circle cx=\"" << fixed(x(xs[k]), 1) << "\" cy=\"" << fixed(y(ys[k]), 1) << "\" r=\"2.5\"/>\n";
  }
  out << "<polyline class=\"bend\" fill=\"none\" stroke=\"#06c\" points=\"" << path << "\"/>\n</svg>\n";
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
      << (r.breath ? " (the bend: against the note's median)" : "") << "</span>"
      << (r.breath ? ""
                   : "<span style=\"color:#999\">grey: a note no degree is taken from, against the nearest "
                     "equal-tempered note (A 440 Hz)</span>")
      << "<span style=\"color:#06c\">"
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
        << " cents per dB; from " << fixed(b.softest_db, 1) << " dB to " << fixed(b.loudest_db, 1) << " dB the note "
        << (b.rise_cents < 0.0f ? "falls " : "rises ") << fixed(std::fabs(b.rise_cents), 1)
        << " cents.</p>\n<table>\n<tr><th>level (dB)</th><th>cents "
           "(against the note's median)</th><th>frames</th></tr>\n";
    for (const BreathPoint& p : b.points) {
      out << "<tr><td>" << fixed(p.level_db, 1) << "</td><td>" << fixed(p.cents, 1) << "</td><td>" << p.frames
          << "</td></tr>\n";
    }
    out << "</table>\n";
    std::vector<double> levels, measured;
    for (const BreathPoint& p : b.points) {
      levels.push_back(p.level_db);
      measured.push_back(p.cents);
    }
    const auto range_of = [](const std::vector<double>& v) {
      double lo = INFINITY, hi = -INFINITY;
      for (double c : v) {
        if (std::isfinite(c)) lo = std::min(lo, c), hi = std::max(hi, c);
      }
      return std::isfinite(lo) ? hi - lo : 0.0;
    };
    std::vector<double> pressures, model;
    if (r.model_breath) {
      for (std::size_t k = 0; k < r.model_breath->pressures.size(); ++k) {
        pressures.push_back(r.model_breath->pressures[k]);
        model.push_back(k < r.model_breath->note.cents.size() ? r.model_breath->note.cents[k] : NAN);
      }
    }
    const double span = std::max({range_of(measured), range_of(model), 10.0}) * 1.2;
    out << "<div style=\"display:flex;gap:16px;flex-wrap:wrap\">\n<figure "
           "style=\"margin:0;width:460px\"><figcaption>Measured: "
           "cents against the note's median, by the level of the recording</figcaption>\n";
    write_bend_chart(out, "measured bend", levels, measured, false, "level (dB of the recording)", span);
    out << "</figure>\n";
    if (r.model_breath) {
      const ModelBreath& mb = *r.model_breath;
      const BreathNote& n = mb.note;
      out << "<figure style=\"margin:0;width:460px\"><figcaption>The model: degree " << n.degree << " ("
          << xml_escape(n.name) << "), cents against its target, by the blowing pressure</figcaption>\n";
      write_bend_chart(out, "bend of the model", pressures, model, true, "blowing pressure (Pa)", span);
      out << "</figure>\n";
    }
    out << "</div>\n";
    if (r.model_breath) {
      out << "<p>The model: " << xml_escape(model_said(*r.model_breath)) << ". Measured: the note "
          << (b.rise_cents < 0.0f ? "falls " : "rises ") << fixed(std::fabs(b.rise_cents), 1) << " cents over "
          << fixed(b.loudest_db - b.softest_db, 1)
          << " dB.</p>\n<p><strong>The level of a recording is not a calibrated pressure</strong> (it depends on the "
             "microphone, its distance and its gain), so the two are compared by their range of cents, not point by "
             "point. Both charts have the same scale of cents.</p>\n";
    } else if (!r.no_model_breath.empty()) {
      out << "<p>The model: " << xml_escape(r.no_model_breath) << ".</p>\n";
    }
  }
  for (std::size_t k = 0; k < r.analyses.size(); ++k) {
    out << "<h2>" << xml_escape(r.analyses[k].recording.name) << "</h2>\n";
    write_chart(out, r, k);
  }
  out << "</body>\n</html>\n";
}

}  // namespace vrl
